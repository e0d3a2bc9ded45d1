// The base of the scrolled sector views: keys, the mouse selection with its
// auto-scroll, focus and grab.
#include <cstdint>

#include "diskeditor/globals.h"
#include "diskeditor/hex_view.h"
#include "diskeditor/switcher.h"
#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/keys.h"
#include "toolkit/layout_hints.h"
#include "toolkit/message_types.h"
#include "widgets/scrollbar.h"

namespace {

// The two scroll handlers pass this delay each time they rearm, so a held drag moves at most 1000
// / 20 = 50 lines a second.
constexpr std::int32_t kAutoScrollMilliseconds = 20;
// Codes below 0x20 are ASCII control characters; a key giving one that matches no branch of
// onKeyPress is left unhandled instead of being typed into the sector.
constexpr std::uint8_t kFirstTypedByte = 0x20;
constexpr std::uint32_t kLastPlainCode = 127;

const FXMapEntry kSectorViewMap[] = {
    fxMapRow(SEL_KEYPRESS, 0, &fx_de_view::onKeyPress),
    fxMapRow(SEL_KEYRELEASE, 0, &fx_de_view::onKeyRelease),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &fx_de_view::onLeftBtnPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &fx_de_view::onLeftBtnRelease),
    fxMapRow(SEL_CHORE, de_control::kAutoScrollChoreId, &fx_de_view::onAutoScrollChore),
    fxMapRow(SEL_TIMEOUT, fx_de_view::ID_SCROLL_UP, &fx_de_view::onScrollUpTimer),
    fxMapRow(SEL_TIMEOUT, fx_de_view::ID_SCROLL_DOWN, &fx_de_view::onScrollDownTimer),
    fxMapRow(SEL_FOCUSOUT, 0, &fx_de_view::onFocusOut),
    fxMapRow(SEL_UNGRABBED, 0, &fx_de_view::onUngrabbed),
};

bool IsKey(std::uint32_t code, std::uint32_t main, std::uint32_t keypad) { return code == main || code == keypad; }

}  // namespace

FX_ABSTRACT_CLASS_RECORD(fx_de_view, FXScrollArea, kSectorViewMap,
                         sizeof(kSectorViewMap) / sizeof(kSectorViewMap[0]))

fx_de_view::fx_de_view() : de_control(&de_no_host()) {}

// sync_pending_ starts out true so that the first layout, when the view has its size, brings the
// view to the current position.
fx_de_view::fx_de_view(FXWindow* parent, de_switcher* switcher)
    : FXScrollArea(parent, LAYOUT_FILL_X | LAYOUT_FILL_Y),
      de_control(switcher),
      switcher_(switcher),
      sync_pending_(true) {
    enable();
    setFocus();
    if (verticalScrollbar() && de_line_height > 0)
        verticalScrollbar()->setLine(de_line_height);
}

// The scroll timers name this view as their target, so they are stopped before the object goes,
// and the mouse grab is given back.
fx_de_view::~fx_de_view() {
    stopAutoScroll();
    if (grabbed())
        ungrab();
}

void fx_de_view::layout() {
    FXScrollArea::layout();
    // The flag drops before the call, so a layout set off by positionChanged itself does not enter
    // this branch again.
    if (sync_pending_) {
        sync_pending_ = false;
        positionChanged(nullptr);
    }
}

void fx_de_view::repaintView() { invalidate(0, 0, getWidth(), getHeight()); }

void fx_de_view::releaseGrab() {
    if (grabbed())
        ungrab();
}

std::int32_t fx_de_view::viewportLines() const { return viewport_h_; }

// Returns 1 for a key it acted on and 0 for one it leaves to others, as with every Alt
// combination. shift_held is set before the key is matched, so the move that follows sees the
// current state of Shift.
long fx_de_view::onKeyPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!event || (event->state & FX_STATE_ALT))
        return 0;
    shift_held = (event->state & FX_STATE_SHIFT) ? 1 : 0;
    // A key without text, such as an arrow, gives 0. Without a converter that passes the test for
    // unit < 0x80, leaves bytes[0] at 0 and goes on to the key comparisons.
    const char16_t unit = event->text.length() > 0 ? event->text.charAt(0) : 0;
    std::uint8_t bytes[4] = {};
    UConverter* converter = switcher_ ? switcher_->converter() : nullptr;
    if (converter) {
        if (!de_char_to_bytes(converter, bytes, 4, unit))
            return 0;
    } else if (unit < 0x80) {
        bytes[0] = static_cast<std::uint8_t>(unit);
    } else {
        return 0;
    }
    const bool control = (event->state & FX_STATE_CONTROL) != 0;
    const std::uint32_t code = event->code;
    if (code == FX_KEYSYM_BACKSPACE)
        revertLeft();
    else if (code == FX_KEYSYM_TAB)
        switchColumn();
    else if (IsKey(code, FX_KEYSYM_HOME, FX_KEYSYM_KP_HOME))
        control ? toRangeStart() : toSectorStart();
    else if (IsKey(code, FX_KEYSYM_PAGE_UP, FX_KEYSYM_KP_PAGE_UP))
        control ? toRangeStart() : pageUp();
    else if (IsKey(code, FX_KEYSYM_END, FX_KEYSYM_KP_END))
        control ? toRangeEnd() : toSectorEnd();
    else if (IsKey(code, FX_KEYSYM_PAGE_DOWN, FX_KEYSYM_KP_PAGE_DOWN))
        control ? toRangeEnd() : pageDown();
    else if (IsKey(code, FX_KEYSYM_LEFT, FX_KEYSYM_KP_LEFT))
        stepLeft();
    else if (IsKey(code, FX_KEYSYM_RIGHT, FX_KEYSYM_KP_RIGHT))
        stepRight();
    else if (IsKey(code, FX_KEYSYM_UP, FX_KEYSYM_KP_UP))
        lineUp();
    else if (IsKey(code, FX_KEYSYM_DOWN, FX_KEYSYM_KP_DOWN))
        lineDown();
    else if (!control && bytes[0] >= kFirstTypedByte) {
        // Shift merely chose the character here, as in a capital letter, so it must not still
        // count as held when typeByte runs.
        shift_held = 0;
        typeByte(bytes[0]);
    } else {
        return 0;
    }
    return 1;
}

// Does no work of its own: it claims the release of keys that a press may have used. Releases with
// Control or Alt down are passed on.
long fx_de_view::onKeyRelease(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!event || (event->state & (FX_STATE_CONTROL | FX_STATE_ALT)))
        return 0;
    switch (event->code) {
        case FX_KEYSYM_ESCAPE:
        case FX_KEYSYM_BACKSPACE:
        case FX_KEYSYM_TAB:
        case FX_KEYSYM_HOME:
        case FX_KEYSYM_LEFT:
        case FX_KEYSYM_UP:
        case FX_KEYSYM_RIGHT:
        case FX_KEYSYM_DOWN:
        case FX_KEYSYM_PAGE_UP:
        case FX_KEYSYM_PAGE_DOWN:
        case FX_KEYSYM_END:
            return 1;
        default:
            // The code for "A", 65, falls inside the range and is claimed; 233 lies above 127 and
            // is not.
            return event->code >= FX_KEYSYM_SPACE && event->code <= kLastPlainCode ? 1 : 0;
    }
}

// The old block is cleared before the click moves the position, and the grab keeps mouse messages
// coming when the drag leaves the view.
long fx_de_view::onLeftBtnPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    shift_held = 0;
    mouse_selecting = 1;
    clearBlock();
    setFocus();
    grab();
    if (event)
        clickAt(event->win_x, event->win_y);
    // The anchor is taken after clickAt, so a drag extends from the clicked byte; taken earlier,
    // it would start from the previous position.
    anchor.moveTo(*position);
    return 1;
}

long fx_de_view::onLeftBtnRelease(FXObject*, FXSelector, void*) {
    // Cleared first, so a scroll handler that still runs moves one line and does not rearm.
    mouse_selecting = 0;
    if (grabbed())
        ungrab();
    stopAutoScroll();
    return 1;
}

// Runs the stored scroll message at once when no timer is waiting. pending_chore must be cleared
// first, because the scroll handlers return without moving while it is set.
long fx_de_view::onAutoScrollChore(FXObject*, FXSelector, void*) {
    pending_chore = nullptr;
    if (!pending_timer && timer_selector != 0)
        dispatchMessage(this, timer_selector, nullptr);
    return 1;
}

// One step of the upward auto-scroll. The fired timer is forgotten first, then the handler moves a
// line and rearms itself for as long as the mouse is selecting.
long fx_de_view::onScrollUpTimer(FXObject*, FXSelector, void*) {
    pending_timer = nullptr;
    if (pending_chore)
        return 1;
    lineUp();
    if (mouse_selecting)
        startAutoScroll(kAutoScrollMilliseconds, this, ID_SCROLL_UP);
    return 1;
}

long fx_de_view::onScrollDownTimer(FXObject*, FXSelector, void*) {
    pending_timer = nullptr;
    // With a chore still queued the step is left to it, since onAutoScrollChore sends the scroll
    // message itself once no timer is pending.
    if (pending_chore)
        return 1;
    lineDown();
    if (mouse_selecting)
        startAutoScroll(kAutoScrollMilliseconds, this, ID_SCROLL_DOWN);
    return 1;
}

// Losing the focus ends a drag just as releasing the button does, before the base class handles
// the event.
long fx_de_view::onFocusOut(FXObject* sender, FXSelector selector, void* data) {
    mouse_selecting = 0;
    if (grabbed())
        ungrab();
    stopAutoScroll();
    return FXScrollArea::onFocusOut(sender, selector, data);
}

// The grab is already gone here, so the drag state is all that has to be cleared.
long fx_de_view::onUngrabbed(FXObject* sender, FXSelector selector, void* data) {
    mouse_selecting = 0;
    stopAutoScroll();
    return FXScrollArea::onForwardTrue(sender, selector, data);
}
