/*
 * Keeps a picture as a client-side buffer of 3 or 4 bytes per pixel beside a screen-side GrImage
 * drawn from it. create makes the screen image and render sends the buffer to it, so pixel edits
 * need another render to show. Buffers are swapped through releaseData and allocateData, with
 * IMAGE_OWNED in options_ recording whether the buffer is this object's to free. Loading rebuilds
 * the buffer from a stream under the same ownership rule.
 */
#include "toolkit/image.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "graphics/context.h"
#include "graphics/image.h"
#include "toolkit/app.h"
#include "toolkit/diagnostics.h"
#include "toolkit/memory.h"
#include "toolkit/png_io.h"
#include "toolkit/stream.h"
#include "toolkit/visual.h"

FX_CLASS_RECORD(FXImage, FXDrawable, nullptr, 0)

namespace {
constexpr uint8_t kOpaque = 255;
// Loaded pixels grow by this much at a time.
constexpr size_t kPixelLoadChunk = size_t{1} << 20;
}

FXImage::FXImage() = default;

// The caller's pixels are used in place, not copied; passing IMAGE_OWNED with them hands them over
// to be freed by releaseData. With null pixels that flag asks for a buffer of the object's own,
// and without it the image starts with no client-side pixels.
FXImage::FXImage(FXApp* app, const uint8_t* pixels, uint32_t options, int32_t width, int32_t height)
    : FXDrawable(app, app ? app->getDefaultVisual() : nullptr, width, height),
      data_(const_cast<uint8_t*>(pixels)),
      options_(options),
      channels_((options & IMAGE_ALPHA) ? 4 : 3) {
    if (!data_ && (options_ & IMAGE_OWNED)) {
        if (!allocateData()) fxfatal("%s::FXImage: out of memory.\n", getClassName());
    }
}

FXImage::~FXImage() {
    destroy();
    releaseData();
}

size_t FXImage::dataSize() const {
    // Widening each factor first keeps the product out of 32-bit arithmetic: 40000 x 40000 x 4 is
    // 6,400,000,000 bytes.
    return static_cast<size_t>(width_) * static_cast<size_t>(height_) * static_cast<size_t>(channels_);
}

// A borrowed buffer is only forgotten, an owned one freed. Clearing the mark along with the
// pointer keeps a later borrowed buffer from being freed.
void FXImage::releaseData() {
    if (options_ & IMAGE_OWNED) fxfree(&data_);
    data_ = nullptr;
    options_ &= ~IMAGE_OWNED;
}

bool FXImage::allocateData() {
    uint8_t* block = nullptr;
    if (!fxcalloc(&block, dataSize())) return false;
    data_ = block;
    options_ |= IMAGE_OWNED;
    return true;
}

void FXImage::create() {
    if (resource_) return;
    if (!app_ || !app_->isScreenOpen())
        fxfatal("%s::create: trying to create image before opening display.\n", getClassName());
    if (visual_) visual_->create();
    resource_ = new GrImage(width_, height_, layerFlags());
    render();
    // Once drawn, an owned buffer is dropped unless IMAGE_KEEP is set, so getPixel and setPixel
    // then have nothing to work on; a borrowed buffer stays attached.
    if (!(options_ & IMAGE_KEEP) && (options_ & IMAGE_OWNED)) releaseData();
}

void FXImage::detach() {
    if (visual_) visual_->detach();
    // Unlike destroy, this forgets the screen image without deleting it.
    resource_ = nullptr;
}

void FXImage::destroy() {
    delete handle();
    resource_ = nullptr;
}

GrContext* FXImage::getContext() { return resource_ ? GrImageContextFor(handle()) : nullptr; }

void FXImage::releaseContext(GrContext* context) {
    if (resource_ && context) delete context;
}

void FXImage::resize(int32_t width, int32_t height) {
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    if (width == width_ && height == height_) return;
    if (resource_) {
        delete handle();
        resource_ = new (std::nothrow) GrImage(width, height, layerFlags());
        if (!resource_) fxfatal("%s::resize: unable to resize image.\n", getClassName());
    }
    // releaseData clears data_, so whether there was a buffer is noted first. The new buffer does
    // not receive the old pixels: scale, crop and rotate save them beforehand and write them back.
    const bool had_data = data_ != nullptr;
    releaseData();
    width_ = width;
    height_ = height;
    if (had_data && !allocateData()) fxfatal("%s::resize: unable to resize image.\n", getClassName());
}

void FXImage::render() {
    if (!resource_) return;
    if (width_ < 1 || height_ < 1) fxfatal("%s::render: illegal image size %dx%d.\n", getClassName(), width_, height_);
    if (data_) GrImageRenderRGB(handle(), data_, channels_);
}

// The caller must make sure of a buffer and of coordinates inside the image. Byte 0 of the pixel
// lands in the lowest bits: bytes 10, 20, 30 without alpha give 0xFF1E140A.
FXColor FXImage::getPixel(int32_t x, int32_t y) const {
    const uint8_t* pixel = data_ + (static_cast<size_t>(y) * width_ + x) * channels_;
    const uint32_t alpha = channels_ == 4 ? pixel[3] : kOpaque;
    return pixel[0] | (pixel[1] << 8) | (pixel[2] << 16) | (alpha << 24);
}

void FXImage::setPixel(int32_t x, int32_t y, FXColor colour) {
    uint8_t* pixel = data_ + (static_cast<size_t>(y) * width_ + x) * channels_;
    pixel[0] = static_cast<uint8_t>(colour);
    pixel[1] = static_cast<uint8_t>(colour >> 8);
    pixel[2] = static_cast<uint8_t>(colour >> 16);
    if (channels_ == 4) pixel[3] = static_cast<uint8_t>(colour >> 24);
}

void FXImage::setOptions(uint32_t options) {
    // Ownership is not the caller's to change, so the bit is masked out of the request and of the
    // comparison.
    options &= ~IMAGE_OWNED;
    if (options == (options_ & ~IMAGE_OWNED)) return;
    const int32_t channels = (options & IMAGE_ALPHA) ? 4 : 3;
    if (data_ && channels != channels_) {
        const size_t pixels = static_cast<size_t>(width_) * static_cast<size_t>(height_);
        uint8_t* converted = nullptr;
        if (!fxmalloc(&converted, pixels * channels)) fxfatal("%s::setOptions: out of memory.\n", getClassName());
        for (size_t i = 0; i < pixels; ++i) {
            std::memcpy(converted + i * channels, data_ + i * channels_, 3);
            if (channels == 4) converted[i * 4 + 3] = kOpaque;
        }
        releaseData();
        data_ = converted;
        options_ = options | IMAGE_OWNED;
    } else {
        // An owned buffer stays owned: dropping the mark would leak it.
        options_ = options | (options_ & IMAGE_OWNED);
    }
    channels_ = channels;
    if (resource_) GrImageSetOptions(handle(), layerFlags());
}

void FXImage::savePixels(FXStream& store) const { store.save8(data_, dataSize()); }

void FXImage::loadPixels(FXStream& store) {
    releaseData();
    // A size no picture can have is bad data, not an allocation to attempt.
    if (width_ < 0 || height_ < 0 || width_ > kPngMaxSide || height_ > kPngMaxSide) {
        store.setError(STREAM_BAD_DATA);
        return;
    }
    const size_t total = dataSize();
    if (total == 0) {
        if (!allocateData()) store.setError(STREAM_NO_MEMORY);
        return;
    }
    // The pixels grow as they come, so a damaged size costs no more memory
    // than the stream really holds.
    uint8_t* block = nullptr;
    for (size_t have = 0; have < total && store.status() == STREAM_OK;) {
        // An image of 4,000,000 bytes arrives as three full chunks of 1,048,576 and a last one of
        // 854,272.
        const size_t part = std::min(total - have, kPixelLoadChunk);
        if (!fxresize(&block, have + part)) {
            store.setError(STREAM_NO_MEMORY);
            break;
        }
        store.load8(block + have, part);
        have += part;
    }
    if (store.status() != STREAM_OK) {
        fxfree(&block);
        return;
    }
    data_ = block;
    options_ |= IMAGE_OWNED;
}

void FXImage::save(FXStream& store) const {
    FXDrawable::save(store);
    store.save(options_).save(channels_);
    const uint8_t has_data = data_ ? 1 : 0;
    store.save(has_data);
    if (has_data) savePixels(store);
}

void FXImage::load(FXStream& store) {
    // Must come before options_ is overwritten, since the old options tell whether the old buffer
    // is to be freed.
    releaseData();
    FXDrawable::load(store);
    uint8_t has_data = 0;
    store.load(options_).load(channels_).load(has_data);
    options_ &= ~IMAGE_OWNED;  // no buffer is owned before loadPixels
    if (channels_ != 3 && channels_ != 4) store.setError(STREAM_BAD_DATA);
    if (has_data && store.status() == STREAM_OK) loadPixels(store);
}
