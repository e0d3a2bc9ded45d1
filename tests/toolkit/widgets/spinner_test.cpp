/*
 * Drives an FXSpinner by direct calls, messages, keys and mouse, and checks its value, the text in
 * its field, its arrows and the notes it sends. Most cases build their spinner through one helper
 * of the fixture, which attaches a shared recording target, so a case can compare the state with
 * what was reported. Setters and stepping calls made by the program are expected to leave the
 * notes empty, while typing, keys and arrow commands are expected to fill them. Cases that use
 * keys or the mouse show the shell first, and those that look at greyed arrows run the pending
 * work before they look.
 */
#include "widgets/spinner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "control_fixture.h"
#include "note_target.h"
#include "widgets/arrow_button.h"
#include "widgets/text_field.h"

namespace spinner_test {

constexpr uint32_t kId = 4;

// The spinner's notifications: (type, value).
using Target = widgettest::ValueTarget;

using Values = std::vector<int32_t>;

class SpinnerTest : public widgettest::ControlFixture {
protected:
    // A spinner at (10, 10), 100 by 22, sunken border 1: its arrows are 13
    // wide at x 86 of it, the up one 10 high at the top.
    FXSpinner* Spinner(uint32_t options = 0, int32_t low = 0, int32_t high = 100, int32_t value = 0) {
        auto* spinner = new FXSpinner(shell, 5, &target, kId, FRAME_SUNKEN | options, 10, 10, 100, 22);
        spinner->setRange(low, high);
        spinner->setValue(value);
        return spinner;
    }
    // Copies the field's text by its length, so that EXPECT_EQ compares contents and can print
    // both sides.
    static std::u16string Shown(const FXSpinner* spinner) {
        const FXWString& text = spinner->getTextField()->getText();
        return std::u16string(text.getBuffer(), text.length());
    }
    void Stroke(int32_t keysym) {
        Key(true, keysym);
        Key(false, keysym);
    }

    Target target;
};

TEST_F(SpinnerTest, SteppingTable) {
    // The cyclic rows work modulo the number of values in the range. 0..9 holds 10, so 8 + 3 = 11
    // wraps to 1, and 0 - 15 comes to 5. -5..5 holds 11, so -4 - 4 = -8 wraps to 3. The other rows
    // stop at the end they would pass. The rows at the int32_t limits need sums wider than 32
    // bits: 1 + INT32_MAX is one above the high end and must wrap to INT32_MIN.
    const struct {
        bool cyclic;
        int32_t low, high, increment, value;
        bool up;
        int32_t expected;
    } cases[] = {
        {true, 0, 9, 1, 9, true, 0},
        {true, 0, 9, 1, 0, false, 9},
        {true, 0, 9, 3, 8, true, 1},
        {true, 0, 9, 15, 0, false, 5},  // round the range one and a half times
        {true, 0, 9, 15, 0, true, 5},
        {true, -5, 5, 4, -4, false, 3},
        {false, 0, 9, 3, 8, true, 9},
        {false, 0, 9, 3, 1, false, 0},
        {false, 0, 100, 1, 100, true, 100},
        {false, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX - 5, true, INT32_MAX},
        {false, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN + 5, false, INT32_MIN},
        {true, INT32_MIN, INT32_MAX, 1, INT32_MAX, true, INT32_MIN},
        {true, INT32_MIN, INT32_MAX, 1, INT32_MIN, false, INT32_MAX},
        {true, INT32_MIN, INT32_MAX, INT32_MAX, 1, true, INT32_MIN},
        {true, INT32_MIN, INT32_MAX, INT32_MAX, -2, false, INT32_MAX},
        {true, 7, 7, 1, 7, true, 7},
    };
    for (const auto& c : cases) {
        FXSpinner* spinner = Spinner(c.cyclic ? SPIN_CYCLIC : 0, c.low, c.high, c.value);
        spinner->setIncrement(c.increment);
        if (c.up)
            spinner->increment();
        else
            spinner->decrement();
        EXPECT_EQ(spinner->getValue(), c.expected) << c.low << ".." << c.high << " by " << c.increment << " from "
                                                   << c.value << (c.up ? " up" : " down");
        // Each row gets a fresh spinner, so that no range, increment or value carries over to the
        // next one.
        delete spinner;
    }
    // The target was attached for every row, so this shows that increment() and decrement() called
    // by the program notify nobody.
    EXPECT_TRUE(target.notes.empty());
}

TEST_F(SpinnerTest, TheFullRangeWithTheCyclicOptionSteps) {
    FXSpinner* spinner = new FXSpinner(shell, 5, &target, kId, SPIN_CYCLIC | SPIN_NOMIN | SPIN_NOMAX);
    int32_t range[2] = {};
    // The message fills two integers, low then high, and so shows which range the two options
    // gave.
    spinner->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_GETINTRANGE), range);
    EXPECT_EQ(range[0], INT32_MIN);
    EXPECT_EQ(range[1], INT32_MAX);
    spinner->setValue(INT32_MAX - 1);
    // Three steps up go through INT32_MAX and INT32_MIN to INT32_MIN + 1. The range holds 2^32
    // values, a count that fits no 32-bit integer, so a wrap that computes its size in 32 bits
    // would fail here.
    for (int i = 0; i < 3; ++i) spinner->increment();
    EXPECT_EQ(spinner->getValue(), INT32_MIN + 1);
    for (int i = 0; i < 3; ++i) spinner->decrement();
    EXPECT_EQ(spinner->getValue(), INT32_MAX - 1);
}

TEST_F(SpinnerTest, AtHighTheUpArrowGreysAndTheUpKeyStillCommands) {
    FXSpinner* spinner = Spinner(0, 0, 100, 100);
    ShowShell();
    // The keys below are meant for the text field, so it needs the focus before the first stroke.
    spinner->getTextField()->setFocus();
    RunPending();
    EXPECT_FALSE(spinner->getUpArrow()->isEnabled());
    EXPECT_TRUE(spinner->getDownArrow()->isEnabled());
    // The value is already at the high end and can't move, yet the key still sends one command,
    // carrying 100.
    Stroke(0xFF52);  // Up
    EXPECT_EQ(spinner->getValue(), 100);
    EXPECT_EQ(target.Values(SEL_COMMAND), (Values{100}));
    Stroke(0x7F99);  // keypad Down
    EXPECT_EQ(spinner->getValue(), 99);
    EXPECT_EQ(Shown(spinner), u"99");
    RunPending();
    EXPECT_TRUE(spinner->getUpArrow()->isEnabled());
    // A cyclic spinner's arrows never grey.
    spinner->setCyclic(true);
    // Back at the value that greyed the up arrow above, so the cyclic option is the only
    // difference.
    spinner->setValue(100);
    RunPending();
    EXPECT_TRUE(spinner->getUpArrow()->isEnabled());
}

TEST_F(SpinnerTest, SetRangeMovesTheValueToTheNearerEndAndShowsIt) {
    FXSpinner* spinner = Spinner(0, 0, 100, 50);
    // 50 lies below the new range and goes to its low end, 60. The message further down sets
    // 0..20, which leaves 60 above the range, so the value goes to the high end, 20.
    spinner->setRange(60, 80);
    EXPECT_EQ(spinner->getValue(), 60);
    EXPECT_EQ(Shown(spinner), u"60");
    const int32_t range[2] = {0, 20};
    spinner->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETINTRANGE), const_cast<int32_t*>(range));
    EXPECT_EQ(spinner->getValue(), 20);
    EXPECT_EQ(Shown(spinner), u"20");
    // Both ends belong to the range, so 20 stays where it is.
    spinner->setRange(10, 20);
    EXPECT_EQ(spinner->getValue(), 20);
    EXPECT_TRUE(target.notes.empty());
}

// While typing the text stays as typed; the commit shows the value.
TEST_F(SpinnerTest, TypingAboveHighNotifiesHighOnceAndTheCommitShowsHigh) {
    FXSpinner* spinner = Spinner(0, 0, 100, 0);
    ShowShell();
    spinner->getTextField()->setFocus();
    // With the text selected, the first typed character replaces the shown value instead of
    // joining it.
    spinner->getTextField()->selectAll();
    Chars("5000");
    EXPECT_EQ(Shown(spinner), u"5000");
    EXPECT_EQ(spinner->getValue(), 100);
    // The four characters read as 5, 50, 500 and 5000. The last two are both held to 100, so the
    // fourth changes nothing and sends no note.
    EXPECT_EQ(target.Values(SEL_CHANGED), (Values{5, 50, 100}));
    Stroke(0xFF0D);
    EXPECT_EQ(Shown(spinner), u"100");
    EXPECT_EQ(target.Values(SEL_COMMAND), (Values{100}));
    // Leaving the field commits too.
    spinner->getTextField()->selectAll();
    Chars("777");
    EXPECT_EQ(Shown(spinner), u"777");
    // Typing 777 first drops the value to 7, then 77, and then holds it at 100, which makes three
    // more changes. The commit sends 100 as a command again, although the previous command carried
    // the same value.
    spinner->getTextField()->killFocus();
    EXPECT_EQ(Shown(spinner), u"100");
    EXPECT_EQ(target.Values(SEL_COMMAND), (Values{100, 100}));
    EXPECT_EQ(target.Values(SEL_CHANGED), (Values{5, 50, 100, 7, 77, 100}));
}

TEST_F(SpinnerTest, LowEqualToHighKeepsTheValueAndStillNotifies) {
    FXSpinner* spinner = Spinner(0, 3, 3, 3);
    ShowShell();
    RunPending();
    // The arrows grey: press the command through the message the arrow sends.
    spinner->dispatchMessage(spinner->getUpArrow(), fxsel(SEL_COMMAND, FXSpinner::ID_INCREMENT), nullptr);
    spinner->dispatchMessage(spinner->getDownArrow(), fxsel(SEL_COMMAND, FXSpinner::ID_DECREMENT), nullptr);
    EXPECT_EQ(spinner->getValue(), 3);
    // A command goes out for each press even though the value can't change.
    EXPECT_EQ(target.Values(SEL_COMMAND), (Values{3, 3}));
    spinner->disable();
    // A disabled spinner leaves the step message unhandled, hence the 0, and disabling it also
    // disables its field.
    EXPECT_EQ(spinner->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXSpinner::ID_INCREMENT), nullptr), 0);
    EXPECT_FALSE(spinner->getTextField()->isEnabled());
}

TEST_F(SpinnerTest, AHeldArrowRepeats) {
    FXSpinner* spinner = Spinner(0, 0, 100, 0);
    ShowShell();
    // The spinner starts at (10, 10), so this point is at (90, 4) inside it: within the arrows,
    // which start at x 86, and within the up arrow's 10 rows.
    Press(10 + 90, 10 + 4);
    // The wait covers the delay before repeating and three repeat periods; the press as a whole is
    // expected to give four steps, each with its own command.
    Wait(app->getScrollDelay() + 3 * app->getScrollSpeed());
    Release(10 + 90, 10 + 4);
    EXPECT_EQ(spinner->getValue(), 4);
    EXPECT_EQ(target.Values(SEL_COMMAND), (Values{1, 2, 3, 4}));
    EXPECT_EQ(Shown(spinner), u"4");
    Click(10 + 90, 10 + 17);  // the down arrow, once
    EXPECT_EQ(spinner->getValue(), 3);
}

TEST_F(SpinnerTest, GeometryWithAndWithoutText) {
    FXSpinner* spinner = Spinner();
    FXSpinner* arrows = new FXSpinner(shell, 5, nullptr, 0, FRAME_SUNKEN | SPIN_NOTEXT, 10, 50, 30, 22);
    ShowShell();
    FXTextField* field = spinner->getTextField();
    EXPECT_EQ(spinner->getDefaultWidth(), field->getDefaultWidth() + 2 + 13);
    EXPECT_EQ(spinner->getDefaultHeight(), field->getDefaultHeight() + 2);
    EXPECT_EQ(field->getX(), 1);
    // The field spans x 1 to 86, the arrows the next 13, and the last pixel is the border: 1 + 85
    // + 13 + 1 = 100. Downwards, 1 + 10 + 10 + 1 = 22 puts the down arrow at y 11.
    EXPECT_EQ(field->getWidth(), 100 - 13 - 2);
    EXPECT_EQ(spinner->getUpArrow()->getX(), 86);
    EXPECT_EQ(spinner->getUpArrow()->getHeight(), 10);
    EXPECT_EQ(spinner->getDownArrow()->getY(), 22 - 10 - 1);
    EXPECT_FALSE(arrows->isTextVisible());
    EXPECT_EQ(arrows->getDefaultWidth(), 2 + 13);
    // Without text the arrows take the whole width inside the border, 30 - 2, and not just their
    // default 13.
    EXPECT_EQ(arrows->getUpArrow()->getWidth(), 28);
    arrows->setTextVisible(true);
    EXPECT_TRUE(arrows->isTextVisible());
    EXPECT_EQ(arrows->getDefaultWidth(), field->getDefaultWidth() + 2 + 13);
}

TEST_F(SpinnerTest, ValueMessagesAndPlainNumbers) {
    auto* spinner = new FXSpinner(shell, 5, &target, kId, SPIN_NOMAX);
    // ID_SETVALUE carries the number in the pointer itself, while ID_SETINTVALUE below passes the
    // address of one.
    spinner->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETVALUE), reinterpret_cast<void*>(intptr_t{1234}));
    EXPECT_EQ(spinner->getValue(), 1234);
    EXPECT_EQ(Shown(spinner), u"1,234");  // the shared number format groups
    auto* plain = new FXSpinner(shell, 5, &target, kId, SPIN_NOMAX | SPIN_PLAIN_NUMBER);
    const int32_t value = 56789;
    plain->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETINTVALUE), const_cast<int32_t*>(&value));
    EXPECT_EQ(Shown(plain), u"56789");
    int32_t got = 0;
    plain->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_GETINTVALUE), &got);
    EXPECT_EQ(got, 56789);
    EXPECT_TRUE(target.notes.empty());
}

TEST_F(SpinnerTest, InvertedRangesAndSmallIncrementsEndTheProgram) {
    FXSpinner* spinner = Spinner();
    // EXPECT_DEATH runs its statement in a child process, so the spinner here is unharmed and
    // serves all three checks. The text is a regular expression, hence the escaped full stop.
    EXPECT_DEATH(spinner->setRange(5, 4), "FXSpinner::setRange: trying to set negative range\\.");
    EXPECT_DEATH(spinner->setIncrement(0), "FXSpinner::setIncrement: negative or zero increment specified\\.");
    EXPECT_DEATH(spinner->setIncrement(-3), "FXSpinner::setIncrement: negative or zero increment specified\\.");
}

}  // namespace spinner_test
