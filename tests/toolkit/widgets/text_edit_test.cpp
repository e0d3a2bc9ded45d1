/*
 * Drives a text widget through direct calls, command messages and simulated mouse and key input,
 * then checks its contents, cursor, selection, beeps and replies. Tests start from Shown, which
 * builds a focused text in the shared shell, and then act on it through the fixture's helpers.
 * Positions are character offsets from 0, and a selection runs from its start up to but not
 * including its end. Beeps are a running count, so tests compare it with a value taken just before
 * the action. Tables that build a text per case delete it before the next one, because the texts
 * lie at the same place in the shell.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_fixture.h"
#include "toolkit/keys.h"
#include "widgets/text.h"

namespace text_edit_test {

constexpr uint32_t kId = 9;

// The length is passed along, so the copy does not depend on a terminator.
std::u16string U(const FXWString& text) { return std::u16string(text.getBuffer(), static_cast<size_t>(text.length())); }

// The selection notes the text sends its target, in order.
class SelectionTarget : public FXObject {
public:
    // Only the two selection messages are noted; others get 0, meaning not handled. The id part of
    // the selector is not looked at, so the notes do not depend on kId. The range is copied field
    // by field, so a note stays valid after the message is over.
    long onDefault(FXObject*, FXSelector selector, void* data) override {
        const uint32_t type = fxseltype(selector);
        if (type != SEL_SELECTED && type != SEL_DESELECTED) return 0;
        const auto* range = static_cast<const FXTextSelection*>(data);
        notes.push_back({type, range->pos, range->n});
        return 1;
    }
    struct Note {
        uint32_t type;
        int32_t pos;
        int32_t n;
    };
    std::vector<Note> notes;
};

class TextEditTest : public widgettest::ControlFixture {
protected:
    // The contents are set before the shell is shown, and focus is given last so that simulated
    // keys reach this text. A null target suits tests that only look at the text itself.
    FXText* Shown(const char16_t* contents, uint32_t options = 0, FXObject* target = nullptr) {
        auto* text = new FXText(shell, target, kId, options | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 280, 180);
        text->setText(FXWString(contents));
        ShowShell();
        text->setFocus();
        return text;
    }
    // The message goes straight to the text, so neither focus nor key bindings play a part.
    // Commands that take an argument get it through data, which is null for the rest.
    long Command(FXText* text, uint32_t id, void* data = nullptr) {
        return text->dispatchMessage(nullptr, fxsel(SEL_COMMAND, id), data);
    }
    // Moves the pointer to the spot first, then presses and releases there with the same modifier
    // state. Tests use it where a button other than the left one or a held Shift is needed.
    void Button(int32_t down, int32_t up, int32_t x, int32_t y, int32_t state = 0) {
        Move(x, y);
        PointerState(down, x, y, state);
        PointerState(up, x, y, state);
    }
    // Builds the raw event by hand, aimed at the window under the point, so that it can carry a
    // modifier state. Pending work is run before returning, so a check can follow at once.
    void PointerState(int32_t type, int32_t x, int32_t y, int32_t state) {
        GrEvent raw;
        raw.type = type;
        raw.x = x;
        raw.y = y;
        raw.state = state;
        raw.window = GrWindowAt(x, y, false);
        app->routeEvent(&raw);
        RunPending();
    }
    // The window point of the character at pos.
    static int32_t X(FXText* text, int32_t pos) { return text->posToX(pos) + 1; }
    // The small offsets in X and Y put the point just inside the character rather than on its
    // edge.
    static int32_t Y(FXText* text, int32_t pos) { return text->posToY(pos) + 2; }
};

TEST_F(TextEditTest, GrowSelectionByUnitsFromEitherSideOfTheAnchor) {
    SelectionTarget target;
    FXText* text = Shown(u"alpha beta gamma\nsecond row\n", 0, &target);
    // The anchor and the position may come in either order, and the result is the same range. By
    // words, 2 lies in "alpha" and 8 in "beta", so the range widens to 0 to 10. By lines, 2 and 20
    // take in both rows, 0 to 28. A position past the end, 100, is held to the text length of 28.
    struct Case {
        int32_t anchor, pos, unit, start, end;
    } cases[] = {
        {2, 8, FXText::SELECT_CHARS, 2, 8},   {8, 2, FXText::SELECT_CHARS, 2, 8},
        {2, 8, FXText::SELECT_WORDS, 0, 10},  {8, 2, FXText::SELECT_WORDS, 0, 10},
        {2, 20, FXText::SELECT_LINES, 0, 28}, {20, 2, FXText::SELECT_LINES, 0, 28},
        {3, 100, FXText::SELECT_CHARS, 3, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.anchor << "->" << c.pos << " unit " << c.unit);
        text->dropSelection();
        text->setAnchorPos(c.anchor);
        EXPECT_TRUE(text->growSelection(c.pos, c.unit, true));
        EXPECT_EQ(text->getSelStartPos(), c.start);
        EXPECT_EQ(text->getSelEndPos(), c.end);
        EXPECT_TRUE(text->hasSelection());
        // The last note must describe the whole new range, so for 2 to 8 it has position 2 and
        // length 6.
        ASSERT_FALSE(target.notes.empty());
        EXPECT_EQ(target.notes.back().type, static_cast<uint32_t>(SEL_SELECTED));
        EXPECT_EQ(target.notes.back().pos, c.start);
        EXPECT_EQ(target.notes.back().n, c.end - c.start);
    }
    // Back to the anchor: empty, deselected, the primary selection given up.
    text->setAnchorPos(4);
    text->growSelection(9, FXText::SELECT_CHARS, true);
    // Drops the notes from growing to 9, so that what is left comes from the way back alone: one
    // deselection of the five characters from 4 to 9.
    target.notes.clear();
    EXPECT_TRUE(text->growSelection(4, FXText::SELECT_CHARS, true));
    ASSERT_EQ(target.notes.size(), 1u);
    EXPECT_EQ(target.notes[0].type, static_cast<uint32_t>(SEL_DESELECTED));
    EXPECT_EQ(target.notes[0].pos, 4);
    EXPECT_EQ(target.notes[0].n, 5);
    EXPECT_FALSE(text->hasSelection());
}

TEST_F(TextEditTest, NoSelectionOptionRefusesToSelect) {
    FXText* text = Shown(u"some words", TEXT_NO_SELECTION);
    text->setAnchorPos(0);
    // The return value tells whether the selection changed, so a refusal is false and the end
    // stays at the anchor.
    EXPECT_FALSE(text->growSelection(4));
    EXPECT_FALSE(text->hasSelection());
    EXPECT_EQ(text->getSelEndPos(), 0);
}

TEST_F(TextEditTest, SelectAllAndSetSelectionMoveTheCursor) {
    FXText* text = Shown(u"one two three");
    // The arguments are a start and a length: the anchor goes to 4 and the cursor to 4 + 3 = 7.
    text->setSelection(4, 3);
    EXPECT_EQ(text->getAnchorPos(), 4);
    EXPECT_EQ(text->getCursorPos(), 7);
    EXPECT_EQ(text->getSelStartPos(), 4);
    EXPECT_EQ(text->getSelEndPos(), 7);
    text->selectAll();
    EXPECT_EQ(text->getCursorPos(), 13);
    EXPECT_EQ(text->getSelEndPos(), 13);
    // The first call has a selection to drop and returns true; the second finds none and returns
    // false.
    EXPECT_TRUE(text->dropSelection());
    EXPECT_FALSE(text->dropSelection());
}

TEST_F(TextEditTest, ClicksSelectByCharactersWordsAndRows) {
    FXText* text = Shown(u"the quick brown fox\njumps over\n");
    // A click drops the selection and sets the anchor.
    text->setSelection(0, 3);
    Click(X(text, 6), Y(text, 6));
    EXPECT_FALSE(text->hasSelection());
    EXPECT_EQ(text->getCursorPos(), 6);
    EXPECT_EQ(text->getAnchorPos(), 6);
    // Shift+click extends from the anchor, which stays.
    Button(kGrLeftDown, kGrLeftUp, X(text, 12), Y(text, 12), FX_STATE_SHIFT);
    EXPECT_EQ(text->getAnchorPos(), 6);
    EXPECT_EQ(text->getSelStartPos(), 6);
    EXPECT_EQ(text->getSelEndPos(), 12);
    // A double click selects the word; dragging extends by words.
    Wait(1000);
    // The wait before this keeps the earlier clicks from counting towards the double click. A full
    // click and then a press make the double click with the button still held, ready for the drag.
    // Position 11 lies in "brown", so 10 to 15 is selected.
    Click(X(text, 11), Y(text, 11));
    Press(X(text, 11), Y(text, 11));
    EXPECT_EQ(text->getSelStartPos(), 10);
    EXPECT_EQ(text->getSelEndPos(), 15);
    // Position 17 is inside "fox", which spans 16 to 19. Dragging by words takes the end to 19,
    // not to 17, while the start stays at 10.
    Move(X(text, 17), Y(text, 17) + 1);
    Move(X(text, 17), Y(text, 17));
    EXPECT_EQ(text->getSelStartPos(), 10);
    EXPECT_EQ(text->getSelEndPos(), 19);
    Release(X(text, 17), Y(text, 17));
    // The release must end the drag, or later moves would go on changing the selection.
    EXPECT_EQ(text->getMouseMode(), 0);
}

TEST_F(TextEditTest, ClipboardCopyCutAndPaste) {
    FXText* text = Shown(u"copy me please");
    text->setSelection(5, 2);
    Command(text, FXText::ID_COPY_SEL);
    text->setCursorPos(14);
    // With the selection gone, the paste inserts at the cursor, 14, instead of replacing "me".
    text->dropSelection();
    Command(text, FXText::ID_PASTE_SEL);
    EXPECT_EQ(U(text->getText()), u"copy me pleaseme");
    EXPECT_TRUE(text->isModified());
    // Cutting from a read-only text beeps and leaves the clipboard.
    text->setEditable(false);
    // This selects "copy" while the clipboard still holds "me". The paste further down puts in
    // "me", which shows that the refused cut did not overwrite the clipboard.
    text->setSelection(0, 4);
    const int beeps = Beeps();
    Command(text, FXText::ID_CUT_SEL);
    EXPECT_EQ(Beeps(), beeps + 1);
    EXPECT_EQ(U(text->getText()), u"copy me pleaseme");
    text->setEditable(true);
    text->setCursorPos(0);
    text->dropSelection();
    Command(text, FXText::ID_PASTE_SEL);
    EXPECT_EQ(U(text->getText()), u"mecopy me pleaseme");
    // Cut removes what it copied.
    text->setSelection(0, 2);
    Command(text, FXText::ID_CUT_SEL);
    EXPECT_EQ(U(text->getText()), u"copy me pleaseme");
}

TEST_F(TextEditTest, MiddleClickPastesThePrimarySelection) {
    FXText* text = Shown(u"abc def");
    text->setSelection(0, 3);
    // The point lies a little to the right of the last character, so the text is inserted at the
    // end, 7. No copy command is needed, since selecting alone makes "abc" the primary selection.
    Button(kGrMiddleDown, kGrMiddleUp, X(text, 7) + 4, Y(text, 7));
    EXPECT_EQ(U(text->getText()), u"abc defabc");
    // Read-only: outside the selection the press beeps and nothing lands.
    text->setEditable(false);
    text->setSelection(0, 3);
    const int beeps = Beeps();
    // Position 5 is outside the selected 0 to 3, so the press is an attempt to paste and not the
    // start of a drag.
    Button(kGrMiddleDown, kGrMiddleUp, X(text, 5), Y(text, 5));
    EXPECT_EQ(Beeps(), beeps + 1);
    EXPECT_EQ(U(text->getText()), u"abc defabc");
}

// The middle button drags the selection: a move within one editable text,
// a copy with Control, refused on a read-only text.
TEST_F(TextEditTest, DraggingTheSelectionWithinTheText) {
    struct Case {
        const char* name;
        uint32_t options;
        int32_t state;
        const char16_t* after;
    } cases[] = {
        {"move", 0, 0, u" def ghabci"},
        {"copy with control", 0, FX_STATE_CONTROL, u"abc def ghabci"},
        {"read-only", TEXT_READONLY, 0, u"abc def ghi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FXText* text = Shown(u"abc def ghi", c.options);
        // Selecting "abc" and pressing at 1, inside it, starts a drag instead of a paste. The drop
        // at 10 falls between "h" and "i". A copy gives "abc def ghabci"; a move also takes out
        // the first three characters, leaving " def ghabci".
        text->setSelection(0, 3);
        Move(X(text, 1), Y(text, 1));
        PointerState(kGrMiddleDown, X(text, 1), Y(text, 1), 0);
        // The modifier comes with the motion and the release but not with the press, so Control
        // chooses between move and copy during the drag.
        for (int32_t pos : {2, 5, 8, 10}) PointerState(kGrMotion, X(text, pos), Y(text, pos), c.state);
        PointerState(kGrMiddleUp, X(text, 10), Y(text, 10), c.state);
        EXPECT_EQ(U(text->getText()), std::u16string(c.after));
        EXPECT_EQ(text->getMouseMode(), 0);
        // The next case's text takes the same place in the shell, so this one has to go for the
        // pointer events to reach the new text.
        delete text;
    }
}

TEST_F(TextEditTest, AnotherOwnerOfThePrimarySelectionRemovesTheHighlight) {
    FXText* text = Shown(u"one two");
    // The shell is already shown by now, so this second text needs its own create call before it
    // can own a selection.
    auto* other = new FXText(shell, nullptr, 0, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 10, 10);
    other->create();
    other->setText(FXWString(u"xyz"));
    text->setSelection(0, 3);
    other->setSelection(0, 1);
    // The text learns of the loss through an event, so pending events are run before the checks.
    RunPending();
    EXPECT_FALSE(text->hasSelection());
    EXPECT_FALSE(text->isPosSelected(1));
}

// Commands on small texts: the text, the cursor and the selection after.
TEST_F(TextEditTest, CommandsOnSmallTexts) {
    // Some results worked out: a newline at 4 with auto-indent copies the two leading spaces, so
    // the cursor lands on 4 + 1 + 2 = 7. A tab at column 2 without hard tabs fills up to column 8
    // with six spaces. An overstruck character before a tab is inserted and leaves the tab in
    // place. Upper-casing the sharp s turns one character into two, so a selection of 6 grows to
    // 7.
    struct Case {
        const char* name;
        const char16_t* before;
        uint32_t options;
        // A sel_len of 0 means that no selection is made. The line shifts then work on the
        // cursor's row, and the parenthesis command picks the pair around the cursor. With the
        // inner pair already selected, 3 to 6, the same command moves out to 0 to 9.
        int32_t cursor, sel_start, sel_len;
        uint32_t id;
        const char16_t* data;
        const char16_t* after;
        // A sel_start_after of -1 means the selection is not checked; it does not claim that there
        // is none.
        int32_t cursor_after, sel_start_after, sel_end_after;
        int beeps;
    } cases[] = {
        {"overstrike before tab", u"a\tb", TEXT_OVERSTRIKE, 1, 0, 0, FXText::ID_OVERST_STRING, u"x", u"ax\tb", 2, -1, -1, 0},
        {"overstrike covers", u"abcd", 0, 1, 0, 0, FXText::ID_OVERST_STRING, u"xy", u"axyd", 3, -1, -1, 0},
        {"auto-indent", u"  word", TEXT_AUTOINDENT, 4, 0, 0, FXText::ID_INSERT_NEWLINE, nullptr, u"  wo\n  rd", 7, -1, -1, 0},
        {"plain newline", u"  word", 0, 4, 0, 0, FXText::ID_INSERT_NEWLINE, nullptr, u"  wo\nrd", 5, -1, -1, 0},
        {"tab as spaces", u"ab", TEXT_NO_TABS, 2, 0, 0, FXText::ID_INSERT_TAB, nullptr, u"ab      ", 8, -1, -1, 0},
        {"hard tab", u"ab", 0, 2, 0, 0, FXText::ID_INSERT_TAB, nullptr, u"ab\t", 3, -1, -1, 0},
        {"backspace at 0", u"ab", 0, 0, 0, 0, FXText::ID_BACKSPACE, nullptr, u"ab", 0, -1, -1, 1},
        {"delete at end", u"ab", 0, 2, 0, 0, FXText::ID_DELETE, nullptr, u"ab", 2, -1, -1, 1},
        {"backspace", u"ab", 0, 2, 0, 0, FXText::ID_BACKSPACE, nullptr, u"a", 1, -1, -1, 0},
        {"delete word", u"one two", 0, 0, 0, 0, FXText::ID_DELETE_WORD, nullptr, u"two", 0, -1, -1, 0},
        {"delete line", u"a\nb\nc", 0, 2, 0, 0, FXText::ID_DELETE_LINE, nullptr, u"a\nc", 2, -1, -1, 0},
        {"inner parens", u"(a (b) c)", 0, 5, 0, 0, FXText::ID_SELECT_PAREN, nullptr, u"(a (b) c)", 5, 3, 6, 0},
        {"outer parens", u"(a (b) c)", 0, 5, 3, 3, FXText::ID_SELECT_PAREN, nullptr, u"(a (b) c)", 5, 0, 9, 0},
        {"no pair", u"<a>", 0, 2, 0, 0, FXText::ID_SELECT_ANG, nullptr, u"<a>", 2, -1, -1, 1},
        {"block start", u"{ab{c}d}", 0, 7, 0, 0, FXText::ID_LEFT_BRACE, nullptr, u"{ab{c}d}", 1, -1, -1, 0},
        {"block end", u"{ab{c}d}", 0, 2, 0, 0, FXText::ID_RIGHT_BRACE, nullptr, u"{ab{c}d}", 7, -1, -1, 0},
        {"shift right", u"a\nb\n", 0, 0, 0, 3, FXText::ID_SHIFT_RIGHT, nullptr, u" a\n b\n", 0, 0, 6, 0},
        {"shift left", u"  a\n", 0, 0, 0, 0, FXText::ID_SHIFT_LEFT, nullptr, u" a\n", 0, 0, 3, 0},
        {"shift tab right", u"a\n", 0, 0, 0, 0, FXText::ID_SHIFT_TABRIGHT, nullptr, u"\ta\n", 0, 0, 3, 0},
        {"upper case sharp s", u"stra\u00dfe x", 0, 0, 0, 6, FXText::ID_UPPER_CASE, nullptr, u"STRASSE x", 7, 0, 7, 0},
        {"lower case", u"ABC", 0, 0, 1, 2, FXText::ID_LOWER_CASE, nullptr, u"Abc", 0, 1, 3, 0},
        {"read-only insert", u"ab", TEXT_READONLY, 1, 0, 0, FXText::ID_INSERT_STRING, u"x", u"ab", 1, -1, -1, 0},
        {"read-only delete", u"ab", TEXT_READONLY, 0, 0, 0, FXText::ID_DELETE, nullptr, u"ab", 0, -1, -1, 0},
        {"read-only upper", u"ab", TEXT_READONLY, 0, 0, 2, FXText::ID_UPPER_CASE, nullptr, u"ab", 0, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FXText* text = Shown(c.before, c.options);
        if (c.sel_len) text->setSelection(c.sel_start, c.sel_len);
        // The cursor is set after the selection because setSelection moves it to the end of the
        // range.
        text->setCursorPos(c.cursor);
        const int beeps = Beeps();
        // Message data is an untyped, non-const pointer, hence the cast; the pointer is null for
        // commands without an argument.
        Command(text, c.id, const_cast<char16_t*>(c.data));
        EXPECT_EQ(U(text->getText()), std::u16string(c.after));
        EXPECT_EQ(text->getCursorPos(), c.cursor_after);
        if (c.sel_start_after >= 0) {
            EXPECT_TRUE(text->hasSelection());
            EXPECT_EQ(text->getSelStartPos(), c.sel_start_after);
            EXPECT_EQ(text->getSelEndPos(), c.sel_end_after);
        }
        // The read-only cases expect no beep from these commands, unlike a cut or a typed
        // character in a read-only text.
        EXPECT_EQ(Beeps(), beeps + c.beeps);
        delete text;
    }
}

TEST_F(TextEditTest, PageDownOnTheLastPageKeepsThePreferredColumn) {
    FXText* text = Shown(u"0123456789\nab\n0123456789");
    // Column 7 does not exist in the row "ab", so moving down stops at its end, 13. The column is
    // remembered all the same: the last row starts at 14, and page down lands on 14 + 7 = 21, not
    // on column 2.
    text->setCursorPos(7);
    Command(text, FXText::ID_CURSOR_DOWN);
    EXPECT_EQ(text->getCursorPos(), 13);
    Command(text, FXText::ID_CURSOR_PAGEDOWN);
    EXPECT_EQ(text->getCursorPos(), 21);
    EXPECT_LE(text->getCursorPos(), text->getLength());
}

TEST_F(TextEditTest, UpdateAnswersFollowTheState) {
    FXText* text = Shown(u"abc", TEXT_AUTOINDENT);
    // Takes the place of the control that asks for an update. The text replies by sending it
    // messages, which are noted in order, and a reply with a number also leaves that number in
    // value.
    struct Answers : public FXObject {
        long onDefault(FXObject*, FXSelector selector, void* data) override {
            ids.push_back(fxselid(selector));
            if (fxselid(selector) == FXWindow::ID_SETINTVALUE) value = *static_cast<int32_t*>(data);
            return 1;
        }
        std::vector<uint32_t> ids;
        int32_t value = 0;
    } answers;
    // Clears the earlier replies and returns only those to this question, so comparing the whole
    // list also catches extra or reordered replies. The number in value is not reset and holds the
    // latest one sent.
    auto ask = [&](uint32_t id) {
        answers.ids.clear();
        text->dispatchMessage(&answers, fxsel(SEL_UPDATE, id), nullptr);
        return answers.ids;
    };
    using V = std::vector<uint32_t>;
    // Nothing is selected yet, so copying is disabled; selecting one character is enough to enable
    // it along with the other commands in the loop.
    EXPECT_EQ(ask(FXText::ID_COPY_SEL), V{FXWindow::ID_DISABLE});
    text->setSelection(0, 1);
    for (uint32_t id : {FXText::ID_CUT_SEL, FXText::ID_COPY_SEL, FXText::ID_DELETE_SEL, FXText::ID_UPPER_CASE,
                        FXText::ID_LOWER_CASE})
        EXPECT_EQ(ask(id), V{FXWindow::ID_ENABLE});
    EXPECT_EQ(ask(FXText::ID_PASTE_SEL), (V{FXWindow::ID_ENABLE, FXWindow::ID_SHOW}));
    EXPECT_EQ(ask(FXText::ID_TOGGLE_EDITABLE), (V{FXWindow::ID_SHOW, FXWindow::ID_ENABLE, FXWindow::ID_CHECK}));
    EXPECT_EQ(ask(FXText::ID_TOGGLE_OVERSTRIKE), (V{FXWindow::ID_SHOW, FXWindow::ID_ENABLE, FXWindow::ID_UNCHECK}));
    EXPECT_EQ(ask(FXText::ID_TOGGLE_AUTOINDENT), V{FXWindow::ID_CHECK});
    EXPECT_EQ(ask(FXText::ID_TOGGLE_HARD_TABS), V{FXWindow::ID_CHECK});
    ask(FXText::ID_TAB_COLUMNS);
    EXPECT_EQ(answers.value, 8);
    // Rows are counted from 1 here, so a cursor in the only row gives 1.
    ask(FXText::ID_CURSOR_ROW);
    EXPECT_EQ(answers.value, 1);
}

TEST_F(TextEditTest, KeysTypeMoveAndSelect) {
    FXText* text = Shown(u"ab\ncd");
    Chars("x");
    EXPECT_EQ(U(text->getText()), u"xab\ncd");
    // The typed "x" left the cursor at 1, so Shift+Right selects the "a" from 1 to 2. The "y"
    // takes its place and puts the cursor at 2.
    Key(true, FX_KEYSYM_RIGHT, FX_STATE_SHIFT);
    Key(false, FX_KEYSYM_RIGHT, FX_STATE_SHIFT);
    EXPECT_EQ(text->getSelStartPos(), 1);
    EXPECT_EQ(text->getSelEndPos(), 2);
    Chars("y");  // replaces the selection
    EXPECT_EQ(U(text->getText()), u"xyb\ncd");
    // The second row now starts at 4, so going down from column 2 reaches 6, the end of the text,
    // and Backspace removes the "d".
    Type(FX_KEYSYM_KP_DOWN);
    EXPECT_EQ(text->getCursorPos(), 6);
    Type(FX_KEYSYM_BACKSPACE);
    EXPECT_EQ(U(text->getText()), u"xyb\nc");
    // Keys with Control or Alt and control characters are left alone.
    Chars("q", FX_STATE_CONTROL);
    Chars("q", FX_STATE_ALT);
    Chars("\x01");
    EXPECT_EQ(U(text->getText()), u"xyb\nc");
    text->setEditable(false);
    const int beeps = Beeps();
    Chars("z");
    EXPECT_EQ(Beeps(), beeps + 1);
    EXPECT_EQ(U(text->getText()), u"xyb\nc");
}

TEST_F(TextEditTest, SearchForTheSelectedTextBothWays) {
    FXText* text = Shown(u"ab x ab y ab");
    text->setSelection(5, 2);
    text->setCursorPos(7);
    // The matches start at 0, 5 and 10. Each search selects what it finds, so the next one looks
    // for the same text from the new place: 10, then back to 5 and 0. Another step back beeps
    // instead of wrapping round to the end.
    Command(text, FXText::ID_SEARCH_FORW_SEL);
    EXPECT_EQ(text->getSelStartPos(), 10);
    Command(text, FXText::ID_SEARCH_BACK_SEL);
    EXPECT_EQ(text->getSelStartPos(), 5);
    Command(text, FXText::ID_SEARCH_BACK_SEL);
    EXPECT_EQ(text->getSelStartPos(), 0);
    const int beeps = Beeps();
    Command(text, FXText::ID_SEARCH_BACK_SEL);
    EXPECT_EQ(Beeps(), beeps + 1);
}

using TextEditDeathTest = TextEditTest;

// Command passes null data by default, which is the case wanted here. EXPECT_DEATH runs its
// statement in a child process and matches the message against that child's error output, so the
// test goes on to the second check after the first death.
TEST_F(TextEditDeathTest, NullStringValueEndsTheProgram) {
    FXText* text = Shown(u"x");
    EXPECT_DEATH(Command(text, FXWindow::ID_SETSTRINGVALUE), "onCmdSetStringValue: NULL pointer");
    EXPECT_DEATH(Command(text, FXWindow::ID_GETSTRINGVALUE), "onCmdGetStringValue: NULL pointer");
}

}  // namespace text_edit_test
