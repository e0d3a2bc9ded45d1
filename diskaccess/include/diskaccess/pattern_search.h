#pragma once
// Searching a buffer for a byte or 16-bit pattern.
#include <cstddef>
#include <cstdint>

// Two units match when their bytes in `classes` are equal (256 entries for
// bytes, 65536 for 16-bit units). The address of the first match, or none.
const std::uint8_t* da_search_pattern(const std::uint8_t* buffer, std::size_t length,
                                      const std::uint8_t* pattern, std::size_t pattern_length,
                                      const std::uint8_t* classes, bool units16);
