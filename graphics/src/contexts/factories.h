#pragma once
// The context factories of each framebuffer format.
#include "graphics/screen.h"

struct GrFormatFactories {
    GrScreenContextFactory screen;
    GrImageContextFactory image;
    int32_t depth;           // the depth the screen reports
    int32_t bytes_per_pixel;
};

// bits per pixel and the sum of the channel lengths; false for a format the
// layer does not draw.
bool GrFactoriesFor(int32_t bits_per_pixel, int32_t depth, GrFormatFactories* out);
