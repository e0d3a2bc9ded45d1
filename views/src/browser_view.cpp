// The browser view: its item and group elements, registration with the
// browser, rebuilding from the browser's changes, the items' states as the
// view answers them, and the focus.
#include "views/browser_view.h"

#include <utility>

#include "toolkit/app.h"
#include "views/browser_iterator.h"
#include "widgets/menu_pane.h"
#include "widgets/scrollbar.h"

namespace {

// Flags the view gains on top of a container window's: enabled, recalc,
// its own mark and the delivery of collected change flags.
constexpr uint32_t kBrowserViewFlags = 0x20008042;

}  // namespace

FX_CLASS_RECORD(FXQBrowserViewItem, FXQTerminal, nullptr, 0)
FX_CLASS_RECORD(FXQBrowserViewGroup, FXQContainer, nullptr, 0)

// ---- FXQBrowserViewItem

FXQBrowserViewItem::FXQBrowserViewItem() = default;

// The element owns the item from here on; addElement gives up its own hold in this call.
FXQBrowserViewItem::FXQBrowserViewItem(FXQContainer* group, FXQBrowserItem* item)
    : FXQTerminal(group), browserItem(item) {}

FXQBrowserViewItem::~FXQBrowserViewItem() = default;

// Loads the item on each call. The pointer returned still belongs to the element.
FXQBrowserItem* FXQBrowserViewItem::loadBrowserItem() {
    if (browserItem) browserItem->load();
    return browserItem.get();
}

// ---- FXQBrowserViewGroup

FXQBrowserViewGroup::FXQBrowserViewGroup() = default;

FXQBrowserViewGroup::FXQBrowserViewGroup(FXQBrowserView* view, uint32_t number, FXQBrowserItem* item)
    : FXQContainer(view), groupId(number), groupItem(item) {}

FXQBrowserViewGroup::~FXQBrowserViewGroup() {
    // The items go while the group is still a group.
    clearChildren();
}

void FXQBrowserViewGroup::loadGroupItem() {
    if (groupItem) groupItem->load();
}

FXQBrowserView* FXQBrowserViewGroup::getView() const { return dynamic_cast<FXQBrowserView*>(getOwnerWindow()); }

// Null or the group itself starts the search at the first child, and an element that is not in
// this group gives null. Without a view no item counts as enabled, so nothing is found.
FXQTerminal* FXQBrowserViewGroup::nextEnabledItem(const FXQTerminal* after) const {
    FXQBrowserView* view = getView();
    size_t start = 0;
    if (after && after != this) {
        size_t index = 0;
        while (index < children_.size() && children_[index] != after) ++index;
        if (index == children_.size()) return nullptr;
        start = index + 1;
    }
    for (size_t index = start; index < children_.size(); ++index)
        if (view && view->isElementEnabled(children_[index])) return children_[index];
    return nullptr;
}

// Null starts at the last child, and nothing comes before the group itself. With children a, b and
// c and before set to c, end becomes 2, so b is tried first and then a. An element from elsewhere
// leaves end at the full size, as null does.
FXQTerminal* FXQBrowserViewGroup::prevEnabledItem(const FXQTerminal* before) const {
    if (before == this) return nullptr;
    FXQBrowserView* view = getView();
    size_t end = children_.size();
    for (size_t index = 0; before && index < children_.size(); ++index)
        if (children_[index] == before) end = index;
    while (end > 0) {
        --end;
        if (view && view->isElementEnabled(children_[end])) return children_[end];
    }
    return nullptr;
}

// ---- FXQBrowserView: life and registration

FXQBrowserView::FXQBrowserView() { flags_ |= kBrowserViewFlags; }

FXQBrowserView::FXQBrowserView(FXWindow* parent, FXQBrowser* browser, uint32_t options)
    : FXQContainerWindow(parent, options), browser(browser) {
    flags_ |= kBrowserViewFlags;
}

FXQBrowserView::~FXQBrowserView() {
    // Only create registers the view as an observer, so a view that was never created has nothing
    // to take back.
    if (created() && browser) browser->dispatchMessage(this, fxsel(SEL_REMOVE_OBSERVER, 0), nullptr);
    if (contextMenu) {
        contextMenu->destroy();
        delete contextMenu;
        contextMenu = nullptr;
    }
    viewRootItem.reset();
    // The focus points into the element tree and must be cleared before the elements go.
    focusElement = nullptr;
    root_.clearChildren();
}

void FXQBrowserView::create() {
    // Returning early keeps the view from being registered with the browser twice.
    if (created()) return;
    FXQContainerWindow::create();
    if (browser) browser->dispatchMessage(this, fxsel(SEL_ADD_OBSERVER, 0), nullptr);
}

void FXQBrowserView::destroy() {
    // Done before the base class acts, while created() still tells whether create has registered
    // the view.
    if (created() && browser) browser->dispatchMessage(this, fxsel(SEL_REMOVE_OBSERVER, 0), nullptr);
    FXQContainerWindow::destroy();
}

void FXQBrowserView::resize(int32_t width, int32_t height) {
    // Only a new size makes the elements' positions pending. While the flag is set, moving the
    // focus does not scroll, as the positions it would scroll to are out of date.
    if (width != width_ || height != height_) flags_ |= kPositionsPending;
    FXQContainerWindow::resize(width, height);
}

void FXQBrowserView::position(int32_t x, int32_t y, int32_t width, int32_t height) {
    // A move without a new size leaves the layout as it is.
    if (width != width_ || height != height_) flags_ |= kPositionsPending;
    FXQContainerWindow::position(x, y, width, height);
}

bool FXQBrowserView::canFocus() const { return true; }

// A broadcast clears what it brought from the pending updates: while the
// browser is busy it is kept here until the update step can deliver it.
void FXQBrowserView::sendUpdate(uint32_t flags) {
    if (browser && browser->isBusy()) {
        heldUpdates_ |= flags;
        return;
    }
    // The held flags are emptied in the same step that reads them, so that several updates held
    // while busy go out once, as a single refresh.
    refresh(flags | std::exchange(heldUpdates_, 0));
}

// ---- rebuilding

void FXQBrowserView::refresh(uint32_t flags) {
    if (!browser) return;
    std::unique_ptr<FXQBrowserItem> folder = getDisplayedFolder();
    // Called ahead of the test on the flags, because the stored root has to follow the browser
    // even if no rebuild was asked for.
    const bool moved = setRootItem(folder.get());
    if (moved || (flags & (BROWSER_REBUILD | BROWSER_ENABLED_CHANGED))) {
        std::unique_ptr<FXQBrowserItem> remembered;
        // Copied now, since clearElements deletes the element that owns this item.
        if (const FXQBrowserItem* shown = getBrowserItem(focusElement)) remembered = shown->copy();
        clearElements();
        getApp()->beginWaitCursor();
        fill(viewRootItem.get(), isRecursive());
        const auto* first = root_.getChildren().empty() ? nullptr : root_.getChildren().front();
        // The focus returns to the remembered item if it is still shown, otherwise to the first
        // element. Nothing is chosen if the first group is empty or if the focus was already set
        // during the fill.
        if (!focusElement && first && static_cast<const FXQContainer*>(first)->countChildren() > 0) {
            iterator it = remembered ? findItem(remembered.get()) : end();
            if (it.isEnd()) it = begin();
            focusElement = it.element();
        }
        root_.create();
        if (isSorted()) sortElements();
        getApp()->endWaitCursor();
        repaintWhole();
    }
    // Follows the browser's current item. setFocusItem moves only the view's focus and does not
    // select in the browser, so this step does not answer a change with another selection.
    if ((flags & BROWSER_CURRENT_CHANGED) && browser->getCurrentItem()) {
        const FXQBrowserItem* focused = getFocusBrowserItem();
        if (!focused || !focused->equals(browser->getCurrentItem())) {
            std::unique_ptr<FXQBrowserItem> current = browser->getCurrentItem()->copy();
            setFocusItem(current.get());
        }
    }
    if ((flags & BROWSER_CURRENT_RELOAD) && focusElement) {
        if (auto* element = dynamic_cast<FXQBrowserViewItem*>(focusElement))
            updateItem(element);
        else if (auto* group = dynamic_cast<FXQBrowserViewGroup*>(focusElement))
            updateGroup(group);
        repaintWhole();
    }
}

// Unlike deleteElement, which checks whether the focus is affected, this drops it outright,
// because no element survives.
void FXQBrowserView::clearElements() {
    focusElement = nullptr;
    root_.clearChildren();
}

void FXQBrowserView::fill(const FXQBrowserItem* folder, bool recursive) {
    bool added = false;
    int32_t error = 0;
    if (std::unique_ptr<FXQBrowserIterator> children = browser->createIterator(folder, 1)) {
        while (children->isValid()) {
            const FXQBrowserItem* current = children->currentItem();
            if (current) {
                // The two tests are separate: a container that the view does not list itself is
                // still entered if the browser lists it. Nested items go into the same groups as
                // those of the top folder.
                if (isItemListed(current)) {
                    addElement(current->clone());
                    added = true;
                }
                if (recursive && current->isContainer() && browser->isListed(current)) fill(current, true);
            }
            children->next();
        }
        error = children->listingError();
    }
    // added counts this level alone, so onFillEmpty is called for each folder that gave no element
    // of its own. It can read the listing error from fillError_ only during that call; without an
    // iterator the error is 0.
    if (!added) {
        fillError_ = error;
        onFillEmpty(folder);
        fillError_ = 0;
    }
}

FXQBrowserViewItem* FXQBrowserView::addElement(FXQBrowserItem* item) {
    // Holds the item from the first line on, so the early returns delete it; only createItem takes
    // it over.
    std::unique_ptr<FXQBrowserItem> owned(item);
    if (!owned) return nullptr;
    const uint32_t number = getGroupId(owned.get());
    FXQBrowserViewGroup* group = findGroup(number);
    // A group comes into being with the first item that has its number. That item is passed along
    // so that createGroup can derive the group's item from it.
    if (!group) {
        group = createGroup(number, owned.get());
        if (!group) return nullptr;
        updateGroup(group);
    }
    FXQBrowserViewItem* element = createItem(group, owned.release());
    if (element) updateItem(element);
    recalc();
    return element;
}

// Returns true only when the folder changed, which is what makes refresh rebuild. The same folder
// keeps the stored object, and null after null is no change.
bool FXQBrowserView::setRootItem(const FXQBrowserItem* item) {
    if (!item && !viewRootItem) return false;
    if (item && viewRootItem && viewRootItem->relation(item) == FXQBrowserItem::RELATION_SAME) return false;
    viewRootItem = item ? item->copy() : nullptr;
    return true;
}

// Replaces the stored folder without comparing, so the same folder gets a fresh copy too. No
// rebuild is started here.
void FXQBrowserView::replaceRootItem(const FXQBrowserItem* item) { viewRootItem = item ? item->copy() : nullptr; }

std::unique_ptr<FXQBrowserItem> FXQBrowserView::getDisplayedFolder() {
    if (!browser) return nullptr;
    // Without BROWSERVIEW_CURRENT_FOLDER the view shows the opened item. With it, a current
    // container is shown itself, and for any other current item its parent is shown. Null leaves
    // the view without a folder.
    if (!(options_ & BROWSERVIEW_CURRENT_FOLDER)) {
        const FXQBrowserItem* opened = browser->getOpenedItem();
        return opened ? opened->copy() : nullptr;
    }
    const FXQBrowserItem* current = browser->getCurrentItem();
    if (!current) return nullptr;
    if (current->isContainer()) return current->copy();
    std::unique_ptr<FXQBrowserItem> copy = current->copy();
    return browser->getParentItem(copy.get());
}

// ---- the slots a concrete view overrides

bool FXQBrowserView::isRecursive() { return false; }

// One number for all items puts them into a single group; an override that returns different
// numbers splits the view.
uint32_t FXQBrowserView::getGroupId(const FXQBrowserItem*) { return FXQBrowserViewGroup::kNoGroup; }

FXQBrowserViewGroup* FXQBrowserView::createGroup(uint32_t number, const FXQBrowserItem* item) {
    // The group gets a clone of its own. Without a group item it stays without one, and
    // setFocusElement then focuses the group directly.
    const FXQBrowserItem* group_item = item ? item->getGroupItem() : nullptr;
    return new FXQBrowserViewGroup(this, number, group_item ? group_item->clone() : nullptr);
}

long FXQBrowserView::onFillEmpty(const FXQBrowserItem*) { return 0; }

FXQBrowserViewItem* FXQBrowserView::createItem(FXQBrowserViewGroup* group, FXQBrowserItem* item) {
    return new FXQBrowserViewItem(group, item);
}

// Runs when an element is added and again for BROWSER_CURRENT_RELOAD, so an override must cope
// with repeated calls on the same element.
void FXQBrowserView::updateItem(FXQBrowserViewItem* element) {
    if (element) element->loadBrowserItem();
}

void FXQBrowserView::updateGroup(FXQBrowserViewGroup* group) {
    if (group) group->loadGroupItem();
}

bool FXQBrowserView::isItemListed(const FXQBrowserItem* item) { return browser->isListed(item); }

int32_t FXQBrowserView::compareItems(const FXQBrowserViewItem*, const FXQBrowserViewItem*, uint32_t) { return 0; }

int32_t FXQBrowserView::compareGroups(const FXQBrowserViewGroup*, const FXQBrowserViewGroup*) { return 0; }

bool FXQBrowserView::isSorted() { return false; }

void FXQBrowserView::relayoutGroups(bool all) {
    recalc();
    if (!all) return;
    // Marking each group forces all of them to be laid out anew; recalc alone is enough when all
    // is false. The pending flag holds back scrolling to the focus meanwhile.
    for (FXQTerminal* group : root_.getChildren()) group->markLayout();
    flags_ |= kPositionsPending;
}

// ---- states

bool FXQBrowserView::isItemSelected(const FXQBrowserItem* item) {
    if (!item) return false;
    // In current-folder mode the browser's current item is answered as not selected, even if it is
    // in the selected list.
    if ((options_ & BROWSERVIEW_CURRENT_FOLDER) && browser->getCurrentItem() &&
        item->equals(browser->getCurrentItem()))
        return false;
    return browser->isSelected(item);
}

bool FXQBrowserView::isElementSelected(const FXQTerminal* element) {
    const FXQBrowserItem* item = getBrowserItem(element);
    return item && isItemSelected(item);
}

bool FXQBrowserView::isItemEnabled(const FXQBrowserItem* item) {
    // A passive view answers true even for a null item. isElementEnabled asks for an item first,
    // so a group without one is not enabled in either mode.
    if (options_ & BROWSERVIEW_PASSIVE) return true;
    return item && browser->isEnabled(item);
}

bool FXQBrowserView::isElementEnabled(const FXQTerminal* element) {
    const FXQBrowserItem* item = getBrowserItem(element);
    return item && isItemEnabled(item);
}

bool FXQBrowserView::isItemFocused(const FXQBrowserItem* item) {
    // Needs the keyboard focus in this view as well as a focused element. Items are compared by
    // equals, so another object for the same item also counts.
    if (!item || !hasFocus() || !focusElement || (options_ & BROWSERVIEW_PASSIVE)) return false;
    const FXQBrowserItem* focused = getBrowserItem(focusElement);
    return focused && focused->equals(item);
}

bool FXQBrowserView::isElementFocused(const FXQTerminal* element) {
    const FXQBrowserItem* item = getBrowserItem(element);
    return item && isItemFocused(item);
}

bool FXQBrowserView::isItemChecked(const FXQBrowserItem* item) { return item && browser->isChecked(item); }

bool FXQBrowserView::isElementChecked(const FXQTerminal* element) {
    const FXQBrowserItem* item = getBrowserItem(element);
    return item && isItemChecked(item);
}

// The pointer belongs to the element and dies with it: copy the item before anything that may
// rebuild the view. A group without an item gives null.
FXQBrowserItem* FXQBrowserView::getBrowserItem(const FXQTerminal* element) const {
    if (!element) return nullptr;
    if (auto* item = dynamic_cast<const FXQBrowserViewItem*>(element)) return item->getBrowserItem();
    if (auto* group = dynamic_cast<const FXQBrowserViewGroup*>(element)) return group->getGroupItem();
    return nullptr;
}

FXQBrowserItem* FXQBrowserView::getFocusBrowserItem() const { return getBrowserItem(focusElement); }

// A focused group is the answer itself; for a focused item it is the group that holds it.
FXQBrowserViewGroup* FXQBrowserView::getFocusGroup() const {
    if (auto* group = dynamic_cast<FXQBrowserViewGroup*>(focusElement)) return group;
    return focusElement ? dynamic_cast<FXQBrowserViewGroup*>(focusElement->getParent()) : nullptr;
}

FXQBrowserItem* FXQBrowserView::browserItemAt(int32_t x, int32_t y) { return getBrowserItem(elementAt(x, y)); }

FXQBrowserViewGroup* FXQBrowserView::findGroup(uint32_t number) const {
    for (FXQTerminal* element : root_.getChildren()) {
        // The cast relies on the root holding nothing but groups; an override of createGroup has
        // to keep to that.
        auto* group = static_cast<FXQBrowserViewGroup*>(element);
        if (group->getGroupId() == number) return group;
    }
    return nullptr;
}

// Compares the groups' own items, not the items shown inside them.
FXQBrowserViewGroup* FXQBrowserView::findGroupOf(const FXQBrowserItem* item) const {
    if (!item) return nullptr;
    for (FXQTerminal* element : root_.getChildren()) {
        auto* group = static_cast<FXQBrowserViewGroup*>(element);
        if (group->getGroupItem() && group->getGroupItem()->equals(item)) return group;
    }
    return nullptr;
}

size_t FXQBrowserView::countItems() const {
    size_t count = 0;
    for (FXQTerminal* group : root_.getChildren()) count += static_cast<FXQContainer*>(group)->countChildren();
    return count;
}

// ---- focus and scrolling

FXRect FXQBrowserView::viewRectOf(const FXQTerminal* element) const {
    // The element's own origin is converted to view coordinates, so the rectangle moves as the
    // view scrolls.
    FXPoint origin{0, 0};
    element->toViewPoint(origin);
    return FXRect(origin.x, origin.y, element->getWidth(), element->getHeight());
}

void FXQBrowserView::moveFocusTo(FXQTerminal* element) {
    // Both the element that loses the focus and the one that gains it are updated. Null just takes
    // the focus away.
    if (focusElement) focusElement->updateWhole();
    focusElement = element;
    if (!element) return;
    if (!(flags_ & kPositionsPending)) makeElementVisible(element);
    element->updateWhole();
}

void FXQBrowserView::setFocusItem(const FXQBrowserItem* item) {
    if (focusElement) focusElement->updateWhole();
    // An item that has no element here leaves the view without a focus.
    FXQTerminal* element = elementOf(item);
    if (element) {
        if (!(flags_ & kPositionsPending)) makeElementVisible(element);
        element->updateWhole();
    }
    focusElement = element;
}

void FXQBrowserView::setFocusElement(FXQTerminal* element, uint32_t key, uint32_t modifiers) {
    if (!element) return;
    if (auto* group = dynamic_cast<FXQBrowserViewGroup*>(element)) {
        // A group without an item has nothing to select, so it takes the focus directly. Otherwise
        // the browser is asked to select, and the focus moves in refresh when
        // BROWSER_CURRENT_CHANGED arrives.
        if (!group->getGroupItem()) {
            moveFocusTo(group);
            return;
        }
        std::unique_ptr<FXQBrowserItem> item = group->getGroupItem()->copy();
        activateItem(item.get(), key, modifiers);
        return;
    }
    if (const FXQBrowserItem* shown = getBrowserItem(element)) {
        // Selecting or opening can rebuild the view and delete the element with its item, so a
        // copy is handed on.
        std::unique_ptr<FXQBrowserItem> item = shown->copy();
        activateItem(item.get(), key, modifiers);
    }
}

bool FXQBrowserView::activateItem(const FXQBrowserItem* item, uint32_t key, uint32_t modifiers) {
    if (!item) return false;
    const bool selected = browser->selectItem(item, key, modifiers, true);
    // Opening does not depend on the outcome of the selection, and the return value reports the
    // selection alone.
    if ((options_ & BROWSERVIEW_OPEN_CONTAINERS) && item->isContainer()) browser->openItem(item, true);
    return selected;
}

void FXQBrowserView::makeElementVisible(FXQTerminal* element) {
    if (!element) return;
    const FXRect rect = viewRectOf(element);
    int32_t visible_width = getViewportWidth();
    int32_t visible_height = getViewportHeight();
    // Scrollbars that are shown cover part of the viewport, so their size is taken off first.
    if (hasBars() && vertical_->shown()) visible_width -= vertical_->getWidth();
    if (hasBars() && horizontal_->shown()) visible_height -= horizontal_->getHeight();
    int32_t x = pos_x_;
    int32_t y = pos_y_;
    // An element past the right or lower edge pulls the content back: with a visible height of
    // 100, an element at 90 that is 20 high changes y by 100 - 90 - 20 = -10. One that starts at
    // -15 changes y by +15.
    if (rect.x + rect.w >= visible_width) x += visible_width - rect.x - rect.w;
    if (rect.x < 1) x -= rect.x;
    if (rect.y + rect.h >= visible_height) y += visible_height - rect.y - rect.h;
    if (rect.y < 1) y -= rect.y;
    setPosition(x, y);
}

void FXQBrowserView::deleteElement(FXQTerminal* element) {
    if (!element) return;
    // Deleting a group deletes its items too, so the focus is dropped both for the element itself
    // and for a child of it.
    if (focusElement == element || (focusElement && focusElement->getParent() == element)) focusElement = nullptr;
    delete element;
}
