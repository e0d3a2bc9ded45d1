// ReiserFS copy with block relocation, and stream-out.
#include "resizer/reiserfs/fs_reis.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "resizer/blkcopy.h"
#include "reis_disk.h"

namespace resizer {

using namespace reisfs;

// ---- copy ----

void ReiserFSProcessor::Resize(FSProcessor* source) {
    // The cast below relies on this type check. CalculateParameters must have run before, as it
    // chooses the plan.
    if (source == nullptr || source->GetType() != kFsReiser) Raise(msg::ResizeImpossible);
    auto* src = static_cast<ReiserFSProcessor*>(source);
    planSource = src;
    if (plan == Plan::InPlace)
        ResizeInPlace(src);
    else
        ResizeRelocating(src);
}

// The buffer must hold the source's super block: only the fields that differ are replaced and the
// rest is carried over. The volume id and label are written only for the newer format.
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

// Changes only the super block and the bitmaps from the last one that both sizes share. Earlier
// bitmaps describe blocks that exist before and after, so they stay as they are.
void ReiserFSProcessor::ResizeInPlace(ReiserFSProcessor* src) {
    const std::uint64_t bytes = BlockBytes();
    const std::uint64_t bits = BitsPerBitmap();
    const std::uint64_t oldBitmaps = src->BitmapCount(src->blockCount);
    const std::uint64_t newBitmaps = BitmapCount(blockCount);
    const std::uint64_t shared = std::min(oldBitmaps, newBitmaps);
    // Growing from 2 to 4 bitmaps writes bitmaps 1, 2 and 3 and the super block: 4 - 2 + 2 = 4
    // blocks. Shrinking from 4 to 2 writes bitmap 1 and the super block, 2 blocks.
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
            // Growing frees the bits between the old and the new end, which were set as lying past
            // the end. Going from 40000 to 50000 blocks with 32768 bits, bitmap 1 has bits 7232 to
            // 17231 cleared and those from 17232 up set below. When shrinking this loop is empty.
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

// Copies the used blocks to the places RemapBlock gives them, rewriting the tree nodes, and then
// writes the metadata around them. The copy order depends on whether the two volumes overlap on
// the disk, because a source block must be read before anything is written over it.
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
    // Targets do not rise with the source number under the fitting plan, so each used block is
    // looked at. Plain packing keeps the order, so there the last used block has the highest
    // target.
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
    // A target past the end would be written outside the volume, so this is checked before the
    // first write.
    if (safeShrink > blockCount) Raise(rmsg::RemapIncorrect);
    // Kept data blocks are left out because they are never written. The rest is matched by the
    // copied blocks, the super block, the zeroed areas and the bitmaps.
    progressTotal = (blockCount - freeBlocks - (plan == Plan::Fitting ? keptDataCount : 0)) * blockSize;
    progress(0, progressTotal);

    // Read before any copying, since on a shared disk the copy may overwrite the source's super
    // block.
    AlignedBuffer super(bytes, src->sectorSize);
    src->ReadSectors(src->superBlock * src->blockSize, src->blockSize, super.data());

    // For 4096-byte blocks this is 4194304 / 4100 = 1023 blocks.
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
    // Only the first block is looked up by rank; the others are found by stepping through the used
    // map. The range must not be empty.
    const auto listBlocks = [&](std::uint64_t from, std::uint64_t to) {
        // A writer slot may hold more than one batch.
        if (sourceList.size() < to - from) sourceList.resize(to - from);
        std::uint64_t block = static_cast<std::uint64_t>(src->rank.FindSet(0, from));
        for (std::uint64_t c = from; c < to; ++c) {
            if (c != from) block = static_cast<std::uint64_t>(src->used.Find(block + 1, 0, src->blockCount));
            sourceList[c - from] = block;
        }
    };

    const std::uint64_t total = src->usedCount;
    // With no sectors in common, no write can hit an unread source block, so the blocks go in
    // ascending order through the writer's slots.
    if (!overlap) {
        const unsigned slots = BlockWriter::SlotCount(this, src->disk);
        const std::uint64_t capacity = batch * slots;
        AlignedBuffer buffer(capacity * bytes, sectorSize);
        std::vector<std::uint64_t> list(capacity);
        BlockWriter writer(list.data(), capacity, buffer.data(), this, src->disk);
        for (std::uint64_t c = 0; c < total;) {
            BlockWriter::Slot& slot = writer.Current();
            // The slot supplies both the buffer and the list of targets, so it must be fetched
            // anew on each round, after the Flush.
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
            // A kept tree node is still loaded and written back to its own place, because the
            // block numbers in it may have changed.
            if (Kept(block) && !src->treeNodes.Get(src->Compact(block))) continue;
            sourceList[n++] = block;
            if (n == batch) flush();
        }
        // Writes the last batch, which is usually not full.
        flush();
    } else {
        // On one disk: blocks that move up go first, from the top down; the
        // rest move down or stay and go from the bottom up, so no source
        // block is overwritten before it is read.
        const auto sourceSector = [&](std::uint64_t block) { return src->start + block * src->blockSize; };
        const auto targetSector = [&](std::uint64_t block) { return start + RemapBlock(block) * blockSize; };
        // Counts the used blocks at the low end that move towards higher sectors. The first one
        // that does not ends the count, and the check in the upward pass verifies that no later
        // block moves up.
        std::uint64_t leading = 0;
        for (std::int64_t found = total != 0 ? src->used.Find(0, 0, src->blockCount) : -1; found >= 0;
             found = src->used.Find(static_cast<std::uint64_t>(found) + 1, 0, src->blockCount)) {
            const auto block = static_cast<std::uint64_t>(found);
            if (targetSector(block) <= sourceSector(block)) break;
            ++leading;
        }
        AlignedBuffer buffer(batch * bytes, sectorSize);
        std::vector<std::uint64_t> targets(batch);
        // With leading = 2500 and a batch of 1023 the ranges are [1477, 2500), [454, 1477) and [0,
        // 454). Each batch is read in full before it is written, so the order inside a batch does
        // not matter.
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
            // Checked before the batch is written: a target above its source could destroy blocks
            // not read yet. Equal sectors are fine.
            for (std::uint64_t c = from; c < to; ++c)
                if (start + targets[c - from] * blockSize > sourceSector(sourceList[c - from]))
                    Raise(rmsg::RemapIncorrect);
            WriteBlockList(targets.data(), to - from, buffer.data());
            from = to;
        }
    }

    // The metadata comes after the copy because on a shared disk its places may have held source
    // blocks.
    WriteNewSuperBlock(super.data());
    ZeroBlocks(0, superBlock);
    WriteBitmaps(relocatedEnd);
    // One block more than the journal area Format clears, as the journal header at journalEnd - 1
    // is zeroed too.
    ZeroBlocks(superBlock + 2, journalEnd - superBlock - 2);
    ReportProgress();
    CheckCopiedCount();
}

// Relocated blocks fill their places without gaps, so each block below relocatedEnd counts as
// used. Each map starts fully set and only the blocks from there to the end of the volume are
// cleared, which leaves the bits past the end set.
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
        // With 32768 bits, relocatedEnd = 33000 and 40000 blocks, bitmap 1 has bits 232 to 7231
        // cleared. If from is not below to, nothing is cleared.
        for (std::uint64_t i = from; i < to; ++i) map[(i - first) / 8] &= static_cast<std::uint8_t>(~(1u << ((i - first) % 8)));
        if (k != 0) map[0] |= 1;  // the bitmap's own block
        if (plan == Plan::Fitting) {
            // Blocks kept in place above the relocated ones.
            const std::uint64_t overlapTarget = overlapFirst + static_cast<std::uint64_t>(shift);
            // Both bounds are target block numbers, while occupied_ is indexed from the start of
            // the overlap.
            const std::uint64_t lo = std::max(from, overlapTarget), hi = std::min(to, overlapEnd + static_cast<std::uint64_t>(shift));
            for (std::uint64_t i = lo; i < hi; ++i)
                if (occupied_.Get(i - overlapTarget)) map[(i - first) / 8] |= static_cast<std::uint8_t>(1u << ((i - first) % 8));
        }
        WriteSectors(BitmapBlock(k) * blockSize, blockSize, map);
    }
}

// ---- stream-out ----

void ReiserFSProcessor::StreamOut(FSProcessor* raw, Processor::Mutex* lock) {
    // Copies the blocks marked in the bitmaps to the same block numbers in raw, in ascending
    // order.
    const std::uint64_t bytes = BlockBytes();
    const std::uint64_t bits = BitsPerBitmap();
    const std::uint64_t batch = std::max<std::uint64_t>(2, BatchBlocks(bytes));
    raw->progressTotal = (blockCount - freeBlocks) * blockSize;
    raw->progress(0, raw->progressTotal);
    // The bitmap has its own buffer because add may flush, and so refill the batch buffer, while
    // the bitmap is still being scanned.
    AlignedBuffer map(bytes, sectorSize);
    AlignedBuffer buffer(batch * bytes, sectorSize);
    std::vector<std::uint64_t> list;
    list.reserve(batch);

    const auto readLocked = [&](const std::uint64_t* blocks, std::uint64_t n, std::uint8_t* data) {
        // The lock covers only the reads from this volume and is released before raw is written. A
        // null lock means reading without one.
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

    // The blocks up to the super block are copied whatever bitmap 0 says about them; the scan
    // below skips them so that they are not sent twice.
    for (std::uint64_t block = 0; block <= superBlock; ++block) add(block);
    for (std::uint64_t k = 0; k < BitmapCount(blockCount); ++k) {
        const std::uint64_t mapBlock = BitmapBlock(k);
        readLocked(&mapBlock, 1, map.data());
        const std::uint64_t first = k * bits;
        // Bits past the end of the volume are set in the last bitmap, so the scan must stop at
        // blockCount.
        const std::uint64_t last = std::min(first + bits, blockCount);
        for (std::uint64_t i = first; i < last; ++i) {
            if (i <= superBlock) continue;
            if (map.data()[(i - first) / 8] >> ((i - first) % 8) & 1) add(i);
        }
    }
    // Sends what is left in the list; without it the last partial batch would be lost.
    flush();
}

}  // namespace resizer
