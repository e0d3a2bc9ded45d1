/*
 * Names the byte positions, bit values and limits by which the ext2 code works on raw superblocks,
 * group descriptors and inodes, together with the errors it raises when its own bookkeeping fails.
 * Offsets count from the start of the structure concerned, not of the block or the disk. A field's
 * width is not part of its constant, so the code that uses it has to pick the matching 16-bit or
 * 32-bit access.
 */
#pragma once
// Little-endian fields, on-disk offsets and the internal-error records of the
// ext2/ext3 processor.
#include <cstdint>

#include "resizer/stored_fields.h"

#include "resizer/errors.h"

namespace resizer::ext2fs {

// Big-endian, unlike the volume's own fields: 0x01020304 is stored as the bytes 01 02 03 04. The
// caller provides four bytes at p.
inline void PutBe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Superblock.
inline constexpr unsigned kSbInodesCount = 0;
inline constexpr unsigned kSbBlocksCount = 4;
inline constexpr unsigned kSbReservedBlocks = 8;
inline constexpr unsigned kSbFreeBlocks = 12;
inline constexpr unsigned kSbFreeInodes = 16;
inline constexpr unsigned kSbFirstDataBlock = 20;
// Holds a shift, not a size: the block size is 1024 << value, so 2 means 4096.
inline constexpr unsigned kSbLogBlockSize = 24;
inline constexpr unsigned kSbLogFragSize = 28;
inline constexpr unsigned kSbBlocksPerGroup = 32;
inline constexpr unsigned kSbFragsPerGroup = 36;
inline constexpr unsigned kSbInodesPerGroup = 40;
inline constexpr unsigned kSbMountTime = 44;
inline constexpr unsigned kSbWriteTime = 48;
// This field and the ones up to kSbErrors are 16 bits wide; a 32-bit read would take in the next
// field as well.
inline constexpr unsigned kSbMountCount = 52;
inline constexpr unsigned kSbMaxMountCount = 54;
inline constexpr unsigned kSbMagic = 56;
inline constexpr unsigned kSbState = 58;
inline constexpr unsigned kSbErrors = 60;
inline constexpr unsigned kSbLastCheck = 64;
inline constexpr unsigned kSbCheckInterval = 68;
inline constexpr unsigned kSbCreatorOs = 72;
inline constexpr unsigned kSbRevision = 76;
inline constexpr unsigned kSbFirstInode = 84;
inline constexpr unsigned kSbInodeSize = 88;
inline constexpr unsigned kSbGroupNumber = 90;
inline constexpr unsigned kSbCompat = 92;
inline constexpr unsigned kSbIncompat = 96;
inline constexpr unsigned kSbRoCompat = 100;
inline constexpr unsigned kSbUuid = 104;
inline constexpr unsigned kSbVolumeName = 120;
inline constexpr unsigned kSbJournalInode = 224;
inline constexpr unsigned kSbJournalDevice = 228;
inline constexpr unsigned kSbJournalUuid = 208;        // 16 bytes
inline constexpr unsigned kSbJournalBackupType = 0xFD;  // 1: the blocks below hold a copy
// The pointers fill 0x10C to 0x147, so the high size lies at 0x148 and the low size at 0x14C.
inline constexpr unsigned kSbJournalBlocks = 0x10C;     // 15 pointers, size high, size

inline constexpr std::uint16_t kMagic = 0xEF53;

// On-disk feature bits.
inline constexpr std::uint32_t kCompatHasJournal = 4;
inline constexpr std::uint32_t kCompatExtAttr = 8;
inline constexpr std::uint32_t kIncompatFileType = 2;
// ReadControlStructures refuses a volume with this bit set: its journal may still hold changes
// that the structures on disk lack.
inline constexpr std::uint32_t kIncompatRecover = 4;
inline constexpr std::uint32_t kIncompatJournalDev = 8;
inline constexpr std::uint32_t kRoCompatSparse = 1;
inline constexpr std::uint32_t kRoCompatLargeFile = 2;

// Group descriptor.
inline constexpr unsigned kGdSize = 32;
inline constexpr unsigned kGdBlockBitmap = 0;
inline constexpr unsigned kGdInodeBitmap = 4;
inline constexpr unsigned kGdInodeTable = 8;
// The three counters from here on are 16 bits wide, while the block numbers above take 32.
inline constexpr unsigned kGdFreeBlocks = 12;
inline constexpr unsigned kGdFreeInodes = 14;
inline constexpr unsigned kGdUsedDirs = 16;

// Inode.
inline constexpr unsigned kInodeSize = 128;
inline constexpr unsigned kInMode = 0;
inline constexpr unsigned kInSize = 4;
inline constexpr unsigned kInAccessTime = 8;
inline constexpr unsigned kInChangeTime = 12;
inline constexpr unsigned kInModifyTime = 16;
inline constexpr unsigned kInDeleteTime = 20;
inline constexpr unsigned kInLinks = 26;
// Counts 512-byte units and includes pointer and attribute blocks: one 4096-byte block adds 8.
inline constexpr unsigned kInBlocks = 28;
// Twelve direct pointers, then one each for single, double and triple indirection at +48, +52 and
// +56. A short symbolic link keeps its text here instead, up to 59 bytes and a zero.
inline constexpr unsigned kInBlock = 40;     // 15 pointers
inline constexpr unsigned kInFlags = 32;
inline constexpr unsigned kInExtAttr = 104;
inline constexpr unsigned kInSizeHigh = 108;
inline constexpr unsigned kInFragAddr = 112;
inline constexpr unsigned kInFragBytes = 116;

// The types are values, not separate bits: 0xA000 contains 0x8000, so the masked mode has to be
// compared as a whole. Mode 0x81A4 gives 0x8000, a regular file.
inline constexpr std::uint16_t kTypeMask = 0xF000;
inline constexpr std::uint16_t kTypeFifo = 0x1000;
inline constexpr std::uint16_t kTypeChar = 0x2000;
inline constexpr std::uint16_t kTypeDir = 0x4000;
inline constexpr std::uint16_t kTypeBlock = 0x6000;
inline constexpr std::uint16_t kTypeFile = 0x8000;
inline constexpr std::uint16_t kTypeLink = 0xA000;
inline constexpr std::uint16_t kTypeSocket = 0xC000;

// Link counts: an entry holding this value has all its links found.
inline constexpr std::uint64_t kAllLinksFound = 32000;

inline constexpr std::uint32_t kExtAttrMagic = 0xEA020000;
inline constexpr std::uint32_t kJournalMagic = 0xC03B3998;

// I/O batches of the scans and writes.
inline constexpr std::uint64_t kBatchBytes = 61440;

namespace e2msg {
// These records point to a failure of the program's own bookkeeping, in contrast to the msg
// records raised for a damaged volume.
inline constexpr MessageRecord UnexpectedGeometry{1, "Internal error: unexpected block size or count"};
inline constexpr MessageRecord InvalidInodeNumber{1, "Internal error: invalid number of inode to be processed"};
inline constexpr MessageRecord CountMismatch{1, "Internal error: block count does not match"};
// WalkInodeBlocks raises the five cases: 1 for a number past the volume, 4 and 5 for a pointer
// block with the wrong marks, 2 for a data block with the wrong marks, 3 for a data block marked
// already.
inline constexpr MessageRecord InvalidBlock1{1, "Internal error: invalid block (case 1)"};
inline constexpr MessageRecord InvalidBlock2{1, "Internal error: invalid block (case 2)"};
inline constexpr MessageRecord InvalidBlock3{1, "Internal error: invalid block (case 3)"};
inline constexpr MessageRecord InvalidBlock4{1, "Internal error: invalid block (case 4)"};
inline constexpr MessageRecord InvalidBlock5{1, "Internal error: invalid block (case 5)"};
inline constexpr MessageRecord NewGroupCountFailed{1, "Internal error: DoCalculateParameters failed for new group count"};
inline constexpr MessageRecord RestoreFailed{1, "Internal error: DoCalculateParameters failed after restore"};
inline constexpr MessageRecord TooManyIndirect{1, "Internal error: too many indirect blocks"};
inline constexpr MessageRecord BadCalculation{1, "Internal error: ext2fs parameters are incorrectly calculated"};
inline constexpr MessageRecord NoJournalSpace{1, "Internal error: not enough space for journal"};
inline constexpr MessageRecord NoJournalList{1, "Internal error: journal block list is not initialized"};
inline constexpr MessageRecord TooManyJournalIndirect{1, "Internal error: too many indirect blocks for journal"};
inline constexpr MessageRecord JournalSizeWrong{1, "Internal error: total journal size is miscalculated"};
inline constexpr MessageRecord RemapInvalidBlock{1, "Internal error: invalid block in Ext2fsProcessor::RemapBlock"};
inline constexpr MessageRecord RemapFreeBlock{1, "Internal error: free block in Ext2fsProcessor::RemapBlock"};
inline constexpr MessageRecord BlockAfterRemap{1, "Internal error: invalid block after remap"};
inline constexpr MessageRecord Src2IntInvalid{1, "Internal error: invalid inode in InodeSrc2Int"};
inline constexpr MessageRecord Src2IntFree{1, "Internal error: free inode in InodeSrc2Int"};
inline constexpr MessageRecord Int2SrcInvalid{1, "Internal error: invalid inode in InodeInt2Src"};
inline constexpr MessageRecord RemapInodeInvalid{1, "Internal error: invalid calculated inode in RemapInode"};
inline constexpr MessageRecord DestInodeInvalid{1, "Internal error: invalid inode in DestInodeIsUsed"};
inline constexpr MessageRecord NotDestDataBlock{1, "Internal error: specified block is not dest data block"};
inline constexpr MessageRecord InvalidJournalBlock{1, "Internal error: invalid block journal"};
inline constexpr MessageRecord DiFind1{1, "Internal error: DI.Find() failed #1"};
inline constexpr MessageRecord DuFind{1, "Internal error: DU.Find() failed"};
inline constexpr MessageRecord Bitmap2Find{1, "Internal error: BlockBitmap2.Find() failed"};
inline constexpr MessageRecord DirectoryBecameCorrupted{1, "Internal error: EXT2 directory became corrupted"};
}  // namespace e2msg

}  // namespace resizer::ext2fs
