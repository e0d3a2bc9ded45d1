#pragma once
// The blend rule shared by every context: each 8-bit channel becomes the
// source channel plus base x (255 - a) / 256, the source already carrying
// its alpha. Divisions by 256 are shifts.
#include <cstdint>

#include "graphics/colors.h"
#include "graphics/context.h"
#include "graphics/image.h"

inline uint32_t GrScaleColor(uint32_t c, uint32_t a) {
    return GrRgb(GrRed(c) * a >> 8, GrGreen(c) * a >> 8, GrBlue(c) * a >> 8);
}

inline uint32_t GrBlendOver(uint32_t source, uint32_t base, uint32_t a) {
    uint32_t keep = 255 - a;
    auto channel = [&](uint32_t s, uint32_t b) {
        uint32_t v = s + (b * keep >> 8);
        return v > 255 ? 255u : v;
    };
    return GrRgb(channel(GrRed(source), GrRed(base)), channel(GrGreen(source), GrGreen(base)),
                 channel(GrBlue(source), GrBlue(base)));
}

// Alpha and colour of what is blended at one image position: the
// foreground colour when there is no image or the image has no pixels
// (coverage only), else the image's colour word.
struct GrBlendSource {
    const GrImage* image;
    GrAlphaOptions options;
    uint32_t foreground;

    // False when the image cannot be blended at all.
    bool Usable() const { return !image || (image->flags & kGrImageRgb); }

    // *colour is the colour to write for alpha 255, *source the colour
    // already multiplied by the alpha.
    uint32_t At(int32_t x, int32_t y, uint32_t* colour, uint32_t* source) const {
        uint32_t a = options.alpha;
        size_t i = image ? static_cast<size_t>(y) * image->width + x : 0;
        if (image && !options.constant_alpha && image->alpha) a = image->alpha[i];
        bool own_colour = image && image->pixels;
        uint32_t c = foreground;
        if (own_colour) {
            c = image->pixels[i * 4] | image->pixels[i * 4 + 1] << 8 | image->pixels[i * 4 + 2] << 16;
        }
        *colour = c;
        // Alpha-plane colours are stored multiplied already.
        *source = own_colour && !options.constant_alpha && image->alpha ? c : GrScaleColor(c, a);
        return a;
    }
};
