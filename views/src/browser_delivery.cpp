// Change delivery: flags collected from any thread, delivered to the
// observers once per pass of the event loop by one chore on the GUI
// thread; pruning of the lists before a delivery that asks for it.
#include "appframe/quorvel_app.h"
#include "toolkit/message_types.h"
#include "toolkit/window.h"
#include "views/browser.h"
#include "views/browser_iterator.h"

namespace {

void* delivery_flags_data(uint32_t flags) { return reinterpret_cast<void*>(static_cast<uintptr_t>(flags)); }

}  // namespace

void FXQBrowser::invalidate(uint32_t flags) {
    // One atomic step, so that a flag added on a worker while the GUI
    // thread takes the word is never lost.
    pendingChanges.fetch_or(flags, std::memory_order_acq_rel);
    if (!owner_life_) return;
    // A worker may still mark items after the application has gone.
    std::lock_guard<std::mutex> hold(owner_life_->mutex);
    if (owner_life_->alive) owner->addChoreLocked(this, ID_DELIVER, nullptr, 0, true);
}

bool FXQBrowser::isBusy() { return false; }

void FXQBrowser::resumeDelivery() {
    if (!delivery_held_ || isBusy()) return;
    delivery_held_ = false;
    invalidate(0);
}

void FXQBrowser::notifyChanged() {
    notifyTargets(SEL_CHANGED, delivery_flags_data(BROWSER_IMMEDIATE));
    if (!owner) return;
    if (FXWindow* root = static_cast<FXApp*>(owner)->getRootWindow()) root->forceRefresh();
}

long FXQBrowser::onChore(FXObject*, FXSelector, void*) {
    // Pruning and the views' refreshes would read what another thread is
    // rebuilding: the changes stay collected until resumeDelivery.
    if (isBusy()) {
        delivery_held_ = true;
        return 1;
    }
    // Taken whole: what arrives from now on goes with the next delivery.
    const uint32_t flags = pendingChanges.exchange(0, std::memory_order_acq_rel);
    if (flags & (BROWSER_REBUILD | BROWSER_ENABLED_CHANGED)) lists_[LIST_INVALID]->clear(false);
    if ((flags & (BROWSER_NO_PRUNE | BROWSER_PRUNE)) == BROWSER_PRUNE) pruneLists();
    notifyTargets(SEL_CHANGED, delivery_flags_data(flags));
    if (owner) owner->refresh();
    return 1;
}

void FXQBrowser::pruneLists() {
    FXQItemList existing;
    auto keep = [&existing](const FXQBrowserItem* item) {
        for (const std::unique_ptr<FXQBrowserItem>& known : existing)
            if (known->equals(item)) return;
        existing.push_back(item->copy());
    };
    auto exists = [&existing](const FXQBrowserItem* item) {
        for (const std::unique_ptr<FXQBrowserItem>& known : existing)
            if (known->equals(item)) return true;
        return false;
    };
    // The root is part of the tree though no iterator lists it.
    if (rootItem) keep(rootItem.get());
    forEachItem(
        [&keep](FXQBrowserItem* item) {
            keep(item);
            return true;
        },
        nullptr, true);
    if (currentItem && !exists(currentItem.get())) setCurrentItem(nullptr, true);
    for (uint32_t n = 0; n < LIST_COUNT; ++n) {
        FXQItemList stored;
        lists_[n]->copyTo(stored);
        for (const std::unique_ptr<FXQBrowserItem>& item : stored)
            if (!exists(item.get())) markItem(n, item.get(), false, true);
    }
}
