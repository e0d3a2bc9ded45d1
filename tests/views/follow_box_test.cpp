// The follow box: its value arithmetic, the guards against wrapping and
// empty tracks, the picture at 32 bits per pixel, and dragging by events.
#include <gtest/gtest.h>

#include <functional>

#include "toolkit/dc_window.h"
#include "toolkit/event.h"
#include "toolkit/shell.h"
#include "views/follow_box.h"
#include "views_fixture.h"

namespace follow_box_test {

// Counts the changed messages it hears and takes nothing.
class Recorder : public FXObject {
public:
    // Returning 0 marks the message as not taken, so the box goes on with its own handling.
    long onDefault(FXObject*, FXSelector selector, void*) override {
        if (fxseltype(selector) == SEL_CHANGED) ++changed;
        return 0;
    }
    int changed = 0;
};

// Four different colours let one pixel tell which piece was drawn. They have no alpha byte because
// Pixel is compared with them directly; Make adds the byte when it sets them.
constexpr FXColor kTrack = 0x0000C0;
constexpr FXColor kFace = 0x00C000;
constexpr FXColor kHilite = 0xF0F0F0;
constexpr FXColor kShadow = 0x400000;

// Builds boxes in known colours and feeds them events through dispatchMessage, so no real pointer
// is needed. The expected numbers rest on the box's defaults: begin 10000, end 15000, total 20000
// and a least span of 4000.
class FollowBoxTest : public viewstest::ShellFixture {
protected:
    // A box at the top left, 300 wide at its default height, laid out.
    FXQFollowBox* Make(uint32_t options, int32_t width = 300, FXObject* target = nullptr) {
        auto* box = new FXQFollowBox(shell, target, 7, options);
        box->setTrackColor(kTrack | 0xFF000000);
        box->setFaceColor(kFace | 0xFF000000);
        box->setHiliteColor(kHilite | 0xFF000000);
        box->setShadowColor(kShadow | 0xFF000000);
        box->position(0, 0, width, box->getDefaultHeight());
        return box;
    }
    // Returns the box's own answer to the message, which some tests check for 0. The default y of
    // 20 is a row inside the box, and positions have to fit 16 bits.
    static long Send(FXQFollowBox* box, uint32_t type, int32_t x, int32_t y = 20) {
        FXEvent event;
        event.type = static_cast<int32_t>(type);
        event.win_x = static_cast<int16_t>(x);
        event.win_y = static_cast<int16_t>(y);
        return box->dispatchMessage(nullptr, fxsel(type, 0), &event);
    }
    // Press at x, move to each point, release at the last.
    static void Drag(FXQFollowBox* box, int32_t from, std::initializer_list<int32_t> to) {
        // A motion without a button sets the drag mode for the region under the pointer, so it is
        // sent before the press, as a real pointer would do.
        Send(box, SEL_MOTION, from);
        Send(box, SEL_LEFTBUTTONPRESS, from);
        int32_t last = from;
        // The assignment remembers the newest point, so the release lands there, or at the press
        // when the list is empty.
        for (int32_t x : to) Send(box, SEL_MOTION, last = x);
        Send(box, SEL_LEFTBUTTONRELEASE, last);
    }
};

TEST_F(FollowBoxTest, ValueArithmeticFromTheDefaults) {
    struct Case {
        const char* what;
        uint32_t options;
        std::function<void(FXQFollowBox*)> act;
        uint32_t begin, end, total;
    };
    const uint32_t both = FOLLOWBOX_LEFT_GRIP | FOLLOWBOX_RIGHT_GRIP;
    // A start of 12000 would leave only 3000 before the end at 15000, so the least span holds it
    // at 11000. A moved span asked to start at 13000 is held there too, and its length of 5000
    // gives the end 16000. Limits of 1000 and 30000 raise the total to their difference, 29000. A
    // least span of 16000 does not fit before 15000, so the span becomes 0 to 16000.
    const Case cases[] = {
        {"setBegin keeps the least span", 0, [](FXQFollowBox* b) { b->setBegin(12000); }, 11000, 15000, 20000},
        {"setEnd is cut to total", 0, [](FXQFollowBox* b) { b->setEnd(25000); }, 10000, 20000, 20000},
        {"setValue with both grips", both, [](FXQFollowBox* b) { b->setValue(3000); }, 10000, 15000, 20000},
        {"setValue with the right grip", FOLLOWBOX_RIGHT_GRIP, [](FXQFollowBox* b) { b->setValue(18000); }, 10000,
         18000, 20000},
        {"setValue moves a movable span", FOLLOWBOX_MOVABLE, [](FXQFollowBox* b) { b->setValue(11000); }, 11000,
         16000, 20000},
        {"the start held below the old end", FOLLOWBOX_MOVABLE, [](FXQFollowBox* b) { b->setValue(13000); }, 11000,
         16000, 20000},
        {"wider limits raise total", 0, [](FXQFollowBox* b) { b->setSpanLimits(1000, 30000); }, 10000, 15000,
         29000},
        {"a least span past the end starts at 0", 0, [](FXQFollowBox* b) { b->setSpanLimits(16000, 20000); }, 0,
         16000, 20000},
        {"a greatest below the least changes nothing", 0, [](FXQFollowBox* b) { b->setSpanLimits(9000, 2000); },
         10000, 15000, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new box for each case starts again from the defaults.
        FXQFollowBox box(shell, nullptr, 0, c.options);
        c.act(&box);
        EXPECT_EQ(box.getBegin(), c.begin);
        EXPECT_EQ(box.getEnd(), c.end);
        EXPECT_EQ(box.getTotal(), c.total);
    }
}

// The value is the start once the left grip or the movable option is set, and the end otherwise;
// the right grip alone does not change that.
TEST_F(FollowBoxTest, GetValueAnswersTheEndOnlyWithoutStartOptions) {
    const struct {
        uint32_t options;
        uint32_t value;
    } cases[] = {{0, 15000},
                 {FOLLOWBOX_RIGHT_GRIP, 15000},
                 {FOLLOWBOX_LEFT_GRIP, 10000},
                 {FOLLOWBOX_MOVABLE, 10000},
                 {FOLLOWBOX_LEFT_GRIP | FOLLOWBOX_RIGHT_GRIP, 10000}};
    for (const auto& c : cases) {
        FXQFollowBox box(shell, nullptr, 0, c.options);
        // Starting at -1 makes an unanswered message fail the check.
        int32_t value = -1;
        box.dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_GETINTVALUE), &value);
        EXPECT_EQ(static_cast<uint32_t>(value), c.value) << std::hex << c.options;
    }
    // The range commands carry the span limits.
    FXQFollowBox box(shell, nullptr, 0, 0);
    int32_t limits[2] = {2000, 8000};
    box.dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETINTRANGE), limits);
    int32_t read[2] = {0, 0};
    box.dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_GETINTRANGE), read);
    EXPECT_EQ(read[0], 2000);
    EXPECT_EQ(read[1], 8000);
}

// The positions are unsigned, so taking a least span of 5000 from an end of 1000 would wrap to a
// huge start.
TEST_F(FollowBoxTest, SetBeginNeverWrapsBelowZero) {
    FXQFollowBox box(shell, nullptr, 0, 0);
    // The least span drops to 0 first; the default of 4000 would not let the end come down to
    // 1000.
    box.setSpanLimits(0, 20000);
    box.setBegin(0);
    box.setEnd(1000);
    ASSERT_EQ(box.getEnd(), 1000u);
    box.setSpanLimits(5000, 20000);  // the least span is more than the end
    EXPECT_EQ(box.getBegin(), 0u);
    EXPECT_EQ(box.getEnd(), 5000u);
    // The highest start is now 5000 - 5000 = 0, so 300 is held at 0, nothing changes and the
    // setter answers false.
    EXPECT_FALSE(box.setBegin(300));
    EXPECT_EQ(box.getBegin(), 0u);
}

// The track is 258 pixels long, so the span starts at 16 + 129 = 145. Its end adds the least body
// of 10 and 258 * 15000 / 20000 = 193, the fraction dropped, which makes 219.
TEST_F(FollowBoxTest, LayoutPlacesTheSpanOnTheTrack) {
    FXQFollowBox* box = Make(FOLLOWBOX_LEFT_GRIP | FOLLOWBOX_RIGHT_GRIP, 300);
    Show();
    EXPECT_EQ(box->getTrackStart(), 16);                  // left end 10 + grip 6
    EXPECT_EQ(box->getTrackLength(), 300 - 20 - 10 - 12);  // ends, least body, grips
    EXPECT_EQ(box->getSpanX(), 16 + 258 * 10000 / 20000);
    EXPECT_EQ(box->getSpanX() + box->getSpanWidth(), 16 + 10 + 258 * 15000 / 20000);
}

TEST_F(FollowBoxTest, DrawsPiecesTrackAndGrips) {
    FXQFollowBox* grips = Make(FOLLOWBOX_LEFT_GRIP | FOLLOWBOX_RIGHT_GRIP);
    Show();
    // The left grip takes the 6 pixels before the span. With the span at 145 it covers 139 to 144,
    // with the shadow line at 141 and the hilite line at 142.
    const int32_t left = grips->getSpanX() - 6;
    // The grip's lines at its middle: shadow left of hilite, from row 3.
    EXPECT_EQ(Pixel(left + 2, 20), kShadow);
    EXPECT_EQ(Pixel(left + 3, 20), kHilite);
    EXPECT_EQ(Pixel(left + 2, 2), kFace);
    EXPECT_EQ(Pixel(left + 2, 3), kShadow);
    EXPECT_EQ(Pixel(left + 1, 20), kFace);
    // The track: a checkerboard counted from trackStart, top left lit.
    const int32_t ts = grips->getTrackStart();
    for (int32_t dx = 0; dx < 4; ++dx)
        for (int32_t y = 0; y < 4; ++y)
            EXPECT_EQ(Pixel(ts + dx, y), ((dx + y) % 2 == 0) ? kTrack : kShadow) << dx << "," << y;
    // The body and the ends: raised pieces with the face inside.
    EXPECT_EQ(Pixel(grips->getSpanX() + 4, 20), kFace);
    EXPECT_EQ(Pixel(grips->getSpanX(), 20), kHilite);
    EXPECT_EQ(Pixel(5, 0), kHilite);
    // The left end is 10 wide, so column 9 is its last and shows the shadow edge; the right end
    // covers 290 to 299.
    EXPECT_EQ(Pixel(9, 20), kShadow);
    EXPECT_EQ(Pixel(295, 20), kFace);
}

// New colours show at the next settle without anything else marking the box.
TEST_F(FollowBoxTest, ColourSettersRepaint) {
    FXQFollowBox* box = Make(FOLLOWBOX_LEFT_GRIP | FOLLOWBOX_RIGHT_GRIP);
    Show();
    const int32_t ts = box->getTrackStart();
    // The old colours are checked first, so that a later match can only come from the setters.
    ASSERT_EQ(Pixel(box->getSpanX() + 4, 20), kFace);
    ASSERT_EQ(Pixel(ts, 0), kTrack);
    constexpr FXColor kNewFace = 0x803000;
    constexpr FXColor kNewTrack = 0x207070;
    box->setFaceColor(kNewFace | 0xFF000000);
    Settle();
    EXPECT_EQ(Pixel(box->getSpanX() + 4, 20), kNewFace);
    box->setTrackColor(kNewTrack | 0xFF000000);
    Settle();
    EXPECT_EQ(Pixel(ts, 0), kNewTrack);
}

TEST_F(FollowBoxTest, EmptySpanAndSpansAtTheEnds) {
    FXQFollowBox* empty = Make(0);
    // A least span of 0 lets begin and end meet at 10000, while the body keeps its least width of
    // 10 pixels.
    empty->setSpanLimits(0, 20000);
    empty->setEnd(10000);
    FXQFollowBox* at_zero = Make(0);
    at_zero->setBegin(0);
    at_zero->move(0, 50);
    FXQFollowBox* at_total = Make(0);
    // The end moves first: with it still at 15000 the start would be held at 11000 and not reach
    // 16000.
    at_total->setEnd(20000);
    at_total->setBegin(16000);
    at_total->move(0, 100);
    Show();
    ASSERT_EQ(empty->getBegin(), empty->getEnd());
    EXPECT_EQ(empty->getSpanWidth(), 10);
    EXPECT_EQ(Pixel(empty->getSpanX() + 5, 20), kFace);
    EXPECT_NE(Pixel(empty->getSpanX() - 1, 20), kFace);
    // No track left of a span at 0: the body follows the left end.
    EXPECT_EQ(at_zero->getSpanX(), 10);
    EXPECT_EQ(Pixel(10, 70), kHilite);
    // No track right of a span ending at total: the body reaches the right end.
    EXPECT_EQ(at_total->getSpanX() + at_total->getSpanWidth(), 290);
    // The body's shadow edge at 289 touches the right end's hilite edge at 290, with no track
    // between them. Row 120 is row 20 of the box moved down by 100.
    EXPECT_EQ(Pixel(289, 120), kShadow);
    EXPECT_EQ(Pixel(290, 120), kHilite);
}

TEST_F(FollowBoxTest, HoverCursorsByRegionAndOption) {
    FXQFollowBox* all = Make(FOLLOWBOX_LEFT_GRIP | FOLLOWBOX_RIGHT_GRIP | FOLLOWBOX_MOVABLE);
    FXQFollowBox* none = Make(0);
    none->move(0, 50);
    Show();
    FXCursor* arrow = app->getDefaultCursor(0);
    FXCursor* split = app->getDefaultCursor(3);
    FXCursor* closed = app->getDefaultCursor(7);
    const int32_t body = all->getSpanX() + 2;
    // The points come from the laid out span: 3 before it and 1 past it lie inside the 6 pixel
    // grips, and 4 lies on the left end.
    const struct {
        FXQFollowBox* box;
        int32_t x;
        FXCursor* cursor;
        FXCursor* drag;
        int32_t mode;
    } cases[] = {
        {all, all->getSpanX() - 3, split, split, FXQFollowBox::kLeftGrip},
        {all, all->getSpanX() + all->getSpanWidth() + 1, split, split, FXQFollowBox::kRightGrip},
        {all, body, all->getOpenHandCursor(), closed, FXQFollowBox::kBody},
        {all, 4, arrow, arrow, FXQFollowBox::kNothing},
        {none, body, arrow, arrow, FXQFollowBox::kNothing},  // left as the end made them
    };
    for (const auto& c : cases) {
        // Hovering over the left end first gives this box a known state, which the hover over its
        // body then has to leave alone.
        if (c.box == none) Send(none, SEL_MOTION, 4);
        EXPECT_EQ(Send(c.box, SEL_MOTION, c.x), 0);
        EXPECT_EQ(c.box->getDefaultCursor(), c.cursor) << c.x;
        EXPECT_EQ(c.box->getDragCursor(), c.drag) << c.x;
        EXPECT_EQ(c.box->getDragMode(), c.mode) << c.x;
    }
}

TEST_F(FollowBoxTest, DraggingTheBodyStopsAtTotalAndKeepsTheLength) {
    Recorder target;
    FXQFollowBox* box = Make(FOLLOWBOX_MOVABLE, 300, &target);
    Show();
    const int32_t x = box->getSpanX() + 3;
    // Without grips the track is 300 - 20 - 10 = 270 pixels for 20000, so 40 pixels are about 2963
    // and stay short of the total. The second move goes far past it, so the span stops at 15000 to
    // 20000 with its length of 5000 intact.
    Drag(box, x, {x + 40, x + 400});
    EXPECT_EQ(box->getEnd(), 20000u);
    EXPECT_EQ(box->getBegin(), 15000u);
    EXPECT_EQ(target.changed, 2);
    // The release gives the cursor of where the pointer is.
    EXPECT_EQ(box->getDefaultCursor(), app->getDefaultCursor(0));
    EXPECT_EQ(box->getDragMode(), FXQFollowBox::kNothing);
}

TEST_F(FollowBoxTest, DraggingTheLeftGripKeepsTheLeastSpan) {
    Recorder target;
    FXQFollowBox* box = Make(FOLLOWBOX_LEFT_GRIP, 300, &target);
    Show();
    const int32_t x = box->getSpanX() - 3;
    Send(box, SEL_MOTION, x);
    Send(box, SEL_LEFTBUTTONPRESS, x);
    // 200 pixels would carry the start past the end, so the least span stops it at 15000 - 4000 =
    // 11000.
    Send(box, SEL_MOTION, x + 200);
    EXPECT_EQ(box->getBegin(), 11000u);
    EXPECT_EQ(box->getEnd(), 15000u);
    const int heard = target.changed;
    EXPECT_EQ(heard, 1);
    // A step that changes nothing sends nothing.
    EXPECT_EQ(Send(box, SEL_MOTION, x + 210), 0);
    EXPECT_EQ(target.changed, heard);
    Send(box, SEL_LEFTBUTTONRELEASE, x + 210);
    // Back to the start.
    Send(box, SEL_MOTION, box->getSpanX() - 3);
    Send(box, SEL_LEFTBUTTONPRESS, box->getSpanX() - 3);
    // This goes left of the whole track; the start stops at 0 and the end stays.
    Send(box, SEL_MOTION, 0);
    Send(box, SEL_LEFTBUTTONRELEASE, 0);
    EXPECT_EQ(box->getBegin(), 0u);
    EXPECT_EQ(box->getEnd(), 15000u);
}

TEST_F(FollowBoxTest, AReleaseOverTheGripKeepsItsCursor) {
    Recorder target;
    FXQFollowBox* box = Make(FOLLOWBOX_RIGHT_GRIP, 300, &target);
    Show();
    const int32_t grip = box->getSpanX() + box->getSpanWidth() + 2;
    Send(box, SEL_MOTION, grip);
    Send(box, SEL_LEFTBUTTONPRESS, grip);
    Send(box, SEL_MOTION, grip + 30);
    Settle();
    // Released on the moved grip, where the pointer holds it.
    const int32_t moved = box->getSpanX() + box->getSpanWidth() + 2;
    // The grip follows the 30 pixel move, with up to 4 pixels allowed for rounding between pixels
    // and values.
    ASSERT_GT(moved, grip + 25);
    Send(box, SEL_LEFTBUTTONRELEASE, moved);
    // The release ends the drag, but mode and cursor stay those of the grip because the pointer is
    // still over it.
    EXPECT_EQ(box->getFlags() & FXQFollowBox::kDragging, 0u);
    EXPECT_EQ(box->getDefaultCursor(), app->getDefaultCursor(3));
    EXPECT_EQ(box->getDragMode(), FXQFollowBox::kRightGrip);
    EXPECT_EQ(target.changed, 1);
}

// Answers 1 to a left press, which tells the box that the press is taken, and 0 to other messages,
// so hovering works as usual.
class TakingTarget : public FXObject {
public:
    long onDefault(FXObject*, FXSelector selector, void*) override {
        return fxseltype(selector) == SEL_LEFTBUTTONPRESS ? 1 : 0;
    }
};

// Each case hovers, presses and moves by 50; neither the dragging flag nor the start may change.
TEST_F(FollowBoxTest, RefusedDrags) {
    TakingTarget taker;
    FXQFollowBox* taken = Make(FOLLOWBOX_MOVABLE, 300, &taker);
    // 25 - 20 - 10 leaves -5 pixels of track, so a move has no scale by which to become a value.
    FXQFollowBox* narrow = Make(FOLLOWBOX_MOVABLE, 25);  // no room for a track
    narrow->move(0, 50);
    FXQFollowBox* nothing = Make(FOLLOWBOX_MOVABLE);
    nothing->move(0, 100);
    Show();
    // The total drops to 0 after Show, so the span already has a place that the press can hit.
    nothing->setTotal(0);  // the positions stay where they were
    Settle();
    ASSERT_LE(narrow->getTrackLength(), 0);
    struct {
        const char* what;
        FXQFollowBox* box;
        int32_t x;
    } cases[] = {
        {"a target that takes the press", taken, taken->getSpanX() + 3},
        {"a box too narrow for a track", narrow, 12},
        {"a total of 0", nothing, nothing->getSpanX() + 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t begin = c.box->getBegin();
        Send(c.box, SEL_MOTION, c.x);
        Send(c.box, SEL_LEFTBUTTONPRESS, c.x);
        EXPECT_EQ(c.box->getFlags() & FXQFollowBox::kDragging, 0u);
        Send(c.box, SEL_MOTION, c.x + 50);
        EXPECT_EQ(c.box->getBegin(), begin);
    }
}

}  // namespace follow_box_test
