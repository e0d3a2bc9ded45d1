/*
 * Checks a floating shell that takes its size and visibility from the tool bar inside it, and the
 * dragging that moves a bar between a dock and such a shell. The first two tests put a bar
 * straight into a shell. The other two call Build for a main window with a docked bar, then
 * DragGrip, which plays a whole mouse drag on the grip. Where the grip is released decides whether
 * the bar floats or docks.
 */
#include "widgets/toolbar_shell.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "graphics/mouse.h"
#include "graphics/window.h"
#include "toolkit/popup.h"
#include "top_window_fixture.h"
#include "widgets/button.h"
#include "widgets/packer.h"
#include "widgets/toolbar.h"
#include "widgets/toolbar_grip.h"

namespace toolbar_shell_test {

using widgettest::RecordingDC;

// A main window at (20, 20) of 400 x 300 whose dock fills it, with a tool
// bar of two 30 x 20 buttons and a grip that floats in its shell.
class ToolbarShellTest : public widgettest::TopWindowFixture {
protected:
    void Build(bool bar_shown = true) {
        main = Top(20, 20, 400, 300);
        dock = new FXPacker(main, LAYOUT_FILL_X | LAYOUT_FILL_Y, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        floating = Make<FXToolbarShell>(main, FXWString(u"Tools"));
        // The bar gets both its homes here: it starts as a child of the dock and becomes a child
        // of the shell when it floats.
        bar = new FXToolbar(dock, floating, LAYOUT_FILL_X);
        // The bar is the grip's parent and also its target, so the grip's messages go to the bar
        // it sits in.
        grip = new FXToolbarGrip(bar, bar, FXToolbar::ID_TOOLBARGRIP, TOOLBARGRIP_DOUBLE);
        for (int i = 0; i < 2; ++i)
            new FXButton(bar, FXWString(u"b"), nullptr, nullptr, 0, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 30,
                         20);
        // Packed after the bar, the body gets the space that is left, so its y tells whether the
        // bar still takes up room in the dock.
        body = new FXPacker(dock, LAYOUT_FILL_X | LAYOUT_FILL_Y);
        if (!bar_shown) bar->hide();
        ShowTop(main, PLACEMENT_GIVEN);
        // The shell has no child yet, so creating it leaves it hidden until a bar floats in it.
        floating->create();
        RunPending();
    }
    void PointerTo(int32_t x, int32_t y) {
        GrPushMouseEvent(kGrMotion, 0, x, y);
        Move(x, y);
    }
    // Drags the grip by (dx, dy) and releases it there.
    void DragGrip(int32_t dx, int32_t dy) {
        // The middle of the grip in its own coordinates; localToRoot then turns the point into
        // screen coordinates in place.
        FXPoint g{static_cast<int16_t>(grip->getWidth() / 2), static_cast<int16_t>(grip->getHeight() / 2)};
        grip->localToRoot(g);
        PointerTo(g.x, g.y);
        Press(g.x, g.y);
        PointerTo(g.x + dx / 2, g.y + dy / 2);
        PointerTo(g.x + dx, g.y + dy);
        // Read while the button is still down, so a test can compare the place where the shell
        // appears with the last outline of the drag.
        outline = bar->getOutline();
        Release(g.x + dx, g.y + dy);
        RunPending();
    }
    FXTopWindow* main = nullptr;
    FXPacker* dock = nullptr;
    FXPacker* body = nullptr;
    FXToolbarShell* floating = nullptr;
    FXToolbar* bar = nullptr;
    FXToolbarGrip* grip = nullptr;
    FXRect outline;
};

TEST_F(ToolbarShellTest, ShowsOnCreateOnlyWithItsToolbarShown) {
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown);
        FXTopWindow* owner = Top(20, 20, 200, 100);
        auto* shell = Make<FXToolbarShell>(owner, FXWString(u"Tools"));
        auto* child = new FXToolbar(shell, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 80, 24);
        if (!shown) child->hide();
        ShowTop(owner, PLACEMENT_GIVEN);
        shell->create();
        RunPending();
        EXPECT_EQ(shell->shown(), shown);
        // The shell's own flag and the state of its window on the screen have to agree.
        EXPECT_EQ(shell->getHost()->shown(), shown);
        shell->destroy();
        owner->destroy();
    }
}

TEST_F(ToolbarShellTest, SizeAndFrameFollowTheToolbar) {
    FXTopWindow* owner = Top(20, 20, 200, 100);
    auto* shell = Make<FXToolbarShell>(owner, FXWString(u"Tools"), FRAME_THICK_RAISED);
    EXPECT_EQ(shell->getBorderWidth(), 2);
    EXPECT_EQ(shell->getDefaultWidth(), 0);  // no child
    auto* child = new FXToolbar(shell, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 80, 24);
    // The frame adds its border on both sides: 80 + 2 * 2 = 84 wide and 24 + 2 * 2 = 28 high. With
    // the line frame below, the width becomes 80 + 2 * 1 = 82.
    EXPECT_EQ(shell->getDefaultWidth(), 84);
    EXPECT_EQ(shell->getDefaultHeight(), 28);
    shell->setFrameStyle(FRAME_LINE);
    EXPECT_EQ(shell->getBorderWidth(), 1);
    EXPECT_EQ(shell->getDefaultWidth(), 82);
    EXPECT_TRUE(shell->getFlags() & FLAG_POPUP);
    EXPECT_TRUE(shell->doesSaveUnder());
    EXPECT_FALSE(shell->doesOverrideRedirect());
    shell->position(0, 0, 82, 26);
    shell->setBorderColor(0xFF123456);
    RecordingDC dc(app.get());
    shell->draw(dc, FXRect(0, 0, 82, 26));
    // The colour is recorded without its alpha byte, so 0xFF123456 shows up as 123456.
    EXPECT_NE(std::find(dc.calls.begin(), dc.calls.end(), "fg 123456"), dc.calls.end());
    (void)child;
}

TEST_F(ToolbarShellTest, ReleaseFarFromTheSidesFloatsTheBarWhereTheOutlineWas) {
    Build();
    ASSERT_TRUE(bar->isDocked());
    EXPECT_FALSE(floating->shown());
    DragGrip(150, 120);
    EXPECT_FALSE(bar->getDragDocking());
    EXPECT_FALSE(bar->isDocked());
    EXPECT_EQ(bar->getParent(), floating);
    EXPECT_TRUE(floating->shown());
    EXPECT_TRUE(floating->getHost()->shown());
    EXPECT_EQ(floating->surface()->x1, outline.x);
    EXPECT_EQ(floating->surface()->y1, outline.y);
    // The bar lies just inside the shell's frame.
    EXPECT_EQ(bar->getX(), floating->getBorderWidth());
    EXPECT_EQ(body->getY(), 0);  // the dock closed up
    // Hiding the bar hides its shell; showing it shows the shell again.
    bar->hide();
    // Layout is called by hand after each change, so these checks need no pass of the event loop.
    floating->layout();
    EXPECT_FALSE(floating->shown());
    bar->show();
    floating->layout();
    EXPECT_TRUE(floating->shown());
}

TEST_F(ToolbarShellTest, ReleaseNearASideDocksTheFloatingBar) {
    Build();
    DragGrip(150, 120);
    ASSERT_FALSE(bar->isDocked());
    // Back towards the main window's left edge, within 30 pixels of it.
    FXPoint g{0, 0};
    grip->localToRoot(g);
    // The main window's left edge is at 20, so this brings the grip's left edge to x = 30, 10
    // pixels inside it. With the grip at 172, for example, dx is 30 - 172 = -142.
    DragGrip(20 + 10 - g.x, 0);
    EXPECT_TRUE(bar->isDocked());
    EXPECT_EQ(bar->getParent(), dock);
    // The mask leaves only the side bits, as the bar's other layout hints do not matter here.
    EXPECT_EQ(bar->getLayoutHints() & LAYOUT_SIDE_MASK, static_cast<uint32_t>(LAYOUT_SIDE_LEFT));
    EXPECT_FALSE(floating->shown());
    EXPECT_FALSE(floating->getHost()->shown());
}

}  // namespace toolbar_shell_test
