// The check of an ext2/ext3 volume: descriptors, bitmaps, every inode with
// its block lists, directories, link counts and extended-attribute blocks.
#include <algorithm>
#include <bit>
#include <cstring>

#include "ext2_bytes.h"
#include "resizer/ext2/fs_ext2.h"

namespace resizer {

using namespace ext2fs;

// What a walk of one inode's blocks gathers.
struct Ext2fsProcessor::Walk {
    // Holes move the position too, so it can run ahead of allocatedEnd; the difference shows a
    // gap.
    std::uint64_t position = 0;      // next file block index
    std::uint64_t allocatedEnd = 0;  // position after the last data block
    // Compared with the inode's own count of 512-byte units once the walk is done.
    std::uint64_t total = 0;         // data, indirect and attribute blocks
    std::uint64_t dataBlocks = 0;
    std::uint64_t symlinkSize = 0;
    // Set when the caller supplied known figures; directory contents and link text are then not
    // read.
    bool known = false;
    int kind = 0;  // 1 regular file, 2 directory, 7 symbolic link, 0 other
};

namespace {
constexpr int kKindFile = 1;
constexpr int kKindDirectory = 2;
constexpr int kKindSymlink = 7;
}  // namespace

// One buffer per level lets the recursion read a pointer block while the caller still goes through
// the pointers of the level above. Level 0 is shared scratch space for bitmaps, directory blocks
// and link text, so its contents last until the next use. The buffer is allocated anew when the
// block size differs.
std::uint8_t* Ext2fsProcessor::LevelBuffer(int level) {
    AlignedBuffer& b = levelBuffers_[level];
    if (b.size() != BlockBytes()) b.Allocate(BlockBytes(), sectorSize);
    return b.data();
}

// Marks the fixed structures, then in quick mode reads the journal inode and stops. Full mode
// loads the inode bitmaps, checks the inodes and, without known figures, compares the link counts
// and the block bitmaps with what the walk found. With known figures the free counts and the end
// of the used area are taken over, and the walk still fills the block maps. blockSize counts
// sectors, while BlockBytes gives bytes.
void Ext2fsProcessor::ReadControlStructures(bool lenient, bool, const PartitionParameters* known) {
    if (Get32(superblock + kSbIncompat) & kIncompatRecover) Raise(msg::UnfinishedJournal);
    ReadGroupDescriptors();
    const std::uint64_t bytes = BlockBytes();

    blockBitmapA.Resize(blockCount);
    // Blocks before the first data block belong to no group, so they are marked as used here.
    blockBitmapA.SetRange(0, firstDataBlock, true);
    for (std::uint64_t g = 0; g < groupCount; ++g) {
        const std::uint64_t s = GroupStart(g);
        const std::uint64_t e = std::min<std::uint64_t>(s + blocksPerGroup, blockCount);
        if (GroupHasSuperblock(g)) {
            if (descriptorBlocks >= e - s) Raise(msg::GroupDescriptorCorrupted);
            // The extra block is the superblock itself, which lies before the descriptors.
            blockBitmapA.SetRange(s, s + descriptorBlocks + 1, true);
        }
        for (std::uint64_t b : {std::uint64_t{BlockBitmapOf(g)}, std::uint64_t{InodeBitmapOf(g)}}) {
            // Structures are marked as they are accepted, so a bitmap that falls on the
            // descriptors or on the other bitmap is found as already taken.
            if (b < s || b >= e || blockBitmapA.Get(b)) Raise(msg::GroupDescriptorCorrupted);
            blockBitmapA.Set(b);
        }
        const std::uint64_t t = InodeTableOf(g);
        if (t < s || t + inodeTableBlocks >= e || blockBitmapA.CountSet(t, t + inodeTableBlocks) != 0)
            Raise(msg::GroupDescriptorCorrupted);
        blockBitmapA.SetRange(t, t + inodeTableBlocks, true);
    }

    if (lenient) {
        // Quick mode: only the journal's size.
        if (journalInodeIndex >= 0 && static_cast<std::uint64_t>(journalInodeIndex) < inodesCount) {
            const std::uint64_t a = static_cast<std::uint64_t>(journalInodeIndex);
            const std::uint64_t group = a / inodesPerGroup;
            const std::uint64_t index = a % inodesPerGroup;
            const std::uint64_t block = InodeTableOf(group) + index / inodesPerBlock;
            std::uint8_t* buffer = LevelBuffer(0);
            ReadSectors(block * blockSize, blockSize, buffer);
            const std::uint8_t* inode = buffer + (index % inodesPerBlock) * kInodeSize;
            if ((Get16(inode + kInMode) & kTypeMask) != kTypeFile || Get16(inode + kInLinks) == 0)
                Raise(msg::InodeCorrupted);
            // Rounds up: 5000 bytes in 1024-byte blocks make 5.
            journalSize = (Get32(inode + kInSize) + bytes - 1) / bytes;
            journalBlocks = Get32(inode + kInBlocks) / (bytes / 512);
        }
        return;
    }

    // Full mode.
    usedDataBlocks = 0;
    fileCount = directoryCount = 0;
    dataBytes = 0;
    badBlocks = 0;
    extraHardLinks = symbolicLinks = blockDevices = characterDevices = sockets = fifos = 0;
    largeFileSeen = false;
    usedInodes.Resize(inodesCount);
    {
        std::uint8_t* buffer = LevelBuffer(0);
        for (std::uint64_t g = 0; g < groupCount; ++g) {
            ReadSectors(std::uint64_t{InodeBitmapOf(g)} * blockSize, blockSize, buffer);
            const std::uint64_t base = g * inodesPerGroup;
            std::uint64_t j = 0;
            // Whole words can be copied just when the group starts on a word boundary; the loop
            // below then handles the leftover inodes, or the whole group when it does not.
            if (base % 32 == 0) {
                // The on-disk bits in the map's own word order.
                std::uint32_t* words = usedInodes.Words() + base / 32;
                for (; j + 32 <= inodesPerGroup; j += 32) words[j / 32] = Get32(buffer + j / 8);
            }
            for (; j < inodesPerGroup; ++j)
                if ((buffer[j / 8] >> (j % 8)) & 1) usedInodes.Set(base + j);
        }
    }
    BlockBitmap2.Resize(blockCount);
    reservedInodeBuffer.Allocate(std::uint64_t{reservedInodeBlocks} * bytes, sectorSize);

    if (known != nullptr) {
        freeInodes = known->fsWordB;
        freeBlocks = known->freeBlocks;
        endOfUsedArea = known->fsWordsC[7] / blockSize;
        fsFlags = known->fsFlags;
    } else {
        // The rank of an inode among the used ones is its slot in linkCounts, so free inodes take
        // no room.
        inodeRank.Build(usedInodes);
        const std::uint64_t used = usedInodes.CountSet(0, inodesCount);
        freeInodes = inodesCount - used;
        linkCounts.Resize(used, kAllLinksFound);
        endOfUsedArea = 0;
        fsFlags = 0;
    }
    if (features & kExt2ExtAttr) extAttrBitmap.Resize(blockCount);

    // Inode tables in global block order, read in batches.
    {
        // Gives 15 blocks of 4096 bytes or 60 of 1024.
        const std::uint64_t batch = kBatchBytes / bytes;
        AlignedBuffer buffer(batch * bytes, sectorSize);
        std::vector<std::uint64_t> blocks(batch), indices(batch);
        const std::uint64_t totalBlocks = groupCount * inodeTableBlocks;
        std::uint64_t k = 0;
        while (k < totalBlocks) {
            std::uint64_t n = 0;
            while (n < batch && k < totalBlocks) {
                // With known figures, table blocks without a used inode are passed over; those of
                // the reserved inodes are read regardless, since their contents are copied below.
                if (known != nullptr && k >= reservedInodeBlocks) {
                    const std::int64_t next = usedInodes.Find(k * inodesPerBlock, 0, inodesCount);
                    if (next < 0) {
                        k = totalBlocks;
                        break;
                    }
                    k = std::max<std::uint64_t>(k, static_cast<std::uint64_t>(next) / inodesPerBlock);
                }
                // k numbers the table blocks of the groups as one sequence: with 100 per group,
                // 250 is block 50 of group 2.
                blocks[n] = InodeTableOf(k / inodeTableBlocks) + k % inodeTableBlocks;
                indices[n] = k;
                ++n;
                ++k;
            }
            if (n == 0) break;
            ReadBlockList(blocks.data(), n, buffer.data());
            for (std::uint64_t i = 0; i < n; ++i) {
                const std::uint8_t* block = buffer.data() + i * bytes;
                const std::uint64_t firstInode = indices[i] * inodesPerBlock;
                if (firstInode < reservedInodes) std::memcpy(reservedInodeBuffer.data() + indices[i] * bytes, block, bytes);
                for (std::uint64_t j = 0; j < inodesPerBlock; ++j)
                    CheckInode(firstInode + j, block + j * kInodeSize, known != nullptr);
            }
        }
    }

    // Extended-attribute blocks.
    if ((features & kExt2ExtAttr) && known == nullptr) {
        std::uint8_t* buffer = LevelBuffer(0);
        Bitmap marked;
        // Inodes may share an attribute block; the bitmap brings up each block once.
        for (std::int64_t b = extAttrBitmap.Find(0, 0, blockCount); b >= 0;
             b = extAttrBitmap.Find(static_cast<std::uint64_t>(b) + 1, 0, blockCount)) {
            ReadSectors(static_cast<std::uint64_t>(b) * blockSize, blockSize, buffer);
            if (Get32(buffer) != kExtAttrMagic || Get32(buffer + 8) != 1) Raise(msg::AttributeListCorrupted);
            marked.Resize(bytes);
            marked.MarkRange(0, 32);
            for (std::uint64_t at = 32;;) {
                marked.MarkRange(at, 4);
                // A zero word ends the list. Its four bytes are marked before the test, which is
                // why the entry's own range below starts four bytes later.
                if (Get32(buffer + at) == 0) break;
                const std::uint8_t* e = buffer + at;
                if (at > bytes - 16 || e[1] == 0 || Get32(e + 4) != 0) Raise(msg::AttributeListCorrupted);
                // Sixteen bytes of header plus the name, rounded up to a multiple of four: a name
                // of 5 gives 24.
                const std::uint64_t length = (std::uint64_t{e[0]} + 19) & ~std::uint64_t{3};
                marked.MarkRange(at + 4, length - 4);
                const std::uint32_t valueSize = Get32(e + 8);
                if (valueSize != 0) marked.MarkRange(Get16(e + 2), valueSize);
                at += length;
            }
        }
    }
    extAttrBitmap.Resize(0);
    if (known != nullptr) return;

    // Every link of every inode must have been found.
    {
        const std::uint64_t used = linkCounts.Count();
        // Index 1 is the root directory, inode 2, and it needs a complete count. The other
        // reserved inodes are left out, because no directory entry has to name them.
        if (inodeRank.CountSet(0, 2) < 2 || linkCounts.Get(inodeRank.CountSet(0, 1)) != kAllLinksFound)
            Raise(msg::InconsistentLinkCount);
        for (std::uint64_t c = inodeRank.CountSet(0, reservedInodes); c < used; ++c)
            if (linkCounts.Get(c) != kAllLinksFound) Raise(msg::InconsistentLinkCount);
        linkCounts.Resize(0, 0);
    }

    // End of the area a smaller file system must keep.
    {
        const std::uint64_t used = usedInodes.CountSet(0, inodesCount);
        std::uint64_t highest = reservedInodes - 1;
        if (used > 0) highest = std::max<std::uint64_t>(highest, static_cast<std::uint64_t>(inodeRank.FindSet(0, used - 1)));
        const std::uint64_t k = highest / inodesPerBlock;
        std::uint64_t end = endOfUsedArea;
        // The last group needed either for the highest used block or for the inode table block k.
        const std::uint64_t g = std::min<std::uint64_t>(
            groupCount - 1,
            std::max<std::uint64_t>((end > firstDataBlock ? end - firstDataBlock : 0) / blocksPerGroup,
                                    k / inodeTableBlocks));
        end = std::max<std::uint64_t>({end, BlockBitmapOf(g), InodeBitmapOf(g)}) + 1;
        // A later group keeps its whole inode table, while group 0 needs it just up to block k.
        if (g > 0)
            end = std::max<std::uint64_t>(end, std::uint64_t{InodeTableOf(g)} + inodeTableBlocks);
        else
            end = std::max<std::uint64_t>(
                {end, std::uint64_t{InodeTableOf(0)} + k + 1, firstDataBlock + std::uint64_t{inodesPerBlock} * (k + 1)});
        endOfUsedArea = end;
        inodeRank = RankIndex();
    }

    // Free blocks, and the on-disk block bitmaps against what was found.
    freeBlocks = 0;
    {
        std::uint8_t* buffer = LevelBuffer(0);
        for (std::uint64_t g = 0; g < groupCount; ++g) {
            ReadSectors(std::uint64_t{BlockBitmapOf(g)} * blockSize, blockSize, buffer);
            const std::uint64_t s = GroupStart(g);
            // 64 blocks at a time; blocks past the last count as in use.
            for (std::uint64_t j = 0; j < blocksPerGroup; j += 64) {
                const std::uint64_t n = std::min<std::uint64_t>(64, blocksPerGroup - j);
                const std::uint64_t mask = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
                std::uint64_t onDisk = 0;
                for (std::uint64_t b = 0; b < (n + 7) / 8; ++b) onDisk |= std::uint64_t{buffer[j / 8 + b]} << (8 * b);
                onDisk &= mask;
                const std::uint64_t i = s + j;
                const std::uint64_t inside = i >= blockCount ? 0 : blockCount - i >= 64 ? ~std::uint64_t{0}
                                                                                       : (std::uint64_t{1} << (blockCount - i)) - 1;
                const auto at = static_cast<std::int64_t>(i);
                // Blocks past the end of the volume count as used, so their bits must be set on
                // disk as well. A used block that the disk calls free is an error; a free block
                // that the disk calls used just sets a flag.
                const std::uint64_t used = ((blockBitmapA.Bits64(at) | BlockBitmap2.Bits64(at)) | ~inside) & mask;
                const std::uint64_t free = ~used & mask;
                if (used & ~onDisk) Raise(msg::BlockBitmapCorrupted);
                freeBlocks += static_cast<std::uint64_t>(std::popcount(free));
                if (free & onDisk) fsFlags |= kExt2StrayBitmapBits;
            }
        }
    }
}

// Checks the bitmap bit and the link count first, then walks the blocks and compares their total
// with the inode's own. a counts from zero, so the root, inode 2, is a = 1.
void Ext2fsProcessor::CheckInode(std::uint64_t a, const std::uint8_t* inode, bool known) {
    if (a >= inodesCount) Raise(e2msg::InvalidInodeNumber);
    const std::uint32_t links = Get16(inode + kInLinks);
    if (links > kAllLinksFound) Raise(msg::InodeCorrupted);
    const std::uint16_t mode = Get16(inode + kInMode);
    const std::uint16_t type = mode & kTypeMask;
    const bool reserved = a < reservedInodes;
    if (links != 0 || reserved) {
        if (!usedInodes.Get(a)) Raise(msg::InodeBitmapCorrupted);
    } else {
        if (usedInodes.Get(a)) Raise(msg::InodeBitmapCorrupted);
        // An unlinked inode passes as free if it has a deletion time or no mode.
        if (Get32(inode + kInDeleteTime) != 0 || mode == 0) return;
        Raise(msg::InodeCorrupted);
    }

    if (!known) {
        const std::uint64_t c = inodeRank.CountSet(0, a);
        const std::uint64_t e = linkCounts.Get(c);
        if (links < e) Raise(msg::InconsistentLinkCount);
        // Until an inode is read its slot holds the links found so far; afterwards it holds 32000
        // less those still missing. With 3 links and 1 found, the slot becomes 31998, and two more
        // directory entries bring it to 32000. This lets a directory come before or after the
        // inodes it names.
        linkCounts.Set(c, e - links + kAllLinksFound);
    }

    const std::uint64_t bytes = BlockBytes();
    const std::uint64_t unitsPerBlock = bytes / 512;
    const std::uint32_t blocks512 = Get32(inode + kInBlocks);
    const bool isJournal = static_cast<std::int64_t>(a) == journalInodeIndex;
    Walk walk;
    walk.known = known;

    if (a == 1) {
        if (type != kTypeDir || links == 0) Raise(msg::InodeCorrupted);
    } else if (isJournal) {
        if (type != kTypeFile || links == 0) Raise(msg::InodeCorrupted);
        if (reserved && Get32(inode + kInExtAttr) != 0) Raise(msg::InodeCorrupted);
    } else if (reserved) {
        if ((a == 4 || mode == 0) && blocks512 == 0) return;
        if (a == 7 && blocks512 != 0) Raise(msg::InodeCorrupted);
        if (!(a == 4 || mode == 0)) Raise(msg::InodeCorrupted);
        if (a == 0 && Get32(inode + kInExtAttr) != 0) Raise(msg::InodeCorrupted);
        CollectInodeBlocks(inode, walk);
        if (blocks512 != walk.total * unitsPerBlock) Raise(msg::InvalidBlockList);
        if (a == 0) {
            badBlocks = walk.dataBlocks;
            // The bad blocks are counted apart from the data. The next test demands that the inode
            // has no pointer blocks, as the total was matched above.
            usedDataBlocks -= walk.total;
            if (blocks512 != walk.dataBlocks * unitsPerBlock) Raise(msg::InvalidBlockList);
        }
        return;
    }

    if (Get32(inode + kInDeleteTime) != 0 || Get32(inode + kInFragAddr) != 0 || inode[kInFragBytes] != 0 ||
        inode[kInFragBytes + 1] != 0)
        Raise(msg::InodeCorrupted);

    const std::uint64_t size = Get32(inode + kInSize);
    const std::uint64_t sizeHigh = Get32(inode + kInSizeHigh);
    switch (type) {
    case kTypeBlock: ++blockDevices; return;
    case kTypeChar: ++characterDevices; return;
    case kTypeSocket: ++sockets; return;
    case kTypeFifo: ++fifos; return;
    case kTypeLink: {
        ++symbolicLinks;
        if (size == 0) fsFlags |= kExt2BadSymlink;
        // An attribute block alone leaves the link text in the inode.
        const std::uint32_t attrUnits = Get32(inode + kInExtAttr) != 0 ? unitsPerBlock : 0;
        // More units than the attribute block accounts for mean that the text lies in a block of
        // its own.
        if (blocks512 > attrUnits) {
            if (Get32(inode + kInBlock) == 0 || size >= bytes) fsFlags |= kExt2BadSymlink;
            walk.kind = kKindSymlink;
            walk.symlinkSize = size;
            CollectInodeBlocks(inode, walk);
            if (blocks512 != walk.total * unitsPerBlock) Raise(msg::InvalidBlockList);
            return;
        }
        if (attrUnits != 0) {
            // The 60 bytes hold text here, so they must not be taken for block numbers.
            CollectInodeBlocks(inode, walk, false);
            if (blocks512 != walk.total * unitsPerBlock) Raise(msg::InvalidBlockList);
        }
        if (!(fsFlags & kExt2BadSymlink)) {
            const std::uint8_t* text = inode + kInBlock;
            const void* zero = std::memchr(text, 0, 60);
            const std::uint64_t at = zero != nullptr ? static_cast<const std::uint8_t*>(zero) - text : 60;
            // The first zero has to sit right at size, at most 59: size 10 with a zero at 7 sets
            // the flag.
            if (size > 59 || at != size) fsFlags |= kExt2BadSymlink;
        }
        return;
    }
    case kTypeFile:
        if (!reserved) ++fileCount;
        extraHardLinks += links - 1;
        walk.kind = kKindFile;
        CollectInodeBlocks(inode, walk);
        if (blocks512 != walk.total * unitsPerBlock) Raise(msg::InvalidBlockList);
        if (sizeHigh != 0) largeFileSeen = true;
        if (isJournal) {
            journalSize = (size + bytes - 1) / bytes;
            journalBlocks = walk.total;
        } else {
            dataBytes += sizeHigh << 32 | size;
        }
        return;
    case kTypeDir:
        if (size == 0 || size % bytes != 0 || sizeHigh != 0) Raise(msg::InodeCorrupted);
        ++directoryCount;
        walk.kind = kKindDirectory;
        CollectInodeBlocks(inode, walk);
        if (blocks512 != walk.total * unitsPerBlock) Raise(msg::InvalidBlockList);
        // Together with the gap test in CollectBlockList this demands a directory without holes
        // whose size matches its blocks.
        if (size / bytes != walk.allocatedEnd) Raise(msg::InvalidFileSize);
        return;
    default: Raise(msg::InodeCorrupted);
    }
}

// Adds the attribute block, then the 12 direct pointers and the three indirect ones in file order,
// which the position count relies on. With pointers false, just the attribute block is taken.
void Ext2fsProcessor::CollectInodeBlocks(const std::uint8_t* inode, Walk& walk, bool pointers) {
    const std::uint64_t unitsPerBlock = BlockBytes() / 512;
    if (Get32(inode + kInBlocks) % unitsPerBlock != 0) Raise(msg::InodeCorrupted);
    for (unsigned i = 0; i < 15 && pointers; ++i)
        if (Get32(inode + kInBlock + 4 * i) >= blockCount) Raise(msg::InodeCorrupted);
    const std::uint64_t ea = Get32(inode + kInExtAttr);
    if (ea != 0) {
        if (!(features & kExt2ExtAttr)) Raise(msg::InodeCorrupted);
        if (ea >= blockCount) Raise(msg::InvalidBlockList);
        ++walk.total;
        // A shared attribute block counts towards the total of each inode that names it but is
        // added to the used blocks once; at first sight it must be free.
        if (!extAttrBitmap.Get(ea)) {
            if (InUse(ea)) Raise(msg::InvalidBlockList);
            ++usedDataBlocks;
            endOfUsedArea = std::max(endOfUsedArea, ea);
            blockBitmapA.Set(ea);
            extAttrBitmap.Set(ea);
        }
    }
    if (!pointers) return;
    CollectBlockList(0, inode + kInBlock, 12, walk);
    CollectBlockList(1, inode + kInBlock + 48, 1, walk);
    CollectBlockList(2, inode + kInBlock + 52, 1, walk);
    CollectBlockList(3, inode + kInBlock + 56, 1, walk);
}

void Ext2fsProcessor::CollectBlockList(int level, const std::uint8_t* pointers, std::uint64_t count, Walk& walk) {
    const std::uint64_t ppb = pointersPerBlock;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t p = Get32(pointers + 4 * i);
        if (p == 0) {
            // A missing pointer skips as many file blocks as it would cover: with 256 pointers per
            // block, 256 at level 1 and 65536 at level 2. Nothing follows the triple pointer, so
            // level 3 adds nothing.
            walk.position += level == 0 ? 1 : level == 1 ? ppb : level == 2 ? ppb * ppb : 0;
            continue;
        }
        if (p >= blockCount || InUse(p)) Raise(msg::InvalidBlockList);
        ++walk.total;
        ++usedDataBlocks;
        endOfUsedArea = std::max(endOfUsedArea, p);
        if (level > 0) {
            // Pointer blocks go into BlockBitmap2, data blocks into blockBitmapA and directory
            // blocks into both. WalkInodeBlocks tells them apart by this.
            BlockBitmap2.Set(p);
            std::uint8_t* buffer = LevelBuffer(level);
            ReadSectors(p * blockSize, blockSize, buffer);
            CollectBlockList(level - 1, buffer, ppb, walk);
            continue;
        }
        blockBitmapA.Set(p);
        ++walk.dataBlocks;
        if (walk.kind == kKindDirectory) {
            BlockBitmap2.Set(p);
            // An earlier hole has moved position past the last data block, and a directory may not
            // have one.
            if (walk.position != walk.allocatedEnd) Raise(msg::DirectoryCorrupted);
            if (!walk.known) {
                std::uint8_t* buffer = LevelBuffer(0);
                ReadSectors(p * blockSize, blockSize, buffer);
                ParseDirectoryBlock(buffer, walk.position == 0);
            }
        } else if (walk.kind == kKindSymlink && walk.position == 0 && !walk.known && !(fsFlags & kExt2BadSymlink)) {
            std::uint8_t* buffer = LevelBuffer(0);
            ReadSectors(p * blockSize, blockSize, buffer);
            // The text has to end at the size given in the inode; a wrong length or a missing zero
            // sets a flag and does not stop the check.
            const void* zero = std::memchr(buffer, 0, BlockBytes());
            if (zero == nullptr || static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(zero) - buffer) !=
                                       walk.symlinkSize)
                fsFlags |= kExt2BadSymlink;
        }
        ++walk.position;
        walk.allocatedEnd = walk.position;
    }
}

// Follows the chain of entries, which has to fill the block exactly, and counts a link for each
// inode named. The first two entries of a directory must be . and .. in this order.
void Ext2fsProcessor::ParseDirectoryBlock(const std::uint8_t* block, bool first) {
    std::uint64_t remaining = BlockBytes();
    std::uint64_t offset = 0;
    for (unsigned index = 0; remaining > 7; ++index) {
        const std::uint8_t* e = block + offset;
        const std::uint64_t inode = Get32(e);
        const std::uint64_t length = Get16(e + 4);
        const std::uint64_t nameLength = e[6];
        // The minimum of 8 bytes plus the name also keeps the loop moving, as a length of zero is
        // refused.
        if (length < nameLength + 8 || length > remaining || length % 4 != 0) Raise(msg::DirectoryCorrupted);
        if (inode > inodesCount) Raise(msg::DirectoryCorrupted);
        if (inode != 0 && (nameLength == 0 || !usedInodes.Get(inode - 1))) Raise(msg::DirectoryCorrupted);
        const std::uint8_t* name = e + 8;
        for (std::uint64_t i = 0; i < nameLength; ++i)
            if (name[i] == '/' || name[i] == 0) Raise(msg::DirectoryCorrupted);
        if (first && index == 0 && !(nameLength == 1 && name[0] == '.')) Raise(msg::DirectoryCorrupted);
        if (first && index == 1 && !(nameLength == 2 && name[0] == '.' && name[1] == '.'))
            Raise(msg::DirectoryCorrupted);
        if (inode != 0) {
            const std::uint64_t c = inodeRank.CountSet(0, inode - 1);
            const std::uint64_t found = linkCounts.Get(c);
            // A full slot means that the inode has been read and its links are found, so this
            // entry is one too many.
            if (found == kAllLinksFound) Raise(msg::InconsistentLinkCount);
            linkCounts.Set(c, found + 1);
        }
        if (length == remaining) return;
        remaining -= length;
        offset += length;
    }
    // Reached when fewer than 8 bytes are left over, such as 4, which no entry can fill.
    Raise(msg::DirectoryCorrupted);
}

// Walks an inode again and compares the result with expected and with the count on disk. Mode 0
// counts data and pointer blocks, the other modes data blocks; modes other than 2 clear the marks
// on the way, mode 2 sets them for the data blocks.
void Ext2fsProcessor::VerifyInodeBlockCount(std::uint64_t a, std::uint64_t expected, int mode) {
    const std::uint64_t group = a / inodesPerGroup;
    const std::uint64_t index = a % inodesPerGroup;
    const std::uint64_t block = InodeTableOf(group) + index / inodesPerBlock;
    AlignedBuffer buffer(BlockBytes(), sectorSize);
    ReadSectors(block * blockSize, blockSize, buffer.data());
    std::uint8_t inode[kInodeSize];
    std::memcpy(inode, buffer.data() + (index % inodesPerBlock) * kInodeSize, kInodeSize);
    const std::uint32_t blocks512 = Get32(inode + kInBlocks);
    std::uint64_t walked = 0;
    if (blocks512 != 0) {
        walked += WalkInodeBlocks(0, inode + kInBlock, 12, mode);
        walked += WalkInodeBlocks(1, inode + kInBlock + 48, 1, mode);
        walked += WalkInodeBlocks(2, inode + kInBlock + 52, 1, mode);
        walked += WalkInodeBlocks(3, inode + kInBlock + 56, 1, mode);
        if (mode == 0 && Get32(inode + kInExtAttr) != 0) {
            ++walked;
            // The caller's figure leaves the attribute block out, while the count on disk includes
            // it.
            ++expected;
        }
    }
    if (walked != expected || walked * (BlockBytes() / 512) != blocks512) Raise(e2msg::CountMismatch);
}

std::uint64_t Ext2fsProcessor::WalkInodeBlocks(int level, const std::uint8_t* pointers, std::uint64_t count, int mode) {
    std::uint64_t walked = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t p = Get32(pointers + 4 * i);
        if (p == 0) continue;
        if (p >= blockCount) Raise(e2msg::InvalidBlock1);
        if (level > 0) {
            if (blockBitmapA.Get(p)) Raise(e2msg::InvalidBlock4);
            if (mode != 2) {
                if (!BlockBitmap2.Get(p)) Raise(e2msg::InvalidBlock5);
                // Clearing the mark makes a second visit to the same block fail.
                BlockBitmap2.Clear(p);
                if (mode == 0) ++walked;
            }
            std::uint8_t* buffer = LevelBuffer(level);
            ReadSectors(p * blockSize, blockSize, buffer);
            walked += WalkInodeBlocks(level - 1, buffer, pointersPerBlock, mode);
            continue;
        }
        if (mode != 2) {
            if (!blockBitmapA.Get(p) || BlockBitmap2.Get(p)) Raise(e2msg::InvalidBlock2);
            blockBitmapA.Clear(p);
        } else {
            // Here the mark must still be missing, so a block listed twice fails too.
            if (blockBitmapA.Get(p)) Raise(e2msg::InvalidBlock3);
            blockBitmapA.Set(p);
        }
        ++walked;
    }
    return walked;
}

}  // namespace resizer
