// The BIOS drive map as discovery reads it: the kernel command line and the
// memory holding the boot loader's table, then the map's slots matched to a
// few disks and every record applied to a disk of its own.
//
// Input: a flags byte (bit 0: the target writes the table's right CRC over
// the stored one, so the records past the check are reached), a byte whose
// low six bits size the first disk (2^n sectors), the command line up to
// the first NUL, then the bytes that sit at the table's address.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include <zlib.h>

#include "disk/bios_map.h"
#include "disk/chs.h"
#include "diskaccess/disk.h"

namespace {

// A disk whose every sector holds one byte value; a disk made unreadable
// fails every transfer (its sector 0 counts as CRC 0).
class filled_disk : public plain_disk {
public:
    filled_disk(da_sector sectors, std::uint32_t bytes, std::uint8_t fill, bool readable = true)
        : fill_(fill), readable_(readable) {
        set_sector_size(this, bytes);
        last_sector = sectors - 1;
        set_geometry(this, 63, 254);
    }
    bool raw_op(int code, da_sector first, void* buffer, da_sector count, da_sector* done) override {
        if (done) *done = 0;
        if (code == DISK_OP_WRITE) {
            std::fprintf(stderr, "finding: a write while the map is read\n");
            std::abort();
        }
        if (!readable_ || code != DISK_OP_READ || first > last_sector || count > last_sector + 1 - first) return false;
        std::memset(buffer, fill_, count * sector_size);
        if (done) *done = count;
        return true;
    }

private:
    std::uint8_t fill_;
    bool readable_;
};

struct Files {
    std::string folder, cmdline, memory;
    Files() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_bios_map.XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        cmdline = folder + "/cmdline";
        memory = folder + "/mem";
    }
    ~Files() {
        ::unlink(cmdline.c_str());
        ::unlink(memory.c_str());
        ::rmdir(folder.c_str());
    }
};

void write(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size && std::fwrite(bytes, 1, size, file) != size) std::abort();
    std::fclose(file);
}

// What a disk must hold after a record, used or not.
void check(const plain_disk& disk, da_sector kernel_last) {
    if (disk.last_sector != kernel_last || disk.sectors_per_track == 0) __builtin_trap();
    if (disk.has_bios_number && (disk.bios_number < 0x80 || disk.edd_used() > 1)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Files files;
    if (size < 2) return 0;
    const bool fix_crc = data[0] & 1;
    const unsigned exponent = data[1] & 63;
    const std::uint8_t* end = data + size;
    const std::uint8_t* line = data + 2;
    const std::uint8_t* nul = static_cast<const std::uint8_t*>(std::memchr(line, 0, end - line));
    const std::uint8_t* table = nul ? nul + 1 : end;
    write(files.cmdline, line, (nul ? nul : end) - line);

    std::vector<std::uint8_t> memory(bios_table_address, 0);
    memory.insert(memory.end(), table, end);
    if (fix_crc && memory.size() >= bios_table_address + 9) {
        std::uint8_t* header = memory.data() + bios_table_address;
        const std::size_t length = std::min<std::size_t>(9 + bios_record_size * header[4], memory.size() - bios_table_address);
        std::memset(header + 5, 0, 4);
        const auto crc = static_cast<std::uint32_t>(crc32(0L, header, static_cast<uInt>(length)));
        for (int i = 0; i < 4; ++i) header[5 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    }
    write(files.memory, memory.data(), memory.size());

    const std::optional<bios_drive_map> map = read_bios_drive_map(files.cmdline, files.memory);
    if (!map) return 0;
    if (map->records.size() != map->crcs.size()) __builtin_trap();

    // Two disks of zeros (the same CRC), a disk of other sectors and one
    // that cannot be read.
    const da_sector first_size = exponent >= 40 ? (da_sector{1} << 40) : (da_sector{1} << exponent);
    filled_disk zeros(first_size, 512, 0), twin(20480, 512, 0), large(4096, 4096, 0), unreadable(8192, 512, 0, false);
    std::vector<plain_disk*> disks{&zeros, &twin, &large, &unreadable};
    std::vector<da_sector> kernel_last;
    for (plain_disk* disk : disks) kernel_last.push_back(disk->last_sector);
    match_bios_drives(*map, disks);
    for (std::size_t d = 0; d < disks.size(); ++d) check(*disks[d], kernel_last[d]);
    if (large.has_bios_number) __builtin_trap();

    for (std::size_t r = 0; r < map->records.size(); ++r) {
        filled_disk disk(first_size, 512, 0);
        apply_bios_record(&disk, map->records[r], r);
        check(disk, first_size - 1);
    }
    return 0;
}
