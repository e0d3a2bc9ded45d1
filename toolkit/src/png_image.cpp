/*
 * Images and icons whose pixels travel as PNG. Both constructors wrap the given bytes in a memory
 * stream and run the same loadPixels() that a stream load uses, and savePixels() encodes the
 * current buffer. Decoded pixels are four bytes each and belong to the object, which IMAGE_OWNED
 * records.
 */
#include "toolkit/png_image.h"

#include "toolkit/png_io.h"
#include "toolkit/stream.h"

FX_CLASS_RECORD(FXPNGImage, FXImage, nullptr, 0)
FX_CLASS_RECORD(FXPNGIcon, FXIcon, nullptr, 0)

namespace {

// Decodes into a new owned buffer of 4-byte pixels; false leaves the
// outputs alone.
bool decode(FXStream& store, uint8_t** data, int32_t& width, int32_t& height) {
    FXColor transparent = 0;
    return fxreadpng(store, data, transparent, width, height);
}

bool write(FXStream& store, const uint8_t* data, int32_t width, int32_t height) {
    return fxwritepng(store, data, 0, width, height);
}

}  // namespace

FXPNGImage::FXPNGImage(FXApp* app, const void* data, size_t size, uint32_t options, int32_t width, int32_t height)
    : FXImage(app, nullptr, options | IMAGE_ALPHA, width, height) {
    if (!data) return;
    FXMemoryStream store;
    store.open(STREAM_LOAD, static_cast<uint8_t*>(const_cast<void*>(data)), size);
    loadPixels(store);
    store.close();
    // The buffer stays 4 bytes a pixel; the alpha bit is the caller's.
    options_ = options | (options_ & IMAGE_OWNED);
}

void FXPNGImage::savePixels(FXStream& store) const {
    // The writer also refuses a null buffer or a side out of range, and that too shows up as
    // STREAM_FULL.
    if (!write(store, data_, width_, height_)) store.setError(STREAM_FULL);
}

void FXPNGImage::loadPixels(FXStream& store) {
    // The old pixels go before decoding, so a failed load does not bring them back.
    releaseData();
    uint8_t* pixels = nullptr;
    if (!decode(store, &pixels, width_, height_)) return;
    data_ = pixels;
    channels_ = 4;
    options_ |= IMAGE_OWNED;
}

FXPNGIcon::FXPNGIcon(FXApp* app, const void* data, size_t size, FXColor transparent, uint32_t options, int32_t width,
                     int32_t height)
    : FXIcon(app, nullptr, transparent, options | IMAGE_ALPHA, width, height) {
    if (!data) return;
    FXMemoryStream store;
    store.open(STREAM_LOAD, static_cast<uint8_t*>(const_cast<void*>(data)), size);
    loadPixels(store);
    store.close();
}

void FXPNGIcon::savePixels(FXStream& store) const {
    if (!write(store, data_, width_, height_)) store.setError(STREAM_FULL);
}

void FXPNGIcon::loadPixels(FXStream& store) {
    releaseData();
    uint8_t* pixels = nullptr;
    if (!decode(store, &pixels, width_, height_)) return;
    data_ = pixels;
    channels_ = 4;
    options_ |= IMAGE_OWNED;
    if (!(options_ & IMAGE_ALPHACOLOR)) transparent_ = 0;
    // Runs last, when data_ holds the new pixels, and wins over a colour given with
    // IMAGE_ALPHACOLOR.
    if (options_ & IMAGE_ALPHAGUESS) transparent_ = guessTransparentColor();
}
