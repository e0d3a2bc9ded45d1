/*
 * Finds out which Linux disk is which BIOS drive by comparing checksums of sector 0.
 * read_bios_drive_map takes the expected CRCs from the kernel command line and the drive records
 * from physical memory, and accepts them only if the table's own CRC holds. da_bios_drive_map
 * caches the outcome in two file-level variables until da_forget_bios_drive_map clears them.
 * match_bios_drives computes the CRC of each disk with 512-byte sectors and passes matches to
 * apply_bios_record, which writes geometry and drive number into the disk.
 */
#include "disk/bios_map.h"

#include "disk/chs.h"
#include "disk/discovery.h"
#include "diskaccess/disk.h"
#include "runtime/le_bytes.h"

#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>
#include <zlib.h>

namespace {

// Kept apart from loaded_map so that a failed read is remembered too: without it, each call would
// go back to the files when there is no map.
bool loaded = false;
std::optional<bios_drive_map> loaded_map;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Loops because pread may return fewer bytes than asked for. End of file and an error both count
// as failure, so true means that the whole range was filled.
bool read_at(int fd, std::uint64_t offset, std::uint8_t* bytes, std::size_t length) {
    std::size_t got = 0;
    while (got < length) {
        ssize_t n = ::pread(fd, bytes + got, length - got, static_cast<off_t>(offset + got));
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

// Splits the line at blanks and returns the value of the first word whose upper-cased key is
// MBRCRCS: "quiet mbrcrcs=1234abcd ro" gives "1234abcd". A value runs to the next blank, so a
// further "=" within it starts no new key.
std::optional<std::string> find_mbrcrcs_value(const std::string& line) {
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n) {
        while (i < n && is_blank(line[i]))
            ++i;
        std::string key;
        while (i < n && !is_blank(line[i]) && line[i] != '=') {
            if (key.size() < 80)
                key.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(line[i]))));
            ++i;
        }
        if (i >= n || line[i] != '=')
            continue;  // a word without "=" is ignored
        ++i;
        std::size_t value_start = i;
        while (i < n && !is_blank(line[i]))
            ++i;
        if (key == "MBRCRCS")
            return line.substr(value_start, i - value_start);
    }
    return std::nullopt;
}

std::optional<bios_drive_map> read_bios_drive_map(const std::string& cmdline_path,
                                                  const std::string& memory_path) {
    std::ifstream cmdline(cmdline_path, std::ios::binary);
    if (!cmdline)
        return std::nullopt;
    std::string line((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    std::optional<std::string> value = find_mbrcrcs_value(line);
    if (!value)
        return std::nullopt;

    int fd = ::open(memory_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* f) { ::close(*f); });
    std::uint8_t header[9];
    if (!read_at(fd, bios_table_address, header, sizeof header) || std::memcmp(header, "BIOS", 4) != 0)
        return std::nullopt;
    const std::size_t count = header[4];
    std::vector<std::uint8_t> table(9 + bios_record_size * count);
    if (!read_at(fd, bios_table_address, table.data(), table.size()))
        return std::nullopt;
    // The table's CRC is computed with its own field as zero, so the stored value is saved first
    // and the four bytes are cleared before the check.
    const std::uint32_t stored = Processor::Get32(table.data() + 5);
    std::memset(table.data() + 5, 0, 4);
    if (crc32(0L, table.data(), static_cast<uInt>(table.size())) != stored)
        return std::nullopt;

    bios_drive_map map;
    map.records.resize(count);
    map.crcs.assign(count, 0);
    for (std::size_t r = 0; r < count; ++r) {
        const std::uint8_t* p = table.data() + 9 + r * bios_record_size;
        bios_drive_record& record = map.records[r];
        record.flags = p[0];
        std::memcpy(record.geometry.data(), p + 1, 3);
        std::memcpy(record.parameters.data(), p + 4, 33);
        std::memcpy(record.extra.data(), p + 37, 16);
    }
    const std::string& crcs = *value;
    std::size_t at = 0;
    // Each slot takes exactly eight hex digits, and a comma must follow for the next one. The
    // first malformed or short entry ends the parsing and the remaining slots keep 0:
    // "1234abcd,12" fills slot 0 only.
    for (std::size_t slot = 0; slot < count; ++slot) {
        if (at + 8 > crcs.size())
            break;
        std::uint32_t crc = 0;
        bool hex = true;
        for (std::size_t k = 0; k < 8 && hex; ++k) {
            int d = hex_digit(crcs[at + k]);
            hex = d >= 0;
            crc = (crc << 4) | static_cast<std::uint32_t>(d);
        }
        if (!hex)
            break;
        map.crcs[slot] = crc;
        at += 8;
        if (at >= crcs.size() || crcs[at] != ',')
            break;
        ++at;
    }
    return map;
}

const bios_drive_map* da_bios_drive_map(const discovery_config& config) {
    // After the first call the configuration is ignored until the map is forgotten. The pointer
    // refers to the cached map, so it must not be used after da_forget_bios_drive_map.
    if (!loaded) {
        loaded_map = read_bios_drive_map(config.cmdline_path, config.memory_path);
        loaded = true;
    }
    return loaded_map ? &*loaded_map : nullptr;
}

void da_forget_bios_drive_map() {
    loaded = false;
    loaded_map.reset();
}

std::uint32_t mbr_crc(stddisk* disk) {
    // Sector 0 as the disk holds it: an overlay's remapping does not apply.
    sector_buffer buffer(disk->sector_size);
    if (!buffer || !disk->op_unmapped(DISK_OP_READ, 0, buffer.data(), 1, nullptr))
        return 0;
    return static_cast<std::uint32_t>(crc32(0L, buffer.data(), disk->sector_size));
}

void apply_bios_record(plain_disk* disk, const bios_drive_record& record, std::size_t index) {
    const std::uint8_t old_spt = disk->sectors_per_track;
    const std::uint8_t old_head = disk->highest_head;
    const da_sector kernel_last = disk->last_sector;

    // Geometry bytes FE FF FF yield head 254, sector 63 and cylinder 1023, and chs_last below
    // becomes 63 + (254 + 255 * 1023) * 63 - 1 = 16450559.
    const chs_address bios = unpack_chs(record.geometry.data(), true);
    disk->sectors_per_track = bios.sector;
    disk->highest_head = bios.head;
    disk->highest_cylinder = bios.cylinder;
    if (record.flags & 4)
        disk->bios_params = record.parameters;
    if (record.flags & 8)
        disk->bios_extra_block = record.extra;

    // Hard disks are BIOS drives 0x80 to 0xFF: a table of more than 128
    // drives names no disk past them (0x80 + 128 would be a floppy's number).
    const bool usable = disk->sectors_per_track != 0 && index < bios_hard_disk_count;
    if (!usable) {
        disk->set_edd_used(0);
    } else {
        const da_sector chs_last = chs_to_lba(
            chs_address{disk->sectors_per_track, disk->highest_head, disk->highest_cylinder},
            geometry_of(disk));
        disk->set_chs_last_sector(chs_last);
        // The size the disk came with stands unless the parameter block gives 512-byte sectors and
        // a total above the CHS end: with chs_last 16450559, a total of 20000000 gives bios_last
        // 19999999.
        da_sector bios_last = kernel_last;
        if (disk->bios_params) {
            const std::uint8_t* p = disk->bios_params->data();
            const unsigned bytes_per_sector = p[27] | (p[28] << 8);
            if (bytes_per_sector == 512) {
                disk->set_edd_used(1);
                const std::uint64_t total = Processor::Get64(p + 19);
                if (total > chs_last)
                    bios_last = total - 1;
            }
        }
        disk->bios_last_sector = bios_last;
        disk->bios_number = static_cast<std::uint8_t>(0x80 + index);
        disk->has_bios_number = true;
    }
    if (!usable) {
        disk->sectors_per_track = old_spt;
        disk->highest_head = old_head;
    }
    disk->last_sector = kernel_last;
    recompute_cylinders(disk);
}

void match_bios_drives(const bios_drive_map& map, const std::vector<plain_disk*>& disks) {
    std::vector<std::uint32_t> crcs(disks.size());
    std::vector<bool> matched(disks.size());
    for (std::size_t d = 0; d < disks.size(); ++d) {
        // Marking the other disks as matched from the start keeps them out of the comparisons and
        // saves reading their sector 0.
        matched[d] = disks[d]->sector_size != 512;
        if (!matched[d])
            crcs[d] = mbr_crc(disks[d]);
    }
    for (std::size_t slot = 0; slot < map.records.size(); ++slot) {
        for (std::size_t d = 0; d < disks.size(); ++d) {
            if (matched[d] || crcs[d] != map.crcs[slot])
                continue;
            // A disk is used up by its first match, even if the record proves unusable. Two disks
            // with identical first sectors therefore take two slots with that CRC in discovery
            // order.
            apply_bios_record(disks[d], map.records[slot], slot);
            matched[d] = true;
            break;
        }
    }
}
