#pragma once
// Image drawing contexts: the complete member for each image pixel format.
// Drawing, clipping and copies come from the basic image contexts; this
// layer adds what the members differ in: blending with each member's own
// error buffer, the absolute alpha transfer, and pixel import with error
// diffusion. The 4-, 8-, 15- and 16-bit members dither; the 24-bit, 32-bit
// and RGB members never do.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "contexts/basic_context.h"
#include "contexts/blend_rect.h"

template <class Surface, class Colors>
class GrImageContext : public GrBasicImageContext<Surface, Colors> {
    using Parent = GrBasicImageContext<Surface, Colors>;

public:
    static constexpr bool kDithers = Surface::kBytes <= 2;

    GrImageContext(GrImage* image, uint32_t background) : Parent(image, background) {
        if (kDithers && this->width_ > 0) errors_.assign(static_cast<size_t>(3) * this->width_, 0);
    }

    void DrawImageAlpha(const GrRect& rect, const GrImage* image, int32_t sx, int32_t sy,
                        const GrAlphaOptions& options) override {
        if (image && !(image->flags & kGrImageRgb)) return;
        GrRegion area;
        if (image) {
            area = this->SourceArea(rect, *image, sx, sy);
        } else {
            area = GrRegion(GrRect{rect.x1 + this->origin_x_, rect.y1 + this->origin_y_,
                                   rect.x2 + this->origin_x_, rect.y2 + this->origin_y_});
            this->Clip(&area);
        }
        if (!GrRegionNotEmpty(&area)) return;
        int32_t dx = sx - rect.x1 - this->origin_x_, dy = sy - rect.y1 - this->origin_y_;
        for (const GrBand& band : area.bands)
            for (const GrSpan& span : band.spans)
                Blend(image, options, GrRect{span.x1, band.y1, span.x2, band.y2}, span.x1 + dx, band.y1 + dy);
    }

    // Absolute coordinates of this image, limited to both images.
    void PutImageAlpha(const GrRect& rect, const GrImage& image, int32_t sx, int32_t sy,
                       const GrAlphaOptions& options) override {
        if (!image.pixels && !image.alpha) return;
        GrRect r = rect;
        if (sx < 0 || sy < 0) return;
        if (r.x1 < 0) sx -= r.x1, r.x1 = 0;
        if (r.y1 < 0) sy -= r.y1, r.y1 = 0;
        r.x2 = std::min({r.x2, this->SurfaceWidth(), r.x1 + image.width - sx});
        r.y2 = std::min({r.y2, this->SurfaceHeight(), r.y1 + image.height - sy});
        if (r.x1 >= r.x2 || r.y1 >= r.y2) return;
        Blend(&image, options, r, sx, sy);
    }

    void SetPixels(const uint8_t* data, int step) override {
        if (kDithers && !(this->flags_ & kGrImageNoDither)) return SetPixelsDithered(data, this->alpha_, step);
        Parent::SetPixels(data, step);
    }

    // Error diffusion over the whole image: the down errors run on from
    // row to row, the carry starts afresh on each row. Only pixels whose
    // mask byte is 255 are written; the others leave everything alone.
    void SetPixelsDithered(const uint8_t* data, const uint8_t* mask, int step) override {
        if (!kDithers || !this->pixels_ || this->width_ < 1 || this->height_ < 1) return;
        int32_t width = this->width_;
        std::fill(errors_.begin(), errors_.end(), 0);
        int32_t* down[3] = {errors_.data(), errors_.data() + width, errors_.data() + 2 * width};
        size_t i = 0;
        for (int32_t y = 0; y < this->height_; ++y) {
            int32_t carry[3] = {0, 0, 0};
            for (int32_t x = 0; x < width; ++x, ++i) {
                if (mask && mask[i] != 255) continue;
                const uint8_t* record = data + i * static_cast<size_t>(step);
                int32_t v[3];
                for (int c = 0; c < 3; ++c) v[c] = std::clamp(record[c] + carry[c] + down[c][x], 0, 255);
                uint32_t pixel = this->ColorToPixel(GrRgb(v[0], v[1], v[2])) & Surface::kMask;
                uint32_t q = this->PixelToColor(pixel);
                int32_t back[3] = {static_cast<int32_t>(GrRed(q)), static_cast<int32_t>(GrGreen(q)),
                                   static_cast<int32_t>(GrBlue(q))};
                for (int c = 0; c < 3; ++c) carry[c] = down[c][x] = (v[c] - back[c]) / 2;
                Surface::Write(this->pixels_ + i * Surface::kBytes, pixel);
            }
        }
    }

private:
    // One rectangle in absolute image coordinates; (ix, iy) is the source
    // position of its top-left pixel.
    void Blend(const GrImage* image, const GrAlphaOptions& options, const GrRect& r, int32_t ix, int32_t iy) {
        if (!this->pixels_) return;
        GrBlendJob job{image, options, this->foreground_colour_, this->foreground_, this->background_colour_,
                       this->background_};
        int32_t* errors = kDithers && options.dither ? errors_.data() : nullptr;
        GrBlendRect<Surface>(static_cast<const Colors&>(*this), job, this->At(r.x1, r.y1), this->stride_,
                             r.x2 - r.x1, r.y2 - r.y1, ix, iy, errors);
    }

    std::vector<int32_t> errors_;  // red, green and blue down errors, one per column
};
