#pragma once
// Finding holders: by handle, identity, letter, number, place or text, and
// the extents of a disk's free space and tables.
#include "tables/holder.h"

#include <cstdint>
#include <string>
#include <vector>

bool overlaps(da_sector a_first, da_sector a_count, da_sector b_first, da_sector b_count);
holder* da_next_partition(holder* h, da_computer* computer);
holder* da_find_partition(da_value handle);
holder* da_find_holder_identity(std::uint32_t identity);
holder* da_find_holder_by_letter(da_computer* computer, std::uint8_t letter, std::uint32_t scheme);
holder* da_find_partition_number(stddisk* disk, std::uint32_t number, std::uint32_t scheme);
holder* da_computer_holder_by_id(da_computer* computer, const char16_t* text);
holder* da_find_holder_at(stddisk* disk, da_sector first, da_sector count);
holder* da_find_holder_at(da_value disk_handle, da_sector first, da_sector count);
holder* da_find_holder_at(const holder* other);
holder* da_find_real_holder_identity(std::uint32_t identity);
// The label text of the partition's volume, or empty.
std::string holder_label_text(const holder* h);

struct sector_extent {
    da_sector first = 0;
    da_sector count = 0;
    bool operator==(const sector_extent&) const = default;
};
// The gaps between the partitions and the areas behind unreadable tables.
std::vector<sector_extent> free_extents(stddisk* disk);
std::vector<sector_extent> table_extents(stddisk* disk);
da_sector extent_total(const std::vector<sector_extent>& extents);

