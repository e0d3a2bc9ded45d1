// Image transfer and blending on the screen and in images: the blend
// numbers, dithering on 16 bits per pixel, clipping of the absolute
// transfers, masks, drop shadows, and blending into RGBA images.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "graphics/colors.h"
#include "graphics/context.h"
#include "graphics/image.h"
#include "memory_screen.h"

namespace blend_test {

namespace {

void SetWord(GrImage& image, int x, int y, uint32_t word) {
    std::memcpy(image.pixels + (static_cast<size_t>(y) * image.width + x) * 4, &word, 4);
}
uint32_t Word(const GrImage& image, int x, int y) {
    uint32_t w;
    std::memcpy(&w, image.pixels + (static_cast<size_t>(y) * image.width + x) * 4, 4);
    return w;
}

// An RGB image of one colour word, optionally with an alpha plane.
std::unique_ptr<GrImage> Solid(int w, int h, uint32_t word, int alpha = -1) {
    auto image = std::make_unique<GrImage>(w, h, alpha < 0 ? kGrImageRgb : kGrImageAlpha);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) SetWord(*image, x, y, word);
    if (alpha >= 0) std::memset(image->alpha, alpha, static_cast<size_t>(w) * h);
    return image;
}

// The blend on the screen and in an image of the screen's format gives the
// same numbers.
TEST(Blend, NumbersOnTheScreenAndInImages) {
    MemoryScreen screen(16, 4, 32);
    ASSERT_TRUE(screen.Open());
    GrImage target_image(16, 4, 0);
    std::unique_ptr<GrContext> on_screen = screen.Context();
    std::unique_ptr<GrContext> in_image(GrImageContextFor(&target_image));
    const uint32_t white = GrRgb(255, 255, 255), black = 0;
    struct Case {
        const char* what;
        uint32_t under, foreground;
        int plane_alpha;  // -1: constant alpha from the options
        uint32_t image_word;
        GrAlphaOptions options;
        uint32_t expected;
    };
    const Case cases[] = {
        {"white at 128 over black", black, white, -1, 0, {1, 0, 1, 128}, GrRgb(127, 127, 127)},
        {"black at 128 over white", white, black, -1, 0, {1, 0, 1, 128}, GrRgb(126, 126, 126)},
        {"premultiplied 100 at 128 over white", white, 0, 128, GrRgb(100, 100, 100), {1, 0, 0, 0},
         GrRgb(226, 226, 226)},
        {"constant 255 paints the foreground", white, GrRgb(1, 2, 3), -1, 0, {1, 0, 1, 255}, GrRgb(1, 2, 3)},
        {"alpha 0 over the destination leaves it", GrRgb(9, 8, 7), white, -1, 0, {1, 0, 1, 0}, GrRgb(9, 8, 7)},
        {"alpha 0 over the background paints it", GrRgb(9, 8, 7), white, 0, white, {0, 0, 0, 0},
         GrRgb(40, 50, 60)},
    };
    for (GrContext* c : {on_screen.get(), in_image.get()}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(k.what);
            c->SetForeground(k.under);
            c->FillRegion(GrRegion(GrRect{0, 0, 16, 4}));
            c->SetForeground(k.foreground);
            c->SetBackground(GrRgb(40, 50, 60));
            std::unique_ptr<GrImage> image;
            if (k.plane_alpha >= 0) image = Solid(4, 2, k.image_word, k.plane_alpha);
            c->DrawImageAlpha(GrRect{2, 1, 6, 3}, image.get(), 0, 0, k.options);
            EXPECT_EQ(c->ReadPixel(3, 2), k.expected);
            EXPECT_EQ(c->ReadPixel(6, 2), k.under);  // outside the rectangle
        }
        // An image of the screen's format is no blending source.
        GrImage plain(4, 2, 0);
        c->SetForeground(black);
        c->FillRegion(GrRegion(GrRect{0, 0, 16, 4}));
        c->DrawImageAlpha(GrRect{0, 0, 4, 2}, &plain, 0, 0, GrAlphaOptions{0, 0, 1, 255});
        EXPECT_EQ(c->ReadPixel(1, 1), black);
    }
}

// Grey 100 on 16 bits per pixel: dithered, red and blue mix the levels 96
// and 104 around 100; plain, every pixel is 96. The screen and a 16-bit
// image give the same pixels.
TEST(Blend, DitheredGreyOnSixteenBits) {
    MemoryScreen screen(64, 8, 16);
    ASSERT_TRUE(screen.Open());
    std::unique_ptr<GrContext> on_screen = screen.Context();
    GrImage target(64, 8, 0);
    std::unique_ptr<GrContext> in_image(GrImageContextFor(&target));
    std::unique_ptr<GrImage> grey = Solid(64, 8, GrRgb(100, 100, 100));
    for (uint8_t dither : {1, 0}) {
        SCOPED_TRACE(dither ? "dithered" : "plain");
        on_screen->DrawImageAlpha(GrRect{0, 0, 64, 8}, grey.get(), 0, 0, GrAlphaOptions{1, dither, 1, 255});
        in_image->DrawImageAlpha(GrRect{0, 0, 64, 8}, grey.get(), 0, 0, GrAlphaOptions{1, dither, 1, 255});
        long sum = 0;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 64; ++x) {
                uint32_t c = on_screen->ReadPixel(x, y);
                ASSERT_EQ(in_image->ReadPixel(x, y), c);
                for (uint32_t v : {GrRed(c), GrBlue(c)}) {
                    if (dither) ASSERT_TRUE(v == 96 || v == 104) << v;
                    else ASSERT_EQ(v, 96u);
                    sum += v;
                }
                ASSERT_EQ(GrGreen(c), 100u);  // a level of its own in six bits
            }
        }
        double mean = static_cast<double>(sum) / (64 * 8 * 2);
        if (dither) {
            EXPECT_NEAR(mean, 100, 1.5);
        }
    }
}

// The drop shadow over a white 16-bit image: (248, 252, 248) x 215 / 256
// is (208, 211, 208); dithering may raise a channel one level, never lower it.
TEST(Blend, DropShadowOverWhiteSixteenBitImage) {
    MemoryScreen screen(8, 8, 16);
    ASSERT_TRUE(screen.Open());
    GrImage image(20, 10, 0);
    std::unique_ptr<GrContextI> c(GrImageContextFor(&image));
    c->SetForeground(GrRgb(255, 255, 255));
    c->FillRegion(GrRegion(GrRect{0, 0, 20, 10}));
    ASSERT_EQ(c->ReadPixel(0, 0), GrRgb(248, 252, 248));
    c->SetForeground(0);
    c->BlendRegion(GrRegion(GrRect{0, 0, 20, 10}), 40);
    bool raised = false;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            uint32_t p = c->ReadPixel(x, y);
            ASSERT_TRUE(GrRed(p) == 208 || GrRed(p) == 216) << GrRed(p);
            ASSERT_TRUE(GrGreen(p) == 208 || GrGreen(p) == 212) << GrGreen(p);
            ASSERT_TRUE(GrBlue(p) == 208 || GrBlue(p) == 216) << GrBlue(p);
            raised |= GrGreen(p) == 212;
        }
    EXPECT_TRUE(raised);  // 211 sits between the levels 208 and 212
}

TEST(Transfer, AbsoluteCopiesStopAtTheScreenAndTheImage) {
    MemoryScreen screen(12, 12, 32);
    ASSERT_TRUE(screen.Open());
    std::unique_ptr<GrContext> c = screen.Context();
    GrImage image(16, 16, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) SetWord(image, x, y, static_cast<uint32_t>(y << 8 | x));
    c->PutImage(GrRect{-5, -5, 11, 11}, image, 0, 0);
    EXPECT_EQ(c->ReadPixel(0, 0), GrColors24().PixelToColor(5 << 8 | 5));
    EXPECT_EQ(c->ReadPixel(10, 10), GrColors24().PixelToColor(15 << 8 | 15));
    EXPECT_EQ(c->ReadPixel(11, 11), 0u);  // beyond the rectangle
    // Past the right edge: stops at the screen's width.
    c->PutImage(GrRect{4, 0, 40, 1}, image, 0, 0);
    EXPECT_EQ(c->ReadPixel(11, 0), GrColors24().PixelToColor(7));
    // GetImage reads back what PutImage wrote, cut the same way.
    GrImage back(16, 16, 0);
    c->GetImage(GrRect{-2, 0, 30, 1}, back, 0, 0);
    EXPECT_EQ(Word(back, 2, 0), 5u << 8 | 5);  // screen column 0
    EXPECT_EQ(Word(back, 13, 0), 7u);
}

// DrawImageMasked needs a mask of the image's size; DrawImageBitmapMask
// reads any mask at the image's row length.
TEST(Transfer, Masks) {
    MemoryScreen screen(16, 4, 32);
    ASSERT_TRUE(screen.Open());
    std::unique_ptr<GrContext> c = screen.Context();
    GrImage image(10, 2, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 10; ++x) SetWord(image, x, y, 0xFFFFFF);
    GrBitmap narrow(9, 2), same(10, 2);
    for (GrBitmap* m : {&narrow, &same}) {
        m->bits[0] = 0x05;  // columns 0 and 2 of row 0
        m->bits[3] = 0x02;  // column 9 of row 1
    }
    c->DrawImageMasked(GrRect{0, 0, 10, 2}, image, narrow, 0, 0);
    EXPECT_EQ(c->ReadPixel(0, 0), 0u);
    c->DrawImageMasked(GrRect{0, 0, 10, 2}, image, same, 0, 0);
    EXPECT_EQ(c->ReadPixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(c->ReadPixel(1, 0), 0u);
    EXPECT_EQ(c->ReadPixel(9, 1), 0xFFFFFFu);
    c->DrawImageBitmapMask(GrRect{0, 2, 10, 4}, image, narrow, 0, 0);
    EXPECT_EQ(c->ReadPixel(2, 2), 0xFFFFFFu);
    EXPECT_EQ(c->ReadPixel(9, 3), 0xFFFFFFu);  // bytes 2 and 3: the image's rows
    EXPECT_EQ(c->ReadPixel(8, 3), 0u);
}

// Blending into an RGBA image changes only its colour words: opaque
// pixels keep the source word whole, blended ones get a top byte of 0,
// and channels are clamped so that none spills into the next.
TEST(Blend, IntoRgbaImages) {
    MemoryScreen screen(8, 8, 16);
    ASSERT_TRUE(screen.Open());
    std::unique_ptr<GrImage> target = Solid(4, 1, 0x00FFFFFF, 77);
    std::unique_ptr<GrContextI> c(GrImageContextFor(target.get()));
    std::unique_ptr<GrImage> source = Solid(4, 1, 0xAB000000 | GrRgb(255, 0, 0), 255);
    source->alpha[1] = 128;  // not premultiplied: red 255 + white under it
    source->alpha[2] = 0;
    c->DrawImageAlpha(GrRect{0, 0, 4, 1}, source.get(), 0, 0, GrAlphaOptions{1, 1, 0, 0});
    EXPECT_EQ(Word(*target, 0, 0), 0xAB000000 | GrRgb(255, 0, 0));
    EXPECT_EQ(Word(*target, 1, 0), GrRgb(255, 126, 126));
    EXPECT_EQ(Word(*target, 2, 0), 0x00FFFFFFu);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(target->alpha[x], 77);

    // Colour words drawn into an RGBA image keep their top byte; a blend
    // with the background pixel writes the background word as stored.
    c->SetBackground(0x5A123456);
    c->DrawImageAlpha(GrRect{3, 0, 4, 1}, source.get(), 2, 0, GrAlphaOptions{0, 0, 0, 0});
    EXPECT_EQ(Word(*target, 3, 0), 0x5A123456u);
}

// PutImageAlpha on an image: absolute coordinates cut to both images, each
// source pixel at its own place.
TEST(Blend, PutImageAlphaIntoAnImageStopsAtItsEdges) {
    MemoryScreen screen(8, 8, 32);
    ASSERT_TRUE(screen.Open());
    GrImage target(6, 4, 0);
    std::unique_ptr<GrContextI> c(GrImageContextFor(&target));
    auto source = std::make_unique<GrImage>(5, 5, kGrImageAlpha);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) SetWord(*source, x, y, GrRgb(10 * x, 10 * y, 7));
    std::memset(source->alpha, 255, 25);
    c->PutImageAlpha(GrRect{-2, 1, 8, 9}, *source, 0, 0, GrAlphaOptions{1, 0, 0, 0});
    EXPECT_EQ(c->ReadPixel(0, 1), GrRgb(20, 0, 7));  // source column 2
    EXPECT_EQ(c->ReadPixel(2, 3), GrRgb(40, 20, 7));
    EXPECT_EQ(c->ReadPixel(3, 1), 0u);  // past the source's last column
    EXPECT_EQ(c->ReadPixel(0, 0), 0u);
}

}  // namespace

}  // namespace blend_test
