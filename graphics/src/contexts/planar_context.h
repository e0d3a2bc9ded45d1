/*
 * Draws by turning each request into clipped spans or pixels of a palette index and handing them
 * to a short-lived GrPlanarWriter. Drawing calls add the origin, cut the area to the clip, open a
 * draw section and then call Begin, in that order; the cursor's calls take absolute coordinates
 * and skip these steps. Solid painting goes through PaintSpan and PaintPixel, byte images through
 * CopyIn, and blends through BlendArea. The colours, function and stipple are shared state, read
 * at the moment of drawing.
 */
#pragma once
// The 4-bit planar screen: sixteen palette colours in four bit planes,
// written through the VGA graphics controller in write mode 2. The shape
// and text rasterisers are the shared ones; only the pixel and span stores
// differ. The planes cannot be read back, so blends go over the background
// colour and reads answer black.
#include <algorithm>
#include <cstring>
#include <vector>

#include "contexts/blend.h"
#include "contexts/screen_context.h"
#include "graphics/colors.h"
#include "graphics/planar_screen.h"
#include "graphics/vga_planar.h"

class GrPlanarBase : public GrImageEntryPoints<GrScreenContextBase>, protected GrColors4 {
public:
    // The colour conversion is built from GrScreen.layout, so the layout has to be filled in
    // before a context is made.
    GrPlanarBase(const GrRegion& region, int32_t x, int32_t y)
        : GrImageEntryPoints<GrScreenContextBase>(region, x, y), GrColors4(GrScreen.layout) {}

    // The code is stored unchecked; when painting, kGrFunctionCopy writes colours and any other
    // value inverts.
    void SetFunction(int code) override { function_ = code; }
    int GetFunction() override { return function_; }
    // Keeps the colour twice, as a 24-bit value for blending and as a palette index for direct
    // writes. Both must change together, or blended and plain pixels would disagree.
    void SetBackground(uint32_t colour) override {
        background_colour_ = colour & 0xFFFFFF;
        background_ = ColorToPixel(colour) & 15;
    }
    void SetForeground(uint32_t colour) override {
        foreground_colour_ = colour & 0xFFFFFF;
        foreground_ = ColorToPixel(colour) & 15;
    }

    uint32_t ReadPixel(int32_t x, int32_t y) override {
        x += origin_x_;
        y += origin_y_;
        if (!InClip(x, y)) return 0;
        GrDrawSection section(this, GrRegion(GrRect{x, y, x + 1, y + 1}));
        Writer().Begin();
        return 0;
    }

    void DrawPoint(int32_t x, int32_t y) override {
        x += origin_x_;
        y += origin_y_;
        if (!InClip(x, y)) return;
        GrDrawSection section(this, GrRegion(GrRect{x, y, x + 1, y + 1}));
        Writer().Begin();
        PaintPixel(x, y);
    }

    void FillRegion(const GrRegion& region) override {
        // Works on a copy, since moving and clipping change a region in place.
        GrRegion area = region;
        GrRegionOffset(&area, origin_x_, origin_y_);
        ClipArea(&area);
        if (!GrRegionNotEmpty(&area)) return;
        GrDrawSection section(this, area);
        Writer().Begin();
        GrForSpans(area, [&](int32_t y, int32_t x1, int32_t x2) { PaintSpan(y, x1, x2); });
    }

    // The planes are not read back: the image is left as it is.
    void ReadImage(const GrRect&, GrImage&, int32_t, int32_t) override {}
    void GetImage(const GrRect&, GrImage&, int32_t, int32_t) override {}

    // The cursor's primitives: no section of their own, and the caller has
    // put the controller in write mode 2.
    void DrawImageBitmapMask(const GrRect& rect, const GrImage& image, const GrBitmap& mask, int32_t sx,
                             int32_t sy) override {
        GrRect r = rect;
        if (!mask.bits || !LimitAbsolute(&r, image, &sx, &sy)) return;
        GrPlanarWriter writer = Writer();
        // Mask rows are whole bytes and their length comes from the image's width, so the mask has
        // to be as wide as the image: 17 pixels give 24 / 8 = 3 bytes.
        int32_t per_row = (image.width + 7) / 8;
        for (int32_t y = r.y1; y < r.y2; ++y) {
            int32_t iy = sy + y - r.y1;
            for (int32_t x = r.x1; x < r.x2; ++x) {
                int32_t ix = sx + x - r.x1;
                // Low bit first: column 10 is bit 2 of the row's byte 1.
                if ((mask.bits[iy * per_row + ix / 8] >> (ix % 8)) & 1)
                    writer.PaintPixel(x, y, *ImageAt(image, ix, iy));
            }
        }
    }
    void PutImage(const GrRect& rect, const GrImage& image, int32_t sx, int32_t sy) override {
        GrRect r = rect;
        if (!LimitAbsolute(&r, image, &sx, &sy)) return;
        GrPlanarWriter writer = Writer();
        for (int32_t y = r.y1; y < r.y2; ++y)
            writer.WriteImageRow(r.x1, y, r.x2 - r.x1, ImageAt(image, sx, sy + y - r.y1));
    }

    void DrawImageAlpha(const GrRect& rect, const GrImage* image, int32_t sx, int32_t sy,
                        const GrAlphaOptions& options) override {
        GrBlendSource source{image, options, foreground_colour_};
        if (!source.Usable()) return;
        GrRegion area;
        if (image) {
            area = SourceArea(rect, *image, sx, sy);
        } else {
            area = GrRegion(Absolute(rect));
            ClipArea(&area);
        }
        if (!GrRegionNotEmpty(&area)) return;
        // Added to an absolute position, these give the source position. With rect.x1 = 10, origin
        // 100 and sx = 3, dx is -107, so absolute column 110 reads source column 3.
        int32_t dx = sx - rect.x1 - origin_x_, dy = sy - rect.y1 - origin_y_;
        GrDrawSection section(this, area);
        Writer().Begin();
        BlendArea(area, source, dx, dy);
    }
    void PutImageAlpha(const GrRect& rect, const GrImage& image, int32_t sx, int32_t sy,
                       const GrAlphaOptions& options) override {
        // BlendArea reads four bytes per pixel, so byte images are turned away. The clip region is
        // not consulted here; only the surface and the image limit the rectangle.
        if ((!image.pixels && !image.alpha) || !(image.flags & kGrImageRgb)) return;
        GrRect r = rect;
        if (sx < 0 || sy < 0) return;
        // The source must move before the edge is reset: x1 = -3 with sx = 0 becomes sx = 3 with
        // x1 = 0, and the remaining pixels keep their source pixels.
        if (r.x1 < 0) sx -= r.x1, r.x1 = 0;
        if (r.y1 < 0) sy -= r.y1, r.y1 = 0;
        r.x2 = std::min({r.x2, SurfaceWidth(), r.x1 + image.width - sx});
        r.y2 = std::min({r.y2, SurfaceHeight(), r.y1 + image.height - sy});
        if (r.empty()) return;
        GrBlendSource source{&image, options, foreground_colour_};
        BlendArea(GrRegion(r), source, sx - r.x1, sy - r.y1);
    }

protected:
    // Built anew for each use, so an access installed through GrSetPlanarAccess counts from the
    // next writer on.
    static GrPlanarWriter Writer() { return GrPlanarWriter(GrPlanarAccess(), GrScreen.line_length); }

    // The rasterisers' sections: write mode 2 for every operation.
    void BeginDraw(const GrRegion& area) {
        GrBeginScreenDraw(this, area);
        Writer().Begin();
    }
    void EndDraw() { GrEndScreenDraw(this); }

    // Rows have no padding; the row number is widened before the multiplication to keep large
    // offsets out of 32-bit arithmetic.
    static uint8_t* ImageAt(const GrImage& image, int32_t x, int32_t y) {
        return image.pixels + static_cast<ptrdiff_t>(y) * image.width + x;
    }

    // The paint rule at an absolute, clipped pixel.
    void PaintPixel(int32_t x, int32_t y) {
        // A clear stipple bit leaves the pixel alone when transparent and otherwise stands for the
        // background. Inverting makes no difference between the two colours.
        bool bit = StippleBit(x, y);
        if (!bit && transparent_) return;
        if (function_ != kGrFunctionCopy) Writer().InvertPixel(x, y);
        else Writer().PaintPixel(x, y, static_cast<uint8_t>(bit ? foreground_ : background_));
    }

    // The paint rule over a clipped span: whole bytes where the stipple
    // row allows, pixel by pixel where it must.
    void PaintSpan(int32_t y, int32_t x1, int32_t x2) {
        if (x1 >= x2) return;
        uint8_t s = stipple_[y & 7];
        if (function_ == kGrFunctionCopy) {
            if (s == 0xFF) return FillSpan(y, x1, x2, foreground_);
            if (s == 0) {
                if (!transparent_) FillSpan(y, x1, x2, background_);
                return;
            }
        } else if (s == 0xFF || !transparent_) {
            // An opaque stipple inverts under set and clear bits alike, so the whole span can go
            // at once whatever the row holds.
            return Writer().InvertSpan(x1, y, x2 - x1);
        } else if (s == 0) {
            return;
        }
        for (int32_t x = x1; x < x2; ++x) PaintPixel(x, y);
    }

    static void FillSpan(int32_t y, int32_t x1, int32_t x2, uint32_t pixel) {
        if (x1 < x2) Writer().FillSpan(x1, y, x2 - x1, static_cast<uint8_t>(pixel));
    }

    // Cuts to the source's extent as well as the clip, so each position left in the area, shifted
    // by the callers' dx and dy, lies inside the image. An image with neither pixels nor alpha
    // yields an empty region.
    GrRegion SourceArea(const GrRect& rect, const GrImage& image, int32_t sx, int32_t sy) const {
        if (!image.pixels && !image.alpha) return GrRegion();
        GrRegion area(GrImageSourceRect(Absolute(rect), image, sx, sy));
        ClipArea(&area);
        return area;
    }

    // Images of one byte per pixel only.
    void CopyIn(const GrRect& rect, const GrImage& image, int32_t sx, int32_t sy, const GrBitmap* mask) override {
        if (!image.pixels || (image.flags & kGrImageRgb)) return;
        GrRegion area = SourceArea(rect, image, sx, sy);
        if (!GrRegionNotEmpty(&area)) return;
        int32_t dx = sx - rect.x1 - origin_x_, dy = sy - rect.y1 - origin_y_;
        GrDrawSection section(this, area);
        GrPlanarWriter writer = Writer();
        writer.Begin();
        GrForSpans(area, [&](int32_t y, int32_t x1, int32_t x2) {
            // Unmasked spans go out as one row write; a mask needs a test for each pixel.
            if (!mask) return writer.WriteImageRow(x1, y, x2 - x1, ImageAt(image, x1 + dx, y + dy));
            for (int32_t x = x1; x < x2; ++x)
                if (mask->Bit(x + dx, y + dy)) writer.PaintPixel(x, y, *ImageAt(image, x + dx, y + dy));
        });
    }

    void BitmapOp(int32_t x, int32_t y, const GrBitmap& bitmap, bool fill) override {
        if (!bitmap.bits) return;
        x += origin_x_;
        y += origin_y_;
        GrRegion area(GrRect{x, y, x + bitmap.width, y + bitmap.height});
        ClipArea(&area);
        if (!GrRegionNotEmpty(&area)) return;
        GrDrawSection section(this, area);
        GrPlanarWriter writer = Writer();
        writer.Begin();
        GrForSpans(area, [&](int32_t py, int32_t x1, int32_t x2) {
            for (int32_t px = x1; px < x2; ++px) {
                bool set = bitmap.Bit(px - x, py - y);
                // With fill, set bits follow the paint rule, stipple and function included, and
                // clear bits touch nothing. Without it both colours are written directly, and
                // neither stipple nor function has a say.
                if (fill) {
                    if (set) PaintPixel(px, py);
                } else {
                    writer.PaintPixel(px, py, static_cast<uint8_t>(set ? foreground_ : background_));
                }
            }
        });
    }

    // Moves the rectangle and the source position together, and answers true only if pixels
    // remain. After false, the caller's values may already have changed.
    bool LimitAbsolute(GrRect* r, const GrImage& image, int32_t* sx, int32_t* sy) const {
        if (!image.pixels || (image.flags & kGrImageRgb) || *sx < 0 || *sy < 0) return false;
        if (r->x1 < 0) *sx -= r->x1, r->x1 = 0;
        if (r->y1 < 0) *sy -= r->y1, r->y1 = 0;
        r->x2 = std::min(r->x2, SurfaceWidth());
        r->y2 = std::min(r->y2, SurfaceHeight());
        // With an image 16 wide and sx = 4, only 12 columns are left, so a rectangle from 0 to 20
        // ends at 12.
        if (r->x2 - r->x1 > image.width - *sx) r->x2 = r->x1 + image.width - *sx;
        if (r->y2 - r->y1 > image.height - *sy) r->y2 = r->y1 + image.height - *sy;
        return r->x1 < r->x2 && r->y1 < r->y2;
    }

    // Blends over the background colour (the planes cannot be read), each
    // pixel written under its own mask after a latch read. Dithering
    // measures the error against the chosen index's palette colour and
    // starts afresh in every band and span.
    void BlendArea(const GrRegion& area, const GrBlendSource& source, int32_t dx, int32_t dy) {
        GrPlanarWriter writer = Writer();
        const GrImage* image = source.image;
        const GrAlphaOptions& o = source.options;
        const bool own_colour = image && image->pixels;
        const bool plane_alpha = image && image->alpha && !o.constant_alpha;
        std::vector<int32_t> errors;
        for (const GrBand& band : area.bands) {
            for (const GrSpan& span : band.spans) {
                int32_t count = span.x2 - span.x1;
                // One block per channel: with count = 10, green of column 4 is entry 14.
                if (o.dither) errors.assign(3 * static_cast<size_t>(count), 0);
                for (int32_t y = band.y1; y < band.y2; ++y) {
                    int32_t carried[3] = {0, 0, 0};
                    for (int32_t col = 0; col < count; ++col) {
                        int32_t x = span.x1 + col;
                        size_t i = image ? static_cast<size_t>(y + dy) * image->width + (x + dx) : 0;
                        uint32_t a = plane_alpha ? image->alpha[i] : o.alpha;
                        // Zero alpha still writes, because the result is then the background
                        // colour. The dither errors pass over this pixel unchanged.
                        if (a == 0) {
                            writer.PaintPixel(x, y, static_cast<uint8_t>(background_));
                            continue;
                        }
                        uint32_t colour = foreground_colour_;
                        // The pixels are addressed as bytes, so the word is copied out instead of
                        // being read through a cast, which alignment and aliasing rules may
                        // forbid.
                        if (own_colour) std::memcpy(&colour, image->pixels + i * 4, 4);
                        uint32_t result, pixel;
                        if (a == 255) {
                            result = colour & 0xFFFFFF;
                            pixel = own_colour ? ColorToPixel(colour) & 15 : foreground_;
                        } else {
                            // A colour with its own alpha plane goes in unscaled, taken as already
                            // multiplied by it; under a constant alpha, or for the foreground
                            // colour, the scaling happens here.
                            uint32_t src = own_colour && plane_alpha ? colour & 0xFFFFFF : GrScaleColor(colour, a);
                            result = GrBlendOver(src, background_colour_, a);
                            pixel = ColorToPixel(result) & 15;
                        }
                        if (o.dither) {
                            int32_t v[3] = {static_cast<int32_t>(GrRed(result)),
                                            static_cast<int32_t>(GrGreen(result)),
                                            static_cast<int32_t>(GrBlue(result))};
                            for (int c = 0; c < 3; ++c) {
                                // On entry carried holds the left neighbour's share; this adds the
                                // share left by the row above.
                                carried[c] += errors[c * count + col];
                                v[c] = std::clamp(v[c] + carried[c], 0, 255);
                            }
                            pixel = ColorToPixel(GrRgb(v[0], v[1], v[2])) & 15;
                            uint32_t q = PixelToColor(pixel);
                            int32_t back[3] = {static_cast<int32_t>(GrRed(q)), static_cast<int32_t>(GrGreen(q)),
                                               static_cast<int32_t>(GrBlue(q))};
                            for (int c = 0; c < 3; ++c) {
                                // The same half goes right and down: a difference of 15 gives 7 to
                                // each. Measuring from the clamped value keeps the errors from
                                // growing without limit.
                                int32_t e = (v[c] - back[c]) / 2;
                                carried[c] = e;
                                errors[c * count + col] = e;
                            }
                        }
                        writer.PaintPixel(x, y, static_cast<uint8_t>(pixel));
                    }
                }
            }
        }
    }

    // Blends start out as black over white, and painting as plain copying, until the setters are
    // called.
    uint32_t foreground_ = 0;
    uint32_t background_ = 255;  // only the low four bits count
    uint32_t foreground_colour_ = 0;
    uint32_t background_colour_ = 0xFFFFFF;
    int function_ = kGrFunctionCopy;
};

using GrPlanarContext = GrRasterOps<GrPlanarBase>;
