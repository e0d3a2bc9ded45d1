#include "resizer/disk_io.h"

#include "diskaccess/disk.h"

namespace resizer {

bool DiskTransfer(Disk* disk, int code, std::uint64_t first, void* buffer, std::uint64_t count) {
    da_sector done = 0;
    return disk->op(code, first, buffer, count, &done) && done == count;
}

std::uint32_t DiskSectorSize(const Disk* disk) { return disk->sector_size; }

std::uint64_t DiskSectorCount(const Disk* disk) { return disk->sector_count(); }

void DiskGeometry(const Disk* disk, std::uint16_t* heads, std::uint16_t* sectorsPerTrack) {
    *heads = disk != nullptr ? static_cast<std::uint16_t>(disk->highest_head + 1) : 0;
    *sectorsPerTrack = disk != nullptr ? disk->sectors_per_track : 0;
}

}  // namespace resizer
