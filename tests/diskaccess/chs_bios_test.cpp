// CHS arithmetic and the BIOS drive map read from an injected kernel
// command line and memory image.
#include "disk/bios_map.h"
#include "disk/chs.h"
#include "disk/computer.h"
#include "disk/discovery.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <zlib.h>

namespace chs_bios_test {

namespace {

// With 63 sectors per track and heads 0 to 15, a cylinder holds 16 * 63 = 1008 sectors. The
// sampled LBAs sit on the edges where a field wraps: 62 and 63 straddle a track boundary, 1007 and
// 1008 a cylinder boundary.
TEST(Chs, LbaRoundTripsThroughAddresses) {
    const chs_geometry g{63, 15, 1000};
    for (da_sector lba : {0ull, 1ull, 62ull, 63ull, 1007ull, 1008ull, 123456ull}) {
        const chs_address a = lba_to_chs(lba, g);
        EXPECT_TRUE(chs_less_equal(a, g)) << lba;
        EXPECT_EQ(chs_to_lba(a, g), lba);
    }
    // Sectors count from 1 while heads and cylinders count from 0, so LBA 1008 is cylinder 1, head
    // 0, sector 1.
    const chs_address a = lba_to_chs(1008, g);
    EXPECT_EQ(a.cylinder, 1u);
    EXPECT_EQ(a.head, 0);
    EXPECT_EQ(a.sector, 1);
    // Each address breaks one bound: head 16 is above the highest head 15, sector 0 does not
    // exist, and cylinder 1001 is above the highest cylinder 1000. The initializer order is
    // sector, head, cylinder.
    EXPECT_FALSE(chs_less_equal(chs_address{1, 16, 0}, g));
    EXPECT_FALSE(chs_less_equal(chs_address{0, 0, 0}, g));
    EXPECT_FALSE(chs_less_equal(chs_address{1, 0, 1001}, g));
}

// Cylinder 1500 needs 11 bits. Its low eight bits (0xDC) fill the third byte, bits 8 and 9 (value
// 1) go above the sector number, and bits 10 and 11 (value 1) go above the head. That leaves six
// bits for the head, which is why the flag passed to unpack_chs matters.
TEST(Chs, PackKeepsTopCylinderBitsInTheHeadByte) {
    std::uint8_t bytes[3];
    pack_chs(bytes, chs_address{7, 15, 1500});
    EXPECT_EQ(bytes[0], 15 | (1 << 6));            // 1500 = 0b101'1101'1100
    EXPECT_EQ(bytes[1], 7 | (1 << 6));
    EXPECT_EQ(bytes[2], 1500 & 0xFF);
    chs_address back = unpack_chs(bytes, false);
    EXPECT_EQ(back.cylinder, 1500u);
    EXPECT_EQ(back.head, 15);
    EXPECT_EQ(back.sector, 7);
    // With more than 64 heads the whole first byte is the head.
    const std::uint8_t large[3] = {200, 63 | 0xC0, 0xFF};
    // Here the top bits of the first byte belong to the head, so the cylinder has just ten bits: 3
    // from the sector byte and 0xFF give 0x3FF = 1023.
    back = unpack_chs(large, true);
    EXPECT_EQ(back.head, 200);
    EXPECT_EQ(back.cylinder, 1023u);
}

// Table test of chs_step on cylinders 0 to 100. Targets are built with chs_to_lba, so a row reads
// as a move between addresses. The "up to" and "down to" codes stay put when already on their
// boundary, while the "next" codes move on regardless.
TEST(Chs, Steps) {
    const chs_geometry g{63, 15, 100};
    // Takes cylinder, head, sector, the reverse of the field order in chs_address, so rows in the
    // table must not be copied into a chs_address initializer as they stand.
    auto lba = [&g](std::uint64_t c, std::uint8_t h, std::uint8_t s) {
        return chs_to_lba(chs_address{s, h, c}, g);
    };
    struct step_case {
        int code;
        da_sector from;
        bool ok;
        da_sector to;
    } cases[] = {
        {CHS_NEXT_CYLINDER_START, lba(3, 4, 5), true, lba(4, 0, 1)},
        {CHS_CYLINDER_START, lba(3, 4, 5), true, lba(3, 0, 1)},
        {CHS_UP_TO_CYLINDER_START, lba(3, 5, 1), true, lba(3, 5, 1)},
        {CHS_UP_TO_CYLINDER_START, lba(3, 5, 2), true, lba(4, 0, 1)},
        {CHS_DOWN_TO_CYLINDER_END, lba(3, 15, 63), true, lba(3, 15, 63)},
        {CHS_DOWN_TO_CYLINDER_END, lba(3, 2, 9), true, lba(2, 15, 63)},
        {CHS_DOWN_TO_CYLINDER_END, lba(0, 2, 9), false, 0},
        {CHS_NEXT_TRACK_START, lba(3, 15, 9), true, lba(4, 0, 1)},
        {CHS_UP_TO_TRACK_START, lba(3, 4, 1), true, lba(3, 4, 1)},
        {CHS_UP_TO_TRACK_START, lba(3, 4, 2), true, lba(3, 5, 1)},
        {CHS_CYLINDER_END, lba(3, 4, 2), true, lba(3, 15, 63)},
        {CHS_PREVIOUS_CYLINDER, lba(0, 4, 2), false, 0},
        {CHS_PREVIOUS_CYLINDER, lba(3, 4, 2), true, lba(2, 4, 2)},
        {CHS_NEXT_CYLINDER, lba(100, 4, 2), false, 0},
        {CHS_NEXT_TRACK, lba(3, 15, 2), true, lba(4, 0, 2)},
        {CHS_NEXT_SECTOR, lba(3, 4, 63), true, lba(3, 5, 1)},
        {CHS_PREVIOUS_CYLINDER_START, lba(3, 5, 1), true, lba(2, 0, 1)},
        {CHS_PREVIOUS_CYLINDER_START, lba(3, 5, 7), true, lba(3, 0, 1)},
        {CHS_PREVIOUS_CYLINDER_START, lba(0, 5, 1), false, 0},
        {12, lba(3, 5, 1), false, 0},
    };
    for (const step_case& c : cases) {
        da_sector at = c.from;
        EXPECT_EQ(chs_step(c.code, &at, g), c.ok) << "code " << c.code << " from " << c.from;
        // A refused step must leave the position untouched, so failing rows compare against the
        // start and their `to` of 0 is ignored. Refusals are steps below cylinder 0, steps past
        // cylinder 100, and the unknown code 12.
        EXPECT_EQ(at, c.ok ? c.to : c.from) << "code " << c.code << " from " << c.from;
    }
}

// Refuses every transfer, so tests can set size and geometry by hand without a device or file
// behind the disk.
struct geometry_only_disk : plain_disk {
    bool raw_op(int, da_sector, void*, da_sector, da_sector*) override { return false; }
};

TEST(Chs, EntryBytesFallBackToCylinder1023BeyondTheLimit) {
    geometry_only_disk disk;
    disk.last_sector = 16'000'000;
    set_geometry(&disk, 63, 254);
    // The byte before the three CHS bytes is preset to 0x80 to show that the call leaves it alone.
    std::uint8_t entry[4] = {0x80, 0, 0, 0};
    EXPECT_TRUE(entry_chs_from_lba(entry, 63, &disk));
    EXPECT_EQ(entry[0], 0x80);
    EXPECT_EQ(entry[1], 1);  // head 1, sector 1, cylinder 0
    EXPECT_EQ(entry[2], 1);
    // The result tells whether the bytes changed: a second call with the same LBA finds them
    // already right and returns false.
    EXPECT_FALSE(entry_chs_from_lba(entry, 63, &disk));
    // With 255 heads of 63 sectors this LBA starts cylinder 1030, more than the ten cylinder bits
    // can hold.
    EXPECT_TRUE(entry_chs_from_lba(entry, 1030ull * 255 * 63, &disk));
    const chs_address packed = unpack_chs(entry + 1, true);
    EXPECT_EQ(packed.cylinder, 1023u);
}

// --- the BIOS drive map --------------------------------------------------------

struct bios_fixture {
    // Must stay declared before the two paths: members are initialized in declaration order, and
    // both initializers call dir.file().
    wipertest::TempDir dir;
    std::string cmdline = dir.file("cmdline");
    std::string memory = dir.file("mem");

    void write_cmdline(const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // reader opens the file. Opening it also drops the earlier contents, so a test may call
        // this repeatedly.
        std::ofstream(cmdline, std::ios::binary) << text;
    }

    // A memory image with the table at 0x700; `corrupt` spoils its CRC.
    void write_memory(const std::vector<bios_drive_record>& records, bool corrupt = false,
                      const char* magic = "BIOS") {
        // The header is 9 bytes: magic at 0, record count at 4, CRC at 5 to 8. Each record then
        // takes 53 bytes: 1 of flags, 3 of geometry, 33 of parameters and 16 of extra data.
        std::vector<std::uint8_t> table(9 + 53 * records.size());
        std::memcpy(table.data(), magic, 4);
        table[4] = static_cast<std::uint8_t>(records.size());
        for (std::size_t r = 0; r < records.size(); ++r) {
            std::uint8_t* p = table.data() + 9 + 53 * r;
            p[0] = records[r].flags;
            std::memcpy(p + 1, records[r].geometry.data(), 3);
            std::memcpy(p + 4, records[r].parameters.data(), 33);
            std::memcpy(p + 37, records[r].extra.data(), 16);
        }
        // The CRC covers the whole table while its own four bytes are still zero, so it has to be
        // computed before they are filled in.
        std::uint32_t crc = static_cast<std::uint32_t>(crc32(0L, table.data(), static_cast<uInt>(table.size())));
        if (corrupt)
            crc ^= 1;
        // Stored with the lowest byte first, independent of the host's byte order.
        for (int i = 0; i < 4; ++i)
            table[5 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
        std::vector<std::uint8_t> image(0x700, 0);
        image.insert(image.end(), table.begin(), table.end());
        std::ofstream(memory, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
};

// Builds a record whose geometry bytes are highest head, sectors per track with cylinder bits 8
// and 9 on top, and the low cylinder byte. For (254, 32, 500), 500 is 0x1F4, giving 254, 0x60 and
// 0xF4. A nonzero edd_total also sets flags to 12 and stores the sector total, low byte first, at
// parameter bytes 19 to 26.
bios_drive_record record(std::uint8_t highest_head, std::uint8_t spt, unsigned highest_cylinder,
                         std::uint64_t edd_total = 0) {
    bios_drive_record r;
    r.geometry = {highest_head, static_cast<std::uint8_t>(spt | ((highest_cylinder >> 8) & 3) << 6),
                  static_cast<std::uint8_t>(highest_cylinder & 0xFF)};
    if (edd_total) {
        r.flags = 4 | 8;
        for (int i = 0; i < 8; ++i)
            r.parameters[19 + i] = static_cast<std::uint8_t>(edd_total >> (8 * i));
        r.parameters[27] = 0x00;
        r.parameters[28] = 0x02;  // 512 bytes per sector
        r.extra[0] = 0x5A;
    }
    return r;
}

// The key matches in any letter case but must begin a word and be followed by '='.
// "root=MBRCRCS=1" therefore does not count, and the value ends at the next whitespace.
TEST(BiosMap, CommandLineKey) {
    struct key_case {
        const char* line;
        const char* value;  // null: no key
    } cases[] = {
        {"BOOT_IMAGE=/vmlinuz root=/dev/sda1 MBRCRCS=0badf00d,12345678 quiet\n", "0badf00d,12345678"},
        {"quiet mbrcrcs=deadbeef", "deadbeef"},
        {"MBRCRCS quiet", nullptr},
        {"root=MBRCRCS=1 ro", nullptr},
        {"\tMbrCrcs=00000000\t", "00000000"},
        {"", nullptr},
    };
    for (const key_case& c : cases) {
        auto value = find_mbrcrcs_value(c.line);
        if (c.value) {
            // ASSERT leaves the test on failure, so the dereference below never touches an empty
            // result.
            ASSERT_TRUE(value) << c.line;
            EXPECT_EQ(*value, c.value) << c.line;
        } else {
            EXPECT_FALSE(value) << c.line;
        }
    }
}

TEST(BiosMap, TableIsReadAndChecked) {
    bios_fixture f;
    f.write_cmdline("quiet MBRCRCS=0000abcd,DEADBEEF\n");
    f.write_memory({record(254, 63, 1023, 5000000), record(15, 63, 100), record(15, 63, 100)});
    auto map = read_bios_drive_map(f.cmdline, f.memory);
    ASSERT_TRUE(map);
    ASSERT_EQ(map->records.size(), 3u);
    // Two CRCs are listed for three records; the list is padded with 0 to match the record count.
    EXPECT_EQ(map->crcs, (std::vector<std::uint32_t>{0xabcd, 0xdeadbeef, 0}));
    EXPECT_EQ(map->records[0].flags, 12);
    EXPECT_EQ(map->records[0].extra[0], 0x5A);

    // From here each case spoils one thing and rewrites the rest validly, so a rejection can be
    // pinned on that one fault. The truncated image keeps the 9 header bytes and 21 of the 53
    // record bytes.
    f.write_memory({record(15, 63, 100)}, true);
    EXPECT_FALSE(read_bios_drive_map(f.cmdline, f.memory)) << "CRC mismatch";
    f.write_memory({record(15, 63, 100)}, false, "SOIB");
    EXPECT_FALSE(read_bios_drive_map(f.cmdline, f.memory)) << "wrong magic";
    f.write_memory({record(15, 63, 100)});
    ::truncate(f.memory.c_str(), 0x700 + 30);
    EXPECT_FALSE(read_bios_drive_map(f.cmdline, f.memory)) << "short table";

    // The memory image is made valid again, so the refusals below come from the command line
    // alone.
    f.write_memory({record(15, 63, 100)});
    f.write_cmdline("quiet root=/dev/sda1\n");
    EXPECT_FALSE(read_bios_drive_map(f.cmdline, f.memory)) << "no key";
    EXPECT_FALSE(read_bios_drive_map(f.dir.file("missing"), f.memory));
}

// A table may list up to 255 drives, but hard-disk numbers end at 0xFF: the
// 129th record would give 0x80 + 128, a floppy's number 0x00.
TEST(BiosMap, RecordsPastTheLastHardDiskNumberAreNotUsed) {
    // Index 127 gives 0x80 + 127 = 0xFF, the last usable number; 128 is the first that would wrap,
    // and 254 is the last index a one-byte count allows.
    for (std::size_t index : {std::size_t{127}, std::size_t{128}, std::size_t{254}}) {
        geometry_only_disk disk;
        disk.last_sector = 999'999;
        set_geometry(&disk, 63, 15);
        apply_bios_record(&disk, record(254, 32, 500), index);
        if (index == 127) {
            EXPECT_TRUE(disk.has_bios_number);
            EXPECT_EQ(disk.bios_number, 0xFF);
            EXPECT_EQ(disk.sectors_per_track, 32);
        } else {
            EXPECT_FALSE(disk.has_bios_number) << index;
            EXPECT_EQ(disk.sectors_per_track, 63) << "the disk keeps its own geometry";
            EXPECT_EQ(disk.highest_head, 15);
        }
        // Holds in both branches: applying a record changes geometry, not the disk's size.
        EXPECT_EQ(disk.last_sector, 999'999u);
    }
}

// Uses the same zlib CRC-32 and start value as the table checksum, here over the contents of
// sector 0.
std::uint32_t sector_crc(const std::vector<std::uint8_t>& sector) {
    return static_cast<std::uint32_t>(crc32(0L, sector.data(), static_cast<uInt>(sector.size())));
}

// Fills sector 0 and then writes one byte at the end of 4 MiB, so the file has 8192 sectors of 512
// bytes. The gap reads as zeros, so images differ in their first sector alone.
std::string make_image(const wipertest::TempDir& dir, const std::string& name, std::uint8_t fill) {
    const std::string path = dir.file(name);
    std::vector<std::uint8_t> sector(512, fill);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(sector.data()), 512);
    out.seekp(4 * 1024 * 1024 - 1);
    out.put(0);
    return path;
}

std::string crc_hex(std::uint32_t crc) {
    // Eight zero-padded hex digits plus the terminating null.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", crc);
    return text;
}

class BiosDiscoveryTest : public ::testing::Test {
protected:
    // The computer, the cached drive map and the discovery settings outlive a test, so they are
    // dropped here and replaced by settings that point at nothing. This runs before the fixture's
    // files go away with `f`.
    void TearDown() override {
        delete local_computer_get();
        da_forget_bios_drive_map();
        discovery_config none;
        none.allow_list = std::vector<std::string>{};
        none.devfs_roots.clear();
        none.sys_root = none.cmdline_path = none.memory_path = "/nonexistent";
        da_set_discovery_config(none);
    }

    // Runs discovery limited to the given images and returns the disks in the order of the
    // computer's list. The pointers are for use inside the test body, before TearDown deletes the
    // computer.
    std::vector<stddisk*> discover(const std::vector<std::string>& images) {
        discovery_config config;
        config.allow_list = images;
        config.cmdline_path = f.cmdline;
        config.memory_path = f.memory;
        da_set_discovery_config(config);
        // The map is cached, so it must be forgotten after the new paths are set and before the
        // computer is created; otherwise an earlier result could be used.
        da_forget_bios_drive_map();
        local_computer* computer = local_computer_get_or_create(0);
        std::vector<stddisk*> disks;
        for (stddisk* d = computer->disks.first; d; d = d->next)
            disks.push_back(d);
        return disks;
    }

    bios_fixture f;
};

TEST_F(BiosDiscoveryTest, DisksTakeBiosNumbersAndGeometryByTheirSectorZero) {
    const std::string a = make_image(f.dir, "a.img", 0xAA);
    const std::string b = make_image(f.dir, "b.img", 0xBB);
    const std::string c = make_image(f.dir, "c.img", 0xCC);
    const std::uint32_t crc_a = sector_crc(std::vector<std::uint8_t>(512, 0xAA));
    const std::uint32_t crc_b = sector_crc(std::vector<std::uint8_t>(512, 0xBB));
    // BIOS order: b first, then a; c is not a BIOS drive.
    f.write_cmdline("ro MBRCRCS=" + crc_hex(crc_b) + "," + crc_hex(crc_a) + " quiet\n");
    f.write_memory({record(254, 63, 1023, 20'000'000), record(15, 0, 100)});

    // Given in an order unlike the BIOS one: b has to move to the front, with a and c following.
    auto disks = discover({a, c, b});
    ASSERT_EQ(disks.size(), 3u);
    EXPECT_EQ(disks[0]->device_path, b);
    EXPECT_EQ(disks[1]->device_path, a);
    EXPECT_EQ(disks[2]->device_path, c);

    auto* first = static_cast<plain_disk*>(disks[0]);
    EXPECT_TRUE(first->has_bios_number);
    EXPECT_EQ(first->bios_number, 0x80);
    EXPECT_EQ(first->highest_head, 254);
    EXPECT_EQ(first->sectors_per_track, 63);
    // 4 MiB / 512 is 8192 sectors. The size from the file, the end of the CHS range and the BIOS
    // total are kept as three separate values, and the record's 20,000,000 does not replace the
    // first.
    EXPECT_EQ(first->last_sector, 8191u);  // the file's size still holds
    EXPECT_EQ(first->chs_last_sector(), 1024ull * 255 * 63 - 1);
    EXPECT_EQ(first->bios_last_sector, 20'000'000u - 1);
    EXPECT_EQ(first->edd_used(), 1);
    ASSERT_NE(first->bios_parameters(), nullptr);
    ASSERT_NE(first->bios_extra(), nullptr);
    EXPECT_EQ(first->bios_extra()[0], 0x5A);

    // A record without sectors per track is not used: the disk keeps its
    // own geometry and gets no BIOS number.
    auto* second = static_cast<plain_disk*>(disks[1]);
    EXPECT_FALSE(second->has_bios_number);
    EXPECT_EQ(second->edd_used(), 0);
    EXPECT_EQ(second->sectors_per_track, 63);
    EXPECT_EQ(second->highest_head, 15);
    EXPECT_FALSE(static_cast<plain_disk*>(disks[2])->has_bios_number);
}

// Equal CRCs cannot tell the disks apart, so each slot is used once: b, discovered first, gets
// 0x80 and a gets 0x81 with the second record's 32 sectors per track.
TEST_F(BiosDiscoveryTest, IdenticalSectorZeroTakesSlotsInDiscoveryOrder) {
    const std::string a = make_image(f.dir, "a.img", 0x11);
    const std::string b = make_image(f.dir, "b.img", 0x11);
    const std::string crc = crc_hex(sector_crc(std::vector<std::uint8_t>(512, 0x11)));
    f.write_cmdline("MBRCRCS=" + crc + "," + crc);
    f.write_memory({record(15, 63, 100), record(31, 32, 100)});
    auto disks = discover({b, a});
    ASSERT_EQ(disks.size(), 2u);
    EXPECT_EQ(disks[0]->device_path, b);
    EXPECT_EQ(disks[0]->bios_number, 0x80);
    EXPECT_EQ(disks[1]->bios_number, 0x81);
    EXPECT_EQ(disks[1]->sectors_per_track, 32);
}

// The memory image holds a valid table, so it is the missing key alone that leaves the disk
// without a number and the map null.
TEST_F(BiosDiscoveryTest, WithoutTheKeyThereIsNoMap) {
    const std::string a = make_image(f.dir, "a.img", 0x22);
    f.write_cmdline("quiet splash");
    f.write_memory({record(15, 63, 100)});
    auto disks = discover({a});
    ASSERT_EQ(disks.size(), 1u);
    EXPECT_FALSE(disks[0]->has_bios_number);
    EXPECT_EQ(da_bios_drive_map(da_discovery_config()), nullptr);
}

}  // namespace

}  // namespace chs_bios_test
