// The 64-bit scroll bars and scroll area through dedrv's scene, driven by
// events on the toolkit's clock: arrows, pages and units, repeats that
// stop at both ends, fine drags, an area that follows the thumb only when
// it is let go, and the pictures at 8, 16 and 32 bits per pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gallery_run.h"
#include "temp_dir.h"

namespace dedrv_scroll_scene_test {

constexpr int64_t kTall = int64_t{1} << 40;
constexpr int64_t kMiddle = kTall / 2;
// The classic look: bars 15 pixels thick, so the area's viewport is 285 by 185.
constexpr int64_t kAreaBottom = kTall - 185;

class DedrvScrollScene : public ::testing::Test {
protected:
    // Runs the scene with the events; the lines it printed.
    std::vector<std::string> Run(const std::string& events, const std::string& options = "") {
        std::ofstream(dir.file("scene.events")) << events;
        std::string output;
        const int status = widgettest::RunInFolder(
            dir.path(), DEDRV_PATH, "--plain --report --events scene.events scene scrolllong " + options, &output);
        EXPECT_EQ(status, 0) << output;
        std::vector<std::string> lines;
        std::istringstream in(output);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "scroll-delay 600 scroll-speed 80"), lines.end()) << output;
        return lines;
    }
    // The message lines of one bar, "changed POS" or "command POS" and,
    // for the area's bars, " area X Y".
    static std::vector<std::string> Heard(const std::vector<std::string>& lines, const std::string& bar) {
        std::vector<std::string> heard;
        for (const std::string& line : lines)
            if (line.rfind(bar + " changed ", 0) == 0 || line.rfind(bar + " command ", 0) == 0)
                heard.push_back(line.substr(bar.size() + 1));
        return heard;
    }
    static std::string Click(const char* button, int x, int y, const std::string& state = "") {
        const std::string at = std::string(button) + " " + std::to_string(x) + " " + std::to_string(y) + " " + state;
        return "button-press " + at + "\nbutton-release " + at + "\n";
    }
    static std::string N(int64_t value) { return std::to_string(value); }

    wipertest::TempDir dir;
};

// The lone vertical bar stands at (20, 20), 15 by 200, its line 16 and
// page 500; the lone horizontal bar at (60, 20) cannot move.
TEST_F(DedrvScrollScene, ArrowsStepByLinePagesByPageTheRightButtonByOneUnit) {
    const std::string events = Click("left", 27, 25) + Click("left", 27, 212) + Click("right", 27, 25) +
                               Click("right", 27, 212) + Click("left", 27, 60) + Click("left", 27, 200) +
                               Click("right", 27, 60) + Click("right", 27, 200) +
                               // Presses that change nothing say nothing.
                               Click("left", 65, 27) + Click("left", 150, 27) + Click("right", 255, 27);
    const auto lines = Run(events);
    std::vector<std::string> expected;
    for (int64_t p : {kMiddle - 16, kMiddle, kMiddle - 1, kMiddle, kMiddle - 500, kMiddle, kMiddle - 16, kMiddle}) {
        expected.push_back("changed " + N(p));
        expected.push_back("command " + N(p));
    }
    EXPECT_EQ(Heard(lines, "vertical"), expected);
    EXPECT_TRUE(Heard(lines, "horizontal").empty());
}

TEST_F(DedrvScrollScene, RepeatsStartAfterTheDelayGoAtTheSpeedAndStopAtBothEnds) {
    // The up arrow held: one step at once, the next after 600 ms, then every 80.
    const std::string arrow = "button-press left 27 25\nadvance 599\nadvance 1\nadvance 79\n"
                              "advance 1\nbutton-release left 27 25\nadvance 1000\n";
    const auto lines = Run(arrow);
    EXPECT_EQ(Heard(lines, "vertical"), (std::vector<std::string>{"changed " + N(kMiddle - 16), "changed " + N(kMiddle - 32),
                                                                  "changed " + N(kMiddle - 48),
                                                                  "command " + N(kMiddle - 48)}));

    // The area's horizontal bar (x 20..304, y 425..439; content 5000 wide,
    // a page of 285) paged to the end and back, held all the while.
    // Each "advance" fires a due timer once: 600 ms, then steps of 80, and
    // five more than it takes.
    std::string held = "advance 600\n";
    for (int i = 0; i < 20; ++i) held += "advance 80\n";
    const std::string pages = "button-press left 280 432\n" + held + "button-release left 280 432\n" +
                              "button-press left 40 432\n" + held + "button-release left 40 432\n" +
                              // At the bottom already: the down arrow held changes nothing.
                              "button-press left 312 418\n" + held + "button-release left 312 418\n";
    const auto paged = Run(pages);
    const std::string y = N(-kAreaBottom);
    std::vector<std::string> expected;
    for (int k = 1; k <= 17; ++k) {
        const int64_t p = k < 17 ? 285 * k : 4715;
        expected.push_back("changed " + N(p) + " area " + N(-p) + " " + y);
    }
    expected.push_back("command 4715 area -4715 " + y);
    for (int k = 1; k <= 17; ++k) {
        const int64_t p = k < 17 ? 4715 - 285 * k : 0;
        expected.push_back("changed " + N(p) + " area " + N(-p) + " " + y);
    }
    expected.push_back("command 0 area 0 " + y);
    EXPECT_EQ(Heard(paged, "area-horizontal"), expected);
    EXPECT_TRUE(Heard(paged, "area-vertical").empty());
}

TEST_F(DedrvScrollScene, LosingTheGrabStopsTheRepeatAndTheDrag) {
    // The trough above the thumb held, then "g" gives the pointer to
    // another window: no repeat follows, and the release says nothing.
    const std::string events = "button-press left 27 60\nkey-press g\nkey-release g\nadvance 600\nadvance 80\n"
                               "advance 80\nbutton-release left 27 60\n"
                               // A fine drag cut off the same way.
                               "button-press right 27 119\nmove 27 121\nkey-press g\nkey-release g\n"
                               "move 27 130\nbutton-release right 27 130\n";
    const auto lines = Run(events);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "grab taken"), 2);
    EXPECT_EQ(Heard(lines, "vertical"),
              (std::vector<std::string>{"changed " + N(kMiddle - 500), "changed " + N(kMiddle - 498)}));
}

TEST_F(DedrvScrollScene, FineDragsMoveOneUnitAPixel) {
    // The thumb takes rows 116..123 of the screen. The right button, then
    // the left one with Shift.
    const std::string events =
        "button-press right 27 119\nmove 27 124\nmove 27 121\nbutton-release right 27 121\n"
        "button-press left 27 119 shift\nmove 27 122 shift\nbutton-release left 27 122 shift\n";
    const auto lines = Run(events);
    EXPECT_EQ(Heard(lines, "vertical"),
              (std::vector<std::string>{"changed " + N(kMiddle + 5), "changed " + N(kMiddle + 2),
                                        "command " + N(kMiddle + 2), "changed " + N(kMiddle + 5),
                                        "command " + N(kMiddle + 5)}));
}

TEST_F(DedrvScrollScene, TheContentFollowsTheThumbOrWaitsForItsRelease) {
    // The area's vertical thumb sits at the bottom, rows 402..409; dragged
    // from 405 to 330 it starts at 87 of a travel of 147, rounded.
    const int64_t dragged =
        static_cast<int64_t>((static_cast<__int128>(kAreaBottom) * (87 - 15) + 147 / 2) / 147);
    const std::string events = "button-press left 312 405\nmove 312 330\nbutton-release left 312 330\n";
    const std::string moved = "changed " + N(dragged) + " area 0 " + N(-dragged);
    const std::string done = "command " + N(dragged) + " area 0 " + N(-dragged);
    EXPECT_EQ(Heard(Run(events), "area-vertical"), (std::vector<std::string>{moved, done}));
    const auto waited = Run(events, "--area-style 80000");
    EXPECT_EQ(Heard(waited, "area-vertical"),
              (std::vector<std::string>{"changed " + N(dragged) + " area 0 " + N(-kAreaBottom), done}));
    EXPECT_NE(std::find(waited.begin(), waited.end(), "area posX 0 posY " + N(-dragged)), waited.end());
}

TEST_F(DedrvScrollScene, PicturesAtEveryDepth) {
    for (int bpp : {8, 16, 32}) {
        const std::string png = "scene" + std::to_string(bpp) + ".png";
        std::string output;
        ASSERT_EQ(widgettest::RunInFolder(dir.path(), DEDRV_PATH,
                                          "--plain --report --bpp " + std::to_string(bpp) + " --size 640x480 --out " +
                                              png + " scene scrolllong",
                                          &output),
                  0)
            << output;
        EXPECT_NE(output.find("vertical range 1099511627776 page 500 position 549755813888 thumb-start 96 "
                              "thumb-size 8\n"),
                  std::string::npos)
            << output;
        EXPECT_NE(output.find("horizontal range 1000 page 1000 position 0 thumb-start 15 thumb-size 170\n"),
                  std::string::npos)
            << output;
        EXPECT_NE(output.find("area posX 0 posY " + N(-kAreaBottom) + "\n"), std::string::npos) << output;
        const widgettest::PngPixels picture = widgettest::ReadPngPixels(dir.file(png));
        ASSERT_EQ(picture.width, 640) << bpp;
        // A row of the bar's inside is plain on the thumb, dotted in the trough.
        auto plain_row = [&](int x0, int x1, int y) {
            for (int x = x0; x < x1; ++x)
                if (picture.at(x, y) != picture.at(x0, y)) return false;
            return true;
        };
        auto dotted_row = [&](int x0, int x1, int y) {
            for (int x = x0; x < x1; ++x)
                if (picture.at(x, y) == picture.at(x + 1, y)) return false;
            return true;
        };
        // The vertical thumb: rows 96 to 103 of the bar, 116 to 123 of the screen.
        for (int y = 35; y < 205; ++y) {
            const bool thumb = y >= 116 && y <= 123;
            EXPECT_EQ(plain_row(24, 31, y), thumb) << bpp << " row " << y;
            EXPECT_EQ(dotted_row(21, 33, y), !thumb) << bpp << " row " << y;
        }
        // The horizontal bar's thumb would fill its trough: all of it dotted.
        for (int y = 20; y < 35; ++y) EXPECT_TRUE(dotted_row(75, 244, y)) << bpp << " row " << y;
        // The area's last lines: text in every line band down to the bottom.
        for (int band = 0; band < 12; ++band) {
            const int y0 = 240 + 185 - 15 * (band + 1);
            bool ink = false;
            for (int y = y0; y < y0 + 15 && !ink; ++y) ink = !plain_row(24, 120, y);
            EXPECT_TRUE(ink) << bpp << " band " << band;
        }
    }
}

}  // namespace dedrv_scroll_scene_test
