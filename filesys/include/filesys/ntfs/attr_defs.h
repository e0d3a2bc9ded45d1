#pragma once
// The volume's attribute definitions ($AttrDef) and its upper-case table
// ($UpCase), and the name order built on the latter.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace ntfs {

class NTFSDriver;

constexpr std::size_t kAttrDefEntrySize = 160;
constexpr std::uint32_t kAttrDefMustBeResident = 0x40;

class AttrDefTable {
public:
    using Entry = std::array<std::uint8_t, kAttrDefEntrySize>;

    // Reads record 4's unnamed $DATA; fe_corrupt when it is missing or ends
    // in a short entry.
    void Load(NTFSDriver& driver);
    // Adds one on-disk entry as loading does (the $BITMAP minimum, the first
    // entry of a type wins); false for the end entry.
    bool Add(const std::uint8_t* entry);

    const Entry* Find(std::uint32_t type) const;
    static std::uint32_t Flags(const Entry& e);
    static std::uint64_t MinimumSize(const Entry& e);
    static std::uint64_t MaximumSize(const Entry& e);

private:
    std::map<std::uint32_t, Entry> entries_;
};

class UpcaseTable {
public:
    // Reads record 10's unnamed $DATA (fe_corrupt when missing, fe_read when
    // short or 4 GiB or more).
    void Load(NTFSDriver& driver);
    void Assign(std::vector<char16_t> units) { units_ = std::move(units); }

    const std::vector<char16_t>& units() const { return units_; }
    std::size_t byte_length() const { return units_.size() * 2; }

private:
    std::vector<char16_t> units_;
};

// -1, 0 or 1; without `exact` units inside the table compare upper-cased.
int CollateNames(const UpcaseTable& table, std::u16string_view a, std::u16string_view b, bool exact);
// Case-insensitive first, then exact to settle names equal but for case.
int CollateNamesOrdered(const UpcaseTable& table, std::u16string_view a, std::u16string_view b);

}  // namespace ntfs
