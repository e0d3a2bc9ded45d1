// Elements, containers and the container window: geometry and layout
// marks, hit testing, coordinates, directional rectangles and painting.
#include <gtest/gtest.h>

#include <vector>

#include "toolkit/dc_window.h"
#include "toolkit/shell.h"
#include "views/container_window.h"
#include "views_fixture.h"

namespace container_test {

using namespace viewstest;

// Pixel masks off the top byte, and red sits in the low byte of what is left.
constexpr FXColor kFace = 0x0000ff;   // the bare element's red, as read back
constexpr FXColor kFrame = 0x00ff00;  // its green frame

// layout() only counts and does not call the base, while markLayout() counts and then forwards, so
// the real flag handling still runs.
class CountingElement : public FXQTerminal {
public:
    using FXQTerminal::FXQTerminal;
    void layout() override { ++layouts; }
    long markLayout() override {
        ++marks;
        return FXQTerminal::markLayout();
    }
    int layouts = 0;
    int marks = 0;
};

// Counts each mark that arrives from below, before the base class decides whether to pass it on.
class CountingContainer : public FXQContainer {
public:
    using FXQContainer::FXQContainer;
    long markLayout() override {
        ++marks;
        return FXQContainer::markLayout();
    }
    int marks = 0;
};

// Paints as a bare element and keeps the rectangles it was asked to paint.
class RecordingElement : public FXQTerminal {
public:
    // The name is kept as a pointer, not copied, so it has to outlive the element; string literals
    // do.
    RecordingElement(FXQContainer* parent, const char* name) : FXQTerminal(parent), name(name) {}
    void paint(FXDCWindow& dc, const FXRect& rect, FXClipRegion& region) override {
        painted.push_back(rect);
        FXQTerminal::paint(dc, rect, region);
    }
    const char* name;
    std::vector<FXRect> painted;
};

// Keeps the repaints its elements ask for.
class RecordingWindow : public FXQContainerWindow {
public:
    using FXQContainerWindow::FXQContainerWindow;
    // Recorded before it is forwarded, so the list holds the requests in the order and with the
    // coordinates they were made.
    void repaintRect(int32_t x, int32_t y, int32_t w, int32_t h) override {
        updates.push_back(FXRect(x, y, w, h));
        FXQContainerWindow::repaintRect(x, y, w, h);
    }
    std::vector<FXRect> updates;
};

// The shell and the window both start at (0, 0), so a window coordinate can be handed to Pixel,
// which reads from the root window, without conversion.
class ContainerTest : public ViewsFixture {
protected:
    void SetUp() override {
        OpenScreen(640, 480, 32);
        shell = new FXShell(app.get(), 0, 0, 0, 640, 480);
        window = new RecordingWindow(shell);
        window->position(0, 0, 300, 200);
    }
    // Deleting the shell also deletes the window, its child, so tests must not delete the window
    // themselves.
    void TearDown() override { delete shell; }
    void Show() {
        app->create();
        shell->create();
        shell->show();
        app->refresh();
        // Chores and pending events are run so that layout and first painting are over before a
        // test clears its records or reads pixels.
        DeliverChores();
        app->runPendingEvents(nullptr);
    }
    FXColor Pixel(int32_t x, int32_t y) {
        FXDCWindow dc(app->FXApp::getRootWindow());
        dc.clipChildren(false);
        return dc.readPixel(x, y) & 0xFFFFFF;
    }
    FXShell* shell = nullptr;
    RecordingWindow* window = nullptr;
};

TEST_F(ContainerTest, SetGeometryLaysOutOnNewSizeOrPendingMark) {
    struct Case {
        const char* what;
        bool marked;
        FXRect to;
        int layouts;
    };
    // The third row goes from (10, 10) to (30, 40) with the size still 50 by 20, so nothing is
    // laid out. The last has both reasons, a mark and a new height, yet lays out once.
    const Case cases[] = {
        {"unchanged, marked", true, FXRect(10, 10, 50, 20), 1},
        {"unchanged, not marked", false, FXRect(10, 10, 50, 20), 0},
        {"moved, not marked", false, FXRect(30, 40, 50, 20), 0},
        {"new size, not marked", false, FXRect(10, 10, 60, 20), 1},
        {"new size, marked", true, FXRect(10, 10, 50, 25), 1},
    };
    for (const Case& c : cases) {
        CountingElement element;
        element.setGeometry(10, 10, 50, 20);
        // The first setGeometry is itself a change of size, so its layout must not be counted. The
        // mark is then set or cleared explicitly, whatever that call left behind.
        element.layouts = 0;
        if (c.marked)
            element.setFlags(ELEMENT_NEEDS_LAYOUT);
        else
            element.clearFlags(ELEMENT_NEEDS_LAYOUT);
        element.setGeometry(c.to.x, c.to.y, c.to.w, c.to.h);
        EXPECT_EQ(element.layouts, c.layouts) << c.what;
        EXPECT_EQ(element.getBounds(), c.to) << c.what;
    }
}

TEST_F(ContainerTest, MarkLayoutReachesTheParentsOnce) {
    CountingContainer outer(window);
    auto* inner = new CountingContainer(&outer);
    auto* leaf = new CountingElement(inner);
    // All three must start unmarked, since a mark that is already set stops the climb.
    for (FXQTerminal* element : std::vector<FXQTerminal*>{&outer, inner, leaf})
        element->clearFlags(ELEMENT_NEEDS_LAYOUT);
    outer.marks = inner->marks = 0;
    EXPECT_EQ(leaf->markLayout(), 1);
    // The leaf is still marked, so the second call returns 0 and goes no higher; both parents stay
    // at one mark.
    EXPECT_EQ(leaf->markLayout(), 0);
    EXPECT_EQ(inner->marks, 1);
    EXPECT_EQ(outer.marks, 1);
    EXPECT_TRUE(outer.getFlags() & ELEMENT_NEEDS_LAYOUT);
    // inner is on the heap and is deleted by hand, so it is taken out first and outer keeps no
    // pointer to it.
    outer.removeChild(inner);
    delete inner;
}

TEST_F(ContainerTest, HitTestingAnswersTheFirstChildAndDescends) {
    FXQContainer* root = window->getRootContainer();
    auto* first = new FXQTerminal(root);
    first->setGeometry(20, 20, 100, 60);
    auto* second = new FXQTerminal(root);
    // The two overlap from x 60 to 119 and y 40 to 79, which holds (70, 50); (150, 90) is in this
    // one alone.
    second->setGeometry(60, 40, 100, 60);
    auto* nested = new FXQContainer(root);
    nested->setGeometry(200, 100, 80, 80);
    auto* deep = new FXQTerminal(nested);
    // The position is relative to nested, so in the root it covers x 210 to 229 and y 110 to 129.
    deep->setGeometry(10, 10, 20, 20);

    EXPECT_EQ(root->findChildAt(70, 50), first);   // both hold it: the first wins
    EXPECT_EQ(root->findChildAt(150, 90), second);
    EXPECT_EQ(root->findChildAt(215, 115), deep);
    EXPECT_EQ(root->findChildAt(250, 150), nested);  // inside the container, on no child
    EXPECT_EQ(root->findChildAt(5, 5), nullptr);

    // The window subtracts its scroll position first.
    window->moveContents(-50, -30);
    EXPECT_EQ(window->elementAt(165, 85), deep);
    // With 50 and 30 added back, the point is (265, 145), in nested but off deep. The one before
    // becomes (215, 115), on deep, and the next (310, 190), past everything.
    EXPECT_EQ(window->elementAt(215, 115), nested);
    EXPECT_EQ(window->elementAt(260, 160), nullptr);
    FXPoint point{0, 0};
    EXPECT_TRUE(deep->toViewPoint(point));
    EXPECT_EQ(point.x, 210 - 50);
    EXPECT_EQ(point.y, 110 - 30);
    // Both conversions change the point in place, so this one undoes the last and must return to
    // the element's corner.
    EXPECT_TRUE(deep->fromViewPoint(point));
    EXPECT_EQ(point.x, 0);
    EXPECT_EQ(point.y, 0);
}

TEST_F(ContainerTest, RectanglesTurnForEachDirection) {
    auto* element = new FXQTerminal(window->getRootContainer());
    element->setGeometry(10, 20, 30, 40);
    struct Case {
        uint32_t direction;
        FXRect turned;
    };
    // Turning makes every direction a search upwards, with smaller y further along. Left swaps the
    // axes; right also negates the far edge, -(10 + 30) = -40; down negates the bottom, -(20 + 40)
    // = -60. An unknown direction such as 9 is left as for up.
    const Case cases[] = {
        {DIRECTION_LEFT, FXRect(20, 10, 40, 30)},
        {DIRECTION_RIGHT, FXRect(20, -40, 40, 30)},
        {DIRECTION_UP, FXRect(10, 20, 30, 40)},
        {DIRECTION_DOWN, FXRect(10, -60, 30, 40)},
        {9, FXRect(10, 20, 30, 40)},
    };
    for (const Case& c : cases) {
        // Given in the element's own coordinates; getRect adds its position before turning.
        FXRect rect(0, 0, 30, 40);
        element->getRect(rect, c.direction);
        EXPECT_EQ(rect, c.turned) << "direction " << c.direction;
    }
}

TEST_F(ContainerTest, TheDirectionalTestKeepsTheNearestAndNarrowsTheCorridor) {
    FXQContainer* root = window->getRootContainer();
    auto at = [root](int32_t x, int32_t y, int32_t w, int32_t h) {
        auto* element = new FXQTerminal(root);
        element->setGeometry(x, y, w, h);
        return element;
    };
    // Looking up (direction 2) from a reference spanning x 100 to 200 with
    // its top at y 100.
    FXQDirectionSearch search;
    // The search is both input and result: each match that returns true becomes the best so far,
    // so the order of the calls below matters. The distance runs from the candidate's bottom to
    // this top, as in 100 - (40 + 20) = 40.
    search.left = 100;
    search.right = 200;
    search.top = 100;
    search.bottom = 120;
    EXPECT_TRUE(at(150, 40, 20, 20)->matchDirection(search, DIRECTION_UP, 0));   // 40 away
    EXPECT_FALSE(at(110, 20, 20, 20)->matchDirection(search, DIRECTION_UP, 0));  // farther
    EXPECT_TRUE(at(120, 40, 20, 20)->matchDirection(search, DIRECTION_UP, 0));   // as near, more left
    EXPECT_FALSE(at(300, 70, 20, 20)->matchDirection(search, DIRECTION_UP, 0));  // not above the span
    EXPECT_FALSE(at(150, 90, 20, 20)->matchDirection(search, DIRECTION_UP, 0));  // not wholly beyond
    // The rejected candidates left the best alone; it is still the third one, which won the tie
    // with its left edge at 120 against 150.
    EXPECT_EQ(search.distance, 40);
    EXPECT_EQ(search.bestLeft, 120);

    // Mode 1 chooses nothing; elements beside the reference narrow the corridor.
    EXPECT_FALSE(at(20, 105, 30, 10)->matchDirection(search, DIRECTION_UP, 1));
    EXPECT_FALSE(at(250, 105, 30, 10)->matchDirection(search, DIRECTION_UP, 1));
    EXPECT_FALSE(at(60, 300, 30, 10)->matchDirection(search, DIRECTION_UP, 1));  // not beside it
    // The right edge of the left neighbour, 20 + 30, sets low, and the left edge of the right
    // neighbour sets high. Both lie within the reference's y range of 100 to 120.
    EXPECT_EQ(search.low, 50);
    EXPECT_EQ(search.high, 250);
}

// Deep in a long list: an element 65536 pixels further down must not pass
// for one just above the reference.
TEST_F(ContainerTest, TheDirectionalTestMeasuresPast32767Pixels) {
    FXQContainer* root = window->getRootContainer();
    auto at = [root](int32_t x, int32_t y, int32_t w, int32_t h) {
        auto* element = new FXQTerminal(root);
        element->setGeometry(x, y, w, h);
        return element;
    };
    // Spans are measured after scrolling, so the reference at 40100 has its top at 100.
    window->moveContents(0, -40000);
    const FXQTurnedSpan reference = at(100, 40100, 100, 20)->turnedSpan(DIRECTION_UP);
    EXPECT_EQ(reference.top, 100);
    FXQDirectionSearch search;
    search.left = reference.left;
    search.right = reference.right;
    search.top = reference.top;
    search.bottom = reference.bottom;
    // Its scrolled y is 65546, which cut to 16 bits would be 10: a bottom at 30 and a distance of
    // 70, nearer than the true match's 80.
    EXPECT_FALSE(at(150, 40010 + 65536, 20, 20)->matchDirection(search, DIRECTION_UP, 0));
    EXPECT_TRUE(at(150, 40000, 20, 20)->matchDirection(search, DIRECTION_UP, 0));
    EXPECT_EQ(search.distance, 80);
    const FXQTurnedSpan down = at(150, 40010 + 65536, 20, 20)->turnedSpan(DIRECTION_DOWN);
    // Looking down negates the bottom edge, 65546 + 20, and the value must survive whole here too.
    EXPECT_EQ(down.top, -(10 + 65536 + 20));
}

TEST_F(ContainerTest, AnElementWithoutParentNeverRepaints) {
    FXQTerminal loose;
    FXPoint point{3, 4};
    EXPECT_FALSE(loose.toViewPoint(point));
    // A failed conversion leaves the point as it was.
    EXPECT_EQ(point.x, 3);
    EXPECT_EQ(point.y, 4);
    window->updates.clear();
    loose.setGeometry(5, 5, 20, 20);
    loose.moveBy(10, 10);
    loose.updateWhole();
    EXPECT_TRUE(window->updates.empty());

    // In the window's tree a move repaints the old and the new area.
    auto* placed = new FXQTerminal(window->getRootContainer());
    placed->setGeometry(5, 5, 20, 20);
    // Cleared so that only the move's own two repaints are counted.
    window->updates.clear();
    placed->moveBy(10, 0);
    ASSERT_EQ(window->updates.size(), 2u);
    EXPECT_EQ(window->updates[0], FXRect(5, 5, 20, 20));
    EXPECT_EQ(window->updates[1], FXRect(15, 5, 20, 20));
}

TEST_F(ContainerTest, PaintingCoversLaterChildrenAndLeavesTheRestToTheBackground) {
    FXQContainer* root = window->getRootContainer();
    auto* a = new RecordingElement(root, "A");
    a->setGeometry(20, 20, 100, 60);
    auto* b = new RecordingElement(root, "B");
    b->setGeometry(60, 40, 100, 60);
    auto* away = new RecordingElement(root, "away");
    away->setGeometry(200, 150, 50, 30);
    Show();
    window->setBackColor(0xff804020);
    // Show has already painted all three, so those rectangles are dropped before the draw under
    // test.
    for (RecordingElement* element : {a, b, away}) element->painted.clear();

    FXDCWindow dc(window);
    dc.setClipRectangle(0, 0, 180, 120);
    window->draw(dc, FXRect(0, 0, 180, 120));

    ASSERT_EQ(a->painted.size(), 1u);
    // Rectangles arrive in the element's own coordinates, so both start at (0, 0). B is asked for
    // its whole area even though A hides part of it.
    EXPECT_EQ(a->painted[0], FXRect(0, 0, 100, 60));
    ASSERT_EQ(b->painted.size(), 1u);
    EXPECT_EQ(b->painted[0], FXRect(0, 0, 100, 60));
    // It starts at (200, 150), outside the 180 by 120 area being drawn.
    EXPECT_TRUE(away->painted.empty());

    // x 60 is B's left edge but also inside A, which spans 20 to 119. The earlier child ends up on
    // top, the same one that hit testing answers.
    EXPECT_EQ(Pixel(60, 50), kFace);          // B's frame lies under A
    EXPECT_EQ(Pixel(20, 20), kFrame);         // A's own frame
    // B's last column is 60 + 100 - 1 = 159, beyond A's right edge.
    EXPECT_EQ(Pixel(159, 70), kFrame);        // B's frame where A is not
    EXPECT_EQ(Pixel(170, 30), 0x804020u);     // no child: the back colour
    EXPECT_EQ(Pixel(10, 10), 0x804020u);
}

}  // namespace container_test
