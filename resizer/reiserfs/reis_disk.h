#pragma once
// On-disk fields, limits and internal errors shared by the parts of the
// ReiserFS processor.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "resizer/errors.h"
#include "resizer/stored_fields.h"

namespace resizer {

namespace reisfs {

// Where the super block lives and how much of it is read.
inline constexpr std::uint64_t kSuperOffset = 65536;
inline constexpr std::uint64_t kSuperBytes = 204;
inline constexpr std::uint64_t kEarlyOffset = 8192;
inline constexpr std::uint64_t kEarlyBytes = 76;

// Super-block fields.
enum : unsigned {
    kSbBlocks = 0,
    kSbFree = 4,
    kSbRoot = 8,
    kSbJournalStart = 12,
    kSbJournalDevice = 16,
    kSbJournalSize = 20,
    kSbBlockSize = 44,
    kSbOidMax = 46,
    kSbOidCurrent = 48,
    kSbUnmountState = 50,
    kSbMagic = 52,
    kSbState = 62,
    kSbHash = 64,
    kSbTreeHeight = 68,
    kSbBitmaps = 70,
    kSbVersion = 72,
    kSbUuid = 84,
    kSbLabel = 100,
};

inline constexpr char kMagic35[] = "ReIsErFs";
inline constexpr char kMagic36[] = "ReIsEr2Fs";
inline constexpr char kMagicJournalRelocated[] = "ReIsEr3Fs";
inline constexpr char kJournalDescMagic[] = "ReIsErLB";

// Batches of tree nodes and copied blocks stay under this many bytes.
inline constexpr std::uint64_t kBatchBytes = 4 << 20;

// Largest block count the 32-bit count and the 16-bit bitmap count can hold.
inline constexpr std::uint64_t kMaxBlocks32 = 0xFFFFFFF8u;
inline constexpr std::uint64_t kMaxBitmaps = 0xFFFF;

inline bool HasMagic(const std::uint8_t* field, const char* magic) {
    const std::size_t n = std::strlen(magic);
    return std::memcmp(field, magic, n) == 0 && field[n] == 0;
}

// Stat-data file types.
inline constexpr unsigned kTypeMask = 0xF000;
inline constexpr unsigned kTypeRegular = 0x8000;
inline constexpr unsigned kTypeDirectory = 0x4000;
inline constexpr unsigned kTypeSymlink = 0xA000;
inline constexpr unsigned kTypeBlock = 0x6000;
inline constexpr unsigned kTypeChar = 0x2000;
inline constexpr unsigned kTypeSocket = 0xC000;
inline constexpr unsigned kTypeFifo = 0x1000;

namespace rmsg {
inline constexpr MessageRecord NoBlocksToProcess{1, "Internal error: no blocks to process"};
inline constexpr MessageRecord NotAllProcessed{1, "Internal error: not all blocks are processed"};
inline constexpr MessageRecord InvalidSafeShrink{1, "Internal error: invalid value of SafeShrinkBlocks"};
inline constexpr MessageRecord RemapInvalid{1, "Internal error: invalid block in ReiserFSProcessor::RemapBlock"};
inline constexpr MessageRecord RemapFree{1, "Internal error: free block in ReiserFSProcessor::RemapBlock"};
inline constexpr MessageRecord NodeBecameCorrupted{1, "Internal error: node became corrupted"};
inline constexpr MessageRecord RemapIncorrect{1, "Internal error: ReiserFS block remap function is incorrect"};
inline constexpr MessageRecord FittingImpossibleText{1, "Internal error: fitting is impossible"};
}  // namespace rmsg

// A tree node that breaks the node rules.
class CorruptNodeError : public Error {
public:
    CorruptNodeError() : Error(msg::NodeCorrupted) {}
};

// The fitting plan cannot keep any block in place.
class FittingImpossible : public Error {
public:
    FittingImpossible() : Error(rmsg::FittingImpossibleText) {}
};

inline std::uint64_t BatchBlocks(std::uint64_t blockBytes) { return std::max<std::uint64_t>(1, kBatchBytes / (blockBytes + 4)); }

inline std::uint64_t MaxBlocks(std::uint64_t bitsPerBitmap) { return std::min(kMaxBlocks32, kMaxBitmaps * bitsPerBitmap); }

}  // namespace reisfs

}  // namespace resizer
