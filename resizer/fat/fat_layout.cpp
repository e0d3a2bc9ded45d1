// FAT volumes as targets: layout calculation, format, label, boot-sector
// upkeep and streaming the used sectors out.
#include <algorithm>
#include <cstring>
#include <memory>

#include "fat_boot.h"
#include "fat_bytes.h"
#include "resizer/fat/fs_fat.h"
#include "resizer/helpers.h"

namespace resizer {

namespace {

bool IsPowerOfTwoUpTo128(unsigned v) { return v != 0 && v <= 128 && (v & (v - 1)) == 0; }

// Labels are compared as the fixed 11-byte, space-padded field. There is no terminator, so a label
// counts as blank only when all 11 bytes are spaces.
bool BlankLabel(const std::uint8_t* label) {
    for (int i = 0; i < 11; ++i)
        if (label[i] != ' ') return false;
    return true;
}

// The largest count c whose FATs and clusters fit in avail sectors.
template <typename FatSectors>
std::uint64_t LargestFit(std::uint64_t avail, std::uint32_t clusterSize, std::uint32_t fats, FatSectors fatSectors) {
    // The FAT size depends on the cluster count and the count on the room the FATs leave, so the
    // answer is found by trial instead of by a formula.
    const auto fits = [&](std::uint64_t c) { return fats * fatSectors(c) + c * clusterSize <= avail; };
    // This start ignores the FATs, so it can only be too high.
    std::uint64_t c = avail / clusterSize;
    while (c > 0 && !fits(c)) {
        // The excess in whole clusters is a good step down. With 1000 sectors, one-sector
        // clusters, two FATs and 4 sectors per FAT, c = 1000 is 8 over, and the next try, 992,
        // fits exactly. An excess below one cluster still steps by 1, so the loop ends.
        const std::uint64_t need = fats * fatSectors(c) + c * clusterSize - avail;
        const std::uint64_t d = std::max<std::uint64_t>(1, need / clusterSize);
        // The counts are unsigned: a step as large as c must stop at 0 instead of wrapping round.
        c = d >= c ? 0 : c - d;
    }
    while (fits(c + 1)) ++c;
    return c;
}

}  // namespace

// ---- type specifics ----

bool FAT32Processor::PrefersLargerClusters(std::uint32_t clusterSize, std::uint64_t clusters) const {
    // Clusters under 8 sectors are always passed over for larger ones if a larger size works. From
    // 8 to 32 sectors the size is passed over only when it would give more than 2097152 clusters.
    return clusterSize < 8 || (clusterSize < 64 && clusters > 2097152);
}

// The source's need is kept once per cluster size, indexed by the power of two: 1 sector is index
// 0, 8 sectors index 3, 128 sectors index 7. The result therefore follows whatever blockSize holds
// at the moment, including the trial values ChooseClusterSize puts there.
std::uint64_t FATProcessor::GetNeededClusters() const { return neededClusters[IntLog2(blockSize) & 7]; }

std::uint64_t FAT16Processor::GetNeededClusters() const {
    const std::uint64_t all = FATProcessor::GetNeededClusters();
    // Here the root directory lies outside the data area, so its clusters come off the need. A
    // cluster holds 16 entries per sector: 100 entries with 4-sector clusters take (100 + 63) / 64
    // = 2 clusters.
    const std::uint64_t root = (rootEntriesInUse + 16 * blockSize - 1) / (16 * blockSize);
    return all > root ? all - root : 0;
}

std::uint64_t FATProcessor::GetFirstDataSector() const {
    return reservedSectors + std::uint64_t{fatCount} * sectorsPerFAT;
}

// The fixed root directory sits between the last FAT and the first cluster, so rootSectors must be
// set before this is called.
std::uint64_t FAT16Processor::GetFirstDataSector() const {
    return FATProcessor::GetFirstDataSector() + rootSectors;
}

void FAT16Processor::SetRootDirectorySize(const PartitionOptions& opts) {
    // The boot sector stores the root size as a 16-bit entry count: 4095 sectors give 65520
    // entries, while 4096 would give 65536 and no longer fit.
    if (opts.rootSectors > 4095) Raise(msg::FormatImpossible);
    const std::uint64_t r = (rootEntriesInUse + 15) / 16;
    if (r > 4095) Raise(msg::ResizeImpossible);
    // With no size requested, the root gets at least 32 sectors (512 entries), or more if the
    // source needs it: 600 entries take 38 sectors. A requested size that is too small is raised
    // to the need, unless exactStart forbids it.
    if (opts.rootSectors == 0)
        rootSectors = static_cast<std::uint32_t>(std::max<std::uint64_t>(r, 32));
    else if (opts.rootSectors >= r)
        rootSectors = opts.rootSectors;
    else if (opts.exactStart)
        Raise(msg::ResizeImpossible);
    else
        rootSectors = static_cast<std::uint32_t>(r);
}

// Returns the cluster count for the current blockSize, or 0 if that size can't work. It reads
// reservedSectors, rootSectors and fatCount, which must be set by then. capped tells the caller
// that the type's limit, not the volume's size, held the count down.
std::uint64_t FAT16Processor::CountClusters(const PartitionOptions& opts, bool withMinimum, bool* capped) {
    *capped = false;
    const std::uint64_t overhead = reservedSectors + std::uint64_t{rootSectors};
    // Without this test the unsigned subtraction below would wrap to a huge amount of room.
    if (overhead >= size) return 0;
    const std::uint64_t largest =
        LargestFit(size - overhead, blockSize, fatCount, [this](std::uint64_t c) { return GetFATSectors(c); });
    std::uint64_t m = 1;
    if (withMinimum && sourceType != 0) m = std::max<std::uint64_t>(GetNeededClusters(), 1);
    std::uint64_t c = std::min<std::uint64_t>(largest, kNewFat16Clusters);
    if (c < m) return 0;
    if (opts.minimalSize) c = m;
    if (largest > kNewFat16Clusters && !opts.minimalSize) *capped = true;
    // 4085 and 4086 clusters are read as FAT12 by some systems and as FAT16
    // by others: take the neighbouring count that all agree on.
    if (c == kMaxFat12Clusters || c == kMaxFat12Clusters + 1) {
        // The count may only drop if the data still fits. With m = 3000 a count of 4085 becomes
        // 4084; with m = 4085 it must rise to 4087, which needs room for 4087 clusters; otherwise
        // this cluster size is refused.
        if (m < kMaxFat12Clusters)
            c = kMaxFat12Clusters - 1;
        else if (largest >= kMaxFat12Clusters + 2)
            c = kMaxFat12Clusters + 2;
        else
            return 0;
    }
    return c;
}

// Same contract as the FAT16 version, but kMinFat32Clusters is a floor even for a new volume, so a
// small volume may fail with large clusters and succeed with smaller ones.
std::uint64_t FAT32Processor::CountClusters(const PartitionOptions& opts, bool withMinimum, bool* capped) {
    *capped = false;
    if (reservedSectors >= size) return 0;
    const std::uint64_t largest =
        LargestFit(size - reservedSectors, blockSize, fatCount, [this](std::uint64_t c) { return GetFATSectors(c); });
    std::uint64_t m = kMinFat32Clusters;
    if (withMinimum && sourceType != 0) m = std::max<std::uint64_t>(GetNeededClusters(), kMinFat32Clusters);
    // A need above the limit is refused here, so cutting c down to the limit below can't leave the
    // data without room.
    if (largest < m || m > kNewFat32Clusters) return 0;
    std::uint64_t c = opts.minimalSize ? m : largest;
    if (c > kNewFat32Clusters) {
        c = kNewFat32Clusters;
        *capped = true;
    }
    return c;
}

// ---- calculation ----

void FATProcessor::ChooseClusterSize(const PartitionOptions& opts, FATSourceProcessor* source) {
    bool capped = false;
    if (opts.blockSize != 0) {
        // A size given by the caller is checked only for form here. Whether it fits is found by
        // the CountClusters call that follows in CalculateCore.
        if (!IsPowerOfTwoUpTo128(opts.blockSize)) Raise(fatmsg::InvalidClusterSize);
        if (opts.blockSize == 128 && !opts.allowLargeClusters) Raise(msg::FormatImpossible);
        blockSize = opts.blockSize;
        return;
    }
    std::uint32_t best = 0;
    std::uint64_t bestCost = 0;
    bool formatWouldFit = false;
    // Sizes are tried from large to small. Halving 1 gives 0, which ends the loop.
    for (std::uint32_t cs = opts.allowLargeClusters ? 128 : 64; cs >= 1; cs /= 2) {
        // CountClusters and GetNeededClusters read the member, so each trial size has to be stored
        // in it first. The final choice is put back after the loop.
        blockSize = cs;
        const std::uint64_t c = CountClusters(opts, true, &capped);
        if (c == 0) {
            bool ignored;
            // Counting again without the source's need shows whether an empty volume would fit.
            // That decides which error is raised if no size works.
            if (source != nullptr && CountClusters(opts, false, &ignored) != 0) formatWouldFit = true;
            continue;
        }
        if (opts.minimalSize) {
            // The cost is the sectors taken by all FATs plus the clusters. On a tie the later,
            // smaller cluster size wins.
            const std::uint64_t cost = GetFATSectors(c) * fatCount + c * cs;
            if (best == 0 || cost <= bestCost) {
                best = cs;
                bestCost = cost;
            }
        } else if (best == 0 || (!capped && !PrefersLargerClusters(cs, c))) {
            // The first size that works is the largest and serves as the fallback. A smaller one
            // replaces it only if its count isn't capped, which would leave part of the volume
            // unused, and the type doesn't prefer larger clusters.
            best = cs;
        }
    }
    if (best == 0) Raise(formatWouldFit ? msg::ResizeImpossible : msg::FormatImpossible);
    blockSize = best;
}

void FATProcessor::CalculateParameters(const PartitionOptions* options, FSProcessor* sourceProcessor) {
    const PartitionOptions opts = options != nullptr ? *options : PartitionOptions{};
    FATSourceProcessor* source = nullptr;
    if (sourceProcessor != nullptr) {
        // Only a source that can hand over FAT data can be copied into this layout; any other
        // processor ends in an error here instead of being treated as no source.
        source = dynamic_cast<FATSourceProcessor*>(sourceProcessor);
        if (source == nullptr) Raise(msg::ResizeImpossible);
    }
    CalculateCore(opts, source);
}

// The order matters: reserved sectors, FAT count and root size feed the cluster count, which in
// turn gives the FAT size and the first data sector. Every size is in 512-byte sectors.
void FATProcessor::CalculateCore(const PartitionOptions& opts, FATSourceProcessor* source) {
    if (sectorSize != 512) Raise(msg::FormatImpossible);
    FATProcessor* under = nullptr;
    // The object may have been calculated before, so what came from an earlier source is cleared
    // first. A sourceType of 0 means a new, empty volume in all later steps.
    sourceType = 0;
    std::fill(std::begin(neededClusters), std::end(neededClusters), 0);
    rootEntriesInUse = 0;
    if (source != nullptr) {
        if (source->GetType() != kFsFat16 && source->GetType() != kFsFat32) Raise(msg::ResizeImpossible);
        sourceType = source->GetType();
        std::copy(std::begin(source->neededClusters), std::end(source->neededClusters), neededClusters);
        under = source->GetFATProcessor();
        rootEntriesInUse = under->rootEntriesInUse;
    }

    // An explicit value wins. Otherwise FAT32 takes 32 sectors, a FAT16 target keeps a FAT16
    // source's count, and the rest, such as FAT32 to FAT16, take 1.
    if (opts.reservedSectors != 0)
        reservedSectors = opts.reservedSectors;
    else if (GetType() == kFsFat32)
        reservedSectors = 32;
    else if (under != nullptr && under->GetType() == kFsFat16)
        reservedSectors = under->reservedSectors;
    else
        reservedSectors = 1;
    fatCount = opts.fatCount != 0 ? opts.fatCount : under != nullptr ? under->fatCount : 2;
    if (fatCount >= 128) Raise(msg::FormatImpossible);
    SetRootDirectorySize(opts);

    ChooseClusterSize(opts, source);
    bool capped = false;
    // This call also covers a cluster size given by the caller, which ChooseClusterSize accepts
    // without counting.
    std::uint64_t clusters = CountClusters(opts, true, &capped);
    if (clusters == 0) {
        bool ignored;
        Raise(source != nullptr && CountClusters(opts, false, &ignored) != 0 ? msg::ResizeImpossible
                                                                               : msg::FormatImpossible);
    }
    blockCount = clusters;
    if (source != nullptr) source->SetTargetBlockSize(this);
    sectorsPerFAT = static_cast<std::uint32_t>(GetFATSectors(clusters));
    firstDataSector = GetFirstDataSector();
    if (firstDataSector + clusters * blockSize > size) Raise(msg::FormatImpossible);
    if (clusters < GetNeededClusters()) Raise(msg::ResizeImpossible);
    AlignDataArea(opts, source);
    // AlignDataArea works on the members, so the count is read back and all values that depend on
    // it are worked out again below.
    clusters = blockCount;

    sectorsPerFAT = static_cast<std::uint32_t>(GetFATSectors(clusters));
    firstDataSector = GetFirstDataSector();
    progressTotal = firstDataSector;
    sectorsWritten = 0;
    // The volume ends with its last whole cluster. Sectors left over behind it are dropped from
    // size, and this is the value the boot sector gets.
    size = firstDataSector + clusters * blockSize;
    // The field counts from hiddenBase; a start below it gives 0 instead of wrapping.
    hiddenSectors = start >= opts.hiddenBase ? start - opts.hiddenBase : 0;
    clustersToPlace = GetNeededClusters();
    if (source == nullptr && GetType() == kFsFat32) {
        // A new FAT32 volume writes its root directory's first cluster.
        progressTotal += blockSize;
        // Index 0 is the first data cluster, which the disk numbers as 2. It's the one cluster in
        // use on a new FAT32 volume.
        rootIndex = 0;
        clustersToPlace = 1;
    }
    freeBlocks = clusters - clustersToPlace;
    badBlocks = 0;
    fsFlags = 0;
    activeFAT = 0;
    mirroring = true;

    if (source != nullptr) {
        // Our system area may not fall on a bad cluster of the source.
        if (disk != nullptr && disk == source->disk &&
            (source->QuerySectors(start, firstDataSector) & kQueryBad) != 0)
            Raise(msg::BadBlocksPreventResize);
        TakeLabel(label, source->label);
        fileCount = source->fileCount;
        directoryCount = source->directoryCount;
        dataBytes = source->dataBytes;
        loaderKind = under->loaderKind;
        if (!opts.newVolumeId) std::memcpy(volumeId, source->volumeId, sizeof volumeId);
    } else {
        fileCount = 0;
        directoryCount = 1;
        dataBytes = 0;
        loaderKind = kLoaderNone;
        // The first four bytes, the part written to the boot sector, are left as they are; only
        // the rest is cleared.
        std::memset(volumeId + 4, 0, sizeof volumeId - 4);
    }
    // A new type's boot sector comes from a template: give it the label.
    labelPresent = source == nullptr || opts.setLabel || sourceType != GetType();
    if (opts.setLabel) {
        TakeLabel(label, opts.label);
        if (under != nullptr) TakeLabel(under->label, opts.label);
    }
}

// ---- writing ----

void FATProcessor::Format() {
    // PrepareSystemArea marks the used clusters, rank is then built from that bitmap, and writing
    // the FATs relies on rank. Changing used after Build would give wrong chain positions.
    PrepareSystemArea();
    rank.Build(used);
    WriteSystemArea();
}

void FATProcessor::PrepareSystemArea() {
    used.Resize(blockCount);
    usedCount = 0;
    reservedBuffer.Allocate(std::uint64_t{reservedSectors} * 512, 512);
    // A copy that keeps the type keeps the source's own boot code (Resize
    // reads it over this), whatever loader it names.
    if (loaderKind == kLoaderNone || sourceType == GetType())
        std::memcpy(reservedBuffer.data(), NonBootableSector(), 512);
    else
        CopyBootTemplate(reservedBuffer.data(), loaderKind);
}

void FAT16Processor::PrepareSystemArea() {
    FATProcessor::PrepareSystemArea();
    rootBuffer.Allocate(std::uint64_t{rootSectors} * 512, 512);
    RewriteWithLabel(rootBuffer.data(), std::uint64_t{rootSectors} * 16, false);
}

void FAT32Processor::PrepareSystemArea() {
    FATProcessor::PrepareSystemArea();
    std::uint8_t* r = reservedBuffer.data();
    const BootTemplate& dos = FindBootTemplate(true, kLoaderDos);
    const BootTemplate& nt = FindBootTemplate(true, kLoaderNt);
    // Sectors 2 and 8 get the same code because the backup area starts at sector 6, so 8 is the
    // backup of 2. Each sector is skipped when the reserved area is too short to hold it.
    if (dos.second != nullptr && reservedSectors > 2) std::memcpy(r + 2 * 512, dos.second, 512);
    if (dos.second != nullptr && reservedSectors > 8) std::memcpy(r + 8 * 512, dos.second, 512);
    if (nt.second != nullptr && reservedSectors > 12) std::memcpy(r + 12 * 512, nt.second, 512);
    // Only a new volume gets its root here: one used cluster whose compact entry is 2, the value
    // OutputEntry turns into the end-of-chain mark.
    if (sourceType == 0) {
        used.Set(static_cast<std::uint64_t>(rootIndex));
        usedCount = 1;
        fat.Resize(1, 2);
        fat.Set(0, 2);
    }
}

// Fills one 32-byte directory entry with the volume-label attribute. The start cluster and size
// stay 0, as a label has no data.
void FATProcessor::MakeLabelEntry(std::uint8_t* e) {
    CurrentDosTime();
    std::memset(e, 0, 32);
    std::memcpy(e, label, 11);
    e[11] = 0x08;
    Put16(e + 14, dosTime_);
    Put16(e + 16, dosDate_);
    Put16(e + 18, dosDate_);
    Put16(e + 22, dosTime_);
    Put16(e + 24, dosDate_);
}

// Packs the directory in place and puts the current label after the last kept entry. Without
// keepEntries the result is an empty directory with at most the label. The zeroed rest marks the
// end of the directory.
void FATProcessor::RewriteWithLabel(std::uint8_t* entries, std::size_t count, bool keepEntries) {
    std::size_t out = 0;
    if (keepEntries) {
        std::size_t i = 0;
        while (i < count && entries[32 * i] != 0) {
            std::uint8_t* e = entries + 32 * i;
            if (e[0] == 0xE5) {
                ++i;
                continue;
            }
            std::size_t take = 1;
            // Long-name parts must be tested first: their attribute 0x0F contains the label bit
            // 0x08, so the other order would drop them as labels.
            if (e[11] == 0x0F) {
                const unsigned n = CheckLongName(e, count - i);
                if (n == 0) {
                    ++i;
                    continue;
                }
                // The parts and the short entry after them move as one. With two parts, three
                // entries are taken. Parts that don't form a valid name are dropped one at a time.
                take = n + 1;
            } else if (e[11] & 0x08) {
                // Old labels are dropped here, so setting a blank label removes the label entry
                // altogether.
                ++i;
                continue;
            }
            // out never passes i, so entries only move towards the start. Source and target may
            // overlap, hence memmove.
            std::memmove(entries + 32 * out, e, 32 * take);
            out += take;
            i += take;
        }
    }
    if (!BlankLabel(label)) {
        if (out >= count) Raise(fatmsg::NoRoomForLabel);
        MakeLabelEntry(entries + 32 * out);
        ++out;
    }
    std::memset(entries + 32 * out, 0, 32 * (count - out));
}

void FATProcessor::BootLabel(std::uint8_t* out) const {
    if (BlankLabel(label))
        std::memcpy(out, "NO NAME    ", 11);
    else
        std::memcpy(out, label, 11);
}

// Sets the fields FAT12, FAT16 and FAT32 have in common and leaves the other bytes of the template
// alone. The values must be final, so it runs after CalculateCore.
void FATProcessor::FillCommonBootFields(std::uint8_t* b) {
    std::uint16_t heads = 0, sectorsPerTrack = 0;
    GetDiskGeometry(&heads, &sectorsPerTrack);
    Put16(b + 11, 512);
    b[13] = static_cast<std::uint8_t>(blockSize);
    Put16(b + 14, reservedSectors);
    b[16] = static_cast<std::uint8_t>(fatCount);
    b[21] = 0xF8;
    Put16(b + 24, sectorsPerTrack);
    Put16(b + 26, heads);
    Put32(b + 28, static_cast<std::uint32_t>(hiddenSectors));
    Put32(b + 32, static_cast<std::uint32_t>(size));
}

std::uint32_t FATProcessor::OutputEntry(std::uint64_t compact, std::uint32_t endMark, std::uint32_t badMark,
                                        const MessageRecord& invalid) const {
    // Compact values: 0 and 1 become the bad mark, 2 ends a chain, and 3 or more name a used
    // cluster by its position. A value of 8 means position 5; if that cluster is number 40 on the
    // volume, the entry written is 42.
    const std::uint64_t v = fat.Get(compact);
    if (v < 2) return badMark;
    if (v == 2) return endMark;
    if (v - 3 >= usedCount) Raise(invalid);
    return static_cast<std::uint32_t>(ClusterOf(v - 3) + 2);
}

template <typename Put>
void FATProcessor::BuildFatPiece(std::uint64_t firstEntry, std::uint64_t n, std::uint32_t endMark,
                                 std::uint32_t badMark, std::uint32_t entry0, std::uint32_t entry1,
                                 const MessageRecord& invalid, Put put) const {
    if (firstEntry == 0) {
        put(0, entry0);
        if (n > 1) put(1, entry1);
    }
    // FAT entries 0 and 1 describe no cluster, so entry e belongs to cluster e - 2. The range is
    // cut to the piece and to the last cluster. Unused clusters are never put and keep the
    // buffer's zero, which means free.
    const std::uint64_t from = std::max<std::uint64_t>(firstEntry, 2) - 2;
    const std::uint64_t to = std::min(firstEntry + n, blockCount + 2);
    if (to <= 2 || from >= to - 2) return;
    // Clusters in disk order; a chain that goes on to the next used cluster
    // (the usual case) needs no search for its position.
    std::uint64_t compact = rank.CountSet(0, from);
    std::int64_t cluster = used.Find(from, 0, to - 2);
    while (cluster >= 0) {
        // The search runs to the end of the volume, not of the piece, because a chain may go on in
        // a later piece.
        const std::int64_t next = used.Find(static_cast<std::uint64_t>(cluster) + 1, 0, blockCount);
        const std::uint64_t v = fat.Get(compact);
        std::uint32_t entry;
        // Position compact + 1 is stored as compact + 4. At position 10 a value of 14 means
        // position 11, which is the cluster just found in next.
        if (v == compact + 4 && next >= 0)
            entry = static_cast<std::uint32_t>(next + 2);
        else
            entry = OutputEntry(compact, endMark, badMark, invalid);
        put(static_cast<std::uint64_t>(cluster) + 2 - firstEntry, entry);
        ++compact;
        cluster = next >= 0 && static_cast<std::uint64_t>(next) < to - 2 ? next : -1;
    }
}

void FATProcessor::WriteFatCopies(unsigned pieceSectors, std::uint32_t endMark, std::uint32_t badMark,
                                  std::uint32_t entry0, std::uint32_t entry1, const MessageRecord& invalid,
                                  int width) {
    AlignedBuffer buffer(std::uint64_t{pieceSectors} * 512, 512);
    std::uint8_t* b = buffer.data();
    // The piece must hold a whole number of entries. For 12 bits, 126 sectors give 43008 entries,
    // as 126 is divisible by 3; with another size an entry could straddle two pieces.
    const std::uint64_t perPiece = std::uint64_t{pieceSectors} * 512 * 8 / width;
    // Each piece is built once and written into every copy.
    for (std::uint64_t first = 0; first < sectorsPerFAT; first += pieceSectors) {
        const std::uint64_t n = std::min<std::uint64_t>(pieceSectors, sectorsPerFAT - first);
        {
            // The whole buffer is cleared, even for a short last piece: free entries rely on the
            // zeros, and the 12-bit case merges into what is already there.
            std::memset(b, 0, pieceSectors * 512);
            const std::uint64_t firstEntry = first / pieceSectors * perPiece;
            BuildFatPiece(firstEntry, perPiece, endMark, badMark, entry0, entry1, invalid,
                          [b, width](std::uint64_t i, std::uint32_t v) {
                              if (width == 32) {
                                  Put32(b + 4 * i, v);
                              } else if (width == 16) {
                                  Put16(b + 2 * i, v);
                              } else {
                                  // Two 12-bit entries share three bytes. The value 0xABC in an
                                  // even entry gives BC and the low half A; in an odd one the high
                                  // half C and then AB. The masks keep the neighbour's half byte.
                                  std::uint8_t* p = b + i * 3 / 2;
                                  if (i & 1) {
                                      p[0] = static_cast<std::uint8_t>((p[0] & 0x0F) | (v << 4 & 0xF0));
                                      p[1] = static_cast<std::uint8_t>(v >> 4);
                                  } else {
                                      p[0] = static_cast<std::uint8_t>(v);
                                      p[1] = static_cast<std::uint8_t>((p[1] & 0xF0) | (v >> 8 & 0x0F));
                                  }
                              }
                          });
        }
        for (unsigned copy = 0; copy < fatCount; ++copy) {
            WriteSectors(FatSector(copy) + first, n, b);
            if (width == 32) ReportProgress();
        }
    }
    if (width == 32) ReportProgress();
}

void FAT16Processor::WriteSystemArea() {
    ReportProgress();
    std::uint8_t* b = reservedBuffer.data();
    FillCommonBootFields(b);
    Put16(b + 17, rootSectors * 16);
    // A size that doesn't fit 16 bits is stored as 0 here, and readers then use the 32-bit field
    // at offset 32.
    Put16(b + 19, size <= 65535 ? static_cast<std::uint32_t>(size) : 0);
    Put16(b + 22, sectorsPerFAT);
    b[36] = 0x80;
    b[37] = 0;
    b[38] = 0x29;
    std::memcpy(b + 39, volumeId, 4);
    // When the type is kept and no label was asked for, the label field already in the buffer
    // stays as it is.
    if (labelPresent) BootLabel(b + 43);
    std::memcpy(b + 54, IsFat12() ? "FAT12   " : "FAT16   ", 8);
    b[510] = 0x55;
    b[511] = 0xAA;
    WriteSectors(0, reservedSectors, b);
    if (IsFat12())
        WriteFatCopies(126, 0xFFF, 0xFF7, 0xFF8, 0xFFF, fatmsg::InvalidFat16Value, 12);
    else
        WriteFatCopies(126, 0xFFFF, 0xFFF7, 0xFFF8, 0xFFFF, fatmsg::InvalidFat16Value, 16);
    WriteSectors(reservedSectors + std::uint64_t{fatCount} * sectorsPerFAT, rootSectors, rootBuffer.data());
    ReportProgress();
    CheckCopiedCount();
}

void FAT32Processor::WriteSystemArea() {
    ReportProgress();
    std::uint8_t* b = reservedBuffer.data();
    FillCommonBootFields(b);
    // The root entry count and the 16-bit size and FAT length are 0 on FAT32; the 32-bit fields
    // replace them.
    Put16(b + 17, 0);
    Put16(b + 19, 0);
    Put16(b + 22, 0);
    Put32(b + 36, sectorsPerFAT);
    Put16(b + 40, 0);
    Put16(b + 42, 0);
    Put32(b + 44, static_cast<std::uint32_t>(rootIndex + 2));
    // Only sectors that are written are named: the information sector needs
    // a second reserved sector, the backup is sector 6 whenever it is written.
    Put16(b + 48, reservedSectors > 1 ? 1 : 0);
    Put16(b + 50, reservedSectors > 6 ? 6 : 0);
    b[64] = 0x80;
    b[65] = 0;
    b[66] = 0x29;
    std::memcpy(b + 67, volumeId, 4);
    if (labelPresent) BootLabel(b + 71);
    std::memcpy(b + 82, "FAT32   ", 8);
    b[510] = 0x55;
    b[511] = 0xAA;
    if (reservedSectors > 1) {
        // Sector 1 is the information sector: three signatures and the number of free clusters.
        std::uint8_t* info = b + 512;
        std::memset(info, 0, 512);
        Put32(info, 0x41615252);
        Put32(info + 484, 0x61417272);
        Put32(info + 488, static_cast<std::uint32_t>(freeBlocks));
        info[510] = 0x55;
        info[511] = 0xAA;
    }
    // The backups are copied only once sectors 0 and 1 are complete. With exactly 7 reserved
    // sectors the boot sector gets a backup but the information sector doesn't.
    if (reservedSectors > 6) std::memcpy(b + 6 * 512, b, 512);
    if (reservedSectors > 7) std::memcpy(b + 7 * 512, b + 512, 512);
    WriteSectors(0, reservedSectors, b);
    WriteFatCopies(127, 0x0FFFFFFF, 0x0FFFFFF7, 0xFFFFFFF8, 0xFFFFFFFF, fatmsg::InvalidFat32Value, 32);
    if (sourceType == 0) {
        AlignedBuffer root(ClusterBytes(), 512);
        RewriteWithLabel(root.data(), ClusterBytes() / 32, false);
        WriteSectors(ClusterSector(static_cast<std::uint64_t>(rootIndex)), blockSize, root.data());
    }
    ReportProgress();
    CheckCopiedCount();
}

void FAT32Processor::WriteBackupBootSector(const std::uint8_t* sector0) {
    // Sector 6 belongs to the reserved area only when more than 6 sectors are reserved; otherwise
    // this write would land in the first FAT.
    if (reservedSectors > 6) WriteSectors(6, 1, sector0);
}

// ---- label ----

void FATProcessor::SetVolumeLabel(const PartitionOptions* opts) {
    if (opts == nullptr || !opts->setLabel) return;
    // The root directory and its entry count have to be loaded before the label changes, because
    // WriteVolumeLabel rewrites the existing entries around the new label.
    ReadControlStructures(true, false, nullptr);
    TakeLabel(label, opts->label);
    ClearCancel();
    WriteVolumeLabel();
}

namespace {
// Stores the label into sector 0 at offset; a boot sector without the
// extended signature has no label field and is left alone.
bool PutBootLabel(std::uint8_t* b, unsigned signatureAt, const std::uint8_t* label11) {
    if (b[signatureAt] != 0x29) return false;
    std::memcpy(b + signatureAt + 5, label11, 11);
    return true;
}
}  // namespace

void FAT16Processor::WriteVolumeLabel() {
    // This is tested before anything is written, so a volume whose root is too small is left
    // unchanged.
    if (rootSectors < (rootEntriesInUse + 15) / 16) throw ResizeRequired();
    RewriteWithLabel(rootBuffer.data(), std::uint64_t{rootSectors} * 16, true);
    WriteSectors(reservedSectors + std::uint64_t{fatCount} * sectorsPerFAT, rootSectors, rootBuffer.data());
    AlignedBuffer sector(512, 512);
    // The boot sector is read back so that only its label field changes.
    ReadSectors(0, 1, sector.data());
    std::uint8_t text[11];
    BootLabel(text);
    if (PutBootLabel(sector.data(), 38, text)) WriteSectors(0, 1, sector.data());
}

void FAT32Processor::WriteVolumeLabel() {
    const std::vector<std::uint64_t> chain = DirectoryChain(rootIndex);
    if (chain.size() < (rootEntriesInUse + 16 * blockSize - 1) / (16 * blockSize)) throw ResizeRequired();
    // The whole chain is held in one buffer so that entries, and long names that cross a cluster
    // border, can be packed as one directory.
    AlignedBuffer buffer(chain.size() * ClusterBytes(), 512);
    ReadClusters(chain, buffer.data());
    RewriteWithLabel(buffer.data(), chain.size() * ClusterBytes() / 32, true);
    WriteClusters(chain, buffer.data());
    AlignedBuffer sector(512, 512);
    ReadSectors(0, 1, sector.data());
    std::uint8_t text[11];
    BootLabel(text);
    if (PutBootLabel(sector.data(), 66, text)) {
        WriteSectors(0, 1, sector.data());
        // Checkers compare the two copies: keep the backup in step.
        WriteBackupBootSector(sector.data());
    }
}

// ---- boot-sector upkeep ----

void FATProcessor::UpdateBootSector(const PartitionOptions* opts) {
    const PartitionOptions none{};
    if (opts == nullptr) opts = &none;
    if (!opts->keepBootSector) {
        AlignedBuffer sector(512, 512);
        std::uint8_t* b = sector.data();
        ReadSectors(0, 1, b);
        std::uint16_t heads = 0, sectorsPerTrack = 0;
        GetDiskGeometry(&heads, &sectorsPerTrack);
        Put16(b + 24, sectorsPerTrack);
        Put16(b + 26, heads);
        Put32(b + 28, static_cast<std::uint32_t>(start >= opts->hiddenBase ? start - opts->hiddenBase : 0));
        WriteSectors(0, 1, b);
        WriteBackupBootSector(b);
    }
    if (fatCount <= 1) return;
    // At most 8192 sectors, or 4 MiB, are held at a time.
    const std::uint64_t piece = std::min<std::uint64_t>(8192, sectorsPerFAT);
    AlignedBuffer buffer(piece * 512, 512);
    for (std::uint64_t first = 0; first < sectorsPerFAT; first += piece) {
        const std::uint64_t n = std::min<std::uint64_t>(piece, sectorsPerFAT - first);
        ReadSectors(FatSector(activeFAT) + first, n, buffer.data());
        for (unsigned copy = 0; copy < fatCount; ++copy)
            if (copy != activeFAT) WriteSectors(FatSector(copy) + first, n, buffer.data());
    }
}

// ---- streaming out ----

void FATProcessor::StreamOut(FSProcessor* raw, Processor::Mutex* lock) {
    const std::uint64_t clusterBytes = ClusterBytes();
    // The buffer holds about 4 MiB of clusters, but at least 3 clusters, so that the rounding
    // below can't give 0.
    const std::uint64_t n = std::max<std::uint64_t>(3, (4u << 20) / (clusterBytes + 4));
    AlignedBuffer buffer(n * clusterBytes, 512);
    // Rounded down to a multiple of 3 sectors so that every FAT piece starts on a whole 12-bit
    // entry. With 4-sector clusters n is 2044, and 8176 sectors become 8175.
    const std::uint64_t pieceSectors = n * blockSize / 3 * 3;
    // Only one FAT is streamed, so the sectors of the other copies are left out of the total.
    raw->progressTotal = firstDataSector - std::uint64_t{fatCount - 1} * sectorsPerFAT +
                         (blockCount - freeBlocks) * blockSize;
    raw->sectorsWritten = 0;
    raw->ReportProgress();

    const auto readLocked = [&](std::uint64_t sector, std::uint64_t count) {
        if (lock != nullptr) {
            // The lock covers the read alone, so others aren't held up while the data is written
            // to raw.
            Processor::MutexLock hold(lock);
            ReadSectors(sector, count, buffer.data());
        } else {
            ReadSectors(sector, count, buffer.data());
        }
    };
    const auto copyRange = [&](std::uint64_t from, std::uint64_t to, bool fatRange) {
        for (std::uint64_t s = from; s < to; s += pieceSectors) {
            const std::uint64_t count = std::min(pieceSectors, to - s);
            readLocked(s, count);
            // The FAT pieces fill the used bitmap as they pass, at an offset counted from the
            // start of the FAT. The cluster loop below depends on this, so the FAT must be copied
            // first.
            if (fatRange) UpdateBlockBitmap(s - from, count, buffer.data());
            raw->WriteSectors(s, count, buffer.data());
            raw->ReportProgress();
        }
    };

    used.Resize(blockCount);
    copyRange(0, reservedSectors, false);
    const std::uint64_t active = FatSector(GetType() == kFsFat32 ? activeFAT : 0);
    copyRange(active, active + sectorsPerFAT, true);
    // This is the fixed root directory on FAT12 and FAT16. On FAT32 the range is empty.
    copyRange(FatSector(fatCount), firstDataSector, false);

    std::int64_t cluster = used.Find(0, 0, blockCount);
    while (cluster >= 0) {
        const std::uint64_t first = static_cast<std::uint64_t>(cluster);
        // Neighbouring used clusters are read in one go, up to the n that fit the buffer. A longer
        // run continues in the next round.
        std::uint64_t run = 1;
        while (run < n && first + run < blockCount && used.Get(first + run)) ++run;
        readLocked(ClusterSector(first), run * blockSize);
        raw->WriteSectors(ClusterSector(first), run * blockSize, buffer.data());
        raw->ReportProgress();
        cluster = used.Find(first + run, 0, blockCount);
    }
}

}  // namespace resizer
