#pragma once
// The on-disk pieces of NTFS that need no volume: update sequences, mapping
// pairs, runlists and index headers. All fields are little-endian.
#include <cstddef>
#include <cstdint>

#include "resizer/stored_fields.h"
#include <optional>
#include <string_view>
#include <vector>

#include "resizer/errors.h"

namespace resizer {

class Bitmap;

namespace ntfs {

// Attribute types.
inline constexpr std::uint32_t kStandardInformation = 0x10;
inline constexpr std::uint32_t kAttributeList = 0x20;
inline constexpr std::uint32_t kFileName = 0x30;
inline constexpr std::uint32_t kSecurityDescriptor = 0x50;
inline constexpr std::uint32_t kVolumeName = 0x60;
inline constexpr std::uint32_t kVolumeInformation = 0x70;
inline constexpr std::uint32_t kData = 0x80;
inline constexpr std::uint32_t kIndexRoot = 0x90;
inline constexpr std::uint32_t kIndexAllocation = 0xA0;
inline constexpr std::uint32_t kBitmapAttr = 0xB0;
inline constexpr std::uint32_t kEndMarker = 0xFFFFFFFF;

// Attribute flags refused where the data is read directly.
inline constexpr std::uint16_t kAttrCompressed = 0x00FF;
inline constexpr std::uint16_t kAttrEncrypted = 0x4000;
inline constexpr std::uint16_t kAttrSparse = 0x8000;

// Attribute header fields.
inline std::uint32_t AttrType(const std::uint8_t* a) { return Get32(a); }
inline std::uint32_t AttrLength(const std::uint8_t* a) { return Get32(a + 4); }
inline bool AttrNonResident(const std::uint8_t* a) { return a[8] != 0; }
inline unsigned AttrNameLength(const std::uint8_t* a) { return a[9]; }
inline std::uint16_t AttrNameOffset(const std::uint8_t* a) { return Get16(a + 10); }
inline std::uint16_t AttrFlags(const std::uint8_t* a) { return Get16(a + 12); }
inline std::uint16_t AttrInstance(const std::uint8_t* a) { return Get16(a + 14); }
inline std::uint32_t ValueLength(const std::uint8_t* a) { return Get32(a + 16); }
inline std::uint16_t ValueOffset(const std::uint8_t* a) { return Get16(a + 20); }
inline std::uint64_t StartVcn(const std::uint8_t* a) { return Get64(a + 16); }
inline std::uint64_t LastVcn(const std::uint8_t* a) { return Get64(a + 24); }
inline std::uint16_t PairsOffset(const std::uint8_t* a) { return Get16(a + 32); }
inline std::uint64_t AllocatedSize(const std::uint8_t* a) { return Get64(a + 40); }
inline std::uint64_t RealSize(const std::uint8_t* a) { return Get64(a + 48); }
inline std::uint64_t InitializedSize(const std::uint8_t* a) { return Get64(a + 56); }
inline std::u16string_view AttrName(const std::uint8_t* a) {
    return {reinterpret_cast<const char16_t*>(a + AttrNameOffset(a)), AttrNameLength(a)};
}
// A name to look for: nullopt = any, empty = unnamed only.
using NameFilter = std::optional<std::u16string_view>;
// Attribute names compare with ASCII letters folded, other units exactly.
bool NameEquals(std::u16string_view a, std::u16string_view b);
bool NameMatches(const std::uint8_t* attr, const NameFilter& name);

// Reading: checks the update sequence of a block of sectors (count =
// sectors + 1, offset at least minOffset and at most 508 - 2 x sectors,
// number non-zero, every sector's last word equal to it) and puts the
// saved words back. False when anything is wrong; the block is then
// unchanged.
bool ApplyUpdateSequence(std::uint8_t* block, unsigned sectors, unsigned minOffset);
// Writing: the next sequence number (0xFFFF wraps to 1), each sector's last
// word saved and replaced by it.
void PrepareUpdateSequence(std::uint8_t* block, unsigned sectors);

// One run of clusters; lcn -1 is sparse.
struct Run {
    std::uint64_t vcn;
    std::int64_t lcn;
    std::uint64_t length;
};

// Decodes the mapping pairs of a non-resident attribute (attr points at its
// header, the whole attribute lies in memory). Runs outside [0, clusters)
// and every malformed pair raise "Runlist corrupted".
std::vector<Run> DecodeRuns(const std::uint8_t* attr, std::uint64_t clusters);
// Encodes runs as mapping pairs into out; the bytes used, the end byte
// included. Overflow raises FullCopyingRequired.
std::size_t EncodeRuns(const std::vector<Run>& runs, std::uint8_t* out, std::size_t capacity);

// The index entries under an index header. space is the room given to the
// header; every child VCN must be a multiple of vcnUnit. Child VCNs are
// appended to children. False when anything is wrong.
bool ValidateIndexHeader(const std::uint8_t* header, std::uint32_t space, std::uint64_t vcnUnit,
                         std::vector<std::uint64_t>* children);

// 100-nanosecond units since 1601 of a time in seconds since 1970.
inline std::uint64_t NtfsTime(std::uint64_t unixSeconds) { return unixSeconds * 10000000 + 116444736000000000ULL; }

}  // namespace ntfs

// The runs of one attribute: entry i covers VCNs [vcn i, vcn i+1); the entry
// after the last holds the end VCN. An LCN-ordered index serves reverse
// lookups once sorted.
class StoredRunlist {
public:
    struct Entry {
        std::uint64_t vcn;
        std::int64_t lcn;  // -1 sparse
    };
    static constexpr std::int64_t kSparse = -1;
    static constexpr std::int64_t kPastEnd = -2;

    StoredRunlist() { Clear(); }
    void Clear();
    // The next run: vcn must be the current end.
    void Add(std::uint64_t vcn, std::int64_t lcn, std::uint64_t length);
    std::uint64_t EndVcn() const { return entries_.back().vcn; }
    std::size_t RunCount() const { return entries_.size() - 1; }
    Entry RunAt(std::size_t i) const { return entries_[i]; }
    std::uint64_t RunLength(std::size_t i) const { return entries_[i + 1].vcn - entries_[i].vcn; }
    // LCN of vcn (kSparse in a sparse run, kPastEnd past the end) and the
    // clusters from vcn to the end of its run.
    std::int64_t Lookup(std::uint64_t vcn, std::uint64_t* left) const;
    void Sort();
    bool Sorted() const { return sorted_; }
    // VCN of a cluster, or -1 when no run holds it.
    std::int64_t ReverseLookup(std::int64_t lcn) const;
    // Marks every run (scaled by factor) in bitmap; overlaps are "Runlist
    // corrupted".
    void MarkUsed(Bitmap& bitmap, std::uint64_t factor) const;

private:
    std::vector<Entry> entries_;
    std::vector<std::size_t> order_;
    bool sorted_ = false;
};

}  // namespace resizer
