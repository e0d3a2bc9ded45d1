/*
 * Reads and writes the boot-area record inside a partition-table sector. The parser tries the
 * 14-byte layout, then the 16-byte one, then the older one, and takes the first that fits; if none
 * does, layout stays 0. The writer produces the 14-byte form only, with a checksum that satisfies
 * the parser's test.
 */
#include "tables/boot_area.h"

#include "disk/chs.h"
#include "diskaccess/disk.h"

#include <cstring>

#include "runtime/le_bytes.h"

boot_area_parse parse_boot_area(const std::uint8_t* s, const smart_op_disk* disk) {
    boot_area_parse r;
    const auto sum = [s](int from, int to) {
        unsigned total = 0;
        for (int i = from; i <= to; ++i)
            total += s[i];
        return total & 0xFF;
    };
    if (Processor::Get16(s + 438) == 14 && sum(426, 439) == 0) {
        r.layout = 14;
        std::memcpy(r.type_map.data(), s + 430, 4);
        // A start is taken only when bit 0x80 is set here. The writer copies this byte from its
        // caller, who must set the bit for the start to be read back.
        if (s[434] & 0x80) {
            r.has_start = true;
            r.start = Processor::Get32(s + 426);
            r.bytes = {s[434], s[435], s[436]};
        }
    } else if (Processor::Get16(s + 438) == 16 && sum(424, 439) == 0) {
        r.layout = 16;
        std::memcpy(r.type_map.data(), s + 424, 4);
        if (s[428] & 0x80) {
            r.has_start = true;
            r.start = Processor::Get32(s + 429);
            r.bytes = {s[428], 0, 0};
        }
    } else if (Processor::Get16(s + 428) == 0x5678 && s[430] >= 0x80) {
        r.layout = 1;
        r.has_start = true;
        r.bytes = {s[430], 0, 0};
        const bool large = disk && da_disk_large_geometry(disk);
        const chs_geometry g = disk ? geometry_of(disk) : chs_geometry{};
        r.start = chs_to_lba(unpack_chs(s + 431, large), g);
    }
    return r;
}

void write_boot_area(std::uint8_t* s, const std::array<std::uint8_t, 4>& type_map, da_sector start,
                     const std::array<std::uint8_t, 3>& bytes) {
    std::memset(s + 426, 0, 14);
    Processor::Put32(s + 426, static_cast<std::uint32_t>(start));
    std::memcpy(s + 430, type_map.data(), 4);
    s[434] = bytes[0];
    s[435] = bytes[1];
    s[436] = bytes[2];
    s[437] = 0;
    s[438] = 14;
    s[439] = 0;
    // Byte 437 was zero for this sum, so adding the complement brings the total to 0 modulo 256: a
    // sum of 0xA3 gives 0x5D, and a sum of 0 wraps to 0.
    s[437] = static_cast<std::uint8_t>(0x100 - boot_area_checksum(s));
}

std::uint8_t boot_area_checksum(const std::uint8_t* s) {
    unsigned total = 0;
    for (int i = 426; i <= 439; ++i)
        total += s[i];
    return static_cast<std::uint8_t>(total & 0xFF);
}
