/*
 * Tests the horizontal and vertical separators: default size, colours, the recorded drawing calls
 * by style, and real pixels on the screen. The style bits decide between no line, a single line
 * and a pair of shadow and highlight lines. That choice sets the thickness, which in turn feeds
 * both the default size and the centring of the lines.
 */
#include "widgets/separator.h"

#include <gtest/gtest.h>

#include "widget_fixture.h"

namespace separator_test {

using widgettest::Fg;
using widgettest::RecordingDC;

class SeparatorTest : public widgettest::WidgetFixture {};

TEST_F(SeparatorTest, DefaultSizeCountsTheLineThickness) {
    const struct {
        uint32_t options;
        int32_t thickness;
    } cases[] = {{0, 1}, {0x8000, 2}, {0x10000, 2}, {0x20000, 1}, {0x28000, 2}, {0x1000 | 0x20000, 1}};
    for (const auto& c : cases) {
        // The paddings 1, 2, 3, 4 add up to 3 across and 7 down. Thickness is added only across
        // the line's direction, and a style without a line still counts as 1.
        const int32_t border = fxframeborder(c.options);
        auto* h = Make<FXHorizontalSeparator>(Root(), c.options, 0, 0, 0, 0, 1, 2, 3, 4);
        EXPECT_EQ(h->getDefaultWidth(), 3 + 2 * border) << std::hex << c.options;
        EXPECT_EQ(h->getDefaultHeight(), 7 + 2 * border + c.thickness) << std::hex << c.options;
        auto* v = Make<FXVerticalSeparator>(Root(), c.options, 0, 0, 0, 0, 1, 2, 3, 4);
        EXPECT_EQ(v->getDefaultWidth(), 3 + 2 * border + c.thickness) << std::hex << c.options;
        EXPECT_EQ(v->getDefaultHeight(), 7 + 2 * border) << std::hex << c.options;
    }
}

TEST_F(SeparatorTest, LineStyleTakesTheShadowColour) {
    // Only the plain line style replaces the border colour; a groove keeps the application's.
    EXPECT_EQ(Make<FXHorizontalSeparator>(Root(), 0x20000)->getBorderColor(), app->getShadowColor());
    EXPECT_EQ(Make<FXVerticalSeparator>(Root(), 0x8000)->getBorderColor(), app->getBorderColor());
}

// A separator of 50 x 10 without paddings or border, painted whole.
TEST_F(SeparatorTest, HorizontalLinesByStyle) {
    const std::string hi = Fg(app->getHiliteColor()), sh = Fg(app->getShadowColor());
    const std::string back = Fg(app->getBaseColor());
    const struct {
        uint32_t options;
        std::vector<std::string> calls;
    } cases[] = {
        {0, {back, "fill 0 0 50 10"}},
        {0x8000, {back, "fill 0 0 50 10", sh, "line 0 4 50 4", hi, "line 0 5 50 5"}},
        {0x28000, {back, "fill 0 0 50 10", sh, "line 0 4 50 4", hi, "line 0 5 50 5"}},
        {0x10000, {back, "fill 0 0 50 10", hi, "line 0 4 50 4", sh, "line 0 5 50 5"}},
        {0x20000, {back, "fill 0 0 50 10", sh, "line 0 4 50 4"}},
    };
    // The lines are centred: (10 - 2) / 2 = 4 for a pair, so rows 4 and 5, and (10 - 1) / 2 = 4
    // for one line. With both 0x8000 and 0x20000 set, the groove is drawn.
    for (const auto& c : cases) {
        auto* separator = Make<FXHorizontalSeparator>(Root(), c.options, 0, 0, 50, 10);
        RecordingDC dc(app.get());
        separator->draw(dc, FXRect{0, 0, 50, 10});
        EXPECT_EQ(dc.calls, c.calls) << std::hex << c.options;
    }
}

TEST_F(SeparatorTest, PaddedVerticalGrooveInsideASunkenFrame) {
    auto* separator = Make<FXVerticalSeparator>(Root(), 0x8000 | 0x1000, 0, 0, 11, 40, 2, 1, 3, 4);
    RecordingDC dc(app.get());
    separator->draw(dc, FXRect{1, 2, 3, 4});
    // x = 2 + 1 + (11 - 3 - 2 - 2) / 2; the lines end at 40 - 7 - 2.
    ASSERT_EQ(dc.calls.size(), 2u + 6u + 4u);
    EXPECT_EQ(dc.calls[1], "fill 1 2 3 4");
    // Two background calls and six for the frame come first, so each line's colour is at 8 and 10
    // and the lines at 9 and 11.
    EXPECT_EQ(dc.calls[9], "line 5 4 5 31");
    EXPECT_EQ(dc.calls[11], "line 6 4 6 31");
}

TEST_F(SeparatorTest, WindowlessSeparatorLeavesTheBackground) {
    auto* separator = Make<FXHorizontalSeparator>(Root(), 0x20000, 0, 0, 20, 5);
    separator->makeWindowless();
    RecordingDC dc(app.get());
    separator->draw(dc, FXRect{0, 0, 20, 5});
    // No background fill comes first here, and the line is at (5 - 1) / 2 = 2.
    EXPECT_EQ(dc.calls, (std::vector<std::string>{Fg(app->getShadowColor()), "line 0 2 20 2"}));
}

TEST_F(SeparatorTest, GrooveOnTheScreen) {
    auto* separator = Make<FXHorizontalSeparator>(Root(), 0x8000, 20, 20, 60, 6, 2, 2, 0, 0);
    Realize(separator);
    // The groove starts at x = 20 + 2 for the padding and y = 20 + (6 - 2) / 2. The mask leaves
    // the top byte of the colour out of the comparison.
    EXPECT_EQ(Pixel(22, 22), app->getShadowColor() & 0xFFFFFF);
    EXPECT_EQ(Pixel(22, 23), app->getHiliteColor() & 0xFFFFFF);
    EXPECT_EQ(Pixel(21, 22), app->getBaseColor() & 0xFFFFFF);
}

}  // namespace separator_test
