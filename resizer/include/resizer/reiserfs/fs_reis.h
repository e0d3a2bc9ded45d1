#pragma once
// ReiserFS volumes (the 3.6 format and the 3.5 format with its super block at
// 64 KiB): recognition, journal and tree check, layout, format, label, copy
// with block relocation, and stream-out.
//
// Used blocks other than the reserved area and the bitmap blocks are kept in
// a bitmap with a rank index; tree nodes and processed blocks are kept in
// compact numbering (the rank of a used block among all used blocks).
#include <cstdint>

#include "resizer/bitmap.h"
#include "resizer/processor.h"

namespace resizer {

// fsWordsA[1] of a 3.5-format volume.
inline constexpr std::uint32_t kReiserOldFormat = 0x20;

class ReiserFSProcessor : public FSProcessor {
public:
    ReiserFSProcessor() = default;

    int GetType() const override { return kFsReiser; }
    void ReadSuperblock() override;
    void ReadControlStructures(bool lenient, bool deep, const PartitionParameters* known) override;
    void CalculateParameters(const PartitionOptions* opts, FSProcessor* source) override;
    void Resize(FSProcessor* source) override;
    void Format() override;
    void StreamOut(FSProcessor* rawTarget, Processor::Mutex* lock) override;
    void GetParameters(PartitionParameters* out) override;
    void SetParameters(const PartitionParameters* in) override;
    void SetVolumeLabel(const PartitionOptions* opts) override;

    std::uint64_t BlockBytes() const { return std::uint64_t{blockSize} * sectorSize; }
    // Blocks one bitmap block covers.
    std::uint64_t BitsPerBitmap() const { return BlockBytes() * 8; }
    std::uint64_t BitmapCount(std::uint64_t blocks) const { return (blocks - 1) / BitsPerBitmap() + 1; }
    // Block of bitmap k.
    std::uint64_t BitmapBlock(std::uint64_t k) const { return k == 0 ? superBlock + 1 : k * BitsPerBitmap(); }
    // Target block of a used source block in this (target) layout.
    std::uint64_t RemapBlock(std::uint64_t block) const;

    std::uint64_t superBlock = 16;   // 65536 / block size in bytes
    std::uint64_t journalEnd = 0;    // first block after the journal header
    std::uint64_t journalSize = 0;   // blocks
    std::uint64_t root = 0;
    bool oldFormat = false;          // 3.5: no label or uuid
    // Extra hard links, symbolic links, block devices, character devices,
    // sockets, fifos.
    std::uint32_t counters[6] = {};
    std::uint64_t safeShrink = 0;    // highest used block + 1

    Bitmap used;                     // blocks past the reserved area and the bitmaps
    RankIndex rank;
    Bitmap treeNodes;                // compact numbering
    Bitmap processed;                // compact numbering
    std::uint64_t usedCount = 0;     // set bits of used
    bool treeWalked = false;

    // Layout chosen for a copy.
    enum class Plan { Plain, InPlace, Fitting };
    Plan plan = Plan::Plain;
    ReiserFSProcessor* planSource = nullptr;
    // Fitting plan: source blocks [overlapFirst, overlapEnd) share their
    // place with target block source + shift; the used ones there stay,
    // except those on the target's bitmap blocks.
    std::uint64_t overlapFirst = 0, overlapEnd = 0;
    std::int64_t shift = 0;
    std::uint64_t keptCount = 0;        // used blocks that stay
    std::uint64_t keptDataCount = 0;    // of them, the ones not rewritten
    std::uint64_t placesBefore = 0;     // target places before the overlap
    std::uint64_t freePlaces = 0;       // target places inside it
    bool Kept(std::uint64_t sourceBlock) const;

private:
    enum class Mode { Walk, Remap };
    void CheckJournal();
    void WalkTree();
    void ParseNode(std::uint8_t* node, std::uint64_t compact, Mode mode);
    void TakePointer(std::uint8_t* at, Mode mode, bool child);
    void CountStatData(const std::uint8_t* item, unsigned length, unsigned version);
    std::uint64_t Compact(std::uint64_t block) const { return rank.CountSet(0, block); }
    void ResizeInPlace(ReiserFSProcessor* src);
    void ResizeRelocating(ReiserFSProcessor* src);
    void WriteNewSuperBlock(std::uint8_t* super);
    void WriteBitmaps(std::uint64_t relocatedEnd);
    void ZeroBlocks(std::uint64_t first, std::uint64_t count);

    void PlanFitting();
    std::uint64_t KeptBefore(std::uint64_t sourceBlock) const;

    Bitmap occupied_;                // target places inside the overlap taken
    RankIndex occupiedRank_;
    std::uint64_t pendingCount_ = 0;
    Bitmap pending_;                 // compact numbering
};

// Registers the processor in the factory (index 1).
void RegisterReiserFSProcessor();

}  // namespace resizer
