/*
 * Converts between sector numbers and cylinder/head/sector addresses and packs the latter into
 * three bytes. Sectors count from 1, heads and cylinders from 0, and a geometry holds the highest
 * head and cylinder, not their counts. chs_step and entry_chs_from_lba both start from lba_to_chs;
 * the first turns the moved address back with chs_to_lba, the second packs it through
 * pack_chs_bounded.
 */
#include "disk/chs.h"

#include "diskaccess/disk.h"

#include <cstring>

chs_geometry geometry_of(const smart_op_disk* disk) {
    return chs_geometry{disk->sectors_per_track, disk->highest_head, disk->highest_cylinder};
}

da_sector chs_to_lba(const chs_address& a, const chs_geometry& g) {
    const da_sector heads = static_cast<da_sector>(g.highest_head) + 1;
    // With 63 sectors per track and highest head 254, cylinder 1, head 0, sector 1 gives 1 + (0 +
    // 255 * 1) * 63 - 1 = 16065.
    return a.sector + (a.head + heads * a.cylinder) * g.sectors_per_track - 1;
}

chs_address lba_to_chs(da_sector lba, const chs_geometry& g) {
    chs_address a;
    // Zero sectors per track counts as one, which avoids a division by zero.
    const da_sector spt = g.sectors_per_track ? g.sectors_per_track : 1;
    const da_sector track = spt * (static_cast<da_sector>(g.highest_head) + 1);
    a.cylinder = lba / track;
    a.head = static_cast<std::uint8_t>((lba % track) / spt);
    a.sector = static_cast<std::uint8_t>((lba % track) % spt + 1);
    return a;
}

bool chs_less_equal(const chs_address& a, const chs_geometry& g) {
    if (a.head > g.highest_head)
        return false;
    return a.sector != 0 && a.sector <= g.sectors_per_track && a.cylinder <= g.highest_cylinder;
}

void pack_chs(std::uint8_t bytes[3], const chs_address& a) {
    // Cylinder bits 10 and 11 share this byte with the head, so a head above 63 would mix with
    // them when they are set.
    bytes[0] = static_cast<std::uint8_t>(a.head | (((a.cylinder >> 10) & 3) << 6));
    bytes[1] = static_cast<std::uint8_t>((a.sector & 0x3F) | (((a.cylinder >> 8) & 3) << 6));
    bytes[2] = static_cast<std::uint8_t>(a.cylinder & 0xFF);
}

chs_address unpack_chs(const std::uint8_t bytes[3], bool large) {
    chs_address a;
    a.sector = bytes[1] & 0x3F;
    a.cylinder = bytes[2] | (static_cast<std::uint64_t>(bytes[1] >> 6) << 8);
    if (large) {
        a.head = bytes[0];
    } else {
        a.head = bytes[0] & 0x3F;
        a.cylinder |= static_cast<std::uint64_t>(bytes[0] >> 6) << 10;
    }
    return a;
}

bool pack_chs_bounded(std::uint8_t bytes[3], const chs_address& address, const stddisk* disk) {
    const bool fits = chs_less_equal(address, geometry_of(disk)) &&
                      address.cylinder <= cylinder_limit(disk);
    // Head and sector are kept and only the cylinder is replaced by 1023, the largest ten-bit
    // value; the bytes are written even when false is returned.
    chs_address packed = address;
    if (!fits)
        packed.cylinder = 1023;
    pack_chs(bytes, packed);
    return fits;
}

bool entry_chs_from_lba(std::uint8_t entry[4], da_sector lba, const stddisk* disk) {
    std::uint8_t fresh[4];
    fresh[0] = entry[0];
    pack_chs_bounded(fresh + 1, lba_to_chs(lba, geometry_of(disk)), disk);
    // An unchanged entry is not written, so true tells the caller that the bytes now differ.
    // entry[0] is carried over as it is.
    if (std::memcmp(fresh, entry, 4) == 0)
        return false;
    std::memcpy(entry, fresh, 4);
    return true;
}

// Works on a decoded copy of the address; *lba is written only on success, so a refused move
// leaves it as it was.
bool chs_step(int code, da_sector* lba, const chs_geometry& g) {
    chs_address a = lba_to_chs(*lba, g);
    const std::uint8_t last = g.sectors_per_track;
    auto start_of = [&a](std::uint64_t cylinder) { a = chs_address{1, 0, cylinder}; };
    auto next_track_start = [&]() {
        if (a.head < g.highest_head) {
            a.head = static_cast<std::uint8_t>(a.head + 1);
            a.sector = 1;
        } else {
            start_of(a.cylinder + 1);
        }
    };
    switch (code) {
    case CHS_NEXT_CYLINDER_START:
        start_of(a.cylinder + 1);
        break;
    case CHS_CYLINDER_START:
        start_of(a.cylinder);
        break;
    case CHS_UP_TO_CYLINDER_START:
        if (a.sector != 1)
            start_of(a.cylinder + 1);
        break;
    case CHS_DOWN_TO_CYLINDER_END:
        // The last sector of a cylinder stays where it is; from elsewhere the move goes to the end
        // of the cylinder before. With 255 heads and 63 sectors, 20000 lies in cylinder 1 and
        // becomes 16064.
        if (a.head == g.highest_head && a.sector == last)
            break;
        if (a.cylinder == 0)
            return false;
        a = chs_address{last, g.highest_head, a.cylinder - 1};
        break;
    case CHS_NEXT_TRACK_START:
        next_track_start();
        break;
    case CHS_UP_TO_TRACK_START:
        if (a.sector != 1)
            next_track_start();
        break;
    case CHS_CYLINDER_END:
        a.head = g.highest_head;
        a.sector = last;
        break;
    case CHS_PREVIOUS_CYLINDER:
        if (a.cylinder == 0)
            return false;
        --a.cylinder;
        break;
    case CHS_NEXT_CYLINDER:
        if (a.cylinder >= g.highest_cylinder)
            return false;
        ++a.cylinder;
        break;
    case CHS_NEXT_TRACK:
        // Keeps the sector number, unlike CHS_NEXT_TRACK_START, which goes to sector 1.
        if (a.head < g.highest_head) {
            a.head = static_cast<std::uint8_t>(a.head + 1);
        } else {
            a.head = 0;
            ++a.cylinder;
        }
        break;
    case CHS_NEXT_SECTOR:
        if (a.sector < last)
            a.sector = static_cast<std::uint8_t>(a.sector + 1);
        else
            next_track_start();
        break;
    case CHS_PREVIOUS_CYLINDER_START:
        if (a.sector == 1) {
            if (a.cylinder == 0)
                return false;
            --a.cylinder;
        }
        start_of(a.cylinder);
        break;
    default:
        return false;
    }
    *lba = chs_to_lba(a, g);
    return true;
}

// Without `large`, unpack_chs leaves six bits for the head, so 63 is the highest it can give.
bool da_disk_large_geometry(const smart_op_disk* disk) { return disk->highest_head > 63; }
