#include "diskviews/wipe_queue.h"

#include <algorithm>
#include <set>
#include <vector>

#include "diskviews/da_browser_codes.h"
#include "diskaccess/front.h"
#include "diskaccess/user_operations.h"
#include "diskviews/da_browser.h"
#include "runtime/message_catalogue.h"

namespace {

const FXQDaBrowserItem* wipe_queue_item(const std::unique_ptr<FXQBrowserItem>& item) {
    return dynamic_cast<const FXQDaBrowserItem*>(item.get());
}

// The number the disk browser shows for the item's disk: the library's
// while the disk is there, else what the item read when it was shown.
int64_t wipe_queue_disk_number(const FXQDaBrowserItem* item) {
    da_command(DA_DISK, item->diskHandle());
    if (item->diskHandle() != 0 && da_get_value(DA_DISK) == item->diskHandle())
        return static_cast<int64_t>(da_get_value(DA_DISK_NUMBER));
    for (const FXQDaBrowserItem* up = item; up; up = up->getParent())
        if (const auto* disk = dynamic_cast<const FXQDaDisk*>(up)) return disk->number();
    return 0;
}

// How the user knows an object that was left out. Its own properties are
// those it had when the browser showed it: the library may no longer have
// it to ask.
FXWString wipe_queue_item_name(const FXQDaBrowserItem* item) {
    const int64_t disk = wipe_queue_disk_number(item);
    if (item->isDiskKind()) return FXWString(Processor::format_message_text(1763, disk));
    const auto* holder = dynamic_cast<const FXQDaHolder*>(item);
    if (!holder) return FXWString(Processor::format_message_text(1763, disk));
    const auto first = static_cast<int64_t>(holder->firstSector());
    if (item->getKind() >= FXQDaBrowserItem::KIND_PRIMARY) {
        if (holder->isLoaded() && holder->partitionNumber() != 0)
            return FXWString(Processor::format_message_text(1764, disk,
                                                            static_cast<int64_t>(holder->partitionNumber())));
        return FXWString(Processor::format_message_text(1766, disk, first));
    }
    return FXWString(Processor::format_message_text(holder->isUnread() ? 1374 : 1765, disk, first));
}

// Why the library refused a wiped partition's finishing command, with the
// partition's name.
FXWString wipe_queue_refusal(const FXQDaBrowserItem* item, da_value error) {
    const FXWString name = wipe_queue_item_name(item);
    switch (error) {
        // Formatting plans the partition anew: a logical one also needs room
        // for a logical partition on its disk.
        case DA_ERR_NO_PLACE:
        case DA_ERR_NO_ROOM: return FXWString(Processor::format_message_text(1539, name));
        case DA_ERR_NOT_WRITABLE: return FXWString(Processor::format_message_text(1540, name));
        default: return FXWString(Processor::format_message_text(1541, name, static_cast<int64_t>(error)));
    }
}

// The finishing command on a wiped partition, logged; the library's error.
da_value wipe_queue_step(const FXQDaHolder* holder, uint32_t mode) {
    da_command(DA_HOLDER, holder->identity());
    if (const da_value error = da_get_value(DA_ERROR); error != DA_OK) return error;
    if (mode == WIPE_MODE_DELETE)
        da_command(DA_DELETE_PARTITION, 0);
    else
        da_command(DA_EDIT_FS, da_get_value(DA_FS_INDEX));
    return da_get_value(DA_ERROR);
}

}  // namespace

WipeQueueResult wiper_queue_wipe(FXQDaBrowser* browser, WAlgorithm* algorithm, uint32_t mode,
                                 const std::vector<da_value>& unfinished) {
    WipeQueueResult result;
    if (!browser) return result;
    // The selection comes back partition last (see BrowserFrame); the
    // logging mode first.
    disktools::BrowserFrame frame({DA_UNLOGGED});

    FXQItemList checked;
    if (!browser->getItems(LIST_CHECKED, checked)) return result;

    // Items whose object is gone are left out of both passes: queueing
    // them would act on whatever happens to be current. Looking enters
    // nothing in the log: a selection that failed here would fail again when
    // the log is committed, and fail a run whose wipes all went well.
    da_command(DA_UNLOGGED, 1);
    std::vector<const FXQDaBrowserItem*> found, left;
    for (const auto& entry : checked) {
        const FXQDaBrowserItem* item = wipe_queue_item(entry);
        if (!item) continue;
        // The computer is no object one wipe covers.
        if (item->getKind() == FXQDaBrowserItem::KIND_COMPUTER) continue;
        if (!item->makeCurrentChecked()) {
            left.push_back(item);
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
    // What a wiped disk holds is wiped with it, whatever became of it.
    std::erase_if(left, on_whole_disk);

    da_command(DA_UNLOGGED, 0);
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
            left.push_back(item);
            continue;
        }
        ++result.queued;
        wiped.push_back(item);
    }

    if (mode != WIPE_MODE_PLAIN) {
        for (const FXQDaBrowserItem* item : wiped) {
            const auto* holder = dynamic_cast<const FXQDaHolder*>(item);
            if (!holder || item->getKind() < FXQDaBrowserItem::KIND_PRIMARY) continue;
            if (std::find(unfinished.begin(), unfinished.end(), holder->identity()) != unfinished.end()) continue;
            const da_value error = wipe_queue_step(holder, mode);
            if (error == DA_OK) continue;
            result.step_refused.push_back(holder->identity());
            result.step_refused_names.push_back(wipe_queue_refusal(item, error));
        }
    }
    // Named by looking: nothing of it enters the log.
    da_command(DA_UNLOGGED, 1);
    result.left_out = static_cast<uint32_t>(left.size());
    for (const FXQDaBrowserItem* item : left) result.left_out_names.push_back(wipe_queue_item_name(item));
    return result;
}
