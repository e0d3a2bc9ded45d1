/*
 * Forwards disk requests to a Disk object and gives a null pointer a fixed answer: transfers and
 * zeroing report failure, while sizes and geometry read as zero.
 */
#include "resizer/disk_io.h"

namespace resizer {

bool DiskTransfer(Disk* disk, int code, std::uint64_t first, void* buffer, std::uint64_t count) {
    return disk != nullptr && disk->Transfer(code, first, buffer, count);
}

bool DiskZero(Disk* disk, std::uint64_t first, std::uint64_t count) {
    return disk != nullptr && disk->Zero(first, count);
}

std::uint32_t DiskSectorSize(const Disk* disk) { return disk != nullptr ? disk->SectorSize() : 0; }

std::uint64_t DiskSectorCount(const Disk* disk) { return disk != nullptr ? disk->SectorCount() : 0; }

void DiskGeometry(const Disk* disk, std::uint16_t* heads, std::uint16_t* sectorsPerTrack) {
    // The outputs are written here too, so the caller does not read uninitialised values.
    if (disk == nullptr) {
        *heads = 0;
        *sectorsPerTrack = 0;
        return;
    }
    disk->Geometry(heads, sectorsPerTrack);
}

}  // namespace resizer
