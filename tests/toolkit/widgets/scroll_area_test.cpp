/*
 * Checks a scroll area whose content reports its size and takes its moves through the 32-bit
 * methods, and a scroll window that takes a child window as its content. The tests lay the area
 * out, then scroll it by call, by a dragged bar, by the wheel, by page keys or by a timer near an
 * edge. Offsets are zero or negative, down to viewport size minus content size. Tests that route
 * raw pointer events realize the area first, while several that only read geometry call layout
 * directly.
 */
#include "widgets/scroll_area.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/event.h"
#include "graphics/mouse.h"
#include "scroll_area_fixture.h"
#include "widgets/scroll_window.h"
#include "widgets/scrollbar.h"

namespace scroll_area_test {

// A content of a chosen size that counts its moves.
class Content : public FXScrollArea {
public:
    Content(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h)
        : FXScrollArea(parent, options, x, y, w, h) {}
    int32_t getContentWidth() override { return content_width; }
    // Only the 32-bit form is overridden, not getContentHeightLong, so these tests also cover
    // contents that know nothing of 64-bit heights.
    int32_t getContentHeight() override { return content_height; }
    // Counts calls, not distances: a setPosition that ends where it began must not get here.
    void moveContents(int32_t x, int32_t y) override {
        ++moves;
        FXScrollArea::moveContents(x, y);
    }
    int32_t content_width = 1;
    int32_t content_height = 1;
    int moves = 0;
};

// A child window of a fixed default size.
class Sized : public FXWindow {
public:
    // Marks itself shown at once, so that no call to show is needed before the scroll window lays
    // it out.
    Sized(FXWindow* parent, int32_t w, int32_t h) : FXWindow(parent), w_(w), h_(h) { flags_ |= FLAG_SHOWN; }
    int32_t getDefaultWidth() override { return w_; }
    // The argument is ignored, so the height stays the same whatever the caller passes.
    int32_t getDefaultHeight(int32_t) override { return h_; }

private:
    int32_t w_, h_;
};

class ScrollAreaTest : public widgettest::ScrollAreaFixture {
protected:
    // The content's size is set after construction and takes effect at the next layout or Realize.
    // The default area is 200 square, which a bar of 15 cuts to 185.
    Content* Area(uint32_t options, int32_t cw, int32_t ch, int32_t x = 10, int32_t y = 10, int32_t w = 200,
                  int32_t h = 200) {
        auto* area = Make<Content>(Root(), options, x, y, w, h);
        area->content_width = cw;
        area->content_height = ch;
        return area;
    }
    // Wheel scrolling can run in timed steps, and this lets it finish before a position is read.
    // The cap keeps a timer that never ends from hanging the test.
    void RunTimers() {
        for (int i = 0; i < 1000 && app->hasTimers(); ++i) Tick(5);
    }
};

TEST_F(ScrollAreaTest, BarsShownAsNeeded) {
    const struct {
        uint32_t options;
        int32_t content_w, content_h;
        bool horizontal, vertical, corner;
        int32_t visible_w, visible_h, total_w, total_h;
    } cases[] = {
        {0, 300, 100, true, false, false, 200, 185, 300, 185},
        {0, 201, 186, true, true, true, 185, 185, 201, 186},  // just too wide and too tall
        {0, 186, 186, false, false, false, 200, 200, 200, 200},  // fits without bars
        {0, 186, 201, true, true, true, 185, 185, 186, 201},
        {HSCROLLING_OFF, 300, 100, false, false, false, 200, 200, 200, 200},
        {HSCROLLING_OFF, 300, 300, false, true, false, 185, 200, 185, 300},
        {VSCROLLING_OFF, 100, 300, false, false, false, 200, 200, 200, 200},
        {HSCROLLER_ALWAYS, 10, 10, true, false, false, 200, 185, 200, 185},
        {VSCROLLER_ALWAYS, 10, 10, false, true, false, 185, 200, 185, 200},
        {HSCROLLER_NEVER, 300, 300, false, true, false, 185, 200, 300, 300},
    };
    // One bar can bring the other: a width of 201 exceeds 200, so the horizontal bar shows and
    // leaves a height of 185, which 186 no longer fits. At 186 by 186 neither side calls for a
    // bar, so both stay hidden.
    for (const auto& c : cases) {
        Content* area = Area(c.options, c.content_w, c.content_h);
        area->layout();
        const std::string what = std::to_string(c.options) + " " + std::to_string(c.content_w) + "x" +
                                 std::to_string(c.content_h);
        EXPECT_EQ(area->horizontalScrollbar()->shown(), c.horizontal) << what;
        EXPECT_EQ(area->verticalScrollbar()->shown(), c.vertical) << what;
        EXPECT_EQ(area->scrollCorner()->shown(), c.corner) << what;
        EXPECT_EQ(area->getVisibleWidth(), c.visible_w) << what;
        EXPECT_EQ(area->getVisibleHeight(), c.visible_h) << what;
        // The total is the larger of content and viewport. HSCROLLING_OFF reduces it to the
        // viewport's width, 185 for a content of 300, while HSCROLLER_NEVER only hides the bar and
        // keeps the 300.
        EXPECT_EQ(area->getTotalWidth(), c.total_w) << what;
        EXPECT_EQ(area->getTotalHeight(), c.total_h) << what;
        // A finished layout has to clear the dirty flag.
        EXPECT_FALSE(area->isDirty());
    }
}

TEST_F(ScrollAreaTest, BarsAndCornerTakeTheEdges) {
    Content* area = Area(0, 400, 400);
    area->layout();
    FXScrollbar* across = area->horizontalScrollbar();
    FXScrollbar* down = area->verticalScrollbar();
    // Each bar stops 15 short of the far end and leaves the square at (185, 185) to the corner, so
    // the three do not overlap.
    EXPECT_EQ((std::vector<int32_t>{across->getX(), across->getY(), across->getWidth(), across->getHeight()}),
              (std::vector<int32_t>{0, 185, 185, 15}));
    EXPECT_EQ((std::vector<int32_t>{down->getX(), down->getY(), down->getWidth(), down->getHeight()}),
              (std::vector<int32_t>{185, 0, 15, 185}));
    FXWindow* corner = area->scrollCorner();
    EXPECT_EQ((std::vector<int32_t>{corner->getX(), corner->getY(), corner->getWidth(), corner->getHeight()}),
              (std::vector<int32_t>{185, 185, 15, 15}));
    EXPECT_EQ(across->getRange(), 400);
    EXPECT_EQ(across->getPage(), 185);
    // Both bars are shown here, but because they appear only as needed they add nothing to the
    // default width. A bar that is always shown does.
    EXPECT_EQ(area->getDefaultWidth(), 400);
    area->setScrollStyle(HSCROLLER_ALWAYS);
    EXPECT_EQ(area->getDefaultWidth(), 400 + 38);
    EXPECT_EQ(area->getScrollStyle(), HSCROLLER_ALWAYS);
}

TEST_F(ScrollAreaTest, SetPositionIsLimitedByTheBars) {
    Content* area = Area(0, 230, 100);
    area->layout();
    // The viewport is 200 wide, so the limit is -(230 - 200) = -30 and the -50 stops there.
    area->setPosition(-50, 0);
    EXPECT_EQ(area->getXPosition(), -30);
    EXPECT_EQ(area->getYPosition(), 0);
    EXPECT_EQ(area->moves, 1);
    // A content of 100 fits the height of 185, so y is limited to 0. The position is then
    // unchanged and moveContents is not called again.
    area->setPosition(-30, -20);  // nothing to scroll vertically
    EXPECT_EQ(area->moves, 1);
    area->content_width = 210;  // the content shrinks: the next layout pulls it back
    area->layout();
    EXPECT_EQ(area->getXPosition(), -10);
}

TEST_F(ScrollAreaTest, DraggingABarMovesTheContentAsTold) {
    for (const uint32_t options : {0u, SCROLLERS_DONT_TRACK}) {
        Content* area = Area(options, 400, 100, 10, 10, 200, 150);
        Realize(area);
        ASSERT_TRUE(area->horizontalScrollbar()->shown());
        // The thumb of the bar at the bottom: 200 wide, range 400, page 200.
        const int32_t y = 10 + 135 + 7;
        // Half the range is visible, so the thumb fills half of the trough of 170, starting after
        // the arrow at 15. A press at 20 lands on it.
        Route(kGrLeftDown, 10 + 20, y);
        RunPending();
        Route(kGrMotion, 10 + 60, y);
        RunPending();
        const int32_t dragged = area->horizontalScrollbar()->getPosition();
        ASSERT_GT(dragged, 0);
        // A nonzero options is the style that leaves the content alone until the button is
        // released.
        EXPECT_EQ(area->getXPosition(), options ? 0 : -dragged) << options;
        Route(kGrLeftUp, 10 + 60, y);
        RunPending();
        EXPECT_EQ(area->getXPosition(), -dragged) << options;
        area->hide();
    }
}

TEST_F(ScrollAreaTest, WheelGoesToTheShownBar) {
    Content* area = Area(0, 400, 100);
    area->layout();
    FXEvent event;
    event.code = static_cast<uint32_t>(-120);
    // With no vertical bar shown, the wheel falls to the horizontal one. Its page is 200, which is
    // also the furthest it can go: 400 - 200.
    event.state = FX_STATE_CONTROL;  // a page
    EXPECT_EQ(area->dispatchMessage(nullptr, fxsel(SEL_MOUSEWHEEL, 0), &event), 1);
    RunTimers();
    EXPECT_EQ(area->getXPosition(), -200);

    Content* plain = Area(0, 10, 10);
    plain->layout();
    // With neither bar shown nothing takes the message, and the result is 0.
    EXPECT_EQ(plain->dispatchMessage(nullptr, fxsel(SEL_MOUSEWHEEL, 0), &event), 0);
}

TEST_F(ScrollAreaTest, AutoScrollSteps) {
    // The area at (60, 10) of the screen; its viewport is 185 by 165.
    const struct {
        bool only_inside;
        int32_t pointer_x;
        int32_t step;
    } cases[] = {
        {true, 3, 49},    // 7 into the band, times 7
        {false, 3, 7},
        {false, -40, 50}, // beyond the edge
        {true, 180, -20},  // 5 into the far band, times 4
    };
    for (const auto& c : cases) {
        Content* area = Area(0, 1000, 1000, 60, 10, 200, 180);
        Realize(area);
        area->setPosition(-300, -300);
        // The pointer's y of 80 lies in neither band of the viewport's 165, so only x moves.
        PointerAt(60 + c.pointer_x, 10 + 80);
        EXPECT_TRUE(area->startAutoScroll(c.pointer_x, 80, c.only_inside)) << c.pointer_x;
        Tick(app->getScrollSpeed());
        // Positive steps bring the offset back towards the left end. In the last row the far band
        // starts at 185 - 10 = 175, so x 180 is 5 into it and gives -20.
        EXPECT_EQ(area->getXPosition(), -300 + c.step) << c.pointer_x;
        EXPECT_EQ(area->getYPosition(), -300);
        Tick(app->getScrollSpeed());  // the timer keeps going
        EXPECT_EQ(area->getXPosition(), -300 + 2 * c.step) << c.pointer_x;
        area->stopAutoScroll();
        EXPECT_FALSE(app->hasTimers());
        area->hide();
    }
}

TEST_F(ScrollAreaTest, AutoScrollStopsWhereItCannotMove) {
    Content* area = Area(0, 1000, 1000, 60, 10, 200, 180);
    Realize(area);
    EXPECT_FALSE(area->startAutoScroll(3, 80, false));  // already at the left end
    EXPECT_FALSE(area->startAutoScroll(100, 80, false));  // not near an edge
    // Makes room to scroll left, so that the next refusal comes from the pointer being outside and
    // not from standing at the end.
    area->setPosition(-5, 0);
    EXPECT_FALSE(area->startAutoScroll(-3, 80, true));  // outside, inside only
    PointerAt(60 + 3, 10 + 80);
    EXPECT_TRUE(area->startAutoScroll(3, 80, false));
    // The step would be 10 - 3 = 7 and take -5 to 2, so the limit holds it at 0.
    Tick(app->getScrollSpeed());
    EXPECT_EQ(area->getXPosition(), 0);  // limited
    Tick(app->getScrollSpeed());
    EXPECT_FALSE(app->hasTimers());  // it moved no more
    // The timer follows the real pointer, here at x 250 and outside the viewport, not the point
    // handed to startAutoScroll.
    PointerAt(60 + 250, 10 + 80);
    area->setPosition(-300, 0);
    EXPECT_TRUE(area->startAutoScroll(3, 80, true));
    Tick(app->getScrollSpeed());  // the pointer left the viewport
    EXPECT_EQ(area->getXPosition(), -300);
    EXPECT_FALSE(app->hasTimers());
}

// A window made by name has none of the children its constructor makes:
// until a stream fills it, it must lay out and scroll as nothing.
TEST_F(ScrollAreaTest, MadeByNameWithoutBarsNothingBreaks) {
    for (const char* name : {"FXScrollArea", "FXScrollWindow", "FXScrollbar"}) {
        const FXMetaClass* meta = FXMetaClass::getMetaClassFromName(name);
        ASSERT_NE(meta, nullptr) << name;
        // The instance has no parent, so the unique_ptr is its owner and frees it at the end of
        // the round.
        std::unique_ptr<FXObject> object(meta->makeInstance());
        auto* window = dynamic_cast<FXWindow*>(object.get());
        ASSERT_NE(window, nullptr) << name;
        EXPECT_TRUE(window->shown());
        window->layout();
        EXPECT_FALSE(window->isDirty());
        if (auto* area = dynamic_cast<FXScrollArea*>(window)) {
            // Without bars there is nothing to scroll by, so the position stays 0, no auto-scroll
            // starts and the wheel is not taken.
            area->setPosition(-5, -5);
            EXPECT_EQ(area->getXPosition(), 0);
            EXPECT_FALSE(area->startAutoScroll(0, 0));
            FXEvent event;
            EXPECT_EQ(area->dispatchMessage(nullptr, fxsel(SEL_MOUSEWHEEL, 0), &event), 0) << name;
        }
        if (auto* bar = dynamic_cast<FXScrollbar*>(window)) {
            bar->setPosition(5);
            EXPECT_EQ(bar->getPosition(), 0);
        }
    }
}

class ScrollWindowTest : public ScrollAreaTest {
protected:
    // Hands the key straight to the window, so no focus is needed. The result is 1 when the window
    // took the key and 0 when it did not.
    long Key(FXWindow* window, uint32_t type, uint32_t code) {
        FXEvent event;
        event.code = code;
        return window->dispatchMessage(nullptr, fxsel(type, 0), &event);
    }
};

TEST_F(ScrollWindowTest, ContentIsTheFirstChildAdded) {
    auto* window = Make<FXScrollWindow>(Root(), 0, 10, 10, 200, 180);
    // The window's own bars and corner do not count as content. Until a child is added there is
    // none, and the default width is 1.
    EXPECT_EQ(window->contentWindow(), nullptr);
    EXPECT_EQ(window->getDefaultWidth(), 1);
    // Passing the window as the parent is enough to make the child its content; no other call
    // registers it.
    auto* content = new Sized(window, 100, 500);
    EXPECT_EQ(window->contentWindow(), content);
    EXPECT_EQ(window->getDefaultWidth(), 100);
    EXPECT_EQ(window->getDefaultHeight(), 500);
    Realize(window);
    EXPECT_TRUE(window->verticalScrollbar()->shown());
    EXPECT_FALSE(window->horizontalScrollbar()->shown());
    // The content is stretched to the viewport's width, 200 - 15 = 185, instead of its default
    // 100, but keeps its full height of 500 because that is what scrolls.
    EXPECT_EQ((std::vector<int32_t>{content->getX(), content->getY(), content->getWidth(), content->getHeight()}),
              (std::vector<int32_t>{0, 0, 185, 500}));
    window->setPosition(0, -70);
    // Scrolling moves the child window itself, so its y equals the offset.
    EXPECT_EQ(content->getY(), -70);
}

TEST_F(ScrollWindowTest, PageKeysScrollByTheVerticalPage) {
    auto* window = Make<FXScrollWindow>(Root(), 0, 10, 10, 200, 180);
    new Sized(window, 100, 500);
    Realize(window);
    ASSERT_EQ(window->verticalScrollbar()->getPage(), 180);
    const struct {
        uint32_t code;
        int32_t y;
    } cases[] = {
        {0xff56, -180},  // Page Down
        {0x7f9b, -320},  // keypad Page Down, clamped at the end
        {0xff56, -320},
        {0xff55, -140},  // Page Up
        {0x7f9a, 0},
    };
    // Each row starts where the last one ended. The limit is -(500 - 180) = -320, so the second
    // page from -180 stops there instead of at -360. Page Up then gives -320 + 180 = -140, and one
    // more would pass 0.
    for (const auto& c : cases) {
        EXPECT_EQ(Key(window, SEL_KEYPRESS, c.code), 1);
        EXPECT_EQ(window->getYPosition(), c.y) << std::hex << c.code;
        EXPECT_EQ(window->contentWindow()->getY(), c.y);
        // The release of a page key is taken too but scrolls nothing, as the next row's position
        // shows.
        EXPECT_EQ(Key(window, SEL_KEYRELEASE, c.code), 1);
    }
    // Other keys answer 0 for press and release alike, which leaves them to another handler.
    EXPECT_EQ(Key(window, SEL_KEYPRESS, 'a'), 0);
    EXPECT_EQ(Key(window, SEL_KEYRELEASE, 'a'), 0);
}

}  // namespace scroll_area_test
