// The icon list's keyboard: moving the focus and the current item by
// line, neighbour and page, scrolling a passive list, the browser's
// delete and insert actions, checking with Space, opening with Return, and
// the keys that end a label edit.
#include <memory>
#include <vector>

#include "toolkit/event.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "views/action_handler.h"
#include "views/icon_list.h"
#include "views/icon_list_edit_field.h"
#include "widgets/scrollbar.h"

namespace {

// The browser's actions behind Delete and Insert.
constexpr uint32_t kDeleteAction = 5;
constexpr uint32_t kInsertAction = 6;

enum class ListKey { other, left, right, up, down, pageUp, pageDown, home, end, insert, del, space, enter };

// Folds the keypad's movement keys into the plain ones, so the code below handles each action
// once.
ListKey listKeyOf(uint32_t code) {
    switch (code) {
        case FX_KEYSYM_LEFT:
        case FX_KEYSYM_KP_LEFT:
            return ListKey::left;
        case FX_KEYSYM_RIGHT:
        case FX_KEYSYM_KP_RIGHT:
            return ListKey::right;
        case FX_KEYSYM_UP:
        case FX_KEYSYM_KP_UP:
            return ListKey::up;
        case FX_KEYSYM_DOWN:
        case FX_KEYSYM_KP_DOWN:
            return ListKey::down;
        case FX_KEYSYM_PAGE_UP:
        case FX_KEYSYM_KP_PAGE_UP:
            return ListKey::pageUp;
        case FX_KEYSYM_PAGE_DOWN:
        case FX_KEYSYM_KP_PAGE_DOWN:
            return ListKey::pageDown;
        case FX_KEYSYM_HOME:
        case FX_KEYSYM_KP_HOME:
            return ListKey::home;
        case FX_KEYSYM_END:
        case FX_KEYSYM_KP_END:
            return ListKey::end;
        case FX_KEYSYM_INSERT:
        case FX_KEYSYM_KP_INSERT:
            return ListKey::insert;
        case FX_KEYSYM_DELETE:
        case FX_KEYSYM_KP_DELETE:
            return ListKey::del;
        case FX_KEYSYM_SPACE:
            return ListKey::space;
        case FX_KEYSYM_RETURN:
        case FX_KEYSYM_KP_ENTER:
            return ListKey::enter;
        default:
            return ListKey::other;
    }
}

// The two ranges lean on the order of the X keysyms, where left, up, right, down, page up and page
// down follow one another. Home lies before them and End after, so their releases are not taken.
bool listKeyReleaseTaken(uint32_t code) {
    return code == FX_KEYSYM_SPACE || (code >= FX_KEYSYM_KP_LEFT && code <= FX_KEYSYM_KP_PAGE_DOWN) ||
           (code >= FX_KEYSYM_LEFT && code <= FX_KEYSYM_PAGE_DOWN);
}

}  // namespace

// Counts in pages, positive to the right and down. Positions fall as the list scrolls on, hence
// the minus: from -200 with a page of 300, dy 1 leads to -500. A missing scroll bar gives a page
// of 0 and leaves its axis where it is.
void FXQIconList::scrollByPage(int32_t dx, int32_t dy) {
    const int32_t hpage = horizontal_ ? horizontal_->getPage() : 0;
    const int32_t vpage = vertical_ ? vertical_->getPage() : 0;
    setPosition(pos_x_ - dx * hpage, pos_y_ - dy * vpage);
}

void FXQIconList::scrollToEnd(bool end) {
    // The full content height overshoots the last position by a viewport; setPosition has to limit
    // it.
    if (end)
        setPosition(pos_x_, -getContentHeight());
    else
        setPosition(pos_x_, 0);
}

// The stops of Up and Down in DETAILS: items in view order, with the group
// headers among them when groups carry check boxes or expanders.
static std::vector<FXQTerminal*> listLineStops(FXQIconList& list, bool groupStops) {
    std::vector<FXQTerminal*> stops;
    for (FXQTerminal* element : list.getRootContainer()->getChildren()) {
        // The cast is unchecked: the root container may hold nothing but groups.
        auto* group = static_cast<FXQIconGroup*>(element);
        // A group without an item of its own is no stop, and neither is a disabled one, but their
        // items still can be.
        if (groupStops && group->getGroupItem()) {
            if (list.isItemEnabled(group->getGroupItem())) stops.push_back(group);
        }
        // A collapsed group contributes its header at most, so Up and Down step over its items.
        if (group->getExpandState() == 1) continue;
        for (FXQTerminal* item : group->getChildren())
            if (list.isElementEnabled(item)) stops.push_back(item);
    }
    return stops;
}

// Finds the element that a movement key leads to, which the caller then activates. A null result
// with handled true means that the key was used up here, by scrolling, by moving the focus or by
// having nowhere to go; handled is false only for keys that do not move.
FXQTerminal* FXQIconList::keyTarget(uint32_t code, uint32_t state, bool& handled) {
    handled = true;
    const ListKey key = listKeyOf(code);
    switch (key) {
        case ListKey::left:
        case ListKey::right:
            if (viewStyle == ICONSTYLE_DETAILS) {
                if (vertical_ && vertical_->shown() && horizontal_) {
                    const int32_t line = horizontal_->getLine();
                    // Left moves the position towards zero: from -100 with a line of 10 it goes to
                    // -90, and Right goes to -110. The focus stays where it is.
                    setPosition(pos_x_ + (key == ListKey::left ? line : -line), pos_y_);
                }
                return nullptr;
            }
            // neighbourOfFocus takes 0 for left, 1 for right, 2 for up and 3 for down.
            return neighbourOfFocus(key == ListKey::left ? 0 : 1).element();
        case ListKey::up:
        case ListKey::down: {
            const FXQBrowserItem* currentItem = browser ? browser->getCurrentItem() : nullptr;
            const FXQBrowserItem* shown = focusElement ? getBrowserItem(focusElement) : nullptr;
            // While the browser has a current item other than the focused one, Up and Down are
            // swallowed without moving. With no current item this check does not hold them back.
            if (currentItem && (!shown || shown->relation(currentItem) != FXQBrowserItem::RELATION_SAME))
                return nullptr;
            FXQTerminal* target = nullptr;
            if (viewStyle == ICONSTYLE_DETAILS) {
                const bool groupStops = options_ & (ICONLIST_GROUP_CHECKS | ICONLIST_GROUP_EXPANDERS);
                const std::vector<FXQTerminal*> stops = listLineStops(*this, groupStops);
                // The size of the list stands for "focus not among the stops". With stops G, a, b
                // and the focus on a, Down gives b and Up gives G; on b, Down finds nothing.
                size_t at = stops.size();
                for (size_t i = 0; i < stops.size(); ++i)
                    if (stops[i] == focusElement) at = i;
                if (at == stops.size()) {
                    // No focus among the stops: the first one, either way.
                    if (!focusElement && !stops.empty()) target = stops.front();
                } else if (key == ListKey::down) {
                    if (at + 1 < stops.size()) target = stops[at + 1];
                } else if (at > 0) {
                    target = stops[at - 1];
                }
            } else {
                target = neighbourOfFocus(key == ListKey::down ? 3 : 2).element();
            }
            // Past the outermost stop the list scrolls to its very end or start, which brings
            // disabled rows there into sight too.
            if (!target) scrollToEnd(key == ListKey::down);
            // Up and Down move through setFocusElement, not through a target.
            if (target) setFocusElement(target, code, state);
            return nullptr;
        }
        case ListKey::pageDown:
        case ListKey::pageUp: {
            const bool down = key == ListKey::pageDown;
            if (!focusElement) return (down ? nextEnabledAfterFocus() : prevEnabledBeforeFocus()).element();
            // The probe is the element next to the focus in the key's direction. At the first
            // element prev is not called; end() marks that nothing lies before it, and the list
            // only scrolls.
            iterator it = iteratorOf(focusElement);
            iterator probe = it;
            if (down)
                next(probe);
            else if (!(probe == begin()))
                prev(probe);
            else
                probe = end();
            if (it.isEnd() || probe.isEnd()) {
                scrollToEnd(down);
                return nullptr;
            }
            const int32_t page = vertical_ ? vertical_->getPage() : getViewportHeight();
            const int32_t top = viewRectOf(focusElement).y;
            FXQTerminal* target = nullptr;
            for (iterator at = probe; !at.isEnd();) {
                FXQTerminal* element = at.element();
                const FXRect rect = viewRectOf(element);
                // Going down, the last enabled row that ends within a page of the focused row's
                // top wins. With rows of 20, a page of 100 and the focus at y 40 the limit is 140,
                // so the row at 120 is chosen. Going up, rows may start as far as a page above.
                if (down ? rect.y + rect.h > top + page : rect.y < top - page) {
                    // If no enabled row lies within the page, the first one beyond it is taken
                    // when enabled, so a row taller than a page does not block the way.
                    if (!target && isElementEnabled(element)) target = element;
                    break;
                }
                if (isElementEnabled(element)) target = element;
                if (down) {
                    next(at);
                } else {
                    // Tested before the step back, because an iterator at the first element has
                    // nowhere to go.
                    if (at == begin()) break;
                    prev(at);
                }
            }
            return target;
        }
        case ListKey::home:
        case ListKey::end: {
            if (countItems() == 0) return nullptr;
            FXQTerminal* found = nullptr;
            // Home stops at the first enabled element; End walks the whole list and keeps the last
            // one it saw.
            for (iterator it = begin(); !it.isEnd(); next(it)) {
                if (!isElementEnabled(it.element())) continue;
                found = it.element();
                if (key == ListKey::home) break;
            }
            return found;
        }
        default:
            handled = false;
            return nullptr;
    }
}

// Offers the key in a fixed order: a running edit, the target, the browser's actions, passive
// scrolling, Space and Return, then movement. Zero means that the key was not used.
long FXQIconList::onListKeyPress(FXObject* sender, FXSelector selector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!event) return 0;
    const uint32_t code = event->code;
    if (editing) {
        if (code == FX_KEYSYM_RETURN || code == FX_KEYSYM_KP_ENTER) {
            endEdit(true);
            return 1;
        }
        if (code == FX_KEYSYM_ESCAPE) {
            endEdit(false);
            return 1;
        }
        // While editing, other keys belong to the editor. Tab alone accepts the edit and then goes
        // on below as an ordinary key.
        if (code != FX_KEYSYM_TAB) return editField ? editField->dispatchMessage(sender, selector, data) : 0;
        endEdit(true);
    }
    flags_ &= ~FLAG_TIP;
    if (!(flags_ & FLAG_ENABLED)) return 0;
    // The target comes before the list's own keys and can take any of them by a nonzero answer,
    // but it gets none while the list is disabled.
    if (target_ && target_->dispatchMessage(this, fxsel(SEL_KEYPRESS, message_), data)) return 1;
    const ListKey key = listKeyOf(code);
    // Handled ahead of the passive branch, so Delete and Insert work in a passive list as well.
    if (key == ListKey::del || key == ListKey::insert) {
        FXQActionHandler* handler = browser ? browser->getActionHandler() : nullptr;
        const uint32_t action = key == ListKey::del ? kDeleteAction : kInsertAction;
        if (!handler || !handler->isActionAvailable(action)) return 0;
        return handler->performAction(action, nullptr) ? 1 : 0;
    }
    if (options_ & BROWSERVIEW_PASSIVE) {
        // A passive list only scrolls, by pages.
        int32_t dx = 0;
        int32_t dy = 0;
        switch (key) {
            case ListKey::up:
            case ListKey::pageUp:
                dy = -1;
                break;
            case ListKey::down:
            case ListKey::pageDown:
                dy = 1;
                break;
            case ListKey::left:
                dx = -1;
                break;
            case ListKey::right:
                dx = 1;
                break;
            default:
                return 0;
        }
        // The key counts as used even if no shown scroll bar lets it move anything.
        if (vertical_ && vertical_->shown()) scrollByPage(dx, dy);
        return 1;
    }
    if (key == ListKey::space) {
        const FXQBrowserItem* focused = getFocusBrowserItem();
        // Space checks only in DETAILS; in the other styles it is left unused.
        if (viewStyle != ICONSTYLE_DETAILS || !focused || !browser) return 0;
        // The click may move the focus, so the browser gets a copy and not the list's own focus
        // item.
        std::unique_ptr<FXQBrowserItem> copy = focused->copy();
        return browser->clickItem(copy.get(), code, event->state, true) ? 1 : 0;
    }
    if (key == ListKey::enter) {
        const FXQBrowserItem* currentItem = browser ? browser->getCurrentItem() : nullptr;
        const FXQBrowserItem* focused = getFocusBrowserItem();
        // Return opens only an enabled item that has the focus and is the browser's current item
        // as well.
        if (!currentItem || !focused || focused->relation(currentItem) != FXQBrowserItem::RELATION_SAME ||
            !isItemEnabled(focused))
            return 0;
        std::unique_ptr<FXQBrowserItem> copy = focused->copy();
        // The same message that a single click sends in CATEGORY, so both ways of opening share
        // one handler.
        return dispatchMessage(this, fxsel(SEL_DOUBLECLICKED, 0), copy.get());
    }
    bool handled = false;
    FXQTerminal* target = keyTarget(code, event->state, handled);
    if (target) {
        // A target without a browser item is not activated, yet the key still counts as used.
        if (const FXQBrowserItem* shown = getBrowserItem(target)) {
            std::unique_ptr<FXQBrowserItem> copy = shown->copy();
            activateItem(copy.get(), code, event->state);
        }
    }
    return handled ? 1 : 0;
}

// During an edit the editor gets the release, as it got the press. Otherwise the list claims only
// the keys that listKeyReleaseTaken names and does nothing with them.
long FXQIconList::onListKeyRelease(FXObject* sender, FXSelector selector, void* data) {
    if (!(flags_ & FLAG_ENABLED)) return 0;
    if (editing) return editField ? editField->dispatchMessage(sender, selector, data) : 0;
    const auto* event = static_cast<const FXEvent*>(data);
    return event && listKeyReleaseTaken(event->code) ? 1 : 0;
}
