// The tree's keyboard, mouse, timers, tooltip and help queries, and the
// notifications it passes on to its target.
#include <algorithm>

#include "select_keys.h"
#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "widgets/label.h"
#include "widgets/scrollbar.h"
#include "widgets/tree_list.h"

namespace {

// The tree's own bits of the window flags (FLAG_PRESSED is the controls').
constexpr uint32_t kTreeTryDrag = 0x20000;    // a drag may begin
// Set in onMotion once SEL_BEGINDRAG is accepted. While it is set, motion, auto-scroll and
// modifier keys all turn into SEL_DRAGGED.
constexpr uint32_t kTreeDragging = 0x40000;
constexpr uint32_t kTreeScrolling = 0x100000;  // scrolling with the right button

// Chooses how the space key selects: extended mode has its own rule, single and multiple both
// toggle, and any other mode counts as browsing.
selectkeys::Mode tree_key_mode(uint32_t mode) {
    if (mode == TREELIST_EXTENDEDSELECT) return selectkeys::Mode::kExtended;
    if (mode == TREELIST_SINGLESELECT || mode == TREELIST_MULTIPLESELECT) return selectkeys::Mode::kToggle;
    return selectkeys::Mode::kBrowse;
}

}  // namespace

// Forwarders.

long FXTreeList::onSelected(FXObject*, FXSelector, void* data) { return forward(SEL_SELECTED, data) ? 1 : 0; }
// These forwarders boil the target's answer down to 1 for taken and 0 for not taken, so that
// sendSelf hands the same answer back to its caller.
long FXTreeList::onDeselected(FXObject*, FXSelector, void* data) { return forward(SEL_DESELECTED, data) ? 1 : 0; }
long FXTreeList::onOpened(FXObject*, FXSelector, void* data) { return forward(SEL_OPENED, data) ? 1 : 0; }
long FXTreeList::onClosed(FXObject*, FXSelector, void* data) { return forward(SEL_CLOSED, data) ? 1 : 0; }
long FXTreeList::onCollapsed(FXObject*, FXSelector, void* data) { return forward(SEL_COLLAPSED, data) ? 1 : 0; }
long FXTreeList::onClicked(FXObject*, FXSelector, void* data) { return forward(SEL_CLICKED, data) ? 1 : 0; }
long FXTreeList::onCommand(FXObject*, FXSelector, void* data) { return forward(SEL_COMMAND, data) ? 1 : 0; }

// Answers 1 whatever the target said, unlike the forwarders above.
long FXTreeList::onChanged(FXObject*, FXSelector, void* data) {
    forward(SEL_CHANGED, data);
    return 1;
}

// The item's expanded bit is set here, before the target hears of it, so the target already finds
// the item open.
long FXTreeList::onExpanded(FXObject*, FXSelector, void* data) {
    auto* item = static_cast<FXTreeItem*>(data);
    if (item) {
        item->setExpanded(true);
        // With everything shown the expanded bit changes no row, so nothing needs measuring again.
        // Otherwise children push the later rows down and call for a recalc, while a childless
        // item needs just its own row and box redrawn.
        if (!allShown()) {
            if (item->first_)
                recalc();
            else
                updateItem(item, true);
        }
    }
    return forward(SEL_EXPANDED, data) ? 1 : 0;
}

// Unless the target takes them, a double click toggles the item and a
// triple click opens its whole subtree.
long FXTreeList::onDoubleClicked(FXObject*, FXSelector, void* data) {
    // The target is asked first, and a nonzero answer cancels the toggle below.
    if (forward(SEL_DOUBLECLICKED, data)) return 1;
    if (auto* item = static_cast<FXTreeItem*>(data)) {
        if (isItemExpanded(item))
            collapseTree(item, true);
        else
            expandTree(item, true);
    }
    // 0 still means that the target did not take the message, even though the item may just have
    // been toggled.
    return 0;
}

// Follows the same order as the double click: the target first, then the built-in action, which a
// null item skips.
long FXTreeList::onTripleClicked(FXObject*, FXSelector, void* data) {
    if (forward(SEL_TRIPLECLICKED, data)) return 1;
    if (auto* item = static_cast<FXTreeItem*>(data)) expandAll(item, true);
    return 0;
}

// Tooltip and help.

long FXTreeList::onQueryTip(FXObject* sender, FXSelector, void*) {
    // FLAG_TIP is set by onTipTimer after the pointer has rested, and is cleared again by motion,
    // a button press or a key. Without it no tip is given.
    if (!(flags_ & FLAG_TIP) || allShown() || !sender) return 0;
    int32_t x = 0, y = 0;
    uint32_t buttons = 0;
    if (!getCursorPosition(x, y, buttons)) return 0;
    FXTreeItem* item = getItemAt(x, y);
    if (!item) return 0;
    // The reply passes the address of this local string, which lives until dispatchMessage has
    // returned.
    FXWString text(item->getText());
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_SETSTRINGVALUE), &text);
    return 1;
}

long FXTreeList::onQueryHelp(FXObject* sender, FXSelector, void*) {
    if (help_text_.isEmpty() || !(flags_ & FLAG_HELP) || !sender) return 0;
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_SETSTRINGVALUE), &help_text_);
    return 1;
}

// The timer has fired, so its handle is dropped. onEnter starts a new timer just when tip_timer_
// is null.
long FXTreeList::onTipTimer(FXObject*, FXSelector, void*) {
    flags_ |= FLAG_TIP;
    tip_timer_ = nullptr;
    return 1;
}

// Typing has paused long enough: the collected prefix is emptied, and the next typed key starts a
// new search instead of lengthening the old one.
long FXTreeList::onLookupTimer(FXObject*, FXSelector, void*) {
    lookup_text_.remove();
    lookup_timer_ = nullptr;
    return 1;
}

// Crossing and focus.

long FXTreeList::onEnter(FXObject* sender, FXSelector selector, void* data) {
    FXWindow::onEnter(sender, selector, data);
    if (!tip_timer_) tip_timer_ = getApp()->addTimeout(static_cast<int32_t>(getApp()->getMenuPause()), this, ID_TIPTIMER);
    // Forgetting the hovered item makes the next onMotion over an item count as a change.
    cursor_ = nullptr;
    return 1;
}

long FXTreeList::onLeave(FXObject* sender, FXSelector selector, void* data) {
    FXWindow::onLeave(sender, selector, data);
    // A timer left running would raise FLAG_TIP after the pointer has gone.
    if (tip_timer_) tip_timer_ = getApp()->removeTimeout(tip_timer_);
    cursor_ = nullptr;
    return 1;
}

bool FXTreeList::canFocus() const { return true; }
void FXTreeList::setFocus() { FXScrollArea::setFocus(); }
void FXTreeList::killFocus() { FXScrollArea::killFocus(); }

long FXTreeList::onFocusIn(FXObject* sender, FXSelector selector, void* data) {
    FXScrollArea::onFocusIn(sender, selector, data);
    // The item carries its own focus bit, which its draw turns into the stippled frame, so the bit
    // and the redraw go together.
    if (current_) {
        current_->setFocus(true);
        updateItem(current_);
    }
    return 1;
}

long FXTreeList::onFocusOut(FXObject* sender, FXSelector selector, void* data) {
    FXScrollArea::onFocusOut(sender, selector, data);
    if (current_) {
        current_->setFocus(false);
        updateItem(current_);
        // Without an anchor, a later shift selection does not stretch from where the user was
        // before the focus left.
        anchor_ = nullptr;
    }
    if (isEnabled()) {
        // The flags are copied first because the drag bits are cleared before they are tested
        // below, and ungrab may lead to onUngrabbed, which clears them too.
        const uint32_t before = flags_;
        ungrab();
        stopAutoScroll();
        flags_ &= ~(FLAG_PRESSED | kTreeTryDrag | kTreeDragging);
        // A drag cut short by losing focus still gets its SEL_ENDDRAG, so a target that saw the
        // drag begin also sees it end. The bits are already clear when the message goes out.
        if (((before & FLAG_PRESSED) || allShown()) && (before & kTreeDragging)) sendSelf(SEL_ENDDRAG, data);
    }
    return 1;
}

// Keyboard.

FXTreeItem* FXTreeList::itemAbove(FXTreeItem* p) const {
    // A first child goes up to its parent, and the very first item answers itself, so Up at the
    // top stays put. Otherwise the answer is the deepest last shown item under the previous
    // sibling: with A open over A1 and A2, and B after A, the item above B is A2.
    if (!p->prev_) return p->parent_ ? p->parent_ : p;
    FXTreeItem* above = p->prev_;
    while (above->first_ && (above->isExpanded() || allShown())) above = above->last_;
    return above;
}

// Goes into shown children first, then to the next sibling, then to the nearest ancestor's next
// sibling. With A open over A1 and A2, and B after A, the item below A2 is B. After the last shown
// item the answer is null, which navigateTo takes as no move.
FXTreeItem* FXTreeList::itemBelow(FXTreeItem* p) const {
    if (p->first_ && (p->isExpanded() || allShown())) return p->first_;
    for (FXTreeItem* up = p; up; up = up->parent_)
        if (up->next_) return up->next_;
    return nullptr;
}

// Lets keyboard moves report like a mouse click. SEL_CLICKED goes out even with no current item,
// while SEL_COMMAND needs an enabled one. current_ is read again for the second message, as the
// first handler may have changed it.
void FXTreeList::clickedAndCommand() {
    sendSelf(SEL_CLICKED, current_);
    if (current_ && current_->isEnabled()) sendSelf(SEL_COMMAND, current_);
}

// Common end of the arrow, Home and End keys. A null item leaves the current item and the
// selection alone, but the click messages are still sent. A move also drops the typed prefix, so
// the next search starts fresh.
void FXTreeList::navigateTo(FXTreeItem* p, uint32_t state) {
    lookup_text_.remove();
    if (p) {
        setCurrentItem(p, true);
        makeItemVisible(p);
        // The selection follows the move here just in extended mode, where the key state and the
        // anchor decide what becomes selected.
        if (selectMode() == TREELIST_EXTENDEDSELECT && p->isEnabled())
            selectkeys::SelectOnMove(*this, p, anchor_, anchor_ != nullptr, state);
    }
    clickedAndCommand();
}

long FXTreeList::onKeyPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    flags_ &= ~FLAG_TIP;
    if (!isEnabled()) return 0;
    // The target sees the key before the tree acts on it and can take it away entirely.
    if (forward(SEL_KEYPRESS, data)) return 1;
    if (!event) return 0;
    const uint32_t code = event->code;
    const uint32_t state = event->state;
    // With no current item yet, the first item stands in, so the first arrow key has somewhere to
    // start.
    FXTreeItem* p = current_ ? current_ : first_item_;
    // hasItems covers an item that claims children not yet added; it can be expanded although
    // first_ is null.
    const bool expandable = p && (p->first_ || p->hasItems());
    switch (code) {
        case FX_KEYSYM_HOME:
        case FX_KEYSYM_KP_HOME: navigateTo(first_item_, state); return 1;
        case FX_KEYSYM_END:
        case FX_KEYSYM_KP_END:
            // Finds the last shown row: from the last root, step to the last child for as long as
            // the children are shown. With B last and open over B1 and B2, End lands on B2; with B
            // closed it lands on B.
            p = last_item_;
            while (p) {
                if (p->first_ && (p->isExpanded() || allShown()))
                    p = p->last_;
                else if (p->next_)
                    p = p->next_;
                else
                    break;
            }
            navigateTo(p, state);
            return 1;
        case FX_KEYSYM_UP:
        case FX_KEYSYM_KP_UP: navigateTo(p ? itemAbove(p) : nullptr, state); return 1;
        case FX_KEYSYM_DOWN:
        case FX_KEYSYM_KP_DOWN: navigateTo(p ? itemBelow(p) : nullptr, state); return 1;
        case FX_KEYSYM_LEFT:
        case FX_KEYSYM_KP_LEFT:
            if (p) {
                // Left takes one step per press: close an open item and stay on it, else go to the
                // parent, else from a root to the previous root.
                if (expandable && p->isExpanded() && !allShown())
                    collapseTree(p, true);
                else if (p->parent_)
                    p = p->parent_;
                else if (p->prev_)
                    p = p->prev_;
            }
            navigateTo(p, state);
            return 1;
        case FX_KEYSYM_RIGHT:
        case FX_KEYSYM_KP_RIGHT:
            if (p) {
                // Right mirrors Left: open a closed item and stay, else enter the first child,
                // else go on to the next shown row. On the last row that is null, so nothing
                // moves.
                if (expandable && !p->isExpanded() && !allShown())
                    expandTree(p, true);
                else if (p->first_)
                    p = p->first_;
                else
                    p = itemBelow(p);
            }
            navigateTo(p, state);
            return 1;
        case FX_KEYSYM_PAGE_UP:
        case FX_KEYSYM_KP_PAGE_UP:
        case FX_KEYSYM_PAGE_DOWN:
        case FX_KEYSYM_KP_PAGE_DOWN: {
            // Paging scrolls the view and leaves the current item and the selection as they are.
            lookup_text_.remove();
            const int32_t page = hasBars() ? vertical_->getPage() : viewport_h_;
            const bool up = code == FX_KEYSYM_PAGE_UP || code == FX_KEYSYM_KP_PAGE_UP;
            // pos_y_ is the content's offset and falls as the view moves down. With a page of 200
            // at -300, page up asks for -100 and page down for -500.
            setPosition(pos_x_, up ? pos_y_ + page : pos_y_ - page);
            return 1;
        }
        case FX_KEYSYM_SPACE:
        case FX_KEYSYM_KP_SPACE:
            lookup_text_.remove();
            if (p && p->isEnabled())
                selectkeys::SelectOnSpace(*this, p, anchor_, anchor_ != nullptr, state, tree_key_mode(selectMode()));
            clickedAndCommand();
            return 1;
        case FX_KEYSYM_RETURN:
        case FX_KEYSYM_KP_ENTER:
            lookup_text_.remove();
            // Return acts as a double click through the tree's own map, so the target may take it
            // first and otherwise the item toggles.
            sendSelf(SEL_DOUBLECLICKED, current_);
            if (current_ && current_->isEnabled() && (isItemExpanded(current_) || current_->canExpand())) {
                sendSelf(SEL_COMMAND, current_);
                return 1;
            }
            return 0;
        case FX_KEYSYM_KP_ADD:
        case FX_KEYSYM_KP_SUBTRACT:
        case FX_KEYSYM_KP_MULTIPLY:
            // A double click toggles, so plus sends one just for a closed item and minus just for
            // an open one. Plus on an open item would otherwise close it. Multiply sends the
            // triple click that opens the whole subtree.
            if (current_) {
                if (code == FX_KEYSYM_KP_MULTIPLY)
                    sendSelf(SEL_TRIPLECLICKED, current_);
                else if ((code == FX_KEYSYM_KP_ADD) != isItemExpanded(current_))
                    sendSelf(SEL_DOUBLECLICKED, current_);
            }
            return 1;
        default: break;
    }
    // Pressing a modifier in mid-drag sends SEL_DRAGGED without any motion, so the target can
    // react to the new key state at once.
    if (selectkeys::IsModifier(code)) {
        if (flags_ & kTreeDragging) sendSelf(SEL_DRAGGED, data);
        return 1;
    }
    if (!selectkeys::IsTyped(*event)) return 0;
    // Typed characters gather in lookup_text_ until onLookupTimer empties it, so quick typing
    // narrows the search to a longer prefix.
    selectkeys::ExtendLookup(getApp(), this, ID_LOOKUPTIMER, lookup_text_, lookup_timer_, event->text);
    // The search starts at the current item and wraps round the end. With no match the current
    // item stays, yet the click messages below are still sent.
    if (FXTreeItem* hit = findItem(lookup_text_, current_, SEARCH_WRAP | SEARCH_PREFIX))
        selectkeys::SelectFound(*this, hit, selectMode() == TREELIST_EXTENDEDSELECT && hit->isEnabled());
    clickedAndCommand();
    return 1;
}

long FXTreeList::onKeyRelease(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!isEnabled()) return 0;
    if (forward(SEL_KEYRELEASE, data)) return 1;
    if (!event) return 0;
    // Return was acted on at the press; its release counts as taken when the current item is now
    // open.
    if (event->code == FX_KEYSYM_RETURN || event->code == FX_KEYSYM_KP_ENTER)
        return current_ && isItemExpanded(current_) ? 1 : 0;
    if (selectkeys::IsModifier(event->code) && (flags_ & kTreeDragging)) {
        sendSelf(SEL_DRAGGED, data);
        return 1;
    }
    return 0;
}

// Mouse.

long FXTreeList::onLeftBtnPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    flags_ &= ~FLAG_TIP;
    // Focus is asked for before the enabled check, so even a disabled tree passes this message on.
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    if (!isEnabled()) return 0;
    // The grab keeps motion and the release coming here when the pointer leaves the window.
    // FLAG_UPDATE stays off while the button is down; onLeftBtnRelease or onUngrabbed puts it
    // back.
    grab();
    flags_ &= ~FLAG_UPDATE;
    if (forward(SEL_LEFTBUTTONPRESS, data)) return 1;
    // With everything shown the press picks nothing: onMotion tracks the pointer and the release
    // does the choosing.
    if (allShown() || !event) return 1;
    FXTreeItem* item = getItemAt(event->win_x, event->win_y);
    if (!item) return 1;
    const int32_t part = hitItem(item, event->win_x, event->win_y);
    // Part 3 is the expand box. It toggles the item without making it current, and since
    // FLAG_PRESSED stays unset, the release sends no click.
    if (part == 3) {
        if (isItemExpanded(item))
            collapseTree(item, true);
        else
            expandTree(item, true);
        return 1;
    }
    flags_ |= FLAG_PRESSED;
    setCurrentItem(item, true);
    // Remembers whether the item was selected before the switch below acts. The release needs this
    // to tell an item this press has just selected, which stays, from one selected earlier, which
    // may be deselected.
    press_selected_ = item->isSelected();
    const bool enabled = item->isEnabled();
    switch (selectMode()) {
        case TREELIST_EXTENDEDSELECT:
            selectkeys::SelectOnPress(*this, item, enabled, item->isSelected(), anchor_, anchor_ != nullptr,
                                      anchor_ && anchor_->isEnabled(), event->state);
            break;
        case TREELIST_SINGLESELECT:
        case TREELIST_MULTIPLESELECT:
            if (enabled && !item->isSelected()) selectItem(item, true);
            break;
        default: break;
    }
    // A drag can start just from the icon (1) or the text (2) of a selected, draggable item. This
    // is tested after the switch, so an item selected by this very press qualifies.
    if ((part == 1 || part == 2) && item->isSelected() && item->isDraggable()) flags_ |= kTreeTryDrag;
    return 1;
}

long FXTreeList::onLeftBtnRelease(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    // Keeps the press and drag bits for the tests below, since ungrab and the clearing would lose
    // them.
    const uint32_t before = flags_;
    if (!isEnabled()) return 0;
    ungrab();
    stopAutoScroll();
    flags_ |= FLAG_UPDATE;
    flags_ &= ~(FLAG_PRESSED | kTreeTryDrag | kTreeDragging);
    if (forward(SEL_LEFTBUTTONRELEASE, data)) return 1;
    // No item was pressed, as after a press on empty space or on an expand box, so there is
    // nothing to click.
    if (!(before & FLAG_PRESSED) && !allShown()) return 1;
    // A finished drag returns before any selection change or click message.
    if (before & kTreeDragging) {
        sendSelf(SEL_ENDDRAG, data);
        return 1;
    }
    if (current_ && current_->isEnabled()) {
        const uint32_t state = event ? event->state : 0;
        switch (selectMode()) {
            case TREELIST_EXTENDEDSELECT:
                if (state & FX_STATE_CONTROL) {
                    // A control click on an item that was already selected takes it out; one that
                    // the press has just selected stays.
                    if (press_selected_) deselectItem(current_, true);
                } else if (!(state & FX_STATE_SHIFT) && press_selected_) {
                    // A plain click on an already selected item narrows the selection to it.
                    // Because this waits for the release, a drag begun in between skips it and
                    // keeps the whole selection.
                    killSelection(true);
                    selectItem(current_, true);
                    if (!isItemVisible(current_)) makeItemVisible(current_);
                }
                break;
            case TREELIST_SINGLESELECT:
            case TREELIST_MULTIPLESELECT:
                if (press_selected_) deselectItem(current_, true);
                break;
            default: break;
        }
    }
    // Later shift selections stretch from the item released on.
    setAnchorItem(current_);
    const int32_t clicks = event ? event->click_count : 1;
    if (clicks == 1)
        sendSelf(SEL_CLICKED, current_);
    else if (clicks == 2)
        sendSelf(SEL_DOUBLECLICKED, current_);
    if (current_ && current_->isEnabled()) sendSelf(SEL_COMMAND, current_);
    return 1;
}

long FXTreeList::onRightBtnPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    flags_ &= ~FLAG_TIP;
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    if (!isEnabled()) return 0;
    grab();
    flags_ &= ~FLAG_UPDATE;
    if (forward(SEL_RIGHTBUTTONPRESS, data)) return 1;
    if (!event) return 1;
    flags_ |= kTreeScrolling;
    // Stores the pointer's distance from the content origin, so onMotion gets the new position by
    // one subtraction. Pressing at y 120 with pos_y_ -40 stores 160; moving to y 100 then gives
    // -60, and the content follows the pointer by 20.
    grab_x_ = event->win_x - pos_x_;
    grab_y_ = event->win_y - pos_y_;
    return 1;
}

long FXTreeList::onRightBtnRelease(FXObject*, FXSelector, void* data) {
    if (!isEnabled()) return 0;
    ungrab();
    flags_ &= ~kTreeScrolling;
    flags_ |= FLAG_UPDATE;
    forward(SEL_RIGHTBUTTONRELEASE, data);
    return 1;
}

// The grab was lost, so each button mode is dropped at once. Without this the tree would go on
// scrolling or dragging with no button held.
long FXTreeList::onUngrabbed(FXObject* sender, FXSelector selector, void* data) {
    FXScrollArea::onForwardTrue(sender, selector, data);
    flags_ &= ~(FLAG_PRESSED | 0x8000 | kTreeTryDrag | kTreeDragging | kTreeScrolling);
    flags_ |= FLAG_UPDATE;
    stopAutoScroll();
    return 1;
}

// The item under a moving pointer (or an auto-scrolled one) becomes
// current, and in extended mode the selection follows it.
void FXTreeList::trackPointer(FXTreeItem* item) {
    // Staying on the same item does nothing, so small movements within a row cause no repeated
    // messages.
    if (!item || item == current_) return;
    setCurrentItem(item, true);
    if (selectMode() == TREELIST_EXTENDEDSELECT) {
        // Once the pointer has moved to another item, the release must not deselect that item on
        // account of the first one's earlier state.
        press_selected_ = false;
        extendSelection(item, true);
    }
}

// The modes are tried in a fixed order: right-button scrolling, a running drag, a drag about to
// begin, tracking with the button down, and last plain hovering. Each earlier mode returns, so
// hovering is reached with none of them active.
long FXTreeList::onMotion(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    FXTreeItem* old_cursor = cursor_;
    const uint32_t before = flags_;
    flags_ &= ~FLAG_TIP;
    if (tip_timer_) tip_timer_ = getApp()->removeTimeout(tip_timer_);
    if (!event) return 0;
    if (flags_ & kTreeScrolling) {
        setPosition(event->win_x - grab_x_, event->win_y - grab_y_);
        return 1;
    }
    if (flags_ & kTreeDragging) {
        // When auto-scrolling takes over near the edge, onAutoScroll sends SEL_DRAGGED instead.
        if (!startAutoScroll(event->win_x, event->win_y, true)) sendSelf(SEL_DRAGGED, data);
        return 1;
    }
    if ((flags_ & kTreeTryDrag) && event->moved) {
        // Cleared before asking, so a refused drag is not offered again at the next movement of
        // the same press.
        flags_ &= ~kTreeTryDrag;
        if (sendSelf(SEL_BEGINDRAG, data)) flags_ |= kTreeDragging;
        return 1;
    }
    if ((flags_ & FLAG_PRESSED) || allShown()) {
        if (!startAutoScroll(event->win_x, event->win_y, false)) trackPointer(getItemAt(event->win_x, event->win_y));
        return 1;
    }
    // Each hovering movement starts the pause anew, so the tip waits until the pointer rests.
    tip_timer_ = getApp()->addTimeout(static_cast<int32_t>(getApp()->getMenuPause()), this, ID_TIPTIMER);
    cursor_ = getItemAt(event->win_x, event->win_y);
    // Answers 1 when another item is under the pointer or a tip was due, the two cases in which
    // the old tip no longer fits.
    return cursor_ != old_cursor || (before & FLAG_TIP) ? 1 : 0;
}

long FXTreeList::onAutoScroll(FXObject* sender, FXSelector selector, void* data) {
    // The base class scrolls first, so the item looked up below is the one now under the pointer.
    FXScrollArea::onAutoScroll(sender, selector, data);
    if (flags_ & kTreeDragging) {
        sendSelf(SEL_DRAGGED, data);
        return 1;
    }
    if (!(flags_ & FLAG_PRESSED) && !allShown()) return 0;
    int32_t x = 0, y = 0;
    uint32_t buttons = 0;
    getCursorPosition(x, y, buttons);
    // A pointer outside the view counts as on its nearest edge: y 250 in a view 200 high becomes
    // 199. The inner max keeps the upper bound at 0 or more for an empty view, as std::clamp needs
    // bounds in order.
    x = std::clamp(x, 0, std::max(viewport_w_ - 1, 0));
    y = std::clamp(y, 0, std::max(viewport_h_ - 1, 0));
    trackPointer(getItemAt(x, y));
    return 1;
}
