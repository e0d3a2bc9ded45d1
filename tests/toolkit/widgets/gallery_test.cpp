#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "toolkit/memory.h"
#include "toolkit/png_io.h"

namespace gallery_test {

// The gallery run from a folder of the test's own, with a home and a
// settings folder there, so that nothing of the machine's is read.
class GalleryTest : public ::testing::Test {
protected:
    int Run(const std::string& arguments, std::string* output = nullptr) {
        const std::string command = "cd " + wipertest::shell_quote(dir_.path()) + " && HOME=. FXDIR=. " +
                                    std::string(TKGALLERY_PATH) + " " + arguments + " 2>&1";
        std::string ignored;
        return wipertest::run_captured(command, output ? output : &ignored);
    }
    std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }

    // Width and height from the PNG's header, 0 and 0 when it is none.
    static std::pair<uint32_t, uint32_t> PngSize(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        unsigned char header[24] = {};
        if (!file.read(reinterpret_cast<char*>(header), sizeof header) || header[1] != 'P' || header[12] != 'I')
            return {0, 0};
        auto word = [&](int at) {
            return uint32_t{header[at]} << 24 | uint32_t{header[at + 1]} << 16 | uint32_t{header[at + 2]} << 8 |
                   header[at + 3];
        };
        return {word(16), word(20)};
    }

    // The picture's pixels as 0xRRGGBB, row by row; empty when it does not
    // decode.
    struct Picture {
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint32_t> pixels;
        uint32_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    };
    static Picture ReadPng(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        Picture picture;
        uint8_t* rgba = nullptr;
        if (!fxreadpngdata(bytes.data(), bytes.size(), &rgba, picture.width, picture.height)) return picture;
        for (int32_t i = 0; i < picture.width * picture.height; ++i)
            picture.pixels.push_back(uint32_t{rgba[4 * i]} << 16 | uint32_t{rgba[4 * i + 1]} << 8 | rgba[4 * i + 2]);
        fxfree(&rgba);
        return picture;
    }

    wipertest::TempDir dir_;
};

TEST_F(GalleryTest, ListsItsScenes) {
    std::string out;
    ASSERT_EQ(Run("--list", &out), 0);
    EXPECT_EQ(out, "frames\nlayout\nscroll\n");
}

TEST_F(GalleryTest, WritesEverySceneAtEveryDepth) {
    for (const char* scene : {"frames", "layout", "scroll"})
        for (const char* bpp : {"8", "16", "32"}) {
            const std::string png = Path(std::string(scene) + bpp + ".png");
            std::string out;
            EXPECT_EQ(Run(std::string("--bpp ") + bpp + " --size 640x480 --scene " + scene + " --out " + png, &out), 0)
                << scene << " " << bpp << ": " << out;
            EXPECT_EQ(PngSize(png), (std::pair<uint32_t, uint32_t>{640, 480})) << scene << " " << bpp;
        }
}

TEST_F(GalleryTest, DumpListsTheWindowsWithTheirGeometry) {
    std::string out;
    ASSERT_EQ(Run("--bpp 16 --size 640x480 --scene frames --plain --dump --out " + Path("f.png"), &out), 0) << out;
    // The seven frames of the first row, each 60 by 40.
    size_t frames = 0;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        frames += line.find("FXFrame (") != std::string::npos && line.ends_with("w=60 h=40");
    EXPECT_EQ(frames, 7u) << out;
    EXPECT_NE(out.find("FXGroupBox ("), std::string::npos);
    EXPECT_NE(out.find("FXHorizontalSeparator ("), std::string::npos);
}

TEST_F(GalleryTest, ScrollSceneShowsTheBarsAndAHeldArrow) {
    std::string out;
    ASSERT_EQ(Run("--plain --bpp 32 --size 640x480 --scene scroll --dump --out " + Path("s.png"), &out), 0) << out;
    EXPECT_NE(out.find("FXScrollbar ("), std::string::npos);
    EXPECT_NE(out.find("x=0 y=0 w=15 h=200\n"), std::string::npos) << out;  // the bar of range 500
    EXPECT_NE(out.find("x=23 y=0 w=15 h=38\n"), std::string::npos) << out;  // the classic default size
    EXPECT_NE(out.find("+FXScrollCorner ("), std::string::npos);
    EXPECT_NE(out.find("sel=18 x=225 y=0 w=15 h=145\n"), std::string::npos) << out;  // the window's vertical bar

    // The two horizontal bars at (58, 8) and (58, 33): the first holds its
    // left arrow down. Its triangle is the other's moved one pixel right and
    // down, in the border colour (black).
    const Picture picture = ReadPng(Path("s.png"));
    ASSERT_EQ(picture.width, 640);
    int border_pixels = 0;
    for (int32_t y = 2; y <= 12; ++y)
        for (int32_t x = 2; x <= 12; ++x) {
            const bool up = picture.at(58 + x, 33 + y) == 0;
            const bool down = picture.at(58 + x + 1, 8 + y + 1) == 0;
            EXPECT_EQ(up, down) << x << " " << y;
            border_pixels += up;
        }
    EXPECT_GT(border_pixels, 15);
    EXPECT_EQ(picture.at(58, 8), 0u);  // the pressed button's border at its top left
    EXPECT_NE(picture.at(58, 33), 0u);
}

TEST_F(GalleryTest, ReplaysAnEventsFile) {
    std::ofstream(Path("events")) << "# a click, a key and some time\n"
                                     "move 100 100\nbutton-press left 100 100\nbutton-release left 100 100\n"
                                     "key-press Tab\nkey-release Tab\nadvance 1000\n";
    std::string out;
    EXPECT_EQ(Run("--bpp 32 --size 320x240 --scene layout --events events --out " + Path("l.png"), &out), 0) << out;
    std::ofstream(Path("bad")) << "move 1\n";
    EXPECT_EQ(Run("--bpp 32 --size 320x240 --scene layout --events bad --out " + Path("b.png"), &out), 1);
    EXPECT_NE(out.find("line 1: expected move X Y [STATE]"), std::string::npos) << out;
}

TEST_F(GalleryTest, CommandLineErrors) {
    std::string out;
    EXPECT_EQ(Run("-maxcolors 1 --bpp 8 --size 64x48 --scene frames --out " + Path("m.png"), &out), 1);
    EXPECT_NE(out.find("init: expected number of colors"), std::string::npos) << out;
    EXPECT_EQ(Run("-tracelevel 3 --bpp 8 --size 64x48 --scene frames --out " + Path("t.png"), &out), 0) << out;
    EXPECT_EQ(Run("--bpp 24 --size 64x48 --scene frames --out x.png", &out), 64);
    EXPECT_EQ(Run("--bpp 8 --size 64x --scene frames --out x.png", &out), 64);
    EXPECT_EQ(Run("--bpp 8 --size 64x48 --scene nothing --out x.png", &out), 64);
}

}  // namespace gallery_test
