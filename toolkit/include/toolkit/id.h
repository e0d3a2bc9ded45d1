#pragma once
// An object that owns a resource of the graphics layer (a window, font,
// image or cursor record), made by create and released by destroy.
#include "toolkit/object.h"

class FXApp;

class FXId : public FXObject {
    FX_OBJECT_CLASS(FXId)

public:
    ~FXId() override = default;

    FXApp* getApp() const { return app_; }
    // A value the owner may attach; the toolkit leaves it alone.
    void* getUserData() const { return data_; }
    void setUserData(void* data) { data_ = data; }
    // The graphics layer's record, none while not created.
    void* id() const { return resource_; }

    // The object part, then the application as an object.
    void save(FXStream& store) const override;
    void load(FXStream& store) override;

    virtual void create();
    virtual void detach();
    virtual void destroy();

protected:
    FXId() = default;
    explicit FXId(FXApp* app) : app_(app) {}

    FXApp* app_ = nullptr;
    void* data_ = nullptr;
    void* resource_ = nullptr;
};
