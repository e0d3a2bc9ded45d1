#pragma once
// Cylinder/head/sector addresses and BIOS geometry of a disk, as the
// partition entries hold them.
#include "diskaccess/da_types.h"

#include <cstdint>

class smart_op_disk;

struct chs_address {
    std::uint8_t sector = 1;  // from 1
    std::uint8_t head = 0;
    std::uint64_t cylinder = 0;
};

struct chs_geometry {
    std::uint8_t sectors_per_track = 63;
    std::uint8_t highest_head = 15;
    std::uint64_t highest_cylinder = 0;
};

chs_geometry geometry_of(const smart_op_disk* disk);

da_sector chs_to_lba(const chs_address& address, const chs_geometry& geometry);
chs_address lba_to_chs(da_sector lba, const chs_geometry& geometry);
// Whether the address lies within the geometry.
bool chs_less_equal(const chs_address& address, const chs_geometry& geometry);

// Three bytes as a partition entry holds them: the head byte carries
// cylinder bits 10-11, the sector byte cylinder bits 8-9.
void pack_chs(std::uint8_t bytes[3], const chs_address& address);
// `large` (more than 64 heads): the whole first byte is the head.
chs_address unpack_chs(const std::uint8_t bytes[3], bool large);

// True when the disk has more than 64 heads.
bool da_disk_large_geometry(const smart_op_disk* disk);
