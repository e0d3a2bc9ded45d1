// A FAT volume as the source of a copy: block numbering, delivery in disk
// order, the sector query that keeps overlapping copies safe, and reading
// with directories converted for the target.
#include <algorithm>
#include <bit>
#include <cstring>

#include "fat_bytes.h"
#include "fat_copy.h"
#include "resizer/fat/fs_fat.h"
#include "resizer/helpers.h"

namespace resizer {

namespace {

// Rounds up: CeilDiv(17, 16) is 2 and CeilDiv(16, 16) is 1. A zero a gives 0, which is why the
// root's sector count is wrapped in max(1, ...); b must not be zero.
std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// Cluster sizes are powers of two: the sector query runs per target
// cluster, and a shift is many times cheaper than a division.
inline std::uint64_t SectorsOver(std::uint64_t a, std::uint64_t b) {
    // For b = 8 and a = 21 this is 21 >> 3 = 2, and SectorsLeft gives 21 & 7 = 5. b must not be
    // zero: zero passes the power-of-two test and would shift by 64.
    return (b & (b - 1)) == 0 ? a >> std::countr_zero(b) : a / b;
}
inline std::uint64_t SectorsLeft(std::uint64_t a, std::uint64_t b) {
    return (b & (b - 1)) == 0 ? a & (b - 1) : a % b;
}

bool Blank(const std::uint8_t* label) {
    for (int i = 0; i < 11; ++i)
        if (label[i] != ' ') return false;
    return true;
}

}  // namespace

// ---- numbering ----

std::uint64_t FATProcessor::BlockSectors() const { return std::min<std::uint64_t>(blockSize, copyTargetCluster_); }

// A list slot is BlockSectors() long, so a target cluster takes ratio_ slots when it is larger
// than a source cluster and one slot otherwise.
std::uint64_t FATProcessor::SlotsPerTargetCluster() const { return targetLarger_ ? ratio_ : 1; }

// Blocks are counted in the smaller of the two cluster sizes. With a larger target a block is a
// source cluster's compact number; otherwise each source cluster is cut into ratio_ blocks, so
// with ratio 4 cluster 5 owns blocks 20 to 23.
std::uint64_t FATProcessor::GetBlockCount() { return targetLarger_ ? usedCount : usedCount * ratio_; }

std::uint64_t FATProcessor::FirstBlockOfCluster(std::uint64_t compact) const {
    return targetLarger_ ? compact : compact * ratio_;
}

std::uint64_t FATProcessor::ClusterOfBlock(std::uint64_t block) const {
    return targetLarger_ ? block : block >> ratioShift_;
}

// The result counts from the start of the volume, not of the disk. With ratio 4 and 2-sector
// target clusters, block 22 is in cluster 5, at 22 & 3 = 2 blocks or 4 sectors into it.
std::uint64_t FATProcessor::BlockSector(std::uint64_t block) const {
    const std::uint64_t compact = ClusterOfBlock(block);
    const std::uint64_t within = targetLarger_ ? 0 : (block & (ratio_ - 1)) * copyTargetCluster_;
    return ClusterSector(ClusterOf(compact)) + within;
}

// The bitmap has no bits until PrepareSource sizes it, and until then no cluster counts as a
// directory's.
bool FATProcessor::IsDirectoryCluster(std::uint64_t compact) const {
    return dirMember_.BitCount() != 0 && dirMember_.Get(compact);
}

std::uint64_t FATProcessor::DirectoryHead(std::uint64_t compact) const {
    // The binary search relies on PrepareSource having sorted dirHeads_ by compact number.
    const auto it = std::lower_bound(dirHeads_.begin(), dirHeads_.end(), compact,
                                     [](const DirCluster& d, std::uint64_t c) { return d.compact < c; });
    if (it == dirHeads_.end() || it->compact != compact) Raise(msg::InvalidIndexToGet);
    return it->head;
}

std::uint64_t FATProcessor::FileDataSectors(std::uint64_t compact) const {
    // extent_ keeps the number of data sectors minus one, so an 8-sector cluster stores 0 to 7.
    // One-sector clusters need no count, and their extent_ values serve as directory length marks
    // instead.
    return blockSize == 1 ? 1 : extent_.Get(compact) + 1;
}

std::uint64_t FATProcessor::DirectoryDataSectors(std::uint64_t head) const {
    // The FAT32 root is measured by its entries in use, 16 to a sector, and not by its chain, so
    // the result can exceed what the chain holds.
    if (GetType() == kFsFat32 && rootIndex >= 0 && head == Compact(static_cast<std::uint64_t>(rootIndex)))
        return std::max<std::uint64_t>(1, CeilDiv(rootEntriesInUse, 16));
    // t - 1 is kept along the chain: with one-sector clusters as a mark on
    // each of the first t - 1 clusters, else as digits in base cluster size.
    std::uint64_t c = head;
    // With 8-sector clusters a directory of 21 data sectors keeps 20 = 4 + 2 * 8: digit 4 on its
    // first cluster and 2 on its second. The walk adds them up to 20 and returns 21.
    std::uint64_t value = 0;
    std::uint64_t weight = 1;
    std::uint64_t length = 0;
    for (;;) {
        ++length;
        const std::uint64_t digit = extent_.Get(c);
        if (blockSize == 1)
            value += digit;
        else if (weight <= usedCount * blockSize)
            value += digit * weight;
        // The weight stops growing once it passes the size of all used clusters. Later digits are
        // then skipped, which keeps the product from overflowing on a long chain.
        if (blockSize != 1 && weight <= usedCount * blockSize) weight *= blockSize;
        const std::uint64_t v = fat.Get(c);
        // A value below 3 ends the chain, and a larger one is the next compact number plus 3. The
        // length test stops a walk that would otherwise circle forever.
        if (v < 3 || length > usedCount) break;
        c = v - 3;
    }
    return std::min(value + 1, length * blockSize);
}

std::uint64_t FATProcessor::DirectorySlots(std::uint64_t head) const {
    // Whole target clusters are reserved: 10 data sectors with 2-sector source and 8-sector target
    // clusters need 2 target clusters, which are 2 * 4 = 8 slots.
    return CeilDiv(DirectoryDataSectors(head), copyTargetCluster_) * SlotsPerTargetCluster();
}

std::uint64_t FATProcessor::RootSlots() const {
    const std::uint64_t sectors = std::max<std::uint64_t>(1, CeilDiv(rootEntriesInUse, 16));
    return CeilDiv(sectors, copyTargetCluster_) * SlotsPerTargetCluster();
}

// Counts the clusters from head that share one target cluster. It is less than ratio_ when the
// chain ends first, and callers fill or ignore the rest.
std::uint64_t FATProcessor::PieceLength(std::uint64_t head) const {
    std::uint64_t c = head;
    std::uint64_t length = 1;
    while (length < ratio_) {
        const std::uint64_t v = fat.Get(c);
        if (v < 3) break;
        c = v - 3;
        ++length;
    }
    return length;
}

std::uint64_t FATProcessor::GetRootBlockCount() {
    if (GetType() == kFsFat32) return DirectorySlots(Compact(static_cast<std::uint64_t>(rootIndex)));
    return RootSlots();
}

std::int64_t FATProcessor::GetRootBlock() {
    // A FAT16 root lies outside the clusters and has no block number, so a mark stands for it in
    // the lists.
    if (GetType() != kFsFat32) return kListRootRegion;
    return static_cast<std::int64_t>(FirstBlockOfCluster(Compact(static_cast<std::uint64_t>(rootIndex))));
}

std::uint64_t FATProcessor::GetFirstBlockIndex(std::uint64_t compact) {
    // Several source clusters merge into one target cluster here, and the first cluster of such a
    // piece is the one that names it.
    if (!targetLarger_) return compact * ratio_;
    if (pieceHead_.Get(compact) != compact) Raise(fatmsg::NonFirstBlock);
    return compact;
}

std::uint64_t FATProcessor::GetFirstBlock(std::uint64_t block) { return targetLarger_ ? block : block >> ratioShift_; }

std::int64_t FATProcessor::GetNextBlock(std::uint64_t block) {
    if (block >= GetBlockCount()) Raise(fatmsg::NextBlock1);
    if (!targetLarger_) {
        // With ratio 4, block 21 is followed by 22. Block 23 is the last of cluster 5, so the FAT
        // link decides: a value of 12 means cluster 9, whose first block is 36.
        if ((block & (ratio_ - 1)) + 1 < ratio_) return static_cast<std::int64_t>(block + 1);
        const std::uint64_t v = fat.Get(block >> ratioShift_);
        if (v < 3) return kListFree;
        if (v - 3 >= usedCount) Raise(fatmsg::NextBlock2);
        return static_cast<std::int64_t>((v - 3) * ratio_);
    }
    if (pieceHead_.Get(block) != block) Raise(fatmsg::NextOfNonFirst);
    std::uint64_t c = block;
    // Following ratio_ links from a piece's head arrives at the head of the next piece. A chain
    // that ends on the way has no further piece.
    for (std::uint64_t k = 0; k < ratio_; ++k) {
        const std::uint64_t v = fat.Get(c);
        if (v < 3) return kListFree;
        c = v - 3;
    }
    return static_cast<std::int64_t>(c);
}

void FATProcessor::SetTargetBlockSize(FATProcessor* target) {
    const std::uint32_t t = target->blockSize;
    // One size has to be a multiple of the other, so that a block never straddles a cluster border
    // on either side.
    if (t == 0 || (t % blockSize != 0 && blockSize % t != 0)) Raise(msg::ResizeImpossible);
    copyTargetType_ = target->GetType();
    copyTargetCluster_ = t;
    targetLarger_ = t > blockSize;
    ratio_ = targetLarger_ ? t / blockSize : blockSize / t;
    // Both sizes are powers of two, and so is their ratio.
    ratioShift_ = static_cast<unsigned>(std::countr_zero(ratio_));
    if (!targetLarger_ && blockCount > 0xFFFFFFFCull / ratio_) Raise(msg::ResizeImpossible);
    // Directory marks, piece heads and delivery bits depend on the ratio, so PrepareSource must
    // build them anew.
    prepared_ = false;
}

// ---- preparation ----

std::uint64_t FATProcessor::PrepareSource() {
    if (copyTargetCluster_ == 0) Raise(fatmsg::NoTargetBlockSize);
    // Repeated calls are cheap and leave a running delivery alone. An empty volume still answers
    // 1.
    if (prepared_) return std::max<std::uint64_t>(1, GetBlockCount());
    // A copy needs the full walk: data extents and directory clusters.
    if (!strict_) Raise(msg::ResizeImpossible);
    Bitmap follows(usedCount);
    for (std::uint64_t i = 0; i < usedCount; ++i) {
        const std::uint64_t v = fat.Get(i);
        if (v < 3) continue;
        const std::uint64_t next = v - 3;
        // Each link must stay in range, lead to a cluster that is neither free nor bad, and be the
        // only link to it. Later walks can then follow a chain from its head without meeting
        // another chain.
        if (next >= usedCount || follows.Get(next) || fat.Get(next) < 2) Raise(fatmsg::CannotInvertFat);
        follows.Set(next);
    }
    dirMember_.Resize(usedCount);
    dirHeads_.clear();
    if (targetLarger_) pieceHead_.Resize(usedCount, usedCount);
    for (std::uint64_t head = 0; head < usedCount; ++head) {
        // A cluster that no link leads to is the head of a chain, so each chain is walked once, in
        // its own order.
        if (follows.Get(head) || fat.Get(head) < 2) continue;
        const bool directory = dirClusters_.Get(head);
        // Files need no preparation when the target clusters are not larger, as their blocks
        // follow from the cluster number alone.
        if (!directory && !targetLarger_) continue;
        std::uint64_t c = head;
        std::uint64_t position = 0;
        std::uint64_t piece = head;
        for (;;) {
            if (directory) {
                dirMember_.Set(c);
                dirHeads_.push_back({c, head});
            }
            if (targetLarger_) {
                // With ratio 4 the chain 10, 11, 40, 41, 42 gives a piece headed by 10 for its
                // first four clusters and a second one headed by 42. Pieces follow the chain and
                // not the position on disk.
                if (position % ratio_ == 0) piece = c;
                pieceHead_.Set(c, piece);
            }
            ++position;
            const std::uint64_t v = fat.Get(c);
            if (v < 3 || position > usedCount) break;
            c = v - 3;
        }
    }
    // Chains were collected head by head, so a fragmented directory leaves the list out of order
    // for DirectoryHead's search.
    std::sort(dirHeads_.begin(), dirHeads_.end(),
              [](const DirCluster& a, const DirCluster& b) { return a.compact < b.compact; });
    delivered_.Resize(GetBlockCount());
    freePlaced_.Resize(0);
    // State 0 makes GetBlocks refuse until StartCoping has run. StartCoping sets 1, and the first
    // ordinary GetBlocks call moves on to 2.
    deliveryState_ = 0;
    prepared_ = true;
    return std::max<std::uint64_t>(1, GetBlockCount());
}

void FATProcessor::StartCoping(FATProcessor* overlapTarget) {
    // Rewinds both delivery positions and lets the FAT16 root region be delivered again, so it
    // also begins a second pass.
    PrepareSource();
    delivered_.Resize(GetBlockCount());
    deliveryPos_ = 0;
    freePlacedPos_ = 0;
    deliveryState_ = 1;
    rootRegionDelivered_ = false;
    // A restart without a target keeps what the first start noted, so the
    // second pass delivers in the order of the first.
    if (overlapTarget != nullptr && !targetLarger_ && ratio_ > 1) {
        // Sector numbers of the two volumes can be compared only when both are on the same disk.
        if (overlapTarget->disk != disk) Raise(fatmsg::InvalidDestDrive);
        NoteFreePlaces(*overlapTarget);
    }
}

bool FATProcessor::HoldsFreeCluster(std::uint64_t first, std::uint64_t count) const {
    const std::uint64_t dataStart = start + firstDataSector;
    if (count == 0 || first < dataStart) return false;
    // Finds the clusters touched by the range, k1 being one past the last. With data from sector
    // 1000 and 4-sector clusters, sectors 1006 to 1009 touch clusters 1 and 2.
    const std::uint64_t k0 = (first - dataStart) / blockSize;
    const std::uint64_t k1 = std::min<std::uint64_t>((first + count - 1 - dataStart) / blockSize + 1, blockCount);
    for (std::uint64_t k = k0; k < k1; ++k)
        if (!used.Get(k)) return true;
    return false;
}

void FATProcessor::NoteFreePlaces(const FATProcessor& target) {
    freePlaced_.Resize(0);
    freePlaced_.Resize(GetBlockCount());
    // c goes up by one with each used cluster k, in disk order, so it is the compact number of k
    // without a lookup.
    std::uint64_t c = 0;
    for (std::int64_t k = used.Find(0, 0, blockCount); k >= 0 && c < usedCount;
         k = used.Find(static_cast<std::uint64_t>(k) + 1, 0, blockCount), ++c) {
        // Directories are left out because GetBlocks delivers them whole, from their first
        // cluster.
        if (fat.Get(c) < 2 || IsDirectoryCluster(c)) continue;
        const std::uint64_t withData = CeilDiv(FileDataSectors(c), copyTargetCluster_);
        const std::uint64_t sector = start + ClusterSector(static_cast<std::uint64_t>(k));
        for (std::uint64_t p = 0; p < withData; ++p)
            if (target.HoldsFreeCluster(sector + p * copyTargetCluster_, copyTargetCluster_))
                freePlaced_.Set(c * ratio_ + p);
    }
}

std::uint64_t FATProcessor::DeliverFreePlaced(std::int64_t* list, std::uint64_t capacity) {
    std::uint64_t n = 0;
    if (freePlaced_.BitCount() == 0) return 0;
    for (; freePlacedPos_ < usedCount; ++freePlacedPos_) {
        const std::uint64_t c = freePlacedPos_;
        std::uint64_t pending = 0;
        for (std::uint64_t p = 0; p < ratio_; ++p)
            if (freePlaced_.Get(c * ratio_ + p) && !delivered_.Get(c * ratio_ + p)) ++pending;
        // The pending blocks of one cluster go out together or not at all. If they do not fit, the
        // position stays on this cluster and the next call resumes there.
        if (pending == 0) continue;
        if (n + pending > capacity) break;
        for (std::uint64_t p = 0; p < ratio_; ++p) {
            const std::uint64_t block = c * ratio_ + p;
            if (!freePlaced_.Get(block) || delivered_.Get(block)) continue;
            list[n++] = static_cast<std::int64_t>(block);
            delivered_.Set(block);
        }
    }
    // Returning 0 means that nothing is left, so a list too small for even the first group has to
    // be an error instead.
    if (n == 0 && freePlacedPos_ < usedCount) throw GetBlocksError();
    return n;
}

// ---- the sector query ----

unsigned FATProcessor::QuerySectors(std::uint64_t first, std::uint64_t count) {
    // The answer is a set of flags for a range of disk sectors. Ranges that end before the data
    // area get none, so the boot sector, FATs and FAT16 root are not covered by it.
    if (count == 0 || used.BitCount() == 0 || first + count <= start + firstDataSector) return 0;
    if (strict_ && copyTargetCluster_ != 0 && !prepared_) PrepareSource();
    std::uint64_t rel = first - start;
    bool clipped = false;
    if (rel < firstDataSector) {
        count -= firstDataSector - rel;
        rel = firstDataSector;
        clipped = true;
    }
    const std::uint64_t off = rel - firstDataSector;
    const std::uint64_t k0 = SectorsOver(off, blockSize);
    if (k0 >= blockCount) return 0;
    const std::uint64_t k1 = std::min<std::uint64_t>(SectorsOver(off + count - 1, blockSize), blockCount - 1);
    // Without a delivery bitmap that matches the current numbering, all data found below is
    // reported as undelivered.
    const bool tracked = prepared_ && delivered_.BitCount() == GetBlockCount();
    unsigned flags = 0;
    for (std::uint64_t k = k0; k <= k1; ++k) {
        if (!used.Get(k)) {
            flags |= kQueryFree;
            continue;
        }
        const std::uint64_t c = Compact(k);
        const std::uint64_t v = fat.Get(c);
        if (v == 1) {
            flags |= kQueryBad;
            continue;
        }
        // The cluster is in use on disk but is not carried over by the copy, so it counts as free.
        if (v == 0) {
            flags |= kQueryFree;
            continue;
        }
        // Data of the cluster, relative to the data area: [a, a + n).
        const std::uint64_t a = k * blockSize;
        const bool directory = IsDirectoryCluster(c);
        // Sectors behind a file's last data do not count as data. Directories count in full, and
        // so do all clusters when no strict walk has recorded the extents.
        const std::uint64_t n = directory || !strict_ ? blockSize : FileDataSectors(c);
        const std::uint64_t lo = std::max(a, off);
        const std::uint64_t hi = std::min(a + n, off + count);
        if (lo >= hi) continue;
        flags |= kQueryData;
        if (!tracked) {
            flags |= kQueryUndelivered;
            continue;
        }
        if (targetLarger_) {
            if (!delivered_.Get(c)) flags |= kQueryUndelivered;
        } else {
            const std::uint64_t b = copyTargetCluster_;
            // Checks just the blocks that overlap the range: with b = 2 and a range of sectors 3
            // to 5 within the cluster, p takes the values 1 and 2.
            for (std::uint64_t p = SectorsOver(lo - a, b); p * b + a < hi; ++p)
                if (!delivered_.Get(c * ratio_ + p)) flags |= kQueryUndelivered;
        }
    }
    if (flags & kQueryBad) return flags;
    // The exact flag is considered for a query of precisely one target cluster that lies wholly in
    // the data area.
    if (clipped || !tracked || count != copyTargetCluster_) return flags;

    // Could a block stay where it is?
    if (!used.Get(k0)) return flags;
    const std::uint64_t c = Compact(k0);
    const std::uint64_t within = SectorsLeft(off, blockSize);
    // A directory cannot stay in place, because its entries are rewritten with the target's
    // cluster numbers.
    if (fat.Get(c) < 2 || IsDirectoryCluster(c)) return flags;
    if (!targetLarger_) {
        const std::uint64_t b = copyTargetCluster_;
        if (SectorsLeft(within, b) == 0 && within < FileDataSectors(c) &&
            !delivered_.Get(c * ratio_ + SectorsOver(within, b)))
            flags |= kQueryExact;
        return flags;
    }
    // The range must begin at the head of an undelivered piece, and the loop below requires the
    // piece's other clusters to follow it directly on disk. A shorter piece at the end of a chain
    // qualifies too.
    if (within != 0 || pieceHead_.Get(c) != c || delivered_.Get(c)) return flags;
    std::uint64_t cc = c;
    const std::uint64_t length = PieceLength(c);
    for (std::uint64_t i = 1; i < length; ++i) {
        cc = fat.Get(cc) - 3;
        if (ClusterOf(cc) != k0 + i) return flags;
    }
    return flags | kQueryExact;
}

std::int64_t FATProcessor::GetExactBlock(std::uint64_t sector) {
    // Success has a side effect: the block, or every cluster of the piece, is marked delivered,
    // and GetBlocks will then leave it out of its lists.
    if (!(QuerySectors(sector, copyTargetCluster_) & kQueryExact)) return kListNone;
    const std::uint64_t off = sector - start - firstDataSector;
    const std::uint64_t c = Compact(SectorsOver(off, blockSize));
    if (!targetLarger_) {
        const std::uint64_t block = c * ratio_ + SectorsOver(SectorsLeft(off, blockSize), copyTargetCluster_);
        if (delivered_.Get(block)) Raise(fatmsg::ExactShouldBeFirst);
        delivered_.Set(block);
        return static_cast<std::int64_t>(block);
    }
    if (pieceHead_.Get(c) != c) Raise(fatmsg::ExactShouldBeFirst);
    std::uint64_t cc = c;
    const std::uint64_t length = PieceLength(c);
    for (std::uint64_t i = 0; i < length; ++i) {
        if (fat.Get(cc) < 2) Raise(fatmsg::ExactCantBeFree);
        delivered_.Set(cc);
        if (i + 1 < length) cc = fat.Get(cc) - 3;
    }
    return static_cast<std::int64_t>(c);
}

// ---- delivery ----

std::uint64_t FATProcessor::CurrentSourceSector() {
    // Gives the disk sector of the first cluster that still has something to deliver, or the end
    // of the volume when nothing is left. Clusters before deliveryPos_ are already done and need
    // no check.
    for (std::uint64_t c = deliveryPos_; c < usedCount; ++c) {
        if (fat.Get(c) < 2) continue;
        bool pending = false;
        if (targetLarger_) {
            pending = !delivered_.Get(c);
        } else {
            for (std::uint64_t p = 0; p < ratio_ && !pending; ++p) pending = !delivered_.Get(c * ratio_ + p);
        }
        if (pending) return start + ClusterSector(ClusterOf(c));
    }
    return start + size;
}

std::uint64_t FATProcessor::GetBlocks(bool freeFirst, std::int64_t* list, std::uint64_t capacity,
                                      std::int64_t* rootAt) {
    *rootAt = kListNone;
    if (deliveryState_ == 0) Raise(fatmsg::CopingNotStarted);
    if (freeFirst) {
        // Free-placed blocks must be drawn before ordinary delivery begins, while the state is
        // still 1.
        if (deliveryState_ == 2) Raise(fatmsg::CopingNotRestarted);
        return DeliverFreePlaced(list, capacity);
    }
    std::uint64_t n = 0;
    if (deliveryState_ == 1 && GetType() != kFsFat32 && !rootRegionDelivered_) {
        const std::uint64_t slots = RootSlots();
        if (capacity < slots) throw GetBlocksError();
        // The mark stands for the whole region, and the free entries after it reserve its
        // remaining slots. ReadBlocks steps over them all at once.
        list[0] = kListRootRegion;
        for (std::uint64_t i = 1; i < slots; ++i) list[i] = kListFree;
        n = slots;
        *rootAt = 0;
        rootRegionDelivered_ = true;
    }
    deliveryState_ = 2;
    const std::uint64_t blocks = GetBlockCount();
    const std::uint64_t rootHead =
        GetType() == kFsFat32 ? Compact(static_cast<std::uint64_t>(rootIndex)) : ~std::uint64_t{0};
    const auto put = [&](std::uint64_t block) {
        if (block >= blocks) Raise(targetLarger_ ? fatmsg::InvalidBlockInGetBlocks2 : fatmsg::InvalidBlockInGetBlocks1);
        list[n++] = static_cast<std::int64_t>(block);
    };
    for (; deliveryPos_ < usedCount; ++deliveryPos_) {
        const std::uint64_t c = deliveryPos_;
        if (fat.Get(c) < 2) continue;  // bad, or not carried over
        if (IsDirectoryCluster(c)) {
            const std::uint64_t head = DirectoryHead(c);
            // A directory goes out in full when the first of its clusters on disk is reached, so
            // the head's bit tells whether its other clusters are done as well.
            if (delivered_.Get(FirstBlockOfCluster(head))) continue;
            const std::uint64_t slots = DirectorySlots(head);
            if (n + slots > capacity) break;
            const std::uint64_t start0 = n;
            // With 2-sector source and 8-sector target clusters, 10 data sectors give 5 blocks to
            // list in 8 slots, and the last 3 become free entries.
            const std::uint64_t withData = targetLarger_ ? CeilDiv(DirectoryDataSectors(head), blockSize)
                                                         : slots;
            std::uint64_t listed = 0;
            std::uint64_t cc = head;
            for (std::uint64_t guard = 0; guard <= usedCount; ++guard) {
                for (std::uint64_t p = 0; p < (targetLarger_ ? 1 : ratio_); ++p) {
                    const std::uint64_t block = FirstBlockOfCluster(cc) + p;
                    if (listed < withData) {
                        put(block);
                        ++listed;
                    }
                    // Clusters behind the directory's data are marked although they are not
                    // listed; otherwise CurrentSourceSector would keep reporting them as pending.
                    delivered_.Set(block);
                }
                const std::uint64_t v = fat.Get(cc);
                if (v < 3) break;
                cc = v - 3;
            }
            // A root that is to grow (a merge adds entries) ends early.
            if (listed < withData && head != rootHead) Raise(fatmsg::InvalidDirectoryChain);
            while (n < start0 + slots) list[n++] = kListFree;
            if (head == rootHead) *rootAt = static_cast<std::int64_t>(start0);
            continue;
        }
        if (!targetLarger_ && ratio_ == 1) {
            // One block per cluster, and it holds data.
            if (delivered_.Get(c)) continue;
            if (n + 1 > capacity) break;
            put(c);
            delivered_.Set(c);
            continue;
        }
        if (!targetLarger_) {
            // An 8-sector cluster with 5 data sectors and 2-sector target clusters has 3 blocks to
            // list. The fourth holds no data and is just marked as delivered.
            const std::uint64_t withData = CeilDiv(FileDataSectors(c), copyTargetCluster_);
            std::uint64_t pending = 0;
            for (std::uint64_t p = 0; p < withData; ++p)
                if (!delivered_.Get(c * ratio_ + p)) ++pending;
            if (n + pending > capacity) break;
            for (std::uint64_t p = 0; p < ratio_; ++p) {
                const std::uint64_t block = c * ratio_ + p;
                if (p < withData && !delivered_.Get(block)) put(block);
                delivered_.Set(block);
            }
            continue;
        }
        if (delivered_.Get(c)) continue;
        if (n + ratio_ > capacity) break;
        // c may be any cluster of its piece, so delivery goes back to the head and lists the piece
        // in chain order. Unused places become free entries, which keeps each piece exactly ratio_
        // slots long.
        const std::uint64_t head = pieceHead_.Get(c);
        const std::uint64_t length = PieceLength(head);
        std::uint64_t cc = head;
        for (std::uint64_t i = 0; i < length; ++i) {
            put(cc);
            delivered_.Set(cc);
            if (i + 1 < length) cc = fat.Get(cc) - 3;
        }
        for (std::uint64_t i = length; i < ratio_; ++i) list[n++] = kListFree;
    }
    if (n == 0 && deliveryPos_ < usedCount) throw GetBlocksError();
    return n;
}

// ---- reading and converting ----

std::uint32_t FATProcessor::MapCluster(std::int64_t cluster, const PackedArray* map) const {
    const std::int64_t root = GetType() == kFsFat32 ? rootIndex : kRootRegion;
    // Directories name the root by 0 (".."), FAT32 ones also by its cluster.
    if (cluster == kNoCluster || cluster == root) return mergeRootCluster;
    if (cluster < 0 || static_cast<std::uint64_t>(cluster) >= blockCount || !used.Get(cluster))
        Raise(fatmsg::DirectoryBecameCorrupted);
    // Without a map the clusters keep their places, and just the 2 by which FAT cluster numbers
    // begin is added.
    if (map == nullptr) return static_cast<std::uint32_t>(cluster + 2);
    const std::uint64_t c = Compact(static_cast<std::uint64_t>(cluster));
    std::uint64_t first;
    if (targetLarger_) {
        if (pieceHead_.Get(c) != c) Raise(fatmsg::NonFirstBlock);
        first = c;
    } else {
        first = c * ratio_;
    }
    // The map is indexed by the first block of the cluster. A value of 10 means zero-based target
    // cluster 7, which a directory entry stores as 9.
    const std::uint64_t v = map->Get(first + readMapOffset);
    const std::uint64_t limit = copyTargetType_ == kFsFat32 ? 0x0FFFFFEF : 0xFFF6;
    if (v < 3 || v - 3 >= limit) Raise(fatmsg::InvalidValueInBlockMap);
    return static_cast<std::uint32_t>(v - 3 + 2);
}

void FATProcessor::ConvertDirectory(const std::uint8_t* source, std::size_t sourceEntries, std::uint8_t* target,
                                    std::size_t targetEntries, bool root, const PackedArray* map) {
    if (!root) {
        // A subdirectory must begin with "." and "..", both with the directory bit 0x10 set and
        // the label bit 0x08 clear; byte 43 is the attribute of the second entry.
        if (sourceEntries < 2 || (source[11] & 0x18) != 0x10 || (source[43] & 0x18) != 0x10 ||
            std::memcmp(source, ".          ", 11) != 0 || std::memcmp(source + 32, "..         ", 11) != 0)
            Raise(fatmsg::NonDirectoryAsDirectory);
    }
    // The high cluster word is written when either side is FAT32. Going from FAT32 to FAT16 this
    // clears the old high word, and between two FAT16 volumes the field is left alone.
    const bool wide = GetType() == kFsFat32 || copyTargetType_ == kFsFat32;
    std::size_t out = 0;
    const auto emit = [&](const std::uint8_t* e) -> std::uint8_t* {
        if (out >= targetEntries) Raise(fatmsg::NoRoomToConvert);
        std::uint8_t* to = target + 32 * out++;
        // Dropped entries close up, so during this loop out never runs ahead of the entry being
        // read, and memmove lets both directories share one buffer.
        std::memmove(to, e, 32);
        return to;
    };
    for (std::size_t i = 0; i < sourceEntries; ++i) {
        const std::uint8_t* e = source + 32 * i;
        if (e[0] == 0) break;
        if (e[0] == 0xE5) continue;
        if (e[11] == 0x0F) {
            const unsigned n = CheckLongName(e, sourceEntries - i);
            // A long-name entry that does not belong to a valid sequence is dropped alone. A valid
            // one is copied whole, and i moves on to its short entry.
            if (n == 0) continue;
            for (unsigned k = 0; k < n; ++k) emit(source + 32 * (i + k));
            i += n;
            e = source + 32 * i;
        } else if (e[11] & 0x08) {
            // The root's old label is dropped here and made anew after the loop from the label
            // field.
            if (root) continue;
            emit(e);
            continue;
        }
        const bool directory = (e[11] & 0x10) != 0;
        const std::uint32_t bytes = Get32(e + 28);
        std::uint32_t cluster = 0;
        // A file without data keeps no cluster: a stale one would be shared.
        if (directory || bytes != 0) cluster = MapCluster(GetEntryCluster(e), map);
        std::uint8_t* to = emit(e);
        Put16(to + 26, cluster & 0xFFFF);
        if (wide) Put16(to + 20, cluster >> 16);
    }
    if (root && !Blank(GetFATProcessor()->label)) {
        if (out >= targetEntries) Raise(fatmsg::NoRoomForLabel);
        MakeLabelEntry(target + 32 * out++);
    }
    // The zeros end the directory for a reader that stops at a zero first byte, and they clear
    // stale entries. A full target has no rest to clear.
    std::memset(target + 32 * out, 0, 32 * (targetEntries - out));
}

void FATProcessor::ConvertRootDirectory(std::uint8_t*, std::size_t, const PackedArray*) {
    Raise(fatmsg::RootNotSpecialRead);
}

void FATProcessor::StoreRootDirectory(const std::uint8_t*, std::size_t, std::size_t) {
    Raise(fatmsg::RootNotSpecialWrite);
}

void FAT16Processor::ConvertRootDirectory(std::uint8_t* target, std::size_t targetEntries, const PackedArray* map) {
    ConvertDirectory(rootBuffer.data(), std::uint64_t{rootSectors} * 16, target, targetEntries, true, map);
}

void FAT16Processor::StoreRootDirectory(const std::uint8_t* data, std::size_t bytes, std::size_t offset) {
    const std::size_t room = rootBuffer.size();
    // The data arrives in parts and the part at offset 0 empties the buffer, so it must come
    // first. Whatever exceeds the buffer is cut off.
    if (offset == 0) std::memset(rootBuffer.data(), 0, room);
    if (offset >= room) return;
    std::memcpy(rootBuffer.data() + offset, data, std::min(bytes, room - offset));
}

void FATProcessor::ReadBlocks(std::uint8_t* buffer, const std::int64_t* list, std::uint64_t count,
                              std::uint64_t blockOffset, const PackedArray& map, std::uint64_t mapOffset) {
    // Set before any conversion, because MapCluster adds it to each block number it looks up.
    readMapOffset = mapOffset;
    const std::uint64_t slotSectors = BlockSectors();
    const std::uint64_t slotBytes = slotSectors * 512;
    const std::uint64_t blocks = GetBlockCount();
    const std::uint64_t rootHead =
        GetType() == kFsFat32 ? Compact(static_cast<std::uint64_t>(rootIndex)) : ~std::uint64_t{0};
    AlignedBuffer directory;
    std::uint64_t i = 0;
    while (i < count) {
        const std::int64_t e = list[i];
        std::uint8_t* slot = buffer + i * slotBytes;
        if (e == kListFree) {
            std::memset(slot, 0, slotBytes);
            ++i;
            continue;
        }
        if (e == kListRootRegion) {
            const std::uint64_t slots = RootSlots();
            // A root or directory is converted in one go, so its slots may not be split between
            // two calls. GetBlocks keeps them together in its lists.
            if (i + slots > count) Raise(fatmsg::NoRoomToReadDirectory);
            ConvertRootDirectory(slot, slots * slotBytes / 32, &map);
            i += slots;
            continue;
        }
        if (e < 0 || static_cast<std::uint64_t>(e) < blockOffset) Raise(fatmsg::BlockBelowOffset);
        const std::uint64_t block = static_cast<std::uint64_t>(e) - blockOffset;
        if (block >= blocks) Raise(fatmsg::InvalidBlockToRead);
        const std::uint64_t c = ClusterOfBlock(block);
        if (IsDirectoryCluster(c)) {
            const std::uint64_t head = DirectoryHead(c);
            // A directory may be named only by its first block; the entries for its other blocks
            // are skipped with i += slots.
            if (block != FirstBlockOfCluster(head)) Raise(fatmsg::NonDirectoryAsDirectory);
            const std::uint64_t slots = DirectorySlots(head);
            if (i + slots > count) Raise(fatmsg::NoRoomToReadDirectory);
            const std::vector<std::uint64_t> chain = DirectoryChain(static_cast<std::int64_t>(ClusterOf(head)));
            if (chain.front() != head) Raise(fatmsg::InvalidDirectoryChain);
            const std::size_t bytes = chain.size() * ClusterBytes();
            if (directory.size() < bytes) directory.Allocate(bytes, 512);
            ReadClusters(chain, directory.data());
            ConvertDirectory(directory.data(), bytes / 32, slot, slots * slotBytes / 32, head == rootHead, &map);
            i += slots;
            continue;
        }
        // File blocks: a run adjacent on disk and in the list is one read.
        const std::uint64_t sector = BlockSector(block);
        std::uint64_t run = 1;
        // A free entry, the root mark, a directory or a gap on disk ends the run, since each slot
        // must receive exactly its own block's sectors.
        while (i + run < count && list[i + run] >= 0 && static_cast<std::uint64_t>(list[i + run]) >= blockOffset) {
            const std::uint64_t next = static_cast<std::uint64_t>(list[i + run]) - blockOffset;
            if (next >= blocks || IsDirectoryCluster(ClusterOfBlock(next)) ||
                BlockSector(next) != sector + run * slotSectors)
                break;
            ++run;
        }
        ReadSectors(sector, run * slotSectors, slot);
        i += run;
    }
}

}  // namespace resizer
