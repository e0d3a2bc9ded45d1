/*
 * Drives a single-line text field with keys, mouse events and clock steps, then checks its text,
 * selection, scroll shift, beeps and pixels. The fixture builds the fields on the shell and points
 * them at one target, which records change and commit messages and can refuse a proposed text.
 * Tests that type show the shell and set the focus first. Beeps and notes add up over a test. The
 * caret tests compare pictures of the field before and after a blink.
 */
#include "widgets/text_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_fixture.h"
#include "graphics/mouse.h"
#include "toolkit/dc_window.h"
#include "toolkit/font.h"

namespace text_field_test {

constexpr uint32_t kId = 9;

// The field's notifications with their texts as they were sent (the data
// lives only during the call). Answers 0: it takes no key and refuses no
// text, unless told to refuse.
class Target : public FXObject {
public:
    struct Note {
        uint32_t type;
        std::u16string text;
    };
    // Changes and commits are noted in order of arrival and answered with 0; null data is stored
    // as an empty text. SEL_VERIFY answers 1 only for a text equal to *refuse, and refuse is
    // tested first because the comparison dereferences it.
    long onDefault(FXObject*, FXSelector selector, void* data) override {
        const uint32_t type = fxseltype(selector);
        if (type == SEL_CHANGED || type == SEL_COMMAND)
            notes.push_back({type, data ? std::u16string(static_cast<const char16_t*>(data)) : u""});
        if (type == SEL_VERIFY && data) return refuse && std::u16string(static_cast<const char16_t*>(data)) == *refuse;
        return 0;
    }
    // Keeps the order of arrival, so one comparison with a literal list checks the number of
    // messages, their texts and their order.
    std::vector<std::u16string> Texts(uint32_t type) const {
        std::vector<std::u16string> texts;
        for (const Note& note : notes)
            if (note.type == type) texts.push_back(note.text);
        return texts;
    }
    std::vector<Note> notes;
    // Borrowed, not owned: the string must live as long as a field may send SEL_VERIFY. Null
    // refuses nothing.
    const std::u16string* refuse = nullptr;
};

// Counts whole-field paints.
class CountingField : public FXTextField {
public:
    using FXTextField::FXTextField;
    // Sees only paints that come through this virtual call. A caret blink that draws straight on
    // the window leaves the count alone.
    void draw(FXDC& dc, const FXRect& rect) override {
        ++draws;
        FXTextField::draw(dc, rect);
    }
    int draws = 0;
};

using Texts = std::vector<std::u16string>;

class TextFieldTest : public widgettest::ControlFixture {
protected:
    // A field at (10, 10) of the shell (and the screen), 120 by 22: sunken
    // border 1, pads 3, 3, 2, 2, so the text runs from x 4 to 116.
    template <class F = FXTextField>
    F* Field(uint32_t options = 0, const char16_t* text = u"", int32_t columns = 10, int32_t x = 10, int32_t y = 10,
             int32_t w = 120) {
        // Tests with several fields place them at y 10, 40 and 70. At 22 high they end at 32, 62
        // and 92, so they do not overlap and a click hits one field only.
        auto* field = new F(shell, columns, &target, kId, FRAME_SUNKEN | options, x, y, w, 22);
        field->setText(FXWString(text));
        return field;
    }
    // Shows the shell and gives the field the focus.
    void Focus(FXTextField* field) {
        ShowShell();
        field->setFocus();
        RunPending();
    }
    void Stroke(int32_t keysym, int32_t state = 0) {
        Key(true, keysym, state);
        Key(false, keysym, state);
    }
    // A single click: the clock moves past the double-click time first.
    void SingleClick(int32_t x, int32_t y) {
        // Without this step two calls in a row would count as a double click, which selects the
        // whole text instead of placing the cursor.
        Advance(app->getClickSpeed() + 1);
        Click(x, y);
    }
    // The pointer also stays where the mouse reader would leave it.
    void PointerTo(int32_t x, int32_t y) {
        GrPushMouseEvent(kGrMotion, 0, x, y);
        Move(x, y);
    }
    static std::u16string Str(const FXWString& text) { return std::u16string(text.getBuffer(), text.length()); }
    int32_t CharWidth(char16_t c) const { return app->getNormalFont()->getTextWidth(&c, 1); }

    Target target;
};

// Keys.

TEST_F(TextFieldTest, IntegerFieldKeepsDigitsAndRefusesALetterWithOneBeep) {
    // Each character is judged by the whole text it would produce: "1" and "12" pass and are
    // notified, "12a" is refused with a beep and no SEL_CHANGED.
    FXTextField* field = Field(TEXTFIELD_INTEGER);
    Focus(field);
    Chars("12a");
    EXPECT_EQ(Str(field->getText()), u"12");
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(target.Texts(SEL_CHANGED), (Texts{u"1", u"12"}));
    field->setText(FXWString());
    // A sign is accepted in the middle too, since "-", "-1", "-1+" and "-1+2" must each pass for
    // the typing to get through. The beep count still holds the 1 from the letter, so 1 means no
    // new beep.
    Chars("-1+2");
    EXPECT_EQ(Str(field->getText()), u"-1+2");
    EXPECT_EQ(Beeps(), 1);
}

// Puts each text to the field directly with SEL_VERIFY, where 0 accepts and 1 refuses. All fields
// have 5 columns, but that binds only with TEXTFIELD_LIMITED: "  -12 " has 6 characters and passes
// as an integer, while "123456" is refused.
TEST_F(TextFieldTest, NumberRules) {
    const struct {
        uint32_t options;
        const char16_t* text;
        bool accepted;
    } cases[] = {
        {TEXTFIELD_INTEGER, u"  -12 ", true},   {TEXTFIELD_INTEGER, u"1 2", false},
        {TEXTFIELD_INTEGER, u"1.5", false},     {TEXTFIELD_INTEGER, u"\u0663\u0664", true},  // Arabic-Indic digits
        {TEXTFIELD_REAL, u"-1.5e+3", true},     {TEXTFIELD_REAL, u".5E2", true},
        {TEXTFIELD_REAL, u"1.5x", false},       {TEXTFIELD_REAL, u"1e2.5", false},
        {TEXTFIELD_LIMITED, u"12345", true},    {TEXTFIELD_LIMITED, u"123456", false},
    };
    for (const auto& c : cases) {
        FXTextField* field = Field(c.options, u"", 5);
        FXWString candidate(c.text);
        EXPECT_EQ(field->dispatchMessage(nullptr, fxsel(SEL_VERIFY, 0),
                                         const_cast<char16_t*>(candidate.getTerminatedBuffer())),
                  c.accepted ? 0 : 1)
            << c.options << " " << candidate.length();
        delete field;
    }
}

TEST_F(TextFieldTest, LimitedFieldStopsAtItsColumns) {
    FXTextField* field = Field(TEXTFIELD_LIMITED, u"", 5);
    Focus(field);
    // The letters a to e fill the 5 columns; f and g are then refused one at a time, hence 2
    // beeps.
    Chars("abcdefg");
    EXPECT_EQ(Str(field->getText()), u"abcde");
    EXPECT_EQ(Beeps(), 2);
}

TEST_F(TextFieldTest, TheTargetRefusesAText) {
    FXTextField* field = Field(0, u"ab");
    Focus(field);
    field->setCursorPos(2);
    const std::u16string refused = u"abc";
    target.refuse = &refused;
    // Typing c proposes "abc", which the target refuses. The text stays "ab" with the cursor at 2,
    // so d proposes "abd" and is accepted.
    Chars("cd");
    EXPECT_EQ(Str(field->getText()), u"abd");
    EXPECT_EQ(Beeps(), 1);
}

TEST_F(TextFieldTest, OverstrikeOverTheLastCharacterAppends) {
    FXTextField* field = Field(0, u"abc");
    Focus(field);
    field->setCursorPos(2);
    Stroke(0xFF63);  // Insert toggles overstrike
    EXPECT_TRUE(field->getOptions() & TEXTFIELD_OVERSTRIKE);
    // x replaces the c at position 2. The cursor is then at the end, so y and z have nothing to
    // replace and are appended.
    Chars("xyz");
    EXPECT_EQ(Str(field->getText()), u"abxyz");
    EXPECT_EQ(field->getCursorPos(), 5);
    FXWString more(u"12");
    // From position 4 the text "12" covers one character, the z, and its second digit goes past
    // the end: "abxy" plus "12".
    field->setCursorPos(4);
    field->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXTextField::ID_OVERST_STRING),
                           const_cast<char16_t*>(more.getTerminatedBuffer()));
    EXPECT_EQ(Str(field->getText()), u"abxy12");
}

TEST_F(TextFieldTest, ReturnCommitsOnceUnlessTheTextChangedBetween) {
    FXTextField* field = Field();
    Focus(field);
    Chars("ab");
    // The first Return commits the text, so the second finds nothing changed and sends nothing.
    // Typing c makes the text changed again.
    Stroke(0xFF0D);
    Stroke(0xFF0D);
    EXPECT_EQ(target.Texts(SEL_COMMAND), (Texts{u"ab"}));
    Chars("c");
    Stroke(0x7F8D);  // keypad Enter
    EXPECT_EQ(target.Texts(SEL_COMMAND), (Texts{u"ab", u"abc"}));
}

// Losing the focus commits a changed text just as Return does. With TEXTFIELD_ENTER_ONLY no
// SEL_COMMAND is added, yet leaving still clears FLAG_CHANGED, so the y is no longer pending.
TEST_F(TextFieldTest, LeavingCommitsUnlessEnterOnly) {
    FXTextField* field = Field();
    FXTextField* enter_only = Field(TEXTFIELD_ENTER_ONLY, u"", 10, 10, 40);
    FXTextField* other = Field(0, u"", 10, 10, 70);
    Focus(field);
    Chars("x");
    other->setFocus();
    EXPECT_EQ(target.Texts(SEL_COMMAND), (Texts{u"x"}));
    enter_only->setFocus();
    Chars("y");
    other->setFocus();
    EXPECT_EQ(target.Texts(SEL_COMMAND), (Texts{u"x"}));
    EXPECT_FALSE(enter_only->getFlags() & FLAG_CHANGED);
}

TEST_F(TextFieldTest, TabSelectsEverythingAndAClickDoesNot) {
    FXTextField* first = Field(0, u"first");
    FXTextField* second = Field(0, u"second", 10, 10, 40);
    Focus(first);
    Stroke(0xFF09);
    ASSERT_TRUE(second->hasFocus());
    EXPECT_TRUE(second->hasSelection());
    EXPECT_EQ(second->getAnchorPos(), 0);
    EXPECT_EQ(second->getCursorPos(), 6);
    // The point lies in first, which covers x 10 to 130 and y 10 to 32. Arriving by Tab selects
    // the text, arriving by a click only places the cursor.
    Click(20, 20);
    EXPECT_TRUE(first->hasFocus());
    EXPECT_FALSE(first->hasSelection());
    EXPECT_TRUE(second->hasSelection());  // another window's selection stays
}

TEST_F(TextFieldTest, ClipboardKeysAndShiftedHomeAndEnd) {
    FXTextField* field = Field(0, u"disk one");
    FXTextField* other = Field(0, u"", 10, 10, 40);
    Focus(field);
    Chars("a", FX_STATE_CONTROL);
    EXPECT_TRUE(field->hasSelection());
    Chars("c", FX_STATE_CONTROL);
    other->setFocus();
    Chars("v", FX_STATE_CONTROL);
    EXPECT_EQ(Str(other->getText()), u"disk one");
    // Shift+Home selects back to the start; Ctrl+X cuts it.
    Stroke(0xFF51);  // Left
    // The paste left the cursor at 8, so two steps left reach 6, the anchor that Shift+Home keeps.
    // The cut takes "disk o" and leaves the cursor at 0, where Shift+End starts.
    Stroke(0xFF51);
    Stroke(0xFF50, FX_STATE_SHIFT);
    EXPECT_EQ(other->getAnchorPos(), 6);
    EXPECT_EQ(other->getCursorPos(), 0);
    Chars("x", FX_STATE_CONTROL);
    EXPECT_EQ(Str(other->getText()), u"ne");
    FXWString clip;
    ASSERT_TRUE(other->getDNDText(FROM_CLIPBOARD, FXWindow::stringType, clip));
    EXPECT_EQ(Str(clip), u"disk o");
    // Shift+End selects to the end; typing replaces the selection.
    Stroke(0xFF57, FX_STATE_SHIFT);
    EXPECT_TRUE(other->isPosSelected(1));
    Chars("Z");
    EXPECT_EQ(Str(other->getText()), u"Z");
    // Shift+Insert pastes, Ctrl+Insert copies.
    Stroke(0xFF63, FX_STATE_SHIFT);
    // The clipboard still holds the cut text: typing Z over "ne" did not store what it replaced.
    EXPECT_EQ(Str(other->getText()), u"Zdisk o");
    EXPECT_EQ(Beeps(), 0);
}

TEST_F(TextFieldTest, NothingToRemoveBeepsAndChangesNothing) {
    FXTextField* field = Field(0, u"ab");
    Focus(field);
    field->setCursorPos(0);
    Stroke(0xFF08);  // BackSpace at 0
    field->setCursorPos(2);
    Stroke(0xFF1C);  // Delete at the end
    Stroke(0x7F9F);  // keypad Delete
    EXPECT_EQ(Str(field->getText()), u"ab");
    EXPECT_EQ(Beeps(), 3);
    // Neither the failed keys nor setCursorPos notify the target. The cursor is still at 2, so the
    // next BackSpace removes the b.
    EXPECT_TRUE(target.notes.empty());
    Stroke(0xFF08);
    EXPECT_EQ(Str(field->getText()), u"a");
    EXPECT_EQ(target.Texts(SEL_CHANGED), (Texts{u"a"}));
}

TEST_F(TextFieldTest, ReadOnlyFieldBeepsOnTyping) {
    FXTextField* field = Field(TEXTFIELD_READONLY, u"fixed");
    Focus(field);
    Chars("x");
    Stroke(0xFF08);
    Chars("v", FX_STATE_CONTROL);
    Stroke(0xFF0D);
    EXPECT_EQ(Str(field->getText()), u"fixed");
    // One beep each for the typed x, BackSpace, Ctrl+V and Return: a read-only field refuses even
    // the commit.
    EXPECT_EQ(Beeps(), 4);
    // Copying reads nothing into it; the toggle makes it editable.
    field->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXTextField::ID_TOGGLE_EDITABLE), nullptr);
    field->setCursorPos(5);
    Chars("!");
    EXPECT_EQ(Str(field->getText()), u"fixed!");
}

TEST_F(TextFieldTest, SetTextClampsReleasesAndNotifiesNothing) {
    FXTextField* field = Field(0, u"abcdefgh");
    Focus(field);
    // The arguments are a start and a length, so the selection runs from 5 to 8. In a text of 3
    // characters both ends clamp to 3, and the empty selection is released.
    field->setSelection(5, 3);
    ASSERT_TRUE(field->hasSelection());
    field->setText(FXWString(u"abc"));
    EXPECT_EQ(field->getAnchorPos(), 3);
    EXPECT_EQ(field->getCursorPos(), 3);
    EXPECT_FALSE(field->hasSelection());
    // Here the anchor stays at 0 and the cursor goes from 3 to 2, so the selection still covers
    // "ab" and is kept.
    field->setSelection(0, 3);
    field->setText(FXWString(u"ab"));
    EXPECT_EQ(field->getAnchorPos(), 0);
    EXPECT_EQ(field->getCursorPos(), 2);
    EXPECT_TRUE(field->hasSelection());  // not emptied
    EXPECT_TRUE(target.notes.empty());
}

// A refused character leaves the selection it would have replaced.
TEST_F(TextFieldTest, RefusedTypingKeepsTheSelection) {
    FXTextField* field = Field(TEXTFIELD_INTEGER, u"123");
    FXTextField* other = Field(0, u"", 10, 10, 40);
    ShowShell();
    other->setFocus();
    // Shift+Tab goes back to field and selects all of "123". Typing x proposes "x", which is no
    // integer; 7 proposes "7" and replaces all three digits.
    Stroke(0xFF09, FX_STATE_SHIFT);
    ASSERT_TRUE(field->hasFocus());
    ASSERT_TRUE(field->hasSelection());
    Chars("x");
    EXPECT_EQ(Str(field->getText()), u"123");
    EXPECT_TRUE(field->hasSelection());
    EXPECT_EQ(Beeps(), 1);
    EXPECT_TRUE(target.notes.empty());
    Chars("7");
    EXPECT_EQ(Str(field->getText()), u"7");
}

// What leaves a password field.

TEST_F(TextFieldTest, PasswordHandsOutMasksOnly) {
    FXTextField* field = Field(TEXTFIELD_PASSWD, u"hunter2");
    Focus(field);
    // The selection covers "unt". One mask leaves for each selected character, 3 here, through the
    // primary selection and the clipboard alike. The cut works on the real text, so "hunter2"
    // becomes "her2".
    field->setSelection(1, 3);
    FXWString primary;
    ASSERT_TRUE(field->getDNDText(FROM_SELECTION, FXWindow::stringType, primary));
    EXPECT_EQ(Str(primary), u"\u25CF\u25CF\u25CF");
    Chars("c", FX_STATE_CONTROL);
    FXWString clip;
    ASSERT_TRUE(field->getDNDText(FROM_CLIPBOARD, FXWindow::stringType, clip));
    EXPECT_EQ(Str(clip), u"\u25CF\u25CF\u25CF");
    Chars("x", FX_STATE_CONTROL);
    EXPECT_EQ(Str(field->getText()), u"her2");
    ASSERT_TRUE(field->getDNDText(FROM_CLIPBOARD, FXWindow::stringType, clip));
    EXPECT_EQ(Str(clip), u"\u25CF\u25CF\u25CF");
    // Another type is not answered.
    std::vector<uint8_t> data;
    EXPECT_FALSE(field->getDNDData(FROM_CLIPBOARD, 7, data));
}

// Values through messages.

TEST_F(TextFieldTest, ValueCommands) {
    // The type behind the data pointer must match the selector: an int32_t, a double, a
    // zero-terminated text, or an FXWString to fill. Values set this way do not notify the target.
    FXTextField* field = Field();
    const int32_t number = -42;
    field->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETINTVALUE), const_cast<int32_t*>(&number));
    EXPECT_EQ(Str(field->getText()), u"-42");
    int32_t got = 0;
    field->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_GETINTVALUE), &got);
    EXPECT_EQ(got, -42);
    const double real = 2.5;
    field->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETREALVALUE), const_cast<double*>(&real));
    double back = 0;
    field->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_GETREALVALUE), &back);
    EXPECT_DOUBLE_EQ(back, 2.5);
    char16_t chars[] = u"plain";
    field->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETVALUE), chars);
    FXWString text;
    field->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_GETSTRINGVALUE), &text);
    EXPECT_EQ(Str(text), u"plain");
    field->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETVALUE), nullptr);
    EXPECT_TRUE(field->getText().isEmpty());
    EXPECT_TRUE(target.notes.empty());
    // The death test runs the call in a child process, so this test goes on. The pattern is a
    // regular expression, hence the escaped dot.
    EXPECT_DEATH(field->setFont(nullptr), "FXTextField::setFont: NULL font specified\\.");
}

TEST_F(TextFieldTest, MouseSelects) {
    FXTextField* field = Field(0, u"alpha beta");
    FXTextField* other = Field(0, u"", 10, 10, 40);
    ShowShell();
    const int32_t at5 = 10 + field->getCoordOfPos(5);
    SingleClick(at5, 20);
    EXPECT_EQ(field->getCursorPos(), 5);
    EXPECT_FALSE(field->hasSelection());
    // Shift and a click extend from the anchor; a drag inside extends.
    Advance(app->getClickSpeed() + 1);
    // Shift travels in the event's state, so this press is written out as a raw event. Position 10
    // is the end of "alpha beta"; the anchor stays at 5 from the click before.
    GrEvent raw;
    raw.type = kGrLeftDown;
    raw.x = 10 + field->getCoordOfPos(10);
    raw.y = 20;
    raw.state = FX_STATE_SHIFT;
    raw.window = GrWindowAt(raw.x, raw.y, false);
    Move(raw.x, raw.y);
    app->routeEvent(&raw);
    Release(raw.x, raw.y);
    EXPECT_EQ(field->getAnchorPos(), 5);
    EXPECT_EQ(field->getCursorPos(), 10);
    EXPECT_TRUE(field->hasSelection());
    Advance(app->getClickSpeed() + 1);
    Press(10 + field->getCoordOfPos(1), 20);
    Move(10 + field->getCoordOfPos(3), 20);
    Release(10 + field->getCoordOfPos(3), 20);
    EXPECT_EQ(field->getAnchorPos(), 1);
    EXPECT_EQ(field->getCursorPos(), 3);
    EXPECT_TRUE(field->isPosSelected(2));
    // A double click selects everything.
    Advance(app->getClickSpeed() + 1);
    Click(at5, 20);
    // No Advance comes between these two clicks, so they stay within the click speed and pair up.
    Click(at5, 20);
    EXPECT_EQ(field->getAnchorPos(), 0);
    EXPECT_EQ(field->getCursorPos(), 10);
    // The middle button pastes the primary selection where it is released.
    Move(15, 50);
    // y 50 lies in other, which covers 40 to 62. The double click made all of "alpha beta" the
    // primary selection, and the paste takes its text from there.
    Pointer(kGrMiddleDown, 15, 50);
    Pointer(kGrMiddleUp, 15, 50);
    EXPECT_EQ(Str(other->getText()), u"alpha beta");
    EXPECT_TRUE(other->hasFocus());
}

// Geometry.

TEST_F(TextFieldTest, AClickOnACharactersMiddlePutsTheCursorAfterIt) {
    FXTextField* field = Field(0, u"Wim");
    ShowShell();
    for (int32_t i = 0; i < 3; ++i) {
        // The half is rounded down. For a character 7 pixels wide it is 3: a click 3 pixels in
        // puts the cursor after the character, one 2 pixels in puts it before.
        const int32_t middle = field->getCoordOfPos(i) + CharWidth(u"Wim"[i]) / 2;
        SingleClick(10 + middle, 20);
        EXPECT_EQ(field->getCursorPos(), i + 1) << i;
        SingleClick(10 + middle - 1, 20);
        EXPECT_EQ(field->getCursorPos(), i) << i;
    }
}

TEST_F(TextFieldTest, PasswordPositionsByWholeMaskWidths) {
    FXTextField* field = Field(TEXTFIELD_PASSWD, u"iiiiWWWW");
    ShowShell();
    const int32_t mask = CharWidth(kPasswordMask);
    ASSERT_GT(mask, 2);
    EXPECT_EQ(field->getCoordOfPos(5), 4 + 5 * mask);
    // Half a mask before a boundary rounds to it.
    EXPECT_EQ(field->getPosAt(4 + 3 * mask - mask / 2), 3);
    // With a mask of 9, position 3 is at 4 + 27 = 31. x 27 is 4 pixels short of it and rounds up
    // to 3, x 26 gives 2. Far right of the text the answer stops at its length, 8.
    EXPECT_EQ(field->getPosAt(4 + 3 * mask - mask / 2 - 1), 2);
    EXPECT_EQ(field->getPosAt(4 + 100 * mask), 8);
}

TEST_F(TextFieldTest, LongTextScrollsWithTheCursorAndDeletingPullsItBack) {
    FXTextField* field = Field(0, u"A text much wider than the one hundred and twelve pixels of the field");
    Focus(field);
    EXPECT_EQ(field->getShift(), 0);
    Stroke(0xFF57);  // End
    EXPECT_LT(field->getShift(), 0);
    const int32_t length = field->getText().length();
    EXPECT_EQ(field->getCoordOfPos(length), 116);  // touches the right padding
    EXPECT_TRUE(field->isPosVisible(length));
    EXPECT_FALSE(field->isPosVisible(0));
    // Each BackSpace shortens the text at its end. With an unchanged shift the new end would lie
    // left of 116, so the shift must move toward 0 by the removed width.
    for (int i = 0; i < 5; ++i) Stroke(0xFF08);
    EXPECT_LT(field->getShift(), 0);
    EXPECT_EQ(field->getCoordOfPos(length - 5), 116);  // no gap on the right
    Stroke(0xFF50);  // Home
    EXPECT_EQ(field->getShift(), 0);
    EXPECT_EQ(field->getCoordOfPos(0), 4);
}

// Shift 0 here puts the end of the text at 116, not its start at 4. The sign is therefore the
// reverse of the left-justified case: showing the start takes a positive shift.
TEST_F(TextFieldTest, RightJustifiedFieldShowsItsEndAndScrollsRightToItsStart) {
    FXTextField* field = Field(JUSTIFY_RIGHT, u"A text much wider than the one hundred and twelve pixels of the field");
    Focus(field);
    const int32_t length = field->getText().length();
    EXPECT_EQ(field->getCoordOfPos(length), 116);
    Stroke(0xFF50);  // Home
    EXPECT_GT(field->getShift(), 0);
    EXPECT_EQ(field->getCoordOfPos(0), 4);
    // A short right-justified text ends at the right padding, and a click
    // right of it puts the cursor at the end.
    field->setText(FXWString(u"12"));
    EXPECT_EQ(field->getShift(), 0);
    EXPECT_EQ(field->getCoordOfPos(2), 116);
    EXPECT_EQ(field->getPosAt(100), 0);
    EXPECT_EQ(field->getPosAt(117), 2);
}

TEST_F(TextFieldTest, DraggingFarLeftScrollsFasterAndStopsAtTheFirstCharacter) {
    const char16_t* kLong = u"A text much wider than the one hundred and twelve pixels of the field";
    const int32_t speed = static_cast<int32_t>(app->getScrollSpeed());
    int32_t steps[2] = {};
    for (int run = 0; run < 2; ++run) {
        // At (100, 10) of the screen, so that the pointer can go far left.
        FXTextField* field = Field(0, kLong, 10, 100, 10);
        Focus(field);
        Stroke(0xFF57);  // End: scrolled to the end
        const int32_t shift = field->getShift();
        Press(100 + 60, 20);
        // In field coordinates the pointers are x 2 and x -60, while the text area starts at x 4.
        // Both scroll, but the second must move further in the same time.
        const int32_t pointer = run == 0 ? 100 + 2 : 100 - 60;  // just past the left padding, far past it
        PointerTo(pointer, 20);
        Wait(speed);
        steps[run] = field->getShift() - shift;
        // Waits until the first character is reached or no timer is left. The limit of 1000 keeps
        // a field that never arrives from hanging the test.
        for (int i = 0; i < 1000 && app->hasTimers() && field->getShift() < 0; ++i) Wait(speed);
        EXPECT_EQ(field->getShift(), 0) << run;
        EXPECT_EQ(field->getCursorPos(), 0) << run;
        EXPECT_TRUE(field->hasSelection()) << run;
        Release(pointer, 20);
        delete field;
    }
    EXPECT_GT(steps[0], 0);
    EXPECT_GT(steps[1], steps[0]);
}

// The caret.

class CaretTest : public TextFieldTest {
protected:
    // The field's interior on the screen, row by row.
    std::vector<FXColor> Interior(const FXTextField* field) {
        // Leaves out the 1 pixel border, so a row has width minus 2 entries. ChangedColumns must
        // be given that number as its width.
        std::vector<FXColor> pixels;
        for (int32_t y = 1; y < field->getHeight() - 1; ++y)
            for (int32_t x = 1; x < field->getWidth() - 1; ++x) pixels.push_back(Pixel(field->getX() + x, field->getY() + y));
        return pixels;
    }
    // Columns of the interior where two pictures differ.
    static std::vector<int32_t> ChangedColumns(const std::vector<FXColor>& a, const std::vector<FXColor>& b,
                                               int32_t width) {
        // Goes down each column and stops at the first difference, so a column is listed once and
        // the list ascends; callers take front and back as the outermost changes. The + 1 turns an
        // index into a field x: with width 118, index 119 is column 1 of the second row and is
        // reported as 2. Both pictures must have the same size.
        std::vector<int32_t> columns;
        for (int32_t x = 0; x < width; ++x)
            for (size_t i = static_cast<size_t>(x); i < a.size(); i += static_cast<size_t>(width))
                if (a[i] != b[i]) {
                    columns.push_back(x + 1);
                    break;
                }
        return columns;
    }
};

TEST_F(CaretTest, ABlinkDrawsTheCaretAndAtMostThreeCharacters) {
    auto* field = Field<CountingField>(0, u"abcdefghij");
    Focus(field);
    field->setCursorPos(5);
    RunPending();
    ASSERT_TRUE(field->getFlags() & FLAG_CARET);
    // Paint the interior over with another colour: what the blink leaves
    // alone keeps it.
    {
        // The fill bypasses the field, which does not repaint or change FLAG_CARET. The block ends
        // the drawing context before the picture is taken.
        FXDCWindow dc(field);
        dc.setForeground(0xFF00FF00);
        dc.fillRectangle(1, 1, field->getWidth() - 2, field->getHeight() - 2);
    }
    const std::vector<FXColor> before = Interior(field);
    field->draws = 0;
    // One period hides the caret. The field restores the characters around it directly, without a
    // whole paint, so draws stays 0.
    Wait(app->getBlinkSpeed());
    EXPECT_FALSE(field->getFlags() & FLAG_CARET);
    EXPECT_EQ(field->draws, 0);
    const std::vector<FXColor> hidden = Interior(field);
    const std::vector<int32_t> columns = ChangedColumns(before, hidden, field->getWidth() - 2);
    ASSERT_FALSE(columns.empty());
    const int32_t caret = field->getCoordOfPos(5);
    // The change may span the characters on both sides of the caret or the I-beam, whichever
    // reaches further. With the caret at x 40 and a character 2 pixels wide before it, the left
    // limit is 37, not 38.
    EXPECT_GE(columns.front(), std::min(field->getCoordOfPos(4), caret - 3));
    EXPECT_LE(columns.back(), std::max(field->getCoordOfPos(6) - 1, caret + 1));
    // The next blink only draws the I-beam.
    Wait(app->getBlinkSpeed());
    EXPECT_TRUE(field->getFlags() & FLAG_CARET);
    const std::vector<int32_t> shown = ChangedColumns(hidden, Interior(field), field->getWidth() - 2);
    ASSERT_FALSE(shown.empty());
    EXPECT_GE(shown.front(), caret - 3);
    EXPECT_LE(shown.back(), caret + 1);
    EXPECT_EQ(field->draws, 0);
    // Without the focus no caret and no timer.
    shell->dispatchMessage(nullptr, fxsel(SEL_FOCUSOUT, 0), nullptr);
    EXPECT_FALSE(field->getFlags() & FLAG_CARET);
    EXPECT_FALSE(app->hasTimers());
}

// A blink beside a focused password selection redraws one selected mask:
// its highlight must look the same after.
TEST_F(CaretTest, BlinkingBesideAPasswordSelectionKeepsItsHighlight) {
    FXTextField* field = Field(TEXTFIELD_PASSWD, u"secret");
    Focus(field);
    field->setSelection(0, 3);
    RunPending();
    ASSERT_TRUE(field->getFlags() & FLAG_CARET);
    // The reference picture shows the caret, so the first and third blinks differ from it in the
    // I-beam and the second and fourth should match it.
    const std::vector<FXColor> shown = Interior(field);
    const int32_t inner = field->getWidth() - 2;
    // The selected masks look inverted: the box is not the back colour.
    const int32_t box_x = field->getCoordOfPos(0) + 1;
    EXPECT_NE(Pixel(10 + box_x, 10 + 3), app->getBackColor() & 0xFFFFFF);
    for (int blink = 0; blink < 4; ++blink) {
        Wait(app->getBlinkSpeed());
        const std::vector<FXColor> now = Interior(field);
        const int32_t caret = field->getCoordOfPos(3);
        // The caret stands at the selection's edge, so hiding it redraws the selected mask beside
        // it. Only the I-beam's columns may differ; a mask redrawn in other colours would show
        // changes further left.
        for (int32_t column : ChangedColumns(shown, now, inner)) {
            EXPECT_GE(column, caret - 3) << blink;
            EXPECT_LE(column, caret + 1) << blink;
        }
    }
}

}  // namespace text_field_test
