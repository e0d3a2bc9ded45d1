#include "views/document.h"

#include <iterator>

#include "toolkit/message_types.h"

namespace {

const FXMapEntry FXQDocumentMap[] = {
    fxMapRow(SEL_ADD_OBSERVER, 0, &FXQDocument::onAddObserver),
    fxMapRow(SEL_REMOVE_OBSERVER, 0, &FXQDocument::onRemoveObserver),
};

}  // namespace

FX_CLASS_RECORD(FXQDocument, FXDocument, FXQDocumentMap, std::size(FXQDocumentMap))

FXQDocument::~FXQDocument() { observers.clear(); }

void FXQDocument::notifyTargets(uint32_t type, void* data) {
    // A copy, so that an observer that leaves while it is told cannot
    // break the walk; one that left is not told any more.
    const std::set<FXObject*> told(observers);
    for (FXObject* observer : told)
        if (observers.count(observer)) observer->dispatchMessage(this, fxsel(type, kObserverId), data);
}

long FXQDocument::onAddObserver(FXObject* sender, FXSelector, void*) {
    if (sender) observers.insert(sender);
    return 0;
}

long FXQDocument::onRemoveObserver(FXObject* sender, FXSelector, void*) {
    observers.erase(sender);
    return 0;
}
