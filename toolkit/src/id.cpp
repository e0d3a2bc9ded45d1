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
    // The application is the program's own (the stream's container), never
    // one a stream makes: such an object is damaged, and the application
    // made goes with the failed load.
    if (app_ && store.claimable(app_)) {
        store.setError(STREAM_BAD_DATA);
        app_ = nullptr;
    }
}
