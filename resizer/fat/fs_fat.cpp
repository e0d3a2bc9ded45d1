// FAT volumes: recognition, reading the FAT and walking the directories.
#include "resizer/fat/fs_fat.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <ctime>
#include <map>

#include "fat_bytes.h"
#include "resizer/factory.h"
#include "resizer/helpers.h"

namespace resizer {

namespace {

// Two FAT copies disagree; caught by the reader, which only notes it.
class DifferentFATCopies : public Error {
public:
    DifferentFATCopies() : Error(fatmsg::DifferentCopies) {}
};

bool PowerOfTwoUpTo128(unsigned v) { return v != 0 && v <= 128 && (v & (v - 1)) == 0; }

// The code divides this by blockSize, which counts sectors, so it bounds chains in 512-byte
// sectors: 0x7FFFFF of them come to 512 bytes less than 4 GiB. With 8 sectors per cluster the
// limit is 1048575 clusters.
constexpr std::uint64_t kMaxDirectoryBytes = 0x7FFFFF;

}  // namespace

// ---- construction and numbering ----

FATProcessor::FATProcessor() {
    std::memset(label, ' ', 11);
    mirroring = true;
    directoryCount = 1;
}

FAT16Processor::FAT16Processor() { rootIndex = kRootRegion; }

FAT32Processor::FAT32Processor() { rootIndex = kNoRoot; }

// FAT12 has no type of its own: the cluster count alone separates it from FAT16. Moving blockCount
// across kMaxFat12Clusters therefore changes how table entries are unpacked.
bool FATProcessor::IsFat12() const { return GetType() == kFsFat16 && blockCount <= kMaxFat12Clusters; }

// Inverse of Compact. A compact index is the position of a cluster among those whose FAT entry is
// not zero: if clusters 0, 1 and 5 are in use, compact index 2 stands for cluster 5. It needs rank
// to have been built from used.
std::uint64_t FATProcessor::ClusterOf(std::uint64_t compact) const {
    std::int64_t cluster = rank.Select(compact);
    if (cluster < 0) Raise(fatmsg::CompactOutOfRange);
    return static_cast<std::uint64_t>(cluster);
}

int FATProcessor::GetDataAreaStarts(std::uint64_t* starts) {
    starts[0] = start + firstDataSector;
    return 1;
}

void FATProcessor::CurrentDosTime() {
    if (haveTime_) return;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // The year field has seven bits counted from 1980, hence the clamp to 1980 + 127. Seconds are
    // stored halved, so 13:45:30 becomes 26624 + 1440 + 15 = 28079.
    int year = std::clamp(local.tm_year + 1900, 1980, 2107);
    dosDate_ = static_cast<std::uint16_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    dosTime_ = static_cast<std::uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    haveTime_ = true;
}

// Zero bytes become blanks, as a label is padded to 11 characters. A first byte of 0xE5 would mark
// the directory entry as deleted, so it is replaced.
void FATProcessor::TakeLabel(std::uint8_t* out, const std::uint8_t* in) {
    for (int i = 0; i < 11; ++i) out[i] = in[i] == 0 ? ' ' : in[i];
    if (out[0] == 0xE5) out[0] = 'x';
}

// ---- recognition ----

void FATProcessor::ReadBootSector(std::uint8_t* b) {
    if (sectorSize != 512) throw InvalidFileSystem();
    ReadSectors(0, 1, b);
    // Masking bit 1 lets one comparison accept both jump opcodes, 0xE9 and 0xEB. The signature
    // bytes 55 AA read as 0xAA55 in little-endian order.
    if ((b[0] & ~2u) != 0xE9 || Get16(b + 510) != 0xAA55) throw InvalidFileSystem();
}

void FAT16Processor::ReadSuperblock() {
    AlignedBuffer buffer(512, 512);
    std::uint8_t* b = buffer.data();
    ReadBootSector(b);
    std::uint64_t fsSize = Get16(b + 19) != 0 ? Get16(b + 19) : Get32(b + 32);
    const unsigned cluster = b[13];
    if (!PowerOfTwoUpTo128(cluster)) Raise(fatmsg::InvalidClusterSize);
    const unsigned reserved = Get16(b + 14);
    const unsigned fats = b[16];
    const unsigned spf = Get16(b + 22);
    const unsigned rootEntries = Get16(b + 17);
    if (reserved == 0 || fats < 1 || fats > 127 || spf == 0 || rootEntries == 0 || rootEntries % 16 != 0)
        throw InvalidFileSystem();
    const std::uint64_t fds = reserved + std::uint64_t{fats} * spf + rootEntries / 16;
    if (fds >= fsSize) throw InvalidFileSystem();
    std::uint64_t clusters = (fsSize - fds) / cluster;
    if (clusters < 1 || clusters > kMaxFat16Clusters) throw InvalidFileSystem();

    blockSize = cluster;
    blockCount = clusters;
    reservedSectors = reserved;
    fatCount = fats;
    sectorsPerFAT = spf;
    rootSectors = rootEntries / 16;
    firstDataSector = fds;
    // The table is too small for the data area, so the cluster count is cut to what it can
    // describe, less the two reserved entries: 9 sectors of FAT12 hold 9216 / 3 = 3072 entries, or
    // 3070 clusters.
    if (spf < GetFATSectors(clusters)) {
        if (clusters > kMaxFat12Clusters) {
            clusters = std::uint64_t{spf} * 256 - 2;
            // A FAT16 count cut down into the FAT12 range would make IsFat12 switch the entry
            // width, so such a volume is refused.
            if (clusters <= kMaxFat12Clusters) throw InvalidFileSystem();
        } else {
            clusters = std::uint64_t{spf} * 1024 / 3 - 2;
        }
        blockCount = clusters;
        fsFlags |= kFatShortTable;
    }
    fsSize = fds + clusters * cluster;
    if (placedSize < fsSize) throw ErrorInSuperblock(msg::InvalidPartitionSize);
    size = fsSize;
    std::memset(volumeId, 0, sizeof volumeId);
    std::memcpy(volumeId, b + 39, 4);
    loaderKind = DetectLoader(b + 62, 448);
    rootIndex = kRootRegion;
}

void FAT32Processor::ReadSuperblock() {
    AlignedBuffer buffer(512, 512);
    std::uint8_t* b = buffer.data();
    ReadBootSector(b);
    std::uint64_t fsSize = Get32(b + 32) != 0 ? Get32(b + 32) : Get16(b + 19);
    const unsigned cluster = b[13];
    if (!PowerOfTwoUpTo128(cluster)) Raise(fatmsg::InvalidClusterSize);
    const unsigned reserved = Get16(b + 14);
    const unsigned fats = b[16];
    const std::uint32_t spf = Get32(b + 36);
    if (reserved == 0 || fats < 1 || fats > 127 || Get16(b + 22) != 0 || spf == 0) throw InvalidFileSystem();
    const std::uint64_t fds = reserved + std::uint64_t{fats} * spf;
    if (fds > 0xFFFFFFFFu || fds >= fsSize) throw InvalidFileSystem();
    std::uint64_t clusters = (fsSize - fds) / cluster;
    if (clusters < 1 || clusters > kMaxFat32Clusters) throw InvalidFileSystem();
    blockSize = cluster;
    reservedSectors = reserved;
    fatCount = fats;
    sectorsPerFAT = spf;
    firstDataSector = fds;
    rootSectors = 0;
    if (spf < GetFATSectors(clusters)) {
        clusters = std::uint64_t{spf} * 128 - 2;
        fsFlags |= kFatShortTable;
    }
    blockCount = clusters;
    const std::uint32_t root = Get32(b + 44);
    // Cluster numbers on disk start at 2, indices here at 0. The test uses the count already cut
    // for a short table, so the root lies within what the FAT describes.
    if (root < 2 || root - 2 >= clusters) throw InvalidFileSystem();
    rootIndex = root - 2;
    const unsigned flags = Get16(b + 40);
    // The low four bits select the copy that ReadControlStructures reads. Bit 7 set means the
    // copies are not kept equal, which turns their comparison off.
    activeFAT = flags & 0x0F;
    if (activeFAT >= fats) throw InvalidFileSystem();
    mirroring = (flags & 0x80) == 0;
    fsSize = fds + clusters * cluster;
    if (placedSize < fsSize) throw ErrorInSuperblock(msg::InvalidPartitionSize);
    if (Get16(b + 42) != 0) throw ErrorInSuperblock(msg::UnsupportedFsVersion);
    size = fsSize;
    std::memset(volumeId, 0, sizeof volumeId);
    std::memcpy(volumeId, b + 67, 4);
    loaderKind = DetectLoader(b + 90, 420);
}

// ---- reading the FAT ----

std::int64_t FATProcessor::Normalise(std::uint32_t v) const {
    // Takes entries already brought to 28-bit form, whatever their width on disk. A link comes
    // back as an index from 0, so disk value 2 gives 0; value 1 and links beyond the last cluster
    // give kBroken. The ReadFAT methods filter out free entries beforehand.
    if (v == 0x0FFFFFF7) return kBad;
    if (v >= 0x0FFFFFF8) return kEndOfChain;
    if (v >= 2 && v < blockCount + 2) return v - 2;
    return kBroken;
}

void FATProcessor::BeginFatRead() { runningCount_ = 0; }

// Takes the nonzero entries in rising cluster order. Values are shifted by 3 for storage: 0 is a
// broken link, 1 a bad cluster, 2 the end of a chain, and 3 or more a link, so a link to cluster
// 10 is stored as 13. The first pass records them; with comparing_ set, the same walk checks
// another copy against that record and changes nothing but the counter.
void FATProcessor::StoreEntry(std::uint64_t cluster, std::int64_t value) {
    const std::uint64_t stored = value == kBroken ? 0 : static_cast<std::uint64_t>(value + 3);
    const std::uint64_t chunk = runningCount_ >> chunkShift_;
    const std::uint64_t at = runningCount_ & (chunkEntries_ - 1);
    if (!comparing_) {
        used.Set(cluster);
        if (stored != 0) {
            if (chunk >= chunks_.size()) Raise(fatmsg::SetInEmptyCompact);
            if (chunks_[chunk].Count() == 0) chunks_[chunk].Resize(chunkEntries_, blockCount + 2);
            if (at >= chunks_[chunk].Count()) Raise(fatmsg::InvalidCompactSet);
            chunks_[chunk].Set(at, stored);
        }
    } else {
        // A compact index ahead of runningCount_ means this copy left out a cluster that the first
        // pass found in use. Compact works here because rank was built before the comparison.
        if (!used.Get(cluster) || Compact(cluster) != runningCount_) throw DifferentFATCopies();
        std::uint64_t old = 0;
        if (chunk < chunks_.size() && chunks_[chunk].Count() != 0) old = chunks_[chunk].Get(at);
        if (old != stored) throw DifferentFATCopies();
    }
    ++runningCount_;
}

std::uint64_t FAT16Processor::GetFATSectors(std::uint64_t c) const {
    // The table has c + 2 entries, of 1.5 bytes for FAT12 and 2 for FAT16, rounded up to sectors.
    // For FAT12, 339 clusters give 2046 / 1024 = 1 sector and 340 give 2049 / 1024 = 2.
    return c <= kMaxFat12Clusters ? (3 * c + 1029) / 1024 : (4 * c + 1031) / 1024;
}

std::uint64_t FAT32Processor::GetFATSectors(std::uint64_t c) const { return (c + 129) / 128; }

void FAT16Processor::ReadFAT(unsigned copy) {
    BeginFatRead();
    const bool fat12 = IsFat12();
    const std::uint64_t sectors = GetFATSectors(blockCount);
    // 126 is a multiple of 3, and three sectors hold exactly 1024 FAT12 entries, so no entry
    // straddles two pieces. That makes 126 * 1024 / 3 = 43008 entries per piece, or 126 * 256 =
    // 32256 for FAT16.
    const std::uint64_t pieceSectors = 126;
    AlignedBuffer buffer(pieceSectors * 512, 512);
    const std::uint8_t* b = buffer.data();
    const std::uint64_t perPiece = fat12 ? 43008 : 32256;
    for (std::uint64_t first = 0; first < sectors; first += pieceSectors) {
        const std::uint64_t n = std::min(pieceSectors, sectors - first);
        ReadSectors(FatSector(copy) + first, n, buffer.data());
        const std::uint64_t base = first / pieceSectors * perPiece;
        if (first == 0) {
            const bool header = fat12 ? b[0] >= 0xF0 && b[1] == 0xFF && b[2] == 0xFF
                                      : Get16(b) >= 0xFFF0 && Get16(b + 2) == 0xFFFF;
            if (!header) fsFlags |= kFatTolerated;
        }
        const std::uint64_t lastEntry = std::min(base + perPiece, blockCount + 2);
        for (std::uint64_t e = std::max<std::uint64_t>(base, 2); e < lastEntry; ++e) {
            const std::uint64_t i = e - base;
            std::uint32_t v;
            if (fat12) {
                // Two entries share three bytes. For 34 12 AB, the even entry takes 0x34 and the
                // low half of 0x12, giving 0x234; the odd one takes the high half and 0xAB, giving
                // 0xAB1.
                const std::uint8_t* p = b + i * 3 / 2;
                v = (i & 1) ? (p[0] >> 4 | p[1] << 4) : (p[0] | (p[1] & 0x0F) << 8);
                // Special values are raised to their FAT32 form so that Normalise needs one set of
                // tests: 0xFF7 becomes 0x0FFFFFF7.
                if (v > 0xFF6) v += 0x0FFFF000;
            } else {
                v = Get16(b + 2 * i);
                if (v >= 0xFFF7) v += 0x0FFF0000;
            }
            if (v != 0) StoreEntry(e - 2, Normalise(v));
        }
    }
}

void FAT32Processor::ReadFAT(unsigned copy) {
    BeginFatRead();
    const std::uint64_t sectors = GetFATSectors(blockCount);
    const std::uint64_t pieceSectors = 127;
    AlignedBuffer buffer(pieceSectors * 512, 512);
    const std::uint8_t* b = buffer.data();
    for (std::uint64_t first = 0; first < sectors; first += pieceSectors) {
        const std::uint64_t n = std::min(pieceSectors, sectors - first);
        ReadSectors(FatSector(copy) + first, n, buffer.data());
        const std::uint64_t base = first * 128;
        if (first == 0) {
            const bool header = (Get32(b) & 0x0FFFFFF0) == 0x0FFFFFF0 && (Get32(b + 4) & 0x0FFFFFFF) == 0x0FFFFFFF;
            if (!header) fsFlags |= kFatTolerated;
        }
        const std::uint64_t lastEntry = std::min(base + n * 128, blockCount + 2);
        for (std::uint64_t e = std::max<std::uint64_t>(base, 2); e < lastEntry; ++e) {
            const std::uint32_t v = Get32(b + 4 * (e - base)) & 0x0FFFFFFF;
            if (v != 0) StoreEntry(e - 2, Normalise(v));
        }
    }
}

void FAT16Processor::UpdateBlockBitmap(std::uint64_t first, std::uint64_t count, const std::uint8_t* data) {
    // Marks clusters from a run of FAT sectors without touching the compact tables. It sets bits
    // and clears none, and it passes over bad clusters, which ReadFAT does count as in use.
    const bool fat12 = IsFat12();
    const std::uint64_t total = GetFATSectors(blockCount);
    std::uint64_t firstEntry, lastEntry;
    if (fat12) {
        // Three sectors are the smallest run with whole entries, so a run starts on a multiple of
        // 3, and its length may be uneven just at the end of the table. Sectors 3 to 5 hold
        // entries 1024 to 2047.
        if (first % 3 != 0) Raise(fatmsg::Fat12RunStart);
        if (first + count < total && count % 3 != 0) Raise(fatmsg::Fat12RunLength);
        firstEntry = first / 3 * 1024;
        lastEntry = firstEntry + count * 1024 / 3;
    } else {
        firstEntry = first * 256;
        lastEntry = firstEntry + count * 256;
    }
    lastEntry = std::min(lastEntry, blockCount + 2);
    for (std::uint64_t e = std::max<std::uint64_t>(firstEntry, 2); e < lastEntry; ++e) {
        const std::uint64_t i = e - firstEntry;
        std::uint32_t v;
        if (fat12) {
            const std::uint8_t* p = data + i * 3 / 2;
            v = (i & 1) ? (p[0] >> 4 | p[1] << 4) : (p[0] | (p[1] & 0x0F) << 8);
            if (v == 0xFF7) continue;
        } else {
            v = Get16(data + 2 * i);
            if (v == 0xFFF7) continue;
        }
        if (v != 0) used.Set(e - 2);
    }
}

void FAT32Processor::UpdateBlockBitmap(std::uint64_t first, std::uint64_t count, const std::uint8_t* data) {
    const std::uint64_t firstEntry = first * 128;
    const std::uint64_t lastEntry = std::min(firstEntry + count * 128, blockCount + 2);
    for (std::uint64_t e = std::max<std::uint64_t>(firstEntry, 2); e < lastEntry; ++e) {
        const std::uint32_t v = Get32(data + 4 * (e - firstEntry)) & 0x0FFFFFFF;
        if (v != 0 && v != 0x0FFFFFF7) used.Set(e - 2);
    }
}

// ---- entries ----

std::int64_t FAT16Processor::GetEntryCluster(const std::uint8_t* e) const {
    // Cluster 0 in a directory entry stands for the root, as in the ".." of a first-level
    // directory; in a file it means no data.
    const std::uint32_t v = Get16(e + 26);
    if (v >= 2 && v < blockCount + 2) return v - 2;
    if (v == 0) return (e[11] & 0x10) ? kRootRegion : kNoCluster;
    return kNoRoot;
}

std::int64_t FAT32Processor::GetEntryCluster(const std::uint8_t* e) const {
    const std::uint32_t v = std::uint32_t{Get16(e + 20)} << 16 | Get16(e + 26);
    if (v >= 2 && v < blockCount + 2) return v - 2;
    if (v == 0) return (e[11] & 0x10) ? rootIndex : kNoCluster;
    return kNoRoot;
}

// ---- control structures ----

void FATProcessor::ReadControlStructures(bool lenient, bool deep, const PartitionParameters* known) {
    // The order of the steps is fixed: read one FAT, build rank, compare the other copies, turn
    // links into compact ones, then walk the directories. Compact and ClusterOf depend on rank,
    // and the walk depends on fat.
    used.Resize(blockCount);
    // The number of used clusters is unknown during the first pass, so values go into chunks that
    // get memory when first needed. With 1000000 clusters at 20 bits, the square root is 4472, a
    // chunk takes 8192 entries and there are 123 chunks.
    const unsigned width = PackedArray::WidthFor(blockCount + 2);
    // A power of two, so that an entry's place is found by shifts.
    chunkEntries_ = std::bit_ceil(std::max<std::uint64_t>(1024, IntSqrt(blockCount * width)));
    chunkShift_ = static_cast<unsigned>(std::countr_zero(chunkEntries_));
    chunks_.clear();
    chunks_.resize((blockCount + chunkEntries_ - 1) / chunkEntries_);
    comparing_ = false;
    ReadFAT(GetType() == kFsFat32 ? activeFAT : 0);
    usedCount = runningCount_;
    rank.Build(used);
    freeBlocks = blockCount - usedCount;

    if (!lenient && !deep && known == nullptr && mirroring) {
        const unsigned active = GetType() == kFsFat32 ? activeFAT : 0;
        for (unsigned copy = 0; copy < fatCount; ++copy) {
            if (copy == active) continue;
            try {
                comparing_ = true;
                ReadFAT(copy);
                // Catches a copy that merely lacks entries at its end, which StoreEntry cannot
                // notice because it is not called for free clusters.
                if (runningCount_ != usedCount) throw DifferentFATCopies();
            } catch (const DifferentFATCopies&) {
                fsFlags |= kFatCopiesDiffer;
            }
        }
        comparing_ = false;
    }

    // The internal FAT: links become compact indices.
    fat.Resize(usedCount, usedCount + 2);
    {
        std::uint64_t i = 0;
        // Find yields used clusters in rising order, so i is the compact index of cluster. If just
        // clusters 4 and 9 are in use and 4 links to 9, the stored 12 becomes 1 + 3 = 4. A link to
        // a free cluster becomes 0, a broken link.
        for (std::int64_t cluster = used.Find(0, 0, blockCount); cluster >= 0;
             cluster = used.Find(static_cast<std::uint64_t>(cluster) + 1, 0, blockCount), ++i) {
            const std::vector<PackedArray>::size_type chunk = i >> chunkShift_;
            std::uint64_t v = chunks_[chunk].Count() != 0 ? chunks_[chunk].Get(i & (chunkEntries_ - 1)) : 0;
            if (v >= 3) {
                const std::uint64_t next = v - 3;
                v = used.Get(next) ? Compact(next) + 3 : 0;
            }
            fat.Set(i, v);
        }
    }
    std::vector<PackedArray>().swap(chunks_);

    std::fill(std::begin(neededClusters), std::end(neededClusters), 0);
    directoryCount = 0;
    fileCount = 0;
    dataBytes = 0;
    badBlocks = 0;
    rootEntriesInUse = 0;
    reached_.Resize(usedCount);
    for (std::uint64_t i = 0; i < usedCount; ++i) {
        if (fat.Get(i) == 1) {
            // Bad clusters count as reached, so a chain that runs into one is refused and the
            // later passes do not take them for lost.
            reached_.Set(i);
            ++badBlocks;
        }
    }

    strict_ = !lenient;
    if (strict_) {
        // A stored extent is one less than the number of sectors in use, so blockSize - 1 is the
        // largest. One-sector clusters still need the value 1, which Account uses as a mark on
        // directories.
        extent_.Resize(usedCount, std::max<std::uint32_t>(1, blockSize - 1));
        dirClusters_.Resize(usedCount);
    }
    queue_.clear();
    lastParsed_ = 0;
    ReadRootDirectory();
    WalkQueue();

    if (strict_) {
        for (std::uint64_t i = 0; i < usedCount; ++i) {
            // Nothing leads to these clusters. Their links are cleared, but they stay in used and
            // in usedCount.
            if (!reached_.Get(i)) {
                fat.Set(i, 0);
                fsFlags |= kFatTolerated;
            }
        }
        return;
    }

    // Root only: whatever the root does not reach is counted by its chains.
    Bitmap successor(usedCount);
    // An unreached cluster that no other one points to starts a chain. Finding successors first
    // keeps a chain from being counted from its middle.
    for (std::uint64_t i = 0; i < usedCount; ++i) {
        const std::uint64_t v = fat.Get(i);
        if (!reached_.Get(i) && v >= 3) successor.Set(v - 3);
    }
    const std::uint64_t piece = kMaxDirectoryBytes / blockSize;
    for (std::uint64_t head = 0; head < usedCount; ++head) {
        if (reached_.Get(head) || successor.Get(head)) continue;
        std::uint64_t length = 0;
        std::uint64_t c = head;
        for (;;) {
            reached_.Set(c);
            ++length;
            if (length == piece) {
                Account(length * ClusterBytes(), static_cast<std::int64_t>(ClusterOf(head)), false, false);
                length = 0;
            }
            const std::uint64_t v = fat.Get(c);
            if (v < 3 || reached_.Get(v - 3)) break;
            c = v - 3;
        }
        if (length != 0) Account(length * ClusterBytes(), static_cast<std::int64_t>(ClusterOf(head)), false, false);
    }
}

void FAT16Processor::ReadRootDirectory() {
    rootBuffer.Allocate(std::uint64_t{rootSectors} * 512, 512);
    ReadSectors(reservedSectors + std::uint64_t{fatCount} * sectorsPerFAT, rootSectors, rootBuffer.data());
    ParseDirectory(rootBuffer.data(), std::uint64_t{rootSectors} * 16, kRootRegion, kRootRegion, true);
}

void FAT32Processor::ReadRootDirectory() { EnqueueDirectory(rootIndex, rootIndex, true); }

// Checks a directory's chain before it is read. Marking clusters as reached makes a loop or a
// cluster shared with another chain raise an error, and it keeps WalkQueue finite, as no directory
// can be queued twice. In lenient mode a subdirectory is charged here by the length of its chain
// and not opened.
void FATProcessor::EnqueueDirectory(std::int64_t first, std::int64_t parent, bool root) {
    if (first < 0 || static_cast<std::uint64_t>(first) >= blockCount) Raise(msg::DirectoryCorrupted);
    if (!used.Get(first)) Raise(msg::FatCorrupted);
    const std::uint64_t limit = kMaxDirectoryBytes / blockSize;
    std::uint64_t c = Compact(first);
    std::uint64_t length = 0;
    for (;;) {
        if (reached_.Get(c)) Raise(msg::FatCorrupted);
        reached_.Set(c);
        if (++length > limit) Raise(msg::FatCorrupted);
        const std::uint64_t v = fat.Get(c);
        if (v == 2) break;
        if (v < 3) Raise(msg::FatCorrupted);
        c = v - 3;
    }
    if (strict_ || root)
        queue_.push_back({first, parent});
    else
        Account(length * ClusterBytes(), first, true, false);
}

std::vector<std::uint64_t> FATProcessor::DirectoryChain(std::int64_t first) {
    if (first < 0 || !used.Get(first)) Raise(fatmsg::FreeBlockInQueue);
    std::vector<std::uint64_t> chain;
    std::uint64_t c = Compact(first);
    for (;;) {
        chain.push_back(c);
        // A chain longer than usedCount must repeat a cluster, so this ends the loop on a cycle.
        if (chain.size() > usedCount) Raise(fatmsg::CycleInFat);
        const std::uint64_t v = fat.Get(c);
        if (v < 3) break;
        c = v - 3;
    }
    if (chain.size() > kMaxDirectoryBytes / blockSize) Raise(msg::NotEnoughMemory);
    return chain;
}

void FATProcessor::ReadClusters(const std::vector<std::uint64_t>& chain, std::uint8_t* buffer) {
    // Adjacent clusters are read in one transfer.
    std::vector<std::uint64_t> clusters(chain.size());
    for (std::size_t k = 0; k < chain.size(); ++k) clusters[k] = ClusterOf(chain[k]);
    std::size_t i = 0;
    // Clusters 5, 6, 7 and 12 are read in two transfers, of three clusters and one.
    while (i < chain.size()) {
        std::size_t run = 1;
        while (i + run < chain.size() && clusters[i + run] == clusters[i] + run) ++run;
        ReadSectors(ClusterSector(clusters[i]), run * blockSize, buffer + i * ClusterBytes());
        i += run;
    }
}

void FATProcessor::WriteClusters(const std::vector<std::uint64_t>& chain, const std::uint8_t* buffer) {
    for (std::size_t i = 0; i < chain.size(); ++i)
        WriteSectors(ClusterSector(ClusterOf(chain[i])), blockSize, buffer + i * ClusterBytes());
}

// ParseDirectory adds subdirectories to queue_, which is emptied into the sorted map before the
// next choice. With 40 parsed last and 10, 55 and 90 waiting, the order is 55, 90, 10 unless new
// ones come in.
void FATProcessor::WalkQueue() {
    // Taken in disk order, wrapping once past the last one parsed.
    std::map<std::uint64_t, std::int64_t> pending;
    AlignedBuffer buffer;
    std::size_t capacity = 0;
    for (;;) {
        for (const Queued& q : queue_) pending.emplace(static_cast<std::uint64_t>(q.first), q.parent);
        queue_.clear();
        if (pending.empty()) return;
        auto next = pending.lower_bound(lastParsed_);
        if (next == pending.end()) next = pending.begin();
        const std::int64_t first = static_cast<std::int64_t>(next->first);
        const std::int64_t parent = next->second;
        pending.erase(next);
        lastParsed_ = static_cast<std::uint64_t>(first);

        const std::vector<std::uint64_t> chain = DirectoryChain(first);
        const std::size_t bytes = chain.size() * ClusterBytes();
        if (bytes > capacity) {
            buffer.Allocate(bytes, 512);
            capacity = bytes;
        }
        ReadClusters(chain, buffer.data());
        if (strict_)
            for (std::uint64_t c : chain) dirClusters_.Set(c);
        const bool root = GetType() == kFsFat32 && first == rootIndex;
        ParseDirectory(buffer.data(), bytes / 32, first, parent, root);
    }
}

// Checks one directory, queues its subdirectories, and follows and charges its files. The variable
// counted leaves out deleted entries and whatever lies behind the end mark. In the root it starts
// at 1 to hold a place for the label, which is not counted when met.
void FATProcessor::ParseDirectory(std::uint8_t* entries, std::size_t count, std::int64_t own, std::int64_t parent,
                                  bool root) {
    if (!root && !strict_) Raise(fatmsg::NonRootInFastMode);
    std::size_t i = 0;
    std::uint64_t counted = 1;
    if (!root) {
        if (count < 2) Raise(msg::DirectoryCorrupted);
        const std::uint8_t* dot = entries;
        const std::uint8_t* dotdot = entries + 32;
        // 0x18 selects the directory and label bits, of which just the first may be set. The
        // clusters in both entries must agree with the place this directory was reached from.
        if ((dot[11] & 0x18) != 0x10 || (dotdot[11] & 0x18) != 0x10 || std::memcmp(dot, ".          ", 11) != 0 ||
            std::memcmp(dotdot, "..         ", 11) != 0 || GetEntryCluster(dot) != own ||
            GetEntryCluster(dotdot) != parent)
            Raise(msg::DirectoryCorrupted);
        i = 2;
        counted = 2;
    }
    const std::int64_t childParent = root ? (GetType() == kFsFat32 ? rootIndex : kRootRegion) : own;
    for (; i < count; ++i) {
        std::uint8_t* e = entries + 32 * i;
        if (e[0] == 0) break;
        if (e[0] == 0xE5) continue;
        const std::uint8_t attr = e[11];
        if (attr == 0x0F) {
            // A valid long name takes n slots and the loop adds one itself, hence n - 1. A bad
            // slot is flagged, skipped alone and not counted.
            const unsigned n = CheckLongName(e, count - i);
            if (n == 0) {
                fsFlags |= kFatBadLongName;
                continue;
            }
            counted += n;
            i += n - 1;
            continue;
        }
        if (attr & 0x08) {
            if (root)
                TakeLabel(label, e);
            else
                ++counted;
            continue;
        }
        ++counted;
        const std::uint32_t bytes = Get32(e + 28);
        if (attr & 0x10) {
            if (bytes != 0) Raise(msg::DirectoryCorrupted);
            const std::int64_t c = GetEntryCluster(e);
            if (root && std::memcmp(e, "CMDCONS    ", 11) == 0) cmdconsCluster = c;
            EnqueueDirectory(c, childParent, false);
            continue;
        }
        // Counted here because Account refuses zero bytes. A cluster number on an empty file is
        // flagged, and its chain is not followed.
        if (bytes == 0) {
            ++fileCount;
            const bool hasCluster = Get16(e + 26) != 0 || (GetType() == kFsFat32 && Get16(e + 20) != 0);
            if (hasCluster) fsFlags |= kFatTolerated;
            continue;
        }
        const std::int64_t c = GetEntryCluster(e);
        if (c < 0 || static_cast<std::uint64_t>(c) >= blockCount) Raise(msg::DirectoryCorrupted);
        if (!used.Get(c)) Raise(msg::FatCorrupted);
        if (bytes == 512) {
            if (root && std::memcmp(e, "BOOTSECTDOS", 11) == 0) bootSectDos = start + ClusterSector(c);
            if (!root && own == cmdconsCluster && std::memcmp(e, "BOOTSECTDAT", 11) == 0)
                bootSectDat = start + ClusterSector(c);
        }
        FollowFile(c, bytes);
        Account(bytes, c, false, false);
    }
    // The directory is charged for its entries in use, not its allocated length: a root with three
    // files, one of them with two long-name slots, gives 1 + 3 + 2 = 6 entries, or 192 bytes.
    Account(counted * 32, own, true, root);
}

// Follows as many clusters as the size calls for. A file of 10000 bytes in 4096-byte clusters has
// 20 sectors in 3 clusters, with extents 7, 7 and 3. The caller must have checked that first is in
// use.
void FATProcessor::FollowFile(std::int64_t first, std::uint64_t bytes) {
    const std::uint64_t n = (bytes + ClusterBytes() - 1) / ClusterBytes();
    const std::uint64_t sectors = (bytes + 511) / 512;
    std::uint64_t c = Compact(first);
    for (std::uint64_t k = 0; k < n; ++k) {
        if (reached_.Get(c)) Raise(msg::FatCorrupted);
        reached_.Set(c);
        if (strict_ && blockSize > 1 && sectors > 1)
            extent_.Set(c, std::min<std::uint64_t>(blockSize, sectors - k * blockSize) - 1);
        const std::uint64_t v = fat.Get(c);
        if (k + 1 == n) {
            // The chain goes on beyond the file size, so it is cut here. The tail stays unreached
            // and is dealt with at the end of ReadControlStructures.
            if (v != 2) {
                fat.Set(c, 2);
                fsFlags |= kFatTolerated;
            }
            break;
        }
        if (v >= 3) {
            c = v - 3;
            continue;
        }
        // A chain that ends too soon is blamed on the file size as long as nothing irregular has
        // been flagged, otherwise on the FAT.
        if (v == 2 && !(fsFlags & kFatTolerated)) Raise(msg::InvalidFileSize);
        Raise(msg::FatCorrupted);
    }
}

void FATProcessor::Account(std::uint64_t bytes, std::int64_t first, bool directory, bool root) {
    if (bytes == 0) Raise(fatmsg::ZeroSize);
    if (directory) {
        ++directoryCount;
    } else {
        ++fileCount;
        dataBytes += bytes;
    }
    const std::uint64_t t = (bytes + 511) / 512;
    // Element k sums the clusters needed if a cluster had 2^k sectors. 5000 bytes are 10 sectors
    // and add 10, 5, 3, 2, 1, 1, 1, 1.
    for (unsigned k = 0; k < 8; ++k) neededClusters[k] += (t + (std::uint64_t{1} << k) - 1) >> k;
    if (root) {
        rootEntriesInUse = bytes / 32;
        return;
    }
    if (!strict_ || !directory || first < 0) return;
    // A directory's extent: t - 1 as digits in base cluster size along its
    // chain, least significant first.
    std::uint64_t c = Compact(first);
    // Base 1 has no digits, so the length is kept as a row of ones: t = 4 marks the first three
    // clusters.
    if (blockSize == 1) {
        for (std::uint64_t k = 0; k + 1 < t; ++k) {
            extent_.Set(c, 1);
            const std::uint64_t v = fat.Get(c);
            if (v < 3) break;
            c = v - 3;
        }
        return;
    }
    // For 20 sectors with 8 per cluster, 19 is stored as 3, then 2, since 2 * 8 + 3 = 19.
    std::uint64_t rest = t - 1;
    while (rest != 0) {
        extent_.Set(c, rest % blockSize);
        rest /= blockSize;
        const std::uint64_t v = fat.Get(c);
        if (v < 3) break;
        c = v - 3;
    }
}

// ---- parameter records ----

void FATProcessor::GetParameters(PartitionParameters* out) {
    FSProcessor::GetParameters(out);
    // The word positions must agree with SetParameters, which reads the same record back.
    out->fsWordsA[0] = reservedSectors;
    out->fsWordsA[2] = sectorsPerFAT;
    out->fsWordsA[3] = fatCount;
    out->fsWordsA[5] = static_cast<std::uint32_t>(rootEntriesInUse);
    for (unsigned k = 0; k < 8; ++k)
        out->fsWordsC[8 + k] = static_cast<std::uint32_t>(std::min<std::uint64_t>(neededClusters[k], 0xFFFFFFFFu));
    out->fsWordsC[16] = activeFAT;
}

void FAT16Processor::GetParameters(PartitionParameters* out) {
    FATProcessor::GetParameters(out);
    out->fsWordsA[4] = rootSectors;
    if (blockCount <= kMaxFat12Clusters) out->fsWordsA[1] |= 1;
}

void FATProcessor::SetParameters(const PartitionParameters* in) {
    FSProcessor::SetParameters(in);
    if (in->sectorSize != 512) Raise(fatmsg::InvalidSectorSize);
    if (!PowerOfTwoUpTo128(in->blockSize)) Raise(fatmsg::InvalidClusterSize);
    reservedSectors = in->fsWordsA[0];
    sectorsPerFAT = in->fsWordsA[2];
    fatCount = in->fsWordsA[3];
    rootEntriesInUse = in->fsWordsA[5];
    for (unsigned k = 0; k < 8; ++k) neededClusters[k] = in->fsWordsC[8 + k];
    activeFAT = in->fsWordsC[16];
    // Worked out from the fields just read, so it must come after them. The check below then
    // demands that the metadata and the clusters add up to size exactly.
    firstDataSector = GetFirstDataSector();
    if (reservedSectors == 0 || fatCount < 1 || fatCount > 127 || sectorsPerFAT < GetFATSectors(blockCount) ||
        activeFAT >= fatCount || firstDataSector + blockCount * blockSize != size)
        Raise(fatmsg::InvalidInfo);
}

void FAT16Processor::SetParameters(const PartitionParameters* in) {
    // Set before the base method runs, because the first data sector of a FAT16 volume lies behind
    // the root region.
    rootSectors = in->fsWordsA[4];
    FATProcessor::SetParameters(in);
    // 4095 sectors hold 65520 entries, the largest whole-sector count that fits the 16-bit field
    // of the boot sector. 17 entries in use need two sectors.
    if (rootSectors > 4095 || rootSectors < (rootEntriesInUse + 15) / 16) Raise(fatmsg::InvalidFat16Info);
}

// ---- registration ----

namespace {
FSProcessor* CreateFat16() { return new FAT16Processor(); }
FSProcessor* CreateFat32() { return new FAT32Processor(); }
}  // namespace

// FAT12 volumes are served by the FAT16 registration.
void RegisterFATProcessors() {
    RegisterProcessor(kFsFat16, CreateFat16);
    RegisterProcessor(kFsFat32, CreateFat32);
}

}  // namespace resizer
