#pragma once
// The boot-area record of a partition-table sector (bytes 424-439): the type
// map of hidden partitions and the start of the boot partition, in the
// 14-byte layout with its checksum, the 16-byte one or the older one.
#include "diskaccess/da_types.h"

#include <array>
#include <cstdint>

class smart_op_disk;

// The boot-area record of a partition sector.
struct boot_area_parse {
    int layout = 0;  // 0 none, 14, 16, or 1 for the older layout
    std::array<std::uint8_t, 4> type_map{};
    bool has_start = false;
    da_sector start = 0;
    std::array<std::uint8_t, 3> bytes{};
};
// The older layout's packed CHS start is unpacked on the disk's geometry.
boot_area_parse parse_boot_area(const std::uint8_t* sector, const smart_op_disk* disk);
// Writes the 14-byte layout with its checksum into bytes 426-439.
void write_boot_area(std::uint8_t* sector, const std::array<std::uint8_t, 4>& type_map,
                     da_sector start, const std::array<std::uint8_t, 3>& bytes);
// Sum of bytes 426-439 modulo 256 (0 for a sound record).
std::uint8_t boot_area_checksum(const std::uint8_t* sector);
