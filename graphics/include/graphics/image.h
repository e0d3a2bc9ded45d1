#pragma once
// Pictures handed between the toolkit and the drawing contexts: images in the
// screen's pixel format or in 32-bit colour words with an optional alpha
// plane, and 1-bit bitmaps.
#include <cstdint>

enum : uint32_t {
    kGrImageNoDither = 0x4,
    kGrImageAlpha = 0x8,         // has an alpha plane; implies kGrImageRgb
    kGrImageOverBackground = 0x10,
    kGrImageNoPixels = 0x20,     // with kGrImageAlpha: no pixel buffer of its own
    kGrImageRgb = 0x10000,       // pixels are 32-bit colour words
};

class GrImage {
public:
    GrImage(int32_t width, int32_t height, uint32_t flags);
    // Wraps buffers that stay the caller's; detach them before destruction.
    GrImage(int32_t width, int32_t height, uint8_t* pixels, uint8_t* alpha, uint32_t flags);
    ~GrImage();
    GrImage(const GrImage&) = delete;
    GrImage& operator=(const GrImage&) = delete;

    // Bytes per pixel of this image's buffer.
    int BytesPerPixel() const;

    int32_t width;
    int32_t height;
    uint32_t flags;
    uint8_t* pixels;
    uint8_t* alpha;

private:
    bool owned_;
};

class GrContextI;

void GrImageDetach(GrImage* image);
// A new context drawing into the image, from the current image-context
// factory; the caller deletes it. None before the screen is opened.
GrContextI* GrImageContextFor(GrImage* image);
void GrImageRenderRGB(GrImage* image, const uint8_t* data, int step);
void GrImageReadRGB(GrImage* image, uint8_t* out, int step);
void GrImageSetOptions(GrImage* image, uint32_t bits);

class GrBitmap {
public:
    GrBitmap(int32_t width, int32_t height);
    ~GrBitmap();
    GrBitmap(const GrBitmap&) = delete;
    GrBitmap& operator=(const GrBitmap&) = delete;

    int32_t BytesPerRow() const { return (width + 7) / 8; }
    bool Bit(int32_t x, int32_t y) const {
        return (bits[y * BytesPerRow() + x / 8] >> (x % 8)) & 1;
    }

    int32_t width;
    int32_t height;
    uint8_t* bits;
};

void GrBitmapSetBits(GrBitmap* bitmap, const uint8_t* data);
