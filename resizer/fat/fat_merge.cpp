// The merge of two FAT volumes into one copy source.
#include "fat_merge.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#include "fat_bytes.h"
#include "resizer/helpers.h"
#include "resizer/upcase.h"

namespace resizer {

namespace mergemsg {
// Failures of the merge classes' internal call order or sizing. The dummy records belong to the
// FATSourceProcessorEx overrides further down; the others are raised when a caller breaks the
// sequence of calls or a directory turns out larger than was planned for.
inline constexpr MessageRecord ReadSuperblockDummy{1, "Internal error: FATSourceProcessorEx::ReadSuperblock is dummy"};
inline constexpr MessageRecord ReadStructuresDummy{
    1, "Internal error: FATSourceProcessorEx::ReadControlStructures is dummy"};
inline constexpr MessageRecord CalculateDummy{1,
                                              "Internal error: FATSourceProcessorEx::CalculateParameters is dummy"};
inline constexpr MessageRecord ResizeDummy{1, "Internal error: FATSourceProcessorEx::Resize is dummy"};
inline constexpr MessageRecord FormatDummy{1, "Internal error: FATSourceProcessorEx::Format is dummy"};
inline constexpr MessageRecord StreamOutDummy{1, "Internal error: FATSourceProcessorEx::StreamOut is dummy"};
// Raised when GetBlocks is called before StartCoping has set the state. NotRestarted is the
// opposite case: a pass for the free-first blocks asked for after the normal pass has begun.
inline constexpr MessageRecord NotStarted{1, "Internal error: coping not started during merge"};
inline constexpr MessageRecord NotRestarted{1, "Internal error: coping not restarted during merge"};
inline constexpr MessageRecord SectorUndefined{1, "Internal error: source sector is undefined"};
inline constexpr MessageRecord OffsetNotZero{1, "Internal error: offset is not zero"};
inline constexpr MessageRecord NoSpaceInMerged{1, "Internal error: no space in merged directory"};
inline constexpr MessageRecord NoSpaceInRoot{1, "Internal error: no space in root directory"};
inline constexpr MessageRecord AdapterCount{1, "Internal error: invalid count in FATAdapterProcessor::ReadBlocks"};
}  // namespace mergemsg

namespace {

// Needs b above zero, and a + b - 1 must fit in 64 bits. With a = 17 and b = 16 it gives 2; a = 0
// gives 0.
std::uint64_t DivRoundUp(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// Long names of at most 20 pieces: 260 units.
constexpr std::size_t kMaxName = 255;

// A moment in the packed date and time words of a FAT directory entry.
struct DosStamp {
    std::uint16_t date = 0;
    std::uint16_t time = 0;
};

DosStamp Now() {
    const std::time_t t = static_cast<std::time_t>(CurrentTime());
    std::tm local{};
    localtime_r(&t, &local);
    DosStamp s;
    // The year takes seven bits counted from 1980, so a clock outside 1980 to 2107 is clamped
    // rather than allowed to spill over the 16 bits.
    const int year = std::clamp(local.tm_year + 1900, 1980, 2107);
    // Year, month and day in 7, 4 and 5 bits: 15 March 2024 is 44 << 9 | 3 << 5 | 15 = 0x586F.
    // tm_mon counts from 0, hence the + 1.
    s.date = static_cast<std::uint16_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    // Seconds are stored in steps of two to fit five bits: 13:45:31 becomes 13 << 11 | 45 << 5 |
    // 15 = 0x6DAF.
    s.time = static_cast<std::uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    return s;
}

// Writes one 32-byte short entry for a directory, with creation, access and write stamps all set
// to now. The size field stays zero from the memset, as FAT wants for directories, and the cluster
// number is split into its high half at 20 and low half at 26.
void PutDirectoryEntry(std::uint8_t* e, const std::uint8_t* name11, std::uint32_t cluster, const DosStamp& now) {
    std::memset(e, 0, 32);
    std::memcpy(e, name11, 11);
    e[11] = 0x10;
    Put16(e + 14, now.time);
    Put16(e + 16, now.date);
    Put16(e + 18, now.date);
    Put16(e + 20, cluster >> 16);
    Put16(e + 22, now.time);
    Put16(e + 24, now.date);
    Put16(e + 26, cluster & 0xFFFF);
}

// The table is built on the first call and shared afterwards. SameName indexes it with raw 16-bit
// units, so it has to cover all 65536 values.
const std::vector<std::uint16_t>& Upcase() {
    static const std::vector<std::uint16_t> table = MakeUpcaseTable();
    return table;
}

// Compares unit by unit after upcasing. Upcasing maps one unit to one unit, so names of different
// length can't match and are rejected first.
bool SameName(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    const std::vector<std::uint16_t>& up = Upcase();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (up[a[i]] != up[b[i]]) return false;
    return true;
}

// The names of a directory's entries that a new name may not repeat: long
// names and, where plain ASCII, short names as NAME.EXT; and the 11-byte
// short names.
struct DirectoryNames {
    std::vector<std::u16string> names;
    std::vector<std::string> shortNames;
    // Deleted entries and labels in front of the end count too, so this is the index at which new
    // entries can be appended without moving anything.
    std::size_t used = 0;  // entries up to the last one in use
};

// Walks the entries once, gathering long-name pieces until the short entry they belong to arrives.
// Deleted entries and labels drop the pieces gathered so far, so that a leftover fragment isn't
// attached to the next file.
DirectoryNames ReadNames(const std::uint8_t* entries, std::size_t count) {
    DirectoryNames d;
    std::vector<const std::uint8_t*> pieces;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = entries + 32 * i;
        // A zero first byte ends a FAT directory; whatever follows is not looked at and doesn't
        // count as used.
        if (e[0] == 0) break;
        d.used = i + 1;
        if (e[0] == 0xE5) {
            pieces.clear();
            continue;
        }
        if (e[11] == 0x0F) {
            // The piece with the 0x40 flag is the last part of a name but comes first on disk, so
            // it begins a new collection.
            if (e[0] & 0x40) pieces.clear();
            // Twenty pieces of 13 units are the longest name FAT allows; the cap keeps a damaged
            // run of pieces from growing the list.
            if (pieces.size() < 20) pieces.push_back(e);
            continue;
        }
        if (e[11] & 0x08) {
            pieces.clear();
            continue;
        }
        if (!pieces.empty()) {
            std::u16string name;
            // Pieces lie on disk from last to first, so reading them backwards yields the name in
            // order. The 13 units of a piece sit in three groups, at the byte offsets in kAt; a
            // zero or 0xFFFF ends the text of that piece.
            for (auto p = pieces.rbegin(); p != pieces.rend(); ++p) {
                static constexpr int kAt[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
                for (int at : kAt) {
                    const char16_t c = static_cast<char16_t>(Get16(*p + at));
                    if (c == 0 || c == 0xFFFF) break;
                    name.push_back(c);
                }
            }
            d.names.push_back(name);
            pieces.clear();
        }
        // The raw 11 bytes are kept even when they are not ASCII, since the search for a free ~n
        // name compares them byte for byte.
        d.shortNames.emplace_back(reinterpret_cast<const char*>(e), 11);
        bool ascii = true;
        for (int k = 0; k < 11; ++k) ascii = ascii && e[k] < 0x80;
        // Bytes from 0x80 up depend on a code page, so such a short name isn't turned into UTF-16
        // and takes part only through shortNames.
        if (ascii) {
            std::string base(reinterpret_cast<const char*>(e), 8), ext(reinterpret_cast<const char*>(e) + 8, 3);
            while (!base.empty() && base.back() == ' ') base.pop_back();
            while (!ext.empty() && ext.back() == ' ') ext.pop_back();
            const std::string text = ext.empty() ? base : base + "." + ext;
            d.names.emplace_back(text.begin(), text.end());
        }
    }
    return d;
}

// Checks long and short names alike, so a new name equal to another file's 8.3 alias also counts
// as taken.
bool Taken(const DirectoryNames& d, const std::u16string& name) {
    for (const std::u16string& n : d.names)
        if (SameName(n, name)) return true;
    return false;
}

std::u16string Digits(std::uint64_t n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

// The 8.3 form of a long name; lossless tells whether nothing was skipped,
// replaced or cut, sameCase whether no letter changed case.
void ShortForm(const std::u16string& name, std::uint8_t out[11], bool* lossless, bool* sameCase) {
    std::memset(out, ' ', 11);
    *lossless = true;
    *sameCase = true;
    // The last dot that has something other than spaces and dots before it.
    std::size_t dot = std::u16string::npos;
    // Only the last dot is examined: the loop stops there whether or not it qualifies. In "a.b.c"
    // it is at 3, giving base "AB" and extension "C"; in ".profile" nothing real precedes it, so
    // the whole name becomes the base.
    for (std::size_t i = name.size(); i-- > 0;) {
        if (name[i] != u'.') continue;
        bool real = false;
        for (std::size_t k = 0; k < i; ++k) real = real || (name[k] != u' ' && name[k] != u'.');
        if (real) dot = i;
        break;
    }
    // Copies name[from, to) into a space-padded field of room bytes and returns the number of
    // bytes written. It can only clear the two flags, so base and extension add up to one verdict.
    const auto fill = [&](std::size_t from, std::size_t to, std::uint8_t* field, std::size_t room) {
        std::size_t n = 0;
        for (std::size_t i = from; i < to; ++i) {
            char16_t c = name[i];
            if (c == u' ' || c == u'.') {
                *lossless = false;
                continue;
            }
            std::uint8_t b;
            // The test for c > 127 has to come first: the cast to char would otherwise cut a wide
            // unit down to a byte that might match the list by chance.
            if (c > 127 || std::strchr("+,;=[]", static_cast<char>(c)) != nullptr) {
                b = '_';
                *lossless = false;
            } else if (c >= u'a' && c <= u'z') {
                b = static_cast<std::uint8_t>(c - u'a' + 'A');
                *sameCase = false;
            } else {
                b = static_cast<std::uint8_t>(c);
            }
            // Checked only when another character is waiting, so a base of exactly eight
            // characters stays lossless and a ninth makes it lossy.
            if (n == room) {
                *lossless = false;
                break;
            }
            field[n++] = b;
        }
        return n;
    };
    const std::size_t baseEnd = dot == std::u16string::npos ? name.size() : dot;
    if (fill(0, baseEnd, out, 8) == 0) {
        out[0] = '_';
        *lossless = false;
    }
    if (dot != std::u16string::npos) fill(dot + 1, name.size(), out + 8, 3);
}

}  // namespace

// Makes a caller's text usable as a long file name: forbidden characters become '_', the length is
// capped at 255 and trailing spaces and dots go. Null gives an empty string, which the merge
// constructor budgets as the longest name, while "" or "..." gives "_".
std::u16string CleanMergeName(const char16_t* name) {
    std::u16string out;
    if (name == nullptr) return out;
    for (const char16_t* p = name; *p != 0 && out.size() < kMaxName; ++p) {
        const char16_t c = *p;
        // The c < 128 guard keeps the cast from truncating a legal wide character into a forbidden
        // one: U+013A would become 0x3A, a colon.
        const bool bad = c < 32 || (c < 128 && std::strchr("\"*/:<>?\\|", static_cast<char>(c)) != nullptr);
        out.push_back(bad ? u'_' : c);
    }
    while (!out.empty() && (out.back() == u' ' || out.back() == u'.')) out.pop_back();
    if (out.empty()) out = u"_";
    return out;
}

// ---- the dummies ----

void FATSourceProcessorEx::ReadSuperblock() { Raise(mergemsg::ReadSuperblockDummy); }
// Like the others in this group it raises whatever the arguments are; such sources are only copied
// from, and a call here means one was handled as an ordinary volume.
void FATSourceProcessorEx::ReadControlStructures(bool, bool, const PartitionParameters*) {
    Raise(mergemsg::ReadStructuresDummy);
}
void FATSourceProcessorEx::CalculateParameters(const PartitionOptions*, FSProcessor*) {
    Raise(mergemsg::CalculateDummy);
}
void FATSourceProcessorEx::Resize(FSProcessor*) { Raise(mergemsg::ResizeDummy); }
void FATSourceProcessorEx::Format() { Raise(mergemsg::FormatDummy); }
void FATSourceProcessorEx::StreamOut(FSProcessor*, Processor::Mutex*) { Raise(mergemsg::StreamOutDummy); }

// ---- the second volume ----

namespace {
// Growth of a root of entries by more at each cluster size, in clusters.
void AddRootGrowth(std::uint64_t* table, std::uint64_t entries, std::uint64_t more) {
    // Slot i stands for clusters of 512 << i bytes, which hold 16 << i entries of 32 bytes. Going
    // from 15 entries to 17 costs one more cluster at 512 bytes and none at 1024, because the
    // difference of the two rounded counts is added, not the rounded difference.
    for (int i = 0; i < 8; ++i) {
        const std::uint64_t perCluster = 16u << i;
        table[i] += DivRoundUp(entries + more, perCluster) - DivRoundUp(entries, perCluster);
    }
}
}  // namespace

// Presents the second volume as a source whose root is an ordinary subdirectory. The constructor
// changes the wrapped volume itself: its root count grows by two and its label is blanked.
FATSecondProcessor::FATSecondProcessor(FATProcessor* volume) : volume_(volume) {
    // Room for "." and ".." in front of what the root holds; the label
    // entry is not carried into a subdirectory.
    AddRootGrowth(volume_->neededClusters, volume_->rootEntriesInUse, 2);
    volume_->rootEntriesInUse += 2;
    std::memset(volume_->label, ' ', 11);
    // Copied after the growth above, so that this object's table, which the merge adds up, already
    // includes the two dot entries.
    std::memcpy(neededClusters, volume_->neededClusters, sizeof neededClusters);
    disk = volume_->disk;
    sectorSize = volume_->sectorSize;
    start = volume_->start;
    size = volume_->size;
    blockSize = volume_->blockSize;
    blockCount = volume_->blockCount;
    freeBlocks = volume_->freeBlocks;
    badBlocks = volume_->badBlocks;
    fsFlags = volume_->fsFlags;
    std::memcpy(label, volume_->label, sizeof label);
    std::memcpy(volumeId, volume_->volumeId, sizeof volumeId);
    fileCount = volume_->fileCount;
    directoryCount = volume_->directoryCount;
    dataBytes = volume_->dataBytes;
}

void FATSecondProcessor::SetTargetBlockSize(FATProcessor* target) { volume_->SetTargetBlockSize(target); }

// Numbers the extra blocks that will hold the root directly after the volume's own blocks, so the
// volume has to be prepared first. The other methods tell the two kinds apart by comparing with
// firstExtra_.
std::uint64_t FATSecondProcessor::PrepareSource() {
    volume_->PrepareSource();
    firstExtra_ = volume_->GetBlockCount();
    // A root region takes as many slots as the root, a root chain one more
    // target cluster at most.
    extras_ = RegionRoot() ? volume_->GetRootBlockCount() : volume_->SlotsPerCluster();
    lastRootBlock_ = kListNone;
    if (!RegionRoot()) {
        std::int64_t b = volume_->GetRootBlock();
        // Finds the end of the root chain, where GetNextBlock will hook on the extra cluster. The
        // guard ends the walk if a damaged chain loops back on itself.
        for (std::uint64_t guard = 0; b >= 0 && guard <= firstExtra_; ++guard) {
            lastRootBlock_ = b;
            b = volume_->GetNextBlock(static_cast<std::uint64_t>(b));
        }
    }
    return GetBlockCount();
}

// A root region has no clusters of its own, so its first extra block stands for it; a root chain
// keeps its real first block.
std::int64_t FATSecondProcessor::GetRootBlock() {
    return RegionRoot() ? static_cast<std::int64_t>(firstExtra_) : volume_->GetRootBlock();
}

// Extra blocks are unknown to the volume and are answered here, each as its own first block.
std::uint64_t FATSecondProcessor::GetFirstBlock(std::uint64_t block) {
    return block >= firstExtra_ ? block : volume_->GetFirstBlock(block);
}

// Passes the volume's list on but reports no root, since in the merged volume this root is a plain
// directory. For a region, place holders 40 to 47 become firstExtra_ to firstExtra_ + 7. For a
// chain, only the first empty cluster-sized group is claimed, through its first slot.
std::uint64_t FATSecondProcessor::GetBlocks(bool freeFirst, std::int64_t* list, std::uint64_t capacity,
                                            std::int64_t* rootAt) {
    std::int64_t root = kListNone;
    const std::uint64_t n = volume_->GetBlocks(freeFirst, list, capacity, &root);
    *rootAt = kListNone;
    if (root >= 0) {
        // The root's place holders become extra blocks: ordinary clusters.
        const std::uint64_t slots = volume_->GetRootBlockCount();
        const std::uint64_t from = static_cast<std::uint64_t>(root);
        const std::uint64_t group = volume_->SlotsPerCluster();
        bool used = false;
        for (std::uint64_t k = from; k < std::min(n, from + slots); ++k) {
            if (RegionRoot()) {
                list[k] = static_cast<std::int64_t>(firstExtra_ + (k - from));
            } else if (list[k] == kListFree && (k - from) % group == 0 && !used) {
                // A target cluster the chain does not have yet.
                list[k] = static_cast<std::int64_t>(firstExtra_);
                used = true;
            }
        }
    }
    return n;
}

// Links the extra blocks into a chain, one target cluster per step. With 4 slots per cluster and 8
// extras the chain is firstExtra_, firstExtra_ + 4, end. The last block of a root chain, whose own
// link is negative, leads to the extra cluster instead.
std::int64_t FATSecondProcessor::GetNextBlock(std::uint64_t block) {
    if (block >= firstExtra_) {
        const std::uint64_t next = block + volume_->SlotsPerCluster();
        return next < firstExtra_ + extras_ ? static_cast<std::int64_t>(next) : kListFree;
    }
    const std::int64_t next = volume_->GetNextBlock(block);
    if (!RegionRoot() && static_cast<std::int64_t>(block) == lastRootBlock_ && next < 0)
        return static_cast<std::int64_t>(firstExtra_);
    return next;
}

// Splits the list into runs: extra blocks of a root region are converted from the region,
// everything else goes to the volume. List entries already carry blockOffset, so the border lies
// at blockOffset + firstExtra_. For a root chain nothing is split off.
void FATSecondProcessor::ReadBlocks(std::uint8_t* buffer, const std::int64_t* list, std::uint64_t count,
                                    std::uint64_t blockOffset, const PackedArray& map, std::uint64_t mapOffset) {
    std::uint64_t i = 0;
    while (i < count) {
        const bool regionRun = RegionRoot() && list[i] >= 0 &&
                               static_cast<std::uint64_t>(list[i]) >= blockOffset + firstExtra_;
        if (regionRun) {
            // The root region, converted into the slots of its extra blocks.
            const std::uint64_t slots = extras_;
            // The region is converted as a whole, so all its slots must fit into what is left of
            // this request.
            if (i + slots > count) Raise(fatmsg::NoRoomToReadDirectory);
            const std::uint64_t bytes = std::uint64_t{volume_->BlockSlotSectors()} * 512;
            // ConvertRootDirectory takes no map offset as an argument; the field has to be set
            // before the call.
            volume_->readMapOffset = mapOffset;
            volume_->ConvertRootDirectory(buffer + i * bytes, slots * bytes / 32, &map);
            i += slots;
            continue;
        }
        std::uint64_t run = 1;
        while (i + run < count && !(RegionRoot() && list[i + run] >= 0 &&
                                    static_cast<std::uint64_t>(list[i + run]) >= blockOffset + firstExtra_))
            ++run;
        const std::uint64_t bytes = std::uint64_t{volume_->BlockSlotSectors()} * 512;
        volume_->ReadBlocks(buffer + i * bytes, list + i, run, blockOffset, map, mapOffset);
        i += run;
    }
}

// ---- the adapter ----

FATAdapterProcessor::FATAdapterProcessor(FATSourceProcessor* source, std::uint64_t ratio)
    : source_(source), ratio_(ratio) {
    disk = source->disk;
    sectorSize = source->sectorSize;
    start = source->start;
    size = source->size;
    blockSize = source->blockSize;
    blockCount = source->blockCount;
    freeBlocks = source->freeBlocks;
    badBlocks = source->badBlocks;
    fsFlags = source->fsFlags;
    std::memcpy(label, source->label, sizeof label);
    std::memcpy(volumeId, source->volumeId, sizeof volumeId);
    std::memcpy(neededClusters, source->neededClusters, sizeof neededClusters);
}

// Makes a source with larger blocks look as if it had blocks ratio_ times smaller: each entry is
// followed by ratio_ - 1 free ones. With ratio 2, entries 7, 9 come out as 7, free, 9, free, and a
// root at index 3 moves to 6. The capacity is divided first so that the spread list still fits.
std::uint64_t FATAdapterProcessor::GetBlocks(bool freeFirst, std::int64_t* list, std::uint64_t capacity,
                                             std::int64_t* rootAt) {
    std::int64_t root = kListNone;
    const std::uint64_t n = source_->GetBlocks(freeFirst, list, capacity / ratio_, &root);
    // Spread from the end, so no entry is overwritten before it moved.
    for (std::uint64_t k = n; k-- > 0;) {
        const std::int64_t e = list[k];
        for (std::uint64_t j = 1; j < ratio_; ++j) list[k * ratio_ + j] = kListFree;
        list[k * ratio_] = e;
    }
    *rootAt = root >= 0 ? root * static_cast<std::int64_t>(ratio_) : root;
    return n * ratio_;
}

// Undoes the spreading by taking every ratio_-th entry. The buffer needs no change, since ratio_
// small slots cover the same bytes as one slot of the source. A count that splits a group is
// refused.
void FATAdapterProcessor::ReadBlocks(std::uint8_t* buffer, const std::int64_t* list, std::uint64_t count,
                                     std::uint64_t blockOffset, const PackedArray& map, std::uint64_t mapOffset) {
    if (count % ratio_ != 0) Raise(mergemsg::AdapterCount);
    own_.resize(count / ratio_);
    for (std::uint64_t k = 0; k < own_.size(); ++k) own_[k] = list[k * ratio_];
    source_->ReadBlocks(buffer, own_.data(), own_.size(), blockOffset, map, mapOffset);
}

// ---- the merge ----

FATMergeProcessor::FATMergeProcessor(FATProcessor* first, FATProcessor* second, const char16_t* name)
    : first_(first),
      second_(std::make_unique<FATSecondProcessor>(second)),
      firstSource_(first),
      secondSource_(second_.get()),
      name_(CleanMergeName(name)) {
    // Room in the first root for the new entry and its long name, with a
    // " (n)" suffix.
    const std::uint64_t length = name == nullptr ? kMaxName : name_.size();
    // The suffix " (n)" is three characters plus the digits. A 10-character name in a root of 200
    // entries gives m = 16, thus two pieces and the short entry: 3 entries. The cap of 21 is 20
    // pieces plus one.
    const std::uint64_t m = length + 3 + Digits(first_->rootEntriesInUse).size();
    const std::uint64_t more = std::min<std::uint64_t>(21, 1 + DivRoundUp(m, 13));
    for (int i = 0; i < 8; ++i) neededClusters[i] = first_->neededClusters[i] + second_->neededClusters[i];
    // Uses the root count as it was before the merge; raising rootEntriesInUse first would count
    // the new entries twice.
    AddRootGrowth(neededClusters, first_->rootEntriesInUse, more);
    first_->rootEntriesInUse += more;

    disk = first_->disk;
    sectorSize = 512;
    // The first volume's range: a target over it is written in place.
    start = first_->start;
    size = first_->size;
    placedSize = first_->placedSize;
    blockSize = std::min(first_->blockSize, second->blockSize);
    // Block counts are expressed in the smaller of the two cluster sizes so they can be summed:
    // with clusters of 8 and 4 sectors, 100 blocks of the first count as 200. Cluster sizes are
    // powers of two, so the division is exact.
    const auto scaled = [&](std::uint64_t count, std::uint32_t cluster) { return count * (cluster / blockSize); };
    freeBlocks = scaled(first_->freeBlocks, first_->blockSize) + scaled(second->freeBlocks, second->blockSize);
    badBlocks = scaled(first_->badBlocks, first_->blockSize) + scaled(second->badBlocks, second->blockSize);
    blockCount = scaled(first_->blockCount, first_->blockSize) + scaled(second->blockCount, second->blockSize);
    fsFlags = first_->fsFlags | second->fsFlags;
    std::memcpy(label, first_->label, sizeof label);
    std::memcpy(volumeId, first_->volumeId, sizeof volumeId);
    fileCount = first_->fileCount + second->fileCount;
    directoryCount = first_->directoryCount + second->directoryCount;
    dataBytes = first_->dataBytes + second->dataBytes;
    cancelFlagGiven = first_->cancelFlagGiven;
    cancelFlag = first_->cancelFlag;
    progress = first_->progress;
}

// Blocks of the second volume are numbered from here, after those of the first. It depends on the
// first volume's block count, so numbers shouldn't be kept across a change of it.
std::uint64_t FATMergeProcessor::Offset() const { return std::max<std::uint64_t>(1, first_->GetBlockCount()); }

// The second volume's starts are appended behind the first's, so the array needs room for both.
int FATMergeProcessor::GetDataAreaStarts(std::uint64_t* starts) {
    const int n = first_->GetDataAreaStarts(starts);
    return n + second_->GetDataAreaStarts(starts + n);
}

// Settles the common block size and the adapters before the target is passed on to both volumes.
// The merge reports a single disk, and takes the second volume's when the target lies there, so
// that sector queries concern the disk being written.
void FATMergeProcessor::SetTargetBlockSize(FATProcessor* target) {
    disk = target->disk != nullptr && target->disk == second_->disk ? second_->disk : first_->disk;
    // Blocks of the smallest cluster size involved; a volume whose blocks
    // for this target are larger is read through an adapter.
    const std::uint32_t t = target->blockSize;
    if (t == 0) Raise(msg::ResizeImpossible);
    blockSize = std::min({t, first_->blockSize, second_->blockSize});
    slotBytes_ = std::uint64_t{blockSize} * 512;
    const auto adapt = [&](FATSourceProcessor* source, std::uint32_t cluster,
                           std::unique_ptr<FATAdapterProcessor>* adapter) -> FATSourceProcessor* {
        adapter->reset();
        if (cluster % blockSize != 0 || t % blockSize != 0) Raise(msg::ResizeImpossible);
        // A volume's own blocks for this target are min(t, cluster) sectors. With a target of 8
        // and clusters of 4 and 16, blockSize is 4: the first volume has ratio 1 and is used
        // directly, the second ratio 2 and gets an adapter.
        const std::uint64_t ratio = std::min(t, cluster) / blockSize;
        if (ratio <= 1) return source;
        *adapter = std::make_unique<FATAdapterProcessor>(source, ratio);
        return adapter->get();
    };
    firstSource_ = adapt(first_.get(), first_->blockSize, &firstAdapter_);
    secondSource_ = adapt(second_.get(), second_->blockSize, &secondAdapter_);
    first_->SetTargetBlockSize(target);
    second_->SetTargetBlockSize(target);
}

std::uint64_t FATMergeProcessor::PrepareSource() {
    first_->PrepareSource();
    const std::uint64_t n = second_->PrepareSource();
    return Offset() + n;
}

std::uint64_t FATMergeProcessor::GetBlockCount() { return Offset() + second_->GetBlockCount(); }

// Sector numbers mean something only on the merge's disk, so a volume on another disk is left out;
// otherwise a flag from either one counts.
unsigned FATMergeProcessor::QuerySectors(std::uint64_t first, std::uint64_t count) {
    unsigned flags = 0;
    if (first_->disk == disk) flags |= first_->QuerySectors(first, count);
    if (second_->disk == disk) flags |= second_->QuerySectors(first, count);
    return flags;
}

// Each volume hears of the overlapping target only if it shares its disk; the other is told null.
// This also rewinds the merge: state 1 lets the next GetBlocks choose the volume to begin with.
void FATMergeProcessor::StartCoping(FATProcessor* overlapTarget) {
    const auto on = [&](FSProcessor* s) {
        return overlapTarget != nullptr && overlapTarget->disk == s->disk ? overlapTarget : nullptr;
    };
    first_->StartCoping(on(first_.get()));
    second_->StartCoping(on(second_.get()));
    state_ = 1;
    current_ = nullptr;
    switched_ = false;
}

std::uint64_t FATMergeProcessor::CurrentSourceSector() {
    if (current_ == nullptr) Raise(mergemsg::SectorUndefined);
    return current_->CurrentSourceSector();
}

// Hands out one volume's blocks until it has none left, then switches once to the other. States
// are 0 before StartCoping, 1 started and 2 copying. A free-first request returns nothing in state
// 1 and is an error in state 2.
std::uint64_t FATMergeProcessor::GetBlocks(bool freeFirst, std::int64_t* list, std::uint64_t capacity,
                                           std::int64_t* rootAt) {
    *rootAt = kListNone;
    if (state_ == 0) Raise(mergemsg::NotStarted);
    if (freeFirst) {
        if (state_ == 2) Raise(mergemsg::NotRestarted);
        return 0;
    }
    if (state_ == 1) {
        state_ = 2;
        // On a shared disk the volume that starts lower is read first, keeping the order of
        // reading ascending; otherwise the first volume leads.
        const bool secondFirst = second_->disk == first_->disk && second_->start < first_->start;
        current_ = secondFirst ? secondSource_ : firstSource_;
    }
    for (;;) {
        std::int64_t root = kListNone;
        const std::uint64_t n = current_->GetBlocks(false, list, capacity, &root);
        // Only real block numbers are shifted into the second volume's range; negative markers
        // keep their meaning. The root position is reported for the first volume alone, whose root
        // becomes the merged root.
        if (current_ == secondSource_) {
            for (std::uint64_t k = 0; k < n; ++k)
                if (list[k] >= 0) list[k] += static_cast<std::int64_t>(Offset());
        } else {
            *rootAt = root;
        }
        if (n != 0 || switched_) return n;
        switched_ = true;
        current_ = Other(current_);
    }
}

void FATMergeProcessor::ReadBlocks(std::uint8_t* buffer, const std::int64_t* list, std::uint64_t count,
                                   std::uint64_t blockOffset, const PackedArray& map, std::uint64_t mapOffset) {
    if (blockOffset != 0 || mapOffset != 0) Raise(mergemsg::OffsetNotZero);
    const std::uint64_t offset = Offset();
    const std::int64_t secondRoot = static_cast<std::int64_t>(offset) + second_->GetRootBlock();
    // The new directory's cluster is needed by both the dot entry and the root entry, whichever is
    // read first, so it is looked up on the first call. Map value 3 stands for cluster 2, so 10
    // gives cluster 9; the result is at least 2, and 0 can mean not yet known.
    if (mergeCluster_ == 0) {
        const std::uint64_t v = map.Get(static_cast<std::uint64_t>(secondRoot));
        if (v < 3) Raise(fatmsg::InvalidValueInBlockMap);
        mergeCluster_ = static_cast<std::uint32_t>(v - 3 + 2);
        second_->SetMergeCluster(mergeCluster_);
    }
    const std::int64_t firstRoot = first_->GetRootBlock();
    const auto fromSecond = [&](std::int64_t e) { return e >= 0 && static_cast<std::uint64_t>(e) >= offset; };
    std::uint64_t i = 0;
    // Cuts the list into runs of one source each and patches the two directories after their
    // blocks are read. The second volume gets its offset for both list entries and map, the first
    // gets zero.
    while (i < count) {
        // Free slots pad the directory or piece before them: same source.
        const bool second = fromSecond(list[i]);
        std::uint64_t run = 1;
        while (i + run < count && (list[i + run] == kListFree || fromSecond(list[i + run]) == second)) ++run;
        std::uint8_t* at = buffer + i * slotBytes_;
        if (second) {
            secondSource_->ReadBlocks(at, list + i, run, offset, map, offset);
            for (std::uint64_t k = 0; k < run; ++k)
                if (list[i + k] == secondRoot)
                    InsertDotEntries(at + k * slotBytes_, secondSource_->GetRootBlockCount() * slotBytes_ / 32);
        } else {
            firstSource_->ReadBlocks(at, list + i, run, 0, map, 0);
            for (std::uint64_t k = 0; k < run; ++k)
                if (list[i + k] == firstRoot)
                    InsertMergeEntry(at + k * slotBytes_, firstSource_->GetRootBlockCount() * slotBytes_ / 32);
        }
        i += run;
    }
}

// The second volume works with its own numbers, so the offset is taken off before and put back
// after, except on negative end markers.
std::int64_t FATMergeProcessor::GetNextBlock(std::uint64_t block) {
    const std::uint64_t offset = Offset();
    if (block < offset) return first_->GetNextBlock(block);
    const std::int64_t next = second_->GetNextBlock(block - offset);
    return next >= 0 ? next + static_cast<std::int64_t>(offset) : next;
}

// Tries the first volume, then the second, skipping one that is on another disk, where the same
// sector number would mean a different place.
std::int64_t FATMergeProcessor::GetExactBlock(std::uint64_t sector) {
    if (first_->disk == disk) {
        const std::int64_t b = first_->GetExactBlock(sector);
        if (b >= 0) return b;
    }
    if (second_->disk == disk) {
        const std::int64_t b = second_->GetExactBlock(sector);
        if (b >= 0) return b + static_cast<std::int64_t>(Offset());
    }
    return kListNone;
}

// Turns the second root into a subdirectory by shifting its entries two places down. The ranges
// overlap, which is why memmove is used. The '..' entry gets cluster 0, the FAT convention for a
// parent that is the root.
void FATMergeProcessor::InsertDotEntries(std::uint8_t* entries, std::size_t count) {
    const DirectoryNames d = ReadNames(entries, count);
    if (d.used + 2 > count) Raise(mergemsg::NoSpaceInMerged);
    std::memmove(entries + 64, entries, 32 * d.used);
    const DosStamp now = Now();
    PutDirectoryEntry(entries, reinterpret_cast<const std::uint8_t*>(".          "), mergeCluster_, now);
    PutDirectoryEntry(entries + 32, reinterpret_cast<const std::uint8_t*>("..         "), 0, now);
}

// Appends the directory that holds the second volume to the first root. The name is made unique
// first, then its 8.3 form, and last the long-name pieces and the short entry are written in one
// row.
void FATMergeProcessor::InsertMergeEntry(std::uint8_t* entries, std::size_t count) {
    const DirectoryNames d = ReadNames(entries, count);
    // A name that is there in any letter case gets a number.
    std::u16string name = name_;
    for (std::uint64_t n = 2; Taken(d, name); ++n) {
        const std::u16string suffix = u" (" + Digits(n) + u")";
        // Shortens the name so that the suffix still fits into 255 units, and always starts from
        // name_, so suffixes don't pile up.
        std::u16string base = name_.substr(0, kMaxName - std::min(kMaxName, suffix.size()));
        while (!base.empty() && (base.back() == u' ' || base.back() == u'.')) base.pop_back();
        if (base.empty()) base = u"_";
        name = base + suffix;
    }
    std::uint8_t shortName[11];
    bool lossless = true, sameCase = true;
    ShortForm(name, shortName, &lossless, &sameCase);
    if (!lossless) {
        int end = 8;
        while (end > 0 && shortName[end - 1] == ' ') --end;
        std::uint8_t base[8];
        std::memcpy(base, shortName, 8);
        // Tries ~1, ~2 and so on, giving up letters of the base as the number grows. "Old Disk"
        // becomes OLDDISK, and keep = min(7, 8 - 2) = 6 gives OLDDIS~1. The extension is left as
        // it is.
        for (std::uint64_t n = 1;; ++n) {
            const std::string tail = "~" + std::to_string(n);
            const int keep = std::min<int>(end, 8 - static_cast<int>(tail.size()));
            std::memset(shortName, ' ', 8);
            std::memcpy(shortName, base, static_cast<std::size_t>(keep));
            std::memcpy(shortName + keep, tail.data(), tail.size());
            const std::string candidate(reinterpret_cast<const char*>(shortName), 11);
            if (std::find(d.shortNames.begin(), d.shortNames.end(), candidate) == d.shortNames.end()) break;
        }
    }
    // A name that survives the 8.3 form unchanged needs no pieces. One that only lost its lower
    // case gets pieces but no ~n tail.
    const std::size_t pieces = lossless && sameCase ? 0 : DivRoundUp(name.size(), 13);
    if (d.used + pieces + 1 > count) Raise(mergemsg::NoSpaceInRoot);
    std::uint8_t* out = entries + 32 * d.used;
    // Every piece carries the checksum of the short name, which ties it to the entry after it; it
    // must be taken once the short name is final.
    const std::uint8_t sum = ShortNameChecksum(shortName);
    for (std::size_t k = pieces; k-- > 0;) {
        std::uint8_t* e = out;
        out += 32;
        std::memset(e, 0, 32);
        // Pieces are written from last to first, numbered from 1, with 0x40 on the last. A
        // 15-character name begins with 0x42, holding characters 14 and 15.
        e[0] = static_cast<std::uint8_t>((k + 1) | (k + 1 == pieces ? 0x40 : 0));
        e[11] = 0x0F;
        e[13] = sum;
        static constexpr int kAt[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
        for (int j = 0; j < 13; ++j) {
            const std::size_t at = k * 13 + static_cast<std::size_t>(j);
            // The name ends with one zero and the rest is filled with 0xFFFF. A name of exactly 13
            // units fills its piece and has no terminator.
            const std::uint16_t c = at < name.size() ? name[at] : at == name.size() ? 0 : 0xFFFF;
            Put16(e + kAt[j], c);
        }
    }
    PutDirectoryEntry(out, shortName, mergeCluster_, Now());
}

// ---- the first volume's part ----

FSProcessor* FATProcessor::Merge(FSProcessor* second, const char16_t* directory) {
    auto* other = dynamic_cast<FATProcessor*>(second);
    // The cast gives null for a null pointer as well as for a volume of another file system, so
    // both are refused here before anything is built or changed.
    if (other == nullptr) Raise(msg::MergeImpossible);
    return new FATMergeProcessor(this, other, directory);
}

}  // namespace resizer
