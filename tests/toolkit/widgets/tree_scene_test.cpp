// The tree scene of the gallery, driven by scripted keys and pointer
// events, judged by the messages its trees send (--log) and by the
// picture at every depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gallery_run.h"

namespace tree_scene_test {

using Lines = std::vector<std::string>;

// The scene at 640x480: "tree" at (8, 8), "icons" at (216, 8), each 200
// wide. The first tree's roots start at indent + 4 = 12 and every row is
// one font height plus 4 high.
class TreeSceneTest : public ::testing::Test {
protected:
    Lines Log(const std::string& events, const std::string& options = "--bpp 32") {
        return widgettest::SceneLog(dir_.path(), TKGALLERY_PATH, "tree", events, options, &dump_);
    }
    std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }
    // One row's height, from the first tree's height in the dump.
    int32_t Row() {
        if (dump_.empty()) Log("");
        return widgettest::FirstShown(dump_, "FXTreeList").h / 10;
    }
    // The screen y of the middle of the first tree's row.
    int32_t Middle(int32_t row) { return 8 + row * Row() + Row() / 2; }

    std::string dump_;
    wipertest::TempDir dir_;
};

std::string Key(const char* key, const char* state = "") {
    return std::string("key-press ") + key + " " + state + "\nkey-release " + key + " " + state + "\n";
}

std::string Click(int32_t x, int32_t y) {
    const std::string at = std::to_string(x) + " " + std::to_string(y);
    return "move " + at + "\nbutton-press left " + at + "\nbutton-release left " + at + "\n";
}

// Rows: alpha, a1, a2, beta, gamma, delta. Alpha's box spans x 2..10 of
// the content (x = indent + 4 - indent - 2 ... + 6), so 14 on the screen.
TEST_F(TreeSceneTest, ABoxClickTogglesOnlyTheExpansion) {
    ASSERT_GT(Row(), 0);
    const Lines log = Log(Click(14, Middle(0)) + Click(14, Middle(0)) + Click(14, Middle(3)));
    // The release after a box reports no click.
    EXPECT_EQ(log, (Lines{"tree 48 1 alpha", "tree 47 1 alpha", "tree 47 1 beta"}));
}

TEST_F(TreeSceneTest, AClickOnTheTextSelectsAndReports) {
    ASSERT_GT(Row(), 0);
    const Lines log = Log(Click(40, Middle(3)));
    EXPECT_EQ(log, (Lines{"tree 45 1 beta", "tree 38 1 beta", "tree 41 1 beta", "tree 34 1 beta", "tree 33 1 beta"}));
}

TEST_F(TreeSceneTest, KeysWalkCollapseAndExpand) {
    const Lines log = Log(Key("Left") + Key("Down") + Key("Down") + Key("Left") + Key("Return") + Key("0x7faa") +
                          Key("Home") + Key("0x7faa"));
    EXPECT_EQ(log, (Lines{
                       // Left on the expanded current item collapses it.
                       "tree 48 1 alpha", "tree 41 1 alpha", "tree 34 1 alpha", "tree 33 1 alpha",
                       "tree 45 1 beta", "tree 38 1 beta", "tree 40 1 alpha", "tree 41 1 beta", "tree 34 1 beta",
                       "tree 33 1 beta",
                       "tree 46 1 beta", "tree 45 1 gamma", "tree 38 1 gamma", "tree 40 1 beta", "tree 41 1 gamma",
                       "tree 34 1 gamma", "tree 33 1 gamma",
                       // Left on a root leaf: the previous root.
                       "tree 46 1 gamma", "tree 45 1 beta", "tree 38 1 beta", "tree 40 1 gamma", "tree 41 1 beta",
                       "tree 34 1 beta", "tree 33 1 beta",
                       // Return: the double click expands, then the command.
                       "tree 35 1 beta", "tree 47 1 beta", "tree 33 1 beta",
                       // Keypad multiply: the triple click opens the subtree.
                       "tree 36 1 beta",
                       "tree 46 1 beta", "tree 45 1 alpha", "tree 38 1 alpha", "tree 40 1 beta", "tree 41 1 alpha",
                       "tree 34 1 alpha", "tree 33 1 alpha",
                       "tree 36 1 alpha", "tree 47 1 alpha", "tree 47 1 a2",
                   }));
}

TEST_F(TreeSceneTest, TypeAheadFindsAPrefixInTheCurrentChain) {
    const Lines log = Log(Key("g") + "advance 2000\n" + Key("d") + Key("e"));
    EXPECT_EQ(log, (Lines{
                       "tree 45 1 gamma", "tree 38 1 gamma", "tree 41 1 gamma", "tree 34 1 gamma", "tree 33 1 gamma",
                       "tree 46 1 gamma", "tree 45 1 delta", "tree 38 1 delta", "tree 40 1 gamma", "tree 41 1 delta",
                       "tree 34 1 delta", "tree 33 1 delta",
                       // "de" still finds delta where it is.
                       "tree 40 1 delta", "tree 41 1 delta", "tree 34 1 delta", "tree 33 1 delta",
                   }));
}

using Picture = widgettest::PngPixels;

Picture Read(const std::string& path) { return widgettest::ReadPngPixels(path, true); }

// Dotted lines in the line colour, a minus box on the expanded root, plus
// boxes on the collapsed ones, the hourglass on the busy one, and the
// selection on the focused colours in the first tree and on the inactive
// ones in the second.
TEST_F(TreeSceneTest, PictureAtEveryDepth) {
    const int32_t row = Row();
    ASSERT_GT(row, 0);
    for (const char* bpp : {"32", "16", "8"}) {
        SCOPED_TRACE(bpp);
        Log(Key("space"), std::string("--plain --bpp ") + bpp);  // selects alpha
        const Picture screen = Read(Path("tree.png"));
        ASSERT_EQ(screen.width, 640);
        const uint32_t back = screen.at(150, Middle(6));  // below the last row
        // The root line at content x 6 (screen 14) runs dotted past a1
        // and a2 down to beta: every other pixel in the line colour.
        const uint32_t line = screen.at(14, Middle(1)) != back ? screen.at(14, Middle(1)) : screen.at(14, Middle(1) + 1);
        EXPECT_NE(line, back);
        for (int32_t y = Middle(1); y < Middle(1) + 6; ++y)
            EXPECT_NE(screen.at(14, y) == line, screen.at(14, y + 1) == line) << y;
        // The boxes: the middle row of each one holds the horizontal bar;
        // the middle column the vertical one only in the plus.
        const auto box_column = [&](int32_t r) {
            int32_t ink = 0;
            for (int32_t y = Middle(r) - 2; y <= Middle(r) + 2; ++y) ink += screen.at(14, y) != screen.at(12, Middle(r) - 3);
            return ink;
        };
        EXPECT_EQ(box_column(0), 1);  // alpha expanded: the minus
        EXPECT_EQ(box_column(3), 5);  // beta collapsed: the plus
        EXPECT_NE(screen.at(14, Middle(5) - 4), back);  // delta: the hourglass's top bar
        EXPECT_NE(screen.at(14, Middle(5) + 4), back);
        // Selection colours: alpha's text box in the focused selection,
        // sda in the second tree in the inactive one.
        // Left of each text, inside the selection box.
        const uint32_t focused = screen.at(8 + 12 + 2 - 2, Middle(0));
        const int32_t icon_row = std::max(row, 16);
        const int32_t sda_text = 12 + icon_row / 2 + 8 + 16 + 10;
        const uint32_t inactive = screen.at(216 + sda_text - 2, 8 + icon_row + icon_row / 2);
        EXPECT_NE(focused, back);
        EXPECT_NE(inactive, back);
        EXPECT_NE(focused, inactive);
    }
}

}  // namespace tree_scene_test
