#pragma once
// Little-endian fields of the FAT structures, and the table handlers.
#include <cstdint>
#include <memory>

#include "filesys/fat/fat_driver.h"

namespace fatfields {

inline std::uint32_t get16(const std::uint8_t* p) { return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8; }
inline std::uint32_t get32(const std::uint8_t* p) { return get16(p) | get16(p + 2) << 16; }
inline void put16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(std::uint8_t* p, std::uint32_t v)
{
    put16(p, v);
    put16(p + 2, v >> 16);
}

}  // namespace fatfields

// The handler for 12-, 16- or 32-bit entries.
std::unique_ptr<FATDriver::FATHandler> make_fat_handler(FATDriver& driver, unsigned bits);
