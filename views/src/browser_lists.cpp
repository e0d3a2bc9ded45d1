// The browser's operations on its item lists: marking, enabling, copying
// out, replacing and removing items.
#include "toolkit/diagnostics.h"
#include "toolkit/message_types.h"
#include "views/browser.h"
#include "views/browser_iterator.h"

// The record is filled before any message goes out, so a handler can read the list and the kind of
// change while it is being told about the item.
void FXQBrowser::reportChange(const FXQBrowserItem* item, uint32_t list, uint32_t kind, uint32_t type) {
    changeRecord = changeInfo{item, list, kind};
    void* data = const_cast<FXQBrowserItem*>(item);
    if (target_) target_->dispatchMessage(this, fxsel(SEL_CHANGED, message_id_), data);
    notifyTargets(type, data);
}

// Callers pass list numbers unchecked and rely on this test, which stands before the array is
// indexed.
FXQBrowser::itemList& FXQBrowser::getList(uint32_t n) {
    if (n >= LIST_COUNT) fxfatal("FXQBrowser::getList: there is no item list %u", n);
    return *lists_[n];
}

void FXQBrowser::markItem(uint32_t n, const FXQBrowserItem* item, bool add, bool notify) {
    itemList& list = getList(n);
    if (add)
        list.add(item, notify);
    else
        list.remove(item, notify);
    // Queued whatever notify says, and also when the list did not change.
    invalidate(BROWSER_LIST_CHANGED);
}

// Disabling takes the item out of the selected list first, with true passed for notify whatever
// the caller gave. The disabled list itself changes silently; observers learn of it through
// BROWSER_ENABLED_CHANGED, and only if membership really changed.
void FXQBrowser::setItemEnabled(const FXQBrowserItem* item, bool enable, bool notify) {
    bool changed = false;
    if (enable) {
        changed = lists_[LIST_DISABLED]->remove(item, false);
    } else if (!lists_[LIST_DISABLED]->contains(item)) {
        lists_[LIST_SELECTED]->remove(item, true);
        changed = lists_[LIST_DISABLED]->add(item, false);
    }
    if (changed && notify) invalidate(BROWSER_ENABLED_CHANGED);
}

bool FXQBrowser::isListEmpty(uint32_t n) { return getList(n).isEmpty(); }

bool FXQBrowser::getItems(uint32_t n, FXQItemList& out) { return getList(n).copyTo(out); }

void FXQBrowser::setItems(uint32_t n, const std::vector<const FXQBrowserItem*>& items, bool notify) {
    itemList& list = getList(n);
    if (items.empty()) {
        list.clear(notify);
        return;
    }
    // The given items go in before the others leave, so an item in both sets is never missing.
    // With A and B stored and B and C given, B and C are added, then A alone is removed. The
    // second loop runs over a copy because it removes from the list.
    for (const FXQBrowserItem* item : items) list.add(item, notify);
    FXQItemList stored;
    list.copyTo(stored);
    for (const std::unique_ptr<FXQBrowserItem>& item : stored) {
        bool wanted = false;
        for (const FXQBrowserItem* given : items)
            if (given && item->equals(given)) wanted = true;
        if (!wanted) list.remove(item.get(), notify);
    }
}

void FXQBrowser::clearList(uint32_t n, bool notify) { getList(n).clear(notify); }

std::unique_ptr<FXQBrowserItem> FXQBrowser::firstItem(uint32_t n) { return getList(n).first(); }

void FXQBrowser::markChildren(uint32_t n, const FXQBrowserItem* item, bool add, bool notify, bool recursive) {
    // Called only for its range check, so a bad list number is caught even if there are no
    // children to mark.
    getList(n);
    forEachItem(
        [&](FXQBrowserItem* child) {
            markItem(n, child, add, notify);
            return true;
        },
        item, recursive);
}

// The current item wins, except in single mode when it is not selected. Then comes the first
// selected item, and last the current item again, unless the mode is SELECT_RECORDED. The caller
// owns the copy it gets.
std::unique_ptr<FXQBrowserItem> FXQBrowser::getActiveItem() {
    if (currentItem && (!(selectMode & SELECT_SINGLE) || isSelected(currentItem.get()))) return currentItem->copy();
    if (std::unique_ptr<FXQBrowserItem> first = firstItem(LIST_SELECTED)) return first;
    if (selectMode & SELECT_RECORDED || !currentItem) return nullptr;
    return currentItem->copy();
}

void FXQBrowser::removeItem(const FXQBrowserItem* item, bool notify) {
    if (!item) return;
    // The argument may be the stored current or opened item, which the steps below reset, so they
    // all work on this copy.
    std::unique_ptr<FXQBrowserItem> gone = item->copy();
    if (notify) notifyTargets(SEL_DELETED, gone.get());
    if (currentItem && currentItem->equals(gone.get())) setCurrentItem(nullptr, notify);
    // The opened item goes too: a view must not go on showing a folder
    // that no longer exists.
    if (openedItem && openedItem->equals(gone.get())) setOpenedItem(nullptr, notify);
    for (uint32_t n = 0; n < LIST_COUNT; ++n) markItem(n, gone.get(), false, notify);
    onItemRemoved(gone.get());
}
