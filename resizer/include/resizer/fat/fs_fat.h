#pragma once
// FAT12, FAT16 and FAT32 volumes: recognition, the FAT and directory walk
// with its check, layout calculation, format, label and boot-sector upkeep.
//
// In memory a volume keeps its chains only for clusters in use: they are
// numbered densely in disk order (compact index), and the used-cluster bitmap
// with its rank index converts between the two numberings.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "resizer/aligned_buffer.h"
#include "resizer/bitmap.h"
#include "resizer/processor.h"

namespace resizer {

// Loaders whose boot code a FAT volume may carry.
enum LoaderKind : int {
    kLoaderNone = 0,
    kLoaderDos = 1,
    kLoaderRecoveryConsole = 2,
    kLoaderNt = 3,
    kLoaderZrxDos = 4,
    kLoaderBootManager = 5,
};

// The loader a run of boot code starts, kLoaderNone when none is known.
int DetectLoader(const std::uint8_t* code, std::size_t length);

// The non-bootable boot sector (512 bytes): prints its message, waits for a
// key and restarts the boot.
const std::uint8_t* NonBootableSector();

// fsFlags bits of a FAT volume.
inline constexpr std::uint32_t kFatTolerated = 0x1;      // defects met and tolerated
inline constexpr std::uint32_t kFatCopiesDiffer = 0x2;
inline constexpr std::uint32_t kFatBadLongName = 0x4;    // an invalid long-name piece was skipped
inline constexpr std::uint32_t kFatShortTable = 0x40;    // the FAT cannot hold the data area

// Cluster counts: the largest FAT12 count and the largest FAT12/16 and FAT32
// counts a volume may have.
inline constexpr std::uint32_t kMaxFat12Clusters = 4085;
inline constexpr std::uint32_t kMaxFat16Clusters = 65525;
inline constexpr std::uint32_t kMaxFat32Clusters = 0x0FFFFFEE;
// What a new volume may get.
inline constexpr std::uint32_t kNewFat16Clusters = 65518;
inline constexpr std::uint32_t kNewFat32Clusters = 268435438;
inline constexpr std::uint32_t kMinFat32Clusters = 65536;

// Special cluster indices.
inline constexpr std::int64_t kNoCluster = -1;   // an entry without a cluster
inline constexpr std::int64_t kRootRegion = -2;  // the FAT12/16 root region
inline constexpr std::int64_t kNoRoot = -3;      // none yet / invalid

class FATProcessor;

// Everything that can deliver FAT data to a copy.
class FATSourceProcessor : public FSProcessor {
public:
    // The volume whose label, serial, loader kind and root are used.
    virtual FATProcessor* GetFATProcessor() = 0;
    // Absolute first sector of each underlying data area; returns how many.
    virtual int GetDataAreaStarts(std::uint64_t* starts) = 0;

    // Clusters all files and directories would need at 1, 2, 4 ... 128 sectors.
    std::uint64_t neededClusters[8] = {};
};

class FATProcessor : public FATSourceProcessor {
public:
    FATProcessor();

    void ReadControlStructures(bool lenient, bool deep, const PartitionParameters* known) override;
    void CalculateParameters(const PartitionOptions* opts, FSProcessor* source) override;
    void Resize(FSProcessor* source) override;
    void Format() override;
    void StreamOut(FSProcessor* rawTarget, Processor::Mutex* lock) override;
    void UpdateBootSector(const PartitionOptions* opts) override;
    void GetParameters(PartitionParameters* out) override;
    void SetParameters(const PartitionParameters* in) override;
    void SetVolumeLabel(const PartitionOptions* opts) override;

    FATProcessor* GetFATProcessor() override { return this; }
    int GetDataAreaStarts(std::uint64_t* starts) override;

    // FAT-type specifics.
    virtual bool PrefersLargerClusters(std::uint32_t clusterSize, std::uint64_t clusters) const = 0;
    virtual void SetRootDirectorySize(const PartitionOptions&) {}
    virtual std::uint64_t GetNeededClusters() const;
    virtual std::uint64_t GetFirstDataSector() const;
    virtual void WriteBackupBootSector(const std::uint8_t*) {}
    virtual void PrepareSystemArea();
    // Cluster count for a layout (0 = does not fit); capped tells whether the
    // type's maximum cut it.
    virtual std::uint64_t CountClusters(const PartitionOptions& opts, bool withMinimum, bool* capped) = 0;
    virtual std::uint64_t GetFATSectors(std::uint64_t clusters) const = 0;
    virtual void ReadRootDirectory() = 0;
    virtual std::int64_t GetEntryCluster(const std::uint8_t* entry) const = 0;
    virtual void ReadFAT(unsigned copy) = 0;
    virtual void WriteVolumeLabel() = 0;
    virtual void WriteSystemArea() = 0;
    // Marks the clusters in use named by count sectors of the FAT (data holds
    // them; first is the sector's number within the FAT).
    virtual void UpdateBlockBitmap(std::uint64_t first, std::uint64_t count, const std::uint8_t* data) = 0;
    virtual void CopyBootTemplate(std::uint8_t* sector, int kind) const = 0;

    bool IsFat12() const;

    // Geometry (sectors relative to the partition).
    int loaderKind = kLoaderNone;
    std::uint64_t firstDataSector = 0;
    std::uint32_t reservedSectors = 0;
    std::uint32_t sectorsPerFAT = 0;
    std::uint32_t fatCount = 0;
    std::uint32_t activeFAT = 0;
    bool mirroring = true;
    std::uint64_t hiddenSectors = 0;
    std::int64_t rootIndex = kNoRoot;
    std::uint32_t rootSectors = 0;
    std::uint64_t rootEntriesInUse = 0;
    bool labelPresent = false;
    std::uint64_t bootSectDos = 0;   // absolute sector of the saved DOS boot sector
    std::uint64_t bootSectDat = 0;   // and of the recovery console's
    std::int64_t cmdconsCluster = kNoRoot;

    // Clusters in use, their rank index, the internal FAT over compact
    // indices (0 broken, 1 bad, 2 end of chain, n + 3 next is n).
    Bitmap used;
    RankIndex rank;
    PackedArray fat;
    std::uint64_t usedCount = 0;

    // Layout of a target.
    int sourceType = 0;
    std::uint64_t clustersToPlace = 0;
    AlignedBuffer reservedBuffer;
    AlignedBuffer rootBuffer;  // FAT12/16 root region

protected:
    // Values a FAT entry is normalised into.
    static constexpr std::int64_t kEndOfChain = -1;
    static constexpr std::int64_t kBad = -2;
    static constexpr std::int64_t kBroken = -3;

    std::uint64_t ClusterBytes() const { return std::uint64_t{blockSize} * 512; }
    std::uint64_t FatSector(unsigned copy) const { return reservedSectors + std::uint64_t{copy} * sectorsPerFAT; }
    // Sector (relative) of a cluster index.
    std::uint64_t ClusterSector(std::uint64_t index) const { return firstDataSector + index * blockSize; }
    // Compact index of a used cluster.
    std::uint64_t Compact(std::uint64_t cluster) const { return rank.CountSet(0, cluster); }
    std::uint64_t ClusterOf(std::uint64_t compact) const;

    // The common part of recognition: jump, signature, cluster size.
    void ReadBootSector(std::uint8_t* sector);
    // Stores one normalised entry of the FAT copy being read.
    void StoreEntry(std::uint64_t cluster, std::int64_t value);
    void BeginFatRead();
    // Normalises a raw 28-bit value into an index or one of the marks.
    std::int64_t Normalise(std::uint32_t value) const;
    // The directory walk and its parts.
    void ParseDirectory(std::uint8_t* entries, std::size_t count, std::int64_t own, std::int64_t parent, bool root);
    void EnqueueDirectory(std::int64_t first, std::int64_t parent, bool root);
    void WalkQueue();
    void Account(std::uint64_t bytes, std::int64_t first, bool directory, bool root);
    void FollowFile(std::int64_t first, std::uint64_t bytes);
    // Chain of a directory as compact indices.
    std::vector<std::uint64_t> DirectoryChain(std::int64_t first);
    void ReadClusters(const std::vector<std::uint64_t>& chain, std::uint8_t* buffer);
    void WriteClusters(const std::vector<std::uint64_t>& chain, const std::uint8_t* buffer);
    // Rewrites a directory in place: no label, deleted or broken entries;
    // the label entry appended when it is not blank.
    void RewriteWithLabel(std::uint8_t* entries, std::size_t count, bool keepEntries);
    void MakeLabelEntry(std::uint8_t* entry);
    // The FAT entry of a used cluster as written to disk (28-bit form).
    std::uint32_t OutputEntry(std::uint64_t compact, std::uint32_t endMark, std::uint32_t badMark,
                              const MessageRecord& invalid) const;
    // Fills buf with the FAT entries [firstEntry, firstEntry + n) of the
    // internal FAT; put stores one entry.
    template <typename Put>
    void BuildFatPiece(std::uint64_t firstEntry, std::uint64_t n, std::uint32_t endMark, std::uint32_t badMark,
                       std::uint32_t entry0, std::uint32_t entry1, const MessageRecord& invalid, Put put) const;
    // Boot-sector fields common to every type, over the reserved buffer.
    void FillCommonBootFields(std::uint8_t* b);
    // The 11-byte boot-sector label for the current label.
    void BootLabel(std::uint8_t* out) const;
    void CalculateCore(const PartitionOptions& opts, FATSourceProcessor* source);
    void ChooseClusterSize(const PartitionOptions& opts, FATSourceProcessor* source);
    void WriteFatCopies(unsigned piece, std::uint32_t endMark, std::uint32_t badMark, std::uint32_t entry0,
                        std::uint32_t entry1, const MessageRecord& invalid, int width);
    static void TakeLabel(std::uint8_t* out, const std::uint8_t* in);

    // Counted by the reader while the FAT is read.
    std::uint64_t runningCount_ = 0;
    bool comparing_ = false;
    std::vector<PackedArray> chunks_;
    std::uint64_t chunkEntries_ = 0;

    // The walk.
    bool strict_ = false;
    Bitmap reached_;        // over compact indices
    Bitmap dirClusters_;    // over compact indices: clusters of directories
    PackedArray extent_;    // per compact index: sectors holding data - 1
    struct Queued {
        std::int64_t first;
        std::int64_t parent;
    };
    std::vector<Queued> queue_;
    std::uint64_t lastParsed_ = 0;
    std::vector<std::uint8_t> dirBuffer_;
    std::uint16_t dosDate_ = 0;
    std::uint16_t dosTime_ = 0;
    bool haveTime_ = false;
    void CurrentDosTime();
};

class FAT16Processor : public FATProcessor {
public:
    FAT16Processor();
    int GetType() const override { return kFsFat16; }
    void ReadSuperblock() override;
    void GetParameters(PartitionParameters* out) override;
    void SetParameters(const PartitionParameters* in) override;

    bool PrefersLargerClusters(std::uint32_t, std::uint64_t) const override { return false; }
    void SetRootDirectorySize(const PartitionOptions& opts) override;
    std::uint64_t GetNeededClusters() const override;
    std::uint64_t GetFirstDataSector() const override;
    void PrepareSystemArea() override;
    std::uint64_t CountClusters(const PartitionOptions& opts, bool withMinimum, bool* capped) override;
    std::uint64_t GetFATSectors(std::uint64_t clusters) const override;
    void ReadRootDirectory() override;
    std::int64_t GetEntryCluster(const std::uint8_t* entry) const override;
    void ReadFAT(unsigned copy) override;
    void WriteVolumeLabel() override;
    void WriteSystemArea() override;
    void UpdateBlockBitmap(std::uint64_t first, std::uint64_t count, const std::uint8_t* data) override;
    void CopyBootTemplate(std::uint8_t* sector, int kind) const override;
};

class FAT32Processor : public FATProcessor {
public:
    FAT32Processor();
    int GetType() const override { return kFsFat32; }
    void ReadSuperblock() override;

    bool PrefersLargerClusters(std::uint32_t clusterSize, std::uint64_t clusters) const override;
    void WriteBackupBootSector(const std::uint8_t* sector0) override;
    void PrepareSystemArea() override;
    std::uint64_t CountClusters(const PartitionOptions& opts, bool withMinimum, bool* capped) override;
    std::uint64_t GetFATSectors(std::uint64_t clusters) const override;
    void ReadRootDirectory() override;
    std::int64_t GetEntryCluster(const std::uint8_t* entry) const override;
    void ReadFAT(unsigned copy) override;
    void WriteVolumeLabel() override;
    void WriteSystemArea() override;
    void UpdateBlockBitmap(std::uint64_t first, std::uint64_t count, const std::uint8_t* data) override;
    void CopyBootTemplate(std::uint8_t* sector, int kind) const override;
};

// Registers the two FAT processors in the factory (indices 6 and 7).
void RegisterFATProcessors();

}  // namespace resizer
