#pragma once
// Image files whose sectors say which they are, and reading them back.
#include <cstdint>
#include <string>
#include <vector>

namespace filesystest {

// `sectors` sectors; each begins with its number (32-bit little-endian) and
// is filled with its number's low byte.
void write_numbered_image(const std::string& path, std::uint64_t sectors, std::uint32_t sector_size = 512);
std::vector<std::uint8_t> read_sector(const std::string& path, std::uint64_t sector, std::uint32_t sector_size = 512);
// The bytes of a sector as write_numbered_image made them.
std::vector<std::uint8_t> numbered_sector(std::uint64_t sector, std::uint32_t sector_size = 512);
// The whole file.
std::vector<std::uint8_t> read_file(const std::string& path);

}  // namespace filesystest
