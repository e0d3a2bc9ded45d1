/*
 * Decodes PNG data in the constructor and builds the screen cursor from the pixels in create().
 * That second step does nothing while the screen is closed or once the cursor exists, so it can be
 * called again later.
 */
#include "toolkit/png_cursor.h"

#include <memory>

#include "graphics/cursor.h"
#include "graphics/image.h"
#include "graphics/screen.h"
#include "toolkit/app.h"
#include "toolkit/diagnostics.h"
#include "toolkit/png_io.h"

FX_CLASS_RECORD(FXPNGCursor, FXCursor, nullptr, 0)

namespace {
// Below this depth the screen cannot blend: the built-in shape stands in.
constexpr int32_t kAlphaFromBits = 5;
}

FXPNGCursor::FXPNGCursor(FXApp* app, const void* data, size_t size, uint32_t fallback_shape, int32_t hot_x,
                         int32_t hot_y) {
    app_ = app;
    shape_ = static_cast<uint8_t>(fallback_shape);
    hot_x_ = hot_x;
    hot_y_ = hot_y;
    if (!data) return;
    uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0;
    // A failed decode is silent here; create() reports it, and only on a screen deep enough to use
    // the pixels.
    if (!fxreadpngdata(data, size, &pixels, width, height)) return;
    source_ = pixels;
    width_ = width;
    height_ = height;
    owned_ = true;
}

void FXPNGCursor::create() {
    if (resource_ || !app_ || !app_->isScreenOpen()) return;
    if (GrScreen.bits_per_pixel < kAlphaFromBits) {
        freeBits();
        createShape();
        return;
    }
    if (!source_) fxfatal("%s::create: cursor needs source.\n", getClassName());
    if (width_ > kCursorMaxSide || height_ > kCursorMaxSide)
        fxfatal("%s::create: cursor exceeds maximum size of 32x32 pixels\n", getClassName());
    // Four bytes a pixel are rendered into an image with alpha, and release() then gives up this
    // frame's ownership of it to the cursor call.
    auto image = std::make_unique<GrImage>(width_, height_, kGrImageAlpha);
    GrImageRenderRGB(image.get(), source_, 4);
    GrCursor* cursor = GrCreateCursor(image.release(), nullptr, hot_x_, hot_y_);
    if (!cursor) fxfatal("%s::create: unable to create cursor.\n", getClassName());
    resource_ = cursor;
}
