/*
 * Draws into pixel memory for one pixel format per instantiation: a base class supplies row
 * addresses, surface size and begin/end hooks, a surface type reads and writes pixels, and a
 * colour type converts them. Most drawing calls add the origin, cut the area to the clip and the
 * surface, then walk the spans that remain. PutImage, GetImage and DrawImageBitmapMask take
 * absolute coordinates instead and are limited to the surface and the image, not to the clip.
 * Pixel addresses are computed unchecked, so this limiting has to come before the first access.
 */
#pragma once
// Image drawing contexts, first cut: clip, origin, stipple, colours, points,
// region fills, bitmaps, image copies and undithered blending for every
// pixel format; lines, arcs, polygons and text from the shared rasterisers.
#include <algorithm>
#include <cstring>
#include <utility>

#include "graphics/colors.h"
#include "graphics/context.h"
#include "graphics/image.h"
#include "graphics/screen.h"
#include "contexts/blend.h"
#include "contexts/context_common.h"
#include "contexts/raster.h"
#include "contexts/surfaces.h"

// Supplies GrBasicContext with the memory of one image. N is the number of bytes per pixel, and
// rows follow each other without padding.
template <int N>
class GrImageContextBase : public GrContextCommon<GrContextI> {
public:
    // Size and buffer pointers are copied out of the image, which must not be null. Buffers
    // replaced in the image later are not noticed here, so they have to stay in place while the
    // context is in use.
    explicit GrImageContextBase(GrImage* image)
        : GrContextCommon<GrContextI>(GrRegion(GrRect{0, 0, image->width, image->height}), 0, 0),
          width_(image->width), height_(image->height), flags_(image->flags),
          pixels_(image->pixels), alpha_(image->alpha), stride_(image->width * N) {}
    // The pattern is anchored on the image, not on the origin.
    void SetStipple(const uint8_t* pattern, int32_t x, int32_t y, bool transparent) override {
        StoreStipple(pattern, x, y, transparent);
    }
    // Sets the base and the current origin together. Regions stored earlier are absolute and do
    // not move with it, so the origin has to be set before SetBaseRegion.
    void SetBaseOrigin(int32_t x, int32_t y) override {
        base_x_ = origin_x_ = x;
        base_y_ = origin_y_ = y;
    }
    // The region arrives relative to the base origin and is stored in absolute coordinates: with
    // base origin (5, 7), a region from (0, 0) to (10, 10) becomes (5, 7) to (15, 17). The current
    // clip is replaced by the whole base region.
    void SetBaseRegion(const GrRegion& region) override {
        GrRegionAssign(&base_, &region);
        GrRegionOffset(&base_, base_x_, base_y_);
        GrRegionAssign(&clip_, &base_);
    }

protected:
    // No range check: y has to be limited already. The widening keeps the product from overflowing
    // 32 bits on large images.
    uint8_t* Row(int32_t y) const { return pixels_ + static_cast<ptrdiff_t>(y) * stride_; }
    // An image without a pixel buffer reports size zero, so clipping leaves nothing and no drawing
    // reaches the null pointer.
    int32_t SurfaceWidth() const { return pixels_ ? width_ : 0; }
    int32_t SurfaceHeight() const { return pixels_ ? height_ : 0; }
    // Image memory needs no preparation, but GrBasicContext calls this pair on whatever base it is
    // given, so both must exist.
    void BeginDraw(const GrRegion&) {}
    void EndDraw() {}

    int32_t width_, height_;
    uint32_t flags_;
    uint8_t* pixels_;
    uint8_t* alpha_;
    int32_t stride_;
};

// Everything that depends on the pixel format.
template <class Base, class Surface, class Colors>
class GrBasicContext : public GrImageEntryPoints<Base>, protected Colors {
public:

    // The colour is kept twice: as a 24-bit word for blending and as a masked pixel for direct
    // writes. Both have to change together.
    void SetBackground(uint32_t colour) override {
        background_colour_ = colour & 0xFFFFFF;
        background_ = Colors::ColorToPixel(colour) & Surface::kMask;
    }
    void SetForeground(uint32_t colour) override {
        foreground_colour_ = colour & 0xFFFFFF;
        foreground_ = Colors::ColorToPixel(colour) & Surface::kMask;
    }
    // Paint tests for the copy function alone; any other code inverts the destination.
    void SetFunction(int code) override { function_ = code; }
    int GetFunction() override { return function_; }

    // Returns 0 for a point outside the clip or the surface, which the caller cannot tell from a
    // pixel whose colour is 0.
    uint32_t ReadPixel(int32_t x, int32_t y) override {
        x += this->origin_x_;
        y += this->origin_y_;
        if (!GrRegionContainsPoint(&this->clip_, x, y) || !Inside(x, y)) return 0;
        GrRegion one(GrRect{x, y, x + 1, y + 1});
        this->BeginDraw(one);
        uint32_t p = Surface::Read(At(x, y));
        this->EndDraw();
        return Colors::PixelToColor(p);
    }

    void DrawPoint(int32_t x, int32_t y) override {
        x += this->origin_x_;
        y += this->origin_y_;
        if (!GrRegionContainsPoint(&this->clip_, x, y) || !Inside(x, y)) return;
        GrRegion one(GrRect{x, y, x + 1, y + 1});
        this->BeginDraw(one);
        Paint(x, y);
        this->EndDraw();
    }

    void FillRegion(const GrRegion& region) override {
        // Works on a copy, as the caller's region must not be shifted by the origin.
        GrRegion area = region;
        GrRegionOffset(&area, this->origin_x_, this->origin_y_);
        Clip(&area);
        if (!GrRegionNotEmpty(&area)) return;
        this->BeginDraw(area);
        for (const GrBand& band : area.bands) {
            for (int32_t y = band.y1; y < band.y2; ++y) {
                // One stipple byte covers a row, repeating every 8 pixels in absolute coordinates.
                // All bits set or all clear lets copy mode fill whole spans; mixed rows and
                // inversion go pixel by pixel.
                uint8_t s = this->stipple_[y & 7];
                for (const GrSpan& span : band.spans) {
                    if (function_ == kGrFunctionCopy && s == 0xFF) {
                        FillSpan(y, span.x1, span.x2, foreground_);
                    } else if (function_ == kGrFunctionCopy && s == 0 && !this->transparent_) {
                        FillSpan(y, span.x1, span.x2, background_);
                    } else if (!(s == 0 && this->transparent_)) {
                        for (int32_t x = span.x1; x < span.x2; ++x) Paint(x, y);
                    }
                }
            }
        }
        this->EndDraw();
    }

    void DrawImageAlpha(const GrRect& rect, const GrImage* image, int32_t sx, int32_t sy,
                        const GrAlphaOptions& options) override {
        // With no image the blend uses the foreground colour and the constant alpha over the whole
        // rectangle.
        GrBlendSource source{image, options, foreground_colour_};
        if (!source.Usable()) return;
        GrRegion area;
        if (image) {
            area = SourceArea(rect, *image, sx, sy);
        } else {
            area = GrRegion(GrRect{rect.x1 + this->origin_x_, rect.y1 + this->origin_y_,
                                   rect.x2 + this->origin_x_, rect.y2 + this->origin_y_});
            Clip(&area);
        }
        if (!GrRegionNotEmpty(&area)) return;
        // These offsets turn absolute positions into image positions. With origin 10, rect.x1 5
        // and sx 3, dx is -12, so the first column, 15, reads image column 3.
        int32_t dx = sx - rect.x1 - this->origin_x_, dy = sy - rect.y1 - this->origin_y_;
        GrForSpans(area, [&](int32_t y, int32_t x1, int32_t x2) {
            for (int32_t x = x1; x < x2; ++x) {
                uint8_t* p = At(x, y);
                uint32_t colour, scaled;
                uint32_t a = source.At(x + dx, y + dy, &colour, &scaled);
                // Alpha 0 leaves the destination alone when blending over it; otherwise the pixel
                // still has to become background.
                if (a == 0) {
                    if (!options.over_destination) Surface::Write(p, background_);
                    continue;
                }
                // At alpha 128, a channel of 200 is scaled to 100 and a base of 255 adds 255 * 127
                // >> 8 = 126, giving 226. Alpha 255 skips this, because the shift by 256 would
                // darken an opaque colour.
                if (a < 255) {
                    uint32_t base = options.over_destination ? Colors::PixelToColor(Surface::Read(p))
                                                             : background_colour_;
                    colour = GrBlendOver(scaled, base, a);
                }
                Surface::Write(p, Colors::ColorToPixel(colour) & Surface::kMask);
            }
        });
    }

    // Lines, arcs, polygons and text: GrRasterOps (contexts/raster.h).
    void PutImageAlpha(const GrRect&, const GrImage&, int32_t, int32_t, const GrAlphaOptions&) override {}

    // Copies from the surface into the image. Image pixels whose surface counterpart lies outside
    // the clip keep their old value.
    void ReadImage(const GrRect& rect, GrImage& image, int32_t sx, int32_t sy) override {
        // SourceArea also accepts an image that has just an alpha plane, so the pixel buffer is
        // checked separately.
        if (!image.pixels) return;
        GrRegion area = SourceArea(rect, image, sx, sy);
        if (!GrRegionNotEmpty(&area)) return;
        int32_t dx = sx - rect.x1 - this->origin_x_, dy = sy - rect.y1 - this->origin_y_;
        this->BeginDraw(area);
        GrForSpans(area, [&](int32_t y, int32_t x1, int32_t x2) {
            std::memcpy(ImageAt(image, x1 + dx, y + dy), At(x1, y), (x2 - x1) * Surface::kBytes);
        });
        this->EndDraw();
    }

    void DrawImageBitmapMask(const GrRect& rect, const GrImage& image, const GrBitmap& mask,
                             int32_t sx, int32_t sy) override {
        GrRect r = rect;
        if (!LimitAbsolute(&r, image, &sx, &sy)) return;
        // The mask is read with the image's width, rounded up to whole bytes, lowest bit leftmost:
        // for width 10 a row takes 2 bytes, and column 10 of a wider image is bit 2 of byte 1.
        int32_t per_row = (image.width + 7) / 8;
        for (int32_t y = r.y1; y < r.y2; ++y) {
            int32_t iy = sy + y - r.y1;
            for (int32_t x = r.x1; x < r.x2; ++x) {
                int32_t ix = sx + x - r.x1;
                if ((mask.bits[iy * per_row + ix / 8] >> (ix % 8)) & 1)
                    std::memcpy(At(x, y), ImageAt(image, ix, iy), Surface::kBytes);
            }
        }
    }
    void PutImage(const GrRect& rect, const GrImage& image, int32_t sx, int32_t sy) override {
        GrRect r = rect;
        // Moves sx and sy along with any cut at the left or top, so r.x1 and r.y1 still pair with
        // them below.
        if (!LimitAbsolute(&r, image, &sx, &sy)) return;
        for (int32_t y = r.y1; y < r.y2; ++y)
            std::memcpy(At(r.x1, y), ImageAt(image, sx, sy + y - r.y1), (r.x2 - r.x1) * Surface::kBytes);
    }
    void GetImage(const GrRect& rect, GrImage& image, int32_t sx, int32_t sy) override {
        GrRect r = rect;
        if (!LimitAbsolute(&r, image, &sx, &sy)) return;
        for (int32_t y = r.y1; y < r.y2; ++y)
            std::memcpy(ImageAt(image, sx, sy + y - r.y1), At(r.x1, y), (r.x2 - r.x1) * Surface::kBytes);
    }

protected:
    // The background comes as a finished pixel value, not a colour; the remaining arguments go to
    // the base. GrScreen.layout is read here, so it has to be filled in before a context is made.
    template <class... A>
    explicit GrBasicContext(uint32_t background, A&&... args)
        : GrImageEntryPoints<Base>(std::forward<A>(args)...), Colors(GrScreen.layout), background_(background) {}

    bool Inside(int32_t x, int32_t y) const {
        return x >= 0 && y >= 0 && x < this->SurfaceWidth() && y < this->SurfaceHeight();
    }
    uint8_t* At(int32_t x, int32_t y) const { return this->Row(y) + static_cast<ptrdiff_t>(x) * Surface::kBytes; }
    static uint8_t* ImageAt(const GrImage& image, int32_t x, int32_t y) {
        return image.pixels + (static_cast<ptrdiff_t>(y) * image.width + x) * Surface::kBytes;
    }

    // Clip to the clip region and to the surface.
    void Clip(GrRegion* area) const {
        GrRegionIntersect(area, &this->clip_);
        // The clip is stored as given and may reach past the surface; this second cut is what
        // keeps writes inside the buffer.
        GrRegionIntersectRect(area, GrRect{0, 0, this->SurfaceWidth(), this->SurfaceHeight()});
    }

    // The paint rule at absolute (x, y).
    void Paint(int32_t x, int32_t y) {
        // Inversion ignores both colours and also applies to clear stipple bits, unless the
        // stipple is transparent. As it is an XOR, a pixel painted twice returns to its old value,
        // so shapes must not visit a pixel twice.
        bool bit = (this->stipple_[y & 7] >> (x & 7)) & 1;
        if (!bit && this->transparent_) return;
        uint8_t* p = At(x, y);
        if (function_ != kGrFunctionCopy)
            Surface::Write(p, Surface::Read(p) ^ Colors::InvertMask(Surface::kMask));
        else
            Surface::Write(p, bit ? foreground_ : background_);
    }

    // What the shape and text rasterisers build on.
    void ClipArea(GrRegion* area) const { Clip(area); }
    void PaintPixel(int32_t x, int32_t y) { Paint(x, y); }
    // Makes the same choice as FillRegion for a single span. Nothing is clipped here; the caller
    // has to cut its area with ClipArea first.
    void PaintSpan(int32_t y, int32_t x1, int32_t x2) {
        uint8_t s = this->stipple_[y & 7];
        if (function_ == kGrFunctionCopy && s == 0xFF) return FillSpan(y, x1, x2, foreground_);
        if (function_ == kGrFunctionCopy && s == 0 && !this->transparent_) return FillSpan(y, x1, x2, background_);
        if (s == 0 && this->transparent_) return;
        for (int32_t x = x1; x < x2; ++x) Paint(x, y);
    }

    // Needs x1 <= x2: a negative length would turn into a huge byte count in memset.
    void FillSpan(int32_t y, int32_t x1, int32_t x2, uint32_t pixel) {
        uint8_t* p = At(x1, y);
        if constexpr (Surface::kBytes == 1) {
            std::memset(p, static_cast<int>(pixel), x2 - x1);
        } else {
            for (int32_t x = x1; x < x2; ++x, p += Surface::kBytes) Surface::Write(p, pixel);
        }
    }


    // The rectangle moved by the origin, in the clip, whose source pixels lie
    // in the image (a source outside it would be read past its buffer).
    GrRegion SourceArea(const GrRect& rect, const GrImage& image, int32_t sx, int32_t sy) const {
        // An alpha plane alone is enough, since DrawImageAlpha can use it as coverage for the
        // foreground colour.
        if (!image.pixels && !image.alpha) return GrRegion();
        GrRect r = GrImageSourceRect(GrRect{rect.x1 + this->origin_x_, rect.y1 + this->origin_y_,
                                            rect.x2 + this->origin_x_, rect.y2 + this->origin_y_},
                                     image, sx, sy);
        GrRegion area(r);
        Clip(&area);
        return area;
    }

    void CopyIn(const GrRect& rect, const GrImage& image, int32_t sx, int32_t sy, const GrBitmap* mask) override {
        if (!image.pixels) return;
        GrRegion area = SourceArea(rect, image, sx, sy);
        if (!GrRegionNotEmpty(&area)) return;
        int32_t dx = sx - rect.x1 - this->origin_x_, dy = sy - rect.y1 - this->origin_y_;
        this->BeginDraw(area);
        GrForSpans(area, [&](int32_t y, int32_t x1, int32_t x2) {
            if (!mask) {
                std::memcpy(At(x1, y), ImageAt(image, x1 + dx, y + dy), (x2 - x1) * Surface::kBytes);
                // Leaves just the lambda, so the walk goes on with the next span.
                return;
            }
            for (int32_t x = x1; x < x2; ++x)
                if (mask->Bit(x + dx, y + dy))
                    std::memcpy(At(x, y), ImageAt(image, x + dx, y + dy), Surface::kBytes);
        });
        this->EndDraw();
    }

    // With fill, set bits are painted through stipple and function and clear bits are skipped.
    // Without it, set and clear bits write foreground and background directly, whatever the
    // stipple or function.
    void BitmapOp(int32_t x, int32_t y, const GrBitmap& bitmap, bool fill) override {
        if (!bitmap.bits) return;
        x += this->origin_x_;
        y += this->origin_y_;
        GrRegion area(GrRect{x, y, x + bitmap.width, y + bitmap.height});
        Clip(&area);
        if (!GrRegionNotEmpty(&area)) return;
        this->BeginDraw(area);
        GrForSpans(area, [&](int32_t py, int32_t x1, int32_t x2) {
            for (int32_t px = x1; px < x2; ++px) {
                bool set = bitmap.Bit(px - x, py - y);
                if (fill) {
                    if (set) Paint(px, py);
                } else {
                    Surface::Write(At(px, py), set ? foreground_ : background_);
                }
            }
        });
        this->EndDraw();
    }

    // Limits an absolute rectangle to this surface and to the image from (sx, sy).
    bool LimitAbsolute(GrRect* r, const GrImage& image, int32_t* sx, int32_t* sy) const {
        if (!image.pixels || *sx < 0 || *sy < 0) return false;
        // The left and top cuts come first, because the right and bottom limits depend on the
        // final sx and sy. With x1 -3 and sx 2, x1 becomes 0 and sx 5; an image 8 wide then allows
        // x2 up to 3. If sx passes the image width, x2 falls below x1 and the result is false.
        if (r->x1 < 0) *sx -= r->x1, r->x1 = 0;
        if (r->y1 < 0) *sy -= r->y1, r->y1 = 0;
        r->x2 = std::min(r->x2, this->SurfaceWidth());
        r->y2 = std::min(r->y2, this->SurfaceHeight());
        if (r->x2 - r->x1 > image.width - *sx) r->x2 = r->x1 + image.width - *sx;
        if (r->y2 - r->y1 > image.height - *sy) r->y2 = r->y1 + image.height - *sy;
        return r->x1 < r->x2 && r->y1 < r->y2;
    }

    uint32_t foreground_ = 0;
    uint32_t background_;
    uint32_t foreground_colour_ = 0;
    // Starts as white whatever pixel the constructor received; SetBackground sets both.
    uint32_t background_colour_ = 0xFFFFFF;
    int function_ = kGrFunctionCopy;
};

// Joins the image base, the format-specific drawing and the shared rasterisers, and adds bulk
// conversion from and to byte data.
template <class Surface, class Colors>
class GrBasicImageContext
    : public GrRasterOps<GrBasicContext<GrImageContextBase<Surface::kBytes>, Surface, Colors>> {
    using Parent = GrRasterOps<GrBasicContext<GrImageContextBase<Surface::kBytes>, Surface, Colors>>;

public:
    GrBasicImageContext(GrImage* image, uint32_t background) : Parent(background, image) {}

    // Straight conversion; the dithered import comes with the blenders.
    void SetPixels(const uint8_t* data, int step) override {
        // A non-positive size gives zero here instead of wrapping to a huge unsigned count.
        size_t count = this->width_ > 0 && this->height_ > 0
                           ? static_cast<size_t>(this->width_) * this->height_ : 0;
        for (size_t i = 0; i < count; ++i, data += step) {
            uint32_t r = data[0], g = data[1], b = data[2];
            // With an alpha plane each input pixel must have a fourth byte. Colours are stored
            // multiplied by it, as the blend code expects; the shift makes 255 at full alpha 254.
            if (this->alpha_) {
                uint32_t a = data[3];
                this->alpha_[i] = static_cast<uint8_t>(a);
                r = r * a >> 8, g = g * a >> 8, b = b * a >> 8;
            }
            if (this->pixels_)
                Surface::Write(this->pixels_ + i * Surface::kBytes,
                               Colors::ColorToPixel(GrRgb(r, g, b)) & Surface::kMask);
        }
    }
    void SetPixelsDithered(const uint8_t*, const uint8_t*, int) override {}
    // Returns the stored colours, so those multiplied by alpha in SetPixels are not divided back.
    void GetPixels(uint8_t* out, int step) override {
        if (!this->pixels_ || this->width_ < 1 || this->height_ < 1) return;
        size_t count = static_cast<size_t>(this->width_) * this->height_;
        for (size_t i = 0; i < count; ++i, out += step) {
            uint32_t c = Colors::PixelToColor(Surface::Read(this->pixels_ + i * Surface::kBytes));
            out[0] = static_cast<uint8_t>(GrRed(c));
            out[1] = static_cast<uint8_t>(GrGreen(c));
            out[2] = static_cast<uint8_t>(GrBlue(c));
            // With a step of 3 this byte is the next pixel's red, which the next round overwrites.
            // After the last pixel it would lie past the buffer, so it is skipped there, for a
            // step of 4 as well.
            if (i + 1 < count) out[3] = static_cast<uint8_t>(c >> 24);
        }
    }
};
