/*
 * Holds a mouse cursor made from a built-in picture or from a pair of bitmaps, and reads and
 * writes it on streams. The constructors only record size, hot spot and source; create() turns
 * them into a graphics resource once the screen is open, and destroy() or detach() ends the link
 * to it. Both drawing and streaming branch on shape_ being CURSOR_BITMAPS, and owned_ decides
 * whether the pixel buffers are freed along with the object.
 */
#include "toolkit/cursor.h"

#include <memory>
#include <vector>

#include "graphics/context.h"
#include "graphics/cursor.h"
#include "graphics/image.h"
#include "toolkit/app.h"
#include "toolkit/diagnostics.h"
#include "toolkit/memory.h"
#include "toolkit/stream.h"

FX_CLASS_RECORD(FXCursor, FXId, nullptr, 0)

namespace {
constexpr FXColor kBlack = 0x000000;
constexpr FXColor kWhite = 0xFFFFFF;

// One bit per pixel, with each row filled up to whole bytes: 17 by 5 needs 3 bytes a row, 15 in
// all.
size_t bitmap_bytes(int32_t width, int32_t height) {
    return static_cast<size_t>((width + 7) / 8) * static_cast<size_t>(height);
}
}  // namespace

FXCursor::FXCursor(FXApp* app, uint32_t shape) : FXId(app), shape_(static_cast<uint8_t>(shape)) {
    if (const FXCursorPicture* picture = fxcursorpicture(shape)) {
        width_ = picture->width;
        height_ = picture->height;
        hot_x_ = picture->hot_x;
        hot_y_ = picture->hot_y;
    }
}

// Keeps the pointers without copying the bits, so the buffers have to outlive later calls to
// create() and save().
FXCursor::FXCursor(FXApp* app, const uint8_t* source, const uint8_t* mask, int32_t width, int32_t height,
                   int32_t hot_x, int32_t hot_y)
    : FXId(app),
      source_(const_cast<uint8_t*>(source)),
      mask_(const_cast<uint8_t*>(mask)),
      width_(width),
      height_(height),
      hot_x_(hot_x),
      hot_y_(hot_y) {}

FXCursor::~FXCursor() {
    destroy();
    freeBits();
}

// Leaves null pointers and owned_ false, so a second call frees nothing.
void FXCursor::freeBits() {
    if (owned_) {
        fxfree(&source_);
        fxfree(&mask_);
    }
    source_ = nullptr;
    mask_ = nullptr;
    owned_ = false;
}

// Does nothing while a resource exists, so repeated calls do not build a second one.
void FXCursor::create() {
    if (resource_ || !app_ || !app_->isScreenOpen()) return;
    createShape();
}

void FXCursor::createShape() {
    GrCursor* cursor = nullptr;
    if (shape_ != CURSOR_BITMAPS) {
        const FXCursorPicture* picture = fxcursorpicture(shape_);
        if (!picture) fxfatal("%s::create: unable to create cursor.\n", getClassName());
        // After a load these fields hold the stream's numbers; the picture's own size has to
        // replace them before it bounds the loops over its rows.
        width_ = picture->width;
        height_ = picture->height;
        hot_x_ = picture->hot_x;
        hot_y_ = picture->hot_y;
        auto mask = std::make_unique<GrBitmap>(width_, height_);
        std::vector<uint8_t> rgb(static_cast<size_t>(width_) * height_ * 3, 0);
        for (int32_t y = 0; y < height_; ++y) {
            for (int32_t x = 0; x < width_; ++x) {
                // Stays -1 for a blank, which leaves the mask bit clear and the pixel transparent.
                int grey = -1;
                switch (picture->rows[y][x]) {
                    case '#': grey = 0; break;
                    case '%': grey = 127; break;
                    case '*': grey = 192; break;
                    case '+': grey = 255; break;
                    default: break;
                }
                if (grey < 0) continue;
                // The lowest bit is the leftmost pixel: x 10 sets bit 2 of byte 1 in its row.
                mask->bits[y * mask->BytesPerRow() + x / 8] |= static_cast<uint8_t>(1u << (x % 8));
                uint8_t* pixel = &rgb[(static_cast<size_t>(y) * width_ + x) * 3];
                pixel[0] = pixel[1] = pixel[2] = static_cast<uint8_t>(grey);
            }
        }
        auto image = std::make_unique<GrImage>(width_, height_, kGrImageNoDither);
        GrImageRenderRGB(image.get(), rgb.data(), 3);
        cursor = GrCreateCursor(image.release(), mask.release(), hot_x_, hot_y_);
    } else {
        if (!source_ || !mask_) fxfatal("%s::create: cursor needs both source and mask.\n", getClassName());
        if (width_ > kCursorMaxSide || height_ > kCursorMaxSide)
            fxfatal("%s::create: cursor exceeds maximum size of 32x32 pixels\n", getClassName());
        auto bitmap = std::make_unique<GrBitmap>(width_, height_);
        GrBitmapSetBits(bitmap.get(), source_);
        auto image = std::make_unique<GrImage>(width_, height_, kGrImageNoDither);
        {
            // The inner block ends the context before the image it draws on is handed over.
            std::unique_ptr<GrContextI> context(GrImageContextFor(image.get()));
            if (context) {
                context->SetForeground(kBlack);
                context->SetBackground(kWhite);
                context->DrawBitmap(0, 0, *bitmap);
            }
        }
        // The bitmap is used again for the mask, so the source has to be drawn into the image
        // before this.
        GrBitmapSetBits(bitmap.get(), mask_);
        cursor = GrCreateCursor(image.release(), bitmap.release(), hot_x_, hot_y_);
    }
    if (!cursor) fxfatal("%s::create: unable to create cursor.\n", getClassName());
    resource_ = cursor;
}

// Forgets the resource without destroying it, unlike destroy().
void FXCursor::detach() { resource_ = nullptr; }

void FXCursor::destroy() {
    GrDestroyCursor(handle());
    resource_ = nullptr;
}

void FXCursor::save(FXStream& store) const {
    FXId::save(store);
    savePixels(store);
}

void FXCursor::load(FXStream& store) {
    FXId::load(store);
    loadPixels(store);
}

// loadPixels reads the fields in this same order; a built-in shape stores no pixels, since the
// picture supplies them.
void FXCursor::savePixels(FXStream& store) const {
    store.save(width_).save(height_).save(hot_x_).save(hot_y_).save(shape_);
    if (shape_ == CURSOR_BITMAPS) {
        const size_t size = bitmap_bytes(width_, height_);
        store.save8(source_, size);
        store.save8(mask_, size);
    }
}

void FXCursor::loadPixels(FXStream& store) {
    freeBits();
    store.load(width_).load(height_).load(hot_x_).load(hot_y_).load(shape_);
    if (shape_ != CURSOR_BITMAPS || store.status() != STREAM_OK) return;
    // A size no cursor can have is bad data, not an allocation to attempt.
    if (width_ < 1 || height_ < 1 || width_ > kCursorMaxSide || height_ > kCursorMaxSide) {
        store.setError(STREAM_BAD_DATA);
        return;
    }
    const size_t size = bitmap_bytes(width_, height_);
    // If the second allocation fails the first is given back; if the first fails, mask_ is still
    // null from freeBits.
    if (!fxcalloc(&source_, size) || !fxcalloc(&mask_, size)) {
        fxfree(&source_);
        fxfree(&mask_);
        store.setError(STREAM_NO_MEMORY);
        return;
    }
    // Set before the reads, so the buffers are freed later even if the stream ends early.
    owned_ = true;
    store.load8(source_, size);
    store.load8(mask_, size);
}
