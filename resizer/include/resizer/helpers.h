#pragma once
// Small arithmetic and search helpers shared by the processors.
#include <cstddef>
#include <cstdint>

namespace resizer {

// floor(log2 a) for a >= 1; 0 for a <= 1.
unsigned IntLog2(std::uint64_t a);

// Newton's integer square root: floor(sqrt a) or one more (15 -> 4, 24 -> 5).
std::uint64_t IntSqrt(std::uint64_t a);

// First occurrence of pattern in buffer, or null.
const std::uint8_t* FindBytes(const std::uint8_t* buffer, std::size_t length, const std::uint8_t* pattern,
                              std::size_t patternLength);

// Checksum of an 11-byte short name as long-name entries carry it.
std::uint8_t ShortNameChecksum(const std::uint8_t* name11);

// Over a run of 32-byte FAT directory entries: the number of long-name
// entries that precede a valid short entry, or 0.
unsigned CheckLongName(const std::uint8_t* entries, std::size_t available);

}  // namespace resizer
