// ReiserFS check: the journal and the walk over the tree.
#include "resizer/reiserfs/fs_reis.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "reis_disk.h"

namespace resizer {

using namespace reisfs;

// ---- check ----

void ReiserFSProcessor::ReadControlStructures(bool lenient, bool, const PartitionParameters* known) {
    // A lenient call returns before the journal or tree is touched, so the counts stay as they
    // were.
    if (lenient) return;
    if (known != nullptr) {
        freeBlocks = known->freeBlocks;
        for (int i = 0; i < 6; ++i) counters[i] = known->fsWordsC[i];
        fileCount = known->fileCount;
        directoryCount = known->directoryCount;
        dataBytes = known->dataBytes;
        const std::uint64_t shrinkSectors = known->fsWordsC[7];
        // Zero and all ones leave safeShrink alone. Other values are rounded up to whole blocks:
        // at 8 sectors a block, 17 sectors become 3 blocks.
        if (shrinkSectors != 0 && shrinkSectors != 0xFFFFFFFFu)
            safeShrink = std::min(blockCount, (shrinkSectors + blockSize - 1) / blockSize);
        return;
    }
    CheckJournal();
    WalkTree();
}

// The block just after the log area holds the position in the log where unflushed work would
// begin. A descriptor block found at that position means the journal was not replayed, and the
// check raises.
void ReiserFSProcessor::CheckJournal() {
    const std::uint64_t bytes = BlockBytes();
    AlignedBuffer block(bytes, sectorSize);
    const std::uint64_t journalStart = superBlock + 2;
    ReadSectors((journalStart + journalSize) * blockSize, blockSize, block.data());
    const std::uint32_t lastFlushed = Get32(block.data());
    const std::uint32_t firstUnflushed = Get32(block.data() + 4);
    if (firstUnflushed >= journalSize || lastFlushed == 0) return;
    ReadSectors((journalStart + firstUnflushed) * blockSize, blockSize, block.data());
    const std::size_t n = std::strlen(kJournalDescMagic);
    if (Get32(block.data() + 4) != 0 && std::memcmp(block.data() + 4096 - 12, kJournalDescMagic, n) == 0)
        Raise(msg::UnfinishedJournal);
}

// Builds used from the on-disk bitmaps, then follows the tree from root in batches. Nodes are
// tracked by compact number, their rank among the used blocks, so the tracking maps need usedCount
// bits instead of blockCount. At the end every used block must have been claimed by the tree.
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
    // For 100 blocks tail is 4, and the mask 0xF keeps blocks 96 to 99. The scan for safeShrink
    // reads whole words and would take stray bits for blocks.
    if (tail != 0) used.Words()[used.WordCount() - 1] &= (std::uint32_t{1} << tail) - 1;
    used.SetRange(0, journalEnd, false);
    for (std::uint64_t k = 1; k < bitmaps; ++k) used.Clear(k * bits);
    usedCount = used.CountSet(0, blockCount);
    // The reserved blocks were taken out of used, so they are counted again here: journalEnd for
    // the first group and one for each later bitmap.
    freeBlocks = blockCount - (usedCount + journalEnd + bitmaps - 1);

    if (root >= blockCount || !used.Get(root)) Raise(msg::BlockBitmapCorrupted);
    rank.Build(used);
    safeShrink = journalEnd;
    for (std::uint64_t w = used.WordCount(); w-- > 0;) {
        if (used.Words()[w] != 0) {
            // One past the highest used block: the value 0x10 in word 3 has 27 leading zeros,
            // which gives 96 + 4 + 1 = 101.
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
            // Turns the compact number back into a block number: compact 5 is the sixth set bit of
            // used.
            blocks[n] = static_cast<std::uint64_t>(rank.FindSet(0, cu));
            ++n;
            pos = cu + 1;
        }
        if (n == 0) Raise(rmsg::NoBlocksToProcess);
        // Subtracted before parsing, because ParseNode adds the children it finds to the same
        // count.
        pendingCount_ -= n;
        ReadBlockList(blocks.data(), n, buffer.data());
        for (std::uint64_t i = 0; i < n; ++i) ParseNode(buffer.data() + i * bytes, compacts[i], Mode::Walk);
    }

    // A clear bit is a used block the walk never reached: either a known tree node that was not
    // read, or a block marked used that nothing points at.
    const std::int64_t missed = processed.FindClear(0, 0, usedCount);
    if (missed >= 0) {
        if (treeNodes.Get(static_cast<std::uint64_t>(missed))) Raise(rmsg::NotAllProcessed);
        Raise(msg::BlockBitmapCorrupted);
    }
    pending_.Resize(0);
    treeWalked = true;
}

// Remap mode only rewrites the pointer in place. Walk mode demands a used block that nothing has
// claimed yet; a child is queued for reading, while a data block is just ticked off in processed.
void ReiserFSProcessor::TakePointer(std::uint8_t* at, Mode mode, bool child) {
    const std::uint64_t block = Get32(at);
    if (mode == Mode::Remap) {
        Put32(at, RemapBlock(block));
        return;
    }
    if (block < journalEnd || block >= blockCount) throw CorruptNodeError();
    if (!used.Get(block)) Raise(msg::BlockBitmapCorrupted);
    const std::uint64_t c = Compact(block);
    // Both maps are needed: a queued child is so far only in treeNodes, and a parsed leaf without
    // pointers is only in processed.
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
    // The length is tested first so that the fixed offsets below stay inside the item.
    if (length < (version == 0 ? 32u : 44u)) throw CorruptNodeError();
    const unsigned mode = Get16(item);
    const std::uint64_t links = version == 0 ? Get16(item + 2) : Get32(item + 4);
    const std::uint64_t fileSize = version == 0 ? Get32(item + 8) : Get64(item + 8);
    switch (mode & kTypeMask) {
    case kTypeRegular:
        ++fileCount;
        // Only the names beyond the first count: a file with 3 links adds 2.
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
    const unsigned level = Get16(node);
    const std::uint64_t n = Get16(node + 2);
    if (level == 1) {
        if (n > (bytes - 24) / 24) throw CorruptNodeError();
        std::uint64_t previous = bytes;
        bool pointers = false;
        for (std::uint64_t i = 0; i < n; ++i) {
            std::uint8_t* head = node + 24 + 24 * i;
            const std::uint64_t length = Get16(head + 18);
            const std::uint64_t location = Get16(head + 20);
            const unsigned version = Get16(head + 22);
            // Item bodies fill the block from its end downward, so each must end no later than the
            // previous one starts and begin after the heads. In a 4096-byte block a first item of
            // 44 bytes starts at 4052 at the latest.
            if (location < 24 + 24 * n || location + length > previous || version > 1) throw CorruptNodeError();
            previous = location;
            bool indirect, statData;
            if (version == 0) {
                const std::uint32_t type = Get32(head + 12);
                indirect = type == 0xFFFFFFFEu;
                statData = type == 0;
            } else {
                const unsigned type = static_cast<unsigned>(Get64(head + 8) >> 60);
                indirect = type == 1;
                statData = type == 0;
            }
            std::uint8_t* item = node + location;
            if (indirect) {
                for (std::uint64_t p = 0; p + 4 <= length; p += 4) {
                    // Zero marks a hole in the file, which has no block to claim or remap.
                    if (Get32(item + p) == 0) continue;
                    pointers = true;
                    TakePointer(item + p, mode, false);
                }
            } else if (statData && mode == Mode::Walk) {
                CountStatData(item, static_cast<unsigned>(length), version);
            }
        }
        // After the walk treeNodes keeps only nodes that hold block pointers; processed still
        // records this leaf as visited.
        if (mode == Mode::Walk && !pointers) treeNodes.Clear(compact);
        return;
    }
    if (level >= 2 && level <= 5) {
        // The 24-byte header, n keys of 16 bytes and n + 1 pointers of 8 take 32 + 24n bytes, so
        // 4096 bytes allow 169 keys.
        if (n > (bytes - 32) / 24) throw CorruptNodeError();
        std::uint8_t* pointers = node + 24 + 16 * n;
        for (std::uint64_t j = 0; j <= n; ++j) TakePointer(pointers + 8 * j, mode, true);
        return;
    }
    throw CorruptNodeError();
}

}  // namespace resizer
