// Resize, move and copy of a checked NTFS volume: the carried clusters are
// packed from cluster 0 of the target in their old order, the files that
// describe free space are rebuilt behind them, every record holding runlists
// is rewritten, and the boot sectors and the MFT mirror are written anew.
#include <algorithm>
#include <cstring>
#include <memory>

#include "ntfs_messages.h"
#include "resizer/blkcopy.h"
#include "resizer/helpers.h"
#include "resizer/ntfs/fs_ntfs.h"

namespace resizer {

using namespace ntfs;

namespace {

inline constexpr MessageRecord FreeBlock{1, "Internal error: free block in NTFSProcessor::RemapBlock"};
inline constexpr MessageRecord InvalidBlock{1, "Internal error: invalid block in NTFSProcessor::RemapBlock"};
// Thrown inside FullCopyingRequired rather than raised, like the two DeletingAttr records below,
// so Plan can drop the layout and try the next one.
inline constexpr MessageRecord MftFragmented{1, "Internal error: MFT is fragmented"};
inline constexpr MessageRecord DeletingAttr1{1, "Internal error: deleting attribute #1"};
inline constexpr MessageRecord DeletingAttr2{1, "Internal error: deleting attribute #2"};
inline constexpr MessageRecord RemapIncorrect{1, "Internal error: NTFS block remap function is incorrect"};
inline constexpr MessageRecord IndexCorrupted1{1, "Internal error: index corrupted #1"};
inline constexpr MessageRecord IndexCorrupted2{1, "Internal error: index corrupted #2"};
inline constexpr MessageRecord IndexCorrupted3{1, "Internal error: index corrupted #3"};
inline constexpr MessageRecord IndexCorrupted4{1, "Internal error: index corrupted #4"};
inline constexpr MessageRecord IndexCorrupted5{1, "Internal error: index corrupted #5"};
inline constexpr MessageRecord CarriedCountDiffers{1, "Internal error: intersection miscalculated"};

// The upper bound for most buffers here. In sectors it is 8192, the chunk in which overlapping
// data is moved.
constexpr std::uint64_t kBatchBytes = 4u << 20;

// Encoded record or index-block size for a cluster of clusterSectors.
std::uint8_t EncodeSize(unsigned sectors, unsigned clusterSectors) {
    // Sizes below a cluster are stored as the negated base-2 logarithm of the byte count. With
    // 8-sector clusters, 2 sectors are 1024 bytes and give -10, stored as 0xF6, while 16 sectors
    // give 2.
    if (sectors < clusterSectors) return static_cast<std::uint8_t>(-static_cast<int>(9 + IntLog2(sectors)));
    return static_cast<std::uint8_t>(sectors / clusterSectors);
}

// VCN unit of index blocks of b sectors on clusters of c sectors.
std::uint64_t IndexUnit(std::uint64_t b, std::uint64_t c) { return b >= c ? b / c : b; }

// One resize: S is the checked source, T (this) the laid-out target.
class NtfsCopy {
public:
    NtfsCopy(NTFSProcessor& s, NTFSProcessor& t) : s_(s), t_(t) {}
    void Execute();

private:
    void Plan();
    void Layout();
    // Finds the part of a move on one disk that can stay in place and aligns
    // the target's clusters with it; false when there is none.
    bool PlanWindow();
    void PlaceWindow();
    bool WindowAfterBoot();
    void PlaceSystemArea();
    // want free target clusters, a free range that holds them all when
    // there is one; marked used.
    std::vector<Run> TakeFree(std::uint64_t want);
    std::vector<Run> RemapRuns(const std::vector<Run>& runs) const;
    // Rewrites the runlists of a record read from the source's layout;
    // true when anything changed. Throws FullCopyingRequired when it does
    // not fit.
    bool RewriteRecord(FileRecord& record);
    void PutRuns(FileRecord& record, std::uint8_t*& a, const std::vector<Run>& runs);
    void PlanRecords();
    // Lays the attributes of a base record's group out anew over its
    // records (and free ones), with a new attribute list.
    void RebuildGroup(std::uint64_t base);
    void WriteDeferred();
    void MoveBetweenPlaces();
    void MoveOverlapping();
    void RewriteInBuffer(const std::uint64_t* clusters, std::uint64_t n, std::uint8_t* buffer);
    void WriteBootSectors();
    void RewriteRemaining();
    void Revisit();
    void RescaleIndex(FileRecord& holder, std::uint8_t* root, AttributeView& view, bool* changed);
    void WriteMirror();
    void RebuildSystemArea();
    void MoveBootRecords();
    // With smaller clusters: notes a record whose indexes need rescaling
    // and the record writes that takes.
    void NoteRevisit(FileRecord& record);
    // Sectors the rescaling writes: taken off its planned share, and only
    // what exceeds that raises the total.
    void Spend(std::uint64_t sectors) {
        const std::uint64_t planned = std::min(sectors, revisitLeft_);
        revisitLeft_ -= planned;
        t_.progressTotal += sectors - planned;
    }

    NTFSProcessor& s_;
    NTFSProcessor& t_;
    // Target clusters per source cluster, so 8-sector clusters copied to 2-sector ones give 4.
    // Numbers called units here are source positions counted in target clusters: source cluster n
    // covers units n * f_ to n * f_ + f_ - 1.
    std::uint64_t f_ = 1;
    bool overlapping_ = false;
    std::uint64_t systemStart_ = 0;  // first target cluster of the rebuilt files
    std::uint64_t mftBitmapClusters_ = 0;
    std::uint64_t bitmapClusters_ = 0;
    // Nothing moves: same place, same clusters, all data inside the target.
    bool fastPath_ = false;
    // Runs of the rebuilt MFT bitmap, $LogFile and $Bitmap, and the target
    // clusters in use.
    std::vector<Run> systemRuns_[3];
    Bitmap targetUsed_;
    // Sectors of MFT records changed inside the copy buffers. They are added to the written count
    // after the writer has finished, to match the share that Execute adds to the total for them.
    std::uint64_t rewrittenInBuffer_ = 0;
    // Whole records written at the end, and the groups whose lists were
    // built with target VCNs.
    std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> deferred_;
    // Marks base records whose attribute list is already in target VCNs. Revisit must not multiply
    // those VCNs a second time.
    Bitmap rebuilt_;
    // Contents for attribute lists that live in clusters. They wait in memory because their target
    // clusters may still hold source data until the move is over.
    std::vector<std::pair<std::vector<Run>, std::vector<std::uint8_t>>> deferredClusters_;
    // Search position for free MFT records. It only moves up within one layout attempt and returns
    // to 24 when the attempt is undone.
    std::uint64_t nextFree_ = 24;
    std::uint64_t afterBootHigh_ = 0;  // source cluster where a window must end
    std::uint64_t revisitSaves_ = 0;   // records the rescaling is planned to write
    std::uint64_t revisitLeft_ = 0;    // sectors of its planned share not yet written
    std::uint16_t sequenceCounter_ = 0;  // for extension records of rebuilt groups
};

}  // namespace

// ---- the block map ----

std::uint64_t NTFSProcessor::RemapBlock(std::uint64_t unit) const {
    // The unit is a source position in target-sized clusters, the result a target cluster. Without
    // a window the result is the rank among the carried units: with splitFactor 4, unit 22 lies in
    // cluster 5, and if 3 carried clusters precede it the result is 3 * 4 + 2 = 14.
    const std::uint64_t cluster = unit / splitFactor;
    if (cluster >= blockCount) Raise(InvalidBlock);
    // A free cluster has no place in the target. Its rank would be that of the next carried
    // cluster, so two sources would silently share one destination.
    if (!carryMap.Get(cluster)) Raise(FreeBlock);
    if (identityMap) return unit;
    std::uint64_t packed = rankIndex.CountSet(0, cluster) * splitFactor + unit % splitFactor;
    // Units inside the window keep their place on the disk, and shift only renumbers them for the
    // target's start. Units above it must not count the ones that stay, so inside is taken off
    // their rank. Units below have none of them in their rank.
    if (window.on) {
        if (unit >= window.low && unit < window.high)
            return static_cast<std::uint64_t>(static_cast<std::int64_t>(unit) + window.shift);
        if (unit >= window.high) packed -= window.inside;
    }
    return PlacePacked(packed);
}

std::uint64_t NTFSProcessor::PlacePacked(std::uint64_t n) const {
    // Packed data fills the target below the window first, then gapFill free units within it, then
    // the area behind it. With targetLow 100, targetHigh 200 and gapFill 10, n = 99 stays 99, n =
    // 105 takes the free unit with index 5, and n = 110 goes to 200.
    if (!window.on || n < window.targetLow) return n;
    const std::uint64_t q = n - window.targetLow;
    if (q >= window.gapFill) return window.targetHigh + (q - window.gapFill);
    // The q-th free unit inside the window.
    const std::int64_t hole = rankIndex.FindClear(window.low / splitFactor, q / splitFactor);
    if (hole < 0) Raise(InvalidBlock);
    const std::uint64_t unit = static_cast<std::uint64_t>(hole) * splitFactor + q % splitFactor;
    // A free unit found beyond the window's end belongs to the area that packed data fills from
    // targetHigh on, so using it here could give one cluster away twice.
    if (unit >= window.high) Raise(InvalidBlock);
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(unit) + window.shift);
}

namespace {

// ---- planning ----

void NtfsCopy::Plan() {
    // Clusters may stay the same or get smaller by a whole factor. Going from 8 to 16 sectors
    // gives 0 and is refused, and so is a size that does not divide evenly.
    f_ = s_.blockSize / t_.blockSize;
    if (f_ == 0 || s_.blockSize % t_.blockSize != 0) Raise(msg::ResizeImpossible);
    s_.peer = &t_;
    s_.splitFactor = f_;
    s_.throughPeer = false;
    s_.rankIndex.Build(s_.carryMap);
    // The carry map and both volumes must agree on the number of carried clusters. The whole
    // placement rests on ranks in that map, so a difference here would put data in wrong places.
    if (s_.rankIndex.CountSet(0, s_.blockCount) != s_.carriedClusters ||
        t_.carriedClusters != s_.carriedClusters * f_)
        Raise(CarriedCountDiffers);
    // Both ranges are half open, so a target that begins exactly where the source ends does not
    // overlap it.
    overlapping_ = t_.disk == s_.disk && t_.start < s_.start + s_.size && s_.start < t_.start + t_.size;

    const std::uint64_t c = t_.blockSize;
    // One sector of a bitmap holds 4096 bits. With 8-sector clusters a bitmap cluster covers 32768
    // records or clusters, so 100000 records need 4 clusters.
    const std::uint64_t unitBits = 4096 * c;
    mftBitmapClusters_ = (s_.recordCount + unitBits - 1) / unitBits;
    bitmapClusters_ = (t_.blockCount + unitBits - 1) / unitBits;
    systemStart_ = t_.carriedClusters;
    if (systemStart_ + mftBitmapClusters_ + t_.logClusters + bitmapClusters_ > t_.blockCount)
        Raise(msg::ResizeImpossible);

    t_.recordSize = s_.recordSize;
    t_.recordCount = s_.recordCount;
    t_.mirrorCount = s_.mirrorCount;
    t_.firstRunRecords = s_.firstRunRecords;
    t_.indexBlockSectors = s_.indexBlockSectors;
    t_.bootClusters = s_.bootClusters * f_;
    t_.middleBackup = false;
    // The target gets its own copy, because RebuildGroup takes and frees records in it while the
    // source's bitmap goes on describing the records as they were.
    t_.mftBitmap.Resize(s_.recordCount);
    std::memcpy(t_.mftBitmap.Words(), s_.mftBitmap.Words(), t_.mftBitmap.WordCount() * sizeof(std::uint32_t));
    t_.freeRecords = s_.recordCount - s_.mftBitmap.CountSet(0, s_.recordCount);
    if (f_ > 1) s_.revisitMap.Resize(s_.recordCount);
    rebuilt_.Resize(s_.recordCount);

    // Same place and clusters, and every carried cluster inside the target:
    // the data stays, only the system records and files are rebuilt.
    const std::int64_t last =
        s_.carriedClusters == 0 ? -1 : s_.rankIndex.FindSet(0, s_.carriedClusters - 1);
    fastPath_ = t_.disk == s_.disk && t_.start == s_.start && f_ == 1 &&
                last < static_cast<std::int64_t>(t_.blockCount);
    // A layout attempt changes these maps: Layout and PlanRecords drop records from the rewrite
    // map, and RebuildGroup takes records and queues writes. The copies let the next attempt begin
    // from the same state.
    Bitmap savedRewrite, savedRecords;
    savedRewrite.Assign(s_.rewriteMap);
    savedRecords.Assign(t_.mftBitmap);
    const std::uint64_t savedFree = t_.freeRecords;
    const auto undo = [&] {
        s_.rewriteMap.Assign(savedRewrite);
        t_.mftBitmap.Assign(savedRecords);
        t_.freeRecords = savedFree;
        deferred_.clear();
        deferredClusters_.clear();
        rebuilt_.Resize(s_.recordCount);
        nextFree_ = 24;
    };
    // One plan; false when it did not fit, with everything it changed undone.
    const auto attempt = [&] {
        const std::uint64_t freeBlocks = t_.freeBlocks;
        // Only FullCopyingRequired means that this layout does not fit and another may. Other
        // errors leave Plan at once. Nothing has been written to the disk at this point, so
        // undoing the state in memory is enough.
        try {
            Layout();
            return true;
        } catch (const NTFSProcessor::FullCopyingRequired&) {
            undo();
            t_.freeBlocks = freeBlocks;
            return false;
        }
    };
    // Layouts are tried from the least movement to the most: everything in place, a window of data
    // that stays, the same window extended down to the boot clusters, and at last full packing.
    if (fastPath_) {
        if (attempt()) return;
        fastPath_ = false;
    }
    struct Place {
        std::uint64_t start, placedSize, size, hiddenSectors, blockCount, freeBlocks;
    };
    // PlanWindow shifts the target's start and shrinks it to line up the clusters. These values
    // are put back before full packing, which uses the place as first given.
    const Place saved{t_.start, t_.placedSize, t_.size, t_.hiddenSectors, t_.blockCount, t_.freeBlocks};
    if (PlanWindow()) {
        if (attempt()) return;
        if (WindowAfterBoot() && attempt()) return;
        s_.window = NTFSProcessor::Window{};
        t_.start = saved.start;
        t_.placedSize = saved.placedSize;
        t_.size = saved.size;
        t_.hiddenSectors = saved.hiddenSectors;
        t_.blockCount = saved.blockCount;
        t_.freeBlocks = saved.freeBlocks;
        bitmapClusters_ = (t_.blockCount + unitBits - 1) / unitBits;
    }
    try {
        Layout();
    } catch (const NTFSProcessor::FullCopyingRequired&) {
        // Full packing is the last choice, so a layout that does not fit now ends the resize with
        // an ordinary error.
        Raise(msg::ResizeImpossible);
    }
}

bool NtfsCopy::PlanWindow() {
    if (!overlapping_) return false;
    const std::uint64_t c = t_.blockSize;
    // The sectors by which the target's start must move up so that its cluster borders fall on the
    // source's. With 8-sector clusters, a source at 100 and a target at 66 give (4 + 8 - 2) % 8 =
    // 2, and a start of 68 matches.
    std::uint64_t d = (s_.start % c + c - t_.start % c) % c;
    // The start may not be moved when the caller asked for exactly this one, so unaligned clusters
    // rule out a window.
    if (d != 0 && t_.exactStart) return false;
    if (t_.size <= d + 1) return false;
    const std::uint64_t unitBits = 4096 * c;
    // Clusters left after giving up d sectors at the front and one at the end, where
    // WriteBootSectors puts the backup boot sector.
    const std::uint64_t h = (t_.size - d - 1) / c;
    // The shifted volume has fewer clusters, so it must be checked again that the carried data,
    // the log and both bitmaps fit. The cluster bitmap is sized for h, not for the old count.
    const std::uint64_t needed =
        t_.logClusters + t_.carriedClusters + (h + unitBits - 1) / unitBits + (s_.recordCount + unitBits - 1) / unitBits;
    if (h < needed) return false;
    const std::uint64_t low = std::max(s_.start, t_.start + d) + s_.bootClusters * s_.blockSize;
    const std::uint64_t high = std::min(s_.start + s_.blockCount * s_.blockSize, t_.start + d + h * c);
    if (low >= high) return false;
    // In source clusters: a window edge never cuts one.
    const std::uint64_t lowCluster = ((low - s_.start) / c + f_ - 1) / f_;
    // The lower edge is rounded up and the upper one down to whole source clusters. With f_ = 4,
    // units 10 to 30 give clusters 3 to 7, where 7 is excluded.
    const std::uint64_t highCluster = (high - s_.start) / c / f_;
    if (lowCluster >= highCluster) return false;
    const std::uint64_t g = s_.rankIndex.CountSet(lowCluster, highCluster);
    if (g == 0) return false;
    // How many MFT records the staying clusters could hold: 100 clusters of 8 sectors hold 400
    // records of 2 sectors. The window is given up when more records than that await rewriting.
    const std::uint64_t fitting = g * f_ * c / s_.recordSize;
    if (fitting < s_.recordCount && s_.rewriteMap.CountSet(0, s_.recordCount) > fitting) return false;

    NTFSProcessor::Window& w = s_.window;
    w = NTFSProcessor::Window{};
    // The window is narrowed to the first and last carried cluster in the range, so free space at
    // its edges lies outside and can take packed data directly.
    const std::uint64_t first = static_cast<std::uint64_t>(s_.rankIndex.FindSet(lowCluster, 0));
    const std::uint64_t last = static_cast<std::uint64_t>(s_.rankIndex.FindSet(lowCluster, g - 1));
    w.low = first * f_;
    w.high = (last + 1) * f_;
    w.before = s_.rankIndex.CountSet(0, first) * f_;
    w.inside = g * f_;
    afterBootHigh_ = highCluster;
    // The target's clusters line up with the source's on the disk.
    t_.start += d;
    // The size shrinks and the hidden sector count grows by the same d that was added to the
    // start. The end of the volume stays where it was, and the boot sector later gets the shifted
    // value.
    t_.placedSize -= d;
    t_.hiddenSectors += d;
    t_.size -= d;
    t_.blockCount = h;
    t_.freeBlocks = h - needed;
    bitmapClusters_ = (h + unitBits - 1) / unitBits;
    // Both starts now lie on the same cluster grid, so the division is exact. A source at sector
    // 1000 and a target at 200 with 8-sector clusters give 100: source unit 0 is target cluster
    // 100. The value is negative when the target starts later.
    w.shift = (static_cast<std::int64_t>(s_.start) - static_cast<std::int64_t>(t_.start)) / static_cast<std::int64_t>(c);
    PlaceWindow();
    return true;
}

void NtfsCopy::PlaceWindow() {
    NTFSProcessor::Window& w = s_.window;
    w.targetLow = static_cast<std::uint64_t>(static_cast<std::int64_t>(w.low) + w.shift);
    w.targetHigh = static_cast<std::uint64_t>(static_cast<std::int64_t>(w.high) + w.shift);
    // Free units between the window's edges. They may stay empty as long as the target has at
    // least as many free clusters; the excess must be filled with packed data. With 30 holes and
    // 10 free clusters, gapFill is 20.
    const std::uint64_t holes = (w.high - w.low) - w.inside;
    w.gapFill = holes > t_.freeBlocks ? holes - t_.freeBlocks : 0;
    w.on = true;
}

// The second try on one start: the window begins right after the boot
// clusters, so packed data fills the free space there only as far as the
// gap fill needs it.
bool NtfsCopy::WindowAfterBoot() {
    NTFSProcessor::Window& w = s_.window;
    const std::uint64_t boot = s_.bootClusters;
    // Widening helps only if the first window had to fill holes and both volumes start at the same
    // sector. The boot clusters must also lie below the upper limit that PlanWindow found.
    if (!w.on || t_.start != s_.start || w.gapFill == 0 || boot >= afterBootHigh_) return false;
    const std::uint64_t last = w.high / f_;
    w.low = boot * f_;
    // The upper edge stays, so only the counts that depend on the lower one are taken again;
    // before now covers just the carried boot clusters. PlaceWindow then derives the target edges
    // and the gap fill from them.
    w.before = s_.rankIndex.CountSet(0, boot) * f_;
    w.inside = s_.rankIndex.CountSet(boot, last) * f_;
    if (w.before + w.inside > t_.carriedClusters) Raise(CarriedCountDiffers);
    PlaceWindow();
    return true;
}

void NtfsCopy::Layout() {
    // Set before anything below calls RemapBlock, which returns units unchanged while it is on.
    s_.identityMap = fastPath_;
    // When nothing moves, existing runlists stay right. Only the MFT, $LogFile, $Bitmap and
    // $BadClus records (0, 2, 6 and 8) describe streams that are rebuilt or depend on the volume's
    // size.
    if (fastPath_) {
        for (std::uint64_t n = 0; n < s_.recordCount; ++n)
            if (n != 0 && n != 2 && n != 6 && n != 8) s_.rewriteMap.Clear(n);
    }
    PlaceSystemArea();

    // The MFT and its mirror must stay in one piece each.
    const std::uint64_t c = t_.blockSize;
    t_.mftRunlist.Clear();
    std::vector<Run> mft;
    for (std::size_t i = 0; i < s_.mftRunlist.RunCount(); ++i) {
        const StoredRunlist::Entry e = s_.mftRunlist.RunAt(i);
        mft.push_back({e.vcn, e.lcn, s_.mftRunlist.RunLength(i)});
    }
    const std::vector<Run> remapped = RemapRuns(mft);
    // The remapped MFT may have as many runs as before but not more; a window's edge or its filled
    // holes could otherwise split it.
    if (remapped.size() > mft.size()) throw NTFSProcessor::FullCopyingRequired(MftFragmented);
    for (const Run& r : remapped) t_.mftRunlist.Add(r.vcn, r.lcn, r.length);
    t_.mftCluster = s_.RemapBlock(s_.mftCluster * f_);
    t_.mirrorCluster = s_.RemapBlock(s_.mirrorCluster * f_);
    const std::uint64_t mirrorUnits = (s_.mirrorCount * s_.recordSize + c - 1) / c;
    // WriteMirror writes the mirror in one stretch from its first cluster, so each further unit
    // must directly follow the one before. Four records of 2 sectors on 2-sector clusters make 4
    // units to compare.
    for (std::uint64_t k = 1; k < mirrorUnits; ++k)
        if (s_.RemapBlock(s_.mirrorCluster * f_ + k) != t_.mirrorCluster + k)
            throw NTFSProcessor::FullCopyingRequired(MftFragmented);
    // Comes last because the trial rewrites need the final system runs and the finished block map.
    PlanRecords();
}

// The rebuilt files lie right after the packed data; when nothing moves,
// each takes the first free range that holds it (else the first free
// clusters).
void NtfsCopy::PlaceSystemArea() {
    targetUsed_.Resize(t_.blockCount);
    const std::uint64_t sizes[3] = {mftBitmapClusters_, t_.logClusters, bitmapClusters_};
    if (s_.window.on) {
        // Behind the packed data, through the same placement.
        std::uint64_t packed = t_.carriedClusters - s_.window.inside;
        // Numbering goes on after the packed data outside the window: with 500 carried units and
        // 300 of them inside, the first system cluster is packed number 200. Using PlacePacked for
        // both keeps the files from landing on data, though a file may be cut into several runs.
        for (int i = 0; i < 3; ++i) {
            systemRuns_[i].clear();
            for (std::uint64_t vcn = 0; vcn < sizes[i]; ++vcn) {
                const auto k = static_cast<std::int64_t>(s_.PlacePacked(packed++));
                if (static_cast<std::uint64_t>(k) >= t_.blockCount) Raise(msg::ResizeImpossible);
                std::vector<Run>& runs = systemRuns_[i];
                if (!runs.empty() && runs.back().lcn + static_cast<std::int64_t>(runs.back().length) == k)
                    ++runs.back().length;
                else
                    runs.push_back({vcn, k, 1});
                targetUsed_.Set(static_cast<std::uint64_t>(k));
            }
        }
        for (std::int64_t k = s_.carryMap.Find(0, 0, s_.blockCount); k >= 0;
             k = s_.carryMap.Find(static_cast<std::uint64_t>(k) + 1, 0, s_.blockCount)) {
            for (std::uint64_t u = 0; u < f_; ++u) {
                const std::uint64_t to = s_.RemapBlock(static_cast<std::uint64_t>(k) * f_ + u);
                // Places every carried unit once in the map and stops if two share a cluster or
                // one falls outside the target. This proves the window arithmetic before any data
                // is overwritten.
                if (to >= t_.blockCount || targetUsed_.Get(to)) Raise(RemapIncorrect);
                targetUsed_.Set(to);
            }
        }
        return;
    }
    // Plain packing puts the three files in a row: with 1000 carried clusters and sizes 1, 50 and
    // 2 they start at 1000, 1001 and 1051, and everything below 1053 is in use.
    if (!fastPath_) {
        std::uint64_t at = systemStart_;
        for (int i = 0; i < 3; ++i) {
            systemRuns_[i] = {{0, static_cast<std::int64_t>(at), sizes[i]}};
            at += sizes[i];
        }
        targetUsed_.SetRange(0, at, true);
        return;
    }
    // In the fast path f_ is 1 and clusters keep their numbers, so the carry map goes into the
    // target map as it is before free ranges are looked for.
    for (std::int64_t k = s_.carryMap.Find(0, 0, s_.blockCount); k >= 0;
         k = s_.carryMap.Find(static_cast<std::uint64_t>(k) + 1, 0, s_.blockCount))
        targetUsed_.Set(static_cast<std::uint64_t>(k));
    for (int i = 0; i < 3; ++i) systemRuns_[i] = TakeFree(sizes[i]);
}

std::vector<Run> NtfsCopy::TakeFree(std::uint64_t want) {
    std::vector<Run> runs;
    std::int64_t found = -1;
    // Steps from gap to gap and stops at the first one that is long enough. A negative result for
    // used means that the gap runs to the end of the volume.
    for (std::int64_t from = targetUsed_.FindClear(0, 0, t_.blockCount); from >= 0 && found < 0;) {
        const std::uint64_t first = static_cast<std::uint64_t>(from);
        const std::int64_t used = targetUsed_.Find(first, 0, t_.blockCount);
        const std::uint64_t end = used < 0 ? t_.blockCount : static_cast<std::uint64_t>(used);
        if (end - first >= want) found = from;
        else from = used < 0 ? -1 : targetUsed_.FindClear(end, 0, t_.blockCount);
    }
    if (found >= 0) {
        targetUsed_.SetRange(static_cast<std::uint64_t>(found), static_cast<std::uint64_t>(found) + want, true);
        return {{0, found, want}};
    }
    std::uint64_t scan = 0;
    // No single gap is large enough, so clusters are taken one by one from the lowest up.
    // Neighbours are joined, which keeps the number of runs at the number of gaps used.
    for (std::uint64_t vcn = 0; vcn < want; ++vcn) {
        const std::int64_t k = targetUsed_.FindClear(scan, 0, t_.blockCount);
        if (k < 0 || static_cast<std::uint64_t>(k) >= t_.blockCount)
            throw NTFSProcessor::FullCopyingRequired(msg::ResizeImpossible[0]);
        targetUsed_.Set(static_cast<std::uint64_t>(k));
        scan = static_cast<std::uint64_t>(k) + 1;
        if (!runs.empty() && runs.back().lcn + static_cast<std::int64_t>(runs.back().length) == k)
            ++runs.back().length;
        else
            runs.push_back({vcn, k, 1});
    }
    return runs;
}

// Translates source runs into target runs with target VCNs, unit by unit, because a window can
// part the units of a single run. With f_ = 2, a run of 2 clusters at VCN 3 whose units land from
// 8 on becomes 4 clusters at VCN 6. Sparse runs are only scaled.
std::vector<Run> NtfsCopy::RemapRuns(const std::vector<Run>& runs) const {
    std::vector<Run> out;
    for (const Run& r : runs) {
        if (r.lcn < 0) {
            out.push_back({r.vcn * f_, -1, r.length * f_});
            continue;
        }
        for (std::uint64_t k = 0; k < r.length * f_; ++k) {
            const std::int64_t to = static_cast<std::int64_t>(s_.RemapBlock(static_cast<std::uint64_t>(r.lcn) * f_ + k));
            // The test for a real run matters: a sparse run of length 1 has LCN -1, so its
            // computed end would be 0 and would seem to touch a run at cluster 0.
            if (!out.empty() && out.back().lcn >= 0 &&
                out.back().lcn + static_cast<std::int64_t>(out.back().length) == to) {
                ++out.back().length;
            } else {
                out.push_back({r.vcn * f_ + k, to, 1});
            }
        }
    }
    return out;
}

// Records whose rewrite may not fit are tried first, before anything is
// written: the system records always, every record when the clusters get
// smaller (runs and VCNs grow then).
void NtfsCopy::PlanRecords() {
    const std::uint64_t records = s_.recordCount;
    const std::uint64_t recordBytes = s_.RecordBytes();
    FileRecord record(&s_);
    // Plain packing with equal clusters keeps neighbouring clusters together, so a file's runs are
    // not split. Only the system records can need more room. The rewritten copies are thrown away;
    // an exception is what counts here.
    if (f_ == 1 && !s_.window.on) {
        for (std::uint64_t n : {0, 2, 6, 8}) {
            if (!s_.rewriteMap.Get(n)) continue;
            record.Forget();
            record.Read(n);
            RewriteRecord(record);
        }
        return;
    }
    const std::uint64_t batch = std::max<std::uint64_t>(1, kBatchBytes / recordBytes);
    AlignedBuffer buffer(batch * recordBytes, 512);
    revisitSaves_ = 0;
    for (std::uint64_t first = 0; first < records; first += batch) {
        const std::uint64_t end = std::min(records, first + batch);
        // With smaller clusters every index root is rescaled, also those of
        // records without runlists.
        if (f_ == 1 && s_.rewriteMap.CountSet(first, end) == 0) continue;
        // The batch is read once and shared by both steps below. With 1024-byte records a full
        // batch has 4096 of them.
        s_.ReadRecords(first, end - first, buffer.data());
        for (std::uint64_t n = first; n < end; ++n) {
            if (f_ > 1 && s_.mftBitmap.Get(n)) {
                record.Forget();
                record.Read(n, buffer.data() + (n - first) * recordBytes);
                NoteRevisit(record);
            }
            if (!s_.rewriteMap.Get(n)) continue;
            // The record may still hold this number from the step above, and Read would then keep
            // that copy instead of loading the bytes.
            record.Forget();
            record.Read(n, buffer.data() + (n - first) * recordBytes);
            try {
                // A trial run on a copy. A record that would not change leaves the map here, so it
                // is not read and compared again later or counted in the progress total.
                if (!RewriteRecord(record)) s_.rewriteMap.Clear(n);
            } catch (const NTFSProcessor::FullCopyingRequired&) {
                // The low 48 bits of the base reference give the group's base record. The group is
                // rebuilt from a fresh read, so the half-changed copy left by the failed attempt
                // plays no part.
                const std::uint64_t reference = record.BaseReference();
                RebuildGroup(reference != 0 ? reference & 0xFFFFFFFFFFFFULL : n);
            }
        }
    }
}

void NtfsCopy::NoteRevisit(FileRecord& record) {
    if (!record.InUse()) return;
    const std::uint64_t reference = record.BaseReference();
    const std::uint64_t base = reference != 0 ? reference & 0xFFFFFFFFFFFFULL : record.Number();
    if (base >= s_.recordCount) Raise(msg::InvalidFileReference);
    for (std::uint8_t* a = record.Atributes(); a != nullptr; a = record.Next(a)) {
        // Counts the record writes that Revisit can cause: one per index root, wherever it is
        // stored, and one for an attribute list held inside the base record. A list in clusters is
        // written as sectors and is not counted here.
        const bool residentList = AttrType(a) == kAttributeList && !AttrNonResident(a) && reference == 0;
        if (AttrType(a) != kIndexRoot && !residentList) continue;
        s_.revisitMap.Set(base);
        ++revisitSaves_;
    }
}

// Reads all records of one file, joins the pieces of its non-resident attributes, cuts them anew
// to fit and spreads them over records built in memory. Results go to deferred_ and
// deferredClusters_, so the disk is untouched and Plan can still undo everything. The bitmaps and
// free counts of the target change at once.
void NtfsCopy::RebuildGroup(std::uint64_t baseNumber) {
    const std::uint64_t recordBytes = s_.RecordBytes();
    // The system files below record 16 are not spread out this way; the exception makes Plan try
    // another layout instead.
    if (baseNumber < 16 || baseNumber >= s_.recordCount || !s_.mftBitmap.Get(baseNumber))
        throw NTFSProcessor::FullCopyingRequired(msg::ResizeImpossible[0]);
    FileRecord base(&s_);
    base.Read(baseNumber);
    if (!base.InUse() || base.BaseReference() != 0) Raise(msg::InvalidFileReference);
    const std::uint16_t baseSequence = base.Sequence();

    // The records of the group, from the attribute list.
    std::vector<std::uint64_t> members{baseNumber};
    std::vector<std::uint16_t> sequences{baseSequence};
    std::vector<std::uint8_t> oldList;
    std::vector<Run> listRuns;      // target clusters of a non-resident list
    std::uint64_t listAllocated = 0;
    if (std::uint8_t* list = base.FindAttr(kAttributeList, 0, std::nullopt); list != nullptr) {
        if (AttrNonResident(list)) {
            const std::uint64_t size = RealSize(list);
            if ((AttrFlags(list) & kAttrCompressed) != 0 || size < 1 || size > 0x7FFFFFFF)
                Raise(msg::AttributeListCorrupted);
            StoredRunlist runs;
            const std::vector<Run> decoded = DecodeRuns(list, s_.blockCount);
            for (const Run& r : decoded) runs.Add(r.vcn, r.lcn, r.length);
            const std::uint64_t sectors = (size + 511) / 512;
            AlignedBuffer data(sectors * 512, 512);
            s_.ReadRunSectors(runs, 0, sectors, data.data(), msg::AttributeListCorrupted);
            oldList.assign(data.data(), data.data() + size);
            // The old clusters of the list are translated as well, since the new list goes back
            // into them if it still fits.
            listRuns = RemapRuns(decoded);
            listAllocated = AllocatedSize(list);
        } else {
            oldList.assign(list + ValueOffset(list), list + ValueOffset(list) + ValueLength(list));
        }
        const std::uint8_t* v = oldList.data();
        for (std::uint32_t p = 0; p + 26 <= oldList.size();) {
            const std::uint8_t* e = v + p;
            const std::uint64_t number = Get32(e + 16);
            // A record enters the group at its first mention. Later entries for the same record
            // must give the same sequence number.
            const auto at = std::find(members.begin(), members.end(), number);
            if (at == members.end()) {
                if (number >= s_.recordCount || !s_.mftBitmap.Get(number)) Raise(msg::InvalidFileReference);
                members.push_back(number);
                sequences.push_back(Get16(e + 22));
            } else if (sequences[static_cast<std::size_t>(at - members.begin())] != Get16(e + 22)) {
                Raise(msg::InvalidFileReference);
            }
            // Also stops the walk from standing still on an entry of length 0.
            if (Get16(e + 4) < 26) Raise(msg::AttributeListCorrupted);
            p += Get16(e + 4);
        }
    }
    // The base record stays first, because the new attribute list must be placed in it. The
    // sequences are not sorted along, so the two vectors no longer match from here on; the numbers
    // are read from the records again below.
    std::sort(members.begin() + 1, members.end());

    // Every attribute but the list, non-resident ones joined over their pieces.
    struct Attribute {
        std::uint32_t type;
        std::u16string name;
        std::vector<std::uint8_t> bytes;  // resident: the whole attribute; else the first piece's header
        std::vector<Run> runs;            // target runs, target VCNs
        bool nonResident;
    };
    std::vector<Attribute> attributes;
    FileRecord member(&s_);
    for (std::uint64_t number : members) {
        FileRecord* r = &base;
        if (number != baseNumber) {
            member.Forget();
            member.Read(number);
            if (!member.InUse() || (member.BaseReference() & 0xFFFFFFFFFFFFULL) != baseNumber)
                Raise(msg::AttributeListCorrupted);
            r = &member;
        }
        for (std::uint8_t* a = r->Atributes(); a != nullptr; a = r->Next(a)) {
            if (AttrType(a) == kAttributeList) continue;
            if (AttrType(a) == kIndexRoot && f_ > 1) s_.revisitMap.Set(baseNumber);
            const std::u16string name(AttrName(a));
            if (!AttrNonResident(a)) {
                attributes.push_back({AttrType(a), name, std::vector<std::uint8_t>(a, a + AttrLength(a)), {}, false});
                continue;
            }
            // Pieces of one attribute share type and name. Their runs are gathered in one place,
            // in whatever order the records supply them, and sorted by VCN further down.
            Attribute* joined = nullptr;
            for (Attribute& x : attributes)
                if (x.nonResident && x.type == AttrType(a) && x.name == name) joined = &x;
            if (joined == nullptr) {
                attributes.push_back({AttrType(a), name, {}, {}, true});
                joined = &attributes.back();
            }
            if (StartVcn(a) == 0) {
                joined->bytes.assign(a, a + 64);
                // A nonzero value is the base-2 logarithm of the compression unit in clusters. The
                // unit keeps its size in bytes, so with f_ = 4 a value of 4 becomes 6.
                if (Get16(a + 34) != 0) Put16(joined->bytes.data() + 34, Get16(a + 34) + IntLog2(f_));
            }
            for (const Run& run : RemapRuns(DecodeRuns(a, s_.blockCount))) joined->runs.push_back(run);
        }
    }
    // Attributes must be ordered by type, as Validate demands. The sort is stable, so several
    // attributes with the same type and name keep their old order.
    std::stable_sort(attributes.begin(), attributes.end(), [](const Attribute& x, const Attribute& y) {
        return x.type != y.type ? x.type < y.type : x.name < y.name;
    });

    // Non-resident attributes cut into pieces that fit a record.
    const std::uint32_t firstOffset = (2 * s_.recordSize + 51) & ~7u;
    // Room for attributes in one record, leaving 8 bytes for the end marker and its padding. A
    // 1024-byte record with its first attribute at 48 has 968.
    const std::uint32_t space = static_cast<std::uint32_t>((recordBytes - firstOffset - 8) & ~7ull);
    struct Piece {
        const Attribute* attribute;
        std::vector<std::uint8_t> bytes;
        std::uint64_t startVcn;
    };
    std::vector<Piece> pieces;
    for (const Attribute& x : attributes) {
        if (!x.nonResident) {
            pieces.push_back({&x, x.bytes, 0});
            continue;
        }
        // The 64 header bytes come from the piece at VCN 0. If the group has no such piece, the
        // attribute's sizes are unknown and it cannot be rebuilt.
        if (x.bytes.size() != 64) Raise(msg::RunlistCorrupted);
        std::vector<Run> runs = x.runs;
        std::sort(runs.begin(), runs.end(), [](const Run& p, const Run& q) { return p.vcn < q.vcn; });
        for (std::size_t i = 1; i < runs.size(); ++i)
            if (runs[i].vcn != runs[i - 1].vcn + runs[i - 1].length) Raise(msg::RunlistCorrupted);
        // The run pairs begin after the name, rounded up to 8: a name of 3 characters ends at 70,
        // so they begin at 72.
        const std::uint32_t header = (64 + 2 * static_cast<std::uint32_t>(x.name.size()) + 7) & ~7u;
        std::vector<std::uint8_t> pairs(space + 16);
        std::size_t k = 0;
        // Runs at least once, so an attribute without any runs still gets its one piece.
        do {
            // As many runs as fit after the header.
            std::size_t n = 0;
            std::size_t used = 1;
            while (k + n < runs.size()) {
                try {
                    const std::vector<Run> trial(runs.begin() + static_cast<long>(k),
                                                 runs.begin() + static_cast<long>(k + n + 1));
                    // EncodeRuns throws when the pairs exceed the given size. Here that only means
                    // the last run belongs in the next piece, so the exception is caught on the
                    // spot and does not end the layout.
                    used = EncodeRuns(trial, pairs.data(), space - header);
                } catch (const NTFSProcessor::FullCopyingRequired&) {
                    break;
                }
                ++n;
            }
            if (n == 0 && k < runs.size()) Raise(msg::ResizeImpossible);
            const std::vector<Run> mine(runs.begin() + static_cast<long>(k), runs.begin() + static_cast<long>(k + n));
            // Encoded again because the last trial may have failed and left the bytes of a longer
            // runlist in the buffer.
            used = EncodeRuns(mine, pairs.data(), space - header);
            std::vector<std::uint8_t> bytes((header + used + 7) & ~7u, 0);
            std::memcpy(bytes.data(), x.bytes.data(), 64);
            Put32(bytes.data() + 4, static_cast<std::uint32_t>(bytes.size()));
            bytes[9] = static_cast<std::uint8_t>(x.name.size());
            Put16(bytes.data() + 10, x.name.empty() ? 0 : 64);
            for (std::size_t i = 0; i < x.name.size(); ++i) Put16(bytes.data() + 64 + 2 * i, x.name[i]);
            Put16(bytes.data() + 32, header);
            const std::uint64_t startVcn = mine.empty() ? 0 : mine.front().vcn;
            const std::uint64_t endVcn = mine.empty() ? 0 : mine.back().vcn + mine.back().length;
            Put64(bytes.data() + 16, startVcn);
            // For an attribute without runs endVcn is 0 and the subtraction wraps to all ones,
            // which stands for a last VCN of -1.
            Put64(bytes.data() + 24, endVcn - 1);
            if (startVcn != 0) std::memset(bytes.data() + 40, 0, 24);  // sizes only in the first piece
            std::memcpy(bytes.data() + header, pairs.data(), used);
            pieces.push_back({&x, std::move(bytes), startVcn});
            k += n;
        } while (k < runs.size());
    }

    // Everything in the base record when it fits; else the list stays there
    // with what fits in order, and the rest fills the extension records.
    const auto entryBytes = [](const Piece& p) {
        // Size of a list entry: 26 fixed bytes and the name, rounded up to 8. A name of 3
        // characters gives 32 bytes.
        return (26 + 2 * static_cast<std::uint32_t>(p.attribute->name.size()) + 7) & ~7u;
    };
    std::uint32_t all = 0, listBytes = 0;
    for (const Piece& p : pieces) {
        all += static_cast<std::uint32_t>(p.bytes.size());
        listBytes += entryBytes(p);
    }
    std::vector<std::vector<const Piece*>> layout(1);
    const bool withList = all > space;
    // The list stays in the base record when it fits there after the
    // attributes that must precede it, and keeps its clusters while they
    // hold it; otherwise it takes new clusters, written once the data moved.
    std::uint32_t beforeList = 0;
    for (const Piece& p : pieces)
        if (p.attribute->type < kAttributeList) beforeList += static_cast<std::uint32_t>(p.bytes.size());
    const std::uint32_t residentList = (24 + listBytes + 7) & ~7u;
    // A list that already had clusters is kept non-resident even if it would now fit in the
    // record.
    const bool inClusters = !listRuns.empty() || beforeList + residentList > space;
    // The old list clusters are given back when no list is needed or the new one is too large for
    // them. They count as free from here on and may be taken again just below.
    if (!withList || !inClusters || listBytes > listAllocated) {
        for (const Run& r : listRuns) {
            targetUsed_.SetRange(static_cast<std::uint64_t>(r.lcn), static_cast<std::uint64_t>(r.lcn) + r.length, false);
            t_.freeBlocks += r.length;
        }
        listRuns.clear();
        listAllocated = 0;
    }
    // Takes whole clusters for the list: 5000 bytes on 4096-byte clusters need 2, so 8192 are
    // allocated. The target's free count is lowered at once, so later groups see what is left.
    if (withList && inClusters && listRuns.empty()) {
        const std::uint64_t cb = t_.ClusterBytes();
        const std::uint64_t clusters = (listBytes + cb - 1) / cb;
        if (clusters > t_.freeBlocks) throw NTFSProcessor::FullCopyingRequired(msg::ResizeImpossible[0]);
        listRuns = TakeFree(clusters);
        t_.freeBlocks -= clusters;
        listAllocated = clusters * cb;
    }
    std::vector<std::uint8_t> listPairs(space);
    std::uint32_t listAttribute = residentList;
    if (!listRuns.empty()) {
        const std::size_t used = EncodeRuns(listRuns, listPairs.data(), listPairs.size());
        listPairs.resize(used);
        listAttribute = (64 + static_cast<std::uint32_t>(used) + 7) & ~7u;
    }
    // The list is known to go into the base record, so its space is reserved before the other
    // pieces are spread.
    std::uint32_t filled = withList ? listAttribute : 0;
    for (const Piece& p : pieces) {
        // Once a piece does not fit, a new record begins and the earlier ones are not filled up
        // any further. This keeps the pieces in sorted order across the records and therefore in
        // the list.
        if (filled + p.bytes.size() > space) {
            if (!withList) Raise(msg::ResizeImpossible);
            layout.emplace_back();
            filled = 0;
        }
        layout.back().push_back(&p);
        filled += static_cast<std::uint32_t>(p.bytes.size());
        if (filled > space) Raise(msg::ResizeImpossible);
    }
    const std::size_t allowed = members.size() > 1 ? listBytes / 13 + 1 : 3;
    if (layout.size() > allowed) throw NTFSProcessor::FullCopyingRequired(msg::ResizeImpossible[0]);

    // The records: the group's own first, then free ones from 24 up.
    std::vector<std::uint64_t> numbers(members.begin(), members.begin() + static_cast<long>(
                                                                              std::min(members.size(), layout.size())));
    // The search uses the target's bitmap, where records taken by earlier groups are already
    // marked. Running out of records ends the resize rather than the attempt.
    while (numbers.size() < layout.size()) {
        std::uint64_t n = nextFree_;
        while (n < s_.recordCount && t_.mftBitmap.Get(n)) ++n;
        if (n >= s_.recordCount) Raise(msg::ResizeImpossible);
        nextFree_ = n + 1;
        numbers.push_back(n);
    }
    std::vector<std::uint16_t> newSequences(numbers.size());
    std::vector<FileRecord> built;
    // Reserves room for the rebuilt and the freed records together, so the vector need not
    // reallocate while it is filled.
    built.reserve(numbers.size() + members.size());
    AlignedBuffer old(recordBytes, 512);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        built.emplace_back(&s_);
        FileRecord& r = built.back();
        const std::uint64_t n = numbers[i];
        if (i == 0) {
            // The base record keeps its number and sequence, so references to the file from
            // directories stay valid.
            r.Init(n, base.Data());
            newSequences[i] = baseSequence;
        } else if (i < members.size()) {
            member.Forget();
            member.Read(n);
            r.Init(n, member.Data());
            newSequences[i] = member.Sequence();
            if (n > 15) {
                // The group's pieces change places: its extension records
                // are numbered anew from a running counter.
                sequenceCounter_ = static_cast<std::uint16_t>(sequenceCounter_ == 0xFFFF ? 1 : sequenceCounter_ + 1);
                newSequences[i] = sequenceCounter_;
                Put16(r.Data() + 16, sequenceCounter_);
            }
        } else {
            // A free record: its old sequence number + 1 (never 0).
            s_.ReadRecords(n, 1, old.data());
            // Example: an old number of 7 gives 8, and 65535 wraps to 0 and becomes 1. A record
            // without the magic starts at 1.
            std::uint16_t sequence = std::memcmp(old.data(), "FILE", 4) == 0 ? Get16(old.data() + 16) : 0;
            sequence = static_cast<std::uint16_t>(sequence + 1);
            if (sequence == 0) sequence = 1;
            r.Init(n, nullptr);
            Put16(r.Data() + 16, sequence);
            Put16(r.Data() + 18, 0);
            Put16(r.Data() + 22, 1);
            // Points back to the base record, with its number in the low 48 bits and its sequence
            // number above them: record 30 with sequence 5 gives 0x000500000000001E.
            Put64(r.Data() + 32, baseNumber | std::uint64_t{baseSequence} << 48);
            newSequences[i] = sequence;
            t_.mftBitmap.Set(n);
            --t_.freeRecords;
        }
        // Instance numbers start again at 0, as append hands them out in the order of placement
        // and the new list records them.
        Put16(r.Data() + 40, 0);
    }
    // Writes the attribute over the end marker and puts a new marker behind it. An empty record
    // with 56 used bytes takes a 72-byte attribute at 48, after which the marker is at 120 and 128
    // bytes are used. The returned instance number goes into the list entry.
    const auto append = [&](FileRecord& r, const std::vector<std::uint8_t>& bytes) -> std::uint16_t {
        std::uint8_t* d = r.Data();
        const std::uint32_t used = r.BytesInUse();
        const std::uint32_t at = used - 8;
        if (used + bytes.size() > recordBytes) Raise(msg::ResizeImpossible);
        std::memcpy(d + at, bytes.data(), bytes.size());
        const std::uint16_t instance = Get16(d + 40);
        Put16(d + at + 14, instance);
        Put16(d + 40, static_cast<std::uint16_t>(instance + 1));
        Put32(d + at + bytes.size(), kEndMarker);
        Put32(d + at + bytes.size() + 4, 0);
        Put32(d + 24, static_cast<std::uint32_t>(used + bytes.size()));
        return instance;
    };
    std::vector<std::uint8_t> list;
    bool listPlaced = false;
    // Puts the list before the first attribute of a higher type, which keeps the base record
    // sorted. The call after the base record's loop covers the case that no such attribute is
    // there; listPlaced prevents a second copy.
    const auto placeList = [&] {
        if (!withList || listPlaced) return;
        listPlaced = true;
        std::vector<std::uint8_t> attr(listAttribute, 0);
        Put32(attr.data(), kAttributeList);
        Put32(attr.data() + 4, listAttribute);
        if (listRuns.empty()) {
            Put32(attr.data() + 16, listBytes);
            Put16(attr.data() + 20, 24);
        } else {
            attr[8] = 1;
            Put64(attr.data() + 24, listRuns.back().vcn + listRuns.back().length - 1);
            Put16(attr.data() + 32, 64);
            Put64(attr.data() + 40, listAllocated);
            Put64(attr.data() + 48, listBytes);
            Put64(attr.data() + 56, listBytes);
            std::memcpy(attr.data() + 64, listPairs.data(), listPairs.size());
        }
        append(built[0], attr);
    };
    std::vector<std::pair<const Piece*, std::pair<std::size_t, std::uint16_t>>> placed;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        for (const Piece* p : layout[i]) {
            if (i == 0 && p->attribute->type > kAttributeList) placeList();
            placed.push_back({p, {i, append(built[i], p->bytes)}});
        }
        if (i == 0) placeList();
    }
    if (withList) {
        // The entries can be built only now, because they name the record, sequence and instance
        // that placement decided. They follow the order of the pieces.
        for (const auto& [p, where] : placed) {
            std::vector<std::uint8_t> e(entryBytes(*p), 0);
            Put32(e.data(), p->attribute->type);
            Put16(e.data() + 4, static_cast<std::uint16_t>(e.size()));
            e[6] = static_cast<std::uint8_t>(p->attribute->name.size());
            e[7] = 26;
            Put64(e.data() + 8, p->startVcn);
            Put64(e.data() + 16, numbers[where.first] | std::uint64_t{newSequences[where.first]} << 48);
            Put16(e.data() + 24, where.second);
            for (std::size_t k = 0; k < p->attribute->name.size(); ++k)
                Put16(e.data() + 26 + 2 * k, p->attribute->name[k]);
            list.insert(list.end(), e.begin(), e.end());
        }
        std::uint8_t* a = built[0].FindAttr(kAttributeList, 0, std::nullopt);
        // Space was reserved from the computed size, so a list of a different length would overrun
        // the attribute or leave part of it empty.
        if (a == nullptr || list.size() != listBytes) Raise(msg::AttributeListCorrupted);
        if (listRuns.empty()) {
            std::memcpy(a + 24, list.data(), list.size());
        } else {
            // The list's own clusters receive it after the data moved.
            list.resize(listAllocated, 0);
            // The list has been padded with zeros to its full clusters, so WriteDeferred can write
            // whole sectors without leaving old data behind it.
            deferredClusters_.push_back({listRuns, std::move(list)});
        }
    }
    // Records of the group left without attributes are freed.
    for (std::size_t i = numbers.size(); i < members.size(); ++i) {
        built.emplace_back(&s_);
        FileRecord& r = built.back();
        member.Forget();
        member.Read(members[i]);
        r.Init(members[i], member.Data());
        Put16(r.Data() + 22, 0);
        t_.mftBitmap.Clear(members[i]);
        ++t_.freeRecords;
        numbers.push_back(members[i]);
    }
    for (std::size_t i = 0; i < built.size(); ++i) {
        std::vector<std::uint8_t> bytes(recordBytes);
        AlignedBuffer out(recordBytes, 512);
        // With a destination given, Save prepares the disk form in memory and writes nothing to
        // the volume.
        built[i].Save(out.data());
        std::memcpy(bytes.data(), out.data(), recordBytes);
        deferred_.push_back({numbers[i], std::move(bytes)});
        // The later passes must leave this record alone. They would rewrite the old contents, and
        // the queued version replaces them anyway.
        s_.rewriteMap.Clear(numbers[i]);
    }
    rebuilt_.Set(baseNumber);
}

void NtfsCopy::WriteDeferred() {
    // The list contents go out before the records that point to them. Execute calls this after the
    // move, when the target clusters no longer hold source data still to be read.
    for (const auto& [runs, bytes] : deferredClusters_) {
        StoredRunlist stored;
        for (const Run& r : runs) stored.Add(r.vcn, r.lcn, r.length);
        const std::uint64_t sectors = bytes.size() / 512;
        AlignedBuffer out(bytes.size(), 512);
        std::memcpy(out.data(), bytes.data(), bytes.size());
        t_.WriteRunSectors(stored, 0, sectors, out.data());
    }
    for (const auto& [number, bytes] : deferred_) {
        AlignedBuffer out(bytes.size(), 512);
        std::memcpy(out.data(), bytes.data(), bytes.size());
        t_.WriteRecords(number, 1, out.data());
    }
    t_.ReportProgress();
}

// ---- rewriting records ----

void NtfsCopy::PutRuns(FileRecord& record, std::uint8_t*& a, const std::vector<Run>& runs) {
    // Encodes the runs into the attribute and resizes it to fit; the caller's header fields stay
    // at their offsets. Pairs of 11 bytes at offset 64 give 82 rounded down to 80. ResizeAttr
    // throws when the record has no room for the growth.
    const std::uint32_t pairsAt = PairsOffset(a);
    std::vector<std::uint8_t> pairs(s_.RecordBytes() + 16);
    const std::size_t used = EncodeRuns(runs, pairs.data(), pairs.size());
    const std::uint32_t old = AttrLength(a);
    const std::uint32_t length = (pairsAt + static_cast<std::uint32_t>(used) + 7) & ~7u;
    if (length != old) record.ResizeAttr(a, length);
    // Clears the old pairs first, so a shorter runlist leaves no remains in the padding.
    std::memset(a + pairsAt, 0, AttrLength(a) - pairsAt);
    std::memcpy(a + pairsAt, pairs.data(), used);
}

// Serves both the trial in PlanRecords, where the changed copy is dropped, and the real passes,
// where it is saved. The input must still carry source cluster numbers: a second pass over the
// same record would remap numbers that are already the target's.
bool NtfsCopy::RewriteRecord(FileRecord& record) {
    if (!record.InUse()) return false;
    const std::uint64_t n = record.Number();
    const std::uint64_t cb = t_.ClusterBytes();
    const std::vector<std::uint8_t> before(record.Data(), record.Data() + record.BytesInUse());
    const std::uint64_t base = record.BaseReference() != 0 ? (record.BaseReference() & 0xFFFFFFFFFFFFULL) : n;
    for (std::uint8_t* a = record.Atributes(); a != nullptr; a = record.Next(a)) {
        const std::uint32_t type = AttrType(a);
        if (f_ > 1 && (type == kAttributeList || type == kIndexRoot) && base < s_.recordCount)
            s_.revisitMap.Set(base);
        if (!AttrNonResident(a)) continue;
        const bool unnamed = AttrNameLength(a) == 0;
        // The rebuilt system streams.
        struct Stream {
            std::uint64_t record;
            std::uint32_t type;
            const std::vector<Run>* runs;
            std::uint64_t clusters;
            std::uint64_t bytes;
        };
        // These streams get newly placed clusters instead of remapped ones. The bitmap sizes are
        // rounded up to 8 bytes, so 100 records need 16 bytes.
        const Stream streams[] = {
            {0, kBitmapAttr, &systemRuns_[0], mftBitmapClusters_, (s_.recordCount + 63) / 64 * 8},
            {2, kData, &systemRuns_[1], t_.logClusters, t_.logClusters * cb},
            {6, kData, &systemRuns_[2], bitmapClusters_, (t_.blockCount + 63) / 64 * 8},
        };
        const Stream* stream = nullptr;
        for (const Stream& st : streams)
            if (st.record == n && st.type == type && unnamed) stream = &st;
        if (stream != nullptr) {
            // A rebuilt stream is described by one attribute starting at VCN 0. A further piece
            // would have to be deleted, which is not done here, so the layout is given up.
            if (StartVcn(a) != 0) throw NTFSProcessor::FullCopyingRequired(DeletingAttr1);
            PutRuns(record, a, *stream->runs);
            Put64(a + 24, stream->clusters - 1);
            Put64(a + 40, stream->clusters * cb);
            Put64(a + 48, stream->bytes);
            Put64(a + 56, stream->bytes);
            continue;
        }
        // The $Bad stream of record 8 spans the whole volume. It is replaced by one sparse run
        // over all target clusters, with its sizes set to match.
        if (n == 8 && type == kData && NameMatches(a, std::u16string_view(u"$Bad"))) {
            if (StartVcn(a) != 0) throw NTFSProcessor::FullCopyingRequired(DeletingAttr2);
            PutRuns(record, a, {{0, StoredRunlist::kSparse, t_.blockCount}});
            Put64(a + 24, t_.blockCount - 1);
            Put64(a + 40, t_.blockCount * cb);
            Put64(a + 48, t_.blockCount * cb);
            Put64(a + 56, std::min(InitializedSize(a), t_.blockCount * cb));
            continue;
        }
        const std::vector<Run> runs = RemapRuns(DecodeRuns(a, s_.blockCount));
        if (f_ > 1) {
            const std::uint64_t startVcn = StartVcn(a);
            const std::uint64_t lastVcn = LastVcn(a);
            Put64(a + 16, startVcn * f_);
            // The last VCN is inclusive, so the count is scaled and not the number itself: with f_
            // = 4, a last VCN of 9 becomes 10 * 4 - 1 = 39.
            Put64(a + 24, (lastVcn + 1) * f_ - 1);
            if (Get16(a + 34) != 0) Put16(a + 34, Get16(a + 34) + IntLog2(f_));
        }
        std::vector<Run> shifted = runs;
        // Catches a runlist that does not begin at the VCN its header states. Both sides are in
        // target VCNs by now.
        if (!shifted.empty() && shifted.front().vcn != StartVcn(a)) Raise(msg::RunlistCorrupted);
        PutRuns(record, a, shifted);
    }
    // The size is compared first, so the byte comparison covers the same length on both sides.
    return record.BytesInUse() != before.size() || std::memcmp(before.data(), record.Data(), before.size()) != 0;
}

// Records found in a copy buffer are rewritten there and leave the map.
void NtfsCopy::RewriteInBuffer(const std::uint64_t* clusters, std::uint64_t n, std::uint8_t* buffer) {
    const std::uint64_t sc = s_.blockSize;
    const std::uint64_t rs = s_.recordSize;
    if (rs > sc) return;  // records spanning clusters wait for the batch pass
    FileRecord record(&s_);
    for (std::uint64_t i = 0; i < n; ++i) {
        // Finds the place of a disk cluster within the MFT; a negative result means ordinary file
        // data. Execute sorts the runlist before the move starts.
        const std::int64_t vcn = s_.mftRunlist.ReverseLookup(static_cast<std::int64_t>(clusters[i]));
        if (vcn < 0) continue;
        // Converts a cluster of the MFT to its first record number: VCN 3 with 8-sector clusters
        // and 2-sector records gives record 12.
        const std::uint64_t first = static_cast<std::uint64_t>(vcn) * sc / rs;
        for (std::uint64_t k = 0; k < sc / rs; ++k) {
            const std::uint64_t number = first + k;
            if (number >= s_.recordCount || !s_.rewriteMap.Get(number)) continue;
            std::uint8_t* at = buffer + (i * sc + k * rs) * 512;
            record.Forget();
            record.Read(number, at);
            RewriteRecord(record);
            // Saves back into the copy buffer, so the changed record is written along with its
            // cluster and needs no write of its own. Leaving the map afterwards keeps
            // RewriteRemaining from remapping it twice.
            record.Save(at);
            s_.rewriteMap.Clear(number);
            // Written with the clusters; counted once the writer is done.
            rewrittenInBuffer_ += rs;
        }
    }
}

// ---- moving the data ----

void NtfsCopy::MoveBetweenPlaces() {
    // Used when source and target do not overlap. Clusters are read in rising order, MFT records
    // are corrected in the buffer, and each batch goes out with its list of target clusters.
    const std::uint64_t sc = s_.blockSize;
    t_.progressTotal += s_.carriedClusters * sc;
    // Rounded down to a multiple of f_, so a source cluster is not divided between two batches.
    // With 4096-byte target clusters and f_ = 4, 1023 becomes 1020.
    const std::uint64_t capacity =
        std::max<std::uint64_t>(64, kBatchBytes / (t_.ClusterBytes() + 4)) / f_ * f_;
    AlignedBuffer buffer(capacity * t_.ClusterBytes(), 512);
    std::vector<std::uint64_t> targetList(capacity);
    std::vector<std::uint64_t> sourceList;
    BlockWriter writer(targetList.data(), capacity, buffer.data(), &t_, s_.disk);
    const auto flush = [&] {
        BlockWriter::Slot& slot = writer.Current();
        if (sourceList.empty()) return;
        s_.ReadBlockList(sourceList.data(), sourceList.size(), slot.buffer);
        RewriteInBuffer(sourceList.data(), sourceList.size(), slot.buffer);
        std::uint64_t k = 0;
        for (std::uint64_t cluster : sourceList) {
            // Each unit gets its own target cluster, since the units of one source cluster need
            // not be neighbours in the target.
            for (std::uint64_t u = 0; u < f_; ++u) slot.list[k++] = s_.RemapBlock(cluster * f_ + u);
        }
        sourceList.clear();
        writer.Flush(k);
    };
    for (std::int64_t c = s_.carryMap.Find(0, 0, s_.blockCount); c >= 0;
         c = s_.carryMap.Find(static_cast<std::uint64_t>(c) + 1, 0, s_.blockCount)) {
        sourceList.push_back(static_cast<std::uint64_t>(c));
        // Flushes as soon as another whole source cluster would not fit into the current slot.
        if ((sourceList.size() + 1) * f_ > writer.Current().capacity) flush();
    }
    // Writes the last, partly filled batch; with an empty list the call does nothing.
    flush();
    writer.Finish();
    t_.sectorsWritten += rewrittenInBuffer_;
}

// On one disk: what moves towards the end goes first, from the highest
// down; the rest afterwards, from the lowest up.
void NtfsCopy::MoveOverlapping() {
    struct Piece {
        std::uint64_t from;  // absolute sectors
        std::uint64_t to;
        std::uint64_t sectors;
    };
    std::vector<Piece> pieces;
    const std::uint64_t tc = t_.blockSize;
    std::uint64_t moving = 0;
    for (std::int64_t c = s_.carryMap.Find(0, 0, s_.blockCount); c >= 0;
         c = s_.carryMap.Find(static_cast<std::uint64_t>(c) + 1, 0, s_.blockCount)) {
        // Unit by unit: the units of one cluster may part at a window's edge.
        for (std::uint64_t unit = static_cast<std::uint64_t>(c) * f_, end = unit + f_; unit < end; ++unit) {
            const std::uint64_t from = s_.start + unit * tc;
            const std::uint64_t to = t_.start + s_.RemapBlock(unit) * tc;
            // Data that already lies in the right place, such as a window, is neither moved nor
            // counted.
            if (from == to) continue;
            moving += tc;
            if (!pieces.empty()) {
                Piece& last = pieces.back();
                // Joined only when both the old and the new places continue without a gap, so a
                // piece can be copied as one stretch in either direction.
                if (last.from + last.sectors == from && last.to + last.sectors == to) {
                    last.sectors += tc;
                    continue;
                }
            }
            pieces.push_back({from, to, tc});
        }
    }
    t_.progressTotal += moving;
    // What moves towards the end must not land on what moves towards the
    // start, which is still in its old place then.
    std::vector<const Piece*> backward;
    // The pieces were collected by rising source position, so this list is sorted by from, as the
    // search below needs.
    for (const Piece& p : pieces)
        if (p.to < p.from) backward.push_back(&p);
    for (const Piece& p : pieces) {
        if (p.to < p.from) continue;
        // Looks at the neighbours of the destination among the pieces moving down. If one occupies
        // sectors 100 to 149, a destination of 120 is refused and 150 is accepted. The check runs
        // over all pieces before the first write.
        auto it = std::upper_bound(backward.begin(), backward.end(), p.to,
                                   [](std::uint64_t at, const Piece* q) { return at < q->from; });
        if (it != backward.begin()) {
            const Piece* q = *(it - 1);
            if (q->from + q->sectors > p.to) Raise(RemapIncorrect);
        }
        if (it != backward.end() && (*it)->from < p.to + p.sectors) Raise(RemapIncorrect);
    }
    const std::uint64_t chunk = kBatchBytes / 512;
    AlignedBuffer buffer(kBatchBytes, 512);
    // Positions are absolute on the disk, while each volume expects sectors relative to its own
    // start. A chunk is read completely before it is written, so overlap within one chunk does no
    // harm.
    const auto copy = [&](std::uint64_t from, std::uint64_t to, std::uint64_t n) {
        s_.ReadSectors(from - s_.start, n, buffer.data());
        t_.WriteSectors(to - t_.start, n, buffer.data());
        t_.ReportProgress();
    };
    for (auto p = pieces.rbegin(); p != pieces.rend(); ++p) {
        if (p->to < p->from) continue;
        // A piece moving up is copied from its end, because its destination can cover its own
        // tail, which has to be read first.
        for (std::uint64_t left = p->sectors; left > 0;) {
            const std::uint64_t n = std::min(chunk, left);
            left -= n;
            copy(p->from + left, p->to + left, n);
        }
    }
    for (const Piece& p : pieces) {
        if (p.to > p.from) continue;
        // A piece moving down is copied from its start for the mirrored reason: its destination
        // can cover its own beginning. Records inside moved pieces are not corrected here;
        // RewriteRemaining does that.
        for (std::uint64_t done = 0; done < p.sectors;) {
            const std::uint64_t n = std::min(chunk, p.sectors - done);
            copy(p.from + done, p.to + done, n);
            done += n;
        }
    }
}

// ---- writing the target's structures ----

void NtfsCopy::WriteBootSectors() {
    AlignedBuffer sector(512, 512);
    std::uint8_t* b = sector.data();
    // Begins with the sector that now stands at the target's start and patches the fields that
    // depend on place and size. The other bytes, boot code among them, stay as they are.
    t_.ReadSectors(0, 1, b);
    const std::uint64_t total = std::uint64_t{t_.blockSize} * t_.blockCount;
    // Refused before anything is written if the sector count or the hidden sector count needs more
    // than 32 bits.
    if (total > 0xFFFFFFFFu || t_.hiddenSectors > 0xFFFFFFFFu) Raise(msg::ResizeImpossible);
    std::uint16_t heads = 0, sectorsPerTrack = 0;
    t_.GetDiskGeometry(&heads, &sectorsPerTrack);
    b[13] = static_cast<std::uint8_t>(t_.blockSize);
    Put16(b + 24, sectorsPerTrack);
    Put16(b + 26, heads);
    Put32(b + 28, static_cast<std::uint32_t>(t_.hiddenSectors));
    Put64(b + 40, total);
    Put64(b + 48, t_.mftCluster);
    Put64(b + 56, t_.mirrorCluster);
    // Record and index block sizes are unchanged in bytes, but their encoding is relative to the
    // cluster and must be made anew when clusters get smaller.
    b[64] = EncodeSize(t_.recordSize, t_.blockSize);
    b[68] = EncodeSize(t_.indexBlockSectors, t_.blockSize);
    std::memcpy(b + 72, t_.volumeId, 8);
    t_.WriteSectors(0, 1, b);
    // The same bytes go to the volume's last sector as the backup copy.
    t_.WriteSectors(t_.size - 1, 1, b);
    t_.ReportProgress();
}

// Corrects records that the move did not: all those still marked after an overlapping move, and
// after a copy those larger than a cluster. It reads them from their new place, but their runs
// still hold source cluster numbers.
void NtfsCopy::RewriteRemaining() {
    const std::uint64_t records = s_.recordCount;
    const std::uint64_t recordBytes = s_.RecordBytes();
    const std::uint64_t batch = std::max<std::uint64_t>(1, kBatchBytes / recordBytes);
    AlignedBuffer buffer(batch * recordBytes, 512);
    FileRecord record(&s_);
    for (std::uint64_t first = 0; first < records; first += batch) {
        const std::uint64_t end = std::min(records, first + batch);
        if (s_.rewriteMap.CountSet(first, end) == 0) continue;
        t_.ReadRecords(first, end - first, buffer.data());
        for (std::uint64_t n = first; n < end; ++n) {
            if (!s_.rewriteMap.Get(n)) continue;
            std::uint8_t* at = buffer.data() + (n - first) * recordBytes;
            record.Forget();
            record.Read(n, at);
            if (RewriteRecord(record)) {
                record.Save(at);
                t_.WriteRecords(n, 1, at);
            } else {
                // An unchanged record is not written, but its sectors are counted, as Execute
                // included them in the total.
                t_.sectorsWritten += s_.recordSize;
            }
            s_.rewriteMap.Clear(n);
        }
        t_.ReportProgress();
    }
}

// With smaller clusters: attribute-list VCNs and index VCNs are counted in
// the new clusters.
void NtfsCopy::Revisit() {
    if (f_ == 1) return;
    // Records are read through the target from here on, since their runs are already in target
    // clusters. Both RewriteRemaining and WriteDeferred must have finished.
    FileRecord base(&t_);
    for (std::int64_t i = s_.revisitMap.Find(0, 0, s_.recordCount); i >= 0;
         i = s_.revisitMap.Find(static_cast<std::uint64_t>(i) + 1, 0, s_.recordCount)) {
        const std::uint64_t n = static_cast<std::uint64_t>(i);
        base.Forget();
        base.Read(n);
        if (!base.InUse() || base.BaseReference() != 0) continue;
        bool changed = false;
        // The lists of rebuilt groups were made with target VCNs, so only the others are scaled.
        std::uint8_t* list = rebuilt_.Get(n) ? nullptr : base.FindAttr(kAttributeList, 0, std::nullopt);
        if (list != nullptr) {
            const auto scale = [&](std::uint8_t* entries, std::uint64_t bytes) {
                for (std::uint64_t p = 0; p + 26 <= bytes;) {
                    std::uint8_t* e = entries + p;
                    const std::uint32_t length = Get16(e + 4);
                    if (length < 26) Raise(msg::AttributeListCorrupted);
                    // An attribute piece that started at VCN 100 starts at 400 with f_ = 4.
                    // Without this the list would no longer match the attribute headers that
                    // RewriteRecord scaled, and EnumAttrs would fail to find the pieces.
                    Put64(e + 8, Get64(e + 8) * f_);
                    p += length;
                }
            };
            if (!AttrNonResident(list)) {
                scale(list + ValueOffset(list), ValueLength(list));
                changed = true;
            } else {
                StoredRunlist runs;
                for (const Run& r : DecodeRuns(list, t_.blockCount)) runs.Add(r.vcn, r.lcn, r.length);
                const std::uint64_t bytes = RealSize(list);
                const std::uint64_t sectors = (bytes + 511) / 512;
                AlignedBuffer data(sectors * 512, 512);
                t_.ReadRunSectors(runs, 0, sectors, data.data(), msg::AttributeListCorrupted);
                scale(data.data(), bytes);
                Spend(sectors);
                t_.WriteRunSectors(runs, 0, sectors, data.data());
            }
        }
        if (changed) {
            Spend(t_.recordSize);
            // Saved and read back before the view is built, because the view takes its copy of the
            // attribute list from this record.
            base.Save();
            base.Forget();
            base.Read(n);
        }
        AttributeView view(&t_, base);
        // The names are collected first. Rescaling an index inside the enumeration could load
        // another record into the view's shared buffer and spoil the pointer being visited.
        std::vector<std::u16string> names;
        view.EnumAttrs(kIndexRoot, std::nullopt, [&](FileRecord&, std::uint8_t* a) {
            std::u16string name(AttrNameLength(a), u'\0');
            for (std::size_t k = 0; k < name.size(); ++k)
                name[k] = static_cast<char16_t>(Get16(a + AttrNameOffset(a) + 2 * k));
            names.push_back(std::move(name));
            return true;
        });
        for (const std::u16string& name : names) {
            FileRecord* holder = nullptr;
            std::uint8_t* root = view.FindAttr(kIndexRoot, 0, std::u16string_view(name), &holder);
            if (root == nullptr || holder == nullptr) Raise(IndexCorrupted1);
            bool rootChanged = false;
            RescaleIndex(*holder, root, view, &rootChanged);
            if (rootChanged) {
                // The view may hold the extension record: save through it.
                Spend(t_.recordSize);
                // Saved after the index blocks, which RescaleIndex writes itself. Forget and Read
                // then load the record anew for the next index name.
                holder->Save();
                const std::uint64_t number = holder->Number();
                holder->Forget();
                holder->Read(number);
            }
        }
    }
}

void NtfsCopy::RescaleIndex(FileRecord& holder, std::uint8_t* root, AttributeView& view, bool* changed) {
    (void)holder;
    // The root value needs 32 bytes at least: 16 for the root's own fields and 16 for the index
    // header that follows.
    if (AttrNonResident(root) || ValueLength(root) <= 31) Raise(IndexCorrupted1);
    std::uint8_t* value = root + ValueOffset(root);
    const std::uint32_t blockBytes = Get32(value + 8);
    const std::uint64_t b = blockBytes / 512;
    if (blockBytes == 0 || blockBytes % 512 != 0 || b > 128 || (b & (b - 1)) != 0) Raise(IndexCorrupted2);
    // Example: 8-sector blocks on 8-sector source clusters count 1 VCN each, and on 2-sector
    // target clusters 4, so child VCN 3 becomes 12. Blocks smaller than both cluster sizes are
    // counted in sectors either way and need no change.
    const std::uint64_t oldUnit = IndexUnit(b, s_.blockSize);
    const std::uint64_t newUnit = IndexUnit(b, t_.blockSize);
    // The stored unit also shows whether the work is done: a root that already has the new one is
    // left alone, so its VCNs are not scaled again.
    if (value[12] == newUnit) return;
    value[12] = static_cast<std::uint8_t>(newUnit);
    *changed = true;
    const auto rescaleEntries = [&](std::uint8_t* header, std::uint32_t space, const Bitmap* inUse) {
        const std::uint32_t entriesAt = Get32(header);
        const std::uint32_t total = Get32(header + 4);
        if (entriesAt < 16 || total > space) Raise(IndexCorrupted3);
        for (std::uint32_t p = entriesAt; p + 16 <= total;) {
            std::uint8_t* e = header + p;
            const std::uint32_t length = Get16(e + 8);
            if (length < 16 || p + length > total) Raise(IndexCorrupted3);
            // Flag 1 means that the last 8 bytes of the entry hold the VCN of a child block. Flag
            // 2 marks the last entry, after which the walk ends.
            if (e[12] & 1) {
                // A child must lie on a block border and, where a bitmap is given, be marked in
                // use there. Anything else points to a damaged tree.
                const std::uint64_t child = Get64(e + length - 8);
                if (child % oldUnit != 0 || (inUse != nullptr && !inUse->Get(child / oldUnit)))
                    Raise(IndexCorrupted5);
                Put64(e + length - 8, child / oldUnit * newUnit);
            }
            if (e[12] & 2) break;
            p += length;
        }
    };
    std::uint8_t* header = value + 16;
    // A small index lives in the root alone. It has no child VCNs, so the unit changed above is
    // all there is to do.
    if ((header[12] & 1) == 0) return;
    const std::u16string name(AttrName(root));
    StoredRunlist runs;
    std::uint64_t size = 0;
    view.LoadRunlist(kIndexAllocation, std::u16string_view(name), &runs, &size);
    // The allocation must consist of whole blocks, because the block count derived from it also
    // bounds the bitmap.
    if (size == 0 || size % blockBytes != 0) Raise(IndexCorrupted3);
    const std::uint64_t blocks = size / blockBytes;
    Bitmap inUse;
    t_.LoadBitmap(view, kBitmapAttr, std::u16string_view(name), blocks, true, &inUse);
    // Loading may have replaced the record the view holds: find the root again.
    FileRecord* again = nullptr;
    root = view.FindAttr(kIndexRoot, 0, std::u16string_view(name), &again);
    if (root == nullptr) Raise(IndexCorrupted1);
    value = root + ValueOffset(root);
    // Set once more, because a record loaded again from the disk would still have the old unit.
    value[12] = static_cast<std::uint8_t>(newUnit);
    rescaleEntries(value + 16, ValueLength(root) - 16, &inUse);
    AlignedBuffer block(blockBytes, 512);
    for (std::int64_t k = inUse.Find(0, 0, blocks); k >= 0; k = inUse.Find(static_cast<std::uint64_t>(k) + 1, 0, blocks)) {
        const std::uint64_t number = static_cast<std::uint64_t>(k);
        t_.ReadRunSectors(runs, number * b, b, block.data(), msg::IndexCorrupted);
        std::uint8_t* d = block.data();
        // The block's own VCN must match its position in the old units. This also stops a block
        // that has already been rescaled, except at VCN 0.
        if (std::memcmp(d, "INDX", 4) != 0 || !ApplyUpdateSequence(d, static_cast<unsigned>(b), 40) ||
            Get64(d + 16) != number * oldUnit)
            Raise(IndexCorrupted4);
        // A leaf at VCN 0 holds no VCN that changes.
        if (number == 0 && (d[24 + 12] & 1) == 0) continue;
        Put64(d + 16, number * newUnit);
        rescaleEntries(d + 24, blockBytes - 24, &inUse);
        // Entries were changed with the update sequence undone, so it has to be put back before
        // the block is written.
        PrepareUpdateSequence(d, static_cast<unsigned>(b));
        Spend(b);
        t_.WriteRunSectors(runs, number * b, b, d);
    }
}

// Copies the raw records as they stand on the target, update sequences included. It has to run
// after the passes that write records, or the mirror would differ from the MFT.
void NtfsCopy::WriteMirror() {
    AlignedBuffer buffer(s_.mirrorCount * s_.RecordBytes(), 512);
    t_.ReadRecords(0, s_.mirrorCount, buffer.data());
    t_.WriteSectors(t_.mirrorCluster * t_.blockSize, s_.mirrorCount * s_.recordSize, buffer.data());
    t_.ReportProgress();
}

// The MFT bitmap, an empty $LogFile and $Bitmap, written run by run.
void NtfsCopy::RebuildSystemArea() {
    const std::uint64_t cb = t_.ClusterBytes();
    const std::uint64_t perChunk = std::max<std::uint64_t>(1, kBatchBytes / cb);
    // One buffer serves all three streams; long runs are written in pieces of at most perChunk
    // clusters.
    AlignedBuffer buffer(perChunk * cb, 512);
    // Byte i of stream k (an empty log is all 0xFF; bits past the records
    // or clusters: none in the MFT bitmap, set in $Bitmap).
    const auto fill = [&](int k, std::uint64_t offset, std::uint8_t* out, std::uint64_t bytes) {
        if (k == 1) {
            std::memset(out, 0xFF, bytes);
            return;
        }
        const Bitmap& bits = k == 0 ? t_.mftBitmap : targetUsed_;
        const std::uint64_t count = k == 0 ? s_.recordCount : t_.blockCount;
        // The bitmap's 32-bit words are read as bytes, which gives the bit order needed on disk on
        // a little-endian machine.
        const auto* words = reinterpret_cast<const std::uint8_t*>(bits.Words());
        const std::uint64_t have = bits.WordCount() * 4;
        for (std::uint64_t i = 0; i < bytes; ++i) {
            const std::uint64_t at = offset + i;
            // Bytes past the end of the bitmap's words count as zero, then the bit loop corrects
            // those beyond the last record or cluster. With 100 clusters, bits 4 to 7 of byte 12
            // and everything after them are set in $Bitmap.
            std::uint8_t byte = at < have ? words[at] : 0;
            for (unsigned b = 0; b < 8; ++b) {
                const std::uint64_t bit = at * 8 + b;
                if (bit >= count) {
                    if (k == 0) byte = static_cast<std::uint8_t>(byte & ~(1u << b));
                    else byte = static_cast<std::uint8_t>(byte | (1u << b));
                }
            }
            out[i] = byte;
        }
    };
    for (int k = 0; k < 3; ++k) {
        std::uint64_t offset = 0;
        // The offset within the stream runs on from one run to the next, so a stream cut into
        // several runs still gets continuous contents.
        for (const Run& r : systemRuns_[k]) {
            for (std::uint64_t done = 0; done < r.length;) {
                const std::uint64_t n = std::min(perChunk, r.length - done);
                fill(k, offset, buffer.data(), n * cb);
                t_.WriteSectors((static_cast<std::uint64_t>(r.lcn) + done) * t_.blockSize, n * t_.blockSize,
                                buffer.data());
                t_.ReportProgress();
                offset += n * cb;
                done += n;
            }
        }
    }
}

void NtfsCopy::MoveBootRecords() {
    for (int i = 1; i < 4; ++i) {
        // Cleared first, so an entry that lies outside the source's clusters or in a cluster that
        // was not carried ends as 0. Entry 0 is not touched by this loop.
        t_.bootRecords[i] = 0;
        const std::uint64_t r = s_.bootRecords[i];
        if (r < s_.start || r >= s_.start + s_.blockCount * s_.blockSize) continue;
        const std::uint64_t offset = r - s_.start;
        const std::uint64_t cluster = offset / s_.blockSize;
        if (!s_.carryMap.Get(cluster)) continue;
        const std::uint64_t unit = offset / t_.blockSize;
        // The cluster is remapped and the sector within it kept: with 2-sector target clusters,
        // offset 21 is unit 10 plus 1 sector.
        t_.bootRecords[i] = t_.start + s_.RemapBlock(unit) * t_.blockSize + offset % t_.blockSize;
    }
}

// Runs the whole operation. Planning changes only memory, so a layout that cannot work fails
// before the first write. Then the data moves, the records are corrected in their new places,
// index and list VCNs are rescaled, and the mirror and system files follow. These steps depend on
// each other in this order.
void NtfsCopy::Execute() {
    Plan();
    // Counted after Plan, which takes out records that need no change or were rebuilt.
    const std::uint64_t rewrite = s_.rewriteMap.CountSet(0, s_.recordCount);
    t_.sectorsWritten = 0;
    std::uint64_t deferredSectors = 0;
    for (const auto& cluster : deferredClusters_) deferredSectors += cluster.second.size() / 512;
    // The final 2 stands for the main and the backup boot sector. The data itself is added by the
    // move functions, which know how much really moves.
    t_.progressTotal = deferredSectors + s_.recordSize * (rewrite + s_.mirrorCount + deferred_.size()) +
                       (mftBitmapClusters_ + t_.logClusters + bitmapClusters_) * t_.blockSize + 2;
    revisitLeft_ = f_ > 1 ? s_.metadataSectors + s_.recordSize * revisitSaves_ : 0;
    t_.progressTotal += revisitLeft_;
    // Needed before the move, since RewriteInBuffer looks up MFT positions by cluster.
    s_.mftRunlist.Sort();
    if (overlapping_)
        MoveOverlapping();
    else
        MoveBetweenPlaces();
    s_.throughPeer = true;
    WriteBootSectors();
    RewriteRemaining();
    WriteDeferred();
    Revisit();
    // What the rescaling found already right counts as written.
    t_.sectorsWritten += revisitLeft_;
    revisitLeft_ = 0;
    WriteMirror();
    RebuildSystemArea();
    t_.CheckCopiedCount();
    // The label is changed last, on a volume that is otherwise complete. Failure to write it does
    // not undo the resize: the target falls back to the source's label. Only a cancelled operation
    // or a write error is passed on.
    if (std::memcmp(t_.label, s_.label, sizeof t_.label) != 0) {
        std::uint8_t wanted[64];
        std::memcpy(wanted, t_.label, sizeof wanted);
        try {
            t_.WriteLabel(wanted);
        } catch (const Error& e) {
            if (e.record()->code == kCodeCancelled || e.record() == msg::WriteError) throw;
            std::memcpy(t_.label, s_.label, sizeof t_.label);
        }
    }
    MoveBootRecords();
}

}  // namespace

void NTFSProcessor::Resize(FSProcessor* source) {
    // The type check comes before the cast, which relies on the source being an NTFS processor.
    if (source == nullptr || source->GetType() != kFsNtfs) Raise(msg::ResizeImpossible);
    auto* s = static_cast<NTFSProcessor*>(source);
    // The copy rebuilds $LogFile empty: changes still pending there would be lost.
    if (s->dirty) Raise(msg::UnfinishedJournal);
    // Only a strictly checked source knows which records hold runlists.
    if (s->mftBitmap.BitCount() != s->recordCount || s->rewriteMap.BitCount() != s->recordCount)
        Raise(msg::ResizeImpossible);
    NtfsCopy(*s, *this).Execute();
}

}  // namespace resizer
