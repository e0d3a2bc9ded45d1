// The text's pointer: selecting by characters, words and rows, dragging
// the contents, pasting with the middle button and dragging text out.
#include <cstdlib>

#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/message_types.h"
#include "widgets/text.h"

namespace {

// The three selecting modes must stay next to each other and in this order. selectTo subtracts
// kTextModeChars to get the selection unit, so kTextModeWords (2) gives unit 1, and onAutoScroll
// tests for them as a range.
enum : int32_t {
    kTextModeNone = 0,
    kTextModeChars = 1,
    kTextModeWords = 2,
    kTextModeLines = 3,
    kTextModeScroll = 4,
    kTextModeDragOut = 5,
    kTextModePaste = 6,
    kTextModeTryDrag = 7,
};

const FXEvent* text_event(void* data) { return static_cast<const FXEvent*>(data); }

}  // namespace

// Measures from the press point, and one axis is enough. With a drag delta of 6 and a press at
// (100, 50), the point (106, 50) passes but (105, 55) does not, so a small jitter during a click
// leaves the selection alone.
bool FXText::beyondThreshold(int32_t x, int32_t y) const {
    const int32_t delta = getApp()->getDragDelta();
    return std::abs(x - press_x_) >= delta || std::abs(y - press_y_) >= delta;
}

// The anchor stays where the press put it and the selection is rebuilt from there to the pointer,
// so the drag may cross the anchor and go on to the other side. The cursor moves last, after the
// selection has its new ends.
void FXText::selectTo(int32_t x, int32_t y) {
    const int32_t pos = posAtPoint(x, y);
    growSelection(pos, mouse_mode_ - kTextModeChars, true);
    moveCursor(pos, true);
}

// Focus is taken even by a disabled text, since the enabled test comes after it. The target is
// asked before the text acts, and a nonzero answer ends the handling with the grab in place and
// the mode as it was.
long FXText::onLeftBtnPress(FXObject*, FXSelector, void* data) {
    const FXEvent* event = text_event(data);
    flags_ &= ~FLAG_TIP;
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    if (!isEnabled()) return 0;
    grab();
    if (forward(SEL_LEFTBUTTONPRESS, data)) return 1;
    flags_ &= ~FLAG_UPDATE;
    if (!event) return 1;
    // The origin for beyondThreshold during the drag that may follow.
    press_x_ = event->win_x;
    press_y_ = event->win_y;
    if (event->click_count <= 1) {
        const int32_t pos = posAtPoint(event->win_x, event->win_y);
        moveCursor(pos, true);
        showPosition(pos);
        // With Shift the old anchor is kept, so the selection stretches from it to the click.
        // Without Shift the selection is dropped and the click becomes the new anchor for a later
        // drag.
        if (event->state & FX_STATE_SHIFT) {
            growSelection(pos, SELECT_CHARS, true);
        } else {
            dropSelection(true);
            setAnchorPos(pos);
            flashMatch();
        }
        mouse_mode_ = kTextModeChars;
    } else if (event->click_count == 2) {
        // The cursor already stands where the first click of the series put it. With anchor and
        // position equal, growSelection widens that single point to the word around it.
        setAnchorPos(cursor_pos_);
        growSelection(cursor_pos_, SELECT_WORDS, true);
        mouse_mode_ = kTextModeWords;
    } else {
        setAnchorPos(cursor_pos_);
        growSelection(cursor_pos_, SELECT_LINES, true);
        mouse_mode_ = kTextModeLines;
    }
    return 1;
}

// The mode is cleared and the scrolling stopped before the target hears of the release. Its answer
// is ignored, as there is nothing left to do here.
long FXText::onLeftBtnRelease(FXObject*, FXSelector, void* data) {
    if (!isEnabled()) return 0;
    if (grabbed()) ungrab();
    mouse_mode_ = kTextModeNone;
    flags_ |= FLAG_UPDATE;
    stopAutoScroll();
    forward(SEL_LEFTBUTTONRELEASE, data);
    return 1;
}

long FXText::onMiddleBtnPress(FXObject*, FXSelector, void* data) {
    const FXEvent* event = text_event(data);
    flags_ &= ~FLAG_TIP;
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    if (!isEnabled()) return 0;
    grab();
    if (forward(SEL_MIDDLEBUTTONPRESS, data)) return 1;
    flags_ &= ~FLAG_UPDATE;
    if (!event) return 1;
    press_x_ = event->win_x;
    press_y_ = event->win_y;
    const int32_t pos = posAtPoint(event->win_x, event->win_y);
    moveCursor(pos, true);
    showPosition(pos);
    // A press on selected text may become a drag, which onMotion decides once the pointer has
    // moved. Elsewhere the press prepares a paste that waits for the release, so the pointer can
    // still choose the place.
    if (isPosSelected(pos))
        mouse_mode_ = kTextModeTryDrag;
    else if (isEditable())
        mouse_mode_ = kTextModePaste;
    else
        getApp()->beep();
    return 1;
}

long FXText::onMiddleBtnRelease(FXObject*, FXSelector, void* data) {
    if (!isEnabled()) return 0;
    if (grabbed()) ungrab();
    flags_ |= FLAG_UPDATE;
    stopAutoScroll();
    // The mode is kept in a local because the field is reset before the target is asked. A target
    // that takes the release also stops the end of the drag or the paste below.
    const int32_t mode = mouse_mode_;
    mouse_mode_ = kTextModeNone;
    if (forward(SEL_MIDDLEBUTTONRELEASE, data)) return 1;
    if (mode == kTextModeDragOut) {
        sendSelf(SEL_ENDDRAG, data);
    } else if (mode == kTextModePaste) {
        FXWString pasted;
        if (getDNDText(FROM_SELECTION, stringType, pasted))
            sendCommand(ID_INSERT_STRING, const_cast<char16_t*>(pasted.getTerminatedBuffer()));
    }
    return 1;
}

long FXText::onRightBtnPress(FXObject*, FXSelector, void* data) {
    const FXEvent* event = text_event(data);
    flags_ &= ~FLAG_TIP;
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    if (!isEnabled()) return 0;
    grab();
    if (forward(SEL_RIGHTBUTTONPRESS, data)) return 1;
    flags_ &= ~FLAG_UPDATE;
    mouse_mode_ = kTextModeScroll;
    if (event) {
        // Remembers the pointer relative to the content, so that the grabbed spot stays under it.
        // With pos_x_ at -40 and a press at 100, grab_x_ is 140, and moving to 110 sets the
        // position to -30.
        grab_x_ = event->win_x - pos_x_;
        grab_y_ = event->win_y - pos_y_;
    }
    return 1;
}

long FXText::onRightBtnRelease(FXObject*, FXSelector, void* data) {
    if (!isEnabled()) return 0;
    if (grabbed()) ungrab();
    flags_ |= FLAG_UPDATE;
    mouse_mode_ = kTextModeNone;
    forward(SEL_RIGHTBUTTONRELEASE, data);
    return 1;
}

// Losing the grab ends the gesture as a release would. Without this reset, later motion would
// still be taken as part of the old drag.
long FXText::onUngrabbed(FXObject* sender, FXSelector selector, void* data) {
    FXScrollArea::onForwardTrue(sender, selector, data);
    flags_ |= FLAG_UPDATE;
    mouse_mode_ = kTextModeNone;
    stopAutoScroll();
    return 1;
}

long FXText::onMotion(FXObject*, FXSelector, void* data) {
    const FXEvent* event = text_event(data);
    if (!event) return 0;
    switch (mouse_mode_) {
        case kTextModeChars:
        case kTextModeWords:
        case kTextModeLines:
            // When auto scrolling takes over, onAutoScroll extends the selection instead, so this
            // motion does nothing more.
            if (startAutoScroll(event->win_x, event->win_y, false)) return 1;
            if (beyondThreshold(event->win_x, event->win_y)) selectTo(event->win_x, event->win_y);
            return 1;
        case kTextModeScroll:
            setPosition(event->win_x - grab_x_, event->win_y - grab_y_);
            return 1;
        case kTextModeDragOut:
            sendSelf(SEL_DRAGGED, data);
            return 1;
        case kTextModePaste:
            if (!startAutoScroll(event->win_x, event->win_y, false) && beyondThreshold(event->win_x, event->win_y))
                moveCursor(posAtPoint(event->win_x, event->win_y), true);
            return 1;
        case kTextModeTryDrag:
            if (event->moved) {
                // The mode is cleared before the widget is asked to begin the drag. A refusal then
                // leaves no gesture, and the drag-out mode is set only on a nonzero answer.
                mouse_mode_ = kTextModeNone;
                if (sendSelf(SEL_BEGINDRAG, data)) mouse_mode_ = kTextModeDragOut;
            }
            return 1;
        default:
            return 0;
    }
}

long FXText::onAutoScroll(FXObject* sender, FXSelector selector, void* data) {
    FXScrollArea::onAutoScroll(sender, selector, data);
    // Only the selecting modes follow the scroll. The other modes scroll without touching the
    // cursor or selection from here.
    if (mouse_mode_ < kTextModeChars || mouse_mode_ > kTextModeLines) return 1;
    int32_t x = 0, y = 0;
    uint32_t buttons = 0;
    // The content moves under a pointer that may be still, so the pointer is read afresh and the
    // same point can now mean a later or earlier character.
    getCursorPosition(x, y, buttons);
    if (beyondThreshold(x, y)) selectTo(x, y);
    return 1;
}
