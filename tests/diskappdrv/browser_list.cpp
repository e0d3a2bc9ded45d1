#include "browser_list.h"

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "diskaccess/front.h"
#include "disktools/da_browser_item.h"

namespace diskappdrv {

namespace {

std::string ListLine(size_t n, uint32_t kind, uint32_t disk, uint32_t partition, uint64_t first, uint64_t count,
                     uint32_t type, int32_t fs, const std::string& free) {
    char line[256];
    std::snprintf(line, sizeof line, "item %zu %u %u %u %" PRIu64 " %" PRIu64 " %02x %d %s", n, kind, disk, partition,
                  first, count, type, fs, free.c_str());
    return line;
}

// One level of holders under a disk, extended containers left out, each
// item built while its holder is current.
std::vector<std::unique_ptr<FXQDaHolder>> ListHolders(const FXQDaDisk& disk) {
    std::vector<std::unique_ptr<FXQDaHolder>> holders;
    da_command(DA_PUSH_SETTING, DA_SETTINGS_MARK);
    da_command(DA_PUSH_SETTING, DA_PARTITION);
    da_command(DA_PUSH_SETTING, DA_ENUM_DISK);
    da_command(DA_PUSH_SETTING, DA_DISK);
    da_command(DA_DISK, disk.disk());
    da_command(DA_ENUM_DISK, disk.disk());
    da_command(DA_PARTITION, 0);
    for (;;) {
        da_command(DA_NEXT_HOLDER, 0);
        if (da_get_value(DA_PARTITION) == 0) break;
        if (da_get_value(DA_IS_TABLE)) continue;
        holders.push_back(std::make_unique<FXQDaHolder>(&disk));
    }
    da_command(DA_POP_SETTING, DA_SETTINGS_MARK);
    return holders;
}

}  // namespace

std::vector<std::string> BrowserListLines() {
    std::vector<std::string> lines;
    FXQDaComputer computer(nullptr);
    lines.push_back(ListLine(1, computer.getKind(), 0, 0, 0, 0, 0, 0, "-"));
    std::vector<std::unique_ptr<FXQDaDisk>> disks;
    da_command(DA_PUSH_SETTING, DA_SETTINGS_MARK);
    da_command(DA_PUSH_SETTING, DA_DISK);
    for (da_command(DA_DISK, 0);;) {
        da_command(DA_NEXT_DISK, 0);
        if (da_get_value(DA_DISK) == 0) break;
        disks.push_back(std::make_unique<FXQDaDisk>(&computer));
    }
    da_command(DA_POP_SETTING, DA_SETTINGS_MARK);
    for (auto& disk : disks) {
        disk->load();
        lines.push_back(ListLine(lines.size() + 1, disk->getKind(), disk->number(), 0, 0, disk->sectorCount(), 0, 0,
                                 "-"));
        for (auto& holder : ListHolders(*disk)) {
            holder->load();
            const bool known = holder->getFlags() & FXQDaBrowserItem::FLAG_FREE_KNOWN;
            lines.push_back(ListLine(lines.size() + 1, holder->getKind(), disk->number(), holder->partitionNumber(),
                                     holder->firstSector(), holder->sectorCount(), holder->partitionType(),
                                     holder->fsIndex(), known ? std::to_string(holder->freeSectors()) : "-"));
        }
    }
    return lines;
}

}  // namespace diskappdrv
