#pragma once
// Names of FAT directory entries: the fixed OEM code page of short names and
// labels, case mapping in the root locale, the short form of a given name,
// the display form of a short entry, the long-name checksum, and the basis
// of a new entry's short name.
#include <cstdint>
#include <string>

namespace fatnames {

// Short names and labels are stored in IBM code page 850, whatever the
// locale. False when a character has no byte there.
bool to_oem(const std::u16string& text, std::string& out);
std::u16string from_oem(const std::uint8_t* bytes, std::size_t count);

// Case mapping in the root locale.
std::u16string upper(const std::u16string& text);
std::u16string lower(const std::u16string& text);

// The 11 bytes a lookup compares for a given name: upper-cased, converted,
// 1-8 base bytes and at most 3 extension bytes, neither ending in a blank,
// blank-padded, a leading 0xE5 stored as 0x05. False when it has none.
bool short_form(const std::u16string& name, std::uint8_t out[11]);

// The short name as shown: base and extension cut of their blanks, each in
// lower case when the entry's case flag says so, joined by ".".
std::u16string display_form(const std::uint8_t* entry);

std::uint8_t checksum(const std::uint8_t* short_name);

// The basis of a new entry's short name.
struct Basis {
    std::uint8_t name[11];      // blank-padded
    std::size_t base_length = 0;
    bool exact = false;         // nothing dropped, replaced or converted
    bool needs_long = false;    // long-name entries are needed
};
// fe_create for a character that cannot stand in a FAT name.
Basis make_basis(const std::u16string& name);

}  // namespace fatnames
