#pragma once
// The resizer's view of a disk: the one transfer operation and the few
// values a processor reads. The disk-access library's disk objects implement
// it, so every sector goes through the disk's own I/O operation while the
// resizer stays below the library that calls it.
#include <cstdint>

namespace resizer {

class Disk {
public:
    virtual ~Disk() = default;
    // One transfer of count sectors at the disk-relative sector first; true
    // when the whole run was handled.
    virtual bool Transfer(int code, std::uint64_t first, void* buffer, std::uint64_t count) = 0;
    // Makes count sectors at first read as zeros without sending them, where
    // the medium has a call for it; false when it did not, and the caller
    // writes zeros itself (through Transfer, with its error handling).
    virtual bool Zero(std::uint64_t first, std::uint64_t count) {
        (void)first;
        (void)count;
        return false;
    }
    virtual std::uint32_t SectorSize() const = 0;
    // Sectors of the disk (last sector + 1).
    virtual std::uint64_t SectorCount() const = 0;
    // Heads (highest head + 1) and sectors per track.
    virtual void Geometry(std::uint16_t* heads, std::uint16_t* sectorsPerTrack) const = 0;
};

// disk_op codes of the transfer.
inline constexpr int kDiskRead = 2;
inline constexpr int kDiskWrite = 3;

bool DiskTransfer(Disk* disk, int code, std::uint64_t first, void* buffer, std::uint64_t count);
bool DiskZero(Disk* disk, std::uint64_t first, std::uint64_t count);
std::uint32_t DiskSectorSize(const Disk* disk);
std::uint64_t DiskSectorCount(const Disk* disk);
void DiskGeometry(const Disk* disk, std::uint16_t* heads, std::uint16_t* sectorsPerTrack);

}  // namespace resizer
