// $AttrDef, $UpCase and the name order.
#include "filesys/ntfs/attr_defs.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "filesys/ntfs/attribute.h"
#include "filesys/ntfs/ntfs_driver.h"
#include "filesys/ntfs/record_table.h"
#include "runtime/file_object.h"
#include "runtime/le_bytes.h"

namespace ntfs {

namespace {

constexpr std::uint64_t kAttrDefRecord = 4;
constexpr std::uint64_t kUpcaseRecord = 10;
// Far beyond any volume's table; a corrupt size must not make the loop run
// for ever over sparse zeros.
constexpr std::uint64_t kAttrDefMaxBytes = 65536;
// Units are 16-bit: a longer table holds nothing that can be looked up.
constexpr std::uint64_t kUpcaseMaxBytes = 131072;

}  // namespace

// Stores one definition under its type code, and returns false at the end marker to make Load
// stop.
bool AttrDefTable::Add(const std::uint8_t* bytes) {
    Entry entry;
    std::memcpy(entry.data(), bytes, kAttrDefEntrySize);
    const std::uint32_t type = Processor::Get32(entry.data() + 0x80);
    // A bitmap definition with no minimum gets one of 8 bytes, and its maximum is raised to match
    // if smaller: 0 and 0 become 8 and 8, while a maximum of all ones stays.
    if (type == 0xB0 && MinimumSize(entry) == 0) {
        Processor::Put64(entry.data() + 0x90, 8);
        if (MaximumSize(entry) < 8) Processor::Put64(entry.data() + 0x98, 8);
    }
    // emplace keeps the first definition of a type; a later duplicate is ignored.
    entries_.emplace(type, entry);
    return type != 0xFFFFFFFF;
}

void AttrDefTable::Load(NTFSDriver& driver) {
    FileRecordRef record(driver, driver.record_table().OpenRecord(kAttrDefRecord));
    AttributeRef data(*record, record->OpenAttribute(kTypeData, 0, u""));
    if (!data) throw fe_corrupt;
    const std::uint64_t size = std::min(data->GetDataSize(), kAttrDefMaxBytes);
    std::uint8_t entry[kAttrDefEntrySize];
    for (std::uint64_t at = 0; at < size; at += kAttrDefEntrySize) {
        // A remainder shorter than one entry is corruption, unless the end marker stopped the loop
        // before it.
        if (size - at < kAttrDefEntrySize || data->Read(at, kAttrDefEntrySize, entry) != kAttrDefEntrySize)
            throw fe_corrupt;
        if (!Add(entry)) break;
    }
}

const AttrDefTable::Entry* AttrDefTable::Find(std::uint32_t type) const {
    auto found = entries_.find(type);
    return found == entries_.end() ? nullptr : &found->second;
}

std::uint32_t AttrDefTable::Flags(const Entry& e) { return Processor::Get32(e.data() + 0x8C); }
std::uint64_t AttrDefTable::MinimumSize(const Entry& e) { return Processor::Get64(e.data() + 0x90); }
std::uint64_t AttrDefTable::MaximumSize(const Entry& e) { return Processor::Get64(e.data() + 0x98); }

void UpcaseTable::Load(NTFSDriver& driver) {
    FileRecordRef record(driver, driver.record_table().OpenRecord(kUpcaseRecord));
    AttributeRef data(*record, record->OpenAttribute(kTypeData, 0, u""));
    if (!data) throw fe_corrupt;
    const std::uint64_t size = data->GetDataSize();
    if (size >= (std::uint64_t{1} << 32)) throw fe_read;
    // The cap also makes the cast to a 32-bit read length below lossless.
    const std::uint64_t wanted = std::min(size, kUpcaseMaxBytes);
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(wanted);
    } catch (const std::bad_alloc&) {
        throw fe_no_memory;
    }
    if (wanted != 0 && data->Read(0, static_cast<std::uint32_t>(wanted), bytes.data()) != wanted) throw fe_read;
    // An odd last byte is dropped. The table may be shorter than 65536 units, so lookups must
    // check its size.
    units_.assign(wanted / 2, 0);
    for (std::size_t i = 0; i < units_.size(); ++i)
        units_[i] = static_cast<char16_t>(Processor::Get16(bytes.data() + 2 * i));
}

// Compares 16-bit units by value, without regard to locale. When one name is a prefix of the other
// the shorter comes first, so "ab" against "abc" gives -1.
int CollateNames(const UpcaseTable& table, std::u16string_view a, std::u16string_view b, bool exact) {
    const std::vector<char16_t>& up = table.units();
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        char16_t x = a[i];
        char16_t y = b[i];
        if (!exact) {
            // A unit beyond the table's end stands for itself.
            if (x < up.size()) x = up[x];
            if (y < up.size()) y = up[y];
        }
        if (x < y) return -1;
        if (x > y) return 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Breaks ties of the case-blind order by the exact units, so 0 means identical names. With the
// usual table "a" and "A" tie at first, then 0x61 against 0x41 gives 1 and "A" sorts first.
int CollateNamesOrdered(const UpcaseTable& table, std::u16string_view a, std::u16string_view b) {
    const int order = CollateNames(table, a, b, false);
    return order != 0 ? order : CollateNames(table, a, b, true);
}

}  // namespace ntfs
