#include "widgets/theme_xp.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/event.h"
#include "toolkit/builtin_pictures.h"
#include "toolkit/clip_region.h"
#include "toolkit/dc_window.h"
#include "toolkit/font.h"
#include "toolkit/image.h"
#include "toolkit/png_image.h"
#include "widget_fixture.h"
#include "widgets/check_button.h"
#include "widgets/header.h"
#include "widgets/label.h"
#include "widgets/mdi_child.h"
#include "widgets/menu_title.h"
#include "widgets/menubar.h"
#include "widgets/progress_bar.h"
#include "widgets/radio_button.h"

namespace theme_xp_test {

class ThemeXPTest : public widgettest::WidgetFixture {};

// The application paints through the skinned theme, and the pictures are
// at hand uncreated, so their pixels can be read.
class ThemeXPDrawingTest : public widgettest::WidgetFixture {
protected:
    void SetUp() override {
        WidgetFixture::SetUp();
        app->getNormalFont()->create();
        auto theme = std::make_unique<FXThemeXP>(app.get());
        theme->createResources();
        App()->useTheme(std::move(theme));
    }
    std::unique_ptr<FXImage> Picture(const char* name) {
        const FXBuiltinPicture* picture = fxbuiltinpicture(name);
        if (!picture) return nullptr;
        return std::make_unique<FXPNGImage>(app.get(), picture->data, picture->size, 0);
    }
    // The layer's blending may leave an opaque pixel one step off in a
    // channel.
    static bool Near(FXColor shown, FXColor colour) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = static_cast<int>((shown >> shift) & 0xFF), b = static_cast<int>((colour >> shift) & 0xFF);
            if (a - b > 1 || b - a > 1) return false;
        }
        return true;
    }
    // Whether the screen at (x, y) shows every opaque pixel of the
    // picture's w x h block at (sx, sy).
    bool Shows(const FXImage& picture, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y) {
        int opaque = 0;
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i) {
                const FXColor colour = picture.getPixel(sx + i, sy + j);
                if ((colour >> 24) != 0xFF) continue;
                ++opaque;
                if (!Near(Pixel(x + i, y + j), colour)) return false;
            }
        return opaque > 0;
    }
    // The first band of square bands the screen shows at (x, y), or -1.
    int BandShown(const FXImage& picture, int32_t x, int32_t y) {
        const int32_t side = picture.getWidth();
        for (int32_t band = 0; band < picture.getHeight() / side; ++band)
            if (Shows(picture, 0, band * side, side, side, x, y)) return band;
        return -1;
    }
};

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

// A mark's band: state 0 normal, 3 disabled, plus 4 when set; a check
// box's mixed state has bands 8 to 11. Around the mark and text the button
// takes its back colour.
TEST_F(ThemeXPDrawingTest, MarksShowTheBandOfTheirState) {
    const std::unique_ptr<FXImage> check = Picture("theme_08_check.png");
    const std::unique_ptr<FXImage> radio = Picture("theme_07_radio.png");
    ASSERT_TRUE(check && radio);
    const struct {
        bool is_check;
        uint8_t state;
        bool enabled;
        int band;
    } cases[] = {
        {true, CHECK_FALSE, true, 0},  {true, CHECK_TRUE, true, 4},   {true, CHECK_MAYBE, true, 8},
        {true, CHECK_TRUE, false, 7},  {true, CHECK_FALSE, false, 3}, {false, CHECK_FALSE, true, 0},
        {false, CHECK_TRUE, true, 4},  {false, CHECK_TRUE, false, 7},
    };
    int32_t y = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.is_check << " " << int(c.state) << " " << c.enabled);
        FXLabel* button = nullptr;
        if (c.is_check) {
            auto* box = Make<FXCheckButton>(Root(), FXWString(u"Wipe"), nullptr, 0, ICON_BEFORE_TEXT | LAYOUT_FIX_X,
                                            40, y, 120, 20);
            box->setCheck(c.state);
            button = box;
        } else {
            auto* dot = Make<FXRadioButton>(Root(), FXWString(u"Wipe"), nullptr, 0, ICON_BEFORE_TEXT, 40, y, 120, 20);
            dot->setCheck(c.state);
            button = dot;
        }
        if (!c.enabled) button->disable();
        Realize(button);
        const FXRect mark = button->getIconRect();
        EXPECT_EQ(BandShown(c.is_check ? *check : *radio, 40 + mark.x, y + mark.y), c.band);
        EXPECT_EQ(Pixel(40 + 115, y + 10), button->getBackColor() & 0xFFFFFF);
        y += 20;
    }
}

// Items take band 0 of the header picture, the pressed item of a button
// header band 2, all of them band 4 while disabled; the rest right of the
// last item takes the other picture. Vertical headers draw themselves.
TEST_F(ThemeXPDrawingTest, HeaderItemsShowTheBandOfTheirState) {
    const std::unique_ptr<FXImage> face = Picture("theme_20_header.png");
    const std::unique_ptr<FXImage> rest = Picture("theme_21_header_rest.png");
    ASSERT_TRUE(face && rest);
    auto* header = Make<FXHeader>(Root(), nullptr, 0, HEADER_BUTTON, 20, 30, 200, 24, 0, 0, 0, 0);
    header->appendItem(FXWString(u"Disk"), nullptr, 60);
    header->appendItem(FXWString(u"Size"), nullptr, 60);
    Realize(header);
    auto corner = [&](int band, int32_t x) { return Shows(*face, 0, band * 18, 2, 2, x, 30); };
    EXPECT_TRUE(corner(0, 20));
    EXPECT_TRUE(corner(0, 80));
    EXPECT_TRUE(Shows(*rest, 0, 0, 2, 2, 140, 30));
    Route(kGrMotion, 110, 40);
    Route(kGrLeftDown, 110, 40);
    RunPending();
    ASSERT_TRUE(header->isItemPressed());
    EXPECT_TRUE(corner(0, 20));
    EXPECT_TRUE(corner(2, 80));
    EXPECT_FALSE(corner(0, 80));
    Route(kGrLeftUp, 110, 40);
    header->disable();
    header->invalidateWhole();
    RunPending();
    EXPECT_TRUE(corner(4, 20));
    EXPECT_TRUE(corner(4, 80));
    EXPECT_FALSE(corner(0, 20));

    auto* column = Make<FXHeader>(Root(), nullptr, 0, HEADER_VERTICAL, 240, 30, 60, 100);
    Realize(column);
    FXDCWindow dc(column);
    EXPECT_FALSE(App()->getTheme()->drawHeader(dc, column));
}

// An open title is outlined and filled in light blue with black text; a
// closed one takes its back colour; a disabled one its back colour too,
// with the text's face in the light blue over a hilite copy.
TEST_F(ThemeXPDrawingTest, MenuTitleFaces) {
    constexpr uint32_t kBorder = 0xC56A31, kFill = 0xEED2C1;
    auto* bar = Make<FXMenubar>(Root(), LAYOUT_FIX_X | LAYOUT_FIX_Y, 20, 20, 200, 24);
    auto* title = new FXMenuTitle(bar, FXWString(u"&File"));
    Realize(bar);
    const int32_t x0 = bar->getX() + title->getX(), y0 = bar->getY() + title->getY();
    const int32_t x1 = x0 + title->getWidth() - 1, y1 = y0 + title->getHeight() - 1;
    ASSERT_GT(title->getWidth(), 20);
    auto count = [&](uint32_t colour) {
        int n = 0;
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) n += Pixel(x, y) == colour;
        return n;
    };
    const uint32_t back = title->getBackColor() & 0xFFFFFF;
    const uint32_t text = title->getTextColor() & 0xFFFFFF;
    ASSERT_NE(back, text);
    EXPECT_EQ(Pixel(x0, y0), back);
    EXPECT_GT(count(text), 5);
    EXPECT_EQ(count(kFill), 0);
    title->setActive(true);
    title->invalidateWhole();
    RunPending();
    EXPECT_EQ(Pixel(x0, y0), kBorder);
    EXPECT_EQ(Pixel(x1, y1), kBorder);
    EXPECT_EQ(Pixel(x0 + 2, y0 + 2), kFill);
    EXPECT_GT(count(0x000000), 5);
    title->setActive(false);
    title->disable();
    title->invalidateWhole();
    RunPending();
    EXPECT_EQ(Pixel(x0, y0), back);
    EXPECT_EQ(count(kBorder), 0);
    EXPECT_GT(count(kFill), 5);
    EXPECT_GT(count(title->getHiliteColor() & 0xFFFFFF), 5);
}

}  // namespace theme_xp_test
