#pragma once
// Partition types: what each type byte means, its name, and the repairs
// that give FAT and extended partitions their LBA or CHS types.
#include "diskaccess/partition_types.h"
#include <cstdint>

class da_computer;
class holder;
class stddisk;

// With `only`, no entry but that partition's (and the extended entry of
// the chain that holds it) is retyped: an operation on one partition leaves
// its neighbours' entries as they are.
bool fix_lba_partition_types(da_computer* computer, bool recheck, stddisk* disk, bool mark,
                             const holder* only = nullptr);
void set_lba_type(holder* h, bool lba, bool mark);
// The CHS FAT12/16 type for a partition of `count` sectors.
std::uint8_t chs_fat16_type(const holder* h);

// Type predicates.
bool is_extended_partition_type(std::uint8_t type);
bool is_chs_fat16_type(std::uint8_t type);
bool is_fat16_type(std::uint8_t type);
bool is_fat32_type(std::uint8_t type);
bool is_fat_type(std::uint8_t type);
bool is_fat_or_ntfs_type(std::uint8_t type);
bool is_chs_fat16_or_ntfs_type(std::uint8_t type);
bool is_overlay_type(std::uint8_t type);
bool same_type_family(std::uint8_t a, std::uint8_t b);
bool same_fat_family(std::uint8_t a, std::uint8_t b);
bool is_usable_partition_type(std::uint8_t type, bool strict);
