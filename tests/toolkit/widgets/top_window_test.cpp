/*
 * Checks top-level windows that live in frames on a desktop inside the root window. Creating a top
 * window makes the desktop if needed and a host frame on it, and the two then share a fate:
 * showing, hiding, minimising and destroying the window act on its frame too. Positions and sizes
 * in these tests mostly belong to the content, while placement records and registry entries hold
 * the frame's rectangle. A saved placement waits as pending, is used by the next show and is then
 * cleared, after which the placement codes apply again. The last fixture checks the same record on
 * its way to and from the registry.
 */
#include "widgets/top_window.h"

#include <gtest/gtest.h>

#include "graphics/mouse.h"
#include "graphics/platform.h"
#include "graphics/window.h"
#include "toolkit/accel_table.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "toolkit/registry.h"
#include "modal_dialog_fixture.h"
#include "top_window_fixture.h"
#include "widgets/button.h"
#include "widgets/label.h"
#include "widgets/mdi_menu.h"
#include "widgets/vertical_frame.h"

namespace top_window_test {

using toolkittest::Recorder;
using widgettest::TopWindowFixture;

class TopWindowTest : public TopWindowFixture {};

// Two trees are involved. Among the widgets the top window stays a child of the root, while its
// host is a child of the desktop. In the graphics layer the top window has no window of its own
// but shares the one of the host's content.
TEST_F(TopWindowTest, CreateFramesTheWindowOnTheDesktop) {
    FXTopWindow* top = Top(40, 60, 200, 100);
    EXPECT_EQ(Desktop(), nullptr);  // made only when a window needs it
    top->create();
    ASSERT_NE(Desktop(), nullptr);
    EXPECT_EQ(root->getFirst(), Desktop());
    FXTopMDIChild* host = top->getHost();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->getParent(), Desktop());
    EXPECT_EQ(host->getTopWindow(), top);
    EXPECT_TRUE(host->isTopHost());
    EXPECT_FALSE(host->shown());
    EXPECT_EQ(top->getParent(), root);
    // The top window draws into the content window's graphics-layer window.
    ASSERT_NE(top->surface(), nullptr);
    EXPECT_EQ(top->surface(), top->getContent()->surface());
    // The shared window names the top window as its user data, not the content widget, although
    // both draw into it.
    EXPECT_EQ(top->surface()->user_data, top);
    EXPECT_EQ(top->surface()->parent, host->surface());
    EXPECT_NE(dynamic_cast<FXMDIMenu*>(host->getWindowMenu()), nullptr);
    EXPECT_EQ(host->getWindowMenu(), top->getWindowMenu());
}

TEST_F(TopWindowTest, ACreatedWindowKeepsItsMinimumSize) {
    FXTopWindow* top = Top(40, 60, 200, 100);
    top->resize(10, 5);  // not created: only stored, minimums 1 by 1
    EXPECT_EQ(top->getWidth(), 10);
    top->create();
    // Once the window is created the same call is limited to 50 by 20.
    top->resize(10, 5);
    EXPECT_EQ(top->getWidth(), 50);
    EXPECT_EQ(top->getHeight(), 20);
    // The frame adds its border and title bar around the content.
    FXRect outer(0, 0, 50, 20);
    // The rectangle is enlarged in place, from the content's size to that of the whole frame.
    top->addFrameSize(outer);
    EXPECT_EQ(top->getHost()->getWidth(), outer.w);
    EXPECT_EQ(top->getHost()->getHeight(), outer.h);
}

TEST_F(TopWindowTest, ShownWindowLiesInsideItsFrameOnTheScreen) {
    FXTopWindow* top = Top(100, 100, 200, 120);
    top->setBackColor(0xFF00FF00);
    ShowTop(top, PLACEMENT_GIVEN);
    EXPECT_TRUE(top->shown());
    EXPECT_TRUE(top->getHost()->shown());
    EXPECT_EQ(app->getFocusWindow(), top);
    EXPECT_EQ(Desktop()->getActiveChild(), top->getHost());
    // The given position is that of the content, so the frame's border and title bar lie outside
    // 100, 100.
    EXPECT_EQ(top->surface()->x1, 100);
    EXPECT_EQ(top->surface()->y1, 100);
    // Pixels are compared without alpha, so 0xFF00FF00 is read as 0x00FF00.
    EXPECT_EQ(Pixel(150, 150), 0x00FF00u);
    // Outside the frame the desktop shows.
    EXPECT_EQ(Pixel(20, 400), FXRootMDIClient::kDesktopColor & 0xFFFFFF);
    top->hide();
    RunPending();
    EXPECT_FALSE(top->getHost()->shown());
    // A hidden window must not keep the focus, or keys would go on reaching it.
    EXPECT_EQ(app->getFocusWindow(), nullptr);
    EXPECT_EQ(Pixel(150, 150), FXRootMDIClient::kDesktopColor & 0xFFFFFF);
}

// Destroying removes the frame and the created state but keeps the widgets, so the label is still
// a child and is created again along with its parent.
TEST_F(TopWindowTest, CreateDestroyAndCreateAgain) {
    FXTopWindow* top = Top(100, 100, 200, 120);
    new FXLabel(top, FXWString(u"Hello"));
    ShowTop(top, PLACEMENT_GIVEN);
    top->destroy();
    EXPECT_EQ(top->getHost(), nullptr);
    EXPECT_FALSE(top->created());
    EXPECT_EQ(Desktop()->getMDIChildFirst(), nullptr);
    // Hidden before the second round, so that showing it is a real change from hidden to shown.
    top->hide();
    ShowTop(top, PLACEMENT_GIVEN);
    EXPECT_NE(top->getHost(), nullptr);
    EXPECT_TRUE(top->getFirst()->created());
    EXPECT_EQ(Desktop()->getMDIChildFirst(), top->getHost());
}

// Both rectangles are those of the content, without the frame.
struct PlacementCase {
    uint32_t placement;
    int32_t x, y, w, h;           // the window before
    int32_t want_x, want_y, want_w, want_h;
};

TEST_F(TopWindowTest, Placements) {
    // Visible keeps 10 pixels from the edge: y = 480 - 200 - 10 = 270 and x = 640 - 300 - 10 =
    // 330. Centring gives (640 - 300) / 2 = 170 and (480 - 200) / 2 = 140. As given, even a
    // position off the screen stays. Maximised, the content covers the full 640 by 480, so the
    // frame's edges lie outside the screen.
    const PlacementCase cases[] = {
        {PLACEMENT_GIVEN, -5, 700, 300, 200, -5, 700, 300, 200},
        {PLACEMENT_VISIBLE, -5, 700, 300, 200, 10, 270, 300, 200},
        {PLACEMENT_VISIBLE, 700, -3, 300, 200, 330, 10, 300, 200},
        {PLACEMENT_OWNER, 0, 0, 300, 200, 170, 140, 300, 200},  // no owner: the screen
        {PLACEMENT_SCREEN, 0, 0, 300, 200, 170, 140, 300, 200},
        {PLACEMENT_SCREEN, 0, 0, 300, 440, 170, 20, 300, 440},  // not kept inside: the frame holds it
        {PLACEMENT_MAXIMIZED, 30, 30, 100, 100, 0, 0, 640, 480},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "placement " << c.placement << " of " << c.w << "x" << c.h);
        FXTopWindow* top = Top(c.x, c.y, c.w, c.h);
        ShowTop(top, c.placement);
        EXPECT_EQ(top->getX(), c.want_x);
        EXPECT_EQ(top->getY(), c.want_y);
        EXPECT_EQ(top->getWidth(), c.want_w);
        EXPECT_EQ(top->getHeight(), c.want_h);
        // Takes the frame off the desktop, so the next case does not start beneath an active
        // window.
        top->destroy();
    }
}

// A window that would not fit the screen with its frame is made as large
// as fits, its frame against the screen's edges, by every placement that
// computes a position; as given it stays as it is.
TEST_F(TopWindowTest, PlacedWindowsLargerThanTheScreenShrinkUntilTheirFramesFit) {
    for (uint32_t placement : {PLACEMENT_VISIBLE, PLACEMENT_OWNER, PLACEMENT_SCREEN}) {
        SCOPED_TRACE(placement);
        // The width is too large by itself; the height of 470 would fit alone but not with the
        // title bar and borders added.
        FXTopWindow* top = Top(0, 0, 700, 470);
        // Content that asks for the window's whole first size is laid out
        // inside the window it shrank to.
        auto* column = new FXVerticalFrame(top, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        // The fixed 700 by 440 still asks for the old size after the window has shrunk, so a
        // layout that trusted its children would overflow.
        new FXFrame(column, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 700, 440);
        // Packed from the bottom, the button shows whether the column was laid out at its reduced
        // height: with the old height it would end below the column's edge.
        auto* button = new FXButton(column, FXWString(u"OK"), nullptr, nullptr, 0, LAYOUT_BOTTOM);
        ShowTop(top, placement);
        EXPECT_LE(column->getX() + column->getWidth(), top->getWidth());
        EXPECT_LE(column->getY() + column->getHeight(), top->getHeight());
        EXPECT_LE(button->getY() + button->getHeight(), column->getHeight());
        FXRect frame(0, 0, top->getWidth(), top->getHeight());
        top->addFrameSize(frame);
        // The shrunken content and its frame together fill the screen exactly.
        EXPECT_EQ(frame.w, 640);
        EXPECT_EQ(frame.h, 480);
        const int32_t border = top->getHost()->getBorder();
        EXPECT_EQ(top->getX(), border);
        // What lies above the content is the frame's height less the content and the lower border,
        // that is the title bar with the upper border. Content starting there means that the frame
        // starts at 0.
        EXPECT_EQ(top->getY(), frame.h - top->getHeight() - border);
        EXPECT_EQ(top->getHost()->getX(), 0);
        EXPECT_EQ(top->getHost()->getY(), 0);
        top->destroy();
    }
    FXTopWindow* given = Top(0, 0, 700, 470);
    // The only placement here that computes nothing also shrinks nothing.
    ShowTop(given, PLACEMENT_GIVEN);
    EXPECT_EQ(given->getWidth(), 700);
    EXPECT_EQ(given->getHeight(), 470);
}

// Centred on the owner the window would start at 100 + (300 - 100) / 2 = 200 across and 175 down.
// The steps depend on each other, as the second and third start from where the previous one left
// the window.
TEST_F(TopWindowTest, PlacementAtTheCursor) {
    FXTopWindow* owner = Top(100, 100, 300, 200);
    ShowTop(owner, PLACEMENT_GIVEN);
    FXTopWindow* top = Top(0, 0, 100, 50, 0xFE0000, owner);
    top->create();
    // The pointer left of the owner's centre: the window comes so that the
    // pointer lies 20 pixels inside its left edge.
    GrPushMouseEvent(kGrMotion, 0, 120, 175);
    // The placement finds the pointer through the graphics layer, so pushing the motion there is
    // enough and no widget has to receive it.
    top->showPlaced(PLACEMENT_CURSOR);
    EXPECT_EQ(top->getX(), 100);
    EXPECT_EQ(top->getY(), 175);  // centred on the owner: 100 + (200 - 50) / 2
    // Inside the window now: it stays.
    top->hide();
    GrPushMouseEvent(kGrMotion, 0, 150, 200);
    // The window still covers 100 to 200 across and 175 to 225 down, which holds the pointer at
    // 150, 200. Centring it again would have moved it to 200.
    top->showPlaced(PLACEMENT_CURSOR);
    EXPECT_EQ(top->getX(), 100);
    EXPECT_EQ(top->getY(), 175);
    // Below and right of it: the pointer 20 pixels inside the far edges.
    top->hide();
    GrPushMouseEvent(kGrMotion, 0, 500, 400);
    top->showPlaced(PLACEMENT_CURSOR);
    // At 420, 370 the far corner is 520, 420, which is 20 beyond the pointer in both directions.
    EXPECT_EQ(top->getX(), 500 - 100 + 20);
    EXPECT_EQ(top->getY(), 400 - 50 + 20);
}

// A plain show() of an owned window centres it: (300 - 100) / 2 = 100 across and (200 - 50) / 2 =
// 75 down from the owner.
TEST_F(TopWindowTest, ShowCentresOnTheOwner) {
    FXTopWindow* owner = Top(40, 40, 300, 200);
    ShowTop(owner, PLACEMENT_GIVEN);
    FXTopWindow* top = Top(0, 0, 100, 50, 0xFE0000, owner);
    top->create();
    top->show();
    // The owner's corner is read from its graphics-layer window, which gives screen coordinates.
    const FXPoint at{static_cast<int16_t>(owner->surface()->x1), static_cast<int16_t>(owner->surface()->y1)};
    EXPECT_EQ(top->getX(), at.x + 100);
    EXPECT_EQ(top->getY(), at.y + 75);
}

// Owned windows follow their owner: they vanish with their frames when it is minimised, and
// restoring it brings them back without a call on them.
TEST_F(TopWindowTest, MinimisingHidesTheOwnedWindows) {
    FXTopWindow* owner = Top(40, 40, 300, 200);
    ShowTop(owner, PLACEMENT_GIVEN);
    FXTopWindow* owned = Top(0, 0, 100, 50, 0xFE0000, owner);
    ShowTop(owned, PLACEMENT_OWNER);
    owner->minimize();
    RunPending();
    EXPECT_TRUE(owner->isMinimized());
    EXPECT_FALSE(owned->shown());
    EXPECT_FALSE(owned->getHost()->shown());
    owner->restore();
    RunPending();
    EXPECT_FALSE(owner->isMinimized());
    EXPECT_TRUE(owned->shown());
    EXPECT_TRUE(owned->getHost()->shown());
}

// The record keeps the state apart from the rectangle. Whatever the state, the rectangle is the
// frame's normal one, so a maximised or minimised window can later return to its old size.
TEST_F(TopWindowTest, PlacementRecordFollowsTheFrame) {
    FXTopWindow* top = Top(100, 100, 200, 120);
    ShowTop(top, PLACEMENT_GIVEN);
    FXPlacement normal;
    top->getPlacement(normal);
    EXPECT_EQ(normal.state, TOP_STATE_NORMAL);
    EXPECT_EQ(normal.x, top->getHost()->getX());
    EXPECT_EQ(normal.width, top->getHost()->getWidth());
    top->getHost()->maximize(true);
    FXPlacement maximised;
    top->getPlacement(maximised);
    EXPECT_TRUE(top->isMaximized());
    EXPECT_EQ(maximised.state, TOP_STATE_MAXIMIZED);
    EXPECT_EQ(maximised.x, normal.x);
    EXPECT_EQ(maximised.width, normal.width);
    // Back to normal first, so that the minimised record is taken from a normal window and not
    // from a maximised one.
    top->getHost()->restore(true);
    top->minimize();
    FXPlacement minimised;
    top->getPlacement(minimised);
    EXPECT_EQ(minimised.state, TOP_STATE_MINIMIZED);
    EXPECT_EQ(minimised.height, normal.height);
}

TEST_F(TopWindowTest, PendingPlacementIsAppliedOnceAndKeptOnTheScreen) {
    FXTopWindow* top = Top(100, 100, 200, 120);
    top->create();
    // Saved on a larger screen.
    top->setPlacement(FXPlacement{TOP_STATE_NORMAL, 900, 700, 1000, 300}, false);
    // With false as the second argument the record is only kept; the window moves when it is next
    // shown.
    EXPECT_EQ(top->getPendingPlacement().state, TOP_STATE_NORMAL);
    top->show();
    RunPending();
    const FXMDIChild* host = top->getHost();
    EXPECT_EQ(top->getPendingPlacement().state, TOP_STATE_NONE);
    EXPECT_GE(host->getX(), 0);
    EXPECT_GE(host->getY(), 0);
    EXPECT_LE(host->getX() + host->getWidth(), 640);
    EXPECT_LE(host->getY() + host->getHeight(), 480);
    // The saved width of 1000 is cut to the screen's 640. The height of 300 fits, so the saved y
    // of 700 has to give way instead.
    EXPECT_EQ(host->getWidth(), 640);
    // The next show places by its code again.
    top->hide();
    // With the record used up, the size set here counts again: (640 - 100) / 2 = 270 and (480 -
    // 50) / 2 = 215.
    top->resize(100, 50);
    top->showPlaced(PLACEMENT_SCREEN);
    EXPECT_EQ(top->getX(), 270);
    EXPECT_EQ(top->getY(), 215);
}

TEST_F(TopWindowTest, LayoutPacksChildrenLikeAPacker) {
    FXTopWindow* top = Make<FXTopWindow>(app.get(), FXWString(u"Packed"), nullptr, nullptr, 0xFE0000, 0, 0, 0, 0,
                                         10, 10, 10, 10, 4, 4);
    auto* a = new FXLabel(top, FXWString(u"First"), nullptr, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 80, 20);
    auto* b = new FXLabel(top, FXWString(u"Second"), nullptr, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 60, 30);
    // The widest child is 80, plus 10 at each side. The height adds both children, the gap of 4
    // and the two paddings: 20 + 4 + 30 + 20 = 74.
    EXPECT_EQ(top->getDefaultWidth(), 80 + 20);
    EXPECT_EQ(top->getDefaultHeight(100), 20 + 4 + 30 + 20);
    // The width and height of 0 passed above are replaced by the default size here, and the
    // children are laid out in the same call.
    top->create();  // sized to its default size
    EXPECT_EQ(top->getWidth(), 100);
    EXPECT_EQ(top->getHeight(), 74);
    EXPECT_EQ(a->getX(), 10);
    EXPECT_EQ(a->getY(), 10);
    // Below the first label: 10 + 20 + 4.
    EXPECT_EQ(b->getY(), 34);
}

TEST_F(TopWindowTest, ArrowKeysMoveTheFocusByPosition) {
    FXTopWindow* top = Top(100, 100, 200, 200);
    auto* upper = new FXButton(top, FXWString(u"Upper"));
    auto* lower = new FXButton(top, FXWString(u"Lower"));
    ShowTop(top, PLACEMENT_GIVEN);
    upper->setFocus();
    EXPECT_EQ(top->dispatchMessage(top, fxsel(SEL_FOCUS_DOWN, 0), nullptr), 1);
    EXPECT_TRUE(lower->hasFocus());
    // There is nothing below the lower button, and the focus does not wrap around. The 0 says that
    // the message was not used, so a caller can tell it from a move.
    EXPECT_EQ(top->dispatchMessage(top, fxsel(SEL_FOCUS_DOWN, 0), nullptr), 0);
    EXPECT_EQ(top->dispatchMessage(top, fxsel(SEL_FOCUS_UP, 0), nullptr), 1);
    EXPECT_TRUE(upper->hasFocus());
}

TEST_F(TopWindowTest, F1FallsBackToTheShellsHelpTopic) {
    FXTopWindow* top = Top(100, 100, 200, 200);
    auto* button = new FXButton(top, FXWString(u"Go"));
    ShowTop(top, PLACEMENT_GIVEN);
    // F1 is handled from the focused widget outwards. The button has no topic, so the request has
    // to reach the top window.
    button->setFocus();
    // Without a topic nothing happens.
    Type(FX_KEYSYM_F1);
    EXPECT_TRUE(TheApp()->topics.empty());
    // The number set here comes back as the help topic.
    top->setWindowDataOwner(42);
    Type(FX_KEYSYM_F1);
    EXPECT_EQ(TheApp()->topics, std::vector<int32_t>{42});
}

// A hot key holds the modifiers in its upper 16 bits and the key symbol in the lower 16. The test
// takes them apart again to press the same combination it looked up in the accelerator table.
TEST_F(TopWindowTest, AltSpaceAndMenuOpenTheWindowMenu) {
    for (FXHotKey key : {FXHotKey((FX_KEY_ALT << 16) | FX_KEYSYM_SPACE), FXHotKey(FX_KEYSYM_MENU)}) {
        FXTopWindow* owner = Top(20, 20, 100, 100);
        FXTopWindow* top = Top(100, 100, 200, 200, 0xFE0000, owner);
        ShowTop(owner, PLACEMENT_GIVEN);
        ShowTop(top, PLACEMENT_GIVEN);
        EXPECT_TRUE(top->getAccelTable()->hasAccel(key));
        FXPopup* menu = top->getHost()->getWindowMenu();
        ASSERT_NE(menu, nullptr);
        Key(true, static_cast<int32_t>(key & 0xFFFF), static_cast<int32_t>(key >> 16));
        EXPECT_TRUE(menu->shown()) << std::hex << key;
        Key(false, static_cast<int32_t>(key & 0xFFFF), static_cast<int32_t>(key >> 16));
        // Closes the menu before its windows are destroyed, so that no popup is left over for the
        // second key.
        Type(FX_KEYSYM_ESCAPE);
        // The owned window goes before its owner.
        top->destroy();
        owner->destroy();
    }
}

TEST_F(TopWindowTest, DesktopFilledWithItsColourUnlessTheThemeDraws) {
    FXTopWindow* top = Top(100, 100, 200, 200);
    ShowTop(top, PLACEMENT_GIVEN);
    widgettest::RecordingDC dc(app.get());
    // Drawn straight into the recorder, so the order of calls is visible: the desktop's colour has
    // to be set before anything else.
    Desktop()->drawFace(dc, FXRect(0, 0, 640, 480));
    ASSERT_FALSE(dc.calls.empty());
    EXPECT_EQ(dc.calls[0], widgettest::Fg(FXRootMDIClient::kDesktopColor));
    EXPECT_EQ(Pixel(5, 5), FXRootMDIClient::kDesktopColor & 0xFFFFFF);
}

// Closing is first offered to the target. An answer of 1 means that it took care of the matter,
// and the window stays up; without a target the window is merely hidden.
TEST_F(TopWindowTest, CloseHidesUnlessTheTargetTakesIt) {
    FXTopWindow* top = Top(100, 100, 200, 200);
    ShowTop(top, PLACEMENT_GIVEN);
    // The second argument is the answer the recorder gives, here that it handled the message.
    Recorder taker(app.get(), 1);
    top->setTarget(&taker);
    // Goes through the host as its close command, so the path from the frame to the top window is
    // covered too.
    top->getHost()->dispatchMessage(top->getHost(), fxsel(SEL_COMMAND, FXWindow::ID_MDI_CLOSE), nullptr);
    EXPECT_EQ(taker.count(SEL_CLOSE), 1u);
    EXPECT_TRUE(top->shown());
    top->setTarget(nullptr);
    top->getHost()->dispatchMessage(top->getHost(), fxsel(SEL_COMMAND, FXWindow::ID_MDI_CLOSE), nullptr);
    EXPECT_FALSE(top->shown());
    EXPECT_NE(top->getHost(), nullptr);  // closing never deletes the frame
}

// The application's own registry, read from a home folder of the test's.
class TopWindowSettingsTest : public widgettest::ModalDialogFixture {
protected:
    // The default of -99 sets a missing entry apart from a stored 0, which is a valid state here.
    int32_t Entry(const char16_t* key) {
        return app->getRegistry()->readIntEntry(FXWString(u"Main"), FXWString(key), -99);
    }
};

// A minimised window is stored as normal, so it does not come back minimised in a later session.
// Maximised is kept, together with the normal rectangle to restore to.
TEST_F(TopWindowSettingsTest, DestroyKeepsThePlacementUnderTheSection) {
    const FXWString section(u"Main");
    struct Case {
        int state;  // what the window is in when destroyed
        int32_t stored;
    };
    for (const Case& c : {Case{TOP_STATE_NORMAL, 0}, Case{TOP_STATE_MINIMIZED, 0}, Case{TOP_STATE_MAXIMIZED, 6}}) {
        SCOPED_TRACE(c.state);
        FXTopWindow* top = Top(100, 100, 200, 120);
        top->setRegistrySection(&section);
        ShowTop(top, PLACEMENT_GIVEN);
        // Read before the state changes and before destroy(), which removes the host. The stored
        // numbers must match this rectangle in all three states.
        const FXRect normal = top->getHost()->getNormalRect();
        if (c.state == TOP_STATE_MINIMIZED) top->minimize();
        if (c.state == TOP_STATE_MAXIMIZED) top->getHost()->maximize(true);
        // This call writes the entries; nothing has to be saved by hand.
        top->destroy();
        EXPECT_EQ(Entry(u"TopState"), c.stored);
        EXPECT_EQ(Entry(u"Xnormal"), normal.x);
        EXPECT_EQ(Entry(u"Ynormal"), normal.y);
        EXPECT_EQ(Entry(u"Widthnormal"), normal.w);
        EXPECT_EQ(Entry(u"Heightnormal"), normal.h);
    }
}

// The entries have to be written before create(), which reads them, and the section has to be set
// by then as well.
TEST_F(TopWindowSettingsTest, CreateReadsAPendingPlacement) {
    const FXWString section(u"Main");
    FXRegistry* registry = app->getRegistry();
    registry->writeIntEntry(section, FXWString(u"TopState"), 0);
    registry->writeIntEntry(section, FXWString(u"Xnormal"), 30);
    registry->writeIntEntry(section, FXWString(u"Ynormal"), 40);
    registry->writeIntEntry(section, FXWString(u"Widthnormal"), 300);
    registry->writeIntEntry(section, FXWString(u"Heightnormal"), 200);
    FXTopWindow* top = Top(100, 100, 200, 120);
    top->setRegistrySection(&section);
    top->create();
    // Creating only stores what was read. The frame takes it over in show(), which would otherwise
    // place the window by itself.
    EXPECT_EQ(top->getPendingPlacement().state, TOP_STATE_NORMAL);
    EXPECT_EQ(top->getPendingPlacement().width, 300);
    top->show();  // the settings win over centring
    const FXMDIChild* host = top->getHost();
    EXPECT_EQ(host->getX(), 30);
    EXPECT_EQ(host->getY(), 40);
    // The size is the frame's saved 300 by 200, not the 200 by 120 given for the content at
    // construction.
    EXPECT_EQ(host->getWidth(), 300);
    EXPECT_EQ(host->getHeight(), 200);
    // Used once: a later show is placed by its code again.
    EXPECT_EQ(top->getPendingPlacement().state, TOP_STATE_NONE);
}

}  // namespace top_window_test
