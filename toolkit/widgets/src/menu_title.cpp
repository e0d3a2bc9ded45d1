// Menu titles: posting the pane below the title, the keys that move along
// the bar or open the pane, and letters that act as hot keys while the bar
// holds the keyboard.
#include "widgets/menu_title.h"

#include <algorithm>

#include "toolkit/accel_table.h"
#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/font.h"
#include "toolkit/icon.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "toolkit/popup.h"
#include "toolkit/stream.h"
#include "toolkit/theme.h"

namespace {

constexpr uint32_t kTitleKeysymFlag = 0x80000000;
constexpr int32_t kTitleSpace = 12;
constexpr int32_t kTitleIconGap = 5;
constexpr int32_t kTitleVerticalSpace = 4;

void* title_data(intptr_t value) { return reinterpret_cast<void*>(value); }

// Null data gives 0, which matches no key case and falls through to the default branch.
uint32_t title_key(const void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    return event ? event->code : 0;
}

// The middle and right button rows lead to onDefault, so the handlers inherited from the base
// classes do not see those buttons.
const FXMapEntry FXMenuTitleMap[] = {
    fxMapRow(SEL_ENTER, 0, &FXMenuTitle::onEnter),
    fxMapRow(SEL_LEAVE, 0, &FXMenuTitle::onLeave),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &FXMenuTitle::onLeftBtnPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &FXMenuTitle::onLeftBtnRelease),
    fxMapRow(SEL_MIDDLEBUTTONPRESS, 0, &FXObject::onDefault),
    fxMapRow(SEL_MIDDLEBUTTONRELEASE, 0, &FXObject::onDefault),
    fxMapRow(SEL_RIGHTBUTTONPRESS, 0, &FXObject::onDefault),
    fxMapRow(SEL_RIGHTBUTTONRELEASE, 0, &FXObject::onDefault),
    fxMapRow(SEL_KEYPRESS, 0, &FXMenuTitle::onKeyPress),
    fxMapRow(SEL_KEYRELEASE, 0, &FXMenuTitle::onKeyRelease),
    fxMapRow(SEL_KEYPRESS, FXWindow::ID_HOTKEY, &FXMenuTitle::onHotKeyPress),
    fxMapRow(SEL_KEYRELEASE, FXWindow::ID_HOTKEY, &FXMenuTitle::onHotKeyRelease),
    fxMapRow(SEL_COMMAND, FXWindow::ID_POST, &FXMenuTitle::onCmdPost),
    fxMapRow(SEL_COMMAND, FXWindow::ID_UNPOST, &FXMenuTitle::onCmdUnpost),
    fxMapRow(SEL_ACTIVATE, 0, &FXMenuTitle::onActivate),
    fxMapRow(SEL_DEACTIVATE, 0, &FXMenuTitle::onDeactivate),
    fxMapRow(SEL_FOCUS_NEXT, 0, &FXMenuTitle::onFocusNext),
};
// Keeps the row count deliberate: adding or removing a row breaks the build until this number
// follows.
static_assert(std::size(FXMenuTitleMap) == 17);

}  // namespace

FX_CLASS_RECORD(FXMenuTitle, FXMenuCaption, FXMenuTitleMap, std::size(FXMenuTitleMap))

FXMenuTitle::FXMenuTitle() = default;

// The pane is only referenced here. The title deletes and destroys it only when MENU_OWNS_PANE is
// among the options.
FXMenuTitle::FXMenuTitle(FXWindow* parent, const FXWString& text, FXIcon* icon, FXPopup* pane, uint32_t options)
    : FXMenuCaption(parent, text, icon, options), pane_(pane) {
    flags_ |= FLAG_ENABLED;
    text_color_ = getApp()->getForeColor();
}

FXMenuTitle::~FXMenuTitle() {
    // Without the option the pane belongs to someone else and must outlive its use here.
    if ((options_ & MENU_OWNS_PANE) && pane_) delete pane_;
    pane_ = nullptr;
}

void FXMenuTitle::save(FXStream& store) const {
    FXMenuCaption::save(store);
    store.saveObject(pane_);
}

void FXMenuTitle::load(FXStream& store) {
    FXMenuCaption::load(store);
    store.loadObject(pane_);
}

void FXMenuTitle::create() {
    FXMenuCaption::create();
    // Creates the pane whether or not it is owned, while destroy() takes down only an owned one.
    if (pane_) pane_->create();
}

void FXMenuTitle::detach() {
    FXMenuCaption::detach();
    if (pane_) pane_->detach();
}

// The owned pane goes first, while the title's own window still exists.
void FXMenuTitle::destroy() {
    if ((options_ & MENU_OWNS_PANE) && pane_) pane_->destroy();
    FXMenuCaption::destroy();
}

// A text of 40 with an icon of 16 gives 40 + 16 + 12 + 5 = 73. The icon gap counts only when both
// are present, so the text alone gives 52.
int32_t FXMenuTitle::getDefaultWidth() {
    const int32_t text = (label_.isEmpty() || !font_) ? 0 : font_->getTextWidth(label_.getBuffer(), label_.length());
    const int32_t icon = icon_ ? icon_->getWidth() : 0;
    return text + icon + kTitleSpace + ((text && icon) ? kTitleIconGap : 0);
}

// The taller of text and icon decides: 14 and 16 give 16 + 4 = 20.
int32_t FXMenuTitle::getDefaultHeight(int32_t) {
    const int32_t text = (label_.isEmpty() || !font_) ? 0 : font_->getFontHeight();
    const int32_t icon = icon_ ? icon_->getStateHeight() : 0;
    return std::max(text, icon) + kTitleVerticalSpace;
}

void FXMenuTitle::drawFace(FXDC& dc, const FXRect& rect) {
    FXTheme* theme = getApp()->getTheme();
    // A theme that returns true has painted the title itself; otherwise the plain drawing is used.
    if (theme && theme->drawMenuTitle(dc, this, rect)) return;
    draw(dc, rect);
}

// The open pane counts as part of the title, so a pointer inside it is still "in" the title. The
// point comes in the parent's coordinates and is converted to root coordinates, in which the pane
// is placed.
bool FXMenuTitle::contains(int32_t x, int32_t y) const {
    if (FXMenuCaption::contains(x, y)) return true;
    if (!paneShown() || !getParent()) return false;
    FXPoint point{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    getParent()->localToRoot(point);
    return pane_->contains(point.x, point.y);
}

bool FXMenuTitle::paneShown() const { return pane_ && pane_->shown(); }

// Does nothing without a pane or without an active entry in it.
void FXMenuTitle::deactivatePaneEntry(FXObject* sender) {
    if (FXWindow* active = pane_ ? pane_->activeChild() : nullptr)
        active->dispatchMessage(sender, fxsel(SEL_DEACTIVATE, 0), nullptr);
}

// The title does not open its pane here. It reports to the parent with data 1, and a disabled
// title sends nothing.
long FXMenuTitle::onEnter(FXObject* sender, FXSelector selector, void* data) {
    FXMenuCaption::onEnter(sender, selector, data);
    if (!isEnabled()) return 1;
    if (FXWindow* parent = getParent()) parent->dispatchMessage(this, fxsel(SEL_COMMAND, ID_POST), title_data(1));
    invalidateWhole();
    return 1;
}

long FXMenuTitle::onLeave(FXObject* sender, FXSelector selector, void* data) {
    FXMenuCaption::onLeave(sender, selector, data);
    if (!isEnabled()) return 1;
    // A title whose pane is open stays posted, because the pointer usually leaves it to move into
    // the pane.
    if (isActive() && !paneShown())
        if (FXWindow* parent = getParent()) parent->dispatchMessage(this, fxsel(SEL_COMMAND, ID_UNPOST), title_data(1));
    invalidateWhole();
    return 1;
}

long FXMenuTitle::onLeftBtnPress(FXObject*, FXSelector, void* data) {
    if (!isEnabled()) return 0;
    // The target sees the button first, and a non-zero answer stops the title from opening or
    // closing anything.
    if (target_ && target_->dispatchMessage(this, fxsel(SEL_LEFTBUTTONPRESS, message_), data)) return 1;
    // A press toggles: an open pane is closed through the parent, a closed one is posted by the
    // title itself.
    if (paneShown()) {
        if (FXWindow* parent = getParent()) parent->dispatchMessage(this, fxsel(SEL_COMMAND, ID_UNPOST), title_data(1));
    } else {
        dispatchMessage(this, fxsel(SEL_COMMAND, ID_POST), nullptr);
    }
    return 1;
}

long FXMenuTitle::onLeftBtnRelease(FXObject*, FXSelector, void* data) {
    if (!isEnabled()) return 0;
    const auto* event = static_cast<const FXEvent*>(data);
    const bool handled = target_ && target_->dispatchMessage(this, fxsel(SEL_LEFTBUTTONRELEASE, message_), data);
    // Only a release after the pointer has moved closes the menu, as after a drag. A plain click
    // leaves the pane open. The event pointer serves as the non-null data.
    if (!handled && event && event->moved)
        if (FXWindow* parent = getParent()) parent->dispatchMessage(this, fxsel(SEL_COMMAND, ID_UNPOST), data);
    return 1;
}

// The target comes first, under its own message id but with the same event type. The open pane
// then gets the original selector.
bool FXMenuTitle::offerKey(FXSelector selector, void* data) {
    if (target_ && target_->dispatchMessage(this, fxsel(fxseltype(selector), message_), data)) return true;
    return paneShown() && pane_->dispatchMessage(pane_, selector, data);
}

// Lets a key typed while the title holds the keyboard and no pane is open act as a hot key of the
// shell. It answers 0 if there is no shell, table or event.
long FXMenuTitle::keyToShell(FXSelector selector, void* data, bool needs_text) {
    if (paneShown() || !grabbedKeyboard()) return 0;
    FXWindow* shell = getShell();
    FXAccelTable* table = shell ? shell->getAccelTable() : nullptr;
    const auto* event = static_cast<const FXEvent*>(data);
    if (!table || !event) return 0;
    // Works on a copy, so the changed code and state do not reach other handlers of the caller's
    // event.
    FXEvent offered = *event;
    // On a press the key must yield a character above space: "f" qualifies, a space (0x20) does
    // not. A release passes needs_text as false and skips this test.
    const bool letter = !needs_text || (!offered.text.isEmpty() && offered.text.charAt(0) > 0x20);
    // A plain "f" is offered as Alt+F, with the flag bit taken off its code. With Control held the
    // event goes to the table unchanged.
    if (!(offered.state & FX_STATE_CONTROL) && letter) {
        offered.code &= ~kTitleKeysymFlag;
        offered.state |= FX_STATE_ALT;
    }
    return table->dispatchMessage(this, selector, &offered) ? 1 : 0;
}

long FXMenuTitle::onKeyPress(FXObject*, FXSelector selector, void* data) {
    // A disabled title offers the key to nobody but still handles the arrows below, so the
    // keyboard can move on past it.
    if (isEnabled() && offerKey(selector, data)) return 1;
    FXWindow* parent = getParent();
    switch (title_key(data)) {
        case FX_KEYSYM_RIGHT:
        case FX_KEYSYM_KP_RIGHT:
        case FX_KEYSYM_LEFT:
        case FX_KEYSYM_KP_LEFT: {
            if (!parent) return 1;
            const uint32_t code = title_key(data);
            const bool next = code == FX_KEYSYM_RIGHT || code == FX_KEYSYM_KP_RIGHT;
            parent->dispatchMessage(this, fxsel(next ? SEL_FOCUS_NEXT : SEL_FOCUS_PREV, 0), data);
            // Asked for again after the move, as another title may be active now. If that title's
            // pane is open, the message moves into its entries; if not, onFocusNext answers 0.
            if (FXWindow* active = parent->activeChild())
                active->dispatchMessage(this, fxsel(SEL_FOCUS_NEXT, 0), nullptr);
            return 1;
        }
        default:
            return keyToShell(selector, data, true);
    }
}

long FXMenuTitle::onKeyRelease(FXObject*, FXSelector selector, void* data) {
    if (isEnabled()) {
        if (offerKey(selector, data)) return 1;
        FXWindow* parent = getParent();
        switch (title_key(data)) {
            case FX_KEYSYM_RETURN:
            case FX_KEYSYM_KP_ENTER:
            case FX_KEYSYM_UP:
            case FX_KEYSYM_DOWN:
            case FX_KEYSYM_KP_UP:
            case FX_KEYSYM_KP_DOWN:
                // Posting must come first, because onFocusNext does nothing while the pane is
                // closed.
                dispatchMessage(this, fxsel(SEL_COMMAND, ID_POST), nullptr);
                dispatchMessage(this, fxsel(SEL_FOCUS_NEXT, 0), nullptr);
                return 1;
            case FX_KEYSYM_LEFT:
            case FX_KEYSYM_RIGHT:
            case FX_KEYSYM_KP_LEFT:
            case FX_KEYSYM_KP_RIGHT:
                // The move along the bar was already made on the press, so the release is only
                // used up.
                return 1;
            case FX_KEYSYM_ESCAPE:
                // Escape sends null data and F10 sends 1. In onCmdUnpost null closes just the
                // pane, while 1 also ends the highlight and the keyboard grab.
                if (parent) parent->dispatchMessage(this, fxsel(SEL_COMMAND, ID_UNPOST), nullptr);
                return 1;
            case FX_KEYSYM_F10:
                if (parent) parent->dispatchMessage(this, fxsel(SEL_COMMAND, ID_UNPOST), title_data(1));
                return 1;
            default:
                break;
        }
    }
    return keyToShell(selector, data, false);
}

// Opens the pane and steps into its entries. A disabled title still uses up the key.
long FXMenuTitle::onHotKeyPress(FXObject*, FXSelector, void*) {
    if (!isEnabled()) return 1;
    dispatchMessage(this, fxsel(SEL_COMMAND, ID_POST), nullptr);
    dispatchMessage(this, fxsel(SEL_FOCUS_NEXT, 0), nullptr);
    return 1;
}

long FXMenuTitle::onHotKeyRelease(FXObject*, FXSelector, void*) { return 0; }

// Data 1 only asks whether the entry is a title.
long FXMenuTitle::onCmdPost(FXObject*, FXSelector, void* data) {
    if (data) return 1;
    if (pane_ && !pane_->shown()) {
        FXPoint origin{0, 0};
        localToRoot(origin);
        // The pane starts on the title's last row: a title at root y 20 with height 22 opens it at
        // 20 + 22 - 1 = 41.
        pane_->popup(getParent(), origin.x, origin.y + height_ - 1, 0, 0);
        // Clears a highlight that the pane may still carry from the last time it was open.
        deactivatePaneEntry(this);
        if (FXWindow* parent = getParent()) parent->dispatchMessage(this, fxsel(SEL_COMMAND, ID_POST), title_data(1));
    }
    // Reached without a pane as well, so such a title is still highlighted and takes the keyboard.
    flags_ |= FLAG_ACTIVE;
    if (!grabbedKeyboard()) grabKeyboard();
    invalidateWhole();
    return 1;
}

// Data 0 closes only the pane and keeps the title highlighted; the answer
// says whether a pane was open and the title stays.
long FXMenuTitle::onCmdUnpost(FXObject*, FXSelector, void* data) {
    if (paneShown()) {
        deactivatePaneEntry(this);
        pane_->popdown();
        invalidateWhole();
        // Returns before the grab is released, so the title goes on receiving keys after its pane
        // has closed.
        if (!data) return 1;
    }
    flags_ &= ~FLAG_ACTIVE;
    if (grabbedKeyboard()) ungrabKeyboard();
    invalidateWhole();
    return 0;
}

// Highlights the title without opening the pane, and takes the keyboard only when data is
// non-zero. The answer is 0 if it was already active.
long FXMenuTitle::onActivate(FXObject*, FXSelector, void* data) {
    if (isActive()) return 0;
    flags_ |= FLAG_ACTIVE;
    if (data && !grabbedKeyboard()) grabKeyboard();
    invalidateWhole();
    return 1;
}

// Drops the highlight and the keyboard grab but does not close an open pane; onCmdUnpost does
// that.
long FXMenuTitle::onDeactivate(FXObject*, FXSelector, void*) {
    if (!isActive()) return 0;
    flags_ &= ~FLAG_ACTIVE;
    if (grabbedKeyboard()) ungrabKeyboard();
    invalidateWhole();
    return 1;
}

// Hands the focus step to the open pane after clearing its active entry, and passes on the pane's
// answer. With no open pane it answers 0.
long FXMenuTitle::onFocusNext(FXObject*, FXSelector, void*) {
    if (!paneShown()) return 0;
    deactivatePaneEntry(this);
    return pane_->dispatchMessage(this, fxsel(SEL_FOCUS_NEXT, 0), nullptr);
}
