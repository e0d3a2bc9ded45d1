#pragma once
// The two records that carry everything between the disk-access library and
// the resizer: where a partition is and what its file system holds, and what
// a target file system should look like.
//
// Sector numbers and counts are 64-bit in memory; processors refuse values
// that their on-disk fields cannot hold.
#include <cstdint>

#include "resizer/disk_io.h"

namespace resizer {

struct MessageRecord;

// Reads the cancel flag: it is set from another thread and read after every
// transfer. The disk-access library hands over the accessor of its own flag
// (DA_CANCEL); null means the work cannot be cancelled.
using CancelFlag = bool (*)();

// Progress report (sectors written, sectors to write); called on the thread
// that writes. The type is the disk-access step-progress hook's, so the
// library hands its hook over as it is; the result is not used.
using ProgressFn = int (*)(std::uint64_t done, std::uint64_t total);

// File-system indices of the processor factory.
enum FsIndex : int {
    kFsNone = 0,
    kFsReiser = 1,
    kFsExt3 = 2,
    kFsExt2 = 3,
    kFsNtfs = 4,
    kFsHpfs = 5,
    kFsFat16 = 6,
    kFsFat32 = 7,
    kFsSwap = 8,
    kFsCount = 9,
};

struct PartitionParameters {
    Disk* disk = nullptr;                  // disk object of the partition
    std::uint32_t sectorSize = 0;          // bytes per sector
    std::uint64_t start = 0;               // first sector on the disk
    std::uint64_t partitionSize = 0;       // sectors of the partition
    std::uint64_t bootRecords[4] = {};     // sectors linked to the partition, 0 = none
    CancelFlag cancelFlag = nullptr;
    std::int32_t fsIndex = 0;              // the caller's guess before an analysis
    std::uint8_t detect = 0;               // fsIndex is only a hint
    const MessageRecord* lastError = nullptr;  // last failed analysis
    std::uint32_t fsFlags = 0;
    std::uint64_t fsSize = 0;              // sectors the file system occupies
    std::uint32_t blockSize = 0;           // sectors per block
    std::uint64_t blockCount = 0;
    std::uint64_t freeBlocks = 0;
    std::uint32_t fsWordsA[9] = {};
    std::uint8_t label[64] = {};
    std::uint8_t volumeId[16] = {};
    std::uint64_t changeStamp = 0;         // the library's cache stamp, kept by analysis
    std::uint8_t checked = 0;              // filled by a strict check, copy, format or merge
    std::uint64_t dataBytes = 0;
    std::uint64_t badBlocks = 0;
    std::uint32_t fsWordB = 0;
    std::uint32_t fileCount = 0;
    std::uint32_t directoryCount = 0;
    std::uint32_t fsWordsC[18] = {};
};

// First data sector of a FAT record (index 6 or 7): reserved sectors plus the
// FATs, plus the root directory for FAT12/16; 0 for other file systems.
std::uint64_t FirstDataSector(const PartitionParameters& params);

struct PartitionOptions {
    std::int32_t fsIndex = 0;              // target; 0 = raw sectors
    std::uint8_t blockSize = 0;            // sectors per block; 0 = processor's choice
    std::uint16_t reservedSectors = 0;
    std::uint8_t fatCount = 0;
    std::uint16_t rootSectors = 0;
    std::uint8_t allowLargeClusters = 0;
    std::uint32_t bytesPerInode = 0;
    std::uint32_t featureValue = 0;
    std::uint32_t featureMask = 0;
    std::uint8_t exactStart = 0;
    std::uint8_t minimalSize = 0;
    std::uint8_t newVolumeId = 0;
    std::uint8_t setLabel = 0;
    std::uint8_t label[64] = {};
    std::uint64_t hiddenBase = 0;          // boot sector's hidden count is start - hiddenBase
    std::uint32_t keepBootSector = 0;
    const char16_t* mergeDirectory = nullptr;  // terminated UTF-16 name
    ProgressFn progress = nullptr;
};

}  // namespace resizer
