// Format of a new ext2/ext3 file system: bitmaps, inode tables with the root
// directory, lost+found and the journal inode, the journal and the
// superblock with its descriptor copies.
#include <algorithm>
#include <cstring>

#include "ext2_bytes.h"
#include "resizer/ext2/fs_ext2.h"

namespace resizer {

using namespace ext2fs;

namespace {

// Writes one directory record at a 4-byte-aligned spot: inode number, record length, name length,
// type, then the name without a terminator. The caller picks the length, which must cover the
// 8-byte header plus the name; it is also the distance to the next record.
void PutDirectoryEntry(std::uint8_t* at, std::uint32_t inode, std::uint32_t length, const char* name,
                       std::uint8_t type) {
    const std::size_t n = std::strlen(name);
    Put32(at, inode);
    Put16(at + 4, length);
    at[6] = static_cast<std::uint8_t>(n);
    at[7] = type;
    std::memcpy(at + 8, name, n);
}

// Fills only the fields a one-block directory needs and leaves the rest of the inode alone, so the
// slot must already be zeroed. The block count is kept in 512-byte units: a 4096-byte block gives
// 8.
void PutDirectoryInode(std::uint8_t* inode, std::uint16_t mode, std::uint16_t links, std::uint32_t block,
                       std::uint64_t blockBytes, std::uint32_t time) {
    Put16(inode + kInMode, mode);
    Put32(inode + kInSize, static_cast<std::uint32_t>(blockBytes));
    Put32(inode + kInAccessTime, time);
    Put32(inode + kInChangeTime, time);
    Put32(inode + kInModifyTime, time);
    Put16(inode + kInLinks, links);
    Put32(inode + kInBlocks, static_cast<std::uint32_t>(blockBytes / 512));
    Put32(inode + kInBlock, block);
}

}  // namespace

// Lays out the volume in memory first, then writes it group by group. The early part settles where
// the root, lost+found and the journal go and adjusts the descriptor counts; the loop then writes
// each group's bitmaps and inode table from those decisions. The superblock and descriptors go out
// last, through WriteJournalAndSuperblocks, once every count is final.
void Ext2fsProcessor::Format() {
    const std::uint64_t bytes = BlockBytes();
    std::memset(superblock, 0, sizeof superblock);
    BuildSuperblock();
    Put32(superblock + kSbCreatorOs, 0);
    Put16(superblock + kSbMaxMountCount, 20);
    Put16(superblock + kSbErrors, 1);
    Put32(superblock + kSbCheckInterval, 15552000);
    // One twentieth, or 5 percent, of the data blocks is held back as reserved.
    Put32(superblock + kSbReservedBlocks, static_cast<std::uint32_t>((usedDataBlocks + freeBlocks) / 20));

    const auto descriptor = [&](std::uint64_t g) { return groupDescriptors.data() + g * kGdSize; };
    // Both helpers edit a 16-bit count inside groupDescriptors itself, so the changes reach the
    // disk when the descriptor copies are written.
    const auto lowerCount = [&](std::uint64_t g, unsigned field) {
        std::uint8_t* d = descriptor(g) + field;
        Put16(d, Get16(d) - 1u);
    };
    const auto raiseCount = [&](std::uint64_t g, unsigned field) {
        std::uint8_t* d = descriptor(g) + field;
        Put16(d, Get16(d) + 1u);
    };

    // Root and lost+found take the first two data blocks of group 0.
    lowerCount(0, kGdFreeBlocks);
    lowerCount(0, kGdFreeBlocks);
    // The 3 stands for the superblock and the two bitmaps. With firstDataBlock 1, one descriptor
    // block and 200 inode table blocks, the root lands on block 205, lost+found on 206, and the
    // used area ends at 207.
    const std::uint64_t root = firstDataBlock + descriptorBlocks + inodeTableBlocks + 3;
    endOfUsedArea = root + 2;

    // The journal's blocks follow, skipping the metadata of later groups.
    journalBlockList.clear();
    if (IsExt3() && journalInodeIndex >= 0 && journalBlocks != 0) {
        std::uint64_t g = 0;
        std::uint64_t next = endOfUsedArea;
        for (std::uint64_t i = 0; i < journalBlocks; ++i) {
            // Stepping over a group boundary moves on to the next group's first data block, past
            // its bitmaps and table and, where it has one, its superblock copy. The journal can
            // therefore be split into several runs.
            if (next >= GroupStart(g + 1)) {
                if (++g >= groupCount) Raise(e2msg::NoJournalSpace);
                next = GroupStart(g) + (GroupHasSuperblock(g) ? descriptorBlocks + 1 : 0) + 2 + inodeTableBlocks;
            }
            // The last group may be shorter than the others, so the volume's end is checked apart
            // from the group count.
            if (next >= blockCount) Raise(e2msg::NoJournalSpace);
            journalBlockList.push_back(next);
            lowerCount(g, kGdFreeBlocks);
            ++next;
        }
        endOfUsedArea = next;
    }

    const std::uint64_t lostFound = reservedInodes + 1;  // inode number
    // Inode numbers start at 1, hence the i - 1 when finding the group. With few inodes per group,
    // the reserved ones can spill into group 1 or later.
    for (std::uint64_t i = 1; i <= lostFound; ++i) lowerCount((i - 1) / inodesPerGroup, kGdFreeInodes);
    raiseCount(1 / inodesPerGroup, kGdUsedDirs);
    raiseCount((lostFound - 1) / inodesPerGroup, kGdUsedDirs);

    progressTotal = (blockCount - freeBlocks) * blockSize;
    sectorsWritten = 0;
    ReportProgress();

    // BuildSuperblock has already run, so every inode time matches the superblock's last check
    // time.
    const std::uint32_t now = Get32(superblock + kSbLastCheck);
    // Without the file type feature this byte is the high half of the name length and has to stay
    // 0.
    const std::uint8_t fileType = (features & kExt2FileType) ? 2 : 0;
    const std::uint64_t usedInodeCount = inodesCount - freeInodes;
    AlignedBuffer buffer(kBatchBytes, sectorSize);
    AlignedBuffer block(bytes, sectorSize);
    const std::uint64_t bufferSectors = kBatchBytes / sectorSize;

    for (std::uint64_t g = 0; g < groupCount; ++g) {
        const std::uint64_t s = GroupStart(g);
        // Block bitmap: everything below the end of the used area is taken.
        BuildGroupBlockBitmap(g, block.data());
        for (std::uint64_t j = 0; j < blocksPerGroup && s + j < endOfUsedArea; ++j)
            block.data()[j / 8] |= static_cast<std::uint8_t>(1u << (j % 8));
        WriteSectors(std::uint64_t{BlockBitmapOf(g)} * blockSize, blockSize, block.data());

        // Inode bitmap: the used inodes, and the bits past the group's inodes.
        std::memset(block.data(), 0xFF, bytes);
        const std::uint64_t first = g * inodesPerGroup;
        // Clamps the used inodes to this group's share. With 11 used and 8 per group, k is 8, 3
        // and 0 for groups 0, 1 and 2; taking the maximum first keeps the unsigned subtraction
        // from wrapping.
        const std::uint64_t k = std::min<std::uint64_t>(std::max(first, usedInodeCount) - first, inodesPerGroup);
        for (std::uint64_t j = k; j < inodesPerGroup; ++j)
            block.data()[j / 8] &= static_cast<std::uint8_t>(~(1u << (j % 8)));
        WriteSectors(std::uint64_t{InodeBitmapOf(g)} * blockSize, blockSize, block.data());

        // Inode table.
        std::memset(buffer.data(), 0, kBatchBytes);
        bool placed = false;
        // Gives the place of an inode in the buffer if its table belongs to group g, otherwise
        // null. Each hit sets placed, which tells the code below that the buffer holds something
        // to write.
        const auto slot = [&](std::uint64_t number) -> std::uint8_t* {
            if (number == 0 || (number - 1) / inodesPerGroup != g) return nullptr;
            placed = true;
            return buffer.data() + ((number - 1) % inodesPerGroup) * kInodeSize;
        };
        // Three links: the root's own "." and "..", plus the ".." of lost+found.
        if (std::uint8_t* inode = slot(2)) PutDirectoryInode(inode, 0x41ED, 3, static_cast<std::uint32_t>(root), bytes, now);
        // journalInodeIndex counts from 0 while slot takes an inode number, hence the + 1.
        if (!journalBlockList.empty())
            if (std::uint8_t* inode = slot(static_cast<std::uint64_t>(journalInodeIndex) + 1)) BuildJournalInode(inode);
        if (std::uint8_t* inode = slot(lostFound)) {
            PutDirectoryInode(inode, 0x41C0, 2, static_cast<std::uint32_t>(root + 1), bytes, now);
            endOfUsedArea = std::max<std::uint64_t>(endOfUsedArea, InodeTableOf(g) + inodeTableBlocks);
        }
        // The rest of the table is zeroed by the medium's own call where it
        // has one: sending megabytes of zeros costs far more than the format.
        const std::uint64_t tableSectors = std::uint64_t{inodeTableBlocks} * blockSize;
        const std::uint64_t table = std::uint64_t{InodeTableOf(g)} * blockSize;
        std::uint64_t at = 0;
        // Only the first batch can hold inodes. It is written as it is, then the buffer is cleared
        // again because ZeroSectors gets it for the remainder of the table.
        if (placed) {
            at = std::min(bufferSectors, tableSectors);
            WriteSectors(table, at, buffer.data());
            std::memset(buffer.data(), 0, kBatchBytes);
        }
        ZeroSectors(table + at, tableSectors - at, buffer.data(), bufferSectors);

        if (g == 0) {
            // Two blocks in one write, since lost+found directly follows the root. Record lengths
            // must add up to a full block: 12 + 12 + 20 + (bytes - 44). The closing record with
            // inode 0 is an unused entry that covers the rest.
            AlignedBuffer dirs(2 * bytes, sectorSize);
            std::uint8_t* r = dirs.data();
            PutDirectoryEntry(r, 2, 12, ".", fileType);
            PutDirectoryEntry(r + 12, 2, 12, "..", fileType);
            PutDirectoryEntry(r + 24, static_cast<std::uint32_t>(lostFound), 20, "lost+found", fileType);
            PutDirectoryEntry(r + 44, 0, static_cast<std::uint32_t>(bytes - 44), "", 0);
            std::uint8_t* l = dirs.data() + bytes;
            PutDirectoryEntry(l, static_cast<std::uint32_t>(lostFound), 12, ".", fileType);
            PutDirectoryEntry(l + 12, 2, 12, "..", fileType);
            PutDirectoryEntry(l + 24, 0, static_cast<std::uint32_t>(bytes - 24), "", 0);
            WriteSectors(root * blockSize, 2 * blockSize, dirs.data());
        }
        ReportProgress();
    }
    WriteJournalAndSuperblocks();
}

// Needs a filled journalBlockList, ordered as the double indirect block if there is one, the
// indirect blocks, then the log's data blocks. WriteJournalAndSuperblocks relies on the same order
// and the same formulas for n and d, so change them together.
void Ext2fsProcessor::BuildJournalInode(std::uint8_t* inode) const {
    if (journalBlockList.empty()) Raise(e2msg::NoJournalList);
    const std::uint64_t bytes = BlockBytes();
    const std::uint64_t s = journalSize;
    // n is the number of indirect blocks for the data past the 12 direct pointers, rounded up; s
    // must be at least 13. With 256 pointers per block, s = 1024 gives n = 4 and d = 1; with 1024
    // pointers it gives n = 1 and d = 0.
    const std::uint64_t n = (s - 13) / pointersPerBlock + 1;
    const std::uint64_t d = (n - 1 + pointersPerBlock - 1) / pointersPerBlock;
    const std::uint32_t now = Get32(superblock + kSbLastCheck);
    std::memset(inode, 0, kInodeSize);
    Put16(inode + kInMode, 0x8180);
    Put32(inode + kInSize, static_cast<std::uint32_t>(s * bytes));
    Put32(inode + kInAccessTime, now);
    Put32(inode + kInChangeTime, now);
    Put32(inode + kInModifyTime, now);
    Put16(inode + kInLinks, 1);
    // Counts the indirect blocks too, unlike the size above, which covers the log's data only.
    Put32(inode + kInBlocks, static_cast<std::uint32_t>(journalBlocks * (bytes / 512)));
    for (unsigned i = 0; i < 12; ++i)
        Put32(inode + kInBlock + 4 * i, static_cast<std::uint32_t>(journalBlockList[d + n + i]));
    // This holds exactly when d is 1. The list then starts with the double indirect block, so the
    // first indirect block is entry 1 instead of 0.
    if (s > std::uint64_t{pointersPerBlock} + 12) {
        Put32(inode + kInBlock + 48, static_cast<std::uint32_t>(journalBlockList[1]));
        Put32(inode + kInBlock + 52, static_cast<std::uint32_t>(journalBlockList[0]));
    } else {
        Put32(inode + kInBlock + 48, static_cast<std::uint32_t>(journalBlockList[0]));
    }
}

void Ext2fsProcessor::WriteJournalAndSuperblocks() {
    const std::uint64_t bytes = BlockBytes();
    if (!journalBlockList.empty()) {
        const std::uint64_t s = journalSize;
        const std::uint64_t ppb = pointersPerBlock;
        const std::uint64_t n = (s - 13) / ppb + 1;
        const std::uint64_t d = (n - 1 + ppb - 1) / ppb;
        if (d > 1) Raise(e2msg::TooManyJournalIndirect);
        // The list must hold exactly the blocks the layout calls for, because the indexing below
        // has no other bounds check.
        if (n + s + d != journalBlocks || journalBlockList.size() != journalBlocks) Raise(e2msg::JournalSizeWrong);
        const std::vector<std::uint64_t>& list = journalBlockList;
        const std::uint64_t* data = list.data() + d + n;
        AlignedBuffer buffer(kBatchBytes, sectorSize);
        AlignedBuffer block(bytes, sectorSize);

        if (d == 1) {
            std::memset(block.data(), 0, bytes);
            // The inode points to the first indirect block, list[1], itself, so the double
            // indirect block lists only entries 2 to n.
            for (std::uint64_t i = 2; i <= n; ++i)
                Put32(block.data() + 4 * (i - 2), static_cast<std::uint32_t>(list[i]));
            WriteSectors(list[0] * blockSize, blockSize, block.data());
        }
        // Indirect block j maps ppb data blocks starting at 12 + j * ppb. The last one may be
        // partly filled, and its leftover pointers stay 0.
        for (std::uint64_t j = 0; j < n; ++j) {
            std::memset(block.data(), 0, bytes);
            for (std::uint64_t i = 0; i < ppb && 12 + j * ppb + i < s; ++i)
                Put32(block.data() + 4 * i, static_cast<std::uint32_t>(data[12 + j * ppb + i]));
            WriteSectors(list[d + j] * blockSize, blockSize, block.data());
            ReportProgress();
        }

        std::memset(block.data(), 0, bytes);
        // The journal superblock is big-endian, unlike the rest of the file system. The log starts
        // at block 1, right after this one, and the 0 at byte 28 marks it as empty, so a mount has
        // nothing to replay.
        std::uint8_t* j = block.data();
        PutBe32(j + 0, kJournalMagic);
        PutBe32(j + 4, 4);
        PutBe32(j + 8, 0);
        PutBe32(j + 12, static_cast<std::uint32_t>(bytes));
        PutBe32(j + 16, static_cast<std::uint32_t>(s));
        PutBe32(j + 20, 1);
        PutBe32(j + 24, 1);
        PutBe32(j + 28, 0);
        std::memcpy(j + 48, volumeId, 16);
        PutBe32(j + 64, 1);
        WriteSectors(data[0] * blockSize, blockSize, block.data());

        // The log's other blocks are zeroed a run of consecutive blocks at a
        // time, by the medium's own call where it has one.
        std::memset(buffer.data(), 0, kBatchBytes);
        // Starts at 1 to spare the journal superblock just written. Data blocks 300, 301, 302, 500
        // give two runs: 301 to 302, then 500.
        for (std::uint64_t i = 1; i < s;) {
            std::uint64_t run = 1;
            while (i + run < s && data[i + run] == data[i] + run) ++run;
            ZeroSectors(data[i] * blockSize, run * blockSize, buffer.data(), kBatchBytes / sectorSize);
            ReportProgress();
            i += run;
        }
        // The journal inode was built from this list during the group loop; after this point
        // BuildJournalInode would raise an error.
        journalBlockList.clear();
        journalBlockList.shrink_to_fit();
    }

    Put32(superblock + kSbFreeBlocks, static_cast<std::uint32_t>(freeBlocks));
    Put32(superblock + kSbFreeInodes, static_cast<std::uint32_t>(freeInodes));

    const std::uint64_t span = (descriptorBlocks + 1) * bytes;
    AlignedBuffer buffer(span, sectorSize);
    // With 1024-byte blocks, block 0 lies before group 0, so the loop below does not write it.
    if (bytes == 1024) WriteSectors(0, blockSize, buffer.data());
    // The primary superblock sits at byte 1024 of the volume: inside block 0 when blocks are
    // larger, at the start of block 1 when they are 1024 bytes.
    std::uint64_t at = bytes > 1024 ? 1024 : 0;
    std::memcpy(buffer.data() + at, superblock, sizeof superblock);
    std::memcpy(buffer.data() + bytes, groupDescriptors.data(), std::min<std::uint64_t>(groupDescriptors.size(), span - bytes));
    for (std::uint64_t g = 0; g < groupCount; ++g) {
        if (!GroupHasSuperblock(g)) continue;
        // Each copy carries its own group number, so the shared buffer is patched before every
        // write.
        Put16(buffer.data() + at + kSbGroupNumber, static_cast<std::uint32_t>(g));
        WriteSectors(GroupStart(g) * blockSize, (descriptorBlocks + 1) * blockSize, buffer.data());
        if (at != 0) {
            // Later copies start their block with the superblock.
            std::memmove(buffer.data(), buffer.data() + at, sizeof superblock);
            // Wipes what the move left of the old position, so later copies hold the superblock
            // only once.
            std::memset(buffer.data() + sizeof superblock, 0, at);
            at = 0;
        }
        ReportProgress();
    }
    CheckCopiedCount();
}

}  // namespace resizer
