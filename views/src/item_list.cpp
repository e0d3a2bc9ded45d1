// One of a browser's five item lists. Workers use the lists too (the
// invalid list above all), so every operation runs under the list's own
// mutex, and no stored copy leaves it.
#include <algorithm>

#include "toolkit/message_types.h"
#include "views/browser.h"

using ItemListLock = Processor::MutexLock;

// Refuses an item equal to a stored one, so the list holds no duplicates. The report runs after
// the lock is released and passes the caller's item, because another thread could already have
// removed the stored copy.
bool FXQBrowser::itemList::add(const FXQBrowserItem* item, bool notify) {
    if (!item) return false;
    {
        ItemListLock hold(mutex_.get());
        for (const std::unique_ptr<FXQBrowserItem>& stored : items_)
            if (stored->equals(item)) return false;
        items_.push_back(item->copy());
    }
    if (notify) browser_->reportChange(item, number_, CHANGE_ADDED, SEL_SELECTED);
    return true;
}

// The stored copy is moved out under the lock, so it stays alive for the report after the lock is
// gone.
bool FXQBrowser::itemList::remove(const FXQBrowserItem* item, bool notify) {
    if (!item) return false;
    std::unique_ptr<FXQBrowserItem> taken;
    {
        ItemListLock hold(mutex_.get());
        auto found = std::find_if(items_.begin(), items_.end(),
                                  [item](const std::unique_ptr<FXQBrowserItem>& stored) { return stored->equals(item); });
        if (found == items_.end()) return false;
        taken = std::move(*found);
        items_.erase(found);
    }
    if (notify) report(taken.get());
    return true;
}

void FXQBrowser::itemList::report(const FXQBrowserItem* stored) {
    browser_->reportChange(stored, number_, CHANGE_REMOVED, SEL_DESELECTED);
}

void FXQBrowser::itemList::clear(bool notify) {
    ItemListLock hold(mutex_.get());
    // The front item is fetched afresh each round and has left the list before it is reported, so
    // no iterator has to survive the call.
    while (!items_.empty()) {
        std::unique_ptr<FXQBrowserItem> taken = std::move(items_.front());
        items_.pop_front();
        if (notify) report(taken.get());
    }
}

// A null item keeps nothing and empties the list. From A, B, C with B given, A and C are moved out
// under one lock and then reported in that order, while B stays stored.
void FXQBrowser::itemList::removeAllBut(const FXQBrowserItem* item, bool notify) {
    FXQItemList moved;
    {
        ItemListLock hold(mutex_.get());
        for (auto it = items_.begin(); it != items_.end();) {
            if (item && (*it)->equals(item)) {
                ++it;
                continue;
            }
            moved.push_back(std::move(*it));
            it = items_.erase(it);
        }
    }
    if (notify)
        for (const std::unique_ptr<FXQBrowserItem>& taken : moved) report(taken.get());
}

bool FXQBrowser::itemList::contains(const FXQBrowserItem* item) const {
    if (!item) return false;
    ItemListLock hold(mutex_.get());
    for (const std::unique_ptr<FXQBrowserItem>& stored : items_)
        if (stored->equals(item)) return true;
    return false;
}

std::unique_ptr<FXQBrowserItem> FXQBrowser::itemList::find(const FXQBrowserItem* item) const {
    if (!item) return nullptr;
    ItemListLock hold(mutex_.get());
    for (const std::unique_ptr<FXQBrowserItem>& stored : items_)
        if (stored->equals(item)) return stored->copy();
    return nullptr;
}

// Appends to out without clearing it, and leaves it untouched with false when the list is empty.
// One lock for the whole loop makes the copies a single consistent state.
bool FXQBrowser::itemList::copyTo(FXQItemList& out) const {
    ItemListLock hold(mutex_.get());
    if (items_.empty()) return false;
    for (const std::unique_ptr<FXQBrowserItem>& stored : items_) out.push_back(stored->copy());
    return true;
}

std::unique_ptr<FXQBrowserItem> FXQBrowser::itemList::first() const {
    ItemListLock hold(mutex_.get());
    return items_.empty() ? nullptr : items_.front()->copy();
}

// The answer can be outdated once the lock is released; first() therefore checks for an empty list
// itself.
bool FXQBrowser::itemList::isEmpty() const {
    ItemListLock hold(mutex_.get());
    return items_.empty();
}

size_t FXQBrowser::itemList::size() const {
    ItemListLock hold(mutex_.get());
    return items_.size();
}
