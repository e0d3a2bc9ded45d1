#pragma once
// Start-up, rescan and shut-down of the disk-access library.
#include <cstdint>

// Init flag bits.
enum : std::uint32_t {
    DA_INIT_CHECK_RUNNER = 0x10,
    DA_INIT_LOGGED = 0x100,           // commands are logged
    DA_INIT_NO_LOCAL_COMPUTER = 0x200,
    DA_INIT_NO_CHECK = 0x400,
    DA_INIT_NO_SPEED = 0x800,
    DA_INIT_DESIGNATED = 0x1000,      // DA_INCLUDE_DESIGNATED_DISK after every mode reset
};

void da_init(std::uint32_t flags);
bool da_is_initialised();
std::uint32_t da_get_init_flags();
// The change flags of the disks (2: partitions changed, 1 in its place when
// no commands were logged); 0 unless disk changes are watched.
std::uint32_t da_rescan();
// Everything not committed is discarded.
int da_shutdown();
