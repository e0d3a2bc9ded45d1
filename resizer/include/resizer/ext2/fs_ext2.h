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
#include "resizer/ext2/block_set_view.h"
#include "resizer/processor.h"

namespace resizer {

class BlockWriter;

// Internal feature bits (what the processor keeps; not the on-disk bits).
inline constexpr std::uint32_t kExt2SparseSuper = 0x2;
inline constexpr std::uint32_t kExt2FileType = 0x4;
inline constexpr std::uint32_t kExt2LargeFile = 0x8;
inline constexpr std::uint32_t kExt2ExtAttr = 0x10;

// fsFlags warnings of an ext2/ext3 volume.
inline constexpr std::uint32_t kExt2StrayBitmapBits = 0x8;  // bitmap marks blocks nothing uses
inline constexpr std::uint32_t kExt2BadSymlink = 0x10;

// Where a resize puts every used block and inode: source and target blocks
// in one block space (position X is source block X - sourceOffset and target
// block X - targetOffset) and the sets of positions the moves are ranked in.
struct Ext2RelocationPlan {
    std::uint64_t sourceOffset = 0;
    std::uint64_t targetOffset = 0;
    BlockSetView v1;  // source data under target inode tables
    BlockSetView v2;  // source inode blocks under target inode tables
    BlockSetView v3;  // source inode blocks under target data
    BlockSetView v4;  // source data under target metadata or past the target
    BlockSetView v5;  // source inode blocks under target metadata or past it
    BlockSetView v6;  // free target data blocks
    BlockSetView v7;  // free target inode-table blocks
    BlockSetView v8;  // used internal inode numbers
    std::uint64_t n1 = 0, n2 = 0, n3 = 0, n4 = 0, n5 = 0, n6 = 0;
    std::uint64_t g = 0;   // min(N6, N1)
    std::uint64_t ic = 0;  // internal inode numbers
    std::uint64_t ov = 0;  // used internal numbers at or past the target's inode count
    std::uint64_t p = 0;   // below it every internal number is taken
    std::uint64_t j = 0;   // blocks of a journal this resize creates
    // The last source inode-table block RemapInode met whose inodes all keep
    // their slots, and its target block's global index (one thread asks).
    mutable std::uint64_t remappedBlock = ~std::uint64_t{0};
    mutable std::uint64_t remappedTo = 0;
};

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

    // Relocation plan; these run on the source with the target as peer.
    void BuildPlan(Ext2fsProcessor* target);
    void ReleasePlan();
    std::uint64_t RemapBlock(std::uint64_t block) const;
    std::uint64_t InodeSrc2Int(std::uint64_t inode) const;
    std::uint64_t InodeInt2Src(std::uint64_t number) const;
    std::uint64_t RemapInode(std::uint64_t inode) const;
    bool DestBlockIsUsed(std::uint64_t block) const;
    bool DestInodeIsUsed(std::uint64_t inode) const;
    // The internal inode-table block whose inodes go to the target's
    // inode-table block of global index k (k at or past RB).
    std::uint64_t TargetBlockInternal(std::uint64_t k) const;
    // Global inode-table index of a block of this file system, or -1.
    std::int64_t InodeTableIndex(std::uint64_t block) const;
    bool IsDataAreaBlock(std::uint64_t block) const;
    // The data area [first, end) of the group holding block; empty outside.
    void DataAreaAround(std::uint64_t block, std::uint64_t* first, std::uint64_t* end) const;
    std::uint64_t InodeTableBlock(std::uint64_t index) const {
        return InodeTableOf(index / inodeTableBlocks) + index % inodeTableBlocks;
    }
    // The predicates over positions of the block space.
    bool SourceUsed(std::uint64_t x) const;         // SU
    bool SourceInodeBlock(std::uint64_t x) const;   // SI
    bool TargetData(std::uint64_t x) const;         // TD
    bool TargetInodeBlock(std::uint64_t x) const;   // TI
    // The same for the 64 positions [x, x + 64) at once, bit i for x + i.
    std::uint64_t SourceUsedBits(std::uint64_t x) const;
    std::uint64_t SourceInodeBlockBits(std::uint64_t x) const;
    std::uint64_t TargetDataBits(std::uint64_t x) const;
    std::uint64_t TargetInodeBlockBits(std::uint64_t x) const;
    // Of this file system's blocks [b, b + 64): those of the data area, and
    // those of inode tables at global index fromIndex or later.
    std::uint64_t DataAreaBits(std::int64_t b) const;
    std::uint64_t InodeTableBits(std::int64_t b, std::uint64_t fromIndex) const;

    // The resize run.
    void ResizeInto(Ext2fsProcessor* target);
    void RemapPointerBlocks(std::uint64_t* list, std::uint64_t n, std::uint8_t* buffer);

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
    Bitmap usedInodeTableBlocks;  // source inode-table blocks from RB on holding used inodes
    Ext2RelocationPlan plan;

private:
    struct Walk;
    struct InodeBatch;
    void CopyInodeBatch(InodeBatch& batch, const std::uint64_t* inodes, std::uint64_t count);
    void PrepareInode(std::uint64_t source, std::uint64_t target, std::uint8_t* inode);
    void WriteGroups();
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
