#pragma once
// The one drawing interface of the layer. Screen contexts draw into the
// framebuffer, image contexts into a GrImage; both are made only by the two
// factories of the screen state and used only through these operations.
//
// Operations from SetClipRegion to ReadImage take context coordinates (moved
// by the origin, clipped to the clip region); DrawImageBitmapMask to
// GetImage take absolute coordinates and clip only to the surface and the
// source image. Colours are 32-bit: red in bits 0-7, green 8-15, blue 16-23.
#include <cstdint>

#include "graphics/region.h"

class GrImage;
class GrBitmap;
class GrFont;

// Raster function: the toolkit's operation number plus one. Copy paints;
// every other code inverts the destination where it would have painted.
inline constexpr int kGrFunctionCopy = 4;

struct GrAlphaOptions {
    uint8_t over_destination;  // 1: blend over the pixels there; 0: over the background
    uint8_t dither;
    uint8_t constant_alpha;    // 1: use `alpha` for every pixel
    uint8_t alpha;
};

struct GrPoint16 {
    int16_t x;
    int16_t y;
};

class GrContext {
public:
    virtual ~GrContext() = default;

    virtual void SetClipRegion(const GrRegion& region) = 0;
    virtual void GetClipRegion(GrRegion* region) = 0;
    virtual void ExcludeClipRect(const GrRect& rect) = 0;
    virtual void ExcludeClipRegion(const GrRegion& region) = 0;
    virtual void ResetClip() = 0;
    virtual void GetClipBounds(GrRect* rect) = 0;
    virtual void SetOrigin(int32_t x, int32_t y) = 0;
    virtual void GetOrigin(int32_t* x, int32_t* y) = 0;
    virtual void SetBackground(uint32_t colour) = 0;
    virtual void SetForeground(uint32_t colour) = 0;
    virtual void SetStipple(const uint8_t* pattern, int32_t x, int32_t y, bool transparent) = 0;
    virtual void SetFunction(int code) = 0;
    virtual int GetFunction() = 0;
    virtual uint32_t ReadPixel(int32_t x, int32_t y) = 0;
    virtual void DrawPoint(int32_t x, int32_t y) = 0;
    virtual void FillRegion(const GrRegion& region) = 0;
    virtual void BlendRegion(const GrRegion& region, int alpha) = 0;
    virtual void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
    virtual void DrawArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t extent) = 0;
    virtual void FillArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t extent) = 0;
    virtual void FillPolygon(const GrPoint16* points, unsigned count) = 0;
    virtual void DrawText8(int32_t x, int32_t y, const uint8_t* text, int count, GrFont* font,
                           bool transparent) = 0;
    virtual void DrawText16(int32_t x, int32_t y, const uint16_t* text, int count, GrFont* font,
                            bool transparent) = 0;
    virtual void DrawBitmap(int32_t x, int32_t y, const GrBitmap& bitmap) = 0;
    virtual void FillBitmap(int32_t x, int32_t y, const GrBitmap& bitmap) = 0;
    virtual void DrawImageMasked(const GrRect& rect, const GrImage& image, const GrBitmap& mask,
                                 int32_t sx, int32_t sy) = 0;
    virtual void DrawImage(const GrRect& rect, const GrImage& image, int32_t sx, int32_t sy) = 0;
    virtual void DrawImageAlpha(const GrRect& rect, const GrImage* image, int32_t sx, int32_t sy,
                                const GrAlphaOptions& options) = 0;
    virtual void ReadImage(const GrRect& rect, GrImage& image, int32_t sx, int32_t sy) = 0;
    virtual void DrawImageBitmapMask(const GrRect& rect, const GrImage& image, const GrBitmap& mask,
                                     int32_t sx, int32_t sy) = 0;
    virtual void PutImage(const GrRect& rect, const GrImage& image, int32_t sx, int32_t sy) = 0;
    virtual void PutImageAlpha(const GrRect& rect, const GrImage& image, int32_t sx, int32_t sy,
                               const GrAlphaOptions& options) = 0;
    virtual void GetImage(const GrRect& rect, GrImage& image, int32_t sx, int32_t sy) = 0;
};

// Offscreen contexts (into images) add pixel import and export and a base
// origin and region that the shadow painter moves.
class GrContextI : public GrContext {
public:
    // data: red, green, blue (and alpha when the image has an alpha plane)
    // per pixel, `step` bytes apart, width x height records.
    virtual void SetPixels(const uint8_t* data, int step) = 0;
    virtual void SetPixelsDithered(const uint8_t* data, const uint8_t* mask, int step) = 0;
    virtual void GetPixels(uint8_t* out, int step) = 0;
    virtual void SetBaseOrigin(int32_t x, int32_t y) = 0;
    virtual void SetBaseRegion(const GrRegion& region) = 0;
};
