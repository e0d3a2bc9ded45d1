/*
 * Walks a disk browser two levels deep, disks and then the holders of each disk, and turns the
 * items into numbered lines with their texts underneath. One counter runs through the whole walk,
 * so an item's number follows from the order in which the iterators deliver it. Disks and holders
 * are loaded before their numbers and sizes are read. The browser lives for the one call, and the
 * caller receives plain strings.
 */
#include "browser_list.h"

#include "browser_texts.h"

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "diskaccess/front.h"
#include "diskviews/da_browser.h"

namespace diskappdrv {

namespace {

// The type is printed in hexadecimal with at least two digits, the other numbers in decimal. For
// example n 3, kind 2, disk 1, partition 1, first 2048, count 4096, type 7, fs 0 and free "100"
// give "item 3 2 1 1 2048 4096 07 0 100".
std::string ListLine(size_t n, uint32_t kind, uint32_t disk, uint32_t partition, uint64_t first, uint64_t count,
                     uint32_t type, int32_t fs, const std::string& free) {
    char line[256];
    std::snprintf(line, sizeof line, "item %zu %u %u %u %" PRIu64 " %" PRIu64 " %02x %d %s", n, kind, disk, partition,
                  first, count, type, fs, free.c_str());
    return line;
}

}  // namespace

// Each item of a disk browser's walk: the computer, then each disk and the
// holders under it.
std::vector<std::string> BrowserListLines() {
    std::vector<std::string> lines;
    // No owner: nothing here needs the application's icons or settings.
    BrowserListRef browser(new FXQDaBrowser(nullptr, nullptr, 0));
    const FXQBrowserItem* root = browser->getRootItem();
    size_t n = 1;  // item numbers: the text lines come between the items
    lines.push_back(ListLine(n, root->getKind(), 0, 0, 0, 0, 0, 0, "-"));
    AppendItemTexts(lines, browser.get(), dynamic_cast<const FXQDaBrowserItem*>(root));
    std::unique_ptr<FXQBrowserIterator> disks = browser->newChildIterator(root);
    for (disks->first(); disks->isValid(); disks->next()) {
        auto* disk = dynamic_cast<FXQDaDisk*>(disks->current());
        // An item of another class is passed over before the counter moves, so it takes no number
        // and leaves no gap.
        if (!disk) continue;
        disk->load();
        lines.push_back(ListLine(++n, disk->getKind(), disk->number(), 0, 0, disk->sectorCount(), 0, 0,
                                 "-"));
        AppendItemTexts(lines, browser.get(), disk);
        std::unique_ptr<FXQBrowserIterator> holders = browser->newChildIterator(disk);
        for (holders->first(); holders->isValid(); holders->next()) {
            auto* holder = dynamic_cast<FXQDaHolder*>(holders->current());
            if (!holder) continue;
            holder->load();
            // Without this flag the line shows "-", which keeps an unknown free count apart from a
            // real count of 0.
            const bool known = holder->getFlags() & FXQDaBrowserItem::FLAG_FREE_KNOWN;
            lines.push_back(ListLine(++n, holder->getKind(), disk->number(), holder->partitionNumber(),
                                     holder->firstSector(), holder->sectorCount(), holder->partitionType(),
                                     holder->fsIndex(), known ? std::to_string(holder->freeSectors()) : "-"));
            AppendItemTexts(lines, browser.get(), holder);
        }
    }
    return lines;
}

}  // namespace diskappdrv
