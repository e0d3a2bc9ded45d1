/*
 * Drives push buttons and arrow buttons with pointer and key events and reads back their state,
 * the skin frame they choose and the commands their target receives. Each test first builds its
 * widgets in the fixture's shell, then shows the shell and sends events at coordinates inside or
 * outside them. ButtonTest supplies the recording target, and ArrowTest adds the time from the
 * press to each command, taken from the test clock. The skins are shared by all buttons of a kind,
 * so those tests compare user counts with the value at their start.
 */
#include "widgets/button.h"

#include <gtest/gtest.h>

#include "control_fixture.h"
#include "layout_children.h"
#include "toolkit/accel_table.h"
#include "toolkit/event.h"
#include "widgets/arrow_button.h"

namespace button_test {

using toolkittest::Received;
using toolkittest::Recorder;

// The buttons share this id and one target, so a test counts the commands and does not learn which
// button sent one.
constexpr uint32_t kId = 7;

class ButtonTest : public widgettest::ControlFixture {
protected:
    // A button at (10, 10), 80 by 30, whose target declines every offer
    // and keeps what it got.
    FXButton* Button(const char16_t* text, uint32_t options = FRAME_THICK_RAISED, int32_t x = 10, int32_t y = 10) {
        return new FXButton(shell, FXWString(text), nullptr, &target, kId, options, x, y, 80, 30);
    }
    // The target is sent more than commands, so this picks those out. It returns a copy, which
    // later events do not change.
    std::vector<Received> Commands() const {
        std::vector<Received> commands;
        for (const Received& got : target.received)
            if (got.type == SEL_COMMAND) commands.push_back(got);
        return commands;
    }

    Recorder target{nullptr, 0};  // the fixture replaces the application in SetUp
};

TEST_F(ButtonTest, OnlyAReleaseOverTheButtonCommands) {
    FXButton* button = Button(u"Wipe");
    ShowShell();
    // Press, leave, release outside: nothing.
    Press(40, 20);
    EXPECT_EQ(button->getState(), STATE_DOWN);
    Move(200, 150);
    EXPECT_EQ(button->getState(), STATE_UP);
    Release(200, 150);
    EXPECT_TRUE(Commands().empty());
    EXPECT_FALSE(button->getFlags() & FLAG_PRESSED);
    // Press, leave, come back, release: one command with data 1.
    Press(40, 20);
    Move(200, 150);
    Move(50, 25);
    EXPECT_EQ(button->getState(), STATE_DOWN);
    Release(50, 25);
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].id, kId);
    EXPECT_EQ(Commands()[0].data, reinterpret_cast<void*>(1));
    EXPECT_EQ(button->getState(), STATE_UP);
    // The press took the focus.
    EXPECT_TRUE(button->hasFocus());
}

TEST_F(ButtonTest, EngagedButtonStaysEngagedAndCommands) {
    FXButton* button = Button(u"Hold");
    ShowShell();
    // Checking a button changes its state but sends no command, so the single command counted
    // below comes from the click.
    button->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_CHECK), nullptr);
    EXPECT_EQ(button->getState(), STATE_ENGAGED);
    Press(40, 20);
    Move(200, 150);
    EXPECT_EQ(button->getState(), STATE_ENGAGED);
    Move(40, 20);
    Release(40, 20);
    EXPECT_EQ(button->getState(), STATE_ENGAGED);
    EXPECT_EQ(Commands().size(), 1u);
    int32_t state = -1;
    button->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_GETINTVALUE), &state);
    EXPECT_EQ(state, STATE_ENGAGED);
    button->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_UNCHECK), nullptr);
    EXPECT_EQ(button->getState(), STATE_UP);
}

TEST_F(ButtonTest, KeysPressAndReleaseTheFocusedButton) {
    FXButton* button = Button(u"Go");
    ShowShell();
    button->setFocus();
    // The press just pushes the button down and the release sends the command. The list is cleared
    // for each key so that the count starts from zero.
    for (int32_t key : {0x20, 0xFF0D, 0x7F8D, 0x7F80}) {
        target.received.clear();
        Key(true, key);
        EXPECT_EQ(button->getState(), STATE_DOWN) << key;
        EXPECT_TRUE(Commands().empty());
        Key(false, key);
        EXPECT_EQ(Commands().size(), 1u) << key;
        EXPECT_EQ(button->getState(), STATE_UP);
    }
    // Control or Alt held: the key is not the button's.
    target.received.clear();
    Key(true, 0x20, FX_STATE_CONTROL);
    EXPECT_EQ(button->getState(), STATE_UP);
    Key(false, 0x20, FX_STATE_CONTROL);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(ButtonTest, HotKeyCommandsOnThePress) {
    FXAccelTable table;
    shell->setAccelTable(&table);
    FXButton* button = Button(u"&Run");
    Button(u"Other", FRAME_THICK_RAISED, 100, 10);
    ShowShell();
    const FXHotKey key = button->getHotKey();
    ASSERT_NE(key, 0u);
    ASSERT_TRUE(table.hasAccel(key));
    // The low 16 bits of the hot key are the key itself. The modifier is passed separately as the
    // event's state.
    Key(true, static_cast<int32_t>(key & 0xFFFF), FX_STATE_ALT);
    EXPECT_EQ(Commands().size(), 1u);
    Key(false, static_cast<int32_t>(key & 0xFFFF), FX_STATE_ALT);
    // The release adds nothing, unlike a key on the focused button. The count also shows that the
    // second button, which has the same target, did not answer.
    EXPECT_EQ(Commands().size(), 1u);
    // The table is a local, while the shell belongs to the fixture and would keep a pointer to it.
    // The shell is destroyed and the table detached before this function returns.
    shell->destroy();
    shell->setAccelTable(nullptr);
}

TEST_F(ButtonTest, ToolbarButtonNeverTakesTheFocus) {
    FXButton* field = Button(u"Field");
    FXButton* tool = Button(u"Tool", FRAME_RAISED | BUTTON_TOOLBAR, 100, 10);
    ShowShell();
    field->setFocus();
    // The tool button covers x from 100 up to 180, so this click lands on it.
    Click(140, 20);
    EXPECT_EQ(Commands().size(), 1u);
    EXPECT_FALSE(tool->canFocus());
    EXPECT_TRUE(field->hasFocus());
    EXPECT_FALSE(tool->hasFocus());
    // No skin unless under the pointer or down.
    Move(200, 150);
    EXPECT_EQ(tool->getFaceFrame(), -1);
    Move(140, 20);
    EXPECT_EQ(tool->getFaceFrame(), 1);
    Pointer(kGrLeftDown, 140, 20);
    EXPECT_EQ(tool->getFaceFrame(), 2);
    Release(140, 20);
}

// The frames seen here are 0 for plain, 1 under the pointer, 2 pressed, 3 disabled and 4 for the
// default look.
TEST_F(ButtonTest, SkinFrameFollowsTheState) {
    FXButton* plain = Button(u"Plain");
    FXButton* other = Button(u"Other", FRAME_THICK_RAISED, 100, 10);
    FXButton* initial = Button(u"Default", FRAME_THICK_RAISED | BUTTON_INITIAL | BUTTON_DEFAULT, 190, 10);
    auto* field = new widgettest::FocusBox(shell, 0, 10, 10, 10, 60, 20, 20);
    ShowShell();
    // Takes the pointer off the buttons, which end at y 40, so no frame comes from hovering.
    Move(250, 150);
    EXPECT_EQ(plain->getFaceFrame(), 0);
    // The initial button took the focus with the shell.
    EXPECT_TRUE(initial->hasFocus());
    EXPECT_EQ(initial->getFaceFrame(), 4);
    // Another button with the focus keeps the default look to itself.
    other->setFocus();
    EXPECT_EQ(other->getFaceFrame(), 4);
    EXPECT_TRUE(initial->isDefaultWindow());
    EXPECT_EQ(initial->getFaceFrame(), 0);
    // A focused window that is no button leaves the default button its look.
    field->setFocus();
    EXPECT_EQ(initial->getFaceFrame(), 4);
    Move(40, 20);
    EXPECT_EQ(plain->getFaceFrame(), 1);
    Pointer(kGrLeftDown, 40, 20);
    EXPECT_EQ(plain->getFaceFrame(), 2);
    Release(40, 20);
    plain->disable();
    // The pointer is still over the button after the release, so being disabled outranks the hover
    // frame.
    EXPECT_EQ(plain->getFaceFrame(), 3);
    // Not the active shell: the plain frame.
    app->setFocusWindow(nullptr);
    EXPECT_EQ(initial->getFaceFrame(), 0);
}

TEST_F(ButtonTest, AutoGreyAndAutoHideFollowTheTarget) {
    FXButton* grey = Button(u"Grey", FRAME_THICK_RAISED | BUTTON_AUTOGRAY);
    FXButton* hide = Button(u"Hide", FRAME_THICK_RAISED | BUTTON_AUTOHIDE, 100, 10);
    ShowShell();
    // Refreshing and running what is pending lets the buttons ask the target about their state. It
    // declines, so one button goes grey and the other hides.
    app->refresh();
    RunPending();
    EXPECT_FALSE(grey->isEnabled());
    EXPECT_FALSE(hide->shown());
    // Enabling an auto-hide button also brings it back into view.
    hide->enable();
    EXPECT_TRUE(hide->shown());
}

TEST_F(ButtonTest, SharedSkinsCountOnlyRealCreates) {
    const int32_t before = FXButton::skinUsers();
    FXButton* first = Button(u"One");
    FXButton* second = Button(u"Two", FRAME_THICK_RAISED, 100, 10);
    ShowShell();
    EXPECT_EQ(FXButton::skinUsers(), before + 2);
    ASSERT_NE(FXButton::buttonSkin(app.get()), nullptr);
    ASSERT_NE(FXButton::toolbarSkin(app.get()), nullptr);
    // A second create and a destroy of a button never created count nothing.
    first->create();
    EXPECT_EQ(FXButton::skinUsers(), before + 2);
    // Made after the shell was shown and never created itself, so destroying it must leave the
    // count alone.
    FXButton loose(shell, FXWString(u"Loose"));
    loose.destroy();
    EXPECT_EQ(FXButton::skinUsers(), before + 2);
    // One destroyed: the other still draws with them.
    first->destroy();
    // If the second destroy counted again, the skins would be dropped while the other button still
    // draws with them.
    first->destroy();
    EXPECT_EQ(FXButton::skinUsers(), before + 1);
    EXPECT_TRUE(FXButton::skinsLoaded());
    second->invalidateWhole();
    RunPending();
    second->destroy();
    EXPECT_EQ(FXButton::skinUsers(), before);
    // The unloading can be checked only if no other button held the skins when the test began.
    if (before == 0) {
        EXPECT_FALSE(FXButton::skinsLoaded());
    }
}

class ArrowTest : public ButtonTest {
protected:
    FXArrowButton* Arrow(uint32_t options) {
        auto* arrow = new FXArrowButton(shell, &target, kId, options, 10, 10, 20, 20);
        // Notes how long after the press each command arrives. The test clock moves under the
        // test's control, so the times can be compared exactly.
        target.on_message = [this](const Received& got) {
            if (got.type == SEL_COMMAND) times.push_back(toolkittest::TestClock::now - pressed_at);
        };
        return arrow;
    }
    void PressAt(int32_t x, int32_t y) {
        // The pointer goes onto the arrow first, and the time is taken just before the button goes
        // down.
        Move(x, y);
        pressed_at = toolkittest::TestClock::now;
        Pointer(kGrLeftDown, x, y);
    }
    int64_t pressed_at = 0;
    std::vector<int64_t> times;
};

TEST_F(ArrowTest, RepeatCommandsWhileHeldAndNotOnRelease) {
    Arrow(FRAME_THICK_RAISED | ARROW_UP | ARROW_REPEAT);
    ShowShell();
    PressAt(20, 20);
    Wait(950);
    Release(20, 20);
    // The first command comes after 600 and the next ones 80 apart. The sixth would fall at 1000,
    // after the release at 950. The release itself sends nothing, because the hold already has.
    EXPECT_EQ(times, (std::vector<int64_t>{600, 680, 760, 840, 920}));
    // A short click before the delay commands once, on release.
    times.clear();
    PressAt(20, 20);
    Wait(100);
    EXPECT_TRUE(times.empty());
    Release(20, 20);
    EXPECT_EQ(times, (std::vector<int64_t>{100}));
    // Leaving while held stops the commands, coming back resumes them.
    times.clear();
    PressAt(20, 20);
    Wait(600);
    Move(200, 150);
    Wait(200);
    Move(20, 20);
    Wait(100);
    Release(20, 20);
    // The beat runs on while the pointer is away: 680 and 760 pass in silence, the pointer returns
    // at 800, and the next beat is 600 + 3 * 80 = 840. The release at 900 comes before the one
    // after.
    EXPECT_EQ(times, (std::vector<int64_t>{600, 840}));
}

TEST_F(ArrowTest, ClickWithoutRepeatCommandsOnceOnRelease) {
    FXArrowButton* arrow = Arrow(FRAME_THICK_RAISED | ARROW_DOWN);
    ShowShell();
    PressAt(20, 20);
    // Far beyond the repeat delay, to show that without ARROW_REPEAT holding sends nothing.
    Wait(2000);
    EXPECT_TRUE(times.empty());
    EXPECT_TRUE(arrow->getState());
    Release(20, 20);
    EXPECT_EQ(times.size(), 1u);
    EXPECT_FALSE(arrow->getState());
    // Released outside: nothing.
    PressAt(20, 20);
    Move(200, 150);
    Release(200, 150);
    EXPECT_EQ(times.size(), 1u);
    // The arrow size changes only the default size.
    EXPECT_EQ(arrow->getDefaultHeight(), 2 + 2 + 7 + 4);
    arrow->setArrowSize(11);
    EXPECT_EQ(arrow->getDefaultHeight(), 2 + 2 + 11 + 4);
}

TEST_F(ArrowTest, SharedFacesCountOnlyRealCreates) {
    const int32_t before = FXArrowButton::skinUsers();
    FXArrowButton* arrow = Arrow(FRAME_THICK_RAISED | ARROW_LEFT);
    ShowShell();
    EXPECT_EQ(FXArrowButton::skinUsers(), before + 1);
    // The eleven faces, 0 to 10, are loaded together, although this arrow points just one way.
    for (int32_t i = 0; i <= 10; ++i) EXPECT_NE(FXArrowButton::skinImage(app.get(), i), nullptr) << i;
    arrow->create();
    EXPECT_EQ(FXArrowButton::skinUsers(), before + 1);
    arrow->destroy();
    // The second destroy must not lower the shared count again.
    arrow->destroy();
    EXPECT_EQ(FXArrowButton::skinUsers(), before);
    if (before == 0) {
        EXPECT_FALSE(FXArrowButton::skinsLoaded());
    }
}

}  // namespace button_test
