#pragma once
// Clip, base region, origins and stipple: the state every drawing context
// keeps, on the screen and in images.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "graphics/context.h"
#include "graphics/image.h"
#include "graphics/region.h"

// How an image with an alpha plane is drawn: its own flags choose blending
// over the background and dithering.
inline GrAlphaOptions GrImageAlphaOptions(const GrImage& image) {
    return GrAlphaOptions{static_cast<uint8_t>(!(image.flags & kGrImageOverBackground)),
                          static_cast<uint8_t>(!(image.flags & kGrImageNoDither)), 0, 0};
}

inline uint8_t GrRotateLeft8(uint8_t b, int n) {
    n &= 7;
    return static_cast<uint8_t>((b << n) | (b >> ((8 - n) & 7)));
}

// Calls f(y, x1, x2) for every span of every row of the area.
template <class F>
void GrForSpans(const GrRegion& area, F&& f) {
    for (const GrBand& band : area.bands)
        for (int32_t y = band.y1; y < band.y2; ++y)
            for (const GrSpan& span : band.spans) f(y, span.x1, span.x2);
}

// The absolute destination rectangle cut to where the image has source
// pixels (a source outside it would be read past its buffer).
inline GrRect GrImageSourceRect(GrRect r, const GrImage& image, int32_t sx, int32_t sy) {
    int32_t ox = r.x1 - sx, oy = r.y1 - sy;  // where image pixel (0, 0) lands
    r.x1 = std::max(r.x1, ox);
    r.y1 = std::max(r.y1, oy);
    r.x2 = std::min(r.x2, ox + image.width);
    r.y2 = std::min(r.y2, oy + image.height);
    return r;
}

// Clip, base region, origins and stipple, shared by screen and image contexts.
template <class Interface>
class GrContextCommon : public Interface {
public:
    void SetClipRegion(const GrRegion& region) override {
        GrRegionAssign(&clip_, &region);
        GrRegionOffset(&clip_, origin_x_, origin_y_);
        GrRegionIntersect(&clip_, &base_);
    }
    void GetClipRegion(GrRegion* region) override {
        GrRegionAssign(region, &clip_);
        GrRegionOffset(region, -origin_x_, -origin_y_);
    }
    void ExcludeClipRect(const GrRect& rect) override {
        GrRegion r(rect);
        GrRegionOffset(&r, origin_x_, origin_y_);
        GrRegionSubtract(&clip_, &r);
    }
    void ExcludeClipRegion(const GrRegion& region) override {
        GrRegion r = region;
        GrRegionOffset(&r, origin_x_, origin_y_);
        GrRegionSubtract(&clip_, &r);
    }
    void ResetClip() override { GrRegionAssign(&clip_, &base_); }
    void GetClipBounds(GrRect* rect) override {
        GrRegionBounds(&clip_, rect);
        rect->x1 -= origin_x_;
        rect->x2 -= origin_x_;
        rect->y1 -= origin_y_;
        rect->y2 -= origin_y_;
    }
    void SetOrigin(int32_t x, int32_t y) override {
        origin_x_ = base_x_ + x;
        origin_y_ = base_y_ + y;
    }
    void GetOrigin(int32_t* x, int32_t* y) override {
        *x = origin_x_ - base_x_;
        *y = origin_y_ - base_y_;
    }

protected:
    GrContextCommon(const GrRegion& base, int32_t x, int32_t y)
        : clip_(base), base_(base), base_x_(x), base_y_(y), origin_x_(x), origin_y_(y) {
        std::memset(stipple_, 0xFF, sizeof stipple_);
    }
    void StoreStipple(const uint8_t* pattern, int32_t x, int32_t y, bool transparent) {
        for (int i = 0; i < 8; ++i)
            stipple_[i] = GrRotateLeft8(pattern[(i - y) & 7], x & 7);
        transparent_ = transparent;
    }

    GrRegion clip_;
    GrRegion base_;
    int32_t base_x_, base_y_;
    int32_t origin_x_, origin_y_;
    uint8_t stipple_[8];  // indexed by absolute row modulo 8
    bool transparent_ = false;
};

// The bitmap and image entry points every pixel store shares; the store
// supplies the bitmap stamp and the image copy.
template <class Base>
class GrImageEntryPoints : public Base {
public:
    using Base::Base;

    void BlendRegion(const GrRegion& region, int alpha) override {
        GrRect bounds;
        GrRegionBounds(&region, &bounds);
        GrAlphaOptions options{1, 1, 1, static_cast<uint8_t>(std::clamp(alpha, 0, 255))};
        this->DrawImageAlpha(bounds, nullptr, 0, 0, options);
    }
    void DrawBitmap(int32_t x, int32_t y, const GrBitmap& bitmap) override { BitmapOp(x, y, bitmap, false); }
    void FillBitmap(int32_t x, int32_t y, const GrBitmap& bitmap) override { BitmapOp(x, y, bitmap, true); }
    void DrawImageMasked(const GrRect& rect, const GrImage& image, const GrBitmap& mask, int32_t sx,
                         int32_t sy) override {
        if (mask.width != image.width || mask.height != image.height) return;
        CopyIn(rect, image, sx, sy, &mask);
    }
    void DrawImage(const GrRect& rect, const GrImage& image, int32_t sx, int32_t sy) override {
        if (image.alpha) {
            this->DrawImageAlpha(rect, &image, sx, sy, GrImageAlphaOptions(image));
            return;
        }
        CopyIn(rect, image, sx, sy, nullptr);
    }

protected:
    // A bitmap's set bits in the foreground; with fill, its clear bits in the background.
    virtual void BitmapOp(int32_t x, int32_t y, const GrBitmap& bitmap, bool fill) = 0;
    // Image pixels in the store's own format, where the mask (if any) is set.
    virtual void CopyIn(const GrRect& rect, const GrImage& image, int32_t sx, int32_t sy,
                        const GrBitmap* mask) = 0;
};
