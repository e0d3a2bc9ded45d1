// The mark-up text view on the screen, through appgallery's markup scene.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "appgallery_fixture.h"

namespace markup_scene_test {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kLinkBlue = 0x0000FF;  // the default link colour

class MarkupSceneTest : public appgallerytest::AppGalleryTest {
protected:
    // Runs the scene on a file holding the mark-up; its output.
    std::string RunText(const std::string& markup, const std::string& more = "", int bpp = 32) {
        std::ofstream(Path("text.txt"), std::ios::binary) << markup;
        return Run("--bpp " + std::to_string(bpp) +
                   " --size 320x120 --scene markup --set width=200 --set text=text.txt --out m.png " + more);
    }
    struct Segment {
        int32_t x;
        std::string text;
    };
    // The segments of a "line" output line: X "TEXT" pairs.
    static std::vector<Segment> Segments(const std::string& output, int line_index) {
        const std::string key = "line " + std::to_string(line_index) + " ";
        const size_t at = output.find(key);
        if (at == std::string::npos) return {};
        const std::string line = output.substr(at, output.find('\n', at) - at);
        static const std::regex kPair("(-?[0-9]+) \"([^\"]*)\"");
        std::vector<Segment> out;
        for (auto it = std::sregex_iterator(line.begin(), line.end(), kPair); it != std::sregex_iterator(); ++it)
            out.push_back({std::stoi((*it)[1]), (*it)[2]});
        return out;
    }
    // The words of the output line that starts with `key`.
    static std::vector<std::string> Line(const std::string& output, const std::string& key) {
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            if (line.compare(0, key.size() + 1, key + " ") != 0) continue;
            std::istringstream words(line);
            std::vector<std::string> out;
            for (std::string word; words >> word;) out.push_back(word);
            return out;
        }
        return {};
    }
};

TEST_F(MarkupSceneTest, SampleDrawsAtEveryDepthAndTheSameFocused) {
    std::string first_output;
    for (int bpp : {8, 16, 32}) {
        SCOPED_TRACE(bpp);
        const std::string args = "--bpp " + std::to_string(bpp) + " --size 480x400 --scene markup";
        const std::string output = Run(args + " --out plain.png");
        EXPECT_EQ(Line(output, "result"), (std::vector<std::string>{"result", "1"}));
        EXPECT_EQ(Line(output, "view"), (std::vector<std::string>{"view", "8", "8", "400", Line(output, "view")[4]}));
        EXPECT_EQ(Line(output, "hotkey"), (std::vector<std::string>{"hotkey", "0x80073"}));  // Alt+s
        // The layout does not depend on the depth.
        if (first_output.empty()) first_output = output;
        EXPECT_EQ(output, first_output);
        EXPECT_EQ(Run(args + " --set focus=1 --out focused.png"), output);
        const Picture plain = ReadPng(Path("plain.png"));
        const Picture focused = ReadPng(Path("focused.png"));
        ASSERT_EQ(plain.width, 480);
        EXPECT_EQ(plain.pixels, focused.pixels) << "buffered lines differ from direct ones";
        int ink = 0;
        for (int32_t y = 8; y < 100; ++y)
            for (int32_t x = 8; x < 408; ++x) ink += plain.at(x, y) != plain.at(9, 9);
        EXPECT_GT(ink, 500);
    }
}

TEST_F(MarkupSceneTest, UnderlinesLieBelowTheBaselineAndSpanTheGapBefore) {
    const std::string output = RunText("wa<tab><link url=a>x</link> y\n<link url=b>z</link>");
    const std::vector<Segment> line = Segments(output, 0);
    ASSERT_EQ(line.size(), 4u) << output;
    ASSERT_EQ(line[1].text, "x");
    ASSERT_EQ(line[2].text, " ");
    const int32_t left = 8;  // the view on the screen
    const int32_t x_at = left + line[1].x;
    const int32_t blank_at = left + line[2].x;
    const int32_t y_at = left + line[3].x;
    const Picture screen = ReadPng(Path("m.png"));
    // The baseline is the row under the ink of "w", which has no descender
    // (the underline starts right after "wa").
    const int32_t height = std::stoi(Line(output, "lineheight")[1]);
    int32_t ink_bottom = -1;
    for (int32_t y = left + 4; y < left + 4 + height; ++y)
        for (int32_t x = left + 4; x < left + 4 + 6; ++x)
            if (screen.at(x, y) != kWhite) ink_bottom = y;
    ASSERT_GT(ink_bottom, 0);
    const int32_t underline = ink_bottom + 2;  // one row below the baseline
    EXPECT_EQ(screen.at(x_at, underline), kLinkBlue);
    EXPECT_EQ(screen.at(blank_at - 1, underline), kLinkBlue);
    EXPECT_EQ(screen.at(x_at - 10, underline), kLinkBlue);  // the tab's gap before the link
    for (int32_t x = blank_at; x < y_at; ++x) EXPECT_EQ(screen.at(x, underline), kWhite) << x;
    EXPECT_EQ(screen.at(x_at, underline - 1), kWhite);
    // A link at a line's start: nothing in the margin before it.
    const int32_t second = underline + height;
    EXPECT_EQ(screen.at(left + 4, second), kLinkBlue);
    EXPECT_EQ(screen.at(left + 3, second), kWhite);
}

TEST_F(MarkupSceneTest, ClickedLinksReachTheScene) {
    const std::string output = RunText("go <link url=first>here</link> or <link verb=second>there");
    const std::vector<Segment> line = Segments(output, 0);
    ASSERT_EQ(line.size(), 5u) << output;
    ASSERT_EQ(line[1].text, "here");
    ASSERT_EQ(line[4].text, "there");
    const int32_t y = 8 + 4 + 3;
    const int32_t here = 8 + line[1].x + 2;
    const int32_t there = 8 + line[4].x + 2;  // a link left open to the end
    std::ofstream(Path("click.events")) << "move " << here << " " << y << "\n"
                                        << "button-press left " << here << " " << y << "\n"
                                        << "button-release left " << here << " " << y << "\n"
                                        << "button-press left " << there << " " << y << "\n";
    const std::string clicked = RunText("go <link url=first>here</link> or <link verb=second>there",
                                        "--events click.events");
    EXPECT_NE(clicked.find("\nlink first\nlink second\n"), std::string::npos) << clicked;
}

TEST_F(MarkupSceneTest, BrokenTextsAndHotKeys) {
    // An unclosed tag: setText fails and the view paints an empty text.
    const std::string broken = RunText("abc<b");
    EXPECT_EQ(Line(broken, "result"), (std::vector<std::string>{"result", "0"}));
    EXPECT_TRUE(Line(broken, "line").empty());
    const std::vector<std::string> view = Line(broken, "view");
    ASSERT_EQ(view.size(), 5u);
    const Picture screen = ReadPng(Path("m.png"));
    ASSERT_EQ(screen.width, 320);
    for (int32_t y = std::stoi(view[2]); y < std::stoi(view[2]) + std::stoi(view[4]); ++y)
        for (int32_t x = std::stoi(view[1]); x < std::stoi(view[1]) + std::stoi(view[3]); ++x)
            ASSERT_EQ(screen.at(x, y), kWhite) << x << "," << y;
    // A hot-key tag with nothing after it sets no hot key.
    const std::string last = RunText("x<hotkey>");
    EXPECT_EQ(Line(last, "result"), (std::vector<std::string>{"result", "1"}));
    EXPECT_TRUE(Line(last, "hotkey").empty());
    EXPECT_EQ(Line(RunText("<hotkey>S</hotkey>ave"), "hotkey"), (std::vector<std::string>{"hotkey", "0x80073"}));
    EXPECT_EQ(RunText("x", "--set text=missing.txt").substr(0, 6), "exit 1");
}

}  // namespace markup_scene_test
