/*
 * Checks a frame's border and padding arithmetic, what its setters cost, the exact drawing calls
 * of its border painters and the fields it saves. Painting is mostly judged on a recording context
 * that keeps each call as a string, so the order of colours and fills is tested too; one test
 * reads real pixels instead. Setters are judged by counting recalcs and draws, with queued work
 * run before the counts are read.
 */
#include "widgets/frame.h"

#include <gtest/gtest.h>

#include <cstring>

#include "toolkit/stream.h"
#include "widget_fixture.h"

namespace frame_test {

using widgettest::Fg;
using widgettest::RecordingDC;

// Counts recalcs and draws, so a test sees what a setter asked for.
class CountingFrame : public FXFrame {
public:
    using FXFrame::FXFrame;
    void recalc() override {
        ++recalcs;
        FXFrame::recalc();
    }
    void draw(FXDC& dc, const FXRect& rect) override {
        ++draws;
        FXFrame::draw(dc, rect);
    }
    // Realizing the frame already draws it, so tests set both counts back to zero before the step
    // they measure.
    int recalcs = 0;
    int draws = 0;
};

class GrooveTheme : public FXTheme {
public:
    bool drawGroove(FXDC&, int32_t, int32_t, int32_t, int32_t) override {
        ++grooves;
        // Answering true tells the frame that the groove has been drawn, so it draws none of its
        // own.
        return true;
    }
    int grooves = 0;
};

class FrameTest : public widgettest::WidgetFixture {
protected:
    FXFrame* Frame(uint32_t options) { return Make<FXFrame>(Root(), options, 0, 0, 60, 40); }
};

TEST_F(FrameTest, BorderWidthFollowsStyle) {
    const struct {
        uint32_t style;
        int32_t border;
    } cases[] = {{0, 0}, {0x1000, 1}, {0x2000, 1}, {0x3000, 1}, {0x4000, 2}, {0x5000, 2}, {0x6000, 2}, {0x7000, 2}};
    for (const auto& c : cases) {
        // The paddings are left 3, right 4, top 5 and bottom 6, hence the 7 and 11 below, with the
        // border added on both sides: style 0x4000 gives 7 + 4 = 11 by 11 + 4 = 15. The extra
        // 0x400 is no part of the style and must not show up in getFrameStyle.
        FXFrame* frame = Make<FXFrame>(Root(), c.style | 0x400, 0, 0, 10, 10, 3, 4, 5, 6);
        EXPECT_EQ(frame->getBorderWidth(), c.border) << std::hex << c.style;
        EXPECT_EQ(frame->getDefaultWidth(), 7 + 2 * c.border) << std::hex << c.style;
        EXPECT_EQ(frame->getDefaultHeight(), 11 + 2 * c.border) << std::hex << c.style;
        EXPECT_EQ(frame->getFrameStyle(), c.style);
        EXPECT_TRUE(frame->shown());
    }
}

TEST_F(FrameTest, ColoursComeFromTheApplication) {
    FXFrame* frame = Frame(0x1000);
    EXPECT_EQ(frame->getBaseColor(), app->getBaseColor());
    EXPECT_EQ(frame->getBackColor(), app->getBaseColor());
    EXPECT_EQ(frame->getHiliteColor(), app->getHiliteColor());
    EXPECT_EQ(frame->getShadowColor(), app->getShadowColor());
    EXPECT_EQ(frame->getBorderColor(), app->getBorderColor());
}

TEST_F(FrameTest, SetFrameStyleRepaintsAndRecalcsOnlyWhatChanged) {
    auto* frame = Make<CountingFrame>(Root(), 0x1000, 10, 10, 60, 40);
    Realize(frame);
    // Shows that the counter works, since the checks for zero draws below would otherwise prove
    // nothing.
    ASSERT_GT(frame->draws, 0);

    frame->recalcs = frame->draws = 0;
    frame->setFrameStyle(0x1000);  // the current style
    RunPending();
    EXPECT_EQ(frame->draws, 0);
    EXPECT_EQ(frame->recalcs, 0);

    // Both styles have a border of 1, so the look changes but the size does not: a repaint without
    // a recalc.
    frame->setFrameStyle(0x2000);  // another of width 1
    RunPending();
    EXPECT_GT(frame->draws, 0);
    EXPECT_EQ(frame->recalcs, 0);
    EXPECT_EQ(frame->getBorderWidth(), 1);

    frame->recalcs = frame->draws = 0;
    // The border grows from 1 to 2, which changes the default size, so one recalc comes with the
    // repaint.
    frame->setFrameStyle(0x7000);  // width 2
    RunPending();
    EXPECT_GT(frame->draws, 0);
    EXPECT_EQ(frame->recalcs, 1);
    EXPECT_EQ(frame->getBorderWidth(), 2);
}

TEST_F(FrameTest, SettersRepaintOnlyOnChange) {
    auto* frame = Make<CountingFrame>(Root(), 0x1000, 10, 10, 60, 40);
    Realize(frame);
    frame->recalcs = frame->draws = 0;
    // Giving a setter the value it already has must cost neither a repaint nor a recalc.
    frame->setShadowColor(frame->getShadowColor());
    frame->setPadLeft(frame->getPadLeft());
    RunPending();
    EXPECT_EQ(frame->draws, 0);
    EXPECT_EQ(frame->recalcs, 0);
    frame->setPadTop(7);
    RunPending();
    EXPECT_EQ(frame->getPadTop(), 7);
    EXPECT_EQ(frame->recalcs, 1);
    EXPECT_GT(frame->draws, 0);
}

// Each painter over (2, 3, 10, 8), in the order the fills must come.
TEST_F(FrameTest, PaintersDrawTheirLinesInOrder) {
    FXFrame* frame = Frame(0);
    frame->setBaseColor(0xFF111111);
    frame->setHiliteColor(0xFF222222);
    frame->setShadowColor(0xFF333333);
    frame->setBorderColor(0xFF444444);
    // The recorder writes colours without their alpha byte, so 0xFF111111 is recorded as 111111.
    const std::string base = "fg 111111", hi = "fg 222222", sh = "fg 333333", bd = "fg 444444";
    using Painter = void (FXFrame::*)(FXDC&, int32_t, int32_t, int32_t, int32_t);
    // The area's last column is 2 + 10 - 1 = 11 and its last row 3 + 8 - 1 = 10. Order matters
    // where fills overlap: the raised painter draws its shadow first, so the highlight wins the
    // corner pixels (11, 3) and (2, 10). The plain border passes 9 by 7, one less each way,
    // because an outlined rectangle also covers its end column and row.
    const struct {
        const char* name;
        Painter painter;
        std::vector<std::string> calls;
    } cases[] = {
        {"border", &FXFrame::drawBorderRectangle, {bd, "rect 2 3 9 7"}},
        {"raised", &FXFrame::drawRaisedRectangle, {sh, "fill 2 10 10 1", "fill 11 3 1 8", hi, "fill 2 3 10 1", "fill 2 3 1 8"}},
        {"sunken", &FXFrame::drawSunkenRectangle, {sh, "fill 2 3 10 1", "fill 2 3 1 8", hi, "fill 2 10 10 1", "fill 11 3 1 8"}},
        {"ridge", &FXFrame::drawRidgeRectangle,
         {hi, "fill 2 3 10 1", "fill 2 3 1 8", "fill 3 9 8 1", "fill 10 4 1 6", sh, "fill 3 4 7 1", "fill 3 4 1 5",
          "fill 2 10 10 1", "fill 11 3 1 8"}},
        {"groove", &FXFrame::drawGrooveRectangle,
         {sh, "fill 2 3 10 1", "fill 2 3 1 8", "fill 3 9 8 1", "fill 10 4 1 6", hi, "fill 3 4 8 1", "fill 3 4 1 6",
          "fill 3 10 9 1", "fill 11 4 1 7"}},
        {"double raised", &FXFrame::drawDoubleRaisedRectangle,
         {hi, "fill 2 3 9 1", "fill 2 3 1 7", base, "fill 3 4 8 1", "fill 3 4 1 6", sh, "fill 3 9 8 1",
          "fill 10 4 1 7", bd, "fill 2 10 10 1", "fill 11 3 1 8"}},
        {"double sunken", &FXFrame::drawDoubleSunkenRectangle,
         {sh, "fill 2 3 9 1", "fill 2 3 1 7", bd, "fill 3 4 7 1", "fill 3 4 1 5", hi, "fill 2 10 10 1",
          "fill 11 3 1 8", base, "fill 3 9 8 1", "fill 10 4 1 6"}},
        {"focus", &FXFrame::drawFocusRectangle, {bd, "stipple 2 3 10 8"}},
    };
    for (const auto& c : cases) {
        // A new recorder for each painter, so that the calls start out empty.
        RecordingDC dc(app.get());
        (frame->*c.painter)(dc, 2, 3, 10, 8);
        EXPECT_EQ(dc.calls, c.calls) << c.name;
    }
}

TEST_F(FrameTest, GrooveYieldsToTheThemeRidgeDoesNot) {
    auto theme = std::make_unique<GrooveTheme>();
    // Taken before the move, which leaves the unique_ptr empty; the count is read through this
    // pointer afterwards.
    GrooveTheme* hooks = theme.get();
    App()->useTheme(std::move(theme));
    FXFrame* frame = Frame(0x4000);
    RecordingDC groove(app.get());
    frame->drawFrame(groove, 0, 0, 60, 40);
    EXPECT_TRUE(groove.calls.empty());
    EXPECT_EQ(hooks->grooves, 1);

    frame->setFrameStyle(0x7000);
    RecordingDC ridge(app.get());
    frame->drawFrame(ridge, 0, 0, 60, 40);
    // The ridge's two colours and eight fills, as in the painter table. The theme's count stays at
    // 1, so it was not asked again.
    EXPECT_EQ(ridge.calls.size(), 10u);
    EXPECT_EQ(hooks->grooves, 1);
}

TEST_F(FrameTest, DrawFillsInsideTheBorderThenFrames) {
    FXFrame* frame = Frame(0x5000);
    RecordingDC dc(app.get());
    // Although one pixel is asked for, the fill covers the whole inside of the border: 60 - 4 by
    // 40 - 4, starting at (2, 2).
    frame->draw(dc, FXRect{5, 5, 1, 1});
    ASSERT_GE(dc.calls.size(), 2u);
    EXPECT_EQ(dc.calls[0], Fg(frame->getBackColor()));
    EXPECT_EQ(dc.calls[1], "fill 2 2 56 36");
    // The background's colour and fill, then the double border's four colours with two fills each.
    EXPECT_EQ(dc.calls.size(), 2u + 12u);
    RecordingDC none(app.get());
    Frame(0)->draw(none, FXRect{0, 0, 60, 40});
    EXPECT_EQ(none.calls, (std::vector<std::string>{Fg(app->getBaseColor()), "fill 0 0 60 40"}));
}

TEST_F(FrameTest, SunkenFrameOnTheScreen) {
    FXFrame* frame = Make<FXFrame>(Root(), 0x1000, 10, 10, 60, 40);
    Realize(frame);
    // The frame covers x 10 to 69 and y 10 to 49. Pixels are compared without alpha, hence the
    // masks.
    EXPECT_EQ(Pixel(10, 10), app->getShadowColor() & 0xFFFFFF);
    EXPECT_EQ(Pixel(68, 10), app->getShadowColor() & 0xFFFFFF);
    EXPECT_EQ(Pixel(69, 10), app->getHiliteColor() & 0xFFFFFF);  // the right edge paints over the top
    EXPECT_EQ(Pixel(69, 49), app->getHiliteColor() & 0xFFFFFF);
    EXPECT_EQ(Pixel(10, 49), app->getHiliteColor() & 0xFFFFFF);
    EXPECT_EQ(Pixel(30, 30), app->getBaseColor() & 0xFFFFFF);
}

TEST_F(FrameTest, StreamAppendsItsNineFields) {
    FXFrame* frame = Make<FXFrame>(Root(), 0x6000, 0, 0, 10, 10, 1, 2, 3, 4);
    frame->setHiliteColor(0xFF010203);
    FXMemoryStream window_part, whole;
    ASSERT_TRUE(window_part.open(STREAM_SAVE));
    ASSERT_TRUE(whole.open(STREAM_SAVE));
    // The qualified call skips the frame's override and writes just the window's part, whose
    // length tells where the frame's own fields start in the whole stream.
    frame->FXWindow::save(window_part);
    frame->save(whole);
    const uint64_t start = window_part.getPosition();
    // Nine fields of 4 bytes each.
    ASSERT_EQ(whole.getPosition(), start + 36);
    int32_t fields[9];
    std::memcpy(fields, whole.data() + start, sizeof fields);
    EXPECT_EQ(static_cast<uint32_t>(fields[0]), frame->getBaseColor());
    EXPECT_EQ(static_cast<uint32_t>(fields[1]), 0xFF010203u);
    // The constructor took left 1, right 2, top 3 and bottom 4, but the stream puts top and bottom
    // first, so the order is 3, 4, 1, 2. The last field is the border of 2 that style 0x6000
    // gives.
    EXPECT_EQ(fields[4], 3);  // top, bottom, left, right, border
    EXPECT_EQ(fields[5], 4);
    EXPECT_EQ(fields[6], 1);
    EXPECT_EQ(fields[7], 2);
    EXPECT_EQ(fields[8], 2);
}

}  // namespace frame_test
