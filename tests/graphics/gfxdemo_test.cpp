// The demo's PNG shows its windows in their stacking order and colours,
// its blended pictures, the pointer cursor, its shapes and its text.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/colors.h"
#include "temp_dir.h"

namespace gfxdemo_test {

namespace {

// One pixel to check. x and y count from the top left of the 320x240 picture and must lie inside
// it, because the test turns them into a buffer index without a range check.
struct Probe {
    const char* what;
    int x, y;
    uint32_t colour;  // as 32 bits per pixel keeps it
};

// 215/256 of the blue window's colour: the green window's drop shadow.
const uint32_t kShadowOnBlue = GrRgb(30 * 215 / 256, 60 * 215 / 256, 200 * 215 / 256);

// Blended colours are written as the rounded-down result. The shadow over blue is (25, 50, 167),
// and the slate left under white at 128 adds 19, 24 and 34, which is 127/256 of (40, 50, 70). The
// inverted yellow is 255 minus each channel: (15, 35, 215).
const Probe kProbes[] = {
    {"background", 10, 10, GrRgb(64, 64, 64)},
    {"background right of the blue window", 230, 40, GrRgb(64, 64, 64)},
    {"blue, bottom of the stack", 30, 30, GrRgb(30, 60, 200)},
    {"green over blue", 100, 55, GrRgb(40, 180, 60)},
    {"checkerboard child of green, set bit", 80, 70, GrRgb(255, 255, 255)},
    {"checkerboard child of green, clear bit", 81, 70, GrRgb(200, 40, 200)},
    {"green's right shadow on blue", 182, 80, kShadowOnBlue},
    {"green's bottom shadow on blue", 100, 132, kShadowOnBlue},
    {"yellow over green", 160, 110, GrRgb(240, 220, 40)},
    {"yellow over green's shadow", 182, 105, GrRgb(240, 220, 40)},
    {"yellow alone", 260, 120, GrRgb(240, 220, 40)},
    {"red raised over yellow", 250, 180, GrRgb(220, 40, 40)},
    {"red, partly off the screen", 319, 239, GrRgb(220, 40, 40)},
    // The gallery window: pictures over slate (40, 50, 70).
    {"opaque middle of the alpha disc, premultiplied", 258, 28, GrRgb(249, 159, 29)},
    {"masked icon inside its mask", 286, 24, GrRgb(20, 184, 230)},
    {"masked icon outside its mask", 278, 16, GrRgb(40, 50, 70)},
    {"white at 128 over slate", 250, 55, GrRgb(127 + 19, 127 + 24, 127 + 34)},
    // The pointer at (200, 60) over the blue window.
    {"pointer outline at the hotspot", 200, 60, GrRgb(0, 0, 0)},
    {"pointer inside, opaque white premultiplied", 201, 63, GrRgb(254, 254, 254)},
    {"pointer shadow at 90 over blue", 211, 71, GrRgb(19, 38, 128)},
    {"pointer's transparent part", 205, 61, GrRgb(30, 60, 200)},
    // Shapes in the yellow window at (150, 100).
    {"a line of the fan", 154, 150, GrRgb(20, 20, 120)},
    {"the pie", 210, 146, GrRgb(200, 30, 30)},
    {"the pie's missing quarter", 228, 144, GrRgb(240, 220, 40)},
    {"top of the circle around it", 218, 130, GrRgb(0, 0, 0)},
    {"the polygon", 175, 180, GrRgb(30, 140, 60)},
    {"yellow under the inverting half disc", 192, 169, GrRgb(15, 35, 215)},
};

// A screen of 16 bits per pixel drops the low bits of a channel, up to 7 where five bits are kept,
// and blending can add to that, so a difference of up to 12 passes in each channel.
bool Near(uint32_t a, uint32_t b) {
    // The values are unsigned, so the smaller is taken from the larger; a plain difference would
    // wrap round.
    auto d = [](uint32_t u, uint32_t v) { return u > v ? u - v : v - u; };
    return d(GrRed(a), GrRed(b)) <= 12 && d(GrGreen(a), GrGreen(b)) <= 12 && d(GrBlue(a), GrBlue(b)) <= 12;
}

TEST(GfxDemo, PngShowsStackingOrderAndColours) {
    wipertest::TempDir dir;
    for (int bpp : {16, 32}) {
        SCOPED_TRACE(bpp);
        std::string png = dir.file("demo" + std::to_string(bpp) + ".png");
        std::string command = std::string(GFXDEMO_PATH) + " --bpp " + std::to_string(bpp) +
                              " --size 320x240 --out " + png;
        // Without a picture the checks below have nothing to read, so a failed run ends the test
        // here.
        ASSERT_EQ(wipertest::run_command(command), 0);

        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, png.c_str()));
        ASSERT_EQ(image.width, 320u);
        ASSERT_EQ(image.height, 240u);
        // The format has to be set between the two read calls: PNG_IMAGE_SIZE depends on it, and
        // the finishing call converts to it, here three bytes per pixel.
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
        // A row stride of 0 means rows without padding, which the index (y * 320 + x) * 3 relies
        // on. The probe at (319, 239) starts at byte 230397 of 230400.
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
        for (const Probe& p : kProbes) {
            const uint8_t* px = &rgb[(p.y * 320 + p.x) * 3];
            uint32_t seen = GrRgb(px[0], px[1], px[2]);
            EXPECT_TRUE(Near(seen, p.colour)) << p.what << ": " << std::hex << seen << " for " << p.colour;
            // At 32 bits per pixel no colour bits are lost, so the match must be exact.
            if (bpp == 32) {
                EXPECT_EQ(seen, p.colour) << p.what;
            }
        }

        // The text window (8, 140)-(144, 236): four lines of dark ink, each
        // its own run of rows, then red ink on a pale band.
        auto colour = [&](int x, int y) {
            const uint8_t* px = &rgb[(y * 320 + x) * 3];
            return GrRgb(px[0], px[1], px[2]);
        };
        int runs = 0, band = 0, red = 0;
        bool inked = false;
        for (int y = 140; y < 236; ++y) {
            bool dark = false;
            for (int x = 8; x < 144; ++x) {
                uint32_t c = colour(x, y);
                // Red ink (150, 20, 20) fails the test on red, so it doesn't count as a dark line.
                dark |= GrRed(c) < 100 && GrGreen(c) < 100 && GrBlue(c) < 100;
                band += Near(c, GrRgb(200, 220, 250));
                red += Near(c, GrRgb(150, 20, 20));
            }
            // Counts a line of text where a dark row follows one without dark pixels; rows dark,
            // dark, clear, dark make two runs.
            runs += dark && !inked;
            inked = dark;
        }
        EXPECT_EQ(runs, 4);
        EXPECT_GT(band, 300);
        EXPECT_GT(red, 40);
    }
}

TEST(GfxDemo, RefusesBadArguments) {
    wipertest::TempDir dir;
    std::string out = " --out " + dir.file("x.png");
    // In turn: a depth of 12, a size without a height, no size, and an option that isn't known.
    for (const char* args : {" --bpp 12 --size 320x240", " --bpp 16 --size 320", " --bpp 16", " --colour red"}) {
        SCOPED_TRACE(args);
        EXPECT_NE(wipertest::run_command(std::string(GFXDEMO_PATH) + args + out + " 2>/dev/null"), 0);
    }
}

}  // namespace

}  // namespace gfxdemo_test
