// The text's commands that move the cursor, select, change settings and
// answer the update queries of the widgets that show its state.
#include <algorithm>

#include "toolkit/app.h"
#include "toolkit/diagnostics.h"
#include "toolkit/message_types.h"
#include "widgets/text.h"

namespace {

// The brace pairs of the block commands; the fourth has none.
const char16_t kBlockOpen[] = {u'{', u'[', u'(', 0};
// Both tables are indexed by a command id's distance from the first id of its group, so their
// entries must stay in step with each other and with the order of the ids.
const char16_t kBlockClose[] = {u'}', u']', u')', 0};

uint32_t text_command_id(FXSelector selector) { return fxselid(selector); }

// The colour is the pointer's own value, so data is never dereferenced here and zero is a valid
// colour.
FXColor text_colour_of(void* data) { return static_cast<FXColor>(reinterpret_cast<uintptr_t>(data)); }

void* text_colour_data(FXColor colour) { return reinterpret_cast<void*>(static_cast<uintptr_t>(colour)); }

}  // namespace

// Rows count from 0, and a row out of range goes to the nearest end. The move is made relative to
// the cursor, by the difference in rows.
void FXText::setCursorRow(int32_t row, bool notify) {
    if (row == cursor_row_) return;
    row = std::clamp(row, 0, std::max(row_count_ - 1, 0));
    const int32_t column = preferredColumn();
    const int32_t start =
        row > cursor_row_ ? nextRowStart(cursor_pos_, row - cursor_row_) : prevRowStart(cursor_pos_, cursor_row_ - row);
    // A row shorter than the wanted column stops the cursor at its end. The column is stored again
    // after the move, so that passing a short row does not lose it for the next vertical step.
    moveCursor(std::min(rowEndOf(start), start + column), notify);
    pref_col_ = column;
}

void FXText::setCursorColumn(int32_t column, bool notify) {
    if (column == cursor_col_) return;
    const int32_t start = rowStartOf(cursor_pos_);
    // A negative column lands on the row's start and one too large on its end, so the cursor stays
    // in its row.
    moveCursor(std::min(rowEndOf(cursor_pos_), std::max(start + column, start)), notify);
}

long FXText::onQueryHelp(FXObject* sender, FXSelector, void*) {
    // Returning 0 leaves the query unanswered when there is no text, the flag is off or nobody
    // asked.
    if (help_text_.isEmpty() || !(flags_ & FLAG_HELP) || !sender) return 0;
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_SETSTRINGVALUE), &help_text_);
    return 1;
}

long FXText::onQueryTip(FXObject* sender, FXSelector, void*) {
    if (tip_text_.isEmpty() || !(flags_ & FLAG_TIP) || !sender) return 0;
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_SETSTRINGVALUE), &tip_text_);
    return 1;
}

long FXText::onCmdSetStringValue(FXObject*, FXSelector, void* data) {
    if (!data) fxfatal("%s::onCmdSetStringValue: NULL pointer.\n", getClassName());
    // Goes through setText, so the cursor, selection and scroll position start over and
    // replaceText's messages are not sent.
    setText(*static_cast<const FXWString*>(data));
    return 1;
}

long FXText::onCmdGetStringValue(FXObject*, FXSelector, void* data) {
    if (!data) fxfatal("%s::onCmdGetStringValue: NULL pointer.\n", getClassName());
    *static_cast<FXWString*>(data) = getText();
    return 1;
}

// Movement.

long FXText::onCmdMove(FXObject*, FXSelector selector, void*) {
    const uint32_t id = text_command_id(selector);
    // Read before any move, since the vertical moves below aim for this column and then store it
    // back in pref_col_.
    const int32_t column = preferredColumn();
    bool flash = true;
    switch (id) {
        case ID_CURSOR_TOP: moveCursor(0, true); break;
        case ID_CURSOR_BOTTOM: moveCursor(length_, true); break;
        case ID_CURSOR_HOME: moveCursor(rowStartOf(cursor_pos_), true); break;
        case ID_CURSOR_END: moveCursor(rowEndOf(cursor_pos_), true); break;
        case ID_CURSOR_RIGHT:
            if (cursor_pos_ < length_) moveCursor(cursor_pos_ + 1, true);
            break;
        case ID_CURSOR_LEFT:
            if (cursor_pos_ > 0) moveCursor(cursor_pos_ - 1, true);
            break;
        case ID_CURSOR_UP:
        case ID_CURSOR_DOWN: {
            // Past the last row the step stays on it.
            const int32_t start =
                id == ID_CURSOR_UP ? prevRowStart(cursor_pos_, 1) : rowStartOf(nextRowStart(cursor_pos_, 1));
            moveCursor(std::min(rowEndOf(start), start + column), true);
            pref_col_ = column;
            break;
        }
        case ID_CURSOR_WORD_LEFT: moveCursor(wordLeft(cursor_pos_), true); break;
        case ID_CURSOR_WORD_RIGHT: moveCursor(wordRight(cursor_pos_), true); break;
        case ID_CURSOR_PAGEDOWN:
        case ID_CURSOR_PAGEUP: {
            // A page is the number of whole rows in the viewport, at least one: a height of 300
            // with a 16 high font gives 18. The inner max keeps a font height of 0 from dividing
            // by zero.
            const int32_t rows = std::max(viewport_h_ / std::max(fontHeight(), 1), 1);
            const bool down = id == ID_CURSOR_PAGEDOWN;
            const int32_t start =
                down ? rowStartOf(nextRowStart(cursor_pos_, rows)) : prevRowStart(cursor_pos_, rows);
            // The view scrolls by the same number of rows as the cursor moves, so the cursor keeps
            // roughly its place on the screen except near the ends of the text.
            setTopRowPos(down ? nextRowStart(top_pos_, rows) : prevRowStart(top_pos_, rows));
            moveCursor(std::min(rowEndOf(start), start + column), true);
            pref_col_ = column;
            flash = false;
            break;
        }
        // The commands that only scroll return at once. Going on to showPosition could scroll the
        // view again to bring the cursor into sight.
        case ID_CURSOR_SCRNTOP: setTopRowPos(rowStartOf(cursor_pos_)); return 1;
        case ID_CURSOR_SCRNBTM: setBottomRowPos(rowStartOf(cursor_pos_)); return 1;
        case ID_CURSOR_SCRNCTR: setCenterRowPos(rowStartOf(cursor_pos_)); return 1;
        case ID_CURSOR_PAR_HOME: moveCursor(lineStartOf(cursor_pos_), true); flash = false; break;
        case ID_CURSOR_PAR_END: moveCursor(lineEndOf(cursor_pos_), true); flash = false; break;
        case ID_SCROLL_UP: setTopRowPos(prevRowStart(top_pos_, 1)); return 1;
        case ID_SCROLL_DOWN: setTopRowPos(nextRowStart(top_pos_, 1)); return 1;
        default: return 0;
    }
    // Reached even when the cursor could not move, as with ID_CURSOR_LEFT at 0, so the key still
    // brings the cursor back into view.
    showPosition(cursor_pos_);
    if (flash) flashMatch();
    return 1;
}

// Selection.

long FXText::onCmdSelect(FXObject*, FXSelector selector, void*) {
    switch (text_command_id(selector)) {
        // Leaves the selection to a later ID_EXTEND, which grows it from this anchor to wherever
        // the cursor is by then.
        case ID_MARK: setAnchorPos(cursor_pos_); break;
        case ID_EXTEND: growSelection(cursor_pos_, SELECT_CHARS, true); break;
        case ID_SELECT_CHAR:
            setAnchorPos(cursor_pos_);
            growSelection(cursor_pos_ + 1, SELECT_CHARS, true);
            break;
        case ID_SELECT_WORD:
            setAnchorPos(cursor_pos_);
            growSelection(cursor_pos_, SELECT_WORDS, true);
            break;
        case ID_SELECT_LINE:
            setAnchorPos(cursor_pos_);
            growSelection(cursor_pos_, SELECT_LINES, true);
            break;
        case ID_SELECT_ALL:
            setAnchorPos(0);
            growSelection(length_, SELECT_CHARS, true);
            break;
        case ID_SELECT_MATCHING: {
            const int32_t before = cursor_pos_ - 1;
            // The brace looked at is the one just before the cursor; at position 0 there is none,
            // and the command beeps.
            const int32_t partner = before >= 0 ? matchBrace(before, 0, length_, charAt(before), 1) : -1;
            if (partner < 0) {
                getApp()->beep();
                break;
            }
            // The partner may lie on either side, so the lower position becomes the anchor and the
            // end goes one past the higher. Braces at 3 and 9 give a selection from 3 to 10, both
            // included.
            setAnchorPos(std::min(before, partner));
            growSelection(std::max(before, partner) + 1, SELECT_CHARS, true);
            break;
        }
        case ID_DESELECT_ALL: dropSelection(true); break;
        default: return 0;
    }
    return 1;
}

// Scans backwards for the opening brace that leaves level blocks closed off: each close met adds
// one to find, each open takes one away. In "((x))" from position 1, level 1 gives 1 and level 2
// gives 0. A pos past the end is brought back to the last character, and -1 means there is no such
// brace.
int32_t FXText::unmatchedBefore(int32_t pos, char16_t open, char16_t close, int32_t level) const {
    for (int32_t p = std::min(pos, length_ - 1); p >= 0; --p) {
        const char16_t c = charAt(p);
        if (c == close) {
            ++level;
        } else if (c == open) {
            if (level == 1) return p;
            --level;
        }
    }
    return -1;
}

// The mirror of unmatchedBefore, scanning forwards with the roles of the braces swapped. A pos at
// or past length_ finds nothing and gives -1.
int32_t FXText::unmatchedAfter(int32_t pos, char16_t open, char16_t close, int32_t level) const {
    for (int32_t p = std::max(pos, 0); p < length_; ++p) {
        const char16_t c = charAt(p);
        if (c == open) {
            ++level;
        } else if (c == close) {
            if (level == 1) return p;
            --level;
        }
    }
    return -1;
}

// Selects the innermost block around the cursor that is not selected yet, so repeating the command
// can widen the selection. In "f(a(b))" with the cursor at 4, level 1 finds 3 and 5 and selects 3
// to 6; if that is selected already, level 2 finds 1 and 6 and selects 1 to 7.
bool FXText::selectBlock(char16_t open, char16_t close) {
    // The fourth pair is zero and names no brace, so its commands end in a beep.
    if (!open) return false;
    for (int32_t level = 1;; ++level) {
        const int32_t s = unmatchedBefore(cursor_pos_ - 1, open, close, level);
        const int32_t e = unmatchedAfter(cursor_pos_, open, close, level);
        // This also ends the loop: once level exceeds the nesting depth, one of the scans gives
        // -1.
        if (s < 0 || e < 0 || s >= e) return false;
        if (isPosSelected(s) && isPosSelected(e + 1)) continue;
        setAnchorPos(s);
        growSelection(e + 1, SELECT_CHARS, true);
        return true;
    }
}

long FXText::onCmdBlock(FXObject*, FXSelector selector, void*) {
    const uint32_t id = text_command_id(selector);
    if (id >= ID_SELECT_BRACE && id <= ID_SELECT_ANG) {
        const size_t pair = id - ID_SELECT_BRACE;
        if (!selectBlock(kBlockOpen[pair], kBlockClose[pair])) getApp()->beep();
        return 1;
    }
    if (id >= ID_LEFT_BRACE && id <= ID_LEFT_ANG) {
        const size_t pair = id - ID_LEFT_BRACE;
        const char16_t open = kBlockOpen[pair];
        int32_t found = -1;
        // Below 2 there is nothing further out to reach: a brace at 0 would already be right
        // before the cursor.
        if (open && cursor_pos_ >= 2) {
            int32_t from = cursor_pos_ - 1;
            // The command leaves the cursor just behind an opening brace, so that brace is
            // skipped; otherwise a repeat would find it again and stay put. In "f(a(b))" the
            // cursor at 4 goes to 2.
            if (charAt(from) == open) --from;
            found = unmatchedBefore(from, open, kBlockClose[pair], 1);
        }
        if (found < 0) {
            getApp()->beep();
            return 1;
        }
        setCursorPos(found + 1);
        showPosition(cursor_pos_);
        return 1;
    }
    if (id >= ID_RIGHT_BRACE && id <= ID_RIGHT_ANG) {
        const size_t pair = id - ID_RIGHT_BRACE;
        const char16_t close = kBlockClose[pair];
        int32_t found = -1;
        if (close && cursor_pos_ < length_) {
            int32_t from = cursor_pos_;
            // Likewise skips the closing brace that an earlier call stopped in front of. In
            // "f(a(b))" the cursor goes from 4 to 5, then to 6. If from reaches length_, the scan
            // finds nothing.
            if (charAt(from) == close) ++from;
            found = unmatchedAfter(from, kBlockOpen[pair], close, 1);
        }
        if (found < 0) {
            getApp()->beep();
            return 1;
        }
        setCursorPos(found);
        showPosition(cursor_pos_);
        return 1;
    }
    return 0;
}

// Going to a brace's partner or to the line the selection names.

long FXText::onCmdGoto(FXObject*, FXSelector selector, void*) {
    const uint32_t id = text_command_id(selector);
    if (id == ID_GOTO_MATCHING) {
        const int32_t before = cursor_pos_ - 1;
        const int32_t partner = before >= 0 ? matchBrace(before, 0, length_, charAt(before), 1) : -1;
        if (partner < 0) {
            getApp()->beep();
            return 1;
        }
        // Stops behind the partner, which makes it the brace before the cursor, so the same
        // command can lead back again.
        setCursorPos(partner + 1);
        showPosition(cursor_pos_);
        return 1;
    }
    if (id == ID_GOTO_SELECTED) {
        FXWString selected;
        if (!getDNDText(FROM_SELECTION, stringType, selected)) {
            getApp()->beep();
            return 1;
        }
        // A decimal number after optional blanks; what follows is ignored,
        // and a number too large for a row is taken as the last row.
        int32_t i = 0;
        const int32_t n = selected.length();
        while (i < n && (selected[i] == u' ' || selected[i] == u'\t')) ++i;
        bool negative = false;
        if (i < n && (selected[i] == u'-' || selected[i] == u'+')) negative = selected[i++] == u'-';
        int64_t line = 0;
        // The bound is tested before each digit, so line stays below about 2.2e10 and cannot
        // overflow 64 bits, however many digits follow.
        while (i < n && selected[i] >= u'0' && selected[i] <= u'9' && line < 0x80000000LL)
            line = line * 10 + (selected[i++] - u'0');
        if (negative) line = -line;
        // The number counts rows from 1 and setCursorRow from 0, so "12 abc" goes to row 11. The
        // clamp makes the value fit 32 bits even after the subtraction. Text without a number
        // gives 0, then -1, which setCursorRow turns into the first row.
        setCursorRow(static_cast<int32_t>(std::clamp<int64_t>(line, -1, 0x7fffffff) - 1), true);
        showPosition(cursor_pos_);
        return 1;
    }
    return 0;
}

// Searching for the selected text.

long FXText::onCmdSearchSel(FXObject*, FXSelector selector, void*) {
    const bool backward = text_command_id(selector) == ID_SEARCH_BACK_SEL;
    FXWString wanted;
    if (!getDNDText(FROM_SELECTION, stringType, wanted) || wanted.isEmpty()) {
        getApp()->beep();
        return 1;
    }
    int32_t start = cursor_pos_;
    // The wanted text comes through getDNDText, so this widget may hold no selection of its own;
    // only when it does are the positions below used.
    const bool held = hasSelection() && sel_start_pos_ < sel_end_pos_;
    // With the cursor in or at the edge of the selection, the search starts outside it, so that it
    // does not find the selected text itself. Going backwards from a selection at 0 gives -1,
    // which searchFrom answers with no match.
    if (held && sel_start_pos_ <= cursor_pos_ && cursor_pos_ <= sel_end_pos_)
        start = backward ? sel_start_pos_ - 1 : sel_end_pos_;
    const int32_t found = searchFrom(wanted, start, backward ? 3 : 2);
    // A match that begins inside the present selection counts as none, so the command beeps and
    // the selection stays.
    if (found < 0 || (held && found >= sel_start_pos_ && found < sel_end_pos_)) {
        getApp()->beep();
        return 1;
    }
    setAnchorPos(found);
    growSelection(found + wanted.length(), SELECT_CHARS, true);
    setCursorPos(found);
    // Both ends are shown, the end last, so a match reaching out of view is brought in as far as
    // possible.
    showPosition(found);
    showPosition(found + wanted.length());
    return 1;
}

// The nearest match starting at or after start, or with the backward bit
// at or before it.
int32_t FXText::searchFrom(const FXWString& pattern, int32_t start, uint32_t mode) {
    // Only the low bit is read here, for the direction; the whole mode goes on to findText.
    if (!(mode & 1)) return findText(pattern, std::max(start, 0), mode);
    if (start < 0) return -1;
    int32_t best = -1;
    // Searching backwards walks the matches from the front and keeps the last one not past start,
    // so its cost grows with the text before start. Stepping by one also catches overlapping
    // matches: "aa" in "aaa" with start 1 meets 0, then 1, and returns 1.
    for (int32_t m = findText(pattern, 0, mode); m >= 0 && m <= start;
         m = m + 1 <= length_ ? findText(pattern, m + 1, mode) : -1)
        best = m;
    return best;
}

// Settings.

long FXText::onCmdSetting(FXObject* sender, FXSelector selector, void* data) {
    const uint32_t id = text_command_id(selector);
    int32_t value = 0;
    const bool asks = id == ID_CURSOR_ROW || id == ID_CURSOR_COLUMN || id == ID_WRAP_COLUMNS || id == ID_TAB_COLUMNS;
    // The number is fetched from the sender through a pointer to value. Without a sender, or if it
    // gives no answer, value stays 0.
    if (asks && sender) sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_GETINTVALUE), &value);
    switch (id) {
        case ID_TOGGLE_EDITABLE: options_ ^= TEXT_READONLY; break;
        case ID_TOGGLE_OVERSTRIKE: options_ ^= TEXT_OVERSTRIKE; break;
        // The flag says the opposite of the command's name, so hard tabs are on while TEXT_NO_TABS
        // is clear; onUpdToggle turns it round in the same way.
        case ID_TOGGLE_HARD_TABS: options_ ^= TEXT_NO_TABS; break;
        case ID_TOGGLE_AUTOINDENT: options_ ^= TEXT_AUTOINDENT; break;
        case ID_CURSOR_ROW:
            // The sender's rows count from 1, matching the + 1 in onUpdInteger, while columns pass
            // unchanged both ways. Change the two methods together.
            setCursorRow(value - 1, true);
            showPosition(cursor_pos_);
            break;
        case ID_CURSOR_COLUMN:
            setCursorColumn(value, true);
            showPosition(cursor_pos_);
            break;
        case ID_WRAP_COLUMNS: setWrapColumns(value); break;
        case ID_TAB_COLUMNS: setTabColumns(value); break;
        // Unlike the numbers above, a colour arrives in data itself and the sender is not asked.
        case ID_TEXT_FORE_COLOR: setTextColor(text_colour_of(data)); break;
        case ID_TEXT_BACK_COLOR: setBackColor(text_colour_of(data)); break;
        case ID_TEXT_SELFORE_COLOR: setSelTextColor(text_colour_of(data)); break;
        case ID_TEXT_SELBACK_COLOR: setSelBackColor(text_colour_of(data)); break;
        case ID_TEXT_CURSOR_COLOR: setCursorColor(text_colour_of(data)); break;
        default: return 0;
    }
    return 1;
}

// Update answers.

long FXText::onUpdHaveSelection(FXObject* sender, FXSelector, void*) {
    if (sender) sender->dispatchMessage(this, fxsel(SEL_COMMAND, hasSelection() ? ID_ENABLE : ID_DISABLE), nullptr);
    return 1;
}

long FXText::onUpdPaste(FXObject* sender, FXSelector, void*) {
    if (!sender) return 1;
    // Enabled and shown without a look at the clipboard or at the read-only option.
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_ENABLE), nullptr);
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_SHOW), nullptr);
    return 1;
}

long FXText::onUpdToggle(FXObject* sender, FXSelector selector, void*) {
    // Without a sender there is nobody to answer, so the update counts as handled before the id is
    // even looked at.
    if (!sender) return 1;
    const uint32_t id = text_command_id(selector);
    bool on = false;
    switch (id) {
        case ID_TOGGLE_EDITABLE: on = isEditable(); break;
        case ID_TOGGLE_OVERSTRIKE: on = (options_ & TEXT_OVERSTRIKE) != 0; break;
        case ID_TOGGLE_HARD_TABS: on = !(options_ & TEXT_NO_TABS); break;
        case ID_TOGGLE_AUTOINDENT: on = (options_ & TEXT_AUTOINDENT) != 0; break;
        default: return 0;
    }
    // Only these two also show and enable the sender; for the other toggles its visibility and
    // enabled state are left alone and just the check mark follows.
    if (id == ID_TOGGLE_EDITABLE || id == ID_TOGGLE_OVERSTRIKE) {
        sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_SHOW), nullptr);
        sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_ENABLE), nullptr);
    }
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, on ? ID_CHECK : ID_UNCHECK), nullptr);
    return 1;
}

long FXText::onUpdInteger(FXObject* sender, FXSelector selector, void*) {
    if (!sender) return 1;
    int32_t value = 0;
    switch (text_command_id(selector)) {
        case ID_CURSOR_ROW: value = cursor_row_ + 1; break;
        case ID_CURSOR_COLUMN: value = cursor_col_; break;
        case ID_WRAP_COLUMNS: value = wrap_columns_; break;
        case ID_TAB_COLUMNS: value = tab_columns_; break;
        default: return 0;
    }
    // value is a local, so the receiver must read it during the call and not keep the pointer.
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_SETINTVALUE), &value);
    return 1;
}

long FXText::onUpdColor(FXObject* sender, FXSelector selector, void*) {
    if (!sender) return 1;
    FXColor colour = 0;
    switch (text_command_id(selector)) {
        case ID_TEXT_FORE_COLOR: colour = text_color_; break;
        case ID_TEXT_BACK_COLOR: colour = back_color_; break;
        case ID_TEXT_SELFORE_COLOR: colour = sel_text_color_; break;
        case ID_TEXT_SELBACK_COLOR: colour = sel_back_color_; break;
        case ID_TEXT_CURSOR_COLOR: colour = cursor_color_; break;
        default: return 0;
    }
    // The colour travels as the pointer's value, the same form onCmdSetting takes it in, so the
    // receiver must not dereference it.
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_SETVALUE), text_colour_data(colour));
    return 1;
}
