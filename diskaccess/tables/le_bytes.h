/*
 * Reads and writes integers byte by byte, so neither alignment nor the machine's byte order
 * matters.
 */
#pragma once
// Little-endian fields of on-disk records.
#include <cstdint>

inline std::uint16_t get_u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

inline std::uint32_t get_u32(const std::uint8_t* p) {
    // Bytes 78 56 34 12 give 0x12345678; the cast keeps the top byte out of the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void put_u32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
