// ext2/ext3 recognition, parameter exchange, label, superblock copies and
// the raw stream-out of the blocks in use.
#include <algorithm>
#include <cstring>

#include "ext2_bytes.h"
#include "resizer/ext2/fs_ext2.h"
#include "resizer/factory.h"

namespace resizer {

using namespace ext2fs;

namespace {

FSProcessor* CreateExt2() { return new Ext2fsProcessor(); }
FSProcessor* CreateExt3() { return new Ext3fsProcessor(); }

// Means the superblock is not a file system of this type. One that is recognised but cannot be
// handled raises ErrorInSuperblock instead, so the two must not be swapped.
[[noreturn]] void NotOurs() { throw InvalidFileSystem(); }

}  // namespace

void RegisterExt2fsProcessor() { RegisterProcessor(kFsExt2, CreateExt2); }
void RegisterExt3fsProcessor() { RegisterProcessor(kFsExt3, CreateExt3); }

// ---- geometry ----

bool Ext2fsProcessor::IsPowerOf(std::uint64_t number, std::uint64_t base) {
    while (number >= 2 && number % base == 0) number /= base;
    // Dividing out the base leaves 1 for a true power: 27 goes 9, 3, 1 and passes, while 45 stops
    // at 5 for base 3 and fails. 0 and 1 pass for any base.
    return number < 2;
}

// Without the sparse feature every group has a copy. SuperblockCopyCount must follow the same
// rule, or the metadata total no longer fits the layout.
bool Ext2fsProcessor::GroupHasSuperblock(std::uint64_t group) const {
    if (!(features & kExt2SparseSuper)) return true;
    return group <= 1 || IsPowerOf(group, 3) || IsPowerOf(group, 5) || IsPowerOf(group, 7);
}

// Groups 0 and 1 give the initial two. Powers of 3, 5 and 7 never coincide, so none is counted
// twice: 30 groups give 2, plus 3, 9, 27, plus 5, 25, plus 7, which is 8.
std::uint64_t Ext2fsProcessor::SuperblockCopyCount() const {
    if (!(features & kExt2SparseSuper) || groupCount <= 2) return groupCount;
    std::uint64_t copies = 2;
    for (std::uint64_t base : {3, 5, 7})
        for (std::uint64_t power = base; power < groupCount; power *= base) ++copies;
    return copies;
}

// A copy is one superblock block plus the descriptors; a group adds its two bitmaps and its inode
// table. firstDataBlock adds the block in front of group 0 when blocks are 1024 bytes.
std::uint64_t Ext2fsProcessor::MetadataBlockCount() const {
    return SuperblockCopyCount() * (descriptorBlocks + 1) + groupCount * (std::uint64_t{inodeTableBlocks} + 2) +
           firstDataBlock;
}

// Like the two accessors below, this needs the descriptors loaded by ReadGroupDescriptors and a
// group below groupCount; SetParameters leaves the array empty.
std::uint32_t Ext2fsProcessor::BlockBitmapOf(std::uint64_t group) const {
    return Get32(groupDescriptors.data() + group * kGdSize + kGdBlockBitmap);
}
std::uint32_t Ext2fsProcessor::InodeBitmapOf(std::uint64_t group) const {
    return Get32(groupDescriptors.data() + group * kGdSize + kGdInodeBitmap);
}
std::uint32_t Ext2fsProcessor::InodeTableOf(std::uint64_t group) const {
    return Get32(groupDescriptors.data() + group * kGdSize + kGdInodeTable);
}

// ---- superblock ----

void Ext2fsProcessor::ReadSuperblockImage() {
    // The superblock takes bytes 1024 to 2047. With 512-byte sectors that is sectors 2 and 3,
    // copied from offset 0 of the buffer; with 4096-byte sectors it is sector 0, copied from
    // offset 1024.
    const std::uint64_t first = 1024 / sectorSize;
    const std::uint64_t last = 2047 / sectorSize;
    if (placedSize < last + 1 || size < last + 1) NotOurs();
    AlignedBuffer buffer((last - first + 1) * sectorSize, sectorSize);
    ReadSectors(first, last - first + 1, buffer.data());
    std::memcpy(superblock, buffer.data() + (1024 - first * sectorSize), sizeof superblock);
}

void Ext2fsProcessor::WriteSuperblockImage() {
    const std::uint64_t first = 1024 / sectorSize;
    const std::uint64_t last = 2047 / sectorSize;
    AlignedBuffer buffer((last - first + 1) * sectorSize, sectorSize);
    // A sector larger than the superblock holds other bytes too.
    if (sectorSize > 1024) ReadSectors(first, last - first + 1, buffer.data());
    std::memcpy(buffer.data() + (1024 - first * sectorSize), superblock, sizeof superblock);
    WriteSectors(first, last - first + 1, buffer.data());
}

// The checks work on local values, so a rejection before the assignments leaves the geometry
// fields alone, though the superblock image is already replaced. The last check needs
// MetadataBlockCount, which reads the fields, and so has to come after they are set.
void Ext2fsProcessor::ReadSuperblock() {
    if (sectorSize == 0) NotOurs();
    ReadSuperblockImage();
    const std::uint8_t* s = superblock;
    if (Get16(s + kSbMagic) != kMagic) NotOurs();
    const std::uint32_t logBlock = Get32(s + kSbLogBlockSize);
    // Allows blocks of 1024, 2048 and 4096 bytes, and keeps the shift below in range.
    if (logBlock > 2) NotOurs();
    const std::uint32_t bytes = 1024u << logBlock;
    // Also turns away a sector larger than the block, so sectorsPerBlock is at least 1.
    if (bytes % sectorSize != 0) NotOurs();
    const std::uint32_t sectorsPerBlock = bytes / sectorSize;
    const std::uint32_t blocks = Get32(s + kSbBlocksCount);
    if (blocks == 0) NotOurs();
    const std::uint64_t fsSize = std::uint64_t{sectorsPerBlock} * blocks;

    const std::uint32_t compat = Get32(s + kSbCompat);
    const std::uint32_t incompat = Get32(s + kSbIncompat);
    const std::uint32_t roCompat = Get32(s + kSbRoCompat);
    if (incompat & kIncompatJournalDev) {
        if (!IsExt3()) NotOurs();
        throw ErrorInSuperblock(fsSize > placedSize ? msg::InvalidPartitionSize : msg::UnsupportedFsVersion);
    }

    const std::uint32_t revision = Get32(s + kSbRevision);
    // Revision 0 has fixed values, 11 for the first ordinary inode and 128 for the inode size, so
    // the superblock fields are not consulted.
    const std::uint32_t firstInode = revision == 0 ? 11 : Get32(s + kSbFirstInode);
    if (firstInode <= 10) NotOurs();
    const std::uint32_t bpg = Get32(s + kSbBlocksPerGroup);
    const std::uint32_t ipg = Get32(s + kSbInodesPerGroup);
    // Each bitmap is a single block, so a group can hold no more blocks or inodes than that block
    // has bits: 8192 for 1024-byte blocks. The zero tests protect the divisions below.
    if (bpg == 0 || ipg == 0 || bpg > 8 * bytes || ipg > 8 * bytes) NotOurs();
    const std::uint32_t inodeSize = revision == 0 ? 128 : Get16(s + kSbInodeSize);
    if (inodeSize < 128 || inodeSize > bytes) NotOurs();
    const std::uint32_t ipb = bytes / inodeSize;
    if (ipg % ipb != 0) NotOurs();
    const std::uint32_t itb = ipg / ipb;
    const std::uint32_t fdb = Get32(s + kSbFirstDataBlock);
    // Keeps the unsigned subtraction in the next step from wrapping.
    if (fdb >= blocks) NotOurs();
    // Rounds up, so a short last group counts: 20481 blocks with first data block 1 and 8192 per
    // group give 20479 / 8192 + 1 = 3.
    const std::uint64_t groups = (blocks - fdb - 1) / bpg + 1;
    const std::uint64_t inodes = std::uint64_t{ipg} * groups;
    if (inodes != Get32(s + kSbInodesCount)) NotOurs();
    if (firstInode - 1 >= inodes) NotOurs();
    const std::uint64_t descBlocks = (groups - 1) / (bytes / kGdSize) + 1;
    const std::uint64_t firstGroup = std::min<std::uint64_t>(bpg, blocks - fdb);
    // The 3 stands for the superblock and the two bitmaps. The first group must have at least one
    // block left after its metadata.
    if (std::uint64_t{itb} + descBlocks + 3 >= firstGroup) NotOurs();

    std::int64_t journalIndex = -1;
    if (compat & kCompatHasJournal) {
        if (!IsExt3()) NotOurs();
        const std::uint32_t j = Get32(s + kSbJournalInode);
        const std::uint32_t device = Get32(s + kSbJournalDevice);
        // An internal journal is inode 8 or an ordinary inode, kept as a zero-based index. An
        // external one has a device and no inode, and leaves the index at -1.
        if (j != 0 && device == 0 && (j == 8 || (firstInode - 1 < j && j <= inodes)))
            journalIndex = std::int64_t{j} - 1;
        else if (!(j == 0 && device != 0))
            NotOurs();
    } else if (IsExt3()) {
        // The journal flag is what separates the two types: ext3 refuses a volume without it, ext2
        // one with it.
        NotOurs();
    }

    if (fsSize > placedSize) throw ErrorInSuperblock(msg::InvalidPartitionSize);

    // Reached once the superblock has proved consistent, so a mismatch here means a variant this
    // code does not handle, not a foreign file system.
    if (fdb != (bytes == 1024 ? 1u : 0u) || Get32(s + kSbLogFragSize) != logBlock ||
        Get32(s + kSbFragsPerGroup) != bpg || revision > 1 || inodeSize != 128 ||
        (compat & ~(kCompatHasJournal | kCompatExtAttr)) != 0 ||
        (incompat & ~(kIncompatFileType | kIncompatRecover)) != 0 ||
        (roCompat & ~(kRoCompatSparse | kRoCompatLargeFile)) != 0 || Get32(s + kSbCreatorOs) != 0)
        throw ErrorInSuperblock(msg::UnsupportedFsVersion);

    // Held in sectors, not bytes; BlockBytes gives the byte size.
    blockSize = sectorsPerBlock;
    blockCount = blocks;
    pointersPerBlock = bytes / 4;
    blocksPerGroup = bpg;
    inodesPerGroup = ipg;
    inodesPerBlock = ipb;
    inodeTableBlocks = itb;
    firstDataBlock = fdb;
    groupCount = groups;
    inodesCount = inodes;
    descriptorBlocks = descBlocks;
    reservedInodes = firstInode - 1;
    // Rounded up to whole inode-table blocks: 10 reserved inodes at 8 per block take 9 / 8 + 1 =
    // 2.
    reservedInodeBlocks = (reservedInodes - 1) / ipb + 1;
    journalInodeIndex = journalIndex;
    features = 0;
    if (compat & kCompatExtAttr) features |= kExt2ExtAttr;
    if (incompat & kIncompatFileType) features |= kExt2FileType;
    if (roCompat & kRoCompatSparse) features |= kExt2SparseSuper;
    if (roCompat & kRoCompatLargeFile) features |= kExt2LargeFile;

    freeInodes = Get32(s + kSbFreeInodes);
    freeBlocks = Get32(s + kSbFreeBlocks);
    // Counts the fixed metadata cannot leave room for mean a damaged superblock.
    const std::uint64_t metadata = MetadataBlockCount();
    // The test order matters: freeBlocks is bounded by blocks before it is subtracted, and passing
    // all three keeps usedDataBlocks from wrapping.
    if (freeInodes > inodes || freeBlocks > blocks || metadata > blocks - freeBlocks) NotOurs();
    usedDataBlocks = blocks - freeBlocks - metadata;
    std::memset(label, 0, sizeof label);
    std::memcpy(label, s + kSbVolumeName, 16);
    std::memcpy(volumeId, s + kSbUuid, 16);
    size = fsSize;
}

void Ext2fsProcessor::ReadGroupDescriptors() {
    const std::uint64_t bytes = BlockBytes();
    AlignedBuffer buffer(descriptorBlocks * bytes, sectorSize);
    // The descriptors start in the block after the superblock's: block 2 for 1024-byte blocks,
    // otherwise block 1. Whole blocks are kept, unused tail included, because UpdateBootSector
    // writes them back as they are.
    ReadSectors((std::uint64_t{firstDataBlock} + 1) * blockSize, descriptorBlocks * blockSize, buffer.data());
    groupDescriptors.assign(buffer.data(), buffer.data() + descriptorBlocks * bytes);
}

// ---- parameter record ----

void Ext2fsProcessor::GetParameters(PartitionParameters* out) {
    FSProcessor::GetParameters(out);
    out->fsWordsA[1] = features;
    out->fsWordsA[6] = kInodeSize;
    out->fsWordsA[7] = static_cast<std::uint32_t>(inodesCount);
    // Blocks per group scaled to 128 inode-table blocks: 32768 blocks with a table of 512 give
    // 8192. The table size itself is not recorded.
    out->fsWordsA[8] = inodeTableBlocks != 0 ? blocksPerGroup * 128 / inodeTableBlocks : 0;
    out->fsWordB = static_cast<std::uint32_t>(freeInodes);
    out->fsWordsC[0] = extraHardLinks;
    out->fsWordsC[1] = symbolicLinks;
    out->fsWordsC[2] = blockDevices;
    out->fsWordsC[3] = characterDevices;
    out->fsWordsC[4] = sockets;
    out->fsWordsC[5] = fifos;
    out->fsWordsC[6] = static_cast<std::uint32_t>(journalSize);
    // Stored in sectors; SetParameters divides by blockSize to get blocks back.
    out->fsWordsC[7] = static_cast<std::uint32_t>(std::uint64_t{blockSize} * endOfUsedArea);
    out->fsWordsC[8] = static_cast<std::uint32_t>(usedDataBlocks);
    out->fsWordsC[9] = static_cast<std::uint32_t>(journalBlocks);
    out->fsWordsC[10] = largeFileSeen ? 1 : 0;
}

void Ext2fsProcessor::SetParameters(const PartitionParameters* in) {
    FSProcessor::SetParameters(in);
    const std::uint64_t bytes = BlockBytes();
    // Comes before the division by blockSize further down, which a zero block size would break.
    if (bytes < 1024 || bytes % 128 != 0) Raise(msg::InvalidGenericInfo);
    pointersPerBlock = static_cast<std::uint32_t>(bytes / 4);
    inodesPerBlock = static_cast<std::uint32_t>(bytes / 128);
    features = in->fsWordsA[1];
    inodesCount = in->fsWordsA[7];
    // The ratio reads back unchanged as blocks per group over 128 table blocks.
    blocksPerGroup = in->fsWordsA[8];
    inodeTableBlocks = 128;
    freeInodes = in->fsWordB;
    extraHardLinks = in->fsWordsC[0];
    symbolicLinks = in->fsWordsC[1];
    blockDevices = in->fsWordsC[2];
    characterDevices = in->fsWordsC[3];
    sockets = in->fsWordsC[4];
    fifos = in->fsWordsC[5];
    journalSize = in->fsWordsC[6];
    endOfUsedArea = in->fsWordsC[7] / blockSize;
    usedDataBlocks = in->fsWordsC[8];
    journalBlocks = in->fsWordsC[9];
    largeFileSeen = (in->fsWordsC[10] & 0xFF) != 0;
    if (freeInodes > inodesCount) Raise(msg::InvalidGenericInfo);
    // The record does not carry the reserved inodes: the usual ones.
    reservedInodes = 10;
    reservedInodeBlocks = (reservedInodes - 1) / inodesPerBlock + 1;
    // The record has a journal size but no inode number, so index 7, inode 8, is assumed.
    journalInodeIndex = IsExt3() && journalSize != 0 ? 7 : -1;
    firstDataBlock = bytes == 1024 ? 1 : 0;
    groupDescriptors.clear();
}

// ---- label and superblock copies ----

void Ext2fsProcessor::SetVolumeLabel(const PartitionOptions* opts) {
    if (opts == nullptr || !opts->setLabel) return;
    ClearCancel();
    std::memset(label, 0, sizeof label);
    std::memcpy(label, opts->label, 16);
    std::memcpy(superblock + kSbVolumeName, label, 16);
    // Writes the whole superblock image to the primary place, so the image must already match the
    // disk. The copies in other groups keep the old label until UpdateBootSector runs.
    WriteSuperblockImage();
}

// Refreshes the superblock and descriptor copies from the primary ones, which are read anew first.
// Group 0 is the source and is not written.
void Ext2fsProcessor::UpdateBootSector(const PartitionOptions*) {
    ReadSuperblock();
    ReadGroupDescriptors();
    const std::uint64_t bytes = BlockBytes();
    AlignedBuffer buffer((descriptorBlocks + 1) * bytes, sectorSize);
    std::memcpy(buffer.data(), superblock, sizeof superblock);
    std::memcpy(buffer.data() + bytes, groupDescriptors.data(), groupDescriptors.size());
    for (std::uint64_t g = 1; g < groupCount; ++g) {
        if (!GroupHasSuperblock(g)) continue;
        // Each copy carries its own group number. It is set in the buffer, so the superblock
        // member keeps the primary's value.
        Put16(buffer.data() + kSbGroupNumber, static_cast<std::uint32_t>(g));
        WriteSectors(GroupStart(g) * blockSize, (descriptorBlocks + 1) * blockSize, buffer.data());
    }
}

// ---- stream-out ----

void Ext2fsProcessor::StreamOut(FSProcessor* raw, Processor::Mutex* lock) {
    const std::uint32_t oldBlockSize = blockSize;
    const std::uint64_t oldBlockCount = blockCount;
    // ReadSuperblock replaces freeBlocks with the count stored on disk, so the counts held on
    // entry are saved here and put back after it.
    const std::uint64_t checkedFree = freeBlocks;
    const std::uint64_t checkedBad = badBlocks;
    ReadSuperblock();
    if (blockSize != oldBlockSize || blockCount != oldBlockCount) Raise(e2msg::UnexpectedGeometry);
    freeBlocks = checkedFree;
    badBlocks = checkedBad;
    ReadGroupDescriptors();
    if (badBlocks != 0) {
        blockBitmapA.Resize(blockCount);
        BlockBitmap2.Resize(blockCount);
        // Inode index 0 is the bad-blocks list; the group loop below skips the blocks that
        // blockBitmapA then holds.
        VerifyInodeBlockCount(0, badBlocks, 2);
    }

    const std::uint64_t bytes = BlockBytes();
    // At least 2, because the last block of the buffer is kept for the group's bitmap and the rest
    // take data. With 4096-byte blocks n is 1023, leaving 1022 for data.
    const std::uint64_t n = std::max<std::uint64_t>((4u << 20) / (bytes + 4), 2);
    AlignedBuffer buffer(n * bytes, sectorSize);
    std::vector<std::uint64_t> list(n);
    std::uint8_t* bitmap = buffer.data() + (n - 1) * bytes;

    const std::uint64_t copies = SuperblockCopyCount();
    // Copies outside group 0 are not streamed, so they are taken off the progress total.
    const std::uint64_t skipped = (copies - 1) * (descriptorBlocks + 1);
    const std::uint64_t used = blockCount - std::min(blockCount, freeBlocks + badBlocks);
    raw->progressTotal = (used - std::min(used, skipped)) * blockSize;
    raw->sectorsWritten = 0;
    raw->ReportProgress();

    // The lock covers the read alone and is released before the data goes to raw.
    const auto readLocked = [&](const std::uint64_t* blocks, std::uint64_t count, std::uint8_t* into) {
        if (lock != nullptr) {
            Processor::MutexLock hold(lock);
            ReadBlockList(blocks, count, into);
        } else {
            ReadBlockList(blocks, count, into);
        }
    };

    // With 1024-byte blocks, block 0 lies before group 0 and no group bitmap covers it, so it is
    // sent separately.
    if (firstDataBlock == 1) {
        const std::uint64_t zero = 0;
        readLocked(&zero, 1, buffer.data());
        raw->WriteSectors(0, blockSize, buffer.data());
        raw->ReportProgress();
    }

    std::uint64_t listed = 0;
    const auto flush = [&]() {
        if (listed == 0) return;
        readLocked(list.data(), listed, buffer.data());
        raw->WriteBlockList(list.data(), listed, buffer.data());
        listed = 0;
    };

    for (std::uint64_t g = 0; g < groupCount; ++g) {
        const std::uint64_t s = GroupStart(g);
        const std::uint64_t e = std::min<std::uint64_t>(s + blocksPerGroup, blockCount);
        const std::uint64_t bb = BlockBitmapOf(g);
        // The bitmap must lie in its own group, which also keeps the bit index bb - s valid below.
        if (bb < s || bb >= e) Raise(msg::GroupDescriptorCorrupted);
        const bool copy = GroupHasSuperblock(g);
        if (copy && bb < s + descriptorBlocks + 1) Raise(msg::GroupDescriptorCorrupted);
        readLocked(&bb, 1, bitmap);
        const auto bit = [&](std::uint64_t j) { return (bitmap[j / 8] >> (j % 8)) & 1; };
        // A bitmap has to mark its own block as used; a clear bit shows that this is not a sound
        // bitmap.
        if (!bit(bb - s)) Raise(msg::BlockBitmapCorrupted);
        // Group 0 sends its superblock and descriptors; other groups with a copy start after it.
        const std::uint64_t from = copy && g != 0 ? descriptorBlocks + 1 : 0;
        for (std::uint64_t j = from; j < e - s; ++j) {
            if (!bit(j)) continue;
            if (badBlocks != 0 && blockBitmapA.Get(s + j)) continue;
            list[listed++] = s + j;
            // Stopping at n - 1 keeps the read from overwriting the bitmap, which is still being
            // scanned.
            if (listed == n - 1) flush();
        }
    }
    // The list runs on across groups, so the remainder is sent once, at the end.
    flush();
}

}  // namespace resizer
