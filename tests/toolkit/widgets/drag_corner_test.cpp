/*
 * Drives a resize grip with pointer events and checks its look, its drag and the cases where it
 * must not drag. A press inside the corner grabs the pointer, motion moves an outline drawn on the
 * screen, and the release erases the outline and applies the size, held to a minimum. The plain
 * fixture supplies the window to resize through an override, while the top window fixture uses the
 * grip's own lookup.
 */
#include "widgets/drag_corner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/event.h"
#include "top_window_fixture.h"
#include "widget_fixture.h"

namespace drag_corner_test {

using widgettest::Fg;
using widgettest::RecordingDC;

// A corner that resizes a window of the test's choice, as it resizes a top
// window, with the plain top window's minimum of 50 by 20.
class WindowCorner : public FXDragCorner {
public:
    WindowCorner(FXWindow* parent, FXWindow* resized) : FXDragCorner(parent), resized_(resized) {}

protected:
    FXWindow* resizedWindow(int32_t& min_width, int32_t& min_height) override {
        min_width = 50;
        min_height = 20;
        return resized_;
    }

private:
    FXWindow* resized_;
};

class DragCornerTest : public widgettest::WidgetFixture {};

TEST_F(DragCornerTest, SizeHintsCursorAndColours) {
    auto* corner = Make<FXDragCorner>(Root());
    EXPECT_EQ(corner->getDefaultWidth(), 17);
    EXPECT_EQ(corner->getDefaultHeight(), 17);
    EXPECT_EQ(corner->getLayoutHints(), 0x14u);
    EXPECT_EQ(corner->getDefaultCursor(), app->getDefaultCursor(10));
    EXPECT_EQ(corner->getDragCursor(), app->getDefaultCursor(10));
    EXPECT_EQ(corner->getHiliteColor(), app->getHiliteColor());
    EXPECT_EQ(corner->getShadowColor(), app->getShadowColor());
    EXPECT_TRUE(corner->shown());
}

TEST_F(DragCornerTest, DrawsThreeGripLinesInEachColour) {
    auto* corner = Make<FXDragCorner>(Root());
    corner->position(0, 0, 17, 17);
    corner->setHiliteColor(0xFF111111);
    corner->setShadowColor(0xFF222222);
    RecordingDC dc(app.get());
    corner->draw(dc, FXRect(0, 0, 17, 17));
    // Each line climbs at 45 degrees from row 16 to x 17, one past the last column: from x 15 it
    // rises 2 to y 14. Lines of one colour stand 6 apart, and the highlight ones start 3 to the
    // left of the shadow ones.
    EXPECT_EQ(dc.calls, (std::vector<std::string>{
                            Fg(corner->getBackColor()), "fill 0 0 17 17", "fg 222222", "line 15 16 17 14",
                            "line 9 16 17 8", "line 3 16 17 2", "fg 111111", "line 12 16 17 11", "line 6 16 17 5",
                            "line 0 16 17 -1"}));
}

TEST_F(DragCornerTest, WithoutATopWindowNothingHappens) {
    FXWindow* shell = TopLevel(20, 20, 200, 100);
    auto* corner = Make<FXDragCorner>(shell);
    corner->position(183, 83, 17, 17);
    Realize(corner);
    // The shell starts at (20, 20), so this is (190, 90) inside it, within the corner's 183 to 199
    // by 83 to 99. The press does reach the corner, which still must not grab.
    Route(kGrLeftDown, 20 + 190, 20 + 90);
    RunPending();
    EXPECT_FALSE(corner->grabbed());
    FXEvent event;
    // With no drag under way, motion and release are reported as not handled.
    EXPECT_EQ(corner->dispatchMessage(nullptr, fxsel(SEL_MOTION, 0), &event), 0);
    EXPECT_EQ(corner->dispatchMessage(nullptr, fxsel(SEL_LEFTBUTTONRELEASE, 0), &event), 0);
    EXPECT_EQ(shell->getWidth(), 200);
}

TEST_F(DragCornerTest, OutlineStopsAtTheMinimumAndTheReleaseResizes) {
    FXWindow* shell = TopLevel(20, 20, 200, 100);
    auto* corner = Make<WindowCorner>(shell, shell);
    corner->position(183, 83, 17, 17);
    Realize(corner);
    // The top edge of the smallest outline, inside the window all along.
    auto edge = [&] {
        std::vector<FXColor> row;
        // Row 20 from x 20 to 69 is the top edge of an outline 50 wide that starts at the window's
        // origin.
        for (int32_t x = 20; x < 70; ++x) row.push_back(Pixel(x, 20));
        return row;
    };
    const std::vector<FXColor> before = edge();
    Route(kGrLeftDown, 20 + 190, 20 + 90);  // 10 inside the window's corner
    RunPending();
    EXPECT_TRUE(corner->grabbed());
    // From (210, 110) the pointer goes 205 left and 105 up, which would make both sizes -5, so the
    // minimum of 50 by 20 applies.
    Route(kGrMotion, 5, 5);  // far past the top-left
    RunPending();
    EXPECT_NE(edge(), before);  // the outline is drawn
    EXPECT_EQ(shell->getWidth(), 200);
    Route(kGrLeftUp, 5, 5);
    RunPending();
    EXPECT_FALSE(corner->grabbed());
    EXPECT_EQ(shell->getWidth(), 50);
    EXPECT_EQ(shell->getHeight(), 20);
    EXPECT_EQ(edge(), before);  // and erased
}

class DragCornerTopTest : public widgettest::TopWindowFixture {};

// The corner of a top window resizes it down to its minimum of 50 by 20;
// a maximised one's does nothing.
TEST_F(DragCornerTopTest, ResizesItsTopWindowUnlessMaximised) {
    FXTopWindow* top = Top(100, 100, 200, 100);
    auto* corner = new FXDragCorner(top);
    // Fixed hints replace the corner's default ones, so that layout leaves it at (183, 83), where
    // the press is aimed.
    corner->setLayoutHints(LAYOUT_FIX_X | LAYOUT_FIX_Y);
    corner->setX(183);
    corner->setY(83);
    ShowTop(top, PLACEMENT_GIVEN);
    ASSERT_EQ(corner->getX(), 183);
    Route(kGrLeftDown, 100 + 190, 100 + 90);
    RunPending();
    EXPECT_TRUE(corner->grabbed());
    Route(kGrMotion, 5, 5);
    Route(kGrLeftUp, 5, 5);
    RunPending();
    EXPECT_FALSE(corner->grabbed());
    EXPECT_EQ(top->getWidth(), FXTopWindow::kMinWidth);
    EXPECT_EQ(top->getHeight(), FXTopWindow::kMinHeight);
    top->getHost()->maximize(true);
    RunPending();
    const int32_t width = top->getWidth();
    FXEvent event;
    // The press counts as handled, answering 1, although no drag starts.
    EXPECT_EQ(corner->dispatchMessage(nullptr, fxsel(SEL_LEFTBUTTONPRESS, 0), &event), 1);
    EXPECT_FALSE(corner->grabbed());
    EXPECT_EQ(top->getWidth(), width);
}

}  // namespace drag_corner_test
