#pragma once
// The flag-driven dispatcher behind every entry point. It throws; the entry
// points of entry_points.h catch and return records.
#include <cstdint>

#include "resizer/partition_records.h"
#include "runtime/mutex.h"

namespace resizer {

class Bitmap;
class FSProcessor;
class PackedArray;

enum DispatchFlags : std::uint32_t {
    kOpenSource = 0x1,        // read the source's superblock
    kReadStructures = 0x2,    // read the source's control structures
    kStrictCheck = 0x4,       // strict check, mark the result checked
    kDeepRead = 0x8,
    kFromRecord = 0x10,       // build the source from its record, no disk reads
    kSetLabel = 0x20,
    kCalculateTarget = 0x40,  // create the target and lay it out
    kFormatTarget = 0x80,
    kCopyToTarget = 0x100,    // resize, move or copy
    kMergeSecond = 0x200,
    kStreamOut = 0x400,
    kUpdateBoot = 0x800,
    kCheckSnapshot = 0x1000,
    kCreateSnapshot = 0x2000,
};

// Builds the source processor for the flags (null when neither kOpenSource
// nor kFromRecord is set).
FSProcessor* PrepareProcessor(std::uint32_t flags, const PartitionParameters* src, PartitionParameters* out,
                              const PartitionOptions* opts);

// Runs the steps the flags name. modified (may be null) is set to 1 when an
// in-place step failed after writing.
void Execute(std::uint32_t flags, const PartitionOptions* opts, const PartitionParameters* src,
             const PartitionParameters* second, PartitionParameters* out, std::uint8_t* modified,
             PackedArray* snapshotCounts = nullptr, Bitmap* snapshotMap = nullptr, Disk* streamDisk = nullptr,
             Processor::Mutex* streamLock = nullptr);

struct MessageRecord;

// Execute inside the guard: null on success, else the failure's record.
// Never throws.
const MessageRecord* ExecuteGuarded(std::uint32_t flags, const PartitionOptions* opts,
                                    const PartitionParameters* src, const PartitionParameters* second,
                                    PartitionParameters* out, std::uint8_t* modified);

}  // namespace resizer
