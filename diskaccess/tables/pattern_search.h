#pragma once
// Searching a buffer for a byte or 16-bit pattern, and the references that a
// disk's boot-area record makes to partitions.
#include "diskaccess/pattern_search.h"
#include "diskaccess/da_types.h"

#include <cstddef>
#include <cstdint>

class holder;
class stddisk;

struct boot_area_reference {
    da_sector start = 0;
    std::uint8_t drive = 0;
    std::uint8_t byte1 = 0;
    std::uint8_t byte2 = 0;
    std::uint8_t changed = 0;
    stddisk* examined = nullptr;  // the disk whose record was looked at
};

// Mode 0 looks on the first BIOS disk for the partition's BIOS drive, mode 1
// on the partition's own disk for drive 0x80 (with `skip`, not on the first
// BIOS disk itself). A reference that was not found is all zero.
boot_area_reference locate_boot_area_reference(int mode, const holder* partition, bool skip);
bool da_boot_area_points_at(const holder* partition);
void da_clear_boot_area_refs(const holder* partition, bool keep_table);
