#pragma once
// Screen drawing contexts: one member of this class-template family per
// framebuffer format, chosen when the screen opens.
//
//   GrScreenContextBase                clip, stipple, base region, origins
//   GrGenericSurface<Base, Surface>    pixel addressing of one storage format
//   GrGenericContextBase<S>            every operation that needs no colour model
//   GrGenericContext<S, Colors>        colour conversions: the complete context
//
// Shape rasterisers build on the protected helpers of GrGenericContextBase:
// InClip, PaintPixel, PaintSpan, FillSpan and the drawing section guard.
#include <algorithm>
#include <cstring>

#include "contexts/blend.h"
#include "contexts/blend_rect.h"
#include "contexts/context_common.h"
#include "contexts/raster.h"
#include "contexts/surfaces.h"
#include "graphics/colors.h"
#include "graphics/context.h"
#include "graphics/image.h"
#include "graphics/screen.h"

// A screen drawing section over a region, closed when it goes out of scope.
class GrDrawSection {
public:
    GrDrawSection(GrContext* context, const GrRegion& region) : context_(context) {
        GrBeginScreenDraw(context, region);
    }
    ~GrDrawSection() { GrEndScreenDraw(context_); }
    GrDrawSection(const GrDrawSection&) = delete;
    GrDrawSection& operator=(const GrDrawSection&) = delete;

private:
    GrContext* context_;
};

class GrScreenContextBase : public GrContextCommon<GrContext> {
public:
    GrScreenContextBase(const GrRegion& region, int32_t x, int32_t y)
        : GrContextCommon<GrContext>(region, x, y) {}
    // The pattern follows the origin in force at this call.
    void SetStipple(const uint8_t* pattern, int32_t x, int32_t y, bool transparent) override {
        StoreStipple(pattern, x + origin_x_, y + origin_y_, transparent);
    }

protected:
    // The screen is looked up at every operation: a console switch moves
    // drawing to memory that is not shown.
    static int32_t SurfaceWidth() { return GrScreen.width; }
    static int32_t SurfaceHeight() { return GrScreen.height; }
    static bool OnSurface(int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && x < GrScreen.width && y < GrScreen.height;
    }
    bool InClip(int32_t x, int32_t y) const { return OnSurface(x, y) && GrRegionContainsPoint(&clip_, x, y); }
    // Cuts an absolute region to the clip and to the screen.
    void ClipArea(GrRegion* area) const {
        GrRegionIntersect(area, &clip_);
        GrRegionIntersectRect(area, GrRect{0, 0, GrScreen.width, GrScreen.height});
    }
    // A rectangle in context coordinates, moved to absolute ones.
    GrRect Absolute(const GrRect& r) const {
        return GrRect{r.x1 + origin_x_, r.y1 + origin_y_, r.x2 + origin_x_, r.y2 + origin_y_};
    }
    bool StippleBit(int32_t x, int32_t y) const { return (stipple_[y & 7] >> (x & 7)) & 1; }
    // The drawing section the shape and text rasterisers open.
    void BeginDraw(const GrRegion& area) { GrBeginScreenDraw(this, area); }
    void EndDraw() { GrEndScreenDraw(this); }
};

template <class Base, class Surface>
class GrGenericSurface : public Base, public Surface {
public:
    using Base::Base;

protected:
    static uint8_t* At(int32_t x, int32_t y) {
        return GrScreen.framebuffer + static_cast<ptrdiff_t>(y) * GrScreen.line_length +
               static_cast<ptrdiff_t>(x) * Surface::kBytes;
    }
    static void FillSpan(int32_t y, int32_t x1, int32_t x2, uint32_t pixel) {
        if (x1 < x2) Surface::FillSpan(At(x1, y), x2 - x1, pixel);
    }
    static void InvertSpan(int32_t y, int32_t x1, int32_t x2) {
        if (x1 < x2) Surface::InvertSpan(At(x1, y), x2 - x1);
    }
};

template <class S>
class GrGenericContextBase : public GrImageEntryPoints<S> {
public:
    using Surface = S;

    void SetFunction(int code) override { function_ = code; }
    int GetFunction() override { return function_; }

    void DrawPoint(int32_t x, int32_t y) override {
        x += this->origin_x_;
        y += this->origin_y_;
        if (!this->InClip(x, y)) return;
        GrDrawSection section(this, GrRegion(GrRect{x, y, x + 1, y + 1}));
        PaintPixel(x, y);
    }

    void FillRegion(const GrRegion& region) override {
        GrRegion area = region;
        GrRegionOffset(&area, this->origin_x_, this->origin_y_);
        this->ClipArea(&area);
        if (!GrRegionNotEmpty(&area)) return;
        GrDrawSection section(this, area);
        PaintArea(area);
    }

    // Lines, arcs, polygons and text: GrRasterOps (contexts/raster.h).

    void ReadImage(const GrRect& rect, GrImage& image, int32_t sx, int32_t sy) override {
        if (!image.pixels || (image.flags & kGrImageRgb)) return;  // only images in the screen's format
        GrRegion area = SourceArea(rect, image, sx, sy);
        if (!GrRegionNotEmpty(&area)) return;
        int32_t dx = sx - rect.x1 - this->origin_x_, dy = sy - rect.y1 - this->origin_y_;
        GrDrawSection section(this, area);
        GrForSpans(area, [&](int32_t y, int32_t x1, int32_t x2) {
            std::memcpy(ImageAt(image, x1 + dx, y + dy), this->At(x1, y), Bytes(x2 - x1));
        });
    }

    void DrawImageBitmapMask(const GrRect& rect, const GrImage& image, const GrBitmap& mask, int32_t sx,
                             int32_t sy) override {
        GrRect r = rect;
        if (!mask.bits || !LimitAbsolute(&r, image, &sx, &sy)) return;
        int32_t per_row = (image.width + 7) / 8;
        for (int32_t y = r.y1; y < r.y2; ++y) {
            int32_t iy = sy + y - r.y1;
            for (int32_t x = r.x1; x < r.x2; ++x) {
                int32_t ix = sx + x - r.x1;
                if ((mask.bits[iy * per_row + ix / 8] >> (ix % 8)) & 1)
                    std::memcpy(this->At(x, y), ImageAt(image, ix, iy), S::kBytes);
            }
        }
    }
    void PutImage(const GrRect& rect, const GrImage& image, int32_t sx, int32_t sy) override {
        GrRect r = rect;
        if (!LimitAbsolute(&r, image, &sx, &sy)) return;
        for (int32_t y = r.y1; y < r.y2; ++y)
            std::memcpy(this->At(r.x1, y), ImageAt(image, sx, sy + y - r.y1), Bytes(r.x2 - r.x1));
    }
    void GetImage(const GrRect& rect, GrImage& image, int32_t sx, int32_t sy) override {
        GrRect r = rect;
        if (!LimitAbsolute(&r, image, &sx, &sy)) return;
        for (int32_t y = r.y1; y < r.y2; ++y)
            std::memcpy(ImageAt(image, sx, sy + y - r.y1), this->At(r.x1, y), Bytes(r.x2 - r.x1));
    }

protected:
    GrGenericContextBase(const GrRegion& region, int32_t x, int32_t y) : GrImageEntryPoints<S>(region, x, y) {}

    static size_t Bytes(int32_t pixels) { return static_cast<size_t>(pixels) * S::kBytes; }
    static uint8_t* ImageAt(const GrImage& image, int32_t x, int32_t y) {
        return image.pixels + (static_cast<ptrdiff_t>(y) * image.width + x) * S::kBytes;
    }

    // The paint rule at absolute (x, y), which the caller has clipped.
    void PaintPixel(int32_t x, int32_t y) {
        bool bit = this->StippleBit(x, y);
        if (!bit && this->transparent_) return;
        uint8_t* p = this->At(x, y);
        if (function_ != kGrFunctionCopy) S::Invert(p);
        else S::Write(p, bit ? foreground_ : background_);
    }

    // The paint rule over one clipped span, whole where the stipple row
    // allows and pixel by pixel only where it must.
    void PaintSpan(int32_t y, int32_t x1, int32_t x2) {
        uint8_t s = this->stipple_[y & 7];
        bool transparent = this->transparent_;
        if (function_ == kGrFunctionCopy) {
            if (s == 0xFF) return this->FillSpan(y, x1, x2, foreground_);
            if (s == 0) {
                if (!transparent) this->FillSpan(y, x1, x2, background_);
                return;
            }
        } else if (s == 0xFF || !transparent) {
            return this->InvertSpan(y, x1, x2);
        } else if (s == 0) {
            return;
        }
        for (int32_t x = x1; x < x2; ++x) PaintPixel(x, y);
    }

    // Every span of a clipped region by the paint rule; the caller holds
    // the section.
    void PaintArea(const GrRegion& area) {
        GrForSpans(area, [&](int32_t y, int32_t x1, int32_t x2) { PaintSpan(y, x1, x2); });
    }

    // The rectangle moved by the origin, in the clip, whose source pixels
    // lie in the image.
    GrRegion SourceArea(const GrRect& rect, const GrImage& image, int32_t sx, int32_t sy) const {
        if (!image.pixels && !image.alpha) return GrRegion();
        GrRegion area(GrImageSourceRect(this->Absolute(rect), image, sx, sy));
        this->ClipArea(&area);
        return area;
    }

    void CopyIn(const GrRect& rect, const GrImage& image, int32_t sx, int32_t sy, const GrBitmap* mask) override {
        if (!image.pixels || (image.flags & kGrImageRgb)) return;  // only images in the screen's format
        GrRegion area = SourceArea(rect, image, sx, sy);
        if (!GrRegionNotEmpty(&area)) return;
        int32_t dx = sx - rect.x1 - this->origin_x_, dy = sy - rect.y1 - this->origin_y_;
        GrDrawSection section(this, area);
        GrForSpans(area, [&](int32_t y, int32_t x1, int32_t x2) {
            if (!mask) {
                std::memcpy(this->At(x1, y), ImageAt(image, x1 + dx, y + dy), Bytes(x2 - x1));
                return;
            }
            for (int32_t x = x1; x < x2; ++x)
                if (mask->Bit(x + dx, y + dy))
                    std::memcpy(this->At(x, y), ImageAt(image, x + dx, y + dy), S::kBytes);
        });
    }

    void BitmapOp(int32_t x, int32_t y, const GrBitmap& bitmap, bool fill) override {
        if (!bitmap.bits) return;
        x += this->origin_x_;
        y += this->origin_y_;
        GrRegion area(GrRect{x, y, x + bitmap.width, y + bitmap.height});
        this->ClipArea(&area);
        if (!GrRegionNotEmpty(&area)) return;
        GrDrawSection section(this, area);
        GrForSpans(area, [&](int32_t py, int32_t x1, int32_t x2) {
            for (int32_t px = x1; px < x2; ++px) {
                bool set = bitmap.Bit(px - x, py - y);
                if (fill) {
                    if (set) PaintPixel(px, py);
                } else {
                    S::Write(this->At(px, py), set ? foreground_ : background_);
                }
            }
        });
    }

    // Limits an absolute rectangle to the screen and to the image from
    // (sx, sy); the image must be in the screen's format.
    bool LimitAbsolute(GrRect* r, const GrImage& image, int32_t* sx, int32_t* sy) const {
        if (!image.pixels || (image.flags & kGrImageRgb) || *sx < 0 || *sy < 0) return false;
        if (r->x1 < 0) *sx -= r->x1, r->x1 = 0;
        if (r->y1 < 0) *sy -= r->y1, r->y1 = 0;
        r->x2 = std::min(r->x2, this->SurfaceWidth());
        r->y2 = std::min(r->y2, this->SurfaceHeight());
        if (r->x2 - r->x1 > image.width - *sx) r->x2 = r->x1 + image.width - *sx;
        if (r->y2 - r->y1 > image.height - *sy) r->y2 = r->y1 + image.height - *sy;
        return r->x1 < r->x2 && r->y1 < r->y2;
    }

    uint32_t foreground_ = 0;
    uint32_t background_ = S::kMask;
    uint32_t foreground_colour_ = 0;
    uint32_t background_colour_ = 0xFFFFFF;
    int function_ = kGrFunctionCopy;
};

template <class S, class Colors>
class GrGenericContext : public GrRasterOps<GrGenericContextBase<S>>, protected Colors {
    using Parent = GrRasterOps<GrGenericContextBase<S>>;

public:
    GrGenericContext(const GrRegion& region, int32_t x, int32_t y)
        : Parent(region, x, y), Colors(GrScreen.layout) {}

    void SetBackground(uint32_t colour) override {
        this->background_colour_ = colour & 0xFFFFFF;
        this->background_ = Colors::ColorToPixel(colour) & S::kMask;
    }
    void SetForeground(uint32_t colour) override {
        this->foreground_colour_ = colour & 0xFFFFFF;
        this->foreground_ = Colors::ColorToPixel(colour) & S::kMask;
    }

    uint32_t ReadPixel(int32_t x, int32_t y) override {
        x += this->origin_x_;
        y += this->origin_y_;
        if (!this->InClip(x, y)) return 0;
        uint32_t p;
        {
            GrDrawSection section(this, GrRegion(GrRect{x, y, x + 1, y + 1}));
            p = S::Read(this->At(x, y));
        }
        return Colors::PixelToColor(p & S::kMask);
    }

    // Blending without error diffusion.
    void DrawImageAlpha(const GrRect& rect, const GrImage* image, int32_t sx, int32_t sy,
                        const GrAlphaOptions& options) override {
        GrBlendSource source{image, options, this->foreground_colour_};
        if (!source.Usable()) return;
        GrRegion area;
        if (image) {
            area = this->SourceArea(rect, *image, sx, sy);
        } else {
            area = GrRegion(this->Absolute(rect));
            this->ClipArea(&area);
        }
        if (!GrRegionNotEmpty(&area)) return;
        int32_t dx = sx - rect.x1 - this->origin_x_, dy = sy - rect.y1 - this->origin_y_;
        GrDrawSection section(this, area);
        BlendArea(area, source, dx, dy);
    }

    void PutImageAlpha(const GrRect& rect, const GrImage& image, int32_t sx, int32_t sy,
                       const GrAlphaOptions& options) override {
        // Colour words only: another image would be read past its end.
        if ((!image.pixels && !image.alpha) || !(image.flags & kGrImageRgb)) return;
        GrRect r = rect;
        if (sx < 0 || sy < 0) return;
        if (r.x1 < 0) sx -= r.x1, r.x1 = 0;
        if (r.y1 < 0) sy -= r.y1, r.y1 = 0;
        r.x2 = std::min({r.x2, this->SurfaceWidth(), r.x1 + image.width - sx});
        r.y2 = std::min({r.y2, this->SurfaceHeight(), r.y1 + image.height - sy});
        if (r.empty()) return;
        GrBlendSource source{&image, options, this->foreground_colour_};
        BlendArea(GrRegion(r), source, sx - r.x1, sy - r.y1);
    }

protected:
    // Blends every pixel of an absolute area, once per band and span so
    // that dithering carries no error between them; (dx, dy) leads from a
    // screen position to its image position. Only screens of up to 2 bytes
    // per pixel dither, through the screen's shared error buffer.
    void BlendArea(const GrRegion& area, const GrBlendSource& source, int32_t dx, int32_t dy) {
        GrBlendJob job{source.image,      source.options,         this->foreground_colour_,
                       this->foreground_, this->background_colour_, this->background_};
        bool dither = source.options.dither && S::kBytes <= 2;
        for (const GrBand& band : area.bands) {
            for (const GrSpan& span : band.spans) {
                int32_t count = span.x2 - span.x1;
                int32_t* errors = nullptr;
                if (dither && GrScreen.scratch.size() >= 3 * static_cast<size_t>(count))
                    errors = GrScreen.scratch.data();
                GrBlendRect<S>(static_cast<const Colors&>(*this), job, this->At(span.x1, band.y1),
                               GrScreen.line_length, count, band.y2 - band.y1, span.x1 + dx, band.y1 + dy,
                               errors);
            }
        }
    }
};

// The member for a packed-pixel framebuffer format.
template <class Surface, class Colors>
using GrScreenContext = GrGenericContext<GrGenericSurface<GrScreenContextBase, Surface>, Colors>;
