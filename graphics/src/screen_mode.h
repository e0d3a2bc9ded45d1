#pragma once
// A framebuffer mode as the screen draws it, settled from the device's
// screen information before anything on the device changes. The screen's
// open and the check before it share this, so that they never disagree.
#include <linux/fb.h>

#include <cstddef>
#include <cstdint>

#include "contexts/factories.h"
#include "graphics/colors.h"

struct GrSettledMode {
    int32_t bpp = 0;
    int32_t width = 0, height = 0;
    int32_t line_length = 0;
    GrFormatFactories factories{};
    GrChannelLayout layout = kGrLayout888;
};

enum class GrModeFault {
    kNone,
    kFormat,  // a pixel format the layer does not draw
    kSize,    // no pixels, or lines shorter than the screen is wide
};

GrModeFault GrSettleMode(const fb_fix_screeninfo& fix, const fb_var_screeninfo& var, GrSettledMode* mode);
// Where the shown area starts in video memory with the display panned to
// (xoffset, yoffset).
size_t GrShownOffset(const GrSettledMode& mode, uint32_t xoffset, uint32_t yoffset);
// Whether the shown area from that offset lies inside the video memory.
bool GrShownAreaFits(const GrSettledMode& mode, size_t offset, const fb_fix_screeninfo& fix);
