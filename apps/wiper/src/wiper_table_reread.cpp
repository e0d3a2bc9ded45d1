/*
 * Finds the disks behind the checked items by making each item current and asking the library
 * which disk that selects. Each disk's tables are read again once, and the changed and the
 * unreadable ones are named in one message. The wizard asks for this just before it finishes, and
 * an empty text lets it go on.
 */
#include "wiper_table_reread.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "diskaccess/front.h"
#include "diskaccess/table_reread.h"
#include "diskviews/da_browser.h"
#include "diskviews/da_browser_codes.h"
#include "diskviews/da_browser_item.h"
#include "runtime/message_catalogue.h"

namespace {

// Disk numbers as one text: "1" or "1, 3".
icu::UnicodeString disk_number_list(const std::vector<int64_t>& numbers) {
    icu::UnicodeString list;
    for (int64_t number : numbers) {
        if (!list.isEmpty()) list.append(u", ");
        list.append(icu::UnicodeString::fromUTF8(std::to_string(number)));
    }
    return list;
}

}  // namespace

FXWString wiper_changed_tables_text(FXQDaBrowser* browser) {
    FXQItemList checked;
    if (!browser || !browser->getItems(LIST_CHECKED, checked)) return FXWString();
    // Selecting to find the disks neither enters the log nor moves the
    // selection the queued commands rely on.
    const disktools::BrowserFrame selection({DA_UNLOGGED});
    da_command(DA_UNLOGGED, 1);
    std::vector<stddisk*> seen;
    std::vector<int64_t> changed, unreadable;
    for (const auto& entry : checked) {
        const auto* item = dynamic_cast<const FXQDaBrowserItem*>(entry.get());
        if (!item || item->getKind() == FXQDaBrowserItem::KIND_COMPUTER) continue;
        item->makeCurrent();
        auto* disk = reinterpret_cast<stddisk*>(da_get_value(DA_DISK_OBJECT));
        // A disk and its partitions select the same disk object: a checked disk with three checked
        // partitions gives four items but one read.
        if (!disk || std::find(seen.begin(), seen.end(), disk) != seen.end()) continue;
        seen.push_back(disk);
        const auto number = static_cast<int64_t>(da_get_value(DA_DISK_NUMBER));
        switch (da_reread_tables(disk)) {
        case DA_TABLES_SAME: break;
        case DA_TABLES_CHANGED: changed.push_back(number); break;
        case DA_TABLES_UNREADABLE: unreadable.push_back(number); break;
        }
    }
    if (changed.empty() && unreadable.empty()) return FXWString();
    icu::UnicodeString text;
    // With disks 1 and 3 changed and 2 unreadable, the text is message 1330 with 2 and "1, 3",
    // then 1331 with 1 and "2", then 1332, parted by spaces.
    if (!changed.empty())
        text.append(Processor::format_message_text(1330, static_cast<int64_t>(changed.size()),
                                                   disk_number_list(changed)));
    if (!unreadable.empty()) {
        if (!text.isEmpty()) text.append(u' ');
        text.append(Processor::format_message_text(1331, static_cast<int64_t>(unreadable.size()),
                                                   disk_number_list(unreadable)));
    }
    text.append(u' ');
    text.append(Processor::message_text(1332));
    return FXWString(text);
}
