// Recognition of FAT boot sectors: one table of crafted boot sectors over
// the edges of the cluster counts, the totals, the table size and the
// fields the driver checks.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <cstdio>
#include <memory>
#include <vector>

#include "filesys/driver_factory.h"
#include "filesys/fat/fat_driver.h"
#include "image_file.h"
#include "temp_dir.h"
#include "test_device.h"

namespace fat_recognition_test {

namespace {

using filesystest::TestDevice;

using BootSector = std::array<std::uint8_t, 512>;

// Stores the low 16 bits of v, low byte first as FAT keeps its fields. Higher bits are dropped,
// which put32 relies on for its lower half.
void put16(BootSector& b, std::size_t at, std::uint32_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(BootSector& b, std::size_t at, std::uint32_t v)
{
    put16(b, at, v);
    put16(b, at + 2, v >> 16);
}

// FAT12/16 layout: 1 reserved sector, 2 FATs, 512 root entries (32 sectors),
// one sector per cluster; data starts at 33 + 2 * spf.
BootSector fat16_boot(std::uint32_t spf, std::uint32_t clusters)
{
    // FAT12 and FAT16 share this layout, and the cluster count decides between them. With 12
    // sectors per table and 4085 clusters the total is 33 + 24 + 4085 = 4142.
    BootSector b{};
    b[0] = 0xEB;
    b[13] = 1;
    put16(b, 14, 1);
    b[16] = 2;
    put16(b, 17, 512);
    const std::uint32_t total = 33 + 2 * spf + clusters;
    // A total that needs more than 16 bits goes to the 32-bit field and leaves the other at 0,
    // which is how a reader knows where to look. 256 sectors per table and 65525 clusters make
    // 66070, so that case takes the second branch.
    if (total < 0x10000)
        put16(b, 19, total);
    else
        put32(b, 32, total);
    put16(b, 22, spf);
    put16(b, 510, 0xAA55);
    return b;
}

// FAT32 layout: 32 reserved sectors, 2 FATs, one sector per cluster.
BootSector fat32_boot(std::uint32_t spf, std::uint32_t clusters)
{
    BootSector b{};
    b[0] = 0xEB;
    b[13] = 1;
    put16(b, 14, 32);
    b[16] = 2;
    // The 16-bit total at 19 and the 16-bit table size at 22 stay 0, so that the 32-bit fields
    // count.
    put32(b, 32, 32 + 2 * spf + clusters);
    put32(b, 36, spf);
    // Cluster numbers start at 2, so the root folder takes the first data cluster.
    put32(b, 44, 2);
    put16(b, 48, 1);
    put16(b, 510, 0xAA55);
    return b;
}

// One row of the table. For a refused boot sector the cluster count and the read-only flag are not
// compared.
struct RecognitionCase {
    const char* name;
    std::function<BootSector()> boot;
    std::uint64_t volume_size;  // 0: the total of the boot sector
    unsigned bits;              // 0: refused
    std::uint32_t clusters;
    bool read_only;
};

std::uint64_t boot_total(const BootSector& b)
{
    const std::uint32_t t16 = b[19] | b[20] << 8;
    // The top byte is widened before its shift, because as an int a value of 0x80 or more would
    // run into the sign bit.
    return t16 != 0 ? t16 : std::uint32_t(b[32] | b[33] << 8 | b[34] << 16) | std::uint32_t(b[35]) << 24;
}

// A table covers its entries less the two reserved ones. 16 sectors of FAT16 hold 16 * 256 = 4096
// entries, so 5000 claimed clusters come down to 4094. 15 sectors cover only 3838, a FAT12 count,
// and the volume is refused. 100 sectors of FAT32 hold 12800 entries and give 12798. The volume of
// 4150 sectors is one short of the total 33 + 32 + 4086 = 4151.
const RecognitionCase kCases[] = {
    {"4085 clusters: FAT12, kept read-only", [] { return fat16_boot(12, 4085); }, 0, 12, 4085, true},
    {"4086 clusters: FAT16", [] { return fat16_boot(16, 4086); }, 0, 16, 4086, false},
    {"65525 clusters: FAT16, kept read-only", [] { return fat16_boot(256, 65525); }, 0, 16, 65525, true},
    {"65526 clusters refused on the FAT16 layout", [] { return fat16_boot(256, 65526); }, 0, 0, 0, false},
    {"16-bit total 0 takes the 32-bit one",
     [] {
         auto b = fat16_boot(16, 4086);
         // The total, 4151, must be copied before the next line clears the field it comes from.
         put32(b, 32, b[19] | b[20] << 8);
         put16(b, 19, 0);
         return b;
     },
     0, 16, 4086, false},
    {"FAT32 with a 32-bit total of 0 takes the 16-bit one",
     [] {
         auto b = fat32_boot(313, 39342);
         // 32 + 626 + 39342 is 40000, which still fits 16 bits.
         put16(b, 19, 32 + 626 + 39342);
         put32(b, 32, 0);
         return b;
     },
     0, 32, 39342, false},
    {"short FAT16 table lowers the count", [] { return fat16_boot(16, 5000); }, 0, 16, 4094, false},
    {"short table that would make FAT16 a FAT12 is refused", [] { return fat16_boot(15, 5000); }, 0, 0, 0, false},
    {"short FAT32 table lowers the count", [] { return fat32_boot(100, 20000); }, 0, 32, 12798, false},
    {"FAT16 total above the volume size", [] { return fat16_boot(16, 4086); }, 4150, 0, 0, false},
    {"FAT32 cluster area beyond the volume", [] { return fat32_boot(313, 39342); }, 30000, 0, 0, false},
    {"NTFS boot sector",
     [] {
         // Both totals are 0 here, so the row names a volume size of its own.
         BootSector b{};
         const char head[] = "\xEB\x52\x90NTFS    ";
         std::copy(head, head + 11, b.begin());
         put16(b, 11, 512);
         b[13] = 8;
         put16(b, 510, 0xAA55);
         return b;
     },
     100000, 0, 0, false},
    {"no boot signature",
     [] {
         auto b = fat16_boot(16, 4086);
         put16(b, 510, 0);
         return b;
     },
     0, 0, 0, false},
    {"no jump",
     [] {
         auto b = fat16_boot(16, 4086);
         b[0] = 0x00;
         return b;
     },
     0, 0, 0, false},
    {"3 sectors per cluster",
     [] {
         auto b = fat16_boot(16, 4086);
         // Sectors per cluster must be a power of two.
         b[13] = 3;
         return b;
     },
     0, 0, 0, false},
    {"root entries not whole sectors",
     [] {
         auto b = fat16_boot(16, 4086);
         // 500 entries of 32 bytes are 16000 bytes, or 31.25 sectors.
         put16(b, 17, 500);
         return b;
     },
     0, 0, 0, false},
    {"FAT32 version 1",
     [] {
         auto b = fat32_boot(313, 39342);
         put16(b, 42, 1);
         return b;
     },
     0, 0, 0, false},
    {"FAT32 root cluster outside",
     [] {
         auto b = fat32_boot(313, 39342);
         // 39342 clusters are numbered 2 to 39343, so this is the first number past the end.
         put32(b, 44, 39344);
         return b;
     },
     0, 0, 0, false},
    {"FAT32 active table beyond the tables",
     [] {
         auto b = fat32_boot(313, 39342);
         // The two tables are numbered 0 and 1.
         put16(b, 40, 2);
         return b;
     },
     0, 0, 0, false},
};

TEST(FatRecognition, CraftedBootSectors)
{
    wipertest::TempDir dir;
    filesystest::write_numbered_image(dir.file("any.img"), 4);
    TestDevice device(dir.file("any.img"));
    ASSERT_TRUE(device.ok());
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const BootSector boot = c.boot();
        const std::uint64_t size = c.volume_size != 0 ? c.volume_size : boot_total(boot);
        // The crafted sector is handed over directly and never written to the image, so one small
        // device serves all the rows.
        auto driver = create_fs_driver(device, 0, size, boot.data());
        if (c.bits == 0) {
            EXPECT_EQ(driver, nullptr);
            continue;
        }
        auto* fat = dynamic_cast<FATDriver*>(driver.get());
        ASSERT_NE(fat, nullptr);
        EXPECT_EQ(fat->fat_bits(), c.bits);
        EXPECT_EQ(fat->clusters(), c.clusters);
        EXPECT_EQ(fat->read_only(), c.read_only);
    }
}

TEST(FatRecognition, Fat32FieldsAndTheirLimits)
{
    wipertest::TempDir dir;
    filesystest::write_numbered_image(dir.file("any.img"), 4);
    TestDevice device(dir.file("any.img"));
    auto boot = fat32_boot(313, 39342);
    // The low bits pick table 1, which starts one table length after the 32 reserved sectors, at
    // 345. Data still starts after both tables, at 658.
    put16(boot, 40, 0x81);  // not mirrored, the second table active
    put16(boot, 48, 40);    // not a reserved sector: no information sector
    auto driver = create_fat_driver(device, 0, boot_total(boot), boot.data());
    auto* fat = dynamic_cast<FATDriver*>(driver.get());
    ASSERT_NE(fat, nullptr);
    EXPECT_FALSE(fat->mirrored());
    EXPECT_EQ(fat->active_fat_sector(), 32u + 313u);
    EXPECT_EQ(fat->info_sector(), 0u);
    EXPECT_EQ(fat->first_data_sector(), 32u + 626u);
}

// The table is all zeros, so all 4085 clusters count as free and only the read-only rule can stop
// the allocation.
TEST(FatRecognition, VolumeOf4085ClustersRefusesItsFirstChange)
{
    wipertest::TempDir dir;
    const std::string image = dir.file("edge.img");
    const auto boot = fat16_boot(12, 4085);
    {
        std::vector<std::uint8_t> bytes(boot_total(boot) * 512, 0);
        std::copy(boot.begin(), boot.end(), bytes.begin());
        std::FILE* f = std::fopen(image.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }
    const auto before = filesystest::read_file(image);
    {
        TestDevice device(image);
        // No boot sector is passed this time, so it has to come from the image.
        auto driver = create_fs_driver(device, 0, device.sector_count());
        auto* fat = dynamic_cast<FATDriver*>(driver.get());
        ASSERT_NE(fat, nullptr);
        EXPECT_EQ(fat->FreeCount(false), 4085u);
        try {
            fat->AllocateCluster();
            FAIL() << "the volume is kept read-only";
        } catch (file_error e) {
            EXPECT_EQ(e, fe_read_only);
        }
        // The driver and the device go at the end of this block, so the comparison below would
        // also show a write made while they close.
        EXPECT_EQ(device.writes.load(), 0u);
    }
    EXPECT_TRUE(filesystest::read_file(image) == before);
}

TEST(FatRecognition, SectorsSmallerThan512AreRefused)
{
    wipertest::TempDir dir;
    filesystest::write_numbered_image(dir.file("small.img"), 64, 256);
    TestDevice device(dir.file("small.img"), 256);
    ASSERT_EQ(device.sector_size, 256u);
    const auto boot = fat16_boot(16, 4086);
    // The total is doubled because the volume size counts the device's sectors of 256 bytes; 4151
    // becomes 8302. The size then gives no reason to refuse.
    EXPECT_EQ(create_fs_driver(device, 0, boot_total(boot) * 2, boot.data()), nullptr);
}

TEST(FatRecognition, RefusedBootSectorReadGivesNone)
{
    wipertest::TempDir dir;
    filesystest::write_numbered_image(dir.file("bad.img"), 16);
    TestDevice device(dir.file("bad.img"));
    // Sector 3 is the first of the volume opened below, so the read of the boot sector is the one
    // that fails.
    device.bad_reads.insert(3);
    EXPECT_EQ(create_fs_driver(device, 3, 10), nullptr);
}

}  // namespace

}  // namespace fat_recognition_test
