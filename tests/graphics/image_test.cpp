/*
 * Checks which buffers images and bitmaps allocate for their flags and sizes, and how RGB data is
 * converted on its way in and out. Pixel size and format come from the global GrScreen, which all
 * tests here share. One test therefore sets the pixel size by hand and ends by setting it to 4,
 * and the rendering test opens a 16-bit screen in memory first.
 */
#include "graphics/image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "graphics/context.h"
#include "memory_screen.h"

namespace image_test {

namespace {

TEST(Image, FlagsAndBuffers) {
    GrScreen.bytes_per_pixel = 2;
    GrImage alpha(3, 2, kGrImageAlpha);
    EXPECT_EQ(alpha.flags, 0x10008u);
    EXPECT_EQ(alpha.BytesPerPixel(), 4);
    ASSERT_NE(alpha.pixels, nullptr);
    ASSERT_NE(alpha.alpha, nullptr);
    for (int i = 0; i < 3 * 2 * 4; ++i) EXPECT_EQ(alpha.pixels[i], 0);

    GrImage screen_format(3, 2, 0);
    EXPECT_EQ(screen_format.BytesPerPixel(), 2);
    EXPECT_EQ(screen_format.alpha, nullptr);

    GrImage plane_only(3, 2, kGrImageAlpha | kGrImageNoPixels);
    EXPECT_EQ(plane_only.pixels, nullptr);
    EXPECT_NE(plane_only.alpha, nullptr);

    GrImage empty(0, 5, kGrImageAlpha);
    EXPECT_EQ(empty.pixels, nullptr);
    EXPECT_EQ(empty.alpha, nullptr);

    // Of the sixteen option bits passed, only these two may reach the flags.
    GrImageSetOptions(&screen_format, 0xFFFF);
    EXPECT_EQ(screen_format.flags, kGrImageNoDither | kGrImageOverBackground);
    GrImageSetOptions(&alpha, 0);
    EXPECT_EQ(alpha.flags, 0x10008u);
    GrScreen.bytes_per_pixel = 4;
}

TEST(Image, WrappedBuffersStayTheCallers) {
    uint8_t pixels[16] = {};
    uint8_t plane[4] = {};
    auto image = std::make_unique<GrImage>(2, 2, pixels, plane, kGrImageAlpha | kGrImageRgb);
    EXPECT_EQ(image->pixels, pixels);
    // Detaching comes before the image is deleted, so the image no longer points at the arrays on
    // the stack.
    GrImageDetach(image.get());
    EXPECT_EQ(image->pixels, nullptr);
    EXPECT_EQ(image->alpha, nullptr);
}

TEST(Bitmap, RowsAndBitOrder) {
    GrBitmap bitmap(10, 2);
    EXPECT_EQ(bitmap.BytesPerRow(), 2);
    // The last byte is the second of row 1 and covers x 8 to 15, lowest bit first, so 0x02 is x =
    // 9.
    const uint8_t data[4] = {0, 0, 0, 0x02};
    GrBitmapSetBits(&bitmap, data);
    EXPECT_TRUE(bitmap.Bit(9, 1));
    EXPECT_FALSE(bitmap.Bit(8, 1));
    EXPECT_FALSE(bitmap.Bit(1, 0));

    GrBitmap none(0, 4);
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.height, 0);
    EXPECT_EQ(none.bits, nullptr);
}

TEST(Image, RenderAndReadThroughTheScreenFormat) {
    MemoryScreen screen(16, 8, 16);
    ASSERT_TRUE(screen.Open());
    GrImage image(2, 1, 0);
    const uint8_t rgb[] = {18, 52, 86, 255, 255, 255};
    GrImageRenderRGB(&image, rgb, 3);
    uint16_t first;
    std::memcpy(&first, image.pixels, 2);
    // 5-6-5 bits: 18 >> 3 = 2, 52 >> 2 = 13 and 86 >> 3 = 10 pack to 0x11AA.
    EXPECT_EQ(first, 0x11AA);
    uint8_t back[6] = {};
    GrImageReadRGB(&image, back, 3);
    // The lost low bits come back as zeros, so white reads 248, 252, 248.
    const uint8_t kept[] = {16, 52, 80, 248, 252, 248};
    EXPECT_EQ(std::memcmp(back, kept, 6), 0);

    // Alpha images keep colour times alpha beside the plane, in colour words.
    GrImage rgba(1, 1, kGrImageAlpha);
    const uint8_t pixel[] = {255, 128, 0, 128};
    GrImageRenderRGB(&rgba, pixel, 4);
    uint32_t word;
    std::memcpy(&word, rgba.pixels, 4);
    // 255 * 128 / 256 rounds down to 127.
    EXPECT_EQ(word, GrRgb(127, 64, 0));
    EXPECT_EQ(rgba.alpha[0], 128);
}

}  // namespace

}  // namespace image_test
