// ReiserFS volumes: recognition, journal and tree check, layout, format,
// label, copy with block relocation and stream-out.
#include "resizer/reiserfs/fs_reis.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "resizer/aligned_buffer.h"
#include "resizer/blkcopy.h"
#include "resizer/factory.h"

namespace resizer {

namespace {

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
std::uint64_t Le64(const std::uint8_t* p) { return std::uint64_t{Le32(p)} | std::uint64_t{Le32(p + 4)} << 32; }
void Put16(std::uint8_t* p, std::uint64_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put64(std::uint8_t* p, std::uint64_t v) {
    Put32(p, v);
    Put32(p + 4, v >> 32);
}

// Where the super block lives and how much of it is read.
constexpr std::uint64_t kSuperOffset = 65536;
constexpr std::uint64_t kSuperBytes = 204;
constexpr std::uint64_t kEarlyOffset = 8192;
constexpr std::uint64_t kEarlyBytes = 76;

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

constexpr char kMagic35[] = "ReIsErFs";
constexpr char kMagic36[] = "ReIsEr2Fs";
constexpr char kMagicJournalRelocated[] = "ReIsEr3Fs";
constexpr char kJournalDescMagic[] = "ReIsErLB";

// Batches of tree nodes and copied blocks stay under this many bytes.
constexpr std::uint64_t kBatchBytes = 4 << 20;

// Largest block count the 32-bit count and the 16-bit bitmap count can hold.
constexpr std::uint64_t kMaxBlocks32 = 0xFFFFFFF8u;
constexpr std::uint64_t kMaxBitmaps = 0xFFFF;

bool HasMagic(const std::uint8_t* field, const char* magic) {
    const std::size_t n = std::strlen(magic);
    return std::memcmp(field, magic, n) == 0 && field[n] == 0;
}

// Stat-data file types.
constexpr unsigned kTypeMask = 0xF000;
constexpr unsigned kTypeRegular = 0x8000;
constexpr unsigned kTypeDirectory = 0x4000;
constexpr unsigned kTypeSymlink = 0xA000;
constexpr unsigned kTypeBlock = 0x6000;
constexpr unsigned kTypeChar = 0x2000;
constexpr unsigned kTypeSocket = 0xC000;
constexpr unsigned kTypeFifo = 0x1000;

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

std::uint64_t BatchBlocks(std::uint64_t blockBytes) { return std::max<std::uint64_t>(1, kBatchBytes / (blockBytes + 4)); }

std::uint64_t MaxBlocks(std::uint64_t bitsPerBitmap) { return std::min(kMaxBlocks32, kMaxBitmaps * bitsPerBitmap); }

}  // namespace

// ---- recognition ----

void ReiserFSProcessor::ReadSuperblock() {
    const std::uint64_t ss = sectorSize;
    if (ss != 0 && kSuperOffset % ss == 0) {
        const std::uint64_t first = kSuperOffset / ss;
        const std::uint64_t count = (kSuperOffset + kSuperBytes + ss - 1) / ss - first;
        if (placedSize >= first + count) {
            AlignedBuffer buffer(count * ss, ss);
            ReadSectors(first, count, buffer.data());
            const std::uint8_t* sb = buffer.data();
            const std::uint8_t* magic = sb + kSbMagic;
            bool known = true;
            if (HasMagic(magic, kMagic35)) {
                if (Le16(sb + kSbVersion) != 0) throw InvalidFileSystem();
                oldFormat = true;
            } else if (HasMagic(magic, kMagicJournalRelocated)) {
                throw ErrorInSuperblock(msg::UnsupportedFsVersion);
            } else if (HasMagic(magic, kMagic36)) {
                const unsigned version = Le16(sb + kSbVersion);
                if (version != 0 && version != 2) throw ErrorInSuperblock(msg::UnsupportedFsVersion);
                oldFormat = false;
            } else {
                known = false;
            }
            if (known) {
                const std::uint64_t bytes = Le16(sb + kSbBlockSize);
                if (bytes % ss != 0 || bytes < 4096 || kSuperOffset % bytes != 0) throw InvalidFileSystem();
                blockSize = static_cast<std::uint32_t>(bytes / ss);
                superBlock = kSuperOffset / bytes;
                if (Le32(sb + kSbJournalStart) != superBlock + 2) throw InvalidFileSystem();

                const std::uint64_t oidLimit = (bytes - (oldFormat ? 76 : 204)) / 4;
                const unsigned oidMax = Le16(sb + kSbOidMax);
                if (oidMax > oidLimit || Le16(sb + kSbOidCurrent) > oidMax) throw InvalidFileSystem();

                const std::uint64_t blocks = Le32(sb + kSbBlocks);
                const std::uint64_t journalStart = Le32(sb + kSbJournalStart);
                const std::uint64_t jsize = Le32(sb + kSbJournalSize);
                if (blocks == 0 || journalStart >= blocks || jsize >= blocks - journalStart) throw InvalidFileSystem();
                blockCount = blocks;
                const std::uint64_t bitmaps = BitmapCount(blocks);
                if (Le16(sb + kSbBitmaps) != bitmaps) throw InvalidFileSystem();
                const std::uint64_t end = journalStart + jsize + 1;
                const std::uint64_t rootBlock = Le32(sb + kSbRoot);
                if (end > BitsPerBitmap() || rootBlock < end || rootBlock >= blocks || rootBlock % BitsPerBitmap() == 0)
                    throw InvalidFileSystem();
                const std::uint64_t free = Le32(sb + kSbFree);
                if (free >= blocks - bitmaps) throw InvalidFileSystem();

                if (placedSize / blockSize < blocks) throw ErrorInSuperblock(msg::InvalidPartitionSize);
                journalSize = jsize;
                journalEnd = end;
                root = rootBlock;
                freeBlocks = free;
                size = blocks * blockSize;
                safeShrink = blocks;  // until the tree is walked
                std::memset(label, 0, sizeof label);
                if (oldFormat) {
                    std::memset(volumeId, 0, sizeof volumeId);
                } else {
                    std::memcpy(volumeId, sb + kSbUuid, 16);
                    std::memcpy(label, sb + kSbLabel, 16);
                }
                return;
            }
        }
    }
    // The early layout kept its super block at 8 KiB.
    if (ss != 0 && kEarlyOffset % ss == 0) {
        const std::uint64_t first = kEarlyOffset / ss;
        const std::uint64_t count = (kEarlyOffset + kEarlyBytes + ss - 1) / ss - first;
        if (placedSize >= first + count) {
            AlignedBuffer buffer(count * ss, ss);
            ReadSectors(first, count, buffer.data());
            const std::size_t n = std::strlen(kMagic35);
            if (std::memcmp(buffer.data() + 52, kMagic35, n) == 0 || std::memcmp(buffer.data() + 20, kMagic35, n) == 0)
                throw ErrorInSuperblock(msg::UnsupportedFsVersion);
        }
    }
    throw InvalidFileSystem();
}

// ---- parameter records ----

void ReiserFSProcessor::GetParameters(PartitionParameters* out) {
    FSProcessor::GetParameters(out);
    for (int i = 0; i < 6; ++i) out->fsWordsC[i] = counters[i];
    out->fsWordsC[6] = static_cast<std::uint32_t>(journalSize);
    // A size the word cannot hold reads back as "keep every block".
    const std::uint64_t shrinkSectors = safeShrink * blockSize;
    out->fsWordsC[7] = shrinkSectors > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(shrinkSectors);
    out->fsWordsA[1] = oldFormat ? kReiserOldFormat : 0;
}

void ReiserFSProcessor::SetParameters(const PartitionParameters* in) {
    FSProcessor::SetParameters(in);
    const std::uint64_t bytes = BlockBytes();
    if (bytes < 4096 || kSuperOffset % bytes != 0) Raise(msg::InvalidGenericInfo);
    superBlock = kSuperOffset / bytes;
    oldFormat = (in->fsWordsA[1] & kReiserOldFormat) != 0;
    for (int i = 0; i < 6; ++i) counters[i] = in->fsWordsC[i];
    journalSize = in->fsWordsC[6];
    journalEnd = superBlock + 2 + journalSize + 1;
    if (journalEnd > BitsPerBitmap() || journalEnd >= blockCount || blockCount > MaxBlocks(BitsPerBitmap()) ||
        size < blockCount * blockSize)
        Raise(msg::InvalidGenericInfo);
    const std::uint64_t shrinkSectors = in->fsWordsC[7];
    safeShrink = shrinkSectors == 0xFFFFFFFFu || shrinkSectors == 0 ? blockCount
                                                                    : (shrinkSectors + blockSize - 1) / blockSize;
    if (safeShrink > blockCount) safeShrink = blockCount;
    if (oldFormat) std::memset(volumeId, 0, sizeof volumeId);
}

// ---- check ----

void ReiserFSProcessor::ReadControlStructures(bool lenient, bool, const PartitionParameters* known) {
    if (lenient) return;
    if (known != nullptr) {
        freeBlocks = known->freeBlocks;
        for (int i = 0; i < 6; ++i) counters[i] = known->fsWordsC[i];
        fileCount = known->fileCount;
        directoryCount = known->directoryCount;
        dataBytes = known->dataBytes;
        const std::uint64_t shrinkSectors = known->fsWordsC[7];
        if (shrinkSectors != 0 && shrinkSectors != 0xFFFFFFFFu)
            safeShrink = std::min(blockCount, (shrinkSectors + blockSize - 1) / blockSize);
        return;
    }
    CheckJournal();
    WalkTree();
}

void ReiserFSProcessor::CheckJournal() {
    const std::uint64_t bytes = BlockBytes();
    AlignedBuffer block(bytes, sectorSize);
    const std::uint64_t journalStart = superBlock + 2;
    ReadSectors((journalStart + journalSize) * blockSize, blockSize, block.data());
    const std::uint32_t lastFlushed = Le32(block.data());
    const std::uint32_t firstUnflushed = Le32(block.data() + 4);
    if (firstUnflushed >= journalSize || lastFlushed == 0) return;
    ReadSectors((journalStart + firstUnflushed) * blockSize, blockSize, block.data());
    const std::size_t n = std::strlen(kJournalDescMagic);
    if (Le32(block.data() + 4) != 0 && std::memcmp(block.data() + 4096 - 12, kJournalDescMagic, n) == 0)
        Raise(msg::UnfinishedJournal);
}

void ReiserFSProcessor::WalkTree() {
    const std::uint64_t bytes = BlockBytes();
    const std::uint64_t bits = BitsPerBitmap();
    const std::uint64_t bitmaps = BitmapCount(blockCount);
    used.Resize(blockCount);
    AlignedBuffer block(bytes, sectorSize);
    std::uint8_t* words = reinterpret_cast<std::uint8_t*>(used.Words());
    for (std::uint64_t k = 0; k < bitmaps; ++k) {
        ReadSectors(BitmapBlock(k) * blockSize, blockSize, block.data());
        const std::uint64_t first = k * bits;
        const std::uint64_t count = std::min(bits, blockCount - first);
        // Reserved blocks must be marked; they are not entered in the map.
        const std::uint64_t reserved = k == 0 ? journalEnd : 1;
        for (std::uint64_t i = 0; i < reserved; ++i)
            if (!(block.data()[i / 8] >> (i % 8) & 1)) Raise(msg::BlockBitmapCorrupted);
        std::memcpy(words + first / 8, block.data(), (count + 7) / 8);
    }
    // Drop the bits past the end inside the last word, then the reserved ones.
    const std::uint64_t tail = blockCount % 32;
    if (tail != 0) used.Words()[used.WordCount() - 1] &= (std::uint32_t{1} << tail) - 1;
    used.SetRange(0, journalEnd, false);
    for (std::uint64_t k = 1; k < bitmaps; ++k) used.Clear(k * bits);
    usedCount = used.CountSet(0, blockCount);
    freeBlocks = blockCount - (usedCount + journalEnd + bitmaps - 1);

    if (root >= blockCount || !used.Get(root)) Raise(msg::BlockBitmapCorrupted);
    rank.Build(used);
    safeShrink = journalEnd;
    for (std::uint64_t w = used.WordCount(); w-- > 0;) {
        if (used.Words()[w] != 0) {
            safeShrink = w * 32 + (31 - static_cast<unsigned>(__builtin_clz(used.Words()[w]))) + 1;
            break;
        }
    }

    fileCount = 0;
    directoryCount = 0;
    dataBytes = 0;
    std::memset(counters, 0, sizeof counters);
    treeNodes.Resize(usedCount);
    processed.Resize(usedCount);
    pending_.Resize(usedCount);
    const std::uint64_t rootCompact = Compact(root);
    treeNodes.Set(rootCompact);
    pending_.Set(rootCompact);
    pendingCount_ = 1;

    const std::uint64_t batch = BatchBlocks(bytes);
    AlignedBuffer buffer(batch * bytes, sectorSize);
    std::vector<std::uint64_t> blocks(batch), compacts(batch);
    while (pendingCount_ != 0) {
        std::uint64_t n = 0;
        for (std::uint64_t pos = 0; n < batch;) {
            const std::int64_t c = pending_.Find(pos, 0, usedCount);
            if (c < 0) break;
            const auto cu = static_cast<std::uint64_t>(c);
            pending_.Clear(cu);
            processed.Set(cu);
            compacts[n] = cu;
            blocks[n] = static_cast<std::uint64_t>(rank.FindSet(0, cu));
            ++n;
            pos = cu + 1;
        }
        if (n == 0) Raise(rmsg::NoBlocksToProcess);
        pendingCount_ -= n;
        ReadBlockList(blocks.data(), n, buffer.data());
        for (std::uint64_t i = 0; i < n; ++i) ParseNode(buffer.data() + i * bytes, compacts[i], Mode::Walk);
    }

    const std::int64_t missed = processed.FindClear(0, 0, usedCount);
    if (missed >= 0) {
        if (treeNodes.Get(static_cast<std::uint64_t>(missed))) Raise(rmsg::NotAllProcessed);
        Raise(msg::BlockBitmapCorrupted);
    }
    pending_.Resize(0);
    treeWalked = true;
}

void ReiserFSProcessor::TakePointer(std::uint8_t* at, Mode mode, bool child) {
    const std::uint64_t block = Le32(at);
    if (mode == Mode::Remap) {
        Put32(at, RemapBlock(block));
        return;
    }
    if (block < journalEnd || block >= blockCount) throw CorruptNodeError();
    if (!used.Get(block)) Raise(msg::BlockBitmapCorrupted);
    const std::uint64_t c = Compact(block);
    if (treeNodes.Get(c) || processed.Get(c)) throw CorruptNodeError();
    if (child) {
        treeNodes.Set(c);
        pending_.Set(c);
        ++pendingCount_;
    } else {
        processed.Set(c);
    }
}

void ReiserFSProcessor::CountStatData(const std::uint8_t* item, unsigned length, unsigned version) {
    if (length < (version == 0 ? 32u : 44u)) throw CorruptNodeError();
    const unsigned mode = Le16(item);
    const std::uint64_t links = version == 0 ? Le16(item + 2) : Le32(item + 4);
    const std::uint64_t fileSize = version == 0 ? Le32(item + 8) : Le64(item + 8);
    switch (mode & kTypeMask) {
    case kTypeRegular:
        ++fileCount;
        if (links > 1) counters[0] += static_cast<std::uint32_t>(links - 1);
        dataBytes += fileSize;
        break;
    case kTypeDirectory: ++directoryCount; break;
    case kTypeSymlink: ++counters[1]; break;
    case kTypeBlock: ++counters[2]; break;
    case kTypeChar: ++counters[3]; break;
    case kTypeSocket: ++counters[4]; break;
    case kTypeFifo: ++counters[5]; break;
    default: break;
    }
}

void ReiserFSProcessor::ParseNode(std::uint8_t* node, std::uint64_t compact, Mode mode) {
    const std::uint64_t bytes = BlockBytes();
    const unsigned level = Le16(node);
    const std::uint64_t n = Le16(node + 2);
    if (level == 1) {
        if (n > (bytes - 24) / 24) throw CorruptNodeError();
        std::uint64_t previous = bytes;
        bool pointers = false;
        for (std::uint64_t i = 0; i < n; ++i) {
            std::uint8_t* head = node + 24 + 24 * i;
            const std::uint64_t length = Le16(head + 18);
            const std::uint64_t location = Le16(head + 20);
            const unsigned version = Le16(head + 22);
            if (location < 24 + 24 * n || location + length > previous || version > 1) throw CorruptNodeError();
            previous = location;
            bool indirect, statData;
            if (version == 0) {
                const std::uint32_t type = Le32(head + 12);
                indirect = type == 0xFFFFFFFEu;
                statData = type == 0;
            } else {
                const unsigned type = static_cast<unsigned>(Le64(head + 8) >> 60);
                indirect = type == 1;
                statData = type == 0;
            }
            std::uint8_t* item = node + location;
            if (indirect) {
                for (std::uint64_t p = 0; p + 4 <= length; p += 4) {
                    if (Le32(item + p) == 0) continue;
                    pointers = true;
                    TakePointer(item + p, mode, false);
                }
            } else if (statData && mode == Mode::Walk) {
                CountStatData(item, static_cast<unsigned>(length), version);
            }
        }
        if (mode == Mode::Walk && !pointers) treeNodes.Clear(compact);
        return;
    }
    if (level >= 2 && level <= 5) {
        if (n > (bytes - 32) / 24) throw CorruptNodeError();
        std::uint8_t* pointers = node + 24 + 16 * n;
        for (std::uint64_t j = 0; j <= n; ++j) TakePointer(pointers + 8 * j, mode, true);
        return;
    }
    throw CorruptNodeError();
}

// ---- layout ----

namespace {
// Target bitmap blocks (bitmap 1 on) in [first, end), first >= 1.
std::uint64_t BitmapsIn(std::uint64_t first, std::uint64_t end, std::uint64_t bits) {
    return end <= first ? 0 : (end - 1) / bits - (first - 1) / bits;
}
}  // namespace

bool ReiserFSProcessor::Kept(std::uint64_t block) const {
    return plan == Plan::Fitting && block >= overlapFirst && block < overlapEnd && planSource->used.Get(block) &&
           (block + static_cast<std::uint64_t>(shift)) % BitsPerBitmap() != 0;
}

std::uint64_t ReiserFSProcessor::KeptBefore(std::uint64_t block) const {
    if (block <= overlapFirst) return 0;
    if (block >= overlapEnd) return keptCount;
    const std::uint64_t first = overlapFirst + static_cast<std::uint64_t>(shift);
    const std::uint64_t target = block + static_cast<std::uint64_t>(shift);
    return occupiedRank_.CountSet(0, target - first) - BitmapsIn(first, target, BitsPerBitmap());
}

std::uint64_t ReiserFSProcessor::RemapBlock(std::uint64_t block) const {
    const ReiserFSProcessor* src = planSource;
    if (src == nullptr || block >= src->blockCount) Raise(rmsg::RemapInvalid);
    if (!src->used.Get(block)) Raise(rmsg::RemapFree);
    const std::uint64_t b = BitsPerBitmap();
    // The i-th place behind the journal, stepping over the bitmap blocks.
    const auto packed = [&](std::uint64_t i) { return i + journalEnd + (i + journalEnd - 1) / (b - 1); };
    if (plan != Plan::Fitting) return packed(src->Compact(block));
    if (Kept(block)) return block + static_cast<std::uint64_t>(shift);
    std::uint64_t i = src->Compact(block) - KeptBefore(block);
    if (i < placesBefore) return packed(i);
    i -= placesBefore;
    const std::uint64_t first = overlapFirst + static_cast<std::uint64_t>(shift);
    if (i < freePlaces) return first + static_cast<std::uint64_t>(occupiedRank_.FindClear(0, i));
    i -= freePlaces;
    const std::uint64_t end = overlapEnd + static_cast<std::uint64_t>(shift);
    return packed((end - journalEnd) - BitmapsIn(1, end, b) + i);
}

void ReiserFSProcessor::PlanFitting() {
    const ReiserFSProcessor* src = planSource;
    const std::uint64_t b = BitsPerBitmap();
    const std::uint64_t first = overlapFirst + static_cast<std::uint64_t>(shift);
    const std::uint64_t end = overlapEnd + static_cast<std::uint64_t>(shift);
    occupied_.Resize(end - first);
    keptCount = keptDataCount = 0;
    for (std::int64_t found = src->used.Find(overlapFirst, 0, overlapEnd); found >= 0;
         found = src->used.Find(static_cast<std::uint64_t>(found) + 1, 0, overlapEnd)) {
        const auto block = static_cast<std::uint64_t>(found);
        const std::uint64_t target = block + static_cast<std::uint64_t>(shift);
        if (target % b == 0) continue;
        occupied_.Set(target - first);
        ++keptCount;
        if (!src->treeNodes.Get(src->Compact(block))) ++keptDataCount;
    }
    if (keptDataCount == 0) throw FittingImpossible();
    for (std::uint64_t k = (first + b - 1) / b; k * b < end; ++k) occupied_.Set(k * b - first);
    occupiedRank_.Build(occupied_);
    placesBefore = (first - journalEnd) - BitmapsIn(1, first, b);
    freePlaces = (end - first) - occupied_.CountSet(0, end - first);
}

void ReiserFSProcessor::CalculateParameters(const PartitionOptions* options, FSProcessor* source) {
    const PartitionOptions none{};
    const PartitionOptions& opts = options != nullptr ? *options : none;
    ReiserFSProcessor* src = nullptr;
    if (source != nullptr) {
        if (source->GetType() != kFsReiser) Raise(msg::ResizeImpossible);
        src = static_cast<ReiserFSProcessor*>(source);
    }
    const MessageRecord* impossible = src != nullptr ? msg::ResizeImpossible : msg::FormatImpossible;
    const std::uint64_t bytes = src != nullptr ? src->BlockBytes() : 4096;
    if (sectorSize == 0 || bytes % sectorSize != 0) Raise(impossible);
    const std::uint64_t spb = bytes / sectorSize;
    if (opts.blockSize != 0 && opts.blockSize != spb) Raise(impossible);
    blockSize = static_cast<std::uint32_t>(spb);
    superBlock = kSuperOffset / bytes;
    const std::uint64_t limit = MaxBlocks(BitsPerBitmap());
    std::uint64_t blocks = std::min(size / spb, limit) & ~std::uint64_t{7};
    if (blocks < 8) Raise(msg::FormatImpossible);

    std::uint64_t keep;  // blocks to keep, bitmaps aside
    if (src != nullptr) {
        journalEnd = src->journalEnd;
        journalSize = src->journalSize;
        std::memcpy(counters, src->counters, sizeof counters);
        oldFormat = src->oldFormat;
        fileCount = src->fileCount;
        directoryCount = src->directoryCount;
        dataBytes = src->dataBytes;
        std::memcpy(label, src->label, sizeof label);
        if (!opts.newVolumeId) std::memcpy(volumeId, src->volumeId, sizeof volumeId);
        const std::uint64_t sourceBitmaps = src->BitmapCount(src->blockCount);
        if (src->blockCount < sourceBitmaps + src->freeBlocks) Raise(impossible);
        keep = src->blockCount - sourceBitmaps - src->freeBlocks;
        if (keep < journalEnd) Raise(impossible);
    } else {
        journalEnd = superBlock + 8195;
        journalSize = 8192;
        keep = journalEnd;
        oldFormat = false;
        std::memset(label, 0, sizeof label);
    }
    if (oldFormat) std::memset(volumeId, 0, sizeof volumeId);
    if (opts.setLabel && !oldFormat) {
        std::memset(label, 0, sizeof label);
        std::memcpy(label, opts.label, 16);
    }

    const auto room = [&](std::uint64_t n) { return n - BitmapCount(n); };
    if (blocks <= journalEnd || room(blocks) < keep) Raise(impossible);
    if (opts.minimalSize) {
        blocks = keep + 1;
        while (room(blocks) < keep) ++blocks;
    }
    freeBlocks = room(blocks) - keep;
    const std::uint64_t fsSectors = opts.minimalSize ? blocks * spb : size;

    plan = Plan::Plain;
    planSource = src;
    if (src != nullptr && disk != nullptr && disk == src->disk) {
        const std::uint64_t w = (src->start % spb + spb - start % spb) % spb;
        if ((w == 0 || !opts.exactStart) && fsSectors > w) {
            const std::uint64_t whole = std::min((fsSectors - w) / spb, limit);
            if (start + w == src->start && whole >= src->safeShrink && whole > journalEnd) {
                if (room(whole) < keep) Raise(rmsg::InvalidSafeShrink);
                plan = Plan::InPlace;
                start = src->start;
                placedSize -= w;
                blockCount = whole;
                size = whole * spb;
                freeBlocks = room(whole) - keep;
                safeShrink = src->safeShrink;
                root = src->root;
                return;
            }
            // Fitting plan: the used blocks that the two volumes share stay
            // where they are and the others are packed around them.
            const std::uint64_t placed = start + w;
            const std::uint64_t sourceEnd = src->start + src->size;
            const std::uint64_t targetEnd = placed + whole * spb;
            const std::uint64_t first = std::max(src->start, placed) + journalEnd * spb;
            const std::uint64_t last = std::min(sourceEnd, targetEnd);
            if (whole > journalEnd && room(whole) >= keep && first < last) {
                try {
                    if (!src->treeWalked) src->WalkTree();
                    overlapFirst = (first - src->start) / spb;
                    overlapEnd = (last - src->start) / spb;
                    shift = (static_cast<std::int64_t>(src->start) - static_cast<std::int64_t>(placed)) /
                            static_cast<std::int64_t>(spb);
                    plan = Plan::Fitting;
                    PlanFitting();
                    start = placed;
                    placedSize -= w;
                    blockCount = whole;
                    size = whole * spb;
                    freeBlocks = room(whole) - keep;
                    return;
                } catch (const FittingImpossible&) {
                    plan = Plan::Plain;
                    overlapFirst = overlapEnd = keptCount = keptDataCount = placesBefore = freePlaces = 0;
                    shift = 0;
                    occupied_.Resize(0);
                }
            }
        }
    }
    blockCount = blocks;
    size = blocks * spb;
    if (src != nullptr) {
        // Highest block of the packed layout.
        const std::uint64_t data = keep - (journalEnd - 1);
        const std::uint64_t b = BitsPerBitmap();
        const std::uint64_t last = data == 0 ? journalEnd - 1 : (data - 1) + journalEnd + (data - 1 + journalEnd - 1) / (b - 1);
        safeShrink = last + 1;
    } else {
        root = journalEnd;
        safeShrink = journalEnd + 1;
    }
}

// ---- format ----

void ReiserFSProcessor::ZeroBlocks(std::uint64_t first, std::uint64_t count) {
    const std::uint64_t bytes = BlockBytes();
    const std::uint64_t piece = std::max<std::uint64_t>(1, kSuperOffset / bytes);
    AlignedBuffer zeros(piece * bytes, sectorSize);
    while (count != 0) {
        const std::uint64_t n = std::min(piece, count);
        WriteSectors(first * blockSize, n * blockSize, zeros.data());
        first += n;
        count -= n;
    }
}

void ReiserFSProcessor::Format() {
    const std::uint64_t bytes = BlockBytes();
    const std::uint64_t bits = BitsPerBitmap();
    const std::uint64_t bitmaps = BitmapCount(blockCount);
    progressTotal = (blockCount - freeBlocks) * blockSize;
    progress(0, progressTotal);
    root = journalEnd;

    ZeroBlocks(0, superBlock);

    AlignedBuffer buffer(bytes, sectorSize);
    std::uint8_t* sb = buffer.data();
    Put32(sb + kSbBlocks, blockCount);
    Put32(sb + kSbFree, freeBlocks);
    Put32(sb + kSbRoot, root);
    Put32(sb + kSbJournalStart, superBlock + 2);
    Put32(sb + kSbJournalDevice, 0);
    Put32(sb + kSbJournalSize, journalEnd - superBlock - 3);
    Put16(sb + kSbBlockSize, bytes);
    Put16(sb + kSbOidMax, (bytes - 204) / 8 * 2);
    Put16(sb + kSbOidCurrent, 2);
    Put16(sb + kSbUnmountState, 1);
    std::memcpy(sb + kSbMagic, kMagic36, sizeof kMagic36);
    Put16(sb + kSbState, 0);
    Put32(sb + kSbHash, 3);
    Put16(sb + kSbTreeHeight, 2);
    Put16(sb + kSbBitmaps, bitmaps);
    Put16(sb + kSbVersion, 2);
    std::memcpy(sb + kSbUuid, volumeId, 16);
    std::memcpy(sb + kSbLabel, label, 16);
    Put32(sb + 204, 1);
    Put32(sb + 208, 3);
    WriteSectors(superBlock * blockSize, blockSize, sb);

    // Bitmap 0: blocks 0 ... e used, bits past the end set.
    std::memset(sb, 0, bytes);
    const auto setBits = [&](std::uint64_t from, std::uint64_t to) {
        for (std::uint64_t i = from; i < to; ++i) sb[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
    };
    setBits(0, journalEnd + 1);
    if (blockCount < bits) setBits(blockCount, bits);
    WriteSectors((superBlock + 1) * blockSize, blockSize, sb);

    // The journal, its header carrying the same parameters as the super
    // block (checkers compare the two).
    ZeroBlocks(superBlock + 2, journalEnd - superBlock - 3);
    std::memset(sb, 0, bytes);
    Put32(sb + 12, superBlock + 2);
    Put32(sb + 20, journalEnd - superBlock - 3);
    WriteSectors((journalEnd - 1) * blockSize, blockSize, sb);

    // The root leaf: the root directory's stat data and its "." and "..".
    std::memset(sb, 0, bytes);
    Put16(sb + 0, 1);
    Put16(sb + 2, 2);
    Put16(sb + 4, bytes - 164);
    std::memset(sb + 8, 0xFF, 16);
    std::uint8_t* head = sb + 24;
    Put32(head + 0, 1);
    Put32(head + 4, 2);
    Put64(head + 8, 0);
    Put16(head + 16, 0);
    Put16(head + 18, 44);
    Put16(head + 20, bytes - 44);
    Put16(head + 22, 1);
    head += 24;
    Put32(head + 0, 1);
    Put32(head + 4, 2);
    Put64(head + 8, std::uint64_t{3} << 60 | 1);
    Put16(head + 16, 2);
    Put16(head + 18, 48);
    Put16(head + 20, bytes - 92);
    Put16(head + 22, 1);
    std::uint8_t* stat = sb + bytes - 44;
    const std::uint32_t now = CurrentTime();
    Put16(stat + 0, 040755);
    Put32(stat + 4, 3);
    Put64(stat + 8, 48);
    Put32(stat + 24, now);
    Put32(stat + 28, now);
    Put32(stat + 32, now);
    Put32(stat + 36, 1);
    std::uint8_t* entries = sb + bytes - 92;
    Put32(entries + 0, 1);
    Put32(entries + 4, 1);
    Put32(entries + 8, 2);
    Put16(entries + 12, 40);
    Put16(entries + 14, 4);
    Put32(entries + 16, 2);
    Put32(entries + 20, 0);
    Put32(entries + 24, 1);
    Put16(entries + 28, 32);
    Put16(entries + 30, 4);
    entries[32] = '.';
    entries[33] = '.';
    entries[40] = '.';
    WriteSectors(journalEnd * blockSize, blockSize, sb);

    for (std::uint64_t k = 1; k < bitmaps; ++k) {
        std::memset(sb, 0, bytes);
        sb[0] = 1;
        const std::uint64_t first = k * bits;
        if (blockCount < first + bits)
            for (std::uint64_t i = blockCount - first; i < bits; ++i) sb[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
        WriteSectors(first * blockSize, blockSize, sb);
    }
    ReportProgress();
    CheckCopiedCount();
}

// ---- label ----

void ReiserFSProcessor::SetVolumeLabel(const PartitionOptions* opts) {
    if (opts == nullptr || !opts->setLabel) return;
    // The 3.5 format has no label field.
    if (oldFormat) Raise(msg::CannotSetLabel);
    ClearCancel();
    const std::uint64_t ss = sectorSize;
    const std::uint64_t first = kSuperOffset / ss;
    const std::uint64_t count = (kSuperOffset + kSuperBytes + ss - 1) / ss - first;
    AlignedBuffer buffer(count * ss, ss);
    ReadSectors(first, count, buffer.data());
    std::memset(label, 0, sizeof label);
    std::memcpy(label, opts->label, 16);
    std::memcpy(buffer.data() + kSbLabel, label, 16);
    WriteSectors(first, count, buffer.data());
}

// ---- copy ----

void ReiserFSProcessor::Resize(FSProcessor* source) {
    if (source == nullptr || source->GetType() != kFsReiser) Raise(msg::ResizeImpossible);
    auto* src = static_cast<ReiserFSProcessor*>(source);
    planSource = src;
    if (plan == Plan::InPlace)
        ResizeInPlace(src);
    else
        ResizeRelocating(src);
}

void ReiserFSProcessor::WriteNewSuperBlock(std::uint8_t* sb) {
    Put32(sb + kSbBlocks, blockCount);
    Put32(sb + kSbFree, freeBlocks);
    Put32(sb + kSbRoot, root);
    Put16(sb + kSbBitmaps, BitmapCount(blockCount));
    if (!oldFormat) {
        std::memcpy(sb + kSbUuid, volumeId, 16);
        std::memcpy(sb + kSbLabel, label, 16);
    }
    WriteSectors(superBlock * blockSize, blockSize, sb);
}

void ReiserFSProcessor::ResizeInPlace(ReiserFSProcessor* src) {
    const std::uint64_t bytes = BlockBytes();
    const std::uint64_t bits = BitsPerBitmap();
    const std::uint64_t oldBitmaps = src->BitmapCount(src->blockCount);
    const std::uint64_t newBitmaps = BitmapCount(blockCount);
    const std::uint64_t shared = std::min(oldBitmaps, newBitmaps);
    progressTotal = (newBitmaps - shared + 2) * blockSize;
    progress(0, progressTotal);

    AlignedBuffer super(bytes, sectorSize);
    src->ReadSectors(superBlock * blockSize, blockSize, super.data());

    AlignedBuffer buffer(bytes, sectorSize);
    std::uint8_t* map = buffer.data();
    const auto put = [&](std::uint64_t i, bool value) {
        if (value)
            map[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
        else
            map[i / 8] &= static_cast<std::uint8_t>(~(1u << (i % 8)));
    };
    for (std::uint64_t k = shared - 1; k < newBitmaps; ++k) {
        const std::uint64_t first = k * bits;
        if (k == shared - 1) {
            src->ReadSectors(BitmapBlock(k) * blockSize, blockSize, map);
            for (std::uint64_t i = std::max(first, src->blockCount); i < std::min(first + bits, blockCount); ++i)
                put(i - first, false);
        } else {
            std::memset(map, 0, bytes);
            put(0, true);
        }
        for (std::uint64_t i = std::max(first, blockCount); i < first + bits; ++i) put(i - first, true);
        WriteSectors(BitmapBlock(k) * blockSize, blockSize, map);
    }
    WriteNewSuperBlock(super.data());
    ReportProgress();
    CheckCopiedCount();
}

void ReiserFSProcessor::ResizeRelocating(ReiserFSProcessor* src) {
    if (!src->treeWalked) src->WalkTree();
    const std::uint64_t bytes = BlockBytes();
    if (bytes != src->BlockBytes() || journalEnd != src->journalEnd) Raise(msg::ResizeImpossible);
    // The walk may have found another free count than the record it was planned from.
    const std::uint64_t keep = journalEnd - 1 + src->usedCount;
    const std::uint64_t bitmaps = BitmapCount(blockCount);
    if (blockCount - bitmaps < keep) Raise(msg::ResizeImpossible);
    freeBlocks = blockCount - bitmaps - keep;

    root = RemapBlock(src->root);
    // The highest relocated block and the highest block kept in place.
    std::uint64_t relocatedEnd = journalEnd, keptEnd = 0;
    if (plan == Plan::Fitting) {
        for (std::int64_t found = src->used.Find(0, 0, src->blockCount); found >= 0;
             found = src->used.Find(static_cast<std::uint64_t>(found) + 1, 0, src->blockCount)) {
            const auto block = static_cast<std::uint64_t>(found);
            const std::uint64_t target = RemapBlock(block) + 1;
            if (Kept(block))
                keptEnd = std::max(keptEnd, target);
            else
                relocatedEnd = std::max(relocatedEnd, target);
        }
    } else if (src->usedCount != 0) {
        relocatedEnd = RemapBlock(static_cast<std::uint64_t>(src->rank.FindSet(0, src->usedCount - 1))) + 1;
    }
    safeShrink = std::max(relocatedEnd, keptEnd);
    if (safeShrink > blockCount) Raise(rmsg::RemapIncorrect);
    progressTotal = (blockCount - freeBlocks - (plan == Plan::Fitting ? keptDataCount : 0)) * blockSize;
    progress(0, progressTotal);

    AlignedBuffer super(bytes, src->sectorSize);
    src->ReadSectors(src->superBlock * src->blockSize, src->blockSize, super.data());

    const std::uint64_t batch = std::max<std::uint64_t>({64, BatchBlocks(bytes), superBlock});
    const bool sameDisk = disk == src->disk;
    const bool overlap = sameDisk && start < src->start + src->size && src->start < start + size;

    // Reads n source blocks (ascending), rewrites their tree nodes and fills
    // targets with their new places.
    const auto load = [&](const std::uint64_t* blocks, std::uint64_t n, std::uint8_t* data, std::uint64_t* targets) {
        for (std::uint64_t i = 0; i < n; ++i) targets[i] = RemapBlock(blocks[i]);
        src->ReadBlockList(blocks, n, data);
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::uint64_t c = src->Compact(blocks[i]);
            if (!src->treeNodes.Get(c)) continue;
            try {
                ParseNode(data + i * bytes, c, Mode::Remap);
            } catch (const CorruptNodeError&) {
                Raise(rmsg::NodeBecameCorrupted);
            }
        }
    };
    // Source blocks of compact indices [from, to).
    std::vector<std::uint64_t> sourceList(batch);
    const auto listBlocks = [&](std::uint64_t from, std::uint64_t to) {
        if (sourceList.size() < to - from) sourceList.resize(to - from);
        std::uint64_t block = static_cast<std::uint64_t>(src->rank.FindSet(0, from));
        for (std::uint64_t c = from; c < to; ++c) {
            if (c != from) block = static_cast<std::uint64_t>(src->used.Find(block + 1, 0, src->blockCount));
            sourceList[c - from] = block;
        }
    };

    const std::uint64_t total = src->usedCount;
    if (!overlap) {
        const unsigned slots = BlockWriter::SlotCount(this, src->disk);
        const std::uint64_t capacity = batch * slots;
        AlignedBuffer buffer(capacity * bytes, sectorSize);
        std::vector<std::uint64_t> list(capacity);
        BlockWriter writer(list.data(), capacity, buffer.data(), this, src->disk);
        for (std::uint64_t c = 0; c < total;) {
            BlockWriter::Slot& slot = writer.Current();
            const std::uint64_t n = std::min(slot.capacity, total - c);
            listBlocks(c, c + n);
            load(sourceList.data(), n, slot.buffer, slot.list);
            writer.Flush(n);
            c += n;
        }
        writer.Finish();
    } else if (plan == Plan::Fitting) {
        // Kept blocks are not written (tree nodes among them are rewritten
        // in place); the others go to places no unread source block holds.
        AlignedBuffer buffer(batch * bytes, sectorSize);
        std::vector<std::uint64_t> targets(batch);
        std::uint64_t n = 0;
        const auto flush = [&]() {
            if (n == 0) return;
            load(sourceList.data(), n, buffer.data(), targets.data());
            WriteBlockList(targets.data(), n, buffer.data());
            n = 0;
        };
        for (std::int64_t found = src->used.Find(0, 0, src->blockCount); found >= 0;
             found = src->used.Find(static_cast<std::uint64_t>(found) + 1, 0, src->blockCount)) {
            const auto block = static_cast<std::uint64_t>(found);
            if (Kept(block) && !src->treeNodes.Get(src->Compact(block))) continue;
            sourceList[n++] = block;
            if (n == batch) flush();
        }
        flush();
    } else {
        // On one disk: blocks that move up go first, from the top down; the
        // rest move down or stay and go from the bottom up, so no source
        // block is overwritten before it is read.
        const auto sourceSector = [&](std::uint64_t block) { return src->start + block * src->blockSize; };
        const auto targetSector = [&](std::uint64_t block) { return start + RemapBlock(block) * blockSize; };
        std::uint64_t leading = 0;
        for (std::int64_t found = total != 0 ? src->used.Find(0, 0, src->blockCount) : -1; found >= 0;
             found = src->used.Find(static_cast<std::uint64_t>(found) + 1, 0, src->blockCount)) {
            const auto block = static_cast<std::uint64_t>(found);
            if (targetSector(block) <= sourceSector(block)) break;
            ++leading;
        }
        AlignedBuffer buffer(batch * bytes, sectorSize);
        std::vector<std::uint64_t> targets(batch);
        for (std::uint64_t to = leading; to > 0;) {
            const std::uint64_t from = to > batch ? to - batch : 0;
            listBlocks(from, to);
            load(sourceList.data(), to - from, buffer.data(), targets.data());
            WriteBlockList(targets.data(), to - from, buffer.data());
            to = from;
        }
        for (std::uint64_t from = leading; from < total;) {
            const std::uint64_t to = std::min(total, from + batch);
            listBlocks(from, to);
            load(sourceList.data(), to - from, buffer.data(), targets.data());
            for (std::uint64_t c = from; c < to; ++c)
                if (start + targets[c - from] * blockSize > sourceSector(sourceList[c - from]))
                    Raise(rmsg::RemapIncorrect);
            WriteBlockList(targets.data(), to - from, buffer.data());
            from = to;
        }
    }

    WriteNewSuperBlock(super.data());
    ZeroBlocks(0, superBlock);
    WriteBitmaps(relocatedEnd);
    ZeroBlocks(superBlock + 2, journalEnd - superBlock - 2);
    ReportProgress();
    CheckCopiedCount();
}

void ReiserFSProcessor::WriteBitmaps(std::uint64_t relocatedEnd) {
    const std::uint64_t bytes = BlockBytes();
    const std::uint64_t bits = BitsPerBitmap();
    AlignedBuffer buffer(bytes, sectorSize);
    std::uint8_t* map = buffer.data();
    for (std::uint64_t k = 0; k < BitmapCount(blockCount); ++k) {
        const std::uint64_t first = k * bits;
        std::memset(map, 0xFF, bytes);
        const std::uint64_t from = std::max(first, relocatedEnd);
        const std::uint64_t to = std::min(first + bits, blockCount);
        for (std::uint64_t i = from; i < to; ++i) map[(i - first) / 8] &= static_cast<std::uint8_t>(~(1u << ((i - first) % 8)));
        if (k != 0) map[0] |= 1;  // the bitmap's own block
        if (plan == Plan::Fitting) {
            // Blocks kept in place above the relocated ones.
            const std::uint64_t overlapTarget = overlapFirst + static_cast<std::uint64_t>(shift);
            const std::uint64_t lo = std::max(from, overlapTarget), hi = std::min(to, overlapEnd + static_cast<std::uint64_t>(shift));
            for (std::uint64_t i = lo; i < hi; ++i)
                if (occupied_.Get(i - overlapTarget)) map[(i - first) / 8] |= static_cast<std::uint8_t>(1u << ((i - first) % 8));
        }
        WriteSectors(BitmapBlock(k) * blockSize, blockSize, map);
    }
}

// ---- stream-out ----

void ReiserFSProcessor::StreamOut(FSProcessor* raw, Processor::Mutex* lock) {
    const std::uint64_t bytes = BlockBytes();
    const std::uint64_t bits = BitsPerBitmap();
    const std::uint64_t batch = std::max<std::uint64_t>(2, BatchBlocks(bytes));
    raw->progressTotal = (blockCount - freeBlocks) * blockSize;
    raw->progress(0, raw->progressTotal);
    AlignedBuffer map(bytes, sectorSize);
    AlignedBuffer buffer(batch * bytes, sectorSize);
    std::vector<std::uint64_t> list;
    list.reserve(batch);

    const auto readLocked = [&](const std::uint64_t* blocks, std::uint64_t n, std::uint8_t* data) {
        if (lock != nullptr) {
            Processor::MutexLock hold(lock);
            ReadBlockList(blocks, n, data);
        } else {
            ReadBlockList(blocks, n, data);
        }
    };
    const auto flush = [&]() {
        if (list.empty()) return;
        readLocked(list.data(), list.size(), buffer.data());
        raw->WriteBlockList(list.data(), list.size(), buffer.data());
        list.clear();
    };
    const auto add = [&](std::uint64_t block) {
        list.push_back(block);
        if (list.size() == batch) flush();
    };

    for (std::uint64_t block = 0; block <= superBlock; ++block) add(block);
    for (std::uint64_t k = 0; k < BitmapCount(blockCount); ++k) {
        const std::uint64_t mapBlock = BitmapBlock(k);
        readLocked(&mapBlock, 1, map.data());
        const std::uint64_t first = k * bits;
        const std::uint64_t last = std::min(first + bits, blockCount);
        for (std::uint64_t i = first; i < last; ++i) {
            if (i <= superBlock) continue;
            if (map.data()[(i - first) / 8] >> ((i - first) % 8) & 1) add(i);
        }
    }
    flush();
}

namespace {
FSProcessor* CreateReiser() { return new ReiserFSProcessor(); }
}  // namespace

void RegisterReiserFSProcessor() { RegisterProcessor(kFsReiser, CreateReiser); }

}  // namespace resizer
