// viewgallery's header and list view scenes run in a folder of the test's
// own, judged by the window dump and by the picture's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>

#include "temp_dir.h"
#include "toolkit/colors.h"
#include "widgets/gallery_run.h"

namespace list_gallery_test {

// Where the scenes stand, and the list view's columns after sharing its
// 400 pixels: 170, 70, 80 and 80.
constexpr int kAt = 10;
constexpr int kViewWidth = 400;
constexpr int kBounds[] = {kAt, kAt + 170, kAt + 240, kAt + 320, kAt + kViewWidth};
constexpr int kInset = 4;

class ListGalleryTest : public ::testing::Test {
protected:
    std::string Run(const std::string& arguments, const std::string& events = "") {
        std::ofstream(dir_.file("events")) << events;
        const std::string command = "cd " + wipertest::shell_quote(dir_.path()) + " && " VIEWGALLERY_PATH
                                    " --size 640x480 --out shot.png --events events --settings settings.ini " +
                                    arguments + " 2>/dev/null";
        std::string output;
        const int status = wipertest::run_captured(command, &output);
        return status == 0 ? output : "exit " + std::to_string(status) + "\n" + output;
    }
    widgettest::PngPixels Shot() { return widgettest::ReadPngPixels(dir_.file("shot.png")); }

    wipertest::TempDir dir_;
};

TEST_F(ListGalleryTest, TheHeaderMenuOffersTheColumnsNotLeftOut) {
    const std::string dump =
        Run("--bpp 32 --scene header --dump", "button-press right 50 20\nbutton-release right 50 20\n");
    const std::vector<windowdump::DumpedWindow> windows = windowdump::ReadWindowDump(dump);
    const auto pane = std::find_if(windows.begin(), windows.end(),
                                   [](const windowdump::DumpedWindow& window) { return window.name == "FXMenuPane"; });
    ASSERT_NE(pane, windows.end()) << dump;
    EXPECT_EQ(pane->x, 50) << dump;
    EXPECT_EQ(pane->y, 20) << dump;
    // Name, Size (hidden), Type (fixed) and Label; Created is not offered.
    std::set<int64_t> offered;
    for (auto window = pane; window != windows.end(); ++window) offered.insert(window->selector);
    for (const int64_t selector : {62, 63, 64, 66}) EXPECT_EQ(offered.count(selector), 1u) << selector << "\n" << dump;
    EXPECT_EQ(offered.count(65), 0u) << dump;
}

TEST_F(ListGalleryTest, TheListViewSceneDrawsRowsAndCells) {
    for (const char* bpp : {"16", "32"}) {
        SCOPED_TRACE(std::string("bpp ") + bpp);
        const std::string dump = Run(std::string("--bpp ") + bpp + " --scene listview --dump");
        const widgettest::Placed list = widgettest::FirstShown(dump, "FXQList");
        ASSERT_GT(list.w, 0) << dump;
        const int top = list.y;
        const widgettest::PngPixels shot = Shot();
        ASSERT_EQ(shot.width, 640);
        // Rows by their left edge: own colours, disabled, selected, two plain.
        int row_height = 0;
        while (row_height < 200 && shot.at(kAt + 1, top + row_height) == shot.at(kAt + 1, top)) ++row_height;
        ASSERT_GT(row_height, 10);
        auto row_top = [&](int row) { return top + row * row_height; };
        auto background = [&](int row) { return shot.at(kAt, row_top(row) + row_height / 2); };
        const uint32_t own = background(0);
        const uint32_t plain = background(3);
        const uint32_t selected = background(2);
        EXPECT_NE(own, plain);
        EXPECT_NE(selected, plain);
        EXPECT_EQ(background(1), plain);
        EXPECT_EQ(background(4), plain);
        // The selection runs from edge to edge, past the column bounds.
        for (int x : {kAt, kAt + 169, kAt + 170, kAt + 239, kAt + kViewWidth - 1})
            EXPECT_EQ(shot.at(x, row_top(2) + row_height / 2), selected) << x;

        // Each cell stays 4 pixels inside its column.
        for (int row = 0; row < 5; ++row) {
            const uint32_t back = background(row);
            for (int bound : kBounds) {
                for (int x = std::max(bound - kInset, kAt + 2); x < std::min(bound + kInset, kAt + kViewWidth - 2);
                     ++x)
                    for (int y = row_top(row) + 2; y < row_top(row) + row_height - 2; ++y)
                        ASSERT_EQ(shot.at(x, y), back) << "row " << row << " at " << x << "," << y;
            }
        }
        // The text of the disabled row in one colour, not the plain rows'.
        auto text_colours = [&](int row) {
            std::set<uint32_t> colours;
            for (int x = kBounds[0] + kInset; x < kBounds[1] - kInset; ++x)
                for (int y = row_top(row); y < row_top(row) + row_height; ++y)
                    if (shot.at(x, y) != background(row)) colours.insert(shot.at(x, y));
            return colours;
        };
        const std::set<uint32_t> disabled = text_colours(1);
        const std::set<uint32_t> normal = text_colours(3);
        ASSERT_EQ(disabled.size(), 1u);
        ASSERT_EQ(normal.size(), 1u);
        EXPECT_NE(*disabled.begin(), *normal.begin());
        if (std::string(bpp) == "32") {
            const FXColor back = 0xFF000000 | ((plain & 0xFF) << 16) | (plain & 0xFF00) | ((plain >> 16) & 0xFF);
            const FXColor shadow = fxshadowcolor(back);
            const uint32_t expected = ((shadow & 0xFF) << 16) | (shadow & 0xFF00) | ((shadow >> 16) & 0xFF);
            EXPECT_EQ(*disabled.begin(), expected);
        }
        // The focus rectangle: a dotted line along the top of the focused row
        // only.
        auto distinct = [&](int y) {
            std::set<uint32_t> colours;
            for (int x = kAt + 2; x < kAt + 20; ++x) colours.insert(shot.at(x, y));
            return colours.size();
        };
        EXPECT_EQ(distinct(row_top(2) + 1), 2u);
        EXPECT_EQ(distinct(row_top(3) + 1), 1u);
        // The cut cell ends in dots before its column's inset.
        EXPECT_FALSE(text_colours(4).empty());
    }
}

}  // namespace list_gallery_test
