/*
 * Answers update requests for a document's title and file name by sending the sender the text to
 * show, with a star added while the document is modified.
 */
#include "toolkit/document.h"

#include "toolkit/message_types.h"

namespace {

// The window-level command that sets a string value.
constexpr uint32_t kSetStringValueId = 22;

long send_marked(FXDocument* document, FXObject* sender, const FXWString& text) {
    if (!sender) return 1;
    FXWString shown(text);
    if (document->isModified()) shown.append(u'*');
    // The sender gets the address of a local string, so the text is valid only until this call
    // returns.
    sender->dispatchMessage(document, fxsel(SEL_COMMAND, kSetStringValueId), &shown);
    return 1;
}

const FXMapEntry FXDocumentMap[] = {
    fxMapRow(SEL_UPDATE, FXDocument::ID_TITLE, &FXDocument::onUpdTitle),
    fxMapRow(SEL_UPDATE, FXDocument::ID_FILENAME, &FXDocument::onUpdFilename),
};

}  // namespace

FX_CLASS_RECORD(FXDocument, FXObject, FXDocumentMap, std::size(FXDocumentMap))

long FXDocument::onUpdTitle(FXObject* sender, FXSelector, void*) { return send_marked(this, sender, title_); }

long FXDocument::onUpdFilename(FXObject* sender, FXSelector, void*) {
    return send_marked(this, sender, filename_);
}
