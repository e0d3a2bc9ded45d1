#pragma once
// Texts of the disk objects: volume labels and the names of file systems
// and partition types.
#include "runtime/string.h"

#include <cstdint>

namespace DaProcessor {

// The label of a file system as text. A null label reads DA_LABEL of the
// current holder, an index below 0 its DA_FS_INDEX. Trailing blanks,
// control characters and NULs are dropped. Copies at most `capacity` units
// (a NUL follows when there is room) and returns the label's length.
std::int32_t GetLabelText(char16_t* buffer, std::int32_t capacity, const std::uint8_t* label = nullptr,
                          std::int32_t fs_index = -1);

// The catalogue name of a file system by index (variant 12 names index 6
// FAT12).
Processor::String FileSystemName(std::int32_t index, std::int32_t variant);

// The name of a partition type; for a type without a name "Unknown(hex)"
// in the catalogue's words. Copies at most `capacity` units (a NUL follows
// when there is room) and returns the name's length.
std::int32_t GetPartitionTypeName(char16_t* buffer, std::int32_t capacity, std::uint8_t type);
std::int32_t PartitionTypeName(Processor::String& out, std::uint8_t type);

}  // namespace DaProcessor
