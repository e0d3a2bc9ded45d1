// ReiserFS layout of a copy or resize: the plan and the block remap.
#include "resizer/reiserfs/fs_reis.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "reis_disk.h"

namespace resizer {

using namespace reisfs;

// ---- layout ----

namespace {
// Target bitmap blocks (bitmap 1 on) in [first, end), first >= 1.
std::uint64_t BitmapsIn(std::uint64_t first, std::uint64_t end, std::uint64_t bits) {
    // Counts the multiples of bits in the range. With bits = 100, [100, 201) gives 200 / 100 - 99
    // / 100 = 2, for blocks 100 and 200. A first of 0 would wrap around, hence the precondition.
    return end <= first ? 0 : (end - 1) / bits - (first - 1) / bits;
}
}  // namespace

// True if a used source block keeps its place on the disk under the fitting plan. A block whose
// target number falls on a bitmap has to move even inside the overlap. Adding the shift as an
// unsigned value wraps correctly when it is negative. This test must agree with the one in
// PlanFitting, or the ranks in RemapBlock go wrong.
bool ReiserFSProcessor::Kept(std::uint64_t block) const {
    return plan == Plan::Fitting && block >= overlapFirst && block < overlapEnd && planSource->used.Get(block) &&
           (block + static_cast<std::uint64_t>(shift)) % BitsPerBitmap() != 0;
}

// Number of kept blocks below the given source block. occupied_ also marks the target's bitmap
// blocks, so these are taken off the count again.
std::uint64_t ReiserFSProcessor::KeptBefore(std::uint64_t block) const {
    if (block <= overlapFirst) return 0;
    if (block >= overlapEnd) return keptCount;
    const std::uint64_t first = overlapFirst + static_cast<std::uint64_t>(shift);
    const std::uint64_t target = block + static_cast<std::uint64_t>(shift);
    return occupiedRank_.CountSet(0, target - first) - BitmapsIn(first, target, BitsPerBitmap());
}

// Maps a used source block to its target block. Plain packing takes the used blocks in order.
// Under the fitting plan a kept block only has its number shifted, and the others fill the places
// before the overlap, then the gaps inside it, then the places behind it.
std::uint64_t ReiserFSProcessor::RemapBlock(std::uint64_t block) const {
    const ReiserFSProcessor* src = planSource;
    if (src == nullptr || block >= src->blockCount) Raise(rmsg::RemapInvalid);
    if (!src->used.Get(block)) Raise(rmsg::RemapFree);
    const std::uint64_t b = BitsPerBitmap();
    // The i-th place behind the journal, stepping over the bitmap blocks.
    const auto packed = [&](std::uint64_t i) { return i + journalEnd + (i + journalEnd - 1) / (b - 1); };
    if (plan != Plan::Fitting) return packed(src->Compact(block));
    if (Kept(block)) return block + static_cast<std::uint64_t>(shift);
    // From here on i is the block's rank among the used blocks that are not kept.
    std::uint64_t i = src->Compact(block) - KeptBefore(block);
    if (i < placesBefore) return packed(i);
    i -= placesBefore;
    const std::uint64_t first = overlapFirst + static_cast<std::uint64_t>(shift);
    // Kept blocks and bitmaps are set in occupied_, so the i-th clear bit is the i-th gap.
    if (i < freePlaces) return first + static_cast<std::uint64_t>(occupiedRank_.FindClear(0, i));
    i -= freePlaces;
    const std::uint64_t end = overlapEnd + static_cast<std::uint64_t>(shift);
    // Turns end into its own packed index, then goes on from there. With b = 100, journalEnd = 10
    // and end = 150 this is 140 - 1 = 139, and packed(139) gives 150 again.
    return packed((end - journalEnd) - BitmapsIn(1, end, b) + i);
}

// Builds occupied_, indexed from the target number of overlapFirst, and the counts that KeptBefore
// and RemapBlock work from. The overlap and shift fields must be set before the call.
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
    // Kept tree nodes are still rewritten by ResizeRelocating, so only kept data blocks save any
    // writing. Without one, the caller falls back to plain packing.
    if (keptDataCount == 0) throw FittingImpossible();
    // Bitmaps are marked after the kept blocks are counted and before the rank is built, so they
    // are no gaps for RemapBlock and do not enter keptCount.
    for (std::uint64_t k = (first + b - 1) / b; k * b < end; ++k) occupied_.Set(k * b - first);
    occupiedRank_.Build(occupied_);
    placesBefore = (first - journalEnd) - BitmapsIn(1, first, b);
    freePlaces = (end - first) - occupied_.CountSet(0, end - first);
}

// Sets the geometry and picks the plan that Resize later follows. The in-place and fitting plans
// return early; falling through to the end means plain packing, or a new volume if there is no
// source.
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
        // Keeps the unsigned subtraction below from wrapping when the recorded free count is too
        // large.
        if (src->blockCount < sourceBitmaps + src->freeBlocks) Raise(impossible);
        keep = src->blockCount - sourceBitmaps - src->freeBlocks;
        if (keep < journalEnd) Raise(impossible);
    } else {
        journalEnd = superBlock + 8195;
        journalSize = 8192;
        // Blocks 0 to journalEnd, the root leaf included, are journalEnd + 1 blocks; bitmap 0 is
        // counted apart, which leaves journalEnd.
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
        // At least one bitmap is needed, so the search starts one above keep. With 32768 blocks
        // per bitmap and keep = 40000, 40001 leaves room for 39999 and 40002 is the answer.
        blocks = keep + 1;
        while (room(blocks) < keep) ++blocks;
    }
    freeBlocks = room(blocks) - keep;
    const std::uint64_t fsSectors = opts.minimalSize ? blocks * spb : size;

    plan = Plan::Plain;
    planSource = src;
    if (src != nullptr && disk != nullptr && disk == src->disk) {
        // Sectors to skip so that the target's block grid lines up with the source's; otherwise no
        // block could keep its place. With spb = 8, a source at 2048 and a target at 2051, w is 5
        // and the volume starts at 2056.
        const std::uint64_t w = (src->start % spb + spb - start % spb) % spb;
        if ((w == 0 || !opts.exactStart) && fsSectors > w) {
            const std::uint64_t whole = std::min((fsSectors - w) / spb, limit);
            // At an unchanged start no block has to move as long as the new end is not below the
            // source's safeShrink.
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
            // The shared range starts behind the journal of whichever volume begins later, since
            // the blocks before that are rewritten and cannot be kept.
            const std::uint64_t first = std::max(src->start, placed) + journalEnd * spb;
            const std::uint64_t last = std::min(sourceEnd, targetEnd);
            if (whole > journalEnd && room(whole) >= keep && first < last) {
                try {
                    // PlanFitting reads the source's used and treeNodes maps, so the tree must
                    // have been walked.
                    if (!src->treeWalked) src->WalkTree();
                    overlapFirst = (first - src->start) / spb;
                    overlapEnd = (last - src->start) / spb;
                    // The starts differ by whole blocks after the alignment, so the division is
                    // exact. Moving the volume from sector 2048 to 10240 with spb = 8 gives -1024.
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
        // The packed formula of RemapBlock for the last index, data - 1. The two must change
        // together.
        const std::uint64_t last = data == 0 ? journalEnd - 1 : (data - 1) + journalEnd + (data - 1 + journalEnd - 1) / (b - 1);
        safeShrink = last + 1;
    } else {
        root = journalEnd;
        safeShrink = journalEnd + 1;
    }
}

}  // namespace resizer
