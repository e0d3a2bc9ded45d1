#include "wiper_disks_in_use.h"

#include <cstdint>

#include "diskaccess/front.h"
#include "diskviews/da_browser.h"
#include "diskviews/da_browser_item.h"
#include "runtime/message_catalogue.h"

namespace {

constexpr int kDiskInUseMessage = 1709;

}  // namespace

FXWString wiper_disks_in_use_text(FXQDaBrowser* browser) {
    FXQItemList checked;
    if (!browser || !browser->getItems(LIST_CHECKED, checked)) return FXWString();
    // Selecting to look must neither enter the log nor move the selection
    // the queued commands rely on.
    // The selection comes back computer first, partition last.
    da_command(DA_PUSH_SETTING, DA_SETTINGS_MARK);
    if (da_get_value(DA_IMAGE_COMPUTER)) da_command(DA_PUSH_SETTING, DA_IMAGE_INDEX);
    for (uint32_t code : {DA_PARTITION, DA_ENUM_DISK, DA_DISK, DA_COMPUTER, DA_UNLOGGED})
        da_command(DA_PUSH_SETTING, code);
    da_command(DA_UNLOGGED, 1);
    FXWString text;
    for (const auto& entry : checked) {
        const auto* item = dynamic_cast<const FXQDaBrowserItem*>(entry.get());
        if (!item || item->getKind() == FXQDaBrowserItem::KIND_COMPUTER || !item->makeCurrentChecked()) continue;
        if (da_get_value(DA_DISK_WRITABLE) != 0) continue;
        text = FXWString(Processor::format_message_text(kDiskInUseMessage,
                                                        static_cast<int64_t>(da_get_value(DA_DISK_NUMBER))));
        break;
    }
    da_command(DA_POP_SETTING, DA_SETTINGS_MARK);
    return text;
}
