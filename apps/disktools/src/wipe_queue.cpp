#include "disktools/wipe_queue.h"

#include <vector>

#include "da_browser_codes.h"
#include "diskaccess/front.h"
#include "diskaccess/user_operations.h"
#include "disktools/da_browser.h"

namespace {

const FXQDaBrowserItem* wipe_queue_item(const std::unique_ptr<FXQBrowserItem>& item) {
    return dynamic_cast<const FXQDaBrowserItem*>(item.get());
}

}  // namespace

void wiper_queue_wipe(FXQDaBrowser* browser, WAlgorithm* algorithm, uint32_t mode) {
    if (!browser) return;
    // The selection comes back partition last (see BrowserFrame); the
    // logging mode first.
    disktools::BrowserFrame frame({DA_UNLOGGED});
    da_command(DA_UNLOGGED, 0);

    FXQItemList checked;
    if (!browser->getItems(LIST_CHECKED, checked)) return;

    // Items whose object is gone are left out of both passes: queueing
    // them would act on whatever happens to be current.
    std::vector<const FXQDaBrowserItem*> found;
    for (const auto& entry : checked) {
        const FXQDaBrowserItem* item = wipe_queue_item(entry);
        if (!item) continue;
        const uint32_t kind = item->getKind();
        // The computer is no object one wipe covers.
        if (kind == FXQDaBrowserItem::KIND_COMPUTER) continue;
        if (!item->makeCurrentChecked()) continue;
        found.push_back(item);
        if (!item->isDiskKind()) {
            // A holder of a checked disk goes with the disk's wipe.
            const FXQDaBrowserItem* parent = item->getParent();
            if (parent && browser->isChecked(parent)) continue;
            item->makeCurrent();
            da_command(DA_ENUM_DISK, item->diskHandle());
        } else if (mode == WIPE_MODE_PLAIN) {
            da_command(DA_DISK, item->diskHandle());
            da_command(DA_ENUM_DISK, item->diskHandle());
            da_command(DA_WIPE_DISK, 0);
        }
        auto* op = new DaProcessor::AlgorithmWipeOperation(algorithm, !item->isDiskKind());
        op->queued = da_command(DA_QUEUE_USER_OPERATION, static_cast<da_value>(op->id));
    }

    if (mode == WIPE_MODE_PLAIN) return;
    for (const FXQDaBrowserItem* item : found) {
        const auto* holder = dynamic_cast<const FXQDaHolder*>(item);
        if (!holder || item->getKind() < FXQDaBrowserItem::KIND_PRIMARY) continue;
        da_command(DA_HOLDER, holder->identity());
        if (mode == WIPE_MODE_DELETE)
            da_command(DA_DELETE_PARTITION, 0);
        else
            da_command(DA_EDIT_FS, da_get_value(DA_FS_INDEX));
    }
}
