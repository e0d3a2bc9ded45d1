#include "toolkit/id.h"

#include "toolkit/app.h"
#include "toolkit/stream.h"

FX_ABSTRACT_CLASS_RECORD(FXId, FXObject, nullptr, 0)

void FXId::create() {}

void FXId::detach() {}

void FXId::destroy() {}

void FXId::save(FXStream& store) const {
    FXObject::save(store);
    store.saveObject(app_);
}

void FXId::load(FXStream& store) {
    FXObject::load(store);
    store.loadObject(app_);
}
