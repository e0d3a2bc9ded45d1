#include "widgets/theme_xp.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "toolkit/clip_region.h"
#include "toolkit/dc_window.h"
#include "toolkit/image.h"
#include "widget_fixture.h"
#include "widgets/label.h"
#include "widgets/mdi_child.h"
#include "widgets/progress_bar.h"

namespace theme_xp_test {

class ThemeXPTest : public widgettest::WidgetFixture {};

TEST_F(ThemeXPTest, ThemesShareOnePictureTable) {
    auto first = std::make_unique<FXThemeXP>(app.get());
    auto second = std::make_unique<FXThemeXP>(app.get());
    EXPECT_EQ(FXThemeXP::users(), 2);
    FXImage* close = FXThemeXP::picture(FXThemeXP::PIC_CLOSE);
    ASSERT_NE(close, nullptr);
    first.reset();
    EXPECT_EQ(FXThemeXP::users(), 1);
    EXPECT_EQ(FXThemeXP::picture(FXThemeXP::PIC_CLOSE), close);
    int32_t size = 0;
    EXPECT_TRUE(second->getScrollbarSize(size));
    EXPECT_EQ(size, 17);
    EXPECT_TRUE(second->getCheckSize(size, 1));
    EXPECT_EQ(size, 16);
    // Every picture of the table is there at its size; index 31 is the last.
    EXPECT_EQ(close->getWidth(), 21);
    EXPECT_EQ(close->getHeight(), 168);
    ASSERT_NE(FXThemeXP::picture(FXThemeXP::PIC_HEAD), nullptr);
    EXPECT_EQ(FXThemeXP::picture(FXThemeXP::PIC_HEAD)->getHeight(), 105);
    EXPECT_EQ(FXThemeXP::picture(FXThemeXP::PIC_COUNT), nullptr);
    ASSERT_NE(FXThemeXP::smallRestorePicture(), nullptr);
    EXPECT_EQ(FXThemeXP::smallRestorePicture()->getWidth(), 13);
    second.reset();
    EXPECT_EQ(FXThemeXP::users(), 0);
    EXPECT_EQ(FXThemeXP::picture(FXThemeXP::PIC_CLOSE), nullptr);
}

TEST_F(ThemeXPTest, DefaultColours) {
    FXThemeXP theme(app.get());
    const struct {
        int32_t index;
        bool answer;
        FXColor colour;  // what the colour holds afterwards
    } cases[] = {
        {0, true, 0xFFE6F6F8}, {1, true, 0xFF743C00}, {2, true, 0xFFFFFFFF}, {8, true, 0xFFB99D7F},
        {3, true, 0x12345678}, {5, true, 0x12345678}, {7, true, 0x12345678}, {9, false, 0x12345678},
        {-1, false, 0x12345678},
    };
    for (const auto& c : cases) {
        FXColor colour = 0x12345678;
        EXPECT_EQ(theme.getDefaultColor(colour, c.index), c.answer) << c.index;
        EXPECT_EQ(colour, c.colour) << c.index;
    }
}

TEST_F(ThemeXPTest, TitledWindowsHaveRoundedTopCorners) {
    FXThemeXP theme(app.get());
    auto* titled = Make<FXWindow>(Root(), DECOR_TITLE, 0, 0, 100, 40);
    FXClipRegion shape;
    ASSERT_TRUE(theme.getWindowShape(titled, shape));
    std::vector<int> rows;
    for (int32_t y = 0; y < 7; ++y) {
        int n = 0;
        for (int32_t x = -2; x < 102; ++x) n += shape.contains(x, y);
        rows.push_back(n);
    }
    EXPECT_EQ(rows, (std::vector<int>{90, 94, 96, 98, 98, 100, 100}));
    EXPECT_FALSE(shape.contains(0, 0));
    EXPECT_TRUE(shape.contains(5, 0));
    EXPECT_TRUE(shape.contains(99, 39));
    // A maximised or small-titled window keeps its own square shape.
    auto* square = Make<FXWindow>(Root(), DECOR_TITLE | MDI_MAXIMIZED, 0, 0, 100, 40);
    ASSERT_TRUE(theme.getWindowShape(square, shape));
    EXPECT_TRUE(shape.contains(0, 0));
    int32_t height = 0;
    EXPECT_TRUE(theme.getTitleHeight(titled, height));
    EXPECT_EQ(height, 29);
    auto* bare = Make<FXWindow>(Root(), DECOR_BORDER, 0, 0, 100, 40);
    EXPECT_TRUE(theme.getTitleHeight(bare, height));
    EXPECT_EQ(height, 2);
    EXPECT_TRUE(theme.getBorderWidth(bare, height));
    EXPECT_EQ(height, 5);
}

TEST_F(ThemeXPTest, ProgressChunksAndTheirRepaint) {
    FXThemeXP theme(app.get());
    auto* bar = Make<FXProgressBar>(Root(), nullptr, 0, 0, 0, 0, 50, 20);
    bar->setProgress(50);
    EXPECT_EQ(FXThemeXP::progressChunks(bar), 2);  // inner width 42: 4 places
    bar->setProgress(100);
    EXPECT_EQ(FXThemeXP::progressChunks(bar), 4);
    bar->setTotal(0);
    EXPECT_EQ(FXThemeXP::progressChunks(bar), 4);  // no total counts as done
    EXPECT_TRUE(theme.progressChanged(bar, 0, 0));
    auto* narrow = Make<FXProgressBar>(Root(), nullptr, 0, 0, 0, 0, 15, 20);
    EXPECT_EQ(FXThemeXP::progressChunks(narrow), 0);
    EXPECT_TRUE(theme.progressChanged(narrow, 100, 0));
}

TEST_F(ThemeXPTest, WindowMenuButtonWithoutIconIsLeftToTheButton) {
    FXThemeXP theme(app.get());
    auto* label = Make<FXLabel>(Root(), FXWString(u"x"), nullptr, 0, 0, 0, 30, 20);
    Realize(label);
    FXDCWindow dc(label);
    EXPECT_FALSE(theme.drawWindowMenuButton(dc, label));
    EXPECT_FALSE(theme.drawGroove(dc, 0, 0, 10, 10));
    EXPECT_TRUE(theme.wantsHoverRepaint(nullptr));
}

}  // namespace theme_xp_test
