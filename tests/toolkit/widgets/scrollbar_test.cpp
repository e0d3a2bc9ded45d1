/*
 * Tests the scrollbar's arithmetic, mouse and wheel handling, integer commands, drawing and saved
 * form, and ends with the small corner widget. Most cases set range, then page, then position,
 * because each setting is limited by the ones before it. Input goes in through the fixture's
 * helpers, and time is advanced by hand with Tick or RunWheel, so repeats and smooth scrolling can
 * be checked to the millisecond. A Recorder collects the messages sent to the target: SEL_CHANGED
 * for steps along the way and SEL_COMMAND for the end of an interaction. Drawing is compared as
 * text calls gathered by a RecordingDC.
 */
#include "widgets/scrollbar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/stream.h"
#include "scrollbar_fixture.h"

namespace scrollbar_test {

using toolkittest::Received;
using toolkittest::Recorder;
using widgettest::Fg;
using widgettest::RecordingDC;

// The position travels in the message's data pointer itself, so the pointer is turned back into a
// number and must not be dereferenced.
int32_t Value(const Received& got) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(got.data)); }

// The positions a recorder was told, by message type.
std::vector<int32_t> Values(const Recorder& target, uint32_t type) {
    std::vector<int32_t> values;
    // Arrival order is kept, so tests can compare whole sequences and not just the last value.
    for (const Received& got : target.received)
        if (got.type == type) values.push_back(Value(got));
    return values;
}

// A theme that answers both scrollbar questions itself: it sets a thickness of 20 and takes over
// the drawing, noting what it was asked to draw.
class ThickTheme : public FXTheme {
public:
    bool getScrollbarSize(int32_t& size) override {
        // 20 differs from the 15 expected without this theme, so a size that ignored the theme
        // would show up in the tests.
        size = 20;
        return true;
    }
    bool drawScrollbar(FXDC&, FXWindow*, uint32_t pressed, int32_t size, int32_t pos) override {
        // Returning true after this tells the bar that the face is drawn;
        // ThemeDrawsTheBarWhenItWants then expects no drawing calls from the bar itself.
        seen.push_back({pressed, size, pos});
        return true;
    }
    struct Call {
        uint32_t pressed;
        int32_t size;
        int32_t pos;
    };
    std::vector<Call> seen;
};

class ScrollbarTest : public widgettest::ScrollbarFixture {};

TEST_F(ScrollbarTest, RangePageLineAndThumb) {
    // A vertical bar 130 high: a travel of 100 pixels between its arrows.
    FXScrollbar* bar = Make<FXScrollbar>(Root(), nullptr, 0, SCROLLBAR_VERTICAL, 0, 0, 15, 130);
    // These are the values of a fresh bar. With a range of 100 and a page of 1 the highest
    // position is 99, which other tests rely on when they set a position without a range.
    EXPECT_EQ(bar->getRange(), 100);
    EXPECT_EQ(bar->getPage(), 1);
    EXPECT_EQ(bar->getLine(), 1);

    // A range of 0 is raised to 1, so the range stays usable as a divisor.
    bar->setRange(0);
    EXPECT_EQ(bar->getRange(), 1);
    bar->setRange(100);
    bar->setPosition(50);
    // The page is limited to the range, here 100. The highest position is range minus page, now 0,
    // so the position of 50 is pulled down as well.
    bar->setPage(500);
    EXPECT_EQ(bar->getPage(), 100);
    EXPECT_EQ(bar->getPosition(), 0);
    bar->setLine(0);
    EXPECT_EQ(bar->getLine(), 1);

    const struct {
        int32_t range, page, position;
        int32_t thumb_size, thumb_pos;
    } cases[] = {
        {1000, 100, 0, 10, 15},
        {1000, 100, 900, 10, 105},    // at the end the thumb touches the far arrow
        {1000, 100, 450, 10, 60},
        {100000, 100, 0, 8, 15},      // the minimum thumb
        {2000000000, 1000000000, 0, 50, 15},  // page times travel needs 64 bits
        {2000000000, 1000000000, 1000000000, 50, 65},
        {100, 100, 0, 100, 15},
    };
    // Thumb size is page * travel / range with a minimum of 8, and its offset is position *
    // (travel - size) / (range - page) after the 15-pixel arrow. For 1000, 100, 450: size 100 *
    // 100 / 1000 = 10, offset 450 * 90 / 900 = 45, so the thumb is at 60. In the last case range
    // minus page is 0, and the thumb fills the travel from 15.
    for (const auto& c : cases) {
        bar->setRange(c.range);
        bar->setPage(c.page);
        bar->setPosition(c.position);
        EXPECT_EQ(bar->getThumbSize(), c.thumb_size) << c.range << " " << c.page;
        EXPECT_EQ(bar->getThumbPos(), c.thumb_pos) << c.range << " " << c.position;
    }
}

TEST_F(ScrollbarTest, ShrinkingTheRangeLimitsThePosition) {
    FXScrollbar* bar = Make<FXScrollbar>(Root(), nullptr, 0, SCROLLBAR_VERTICAL, 0, 0, 15, 130);
    bar->setRange(1000);
    bar->setPage(100);
    bar->setPosition(800);
    // The highest position becomes 500 - 100 = 400, so 800 is cut to 400. The thumb is now 100 *
    // 100 / 500 = 20 long, which leaves 80 pixels to move in, all of them used.
    bar->setRange(500);  // the page stays 100
    EXPECT_EQ(bar->getPage(), 100);
    EXPECT_EQ(bar->getPosition(), 400);
    EXPECT_EQ(bar->getThumbPos(), 15 + 80);
}

TEST_F(ScrollbarTest, DefaultSizeFollowsTheThemesThickness) {
    FXScrollbar* vertical = Make<FXScrollbar>(Root());
    FXScrollbar* horizontal = Make<FXScrollbar>(Root(), nullptr, 0, SCROLLBAR_HORIZONTAL);
    EXPECT_EQ(vertical->getDefaultWidth(), 15);
    // 38 is two 15-pixel arrows plus the 8-pixel minimum thumb; with the theme's thickness of 20
    // the same sum gives 48.
    EXPECT_EQ(vertical->getDefaultHeight(), 38);
    EXPECT_EQ(horizontal->getDefaultWidth(), 38);
    EXPECT_EQ(horizontal->getDefaultHeight(), 15);
    // The bars already exist here, so the default sizes must be worked out from the current theme
    // when asked for, not kept from construction.
    App()->useTheme(std::make_unique<ThickTheme>());
    EXPECT_EQ(vertical->getDefaultWidth(), 20);
    EXPECT_EQ(vertical->getDefaultHeight(), 48);
    EXPECT_EQ(horizontal->getScrollbarStyle(), SCROLLBAR_HORIZONTAL);
}

TEST_F(ScrollbarTest, HeldArrowRepeatsOnTheToolkitClock) {
    // The second argument is what the recorder answers to messages. With 0 the bar goes on to
    // handle the press itself; with 1 the press counts as taken, as
    // TargetThatTakesThePressKeepsTheBarStill shows.
    Recorder target(app.get(), 0);
    FXScrollbar* bar = Bar(SCROLLBAR_HORIZONTAL, 200, 15, &target);
    bar->setRange(100);
    bar->setPage(10);
    bar->setLine(5);
    // 12 is not a multiple of the line of 5, so the steps run 7, 2 and then -3, which is limited
    // to 0.
    bar->setPosition(12);
    At(kGrLeftDown, 3, 7);  // the left arrow
    EXPECT_EQ(bar->getPosition(), 7);
    EXPECT_EQ(bar->getMode(), FXScrollbar::MODE_DEC_LINE);
    Tick(599);
    EXPECT_EQ(bar->getPosition(), 7);  // the scroll delay is 600 ms
    Tick(1);
    EXPECT_EQ(bar->getPosition(), 2);
    Tick(79);
    EXPECT_EQ(bar->getPosition(), 2);  // then every 80 ms
    Tick(1);
    EXPECT_EQ(bar->getPosition(), 0);
    EXPECT_FALSE(app->hasTimers());  // stopped at 0
    EXPECT_EQ(Values(target, SEL_CHANGED), (std::vector<int32_t>{7, 2, 0}));
    At(kGrLeftUp, 3, 7);
    // The command comes once, at the release, and carries the final position; the repeats before
    // it sent SEL_CHANGED only.
    EXPECT_EQ(Values(target, SEL_COMMAND), (std::vector<int32_t>{0}));
    EXPECT_EQ(bar->getMode(), FXScrollbar::MODE_NONE);
    EXPECT_FALSE(bar->grabbed());
}

TEST_F(ScrollbarTest, TroughPagesAndFarArrowLines) {
    Recorder target(app.get(), 0);
    FXScrollbar* bar = Bar(SCROLLBAR_HORIZONTAL, 200, 15, &target);
    bar->setRange(100);
    bar->setPage(10);
    bar->setLine(3);
    bar->setPosition(50);
    // Travel is 200 - 30 = 170, so the thumb is 10 * 170 / 100 = 17 long and starts at 15 + 50 *
    // 153 / 90 = 100. The x values in the table are valid only for position 50.
    const int32_t thumb = bar->getThumbPos();
    const struct {
        bool right;
        int32_t x;
        int32_t position;
        uint8_t mode;
    } cases[] = {
        {false, 196, 53, FXScrollbar::MODE_INC_LINE},
        {false, thumb - 5, 40, FXScrollbar::MODE_DEC_PAGE},
        {false, thumb + bar->getThumbSize() + 5, 60, FXScrollbar::MODE_INC_PAGE},
        {true, 3, 49, FXScrollbar::MODE_DEC_LINE},    // one unit
        {true, 196, 51, FXScrollbar::MODE_INC_LINE},
        {true, thumb - 5, 47, FXScrollbar::MODE_DEC_PAGE},  // a line in the trough
        {true, thumb + bar->getThumbSize() + 5, 53, FXScrollbar::MODE_INC_PAGE},
        {true, thumb + 2, 50, FXScrollbar::MODE_FINE_DRAG},
    };
    for (const auto& c : cases) {
        // Going back to 50 puts the thumb where the table's x values expect it and makes every
        // expected position a single step from 50.
        bar->setPosition(50);
        At(c.right ? kGrRightDown : kGrLeftDown, c.x, 7);
        EXPECT_EQ(bar->getPosition(), c.position) << c.right << " " << c.x;
        EXPECT_EQ(bar->getMode(), c.mode) << c.right << " " << c.x;
        At(c.right ? kGrRightUp : kGrLeftUp, c.x, 7);
        // The release must stop the repeat timer, or the next case would start with steps still
        // pending from this one.
        EXPECT_FALSE(app->hasTimers());
    }
}

TEST_F(ScrollbarTest, CommandOnlyAfterADragThatMoved) {
    Recorder target(app.get(), 0);
    FXScrollbar* bar = Bar(SCROLLBAR_HORIZONTAL, 200, 15, &target);
    bar->setRange(100);
    bar->setPage(10);
    const int32_t grip = bar->getThumbPos() + 5;
    At(kGrLeftDown, grip, 7);
    EXPECT_EQ(bar->getMode(), FXScrollbar::MODE_DRAG);
    At(kGrLeftUp, grip, 7);
    // The thumb was pressed and let go without moving, so neither message may reach the target.
    EXPECT_EQ(target.count(SEL_COMMAND), 0u);
    EXPECT_EQ(target.count(SEL_CHANGED), 0u);

    At(kGrLeftDown, grip, 7);
    At(kGrMotion, grip + 50, 7);
    // During the drag the thumb stays at the pointer's pixel. Placing it anew from the position of
    // 29 would give 15 + 29 * 153 / 90 = 64, one pixel behind.
    EXPECT_EQ(bar->getThumbPos(), 15 + 50);  // the thumb follows the pointer
    const int32_t dragged = bar->getPosition();
    // The pixel offset is turned into a position with rounding: 50 pixels of the free 153, over 90
    // positions, give 4576 / 153 = 29.
    EXPECT_EQ(dragged, (50 * 90 + 153 / 2) / 153);
    At(kGrLeftUp, grip + 50, 7);
    EXPECT_EQ(Values(target, SEL_COMMAND), (std::vector<int32_t>{dragged}));
}

TEST_F(ScrollbarTest, FineDragMovesOneUnitAPixel) {
    Recorder target(app.get(), 0);
    FXScrollbar* bar = Bar(SCROLLBAR_HORIZONTAL, 200, 15, &target);
    bar->setRange(1000);
    bar->setPage(100);
    bar->setPosition(300);
    const int32_t grip = bar->getThumbPos() + 2;
    At(kGrMotion, grip, 7);
    At(kGrRightDown, grip, 7);
    EXPECT_EQ(bar->getMode(), FXScrollbar::MODE_FINE_DRAG);
    At(kGrMotion, grip + 5, 7);
    // Five pixels make five units. An ordinary drag over the same distance would move about 5 *
    // 900 / 153 = 29 units.
    EXPECT_EQ(bar->getPosition(), 305);
    At(kGrMotion, grip + 2, 7);
    // Moving back 3 pixels takes back 3 units, so the pointer's movement counts in both
    // directions.
    EXPECT_EQ(bar->getPosition(), 302);
    At(kGrRightUp, grip + 2, 7);
    EXPECT_EQ(Values(target, SEL_COMMAND), (std::vector<int32_t>{302}));
}

TEST_F(ScrollbarTest, MiddleButtonJumpsTheThumbUnderThePointer) {
    Recorder target(app.get(), 0);
    FXScrollbar* bar = Bar(SCROLLBAR_VERTICAL, 15, 130, &target);
    bar->setRange(1000);
    bar->setPage(100);
    At(kGrMiddleDown, 7, 65);
    // The thumb is 10 long, so centring it on 65 puts its start at 60. That is 45 pixels past the
    // arrow, out of 90 free ones, hence position 450.
    EXPECT_EQ(bar->getThumbPos(), 60);  // its middle at 65
    EXPECT_EQ(bar->getPosition(), 45 * 900 / 90);
    At(kGrMiddleUp, 7, 65);
    EXPECT_EQ(Values(target, SEL_COMMAND), (std::vector<int32_t>{450}));
}

TEST_F(ScrollbarTest, TargetThatTakesThePressKeepsTheBarStill) {
    Recorder target(app.get(), 1);
    FXScrollbar* bar = Bar(SCROLLBAR_HORIZONTAL, 200, 15, &target);
    bar->setPosition(50);
    At(kGrLeftDown, 3, 7);
    // The same press moves the bar in HeldArrowRepeatsOnTheToolkitClock; here the target's answer
    // of 1 stops it before a mode is set or a timer started.
    EXPECT_EQ(bar->getPosition(), 50);
    EXPECT_EQ(bar->getMode(), FXScrollbar::MODE_NONE);
    EXPECT_FALSE(app->hasTimers());
    At(kGrLeftUp, 3, 7);
    EXPECT_EQ(target.count(SEL_CHANGED), 0u);
    EXPECT_EQ(target.count(SEL_COMMAND), 0u);
    EXPECT_EQ(target.count(SEL_LEFTBUTTONPRESS), 1u);
}

TEST_F(ScrollbarTest, WheelScrollsSmoothlyToItsTarget) {
    Recorder target(app.get(), 0);
    FXScrollbar* bar = Bar(SCROLLBAR_VERTICAL, 15, 200, &target);
    app->setWheelLines(3);
    bar->setRange(1000);
    bar->setPage(200);
    bar->setLine(10);
    bar->setPosition(100);
    EXPECT_EQ(Wheel(bar, 120), 1);
    // The turn only sets a goal: 3 lines of 10 make 30, so 70. The position itself moves when the
    // clock does.
    EXPECT_EQ(bar->getPosition(), 100);
    Tick(4);
    EXPECT_EQ(bar->getPosition(), 100);
    Tick(1);
    EXPECT_EQ(bar->getPosition(), 99);  // step -30 / 16 = -1 every 5 ms
    RunWheel();
    EXPECT_EQ(bar->getPosition(), 70);
    std::vector<int32_t> expected;
    // The list runs from 99 down to 71. The last step, to 70, is told as SEL_COMMAND alone, so 70
    // must not appear among the changes.
    for (int32_t p = 99; p > 70; --p) expected.push_back(p);
    EXPECT_EQ(Values(target, SEL_CHANGED), expected);
    EXPECT_EQ(Values(target, SEL_COMMAND), (std::vector<int32_t>{70}));
}

TEST_F(ScrollbarTest, WheelStepByModifier) {
    Recorder target(app.get(), 0);
    FXScrollbar* bar = Bar(SCROLLBAR_VERTICAL, 15, 200, &target);
    app->setWheelLines(3);
    bar->setRange(1000);
    bar->setPage(200);
    bar->setLine(10);
    const struct {
        int32_t code;
        uint32_t state;
        long result;
        int32_t position;
    } cases[] = {
        {120, 0, 1, 470},
        {-120, 0, 1, 530},
        {240, 0, 1, 440},
        {120, FX_STATE_CONTROL, 1, 300},  // a page
        {120, FX_STATE_ALT, 1, 490},      // a line
        {120, FX_STATE_LEFTBUTTON, 0, 500},  // a button held: not handled
        {120 * 100, 0, 1, 0},             // limited
    };
    // One notch is 120 and moves 3 * 10 = 30 units towards 0 when positive; two notches make 60.
    // Control swaps that for the page of 200 and Alt for a single line of 10. A hundred notches
    // would be 3000 units and stop at 0.
    for (const auto& c : cases) {
        bar->setPosition(500);
        EXPECT_EQ(Wheel(bar, c.code, c.state), c.result) << c.code << " " << c.state;
        RunWheel();
        EXPECT_EQ(bar->getPosition(), c.position) << c.code << " " << c.state;
    }
}

// Turns add up to one target only while the wheel's movement runs.
TEST_F(ScrollbarTest, WheelTurnsAddUpOnlyWhileTheMovementRuns) {
    FXScrollbar* bar = Bar(SCROLLBAR_VERTICAL, 15, 200);
    app->setWheelLines(3);
    bar->setRange(1000);
    bar->setPage(200);
    bar->setLine(10);
    // A turn past the end moves nothing; after a jump by other means the
    // next turn starts from the new position, not from the old end.
    bar->setPosition(800);
    // 800 is already the end, 1000 - 200, so this turn has nowhere to go and must leave no goal
    // behind.
    Wheel(bar, -120);
    RunWheel();
    bar->setPosition(0);
    Wheel(bar, -120);
    RunWheel();
    EXPECT_EQ(bar->getPosition(), 30);
    // A movement aiming at 0 is still running when the next turn comes.
    bar->setPosition(40);
    // 40 - 60 is below 0, so the goal is 0. After 5 ms the first step of -40 / 16 = -2 leaves the
    // position at 38.
    Wheel(bar, 240);
    Tick(5);
    EXPECT_GT(bar->getPosition(), 0);
    // The new turn is added to the running goal, 0 + 30 = 30. Counted from the current position it
    // would have ended at 68.
    Wheel(bar, -120);
    RunWheel();
    EXPECT_EQ(bar->getPosition(), 30);
}

TEST_F(ScrollbarTest, IntegerCommands) {
    FXScrollbar* bar = Make<FXScrollbar>(Root(), nullptr, 0, SCROLLBAR_VERTICAL, 0, 0, 15, 130);
    auto command = [&](uint32_t id, void* data) { return bar->dispatchMessage(nullptr, fxsel(SEL_COMMAND, id), data); };
    // The lower bound of 5 is not kept: the bar starts at 0, as reading the range back shows
    // below.
    int32_t range[2] = {5, 300};
    EXPECT_EQ(command(FXWindow::ID_SETINTRANGE, range), 1);
    EXPECT_EQ(bar->getRange(), 300);
    // ID_SETVALUE carries the number in the pointer itself, while ID_SETINTVALUE below takes the
    // address of an integer.
    command(FXWindow::ID_SETVALUE, reinterpret_cast<void*>(intptr_t{40}));
    EXPECT_EQ(bar->getPosition(), 40);
    int32_t value = 1000;
    command(FXWindow::ID_SETINTVALUE, &value);
    // 1000 is limited to range minus page, 300 - 1.
    EXPECT_EQ(bar->getPosition(), 299);
    int32_t got = 0;
    command(FXWindow::ID_GETINTVALUE, &got);
    EXPECT_EQ(got, 299);
    // Filled with -1 so that a lower bound of 0 proves the bar wrote it.
    int32_t got_range[2] = {-1, -1};
    command(FXWindow::ID_GETINTRANGE, got_range);
    EXPECT_EQ(got_range[0], 0);
    EXPECT_EQ(got_range[1], 300);
}

// Whether the polygon was filled right after a change to the colour.
bool ArrowIn(const std::vector<std::string>& calls, FXColor colour, const std::string& polygon) {
    const auto at = std::find(calls.begin(), calls.end(), polygon);
    // The test for begin() comes before the step back, as a polygon recorded first has no colour
    // call in front of it.
    return at != calls.end() && at != calls.begin() && *(at - 1) == Fg(colour);
}

TEST_F(ScrollbarTest, ArrowsAreTrianglesMovedWhilePressed) {
    Recorder target(app.get(), 0);
    FXScrollbar* across = Bar(SCROLLBAR_HORIZONTAL, 60, 15, &target);
    const FXColor border = across->getBorderColor();
    RecordingDC dc(app.get());
    across->draw(dc, FXRect(0, 0, 60, 15));
    EXPECT_TRUE(ArrowIn(dc.calls, border, "poly 9 3 9 11 5 7")) << ::testing::PrintToString(dc.calls);
    EXPECT_TRUE(ArrowIn(dc.calls, border, "poly 50 3 50 11 54 7"));

    At(kGrLeftDown, 3, 7);
    // The context keeps adding to its calls, so the earlier unpressed arrows must go before the
    // pressed ones are looked for.
    dc.calls.clear();
    across->draw(dc, FXRect(0, 0, 60, 15));
    // The pressed arrow is shifted by one pixel right and down, from 9 3 to 10 4, while the other
    // arrow keeps its place.
    EXPECT_TRUE(ArrowIn(dc.calls, border, "poly 10 4 10 12 6 8"));
    EXPECT_TRUE(ArrowIn(dc.calls, border, "poly 50 3 50 11 54 7"));
    // The pressed button's top edge in the border colour.
    EXPECT_NE(std::find(dc.calls.begin(), dc.calls.end(), "fill 0 0 13 1"), dc.calls.end());
    At(kGrLeftUp, 3, 7);

    FXScrollbar* down = Make<FXScrollbar>(Root(), nullptr, 0, SCROLLBAR_VERTICAL, 0, 0, 15, 60);
    dc.calls.clear();
    down->draw(dc, FXRect(0, 0, 15, 60));
    EXPECT_TRUE(ArrowIn(dc.calls, border, "poly 7 4 3 9 12 9"));
    EXPECT_TRUE(ArrowIn(dc.calls, border, "poly 4 50 11 50 7 54"));
}

TEST_F(ScrollbarTest, ThemeDrawsTheBarWhenItWants) {
    auto theme = std::make_unique<ThickTheme>();
    // The raw pointer is taken before the theme is moved into the application, since the
    // unique_ptr is empty afterwards.
    ThickTheme* seen = theme.get();
    App()->useTheme(std::move(theme));
    FXScrollbar* bar = Make<FXScrollbar>(Root(), nullptr, 0, SCROLLBAR_VERTICAL, 0, 0, 15, 130);
    bar->setRange(1000);
    bar->setPage(100);
    RecordingDC dc(app.get());
    bar->drawFace(dc, FXRect(0, 0, 15, 130));
    EXPECT_TRUE(dc.calls.empty());
    ASSERT_EQ(seen->seen.size(), 1u);
    EXPECT_EQ(seen->seen[0].size, 10);
    // The thumb starts after an arrow as long as the bar is wide, 15, and not after one of the
    // theme's thickness of 20.
    EXPECT_EQ(seen->seen[0].pos, 15);
}

TEST_F(ScrollbarTest, StreamAppendsItsSevenFields) {
    FXScrollbar* bar = Make<FXScrollbar>(Root(), nullptr, 0, SCROLLBAR_VERTICAL, 0, 0, 15, 130);
    bar->setRange(700);
    bar->setPage(70);
    bar->setLine(7);
    bar->setPosition(77);
    FXMemoryStream window_part, whole;
    ASSERT_TRUE(window_part.open(STREAM_SAVE));
    ASSERT_TRUE(whole.open(STREAM_SAVE));
    // The qualified call writes the base class part alone. Its length tells where the bar's own
    // fields begin in the full stream.
    bar->FXWindow::save(window_part);
    bar->save(whole);
    const uint64_t start = window_part.getPosition();
    // Seven fields of 4 bytes each. They are copied out as host integers, and their different
    // values would reveal fields written in the wrong order.
    ASSERT_EQ(whole.getPosition(), start + 28);
    int32_t fields[7];
    std::memcpy(fields, whole.data() + start, sizeof fields);
    EXPECT_EQ(static_cast<uint32_t>(fields[2]), bar->getBorderColor());
    EXPECT_EQ(fields[3], 700);
    EXPECT_EQ(fields[4], 70);
    EXPECT_EQ(fields[5], 7);
    EXPECT_EQ(fields[6], 77);
}

TEST_F(ScrollbarTest, CornerFillsAndStaysEnabled) {
    auto* corner = Make<FXScrollCorner>(Root());
    EXPECT_TRUE(corner->shown());
    corner->disable();
    // disable() has no effect on the corner, unlike on an ordinary widget.
    EXPECT_TRUE(corner->isEnabled());
    EXPECT_EQ(corner->getBackColor(), app->getBaseColor());
    RecordingDC dc(app.get());
    corner->draw(dc, FXRect(1, 2, 3, 4));
    // Only the rectangle asked for is filled, not the whole widget.
    EXPECT_EQ(dc.calls, (std::vector<std::string>{Fg(app->getBaseColor()), "fill 1 2 3 4"}));
}

}  // namespace scrollbar_test
