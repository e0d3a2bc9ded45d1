#pragma once
// The control records that the drivers' adapters answer through
// file_object::query: one record type per code, the 32-bit code first.
#include <cstdint>

#include "runtime/file_object.h"

namespace driver_control {

constexpr std::uint32_t kVolumeWord = file_query_code("GPID");
constexpr std::uint32_t kFilesFirst = file_query_code("MKFF");
constexpr std::uint32_t kShortName = file_query_code("SSFN");
constexpr std::uint32_t kFlushVolume = file_query_code("DMNT");
constexpr std::uint32_t kDefragment = file_query_code("DFRG");
constexpr std::uint32_t kSectorOf = file_query_code("GSEC");
constexpr std::uint32_t kSetTimes = file_query_code("SFTM");

}  // namespace driver_control

// On a directory: the volume word.
struct VolumeWordRequest : file_query {
    VolumeWordRequest() { code = driver_control::kVolumeWord; }
    std::uint32_t volume_word = 0;
};

// On the root directory: the entries of the two names (the second may be
// none) go to the first root slots.
struct FilesFirstRequest : file_query {
    FilesFirstRequest() { code = driver_control::kFilesFirst; }
    const char16_t* first = nullptr;
    const char16_t* second = nullptr;
};

// On a directory: gives the named entry another short name.
struct ShortNameRequest : file_query {
    ShortNameRequest() { code = driver_control::kShortName; }
    const char16_t* name = nullptr;
    const char16_t* short_name = nullptr;
};

// On a directory: writes every dirty block of the volume.
struct FlushVolumeRequest : file_query {
    FlushVolumeRequest() { code = driver_control::kFlushVolume; }
};

// On a file open for writing: moves its first `length` bytes onto one run
// of consecutive clusters.
struct DefragmentRequest : file_query {
    DefragmentRequest() { code = driver_control::kDefragment; }
    std::int64_t length = 0;
};

// On a file: the sector (from the volume's start) of the handle's position.
struct SectorOfRequest : file_query {
    SectorOfRequest() { code = driver_control::kSectorOf; }
    std::uint64_t sector = 0;
};

// On a file open for writing: its three times, milliseconds since 1970.
struct SetTimesRequest : file_query {
    SetTimesRequest() { code = driver_control::kSetTimes; }
    std::uint64_t modified = 0;
    std::uint64_t created = 0;
    std::uint64_t accessed = 0;
};
