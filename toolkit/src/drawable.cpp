/*
 * Holds the size and visual of something that can be drawn on, with the constructor and resize
 * raising width and height to at least one.
 */
#include "toolkit/drawable.h"

#include <algorithm>

#include "toolkit/diagnostics.h"
#include "toolkit/stream.h"
#include "toolkit/visual.h"

FX_ABSTRACT_CLASS_RECORD(FXDrawable, FXId, nullptr, 0)

FXDrawable::FXDrawable(FXApp* app, FXVisual* visual, int32_t width, int32_t height)
    : FXId(app), visual_(visual), width_(std::max(width, 1)), height_(std::max(height, 1)) {}

FXDrawable::~FXDrawable() = default;

void FXDrawable::resize(int32_t width, int32_t height) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
}

void FXDrawable::setVisual(FXVisual* visual) {
    if (!visual) fxfatal("%s::setVisual: NULL visual\n", getClassName());
    // Once the resource exists the visual is fixed.
    if (resource_) fxfatal("%s::setVisual: visual should be set before calling create()\n", getClassName());
    visual_ = visual;
}

void FXDrawable::save(FXStream& store) const {
    FXId::save(store);
    store.saveObject(visual_);
    store.save(width_).save(height_);
}

void FXDrawable::load(FXStream& store) {
    FXId::load(store);
    // Reads in the order save writes, visual before width and height, so both must change
    // together.
    store.loadObject(visual_);
    store.load(width_).load(height_);
}
