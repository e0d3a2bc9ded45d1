// The text's keyboard: keys become the text's own commands.
#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "widgets/text.h"

namespace {

// Turns key events into commands the text widget sends to itself, so that keys and other senders
// of those commands share one implementation. A key press goes to the target first, then through
// the named keys, the modifiers that affect a running drag, the Control letters, and last the
// plain typing path. The order matters, because each stage returns before the next can see the
// key. A result of 1 means the key was used, 0 that it is left to others.
bool text_modifier_key(uint32_t code) { return code >= FX_KEYSYM_SHIFT_L && code <= FX_KEYSYM_CONTROL_R; }

}  // namespace

long FXText::onKeyPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    // Cleared before the enabled test, so a disabled widget drops the flag too.
    flags_ &= ~FLAG_TIP;
    if (!isEnabled()) return 0;
    // The target may consume the key, in which case nothing below runs.
    if (forward(SEL_KEYPRESS, data)) return 1;
    if (!event) return 0;
    flags_ &= ~FLAG_UPDATE;
    const bool shift = (event->state & FX_STATE_SHIFT) != 0;
    const bool control = (event->state & FX_STATE_CONTROL) != 0;
    const bool editable = isEditable();
    // Moves by one command, extending the selection with Shift.
    auto move = [&](uint32_t command) {
        // The old selection goes before the cursor moves and the mark is set after it, so that a
        // later Shift move extends from the new position.
        if (!shift) sendCommand(ID_DESELECT_ALL);
        sendCommand(command);
        sendCommand(shift ? ID_EXTEND : ID_MARK);
        return 1L;
    };
    auto beep = [this]() {
        getApp()->beep();
        return 1L;
    };
    const uint32_t code = event->code;
    switch (code) {
        case FX_KEYSYM_TAB:
        case FX_KEYSYM_KP_TAB:
            // In text that can't be edited the key is still consumed, with a beep, rather than
            // passed on.
            if (!editable) return beep();
            prepareToType();
            if (control)
                sendCommand(ID_INSERT_STRING, const_cast<char16_t*>(u"\t"));
            else
                sendCommand(ID_INSERT_TAB);
            return 1;
        case FX_KEYSYM_RETURN:
        case FX_KEYSYM_KP_ENTER:
            if (!editable) return beep();
            prepareToType();
            sendCommand(ID_INSERT_NEWLINE);
            return 1;
        case FX_KEYSYM_HOME:
        case FX_KEYSYM_KP_HOME: return move(control ? ID_CURSOR_TOP : ID_CURSOR_HOME);
        case FX_KEYSYM_LEFT:
        case FX_KEYSYM_KP_LEFT: return move(control ? ID_CURSOR_WORD_LEFT : ID_CURSOR_LEFT);
        case FX_KEYSYM_RIGHT:
        case FX_KEYSYM_KP_RIGHT: return move(control ? ID_CURSOR_WORD_RIGHT : ID_CURSOR_RIGHT);
        case FX_KEYSYM_UP:
        case FX_KEYSYM_KP_UP:
            // Control scrolls the view and skips the move helper, so neither the cursor command
            // nor the selection commands are sent.
            if (control) {
                sendCommand(ID_SCROLL_UP);
                return 1;
            }
            return move(ID_CURSOR_UP);
        case FX_KEYSYM_DOWN:
        case FX_KEYSYM_KP_DOWN:
            if (control) {
                sendCommand(ID_SCROLL_DOWN);
                return 1;
            }
            return move(ID_CURSOR_DOWN);
        case FX_KEYSYM_PAGE_UP:
        case FX_KEYSYM_KP_PAGE_UP: return move(ID_CURSOR_PAGEUP);
        case FX_KEYSYM_PAGE_DOWN:
        case FX_KEYSYM_KP_PAGE_DOWN: return move(ID_CURSOR_PAGEDOWN);
        case FX_KEYSYM_END:
        case FX_KEYSYM_KP_END: return move(control ? ID_CURSOR_BOTTOM : ID_CURSOR_END);
        case FX_KEYSYM_INSERT:
        case FX_KEYSYM_KP_INSERT:
            // Control is tested before Shift, so both together copy. Copying needs no editable
            // text; pasting does.
            if (control) {
                sendCommand(ID_COPY_SEL);
            } else if (shift) {
                if (!editable) return beep();
                sendCommand(ID_PASTE_SEL);
            } else {
                sendCommand(ID_TOGGLE_OVERSTRIKE);
            }
            return 1;
        case FX_KEYSYM_DELETE:
        case FX_KEYSYM_KP_DELETE:
        case FX_KEYSYM_BACKSPACE: {
            if (!editable) return beep();
            // A selection at the cursor is deleted whole, whichever of the keys or modifiers was
            // used.
            if (isPosSelected(cursor_pos_)) {
                sendCommand(ID_DELETE_SEL);
                return 1;
            }
            // A selection elsewhere is dropped first, so the deletion concerns only the text
            // around the cursor.
            sendCommand(ID_DESELECT_ALL);
            const bool back = code == FX_KEYSYM_BACKSPACE;
            if (control)
                sendCommand(back ? ID_BACKSPACE_WORD : ID_DELETE_WORD);
            else if (shift)
                sendCommand(back ? ID_BACKSPACE_BOL : ID_DELETE_EOL);
            else
                sendCommand(back ? ID_BACKSPACE : ID_DELETE);
            return 1;
        }
        default: break;
    }
    // In this mouse mode a change of Shift or Control is replayed as a drag, so the drag can
    // respond without the pointer moving.
    if (text_modifier_key(code) && mouse_mode_ == 5) {
        sendSelf(SEL_DRAGGED, data);
        return 1;
    }
    if (control) {
        switch (code) {
            case u'a': sendCommand(ID_SELECT_ALL); return 1;
            case u'c': sendCommand(ID_COPY_SEL); return 1;
            case u'v':
                if (!editable) return beep();
                sendCommand(ID_PASTE_SEL);
                return 1;
            case u'x':
                if (!editable) return beep();
                sendCommand(ID_CUT_SEL);
                return 1;
            // Any other Control combination leaves here, so it can never reach the typing code
            // below.
            default: return 0;
        }
    }
    // Codes with bit 0x8000 set are turned away unless the top bit is set as well: 0xFF50 stops
    // here, 0x8000AC00 goes on.
    if ((event->state & FX_STATE_ALT) || ((code & 0x8000) && !(code & 0x80000000u))) return 0;
    // Text that begins with a control character is not typed; Tab and Return were dealt with
    // above.
    if (!event->text.isEmpty() && event->text[0] < 32) return 0;
    if (!editable) return beep();
    if (event->text.isEmpty()) return 1;
    // A local copy, because the event is const while the command takes a mutable pointer; it lives
    // until the command has returned.
    FXWString typed(event->text);
    prepareToType();
    sendCommand((options_ & TEXT_OVERSTRIKE) ? ID_OVERST_STRING : ID_INSERT_STRING,
                const_cast<char16_t*>(typed.getTerminatedBuffer()));
    return 1;
}

// Mirrors the press: the target comes first, then a released modifier replays the drag. A modifier
// counts as used even when no drag is running.
long FXText::onKeyRelease(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!isEnabled()) return 0;
    if (forward(SEL_KEYRELEASE, data)) return 1;
    if (!event || !text_modifier_key(event->code)) return 0;
    if (mouse_mode_ == 5) sendSelf(SEL_DRAGGED, data);
    return 1;
}
