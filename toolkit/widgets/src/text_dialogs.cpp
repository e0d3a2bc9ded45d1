// The text's commands that ask through a dialog: going to a line, and
// searching and replacing with the search and replace dialogs.
#include <algorithm>

#include "toolkit/app.h"
#include "toolkit/message_types.h"
#include "widgets/input_dialog.h"
#include "widgets/replace_dialog.h"
#include "widgets/text.h"

namespace {

// Puts the line, search and replace dialogs in front of the text and carries out their answers.
// The search and replace handlers loop around one dialog object and hand its pattern and mode to
// searchOnce, replaceOnce or replaceAll. Single steps start where searchStart says, wrap around
// the ends, and leave the cursor as the starting point for the next step. Replacing all ignores
// the cursor and begins at position 0. When nothing is found, the text and the cursor stay as they
// were and a beep sounds.
constexpr int32_t kLastLineNumber = 2147483647;

}  // namespace

long FXText::onCmdGotoLine(FXObject*, FXSelector, void*) {
    // Rows count from 0 here and from 1 in the dialog: row 41 is offered as 42, and an answer of
    // 42 goes to setCursorRow as 41.
    int32_t line = cursor_row_ + 1;
    if (!FXInputDialog::getInteger(line, this, FXWString(u"Goto Line"), FXWString(u"&Goto line number:"), nullptr, 1,
                                   kLastLineNumber))
        return 1;
    updateWhole();
    setCursorRow(line - 1, true);
    showPosition(cursor_pos_);
    return 1;
}

long FXText::onCmdSearch(FXObject*, FXSelector, void*) {
    FXSearchDialog dialog(this, FXWString(u"Search"), nullptr);
    for (;;) {
        // ANSWER_NEXT alone brings the dialog up again. ANSWER_ACCEPT searches once more and
        // leaves, and other answers leave at once.
        const int32_t answer = dialog.execute(PLACEMENT_CURSOR);
        if (answer == FXReplaceDialog::ANSWER_NEXT) {
            searchOnce(dialog.getSearchText(), dialog.getSearchMode());
            continue;
        }
        if (answer == FXReplaceDialog::ANSWER_ACCEPT) {
            updateWhole();
            searchOnce(dialog.getSearchText(), dialog.getSearchMode());
        }
        return 1;
    }
}

long FXText::onCmdReplace(FXObject*, FXSelector, void*) {
    // Tested before the dialog is built, so a read-only text never asks; the command still counts
    // as handled.
    if (!isEditable()) return 1;
    FXReplaceDialog dialog(this, FXWString(u"Replace"), nullptr);
    for (;;) {
        const int32_t answer = dialog.execute(PLACEMENT_CURSOR);
        const FXWString pattern = dialog.getSearchText();
        const FXWString replacement = dialog.getReplaceText();
        switch (answer) {
            case FXReplaceDialog::ANSWER_NEXT:
                replaceOnce(pattern, replacement, dialog.getSearchMode());
                // This continue belongs to the for loop, not to the switch, so the dialog is run
                // again.
                continue;
            case FXReplaceDialog::ANSWER_ACCEPT:
                updateWhole();
                replaceOnce(pattern, replacement, dialog.getSearchMode());
                return 1;
            case FXReplaceDialog::ANSWER_ALL:
                updateWhole();
                replaceAll(pattern, replacement, dialog.getSearchMode());
                return 1;
            default: return 1;
        }
    }
}

// A match ignoring case may end past the text ("ss" for a last "\u00df"):
// what is replaced stays inside it.
int32_t FXText::matchedLength(int32_t found, const FXWString& pattern) const {
    // In a text of length 10, a match at 9 for a pattern of 2 gives min(2, 1) = 1.
    return std::min(pattern.length(), length_ - found);
}

int32_t FXText::searchStart(bool backward) const {
    // Inside a non-empty selection the search starts just outside it: with 5 to 8 selected, at 8
    // going forward and at 4 going backward. A backward start may be -1, when the selection begins
    // at 0.
    if (!isPosSelected(cursor_pos_) || sel_start_pos_ >= sel_end_pos_) return cursor_pos_;
    return backward ? sel_start_pos_ - 1 : sel_end_pos_;
}

bool FXText::searchOnce(const FXWString& pattern, uint32_t mode) {
    // An empty pattern counts as not found. Wrapping is added to whatever mode the dialog gave.
    const int32_t found =
        pattern.isEmpty() ? -1 : searchFrom(pattern, searchStart(mode & SEARCH_BACKWARD), mode | SEARCH_WRAP);
    if (found < 0) {
        getApp()->beep();
        return false;
    }
    const int32_t end = found + pattern.length();
    // The anchor comes first, as growSelection extends from it to end.
    setAnchorPos(found);
    growSelection(end, SELECT_CHARS, true);
    moveCursor(end, true);
    showPosition(found);
    showPosition(end);
    return true;
}

bool FXText::replaceOnce(const FXWString& pattern, const FXWString& replacement, uint32_t mode) {
    const int32_t found =
        pattern.isEmpty() ? -1 : searchFrom(pattern, searchStart(mode & SEARCH_BACKWARD), mode | SEARCH_WRAP);
    if (found < 0) {
        getApp()->beep();
        return false;
    }
    replaceText(found, matchedLength(found, pattern), replacement, true);
    // The cursor lands behind the replacement: a match at 4 replaced by 3 characters puts it at 7.
    moveCursor(found + replacement.length(), true);
    showPosition(cursor_pos_);
    modified_ = 1;
    return true;
}

// Forward from the start whatever the direction: a replacement is never
// searched again, so a replacement that holds the pattern cannot loop.
int32_t FXText::replaceAll(const FXWString& pattern, const FXWString& replacement, uint32_t mode) {
    const uint32_t forward = (mode & ~SEARCH_BACKWARD) | SEARCH_WRAP;
    int32_t count = 0;
    int32_t after = 0;
    for (int32_t found = pattern.isEmpty() ? -1 : findText(pattern, 0, forward); found >= 0;
         found = after <= length_ ? findText(pattern, after, forward) : -1) {
        replaceText(found, matchedLength(found, pattern), replacement, true);
        // Counted in the text as it is after the replacement, so a replacement of another length
        // than the pattern needs no correction.
        after = found + replacement.length();
        ++count;
    }
    if (!count) {
        getApp()->beep();
        return 0;
    }
    moveCursor(after, true);
    showPosition(cursor_pos_);
    modified_ = 1;
    flags_ |= FLAG_TEXT_CHANGED;
    return count;
}
