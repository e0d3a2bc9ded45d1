#pragma once
// The file systems the library knows and the partition types that suit them.
#include <cstdint>

// Registers the file-system processors; the predicates answer 0 before.
void da_register_processors();

// File-system indices: 0 raw, 1 ReiserFS, 2 ext3, 3 ext2, 4 NTFS, 5 HPFS,
// 6 FAT12/16, 7 FAT32, 8 Linux swap.
int da_fs_index_for_type(std::uint8_t type);
bool da_type_matches_fs(int index, std::uint8_t type);
