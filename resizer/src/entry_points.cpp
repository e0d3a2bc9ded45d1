/*
 * Turns each partition operation into a set of flag bits for ExecuteGuarded and returns the
 * resulting message record, where null means success. The analysing calls go through
 * AnalysePartition, which collects results in a fresh record and then copies it over the caller's.
 * The calculating, formatting, copying and merging calls pass the caller's out record straight
 * through. Calls that take a modified byte clear it before the guarded run starts.
 */
#include "resizer/entry_points.h"

#include "resizer/dispatcher.h"

namespace resizer {

namespace {
// Evaluated as an argument of ExecuteGuarded, so the byte is already 0 even if the run fails at
// its first step. A null pointer is passed through.
std::uint8_t* Cleared(std::uint8_t* modified) {
    if (modified != nullptr) *modified = 0;
    return modified;
}
}  // namespace

const MessageRecord* AnalysePartition(std::uint32_t flags, PartitionParameters* params) {
    // params stays the source of the run while fresh receives the output, so the two do not
    // overlap.
    PartitionParameters fresh;
    fresh.disk = params->disk;
    fresh.start = params->start;
    fresh.partitionSize = params->partitionSize;
    fresh.fsSize = params->partitionSize;
    fresh.blockSize = 1;
    fresh.sectorSize = params->disk != nullptr ? DiskSectorSize(params->disk) : 0;
    fresh.cancelFlag = params->cancelFlag;

    const MessageRecord* result = ExecuteGuarded(flags, nullptr, params, nullptr, &fresh, nullptr);
    // A cancelled run leaves the caller's record as it was. Message records are compared by
    // address, not by content.
    if (result == msg::Cancelled) return result;
    if (result != nullptr) {
        // Other failures are still copied back, with detect and checked cleared and the cause kept
        // in lastError.
        fresh.detect = 0;
        fresh.checked = 0;
        fresh.lastError = result;
    }
    // The assignment below replaces the whole record, so the caller's stamp must be carried over
    // first.
    fresh.changeStamp = params->changeStamp;
    *params = fresh;
    return result;
}

const MessageRecord* GetPartitionInfo(PartitionParameters* params) { return AnalysePartition(kOpenSource, params); }

const MessageRecord* CheckPartition(PartitionParameters* params) {
    return AnalysePartition(kOpenSource | kReadStructures, params);
}

const MessageRecord* CheckPartitionFull(PartitionParameters* params) {
    return AnalysePartition(kOpenSource | kReadStructures | kStrictCheck, params);
}

const MessageRecord* CalculateNewParameters(PartitionParameters* out, const PartitionOptions* opts) {
    return ExecuteGuarded(kCalculateTarget, opts, nullptr, nullptr, out, nullptr);
}

// Uses kFromRecord where CopyPartition has kOpenSource and kReadStructures, and passes no modified
// byte.
const MessageRecord* CalculateResizeParameters(PartitionParameters* out, const PartitionParameters* src,
                                               const PartitionOptions* opts) {
    return ExecuteGuarded(kFromRecord | kCalculateTarget, opts, src, nullptr, out, nullptr);
}

const MessageRecord* FormatPartition(PartitionParameters* out, const PartitionOptions* opts) {
    return ExecuteGuarded(kCalculateTarget | kFormatTarget, opts, nullptr, nullptr, out, nullptr);
}

const MessageRecord* CopyPartition(PartitionParameters* out, const PartitionParameters* src,
                                   const PartitionOptions* opts, std::uint8_t* modified) {
    return ExecuteGuarded(kOpenSource | kReadStructures | kStrictCheck | kCalculateTarget | kCopyToTarget, opts, src,
                          nullptr, out, Cleared(modified));
}

// params is source and output at once, so whatever the run writes to its output lands directly in
// the caller's record.
const MessageRecord* SetPartitionLabel(PartitionParameters* params, const PartitionOptions* opts,
                                       std::uint8_t* modified) {
    return ExecuteGuarded(kOpenSource | kSetLabel, opts, params, nullptr, params, Cleared(modified));
}

const MessageRecord* CalculateMergeParameters(PartitionParameters* out, const PartitionParameters* src,
                                              const PartitionParameters* second, const PartitionOptions* opts) {
    return ExecuteGuarded(kFromRecord | kCalculateTarget | kMergeSecond, opts, src, second, out, nullptr);
}

const MessageRecord* MergePartitions(PartitionParameters* out, const PartitionParameters* src,
                                     const PartitionParameters* second, const PartitionOptions* opts,
                                     std::uint8_t* modified) {
    return ExecuteGuarded(kOpenSource | kReadStructures | kStrictCheck | kCalculateTarget | kCopyToTarget |
                              kMergeSecond,
                          opts, src, second, out, Cleared(modified));
}

}  // namespace resizer
