/*
 * Manages the memory of images and bitmaps, and passes RGB transfers to a drawing context made by
 * the screen's factory. Without a factory or context, those transfers do nothing.
 */
#include "graphics/image.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "graphics/context.h"
#include "graphics/screen.h"

GrImage::GrImage(int32_t w, int32_t h, uint32_t f)
    : width(w), height(h), flags(f), pixels(nullptr), alpha(nullptr), owned_(true) {
    // Alpha implies RGB, which fixes the pixel size at four bytes whatever the screen uses. This
    // must precede the BytesPerPixel call below.
    if (flags & kGrImageAlpha) flags |= kGrImageRgb;
    if (width < 1 || height < 1) return;
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (!((flags & kGrImageNoPixels) && (flags & kGrImageAlpha)))
        pixels = static_cast<uint8_t*>(std::calloc(count, BytesPerPixel()));
    // The alpha plane is filled by whoever renders the image.
    if (flags & kGrImageAlpha) alpha = static_cast<uint8_t*>(std::malloc(count));
}

// Wraps planes that belong to the caller; the destructor leaves them alone.
GrImage::GrImage(int32_t w, int32_t h, uint8_t* p, uint8_t* a, uint32_t f)
    : width(w), height(h), flags(f), pixels(p), alpha(a), owned_(false) {}

GrImage::~GrImage() {
    if (!owned_) return;
    std::free(pixels);
    std::free(alpha);
}

int GrImage::BytesPerPixel() const {
    return (flags & kGrImageRgb) ? 4 : GrScreen.bytes_per_pixel;
}

// Frees nothing: whoever detaches the planes of an owning image must hold the pointers already and
// release them.
void GrImageDetach(GrImage* image) {
    image->pixels = nullptr;
    image->alpha = nullptr;
}

GrContextI* GrImageContextFor(GrImage* image) {
    if (!GrScreen.image_factory) return nullptr;
    return GrScreen.image_factory(image);
}

void GrImageRenderRGB(GrImage* image, const uint8_t* data, int step) {
    std::unique_ptr<GrContextI> context(GrImageContextFor(image));
    if (context) context->SetPixels(data, step);
}

void GrImageReadRGB(GrImage* image, uint8_t* out, int step) {
    std::unique_ptr<GrContextI> context(GrImageContextFor(image));
    if (context) context->GetPixels(out, step);
}

void GrImageSetOptions(GrImage* image, uint32_t bits) {
    const uint32_t options = kGrImageNoDither | kGrImageOverBackground;
    // Bits outside the two options are ignored, so the pixel format cannot change under allocated
    // planes.
    image->flags = (image->flags & ~options) | (bits & options);
}

GrBitmap::GrBitmap(int32_t w, int32_t h) : width(0), height(0), bits(nullptr) {
    if (w < 1 || h < 1) return;
    // Rows are rounded up to whole bytes: width 10 takes 2. Width and height stay 0 unless the
    // allocation succeeds.
    size_t size = static_cast<size_t>((w + 7) / 8) * static_cast<size_t>(h);
    // Three spare bytes let row readers fetch a little past the last row.
    bits = static_cast<uint8_t*>(std::calloc(size + 3, 1));
    if (!bits) return;
    width = w;
    height = h;
}

GrBitmap::~GrBitmap() { std::free(bits); }

void GrBitmapSetBits(GrBitmap* bitmap, const uint8_t* data) {
    if (bitmap->bits)
        std::memcpy(bitmap->bits, data, static_cast<size_t>(bitmap->BytesPerRow()) * bitmap->height);
}
