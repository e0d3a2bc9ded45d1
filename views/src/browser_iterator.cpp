/*
 * Steps through the registry entries whose parent equals the given item, once isPositionValid no
 * longer holds. An entry gives a copy of its mount item or, when marked kSpliceChildren, the
 * children that the sub-browser's iterator lists. The item from current belongs to the iterator
 * and lasts only until the following next.
 */
#include "views/browser_iterator.h"

FXQBrowserIterator::FXQBrowserIterator(const FXQBrowserItem* parent, const FXQBrowser::registry* entries)
    : parent_(parent ? parent->copy() : nullptr), entries_(entries) {}

FXQBrowserIterator::~FXQBrowserIterator() = default;

bool FXQBrowserIterator::onRegistryEntry() const { return entries_ && position_ && *position_ != entries_->end(); }

void FXQBrowserIterator::next() {
    current_.reset();
    // While spliced children remain, the registry position stays put. When they run out, the entry
    // already held in position_ becomes current without another step.
    if (spliced_ && spliced_->isValid()) {
        spliced_->next();
        return;
    }
    if (isPositionValid() || !entries_) return;
    // An unset position_ starts at the first entry; a set one steps past the entry last delivered,
    // but not beyond the end.
    auto entry = position_ ? *position_ : entries_->begin();
    if (position_ && entry != entries_->end()) ++entry;
    for (; entry != entries_->end(); ++entry) {
        const FXQBrowser::registration& record = entry->second;
        if (!parent_ || !record.parent || !record.parent->equals(parent_.get())) continue;
        if (!(record.flags & FXQBrowser::kSpliceChildren)) break;
        // The mount item's children take its place.
        spliced_.reset();
        if (record.browser) {
            spliced_ = record.browser->createIterator(record.mount.get(), 0);
            if (spliced_ && !spliced_->first()) spliced_.reset();
        }
    }
    position_ = entry;
}

bool FXQBrowserIterator::isValid() {
    return isPositionValid() || onRegistryEntry() || (spliced_ && spliced_->isValid());
}

FXQBrowserItem* FXQBrowserIterator::current() {
    if (spliced_ && spliced_->isValid()) return spliced_->current();
    if (!current_) current_ = makeCurrentItem();
    return current_.get();
}

FXQBrowserItem* FXQBrowserIterator::currentRef() { return current(); }

std::unique_ptr<FXQBrowserItem> FXQBrowserIterator::makeCurrentItem() {
    if (!onRegistryEntry()) return nullptr;
    return (*position_)->second.mount->copy();
}
