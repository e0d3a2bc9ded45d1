// The text's cursor and selection with their notifications to the target.
#include <algorithm>

#include "toolkit/app.h"
#include "toolkit/message_types.h"
#include "widgets/text.h"

// Goes to this widget itself and not to target_, so the widget's own handlers answer it.
long FXText::sendSelf(uint32_t type, void* data) { return dispatchMessage(this, fxsel(type, 0), data); }

long FXText::sendCommand(uint32_t id, void* data) { return dispatchMessage(this, fxsel(SEL_COMMAND, id), data); }

// Does nothing, and sends nothing, when the clamped position is the current one. The selection and
// its anchor are left alone.
void FXText::moveCursor(int32_t pos, bool notify) {
    pos = std::clamp(pos, 0, length_);
    if (pos == cursor_pos_) return;
    // The cursor is erased while the fields still hold its old place, then drawn again only if it
    // was shown before.
    const uint32_t shown = flags_ & FLAG_TEXT_CURSOR;
    drawCursor(0);
    const int32_t old_start = rowStartOf(cursor_pos_);
    const int32_t new_start = rowStartOf(pos);
    // The row is adjusted by the rows between the two row starts and not counted from the top.
    // Moving from row 10 to a row three further down adds 3.
    if (new_start > old_start)
        cursor_row_ += countRows(old_start, new_start);
    else if (new_start < old_start)
        cursor_row_ -= countRows(new_start, old_start);
    cursor_pos_ = pos;
    cursor_col_ = pos - new_start;
    drawCursor(shown);
    pref_col_ = -1;
    // The new position itself travels in the data pointer, so the target must read it as an
    // integer and not as an address.
    if (notify && target_)
        target_->dispatchMessage(this, fxsel(SEL_CHANGED, message_),
                                 reinterpret_cast<void*>(static_cast<intptr_t>(cursor_pos_)));
}

void FXText::setAnchorPos(int32_t pos) { anchor_pos_ = std::clamp(pos, 0, length_); }

// Selects from the anchor to pos, widened to whole units, and tells whether anything changed.
// Either may be the larger: anchor 10 and pos 4 give the range 4 to 10, or from the start of the
// word at 4 to the end of the word at 10.
bool FXText::growSelection(int32_t pos, int32_t unit, bool notify) {
    if (options_ & TEXT_NO_SELECTION) return false;
    pos = std::clamp(pos, 0, length_);
    int32_t start = 0;
    int32_t end = 0;
    const int32_t low = std::min(anchor_pos_, pos);
    const int32_t high = std::max(anchor_pos_, pos);
    if (unit == SELECT_WORDS) {
        start = wordStartAt(low);
        end = wordEndAt(high);
    } else if (unit == SELECT_LINES) {
        start = rowStartOf(low);
        end = nextRowStart(high, 1);
    } else {
        start = low;
        end = high;
    }
    bool changed = false;
    if (start == end) {
        if (notify && target_) {
            FXTextSelection gone{sel_start_pos_, sel_end_pos_ - sel_start_pos_};
            target_->dispatchMessage(this, fxsel(SEL_DESELECTED, message_), &gone);
        }
        if (hasSelection()) {
            releaseSelection();
            changed = true;
        }
    }
    // Each end repaints only the stretch it moved over. Growing 4 to 10 into 4 to 15 repaints just
    // 10 to 15.
    if (start != sel_start_pos_) {
        repaintRange(start, sel_start_pos_);
        sel_start_pos_ = start;
        changed = true;
    }
    if (end != sel_end_pos_) {
        repaintRange(sel_end_pos_, end);
        sel_end_pos_ = end;
        changed = true;
    }
    if (start != end) {
        // Ownership of the selection is taken once, when a range first appears. The whole range is
        // repainted then, since the steps above cover only the ends that moved.
        if (!hasSelection()) {
            acquireSelection(&stringType, 1);
            repaintRange(start, end);
            changed = true;
        }
        if (notify && target_) {
            FXTextSelection now{sel_start_pos_, sel_end_pos_ - sel_start_pos_};
            target_->dispatchMessage(this, fxsel(SEL_SELECTED, message_), &now);
        }
    }
    return changed;
}

// The target hears of it first, while the old range still stands. The repaint needs the old ends
// too, so they are collapsed onto the anchor last.
bool FXText::dropSelection(bool notify) {
    if (!hasSelection()) return false;
    if (notify && target_) {
        FXTextSelection gone{sel_start_pos_, sel_end_pos_ - sel_start_pos_};
        target_->dispatchMessage(this, fxsel(SEL_DESELECTED, message_), &gone);
    }
    releaseSelection();
    repaintRange(sel_start_pos_, sel_end_pos_);
    sel_start_pos_ = sel_end_pos_ = anchor_pos_;
    return true;
}

// The cursor goes to the end without SEL_CHANGED, whatever notify says. That argument governs only
// the selection messages.
bool FXText::selectAll(bool notify) {
    setAnchorPos(0);
    moveCursor(length_, false);
    return growSelection(cursor_pos_, SELECT_CHARS, notify);
}

// Both ends are clamped. In a text of 20 characters, pos 15 and n 10 put the anchor at 15 and the
// cursor at 20, which selects five characters. A negative n selects backwards from pos.
bool FXText::setSelection(int32_t pos, int32_t n, bool notify) {
    setAnchorPos(pos);
    moveCursor(pos + n, false);
    return growSelection(cursor_pos_, SELECT_CHARS, notify);
}
