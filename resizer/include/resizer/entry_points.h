#pragma once
// What the disk-access library calls. Each returns null on success or a
// constant message record; none throws. Code 34 means cancelled.
#include <cstdint>

#include "resizer/errors.h"
#include "resizer/partition_records.h"

namespace resizer {

// Analysis: the caller's record is overwritten with a freshly filled one
// (its changeStamp kept); a failure is stored in lastError with detect and
// checked cleared. A cancelled analysis leaves the record unchanged.
const MessageRecord* GetPartitionInfo(PartitionParameters* params);
const MessageRecord* CheckPartition(PartitionParameters* params);
const MessageRecord* CheckPartitionFull(PartitionParameters* params);

const MessageRecord* CalculateNewParameters(PartitionParameters* out, const PartitionOptions* opts);
const MessageRecord* CalculateResizeParameters(PartitionParameters* out, const PartitionParameters* src,
                                               const PartitionOptions* opts);
const MessageRecord* FormatPartition(PartitionParameters* out, const PartitionOptions* opts);
// modified is cleared first and set when an in-place copy stopped after writing.
const MessageRecord* CopyPartition(PartitionParameters* out, const PartitionParameters* src,
                                   const PartitionOptions* opts, std::uint8_t* modified);
// params is both source and result.
const MessageRecord* SetPartitionLabel(PartitionParameters* params, const PartitionOptions* opts,
                                       std::uint8_t* modified);
const MessageRecord* CalculateMergeParameters(PartitionParameters* out, const PartitionParameters* src,
                                              const PartitionParameters* second, const PartitionOptions* opts);
const MessageRecord* MergePartitions(PartitionParameters* out, const PartitionParameters* src,
                                     const PartitionParameters* second, const PartitionOptions* opts,
                                     std::uint8_t* modified);

// The analysis behind the three analysis entry points.
const MessageRecord* AnalysePartition(std::uint32_t flags, PartitionParameters* params);

}  // namespace resizer
