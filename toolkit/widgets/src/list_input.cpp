// The list's keyboard, mouse, timers, tooltip and help queries, and the
// messages it passes on to its target.
#include <algorithm>

#include "select_keys.h"
#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "widgets/label.h"
#include "widgets/list.h"
#include "widgets/scrollbar.h"

namespace {

// The list's own bits of the window flags (FLAG_PRESSED is the controls').
constexpr uint32_t kListTryDrag = 0x20000;    // a drag may begin
// Set when SEL_BEGINDRAG was answered with nonzero, and cleared by the release or by losing the
// grab.
constexpr uint32_t kListDragging = 0x40000;
constexpr uint32_t kListScrolling = 0x100000;  // scrolling with the right button

// Single and multiple selection both toggle; any mode not named here is treated as browse.
selectkeys::Mode list_key_mode(uint32_t mode) {
    if (mode == LIST_EXTENDEDSELECT) return selectkeys::Mode::kExtended;
    if (mode == LIST_SINGLESELECT || mode == LIST_MULTIPLESELECT) return selectkeys::Mode::kToggle;
    return selectkeys::Mode::kBrowse;
}

// The index travels in the pointer value itself, and onCmdSetValue reverses the casts. Nothing may
// dereference it.
void* index_data(int32_t index) { return reinterpret_cast<void*>(static_cast<intptr_t>(index)); }

}  // namespace

// Forwarders and value commands.

long FXList::onClicked(FXObject*, FXSelector, void* data) { return forward(SEL_CLICKED, data) ? 1 : 0; }
long FXList::onDoubleClicked(FXObject*, FXSelector, void* data) { return forward(SEL_DOUBLECLICKED, data) ? 1 : 0; }
long FXList::onTripleClicked(FXObject*, FXSelector, void* data) { return forward(SEL_TRIPLECLICKED, data) ? 1 : 0; }
long FXList::onCommand(FXObject*, FXSelector, void* data) { return forward(SEL_COMMAND, data) ? 1 : 0; }

// Reports the change as handled whether or not the target took it, unlike the click forwarders.
long FXList::onChanged(FXObject*, FXSelector, void* data) {
    forward(SEL_CHANGED, data);
    return 1;
}

long FXList::onCmdSetValue(FXObject*, FXSelector, void* data) {
    const int32_t index = static_cast<int32_t>(reinterpret_cast<intptr_t>(data));
    setCurrentItem(index);
    return 1;
}

// Here data points to the number, while onCmdSetValue finds it in the pointer value.
long FXList::onCmdSetIntValue(FXObject*, FXSelector, void* data) {
    if (data) setCurrentItem(*static_cast<const int32_t*>(data));
    return 1;
}

long FXList::onCmdGetIntValue(FXObject*, FXSelector, void* data) {
    if (data) *static_cast<int32_t*>(data) = current_;
    return 1;
}

// Tooltip and help.

long FXList::onQueryTip(FXObject* sender, FXSelector, void*) {
    // FLAG_TIP is set by onTipTimer once the pointer has rested, and cursor_ by onMotion. The
    // range check matters because cursor_ is an index kept from an earlier event.
    if (!(flags_ & FLAG_TIP) || (options_ & LIST_AUTOSELECT) || cursor_ < 0 || cursor_ >= getNumItems() || !sender)
        return 0;
    FXWString text(items_[cursor_]->getText());
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_SETSTRINGVALUE), &text);
    return 1;
}

long FXList::onQueryHelp(FXObject* sender, FXSelector, void*) {
    if (help_text_.isEmpty() || !(flags_ & FLAG_HELP) || !sender) return 0;
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_SETSTRINGVALUE), &help_text_);
    return 1;
}

long FXList::onTipTimer(FXObject*, FXSelector, void*) {
    flags_ |= FLAG_TIP;
    // The timer has fired, so its handle is dropped; otherwise onLeave or the destructor would try
    // to remove it again.
    tip_timer_ = nullptr;
    return 1;
}

long FXList::onLookupTimer(FXObject*, FXSelector, void*) {
    // Characters typed before this point extend one prefix; the next one starts a new look-up.
    lookup_text_.remove();
    lookup_timer_ = nullptr;
    return 1;
}

// Crossing and focus.

long FXList::onEnter(FXObject* sender, FXSelector selector, void* data) {
    FXWindow::onEnter(sender, selector, data);
    // Entering again with a timer still pending must not start a second one, whose predecessor's
    // handle would be lost.
    if (!tip_timer_) tip_timer_ = getApp()->addTimeout(static_cast<int32_t>(getApp()->getMenuPause()), this, ID_TIPTIMER);
    cursor_ = -1;
    return 1;
}

long FXList::onLeave(FXObject* sender, FXSelector selector, void* data) {
    FXWindow::onLeave(sender, selector, data);
    if (tip_timer_) tip_timer_ = getApp()->removeTimeout(tip_timer_);
    cursor_ = -1;
    return 1;
}

bool FXList::canFocus() const { return true; }

void FXList::setFocus() {
    FXScrollArea::setFocus();
    setDefault(1);
}

void FXList::killFocus() {
    FXScrollArea::killFocus();
    setDefault(2);
}

long FXList::onFocusIn(FXObject* sender, FXSelector selector, void* data) {
    FXScrollArea::onFocusIn(sender, selector, data);
    if (current_ >= 0 && current_ < getNumItems()) {
        // The mark is kept in the item, so current_ needs repainting when the focus comes or goes.
        items_[current_]->setFocus(true);
        updateItem(current_);
    }
    return 1;
}

long FXList::onFocusOut(FXObject* sender, FXSelector selector, void* data) {
    FXScrollArea::onFocusOut(sender, selector, data);
    if (current_ >= 0 && current_ < getNumItems()) {
        items_[current_]->setFocus(false);
        updateItem(current_);
    }
    // Without an anchor, a later key press passes the selection helpers false for having one.
    anchor_ = -1;
    return 1;
}

// Keyboard.

long FXList::onKeyPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    // Any key takes the tip away, even one the list does not use.
    flags_ &= ~FLAG_TIP;
    if (!isEnabled()) return 0;
    // The target sees the key first, and a nonzero answer ends the handling here.
    if (forward(SEL_KEYPRESS, data)) return 1;
    if (!event) return 0;
    const uint32_t code = event->code;
    // Reads current_ when it is called, since the target may have changed it in answer to an
    // earlier message.
    const auto command_current = [&] {
        if (validEnabled(current_)) sendSelf(SEL_COMMAND, index_data(current_));
    };
    switch (code) {
        case FX_KEYSYM_HOME:
        case FX_KEYSYM_KP_HOME:
        case FX_KEYSYM_UP:
        case FX_KEYSYM_KP_UP:
        case FX_KEYSYM_DOWN:
        case FX_KEYSYM_KP_DOWN:
        case FX_KEYSYM_END:
        case FX_KEYSYM_KP_END: {
            lookup_text_.remove();
            // End is the starting case and the others override it. Up from item 0 gives -1 and
            // Down from the last gives the count, and the range check below turns both away. With
            // no current item, Down gives 0.
            int32_t index = getNumItems() - 1;
            if (code == FX_KEYSYM_HOME || code == FX_KEYSYM_KP_HOME) index = 0;
            if (code == FX_KEYSYM_UP || code == FX_KEYSYM_KP_UP) index = current_ - 1;
            if (code == FX_KEYSYM_DOWN || code == FX_KEYSYM_KP_DOWN) index = current_ + 1;
            if (index >= 0 && index < getNumItems()) {
                setCurrentItem(index, true);
                makeItemVisible(index);
                // Checked again because setCurrentItem notifies the target, which may have removed
                // or disabled items.
                if (validEnabled(index) && selectMode() == LIST_EXTENDEDSELECT)
                    selectkeys::SelectOnMove(*this, index, anchor_, anchor_ >= 0, event->state);
            }
            command_current();
            return 1;
        }
        case FX_KEYSYM_PAGE_UP:
        case FX_KEYSYM_KP_PAGE_UP:
        case FX_KEYSYM_PAGE_DOWN:
        case FX_KEYSYM_KP_PAGE_DOWN: {
            lookup_text_.remove();
            const int32_t page = hasBars() ? vertical_->getPage() : viewport_h_;
            const bool up = code == FX_KEYSYM_PAGE_UP || code == FX_KEYSYM_KP_PAGE_UP;
            // Scrolling down makes pos_y_ smaller, so a page up adds to it. The current item stays
            // where it is.
            setPosition(pos_x_, up ? pos_y_ + page : pos_y_ - page);
            return 1;
        }
        case FX_KEYSYM_SPACE:
        case FX_KEYSYM_KP_SPACE:
            lookup_text_.remove();
            // The selection changes before the click and command messages go out, so the target
            // sees the new state.
            if (validEnabled(current_))
                selectkeys::SelectOnSpace(*this, current_, anchor_, anchor_ >= 0, event->state,
                                          list_key_mode(selectMode()));
            sendSelf(SEL_CLICKED, index_data(current_));
            command_current();
            return 1;
        case FX_KEYSYM_RETURN:
        case FX_KEYSYM_KP_ENTER:
            // Return sends the same messages as Space but leaves the selection alone.
            lookup_text_.remove();
            sendSelf(SEL_CLICKED, index_data(current_));
            command_current();
            return 1;
        case FX_KEYSYM_MENU:
            return dispatchMessage(this, fxsel(SEL_COMMAND, ID_CONTEXTMENU), index_data(current_)) ? 1 : 0;
        default: break;
    }
    if (selectkeys::IsModifier(code)) {
        // Pressing or releasing a modifier during a drag reports it again, so whoever handles the
        // drag can react without the pointer moving.
        if (flags_ & kListDragging) sendSelf(SEL_DRAGGED, data);
        return 1;
    }
    if (!selectkeys::IsTyped(*event)) return 0;
    selectkeys::ExtendLookup(getApp(), this, ID_LOOKUPTIMER, lookup_text_, lookup_timer_, event->text);
    // Starts at the current item, which therefore stays current while it still matches the longer
    // prefix, and wraps to reach the items before it.
    const int32_t hit = findItem(lookup_text_, current_, SEARCH_WRAP | SEARCH_PREFIX);
    if (hit >= 0) selectkeys::SelectFound(*this, hit, selectMode() == LIST_EXTENDEDSELECT && validEnabled(hit));
    command_current();
    return 0;
}

long FXList::onKeyRelease(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!isEnabled()) return 0;
    if (forward(SEL_KEYRELEASE, data)) return 1;
    if (event && selectkeys::IsModifier(event->code) && (flags_ & kListDragging)) {
        sendSelf(SEL_DRAGGED, data);
        return 1;
    }
    return 0;
}

// Mouse.

void FXList::pressInExtended(int32_t index, uint32_t state) {
    // Reads items_[index] directly, so the caller must have checked the index.
    selectkeys::SelectOnPress(*this, index, items_[index]->isEnabled(), items_[index]->isSelected(), anchor_,
                              anchor_ >= 0, validEnabled(anchor_), state);
}

long FXList::onLeftBtnPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    flags_ &= ~FLAG_TIP;
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    if (!isEnabled()) return 0;
    // With the grab, the release comes here even if the pointer has left the list by then.
    grab();
    flags_ &= ~FLAG_UPDATE;
    if (forward(SEL_LEFTBUTTONPRESS, data)) return 1;
    // In auto-select mode the press picks nothing; onMotion tracks the pointer and the release
    // finishes the choice.
    if ((options_ & LIST_AUTOSELECT) || !event) return 1;
    const int32_t index = getItemAt(event->win_x, event->win_y);
    if (index < 0) return 1;
    // Taken before setCurrentItem, which can let the target change the list or scroll it.
    const int32_t part = hitItem(index, event->win_x, event->win_y);
    setCurrentItem(index, true);
    if (index >= getNumItems()) return 1;  // the target changed the list
    // Remembers the state before this press alters it. The release uses it to tell a click that
    // has just selected the item from one on an item selected earlier.
    press_selected_ = items_[index]->isSelected();
    switch (selectMode()) {
        case LIST_SINGLESELECT:
        case LIST_MULTIPLESELECT:
            if (items_[index]->isEnabled() && !items_[index]->isSelected()) selectItem(index, true);
            break;
        case LIST_EXTENDEDSELECT: pressInExtended(index, event->state); break;
        default: break;
    }
    if (part != 0 && index < getNumItems() && items_[index]->isSelected() && items_[index]->isDraggable())
        flags_ |= kListTryDrag;
    // Not reached for a press below the last row, so its release sends no click.
    flags_ |= FLAG_PRESSED;
    return 1;
}

long FXList::onLeftBtnRelease(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    // The flags are cleared before they are needed, so the decisions below use this copy.
    const uint32_t before = flags_;
    if (!isEnabled()) return 0;
    ungrab();
    stopAutoScroll();
    flags_ |= FLAG_UPDATE;
    flags_ &= ~(FLAG_PRESSED | kListTryDrag | kListDragging);
    if (forward(SEL_LEFTBUTTONRELEASE, data)) return 1;
    if (!(before & FLAG_PRESSED) && !(options_ & LIST_AUTOSELECT)) return 1;
    // A finished drag ends here and does not count as a click, so the selection stays as it was.
    if (before & kListDragging) {
        sendSelf(SEL_ENDDRAG, data);
        return 1;
    }
    if (validEnabled(current_)) {
        const uint32_t state = event ? event->state : 0;
        switch (selectMode()) {
            case LIST_SINGLESELECT:
            case LIST_MULTIPLESELECT:
                // Completes the toggle: an item the press selected stays selected, and one
                // selected before it is now deselected.
                if (press_selected_) deselectItem(current_, true);
                break;
            case LIST_EXTENDEDSELECT:
                if (state & FX_STATE_CONTROL) {
                    if (press_selected_) deselectItem(current_, true);
                } else if (!(state & FX_STATE_SHIFT) && press_selected_) {
                    // A plain click on one of several selected items narrows the selection on
                    // release rather than on press, so that all of them can still be dragged
                    // together.
                    killSelection(true);
                    selectItem(current_, true);
                }
                break;
            default: break;
        }
    }
    makeItemVisible(current_);
    setAnchorItem(current_);
    // A missing event counts as a single click. Four or more clicks send no click message, but the
    // command below still goes out.
    const int32_t clicks = event ? event->click_count : 1;
    if (clicks == 1)
        sendSelf(SEL_CLICKED, index_data(current_));
    else if (clicks == 2)
        sendSelf(SEL_DOUBLECLICKED, index_data(current_));
    else if (clicks == 3)
        sendSelf(SEL_TRIPLECLICKED, index_data(current_));
    if (validEnabled(current_)) sendSelf(SEL_COMMAND, index_data(current_));
    return 1;
}

long FXList::onRightBtnPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    flags_ &= ~FLAG_TIP;
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    if (!isEnabled()) return 0;
    grab();
    flags_ &= ~FLAG_UPDATE;
    if (forward(SEL_RIGHTBUTTONPRESS, data)) return 1;
    if (!event) return 1;
    const int32_t index = getItemAt(event->win_x, event->win_y);
    // A press below the rows clears the selection without telling the target. A press on a
    // selected item leaves the selection alone, so a context menu can act on all of it.
    if (index < 0)
        killSelection(false);
    else if (!items_[index]->isSelected())
        setCurrentItem(index, true);
    // A context menu that was handled takes the place of scrolling.
    if (dispatchMessage(this, fxsel(SEL_COMMAND, ID_CONTEXTMENU), index_data(index))) return 0;
    flags_ |= kListScrolling;
    // The distance between pointer and contents, which onMotion keeps constant. Pressed at 80 with
    // pos_y_ -50 it is 130; moving to 60 sets the position to -70, so the contents follow the
    // pointer.
    grab_x_ = event->win_x - pos_x_;
    grab_y_ = event->win_y - pos_y_;
    return 1;
}

long FXList::onRightBtnRelease(FXObject*, FXSelector, void* data) {
    if (!isEnabled()) return 0;
    ungrab();
    flags_ &= ~kListScrolling;
    flags_ |= FLAG_UPDATE;
    forward(SEL_RIGHTBUTTONRELEASE, data);
    return 1;
}

long FXList::onUngrabbed(FXObject* sender, FXSelector selector, void* data) {
    FXScrollArea::onForwardTrue(sender, selector, data);
    // The grab can be lost without a release. Left set, these flags would have onMotion go on
    // dragging, scrolling or selecting with no button held.
    flags_ &= ~(FLAG_PRESSED | 0x8000 | kListTryDrag | kListDragging | kListScrolling);
    flags_ |= FLAG_UPDATE;
    stopAutoScroll();
    return 1;
}

// The item under a moving pointer (or an auto-scrolled one) becomes
// current, and in extended mode the selection follows it.
void FXList::trackPointer(int32_t index) {
    // Past the last row the index is -1, and the current item stays as it is.
    if (index < 0 || index == current_) return;
    setCurrentItem(index, true);
    if (selectMode() == LIST_EXTENDEDSELECT) {
        // The release must not take the sweep for a click on a selected item and undo or narrow
        // the selection.
        press_selected_ = false;
        extendSelection(index, true);
    }
}

long FXList::onMotion(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    const int32_t old_cursor = cursor_;
    const uint32_t before = flags_;
    flags_ &= ~FLAG_TIP;
    // Each move ends the current wait, and a plain hover starts a new one below, so the tip
    // appears once the pointer rests.
    if (tip_timer_) tip_timer_ = getApp()->removeTimeout(tip_timer_);
    if (!event) return 0;
    if (flags_ & kListScrolling) {
        setPosition(event->win_x - grab_x_, event->win_y - grab_y_);
        return 1;
    }
    if (flags_ & kListDragging) {
        // While the contents scroll by themselves, onAutoScroll reports the drag instead.
        if (!startAutoScroll(event->win_x, event->win_y, true)) sendSelf(SEL_DRAGGED, data);
        return 1;
    }
    if ((flags_ & kListTryDrag) && event->moved) {
        // Cleared whatever the answer, so one press offers a drag once; if it is refused, later
        // moves go on to select.
        flags_ &= ~kListTryDrag;
        if (sendSelf(SEL_BEGINDRAG, data)) flags_ |= kListDragging;
        return 1;
    }
    const bool pressed = (flags_ & FLAG_PRESSED) != 0;
    if ((pressed || (options_ & LIST_AUTOSELECT)) && startAutoScroll(event->win_x, event->win_y, false)) return 1;
    if (pressed || (options_ & (LIST_AUTOSELECT | LIST_BROWSESELECT))) {
        trackPointer(getItemAt(event->win_x, event->win_y));
        return 1;
    }
    tip_timer_ = getApp()->addTimeout(static_cast<int32_t>(getApp()->getMenuPause()), this, ID_TIPTIMER);
    cursor_ = getItemAt(event->win_x, event->win_y);
    // Nonzero if the pointer came to another item or a tip was allowed before this move.
    return cursor_ != old_cursor || (before & FLAG_TIP) ? 1 : 0;
}

long FXList::onAutoScroll(FXObject* sender, FXSelector selector, void* data) {
    // The base scrolls first, so the item looked up below is the one now under the pointer.
    FXScrollArea::onAutoScroll(sender, selector, data);
    if (flags_ & kListDragging) {
        sendSelf(SEL_DRAGGED, data);
        return 1;
    }
    if (!(flags_ & FLAG_PRESSED) && !(options_ & LIST_AUTOSELECT)) return 0;
    int32_t x = 0, y = 0;
    uint32_t buttons = 0;
    // The message comes from a timer, so the pointer's place has to be asked for.
    getCursorPosition(x, y, buttons);
    x = std::clamp(x, 0, std::max(viewport_w_ - 1, 0));
    // A pointer outside the list counts as on its edge: at 130 with a viewport of 100 it becomes
    // 99, the lowest row in view. The inner max keeps the upper bound from falling below 0, which
    // std::clamp does not allow.
    y = std::clamp(y, 0, std::max(viewport_h_ - 1, 0));
    trackPointer(getItemAt(x, y));
    return 1;
}
