#include "wiper_disks_in_use.h"

#include <cstdint>

#include "diskaccess/device_use.h"
#include "diskaccess/front.h"
#include "diskaccess/user_operations.h"
#include "diskviews/da_browser.h"
#include "diskviews/da_browser_codes.h"
#include "diskviews/da_browser_item.h"
#include "runtime/message_catalogue.h"

namespace {

constexpr int kDiskInUseMessage = 1709;

icu::UnicodeString use_text(const std::string& text) { return icu::UnicodeString::fromUTF8(text); }

// The refusal for disk `number`, naming what holds it where that is known.
FXWString refusal_text(int64_t number, const da_device_use& use) {
    const icu::UnicodeString device = use_text(use.device);
    switch (use.kind) {
    case da_device_use::mounted:
        return FXWString(Processor::format_message_text(1705, number, device, use_text(use.where),
                                                        use_text(use.fs_type)));
    case da_device_use::swap: return FXWString(Processor::format_message_text(1706, number, device));
    case da_device_use::held:
        return FXWString(Processor::format_message_text(1707, number, device, use_text(use.where)));
    case da_device_use::open:
        return FXWString(Processor::format_message_text(1708, number, device, use_text(use.where),
                                                        use_text(std::to_string(use.pid))));
    case da_device_use::unknown:
        if (!use.where.empty())
            return FXWString(Processor::format_message_text(1282, number, device, use_text(use.where)));
        return FXWString(Processor::format_message_text(1704, number));
    case da_device_use::none: break;
    }
    return FXWString(Processor::format_message_text(kDiskInUseMessage, number));
}

}  // namespace

FXWString wiper_disks_in_use_text(FXQDaBrowser* browser) {
    FXQItemList checked;
    if (!browser || !browser->getItems(LIST_CHECKED, checked)) return FXWString();
    // Selecting to look must neither enter the log nor move the selection
    // the queued commands rely on.
    const disktools::BrowserFrame selection({DA_UNLOGGED});
    da_command(DA_UNLOGGED, 1);
    // One look at who uses what, for every disk and partition checked.
    da_device_use_scope uses;
    FXWString text;
    for (const auto& entry : checked) {
        const auto* item = dynamic_cast<const FXQDaBrowserItem*>(entry.get());
        if (!item || item->getKind() == FXQDaBrowserItem::KIND_COMPUTER || !item->makeCurrentChecked()) continue;
        const auto* disk = reinterpret_cast<const stddisk*>(da_get_value(DA_DISK_OBJECT));
        const int64_t number = static_cast<int64_t>(da_get_value(DA_DISK_NUMBER));
        // A disk the system holds exclusively cannot be written at all: what
        // holds it may be anywhere on it. Otherwise only what touches the
        // chosen range counts (a FUSE daemon opens without holding it).
        if (da_get_value(DA_DISK_WRITABLE) == 0) {
            text = refusal_text(number, da_disk_use(disk, 0, 0));
            break;
        }
        // What the wipe will write: a partition's wipe takes the unallocated
        // sectors beside it too.
        da_sector first = 0, count = 0;
        if (item->getKind() != FXQDaBrowserItem::KIND_DISK && !DaProcessor::WipeRangeOfSelection(&first, &count)) {
            first = da_get_value(DA_FIRST_SECTOR);
            count = da_get_value(DA_SECTOR_COUNT);
        }
        if (const da_device_use use = da_disk_use(disk, first, count)) {
            text = refusal_text(number, use);
            break;
        }
    }
    return text;
}
