// Layout of a new ext2/ext3 file system: block size, groups, inode tables,
// journal size and the free counts; the superblock and bitmaps it implies.
#include <algorithm>
#include <cstring>
#include <limits>

#include "ext2_bytes.h"
#include "resizer/ext2/fs_ext2.h"

namespace resizer {

using namespace ext2fs;

// Turns a partition size and options, with or without a source volume, into a consistent set of
// geometry fields, then writes them out as on-disk structures. CalculateParameters fixes the block
// size, the used counts and a first group count, then calls DoCalculateParameters, which fits the
// inode tables and may lower the group and block counts. Results pass through member fields, so
// BuildSuperblock and BuildGroupBlockBitmap need a completed calculation.
// JournalBlocksWithIndirect adds the pointer blocks to a journal length and needs pointersPerBlock
// set beforehand.
std::uint64_t Ext2fsProcessor::JournalBlocksWithIndirect(std::uint64_t a) const {
    if (a < 13) return a;
    const std::uint64_t ppb = pointersPerBlock;
    // Twelve blocks hang directly off the inode and the next pointersPerBlock off one indirect
    // block, so c stays zero until both are used up. With 256 pointers, 1024 blocks give c = 1011
    // / 256 = 3.
    const std::uint64_t c = (a - 13) / ppb;
    if (c == 0) return a + 1;
    const std::uint64_t d = (c - 1) / ppb;
    // The 2 stands for the single indirect block and the root of the double indirect tree, c for
    // that tree's second level: 1024 + 3 + 2 = 1029.
    if (d == 0) return a + c + 2;
    // With triple indirection, d counts the middle-level blocks and the third extra block is the
    // triple root.
    if ((d - 1) / ppb == 0) return a + c + d + 3;
    Raise(e2msg::TooManyIndirect);
}

void Ext2fsProcessor::CalculateParameters(const PartitionOptions* options, FSProcessor* sourceBase) {
    static const PartitionOptions kNone{};
    const PartitionOptions& opts = options != nullptr ? *options : kNone;
    Ext2fsProcessor* source = nullptr;
    if (sourceBase != nullptr) {
        if (sourceBase->GetType() != kFsExt2 && sourceBase->GetType() != kFsExt3) Raise(msg::ResizeImpossible);
        source = static_cast<Ext2fsProcessor*>(sourceBase);
    }
    const MessageRecord* impossible = source != nullptr ? msg::ResizeImpossible : msg::FormatImpossible;
    const bool sourceExt3 = source != nullptr && source->IsExt3();

    // Features: sparse superblocks, file types and large files may switch.
    std::uint32_t set = kExt2SparseSuper | kExt2FileType;
    std::uint32_t guard = 0;
    if (source != nullptr) {
        set = source->features;
        if ((set & kExt2LargeFile) && source->largeFileSeen) guard = kExt2LargeFile;
    }
    // A bit is set where the mask allows a change and the wanted value differs from the current
    // one, so the XOR below flips exactly those features.
    const std::uint32_t change = (set ^ opts.featureValue) & opts.featureMask;
    // The guard holds the large-file bit only if that feature is on and a large file was seen, so
    // a flip here could only switch it off under a file that needs it.
    if (change & 0xE & guard) Raise(impossible);
    features = set ^ (change & 0xE);
    if ((change & kExt2FileType) && source != nullptr) source->clearFileTypes = true;

    // Block size.
    std::uint64_t bytes = 0;
    if (source != nullptr) {
        const std::uint64_t sourceBytes = source->BlockBytes();
        if (sectorSize == 0 || sourceBytes % sectorSize != 0) Raise(msg::ResizeImpossible);
        // The option counts sectors, not bytes: a source with 4096-byte blocks on 512-byte sectors
        // accepts only 8, or 0 for no preference. A resize keeps the source's block size.
        if (opts.blockSize != 0 && opts.blockSize != sourceBytes / sectorSize) Raise(msg::ResizeImpossible);
        bytes = sourceBytes;
        fsFlags |= source->fsFlags & kExt2BadSymlink;
    } else if (opts.blockSize != 0) {
        bytes = std::uint64_t{opts.blockSize} * sectorSize;
        if (bytes != 1024 && bytes != 2048 && bytes != 4096) Raise(msg::FormatImpossible);
    } else if (!opts.minimalSize && size * sectorSize >= 0x20000000) {
        bytes = 4096;
    } else {
        // Picks the smallest block size from 1024 up that holds a whole sector. Sectors above 4096
        // bytes leave the loop at 4096 and fail the divisibility check below.
        for (bytes = 1024; bytes < sectorSize && bytes < 4096;) bytes *= 2;
    }
    if (sectorSize == 0 || bytes % sectorSize != 0) Raise(msg::ResizeImpossible);
    blockSize = static_cast<std::uint32_t>(bytes / sectorSize);
    inodesPerBlock = static_cast<std::uint32_t>(bytes / kInodeSize);
    inodesPerGroupRequested = opts.bytesPerInode != 0;

    std::uint64_t usedInodes = 0;
    std::uint32_t defaultBytesPerInode = 0;
    if (source != nullptr) {
        if (disk == nullptr) {
            // Calculation only: the size is an upper bound.
            if (size < blockSize) Raise(msg::FormatImpossible);
            // Reserves the largest alignment shift, blockSize - 1 sectors, because the real start
            // is unknown here. With 8 sectors per block, 1000 becomes 993 and yields 124 blocks;
            // the same 7 sectors are added back to the final size.
            size = size - blockSize + 1;
        } else if (disk == source->disk && start < source->start + source->size && source->start < start + size) {
            if (source->badBlocks != 0) Raise(msg::BadBlocksPreventResize);
            // Source and target overlap on one disk, so their block boundaries must coincide for
            // blocks to stay in place. With blockSize 8, a source start of 63 and a start of 100
            // give (7 + 8 - 4) % 8 = 3, moving the start to 103.
            const std::uint64_t shift = (source->start % blockSize + blockSize - start % blockSize) % blockSize;
            if (shift != 0) {
                if (opts.exactStart || placedSize <= shift) Raise(msg::ResizeImpossible);
                start += shift;
                placedSize -= shift;
                size -= shift;
            }
        }
        usedDataBlocks = source->usedDataBlocks;
        reservedInodes = source->reservedInodes;
        reservedInodeBlocks = source->reservedInodeBlocks;
        usedInodes = source->inodesCount - source->freeInodes;
        extraHardLinks = source->extraHardLinks;
        symbolicLinks = source->symbolicLinks;
        blockDevices = source->blockDevices;
        characterDevices = source->characterDevices;
        sockets = source->sockets;
        fifos = source->fifos;
        fileCount = source->fileCount;
        dataBytes = source->dataBytes;
        directoryCount = source->directoryCount;
        std::memcpy(label, source->label, sizeof label);
        if (!opts.newVolumeId) std::memcpy(volumeId, source->volumeId, sizeof volumeId);
        // Inverts the table formula in DoCalculateParameters so that the target keeps the source's
        // inode density: 8192 blocks per group with 256 table blocks give 4096 bytes per inode.
        if (source->inodeTableBlocks != 0)
            defaultBytesPerInode = source->blocksPerGroup * 128 / source->inodeTableBlocks;
        if (sourceExt3) {
            if (IsExt3()) {
                journalInodeIndex = source->journalInodeIndex;
                journalSize = source->journalSize;
                journalBlocks = source->journalBlocks;
            } else {
                // An ext2 target drops the source's journal, so its blocks no longer count as data
                // to place. The min keeps the unsigned subtraction from wrapping.
                usedDataBlocks -= std::min(usedDataBlocks, source->journalBlocks);
            }
        }
    } else {
        usedDataBlocks = 2;
        reservedInodes = 10;
        reservedInodeBlocks = 9 / inodesPerBlock + 1;
        usedInodes = 11;
        directoryCount = 2;
    }

    // Has to come before the journal calculation, which divides by this value.
    pointersPerBlock = static_cast<std::uint32_t>(bytes / 4);
    const bool newJournal = IsExt3() && !sourceExt3;
    if (newJournal) {
        journalInodeIndex = 7;
        journalSize = 1024;
        journalBlocks = JournalBlocksWithIndirect(1024);
        usedDataBlocks += journalBlocks;
        if (source != nullptr) source->journalBlocksToCreate = true;
    }

    if (usedInodes == 0) Raise(impossible);
    // Rounds up, which is why zero used inodes is rejected first: the subtraction would wrap.
    inodeTableBlocksNeeded = (usedInodes - 1) / inodesPerBlock + 1;
    std::uint64_t blocks = size / blockSize;
    // The superblock sits at byte 1024, which is block 1 with 1024-byte blocks but lies inside
    // block 0 with larger ones.
    firstDataBlock = bytes == 1024 ? 1 : 0;
    if (blocks <= firstDataBlock) Raise(msg::FormatImpossible);
    // The blocks count is a 32-bit field.
    if (blocks > std::numeric_limits<std::uint32_t>::max()) Raise(impossible);
    blockCount = blocks;
    // A block bitmap fills one block with one bit per block, so 1024-byte blocks allow 8192 blocks
    // per group.
    blocksPerGroup = static_cast<std::uint32_t>(8 * bytes);
    groupCount = (blocks - firstDataBlock - 1) / blocksPerGroup + 1;

    const std::uint32_t bytesPerInode = opts.bytesPerInode != 0 ? opts.bytesPerInode : defaultBytesPerInode;
    if (!DoCalculateParameters(&opts, bytesPerInode)) Raise(msg::ResizeImpossible);

    if (opts.minimalSize) {
        // Whole groups' worth of free space is dropped in one step; the loop below then tries one
        // group less at a time.
        const std::uint64_t n = freeBlocks / blocksPerGroup;
        if (n > 0) {
            groupCount -= n;
            blockCount = firstDataBlock + groupCount * blocksPerGroup;
            if (!DoCalculateParameters(&opts, bytesPerInode)) Raise(e2msg::NewGroupCountFailed);
        }
        while (groupCount > 1) {
            const std::uint64_t previousGroups = groupCount, previousBlocks = blockCount;
            groupCount -= 1;
            blockCount = firstDataBlock + groupCount * blocksPerGroup;
            if (!DoCalculateParameters(&opts, bytesPerInode)) {
                groupCount = previousGroups;
                blockCount = previousBlocks;
                // A failed attempt restores the counts but leaves inodeTableBlocks and
                // descriptorBlocks from its last try, so the previous geometry is calculated again
                // rather than just put back.
                if (!DoCalculateParameters(&opts, bytesPerInode)) Raise(e2msg::RestoreFailed);
                break;
            }
        }
        // Whatever is still free is cut off the end, so the last group may become short.
        blockCount -= freeBlocks;
        freeBlocks = 0;
    } else if (newJournal && blockCount > 32767) {
        // Tries the largest journal first and halves until the extra blocks, pointer blocks
        // included, fit in the free space. With 1024-byte blocks, going from 1024 to 4096 costs
        // 4113 - 1029 = 3084 blocks.
        for (std::uint64_t t = blockCount < 262144 ? 4096 : 8192; t > journalSize; t /= 2) {
            const std::uint64_t u = JournalBlocksWithIndirect(t);
            const std::uint64_t d = u - journalBlocks;
            if (d <= freeBlocks) {
                usedDataBlocks += d;
                freeBlocks -= d;
                journalSize = t;
                journalBlocks = u;
                break;
            }
        }
    }

    inodesPerGroup = inodeTableBlocks * inodesPerBlock;
    // Multiplied in 64 bits so that the range check below sees the true product and not a wrapped
    // one.
    inodesCount = std::uint64_t{inodesPerGroup} * groupCount;
    size = blockCount * blockSize;
    if (source != nullptr && disk == nullptr) size += blockSize - 1;
    if (size > placedSize || inodesCount < usedInodes || inodesCount > std::numeric_limits<std::uint32_t>::max())
        Raise(e2msg::BadCalculation);
    freeInodes = inodesCount - usedInodes;
    // One group spans the file system; checkers read whole bytes of bitmap,
    // so the count is a multiple of 8 and the bits past the end stay set.
    if (groupCount == 1)
        blocksPerGroup = static_cast<std::uint32_t>(
            (std::max<std::uint64_t>(blockCount - firstDataBlock, inodesPerGroup) + 7) / 8 * 8);

    if (opts.setLabel) {
        std::memset(label, 0, sizeof label);
        std::memcpy(label, opts.label, 16);
    }
}

// Searches for an inode table size that leaves room for the metadata and the used data blocks,
// shrinking the table by k blocks per group on each retry. On failure only groupCount and
// blockCount are restored.
bool Ext2fsProcessor::DoCalculateParameters(const PartitionOptions* opts, std::uint32_t bytesPerInode) {
    const std::uint64_t bytes = BlockBytes();
    const std::uint64_t entryGroups = groupCount, entryBlocks = blockCount;
    std::uint64_t k = 0;
    for (;;) {
        std::uint64_t itb = 0;
        if (!opts->minimalSize) {
            const std::uint64_t ratio = bytesPerInode != 0 ? std::max<std::uint64_t>(bytesPerInode, bytes)
                                        : (bytes == 4096 || blockCount <= 0x300000 / bytes) ? 8192
                                                                                            : 4096;
            const std::uint64_t span = groupCount == 1 ? blockCount - firstDataBlock : blocksPerGroup;
            // One inode takes 128 bytes of table, so 8192 blocks at 4096 bytes per inode need 256
            // table blocks per group.
            itb = span * 128 / ratio;
        }
        // The fewest table blocks per group that still hold the used inodes, rounded up; k may
        // never push the table below it.
        const std::uint64_t m = (inodeTableBlocksNeeded - 1) / groupCount + 1;
        itb = std::max(itb, m);
        // An inode bitmap is one block.
        const bool tooManyInodes = m * inodesPerBlock > 8 * bytes;
        if (tooManyInodes || k > itb - m) {
            groupCount = entryGroups;
            blockCount = entryBlocks;
            return false;
        }
        itb -= k;
        itb = std::min<std::uint64_t>(itb, 8 * bytes / inodesPerBlock);
        inodeTableBlocks = static_cast<std::uint32_t>(itb);
        descriptorBlocks = (groupCount - 1) / (bytes / kGdSize) + 1;

        // The last group needs room for its metadata and one data block.
        std::uint64_t e = firstDataBlock + (groupCount - 1) * blocksPerGroup + itb + 2;
        if (GroupHasSuperblock(groupCount - 1)) e += descriptorBlocks + 1;
        if (e >= blockCount) {
            // A short last group that cannot hold its own metadata is dropped and its blocks go
            // unused. A single or full last group is kept and the table shrinks instead.
            if (groupCount == 1 || (blockCount - firstDataBlock) % blocksPerGroup == 0) {
                k += 1;
            } else {
                groupCount -= 1;
                blockCount = firstDataBlock + groupCount * blocksPerGroup;
            }
            continue;
        }

        const std::uint64_t total = MetadataBlockCount() + usedDataBlocks;
        if (total <= blockCount) {
            freeBlocks = blockCount - total;
            return true;
        }
        // Starts again from the entry geometry, since a smaller table may let a dropped last group
        // fit after all.
        groupCount = entryGroups;
        blockCount = entryBlocks;
        // Together with the increment below this is the excess divided by the groups, rounded up:
        // 10 blocks too many over 4 groups add 2 + 1 = 3 to k.
        if (total > entryBlocks) k += (total - entryBlocks - 1) / entryGroups;
        k += 1;
    }
}

void Ext2fsProcessor::BuildSuperblock() {
    std::uint8_t* s = superblock;
    const std::uint64_t bytes = BlockBytes();
    Put16(s + kSbMagic, kMagic);
    Put32(s + kSbRevision, 1);
    std::uint32_t compat = 0, incompat = 0, roCompat = 0;
    if (features & kExt2SparseSuper) roCompat |= kRoCompatSparse;
    if (features & kExt2LargeFile) roCompat |= kRoCompatLargeFile;
    if (features & kExt2FileType) incompat |= kIncompatFileType;
    if (features & kExt2ExtAttr) compat |= kCompatExtAttr;
    Put32(s + kSbInodesCount, static_cast<std::uint32_t>(inodesCount));
    Put32(s + kSbBlocksCount, static_cast<std::uint32_t>(blockCount));
    Put32(s + kSbFirstDataBlock, firstDataBlock);
    // Stored as a shift of 1024, so 1024, 2048 and 4096 bytes become 0, 1 and 2.
    std::uint32_t log = 0;
    while ((1024u << log) < bytes) ++log;
    Put32(s + kSbLogBlockSize, log);
    Put32(s + kSbLogFragSize, log);
    Put32(s + kSbBlocksPerGroup, blocksPerGroup);
    Put32(s + kSbFragsPerGroup, blocksPerGroup);
    Put32(s + kSbInodesPerGroup, inodesPerGroup);
    Put32(s + kSbFirstInode, reservedInodes + 1);
    Put16(s + kSbInodeSize, kInodeSize);
    std::memcpy(s + kSbUuid, volumeId, 16);
    std::memcpy(s + kSbVolumeName, label, 16);
    const std::uint32_t now = CurrentTime();
    Put32(s + kSbMountTime, now);
    Put32(s + kSbWriteTime, now);
    Put32(s + kSbLastCheck, now);
    Put16(s + kSbState, 1);
    Put16(s + kSbMountCount, 0);

    groupDescriptors.assign(descriptorBlocks * bytes, 0);
    for (std::uint64_t g = 0; g < groupCount; ++g) {
        const std::uint64_t start = GroupStart(g);
        std::uint64_t b = start;
        if (GroupHasSuperblock(g)) b += descriptorBlocks + 1;
        std::uint8_t* d = groupDescriptors.data() + g * kGdSize;
        Put32(d + kGdBlockBitmap, static_cast<std::uint32_t>(b));
        Put32(d + kGdInodeBitmap, static_cast<std::uint32_t>(b + 1));
        Put32(d + kGdInodeTable, static_cast<std::uint32_t>(b + 2));
        const std::uint64_t end = std::min<std::uint64_t>(blockCount, start + blocksPerGroup);
        // Counts the group as if it held no file content: whatever follows the inode table is
        // free, up to the clamped end of a short last group.
        Put16(d + kGdFreeBlocks, static_cast<std::uint32_t>(end - (b + 2 + inodeTableBlocks)));
        Put16(d + kGdFreeInodes, inodesPerGroup);
        Put16(d + kGdUsedDirs, 0);
    }

    if (IsExt3()) {
        compat |= kCompatHasJournal;
        if (journalInodeIndex >= 0) {
            // The index counts from zero and inode numbers on disk from one, so index 7 is written
            // as 8.
            Put32(s + kSbJournalInode, static_cast<std::uint32_t>(journalInodeIndex + 1));
            Put32(s + kSbJournalDevice, 0);
        }
    }
    // The feature words are written last because the journal flag joins compat only just above.
    Put32(s + kSbCompat, compat);
    Put32(s + kSbIncompat, incompat);
    Put32(s + kSbRoCompat, roCompat);
}

void Ext2fsProcessor::BuildGroupBlockBitmap(std::uint64_t g, std::uint8_t* buffer) const {
    const std::uint64_t bytes = BlockBytes();
    // Starts with every bit set, so the superblock copy, the descriptors and the bits past the
    // group's end need no marking of their own.
    std::memset(buffer, 0xFF, bytes);
    const std::uint64_t s = GroupStart(g);
    const std::uint64_t first = GroupHasSuperblock(g) ? descriptorBlocks + 1 : 0;
    const std::uint64_t end = s < blockCount ? std::min<std::uint64_t>(blocksPerGroup, blockCount - s) : 0;
    // Bits [from, to) of the group set to value.
    const auto mark = [&](std::uint64_t from, std::uint64_t to, bool value) {
        for (; from < to && from % 8 != 0; ++from)
            buffer[from / 8] = static_cast<std::uint8_t>(value ? buffer[from / 8] | 1u << (from % 8)
                                                               : buffer[from / 8] & ~(1u << (from % 8)));
        // Whole bytes are filled at once after the first loop reaches a byte boundary. For [3, 30)
        // the loops set bits 3 to 7, then two bytes, then bits 24 to 29.
        if (to > from + 8) {
            const std::uint64_t whole = (to - from) / 8;
            std::memset(buffer + from / 8, value ? 0xFF : 0x00, whole);
            from += whole * 8;
        }
        for (; from < to; ++from)
            buffer[from / 8] = static_cast<std::uint8_t>(value ? buffer[from / 8] | 1u << (from % 8)
                                                               : buffer[from / 8] & ~(1u << (from % 8)));
    };
    if (first >= end) return;
    mark(first, end, false);
    // The bitmaps and the inode table stay marked where they fall in that range.
    const auto keep = [&](std::uint64_t block, std::uint64_t count) {
        // Block numbers are absolute, so the run is clipped to the cleared range before it is
        // turned into bit positions within the group.
        const std::uint64_t from = std::max(block, s + first), to = std::min(block + count, s + end);
        if (from < to) mark(from - s, to - s, true);
    };
    keep(BlockBitmapOf(g), 1);
    keep(InodeBitmapOf(g), 1);
    keep(InodeTableOf(g), inodeTableBlocks);
}

}  // namespace resizer
