#pragma once
// Cylinder/head/sector arithmetic of partition entries and BIOS geometry.
#include "diskaccess/chs.h"
#include "diskaccess/da_types.h"

#include <cstdint>

class smart_op_disk;
class stddisk;

// Packs the address, or cylinder 1023 when it is outside the disk's geometry
// or above its cylinder limit; true when the address fitted.
bool pack_chs_bounded(std::uint8_t bytes[3], const chs_address& address, const stddisk* disk);
// Packs lba after the first of the four entry bytes; true when they changed.
bool entry_chs_from_lba(std::uint8_t entry[4], da_sector lba, const stddisk* disk);

// Steps of chs_step.
enum chs_step_code : int {
    CHS_NEXT_CYLINDER_START = 0,
    CHS_CYLINDER_START = 1,
    CHS_UP_TO_CYLINDER_START = 2,
    CHS_DOWN_TO_CYLINDER_END = 3,
    CHS_NEXT_TRACK_START = 4,
    CHS_UP_TO_TRACK_START = 5,
    CHS_CYLINDER_END = 6,
    CHS_PREVIOUS_CYLINDER = 7,
    CHS_NEXT_CYLINDER = 8,
    CHS_NEXT_TRACK = 9,
    CHS_NEXT_SECTOR = 10,
    CHS_PREVIOUS_CYLINDER_START = 11,
};

// Moves lba by one step on the geometry; false (lba unchanged) when the step
// is not possible or the code unknown.
bool chs_step(int code, da_sector* lba, const chs_geometry& geometry);
