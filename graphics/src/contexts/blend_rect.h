#pragma once
// The blend loop shared by screen and image contexts: one rectangle of
// destination pixels, blended row by row from the top, with optional
// two-way error diffusion (half of each pixel's rounding error to its right
// neighbour, half to the pixel below). The caller runs it once per band and
// span, so no error crosses from one rectangle into the next.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "contexts/blend.h"
#include "graphics/colors.h"
#include "graphics/context.h"
#include "graphics/image.h"

// What one blend draws and the context's stored colours.
struct GrBlendJob {
    const GrImage* image;  // none: the foreground colour
    GrAlphaOptions options;
    uint32_t foreground_colour;  // 24-bit
    uint32_t foreground_pixel;
    uint32_t background_colour;
    uint32_t background_pixel;
};

// Blends `rows` rows of `count` pixels starting at `p` (rows `stride` bytes
// apart); the first pixel takes image position (ix, iy). `errors` holds
// 3 x count values for dithering, or is null for none.
template <class Surface, class Colors>
void GrBlendRect(const Colors& colors, const GrBlendJob& job, uint8_t* p, ptrdiff_t stride, int32_t count,
                 int32_t rows, int32_t ix, int32_t iy, int32_t* errors) {
    if (count <= 0 || rows <= 0) return;
    const GrImage* image = job.image;
    const GrAlphaOptions& o = job.options;
    const bool over = o.over_destination;
    const bool own_colour = image && image->pixels;
    const bool plane_alpha = image && image->alpha && !o.constant_alpha;
    if (errors) std::memset(errors, 0, sizeof(int32_t) * 3 * static_cast<size_t>(count));
    for (int32_t row = 0; row < rows; ++row, p += stride) {
        int32_t carried[3] = {0, 0, 0};
        uint8_t* d = p;
        size_t i = image ? static_cast<size_t>(iy + row) * image->width + ix : 0;
        for (int32_t col = 0; col < count; ++col, d += Surface::kBytes, ++i) {
            uint32_t a = plane_alpha ? image->alpha[i] : o.alpha;
            if (a == 0) {
                if (!over) Surface::Write(d, job.background_pixel);
                continue;
            }
            uint32_t colour = job.foreground_colour;
            if (own_colour) std::memcpy(&colour, image->pixels + i * 4, 4);
            uint32_t result, pixel;
            if (a == 255) {
                result = colour & 0xFFFFFF;
                // The colour word as it is: the RGB member keeps its top byte.
                pixel = own_colour ? colors.ColorToPixel(colour) & Surface::kMask : job.foreground_pixel;
            } else {
                // Alpha-plane colours are stored multiplied by their alpha.
                uint32_t source = own_colour && plane_alpha ? colour & 0xFFFFFF : GrScaleColor(colour, a);
                uint32_t base = over ? colors.PixelToColor(Surface::Read(d) & Surface::kMask)
                                     : job.background_colour;
                result = GrBlendOver(source, base, a);
                pixel = colors.ColorToPixel(result) & Surface::kMask;
            }
            if (errors) {
                int32_t v[3] = {static_cast<int32_t>(GrRed(result)), static_cast<int32_t>(GrGreen(result)),
                                static_cast<int32_t>(GrBlue(result))};
                for (int c = 0; c < 3; ++c) {
                    carried[c] += errors[c * count + col];
                    v[c] = std::clamp(v[c] + carried[c], 0, 255);
                }
                pixel = colors.ColorToPixel(GrRgb(v[0], v[1], v[2])) & Surface::kMask;
                uint32_t q = colors.PixelToColor(pixel);
                int32_t back[3] = {static_cast<int32_t>(GrRed(q)), static_cast<int32_t>(GrGreen(q)),
                                   static_cast<int32_t>(GrBlue(q))};
                for (int c = 0; c < 3; ++c) {
                    int32_t e = (v[c] - back[c]) / 2;  // truncates towards zero
                    carried[c] = e;
                    errors[c * count + col] = e;
                }
            }
            Surface::Write(d, pixel);
        }
    }
}
