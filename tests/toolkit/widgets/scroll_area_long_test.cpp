/*
 * Checks that a scroll area keeps its vertical axis in 64 bits, with contents up to 2^40 tall.
 * Each test builds a Content of a chosen size, realizes it so that the layout runs, then scrolls
 * it by call, pointer, wheel or timer and reads the result back from the area and its bars. The
 * content's offsets are zero or negative, while the vertical bar holds the same distance as a
 * positive number. Horizontal sizes and positions stay 32-bit.
 */
#include "widgets/scroll_area.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/event.h"
#include "graphics/mouse.h"
#include "scroll_area_fixture.h"
#include "widgets/scrollbar.h"

namespace scroll_area_long_test {

// The low 32 bits are all zero, so a height cut to 32 bits on the way would come out as 0.
constexpr int64_t kTiB = int64_t{1} << 40;

// A content of a chosen size that notes its moves and paints.
class Content : public FXScrollArea {
public:
    Content(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h)
        : FXScrollArea(parent, options, x, y, w, h) {}
    int32_t getContentWidth() override { return content_width; }
    int64_t getContentHeightLong() override { return content_height; }
    // Notes the requested y before the base class acts on it; x is passed on but not kept.
    void moveContentsLong(int32_t x, int64_t y) override {
        moves.push_back(y);
        FXScrollArea::moveContentsLong(x, y);
    }
    void draw(FXDC& dc, const FXRect& rect) override {
        ++paints;
        FXScrollArea::draw(dc, rect);
    }
    int paints = 0;
    int32_t content_width = 1;
    int64_t content_height = 1;
    std::vector<int64_t> moves;
};

class ScrollAreaLongTest : public widgettest::ScrollAreaFixture {
protected:
    // The sizes are set after construction, so they count from the next layout, which Realize
    // brings about. The fixture's helper needs its qualified name because this Make hides it.
    Content* Make(uint32_t options, int32_t cw, int64_t ch, int32_t x = 10, int32_t y = 10, int32_t w = 200,
                  int32_t h = 150) {
        auto* area = WidgetFixture::Make<Content>(Root(), options, x, y, w, h);
        area->content_width = cw;
        area->content_height = ch;
        return area;
    }
    // Takes screen coordinates, not the area's own, and runs the pending work so that the next
    // line sees the effect.
    void At(int32_t type, int32_t x, int32_t y) {
        Route(type, x, y);
        RunPending();
    }
};

TEST_F(ScrollAreaLongTest, Layout) {
    // A 200 by 150 area; bars 15 thick.
    const struct {
        uint32_t options;
        int32_t content_w;
        int64_t content_h;
        bool horizontal, vertical;
        int32_t visible_w, visible_h;
        // The larger of content and viewport height, so 100 in a viewport of 135 gives 135. With
        // vertical scrolling off it is the viewport height alone.
        int64_t total_h;
    } cases[] = {
        {0, 100, 100, false, false, 200, 150, 150},  // fits
        {0, 100, kTiB, false, true, 185, 150, kTiB},
        {0, 300, 100, true, false, 200, 135, 135},
        {0, 190, 140, false, false, 200, 150, 150},
        // The vertical bar makes the width no longer fit: the test again.
        {0, 190, 5000000000, true, true, 185, 135, 5000000000},
        {HSCROLLER_ALWAYS | VSCROLLER_ALWAYS, 10, 10, true, true, 185, 135, 135},
        {VSCROLLER_NEVER, 100, kTiB, false, false, 200, 150, kTiB},
        {VSCROLLING_OFF, 100, kTiB, false, false, 200, 150, 150},
        {HSCROLLING_OFF, 5000, 100, false, false, 200, 150, 150},
    };
    for (const auto& c : cases) {
        Content* area = Make(c.options, c.content_w, c.content_h);
        Realize(area);
        EXPECT_EQ(area->horizontalScrollbar()->shown(), c.horizontal) << c.content_w << " " << c.content_h;
        EXPECT_EQ(area->verticalScrollbar()->shown(), c.vertical) << c.content_w << " " << c.content_h;
        EXPECT_EQ(area->scrollCorner()->shown(), c.horizontal && c.vertical);
        EXPECT_EQ(area->getVisibleWidth(), c.visible_w) << c.content_w << " " << c.content_h;
        EXPECT_EQ(area->getVisibleHeight(), c.visible_h) << c.content_w << " " << c.content_h;
        EXPECT_EQ(area->getTotalHeight(), c.total_h) << c.content_w << " " << c.content_h;
        // The range follows the total height even in the rows where the bar stays hidden.
        EXPECT_EQ(area->verticalScrollbar()->getRange(), c.total_h);
        area->hide();
    }
}

TEST_F(ScrollAreaLongTest, PositionsAreClampedAndNeverPositive) {
    Content* area = Make(0, 5000, kTiB);
    Realize(area);
    // Both bars show, so the viewport is 185 by 135 and x can reach -(5000 - 185) = -4815.
    // INT32_MIN and INT64_MIN have no positive counterpart, so the limits must hold without
    // negating the argument first.
    const struct {
        int32_t x;
        int64_t y;
        int32_t got_x;
        int64_t got_y;
    } cases[] = {
        {-100, -(int64_t{1} << 36), -100, -(int64_t{1} << 36)},
        {50, 50, 0, 0},
        {-1000000, -kTiB * 4, -(5000 - 185), -(kTiB - 135)},
        {0, INT64_MIN, 0, -(kTiB - 135)},
        {INT32_MIN, INT64_MAX, -(5000 - 185), 0},
    };
    for (const auto& c : cases) {
        area->setPosition(c.x, c.y);
        EXPECT_EQ(area->getXPosition(), c.got_x) << c.x << " " << c.y;
        EXPECT_EQ(area->getYPosition(), c.got_y) << c.x << " " << c.y;
        EXPECT_EQ(area->verticalScrollbar()->getPosition(), -c.got_y);
    }
    // A shorter content pulls the position back in at the next layout.
    area->setPosition(0, -kTiB);
    // Setting the field moves nothing by itself: recalc asks for a layout and the pending work
    // carries it out, with the limit now at -865.
    area->content_height = 1000;
    area->recalc();
    app->refresh();
    RunPending();
    EXPECT_EQ(area->getYPosition(), -(1000 - 135));
}

TEST_F(ScrollAreaLongTest, DraggedThumbMovesTheContentUnlessTold) {
    // The second style is nonzero, so options also tells which behaviour to expect: the content
    // waits at 0 until the button is released.
    for (const uint32_t options : {0u, SCROLLERS_DONT_TRACK}) {
        Content* area = Make(options, 100, kTiB, 10, 10, 200, 200);
        Realize(area);
        // The vertical bar: x 195..209 on the screen, its thumb at 25..32.
        At(kGrLeftDown, 202, 28);
        At(kGrMotion, 202, 100);
        const int64_t dragged = area->verticalScrollbar()->getPosition();
        EXPECT_GT(dragged, 0);
        EXPECT_EQ(area->getYPosition(), options ? 0 : -dragged) << options;
        At(kGrLeftUp, 202, 100);
        EXPECT_EQ(area->getYPosition(), -dragged) << options;
        // The next area takes the same place on the screen and gets the same raw pointer events,
        // so this one has to be out of the way.
        area->hide();
    }
}

TEST_F(ScrollAreaLongTest, WheelGoesToTheVerticalBar) {
    Content* area = Make(0, 100, kTiB);
    Realize(area);
    area->verticalScrollbar()->setLine(16);
    app->setWheelLines(3);
    area->setPosition(0, -kTiB / 2);
    FXEvent event;
    // One notch towards the end of the content: three wheel lines of 16 make 48.
    event.code = static_cast<uint32_t>(-120);
    EXPECT_EQ(area->dispatchMessage(nullptr, fxsel(SEL_MOUSEWHEEL, 0), &event), 1);
    // The wheel scrolls in timed steps. The cap ends the loop should a timer never stop.
    for (int i = 0; i < 100 && app->hasTimers(); ++i) Tick(5);
    EXPECT_EQ(area->getYPosition(), -kTiB / 2 - 48);
}

// A jump whose low 32 bits differ by little or nothing still repaints the
// whole viewport: nothing on the screen stays valid.
TEST_F(ScrollAreaLongTest, LongJumpsRepaintTheViewport) {
    for (const int64_t jump : {int64_t{1} << 32, (int64_t{1} << 32) + 40, int64_t{3} << 33}) {
        Content* area = Make(0, 100, kTiB);
        Realize(area);
        // Lets the first paint happen before the count is taken, so that it cannot pass for the
        // repaint after the jump.
        RunPending();
        const int before = area->paints;
        area->setPosition(0, -jump);
        EXPECT_EQ(area->getYPosition(), -jump);
        EXPECT_EQ(area->moves.back(), -jump);
        RunPending();
        EXPECT_GT(area->paints, before) << jump;
        // And back again.
        const int moved = area->paints;
        area->setPosition(0, 0);
        RunPending();
        EXPECT_GT(area->paints, moved) << jump;
        area->hide();
    }
}

TEST_F(ScrollAreaLongTest, AutoScroll) {
    // The area at (60, 10) of the screen; its viewport is 185 by 165.
    const struct {
        bool only_inside;
        int32_t pointer_y;
        int64_t step;
    } cases[] = {
        {true, 3, 49},     // 7 into the band, times 7
        {false, 3, 7},
        {false, -40, 50},  // beyond the edge
        {true, 160, -20},  // 5 into the far band, times 4
        {true, 0, 320},    // 10 into the band, times 32
        {true, 9, 1},
    };
    // Steps near the top edge are positive and bring the offset towards 0. Without only_inside the
    // distance counts unmultiplied, so y -40 gives 10 + 40 = 50.
    for (const auto& c : cases) {
        Content* area = Make(0, 100, kTiB, 60, 10, 200, 165);
        Realize(area);
        area->setPosition(0, -kTiB / 2);
        // The timer goes by the real pointer, so it is put at the screen point that matches the
        // one given to startAutoScroll.
        PointerAt(60 + 80, 10 + c.pointer_y);
        EXPECT_TRUE(area->startAutoScroll(80, c.pointer_y, c.only_inside)) << c.pointer_y;
        Tick(app->getScrollSpeed());
        EXPECT_EQ(area->getYPosition(), -kTiB / 2 + c.step) << c.pointer_y;
        Tick(app->getScrollSpeed());
        EXPECT_EQ(area->getYPosition(), -kTiB / 2 + 2 * c.step) << c.pointer_y;
        area->stopAutoScroll();
        EXPECT_FALSE(app->hasTimers());
        area->hide();
    }
    Content* area = Make(0, 100, kTiB, 60, 10, 200, 165);
    Realize(area);
    EXPECT_FALSE(area->startAutoScroll(80, 3));     // at the top already
    EXPECT_FALSE(area->startAutoScroll(80, 80));    // not near an edge
    EXPECT_FALSE(area->startAutoScroll(80, -3, true));  // outside, inside only
    // The pointer is at y 200 of the area, below its height of 165, while the start names a point
    // inside. The tick therefore moves nothing and ends the timer.
    PointerAt(60 + 80, 10 + 200);
    EXPECT_TRUE(area->startAutoScroll(80, 160, true));
    Tick(app->getScrollSpeed());  // the pointer left the viewport
    EXPECT_EQ(area->getYPosition(), 0);
    EXPECT_FALSE(app->hasTimers());
}

}  // namespace scroll_area_long_test
