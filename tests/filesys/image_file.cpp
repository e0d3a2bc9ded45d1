/*
 * Builds disk images in which a sector's content reveals its number, and reads sectors or whole
 * files back for comparison with numbered_sector.
 */
#include "image_file.h"

#include <fstream>
#include <iterator>

#include "seeded_bytes.h"

namespace filesystest {

std::vector<std::uint8_t> numbered_sector(std::uint64_t sector, std::uint32_t sector_size)
{
    std::vector<std::uint8_t> bytes(sector_size, static_cast<std::uint8_t>(sector));
    // Sector 0x1234 starts 34 12 00 00 and goes on with 0x34. sector_size must be at least 4, and
    // numbers past 32 bits lose their upper part.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(sector >> (8 * i));
    return bytes;
}

void write_numbered_image(const std::string& path, std::uint64_t sectors, std::uint32_t sector_size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (std::uint64_t s = 0; s < sectors; ++s) {
        const auto bytes = numbered_sector(s, sector_size);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

std::vector<std::uint8_t> read_sector(const std::string& path, std::uint64_t sector, std::uint32_t sector_size)
{
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(sector * sector_size));
    // The buffer starts as zeros, so whatever a short or failed read does not deliver comes back
    // as zeros, not as an error.
    std::vector<std::uint8_t> bytes(sector_size);
    in.read(reinterpret_cast<char*>(bytes.data()), sector_size);
    return bytes;
}

std::vector<std::uint8_t> read_file(const std::string& path) { return wipertest::read_bytes(path); }

}  // namespace filesystest
