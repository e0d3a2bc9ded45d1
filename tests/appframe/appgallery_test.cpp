#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "appgallery_fixture.h"

namespace appgallery_test {

using appgallerytest::AppGalleryTest;
using appgallerytest::ReadText;

TEST_F(AppGalleryTest, SettingsFileLiesBesideTheProgramAndKeepsWhatNobodyTouched) {
    std::ofstream(Path("app.ini")) << "[SETTINGS]\r\nforecolor=#102030\r\n[Hand]\r\nmade=kept\r\n";
    const std::string first = Run("--bpp 32 --size 64x48 --scene settings --out s.png");
    EXPECT_EQ(first, "settings " + Path("app.ini") + "\nforecolor FF302010\nruns 0\n");
    EXPECT_EQ(Run("--bpp 32 --size 64x48 --scene settings --out s.png"),
              "settings " + Path("app.ini") + "\nforecolor FF302010\nruns 1\n");
    const std::string ini = ReadText(Path("app.ini"));
    EXPECT_NE(ini.find("[HAND]\nMADE=kept\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("RUNS=2\n"), std::string::npos) << ini;
    EXPECT_EQ(ini.find('\r'), std::string::npos);
}

// The indicator sits flush in the lower right corner, white on dark blue,
// and Shift+Ctrl switches the layout through the console's keyboard.
TEST_F(AppGalleryTest, DesktopShowsTheKeyboardIndicator) {
    // Shift and Ctrl pressed and released with no other key between.
    std::ofstream(Path("switch.events")) << "keycode 42 press\nkeycode 29 press\nkeycode 29 release\nkeycode 42 release\n";
    for (int bpp : {16, 32}) {
        SCOPED_TRACE(bpp);
        const std::string args = "--bpp " + std::to_string(bpp) + " --size 320x200 --scene desktop --out d.png";
        ASSERT_EQ(Run(args), "indicator us\n");
        const Picture screen = ReadPng(Path("d.png"));
        ASSERT_EQ(screen.width, 320);
        // The dark blue face ends one pixel (the border line) before the
        // screen's right and bottom edges, and white text shows on it (at
        // 16 bits per pixel white keeps only the channels' high bits).
        int32_t right = -1, bottom = -1, left = screen.width, top = screen.height;
        int white_pixels = 0;
        for (int32_t y = 0; y < screen.height; ++y)
            for (int32_t x = 0; x < screen.width; ++x) {
                if (screen.at(x, y) != 0x0000C0) continue;
                left = std::min(left, x), top = std::min(top, y);
                right = std::max(right, x), bottom = std::max(bottom, y);
            }
        for (int32_t y = top; y <= bottom; ++y)
            for (int32_t x = left; x <= right; ++x) white_pixels += (screen.at(x, y) & 0xF0F0F0) == 0xF0F0F0;
        EXPECT_EQ(right, 318);
        EXPECT_EQ(bottom, 198);
        EXPECT_GT(left, 250);
        EXPECT_GT(top, 150);
        EXPECT_GT(white_pixels, 3);
        if (bpp == 32) {
            EXPECT_EQ(screen.at(100, 100), 0x3A6EA5u);  // the desktop around it
        }
        EXPECT_EQ(Run(args + " --events switch.events"), "indicator uk\n");
    }
}

// How many pixels of the logo's place, 96 x 96 and 10 pixels in from the
// lower right corner, differ from the desktop colour at (100, 100); its
// lowest 30 rows are left out, where the keyboard indicator may reach.
int LogoPixels(const widgettest::PngPixels& screen) {
    int differing = 0;
    for (int32_t y = screen.height - 106; y < screen.height - 40; ++y)
        for (int32_t x = screen.width - 106; x < screen.width - 10; ++x)
            differing += screen.at(x, y) != screen.at(100, 100);
    return differing;
}

// From 16 bits per pixel the application paints the skinned theme: the
// logo stands in the desktop's lower right corner; --plain keeps the bare
// desktop, and an archive without the logo leaves the desktop its colour.
TEST_F(AppGalleryTest, DeeperScreensShowTheLogoOnTheDesktop) {
    for (int bpp : {16, 32}) {
        SCOPED_TRACE(bpp);
        const std::string args = "--bpp " + std::to_string(bpp) + " --size 400x300 --scene desktop --out d.png";
        ASSERT_EQ(Run(args), "indicator us\n");
        const Picture themed = ReadPng(Path("d.png"));
        ASSERT_EQ(themed.width, 400);
        EXPECT_GT(LogoPixels(themed), 96 * 66 / 4);
        EXPECT_EQ(themed.at(294 - 1, 194 + 48), themed.at(100, 100));  // just left of it
        ASSERT_EQ(Run(args + " --plain"), "indicator us\n");
        EXPECT_EQ(LogoPixels(ReadPng(Path("d.png"))), 0);
    }
    ASSERT_EQ(wipertest::run_command("cd " + wipertest::shell_quote(dir_.path()) +
                                     " && zip -q -d app.dat quorvel_logo.png"),
              0);
    ASSERT_EQ(Run("--bpp 32 --size 400x300 --scene desktop --out d.png"), "indicator us\n");
    const Picture bare = ReadPng(Path("d.png"));
    EXPECT_EQ(LogoPixels(bare), 0);
    EXPECT_EQ(bare.at(100, 100), 0x3A6EA5u);
}

TEST_F(AppGalleryTest, OneLayoutGivesNoIndicator) {
    // The built file with its layout count set to 1, in the working folder.
    std::string keyboard = ReadText(std::string(APPGALLERY_PATH).substr(0, std::string(APPGALLERY_PATH).rfind('/')) +
                                    "/testdata/keyboard.kbd");
    ASSERT_GT(keyboard.size(), 2u);
    keyboard[0] = 1;
    keyboard[1] = 0;
    std::ofstream(Path("keyboard.kbd"), std::ios::binary) << keyboard;
    EXPECT_EQ(Run("--bpp 32 --size 320x200 --scene desktop --out d.png"), "indicator none\n");
}

TEST_F(AppGalleryTest, RefusesBadArguments) {
    EXPECT_EQ(Run("--list"),
              "desktop\nsettings\nmarkup\npage\nmsgbox\nmessenger\nupdate\nabout\npassword\nprompt\nhelp\nwizard\nsmall\n"
              "progress\npending\nfinish\ndetails\nfilepage\n");
    EXPECT_EQ(Run("--bpp 32 --size 64x48 --scene nowhere --out s.png").substr(0, 7), "exit 64");
    EXPECT_EQ(Run("--bpp 32 --size 64x48 --scene settings --set novalue --out s.png").substr(0, 7), "exit 64");
}

}  // namespace appgallery_test
