// Popups: shown at a point kept on the screen, the grab that follows the
// pointer in and out, the click outside that closes them and still reaches
// the window clicked, the menu highlight and the keys.
#include "toolkit/popup.h"

#include "toolkit/accel_table.h"
#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"

namespace {

// Cleared from a key code before the key is offered to the accelerator table as an Alt hot key.
constexpr uint32_t kKeysymFlag = 0x80000000;
// Ids a popup's choices send it: taken and ignored.
constexpr uint32_t kFirstChoice = 62;
constexpr uint32_t kLastChoice = 1061;

// Carries a small number in the data argument of a message. No memory lies behind it, so a handler
// must not read through it.
void* popup_data(intptr_t value) { return reinterpret_cast<void*>(value); }

const FXMapEntry FXPopupMap[] = {
    fxMapRow(SEL_ENTER, 0, &FXPopup::onEnter),
    fxMapRow(SEL_LEAVE, 0, &FXPopup::onLeave),
    fxMapRow(SEL_MOTION, 0, &FXPopup::onMotion),
    fxMapRow(SEL_MAPPED, 0, &FXPopup::onMap),
    fxMapRow(SEL_FOCUS_NEXT, 0, &FXPopup::onFocusNext),
    fxMapRow(SEL_FOCUS_PREV, 0, &FXPopup::onFocusPrev),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &FXPopup::onButtonPress),
    fxMapRow(SEL_MIDDLEBUTTONPRESS, 0, &FXPopup::onButtonPress),
    fxMapRow(SEL_RIGHTBUTTONPRESS, 0, &FXPopup::onButtonPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &FXPopup::onButtonRelease),
    fxMapRow(SEL_MIDDLEBUTTONRELEASE, 0, &FXPopup::onButtonRelease),
    fxMapRow(SEL_RIGHTBUTTONRELEASE, 0, &FXPopup::onButtonRelease),
    fxMapRow(SEL_KEYPRESS, 0, &FXPopup::onKeyPress),
    fxMapRow(SEL_KEYRELEASE, 0, &FXPopup::onKeyRelease),
    fxMapRow(SEL_UNGRABBED, 0, &FXPopup::onUngrabbed),
    fxMapRow(SEL_COMMAND, FXWindow::ID_UNPOST, &FXPopup::onCmdUnpost),
    fxMapRange(SEL_COMMAND, kFirstChoice, kLastChoice, &FXPopup::onCmdChoice),
};
static_assert(std::size(FXPopupMap) == 17);

// The border width of a frame style: 2 with the groove bit, 1 for the
// other styles, 0 for none.
int32_t popup_border(uint32_t options) {
    // The groove bit is tested first, so 0x5000 gives 2 and not 1.
    return (options & 0x4000) ? 2 : (options & 0x3000) ? 1 : 0;
}

}  // namespace

FX_CLASS_RECORD(FXPopup, FXShell, FXPopupMap, std::size(FXPopupMap))

FXPopup::FXPopup() { flags_ |= FLAG_ENABLED | FLAG_POPUP; }

FXPopup::FXPopup(FXWindow* owner, uint32_t options, int32_t x, int32_t y, int32_t width, int32_t height)
    : FXShell(owner, options, x, y, width, height) {
    flags_ |= FLAG_ENABLED | FLAG_POPUP;
    FXApp* app = getApp();
    base_color_ = app->getBaseColor();
    hilite_color_ = app->getHiliteColor();
    shadow_color_ = app->getShadowColor();
    border_color_ = app->getShadowColor();
    border_ = popup_border(options);
}

// The grab owner is only borrowed, so it is forgotten and not deleted.
FXPopup::~FXPopup() { grab_owner_ = nullptr; }

bool FXPopup::doesSaveUnder() const { return true; }

bool FXPopup::canFocus() const { return false; }

bool FXPopup::doesOverrideRedirect() const { return true; }

// Never null: without a grab owner the popup does its own grab tracking, and the handlers below
// can use the result unchecked.
FXWindow* FXPopup::getGrabOwner() const { return grab_owner_ ? grab_owner_ : const_cast<FXPopup*>(this); }

// The owner's shell carries the popup-open flag and comes up first, so
// that it never covers the popup.
void FXPopup::raise() {
    FXWindow* shell = owner_ ? owner_->getShell() : nullptr;
    // popdown() clears this flag again.
    if (shell && shell != this) shell->setFlag23(true);
    FXShell::raise();
}

// Opens the popup at a root position. With a grab owner, pointer and keyboard are left alone here
// and the tracking below works on that owner's grab instead.
void FXPopup::popup(FXWindow* grab_owner, int32_t x, int32_t y, int32_t width, int32_t height) {
    grab_owner_ = grab_owner;
    const bool shrink = (options_ & POPUP_SHRINKWRAP) != 0;
    // A width or height below 2 means "choose one". The width is settled first because the default
    // height depends on it.
    if (shrink || width < 2) width = getDefaultWidth();
    if (shrink || height < 2) height = getDefaultHeight(width);
    if (const FXWindow* root = getApp()->getRootWindow()) {
        // Pushes the popup back from the right and bottom edges: with a root 1000 wide, x 950 and
        // width 200 become x 800.
        if (x + width > root->getWidth()) x = root->getWidth() - width;
        if (y + height > root->getHeight()) y = root->getHeight() - height;
    }
    // Comes after the shift above, which goes negative when the popup is larger than the root. The
    // top left corner then stays visible and the far side is cut off.
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    position(x, y, width, height);
    forceRefresh();
    show();
    raise();
    if (!grab_owner_) {
        grab();
        grabKeyboard();
    }
}

void FXPopup::popdown() {
    // Must run before grab_owner_ is cleared, since the test tells whether the grab is the popup's
    // own to release.
    if (!grab_owner_ && grabbed()) ungrab();
    grab_owner_ = nullptr;
    hide();
    // Undoes what raise() did to the owner's shell, then brings that shell back to the front.
    if (FXWindow* shell = owner_ ? owner_->getShell() : nullptr; shell && shell != this) {
        shell->setFlag23(false);
        shell->raise();
    }
}

void FXPopup::setBaseColor(FXColor colour) {
    base_color_ = colour;
    invalidateWhole();
}

void FXPopup::setHiliteColor(FXColor colour) {
    hilite_color_ = colour;
    invalidateWhole();
}

void FXPopup::setShadowColor(FXColor colour) {
    shadow_color_ = colour;
    invalidateWhole();
}

void FXPopup::setBorderColor(FXColor colour) {
    border_color_ = colour;
    invalidateWhole();
}

void FXPopup::setFrameStyle(uint32_t style) {
    // Only the frame bits of the argument count; the other options stay as they are.
    const uint32_t options = (options_ & ~POPUP_FRAME_MASK) | (style & POPUP_FRAME_MASK);
    if (options == options_) return;
    options_ = options;
    // A new style with the same border width needs only a repaint; the layout is redone just when
    // the width changes.
    if (const int32_t border = popup_border(options_); border != border_) {
        border_ = border;
        recalc();
    }
    invalidateWhole();
}

void FXPopup::setOrientation(uint32_t bits) {
    const uint32_t options = (options_ & ~POPUP_HORIZONTAL) | (bits & POPUP_HORIZONTAL);
    if (options == options_) return;
    options_ = options;
    recalc();
}

// popup() reads this bit when it chooses the size, so nothing is laid out again here.
void FXPopup::setShrinkWrap(bool on) {
    if (on)
        options_ |= POPUP_SHRINKWRAP;
    else
        options_ &= ~POPUP_SHRINKWRAP;
}

// Grab tracking: inside the popup its entries take the pointer themselves;
// outside it the popup (or its grab owner) holds the grab, so that a click
// anywhere else comes to it.

long FXPopup::onEnter(FXObject* sender, FXSelector selector, void* data) {
    FXShell::onEnter(sender, selector, data);
    const auto* event = static_cast<const FXEvent*>(data);
    // Only a crossing with code 0 touches the grab. A null event releases it too, whereas
    // onLeave() ignores one.
    if (event && event->code != 0) return 1;
    if (FXWindow* owner = getGrabOwner(); owner->grabbed()) owner->ungrab();
    return 1;
}

long FXPopup::onLeave(FXObject* sender, FXSelector selector, void* data) {
    FXShell::onLeave(sender, selector, data);
    const auto* event = static_cast<const FXEvent*>(data);
    if (!event || event->code != 0) return 1;
    FXWindow* owner = getGrabOwner();
    // A hidden popup must not take a grab, and one already held needs no second.
    if (!shown() || owner->grabbed()) return 1;
    // A grab owner gets the leave event and decides for itself. Otherwise the popup grabs only if
    // the pointer is really outside its rectangle, as a leave event can also come while it is
    // still within.
    if (owner != this)
        owner->dispatchMessage(sender, selector, data);
    else if (!contains(event->root_x, event->root_y))
        grab();
    return 1;
}

long FXPopup::onMotion(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!event) return 1;
    FXWindow* owner = getGrabOwner();
    // Three cases: over the popup the grab is released, over the grab owner it stays as it is, and
    // anywhere else it is taken.
    if (contains(event->root_x, event->root_y)) {
        if (owner->grabbed()) owner->ungrab();
        return 1;
    }
    FXPoint point{event->root_x, event->root_y};
    // contains() works in the coordinates of the window's parent, so the root point is converted
    // through the owner's parent and not through the owner.
    if (FXWindow* parent = owner->getParent()) parent->rootToLocal(point);
    if (owner->contains(point.x, point.y)) return 1;
    if (!owner->grabbed()) owner->grab();
    return 1;
}

long FXPopup::onMap(FXObject* sender, FXSelector selector, void* data) {
    FXShell::onForward(sender, selector, data);
    int32_t x = 0, y = 0;
    uint32_t buttons = 0;
    FXWindow* owner = getGrabOwner();
    // The popup can open right under a resting pointer. The grab is then dropped at once so that
    // the entries receive the pointer. The far edges are outside: with width 100, x 99 counts and
    // x 100 does not.
    if (getCursorPosition(x, y, buttons) && 0 <= x && x < width_ && 0 <= y && y < height_ && owner->grabbed())
        owner->ungrab();
    return 1;
}

// The menu highlight: the next child that accepts it, wrapping around.
// Hidden children never take it.

FXWindow* FXPopup::highlightCandidate(FXWindow* from, bool forward) {
    // A child accepts by answering SEL_ACTIVATE with non-zero, so asking already delivers the
    // message. A null start gives null, which lets callers pass the neighbour of the last child.
    for (FXWindow* child = from; child; child = forward ? child->getNext() : child->getPrev())
        if (child->shown() && child->dispatchMessage(this, fxsel(SEL_ACTIVATE, 0), popup_data(1))) return child;
    return nullptr;
}

bool FXPopup::moveHighlight(bool forward, void* data) {
    FXWindow* active = activeChild();
    FXWindow* chosen = nullptr;
    // The search runs from the active child's neighbour to the end, then once over all children
    // from the other end. With A, B, C and B active, forward asks C, then A, B, C.
    if (active) chosen = highlightCandidate(forward ? active->getNext() : active->getPrev(), forward);
    if (!chosen) chosen = highlightCandidate(forward ? getFirst() : getLast(), forward);
    if (!chosen) return false;
    // The old child is switched off before the new one is switched on. After wrapping both can be
    // the same child, and the reverse order would leave it without the highlight.
    if (active) active->dispatchMessage(this, fxsel(SEL_DEACTIVATE, 0), data);
    chosen->dispatchMessage(this, fxsel(SEL_ACTIVATE, 0), nullptr);
    return true;
}

long FXPopup::onFocusNext(FXObject*, FXSelector, void* data) { return moveHighlight(true, data) ? 1 : 0; }

long FXPopup::onFocusPrev(FXObject*, FXSelector, void* data) { return moveHighlight(false, data) ? 1 : 0; }

// A press closes the popup and goes on to the window under the pointer.
long FXPopup::onButtonPress(FXObject*, FXSelector, void* data) {
    // Closing comes first, so the window lookup below runs with the popup already told to go. The
    // event itself is used afterwards and must outlive the close.
    dispatchMessage(this, fxsel(SEL_COMMAND, ID_UNPOST), popup_data(1));
    auto* event = static_cast<FXEvent*>(data);
    if (!event) return 1;
    FXWindow* window = getApp()->findWindowAt(event->root_x, event->root_y);
    if (!window || window == this) return 1;
    FXPoint point{event->root_x, event->root_y};
    // The event was relative to the popup, so its window position is rewritten in place for the
    // receiver: root (310, 220) over a window whose origin is at (300, 200) becomes (10, 20).
    window->rootToLocal(point);
    event->win_x = point.x;
    event->win_y = point.y;
    // The window gets an enter event before the press, so it sees the pointer arrive before it is
    // clicked.
    window->dispatchMessage(this, fxsel(SEL_ENTER, 0), event);
    const uint32_t press = (event->state & FX_STATE_LEFTBUTTON) ? SEL_LEFTBUTTONPRESS : SEL_RIGHTBUTTONPRESS;
    return window->dispatchMessage(this, fxsel(press, 0), event);
}

long FXPopup::onButtonRelease(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    // A release without movement, such as the end of the click that opened the popup, leaves it
    // open; a press, drag and release closes it.
    if (event && event->moved) dispatchMessage(this, fxsel(SEL_COMMAND, ID_UNPOST), nullptr);
    return 1;
}

long FXPopup::onUngrabbed(FXObject* sender, FXSelector selector, void* data) {
    FXShell::onForwardTrue(sender, selector, data);
    // Without the grab, clicks outside would no longer come to the popup, so it closes.
    dispatchMessage(this, fxsel(SEL_COMMAND, ID_UNPOST), nullptr);
    return 1;
}

// With a grab owner, the owner closes the whole chain; every child then
// closes what it opened.
long FXPopup::onCmdUnpost(FXObject*, FXSelector selector, void* data) {
    if (grab_owner_) {
        // Selector and data go on unchanged, and the popup does not hide itself here: that is left
        // to the owner.
        grab_owner_->dispatchMessage(this, selector, data);
    } else {
        popdown();
        if (grabbed()) ungrab();
        // popdown() does not release the keyboard that popup() grabbed, so it has to happen here.
        if (grabbedKeyboard()) ungrabKeyboard();
    }
    for (FXWindow* child = getFirst(); child; child = child->getNext())
        child->dispatchMessage(this, fxsel(SEL_COMMAND, ID_UNPOST), nullptr);
    return 1;
}

long FXPopup::onCmdChoice(FXObject*, FXSelector, void*) { return 1; }

long FXPopup::onKeyPress(FXObject* sender, FXSelector selector, void* data) {
    auto* event = static_cast<FXEvent*>(data);
    if (!event) return 0;
    if (event->code == FX_KEYSYM_CANCEL || event->code == FX_KEYSYM_ALT_L || event->code == FX_KEYSYM_ALT_R) {
        dispatchMessage(this, fxsel(SEL_COMMAND, ID_UNPOST), popup_data(1));
        // Changes the caller's event, so later readers of it no longer see these bits.
        event->state &= ~FX_STATE_MODIFIER_AFTER_PRESS;
        return 1;
    }
    // The active child is asked before the arrows and hot keys, so a key it uses neither moves the
    // highlight nor fires an accelerator.
    if (FXWindow* active = activeChild(); active && active->dispatchMessage(sender, selector, data)) return 1;
    if (event->code == FX_KEYSYM_UP || event->code == FX_KEYSYM_KP_UP)
        return dispatchMessage(this, fxsel(SEL_FOCUS_PREV, 0), popup_data(1));
    if (event->code == FX_KEYSYM_DOWN || event->code == FX_KEYSYM_KP_DOWN)
        return dispatchMessage(this, fxsel(SEL_FOCUS_NEXT, 0), popup_data(1));
    if (!accel_) return 0;
    // A plain printable key fires the hot key of Alt with that key.
    FXEvent offered = *event;
    // Works on a copy, leaving the caller's event intact. "a" (0x61) loses the flag bit and gains
    // Alt; a space (0x20), a key without text or one with Control held is offered as it came.
    if (!(offered.state & FX_STATE_CONTROL) && !offered.text.isEmpty() && offered.text.charAt(0) > 0x20) {
        offered.code &= ~kKeysymFlag;
        offered.state |= FX_STATE_ALT;
    }
    return accel_->dispatchMessage(this, selector, &offered) ? 1 : 0;
}

long FXPopup::onKeyRelease(FXObject* sender, FXSelector selector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!event) return 0;
    if (FXWindow* active = activeChild(); active && active->dispatchMessage(sender, selector, data)) return 1;
    // Escape closes on release, not on press, and only if the active child did not take it.
    if (event->code == FX_KEYSYM_ESCAPE || event->code == FX_KEYSYM_CANCEL) {
        dispatchMessage(this, fxsel(SEL_COMMAND, ID_UNPOST), nullptr);
        return 1;
    }
    // The press already moved the highlight, so the release is swallowed before it can reach the
    // accelerators.
    if (event->code == FX_KEYSYM_UP || event->code == FX_KEYSYM_KP_UP || event->code == FX_KEYSYM_DOWN || event->code == FX_KEYSYM_KP_DOWN)
        return 1;
    if (!accel_) return 0;
    FXEvent offered = *event;
    // The text is not looked at here, unlike on the press: without Control, any key that gets this
    // far is offered with Alt.
    if (!(offered.state & FX_STATE_CONTROL)) {
        offered.code &= ~kKeysymFlag;
        offered.state |= FX_STATE_ALT;
    }
    return accel_->dispatchMessage(this, selector, &offered) ? 1 : 0;
}
