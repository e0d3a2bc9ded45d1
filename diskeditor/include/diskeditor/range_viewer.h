#pragma once
// Showing a range of a disk in the editor from another program: a modal
// window over `owner` that starts in the hex view whatever the first sector
// holds. Editing is the host's to allow (de_set_host); the wiper's host
// allows none, so there the range is only looked at.
#include <cstdint>

#include "diskaccess/da_types.h"

class FXWindow;

// Opens the range at its first sector, runs the window until it closes and
// returns the loop's code (0 when the handle names no disk).
std::int32_t de_view_range(FXWindow* owner, da_value disk_handle, std::uint64_t first_sector,
                           std::uint64_t sector_count, std::int32_t height);
