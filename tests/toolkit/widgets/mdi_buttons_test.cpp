/*
 * Checks the small buttons of an MDI title bar and the window menu by how they draw, how large
 * they are and what they do when sent a message. Drawing goes into a RecordingDC, which keeps its
 * calls as strings, so a look is compared call by call, either with the same calls replayed or
 * with literal text. Widgets are built on the fixture's shell, and messages go straight to them
 * through dispatchMessage, without mouse or keyboard. A menu is held by a unique_ptr in the test,
 * while the widgets under the shell are plain pointers.
 */
#include "widgets/mdi_buttons.h"

#include <gtest/gtest.h>

#include <memory>

#include "control_fixture.h"
#include "toolkit/app.h"
#include "toolkit/builtin_pictures.h"
#include "toolkit/icon.h"
#include "widgets/mdi_child.h"
#include "widgets/mdi_client.h"
#include "widgets/mdi_menu.h"
#include "widgets/menu_command.h"
#include "widgets/menu_separator.h"

namespace mdi_buttons_test {

using widgettest::RecordingDC;

class MDIButtonsTest : public widgettest::ControlFixture {
protected:
    // The calls of a drawing.
    static std::vector<std::string> Drawn(FXWindow* window) {
        // The window's draw is called directly with its whole area, so no paint event has to
        // arrive first and nothing is clipped away.
        RecordingDC dc(FXApp::instance());
        window->draw(dc, FXRect(0, 0, window->getWidth(), window->getHeight()));
        return dc.calls;
    }
};

// Up: a raised border and the cross centred; pressed: a sunken border and
// the cross one pixel down and right; disabled: the cross in the shadow
// colour.
TEST_F(MDIButtonsTest, CloseButtonLooks) {
    auto* button = new FXMDIDeleteButton(shell, nullptr, 0, FRAME_RAISED, 10, 10, 20, 18);
    // Replays the expected calls into a second recorder, so both sides are formatted alike. The
    // order counts: background, border, then glyph. The border comes from the button's own frame
    // methods, so only its kind and place are tested here.
    auto expected = [&](bool down, FXColor glyph) {
        RecordingDC dc(app.get());
        dc.setForeground(button->getBackColor());
        dc.fillRectangle(0, 0, 20, 18);
        if (down)
            button->drawSunkenRectangle(dc, 0, 0, 20, 18);
        else
            button->drawRaisedRectangle(dc, 0, 0, 20, 18);
        dc.setForeground(glyph);
        // The cross spans 8 pixels: (20 - 8) / 2 = 6 across and (18 - 8) / 2 = 5 down. Pressed,
        // the bool adds 1 to both, giving 7 and 6.
        const int32_t x = 6 + down, y = 5 + down;
        // Three lines for each diagonal, the main one and one to either side of it, make a thick
        // stroke. The lists are compared whole, so changing the order of these lines fails the
        // test.
        dc.drawLine(x, y, x + 8, y + 8);
        dc.drawLine(x + 1, y, x + 8, y + 7);
        dc.drawLine(x, y + 1, x + 7, y + 8);
        dc.drawLine(x + 8, y, x, y + 8);
        dc.drawLine(x + 8, y + 1, x + 1, y + 8);
        dc.drawLine(x + 7, y, x, y + 7);
        return dc.calls;
    };
    ShowShell();
    EXPECT_EQ(Drawn(button), expected(false, button->getTextColor()));
    button->setState(STATE_DOWN);
    EXPECT_EQ(Drawn(button), expected(true, button->getTextColor()));
    button->setState(STATE_UP);
    button->disable();
    EXPECT_EQ(Drawn(button), expected(false, button->getShadowColor()));
}

TEST_F(MDIButtonsTest, GlyphsOfTheOtherButtons) {
    auto* maximize = new FXMDIMaximizeButton(shell, nullptr, 0, FRAME_RAISED, 0, 0, 16, 14);
    auto* minimize = new FXMDIMinimizeButton(shell, nullptr, 0, FRAME_RAISED, 0, 0, 16, 14);
    auto* restore = new FXMDIRestoreButton(shell, nullptr, 0, FRAME_RAISED, 0, 0, 16, 14);
    // Keeps the last n calls, which are the glyph's, and leaves out background and border. n must
    // not exceed the number of calls.
    auto tail = [](std::vector<std::string> calls, size_t n) {
        return std::vector<std::string>(calls.end() - static_cast<std::ptrdiff_t>(n), calls.end());
    };
    // An 8 by 8 box centred in 16 by 14 starts at (16 - 8) / 2 = 4 and (14 - 8) / 2 = 3. The 2
    // pixel bar lies on its top edge.
    EXPECT_EQ(tail(Drawn(maximize), 2), (std::vector<std::string>{"fill 4 3 8 2", "rect 4 3 8 8"}));
    // The same bar at the bottom of that box: 3 + 8 - 2 = 9.
    EXPECT_EQ(tail(Drawn(minimize), 1), (std::vector<std::string>{"fill 4 9 8 2"}));
    const std::string back = widgettest::Fg(restore->getBackColor());
    const std::string glyph = widgettest::Fg(restore->getTextColor());
    // The rear window is drawn first. Filling the front window's area with the background colour
    // then wipes out the part it covers; without that step the rear outline would show through.
    EXPECT_EQ(tail(Drawn(restore), 8), (std::vector<std::string>{glyph, "fill 7 3 6 2", "rect 7 3 6 5", back,
                                                                 "fill 4 6 6 5", glyph, "fill 4 6 6 2",
                                                                 "rect 4 6 6 5"}));
}

// A theme that sizes title buttons sizes all four small buttons of a
// title bar by the close button.
class SizingTheme : public FXTheme {
public:
    // The result comes back through the reference, and true tells the caller that the theme has
    // set it.
    bool getTitleButtonWidth(FXWindow*, int32_t& width) override {
        width = 21;
        return true;
    }
    bool getTitleButtonHeight(FXWindow*, int32_t& height) override {
        height = 17;
        return true;
    }
};

TEST_F(MDIButtonsTest, ThemeSizesAllFourTitleButtons) {
    auto* client = new FXMDIClient(shell, 0, 0, 0, 300, 200);
    auto* child = new FXMDIChild(client, FXWString(u"Disk"), nullptr, nullptr, 0, 10, 10, 200, 120);
    // Without a theme: paddings 3, 3, 2, 2 and a border of 1 around 8.
    EXPECT_EQ(child->deleteButton()->getDefaultWidth(), 16);
    EXPECT_EQ(child->deleteButton()->getDefaultHeight(), 14);
    App()->useTheme(std::make_unique<SizingTheme>());
    ShowShell();
    child->maximize();
    child->restore();
    RunPending();
    // The default size is still the button's own 16 with the theme in use; the 21 by 17 below
    // shows only in the size the button is given when laid out.
    EXPECT_EQ(child->maximizeButton()->getDefaultWidth(), 16);
    // The casts give the list one element type, which the braces need to be deduced.
    for (FXWindow* button : {static_cast<FXWindow*>(child->deleteButton()),
                             static_cast<FXWindow*>(child->maximizeButton()),
                             static_cast<FXWindow*>(child->minimizeButton())}) {
        EXPECT_EQ(button->getWidth(), 21);
        EXPECT_EQ(button->getHeight(), 17);
    }
}

TEST_F(MDIButtonsTest, WindowButtonSizeWithAndWithoutAnIcon) {
    auto* plain = new FXMDIWindowButton(shell, nullptr, 0, 0);
    EXPECT_EQ(plain->getDefaultWidth(), 16);
    EXPECT_EQ(plain->getDefaultHeight(), 14);
    // The raised frame adds 1 pixel on each side: 16 by 14 becomes 18 by 16. With the icon set
    // below, the width follows the icon instead of the built-in picture.
    auto* framed = new FXMDIWindowButton(shell, nullptr, 0, FRAME_RAISED);
    EXPECT_EQ(framed->getDefaultWidth(), 18);
    EXPECT_EQ(framed->getDefaultHeight(), 16);
    EXPECT_FALSE(framed->getTipText().isEmpty());
    const FXBuiltinPicture* picture = fxbuiltinpicture("mdi_close.png");
    ASSERT_NE(picture, nullptr);
    std::unique_ptr<FXIcon> icon(app->createPNGIcon(picture->data, picture->size, 0, 0xFFC0C0C0));
    framed->setIcon(icon.get());
    EXPECT_EQ(framed->getDefaultWidth(), 17);
    EXPECT_EQ(framed->getDefaultHeight(), 16);
    // Brings back the built-in picture for the drawing below, and makes the button let go of the
    // icon before the unique_ptr frees it.
    framed->setIcon(nullptr);
    // The window picture: its first line in the shadow colour at the corner.
    framed->position(0, 0, 18, 16);
    const std::vector<std::string> calls = Drawn(framed);
    const auto first = std::find(calls.begin(), calls.end(), "line 1 1 16 1");
    ASSERT_NE(first, calls.end());
    // The call just before the line must be the colour change, so the line is known to be drawn in
    // that colour.
    EXPECT_EQ(*(first - 1), widgettest::Fg(framed->getShadowColor()));
}

// The window button is a menu button: posting pops the window menu up under
// it, and the picture moves one pixel down and right while it is up.
TEST_F(MDIButtonsTest, WindowButtonPostsTheWindowMenu) {
    EXPECT_TRUE(FXMetaClass::getMetaClassFromName("FXMDIWindowButton")
                    ->isSubClassOf(FXMetaClass::getMetaClassFromName("FXMenuButton")));
    auto* client = new FXMDIClient(shell, 0, 0, 0, 300, 200);
    std::unique_ptr<FXMDIMenu> menu(new FXMDIMenu(shell, client));
    auto* button = new FXMDIWindowButton(shell, nullptr, 0, 0, 0, 0, 16, 14);
    button->setMenu(menu.get());
    ShowShell();
    const std::vector<std::string> up = Drawn(button);
    button->dispatchMessage(button, fxsel(SEL_COMMAND, FXWindow::ID_POST), nullptr);
    EXPECT_TRUE(button->isPosted());
    EXPECT_TRUE(menu->shown());
    const std::vector<std::string> posted = Drawn(button);
    // Without a frame the picture starts at 0,0, and posting adds 1 to each coordinate.
    EXPECT_NE(std::find(up.begin(), up.end(), "line 0 0 15 0"), up.end());
    EXPECT_NE(std::find(posted.begin(), posted.end(), "line 1 1 16 1"), posted.end());
    button->dispatchMessage(button, fxsel(SEL_COMMAND, FXWindow::ID_UNPOST), nullptr);
    EXPECT_FALSE(button->isPosted());
    EXPECT_FALSE(menu->shown());
}

// Six commands and a separator, aimed at the client; with a single child
// the next-window command changes nothing.
TEST_F(MDIButtonsTest, WindowMenuEntries) {
    auto* client = new FXMDIClient(shell, 0, 0, 0, 300, 200);
    // A popup belongs to the root window: the test deletes it.
    std::unique_ptr<FXMDIMenu> owned(new FXMDIMenu(shell, client));
    FXMDIMenu* menu = owned.get();
    std::vector<uint32_t> ids;
    int separators = 0;
    // The commands must come in exactly the order listed below; the separator is only counted,
    // wherever it stands.
    for (FXWindow* entry = menu->getFirst(); entry; entry = entry->getNext()) {
        if (dynamic_cast<FXMenuSeparator*>(entry)) ++separators;
        if (auto* command = dynamic_cast<FXMenuCommand*>(entry)) {
            EXPECT_EQ(command->getTarget(), client);
            ids.push_back(command->getSelector());
        }
    }
    using W = FXWindow;
    EXPECT_EQ(ids, (std::vector<uint32_t>{W::ID_MDI_NEXT, W::ID_MDI_PREV, W::ID_MDI_RESTORE, W::ID_MDI_MINIMIZE,
                                          W::ID_MDI_MAXIMIZE, W::ID_MDI_CLOSE}));
    EXPECT_EQ(separators, 1);
    EXPECT_NE(menu->getCloseIcon(), nullptr);
    EXPECT_EQ(menu->getCloseIcon()->getWidth(), 15);
    EXPECT_EQ(menu->getCloseIcon()->getHeight(), 14);
    auto* only = new FXMDIChild(client, FXWString(u"Disk"), nullptr, menu, 0, 10, 10, 200, 120);
    ShowShell();
    client->setActiveChild(only);
    // Taken after the activation, so that only a change made by the command can show.
    const FXRect before(only->getX(), only->getY(), only->getWidth(), only->getHeight());
    // The cast relies on the menu opening with a command and not with the separator.
    auto* next = static_cast<FXMenuCommand*>(menu->getFirst());
    client->dispatchMessage(next, fxsel(SEL_COMMAND, next->getSelector()), nullptr);
    EXPECT_EQ(client->getActiveChild(), only);
    EXPECT_EQ(FXRect(only->getX(), only->getY(), only->getWidth(), only->getHeight()), before);
    EXPECT_EQ(only->getWindowMenu(), menu);
}

}  // namespace mdi_buttons_test
