// One level of the disk browser's tree, one child a step, in the library's
// own enumeration order.
#include <memory>

#include "diskviews/da_browser_codes.h"
#include "diskaccess/front.h"
#include "diskviews/da_browser.h"
#include "toolkit/message_types.h"

// The parent is cloned, so the walk does not depend on the caller's item. A parent that is not a
// disk item leaves parent_ null; step then does nothing and only the base class's answers remain.
FXQDaBrowserIterator::FXQDaBrowserIterator(FXQDaBrowser* browser, const FXQBrowserItem* parent,
                                           const FXQBrowser::registry* entries)
    : FXQBrowserIterator(parent, entries), browser_(browser) {
    if (const auto* item = dynamic_cast<const FXQDaBrowserItem*>(parent))
        parent_.reset(static_cast<FXQDaBrowserItem*>(item->clone()));
}

FXQDaBrowserIterator::~FXQDaBrowserIterator() = default;

// Takes the first step from position 0 and does not rewind, so it is meant for a fresh iterator; a
// second call would move on to the next child.
bool FXQDaBrowserIterator::first() {
    next();
    return true;
}

void FXQDaBrowserIterator::next() {
    step();
    FXQBrowserIterator::next();
}

FXQBrowserItem* FXQDaBrowserIterator::current() {
    // A nonzero position means the library's child is the answer; at 0 the base class answers. The
    // item returned stays owned by the iterator and goes with the next step, so makeCurrentItem
    // hands out a clone to keep.
    if (position_) return child_.get();
    return FXQBrowserIterator::current();
}

std::unique_ptr<FXQBrowserItem> FXQDaBrowserIterator::makeCurrentItem() {
    if (position_) return child_ ? std::unique_ptr<FXQBrowserItem>(child_->clone()) : nullptr;
    return FXQBrowserIterator::makeCurrentItem();
}

void FXQDaBrowserIterator::step() {
    // Set aside: the library is walked from it, then it goes.
    std::unique_ptr<FXQDaBrowserItem> previous = std::move(child_);
    if (!parent_ || done_) return;
    const uint32_t kind = parent_->getKind();
    if (kind == FXQDaBrowserItem::KIND_COMPUTER) {
        disktools::BrowserFrame frame({});
        // Position holds the handle of the last disk, and DA_NEXT_DISK moves on from it. The frame
        // has restored the caller's selection in between, so the place must be set again at each
        // step; 0 starts at the first disk.
        da_command(DA_DISK, position_);
        da_command(DA_NEXT_DISK, 0);
        position_ = da_get_value(DA_DISK);
        if (position_) child_ = std::make_unique<FXQDaDisk>(parent_.get());
    } else if (kind >= FXQDaBrowserItem::KIND_DISK && kind <= FXQDaBrowserItem::KIND_EXTENDED) {
        disktools::BrowserFrame frame({});
        if (previous) {
            // Resumes from the previous child, which is why it was kept alive until now. The
            // enumeration disk is set to match, since the frame put back its old value after the
            // last step. Without a previous child the walk starts at partition 0 of the parent's
            // disk.
            previous->makeCurrent();
            da_command(DA_ENUM_DISK, da_get_value(DA_DISK));
        } else {
            da_command(DA_DISK, parent_->diskHandle());
            da_command(DA_ENUM_DISK, parent_->diskHandle());
            da_command(DA_PARTITION, 0);
        }
        for (;;) {
            da_command(DA_NEXT_HOLDER, 0);
            if (da_get_value(DA_PARTITION) == 0) break;
            // Extended partitions are passed over and never become children here; the holders that
            // follow them in the enumeration are listed directly.
            if (da_get_value(disktools::BROWSER_IS_EXTENDED)) continue;
            child_ = std::make_unique<FXQDaHolder>(parent_.get());
            break;
        }
        // Read inside the frame, while the new child is still the library's current partition.
        position_ = child_ ? da_get_value(DA_PARTITION) : 0;
    } else {
        return;  // a holder has no children
    }
    // Position 0 would start the walk again.
    done_ = position_ == 0;
    // The target hears of each child found, not of the end of the walk. The frame is closed by
    // then, so the library is back at the caller's selection and the target must go by the item it
    // is passed.
    if (position_ && browser_)
        if (FXObject* target = browser_->getTarget())
            target->dispatchMessage(browser_, fxsel(SEL_VERIFY, browser_->getMessageId()), child_.get());
}
