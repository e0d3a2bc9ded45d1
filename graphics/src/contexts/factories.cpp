#include "contexts/factories.h"

#include "contexts/image_context.h"
#include "contexts/screen_context.h"
#include "graphics/platform.h"

namespace {

constexpr unsigned kGraphicsController = 0x3CE;

// The 4-bpp planar screen through the VGA graphics controller: points and
// fills only, pixel by pixel; reading answers black.
class GrBasicPlanarContext : public GrScreenContext<GrSurface8, GrColors4> {
public:
    GrBasicPlanarContext(const GrRegion& region, int32_t x, int32_t y)
        : GrScreenContext<GrSurface8, GrColors4>(region, x, y) {}

    uint32_t ReadPixel(int32_t, int32_t) override { return 0; }
    void DrawPoint(int32_t x, int32_t y) override {
        x += origin_x_;
        y += origin_y_;
        if (!InClip(x, y)) return;
        GrDrawSection section(this, GrRegion(GrRect{x, y, x + 1, y + 1}));
        PlanarPaint(x, y);
        Done();
    }
    void FillRegion(const GrRegion& region) override {
        GrRegion area = region;
        GrRegionOffset(&area, origin_x_, origin_y_);
        ClipArea(&area);
        if (!GrRegionNotEmpty(&area)) return;
        GrDrawSection section(this, area);
        ForSpans(area, [&](int32_t y, int32_t x1, int32_t x2) {
            for (int32_t x = x1; x < x2; ++x) PlanarPaint(x, y);
        });
        Done();
    }
    void BlendRegion(const GrRegion&, int) override {}
    // The rasterisers write bytes; the planes need their own primitives.
    void DrawLine(int32_t, int32_t, int32_t, int32_t) override {}
    void DrawArc(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void FillArc(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void FillPolygon(const GrPoint16*, unsigned) override {}
    void DrawText8(int32_t, int32_t, const uint8_t*, int, GrFont*, bool) override {}
    void DrawText16(int32_t, int32_t, const uint16_t*, int, GrFont*, bool) override {}
    void DrawBitmap(int32_t, int32_t, const GrBitmap&) override {}
    void FillBitmap(int32_t, int32_t, const GrBitmap&) override {}
    void DrawImageMasked(const GrRect&, const GrImage&, const GrBitmap&, int32_t, int32_t) override {}
    void DrawImage(const GrRect&, const GrImage&, int32_t, int32_t) override {}
    void DrawImageAlpha(const GrRect&, const GrImage*, int32_t, int32_t, const GrAlphaOptions&) override {}
    void ReadImage(const GrRect&, GrImage&, int32_t, int32_t) override {}
    void DrawImageBitmapMask(const GrRect&, const GrImage&, const GrBitmap&, int32_t, int32_t) override {}
    void PutImage(const GrRect&, const GrImage&, int32_t, int32_t) override {}
    void PutImageAlpha(const GrRect&, const GrImage&, int32_t, int32_t, const GrAlphaOptions&) override {}
    void GetImage(const GrRect&, GrImage&, int32_t, int32_t) override {}

private:
    static void Register(uint8_t index, uint8_t value) {
        GrPlatformConsole().WritePort16(static_cast<uint16_t>(value << 8 | index), kGraphicsController);
    }
    void PlanarPaint(int32_t x, int32_t y) {
        bool bit = StippleBit(x, y);
        if (!bit && transparent_) return;
        bool invert = function_ != kGrFunctionCopy;
        Register(3, invert ? 0x18 : 0);  // function select: exclusive-or or replace
        Register(0, static_cast<uint8_t>(invert ? 15 : (bit ? foreground_ : background_)));
        Register(8, static_cast<uint8_t>(0x80 >> (x & 7)));
        volatile uint8_t* p = GrScreen.framebuffer + static_cast<ptrdiff_t>(y) * GrScreen.line_length + x / 8;
        uint8_t latch = *p;  // loads the latches
        (void)latch;
        *p = 0xFF;
    }
    static void Done() {
        Register(3, 0);
        Register(8, 0xFF);
    }
};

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
    if (image->flags & kGrImageRgb) return NewImageRGB(image);
    return new GrImageContext<Surface, Colors>(image, kBackground);
}

}  // namespace

bool GrFactoriesFor(int32_t bits_per_pixel, int32_t depth, GrFormatFactories* out) {
    switch (bits_per_pixel) {
        case 4:
            *out = {NewScreen<GrBasicPlanarContext>, NewImage<GrSurface8, GrColors4, 15>, 4, 1};
            return true;
        case 8:
            *out = {NewScreen<GrScreenContext<GrSurface8, GrColors8>>,
                    NewImage<GrSurface8, GrColors8, 255>, 8, 1};
            return true;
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
