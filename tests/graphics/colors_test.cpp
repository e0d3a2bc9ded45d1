/*
 * Pins the colour models to exact numbers: colour to pixel and back in each depth, the inversion
 * of pixels, the sixteen-colour lookup table, and channel layouts other than the default. The
 * packed models are called through instances because they carry a channel layout, while the 8-bit
 * and 4-bit conversions are static.
 */
#include "graphics/colors.h"

#include <gtest/gtest.h>

#include <functional>

namespace colors_test {

namespace {

struct ColourFact {
    const char* model;
    // std::function lets lambdas that capture a model and lambdas that capture nothing share one
    // table.
    std::function<uint32_t(uint32_t)> to_pixel;
    std::function<uint32_t(uint32_t)> to_colour;
    uint32_t colour;
    uint32_t pixel;
    // What the pixel converts back to, which differs from colour wherever the format drops low
    // bits or has only a near match.
    uint32_t back;
};

TEST(Colors, ConversionFactsOfEveryFormat) {
    GrColors16 c16;
    GrColors15 c15;
    GrColors24 c24;
    GrColors4 c4;  // builds the shared nearest-colour table
    auto p16 = [&](uint32_t c) { return c16.ColorToPixel(c); };
    auto b16 = [&](uint32_t p) { return c16.PixelToColor(p); };
    auto p15 = [&](uint32_t c) { return c15.ColorToPixel(c); };
    auto b15 = [&](uint32_t p) { return c15.PixelToColor(p); };
    auto p24 = [&](uint32_t c) { return c24.ColorToPixel(c); };
    auto b24 = [&](uint32_t p) { return c24.PixelToColor(p); };
    auto p8 = [](uint32_t c) { return GrColors8::ColorToPixel(c); };
    auto b8 = [](uint32_t p) { return GrColors8::PixelToColor(p); };
    auto p4 = [](uint32_t c) { return GrColors4::ColorToPixel(c); };
    auto b4 = [](uint32_t p) { return GrColors4::PixelToColor(p); };
    const uint32_t white = GrRgb(255, 255, 255);
    // Worked for (18, 52, 86) in 16 bits: the channels shift down to 2, 13 and 10, which pack as
    // 0x1000 + 0x01A0 + 0x000A = 0x11AA; shifted back up they give (16, 52, 80).
    const ColourFact facts[] = {
        {"16", p16, b16, white, 0xFFFF, GrRgb(248, 252, 248)},
        {"16", p16, b16, GrRgb(18, 52, 86), 0x11AA, GrRgb(16, 52, 80)},
        {"15", p15, b15, white, 0x7FFF, GrRgb(248, 248, 248)},
        {"15", p15, b15, GrRgb(18, 52, 86), 0x08CA, GrRgb(16, 48, 80)},
        {"24", p24, b24, GrRgb(18, 52, 86), 0x123456, GrRgb(18, 52, 86)},
        {"24", p24, b24, GrRgb(1, 254, 128), 0x01FE80, GrRgb(1, 254, 128)},
        {"8", p8, b8, GrRgb(128, 128, 128), 149, GrRgb(153, 153, 153)},
        {"8", p8, b8, white, 235, white},
        {"8", p8, b8, 0, 20, 0},
        {"4", p4, b4, white, 15, white},
        {"4", p4, b4, GrRgb(200, 200, 200), 7, GrRgb(0xAA, 0xAA, 0xAA)},
        {"4", p4, b4, GrRgb(128, 128, 128), 7, GrRgb(0xAA, 0xAA, 0xAA)},
        {"4", p4, b4, GrRgb(255, 0, 0), 4, GrRgb(0xAA, 0, 0)},
        {"4", p4, b4, GrRgb(170, 85, 0), 6, GrRgb(0xAA, 0x55, 0)},
        {"4", p4, b4, 0, 0, 0},
    };
    for (const ColourFact& f : facts) {
        EXPECT_EQ(f.to_pixel(f.colour), f.pixel) << f.model << " colour " << std::hex << f.colour;
        // Starts from the expected pixel, not from the one just computed, so a fault in one
        // direction does not show up as a failure in the other.
        EXPECT_EQ(f.to_colour(f.pixel), f.back) << f.model << " pixel " << std::hex << f.pixel;
    }
    // Bits 24-31 of a colour play no part.
    EXPECT_EQ(c16.ColorToPixel(0xFF000000 | white), 0xFFFFu);
}

TEST(Colors, EightBitPaletteEndsAndInversion) {
    EXPECT_EQ(GrColors8::PixelToColor(0), 0u);
    EXPECT_EQ(GrColors8::PixelToColor(255), GrRgb(255, 255, 255));
    // Inversion complements the byte: cube colours go to their complements.
    EXPECT_EQ(149 ^ 0xFF, 106);
    EXPECT_EQ(GrColors8::PixelToColor(106), GrRgb(102, 102, 102));
    for (uint32_t k = 0; k < 216; ++k) {
        uint32_t c = GrColors8::PixelToColor(20 + k);
        // Flipping the byte maps 20 + k to 235 - k, so the complement of a cube entry is again a
        // cube entry. For k = 129, pixel 149 is grey 153 and pixel 106 is grey 102, which add up
        // to 255 in each channel.
        uint32_t complement = GrColors8::PixelToColor((20 + k) ^ 0xFF);
        EXPECT_EQ(c + complement, GrRgb(255, 255, 255)) << k;
        EXPECT_EQ(GrColors8::ColorToPixel(c), 20 + k);
    }
}

TEST(Colors, SixteenColourTableCoversThePalette) {
    GrColors4 model;
    int cells[16] = {};
    for (int i = 0; i < 512; ++i) ++cells[GrColors4::Table()[i]];
    // A palette entry with no cell could never be the result of a table lookup.
    for (int e = 0; e < 16; ++e) EXPECT_GE(cells[e], 1) << e;
    EXPECT_EQ(cells[15], 4);
    EXPECT_EQ(model.InvertMask(0xFF), 15u);
}

TEST(Colors, PackedModelsFollowTheDeviceChannelOffsets) {
    // Each pair is a channel's lowest bit and its width, in the order red, green, blue; here red
    // sits at the bottom.
    const GrChannelLayout bgr565{0, 5, 5, 6, 11, 5};
    const GrChannelLayout bgr888{0, 8, 8, 8, 16, 8};
    GrColors16 c16(bgr565);
    GrColors24 c24(bgr888);
    EXPECT_EQ(c16.ColorToPixel(GrRgb(255, 0, 0)), 0x001Fu);
    EXPECT_EQ(c16.ColorToPixel(GrRgb(0, 0, 255)), 0xF800u);
    EXPECT_EQ(c16.PixelToColor(0x001F), GrRgb(248, 0, 0));
    // The bytes 0x12, 0x34 and 0x56 land in reverse, with red lowest.
    EXPECT_EQ(c24.ColorToPixel(GrRgb(18, 52, 86)), 0x563412u);
    EXPECT_EQ(c24.PixelToColor(0x563412), GrRgb(18, 52, 86));
    // On a 32-bpp screen an inverted white pixel keeps only its top byte,
    // which reads back as black.
    GrColors24 standard;
    EXPECT_EQ(standard.PixelToColor(standard.ColorToPixel(GrRgb(255, 255, 255)) ^ 0xFFFFFFFF), 0u);
}

}  // namespace

}  // namespace colors_test
