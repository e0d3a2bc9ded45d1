// Update sequences, mapping pairs, runlists and index headers.
#include "resizer/ntfs/ntfs_structs.h"

#include <algorithm>

#include "ntfs_messages.h"
#include "resizer/bitmap.h"
#include "resizer/ntfs/fs_ntfs.h"

namespace resizer {
namespace ntfs {

namespace {
// Only a to z are folded; other letters, accented ones included, must match exactly in both name
// comparisons below.
char16_t FoldAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }
}  // namespace

bool NameEquals(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

// A filter without a value accepts any attribute, while one holding an empty name accepts only an
// attribute whose name length is 0.
bool NameMatches(const std::uint8_t* attr, const NameFilter& name) {
    if (!name) return true;
    const unsigned length = AttrNameLength(attr);
    if (length != name->size()) return false;
    // The name may sit at an odd place: compare unit by unit.
    const std::uint8_t* p = attr + AttrNameOffset(attr);
    for (unsigned i = 0; i < length; ++i)
        if (FoldAscii(static_cast<char16_t>(Get16(p + 2 * i))) != FoldAscii((*name)[i])) return false;
    return true;
}

// Turns a block from disk form into memory form by restoring the last two bytes of each 512-byte
// sector. On false the block is unchanged, because the first loop checks all sectors before the
// second one writes.
bool ApplyUpdateSequence(std::uint8_t* block, unsigned sectors, unsigned minOffset) {
    const unsigned offset = Get16(block + 4);
    const unsigned count = Get16(block + 6);
    // The array is the number plus one saved word per sector, so it ends at offset + 2 * sectors +
    // 2. The 508 limit keeps that end at or below 510, clear of the first sector's tail word.
    if (count != sectors + 1 || offset < minOffset || offset + 2 * sectors > 508) return false;
    const std::uint16_t number = Get16(block + offset);
    if (number == 0) return false;
    for (unsigned s = 0; s < sectors; ++s)
        if (Get16(block + 512 * s + 510) != number) return false;
    for (unsigned s = 0; s < sectors; ++s) {
        block[512 * s + 510] = block[offset + 2 + 2 * s];
        block[512 * s + 511] = block[offset + 3 + 2 * s];
    }
    return true;
}

// Leaves the block in disk form, so it must go through ApplyUpdateSequence again before its
// contents are used. The header must already hold a valid array offset with room for sectors + 1
// words.
void PrepareUpdateSequence(std::uint8_t* block, unsigned sectors) {
    const unsigned offset = Get16(block + 4);
    std::uint16_t number = Get16(block + offset);
    // 0xFFFF wraps to 1, not 0, because ApplyUpdateSequence refuses 0.
    number = number >= 0xFFFF ? 1 : static_cast<std::uint16_t>(number + 1);
    Put16(block + offset, number);
    for (unsigned s = 0; s < sectors; ++s) {
        block[offset + 2 + 2 * s] = block[512 * s + 510];
        block[offset + 3 + 2 * s] = block[512 * s + 511];
        Put16(block + 512 * s + 510, number);
    }
}

namespace {

// A signed field of 1 to 5 bytes; five bytes are four and a sign byte.
bool ReadSigned(const std::uint8_t* p, unsigned width, std::int64_t* out) {
    if (width == 5) {
        if (p[4] != 0 && p[4] != 0xFF) return false;
        const std::int64_t low = Get32(p);
        *out = p[4] == 0 ? low : low - (std::int64_t{1} << 32);
        return true;
    }
    std::uint64_t v = 0;
    for (unsigned i = 0; i < width; ++i) v |= std::uint64_t{p[i]} << (8 * i);
    // Extends the sign: bytes 38 FF give 0xFF38, and setting the bits from 16 up makes it -200.
    // The width is 1 to 4 here, so the shift stays below 64.
    if (p[width - 1] & 0x80) v |= ~std::uint64_t{0} << (8 * width);
    *out = static_cast<std::int64_t>(v);
    return true;
}

// The top bit carries the sign, so 128 already needs two bytes (80 00); a single 80 would read
// back as -128.
unsigned SignedWidth(std::int64_t v) {
    if (v >= -128 && v < 128) return 1;
    if (v >= -32768 && v < 32768) return 2;
    if (v >= -(std::int64_t{1} << 23) && v < (std::int64_t{1} << 23)) return 3;
    if (v >= -(std::int64_t{1} << 31) && v < (std::int64_t{1} << 31)) return 4;
    return 5;
}

}  // namespace

// Each run is a header byte (low half length width, high half delta width), a length and an LCN
// delta from the previous mapped run. For 21 18 34 56 the length is 24 and the LCN 0x5634, or
// 22068; a following 11 08 40 adds 64 and gives 22132.
std::vector<Run> DecodeRuns(const std::uint8_t* attr, std::uint64_t clusters) {
    std::vector<Run> runs;
    const std::uint32_t end = AttrLength(attr);
    std::uint32_t p = PairsOffset(attr);
    std::uint64_t vcn = StartVcn(attr);
    std::int64_t lcn = 0;
    for (;;) {
        // A list must end with a zero byte inside the attribute; running out of bytes first is
        // corruption.
        if (p >= end) Raise(msg::RunlistCorrupted);
        const std::uint8_t h = attr[p];
        if (h == 0) break;
        const unsigned lengthWidth = h & 0x0F;
        const unsigned deltaWidth = h >> 4;
        if (lengthWidth == 0 || lengthWidth > 5 || deltaWidth > 5 ||
            std::uint64_t{p} + 1 + lengthWidth + deltaWidth > end)
            Raise(msg::RunlistCorrupted);
        std::int64_t length = 0;
        if (!ReadSigned(attr + p + 1, lengthWidth, &length) || length <= 0) Raise(msg::RunlistCorrupted);
        std::int64_t runLcn = StoredRunlist::kSparse;
        if (deltaWidth != 0) {
            std::int64_t delta = 0;
            if (!ReadSigned(attr + p + 1 + lengthWidth, deltaWidth, &delta)) Raise(msg::RunlistCorrupted);
            lcn += delta;
            // A delta that brings the LCN to -1 also marks a sparse run, and the next delta then
            // counts from -1. A run with no delta field leaves lcn alone.
            if (lcn != -1) {
                // Comparing the length with clusters - lcn avoids a sum that could overflow; the
                // earlier tests ensure the subtraction cannot go below zero.
                if (lcn < 0 || lcn > 0xFFFFFFFFLL || static_cast<std::uint64_t>(lcn) >= clusters ||
                    static_cast<std::uint64_t>(length) > clusters - static_cast<std::uint64_t>(lcn))
                    Raise(msg::RunlistCorrupted);
                runLcn = lcn;
            }
        }
        runs.push_back({vcn, runLcn, static_cast<std::uint64_t>(length)});
        vcn += static_cast<std::uint64_t>(length);
        p += 1 + lengthWidth + deltaWidth;
    }
    return runs;
}

// The vcn fields are not looked at, so the runs must be in order and without gaps. Runs of 8
// clusters at 100 and 4 at 108 merge into 12 at 100, stored as 11 0C 64 00.
std::size_t EncodeRuns(const std::vector<Run>& runs, std::uint8_t* out, std::size_t capacity) {
    // Merge runs that continue each other first.
    std::vector<Run> merged;
    for (const Run& r : runs) {
        if (r.length == 0) Raise(ntfsmsg::EmptyRun);
        if (!merged.empty()) {
            Run& last = merged.back();
            const bool bothSparse = last.lcn < 0 && r.lcn < 0;
            const bool continues = last.lcn >= 0 && r.lcn >= 0 &&
                                   last.lcn + static_cast<std::int64_t>(last.length) == r.lcn;
            if (bothSparse || continues) {
                last.length += r.length;
                continue;
            }
        }
        merged.push_back(r);
    }
    std::size_t p = 0;
    std::int64_t previous = 0;
    const auto put = [&](std::int64_t v, unsigned width) {
        for (unsigned i = 0; i < width; ++i) out[p++] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i));
    };
    for (const Run& r : merged) {
        const std::int64_t length = static_cast<std::int64_t>(r.length);
        const unsigned lengthWidth = SignedWidth(length);
        unsigned deltaWidth = 0;
        std::int64_t delta = 0;
        // A sparse run gets no delta and leaves previous alone, matching how DecodeRuns
        // accumulates.
        if (r.lcn >= 0) {
            delta = r.lcn - previous;
            deltaWidth = SignedWidth(delta);
            previous = r.lcn;
        }
        // The last + 1 reserves the terminator. On a throw, out may already hold the earlier runs.
        if (p + 1 + lengthWidth + deltaWidth + 1 > capacity)
            throw NTFSProcessor::FullCopyingRequired(ntfsmsg::RunlistOverflow);
        out[p++] = static_cast<std::uint8_t>(lengthWidth | deltaWidth << 4);
        put(length, lengthWidth);
        put(delta, deltaWidth);
    }
    // Only matters when there are no runs, since the loop has otherwise kept this byte free.
    if (p + 1 > capacity) throw NTFSProcessor::FullCopyingRequired(ntfsmsg::RunlistOverflow);
    out[p++] = 0;
    return p;
}

// On false, children may already hold the VCNs of entries accepted before the bad one.
bool ValidateIndexHeader(const std::uint8_t* header, std::uint32_t space, std::uint64_t vcnUnit,
                         std::vector<std::uint64_t>* children) {
    const std::uint32_t entries = Get32(header);
    const std::uint32_t total = Get32(header + 4);
    const std::uint32_t allocated = Get32(header + 8);
    const bool withChildren = (header[12] & 1) != 0;
    // Offsets count from the header, which is 16 bytes long, so entries cannot start below 16.
    if (entries <= 15 || entries >= total || total > allocated || allocated != space) return false;
    std::uint64_t p = entries;
    for (;;) {
        if (p + 16 > total) return false;
        const std::uint8_t* e = header + p;
        const std::uint32_t length = Get16(e + 8);
        const std::uint32_t key = Get16(e + 10);
        const std::uint8_t flags = e[12];
        const bool child = (flags & 1) != 0;
        // The minimum length of 16, or 24 with a child VCN in the last 8 bytes, also makes p
        // advance on every pass, so the loop ends.
        if (child != withChildren || length < key + (child ? 24u : 16u) || p + length > total) return false;
        if (child) {
            const std::uint64_t vcn = Get64(e + length - 8);
            if (vcnUnit == 0 || vcn % vcnUnit != 0 || (vcn >> 32) != 0) return false;
            if (children != nullptr) children->push_back(vcn);
        }
        // The end entry must finish exactly at total: entries 16 and total 32 fit a lone 16-byte
        // end entry.
        if (flags & 2) return p + length == total;
        p += length;
    }
}

}  // namespace ntfs

// ---- StoredRunlist ----

void StoredRunlist::Clear() {
    entries_.clear();
    entries_.reserve(2);
    // The list keeps one closing entry whose vcn is the end of the last run; Add fills in its lcn
    // and appends a new one.
    entries_.push_back({0, kSparse});
    order_.clear();
    sorted_ = false;
}

void StoredRunlist::Add(std::uint64_t vcn, std::int64_t lcn, std::uint64_t length) {
    // Runs must arrive in VCN order without gaps. Adding stops once Sort has run, because order_
    // would no longer cover the list; Clear lifts this.
    if (vcn != EndVcn() || length == 0 || sorted_) Raise(ntfsmsg::InvalidAdd);
    if (lcn < 0) lcn = kSparse;
    if (RunCount() > 0) {
        const Entry& last = entries_[entries_.size() - 2];
        const std::uint64_t lastLength = RunLength(entries_.size() - 2);
        if ((last.lcn < 0 && lcn < 0) ||
            (last.lcn >= 0 && lcn >= 0 && last.lcn + static_cast<std::int64_t>(lastLength) == lcn)) {
            entries_.back().vcn = vcn + length;
            return;
        }
    }
    entries_.back().lcn = lcn;
    entries_.push_back({vcn + length, kSparse});
}

std::int64_t StoredRunlist::Lookup(std::uint64_t vcn, std::uint64_t* left) const {
    if (left != nullptr) *left = 0;
    // An empty list leaves here too, so RunCount() - 1 below cannot wrap.
    if (vcn >= EndVcn()) return kPastEnd;
    // The last run starting at or before vcn.
    std::size_t low = 0, high = RunCount() - 1;
    while (low < high) {
        // Rounding up matters: with high = low + 1, rounding down would give mid = low and loop
        // forever.
        const std::size_t mid = (low + high + 1) / 2;
        if (entries_[mid].vcn <= vcn)
            low = mid;
        else
            high = mid - 1;
    }
    if (left != nullptr) *left = entries_[low + 1].vcn - vcn;
    const std::int64_t lcn = entries_[low].lcn;
    return lcn < 0 ? kSparse : lcn + static_cast<std::int64_t>(vcn - entries_[low].vcn);
}

void StoredRunlist::Sort() {
    if (sorted_) Raise(ntfsmsg::AlreadySorting);
    order_.clear();
    for (std::size_t i = 0; i < RunCount(); ++i)
        if (entries_[i].lcn >= 0) order_.push_back(i);
    std::sort(order_.begin(), order_.end(),
              [&](std::size_t a, std::size_t b) { return entries_[a].lcn < entries_[b].lcn; });
    sorted_ = true;
}

// Takes the last mapped run starting at or before lcn. With 8 clusters at 100 (VCN 0) and 4 at 50
// (VCN 8), 52 gives 10, while 60 lies past the second run and gives -1.
std::int64_t StoredRunlist::ReverseLookup(std::int64_t lcn) const {
    if (!sorted_) Raise(ntfsmsg::NotSorting);
    auto it = std::upper_bound(order_.begin(), order_.end(), lcn,
                               [&](std::int64_t value, std::size_t i) { return value < entries_[i].lcn; });
    if (it == order_.begin()) return -1;
    const std::size_t i = *(it - 1);
    const std::int64_t offset = lcn - entries_[i].lcn;
    if (offset >= static_cast<std::int64_t>(RunLength(i))) return -1;
    return static_cast<std::int64_t>(entries_[i].vcn) + offset;
}

void StoredRunlist::MarkUsed(Bitmap& bitmap, std::uint64_t factor) const {
    for (std::size_t i = 0; i < RunCount(); ++i) {
        if (entries_[i].lcn < 0) continue;
        const std::uint64_t first = static_cast<std::uint64_t>(entries_[i].lcn) * factor;
        const std::uint64_t count = RunLength(i) * factor;
        // A bit already set means the clusters were claimed before, by this list or another user
        // of the bitmap, so overlaps count as corruption. Runs marked before the failure stay
        // marked.
        if (first > bitmap.BitCount() || count > bitmap.BitCount() - first || bitmap.CountSet(first, first + count) != 0)
            Raise(msg::RunlistCorrupted);
        bitmap.SetRange(first, first + count, true);
    }
}

}  // namespace resizer
