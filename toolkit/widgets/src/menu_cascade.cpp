// Menu cascades: the pause before the sub-pane opens, posting it at the
// entry's top-right corner, the keys that open and close it, and the
// containment that makes an open chain of panes one area for the grab.
#include "widgets/menu_cascade.h"

#include <algorithm>

#include "shared_skins.h"
#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/image.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "toolkit/popup.h"
#include "toolkit/stream.h"

namespace {

// The least width kept for the icon, so that entries without an icon, or with a small one, line
// their text up. Wider icons widen the column.
constexpr int32_t kCascadeIconColumn = 22;
// The arrow's distance from the right edge to its left side. It equals the right padding below,
// which keeps that strip free for the arrow; change the two together.
constexpr int32_t kArrowColumn = 16;
constexpr int32_t kCascadePadRightSpace = 16;
// Added to the caller's options in the constructor, so every cascade built that way carries these
// bits.
constexpr uint32_t kCascadeOptions = 0x128000;

const skins::Picture kArrowPicture[] = {
    {"menu_arrow.png", 24},
};

// One arrow picture serves all cascades. It is built on first use, and create, destroy and the
// destructor report each cascade's coming and going to it.
skins::SharedSkins& cascade_arrow() {
    static skins::SharedSkins arrow(kArrowPicture, std::size(kArrowPicture), true);
    return arrow;
}

// Null data gives 0, which falls to the default case of the key switches.
uint32_t key_of(const void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    return event ? event->code : 0;
}

// The three mouse buttons share one press and one release handler, so any of them opens the
// sub-pane.
const FXMapEntry FXMenuCascadeMap[] = {
    fxMapRow(SEL_ENTER, 0, &FXMenuCascade::onEnter),
    fxMapRow(SEL_LEAVE, 0, &FXMenuCascade::onLeave),
    fxMapRow(SEL_ACTIVATE, 0, &FXMenuCascade::onActivate),
    fxMapRow(SEL_DEACTIVATE, 0, &FXMenuCascade::onDeactivate),
    fxMapRow(SEL_TIMEOUT, FXMenuCascade::ID_MENUTIMER, &FXMenuCascade::onTimeout),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &FXMenuCascade::onButtonPress),
    fxMapRow(SEL_MIDDLEBUTTONPRESS, 0, &FXMenuCascade::onButtonPress),
    fxMapRow(SEL_RIGHTBUTTONPRESS, 0, &FXMenuCascade::onButtonPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &FXMenuCascade::onButtonRelease),
    fxMapRow(SEL_MIDDLEBUTTONRELEASE, 0, &FXMenuCascade::onButtonRelease),
    fxMapRow(SEL_RIGHTBUTTONRELEASE, 0, &FXMenuCascade::onButtonRelease),
    fxMapRow(SEL_KEYPRESS, 0, &FXMenuCascade::onKeyPress),
    fxMapRow(SEL_KEYRELEASE, 0, &FXMenuCascade::onKeyRelease),
    fxMapRow(SEL_KEYPRESS, FXWindow::ID_HOTKEY, &FXMenuCascade::onHotKeyPress),
    fxMapRow(SEL_KEYRELEASE, FXWindow::ID_HOTKEY, &FXMenuCascade::onHotKeyRelease),
    fxMapRow(SEL_COMMAND, FXWindow::ID_POST, &FXMenuCascade::onCmdPost),
    fxMapRow(SEL_COMMAND, FXWindow::ID_UNPOST, &FXMenuCascade::onCmdUnpost),
};
// Guards the row count; a new row needs the number raised with it.
static_assert(std::size(FXMenuCascadeMap) == 17);

}  // namespace

FX_CLASS_RECORD(FXMenuCascade, FXMenuCaption, FXMenuCascadeMap, std::size(FXMenuCascadeMap))

FXMenuCascade::FXMenuCascade() = default;

FXMenuCascade::FXMenuCascade(FXWindow* parent, const FXWString& text, FXIcon* icon, FXPopup* pane,
                             uint32_t options)
    : FXMenuCaption(parent, text, icon, options | kCascadeOptions), pane_(pane) {
    // A cascade starts out enabled, whether or not it has been given a pane.
    flags_ |= FLAG_ENABLED;
    padright_ = kCascadePadRightSpace;
}

// The timer goes first, since a timeout still pending would be delivered to a dead object. The
// pane is deleted only under MENU_OWNS_PANE; otherwise it belongs to someone else and is merely
// forgotten.
FXMenuCascade::~FXMenuCascade() {
    removeTimer();
    cascade_arrow().destroyed(getApp(), created(), false);
    if ((options_ & MENU_OWNS_PANE) && pane_) delete pane_;
    pane_ = nullptr;
}

int32_t FXMenuCascade::arrowUsers() { return cascade_arrow().users(); }
bool FXMenuCascade::arrowLoaded() { return cascade_arrow().loaded(); }

// Returns null while no cascade is counted as a user, so asking for the mark never loads the
// picture on its own. Callers must check for null.
FXImage* FXMenuCascade::arrowMark(FXApp* app) {
    return cascade_arrow().users() > 0 ? cascade_arrow().image(app, 0) : nullptr;
}

// May be called at any time: a null timer_ means nothing is pending. Clearing the pointer lets
// onEnter start a new pause.
void FXMenuCascade::removeTimer() {
    if (timer_ && getApp()) getApp()->removeTimeout(timer_);
    timer_ = nullptr;
}

// The pane follows the caption's part, and load reads in the same order. A pending timer is not
// stored.
void FXMenuCascade::save(FXStream& store) const {
    FXMenuCaption::save(store);
    store.saveObject(pane_);
}

void FXMenuCascade::load(FXStream& store) {
    FXMenuCaption::load(store);
    store.loadObject(pane_);
}

void FXMenuCascade::create() {
    // The state before the base call is kept so that a repeated create can be told from the first
    // one; only the first fetches the picture.
    const bool was = created();
    FXMenuCaption::create();
    cascade_arrow().created(was, created());
    if (!was && created()) cascade_arrow().image(getApp(), 0);
    if (pane_) pane_->create();
}

// The pending pause is dropped first, so that it can't try to open the pane on a detached window.
void FXMenuCascade::detach() {
    removeTimer();
    FXMenuCaption::detach();
    if (pane_) pane_->detach();
}

void FXMenuCascade::destroy() {
    // Read before the base class destroys the window, because the arrow's bookkeeping needs the
    // state both before and after.
    const bool was = created();
    removeTimer();
    // Only an owned pane goes down with the entry; a borrowed one keeps its window.
    if ((options_ & MENU_OWNS_PANE) && pane_) pane_->destroy();
    FXMenuCaption::destroy();
    cascade_arrow().destroyed(getApp(), was, created());
}

void FXMenuCascade::layout() {
    FXMenuCaption::layout();
    FXImage* arrow = arrowMark(getApp());
    if (!arrow) return;
    arrow_rect_.w = static_cast<int16_t>(arrow->getWidth());
    // A third of the picture's height is one arrow. A picture 48 high gives 16, which in an entry
    // 24 high is centred at y 4; an entry 200 wide puts it at x 184. An entry no taller than its
    // top padding uses that padding as y instead.
    arrow_rect_.h = static_cast<int16_t>(arrow->getHeight() / 3);
    arrow_rect_.y = static_cast<int16_t>(padtop_ < height_ ? (height_ - arrow_rect_.h) / 2 : padtop_);
    arrow_rect_.x = static_cast<int16_t>(width_ - kArrowColumn);
}

int32_t FXMenuCascade::getIconSpaceWidth() { return std::max(getIconWidth(), kCascadeIconColumn); }

// Takes parent coordinates and counts the shown sub-pane as part of the entry. onLeave relies on
// this to keep the entry active while the pointer moves into the pane.
bool FXMenuCascade::contains(int32_t x, int32_t y) const {
    if (FXMenuCaption::contains(x, y)) return true;
    if (!pane_ || !pane_->shown() || !getParent()) return false;
    FXPoint point{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    getParent()->localToRoot(point);
    return pane_->contains(point.x, point.y);
}

// Starts the pause, then moves the highlight here from a sibling, then passes the event up to the
// parent pane. A disabled entry does none of this and leaves the active sibling alone.
long FXMenuCascade::onEnter(FXObject* sender, FXSelector selector, void* data) {
    FXMenuCaption::onEnter(sender, selector, data);
    if (!isEnabled()) return 1;
    // Entering again while the pause is running doesn't restart it.
    if (!timer_) timer_ = getApp()->addTimeout(static_cast<int32_t>(getApp()->getMenuPause()), this, ID_MENUTIMER);
    FXWindow* parent = getParent();
    // The old entry is deactivated before this one is activated; if it is a cascade, that also
    // closes its sub-pane, so two siblings don't stay open together.
    if (FXWindow* active = parent ? parent->activeChild() : nullptr; active && active != this)
        active->dispatchMessage(this, fxsel(SEL_DEACTIVATE, 0), nullptr);
    dispatchMessage(this, fxsel(SEL_ACTIVATE, 0), nullptr);
    if (parent) parent->dispatchMessage(sender, selector, data);
    return 1;
}

// Leaving into the open pane keeps the cascade active.
long FXMenuCascade::onLeave(FXObject* sender, FXSelector selector, void* data) {
    FXMenuCaption::onLeave(sender, selector, data);
    // Leaving during the pause cancels the opening, even if the entry then stays active.
    removeTimer();
    const auto* event = static_cast<const FXEvent*>(data);
    if (event) {
        // Event coordinates are relative to the entry; adding its position gives the parent
        // coordinates contains expects.
        const int32_t x = event->win_x + x_;
        const int32_t y = event->win_y + y_;
        if (contains(x, y)) return 1;
    }
    dispatchMessage(this, fxsel(SEL_DEACTIVATE, 0), nullptr);
    return 1;
}

// Only null data activates the entry. With anything else it merely answers 1 and changes nothing.
long FXMenuCascade::onActivate(FXObject*, FXSelector, void* data) {
    if (!data) setActive(true);
    return 1;
}

// Closes the sub-pane and cancels the pause before the highlight goes, so an inactive entry is not
// left with its pane open.
long FXMenuCascade::onDeactivate(FXObject*, FXSelector, void*) {
    dispatchMessage(this, fxsel(SEL_COMMAND, ID_UNPOST), nullptr);
    setActive(false);
    return 1;
}

long FXMenuCascade::onTimeout(FXObject*, FXSelector, void*) {
    // The timeout has fired and its handle is spent, so it is cleared before posting; otherwise
    // onCmdPost would pass it to removeTimeout.
    timer_ = nullptr;
    // The entry may have lost the highlight during the pause, and then its pane stays closed.
    if (isActive()) dispatchMessage(this, fxsel(SEL_COMMAND, ID_POST), nullptr);
    return 1;
}

// Opens the pane at once, without waiting for the pause; onCmdPost drops the running timer. A
// press with the pane already up leaves it as it is.
long FXMenuCascade::onButtonPress(FXObject*, FXSelector, void*) {
    if (!isEnabled()) return 0;
    dispatchMessage(this, fxsel(SEL_COMMAND, ID_POST), nullptr);
    return 1;
}

long FXMenuCascade::onButtonRelease(FXObject*, FXSelector, void* data) {
    if (!isEnabled()) return 0;
    const auto* event = static_cast<const FXEvent*>(data);
    // A release after dragging is sent to the parent pane as an unpost, while a plain click keeps
    // the sub-pane open.
    if (event && event->moved && getParent())
        getParent()->dispatchMessage(this, fxsel(SEL_COMMAND, ID_UNPOST), data);
    return 1;
}

// The open sub-pane is offered the key first, so in a chain of cascades the innermost one gets the
// first chance. What it refuses is handled here: Left closes the sub-pane, Right opens it, Return
// and Enter open it if it is closed.
long FXMenuCascade::onKeyPress(FXObject*, FXSelector selector, void* data) {
    if (!isEnabled()) return 0;
    const bool open = pane_ && pane_->shown();
    if (open && pane_->dispatchMessage(pane_, selector, data)) return 1;
    switch (key_of(data)) {
        case FX_KEYSYM_LEFT:
        case FX_KEYSYM_KP_LEFT:
            // With nothing open, Left is left unhandled, so that whoever passed the key on can use
            // it.
            if (!open) return 0;
            removeTimer();
            // Closes the pane directly, without deactivating, so the highlight stays on this entry
            // and the arrow keys carry on from here.
            pane_->popdown();
            return 1;
        case FX_KEYSYM_RIGHT:
        case FX_KEYSYM_KP_RIGHT:
            if (open) return 0;
            [[fallthrough]];
        case FX_KEYSYM_RETURN:
        case FX_KEYSYM_KP_ENTER:
            dispatchMessage(this, fxsel(SEL_COMMAND, ID_POST), nullptr);
            // Moves on into the new pane so that the keyboard continues there. The shown test is
            // needed because without a pane the post opens nothing.
            if (pane_ && pane_->shown()) pane_->dispatchMessage(this, fxsel(SEL_FOCUS_NEXT, 0), nullptr);
            return 1;
        default:
            return 0;
    }
}

// Claims the releases of the same six keys the press handles, whether or not the pane is open.
long FXMenuCascade::onKeyRelease(FXObject*, FXSelector selector, void* data) {
    if (!isEnabled()) return 0;
    if (pane_ && pane_->shown() && pane_->dispatchMessage(pane_, selector, data)) return 1;
    switch (key_of(data)) {
        case FX_KEYSYM_LEFT:
        case FX_KEYSYM_RIGHT:
        case FX_KEYSYM_RETURN:
        case FX_KEYSYM_KP_LEFT:
        case FX_KEYSYM_KP_RIGHT:
        case FX_KEYSYM_KP_ENTER:
            return 1;
        default:
            return 0;
    }
}

// Unlike a menu button's hot key this never closes: with the pane up, onCmdPost simply returns.
long FXMenuCascade::onHotKeyPress(FXObject*, FXSelector, void* data) {
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    if (isEnabled()) dispatchMessage(this, fxsel(SEL_COMMAND, ID_POST), nullptr);
    return 1;
}

long FXMenuCascade::onHotKeyRelease(FXObject*, FXSelector, void*) { return 1; }

// Data 1 only asks whether the entry can be posted.
long FXMenuCascade::onCmdPost(FXObject*, FXSelector, void* data) {
    if (data) return 1;
    // The pane is opening now, so a pause still running has nothing left to do.
    removeTimer();
    if (!pane_ || pane_->shown()) return 1;
    // The entry's top-right corner in root coordinates, raised by one pixel when used below. An
    // entry 180 wide at 100, 200 on the screen opens its pane at 280, 199.
    FXPoint corner{static_cast<int16_t>(width_), 0};
    localToRoot(corner);
    auto* parent = dynamic_cast<FXPopup*>(getParent());
    // The sub-pane gets the same grab owner as the pane it hangs from, so the whole chain answers
    // to one window. If the parent is no popup, there is none.
    pane_->popup(parent ? parent->getGrabOwner() : nullptr, corner.x, corner.y - 1, 0, 0);
    // Clears a highlight left from the last time the pane was open, so that it starts with no
    // active entry.
    if (FXWindow* active = pane_->activeChild()) active->dispatchMessage(this, fxsel(SEL_DEACTIVATE, 0), nullptr);
    return 1;
}

// Also cancels a pause still running, so an unpost during the pause keeps the pane from opening.
// With the pane already down only the timer is touched.
long FXMenuCascade::onCmdUnpost(FXObject*, FXSelector, void*) {
    removeTimer();
    if (pane_ && pane_->shown()) pane_->popdown();
    return 1;
}
