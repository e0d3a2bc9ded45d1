#pragma once
// The 65536-entry upper-case table that NTFS and FAT names are compared with.
#include <cstdint>
#include <vector>

namespace resizer {

inline constexpr std::size_t kUpcaseEntries = 65536;

// Fills out[0..65535]: every code unit maps to itself except the 636 lower-case
// letters of the table's ranges, which map to their capitals.
void BuildUpcaseTable(std::uint16_t* out);
std::vector<std::uint16_t> MakeUpcaseTable();

}  // namespace resizer
