// Keys and focus movement in composites: keys go down the focus chain;
// Return also reaches the default window; what nobody takes goes to the
// target, then the accelerator table, and navigation keys move the focus.
#include "toolkit/accel_table.h"
#include "toolkit/composite.h"
#include "toolkit/event.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"

namespace {

struct FocusKey {
    uint32_t keysym;
    uint32_t message;
};

// Keys that move the focus (Tab and the Menu key are answered below).
constexpr FocusKey kFocusKeys[] = {
    {FX_KEYSYM_HOME, SEL_FOCUS_HOME},
    {FX_KEYSYM_KP_HOME, SEL_FOCUS_HOME},
    {FX_KEYSYM_LEFT, SEL_FOCUS_LEFT},
    {FX_KEYSYM_KP_LEFT, SEL_FOCUS_LEFT},
    {FX_KEYSYM_UP, SEL_FOCUS_UP},
    {FX_KEYSYM_KP_UP, SEL_FOCUS_UP},
    {FX_KEYSYM_RIGHT, SEL_FOCUS_RIGHT},
    {FX_KEYSYM_KP_RIGHT, SEL_FOCUS_RIGHT},
    {FX_KEYSYM_DOWN, SEL_FOCUS_DOWN},
    {FX_KEYSYM_KP_DOWN, SEL_FOCUS_DOWN},
    {FX_KEYSYM_END, SEL_FOCUS_END},
    {FX_KEYSYM_KP_END, SEL_FOCUS_END},
    {FX_KEYSYM_LEFT_TAB, SEL_FOCUS_PREV},
    {FX_KEYSYM_PAGE_UP, SEL_FOCUS_PREV},
    {FX_KEYSYM_PAGE_DOWN, SEL_FOCUS_NEXT},
};

// Accepts a null event, so the key handlers can ask before they check data themselves.
bool is_return(const void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    return event && event->code == FX_KEYSYM_RETURN;
}

}  // namespace

// Tries to place the focus in one child. A child that can take it gets SEL_FOCUS_SELF, and that
// counts as success whatever its handler returns. Otherwise the focus message goes on to a
// composite child, which searches its own children.
bool FXComposite::focusInto(FXWindow* child, FXObject* sender, FXSelector selector, void* data) {
    if (!child->shown()) return false;
    if (child->isEnabled() && child->canFocus()) {
        child->dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
        return true;
    }
    return child->isComposite() && child->dispatchMessage(sender, selector, data);
}

// Starts after the focused child, or at the first one, and does not wrap: with the focus on the
// second of three children only the third is tried. The 0 at the end lets an enclosing composite's
// onKeyPress move on from there.
long FXComposite::onFocusNext(FXObject*, FXSelector selector, void* data) {
    for (FXWindow* child = focus_ ? focus_->next_ : first_; child; child = child->next_)
        if (focusInto(child, this, selector, data)) return 1;
    return 0;
}

long FXComposite::onFocusPrev(FXObject*, FXSelector selector, void* data) {
    for (FXWindow* child = focus_ ? focus_->prev_ : last_; child; child = child->prev_)
        if (focusInto(child, this, selector, data)) return 1;
    return 0;
}

long FXComposite::onKeyPress(FXObject* sender, FXSelector selector, void* data) {
    FXWindow* default_window = findDefaultWindow();
    // A composite that is itself the default window would only send the
    // key back to itself.
    if (default_window == this) default_window = nullptr;
    if (focus_ && focus_->dispatchMessage(sender, selector, data)) {
        // Each composite up the focus chain gets the 1 returned below. Only the one with
        // FLAG_SHELL passes Return on, so the default window does not get the same press once per
        // level.
        if (is_return(data) && (flags_ & FLAG_SHELL) && default_window) {
            FXWindow* focused = getFocusWindow();
            // A focused window with FLAG_OWNRETURN keeps Return to itself.
            if (!focused || !(focused->flags_ & FLAG_OWNRETURN)) default_window->dispatchMessage(sender, selector, data);
        }
        return 1;
    }
    // Nobody in the focus chain took the key, so here the default window's answer decides whether
    // the search goes on.
    if (is_return(data) && default_window && default_window->dispatchMessage(sender, selector, data)) return 1;
    // The target gets this composite as sender and message_ as the id. A disabled composite skips
    // its target but still tries the accelerators.
    if (isEnabled() && target_ && target_->dispatchMessage(this, fxsel(SEL_KEYPRESS, message_), data)) return 1;
    if (accel_ && accel_->dispatchMessage(this, selector, data)) return 1;

    const auto* event = static_cast<const FXEvent*>(data);
    if (!event) return 0;
    if (event->code == FX_KEYSYM_TAB)
        return dispatchMessage(this, fxsel((event->state & FX_STATE_SHIFT) ? SEL_FOCUS_PREV : SEL_FOCUS_NEXT, 0), data);
    // The map leads this to onCmdToFocus, so the command lands in the focused child, with null
    // data in place of the key event.
    if (event->code == FX_KEYSYM_MENU) return dispatchMessage(this, fxsel(SEL_COMMAND, ID_CONTEXTMENU), nullptr);
    for (const FocusKey& key : kFocusKeys)
        if (key.keysym == event->code) return dispatchMessage(this, fxsel(key.message, 0), data);
    return 0;
}

// Follows the order of onKeyPress but ends at the accelerator table: focus moves on the press
// alone.
long FXComposite::onKeyRelease(FXObject* sender, FXSelector selector, void* data) {
    FXWindow* default_window = findDefaultWindow();
    if (default_window == this) default_window = nullptr;
    if (focus_ && focus_->dispatchMessage(sender, selector, data)) {
        if (is_return(data) && default_window) {
            FXWindow* focused = getFocusWindow();
            if (!focused || !(focused->flags_ & FLAG_OWNRETURN)) default_window->dispatchMessage(sender, selector, data);
        }
        return 1;
    }
    if (is_return(data) && default_window && default_window->dispatchMessage(sender, selector, data)) return 1;
    if (isEnabled() && target_ && target_->dispatchMessage(this, fxsel(SEL_KEYRELEASE, message_), data)) return 1;
    return accel_ && accel_->dispatchMessage(this, selector, data) ? 1 : 0;
}
