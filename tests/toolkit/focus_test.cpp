/*
 * Runs focus, grabs and accelerators on small window trees built under a shell, without an event
 * loop: each case calls a window directly or hands a message to dispatchMessage and then looks at
 * the result. Recorders installed as targets count the messages a window sends, so they have to be
 * in place before the step they observe. Focus is kept as a chain in which a parent points to its
 * focused child, and messages start to flow along it once the shell itself has been told
 * SEL_FOCUSIN.
 */
#include <gtest/gtest.h>

#include "composite_fixture.h"
#include "toolkit/accel_table.h"
#include "toolkit/keys.h"

namespace focus_test {

namespace {

using namespace toolkittest;

// Adds nothing to the fixture; it gives the cases their suite name.
class Focus : public CompositeFixture {};

TEST_F(Focus, SetFocusBuildsTheChainButTellsOnlyOnceTheShellHasIt) {
    auto* shell = Shell(0, 0, 100, 100);
    auto* panel = new FXComposite(shell);
    auto* leaf = new Focusable(panel);
    Recorder panel_log(app.get()), leaf_log(app.get());
    panel->setTarget(&panel_log);
    leaf->setTarget(&leaf_log);
    // Links the chain from the leaf upwards: the panel points to the leaf and the shell to the
    // panel. FLAG_HELP is already set at this stage, while both SEL_FOCUSIN counts stay at 0.
    leaf->setFocus();
    EXPECT_EQ(shell->getFocus(), panel);
    EXPECT_EQ(panel->getFocus(), leaf);
    EXPECT_TRUE(leaf->getFlags() & FLAG_HELP);
    EXPECT_EQ(leaf_log.count(SEL_FOCUSIN), 0u);
    EXPECT_EQ(panel_log.count(SEL_FOCUSIN), 0u);

    // The shell passes the message down the existing chain, so panel and leaf hear it once each.
    // From here on hasFocus() holds for the leaf, and getFocusWindow() follows the links to the
    // deepest window where getFocus() gives just the direct child.
    shell->dispatchMessage(nullptr, fxsel(SEL_FOCUSIN, 0), nullptr);
    EXPECT_EQ(panel_log.count(SEL_FOCUSIN), 1u);
    EXPECT_EQ(leaf_log.count(SEL_FOCUSIN), 1u);
    EXPECT_TRUE(leaf->hasFocus());
    EXPECT_EQ(shell->getFocusWindow(), leaf);

    // Taken away from the top, the chain is torn down from below.
    panel->killFocus();
    // Killing the focus at the panel clears the link above it as well as the one below, and the
    // leaf still gets its SEL_FOCUSOUT.
    EXPECT_EQ(shell->getFocus(), nullptr);
    EXPECT_EQ(panel->getFocus(), nullptr);
    EXPECT_EQ(leaf_log.count(SEL_FOCUSOUT), 1u);
    EXPECT_FALSE(leaf->hasFocus());
    EXPECT_FALSE(panel->getFlags() & FLAG_HELP);
}

TEST_F(Focus, TheEndOfTheChainTellsTheDefaultWindow) {
    auto* shell = Shell(0, 0, 100, 100);
    auto* field = new Focusable(shell);
    auto* button = new Focusable(shell);
    Recorder button_log(app.get());
    button->setTarget(&button_log);
    button->setDefault(1);
    EXPECT_EQ(shell->findDefaultWindow(), button);
    // The shell has not been told yet, so this only builds the link; the first message to the
    // button comes from the dispatch that follows.
    field->setFocus();
    shell->dispatchMessage(nullptr, fxsel(SEL_FOCUSIN, 0), nullptr);
    EXPECT_EQ(button_log.count(SEL_FOCUSOUT), 1u);  // from the field's focus in
    field->killFocus();
    EXPECT_EQ(button_log.count(SEL_FOCUSOUT), 2u);  // and its focus out
    // The shell still has the focus, so the button gets its SEL_FOCUSIN at once, with no second
    // dispatch. The count of 2 below must not move, or the button would have been told about its
    // own focus.
    button->setFocus();  // the default window itself is not told
    EXPECT_EQ(button_log.count(SEL_FOCUSIN), 1u);
    EXPECT_EQ(button_log.count(SEL_FOCUSOUT), 2u);
}

// A composite default window (a combo box) whose own field takes the focus
// is not told: it would hand the focus out down to the field, which would
// tell it again, without end.
TEST_F(Focus, ADefaultWindowHoldingTheFocusIsNotTold) {
    auto* shell = Shell(0, 0, 100, 100);
    auto* combo = new FXComposite(shell);
    auto* field = new Focusable(combo);
    Recorder combo_log(app.get());
    combo->setTarget(&combo_log);
    combo->setDefault(1);
    field->setFocus();
    shell->dispatchMessage(nullptr, fxsel(SEL_FOCUSIN, 0), nullptr);
    EXPECT_TRUE(field->hasFocus());
    // The combo hears SEL_FOCUSIN as a link of the chain, not as the default window. Being told as
    // the default window would show up as SEL_FOCUSOUT, which is why that count has to be 0 at the
    // end.
    EXPECT_EQ(combo_log.count(SEL_FOCUSIN), 1u);
    field->killFocus();
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(combo_log.count(SEL_FOCUSOUT), 0u);
}

TEST_F(Focus, DefaultAndInitialWindowsOfAShell) {
    auto* shell = Shell(0, 0, 100, 100);
    auto* panel = new FXComposite(shell);
    auto* first = new Focusable(panel);
    auto* second = new Focusable(shell);
    first->setDefault(1);
    second->setDefault(1);
    // A shell has one default window: setting the second clears the first, although the two sit at
    // different levels of the tree.
    EXPECT_FALSE(first->isDefaultWindow());
    EXPECT_EQ(shell->findDefaultWindow(), second);
    second->setDefault(2);  // only repaints
    EXPECT_TRUE(second->isDefaultWindow());
    second->setDefault(0);
    EXPECT_EQ(shell->findDefaultWindow(), nullptr);

    // Without a flag: the focusable window nearest the first child.
    EXPECT_EQ(shell->findInitialWindow(), first);
    // An explicit flag beats the nearest focusable window, which would still be the first.
    second->setInitialWindow(true);
    EXPECT_EQ(shell->findInitialWindow(), second);
    first->setInitialWindow(true);  // takes the flag from the other
    EXPECT_FALSE(second->isInitialWindow());
    EXPECT_EQ(shell->findInitialWindow(), first);
    first->setInitialWindow(false);
    // A plain FXWindow cannot take the focus, so with no flag set either the search ends with
    // nullptr.
    auto* empty = Shell(0, 0, 10, 10);
    new FXWindow(empty);
    EXPECT_EQ(empty->findInitialWindow(), nullptr);
}

// The answer of SEL_FOCUS_SELF tells whether the focus was taken. The plain window is shown and
// still refuses; the field is then refused once for being hidden and once for being disabled,
// before it gets the focus.
TEST_F(Focus, FocusSelfNeedsAnEnabledShownWindowThatCanTakeIt) {
    auto* shell = Shell(0, 0, 100, 100);
    auto* plain = new FXWindow(shell);
    auto* field = new Focusable(shell);
    plain->show();
    EXPECT_EQ(plain->dispatchMessage(nullptr, fxsel(SEL_FOCUS_SELF, 0), nullptr), 0);
    EXPECT_EQ(field->dispatchMessage(nullptr, fxsel(SEL_FOCUS_SELF, 0), nullptr), 0);  // hidden
    field->show();
    // Shown first, so that being disabled is the one reason left to refuse.
    field->disable();
    EXPECT_EQ(field->dispatchMessage(nullptr, fxsel(SEL_FOCUS_SELF, 0), nullptr), 0);
    field->enable();
    EXPECT_EQ(field->dispatchMessage(nullptr, fxsel(SEL_FOCUS_SELF, 0), nullptr), 1);
    EXPECT_EQ(shell->getFocus(), field);
}

TEST_F(Focus, AGrabOfAHiddenWindowWarnsAndStillGrabs) {
    auto* shell = Shell(0, 0, 100, 100);
    Show(shell);
    auto* first = new FXWindow(shell, 0, 0, 0, 10, 10);
    auto* hidden = new Recording<FXWindow>(shell, 0, 20, 0, 10, 10);
    Recorder first_log(app.get());
    first->setTarget(&first_log);
    // Creates the shell with both children in place; only the first is shown afterwards, so the
    // other grabs while hidden.
    shell->create();
    first->show();
    first->grab();
    EXPECT_TRUE(first->grabbed());
    testing::internal::CaptureStderr();
    hidden->grab();
    const std::string warning = testing::internal::GetCapturedStderr();
    // Searched for rather than compared, because the text in front of "::grab" is left open.
    EXPECT_NE(warning.find("::grab: Window is not visible."), std::string::npos) << warning;
    EXPECT_TRUE(hidden->grabbed());
    EXPECT_EQ(first_log.count(SEL_UNGRABBED), 1u);  // the previous grab hears it
    hidden->ungrab();
    EXPECT_EQ(app->getMouseGrabWindow(), nullptr);

    testing::internal::CaptureStderr();
    hidden->grabKeyboard();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("::grabKeyboard: Window is not visible."), std::string::npos);
    EXPECT_TRUE(hidden->grabbedKeyboard());
    // Takes the keyboard over from the hidden window without an ungrab in between; a single
    // ungrabKeyboard() then leaves the application with no grab at all.
    first->grabKeyboard();
    EXPECT_TRUE(first->grabbedKeyboard());
    first->ungrabKeyboard();
    EXPECT_EQ(app->getKeyboardGrabWindow(), nullptr);
}

TEST_F(Focus, AcceleratorsMatchShiftControlAndAltOnly) {
    Recorder target(app.get(), 0);
    FXAccelTable table;
    // A hot key holds the modifiers in its upper 16 bits and the key symbol in the lower ones.
    const FXHotKey ctrl_a = (FX_KEY_CONTROL << 16) | 0x61;
    table.addAccel(ctrl_a, &target, fxsel(SEL_COMMAND, 1), 0);
    struct Case {
        uint32_t state;
        long answer;
    };
    // The first three rows differ only in the lock keys, which must not matter. An extra shift or
    // a missing control has to spoil the match.
    const Case cases[] = {
        {FX_STATE_CONTROL, 1},
        {FX_STATE_CONTROL | FX_STATE_CAPSLOCK, 1},
        {FX_STATE_CONTROL | FX_STATE_NUMLOCK, 1},
        {FX_STATE_CONTROL | FX_STATE_SHIFT, 0},
        {0, 0},
    };
    for (const Case& c : cases) {
        FXEvent event;
        event.code = 0x61;
        event.state = c.state;
        EXPECT_EQ(table.dispatchMessage(nullptr, fxsel(SEL_KEYPRESS, 0), &event), c.answer) << c.state;
        // No release selector: the release is not taken.
        EXPECT_EQ(table.dispatchMessage(nullptr, fxsel(SEL_KEYRELEASE, 0), &event), 0) << c.state;
    }
    // Three matching presses make three messages; the two misses and the five releases add none.
    EXPECT_EQ(target.received.size(), 3u);  // whatever the target answered
    EXPECT_TRUE(table.hasAccel(ctrl_a));
    EXPECT_EQ(table.targetOfAccel(ctrl_a), &target);
    table.addAccel(ctrl_a, nullptr, fxsel(SEL_COMMAND, 2), 0);  // replaced: no target, not taken
    FXEvent event;
    event.code = 0x61;
    event.state = FX_STATE_CONTROL;
    EXPECT_EQ(table.dispatchMessage(nullptr, fxsel(SEL_KEYPRESS, 0), &event), 0);
    // Code 0 matches no entry, so removing it must leave the others alone.
    table.removeAccel(0);
    EXPECT_TRUE(table.hasAccel(ctrl_a));
    table.removeAccel(ctrl_a);
    EXPECT_FALSE(table.hasAccel(ctrl_a));
}

TEST_F(Focus, HotKeysGoIntoTheNearestTableUpTheParents) {
    auto* shell = Shell(0, 0, 100, 100);
    auto* panel = new FXComposite(shell);
    auto* label = new Recording<FXWindow>(panel);
    FXAccelTable table;
    shell->setAccelTable(&table);
    const FXHotKey alt_f = (FX_KEY_ALT << 16) | 'f';
    // The label and the panel have no table of their own, so the search climbs to the shell's.
    label->addHotKey(alt_f);
    EXPECT_EQ(table.targetOfAccel(alt_f), label);
    FXEvent event;
    event.code = 'f';
    event.state = FX_STATE_ALT;
    EXPECT_EQ(table.dispatchMessage(nullptr, fxsel(SEL_KEYPRESS, 0), &event), 1);
    // The release is taken too, unlike that of an accelerator added with a release selector of 0:
    // a hot key registers both halves, and both arrive under ID_HOTKEY.
    EXPECT_EQ(table.dispatchMessage(nullptr, fxsel(SEL_KEYRELEASE, 0), &event), 1);
    EXPECT_EQ(label->count(SEL_KEYPRESS, FXWindow::ID_HOTKEY), 1u);
    EXPECT_EQ(label->count(SEL_KEYRELEASE, FXWindow::ID_HOTKEY), 1u);
    // Finds the table by the same way up, so it has to run before the shell lets go of the table.
    label->removeHotKey(alt_f);
    EXPECT_FALSE(table.hasAccel(alt_f));
    shell->setAccelTable(nullptr);
    label->addHotKey(alt_f);  // no table anywhere: nothing
    EXPECT_FALSE(table.hasAccel(alt_f));
}

}  // namespace

}  // namespace focus_test
