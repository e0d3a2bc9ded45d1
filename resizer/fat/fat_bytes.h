#pragma once
// Little-endian fields and the internal-error records of the FAT processor.
#include <cstdint>

#include "resizer/errors.h"

namespace resizer {

inline std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
inline void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

namespace fatmsg {
inline constexpr MessageRecord InvalidClusterSize{1, "Internal error: invalid cluster size"};
inline constexpr MessageRecord InvalidSectorSize{1, "Internal error: invalid FAT sector size"};
inline constexpr MessageRecord InvalidInfo{1, "Internal error: invalid FAT partition information"};
inline constexpr MessageRecord InvalidFat16Info{1, "Internal error: invalid FAT16 partition information"};
inline constexpr MessageRecord DifferentCopies{1, "Internal error: different FAT copies"};
inline constexpr MessageRecord GetFromEmptyCompact{1, "Internal error: attempt to get element from empty compact array"};
inline constexpr MessageRecord InvalidCompactGet{1, "Internal error: invalid compact array index to get"};
inline constexpr MessageRecord SetInEmptyCompact{1, "Internal error: attempt to set element in empty compact array"};
inline constexpr MessageRecord InvalidCompactSet{1, "Internal error: invalid compact array index to set"};
inline constexpr MessageRecord CompactOutOfRange{1, "Internal error: invalid compact array index to get"};
inline constexpr MessageRecord CycleInFat{1, "Internal error: cycle in internal FAT"};
inline constexpr MessageRecord FreeBlockInQueue{1, "Internal error: free block in directory queue"};
inline constexpr MessageRecord NonRootInFastMode{1, "Internal error: attempt to parse non-root directory in fast mode"};
inline constexpr MessageRecord ZeroSize{1, "Internal error: zero size in StoreFileSize"};
inline constexpr MessageRecord Fat12RunStart{1, "Internal error: sector % 3 != 0 in UpdateBlockBitmap"};
inline constexpr MessageRecord Fat12RunLength{1, "Internal error: size % 3 != 0 in UpdateBlockBitmap"};
inline constexpr MessageRecord InvalidFat16Value{1, "Internal error: invalid internal FAT16 cluster value"};
inline constexpr MessageRecord InvalidFat32Value{1, "Internal error: invalid internal FAT32 cluster value"};
inline constexpr MessageRecord NoRoomForLabel{1, "Internal error: not enough space to place volume label"};
inline constexpr MessageRecord UnknownOsFat16{1, "Internal error: unknown OS for FAT16"};
inline constexpr MessageRecord UnknownOsFat32{1, "Internal error: unknown OS for FAT32"};
inline constexpr MessageRecord RootNotSpecialRead{1, "Internal error: root directory is not special (read)"};
inline constexpr MessageRecord RootNotSpecialWrite{1, "Internal error: root directory is not special (write)"};
}  // namespace fatmsg

}  // namespace resizer
