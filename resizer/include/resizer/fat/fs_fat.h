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

#include "resizer/stored_fields.h"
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

    // The copy's reading side. A block is the smaller of the two cluster
    // sizes; list entries are block numbers or the marks below.
    static constexpr std::int64_t kListFree = -1;        // a block without data: zero-filled
    static constexpr std::int64_t kListRootRegion = -2;  // the FAT12/16 root region
    static constexpr std::int64_t kListNone = -3;

    // Chain heads, block numbering and directory map; returns the block count.
    virtual std::uint64_t PrepareSource() = 0;
    // Flag byte (kQuery*) for a run of absolute sectors.
    virtual unsigned QuerySectors(std::uint64_t first, std::uint64_t count) = 0;
    // Fills up to capacity list entries in disk order; rootAt receives the
    // list index of the root directory's first block, or kListNone. Returns
    // 0 when everything was delivered.
    virtual std::uint64_t GetBlocks(bool freeFirst, std::int64_t* list, std::uint64_t capacity,
                                    std::int64_t* rootAt) = 0;
    virtual void SetTargetBlockSize(FATProcessor* target) = 0;
    // Restarts the delivery; overlapTarget is the target when both share a disk.
    virtual void StartCoping(FATProcessor* overlapTarget) = 0;
    virtual std::uint64_t CurrentSourceSector() = 0;
    // Reads count list entries into block-sized slots of buffer, converting
    // directories through the block map (target cluster + 3, 0 = no place).
    virtual void ReadBlocks(std::uint8_t* buffer, const std::int64_t* list, std::uint64_t count,
                            std::uint64_t blockOffset, const PackedArray& map, std::uint64_t mapOffset) = 0;
    virtual std::uint64_t GetFirstBlockIndex(std::uint64_t compact) = 0;
    virtual std::uint64_t GetFirstBlock(std::uint64_t block) = 0;
    // The next block of the same chain, or kListFree at its end.
    virtual std::int64_t GetNextBlock(std::uint64_t block) = 0;
    // The block that may stay at an absolute sector (marked delivered), or kListNone.
    virtual std::int64_t GetExactBlock(std::uint64_t sector) = 0;
    virtual std::uint64_t GetRootBlockCount() = 0;
    virtual std::int64_t GetRootBlock() = 0;
    virtual std::uint64_t GetBlockCount() = 0;

    // Clusters all files and directories would need at 1, 2, 4 ... 128 sectors.
    std::uint64_t neededClusters[8] = {};
};

// QuerySectors flags.
inline constexpr unsigned kQueryData = 0x1;         // data of a used cluster lies there
inline constexpr unsigned kQueryUndelivered = 0x2;  // data not yet delivered
inline constexpr unsigned kQueryBad = 0x4;          // a bad cluster lies there
inline constexpr unsigned kQueryExact = 0x8;        // a block could stay where it is
inline constexpr unsigned kQueryFree = 0x10;        // a free or broken cluster lies there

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
    FSProcessor* Merge(FSProcessor* second, const char16_t* directory) override;

    FATProcessor* GetFATProcessor() override { return this; }
    int GetDataAreaStarts(std::uint64_t* starts) override;

    // Source side of a copy.
    std::uint64_t PrepareSource() override;
    unsigned QuerySectors(std::uint64_t first, std::uint64_t count) override;
    std::uint64_t GetBlocks(bool freeFirst, std::int64_t* list, std::uint64_t capacity,
                            std::int64_t* rootAt) override;
    void SetTargetBlockSize(FATProcessor* target) override;
    void StartCoping(FATProcessor* overlapTarget) override;
    std::uint64_t CurrentSourceSector() override;
    void ReadBlocks(std::uint8_t* buffer, const std::int64_t* list, std::uint64_t count, std::uint64_t blockOffset,
                    const PackedArray& map, std::uint64_t mapOffset) override;
    std::uint64_t GetFirstBlockIndex(std::uint64_t compact) override;
    std::uint64_t GetFirstBlock(std::uint64_t block) override;
    std::int64_t GetNextBlock(std::uint64_t block) override;
    std::int64_t GetExactBlock(std::uint64_t sector) override;
    std::uint64_t GetRootBlockCount() override;
    std::int64_t GetRootBlock() override;
    std::uint64_t GetBlockCount() override;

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
    // FAT12/16 only: the root region in and out of a copy.
    virtual void ConvertRootDirectory(std::uint8_t* target, std::size_t targetEntries, const PackedArray* map);
    // Stores bytes of the converted root at a byte offset of the root region.
    virtual void StoreRootDirectory(const std::uint8_t* data, std::size_t bytes, std::size_t offset);
    // Keeps source clusters in place when a volume is resized where it lies.
    void AlignDataArea(const PartitionOptions& opts, FATSourceProcessor* source);

    bool IsFat12() const;
    // Sectors of one list slot of the copy being prepared.
    std::uint64_t BlockSlotSectors() const { return BlockSectors(); }
    // List slots of one target cluster.
    std::uint64_t SlotsPerCluster() const { return SlotsPerTargetCluster(); }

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
    // As the second volume of a merge: the block map's entries of this
    // volume start at readMapOffset, and references to the root directory
    // are written as mergeRootCluster.
    std::uint64_t readMapOffset = 0;
    std::uint32_t mergeRootCluster = 0;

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
    std::uint64_t Compact(std::uint64_t cluster) const { return rank.CountBefore(cluster); }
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
    // True when a cluster of this volume's data area that is not in use
    // lies within [first, first + count) (absolute sectors).
    bool HoldsFreeCluster(std::uint64_t first, std::uint64_t count) const;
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
    std::uint64_t chunkEntries_ = 0;       // a power of two
    unsigned chunkShift_ = 0;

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

    // Source side of a copy.
    bool prepared_ = false;
    int copyTargetType_ = 0;
    std::uint32_t copyTargetCluster_ = 0;  // target cluster size in sectors
    bool targetLarger_ = false;            // target clusters hold several source clusters
    std::uint64_t ratio_ = 1;              // blocks per source cluster, or clusters per piece
    unsigned ratioShift_ = 0;              // its log2
    // Directory clusters are few: a bit per used cluster says whether it is
    // one, and its directory's first cluster is looked up by its position.
    Bitmap dirMember_;                     // over compact indices
    struct DirCluster {
        std::uint64_t compact;
        std::uint64_t head;  // first compact of its directory
    };
    std::vector<DirCluster> dirHeads_;     // sorted by compact
    PackedArray pieceHead_;                // compact -> first compact of its piece (larger targets)
    Bitmap delivered_;                     // over blocks
    std::uint64_t deliveryPos_ = 0;        // compact index
    int deliveryState_ = 0;
    bool rootRegionDelivered_ = false;
    // Split file blocks whose place in the overlapping target is free: they
    // are delivered first, so that their sectors are soon free for others.
    Bitmap freePlaced_;                    // over blocks
    std::uint64_t freePlacedPos_ = 0;      // compact index
    void NoteFreePlaces(const FATProcessor& target);
    std::uint64_t DeliverFreePlaced(std::int64_t* list, std::uint64_t capacity);

    std::uint64_t BlockSectors() const;
    std::uint64_t SlotsPerTargetCluster() const;
    bool IsDirectoryCluster(std::uint64_t compact) const;
    std::uint64_t DirectoryHead(std::uint64_t compact) const;
    // Sectors of data in a file cluster; of a whole directory (by its head).
    std::uint64_t FileDataSectors(std::uint64_t compact) const;
    std::uint64_t DirectoryDataSectors(std::uint64_t head) const;
    std::uint64_t DirectorySlots(std::uint64_t head) const;
    std::uint64_t RootSlots() const;
    std::uint64_t FirstBlockOfCluster(std::uint64_t compact) const;
    std::uint64_t ClusterOfBlock(std::uint64_t block) const;
    // Relative sector of a block.
    std::uint64_t BlockSector(std::uint64_t block) const;
    std::uint64_t PieceLength(std::uint64_t head) const;
    // Rewrites directory entries for the target: dropped deletions, broken
    // long names and (root) labels; clusters through the map.
    void ConvertDirectory(const std::uint8_t* source, std::size_t sourceEntries, std::uint8_t* target,
                          std::size_t targetEntries, bool root, const PackedArray* map);
    std::uint32_t MapCluster(std::int64_t cluster, const PackedArray* map) const;

    // Target side of a copy.
    void RunCopy(FATSourceProcessor* source, PackedArray& map, std::vector<std::uint64_t>& rootList,
                 const std::vector<std::uint64_t>& bad, bool sameDisk, bool direct, bool haveExact);
    void BuildTargetFat(FATSourceProcessor* source, const PackedArray& map, const std::vector<std::uint64_t>& rootList,
                        const std::vector<std::uint64_t>& badClusters);
    void UpdateBootCopies(FATSourceProcessor* source, const PackedArray& map);
    void WriteBootCopies();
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
    void ConvertRootDirectory(std::uint8_t* target, std::size_t targetEntries, const PackedArray* map) override;
    void StoreRootDirectory(const std::uint8_t* data, std::size_t bytes, std::size_t offset) override;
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

// For tests: the bytes of block data a copy's batch starts with and the most
// it may hold back (0: the defaults, 4 MiB and 256 MiB).
void SetFatCopyBatchBytes(std::uint64_t batch, std::uint64_t most);

}  // namespace resizer
