/*
 * Checks a menu button against a real pane with two commands: where the pane goes for the tested
 * directions and attachments, what size the button asks for, which arrow it draws, and how keys,
 * clicks, messages and loss of focus open and close it. The fixture builds the pane on the shell
 * and each test adds its own buttons. Tests of behaviour show the shell first, then compare the
 * button's posted state with the pane's visibility, since the two have to change together.
 */
#include <gtest/gtest.h>

#include "control_fixture.h"
#include "toolkit/event.h"
#include "toolkit/keys.h"
#include "widgets/menu_button.h"
#include "widgets/menu_command.h"
#include "widgets/menu_pane.h"

namespace menu_button_test {

using toolkittest::Recorder;

// The plain pointer pane is a shortcut for the tests; ownership sits in panes, so a test must not
// delete the pane itself.
class MenuButtonTest : public widgettest::ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        pane = new FXMenuPane(shell);
        panes.emplace_back(pane);
        new FXMenuCommand(pane, FXWString(u"&Wipe"));
        new FXMenuCommand(pane, FXWString(u"&Verify"));
    }
    void TearDown() override {
        // Clearing the list deletes the pane while the base fixture is still set up. Left to the
        // member's own destructor, the pane would go only after ControlFixture::TearDown() had
        // run.
        panes.clear();
        ControlFixture::TearDown();
    }
    // Each button is 40 x 20, so at the default place its right edge is at 140 and its bottom at
    // 70; the expected rectangles and click points below are built on these numbers.
    FXMenuButton* Button(uint32_t options, int32_t x = 100, int32_t y = 50) {
        return new FXMenuButton(shell, FXWString(u"Disks"), nullptr, pane, options | FRAME_RAISED, x, y, 40, 20);
    }
    // Hands a key event straight to the window's handler, without going through focus or grabs,
    // and returns the handler's answer: 1 when the key was consumed, 0 when it was not.
    long Send(FXWindow* window, uint32_t type, uint32_t code) {
        FXEvent event;
        event.type = static_cast<int32_t>(type);
        event.code = code;
        return window->dispatchMessage(nullptr, fxsel(type, 0), &event);
    }

    FXMenuPane* pane = nullptr;
    std::vector<std::unique_ptr<FXWindow>> panes;
};

TEST_F(MenuButtonTest, PanePlacementByDirectionAndAttachment) {
    ShowShell();
    pane->create();
    const int32_t pw = pane->getDefaultWidth(), ph = pane->getDefaultHeight();
    // A pane wider than the button keeps the cases apart: stretched must give 40 and not pw, and a
    // centred pane must start left of the button.
    ASSERT_GT(pw, 40);
    pane->position(0, 0, pw, ph);  // its current size
    const int32_t screen = app->getRootWindow()->getHeight();
    struct Case {
        const char* what;
        uint32_t options;
        int32_t y, ox, oy;
        FXRect expected;
    };
    // Offsets push the pane away from the button, so they are subtracted when it goes up or left:
    // "left end" starts at 100 - 3 - pw. In the flip case the button ends at screen - 10 and the
    // offset makes that screen - 8, too low for the pane, so it goes above with the same gap of 2.
    // Centring halves the difference in size: with ph = 44, "right centred" gives y = 50 - 12 + 2
    // = 40.
    const Case cases[] = {
        {"down start", MENUBUTTON_DOWN, 50, 0, 0, FXRect(100, 70, pw, ph)},
        {"down end", MENUBUTTON_ATTACH_END, 50, 0, 0, FXRect(140 - pw, 70, pw, ph)},
        {"down centred", MENUBUTTON_ATTACH_CENTER, 50, 0, 0, FXRect(100 + (40 - pw) / 2, 70, pw, ph)},
        {"down stretched", MENUBUTTON_ATTACH_BOTH, 50, 0, 0, FXRect(100, 70, 40, ph)},
        {"down offsets", MENUBUTTON_DOWN, 50, 3, 2, FXRect(103, 72, pw, ph)},
        {"down at the bottom flips", MENUBUTTON_DOWN, screen - 30, 3, 2,
         FXRect(103, screen - 30 - 2 - ph, pw, ph)},
        {"up start", MENUBUTTON_UP, 150, 0, 2, FXRect(100, 150 - 2 - ph, pw, ph)},
        {"up stretched", MENUBUTTON_UP | MENUBUTTON_ATTACH_BOTH, 150, 0, 0, FXRect(100, 150 - ph, 40, ph)},
        {"right centred", MENUBUTTON_RIGHT | MENUBUTTON_ATTACH_CENTER, 50, 3, 2,
         FXRect(143, 50 + (20 - ph) / 2 + 2, pw, ph)},
        {"right stretched", MENUBUTTON_RIGHT | MENUBUTTON_ATTACH_BOTH, 50, 0, 0, FXRect(140, 50, pw, 20)},
        {"left end", MENUBUTTON_LEFT | MENUBUTTON_ATTACH_END, 50, 3, 0, FXRect(100 - 3 - pw, 70 - ph, pw, ph)},
    };
    for (const Case& c : cases) {
        FXMenuButton* button = Button(c.options, 100, c.y);
        button->create();
        button->setXOffset(c.ox);
        button->setYOffset(c.oy);
        EXPECT_EQ(button->panePlacement(), c.expected) << c.what;
        delete button;
    }
}

TEST_F(MenuButtonTest, LeftPaneThatShrinkWrapsUsesItsCurrentWidth) {
    pane->setShrinkWrap(true);
    FXMenuButton* button = Button(MENUBUTTON_LEFT);
    ShowShell();
    pane->resize(20, 20);  // sized once, never shown
    const int32_t current = pane->getWidth();
    // The position comes from the pane's current width but the size from its default width. With a
    // current width of 20 and a default of 60, the first post puts the pane at x = 80 and makes it
    // 60 wide; only the second post, which sees 60, moves it to x = 40.
    EXPECT_EQ(button->panePlacement().x, 100 - current);
    EXPECT_EQ(button->panePlacement().w, pane->getDefaultWidth());
    button->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_POST), nullptr);
    EXPECT_TRUE(pane->shown());
    EXPECT_EQ(pane->getWidth(), pane->getDefaultWidth());
    EXPECT_EQ(pane->getX(), 100 - current);
    // Posted again it moves with the new width.
    button->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_POST), nullptr);
    EXPECT_EQ(pane->getX(), 100 - pane->getDefaultWidth());
}

TEST_F(MenuButtonTest, DefaultSizeCountsOnlyTheArrowGapAndPaddings) {
    struct Case {
        uint32_t options;
        int32_t width, height;
    };
    // The label text adds nothing to these sums. Without an arrow 4 + 2 remain; a downward arrow
    // adds 11 x 5 and one to the right 5 x 11, and an icon position beside the text adds a gap of
    // 4 to the width. So the first case is 21 x 11 and the third 15 x 17.
    const Case cases[] = {
        {ICON_AFTER_TEXT, 11 + 4 + 4 + 2, 5 + 4 + 2},
        {0, 11 + 4 + 2, 5 + 4 + 2},
        {MENUBUTTON_RIGHT | ICON_BEFORE_TEXT, 5 + 4 + 4 + 2, 11 + 4 + 2},
        {MENUBUTTON_NOARROWS, 4 + 2, 4 + 2},
        {MENUBUTTON_COMPACT, 15, 15},
    };
    for (const Case& c : cases) {
        FXMenuButton* button = Button(c.options);
        EXPECT_EQ(button->getDefaultWidth(), c.width) << std::hex << c.options;
        EXPECT_EQ(button->getDefaultHeight(), c.height) << std::hex << c.options;
    }
    // Stretched below the button: at least the pane's width.
    FXMenuButton* stretched = Button(MENUBUTTON_ATTACH_BOTH);
    EXPECT_EQ(stretched->getDefaultWidth(), pane->getDefaultWidth());
}

TEST_F(MenuButtonTest, ReturnTogglesSpaceCountsOnReleaseAndLosingTheFocusCloses) {
    Recorder target{nullptr, 0};
    FXMenuButton* button = Button(0);
    button->setTarget(&target);
    ShowShell();
    EXPECT_FALSE(button->canFocus());
    // Return acts on the press, so its release must answer 0 and leave the pane alone; otherwise
    // one keystroke would open and close it.
    EXPECT_EQ(Send(button, SEL_KEYPRESS, FX_KEYSYM_RETURN), 1);
    EXPECT_TRUE(button->isPosted());
    EXPECT_TRUE(pane->shown());
    EXPECT_TRUE(button->grabbedKeyboard());
    EXPECT_EQ(target.received.back().id, static_cast<uint32_t>(FXWindow::ID_POST));
    EXPECT_EQ(Send(button, SEL_KEYRELEASE, FX_KEYSYM_RETURN), 0);
    EXPECT_EQ(Send(button, SEL_KEYPRESS, FX_KEYSYM_RETURN), 1);
    EXPECT_FALSE(button->isPosted());
    EXPECT_FALSE(pane->shown());
    EXPECT_FALSE(button->grabbedKeyboard());
    EXPECT_EQ(target.received.back().id, static_cast<uint32_t>(FXWindow::ID_UNPOST));

    EXPECT_EQ(Send(button, SEL_KEYPRESS, ' '), 1);  // consumed, but nothing opens
    EXPECT_FALSE(button->isPosted());
    EXPECT_EQ(Send(button, SEL_KEYRELEASE, ' '), 1);
    EXPECT_EQ(Send(button, SEL_KEYRELEASE, 'a'), 0);

    button->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_POST), nullptr);
    ASSERT_TRUE(pane->shown());
    button->killFocus();
    EXPECT_FALSE(pane->shown());
    EXPECT_FALSE(button->isPosted());
}

TEST_F(MenuButtonTest, ClicksOpenAndCloseAndAButtonWithoutAPaneOnlyTellsItsTarget) {
    FXMenuButton* button = Button(0);
    Recorder target{nullptr, 0};
    auto* bare = new FXMenuButton(shell, FXWString(u"None"), nullptr, nullptr, 0, 10, 10, 40, 20);
    bare->setTarget(&target);
    ShowShell();
    Click(120, 60);
    EXPECT_TRUE(button->isPosted());
    EXPECT_TRUE(pane->shown());
    Click(120, 60);
    EXPECT_FALSE(button->isPosted());
    EXPECT_FALSE(pane->shown());
    bare->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_POST), nullptr);
    EXPECT_FALSE(bare->isPosted());
    // The post above left the button unposted because it has no pane, so the state is set by hand
    // to give the unpost something to clear. Setting it sends no command, which is why exactly two
    // ids are expected below.
    bare->setPostedState(true);
    bare->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_UNPOST), nullptr);
    EXPECT_FALSE(bare->isPosted());
    std::vector<uint32_t> commands;
    for (const auto& got : target.received)
        if (got.type == SEL_COMMAND) commands.push_back(got.id);
    EXPECT_EQ(commands, (std::vector<uint32_t>{FXWindow::ID_POST, FXWindow::ID_UNPOST}));
}

// The arrow in the text colour, pointing where the pane goes.
TEST_F(MenuButtonTest, DrawsTheArrowOfItsDirection) {
    struct Case {
        uint32_t options;
        const char* polygon;
    };
    // Centred in 40 x 20: 11 x 5 at (14, 7) down and up, 5 x 11 at (17, 4)
    // to the sides.
    const Case cases[] = {
        {MENUBUTTON_DOWN, "poly 15 7 19 12 24 7"},
        {MENUBUTTON_UP, "poly 19 6 14 12 25 12"},
        {MENUBUTTON_LEFT, "poly 22 4 22 14 17 9"},
        {MENUBUTTON_RIGHT, "poly 17 4 17 14 22 9"},
    };
    for (const Case& c : cases) {
        auto* button = new FXMenuButton(shell, FXWString(u""), nullptr, pane, c.options, 0, 0, 40, 20);
        // Drawing into a recording DC needs no created window, and the polygon may stand anywhere
        // among the calls. For the down arrow at (14, 7) the x values are 14 + 1, 14 + 5 and 14 +
        // 10, the tip 5 lower at y = 12.
        widgettest::RecordingDC dc(app.get());
        button->draw(dc, FXRect(0, 0, 40, 20));
        EXPECT_NE(std::find(dc.calls.begin(), dc.calls.end(), c.polygon), dc.calls.end()) << c.polygon;
        delete button;
    }
}

}  // namespace menu_button_test
