/*
 * Tracks whether a visual is live on the open screen, using resource_ as the mark, and takes the
 * colour depth from that screen.
 */
#include "toolkit/visual.h"

#include "graphics/screen.h"
#include "toolkit/app.h"
#include "toolkit/diagnostics.h"
#include "toolkit/stream.h"

FX_CLASS_RECORD(FXVisual, FXId, nullptr, 0)

FXVisual::FXVisual(FXApp* app, uint32_t flags, uint32_t depth_hint)
    : FXId(app), flags_(flags), hint_(depth_hint ? depth_hint : 1) {}

FXVisual::~FXVisual() = default;

void FXVisual::create() {
    // A second call does nothing until detach or destroy clears resource_.
    if (resource_ || !app_ || !app_->isScreenOpen()) return;
    depth_ = static_cast<uint32_t>(GrScreen.bits_per_pixel);
    resource_ = this;
}

void FXVisual::detach() { resource_ = nullptr; }

void FXVisual::destroy() { resource_ = nullptr; }

void FXVisual::setMaxColors(uint32_t colors) {
    // The limit has to be set before create; values below 2 become 2.
    if (resource_) fxfatal("%s::setMaxColors: visual already initialized.\n", getClassName());
    max_colors_ = colors < 2 ? 2 : colors;
}

void FXVisual::save(FXStream& store) const {
    FXId::save(store);
    store.save(flags_).save(depth_);
}

void FXVisual::load(FXStream& store) {
    // Reads in the order save writes.
    FXId::load(store);
    store.load(flags_).load(depth_);
}
