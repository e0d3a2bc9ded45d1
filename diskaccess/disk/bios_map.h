#pragma once
// The BIOS drive map: a boot loader that leaves a table of the BIOS drives
// at physical address 0x700 and their sector-0 CRC-32 values on the kernel
// command line ("MBRCRCS=xxxxxxxx,...") lets the Linux disks be tied to BIOS
// drive numbers and BIOS geometry.
#include "diskaccess/da_types.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class stddisk;
class plain_disk;
struct discovery_config;

struct bios_drive_record {
    std::uint8_t flags = 0;                    // bit 2 parameters, bit 3 extra data valid
    std::array<std::uint8_t, 3> geometry{};    // highest head, sector/cylinder high, cylinder low
    std::array<std::uint8_t, 33> parameters{};
    std::array<std::uint8_t, 16> extra{};
};

struct bios_drive_map {
    std::vector<bios_drive_record> records;
    std::vector<std::uint32_t> crcs;  // one per record, 0 where none was given
};

constexpr std::uint64_t bios_table_address = 0x700;
constexpr std::size_t bios_record_size = 53;
constexpr std::size_t bios_hard_disk_count = 0x80;  // drive numbers 0x80 to 0xFF

// The value of the MBRCRCS key on a kernel command line (any case), or none.
std::optional<std::string> find_mbrcrcs_value(const std::string& command_line);
// Reads the map from the two files; none without the key or when the table
// is missing, short or fails its CRC.
std::optional<bios_drive_map> read_bios_drive_map(const std::string& cmdline_path,
                                                  const std::string& memory_path);

// Read once per process with the discovery configuration's paths.
const bios_drive_map* da_bios_drive_map(const discovery_config& config);
// Forgets the loaded map, so that the next use reads it again.
void da_forget_bios_drive_map();

// CRC-32 of sector 0 (0 when it cannot be read).
std::uint32_t mbr_crc(stddisk* disk);

// Gives the disk BIOS record `index` (BIOS number 0x80 + index) when the
// record is usable and the number a hard disk's; the disk keeps its own
// size either way.
void apply_bios_record(plain_disk* disk, const bios_drive_record& record, std::size_t index);

// Ties disks (in discovery order) to the map's slots: for each slot in order,
// the first disk not yet matched whose sector 0 has that CRC. Disks with
// sectors other than 512 bytes never match.
void match_bios_drives(const bios_drive_map& map, const std::vector<plain_disk*>& disks);
