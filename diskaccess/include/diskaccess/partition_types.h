#pragma once
// The names and kinds of partition type bytes.
#include <cstdint>

// The type's name, or null for a type without one.
const char* da_partition_type_name(std::uint8_t type);
// Types whose partition is addressed by LBA rather than CHS.
bool is_lba_partition_type(std::uint8_t type);
