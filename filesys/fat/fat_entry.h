#pragma once
// The 32-byte entries of a FAT directory, and their times.
#include <cstdint>

#include "fat_fields.h"

namespace fatentry {

constexpr std::uint32_t kSize = 32;
// The most entries a directory holds (2 MiB); a longer chain is damaged.
constexpr std::uint64_t kMaxDirectoryEntries = 65536;

constexpr std::uint8_t kEndMark = 0x00;
constexpr std::uint8_t kDeleted = 0xE5;

constexpr std::uint8_t kReadOnly = 0x01;
constexpr std::uint8_t kHidden = 0x02;
constexpr std::uint8_t kSystem = 0x04;
constexpr std::uint8_t kVolume = 0x08;
constexpr std::uint8_t kDirectory = 0x10;
constexpr std::uint8_t kArchive = 0x20;
constexpr std::uint8_t kLongName = 0x0F;

// Offsets.
constexpr int kAttributes = 11;
constexpr int kCaseFlags = 12;
constexpr int kCreatedTenMs = 13;
constexpr int kCreatedTime = 14;
constexpr int kCreatedDate = 16;
constexpr int kAccessedDate = 18;
constexpr int kClusterHigh = 20;
constexpr int kModifiedTime = 22;
constexpr int kModifiedDate = 24;
constexpr int kClusterLow = 26;
constexpr int kLength = 28;

// Long-name entries.
constexpr int kSequence = 0;
constexpr int kChecksum = 13;
constexpr std::uint8_t kLastLong = 0x40;
constexpr int kUnitsPerLong = 13;
// Where the 13 units of a long-name entry lie.
constexpr int kUnitOffsets[kUnitsPerLong] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};

inline std::uint8_t attributes(const std::uint8_t* e) { return e[kAttributes]; }
inline bool is_long(const std::uint8_t* e) { return e[kAttributes] == kLongName; }
inline bool is_deleted(const std::uint8_t* e) { return e[0] == kDeleted; }
inline bool is_directory(const std::uint8_t* e) { return (e[kAttributes] & kDirectory) != 0; }
inline std::uint32_t length(const std::uint8_t* e) { return Processor::Get32(e + kLength); }

inline std::uint32_t first_cluster(const std::uint8_t* e, bool fat32)
{
    const std::uint32_t low = Processor::Get16(e + kClusterLow);
    return fat32 ? (std::uint32_t{Processor::Get16(e + kClusterHigh)} << 16 | low) : low;
}

inline void set_first_cluster(std::uint8_t* e, std::uint32_t cluster)
{
    Processor::Put16(e + kClusterLow, cluster & 0xFFFF);
    Processor::Put16(e + kClusterHigh, cluster >> 16);
}

// Milliseconds since 1970 (UTC) of a local FAT date and time; 0 for date 0
// and time 0.
std::uint64_t to_ms(std::uint32_t date, std::uint32_t time, std::uint32_t ten_ms);
// The local FAT date, time and 10-ms count of a time; false (nothing
// changed) outside the years 1980 to 2107.
bool from_ms(std::uint64_t ms, std::uint16_t& date, std::uint16_t& time, std::uint8_t& ten_ms);

}  // namespace fatentry
