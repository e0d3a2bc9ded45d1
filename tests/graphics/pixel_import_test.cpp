// Pixel import and export through image contexts: straight conversion,
// premultiplied RGBA images, dithered import with and without a mask, and
// export that never writes past the last pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "graphics/colors.h"
#include "graphics/context.h"
#include "graphics/image.h"
#include "memory_screen.h"

namespace pixel_import_test {

namespace {

uint32_t Word(const GrImage& image, int i) {
    uint32_t w;
    std::memcpy(&w, image.pixels + static_cast<size_t>(i) * 4, 4);
    return w;
}
uint32_t Pixel16(const GrImage& image, int i) {
    uint16_t p;
    std::memcpy(&p, image.pixels + static_cast<size_t>(i) * 2, 2);
    return p;
}

TEST(PixelImport, StepThreeIntoSixteenBitsReadsNoFourthByte) {
    MemoryScreen screen(8, 8, 16);
    ASSERT_TRUE(screen.Open());
    GrImage image(5, 3, kGrImageNoDither);
    std::vector<uint8_t> rgb(5 * 3 * 3);  // exactly: a fourth byte would be read past the end
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 17 + 3);
    GrImageRenderRGB(&image, rgb.data(), 3);
    for (int i = 0; i < 15; ++i) {
        uint32_t r = rgb[i * 3], g = rgb[i * 3 + 1], b = rgb[i * 3 + 2];
        EXPECT_EQ(Pixel16(image, i), (r >> 3) << 11 | (g >> 2) << 5 | b >> 3) << i;
    }
}

TEST(PixelImport, RgbaImagesArePremultiplied) {
    MemoryScreen screen(8, 8, 16);
    ASSERT_TRUE(screen.Open());
    GrImage image(3, 1, kGrImageAlpha);
    const uint8_t rgba[] = {255, 255, 255, 255, 9, 9, 9, 0, 200, 100, 50, 128};
    GrImageRenderRGB(&image, rgba, 4);
    EXPECT_EQ(Word(image, 0), GrRgb(254, 254, 254));  // top byte 0
    EXPECT_EQ(Word(image, 1), 0u);
    EXPECT_EQ(Word(image, 2), GrRgb(100, 50, 25));
    EXPECT_EQ(image.alpha[0], 255);
    EXPECT_EQ(image.alpha[1], 0);
    EXPECT_EQ(image.alpha[2], 128);
    // Read back: colour words with their top byte, three bytes for the last.
    std::vector<uint8_t> out(3 * 4, 0xEE);
    GrImageReadRGB(&image, out.data(), 4);
    EXPECT_EQ(out, (std::vector<uint8_t>{254, 254, 254, 0, 0, 0, 0, 0, 100, 50, 25, 0xEE}));
}

// Dithered import on 15 and 16 bits: every channel is the straight value
// or the next level above it, and the mean stays close to the source.
TEST(PixelImport, DitheringRaisesByAtMostOneLevel) {
    for (int bpp : {15, 16}) {
        SCOPED_TRACE(bpp);
        MemoryScreen screen(8, 8, bpp);
        ASSERT_TRUE(screen.Open());
        const int w = 37, h = 11;
        std::vector<uint8_t> rgb(w * h * 3);
        std::mt19937 random(bpp);
        for (auto& v : rgb) v = static_cast<uint8_t>(random());
        GrImage straight(w, h, kGrImageNoDither), dithered(w, h, 0);
        GrImageRenderRGB(&straight, rgb.data(), 3);
        GrImageRenderRGB(&dithered, rgb.data(), 3);
        std::vector<uint8_t> a(w * h * 3), b(w * h * 3);
        GrImageReadRGB(&straight, a.data(), 3);
        GrImageReadRGB(&dithered, b.data(), 3);
        int raised = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            int step = (bpp == 16 && i % 3 == 1) ? 4 : 8;
            ASSERT_TRUE(b[i] == a[i] || b[i] == a[i] + step) << i << ": " << int(a[i]) << " " << int(b[i]);
            raised += b[i] != a[i];
        }
        EXPECT_GT(raised, 0);

        // A uniform red of 132: level 128 along the first row, 128 and 136
        // mixed from the second row on.
        std::vector<uint8_t> red;
        for (int i = 0; i < w * h; ++i) red.insert(red.end(), {132, 0, 0});
        GrImageRenderRGB(&dithered, red.data(), 3);
        GrImageReadRGB(&dithered, b.data(), 3);
        for (int x = 0; x < w; ++x) ASSERT_EQ(b[x * 3], 128) << x;
        int high = 0;
        for (int x = 0; x < w; ++x) high += b[(w + x) * 3] == 136;
        EXPECT_GT(high, 0);
        EXPECT_LT(high, w);
    }
}

TEST(PixelImport, DitheredImportWithAMaskWritesOnlyMarkedPixels) {
    MemoryScreen screen(8, 8, 16);
    ASSERT_TRUE(screen.Open());
    GrImage image(4, 2, 0);
    std::memset(image.pixels, 0xAB, 4 * 2 * 2);
    std::unique_ptr<GrContextI> c(GrImageContextFor(&image));
    std::vector<uint8_t> rgb(8 * 3, 255);
    const uint8_t mask[8] = {255, 0, 254, 255, 0, 0, 255, 1};
    c->SetPixelsDithered(rgb.data(), mask, 3);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Pixel16(image, i), mask[i] == 255 ? 0xFFFFu : 0xABABu) << i;
}

TEST(PixelExport, StepThreeWritesExactlyThreeBytesAPixel) {
    MemoryScreen screen(8, 8, 16);
    ASSERT_TRUE(screen.Open());
    GrImage image(3, 2, kGrImageNoDither);
    std::vector<uint8_t> rgb(3 * 2 * 3, 200);
    GrImageRenderRGB(&image, rgb.data(), 3);
    std::vector<uint8_t> out(3 * 2 * 3 + 4, 0x77);
    GrImageReadRGB(&image, out.data(), 3);
    for (size_t i = 0; i < 18; ++i) EXPECT_EQ(out[i], i % 3 == 1 ? 200 : 200 & 0xF8) << i;
    for (size_t i = 18; i < out.size(); ++i) EXPECT_EQ(out[i], 0x77) << i;
}

TEST(PixelExport, EightBitEndsOfThePaletteAreBlackAndWhite) {
    MemoryScreen screen(8, 8, 8);
    ASSERT_TRUE(screen.Open());
    GrImage image(3, 1, 0);
    image.pixels[0] = 0;
    image.pixels[1] = 255;
    image.pixels[2] = 149;
    std::vector<uint8_t> out(9);
    GrImageReadRGB(&image, out.data(), 3);
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 0, 255, 255, 255, 153, 153, 153}));
}

}  // namespace

}  // namespace pixel_import_test
