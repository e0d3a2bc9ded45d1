/*
 * Checks how a shell window picks its size and first focus, follows its owner, stacks, lays out
 * and passes keys on. Tests build a small window tree with the fixture's factory, show it, and
 * then either send raw keys through the application's router or dispatch a message straight to a
 * window. What arrived is read from recorders set as targets, whose fixed answer decides whether a
 * key counts as handled and so how far it travels. Routed keys need a focused shell first, because
 * they carry no window of their own.
 */
#include <gtest/gtest.h>

#include "composite_fixture.h"
#include "toolkit/accel_table.h"
#include "toolkit/keys.h"

namespace shell_test {

namespace {

using namespace toolkittest;

// Keypad keys have their own codes here, in the 0x7F.. range, so the shell can treat the two Enter
// keys differently.
constexpr int32_t kReturn = 0xFF0D, kKeypadEnter = 0x7F8D;

class Shells : public CompositeFixture {
protected:
    // A key through the router, to the application's focus window.
    void Key(int32_t keysym, int32_t state = 0, bool press = true) {
        GrEvent raw;
        raw.type = press ? kGrKeyPress : kGrKeyRelease;
        raw.keysym = keysym;
        raw.state = state;
        raw.window = nullptr;  // as the layer sends keys
        // Routing is synchronous: callers check their recorders or the focus right after this
        // returns, without pumping events.
        app->routeEvent(&raw);
    }
    // A focusable child whose target answers its keys with `answer`.
    Focusable* Field(FXWindow* parent, Recorder& target, uint32_t id, uint32_t flags = 0) {
        auto* field = new Focusable(parent, flags);
        field->setTarget(&target);
        field->setSelector(id);
        field->show();
        return field;
    }
    // The shell takes the focus as a top window does: the chain below it
    // becomes focused.
    void FocusShell(FXShell* shell) {
        shell->setFocus();
        shell->dispatchMessage(shell, fxsel(SEL_FOCUSIN, 0), nullptr);
    }
};

TEST_F(Shells, CreateSizesCastsAShadowAndFocusesTheInitialWindow) {
    // With no width or height given, the shell takes its size from its children when it is
    // created; the plain child of 40 x 30 at (0, 0) yields exactly 40 x 30.
    auto* shell = Shell(10, 10, 0, 0);
    new FXWindow(shell, 0, 0, 0, 40, 30);  // cannot take the focus
    auto* first = new Focusable(shell);
    auto* second = new Focusable(shell);
    for (FXWindow* w = shell->getFirst(); w; w = w->getNext()) w->show();
    Show(shell);
    EXPECT_EQ(shell->getWidth(), 40);
    EXPECT_EQ(shell->getHeight(), 30);
    EXPECT_TRUE(shell->surface()->flags & kGrWindowFlagShadow);
    EXPECT_EQ(shell->getFocus(), first);  // the focusable one nearest the first child

    // A size that was given is kept, and a window marked as initial wins over a focusable sibling
    // that comes before it.
    auto* flagged = Shell(0, 0, 50, 50);
    new Focusable(flagged);
    auto* initial = new Focusable(flagged);
    initial->setInitialWindow(true);
    for (FXWindow* w = flagged->getFirst(); w; w = w->getNext()) w->show();
    Show(flagged);
    EXPECT_EQ(flagged->getWidth(), 50);
    EXPECT_EQ(flagged->getFocus(), initial);
    EXPECT_EQ(flagged->findInitialWindow(), initial);
    (void)second;
}

TEST_F(Shells, TheFocusShellGoesBackToTheOwner) {
    auto* owner = Shell(0, 0, 100, 100);
    Show(owner);
    // Passing an owner is what makes the focus fall back to it when this shell gives the focus up.
    auto* dialog = Shell(10, 10, 50, 50, owner);
    Show(dialog);
    dialog->setFocus();
    EXPECT_EQ(app->getFocusWindow(), dialog);
    // The flags trade places with the focus: FLAG_HELP is set while the dialog is the focus shell,
    // and losing the focus clears it and leaves FLAG_UPDATE set.
    EXPECT_TRUE(dialog->getFlags() & FLAG_HELP);
    dialog->killFocus();
    EXPECT_EQ(app->getFocusWindow(), owner);
    EXPECT_FALSE(dialog->getFlags() & FLAG_HELP);
    EXPECT_TRUE(dialog->getFlags() & FLAG_UPDATE);

    auto* hidden = Shell(0, 0, 10, 10);
    // Created but never shown, so asking for the focus must leave the application's focus window
    // as it was.
    hidden->create();
    hidden->setFocus();  // not shown: not the focus shell
    EXPECT_EQ(app->getFocusWindow(), owner);
}

TEST_F(Shells, OwnersAreRaisedFirst) {
    auto* owner = Shell(0, 0, 100, 100);
    Show(owner);
    auto* owned = Shell(10, 10, 50, 50, owner);
    Show(owned);
    // An unrelated shell on top gives the raise something to change; the stack starts as other,
    // with the owner and its owned shell below.
    auto* other = Shell(20, 20, 50, 50);
    Show(other);
    ASSERT_EQ(GrRootWindow()->first_child, other->surface());
    owned->raise();
    EXPECT_EQ(GrRootWindow()->first_child, owned->surface());
    // The first child is the topmost one and next leads downwards, so the owner has come up too
    // and lies directly under the window it owns.
    EXPECT_EQ(owned->surface()->next, owner->surface());
}

TEST_F(Shells, ConfigureTakesThePlaceAndLaysOutOnANewSize) {
    struct Counted : FXShell {
        using FXShell::FXShell;
        // Counts the passes and still does the real layout, so the shell behaves as usual.
        void layout() override {
            ++layouts;
            FXShell::layout();
        }
        int layouts = 0;
    };
    auto* shell = Shell<Counted>(0, 0, 60, 40);
    Show(shell);
    // Taken after showing, since creating and showing may lay out as well; only later passes
    // matter.
    const int before = shell->layouts;
    // A pure move: the shell's own position follows at once, while the unchanged 60 x 40 size
    // causes no layout.
    GrMoveWindow(shell->surface(), 30, 25);
    EXPECT_EQ(shell->getX(), 30);
    EXPECT_EQ(shell->getY(), 25);
    EXPECT_EQ(shell->layouts, before);
    FXEvent event;
    // The rectangle is x, y, width, height. Only the width differs, 60 to 70, which is enough for
    // exactly one more layout.
    event.rect = {30, 25, 70, 40};
    EXPECT_EQ(shell->dispatchMessage(nullptr, fxsel(SEL_CONFIGURE, 0), &event), 1);
    EXPECT_EQ(shell->getWidth(), 70);
    EXPECT_EQ(shell->layouts, before + 1);
}

TEST_F(Shells, WindowDataInKeyOrderElseTheWindowIsAskedForItsTip) {
    auto* shell = Shell(0, 0, 60, 40);
    auto* known = new FXWindow(shell);
    auto* unknown = new Recording<FXWindow>(shell);
    // One window under two keys: the lookup goes by key order and not by order of insertion, so
    // key 2 with 20 wins over key 5 with 50.
    shell->setWindowData(5, known, 50);
    shell->setWindowData(2, known, 20);
    EXPECT_EQ(shell->getWindowData(known), 20);
    // Changes the value by key, so the window's answer goes from 20 to 21.
    shell->changeWindowData(2, 21);
    shell->changeWindowData(9, 90);  // no such key: nothing
    EXPECT_EQ(shell->getWindowData(known), 21);
    // A window's own help value comes from its shell's table.
    EXPECT_EQ(known->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_QUERY_HELPVALUE), nullptr), 21);
    // A window without an entry yields 0, but is first sent ID_QUERY_TIP, which the recording
    // window counts.
    EXPECT_EQ(shell->getWindowData(unknown), 0);
    EXPECT_EQ(unknown->count(SEL_COMMAND, FXWindow::ID_QUERY_TIP), 1u);
    shell->setWindowDataOwner(7);
    EXPECT_EQ(shell->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_QUERY_HELPTOPIC), nullptr), 7);
    EXPECT_EQ(shell->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXShell::ID_HELP_KEY), nullptr), 0);
}

TEST_F(Shells, OwnedWindowsFollowTheirOwnersActions) {
    auto* owner = Shell(0, 0, 100, 100);
    Show(owner);
    auto* first = Shell<Recording<FXShell>>(10, 10, 20, 20, owner);
    auto* second = Shell<Recording<FXShell>>(40, 10, 20, 20, owner);
    // Has no owner, so it serves as the control: the owner's actions must leave it alone.
    auto* stranger = Shell<Recording<FXShell>>(70, 10, 20, 20);
    for (FXWindow* w : {static_cast<FXWindow*>(first), static_cast<FXWindow*>(second), static_cast<FXWindow*>(stranger)})
        Show(w);
    // Hidden before the owner acts, so it must not be marked as hidden by the owner, nor come back
    // with OWNED_SHOW.
    second->hide();
    auto act = [&](intptr_t action) {
        // The action number itself travels in the data pointer; it is not an address and must not
        // be dereferenced.
        return owner->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SHELLACTION),
                                      reinterpret_cast<void*>(action));
    };
    EXPECT_EQ(act(FXShell::OWNED_HIDE), 0);
    EXPECT_FALSE(first->shown());
    EXPECT_TRUE(first->getFlags() & FLAG_OWNERHIDDEN);
    EXPECT_FALSE(second->getFlags() & FLAG_OWNERHIDDEN);  // it was hidden already
    EXPECT_TRUE(stranger->shown());
    // Shows only the windows that OWNED_HIDE marked, and clears the mark so that a later hide
    // starts afresh.
    act(FXShell::OWNED_SHOW);
    EXPECT_TRUE(first->shown());
    EXPECT_FALSE(second->shown());
    EXPECT_FALSE(first->getFlags() & FLAG_OWNERHIDDEN);
    RunPending();
    act(FXShell::OWNED_RAISE);
    EXPECT_NE(GrRootWindow()->first_child, stranger->surface());
    act(FXShell::OWNED_SELECT);
    act(FXShell::OWNED_DESELECT);
    EXPECT_EQ(first->count(SEL_SELECTED, 0), 1u);
    EXPECT_EQ(first->count(SEL_DESELECTED, 0), 1u);
    EXPECT_EQ(stranger->count(SEL_SELECTED, 0), 0u);
    act(FXShell::OWNED_DESTROY);
    // Destroying undoes the creation but does not delete the object, which is still queried here.
    EXPECT_FALSE(first->created());
    EXPECT_TRUE(stranger->created());
}

TEST_F(Shells, ReturnAlsoReachesTheDefaultWindowUnlessTheFocusActsOnIt) {
    auto* shell = Shell(0, 0, 100, 100);
    // All three answer 1, so whichever window gets a key counts as having handled it.
    Recorder field_target(app.get(), 1), button_target(app.get(), 1), default_target(app.get(), 1);
    auto* field = Field(shell, field_target, 1);
    auto* button = Field(shell, button_target, 2, FLAG_OWNRETURN);
    auto* default_button = Field(shell, default_target, 3, FLAG_OWNRETURN);
    default_button->setDefault(1);
    Show(shell);
    FocusShell(shell);

    struct Case {
        FXWindow* focus;
        int32_t keysym;
        size_t default_presses;
    };
    const Case cases[] = {
        {field, kReturn, 1},      // a text field: the default button acts too
        {button, kReturn, 0},     // a button acts on Return itself
        {field, kKeypadEnter, 0}, // keypad Enter only when nobody took it
    };
    for (const Case& c : cases) {
        c.focus->setFocus();
        ASSERT_EQ(shell->getFocusWindow(), c.focus);
        // The recorder is shared by all cases, so presses from the case before must go.
        default_target.received.clear();
        Key(c.keysym);
        EXPECT_EQ(default_target.count(SEL_KEYPRESS), c.default_presses) << c.keysym;
    }
}

TEST_F(Shells, UnhandledKeypadEnterGoesToTheDefaultWindowAndTheShellAnswersZero) {
    auto* shell = Shell(0, 0, 100, 100);
    // The field answers 0 here, so the key stays unhandled and goes on to the default window.
    Recorder field_target(app.get(), 0), default_target(app.get(), 1);
    auto* field = Field(shell, field_target, 1);
    auto* default_button = Field(shell, default_target, 3, FLAG_OWNRETURN);
    default_button->setDefault(1);
    Show(shell);
    FocusShell(shell);
    field->setFocus();
    FXEvent event;
    event.type = SEL_KEYPRESS;
    event.code = kKeypadEnter;
    // The default window receives the key and its target answers 1, yet the shell still returns 0;
    // for Return below the same answer comes back as 1.
    EXPECT_EQ(shell->dispatchMessage(nullptr, fxsel(SEL_KEYPRESS, 0), &event), 0);
    EXPECT_EQ(default_target.count(SEL_KEYPRESS), 1u);
    // Return that nobody handled: the default window takes it in the
    // composite step already.
    event.code = kReturn;
    default_target.received.clear();
    EXPECT_EQ(shell->dispatchMessage(nullptr, fxsel(SEL_KEYPRESS, 0), &event), 1);
    EXPECT_EQ(default_target.count(SEL_KEYPRESS), 1u);
}

TEST_F(Shells, NavigationKeysMoveTheFocusAndTheShellWraps) {
    auto* shell = Shell(0, 0, 100, 100);
    // Answers 0, so no field uses up a key and each one is left for navigation.
    Recorder quiet(app.get(), 0);
    auto* a = Field(shell, quiet, 1);
    auto* idle = new FXWindow(shell, 0, 0, 0, 5, 5);  // cannot take the focus
    idle->show();
    auto* inner = new FXComposite(shell);
    inner->show();
    auto* b = Field(inner, quiet, 2);
    auto* c = Field(shell, quiet, 3);
    Show(shell);
    shell->setFocus();
    ASSERT_EQ(app->getFocusWindow(), shell);
    ASSERT_EQ(shell->getFocus(), a);  // the initial focus

    struct Step {
        int32_t keysym;
        int32_t state;
        FXWindow* focus_after;
    };
    // The steps form one chain, each starting where the last one left the focus: a, b, c, a, c, a,
    // c, b, c, c, b. Inserting or reordering a step changes what the later ones must expect. The
    // idle window is passed over throughout.
    const Step steps[] = {
        {0xFF09, 0, b},            // Tab: into the inner composite
        {0xFF09, 0, c},
        {0xFF09, 0, a},            // wraps to the first
        {0xFF09, FX_STATE_SHIFT, c},  // Shift+Tab wraps back to the last
        {0xFF56, 0, a},            // Page Down
        {0xFF55, 0, c},            // Page Up
        {0xFE20, 0, b},            // left Tab
        {0x7F98, 0, c},            // keypad Right: nothing after b inside, so the shell moves on
        {0xFF53, 0, c},            // Right at the last child: the arrows do not wrap
        {0xFF52, 0, b},            // Up: back into the inner composite
    };
    for (const Step& s : steps) {
        Key(s.keysym, s.state);
        // getFocus names only the direct child, which is the inner composite when b has the focus,
        // so the chain is followed down to its last window.
        FXWindow* focused = shell->getFocus();
        while (focused && focused->getFocus()) focused = focused->getFocus();
        EXPECT_EQ(focused, s.focus_after) << std::hex << s.keysym;
    }
    // In the shell itself the arrows move as Tab does, without wrapping.
    c->setFocus();
    Key(0x7F96);  // keypad Left
    FXWindow* focused = shell->getFocus();
    while (focused && focused->getFocus()) focused = focused->getFocus();
    EXPECT_EQ(focused, b);
    a->setFocus();
    Key(0xFF54);  // Down
    // Only the direct child is compared: Down from a skips the idle window and lands on the
    // composite.
    EXPECT_EQ(shell->getFocus(), inner);
}

TEST_F(Shells, UnhandledKeysGoToTheTargetThenTheAcceleratorTable) {
    auto* shell = Shell(0, 0, 100, 100);
    // The target must answer 0, or the key would stop there and not get to the table.
    Recorder target(app.get(), 0), accel_target(app.get(), 1);
    shell->setTarget(&target);
    shell->setSelector(9);
    FXAccelTable table;
    // The key packs the modifiers into the upper 16 bits and the keysym into the lower ones. The
    // first selector is sent on the press (id 4), the second on the release (id 5).
    table.addAccel((FX_KEY_CONTROL << 16) | 0x61, &accel_target, fxsel(SEL_COMMAND, 4), fxsel(SEL_COMMAND, 5));
    shell->setAccelTable(&table);
    Show(shell);
    shell->setFocus();
    Key(0x61, FX_STATE_CONTROL);
    EXPECT_EQ(target.count(SEL_KEYPRESS), 1u);
    ASSERT_EQ(accel_target.received.size(), 1u);
    EXPECT_EQ(accel_target.received[0].id, 4u);
    Key(0x61, FX_STATE_CONTROL, false);
    EXPECT_EQ(accel_target.received.back().id, 5u);
    // The table is a local and dies with this test, while the shell is not deleted here, so it
    // must let go of the table first.
    shell->setAccelTable(nullptr);
}

}  // namespace

}  // namespace shell_test
