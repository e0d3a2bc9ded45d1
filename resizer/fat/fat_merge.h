#pragma once
// A merge presents two FAT volumes as one copy source: the first volume as
// it is, plus one new directory in its root that holds the second volume's
// root directory as an ordinary subdirectory.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "resizer/fat/fs_fat.h"

namespace resizer {

// A source that is no volume of its own: the volume slots are dummies.
class FATSourceProcessorEx : public FATSourceProcessor {
public:
    void ReadSuperblock() override;
    void ReadControlStructures(bool lenient, bool deep, const PartitionParameters* known) override;
    void CalculateParameters(const PartitionOptions* opts, FSProcessor* source) override;
    void Resize(FSProcessor* source) override;
    void Format() override;
    void StreamOut(FSProcessor* rawTarget, Processor::Mutex* lock) override;
    void UpdateBootSector(const PartitionOptions*) override {}
};

// The second volume of a merge: its root directory is delivered as ordinary
// blocks, a FAT12/16 root region as extra blocks numbered after the
// volume's own, and every reference to it becomes the merge directory.
class FATSecondProcessor : public FATSourceProcessorEx {
public:
    explicit FATSecondProcessor(FATProcessor* volume);

    int GetType() const override { return volume_->GetType(); }
    FATProcessor* GetFATProcessor() override { return volume_.get(); }
    int GetDataAreaStarts(std::uint64_t* starts) override { return volume_->GetDataAreaStarts(starts); }
    std::uint64_t PrepareSource() override;
    unsigned QuerySectors(std::uint64_t first, std::uint64_t count) override {
        return volume_->QuerySectors(first, count);
    }
    std::uint64_t GetBlocks(bool freeFirst, std::int64_t* list, std::uint64_t capacity,
                            std::int64_t* rootAt) override;
    void SetTargetBlockSize(FATProcessor* target) override;
    void StartCoping(FATProcessor* overlapTarget) override { volume_->StartCoping(overlapTarget); }
    std::uint64_t CurrentSourceSector() override { return volume_->CurrentSourceSector(); }
    void ReadBlocks(std::uint8_t* buffer, const std::int64_t* list, std::uint64_t count, std::uint64_t blockOffset,
                    const PackedArray& map, std::uint64_t mapOffset) override;
    std::uint64_t GetFirstBlockIndex(std::uint64_t compact) override { return volume_->GetFirstBlockIndex(compact); }
    std::uint64_t GetFirstBlock(std::uint64_t block) override;
    std::int64_t GetNextBlock(std::uint64_t block) override;
    std::int64_t GetExactBlock(std::uint64_t sector) override { return volume_->GetExactBlock(sector); }
    std::uint64_t GetRootBlockCount() override { return volume_->GetRootBlockCount(); }
    std::int64_t GetRootBlock() override;
    std::uint64_t GetBlockCount() override { return firstExtra_ + extras_; }

    // References to the second root are written as this cluster number.
    void SetMergeCluster(std::uint32_t cluster) { volume_->mergeRootCluster = cluster; }

private:
    bool RegionRoot() const { return volume_->GetType() != kFsFat32; }

    std::unique_ptr<FATProcessor> volume_;
    std::uint64_t firstExtra_ = 0;
    std::uint64_t extras_ = 0;
    std::int64_t lastRootBlock_ = kListNone;  // FAT32: the end of the root's chain
};

// A source whose blocks are ratio times the merge's: every entry it lists
// becomes ratio list slots, its own followed by free ones, and is read as
// one block of its own size over them. The source stays its owner's.
class FATAdapterProcessor : public FATSourceProcessorEx {
public:
    FATAdapterProcessor(FATSourceProcessor* source, std::uint64_t ratio);

    int GetType() const override { return source_->GetType(); }
    FATProcessor* GetFATProcessor() override { return source_->GetFATProcessor(); }
    int GetDataAreaStarts(std::uint64_t* starts) override { return source_->GetDataAreaStarts(starts); }
    std::uint64_t PrepareSource() override { return source_->PrepareSource(); }
    unsigned QuerySectors(std::uint64_t first, std::uint64_t count) override {
        return source_->QuerySectors(first, count);
    }
    std::uint64_t GetBlocks(bool freeFirst, std::int64_t* list, std::uint64_t capacity,
                            std::int64_t* rootAt) override;
    void SetTargetBlockSize(FATProcessor* target) override { source_->SetTargetBlockSize(target); }
    void StartCoping(FATProcessor* overlapTarget) override { source_->StartCoping(overlapTarget); }
    std::uint64_t CurrentSourceSector() override { return source_->CurrentSourceSector(); }
    void ReadBlocks(std::uint8_t* buffer, const std::int64_t* list, std::uint64_t count, std::uint64_t blockOffset,
                    const PackedArray& map, std::uint64_t mapOffset) override;
    std::uint64_t GetFirstBlockIndex(std::uint64_t compact) override { return source_->GetFirstBlockIndex(compact); }
    std::uint64_t GetFirstBlock(std::uint64_t block) override { return source_->GetFirstBlock(block); }
    std::int64_t GetNextBlock(std::uint64_t block) override { return source_->GetNextBlock(block); }
    std::int64_t GetExactBlock(std::uint64_t sector) override { return source_->GetExactBlock(sector); }
    std::uint64_t GetRootBlockCount() override { return source_->GetRootBlockCount() * ratio_; }
    std::int64_t GetRootBlock() override { return source_->GetRootBlock(); }
    std::uint64_t GetBlockCount() override { return source_->GetBlockCount(); }

private:
    FATSourceProcessor* source_;
    std::uint64_t ratio_;
    std::vector<std::int64_t> own_;  // the source's entries of one read
};

class FATMergeProcessor : public FATSourceProcessorEx {
public:
    // Takes both volumes; name is the merge directory's UTF-16 name (null:
    // none yet, as for a layout calculation).
    FATMergeProcessor(FATProcessor* first, FATProcessor* second, const char16_t* name);

    int GetType() const override { return first_->GetType(); }
    FATProcessor* GetFATProcessor() override { return first_.get(); }
    int GetDataAreaStarts(std::uint64_t* starts) override;
    std::uint64_t PrepareSource() override;
    unsigned QuerySectors(std::uint64_t first, std::uint64_t count) override;
    std::uint64_t GetBlocks(bool freeFirst, std::int64_t* list, std::uint64_t capacity,
                            std::int64_t* rootAt) override;
    void SetTargetBlockSize(FATProcessor* target) override;
    void StartCoping(FATProcessor* overlapTarget) override;
    std::uint64_t CurrentSourceSector() override;
    void ReadBlocks(std::uint8_t* buffer, const std::int64_t* list, std::uint64_t count, std::uint64_t blockOffset,
                    const PackedArray& map, std::uint64_t mapOffset) override;
    std::uint64_t GetFirstBlockIndex(std::uint64_t compact) override { return compact; }
    std::uint64_t GetFirstBlock(std::uint64_t block) override { return block; }
    std::int64_t GetNextBlock(std::uint64_t block) override;
    std::int64_t GetExactBlock(std::uint64_t sector) override;
    std::uint64_t GetRootBlockCount() override { return firstSource_->GetRootBlockCount(); }
    std::int64_t GetRootBlock() override { return first_->GetRootBlock(); }
    std::uint64_t GetBlockCount() override;

    const std::u16string& Name() const { return name_; }

private:
    std::uint64_t Offset() const;
    FATSourceProcessor* Other(FATSourceProcessor* s) { return s == firstSource_ ? secondSource_ : firstSource_; }
    void InsertMergeEntry(std::uint8_t* entries, std::size_t count);
    void InsertDotEntries(std::uint8_t* entries, std::size_t count);

    std::unique_ptr<FATProcessor> first_;
    std::unique_ptr<FATSecondProcessor> second_;
    // Where a volume's clusters hold several blocks of the merge, its
    // adapter; the sources asked are these or the volumes themselves.
    std::unique_ptr<FATAdapterProcessor> firstAdapter_;
    std::unique_ptr<FATAdapterProcessor> secondAdapter_;
    FATSourceProcessor* firstSource_ = nullptr;
    FATSourceProcessor* secondSource_ = nullptr;
    std::u16string name_;
    int state_ = 0;
    FATSourceProcessor* current_ = nullptr;
    bool switched_ = false;
    std::uint64_t slotBytes_ = 0;
    std::uint32_t mergeCluster_ = 0;  // 0 until the first read
};

// The merge directory name as it is written: characters a long name may not
// hold become '_', at most 255, no trailing spaces or dots, never empty.
std::u16string CleanMergeName(const char16_t* name);

}  // namespace resizer
