/*
 * Computes where the data area of a FAT16 or FAT32 record begins, and gives 0 for other file
 * systems.
 */
#include "resizer/partition_records.h"

namespace resizer {

std::uint64_t FirstDataSector(const PartitionParameters& params) {
    if (params.fsIndex != kFsFat16 && params.fsIndex != kFsFat32) return 0;
    // With words 0, 2, 3 and 4 being 1, 250, 2 and 32, FAT32 gives 501 and FAT16 533.
    std::uint64_t sector = params.fsWordsA[0] + std::uint64_t{params.fsWordsA[3] & 0xFF} * params.fsWordsA[2];
    if (params.fsIndex == kFsFat16) sector += params.fsWordsA[4];
    return sector;
}

}  // namespace resizer
