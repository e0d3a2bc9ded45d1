#pragma once
// The resizer's view of a disk object: one transfer operation and the few
// fields a processor reads. Every sector goes through the disk's `op`.
#include <cstdint>

class smart_op_disk;

namespace resizer {

using Disk = ::smart_op_disk;

// disk_op codes of the transfer.
inline constexpr int kDiskRead = 2;
inline constexpr int kDiskWrite = 3;

// One transfer of count sectors at the disk-relative sector first; true when
// the whole run was handled.
bool DiskTransfer(Disk* disk, int code, std::uint64_t first, void* buffer, std::uint64_t count);
std::uint32_t DiskSectorSize(const Disk* disk);
// Sectors of the disk (last sector + 1).
std::uint64_t DiskSectorCount(const Disk* disk);
// Heads (highest head + 1) and sectors per track as the disk reports them.
void DiskGeometry(const Disk* disk, std::uint16_t* heads, std::uint16_t* sectorsPerTrack);

}  // namespace resizer
