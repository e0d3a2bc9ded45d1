#include "diskviews/wipe_queue.h"

#include <set>
#include <vector>

#include "diskviews/da_browser_codes.h"
#include "diskaccess/front.h"
#include "diskaccess/user_operations.h"
#include "diskviews/da_browser.h"

namespace {

const FXQDaBrowserItem* wipe_queue_item(const std::unique_ptr<FXQBrowserItem>& item) {
    return dynamic_cast<const FXQDaBrowserItem*>(item.get());
}

}  // namespace

WipeQueueResult wiper_queue_wipe(FXQDaBrowser* browser, WAlgorithm* algorithm, uint32_t mode) {
    WipeQueueResult result;
    if (!browser) return result;
    // The selection comes back partition last (see BrowserFrame); the
    // logging mode first.
    disktools::BrowserFrame frame({DA_UNLOGGED});
    da_command(DA_UNLOGGED, 0);

    FXQItemList checked;
    if (!browser->getItems(LIST_CHECKED, checked)) return result;

    // Items whose object is gone are left out of both passes: queueing
    // them would act on whatever happens to be current.
    std::vector<const FXQDaBrowserItem*> found;
    for (const auto& entry : checked) {
        const FXQDaBrowserItem* item = wipe_queue_item(entry);
        if (!item) continue;
        // The computer is no object one wipe covers.
        if (item->getKind() == FXQDaBrowserItem::KIND_COMPUTER) continue;
        if (!item->makeCurrentChecked()) {
            ++result.left_out;
            continue;
        }
        found.push_back(item);
    }
    // A disk wiped whole takes everything on it: its partitions, free areas
    // and volumes are neither wiped again nor edited afterwards, which would
    // write the old table back over the wiped disk.
    std::set<da_value> whole_disks;
    for (const FXQDaBrowserItem* item : found)
        if (item->isDiskKind()) whole_disks.insert(item->diskHandle());
    const auto on_whole_disk = [&](const FXQDaBrowserItem* item) {
        return !item->isDiskKind() && whole_disks.count(item->diskHandle()) != 0;
    };

    std::vector<const FXQDaBrowserItem*> wiped;
    for (const FXQDaBrowserItem* item : found) {
        if (on_whole_disk(item)) continue;
        item->makeCurrent();
        if (!item->isDiskKind()) {
            da_command(DA_ENUM_DISK, item->diskHandle());
        } else {
            // The disk loses its table in the model first, in every mode:
            // the wipe then overwrites it from the first sector to the last.
            da_command(DA_DISK, item->diskHandle());
            da_command(DA_ENUM_DISK, item->diskHandle());
            da_command(DA_WIPE_DISK, 0);
        }
        auto* op = new DaProcessor::AlgorithmWipeOperation(algorithm, !item->isDiskKind());
        op->queued = da_command(DA_QUEUE_USER_OPERATION, static_cast<da_value>(op->id));
        if (!op->queued) {
            // Not in the log: nothing would ever run or release it.
            delete op;
            ++result.left_out;
            continue;
        }
        ++result.queued;
        wiped.push_back(item);
    }

    if (mode == WIPE_MODE_PLAIN) return result;
    for (const FXQDaBrowserItem* item : wiped) {
        const auto* holder = dynamic_cast<const FXQDaHolder*>(item);
        if (!holder || item->getKind() < FXQDaBrowserItem::KIND_PRIMARY) continue;
        da_command(DA_HOLDER, holder->identity());
        if (mode == WIPE_MODE_DELETE)
            da_command(DA_DELETE_PARTITION, 0);
        else
            da_command(DA_EDIT_FS, da_get_value(DA_FS_INDEX));
    }
    return result;
}
