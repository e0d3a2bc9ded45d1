// The browser view's messages: what the browser tells it, pointer input,
// clicks, checks and the context menu the browser builds.
#include <iterator>
#include <utility>

#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/message_types.h"
#include "views/browser_view.h"
#include "widgets/menu_pane.h"

namespace {

// The browser reports changes to its observers under this id, so the rows with it react to what
// the browser says, while the rows with id 0 answer the toolkit or the view's own notifications.
constexpr uint32_t kObserved = FXQDocument::kObserverId;
// The kind of action menu a context menu asks for.
constexpr uint32_t kContextMenuKind = 3;
constexpr uint32_t kAllUpdates = 0xFFFFFFFF;
constexpr uint32_t kDoubleClick = 2;
// A deleted displayed folder makes the next update rebuild.
constexpr uint32_t kDeletedFolderFlags = BROWSER_REBUILD | BROWSER_ENABLED_CHANGED;

// Clicks pass through this table more than once. A press becomes ID_ITEM_CLICKED, that becomes
// SEL_CLICKED or SEL_DOUBLECLICKED with id 0, and SEL_CLICKED can end in ID_CHECK_ITEM. The data
// changes type on the way: pointer rows carry an FXEvent, item rows a browser item and group rows
// the group element, and the handlers cast without checking.
const FXMapEntry FXQBrowserViewMap[] = {
    fxMapRow(SEL_UPDATE, FXWindow::ID_NONE, &FXQBrowserView::onViewUpdate),
    fxMapRow(SEL_FOCUSIN, 0, &FXQBrowserView::onFocusIn),
    fxMapRow(SEL_FOCUSOUT, 0, &FXQBrowserView::onFocusOut),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &FXQBrowserView::onLeftBtnPress),
    fxMapRow(SEL_RIGHTBUTTONRELEASE, 0, &FXQBrowserView::onRightBtnRelease),
    fxMapRow(SEL_SELECTED, kObserved, &FXQBrowserView::onItemSelected),
    fxMapRow(SEL_DESELECTED, kObserved, &FXQBrowserView::onItemDeselected),
    fxMapRow(SEL_DELETED, kObserved, &FXQBrowserView::onItemDeleted),
    fxMapRow(FXQBrowserView::kItemUpdated, kObserved, &FXQBrowserView::onItemUpdated),
    fxMapRow(SEL_INSERTED, kObserved, &FXQBrowserView::onItemInserted),
    fxMapRow(SEL_UPDATE, FXWindow::ID_QUERY_HELP, &FXQBrowserView::onQueryHelp),
    fxMapRow(SEL_UPDATE, FXWindow::ID_QUERY_TIP, &FXQBrowserView::onQueryTip),
    fxMapRow(SEL_COMMAND, FXWindow::ID_CONTEXTMENU, &FXQBrowserView::onCmdContextMenu),
    fxMapRow(SEL_CLICKED, 0, &FXQBrowserView::onClicked),
    fxMapRow(SEL_DOUBLECLICKED, 0, &FXQBrowserView::onDoubleClicked),
    fxMapRow(SEL_COMMAND, FXQBrowserView::ID_CHECK_ITEM, &FXQBrowserView::onCmdCheckItem),
    fxMapRow(SEL_COMMAND, FXQBrowserView::ID_CHECK_GROUP, &FXQBrowserView::onCmdCheckGroup),
    fxMapRow(SEL_COMMAND, FXQBrowserView::ID_ITEM_CLICKED, &FXQBrowserView::onCmdItemClicked),
    fxMapRow(SEL_COMMAND, FXQBrowserView::ID_GROUP_CLICKED, &FXQBrowserView::onCmdGroupClicked),
    fxMapRow(SEL_COMMAND, FXQBrowserView::ID_ITEM_SELECTED, &FXQBrowserView::onCmdRepaintElement),
    fxMapRow(SEL_COMMAND, FXQBrowserView::ID_ITEM_DESELECTED, &FXQBrowserView::onCmdRepaintElement),
    fxMapRow(SEL_COMMAND, FXQBrowserView::ID_GROUP_SELECTED, &FXQBrowserView::onCmdRepaintElement),
    fxMapRow(SEL_COMMAND, FXQBrowserView::ID_GROUP_DESELECTED, &FXQBrowserView::onCmdRepaintElement),
};
// Adding or removing a row means changing this number too, or the build stops here.
static_assert(std::size(FXQBrowserViewMap) == 23);

// Message data is a plain void pointer, so const has to go for the trip. That holds as long as the
// receiver only reads, as onCmdItemClicked does: it casts back to const and takes a copy.
void* as_view_data(const void* pointer) { return const_cast<void*>(pointer); }

}  // namespace

FX_CLASS_RECORD(FXQBrowserView, FXQContainerWindow, FXQBrowserViewMap, std::size(FXQBrowserViewMap))

long FXQBrowserView::onViewUpdate(FXObject* sender, FXSelector selector, void* data) {
    // A view without a browser skips the holding logic, and whatever is in heldUpdates_ stays
    // there.
    if (!browser) return FXQContainerWindow::onUpdate(sender, selector, data);
    if (browser->isBusy()) {
        // An update that arrives inside another one finds the flag set and leaves it alone. Only
        // the outer call, which set the flag, clears it, so the flag stays up for the whole of the
        // outer update.
        if (flags_ & FLAG_UPDATEHELD) return FXQContainerWindow::onUpdate(sender, selector, data);
        flags_ |= FLAG_UPDATEHELD;
        const long handled = FXQContainerWindow::onUpdate(sender, selector, data);
        flags_ &= ~FLAG_UPDATEHELD;
        return handled;
    }
    // Once the browser is idle, the held bits move over and heldUpdates_ drops to zero, so they
    // count once. This comes before the base update, which then runs with them already pending.
    pending_updates_ |= std::exchange(heldUpdates_, 0);
    return FXQContainerWindow::onUpdate(sender, selector, data);
}

// The window's own handling goes first, so that the repaint already sees
// the focus as it now is.
long FXQBrowserView::onFocusIn(FXObject* sender, FXSelector selector, void* data) {
    // begin() is the end position when the first group is empty, even if a later group has items.
    // element() then gives null, which is why focusElement is tested again before the repaint.
    if (!focusElement && countItems() > 0) focusElement = begin().element();
    const long handled = FXWindow::onFocusIn(sender, selector, data);
    if (focusElement) focusElement->updateWhole();
    return handled;
}

// The focus element is repainted but not forgotten, so when the focus comes back onFocusIn finds
// it set and doesn't jump to the first item.
long FXQBrowserView::onFocusOut(FXObject* sender, FXSelector selector, void* data) {
    const long handled = FXWindow::onFocusOut(sender, selector, data);
    if (focusElement) focusElement->updateWhole();
    return handled;
}

long FXQBrowserView::onLeftBtnPress(FXObject*, FXSelector, void* data) {
    flags_ &= ~FLAG_TIP;
    // The focus is asked for before the enabled and passive tests, so a click on a view that
    // ignores it still sends the focus message.
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    if (!(flags_ & FLAG_ENABLED) || (options_ & BROWSERVIEW_PASSIVE) || !browser) return 1;
    const auto* event = static_cast<const FXEvent*>(data);
    if (!event) return 1;
    FXQTerminal* element = elementAt(event->win_x, event->win_y);
    if (auto* item = dynamic_cast<FXQBrowserViewItem*>(element)) {
        // The message carries a copy that lives until the dispatch returns. Handlers may use the
        // pointer during the message but must not keep it.
        std::unique_ptr<FXQBrowserItem> copy = item->getBrowserItem() ? item->getBrowserItem()->copy() : nullptr;
        return copy ? dispatchMessage(this, fxsel(SEL_COMMAND, ID_ITEM_CLICKED), copy.get()) : 1;
    }
    // A group click sends the element itself, not its item, because onCmdGroupClicked casts the
    // data to a group.
    if (auto* group = dynamic_cast<FXQBrowserViewGroup*>(element))
        return dispatchMessage(this, fxsel(SEL_COMMAND, ID_GROUP_CLICKED), group);
    if (!element && focusElement) {
        // A click on empty space deselects the focus item.
        if (const FXQBrowserItem* focused = getFocusBrowserItem()) {
            std::unique_ptr<FXQBrowserItem> copy = focused->copy();
            browser->markItem(LIST_SELECTED, copy.get(), false, true);
        }
    }
    return 1;
}

// Answers 0 unless the pointer is over an enabled item, so a right click on empty space opens no
// menu from here.
long FXQBrowserView::onRightBtnRelease(FXObject*, FXSelector, void* data) {
    flags_ &= ~FLAG_TIP;
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    if (!(flags_ & FLAG_ENABLED) || !browserReadable()) return 0;
    const auto* event = static_cast<const FXEvent*>(data);
    if (!event) return 0;
    const FXQBrowserItem* item = browserItemAt(event->win_x, event->win_y);
    if (!item || (options_ & BROWSERVIEW_PASSIVE) || !isItemEnabled(item)) return 0;
    std::unique_ptr<FXQBrowserItem> copy = item->copy();
    // The item is activated first, with a modifier state of 0, so Shift or Control held during the
    // right click doesn't reach activateItem. The copy is taken beforehand because activation may
    // change what the view shows.
    activateItem(copy.get(), 0, 0);
    return dispatchMessage(this, fxsel(SEL_COMMAND, ID_CONTEXTMENU), data);
}

// Works in two ways: with an event, the item and position come from the pointer; with null data,
// they come from the focus element. It answers 1 only when a menu was put up.
long FXQBrowserView::onCmdContextMenu(FXObject*, FXSelector, void* data) {
    // The browser's actions read the tree.
    if (!browserReadable()) return 0;
    const auto* event = static_cast<const FXEvent*>(data);
    std::unique_ptr<FXQBrowserItem> item;
    FXPoint at{0, 0};
    if (event) {
        // Over empty space the item stays null. createContextMenu then finds nothing to offer, and
        // the handler answers 0.
        if (const FXQBrowserItem* under = browserItemAt(event->win_x, event->win_y)) item = under->copy();
        at = FXPoint{event->root_x, event->root_y};
    } else {
        // From the keyboard: without a focus element there is nothing to
        // offer actions for.
        if (!focusElement) return 0;
        if (const FXQBrowserItem* focused = getFocusBrowserItem()) item = focused->copy();
        // The rectangle is in the view's coordinates while popup gets root coordinates, as in the
        // event branch, so the corner is converted in place.
        const FXRect rect = viewRectOf(focusElement);
        at = FXPoint{rect.x, rect.y};
        localToRoot(at);
    }
    FXMenuPane* pane = createContextMenu(item.get());
    if (!pane) return 0;
    pane->create();
    // The entries are brought up to date before the pane is shown, so that it doesn't appear with
    // stale states.
    pane->sendUpdate(kAllUpdates);
    pane->popup(nullptr, at.x, at.y, 0, 0);
    return 1;
}

// The view keeps the pane after it is shown and frees it at the next request, so a pointer
// returned from here is good only until the next call. The old pane goes even when no new one can
// be built.
FXMenuPane* FXQBrowserView::createContextMenu(const FXQBrowserItem* item) {
    if (contextMenu) {
        contextMenu->destroy();
        delete contextMenu;
        // Cleared at once because the function may still return without a new pane, and the next
        // call would otherwise delete the old one twice.
        contextMenu = nullptr;
    }
    auto* pane = new FXMenuPane(this, 0);
    // A pane that was filled but has no entries counts as a failure too, which avoids popping up
    // an empty menu. The pane hasn't been created yet at this point, so deleting it is enough.
    if (!fillActionMenu(pane, item, kContextMenuKind) || !pane->getFirst()) {
        delete pane;
        return nullptr;
    }
    contextMenu = pane;
    return pane;
}

bool FXQBrowserView::fillActionMenu(FXMenuPane* pane, const FXQBrowserItem* item, uint32_t) {
    if (!item || !browser) return false;
    return browser->fillActionMenu(pane, item);
}

// ---- what the browser tells

long FXQBrowserView::onItemSelected(FXObject*, FXSelector, void* data) {
    FXQTerminal* element = elementOf(static_cast<const FXQBrowserItem*>(data));
    if (!element) return 0;
    // The browser's change record tells which list the message is about. A change in the checked
    // list goes out as a command that ends in onCmdRepaintElement; a change in another list
    // repaints directly. The element is redrawn either way, but the command route answers 1 and
    // the direct one 0.
    if (browser && browser->getChangeRecord().list == LIST_CHECKED) {
        const bool group = dynamic_cast<FXQBrowserViewGroup*>(element) != nullptr;
        return dispatchMessage(this, fxsel(SEL_COMMAND, group ? ID_GROUP_SELECTED : ID_ITEM_SELECTED), element);
    }
    element->updateWhole();
    return 0;
}

long FXQBrowserView::onItemDeselected(FXObject*, FXSelector, void* data) {
    FXQTerminal* element = elementOf(static_cast<const FXQBrowserItem*>(data));
    if (!element) return 0;
    if (browser && browser->getChangeRecord().list == LIST_CHECKED) {
        const bool group = dynamic_cast<FXQBrowserViewGroup*>(element) != nullptr;
        return dispatchMessage(this, fxsel(SEL_COMMAND, group ? ID_GROUP_DESELECTED : ID_ITEM_DESELECTED), element);
    }
    element->updateWhole();
    return 0;
}

long FXQBrowserView::onItemDeleted(FXObject*, FXSelector, void* data) {
    const auto* item = static_cast<const FXQBrowserItem*>(data);
    if (!item) return 0;
    std::unique_ptr<FXQBrowserItem> folder = getDisplayedFolder();
    // The displayed folder is tested before any element is looked up: when it goes, the whole
    // content is out of date, and removing one element wouldn't do.
    if (folder && folder->equals(item)) {
        // The view rebuilds at its next update.
        pending_updates_ |= kDeletedFolderFlags;
        // Setting the flags alone starts nothing; the refresh asks the application for the update
        // pass that picks them up.
        getApp()->refresh();
        return 0;
    }
    deleteElement(elementOf(item));
    return 0;
}

long FXQBrowserView::onItemUpdated(FXObject*, FXSelector, void* data) {
    FXQTerminal* element = elementOf(static_cast<const FXQBrowserItem*>(data));
    if (!element) return 0;
    if (auto* item = dynamic_cast<FXQBrowserViewItem*>(element))
        updateItem(item);
    else if (auto* group = dynamic_cast<FXQBrowserViewGroup*>(element))
        updateGroup(group);
    element->updateWhole();
    return 0;
}

// No browser sends it today: an item listed in the shown folder that has
// no element yet gets one, sorted and created like the others.
long FXQBrowserView::onItemInserted(FXObject*, FXSelector, void* data) {
    const auto* item = static_cast<const FXQBrowserItem*>(data);
    // An item that already has an element, as an item or as a group, is turned away here, so a
    // repeated message adds no duplicate.
    if (!item || !browser || elementOf(item) || !isItemListed(item)) return 0;
    // A view that isn't recursive takes the item only if its parent is the view's root item. A
    // recursive view, or one without a root item, skips this test.
    if (viewRootItem && !isRecursive()) {
        std::unique_ptr<FXQBrowserItem> copy = item->copy();
        std::unique_ptr<FXQBrowserItem> parent = browser->getParentItem(copy.get());
        if (!parent || viewRootItem->relation(parent.get()) != FXQBrowserItem::RELATION_SAME) return 0;
    }
    FXQBrowserViewItem* element = addElement(item->clone());
    if (!element) return 0;
    // Sorting comes after adding, since the new element has to be among the children to find its
    // place.
    if (isSorted()) sortElements();
    if (created()) element->create();
    element->updateWhole();
    return 1;
}

long FXQBrowserView::onQueryHelp(FXObject* sender, FXSelector, void*) {
    if (!browserReadable()) return 0;
    // The original sender is passed on, so the browser answers the widget that asked and the view
    // needn't relay the text.
    return browser->dispatchMessage(sender, fxsel(SEL_UPDATE, FXQBrowser::ID_STATUS_TEXT), nullptr);
}

long FXQBrowserView::onQueryTip(FXObject* sender, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!event || !sender || !browserReadable()) return 0;
    const FXQBrowserItem* item = browserItemAt(event->win_x, event->win_y);
    if (!item) return 0;
    FXWString text = browser->getDescription(item);
    // The string is a local, so the sender has to take its text before this message returns.
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, FXWindow::ID_SETSTRINGVALUE), &text);
    return 1;
}

// ---- clicks and checks

long FXQBrowserView::onClicked(FXObject*, FXSelector, void* data) {
    // The target is asked first, and a nonzero answer from it ends the click, so a target can keep
    // the check mark from toggling.
    if (target_) {
        if (const long answer = target_->dispatchMessage(this, fxsel(SEL_CLICKED, message_), data)) return answer;
    }
    if (browser && (browser->getSelectMode() & SELECT_CHECKCLICK))
        return dispatchMessage(this, fxsel(SEL_COMMAND, ID_CHECK_ITEM), data);
    return 0;
}

long FXQBrowserView::onDoubleClicked(FXObject*, FXSelector, void* data) {
    if (!target_) return 1;
    return target_->dispatchMessage(this, fxsel(SEL_DOUBLECLICKED, message_), data);
}

// The data is a browser item, as onClicked passes it on. The answer is 1 even when there was
// nothing to toggle.
long FXQBrowserView::onCmdCheckItem(FXObject*, FXSelector, void* data) {
    if (browser && data) browser->toggleCheck(static_cast<const FXQBrowserItem*>(data), 0, true);
    return 1;
}

long FXQBrowserView::onCmdCheckGroup(FXObject*, FXSelector, void* data) {
    auto* group = static_cast<FXQBrowserViewGroup*>(data);
    if (!group || !group->getGroupItem() || !browser) return 0;
    std::unique_ptr<FXQBrowserItem> item = group->getGroupItem()->copy();
    browser->toggleCheck(item.get(), 0, true);
    return 1;
}

long FXQBrowserView::onCmdItemClicked(FXObject*, FXSelector, void* data) {
    const auto* item = static_cast<const FXQBrowserItem*>(data);
    if (!item) return 0;
    // After a group click the data points at the group's own item, so a copy is needed to last
    // through the activation and the message that follows.
    std::unique_ptr<FXQBrowserItem> copy = item->copy();
    // The message data holds the item, so the modifiers and the click count come from the
    // application's current event.
    const FXEvent& event = getApp()->getEvent();
    activateItem(copy.get(), 0, event.state);
    // The count must be exactly 2. A double click therefore sends SEL_CLICKED for count 1 and then
    // SEL_DOUBLECLICKED, and a third quick click with count 3 is a plain SEL_CLICKED again.
    const uint32_t type = event.click_count == kDoubleClick ? SEL_DOUBLECLICKED : SEL_CLICKED;
    return dispatchMessage(this, fxsel(type, 0), copy.get());
}

long FXQBrowserView::onCmdGroupClicked(FXObject*, FXSelector, void* data) {
    auto* group = static_cast<FXQBrowserViewGroup*>(data);
    if (!group || !group->getGroupItem()) return 0;
    // From here a group click is treated as a click on the group's item, with the same activation
    // and notifications.
    return dispatchMessage(this, fxsel(SEL_COMMAND, ID_ITEM_CLICKED), as_view_data(group->getGroupItem()));
}

long FXQBrowserView::onCmdRepaintElement(FXObject*, FXSelector, void* data) {
    if (auto* element = static_cast<FXQTerminal*>(data)) element->updateWhole();
    return 1;
}
