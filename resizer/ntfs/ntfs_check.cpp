// The check of an NTFS volume's control structures: cluster and MFT
// bitmaps, every FILE record, their runlists and their indexes.
#include <algorithm>
#include <cstring>

#include "ntfs_messages.h"
#include "resizer/ntfs/fs_ntfs.h"

namespace resizer {

using namespace ntfs;

namespace {

// Cross-checks the volume's allocation records against each other and works out on the way which
// clusters a copy has to carry. ReadControlStructures loads the cluster bitmap into carryMap and,
// unless lenient, loads the MFT bitmap and either takes the totals from a known record or runs
// FullScan. FullScan passes records in batches to ScanRecord, which sends index roots to
// CheckIndex and runlists to MarkRuns, and then compares the clusters found with carryMap.
// DropSystemRuns must come last, since that comparison needs the system files' clusters still
// marked. A contradiction ends the check with an exception.
const std::u16string_view kUnnamedAttr{};

// Failures that say nothing about the structure being checked.
bool PassesThrough(const Error& e) {
    // CheckIndex asks this before it turns an error into IndexCorrupted: a failed read, a cancel
    // or lack of memory must reach the caller under its own message.
    const MessageRecord* r = e.record();
    return r == msg::ReadError || r == msg::Cancelled || r->code == msg::OutOfMemory.code;
}

// Whether any bit of [from, to) is set, to clamped to the bit count: a word
// at a time, as the runs of large files span thousands of clusters.
bool AnySet(const Bitmap& map, std::uint64_t from, std::uint64_t to) {
    to = std::min(to, map.BitCount());
    if (from >= to) return false;
    const std::uint32_t* words = map.Words();
    const std::uint64_t first = from / 32, last = (to - 1) / 32;
    for (std::uint64_t w = first; w <= last; ++w) {
        std::uint32_t bits = words[w];
        // The first and last words are masked to the range. With from 30 and to 35, word 0 keeps
        // bits 30 and 31, and word 1 is masked with 7 and keeps clusters 32 to 34. When to is a
        // multiple of 32 the last mask is skipped, because (1 << 0) - 1 would be 0 and hide the
        // whole word.
        if (w == first) bits &= ~0u << (from % 32);
        if (w == last && to % 32 != 0) bits &= (1u << (to % 32)) - 1;
        if (bits != 0) return true;
    }
    return false;
}

}  // namespace

// Fills carryMap, the counters and, unless lenient, mftBitmap and rewriteMap. In lenient mode only
// the cluster bitmap is loaded, so the MFT bitmap, the records and the totals in known are left
// alone.
void NTFSProcessor::ReadControlStructures(bool lenient, bool, const PartitionParameters* known) {
    ReadMftDescription();
    {
        FileRecord record(this);
        // Record 6 is $Bitmap; its data holds one bit for each cluster.
        record.Read(6);
        AttributeView view(this, record);
        LoadBitmap(view, kData, kUnnamedAttr, blockCount, false, &carryMap);
    }
    carriedClusters = carryMap.CountSet(0, blockCount);
    // Taken before anything is dropped from carryMap, so freeBlocks keeps the free count of the
    // volume itself while carriedClusters goes on shrinking.
    freeBlocks = blockCount - carriedClusters;
    middleBackup = false;
    knownRecordUsed = false;
    fsFlags &= ~8u;

    if (!lenient) {
        {
            FileRecord record(this);
            record.Read(0);
            AttributeView view(this, record);
            try {
                LoadBitmap(view, kBitmapAttr, kUnnamedAttr, recordCount, false, &mftBitmap);
            } catch (const CorruptBitmap&) {
                Raise(msg::MftBitmapCorrupted);
            }
        }
        // Records 0 to 15 are reserved for the file system, so their bits must be set, whether or
        // not the records are used for anything.
        if (mftBitmap.CountSet(0, 16) != 16) Raise(msg::MftBitmapCorrupted);
        // A loaded bitmap keeps the words of its whole sectors: copy the bits only.
        rewriteMap.Resize(recordCount);
        std::memcpy(rewriteMap.Words(), mftBitmap.Words(), rewriteMap.WordCount() * sizeof(std::uint32_t));
        // Bit 8 is what FullScan sets after finding marked clusters that nothing references. Such
        // clusters can only be dropped from carryMap by scanning again, so a known record with
        // that bit can't stand in for the scan.
        if (known == nullptr || (known->fsFlags & 8) != 0) {
            FullScan();
        } else {
            directoryCount = known->directoryCount;
            fileCount = known->fileCount;
            extraNames = known->fsWordsC[0];
            dataBytes = known->dataBytes;
            badBlocks = known->badBlocks;
            freeRecords = known->fsWordB;
            metadataSectors = known->fsWordsC[16];
            // The known record says that the middle cluster was marked without an owner. No scan
            // runs here to drop it, so it is removed by hand, and a clear bit means that the
            // record doesn't match this volume.
            if (known->fsWordsC[17] != 0) {
                const std::uint64_t middle = blockCount / 2;
                if (!carryMap.Get(middle)) Raise(ntfsmsg::BackupNotMarked);
                carryMap.Clear(middle);
                --carriedClusters;
                middleBackup = true;
            }
            knownRecordUsed = true;
        }
    }
    DropSystemRuns(lenient);
}

// System files a copy rebuilds: their clusters are not carried; bad
// clusters never are.
void NTFSProcessor::DropSystemRuns(bool lenient) {
    struct System {
        std::uint64_t record;
        std::uint32_t type;
        std::u16string_view name;
        // True for the bad clusters: they are cleared from the map even in lenient mode.
        bool alwaysClear;
    };
    static constexpr System kSystem[] = {
        {0, kBitmapAttr, u"", false}, {2, kData, u"", false}, {6, kData, u"", false}, {8, kData, u"$Bad", true}};
    for (const System& s : kSystem) {
        FileRecord record(this);
        record.Read(s.record);
        if (!record.InUse()) Raise(msg::FileRecordCorrupted);
        AttributeView view(this, record);
        const bool clear = s.alwaysClear || !lenient;
        std::uint64_t count = 0;
        // Adds up the attribute's runs over all its pieces. These files can't be resident, so a
        // resident attribute here means a damaged record.
        view.EnumAttrs(s.type, s.name, [&](FileRecord&, std::uint8_t* a) {
            if (!AttrNonResident(a)) Raise(msg::FileRecordCorrupted);
            for (const Run& r : DecodeRuns(a, blockCount)) {
                // A negative start is a sparse run without clusters on disk. The $Bad stream of a
                // volume without bad clusters consists of just that.
                if (r.lcn < 0) continue;
                count += r.length;
                const std::uint64_t first = static_cast<std::uint64_t>(r.lcn);
                if (clear) {
                    // The set bits are counted before they are cleared, so clusters that were
                    // already dropped aren't subtracted twice. The min keeps the unsigned counter
                    // from wrapping below zero.
                    carriedClusters -= std::min(carriedClusters, carryMap.CountSet(first, first + r.length));
                    carryMap.SetRange(first, first + r.length, false);
                }
            }
            return true;
        });
        // In lenient mode the rebuilt files keep their bits in carryMap and only the total goes
        // down, so the two differ by these clusters.
        if (!clear) carriedClusters -= std::min(carriedClusters, count);
        // These two totals are set here in both modes, and the second replaces a badBlocks value
        // taken from a known record.
        if (s.record == 2) logClusters = count;
        if (s.record == 8) badBlocks = count;
    }
}

// ---- the full scan ----

void NTFSProcessor::FullScan() {
    directoryCount = 0;
    fileCount = 0;
    extraNames = 0;
    dataBytes = 0;
    freeRecords = 0;
    metadataSectors = 0;
    Bitmap referenced(blockCount);
    // Reads 256 KB at a time: 256 records of 1024 bytes. The max keeps the batch at one record if
    // a record were larger than that.
    const std::uint64_t batch = std::max<std::uint64_t>(1, (256u << 10) / RecordBytes());
    AlignedBuffer buffer(batch * RecordBytes(), 512);
    FileRecord record(this);
    for (std::uint64_t first = 0; first < recordCount; first += batch) {
        const std::uint64_t n = std::min(batch, recordCount - first);
        ReadRecords(first, n, buffer.data());
        for (std::uint64_t k = 0; k < n; ++k) {
            const std::uint64_t i = first + k;
            try {
                // One FileRecord serves the whole loop, so its previous content is discarded
                // before the next record is taken from the batch buffer.
                record.Forget();
                record.Read(i, buffer.data() + k * RecordBytes());
            } catch (const NoFileRecordMagic&) {
                // A record without the signature was never used, which is fine as long as the MFT
                // bitmap calls it free. If it is marked in use, the exception goes on to the
                // caller.
                if (mftBitmap.Get(i)) throw;
                ++freeRecords;
                continue;
            }
            ScanRecord(record, referenced);
        }
    }
    // CheckIndex keeps this buffer from one index to the next; no more indexes follow, so the
    // memory is returned.
    indexBuffer_ = AlignedBuffer();
    // Every referenced cluster must be marked; marked ones that nothing
    // references are dropped from the carry map.
    const std::uint64_t words = (blockCount + 31) / 32;
    const std::uint64_t middle = blockCount / 2;
    for (std::uint64_t w = 0; w < words; ++w) {
        const std::uint32_t ref = referenced.Words()[w];
        const std::uint32_t mark = carryMap.Words()[w];
        // A cluster named by a runlist but free in the bitmap could be handed out a second time,
        // so this ends the check, while the opposite case below is only corrected.
        if (ref & ~mark) throw CorruptBitmap();
        std::uint32_t extra = mark & ~ref;
        // Takes the lowest set bit and removes it: extra 0b10100 gives bit 2, becomes 0b10000 and
        // gives bit 4. In word 3 these are clusters 98 and 100.
        while (extra != 0) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctz(extra));
            extra &= extra - 1;
            const std::uint64_t cluster = w * 32 + bit;
            carryMap.Clear(cluster);
            --carriedClusters;
            // A lone mark on the middle cluster is taken as a backup kept there and noted as
            // middleBackup. Any other unowned cluster sets bit 8, which makes a later run with
            // these flags scan again.
            if (cluster == middle)
                middleBackup = true;
            else
                fsFlags |= 8;
        }
    }
}

// Checks one record against the MFT bitmap in both directions, then counts and checks the file it
// begins. Totals and indexes are handled at base records only, because the AttributeView reaches a
// file's other pieces; runlists are marked for each record by itself, so no piece is marked twice.
void NTFSProcessor::ScanRecord(FileRecord& record, Bitmap& referenced) {
    const std::uint64_t i = record.Number();
    if (!record.InUse()) {
        if (mftBitmap.Get(i)) Raise(msg::MftBitmapCorrupted);
        ++freeRecords;
        return;
    }
    if (!mftBitmap.Get(i)) Raise(msg::MftBitmapCorrupted);
    const std::uint64_t base = record.BaseReference();
    if (base != 0) {
        // The low 48 bits of a reference are the record number, the upper 16 a sequence number.
        // This is an extension record, and its base must exist and be in use.
        const std::uint64_t number = base & 0xFFFFFFFFFFFFULL;
        if ((number >> 32) != 0 || number >= recordCount || !mftBitmap.Get(number)) Raise(msg::InvalidFileReference);
    } else {
        AttributeView view(this, record);
        metadataSectors += view.ListSectors();
        std::uint64_t counted = 0;
        view.EnumAttrs(kFileName, std::nullopt, [&](FileRecord&, std::uint8_t* a) {
            if (AttrNonResident(a)) Raise(msg::FileRecordCorrupted);
            const std::uint32_t length = ValueLength(a);
            const std::uint8_t* v = a + ValueOffset(a);
            // The fixed part of a file name value is 66 bytes, with the length in characters at
            // byte 64. The first test makes that byte readable before the second uses it; a name
            // of 8 characters needs 82 bytes.
            if (length <= 65 || length < 66u + 2u * v[64]) Raise(msg::FileRecordCorrupted);
            const std::uint64_t parent = Get64(v) & 0xFFFFFFFFFFFFULL;
            if ((parent >> 32) != 0 || parent >= recordCount) Raise(msg::InvalidFileReference);
            // Names in the root directory (5) or in ordinary directories count. Namespace 2 is the
            // short DOS name that accompanies a long one, and counting it would make one file look
            // like two.
            if ((parent == 5 || parent > 15) && v[65] != 2) ++counted;
            return true;
        });
        if (record.IsDirectory() && (i == 5 || i > 15)) {
            ++directoryCount;
        } else if (!record.IsDirectory() && i > 15 && counted > 0) {
            ++fileCount;
            // Names beyond the first are hard links: a file with 3 counted names adds 1 to
            // fileCount and 2 to extraNames.
            extraNames += counted - 1;
            view.EnumAttrs(kData, std::nullopt, [&](FileRecord&, std::uint8_t* a) {
                if (!AttrNonResident(a))
                    dataBytes += ValueLength(a);
                else if (StartVcn(a) == 0)
                    dataBytes += RealSize(a);
                return true;
            });
        }
        // Index roots: gather their names first, the check reads other pieces.
        std::vector<std::u16string> roots;
        view.EnumAttrs(kIndexRoot, std::nullopt, [&](FileRecord&, std::uint8_t* a) {
            std::u16string name(AttrNameLength(a), u'\0');
            for (std::size_t k = 0; k < name.size(); ++k)
                name[k] = static_cast<char16_t>(Get16(a + AttrNameOffset(a) + 2 * k));
            roots.push_back(std::move(name));
            return true;
        });
        for (const std::u16string& name : roots) {
            std::uint8_t* a = view.FindAttr(kIndexRoot, 0, std::u16string_view(name));
            if (a == nullptr) Raise(ntfsmsg::NotIndexRoot);
            if (AttrNonResident(a)) Raise(msg::IndexCorrupted);
            const std::uint8_t* value = a + ValueOffset(a);
            // The value is copied because CheckIndex looks up further attributes through the same
            // view, after which the pointer may no longer lead to this root.
            const std::vector<std::uint8_t> root(value, value + ValueLength(a));
            CheckIndex(view, name, root);
        }
    }
    // Records 2 and 6 stay in rewriteMap whatever they contain. Others stay if they have a
    // non-resident attribute, an attribute list or an index root; the loop stops at the first one
    // found.
    bool holdsRunlists = i == 2 || i == 6;
    for (std::uint8_t* a = record.Atributes(); a != nullptr && !holdsRunlists; a = record.Next(a))
        holdsRunlists = AttrNonResident(a) || AttrType(a) == kAttributeList || AttrType(a) == kIndexRoot;
    if (holdsRunlists)
        MarkRuns(record, referenced);
    else
        rewriteMap.Clear(i);
}

void NTFSProcessor::MarkRuns(FileRecord& record, Bitmap& referenced) {
    for (std::uint8_t* a = record.Atributes(); a != nullptr; a = record.Next(a)) {
        if (!AttrNonResident(a)) continue;
        std::uint64_t total = 0;
        for (const Run& r : DecodeRuns(a, blockCount)) {
            total += r.length;
            if (r.lcn < 0) continue;
            const std::uint64_t first = static_cast<std::uint64_t>(r.lcn);
            // Tested before the range is set: a bit already set means that two runs claim the same
            // cluster, be it in one file or in two.
            if (AnySet(referenced, first, first + r.length)) Raise(msg::RunlistCorrupted);
            referenced.SetRange(first, first + r.length, true);
        }
        // Sparse runs count towards the length too. A piece covering VCN 0 to 9 may have 4
        // clusters on disk and 6 sparse ones, but they must add up to 10.
        if (total != LastVcn(a) - StartVcn(a) + 1) Raise(msg::RunlistCorrupted);
    }
}

// ---- indexes ----

void NTFSProcessor::CheckIndex(AttributeView& view, const std::u16string& name, const std::vector<std::uint8_t>& root) {
    const std::u16string_view nameView(name);
    // The root header and the index header behind it take 16 bytes each, and both are read below.
    if (root.size() <= 31) Raise(msg::IndexCorrupted);
    const std::uint32_t blockBytes = Get32(root.data() + 8);
    if (blockBytes == 0 || blockBytes % 512 != 0) Raise(msg::IndexCorrupted);
    const std::uint32_t b = blockBytes / 512;
    if (b > 128 || (b & (b - 1)) != 0) Raise(msg::IndexCorrupted);
    // Blocks are numbered in clusters, or in sectors if a block is smaller than a cluster. A block
    // of 8 sectors counts as 4 with 2 sectors per cluster, and as 8 with 16.
    const std::uint64_t unit = b >= blockSize ? b / blockSize : b;
    if (root[12] != unit) Raise(msg::IndexCorrupted);
    std::vector<std::uint64_t> children;
    if (!ValidateIndexHeader(root.data() + 16, static_cast<std::uint32_t>(root.size() - 16), unit, &children))
        Raise(msg::IndexCorrupted);
    // Without children the root is the whole index. When the totals came from a known record, the
    // blocks aren't read either.
    if (children.empty() || knownRecordUsed) return;

    std::uint8_t* allocation = view.FindAttr(kIndexAllocation, 0, nameView);
    if (allocation == nullptr || !AttrNonResident(allocation)) Raise(msg::IndexCorrupted);
    StoredRunlist runs;
    std::uint64_t size = 0;
    view.LoadRunlist(kIndexAllocation, nameView, &runs, &size);
    if (size == 0 || size % blockBytes != 0 || size > runs.EndVcn() * ClusterBytes()) Raise(msg::IndexCorrupted);
    const std::uint64_t blocks = size / blockBytes;
    Bitmap inUse;
    try {
        LoadBitmap(view, kBitmapAttr, nameView, blocks, true, &inUse);
    } catch (const Error& e) {
        if (PassesThrough(e)) throw;
        Raise(msg::IndexCorrupted);
    }
    Bitmap visited(blocks);
    std::uint64_t pointers = 0;
    const auto follow = [&](const std::vector<std::uint64_t>& vcns) {
        for (std::uint64_t vcn : vcns) {
            const std::uint64_t block = vcn / unit;
            // The block must lie inside the allocation, be marked in use and have had no pointer
            // before. A second pointer to it would mean a loop or two parents.
            if (block >= blocks || !inUse.Get(block) || visited.Get(block)) Raise(msg::IndexCorrupted);
            visited.Set(block);
            ++pointers;
        }
    };
    follow(children);

    // The blocks in use, in disk order; those lying whole in one run are
    // read together while they follow each other.
    struct Block {
        std::uint64_t number;
        std::uint64_t sector;  // on the volume
        bool whole;            // inside one run
    };
    std::vector<Block> list;
    for (std::int64_t n = inUse.Find(0, 0, blocks); n >= 0; n = inUse.Find(static_cast<std::uint64_t>(n) + 1, 0, blocks)) {
        const std::uint64_t sector = static_cast<std::uint64_t>(n) * b;
        std::uint64_t left = 0;
        // Also returns in left how many clusters of the run remain from here. A sparse or unmapped
        // place can't hold a block that is in use.
        const std::int64_t lcn = runs.Lookup(sector / blockSize, &left);
        if (lcn < 0) Raise(msg::IndexCorrupted);
        const std::uint64_t offset = sector % blockSize;
        list.push_back({static_cast<std::uint64_t>(n), static_cast<std::uint64_t>(lcn) * blockSize + offset,
                        left * blockSize - offset >= b});
    }
    std::sort(list.begin(), list.end(), [](const Block& x, const Block& y) { return x.sector < y.sector; });
    constexpr std::uint64_t kBatchSectors = 512;
    const std::uint64_t perBatch = std::max<std::uint64_t>(1, std::min<std::uint64_t>(kBatchSectors / b, list.size()));
    // Allocated at the full 256 KB even for a small index, so that the next ones find it large
    // enough. The largest block, 128 sectors, fits 4 times.
    if (indexBuffer_.size() < perBatch * blockBytes) indexBuffer_.Allocate(kBatchSectors * 512, 512);
    AlignedBuffer& buffer = indexBuffer_;
    std::size_t k = 0;
    while (k < list.size()) {
        std::size_t n = 1;
        if (list[k].whole) {
            // Extends the read while the next block starts where the last one ended; with 8-sector
            // blocks up to 64 go in one read.
            while (k + n < list.size() && n < perBatch && list[k + n].whole &&
                   list[k + n].sector == list[k].sector + n * b)
                ++n;
            ReadSectors(list[k].sector, n * b, buffer.data());
        } else {
            ReadRunSectors(runs, list[k].number * b, b, buffer.data(), msg::IndexCorrupted);
        }
        for (std::size_t j = 0; j < n; ++j) {
            std::uint8_t* block = buffer.data() + j * blockBytes;
            const std::uint64_t number = list[k + j].number;
            // The update sequence has to be undone before the contents are used, since it replaces
            // the last two bytes of each sector. The stored VCN then shows whether this is the
            // block that belongs here.
            if (std::memcmp(block, "INDX", 4) != 0 || !ApplyUpdateSequence(block, b, 40) ||
                Get64(block + 16) != number * unit)
                Raise(msg::IndexCorrupted);
            std::vector<std::uint64_t> kids;
            if (!ValidateIndexHeader(block + 24, blockBytes - 24, unit, &kids)) Raise(msg::IndexCorrupted);
            follow(kids);
            // Counts the blocks except block 0 when it has no children.
            if ((block[24 + 12] & 1) != 0 || number != 0) metadataSectors += b;
        }
        k += n;
    }
    // follow lets no block be counted twice, so equal numbers mean that no block in use is left
    // without a pointer.
    if (inUse.CountSet(0, blocks) != pointers) Raise(msg::IndexCorrupted);
}

}  // namespace resizer
