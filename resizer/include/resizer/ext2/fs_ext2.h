#pragma once
// Linux second-extended file systems, with and without a journal: the
// superblock, the check of the control structures, the layout of a new file
// system and its format.
//
// The ext3 processor is the ext2 one with another type; every difference
// between the two is a test of the type in the shared code.
#include <cstdint>
#include <vector>

#include "resizer/stored_fields.h"
#include "resizer/bitmap.h"
#include "resizer/processor.h"

namespace resizer {

// Internal feature bits (what the processor keeps; not the on-disk bits).
inline constexpr std::uint32_t kExt2SparseSuper = 0x2;
inline constexpr std::uint32_t kExt2FileType = 0x4;
inline constexpr std::uint32_t kExt2LargeFile = 0x8;
inline constexpr std::uint32_t kExt2ExtAttr = 0x10;

// fsFlags warnings of an ext2/ext3 volume.
inline constexpr std::uint32_t kExt2StrayBitmapBits = 0x8;  // bitmap marks blocks nothing uses
inline constexpr std::uint32_t kExt2BadSymlink = 0x10;

class Ext2fsProcessor : public FSProcessor {
public:
    Ext2fsProcessor() = default;

    int GetType() const override { return kFsExt2; }
    void ReadSuperblock() override;
    void ReadControlStructures(bool lenient, bool deep, const PartitionParameters* known) override;
    void CalculateParameters(const PartitionOptions* opts, FSProcessor* source) override;
    void Resize(FSProcessor* source) override;
    void Format() override;
    void StreamOut(FSProcessor* rawTarget, Processor::Mutex* lock) override;
    void UpdateBootSector(const PartitionOptions* opts) override;
    void GetParameters(PartitionParameters* out) override;
    void SetParameters(const PartitionParameters* in) override;
    void SetVolumeLabel(const PartitionOptions* opts) override;

    bool IsExt3() const { return GetType() == kFsExt3; }
    std::uint64_t BlockBytes() const { return std::uint64_t{blockSize} * sectorSize; }

    // Geometry helpers.
    bool GroupHasSuperblock(std::uint64_t group) const;
    std::uint64_t SuperblockCopyCount() const;
    std::uint64_t MetadataBlockCount() const;
    std::uint64_t JournalBlocksWithIndirect(std::uint64_t dataBlocks) const;
    static bool IsPowerOf(std::uint64_t number, std::uint64_t base);
    std::uint64_t GroupStart(std::uint64_t group) const { return firstDataBlock + group * blocksPerGroup; }

    // Descriptor fields of a group.
    std::uint32_t BlockBitmapOf(std::uint64_t group) const;
    std::uint32_t InodeBitmapOf(std::uint64_t group) const;
    std::uint32_t InodeTableOf(std::uint64_t group) const;

    // Layout.
    bool DoCalculateParameters(const PartitionOptions* opts, std::uint32_t bytesPerInode);
    void BuildSuperblock();
    void BuildGroupBlockBitmap(std::uint64_t group, std::uint8_t* buffer) const;
    void BuildJournalInode(std::uint8_t* inode) const;
    void WriteJournalAndSuperblocks();

    // Check parts.
    void ReadGroupDescriptors();
    void VerifyInodeBlockCount(std::uint64_t inode, std::uint64_t expected, int mode);

    std::uint64_t blockOffset = 0;
    std::uint8_t superblock[1024] = {};
    std::vector<std::uint8_t> groupDescriptors;  // descriptor blocks as read or built
    std::uint32_t reservedInodes = 0;            // R
    std::uint32_t reservedInodeBlocks = 0;       // RB
    std::uint32_t blocksPerGroup = 0;
    std::uint32_t inodesPerBlock = 0;
    std::uint32_t inodesPerGroup = 0;
    std::uint32_t inodeTableBlocks = 0;          // per group
    std::uint32_t firstDataBlock = 0;
    std::uint64_t groupCount = 0;
    std::uint64_t descriptorBlocks = 0;
    std::uint64_t inodesCount = 0;
    std::uint64_t freeInodes = 0;
    std::uint32_t extraHardLinks = 0;
    std::uint32_t symbolicLinks = 0;
    std::uint32_t blockDevices = 0;
    std::uint32_t characterDevices = 0;
    std::uint32_t sockets = 0;
    std::uint32_t fifos = 0;
    std::uint32_t pointersPerBlock = 0;
    AlignedBuffer reservedInodeBuffer;           // inodes 1..R
    PackedArray linkCounts;
    Bitmap usedInodes;
    RankIndex inodeRank;
    std::uint64_t usedDataBlocks = 0;
    std::uint64_t inodeTableBlocksNeeded = 0;
    std::uint64_t endOfUsedArea = 0;
    bool inodesPerGroupRequested = false;
    Ext2fsProcessor* peer = nullptr;
    Bitmap blockBitmapA;   // every block in use
    Bitmap BlockBitmap2;   // blocks holding block or inode numbers
    Bitmap extAttrBitmap;
    std::uint32_t features = 0;
    bool largeFileSeen = false;
    bool clearFileTypes = false;
    std::int64_t journalInodeIndex = -1;
    std::uint64_t journalSize = 0;
    std::uint64_t journalBlocks = 0;
    std::vector<std::uint64_t> journalBlockList;
    bool journalBlocksToCreate = false;

private:
    struct Walk;
    void ReadSuperblockImage();
    void WriteSuperblockImage();
    void CheckInode(std::uint64_t a, const std::uint8_t* inode, bool known);
    // pointers false: only the extended-attribute block (a fast symbolic link).
    void CollectInodeBlocks(const std::uint8_t* inode, Walk& walk, bool pointers = true);
    void CollectBlockList(int level, const std::uint8_t* pointers, std::uint64_t count, Walk& walk);
    void ParseDirectoryBlock(const std::uint8_t* block, bool first);
    std::uint64_t WalkInodeBlocks(int level, const std::uint8_t* pointers, std::uint64_t count, int mode);
    bool InUse(std::uint64_t block) const { return blockBitmapA.Get(block) || BlockBitmap2.Get(block); }
    std::uint8_t* LevelBuffer(int level);

    AlignedBuffer levelBuffers_[4];
};

class Ext3fsProcessor : public Ext2fsProcessor {
public:
    int GetType() const override { return kFsExt3; }
};

// Register the ext2 processor (index 3) and the ext3 processor (index 2).
void RegisterExt2fsProcessor();
void RegisterExt3fsProcessor();

}  // namespace resizer
