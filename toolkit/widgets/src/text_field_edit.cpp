// The text field's keys, mouse and editing commands, and its input checks.
#include <unicode/uchar.h>

#include <algorithm>
#include <cctype>

#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "widgets/label.h"
#include "widgets/text_field.h"

namespace {

// A function key: this bit set and the high bit clear.
constexpr uint32_t kTfFunctionKeyBit = 0x8000;
// A code with this bit set is not taken for a function key even if 0x8000 is set too: onKeyPress
// drops 0x8001 but goes on to the text of 0x80008001.
constexpr uint32_t kTfHighBit = 0x80000000;

// std::isspace is defined only for unsigned char values and EOF, hence the range test first. Wider
// blanks such as U+3000 count as non-blank.
bool tf_space(char16_t c) { return c < 0x100 && std::isspace(c); }
// u_isdigit accepts decimal digits of other scripts as well as 0 to 9.
bool tf_sign_or_digit(char16_t c) { return c == u'-' || c == u'+' || u_isdigit(c); }

// The integer rule: blanks, a run of signs and digits, blanks; and for
// reals a fraction run and an exponent between. True when all is read.
bool tf_number(const FXWString& text, bool real) {
    const int32_t n = text.length();
    // i only moves forward, and each loop may match nothing. Half-typed input such as "-"
    // therefore passes, and so does empty text, which lets a numeric field be cleared.
    int32_t i = 0;
    while (i < n && tf_space(text[i])) ++i;
    while (i < n && tf_sign_or_digit(text[i])) ++i;
    // "1.5e-3" is read as "1", ".5", "e" and "-3". The exponent digits may be absent, so "1e"
    // passes while the user is still typing.
    if (real) {
        while (i < n && (text[i] == u'.' || u_isdigit(text[i]))) ++i;
        if (i < n && (text[i] == u'E' || text[i] == u'e')) {
            ++i;
            while (i < n && tf_sign_or_digit(text[i])) ++i;
        }
    }
    while (i < n && tf_space(text[i])) ++i;
    // Any leftover character refuses the text: "12a" stops at i = 2 with n = 3.
    return i == n;
}

}  // namespace

// Input checks.

bool FXTextField::refuses(FXWString& candidate) {
    // The handlers get a writable buffer, so they work on a copy. candidate is assigned only once
    // the text is accepted.
    FXWString copy(candidate);
    char16_t* buffer = const_cast<char16_t*>(copy.getTerminatedBuffer());
    // Nonzero means refused, the same convention onVerify follows.
    if (dispatchMessage(this, fxsel(SEL_VERIFY, 0), buffer) != 0) return true;
    // Rewritten characters only: the length stays what the edit made.
    candidate = FXWString(icu::UnicodeString(buffer, candidate.length()));
    return false;
}

// The field's own checks run first and the target is asked last, so it sees only text that passed
// them. It receives the original pointer rather than the local string, which is how its rewritten
// characters get back to refuses.
long FXTextField::onVerify(FXObject*, FXSelector, void* data) {
    const FXWString candidate(data ? static_cast<const char16_t*>(data) : u"");
    // With columns_ at 8, eight characters pass and nine are refused.
    if ((options_ & TEXTFIELD_LIMITED) && candidate.length() > columns_) return 1;
    if ((options_ & TEXTFIELD_INTEGER) && !tf_number(candidate, false)) return 1;
    if ((options_ & TEXTFIELD_REAL) && !tf_number(candidate, true)) return 1;
    if (target_ && target_->dispatchMessage(this, fxsel(SEL_VERIFY, message_), data)) return 1;
    return 0;
}

// Editing.

void FXTextField::edited(int32_t cursor) {
    // Common tail of the editing commands, run after text_ has changed. The layout is redone first
    // because the scrolling and repainting below depend on the new text.
    layout();
    cursor_ = clampPosition(cursor, text_.length());
    // The anchor joins the cursor, so a later extension starts from the place of the edit.
    anchor_ = cursor_;
    makePositionVisible(cursor_);
    invalidate(border_, border_, width_ - 2 * border_, height_ - 2 * border_);
    // FLAG_CHANGED is what lets the Return key send SEL_COMMAND.
    flags_ |= FLAG_CHANGED | FLAG_UPDATE;
    FXWString sent(text_);
    dispatchMessage(this, fxsel(SEL_CHANGED, 0), const_cast<char16_t*>(sent.getTerminatedBuffer()));
}

// The new text is built aside and stored only when accepted, so a refusal changes nothing but
// sounds a beep. Null data counts as an empty string. Both outcomes return 1, as the command was
// handled either way.
long FXTextField::onCmdInsertString(FXObject*, FXSelector, void* data) {
    const FXWString typed(data ? static_cast<const char16_t*>(data) : u"");
    FXWString candidate(text_);
    candidate.insert(cursor_, typed);
    if (refuses(candidate)) {
        getApp()->beep();
        return 1;
    }
    text_ = candidate;
    // Valid because refuses keeps the length: "xy" inserted at 2 in "abcd" gives "abxycd" with the
    // cursor at 4.
    edited(cursor_ + typed.length());
    return 1;
}

long FXTextField::onCmdOverstString(FXObject*, FXSelector, void* data) {
    const FXWString typed(data ? static_cast<const char16_t*>(data) : u"");
    FXWString candidate(text_);
    // Overwrites no further than the end, and the rest is appended: "xy" typed at 2 in "abc"
    // replaces one character, giving "abxy".
    const int32_t replaced = std::min(typed.length(), text_.length() - cursor_);
    candidate.replace(cursor_, replaced, typed);
    if (refuses(candidate)) {
        getApp()->beep();
        return 1;
    }
    text_ = candidate;
    edited(cursor_ + typed.length());
    return 1;
}

long FXTextField::onCmdBackspace(FXObject*, FXSelector, void*) {
    if (cursor_ < 1) {
        getApp()->beep();
        return 1;
    }
    // Cursor 3 removes the character at index 2 and ends at 2. Removals go straight to text_ and
    // do not pass through refuses.
    text_.remove(cursor_ - 1, 1);
    edited(cursor_ - 1);
    return 1;
}

long FXTextField::onCmdDelete(FXObject*, FXSelector, void*) {
    // At the end of the text there is nothing after the cursor to remove.
    if (cursor_ >= text_.length()) {
        getApp()->beep();
        return 1;
    }
    text_.remove(cursor_, 1);
    edited(cursor_);
    return 1;
}

long FXTextField::onCmdDeleteSel(FXObject*, FXSelector, void*) {
    if (!hasSelection()) return 1;
    // Read before the removal, since edited needs the start after killSelection has dropped the
    // selection.
    const int32_t from = selectionStart();
    text_.remove(from, selectionEnd() - from);
    killSelection();
    edited(from);
    return 1;
}

long FXTextField::onCmdCutSel(FXObject*, FXSelector, void*) {
    if (!hasSelection()) return 1;
    if (!isEditable()) {
        getApp()->beep();
        return 1;
    }
    // The clipboard is acquired before anything is deleted, so a failure leaves the text in place.
    if (!acquireClipboard(&stringType, 1)) return 1;
    // Must come before ID_DELETE_SEL, which takes away the range read here.
    clipboard_ = handedOut(selectionStart(), selectionEnd());
    command(ID_DELETE_SEL);
    return 1;
}

long FXTextField::onCmdCopySel(FXObject*, FXSelector, void*) {
    // There is no isEditable test as in the cut command: copying works in a read-only field.
    if (!hasSelection()) return 1;
    if (!acquireClipboard(&stringType, 1)) return 1;
    clipboard_ = handedOut(selectionStart(), selectionEnd());
    return 1;
}

// What replaces the selection is checked before the selection goes, so a
// refused paste leaves the text as it was.
long FXTextField::onCmdPasteSel(FXObject*, FXSelector, void*) {
    if (!isEditable()) {
        getApp()->beep();
        return 1;
    }
    FXWString pasted;
    const bool got = getDNDText(FROM_CLIPBOARD, stringType, pasted);
    if (got && hasSelection()) {
        FXWString candidate(text_);
        // Tries the final text in one step: "XY" pasted over 1 to 3 of "abcdef" is checked as
        // "aXYdef". The deletion and insertion below are then two separate commands.
        candidate.replace(selectionStart(), selectionEnd() - selectionStart(), pasted);
        if (refuses(candidate)) {
            getApp()->beep();
            return 1;
        }
    }
    if (hasSelection()) command(ID_DELETE_SEL);
    if (got) command(ID_INSERT_STRING, const_cast<char16_t*>(pasted.getTerminatedBuffer()));
    return 1;
}

// Typed characters replace the selection; a refused character leaves the
// selection and the text as they were.
void FXTextField::typeText(const FXWString& typed) {
    const bool overstrike = (options_ & TEXTFIELD_OVERSTRIKE) != 0;
    if (hasSelection()) {
        FXWString candidate(text_);
        const int32_t from = selectionStart();
        // Rehearses the two commands issued below: the selection goes first, then overstrike
        // counts from what followed it. With 1 to 3 of "abcdef" selected, typing "X" is checked as
        // "aXdef" when inserting and "aXef" when overstriking.
        candidate.remove(from, selectionEnd() - from);
        const int32_t replaced = overstrike ? std::min(typed.length(), candidate.length() - from) : 0;
        candidate.replace(from, replaced, typed);
        if (refuses(candidate)) {
            getApp()->beep();
            return;
        }
        command(ID_DELETE_SEL);
    }
    FXWString sent(typed);
    command(overstrike ? ID_OVERST_STRING : ID_INSERT_STRING, const_cast<char16_t*>(sent.getTerminatedBuffer()));
}

// Keys.

long FXTextField::onKeyPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    flags_ &= ~FLAG_TIP;
    if (!isEnabled()) return 0;
    // The target sees the key first, and a nonzero answer ends the handling here.
    if (forward(SEL_KEYPRESS, data)) return 1;
    // Cleared once the field takes the key itself; edited and the Return case set it again.
    flags_ &= ~FLAG_UPDATE;
    if (!event) return 0;
    const uint32_t code = event->code;
    const bool shift = (event->state & FX_STATE_SHIFT) != 0;
    const bool control = (event->state & FX_STATE_CONTROL) != 0;
    // Without Shift the old selection is dropped before the cursor moves, and the anchor is then
    // marked at the new place. With Shift the anchor stays and the selection grows to the cursor.
    const auto move = [&](uint32_t id) {
        if (!shift) command(ID_DESELECT_ALL);
        command(id);
        command(shift ? ID_EXTEND : ID_MARK);
        return 1;
    };
    // Returns 1 even after a beep, so a key refused by a read-only field still counts as handled.
    const auto editing = [&](uint32_t id) {
        if (isEditable())
            command(id);
        else
            getApp()->beep();
        return 1;
    };
    switch (code) {
        case FX_KEYSYM_HOME:
        case FX_KEYSYM_KP_HOME: return move(ID_CURSOR_HOME);
        case FX_KEYSYM_END:
        case FX_KEYSYM_KP_END: return move(ID_CURSOR_END);
        case FX_KEYSYM_RIGHT:
        case FX_KEYSYM_KP_RIGHT: return move(ID_CURSOR_RIGHT);
        case FX_KEYSYM_LEFT:
        case FX_KEYSYM_KP_LEFT: return move(ID_CURSOR_LEFT);
        case FX_KEYSYM_RETURN:
        case FX_KEYSYM_KP_ENTER:
            if (!isEditable()) {
                getApp()->beep();
                return 1;
            }
            flags_ |= FLAG_UPDATE;
            if (flags_ & FLAG_CHANGED) {
                // Cleared before notifying, so an edit made by the handler marks the field as
                // changed again. A second Return without an edit sends nothing.
                flags_ &= ~FLAG_CHANGED;
                notify(SEL_COMMAND);
            }
            return 1;
        case FX_KEYSYM_BACKSPACE: return editing(hasSelection() ? ID_DELETE_SEL : ID_BACKSPACE);
        case FX_KEYSYM_DELETE:
        case FX_KEYSYM_KP_DELETE: return editing(hasSelection() ? ID_DELETE_SEL : ID_DELETE);
        case FX_KEYSYM_INSERT:
        case FX_KEYSYM_KP_INSERT:
            // Control is tested before Shift, so Insert with both held copies. Copying bypasses
            // the editing helper and needs no editable field.
            if (control) {
                command(ID_COPY_SEL);
                return 1;
            }
            if (shift) return editing(ID_PASTE_SEL);
            command(ID_TOGGLE_OVERSTRIKE);
            return 1;
        default: break;
    }
    if (control) {
        switch (code) {
            case u'a': command(ID_SELECT_ALL); return 1;
            case u'c': command(ID_COPY_SEL); return 1;
            case u'v': return editing(ID_PASTE_SEL);
            case u'x': return editing(ID_CUT_SEL);
            default: break;
        }
    }
    // Control and Alt combinations not matched above are reported as unhandled instead of being
    // typed.
    if (event->state & (FX_STATE_CONTROL | FX_STATE_ALT)) return 0;
    if ((code & kTfFunctionKeyBit) && !(code & kTfHighBit)) return 0;
    // Control characters such as tab, 0x09, are not text for the field and are left unhandled.
    if (!event->text.isEmpty() && event->text[0] < 0x20) return 0;
    if (!isEditable()) {
        getApp()->beep();
        return 1;
    }
    // A key without text, once past the tests above, is swallowed with nothing inserted.
    if (event->text.isEmpty()) return 1;
    typeText(event->text);
    return 1;
}

// The mouse.

long FXTextField::onLeftBtnPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    flags_ &= ~FLAG_TIP;
    // Focus is requested before the enabled test and before the target sees the click.
    if (!(options_ & TEXTFIELD_NO_FOCUS)) dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    if (!isEnabled()) return 0;
    // The grab keeps motion and the release coming here when the pointer leaves the field.
    // onLeftBtnRelease ends it.
    grab();
    if (forward(SEL_LEFTBUTTONPRESS, data)) return 1;
    if ((options_ & TEXTFIELD_NO_CLICK) || !event) return 0;
    if (event->click_count <= 1) {
        const int32_t position = getPosAt(event->win_x);
        setCursorPos(position);
        // Shift keeps the existing anchor and extends from it; a plain click drops the selection
        // and starts a new anchor here.
        if (event->state & FX_STATE_SHIFT) {
            extendSelection(position);
        } else {
            killSelection();
            setAnchorPos(position);
        }
        makePositionVisible(position);
        // Lets onMotion drag out a selection. A double click does not set it, so moving the mouse
        // afterwards leaves the whole text selected.
        flags_ |= FLAG_PRESSED;
        flags_ &= ~FLAG_UPDATE;
    } else {
        selectAll();
        makePositionVisible(cursor_);
    }
    return 1;
}

long FXTextField::onLeftBtnRelease(FXObject*, FXSelector, void* data) {
    if (!isEnabled()) return 0;
    if (grabbed()) ungrab();
    // The grab, the pressed flag and the timer are all cleared before the target hears of the
    // release, and its answer is ignored.
    flags_ &= ~FLAG_PRESSED;
    if (scroll_timer_) scroll_timer_ = getApp()->removeTimeout(scroll_timer_);
    forward(SEL_LEFTBUTTONRELEASE, data);
    return 1;
}

long FXTextField::onMiddleBtnPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    flags_ &= ~FLAG_TIP;
    if (!(options_ & TEXTFIELD_NO_FOCUS)) dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    if (!isEnabled()) return 0;
    grab();
    if (forward(SEL_MIDDLEBUTTONPRESS, data)) return 1;
    if (!event) return 1;
    const int32_t position = getPosAt(event->win_x);
    setCursorPos(position);
    // Cursor and anchor move without the killSelection of a plain left click. The press only
    // chooses the place; the text is fetched and inserted on release.
    setAnchorPos(position);
    makePositionVisible(position);
    invalidate(border_, border_, width_ - 2 * border_, height_ - 2 * border_);
    flags_ &= ~FLAG_UPDATE;
    return 1;
}

long FXTextField::onMiddleBtnRelease(FXObject*, FXSelector, void* data) {
    if (!isEnabled()) return 0;
    if (grabbed()) ungrab();
    // A target that handles the release prevents the paste.
    if (forward(SEL_MIDDLEBUTTONRELEASE, data)) return 1;
    if (!isEditable()) {
        getApp()->beep();
        return 0;
    }
    FXWString pasted;
    if (!getDNDText(FROM_SELECTION, stringType, pasted)) return 0;
    // Inserted at the cursor set by the press. Unlike the clipboard paste, this does not delete a
    // selection first.
    command(ID_INSERT_STRING, const_cast<char16_t*>(pasted.getTerminatedBuffer()));
    return 1;
}

long FXTextField::onMotion(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    // Motion matters only during a drag begun by a single left click.
    if (!(flags_ & FLAG_PRESSED) || !event) return 0;
    if (event->win_x < textLeft() || event->win_x > textRight()) {
        // Beyond the text area the timer takes over. It is started once, however many motion
        // events arrive, and the cursor is not moved from here.
        if (!scroll_timer_)
            scroll_timer_ = getApp()->addTimeout(static_cast<int32_t>(getApp()->getScrollSpeed()), this, ID_AUTOSCROLL);
        return 1;
    }
    const int32_t position = getPosAt(event->win_x);
    // Small movements within the same character position do no work.
    if (position != cursor_) {
        setCursorPos(position);
        extendSelection(position);
    }
    return 1;
}
