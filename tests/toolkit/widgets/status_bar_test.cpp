/*
 * Checks how FXStatusbar builds and places its drag corner and status line, and when it shows the
 * corner. One fixture puts bars in a plain shell and switches the paint hook, which the bar reads
 * when it is constructed, so a case must set the hook before it makes the bar. The other puts a
 * bar in a real top-level window to follow maximising and restoring. The skin shared by the bars
 * is counted by created bars, not by constructed ones.
 */
#include "widgets/status_bar.h"

#include <gtest/gtest.h>

#include "control_fixture.h"
#include "top_window_fixture.h"
#include "widgets/drag_corner.h"
#include "widgets/status_line.h"

namespace status_bar_test {

class StatusBarTest : public widgettest::ControlFixture {
protected:
    // The hook is static and would leak into later tests, so the value captured when the fixture
    // was built goes back first.
    void TearDown() override {
        FXWindow::setPaintHook(hook_);
        ControlFixture::TearDown();
    }
    // At the default y the bar covers 176 to 200; the case with two bars puts the other at 150,
    // clear of it.
    FXStatusbar* Bar(int32_t y = 176) {
        return new FXStatusbar(shell, STATUSBAR_WITH_DRAGCORNER | LAYOUT_FIX_X | LAYOUT_FIX_Y | LAYOUT_FIX_WIDTH |
                                          LAYOUT_FIX_HEIGHT,
                               0, y, 300, 24);
    }

    FXWindow::PaintHook hook_ = FXWindow::getPaintHook();
};

TEST_F(StatusBarTest, CornerFirstThenTheLine) {
    FXWindow::setPaintHook(FXWindow::PAINT_DRAWFACE);
    FXStatusbar* bar = Bar();
    EXPECT_EQ(bar->getFirst(), bar->getDragCorner());
    EXPECT_EQ(bar->getDragCorner()->getNext(), bar->getStatusLine());
    EXPECT_EQ(bar->getStatusLine()->getTarget(), nullptr);
    EXPECT_TRUE(bar->getCornerStyle());
    EXPECT_EQ(bar->getFlags() & (FLAG_BUFFERED | FLAG_CHILDLOOKUP), FLAG_BUFFERED | FLAG_CHILDLOOKUP);
    bar->setCornerStyle(false);
    EXPECT_FALSE(bar->getCornerStyle());
    FXWindow::setPaintHook(FXWindow::PAINT_DRAW);
    // This needs a new bar, as the flags are expected to follow the hook in force at construction.
    EXPECT_EQ(Bar()->getFlags() & (FLAG_BUFFERED | FLAG_CHILDLOOKUP), 0u);
}

// A plain shell is no top-level window: the corner stays hidden and the
// line fills the bar inside its paddings.
TEST_F(StatusBarTest, LineFillsTheBarWithoutATopWindow) {
    FXStatusbar* bar = Bar();
    ShowShell();
    EXPECT_FALSE(bar->getDragCorner()->shown());
    const FXStatusline* line = bar->getStatusLine();
    EXPECT_EQ(line->getX(), 3);
    EXPECT_EQ(line->getY(), 2);
    EXPECT_EQ(line->getWidth(), 300 - 6);
    EXPECT_EQ(line->getHeight(), 24 - 4);
    EXPECT_EQ(line->getText(), FXWString(u"Ready"));
}

TEST_F(StatusBarTest, TwoBarsShareOneSkinFreedWithTheLast) {
    FXWindow::setPaintHook(FXWindow::PAINT_DRAWFACE);
    FXStatusbar* first = Bar(150);
    FXStatusbar* second = Bar();
    // Both bars exist but neither has been created yet, so neither counts as a user.
    EXPECT_EQ(FXStatusbar::skinUsers(), 0);
    ShowShell();
    EXPECT_EQ(FXStatusbar::skinUsers(), 2);
    EXPECT_TRUE(FXStatusbar::skinLoaded());  // made by the first paint
    first->create();  // a second create counts nothing
    EXPECT_EQ(FXStatusbar::skinUsers(), 2);
    first->destroy();
    EXPECT_EQ(FXStatusbar::skinUsers(), 1);
    EXPECT_TRUE(FXStatusbar::skinLoaded());
    // The destructor has to give up the bar's use of the skin itself, since destroy() was not
    // called; as this was the last user, the skin goes too.
    delete second;  // deleted while created
    EXPECT_EQ(FXStatusbar::skinUsers(), 0);
    EXPECT_FALSE(FXStatusbar::skinLoaded());
}

class StatusBarTopTest : public widgettest::TopWindowFixture {};

TEST_F(StatusBarTopTest, MaximisedTopWindowHidesTheDragCornerUntilRestored) {
    FXTopWindow* top = Top(100, 100, 300, 200);
    auto* bar = new FXStatusbar(top, STATUSBAR_WITH_DRAGCORNER | LAYOUT_SIDE_BOTTOM | LAYOUT_FILL_X);
    ShowTop(top, PLACEMENT_GIVEN);
    EXPECT_TRUE(bar->getDragCorner()->shown());
    top->getHost()->maximize(true);
    // The corner's visibility is checked only after a refresh and the pending work, for both the
    // maximise and the restore.
    app->refresh();
    RunPending();
    EXPECT_TRUE(top->isMaximized());
    EXPECT_FALSE(bar->getDragCorner()->shown());
    top->getHost()->restore(true);
    app->refresh();
    RunPending();
    EXPECT_TRUE(bar->getDragCorner()->shown());
}

}  // namespace status_bar_test
