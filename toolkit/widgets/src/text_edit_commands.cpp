// The text's editing commands: typing, deleting, the clipboard, shifting
// lines and changing case. None changes a read-only text.
#include <unicode/unistr.h>

#include <algorithm>

#include "toolkit/app.h"
#include "toolkit/message_types.h"
#include "widgets/text.h"

namespace {

// Carries out the commands that change the text, each through one call of insertText, removeText,
// replaceText or shiftText, and then brings the cursor, the view and the change marks up to date.
// Insertions and deletions end in finishEdit; shifting and case changes also select the new text.
// Cutting, pasting and the preparation for typing send the delete and insert commands instead of
// touching the buffer, so they share the code of onCmdEdit. Cut or copied text waits in clipped_.
// Null message data counts as empty text.
FXWString edit_text_of(void* data) {
    return data ? FXWString(static_cast<const char16_t*>(data)) : FXWString();
}

}  // namespace

// Closing step of an edit, called once the buffer has changed: it settles the cursor, scrolls to
// it, and sets modified_ and FLAG_TEXT_CHANGED together.
void FXText::finishEdit() {
    moveCursor(cursor_pos_, true);
    showPosition(cursor_pos_);
    modified_ = 1;
    flags_ |= FLAG_TEXT_CHANGED;
}

// Typing replaces a selection that holds the cursor. A selection elsewhere is merely dropped and
// keeps its text.
void FXText::prepareToType() {
    if (isPosSelected(cursor_pos_))
        sendCommand(ID_DELETE_SEL);
    else
        sendCommand(ID_DESELECT_ALL);
}

int32_t FXText::lineColumnOf(int32_t pos) const {
    const int32_t tabs = std::max(tab_columns_, 1);
    int32_t column = 0;
    // A tab goes to the next stop: with stops every 8, "ab", a tab and "c" count 1, 2, 8, 9. Stops
    // of 0 or less are taken as 1, which keeps the remainder from dividing by zero.
    for (int32_t p = lineStartOf(pos); p < pos; ++p) column = charAt(p) == u'\t' ? column + tabs - column % tabs : column + 1;
    return column;
}

// The typed text covers the characters whose columns it reaches; a tab
// whose stop lies beyond the typed text stays.
void FXText::overstrike(const FXWString& text) {
    const int32_t tabs = std::max(tab_columns_, 1);
    auto advance = [tabs](int32_t column, char16_t c) { return c == u'\t' ? column + tabs - column % tabs : column + 1; };
    const int32_t c0 = lineColumnOf(cursor_pos_);
    int32_t c1 = c0;
    for (int32_t i = 0; i < text.length(); ++i) c1 = advance(c1, text[i]);
    int32_t column = c0;
    int32_t p = cursor_pos_;
    while (p < length_) {
        const char16_t c = charAt(p);
        // The newline is never covered, so typing at the end of a line lengthens it instead of
        // joining the next one.
        if (c == u'\n') break;
        column = advance(column, c);
        // With stops every 8 and "xy" typed at column 0, c1 is 2. Over "abc" it covers "ab"; over
        // "a" and a tab it covers just the "a", as the tab ends at column 8.
        if (column < c1) {
            ++p;
            continue;
        }
        if (column == c1 || c != u'\t') ++p;
        break;
    }
    replaceText(cursor_pos_, p - cursor_pos_, text, true);
    finishEdit();
    flashMatch();
}

// The first switch handles insertions and the selection, and returns. The second merely sets from
// and to for the deletions, which share the clamping and removal at the end. An unknown id answers
// 0.
long FXText::onCmdEdit(FXObject*, FXSelector selector, void* data) {
    if (!isEditable()) return 1;
    const uint32_t id = fxselid(selector);
    switch (id) {
        case ID_OVERST_STRING: overstrike(edit_text_of(data)); return 1;
        case ID_INSERT_STRING:
            insertText(cursor_pos_, edit_text_of(data), true);
            finishEdit();
            flashMatch();
            return 1;
        case ID_INSERT_NEWLINE: {
            FXWString inserted(u'\n');
            if (options_ & TEXT_AUTOINDENT) {
                // Copies the blanks that open the line, but none from behind the cursor: with the
                // cursor after the first of four spaces, the new line gets one.
                for (int32_t p = lineStartOf(cursor_pos_); p < cursor_pos_; ++p) {
                    const char16_t c = charAt(p);
                    if (c != u' ' && c != u'\t') break;
                    inserted.append(c);
                }
            }
            insertText(cursor_pos_, inserted, true);
            finishEdit();
            return 1;
        }
        case ID_INSERT_TAB: {
            FXWString inserted;
            if (options_ & TEXT_NO_TABS) {
                const int32_t tabs = std::max(tab_columns_, 1);
                // Fills up to the next stop: with stops every 4, column 6 takes two spaces and
                // column 8 takes four.
                const int32_t spaces = tabs - lineColumnOf(cursor_pos_) % tabs;
                for (int32_t i = 0; i < spaces; ++i) inserted.append(u' ');
            } else {
                inserted = FXWString(u'\t');
            }
            insertText(cursor_pos_, inserted, true);
            finishEdit();
            return 1;
        }
        case ID_DELETE_SEL:
            if (!hasSelection() || sel_end_pos_ <= sel_start_pos_) return 1;
            removeText(sel_start_pos_, sel_end_pos_ - sel_start_pos_, true);
            dropSelection(true);
            finishEdit();
            return 1;
        default: break;
    }
    int32_t from = cursor_pos_;
    int32_t to = cursor_pos_;
    switch (id) {
        case ID_BACKSPACE:
            if (cursor_pos_ == 0) {
                getApp()->beep();
                return 1;
            }
            from = cursor_pos_ - 1;
            break;
        case ID_BACKSPACE_WORD: from = wordLeft(cursor_pos_); break;
        case ID_BACKSPACE_BOL: from = rowStartOf(cursor_pos_); break;
        case ID_DELETE:
            if (cursor_pos_ >= length_) {
                getApp()->beep();
                return 1;
            }
            to = cursor_pos_ + 1;
            break;
        case ID_DELETE_WORD: to = wordRight(cursor_pos_); break;
        case ID_DELETE_EOL: to = rowEndOf(cursor_pos_); break;
        case ID_DELETE_LINE:
            from = rowStartOf(cursor_pos_);
            to = nextRowStart(cursor_pos_, 1);
            break;
        default: return 0;
    }
    // The end is clamped from the start upward, so the count given to removeText is never
    // negative.
    from = std::clamp(from, 0, length_);
    to = std::clamp(to, from, length_);
    removeText(from, to - from, true);
    finishEdit();
    return 1;
}

long FXText::onCmdTransfer(FXObject*, FXSelector selector, void*) {
    const uint32_t id = fxselid(selector);
    const bool held = hasSelection();
    if (id == ID_CUT_SEL || id == ID_COPY_SEL) {
        if (!held) return 1;
        if (id == ID_CUT_SEL && !isEditable()) {
            getApp()->beep();
            return 1;
        }
        // Without the clipboard nothing is cut, so no text is lost.
        if (!acquireClipboard(&stringType, 1)) return 1;
        // Taken before the deletion below, which removes the text that the selection marks.
        extractText(clipped_, sel_start_pos_, sel_end_pos_ - sel_start_pos_);
        if (id == ID_CUT_SEL) sendCommand(ID_DELETE_SEL);
        return 1;
    }
    if (id == ID_PASTE_SEL) {
        if (!isEditable()) {
            getApp()->beep();
            return 1;
        }
        if (held) sendCommand(ID_DELETE_SEL);
        FXWString pasted;
        if (getDNDText(FROM_CLIPBOARD, stringType, pasted))
            sendCommand(ID_INSERT_STRING, const_cast<char16_t*>(pasted.getTerminatedBuffer()));
        return 1;
    }
    return 0;
}

void FXText::shiftLines(int32_t amount) {
    int32_t start = 0;
    int32_t end = 0;
    if (hasSelection() && sel_start_pos_ < sel_end_pos_) {
        start = lineStartOf(sel_start_pos_);
        end = sel_end_pos_;
        // An end just behind a newline does not draw in the following line. In "ab", newline,
        // "cd", newline, selecting 0 to 3 shifts the first line alone, while 1 to 4 widens to 0 to
        // 6 and shifts both.
        if (end > 0 && charAt(end - 1) != u'\n') end = nextLineStart(end, 1);
    } else {
        start = lineStartOf(cursor_pos_);
        end = nextLineStart(cursor_pos_, 1);
    }
    const int32_t n = shiftText(start, end, amount, true);
    // The selection covers the shifted lines at their new length n, so that the command can be
    // repeated on the same lines.
    setAnchorPos(start);
    growSelection(start + n, SELECT_CHARS, true);
    moveCursor(start, true);
    modified_ = 1;
    flags_ |= FLAG_TEXT_CHANGED;
}

long FXText::onCmdShift(FXObject*, FXSelector selector, void*) {
    if (!isEditable()) return 1;
    switch (fxselid(selector)) {
        // An amount of 0 shifts nothing sideways and leaves the work to shiftText's handling of
        // the indent.
        case ID_CLEAN_INDENT: shiftLines(0); break;
        case ID_SHIFT_LEFT: shiftLines(-1); break;
        case ID_SHIFT_RIGHT: shiftLines(1); break;
        case ID_SHIFT_TABLEFT: shiftLines(-tab_columns_); break;
        case ID_SHIFT_TABRIGHT: shiftLines(tab_columns_); break;
        default: return 0;
    }
    return 1;
}

// The selection covers the new text afterwards, whose length may differ
// from the old ("ß" becomes "SS").
void FXText::changeCase(bool upper) {
    if (!hasSelection() || sel_end_pos_ <= sel_start_pos_) return;
    // Kept in a local because it is needed after the replacement, when the selection is built anew
    // from it.
    const int32_t start = sel_start_pos_;
    FXWString text;
    extractText(text, start, sel_end_pos_ - start);
    if (upper)
        text.toUpper();
    else
        text.toLower();
    const int32_t n = replaceText(start, sel_end_pos_ - start, text, true);
    moveCursor(cursor_pos_, true);
    showPosition(cursor_pos_);
    setAnchorPos(start);
    growSelection(start + n, SELECT_CHARS, true);
    modified_ = 1;
    flags_ |= FLAG_TEXT_CHANGED;
}

long FXText::onCmdCase(FXObject*, FXSelector selector, void*) {
    if (!isEditable()) return 1;
    // An id other than ID_UPPER_CASE means lower case.
    changeCase(fxselid(selector) == ID_UPPER_CASE);
    return 1;
}
