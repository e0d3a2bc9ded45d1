// The tree list's message map: the browser decides what is current and
// selected, the tree asks it on keys and clicks and follows what it hears.
#include <iterator>

#include "toolkit/message_types.h"
#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/keys.h"
#include "views/tree_list.h"
#include "widgets/menu_pane.h"
#include "widgets/scrollbar.h"

namespace {

using TreeListMap = FXQTreeList;

// The same SEL_SELECTED and SEL_DESELECTED types stand here twice, told apart by id alone. With id
// 0 they go to onSwallow, while kObserverId marks the browser's reports and leads to
// onBrowserSelection. Mixing up the two ids would drop the browser's news.
const FXMapEntry FXQTreeListMap[] = {
    fxMapRow(SEL_FOCUSIN, 0, &TreeListMap::onFocusIn),
    fxMapRow(SEL_UPDATE, 0, &FXWindow::onUpdate),
    fxMapRow(SEL_EXPANDED, 0, &TreeListMap::onTreeExpanded),
    fxMapRow(SEL_COLLAPSED, 0, &TreeListMap::onTreeCollapsed),
    fxMapRow(SEL_SELECTED, 0, &TreeListMap::onSwallow),
    fxMapRow(SEL_DESELECTED, 0, &TreeListMap::onSwallow),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &TreeListMap::onLeftBtnPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &TreeListMap::onSwallow),
    fxMapRow(SEL_RIGHTBUTTONPRESS, 0, &TreeListMap::onSwallow),
    fxMapRow(SEL_RIGHTBUTTONRELEASE, 0, &TreeListMap::onRightBtnRelease),
    fxMapRow(SEL_KEYPRESS, 0, &TreeListMap::onKeyPress),
    fxMapRow(SEL_KEYRELEASE, 0, &TreeListMap::onKeyRelease),
    fxMapRow(SEL_SELECTED, FXQDocument::kObserverId, &TreeListMap::onBrowserSelection),
    fxMapRow(SEL_DESELECTED, FXQDocument::kObserverId, &TreeListMap::onBrowserSelection),
    fxMapRow(SEL_CLICKED, 0, &TreeListMap::onTreeClicked),
    fxMapRow(SEL_DOUBLECLICKED, 0, &TreeListMap::onTreeDoubleClicked),
    fxMapRow(SEL_COMMAND, FXWindow::ID_CONTEXTMENU, &TreeListMap::onCmdContextMenu),
    fxMapRow(SEL_CHORE, FXQTreeList::ID_SELECTION_CHORE, &TreeListMap::onSelectionChore),
    fxMapRow(SEL_CHORE, FXQTreeList::ID_SPARE_CHORE, &TreeListMap::onSpareChore),
};
// A row added or removed stops the build until this count is changed too.
static_assert(std::size(FXQTreeListMap) == 19);

// onKeyRelease claims the release of these keys, which are the ones onKeyPress acts on apart from
// Return and Enter. Those two are left out because their answer depends on the current item. A key
// given a new case in onKeyPress needs a line here as well.
bool tree_navigation_key(uint32_t code) {
    switch (code) {
    case FX_KEYSYM_HOME:
    case FX_KEYSYM_KP_HOME:
    case FX_KEYSYM_LEFT:
    case FX_KEYSYM_KP_LEFT:
    case FX_KEYSYM_UP:
    case FX_KEYSYM_KP_UP:
    case FX_KEYSYM_RIGHT:
    case FX_KEYSYM_KP_RIGHT:
    case FX_KEYSYM_DOWN:
    case FX_KEYSYM_KP_DOWN:
    case FX_KEYSYM_PAGE_UP:
    case FX_KEYSYM_KP_PAGE_UP:
    case FX_KEYSYM_PAGE_DOWN:
    case FX_KEYSYM_KP_PAGE_DOWN:
    case FX_KEYSYM_END:
    case FX_KEYSYM_KP_END:
    case FX_KEYSYM_KP_MULTIPLY:
    case FX_KEYSYM_KP_ADD:
    case FX_KEYSYM_KP_SUBTRACT:
        return true;
    default:
        return false;
    }
}

// The next item down the shown rows, or none at the end.
FXTreeItem* tree_row_below(FXTreeItem* p, bool all_shown) {
    // Shown children come before siblings. With none, the loop climbs until some ancestor has a
    // next sibling: for A with the last child A2, followed by B, A2 has no next, so the walk goes
    // up to A and returns B.
    if (p->getFirst() && (p->isExpanded() || all_shown)) return p->getFirst();
    for (FXTreeItem* at = p; at; at = at->getParent())
        if (at->getNext()) return at->getNext();
    return nullptr;
}

}  // namespace

FX_CLASS_RECORD(FXQTreeList, FXTreeList, FXQTreeListMap, std::size(FXQTreeListMap))

long FXQTreeList::onFocusIn(FXObject* sender, FXSelector selector, void* data) {
    // Focus needs a row to start from, so the first item is written straight into current_ and the
    // browser is not told. In an empty tree current_ stays null.
    if (!current_) current_ = first_item_;
    return FXTreeList::onFocusIn(sender, selector, data);
}

// Runs once the children are known. An item with children is opened and gets its has-items mark if
// that was missing; an item that turned out to have none loses the mark. An item with neither is
// left as it is.
long FXQTreeList::onTreeExpanded(FXObject*, FXSelector, void* data) {
    auto* item = static_cast<FXTreeItem*>(data);
    if (!item) return 0;
    if (item->getFirst()) {
        item->setExpanded(true);
        if (!item->hasItems()) {
            item->setHasItems(true);
            updateItem(item, true);
        }
        sortChildItems(item);
        recalc();
        // Scrolling is kept to the current item, so opening some other branch does not move the
        // view from here.
        if (item == current_) makeItemVisible(item, item->getLast());
    } else if (item->hasItems()) {
        item->setHasItems(false);
        updateItem(item, true);
    }
    return 1;
}

// The children are removed before the base handler runs. A null item skips the removal but still
// reaches the base handler.
long FXQTreeList::onTreeCollapsed(FXObject* sender, FXSelector selector, void* data) {
    if (auto* item = static_cast<FXTreeItem*>(data)) removeChildren(asItem(item), false);
    return FXTreeList::onCollapsed(sender, selector, data);
}

// A row in this map is found before the base class's row for the same message, so answering 0 here
// also keeps the base handler from running.
long FXQTreeList::onSwallow(FXObject*, FXSelector, void*) { return 0; }

// The press is offered in a fixed order: the hit value 3 toggles the branch, a double click goes
// out as its own message, then a single click goes to the target, and the browser is asked only if
// the target did not take it. Disabled trees and empty space still take the focus and answer 1.
long FXQTreeList::onLeftBtnPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    flags_ &= ~FLAG_TIP;
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    if (!isEnabled()) return 1;
    FXTreeItem* item = event ? getItemAt(event->win_x, event->win_y) : nullptr;
    if (!item) return 1;
    if (hitItem(item, event->win_x, event->win_y) == 3) {
        toggleExpand(asItem(item));
        return 1;
    }
    if (event->click_count == 2) return dispatchMessage(this, fxsel(SEL_DOUBLECLICKED, 0), item);
    if (dispatchMessage(this, fxsel(SEL_CLICKED, 0), item)) return 1;
    const FXQBrowserItem* own = asItem(item)->getBrowserItem();
    if (!browser || !own) return 1;
    // The browser calls work on a copy, so they do not depend on the tree item keeping its own
    // browser item while they run.
    std::unique_ptr<FXQBrowserItem> copy = own->copy();
    if (browser->getSelectMode() & SELECT_CHECKCLICK) browser->toggleCheck(copy.get(), event->state, true);
    setBrowserCurrent(copy.get(), 0, event->state);
    return 1;
}

// The browser's current item is set before the menu is requested, so the menu is built after that
// change has been asked for. Unlike the left press, this passes event->code on instead of 0. Empty
// space and a hit value of 3 end without a menu.
long FXQTreeList::onRightBtnRelease(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    flags_ &= ~FLAG_TIP;
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    if (!isEnabled() || !event) return 0;
    FXTreeItem* item = getItemAt(event->win_x, event->win_y);
    if (!item || hitItem(item, event->win_x, event->win_y) == 3) return 0;
    const FXQBrowserItem* own = asItem(item)->getBrowserItem();
    if (browser && own) {
        std::unique_ptr<FXQBrowserItem> copy = own->copy();
        if (browser->getSelectMode() & SELECT_CHECKCLICK) browser->toggleCheck(copy.get(), event->state, true);
        setBrowserCurrent(copy.get(), event->code, event->state);
    }
    dispatchMessage(this, fxsel(SEL_COMMAND, FXWindow::ID_CONTEXTMENU), data);
    return 0;
}

// The target is offered the key first. After that, p holds the place to move to: cases that break
// leave their answer in p for the common tail, and cases that return have done all their work
// themselves.
long FXQTreeList::onKeyPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    flags_ &= ~FLAG_TIP;
    if (!isEnabled()) return 0;
    if (forward(SEL_KEYPRESS, data)) return 1;
    if (!event) return 0;
    const uint32_t code = event->code;
    const bool all_shown = allShown();
    // With nothing current, moves are reckoned from the first item. Up then stays on that item,
    // and since it differs from the null current_, the tail makes it current.
    FXTreeItem* p = current_ ? current_ : first_item_;
    switch (code) {
    case FX_KEYSYM_RETURN:
    case FX_KEYSYM_KP_ENTER:
        dispatchMessage(this, fxsel(SEL_DOUBLECLICKED, 0), current_);
        // current_ is tested after the double click has been handled, so the test sees whatever
        // that did to the item.
        if (current_ && current_->isEnabled() && (current_->isExpanded() || current_->canExpand())) {
            dispatchMessage(this, fxsel(SEL_COMMAND, 0), current_);
            return 1;
        }
        return 0;
    case FX_KEYSYM_HOME:
    case FX_KEYSYM_KP_HOME:
        p = first_item_;
        break;
    case FX_KEYSYM_END:
    case FX_KEYSYM_KP_END:
        p = last_item_;
        // Descends through last children as long as they are open: if the last root R is open and
        // its last child S is closed, S is the result.
        while (p) {
            if (p->getLast() && p->isExpanded())
                p = p->getLast();
            else if (p->getNext())
                p = p->getNext();
            else
                break;
        }
        break;
    case FX_KEYSYM_UP:
    case FX_KEYSYM_KP_UP:
        if (!p) break;
        // The row above is the lowest shown descendant of the previous sibling, or the parent if
        // there is no such sibling. With A open over A1 and A2 and B next, Up from B gives A2 and
        // Up from A1 gives A.
        if (FXTreeItem* before = p->getPrev()) {
            p = before;
            while (p->getLast() && (p->isExpanded() || all_shown)) p = p->getLast();
        } else if (p->getParent()) {
            p = p->getParent();
        }
        break;
    case FX_KEYSYM_DOWN:
    case FX_KEYSYM_KP_DOWN:
        if (p) p = tree_row_below(p, all_shown);
        break;
    case FX_KEYSYM_LEFT:
    case FX_KEYSYM_KP_LEFT:
        if (!p) break;
        // The first press closes an open branch and leaves p alone, so nothing moves; the next
        // goes to the parent. When all rows are shown there is no closing, and Left goes to the
        // parent at once.
        if (!all_shown && p->isExpanded() && (p->hasItems() || p->getFirst())) {
            collapseTree(p, true);
        } else if (p->getParent()) {
            p = p->getParent();
        }
        break;
    case FX_KEYSYM_RIGHT:
    case FX_KEYSYM_KP_RIGHT:
        if (!p) break;
        // A closed branch opens without a move, an open one leads to its first child, and a leaf
        // goes on to the row below.
        if (!p->isExpanded() && (p->hasItems() || p->getFirst())) {
            expandTree(p, true);
        } else if (p->getFirst()) {
            p = p->getFirst();
        } else {
            p = tree_row_below(p, all_shown);
        }
        break;
    case FX_KEYSYM_PAGE_UP:
    case FX_KEYSYM_KP_PAGE_UP:
    case FX_KEYSYM_PAGE_DOWN:
    case FX_KEYSYM_KP_PAGE_DOWN: {
        // The scroll offset falls as the view moves down, hence the plus for Page Up. From pos_y_
        // -500 with a page of 200, Page Up asks for -300 and Page Down for -700. The current item
        // does not change.
        const int32_t page = vertical_ ? vertical_->getPage() : viewport_h_;
        const bool up = code == FX_KEYSYM_PAGE_UP || code == FX_KEYSYM_KP_PAGE_UP;
        setPosition(pos_x_, up ? pos_y_ + page : pos_y_ - page);
        return 1;
    }
    case FX_KEYSYM_KP_MULTIPLY:
        dispatchMessage(this, fxsel(SEL_TRIPLECLICKED, 0), current_);
        return 1;
    case FX_KEYSYM_KP_ADD:
        // Without a target, a double click toggles the item, so the isExpanded tests keep Add to
        // opening and Subtract to closing.
        if (current_ && !current_->isExpanded()) dispatchMessage(this, fxsel(SEL_DOUBLECLICKED, 0), current_);
        return 1;
    case FX_KEYSYM_KP_SUBTRACT:
        if (current_ && current_->isExpanded()) dispatchMessage(this, fxsel(SEL_DOUBLECLICKED, 0), current_);
        return 1;
    default:
        return 0;
    }
    // current_ is not written here: the move is a request to the browser, made with a copy of the
    // item. A null p, as after Down on the last row, or an item without a browser item leaves
    // things as they are.
    if (p && p != current_) {
        const FXQBrowserItem* own = asItem(p)->getBrowserItem();
        if (own) {
            std::unique_ptr<FXQBrowserItem> copy = own->copy();
            setBrowserCurrent(copy.get(), code, event->state);
        }
    }
    return 1;
}

long FXQTreeList::onKeyRelease(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!isEnabled()) return 0;
    if (forward(SEL_KEYRELEASE, data)) return 1;
    if (!event) return 0;
    if (event->code == FX_KEYSYM_RETURN || event->code == FX_KEYSYM_KP_ENTER)
        return current_ && current_->isExpanded() ? 1 : 0;
    return tree_navigation_key(event->code) ? 1 : 0;
}

// Reports are only queued here, as copies, because the item belongs to the sender. One chore
// serves the whole queue: three reports before it runs make three entries but a single chore.
long FXQTreeList::onBrowserSelection(FXObject*, FXSelector, void* data) {
    const auto* item = static_cast<const FXQBrowserItem*>(data);
    if (!item) return 0;
    pendingSelections.push_back(item->copy());
    if (!selectionChore)
        if (FXApp* app = getApp()) selectionChore = app->addChore(this, ID_SELECTION_CHORE);
    return 0;
}

long FXQTreeList::onTreeClicked(FXObject*, FXSelector, void* data) { return forward(SEL_CLICKED, data) ? 1 : 0; }

// A target decides the result alone. Without one, the double click opens or closes the branch.
long FXQTreeList::onTreeDoubleClicked(FXObject*, FXSelector, void* data) {
    if (target_) return forward(SEL_DOUBLECLICKED, data);
    auto* item = static_cast<FXTreeItem*>(data);
    if (!item) return 1;
    toggleExpand(asItem(item));
    return 0;
}

// The last menu stays in contextMenu after popup returns and is deleted only when the next one is
// requested. Without an event the menu is for the current item and is placed by that item's
// position.
long FXQTreeList::onCmdContextMenu(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (contextMenu) {
        contextMenu->destroy();
        delete contextMenu;
        contextMenu = nullptr;
    }
    FXTreeItem* item = event ? getItemAt(event->win_x, event->win_y) : current_;
    contextMenu = new FXMenuPane(this, 0);
    if (!fillContextMenu(contextMenu, item ? asItem(item) : nullptr)) return 0;
    contextMenu->create();
    FXPoint at{0, 0};
    if (event) {
        at = FXPoint{event->root_x, event->root_y};
    } else if (item) {
        // Item positions are relative to the content, so the scroll offset is added before
        // converting to root coordinates: y 340 with pos_y_ -300 lies 40 below the window's top.
        at = FXPoint{static_cast<int16_t>(item->getX() + pos_x_), static_cast<int16_t>(item->getY() + pos_y_)};
        localToRoot(at);
    }
    contextMenu->popup(nullptr, at.x, at.y);
    return 1;
}

long FXQTreeList::onSelectionChore(FXObject*, FXSelector, void*) {
    // Cleared before the loop, so a report that arrives during it can schedule a new chore.
    selectionChore = nullptr;
    while (!pendingSelections.empty()) {
        std::unique_ptr<FXQBrowserItem> item = std::move(pendingSelections.front());
        pendingSelections.pop_front();
        // The state is read from the browser now, not from the queued message. If an item was
        // selected and then deselected before the chore ran, both entries yield the final state,
        // deselected.
        const bool selected = browser && browser->isSelected(item.get());
        locateItem(item.get(), selected ? OP_SELECTED : OP_DESELECTED, selected);
    }
    return 1;
}

// Only forgets the handle of the chore that has just run.
long FXQTreeList::onSpareChore(FXObject*, FXSelector, void*) {
    spareChore = nullptr;
    return 0;
}
