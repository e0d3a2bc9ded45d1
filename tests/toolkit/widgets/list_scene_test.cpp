// The list scene of the gallery, driven by scripted keys and pointer
// events, judged by the messages its lists send (--log) and by the
// picture.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "gallery_run.h"

namespace list_scene_test {

using Lines = std::vector<std::string>;

// The scene at 640x480: the first row's lists at (8, 8), (176, 8) and
// (344, 8), the second's at (8, y2) and (176, y2), each 160 wide.
class ListSceneTest : public ::testing::Test {
protected:
    // Runs the scene with the events; the log's lines, or a failure.
    Lines Log(const std::string& events, const std::string& options = "--bpp 32") {
        return widgettest::SceneLog(dir_.path(), TKGALLERY_PATH, "list", events, options, &dump_);
    }
    std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }
    // The height of one row of the lists without icons, from the dump.
    int32_t Row() const {
        return widgettest::FirstShown(dump_, "FXList").h / 8;
    }

    std::string dump_;
    wipertest::TempDir dir_;
};

// "NAME TYPE 1 INDEX" for each index.
Lines Each(const std::string& name, int type, int first, int last) {
    Lines lines;
    for (int i = first; i <= last; ++i) lines.push_back(name + " " + std::to_string(type) + " 1 " + std::to_string(i));
    return lines;
}

Lines Join(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::string Key(const char* key, const char* state = "") {
    return std::string("key-press ") + key + " " + state + "\nkey-release " + key + " " + state + "\n";
}

// The extended list has the focus and nothing current.
TEST_F(ListSceneTest, ExtendedKeysMoveTheCurrentItemAndTheSelection) {
    const Lines log = Log(Key("Down") + Key("Down", "shift") + Key("Down", "shift") + Key("Up", "ctrl") + Key("End") +
                          Key("Home", "shift") + Key("Page_Down") + Key("Up", "ctrl") + Key("Return"));
    const Lines expected = Join({
        {"extended 38 1 0", "extended 41 1 0", "extended 33 1 0"},  // Down: current, selected, anchor
        {"extended 38 1 1", "extended 41 1 1", "extended 33 1 1"},  // Shift+Down extends from the anchor
        {"extended 38 1 2", "extended 41 1 2", "extended 33 1 2"},
        {"extended 38 1 1", "extended 33 1 1"},                     // Control+Up moves only
        {"extended 38 1 11"}, Each("extended", 40, 0, 2), {"extended 41 1 11", "extended 33 1 11"},
        {"extended 38 1 0"}, Each("extended", 41, 0, 10), {"extended 33 1 0"},  // Shift+Home back to 0
        // Page Down scrolls without moving the current item: Control+Up
        // from row 0 finds no row and only commands the current one.
        {"extended 33 1 0"},
        {"extended 34 1 0", "extended 33 1 0"},  // Return: clicked, then the command, once
    });
    EXPECT_EQ(log, expected);
}

// Page Down scrolled the list: its top row is now the fifth item.
TEST_F(ListSceneTest, PageDownScrollsTheRows) {
    Log(Key("Page_Down"));
    const int32_t row = Row();
    ASSERT_GT(row, 0) << dump_;
    const Lines log = Log(Key("Page_Down") + "button-press left 20 " + std::to_string(8 + row / 2) +
                          "\nbutton-release left 20 " + std::to_string(8 + row / 2) + "\n");
    EXPECT_EQ(log, (Lines{"extended 38 1 4", "extended 41 1 4", "extended 34 1 4", "extended 33 1 4"}));
}

TEST_F(ListSceneTest, TypeAheadFindsAPrefixAndStartsAfreshAfterTheTypingInterval) {
    const Lines log = Log(Key("t") + Key("h") + "advance 1000\n" + Key("t"));
    EXPECT_EQ(log, (Lines{
                       "extended 38 1 1", "extended 41 1 1", "extended 33 1 1",                     // "t": two
                       "extended 38 1 2", "extended 40 1 1", "extended 41 1 2", "extended 33 1 2",  // "th": three
                       // A fresh "t" finds "three" where it is; "tht" would find nothing.
                       "extended 40 1 2", "extended 41 1 2", "extended 33 1 2",
                   }));
}

TEST_F(ListSceneTest, AutoSelectFollowsThePointer) {
    Log("");
    const int32_t row = Row();
    ASSERT_GT(row, 0);
    const int32_t top = 8 + 8 * row + 8;  // the second row of lists
    const std::string y0 = std::to_string(top + row / 2), y1 = std::to_string(top + row + row / 2);
    const Lines log = Log("move 200 " + y0 + "\nmove 200 " + y1 + "\nmove 210 " + y1 + "\nbutton-press left 200 " + y1 +
                          "\nbutton-release left 200 " + y1 + "\n");
    EXPECT_EQ(log, (Lines{"auto 38 1 0", "auto 38 1 1", "auto 34 1 1", "auto 33 1 1"}));
}

// Selected rows in the selection colours, the disabled text in the shadow
// colour, the dotted focus mark inside the current row, icons centred.
TEST_F(ListSceneTest, PictureAtEveryDepth) {
    using Picture = widgettest::PngPixels;
    const auto read = [](const std::string& path) { return widgettest::ReadPngPixels(path, true); };
    // The icon's opaque rows.
    const Picture icon = read(std::string(TKGALLERY_PATH).substr(0, std::string(TKGALLERY_PATH).rfind('/')) +
                              "/main16.png");
    ASSERT_EQ(icon.height, 16);
    int32_t icon_top = -1, icon_bottom = -1;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            if ((icon.at(x, y) & 0xFF) != 0) {
                if (icon_top < 0) icon_top = y;
                icon_bottom = y;
            }

    for (const char* bpp : {"32", "16", "8"}) {
        SCOPED_TRACE(bpp);
        Log(Key("Down"), std::string("--plain --bpp ") + bpp);
        const int32_t row = Row();
        ASSERT_GT(row, 0);
        const Picture screen = read(Path("list.png"));
        ASSERT_EQ(screen.width, 640);
        // Extended: row 0 current and selected, with the focus mark one
        // pixel in: dots of two colours along its top line, the selection
        // colour inside.
        const uint32_t background = screen.at(100, 8 + row + row / 2);  // row 1, unselected
        const uint32_t selection = screen.at(140, 8 + row / 2);
        EXPECT_NE(selection, background);
        std::vector<uint32_t> dots;
        for (int32_t x = 20; x < 28; ++x) dots.push_back(screen.at(8 + x, 9));
        EXPECT_NE(dots[0], dots[1]);
        EXPECT_EQ(dots[0], dots[2]);
        EXPECT_NE(dots[0], selection);
        EXPECT_EQ(screen.at(8 + 20, 8), selection);  // outside the mark
        // Browse: rows of the icon's height plus 4; row 1 selected in the
        // same colours, row 3 disabled.
        const int32_t browse_row = std::max(row - 4, 16) + 4;
        EXPECT_EQ(screen.at(176 + 140, 8 + browse_row + browse_row / 2), selection);
        const auto text_colours = [&](int32_t index) {
            std::vector<uint32_t> colours;
            for (int32_t y = 8 + index * browse_row; y < 8 + (index + 1) * browse_row; ++y)
                for (int32_t x = 176 + 24; x < 176 + 100; ++x)
                    if (screen.at(x, y) != background &&
                        std::find(colours.begin(), colours.end(), screen.at(x, y)) == colours.end())
                        colours.push_back(screen.at(x, y));
            return colours;
        };
        const std::vector<uint32_t> normal = text_colours(2), disabled = text_colours(3);
        ASSERT_EQ(normal.size(), 1u);
        ASSERT_EQ(disabled.size(), 1u);
        EXPECT_NE(normal[0], disabled[0]);
        // The icon of row 0 (unselected) sits (row - 16) / 2 from the top.
        int32_t top = -1, bottom = -1;
        for (int32_t y = 8; y < 8 + browse_row; ++y)
            for (int32_t x = 176 + 3; x < 176 + 19; ++x)
                if (screen.at(x, y) != background) {
                    if (top < 0) top = y;
                    bottom = y;
                }
        EXPECT_EQ(top - 8, (browse_row - 16) / 2 + icon_top);
        EXPECT_EQ(bottom - 8, (browse_row - 16) / 2 + icon_bottom);
    }
}

}  // namespace list_scene_test
