/*
 * Turns a framebuffer format into a pair of context creators plus the depth and pixel size to
 * report. Each template instance is a plain function whose address goes into GrFormatFactories, so
 * the surface and colour types are fixed at compile time and only the switch decides at run time.
 * When the answer is false, nothing has been written to out.
 */
#include "contexts/factories.h"

#include "contexts/image_context.h"
#include "contexts/planar_context.h"
#include "contexts/screen_context.h"

namespace {

template <class Context>
GrContext* NewScreen(const GrRegion& region, int32_t x, int32_t y) {
    return new Context(region, x, y);
}

GrContextI* NewImageRGB(GrImage* image) {
    return new GrImageContext<GrSurface32, GrColorsRGB>(image, 0xFFFFFFFF);
}

// Images of 32-bit colour words get the RGB member whatever the screen.
template <class Surface, class Colors, uint32_t kBackground>
GrContextI* NewImage(GrImage* image) {
    // The flag wins over the format: Surface, Colors and kBackground then go unused.
    if (image->flags & kGrImageRgb) return NewImageRGB(image);
    return new GrImageContext<Surface, Colors>(image, kBackground);
}

}  // namespace

bool GrFactoriesFor(int32_t bits_per_pixel, int32_t depth, GrFormatFactories* out) {
    switch (bits_per_pixel) {
        // The screen is planar, but its images hold one byte per pixel, hence the 1 beside depth
        // 4.
        case 4:
            *out = {NewScreen<GrPlanarContext>, NewImage<GrSurface8, GrColors4, 15>, 4, 1};
            return true;
        case 8:
            *out = {NewScreen<GrScreenContext<GrSurface8, GrColors8>>,
                    NewImage<GrSurface8, GrColors8, 255>, 8, 1};
            return true;
        // Two channel layouts share 16 bits per pixel, so only the depth can tell them apart.
        case 16:
            if (depth == 15) {
                *out = {NewScreen<GrScreenContext<GrSurface16, GrColors15>>,
                        NewImage<GrSurface16, GrColors15, 0xFFFF>, 15, 2};
                return true;
            }
            if (depth == 16) {
                *out = {NewScreen<GrScreenContext<GrSurface16, GrColors16>>,
                        NewImage<GrSurface16, GrColors16, 0xFFFF>, 16, 2};
                return true;
            }
            return false;
        case 24:
            if (depth != 24) return false;
            *out = {NewScreen<GrScreenContext<GrSurface24, GrColors24>>,
                    NewImage<GrSurface24, GrColors24, 0xFFFFFF>, 24, 3};
            return true;
        case 32:
            if (depth != 24) return false;
            *out = {NewScreen<GrScreenContext<GrSurface32, GrColors24>>,
                    NewImage<GrSurface32, GrColors24, 0xFFFFFFFF>, 24, 4};
            return true;
        default:
            return false;
    }
}
