// The resize, move and copy of an ext2/ext3 file system: the relocation plan
// carried out in an order that reads every block before its place is
// written, so that it runs in place on one disk as well as to another.
#include <algorithm>
#include <bit>
#include <cstring>

#include "ext2_bytes.h"
#include "resizer/blkcopy.h"
#include "resizer/ext2/fs_ext2.h"

namespace resizer {

using namespace ext2fs;

namespace {
std::uint64_t GroupLowBits(std::uint64_t n) { return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1; }

// The lowest n set bits of word.
std::uint64_t LowestSetBits(std::uint64_t word, std::uint64_t n) {
    std::uint64_t kept = 0;
    for (; n > 0 && word != 0; --n) {
        const std::uint64_t lowest = word & (~word + 1);
        kept |= lowest;
        word ^= lowest;
    }
    return kept;
}

// Releases the plan on every way out.
struct PlanScope {
    Ext2fsProcessor* source;
    ~PlanScope() { source->ReleasePlan(); }
};
}  // namespace

// What the inode phase carries from one batch to the next.
struct Ext2fsProcessor::InodeBatch {
    BlockWriter* writer = nullptr;
    std::uint64_t filled = 0;                  // blocks of the current slot in use
    std::uint64_t slotBlock = ~std::uint64_t{0};  // target inode-table block of the slot's last block
    std::uint8_t* read = nullptr;              // one block of source inode table
    std::uint64_t readBlock = ~std::uint64_t{0};
};

void Ext2fsProcessor::Resize(FSProcessor* source) {
    if (source == nullptr || (source->GetType() != kFsExt2 && source->GetType() != kFsExt3))
        Raise(msg::ResizeImpossible);
    auto* from = static_cast<Ext2fsProcessor*>(source);
    PlanScope scope{from};
    from->ResizeInto(this);
}

void Ext2fsProcessor::RemapPointerBlocks(std::uint64_t* list, std::uint64_t n, std::uint8_t* buffer) {
    if (n == 0) return;
    ReadBlockList(list, n, buffer);
    const std::uint64_t bytes = BlockBytes();
    // The pointers of one block mostly lie in one group: blocks of the last
    // target data area met stay where they are, found without a division.
    std::uint64_t stayFirst = 0, stayEnd = 0;  // positions of the block space
    const auto remap = [&](std::uint64_t a) {
        const std::uint64_t x = a + plan.sourceOffset;
        if (x >= stayFirst && x < stayEnd && a != 0 && a < blockCount && InUse(a)) return x - plan.targetOffset;
        const std::uint64_t to = RemapBlock(a);
        if (x >= plan.targetOffset && to == x - plan.targetOffset) {
            std::uint64_t first = 0, end = 0;
            peer->DataAreaAround(to, &first, &end);
            if (first <= to && to < end) {
                stayFirst = first + plan.targetOffset;
                stayEnd = end + plan.targetOffset;
            }
        }
        return to;
    };
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t source = list[i];
        list[i] = RemapBlock(source);
        if (!BlockBitmap2.Get(source)) continue;
        std::uint8_t* block = buffer + i * bytes;
        if (blockBitmapA.Get(source)) {
            // A directory block: every entry names its inode by the new number.
            for (std::uint64_t at = 0; at < bytes;) {
                std::uint8_t* e = block + at;
                const std::uint64_t remaining = bytes - at;
                if (remaining < 8) Raise(e2msg::DirectoryBecameCorrupted);
                const std::uint64_t length = Get16(e + 4);
                if (length < std::uint64_t{e[6]} + 8 || length > remaining || length % 4 != 0)
                    Raise(e2msg::DirectoryBecameCorrupted);
                const std::uint32_t inode = Get32(e);
                if (inode != 0) Put32(e, static_cast<std::uint32_t>(RemapInode(inode - 1) + 1));
                if (clearFileTypes) e[7] = 0;
                at += length;
            }
        } else {
            for (std::uint64_t k = 0; k < pointersPerBlock; ++k) {
                const std::uint32_t p = Get32(block + 4 * k);
                if (p == 0) continue;
                const auto to = static_cast<std::uint32_t>(remap(p));
                if (to != p) Put32(block + 4 * k, to);
            }
        }
    }
}

void Ext2fsProcessor::PrepareInode(std::uint64_t v, std::uint64_t t, std::uint8_t* inode) {
    Ext2fsProcessor* target = peer;
    if (v == 0) {
        // The bad-blocks list is not carried over.
        std::memset(inode, 0, kInodeSize);
        return;
    }
    if (static_cast<std::int64_t>(v) == journalInodeIndex && !target->IsExt3()) {
        if (v == 7) {
            std::memset(inode, 0, kInodeSize);
        } else {
            Put32(inode + kInSize, 0);
            Put32(inode + kInSizeHigh, 0);
            Put32(inode + kInBlocks, 0);
            std::memset(inode + kInBlock, 0, 60);
            Put32(inode + kInFlags, Get32(inode + kInFlags) & ~std::uint32_t{0x50});
            const std::uint32_t now = Get32(target->superblock + kSbLastCheck);
            Put32(inode + kInAccessTime, now);
            Put32(inode + kInModifyTime, now);
        }
        return;
    }
    if (t == 7 && journalBlocksToCreate) {
        target->BuildJournalInode(inode);
    } else if (Get32(inode + kInBlocks) != 0) {
        const std::uint16_t type = Get16(inode + kInMode) & kTypeMask;
        const std::uint32_t attribute = Get32(inode + kInExtAttr);
        // A symbolic link whose only block is its attribute block keeps its
        // text where the pointers would be.
        const bool fastLink =
            type == kTypeLink && attribute != 0 && Get32(inode + kInBlocks) == BlockBytes() / 512;
        if (!fastLink)
            for (unsigned i = 0; i < 15; ++i) {
                const std::uint32_t p = Get32(inode + kInBlock + 4 * i);
                if (p != 0) Put32(inode + kInBlock + 4 * i, static_cast<std::uint32_t>(RemapBlock(p)));
            }
        if (attribute != 0) Put32(inode + kInExtAttr, static_cast<std::uint32_t>(RemapBlock(attribute)));
        if (type == kTypeDir) {
            std::uint8_t* d = target->groupDescriptors.data() + (t / target->inodesPerGroup) * kGdSize + kGdUsedDirs;
            Put16(d, Get16(d) + 1u);
        }
    }
    if (target->IsExt3() && static_cast<std::int64_t>(t) == target->journalInodeIndex) {
        // The superblock's copy of the journal's block map follows the moved journal.
        std::uint8_t* s = target->superblock;
        std::memcpy(s + kSbJournalBlocks, inode + kInBlock, 60);
        Put32(s + kSbJournalBlocks + 60, Get32(inode + kInSizeHigh));
        Put32(s + kSbJournalBlocks + 64, Get32(inode + kInSize));
        s[kSbJournalBackupType] = 1;
    }
}

void Ext2fsProcessor::CopyInodeBatch(InodeBatch& batch, const std::uint64_t* inodes, std::uint64_t count) {
    Ext2fsProcessor* target = peer;
    const std::uint64_t bytes = BlockBytes();
    const std::uint64_t reservedSlots = std::uint64_t{reservedInodeBlocks} * inodesPerBlock;
    for (std::uint64_t n = 0; n < count; ++n) {
        const std::uint64_t v = inodes[n];
        const std::uint64_t t = RemapInode(v);
        std::uint8_t* into;
        if (t < reservedSlots) {
            into = target->reservedInodeBuffer.data() + t * kInodeSize;
        } else {
            const std::uint64_t block = target->InodeTableBlock(t / inodesPerBlock);
            if (block != batch.slotBlock || batch.filled == 0) {
                BlockWriter::Slot* slot = &batch.writer->Current();
                if (batch.filled == slot->capacity) {
                    batch.writer->Flush(batch.filled);
                    batch.filled = 0;
                    slot = &batch.writer->Current();
                }
                std::memset(slot->buffer + batch.filled * bytes, 0, bytes);
                slot->list[batch.filled++] = block;
                batch.slotBlock = block;
            }
            into = batch.writer->Current().buffer + (batch.filled - 1) * bytes + (t % inodesPerBlock) * kInodeSize;
        }
        if (v < reservedSlots) {
            std::memcpy(into, reservedInodeBuffer.data() + v * kInodeSize, kInodeSize);
        } else {
            const std::uint64_t block = InodeTableBlock(v / inodesPerBlock);
            if (block != batch.readBlock) {
                ReadSectors(block * blockSize, blockSize, batch.read);
                batch.readBlock = block;
            }
            std::memcpy(into, batch.read + (v % inodesPerBlock) * kInodeSize, kInodeSize);
        }
        PrepareInode(v, t, into);
    }
}

void Ext2fsProcessor::ResizeInto(Ext2fsProcessor* target) {
    Ext2fsProcessor* const t = target;
    peer = t;
    const std::uint64_t bytes = BlockBytes();

    // 1. Bad blocks are not carried over.
    VerifyInodeBlockCount(0, badBlocks, 1);

    // 2. The journal: created, dropped, or copied as a file.
    const bool sourceJournal = IsExt3() && journalInodeIndex >= 0;
    const bool targetJournal = t->IsExt3() && t->journalInodeIndex >= 0;
    std::uint64_t newJournal = 0;
    if (journalBlocksToCreate && targetJournal) newJournal = t->journalBlocks;
    if (sourceJournal && !t->IsExt3()) {
        VerifyInodeBlockCount(static_cast<std::uint64_t>(journalInodeIndex), journalBlocks, 0);
        usedDataBlocks -= std::min(usedDataBlocks, journalBlocks);
        freeBlocks += journalBlocks;
        journalSize = journalBlocks = 0;
    }

    // 3. Block offsets, and the target's superblock from the source's.
    t->endOfUsedArea = t->blockCount;
    plan = Ext2RelocationPlan{};
    if (disk == t->disk && start < t->start + t->size && t->start < start + size) {
        if (t->start >= start)
            plan.targetOffset = (t->start - start) / blockSize;
        else
            plan.sourceOffset = (start - t->start) / blockSize;
    } else {
        plan.targetOffset = blockCount;
    }
    t->reservedInodeBuffer.Allocate(std::uint64_t{reservedInodeBlocks} * bytes, sectorSize);
    std::memset(t->reservedInodeBuffer.data(), 0, std::uint64_t{reservedInodeBlocks} * bytes);
    std::memcpy(t->superblock, superblock, sizeof superblock);
    t->BuildSuperblock();
    {
        const unsigned __int128 used = usedDataBlocks;
        const unsigned __int128 whole = used + freeBlocks;
        const unsigned __int128 reserved = Get32(superblock + kSbReservedBlocks);
        const unsigned __int128 share = std::min(whole, reserved) * (used + t->freeBlocks);
        const std::uint64_t r = whole == 0 ? 0 : static_cast<std::uint64_t>((2 * share + whole) / (2 * whole));
        Put32(t->superblock + kSbReservedBlocks, static_cast<std::uint32_t>(std::min<std::uint64_t>(r, t->blockCount)));
    }
    if (!t->IsExt3()) {
        // Nothing may point at a journal that is not there.
        Put32(t->superblock + kSbJournalInode, 0);
        Put32(t->superblock + kSbJournalDevice, 0);
        std::memset(t->superblock + kSbJournalUuid, 0, 16);
    }
    if (!targetJournal || newJournal != 0) {
        std::memset(t->superblock + kSbJournalBlocks, 0, 68);
        t->superblock[kSbJournalBackupType] = 0;
    }

    // 4. The plan. Nothing has been written so far.
    BuildPlan(t);
    Ext2RelocationPlan& v = plan;
    v.j = newJournal;
    // More data under the target's inode tables than free data blocks would
    // put data onto inode blocks before they are read: refused unwritten.
    if (v.n1 > v.n6) Raise(msg::ResizeImpossible);
    if (sourceJournal && targetJournal) {
        // A journal in an ordinary inode may be renumbered.
        t->journalInodeIndex = static_cast<std::int64_t>(RemapInode(static_cast<std::uint64_t>(journalInodeIndex)));
        Put32(t->superblock + kSbJournalInode, static_cast<std::uint32_t>(t->journalInodeIndex + 1));
    }

    // 5. A new journal in the places after the moved blocks.
    t->journalBlockList.clear();
    if (newJournal != 0) {
        t->journalBlockList.reserve(newJournal);
        for (std::uint64_t r = v.n1 + v.n4; r < v.n1 + v.n4 + newJournal; ++r) {
            const std::int64_t place = r < v.n6 ? v.v6.Select(r) : v.v3.Select(r - v.n6);
            if (place < static_cast<std::int64_t>(v.targetOffset)) Raise(e2msg::InvalidJournalBlock);
            t->journalBlockList.push_back(static_cast<std::uint64_t>(place) - v.targetOffset);
        }
        std::sort(t->journalBlockList.begin(), t->journalBlockList.end());
        if (t->journalBlockList.back() >= t->blockCount) Raise(e2msg::InvalidJournalBlock);
    }

    // 6. Pointer blocks that stay where they are.
    std::uint64_t staying = 0;
    for (std::int64_t b = BlockBitmap2.Find(0, 0, blockCount); b >= 0;
         b = BlockBitmap2.Find(static_cast<std::uint64_t>(b) + 1, 0, blockCount))
        if (TargetData(static_cast<std::uint64_t>(b) + v.sourceOffset)) ++staying;

    // 7. Buffers and the work total.
    const std::uint64_t bufferBytes = std::max<std::uint64_t>(4u << 20, std::uint64_t{reservedInodeBlocks} * 4100);
    const std::uint64_t batch = std::max<std::uint64_t>(bufferBytes / (bytes + 4), 8);
    AlignedBuffer buffer(batch * bytes, sectorSize);
    std::vector<std::uint64_t> list(batch);
    t->progressTotal = (t->MetadataBlockCount() + 2 * v.n1 + v.n4 + newJournal + staying - v.g) * t->blockSize;
    t->sectorsWritten = 0;
    t->ReportProgress();

    // 8. DI: data leaves the places of the target's inode tables.
    {
        std::uint64_t listed = 0;
        std::uint64_t from = 0;
        for (std::uint64_t k = 0; k < v.n1; ++k) {
            const std::int64_t x = v.v1.Next(from);
            if (x < 0) Raise(e2msg::DiFind1);
            from = static_cast<std::uint64_t>(x) + 1;
            list[listed++] = static_cast<std::uint64_t>(x) - v.sourceOffset;
            if (listed == batch - 1 || k + 1 == v.n1) {
                RemapPointerBlocks(list.data(), listed, buffer.data());
                t->WriteBlockList(list.data(), listed, buffer.data());
                listed = 0;
            }
        }
    }

    // 9. Inodes into the target's inode tables, renumbered.
    {
        const unsigned slots = BlockWriter::SlotCount(t, disk);
        const std::uint64_t capacity = std::max<std::uint64_t>(batch - 1, slots);
        AlignedBuffer read(bytes, sectorSize);
        BlockWriter writer(list.data(), capacity, buffer.data(), t, disk);
        InodeBatch state;
        state.writer = &writer;
        state.read = read.data();
        const std::uint64_t ipb = inodesPerBlock;
        const std::uint64_t blocks = std::min(t->inodesCount, v.ic) / ipb;
        std::vector<std::uint64_t> inodes;
        inodes.reserve(ipb);
        std::uint64_t overflow = t->inodesCount;  // next internal number to look at for overflow
        for (std::uint64_t l = 0; l < blocks; ++l) {
            inodes.clear();
            const std::uint64_t base = InodeInt2Src(l * ipb);
            for (std::uint64_t s = 0; s < ipb; ++s) {
                if (usedInodes.Get(base + s)) {
                    inodes.push_back(base + s);
                } else if (l * ipb + s < v.p) {
                    const std::int64_t o = v.v8.Next(overflow);
                    if (o < 0) Raise(e2msg::RemapInodeInvalid);
                    inodes.push_back(InodeInt2Src(static_cast<std::uint64_t>(o)));
                    overflow = static_cast<std::uint64_t>(o) + 1;
                }
            }
            CopyInodeBatch(state, inodes.data(), inodes.size());
        }
        if (state.filled != 0) writer.Flush(state.filled);
        writer.Finish();
    }

    // 10. DU: data from under the target's metadata and from past its end.
    {
        BlockWriter writer(list.data(), batch, buffer.data(), t, disk);
        std::uint64_t filled = 0;
        std::uint64_t from = 0;
        for (std::uint64_t k = 0; k < v.n4; ++k) {
            const std::int64_t x = v.v4.Next(from);
            if (x < 0) Raise(e2msg::DuFind);
            from = static_cast<std::uint64_t>(x) + 1;
            BlockWriter::Slot& slot = writer.Current();
            slot.list[filled++] = static_cast<std::uint64_t>(x) - v.sourceOffset;
            if (filled == slot.capacity || k + 1 == v.n4) {
                RemapPointerBlocks(slot.list, filled, slot.buffer);
                writer.Flush(filled);
                filled = 0;
            }
        }
        writer.Finish();
    }

    // 11. Pointer blocks that stay, rewritten in place after every move.
    {
        std::uint64_t listed = 0;
        const auto flush = [&] {
            RemapPointerBlocks(list.data(), listed, buffer.data());
            t->WriteBlockList(list.data(), listed, buffer.data());
            listed = 0;
        };
        for (std::uint64_t k = 0, from = 0; k < staying; ++k) {
            std::int64_t b;
            for (;;) {
                b = BlockBitmap2.Find(from, 0, blockCount);
                if (b < 0) Raise(e2msg::Bitmap2Find);
                from = static_cast<std::uint64_t>(b) + 1;
                if (TargetData(static_cast<std::uint64_t>(b) + v.sourceOffset)) break;
            }
            list[listed++] = static_cast<std::uint64_t>(b);
            if (listed == batch - 1) flush();
        }
        if (listed != 0) flush();
    }

    // 12. The reserved inodes.
    for (std::uint64_t k = 0; k < reservedInodeBlocks; ++k) list[k] = t->InodeTableBlock(k);
    t->WriteBlockList(list.data(), reservedInodeBlocks, t->reservedInodeBuffer.data());

    // 13. Bitmaps, free counts and the inode tables left empty.
    WriteGroups();

    // 14.
    t->WriteJournalAndSuperblocks();
}

void Ext2fsProcessor::WriteGroups() {
    Ext2fsProcessor* const t = peer;
    const Ext2RelocationPlan& v = plan;
    const std::uint64_t bytes = BlockBytes();
    const std::uint64_t ipb = inodesPerBlock;
    const std::uint64_t taken = v.n1 + v.n4 + v.j;
    AlignedBuffer block(bytes, sectorSize);
    const std::uint64_t zeroBlocks = std::max<std::uint64_t>(kBatchBytes / bytes, 1);
    AlignedBuffer zeros(zeroBlocks * bytes, sectorSize);
    std::memset(zeros.data(), 0, zeroBlocks * bytes);
    std::uint64_t totalFreeBlocks = 0, totalFreeInodes = 0;

    // TargetBlockInternal for k = RB, RB + 1, ... in turn. The target's
    // inode-table blocks from RB on are the positions V1, V2 and V7 share
    // out, in ascending order, so their ranks are counts of the blocks
    // before: no search per block.
    std::uint64_t seen1 = 0, seen2 = 0, seen7 = 0, lastPlace = 0;
    bool inOrder = true;
    const auto internalOf = [&](std::uint64_t k) {
        const std::uint64_t x = t->InodeTableBlock(k) + v.targetOffset;
        inOrder = inOrder && x > lastPlace;
        lastPlace = x;
        if (!inOrder) return TargetBlockInternal(k);
        if (v.v2.Contains(x)) return reservedInodeBlocks + seen2++;
        if (v.v1.Contains(x)) {
            const std::uint64_t e = seen1++;
            return reservedInodeBlocks + v.n2 + (e >= v.g ? e - v.g : e + v.n1 - v.g);
        }
        return reservedInodeBlocks + v.n2 + v.n1 + seen7++;
    };

    for (std::uint64_t g = 0; g < t->groupCount; ++g) {
        std::uint8_t* d = t->groupDescriptors.data() + g * kGdSize;
        const std::uint64_t s = t->GroupStart(g);
        const std::uint64_t e = std::min<std::uint64_t>(s + t->blocksPerGroup, t->blockCount);

        // a. Block bitmap: the clear positions are the group's data blocks,
        // taken 64 at a time. Of those the source does not use, the ones
        // under its inode tables rank among V3, the others among V6; the
        // first `taken` of that order hold moved blocks or the new journal.
        std::uint8_t* map = block.data();
        t->BuildGroupBlockBitmap(g, map);
        std::uint64_t freeHere = 0;
        std::uint64_t v6Rank = v.v6.Count(0, s + v.targetOffset);
        std::uint64_t v3Rank = v.v3.Count(0, s + v.targetOffset);
        for (std::uint64_t i = 0; i < e - s; i += 64) {
            const std::uint64_t x = s + i + v.targetOffset;
            const std::uint64_t word = Get64(map + i / 8);
            const std::uint64_t clear = ~word & GroupLowBits(e - s - i);
            if (clear == 0) continue;
            const std::uint64_t su = SourceUsedBits(x) & clear;
            const std::uint64_t si = SourceInodeBlockBits(x) & clear & ~su;
            const std::uint64_t rest = clear & ~su & ~si;
            std::uint64_t used = su;
            used |= LowestSetBits(si, v.n6 + v3Rank < taken ? taken - v.n6 - v3Rank : 0);
            used |= LowestSetBits(rest, v6Rank < taken ? taken - v6Rank : 0);
            v3Rank += static_cast<std::uint64_t>(std::popcount(si));
            v6Rank += static_cast<std::uint64_t>(std::popcount(rest));
            freeHere += static_cast<std::uint64_t>(std::popcount(clear & ~used));
            Put64(map + i / 8, word | used);
        }
        t->WriteSectors(std::uint64_t{t->BlockBitmapOf(g)} * t->blockSize, t->blockSize, map);
        Put16(d + kGdFreeBlocks, static_cast<std::uint32_t>(freeHere));
        totalFreeBlocks += freeHere;

        // b. Inode bitmap.
        std::memset(map, 0xFF, bytes);
        std::uint64_t freeInodesHere = 0;
        const std::uint64_t first = g * t->inodesPerGroup;
        for (std::uint64_t b = 0; b < t->inodeTableBlocks; ++b) {
            const std::uint64_t k = g * t->inodeTableBlocks + b;
            const bool reservedBlock = k < reservedInodeBlocks;
            const std::uint64_t internal = reservedBlock ? k : internalOf(k);
            // Internal numbers map to source inodes a block at a time.
            const bool mapped = internal * ipb < v.ic;
            const std::uint64_t source = mapped ? InodeInt2Src(internal * ipb) : 0;
            for (std::uint64_t slot = 0; slot < ipb; ++slot) {
                const std::uint64_t i = internal * ipb + slot;
                const bool used = i < v.p || (mapped && usedInodes.Get(source + slot));
                if (used) continue;
                const std::uint64_t j = k * ipb + slot - first;
                map[j / 8] &= static_cast<std::uint8_t>(~(1u << (j % 8)));
                ++freeInodesHere;
            }
        }
        t->WriteSectors(std::uint64_t{t->InodeBitmapOf(g)} * t->blockSize, t->blockSize, map);
        Put16(d + kGdFreeInodes, static_cast<std::uint32_t>(freeInodesHere));
        totalFreeInodes += freeInodesHere;

        // c. Inode-table blocks without a used inode.
        std::uint64_t runStart = 0, runLength = 0;
        const auto writeRun = [&] {
            t->ZeroSectors(runStart * t->blockSize, runLength * t->blockSize, zeros.data(), zeroBlocks * t->blockSize);
            runLength = 0;
        };
        for (std::uint64_t b = 0; b < t->inodeTableBlocks; ++b) {
            const std::uint64_t k = g * t->inodeTableBlocks + b;
            if (k < reservedInodeBlocks) continue;
            bool empty = true;
            for (std::uint64_t slot = 0; slot < ipb && empty; ++slot) {
                const std::uint64_t j = b * ipb + slot;
                empty = ((map[j / 8] >> (j % 8)) & 1) == 0;
            }
            if (!empty) continue;
            const std::uint64_t place = t->InodeTableBlock(k);
            const std::uint64_t x = place + v.targetOffset;
            bool untouched = false;
            if (x >= v.sourceOffset) {
                const std::int64_t index = InodeTableIndex(x - v.sourceOffset);
                untouched = index >= static_cast<std::int64_t>(reservedInodeBlocks) &&
                            !usedInodeTableBlocks.Get(static_cast<std::uint64_t>(index));
            }
            if (untouched) {
                t->sectorsWritten += t->blockSize;
                continue;
            }
            if (runLength != 0 && runStart + runLength == place) {
                ++runLength;
            } else {
                writeRun();
                runStart = place;
                runLength = 1;
            }
        }
        writeRun();
        t->ReportProgress();
    }
    t->freeBlocks = totalFreeBlocks;
    t->freeInodes = totalFreeInodes;
}

}  // namespace resizer
