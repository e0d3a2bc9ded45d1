// The application's wait cursor and default cursors.
#include <gtest/gtest.h>

#include "graphics/cursor.h"
#include "toolkit/cursor.h"
#include "toolkit/font.h"
#include "toolkit/png_cursor.h"
#include "window_fixture.h"

namespace app_cursors_test {

namespace {

using namespace toolkittest;

// One default cursor: its index, whether it is an FXPNGCursor, its size, and the pixel that marks
// the pointer's position.
struct Row {
    int32_t index;
    bool png;
    int32_t width, height, hot_x, hot_y;
};

// Sizes of the pictures and the hot spots every user of a cursor relies on.
const Row kRows[] = {
    {0, true, 11, 19, 0, 0},     {1, true, 17, 21, 6, 2},     {2, true, 7, 21, 3, 10},
    {3, true, 27, 25, 13, 12},   {4, false, 32, 32, 11, 11},  {5, false, 32, 32, 11, 11},
    {6, false, 32, 32, 5, 5},    {7, true, 20, 20, 10, 10},   {8, true, 13, 23, 6, 11},
    {9, true, 25, 17, 12, 8},    {10, true, 19, 19, 9, 9},    {12, true, 17, 17, 8, 8},
    {13, false, 32, 32, 3, 2},   {14, false, 32, 32, 3, 2},   {15, false, 32, 32, 3, 2},
    {16, false, 32, 32, 15, 15}, {17, false, 16, 16, 12, 3},  {18, false, 16, 16, 3, 3},
    {19, false, 16, 16, 12, 12}, {20, false, 16, 16, 3, 12},  {21, false, 32, 32, 9, 9},
    {22, true, 22, 24, 0, 0},
};

TEST(AppCursorTable, TheConstructorMakesEveryCursor) {
    // No screen is opened here, so the objects and their measures must be there from construction
    // alone; the handles come later, with create().
    FXApp app;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.index);
        FXCursor* cursor = app.getDefaultCursor(row.index);
        ASSERT_NE(cursor, nullptr);
        // Checked in both directions, so a cursor that changes its kind is noticed even if its
        // size stays the same.
        EXPECT_EQ(dynamic_cast<FXPNGCursor*>(cursor) != nullptr, row.png);
        EXPECT_EQ(cursor->getWidth(), row.width);
        EXPECT_EQ(cursor->getHeight(), row.height);
        EXPECT_EQ(cursor->getHotX(), row.hot_x);
        EXPECT_EQ(cursor->getHotY(), row.hot_y);
        // The hot spot lies on a drawn pixel's square.
        EXPECT_LT(cursor->getHotX(), cursor->getWidth());
        EXPECT_LT(cursor->getHotY(), cursor->getHeight());
    }
    // Index 11 has no row in the table, so it is checked by its shape alone.
    EXPECT_EQ(app.getDefaultCursor(11)->getShape(), uint32_t{CURSOR_DIAGONAL_RISING});
    FXCursor* wait = app.getWaitCursor();
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->getHotX(), 6);
    EXPECT_EQ(wait->getHotY(), 12);
    EXPECT_EQ(wait->getShape(), uint32_t{CURSOR_WATCH});
}

class AppCursors : public WindowFixture {};

TEST_F(AppCursors, CreateMakesThemOnTheScreen) {
    app->create();
    // Goes by the application's own count and not by the table, so index 11 is included and a
    // cursor added later is covered too.
    for (int32_t i = 0; i < FXApp::kDefaultCursors; ++i) EXPECT_NE(app->getDefaultCursor(i)->handle(), nullptr) << i;
    EXPECT_NE(app->getWaitCursor()->handle(), nullptr);
    EXPECT_NE(app->getNormalFont()->id(), nullptr);
    {
        FXDCWindow dc(root);
        EXPECT_EQ(dc.getTextFont(), app->getNormalFont());  // contexts start in the normal font
    }
    // Destroying gives up the screen side only: the cursor object can still be asked for, but its
    // handle is null again.
    app->destroy();
    EXPECT_EQ(app->getDefaultCursor(0)->handle(), nullptr);
    EXPECT_FALSE(root->created());
}

TEST_F(AppCursors, WindowsStartWithCursorZero) {
    // app->create() is not called in this test, so the handle checked at the end must come from
    // making this window.
    FXWindow* window = Child(root, 0, 0, 10, 10);
    EXPECT_EQ(window->getDefaultCursor(), app->getDefaultCursor(0));
    EXPECT_EQ(window->getDragCursor(), app->getDefaultCursor(0));
    EXPECT_EQ(root->getDefaultCursor(), app->getDefaultCursor(0));
    EXPECT_NE(app->getDefaultCursor(0)->handle(), nullptr);  // created with the window
}

// Both calls return the count as it was before the call. Here begin(0) returns 0 and changes
// nothing, begin(2) returns 0 and leaves 2, and begin() returns 2 and leaves 3. The three ends
// then return 3, 2 and 1, and only the last, which brings the count to 0, takes the wait cursor
// away. One more end returns 0 and does no harm.
TEST_F(AppCursors, TheWaitCursorShowsUntilTheCountIsBack) {
    app->create();
    GrCursor* wait = app->getWaitCursor()->handle();
    // Puts a known cursor on the screen first, so that the change to the wait cursor and back can
    // be seen.
    GrSetCursor(app->getDefaultCursor(0)->handle());
    EXPECT_EQ(app->beginWaitCursor(0), 0);
    EXPECT_EQ(app->getWaitCount(), 0);
    EXPECT_EQ(app->beginWaitCursor(2), 0);
    EXPECT_EQ(GrCurrentCursor(), wait);
    EXPECT_EQ(app->beginWaitCursor(), 2);
    EXPECT_EQ(app->endWaitCursor(false), 3);
    EXPECT_EQ(app->endWaitCursor(false), 2);
    EXPECT_EQ(GrCurrentCursor(), wait);
    EXPECT_EQ(app->endWaitCursor(false), 1);
    EXPECT_EQ(GrCurrentCursor(), app->getDefaultCursor(0)->handle());
    EXPECT_EQ(app->endWaitCursor(false), 0);

    // All at once, back to the cursor window's own cursor.
    FXWindow* window = Child(root, 0, 0, 10, 10);
    // Cursor 2 instead of 0, so that the check below shows the window's own cursor coming back and
    // not the general default.
    window->setDefaultCursor(app->getDefaultCursor(2));
    app->setCursorWindow(window);
    app->beginWaitCursor(5);
    // Passing true drops all five levels at once, where false takes off one.
    EXPECT_EQ(app->endWaitCursor(true), 5);
    EXPECT_EQ(GrCurrentCursor(), app->getDefaultCursor(2)->handle());
}

TEST_F(AppCursors, AWindowsNewCursorWaitsWhileTheWaitCursorShows) {
    app->create();
    FXWindow* window = Child(root, 0, 0, 10, 10);
    app->beginWaitCursor();
    // The window takes the new cursor, but the screen must keep showing the wait cursor as long as
    // the count is above zero.
    window->setDefaultCursor(app->getDefaultCursor(2));
    EXPECT_EQ(GrCurrentCursor(), app->getWaitCursor()->handle());
    app->endWaitCursor();
}

TEST_F(AppCursors, ShallowScreensFallBackToTheShapes) {
    // The old application has to be gone first: a plain assignment would construct the new one
    // while the old one still existed.
    app.reset();
    app = std::make_unique<FXApp>();
    // A 4-bit planar screen over memory.
    auto device = GrMemoryFramebuffer::Preset(320, 200, 8);
    // The depth is changed before the device is handed over, since the move below gives it away,
    // and openScreen() comes after both.
    device->var().bits_per_pixel = 4;
    GrSetPlatform(std::move(device), std::make_unique<GrTestConsole>());
    ASSERT_TRUE(app->openScreen());
    app->create();
    EXPECT_EQ(app->getDefaultCursor(1)->getShape(), uint32_t{CURSOR_RARROW});
    // The picture is dropped at this depth, yet the cursor still gets a handle, made from its
    // shape.
    EXPECT_EQ(static_cast<FXPNGCursor*>(app->getDefaultCursor(1))->pixels(), nullptr);
    EXPECT_NE(app->getDefaultCursor(1)->handle(), nullptr);
    EXPECT_NE(app->getDefaultCursor(4)->handle(), nullptr);
}

// Each death check runs its statement in a child process, so the test itself goes on and the state
// set up between the checks builds up.
TEST_F(AppCursors, MisuseEndsTheProgram) {
    EXPECT_DEATH(app->setDefaultCursor(3, nullptr), "FXApp::setDefaultCursor: NULL default cursor\\.");
    EXPECT_DEATH(app->setWaitCursor(nullptr), "FXApp::setWaitCursor: NULL wait cursor\\.");
    EXPECT_DEATH(app->setNormalFont(nullptr), "FXApp::setNormalFont: NULL font\\.");
    EXPECT_DEATH(app->setDefaultVisual(nullptr), "FXApp::setDefaultVisual: NULL visual\\.");
    // Raises the count so that the calls to endWaitCursor() below have a level to take off.
    app->beginWaitCursor();
    app->getWaitCursor()->destroy();
    EXPECT_DEATH(app->endWaitCursor(), "FXApp::endWaitCursor: wait cursor not created yet\\.");
    // The wait cursor is still destroyed at this point, but the message is now the one about the
    // display, which shows that the display is checked first.
    FXApp::instance()->closeScreen();
    EXPECT_DEATH(app->endWaitCursor(), "FXApp::endWaitCursor: should open display first\\.");
    EXPECT_DEATH(app->setWaitCursor(app->getWaitCursor()), "FXApp::setWaitCursor: should open display first\\.");
}

}  // namespace

}  // namespace app_cursors_test
