// Menu bars: which title is current, the open menu moving along the bar,
// Alt and F10 from the keyboard, and presses outside the open menu closing
// it and going on to the window under the pointer.
#include "widgets/menubar.h"

#include "toolkit/accel_table.h"
#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"

namespace {

// The state bits sit in the upper 16 bits of a hot key and the key symbol in the lower ones. Both
// Alt keys are listed with and without the Alt bit, so they match whether or not the event's own
// state already counts Alt as held.
constexpr FXHotKey kAltBit = FX_STATE_ALT << 16;
constexpr FXHotKey kBarHotKeys[] = {kAltBit | FX_KEYSYM_ALT_L, kAltBit | FX_KEYSYM_ALT_R, FX_KEYSYM_ALT_L, FX_KEYSYM_ALT_R, FX_KEYSYM_F10};

void* bar_data(intptr_t value) { return reinterpret_cast<void*>(value); }

const FXMapEntry FXMenubarMap[] = {
    fxMapRow(SEL_MOTION, 0, &FXMenubar::onMotion),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &FXMenubar::onButtonPress),
    fxMapRow(SEL_MIDDLEBUTTONPRESS, 0, &FXMenubar::onButtonPress),
    fxMapRow(SEL_RIGHTBUTTONPRESS, 0, &FXMenubar::onButtonPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &FXMenubar::onButtonRelease),
    fxMapRow(SEL_MIDDLEBUTTONRELEASE, 0, &FXMenubar::onButtonRelease),
    fxMapRow(SEL_RIGHTBUTTONRELEASE, 0, &FXMenubar::onButtonRelease),
    fxMapRow(SEL_ENTER, 0, &FXMenubar::onEnter),
    fxMapRow(SEL_LEAVE, 0, &FXMenubar::onLeave),
    fxMapRow(SEL_FOCUS_NEXT, 0, &FXMenubar::onFocusNext),
    fxMapRow(SEL_FOCUS_PREV, 0, &FXMenubar::onFocusPrev),
    fxMapRow(SEL_KEYPRESS, FXWindow::ID_HOTKEY, &FXMenubar::onHotKeyPress),
    fxMapRow(SEL_KEYRELEASE, FXWindow::ID_HOTKEY, &FXMenubar::onHotKeyRelease),
    fxMapRow(SEL_COMMAND, FXWindow::ID_POST, &FXMenubar::onCmdPost),
    fxMapRow(SEL_COMMAND, FXWindow::ID_UNPOST, &FXMenubar::onCmdUnpost),
};
static_assert(std::size(FXMenubarMap) == 15);

}  // namespace

FX_CLASS_RECORD(FXMenubar, FXToolbar, FXMenubarMap, std::size(FXMenubarMap))

FXMenubar::FXMenubar() = default;

FXMenubar::FXMenubar(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h,
                     int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom, int32_t hspacing,
                     int32_t vspacing)
    : FXToolbar(parent, options, x, y, w, h, padleft, padright, padtop, padbottom, hspacing, vspacing) {
    flags_ |= FLAG_ENABLED;
}

FXMenubar::FXMenubar(FXWindow* parent, FXComposite* wetdock, uint32_t options, int32_t x, int32_t y, int32_t w,
                     int32_t h, int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom,
                     int32_t hspacing, int32_t vspacing)
    : FXToolbar(parent, wetdock, options, x, y, w, h, padleft, padright, padtop, padbottom, hspacing, vspacing) {
    flags_ |= FLAG_ENABLED;
}

// The hot keys leave the table with the bar, so that a late Alt never
// reaches a deleted bar.
FXMenubar::~FXMenubar() { removeHotKeys(); }

// Walks up from the bar to the nearest window that has an accelerator table and cleans that table
// alone. Keys that now lead to another target stay, so a second bar sharing the table keeps its
// own.
void FXMenubar::removeHotKeys() {
    for (FXWindow* window = this; window; window = window->getParent()) {
        FXAccelTable* table = window->getAccelTable();
        if (!table) continue;
        // During teardown the table can be gone before the bar, so it is checked before any call
        // goes to it.
        if (!FXObject::isLive(table)) return;
        for (FXHotKey key : kBarHotKeys)
            if (table->targetOfAccel(key) == this) table->removeAccel(key);
        return;
    }
}

void FXMenubar::create() {
    const bool was = created();
    FXToolbar::create();
    // A repeated create() stops here, so the hot keys are added once per creation.
    if (was) return;
    for (FXHotKey key : kBarHotKeys) addHotKey(key);
}

void FXMenubar::destroy() {
    // Asked before the base class runs, while created() still tells whether create() had added the
    // keys.
    if (created()) removeHotKeys();
    FXToolbar::destroy();
}

// The point is in the parent's coordinates. The current title is asked in the bar's coordinates,
// hence the subtraction: with the bar at x_ = 10, a point at 35 reaches the title as 25. Whatever
// area the title claims outside the bar counts as inside too.
bool FXMenubar::contains(int32_t x, int32_t y) const {
    if (FXToolbar::contains(x, y)) return true;
    return current_ && current_->contains(x - x_, y - y_);
}

// Takes the mouse when the pointer is already outside the bar and the open menu, since no motion
// event may come to do it. The cursor position is local to the bar, so x_ and y_ are added to suit
// contains().
void FXMenubar::trackPointer() {
    if (grabbed()) return;
    int32_t x = 0, y = 0;
    uint32_t buttons = 0;
    if (!getCursorPosition(x, y, buttons)) return;
    if (!contains(x + x_, y + y_)) grab();
}

// Sends the post to the bar itself with the child as sender, so it arrives in onCmdPost as if the
// title had asked. Nonzero means that the child accepted.
bool FXMenubar::tryPost(FXWindow* child) {
    return child->isEnabled() && dispatchMessage(child, fxsel(SEL_COMMAND, ID_POST), bar_data(1)) != 0;
}

long FXMenubar::onMotion(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (current_ && current_->isActive() && event) {
        // Inside, the grab is given up so that titles and menu panes get their own events;
        // outside, it is taken so that a press there still reaches the bar.
        if (contains(event->win_x + x_, event->win_y + y_)) {
            if (grabbed()) ungrab();
        } else if (!grabbed()) {
            grab();
        }
        return 0;
    }
    if (grabbed()) ungrab();
    return 1;
}

long FXMenubar::onButtonPress(FXObject*, FXSelector, void* data) {
    // Noted before the unpost, because onCmdUnpost may clear current_ and passPressOn still needs
    // the title that was open.
    FXWindow* noted = current_;
    dispatchMessage(this, fxsel(SEL_COMMAND, ID_UNPOST), bar_data(1));
    auto* event = static_cast<FXEvent*>(data);
    if (!event) return 1;
    return getApp()->passPressOn(this, event, this, noted);
}

long FXMenubar::onButtonRelease(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    // A release without movement leaves the menu open, so a click opens it and press, drag and
    // release closes it.
    if (event && event->moved) dispatchMessage(this, fxsel(SEL_COMMAND, ID_UNPOST), nullptr);
    return 1;
}

long FXMenubar::onEnter(FXObject* sender, FXSelector selector, void* data) {
    FXToolbar::onEnter(sender, selector, data);
    const auto* event = static_cast<const FXEvent*>(data);
    // A crossing with a nonzero code leaves the grab as it is, here and in onLeave.
    if (current_ && current_->isActive() && event && event->code == 0)
        if (contains(event->win_x + x_, event->win_y + y_) && grabbed()) ungrab();
    return 1;
}

long FXMenubar::onLeave(FXObject* sender, FXSelector selector, void* data) {
    FXToolbar::onLeave(sender, selector, data);
    const auto* event = static_cast<const FXEvent*>(data);
    if (current_ && current_->isActive() && event && event->code == 0) trackPointer();
    return 1;
}

long FXMenubar::onFocusNext(FXObject*, FXSelector, void*) {
    if (!current_) return 0;
    for (FXWindow* child = current_->getNext(); child; child = child->getNext())
        if (tryPost(child)) return 1;
    // Wraps round to the first title. The loop may come to current_ itself, but onCmdPost answers
    // 0 for that one, so the search ends with 0 when no other title accepts.
    for (FXWindow* child = getFirst(); child; child = child->getNext())
        if (tryPost(child)) return 1;
    return 0;
}

long FXMenubar::onFocusPrev(FXObject*, FXSelector, void*) {
    if (!current_) return 0;
    for (FXWindow* child = current_->getPrev(); child; child = child->getPrev())
        if (tryPost(child)) return 1;
    for (FXWindow* child = getLast(); child; child = child->getPrev())
        if (tryPost(child)) return 1;
    return 0;
}

// Nothing happens on the press: whether Alt was struck alone is known only at its release.
long FXMenubar::onHotKeyPress(FXObject*, FXSelector, void*) { return 0; }

// Alt released right after its own press, or F10: the first title lights
// up with the keyboard; again, everything closes.
long FXMenubar::onHotKeyRelease(FXObject*, FXSelector, void* data) {
    if (!isEnabled()) return 0;
    const auto* event = static_cast<const FXEvent*>(data);
    const uint32_t code = event ? event->code : 0;
    // Alt held for a combination with another key must not light up the bar. F10 skips this test.
    if ((code == FX_KEYSYM_ALT_L || code == FX_KEYSYM_ALT_R) && !(event->state & FX_STATE_MODIFIER_AFTER_PRESS)) return 0;
    if (current_ && current_->isActive()) {
        dispatchMessage(this, fxsel(SEL_COMMAND, ID_UNPOST), bar_data(1));
        return 1;
    }
    flags_ &= ~FLAG_ACTIVE;
    current_ = nullptr;
    for (FXWindow* child = getFirst(); child; child = child->getNext()) {
        // A title that is disabled or refuses the post is passed over. If none accepts, current_
        // stays null and the key still counts as handled.
        if (!child->isEnabled() || !child->dispatchMessage(this, fxsel(SEL_COMMAND, ID_POST), bar_data(1))) continue;
        current_ = child;
        child->dispatchMessage(this, fxsel(SEL_ACTIVATE, 0), bar_data(1));
        trackPointer();
        break;
    }
    return 1;
}

long FXMenubar::onCmdPost(FXObject* sender, FXSelector, void* data) {
    auto* title = dynamic_cast<FXWindow*>(sender);
    long result = 0;
    if (title && title != current_) {
        // The new title is asked before the old one is closed. With data set, a refusal leaves the
        // old menu as it was; with null data the old one is unposted either way.
        result = title->dispatchMessage(this, fxsel(SEL_COMMAND, ID_POST), bar_data(1));
        bool keyboard = false, was_open = false;
        if (current_ && !(data && !result)) {
            // Read before the unpost, so that a keyboard grab held by the old title can be handed
            // on to the new one.
            keyboard = current_->grabbedKeyboard();
            was_open = current_->dispatchMessage(this, fxsel(SEL_COMMAND, ID_UNPOST), nullptr) != 0;
        }
        if (result) {
            // Moving from an open menu sends the new title a second post with null data, and that
            // answer decides whether current_ changes. If nothing was open, the title is activated
            // instead.
            if (data && was_open) {
                result = title->dispatchMessage(this, fxsel(SEL_COMMAND, ID_POST), nullptr);
                if (result) current_ = title;
            } else {
                current_ = title;
                if (data) {
                    title->dispatchMessage(this, fxsel(SEL_ACTIVATE, 0), bar_data(keyboard ? 1 : 0));
                    trackPointer();
                }
            }
        }
    }
    if (data)
        if (FXWindow* shell = getShell()) shell->setFlag23(true);
    return result;
}

long FXMenubar::onCmdUnpost(FXObject*, FXSelector, void* data) {
    if (!current_) return 1;
    current_->dispatchMessage(this, fxsel(SEL_COMMAND, ID_UNPOST), data);
    // A title that is still active after the unpost remains current, so later motion and presses
    // are still judged against it.
    if (!current_->isActive()) current_ = nullptr;
    if (FXWindow* shell = getShell()) shell->setFlag23(false);
    return 1;
}
