// Allocation on FAT12, FAT16 and FAT32 images made by mkfs.fat: clusters
// handed out and freed again, the copies of the table, a full volume, the
// information sector, chain walks on damaged tables, and volumes that must
// not be changed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "fat_images.h"
#include "filesys/block_cache.h"
#include "filesys/driver_factory.h"
#include "filesys/fat/fat_driver.h"
#include "image_file.h"
#include "temp_dir.h"
#include "test_device.h"

namespace fat_allocation_test {

namespace {

using filesystest::read_file;
using filesystest::TestDevice;

// Gives the caller the driver as a FATDriver, or null if the image was not taken for FAT.
// Ownership is released only after the cast has succeeded, so a driver of another kind is still
// destroyed here. The device has to outlive the result.
std::unique_ptr<FATDriver> open_fat(TestDevice& device)
{
    auto driver = create_fs_driver(device, 0, device.sector_count());
    auto* fat = dynamic_cast<FATDriver*>(driver.get());
    if (fat == nullptr)
        return nullptr;
    driver.release();
    return std::unique_ptr<FATDriver>(fat);
}

// A range beyond the end of the file gives an empty vector, so a comparison with expected bytes
// fails instead of reading past the data.
std::vector<std::uint8_t> bytes_at(const std::string& path, std::uint64_t offset, std::size_t count)
{
    const auto all = read_file(path);
    if (offset + count > all.size())
        return {};
    return {all.begin() + static_cast<std::ptrdiff_t>(offset), all.begin() + static_cast<std::ptrdiff_t>(offset + count)};
}

void patch(const std::string& path, std::uint64_t offset, const std::vector<std::uint8_t>& bytes)
{
    // The mode r+b changes the existing file in place, where a mode with w would empty it first.
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(::fseeko(f, static_cast<off_t>(offset), SEEK_SET), 0);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

// Builds the bytes by shifting, so the order is low byte first on any host: 0x0FFFFFFF becomes FF
// FF FF 0F.
std::vector<std::uint8_t> le32(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

// A chain of `length` clusters, as a file would grow.
std::uint32_t allocate_chain(FATDriver& fat, int length)
{
    // AllocateCluster leaves each new cluster marked as the end of a chain, so only the former
    // last one needs a new entry. A chain has at least one cluster, even for a length of 0.
    const std::uint32_t first = fat.AllocateCluster();
    std::uint32_t last = first;
    for (int i = 1; i < length; ++i) {
        const std::uint32_t next = fat.AllocateCluster();
        fat.handler().SetEntry(last, next);
        last = next;
    }
    return first;
}

// Next() gives one run of consecutive clusters at a time, and run_end() is one past the last. The
// runs 250 to 256 and 256 to 261 therefore add up to 6 + 5 = 11. On a looping chain the walk
// throws fe_corrupt, which passes through to the caller.
std::uint64_t chain_length(FATDriver& fat, std::uint32_t first)
{
    FATDriver::ChainWalk walk(fat, first);
    std::uint64_t length = 0;
    while (walk.Next())
        length += walk.run_end() - walk.run_start();
    return length;
}

class FatAllocation : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!filesystest::have_mkfs_fat())
            GTEST_SKIP() << "mkfs.fat is missing";
        image = dir.file("fat.img");
    }
    // Makes the image anew under the same name, so a test can call it once for each case. The
    // helper answers with a text on failure and an empty one on success.
    void make(std::uint64_t bytes, const std::string& options)
    {
        const std::string failure = filesystest::make_fat_image(image, bytes, options);
        ASSERT_EQ(failure, "");
    }

    wipertest::TempDir dir;
    std::string image;
};

struct LayoutCase {
    const char* options;
    std::uint64_t bytes;
    unsigned bits;
};

TEST_F(FatAllocation, ClustersAllocatedAndFreedAgainLeaveTheImageByteIdentical)
{
    // The number of clusters decides the width of the table entries. 2 MiB in 512-byte clusters
    // stays below 4085 for FAT12, 64 MiB in 2048-byte clusters lies in the FAT16 range, and 64 MiB
    // in 512-byte clusters passes the 65525 that FAT32 needs.
    const LayoutCase cases[] = {
        {"-F 12 -s 1 -f 2", 2u << 20, 12},
        {"-F 16 -s 4 -f 2", 64u << 20, 16},
        {"-F 32 -s 1 -f 2", 64u << 20, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        make(c.bytes, c.options);
        const auto before = read_file(image);
        TestDevice device(image);
        auto fat = open_fat(device);
        ASSERT_NE(fat, nullptr);
        ASSERT_EQ(fat->fat_bits(), c.bits);
        ASSERT_TRUE(fat->mirrored());
        const std::uint32_t free = fat->FreeCount(false);

        // 300 entries take 450, 600 or 1200 bytes of the table, so with 16 and 32 bits the chain
        // is spread over more than one table sector.
        const std::uint32_t first = allocate_chain(*fat, 300);
        EXPECT_EQ(fat->FreeCount(false), free - 300);
        EXPECT_EQ(chain_length(*fat, first), 300u);
        // The copies are read from the image file and not through the driver, so the changed
        // blocks have to be written first.
        fat->Flush();
        const std::uint64_t table = std::uint64_t{fat->reserved_sectors()} * 512;
        const std::size_t table_bytes = fat->sectors_per_fat() * 512;
        const auto copy0 = bytes_at(image, table, table_bytes);
        EXPECT_EQ(copy0, bytes_at(image, table + table_bytes, table_bytes));
        // Equal copies alone would prove little if nothing had been written, so the table must
        // also differ from the one before.
        EXPECT_NE(copy0, std::vector<std::uint8_t>(before.begin() + static_cast<std::ptrdiff_t>(table),
                                                   before.begin() + static_cast<std::ptrdiff_t>(table + table_bytes)));
        if (c.bits == 32) {
            // The end-of-chain mark is written whole, top four bits clear.
            std::uint32_t last = first + 299;
            // On an empty volume the clusters are handed out in order, so the 300th one is first +
            // 299.
            EXPECT_EQ(bytes_at(image, table + last * 4, 4), le32(0x0FFFFFFF));
        }

        fat->FreeChain(first);
        EXPECT_EQ(fat->FreeCount(false), free);
        // Destroying the driver writes what is still pending, so the comparison comes after it.
        // The whole image is compared, which on FAT32 includes the information sector.
        fat.reset();
        EXPECT_TRUE(read_file(image) == before);
    }
}

TEST_F(FatAllocation, Fat32WithBit7SetChangesOnlyTheActiveCopy)
{
    make(64u << 20, "-F 32 -s 1 -f 2");
    // Offset 40 of a FAT32 boot sector holds the flags for the tables. They are changed before the
    // device is opened, so the driver finds them when it reads the volume.
    patch(image, 40, {0x80, 0x00});  // not mirrored; table 0 active
    TestDevice device(image);
    auto fat = open_fat(device);
    ASSERT_NE(fat, nullptr);
    EXPECT_FALSE(fat->mirrored());
    const std::uint64_t table = std::uint64_t{fat->reserved_sectors()} * 512;
    const std::size_t table_bytes = fat->sectors_per_fat() * 512;
    const auto copy0 = bytes_at(image, table, table_bytes);
    const auto copy1 = bytes_at(image, table + table_bytes, table_bytes);
    allocate_chain(*fat, 10);
    fat->Flush();
    EXPECT_NE(bytes_at(image, table, table_bytes), copy0);
    // The second copy must keep its old bytes, though it now differs from the active one.
    EXPECT_EQ(bytes_at(image, table + table_bytes, table_bytes), copy1);
}

TEST_F(FatAllocation, AfterTheLastFreeClusterAllocationGivesDiskFullAndChangesNothing)
{
    make(200u << 10, "-F 12 -s 1 -f 1");
    TestDevice device(image);
    auto fat = open_fat(device);
    ASSERT_NE(fat, nullptr);
    const std::uint32_t free = fat->FreeCount(false);
    ASSERT_GT(free, 100u);
    // The clusters are taken singly and not linked, since only their number matters for filling
    // the volume.
    for (std::uint32_t i = 0; i < free; ++i)
        fat->AllocateCluster();
    EXPECT_EQ(fat->FreeCount(false), 0u);
    fat->Flush();
    // Taken after the flush, so it holds all the successful allocations. The refused one and the
    // end of the driver must add nothing to it.
    const auto full = read_file(image);
    try {
        fat->AllocateCluster();
        FAIL() << "the volume is full";
    } catch (file_error e) {
        EXPECT_EQ(e, fe_disk_full);
    }
    fat.reset();
    EXPECT_TRUE(read_file(image) == full);
}

// Clusters freed since the last flush may still belong to a file on the
// device: they are handed out only when no other cluster is free, and
// first again once a flush has written their release.
TEST_F(FatAllocation, ClustersFreedSinceTheFlushAreHandedOutLast)
{
    for (const bool flushed : {false, true}) {
        SCOPED_TRACE(flushed ? "flushed" : "not flushed");
        make(200u << 10, "-F 12 -s 1 -f 1");
        TestDevice device(image);
        // The driver made here is a temporary and ends with this statement, which puts the chain
        // of clusters 2 to 11 on the image. The release below then concerns clusters that the
        // device really shows as used.
        ASSERT_EQ(allocate_chain(*open_fat(device), 10), 2u);
        // A new driver looks for free clusters from the volume's start.
        auto fat = open_fat(device);
        fat->FreeChain(2);
        if (flushed) {
            fat->Flush();
            // Once the release is on the device, cluster 2 is ordinary free space and, being the
            // lowest, comes first.
            EXPECT_EQ(fat->AllocateCluster(), 2u);
            continue;
        }
        // This count includes the ten clusters just freed. The first free - 10 allocations must
        // therefore give 12 or higher, and the last ten give 2 to 11.
        const std::uint32_t free = fat->FreeCount(false);
        std::vector<std::uint32_t> got;
        for (std::uint32_t i = 0; i < free; ++i)
            got.push_back(fat->AllocateCluster());
        // Written as a sum because free is unsigned, and free - 10 would wrap if fewer than ten
        // were free.
        for (std::uint32_t i = 0; i + 10 < free; ++i)
            ASSERT_GE(got[i], 12u) << i;
        EXPECT_EQ(std::vector<std::uint32_t>(got.end() - 10, got.end()),
                  (std::vector<std::uint32_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
        EXPECT_THROW(fat->AllocateCluster(), file_error);
    }
}

TEST_F(FatAllocation, InformationSectorCountNotBelowTheClustersIsCountedAgain)
{
    make(64u << 20, "-F 32 -s 1 -f 2");
    std::uint32_t counted = 0;
    {
        TestDevice device(image);
        auto fat = open_fat(device);
        ASSERT_NE(fat, nullptr);
        ASSERT_EQ(fat->info_sector(), 1u);
        counted = fat->clusters() - 1;  // the root directory's cluster
        EXPECT_EQ(fat->FreeCount(true), counted);
        // The information sector is sector 1, and its free count is at byte 488, so the patch goes
        // to byte 1000. With one cluster always used by the root directory, a count equal to all
        // clusters cannot be right.
        patch(image, 512 + 488, le32(fat->clusters()));
    }
    {
        TestDevice device(image);
        auto fat = open_fat(device);
        // A new driver has to reject the stored number and count the table itself, even though the
        // count is strict.
        EXPECT_EQ(fat->FreeCount(true), counted);
    }
    // The count found is stored again.
    EXPECT_EQ(bytes_at(image, 512 + 488, 4), le32(counted));

    patch(image, 512, le32(0));  // lead signature gone
    TestDevice device(image);
    auto fat = open_fat(device);
    try {
        // With the signature gone, a strict count throws instead of falling back to the table. The
        // driver then gives up the information sector, which shows as info_sector() being 0, and a
        // count that is not strict still succeeds from the table.
        fat->FreeCount(true);
        FAIL() << "a strict count refuses the information sector";
    } catch (file_error e) {
        EXPECT_EQ(e, fe_corrupt);
    }
    EXPECT_EQ(fat->info_sector(), 0u);
    EXPECT_EQ(fat->FreeCount(false), counted);
}

TEST_F(FatAllocation, ChainWalksEndOnLoopsAndRunsStopAtTableSectors)
{
    make(64u << 20, "-F 16 -s 4 -f 2");
    TestDevice device(image);
    auto fat = open_fat(device);
    ASSERT_NE(fat, nullptr);
    auto& table = fat->handler();
    // 250 .. 260 forward one by one: two runs, split at the table sector of 256 entries.
    for (std::uint32_t c = 250; c < 260; ++c)
        table.SetEntry(c, c + 1);
    table.SetEntry(260, 0xFFF7);  // a bad-cluster mark ends a chain too
    FATDriver::ChainWalk walk(*fat, 250);
    ASSERT_TRUE(walk.Next());
    EXPECT_EQ(walk.run_start(), 250u);
    // FAT16 entries take 2 bytes, so a 512-byte table sector holds 256. The first run is clusters
    // 250 to 255 and stops there, although 256 is the next number and the chain goes on.
    EXPECT_EQ(walk.run_end(), 256u);
    ASSERT_TRUE(walk.Next());
    EXPECT_EQ(walk.run_start(), 256u);
    EXPECT_EQ(walk.run_end(), 261u);
    EXPECT_FALSE(walk.Next());

    table.SetEntry(300, 301);
    table.SetEntry(301, 300);  // a loop
    try {
        chain_length(*fat, 300);
        FAIL() << "a looping chain must end";
    } catch (file_error e) {
        EXPECT_EQ(e, fe_corrupt);
    }
    // Freeing breaks the loop as it goes.
    const std::uint32_t free = fat->FreeCount(false);
    // Once the entry of 300 is cleared, the way back from 301 leads to a free entry and the work
    // ends. Each of the two clusters is counted once, which gives free + 2.
    fat->FreeChain(300);
    EXPECT_EQ(fat->FreeCount(false), free + 2);
    EXPECT_EQ(table.GetEntry(300), 0u);
    EXPECT_EQ(table.GetEntry(301), 0u);
}

TEST_F(FatAllocation, DeviceRefusingWritesFailsTheFirstChangeWithReadOnly)
{
    make(64u << 20, "-F 16 -s 4 -f 2");
    const auto before = read_file(image);
    {
        TestDevice device(image);
        // Set before the driver is opened: opening and counting only read, so the refusal first
        // shows when a cluster is asked for.
        device.refuse_writes = true;
        auto fat = open_fat(device);
        ASSERT_NE(fat, nullptr);
        const std::uint32_t free = fat->FreeCount(false);
        try {
            fat->AllocateCluster();
            FAIL() << "the probe should fail";
        } catch (file_error e) {
            EXPECT_EQ(e, fe_read_only);
        }
        // The failed allocation must not have taken a cluster from the count.
        EXPECT_EQ(fat->FreeCount(false), free);  // reads go on
    }
    EXPECT_TRUE(read_file(image) == before);
}

TEST_F(FatAllocation, ReadOnlyLoopDeviceFailsTheFirstChangeWithReadOnly)
{
    if (!wipertest::is_root() || !wipertest::have_program("losetup"))
        GTEST_SKIP() << "read-only loop devices need root and losetup";
    make(64u << 20, "-F 32 -s 1 -f 2");
    const auto before = read_file(image);
    std::string loop;
    // The option -r makes the loop device read-only, -f picks a free one, and --show prints its
    // name, which is captured here.
    if (wipertest::run_captured("losetup -r -f --show " + wipertest::shell_quote(image), &loop) != 0)
        GTEST_SKIP() << "no loop device: " << loop;
    // The printed name ends with a line break, which would spoil it both as a path and in the
    // losetup command below.
    while (!loop.empty() && (loop.back() == '\n' || loop.back() == ' '))
        loop.pop_back();
    {
        TestDevice device(loop);
        ASSERT_TRUE(device.ok());
        auto fat = open_fat(device);
        ASSERT_NE(fat, nullptr);
        // This proves that the call throws. The second call checks which error it is and that a
        // repeated attempt is refused too.
        EXPECT_THROW(fat->AllocateCluster(), file_error);
        try {
            fat->AllocateCluster();
        } catch (file_error e) {
            EXPECT_EQ(e, fe_read_only);
        }
        // All clusters but the one of the root directory are still free.
        EXPECT_EQ(fat->FreeCount(false), fat->clusters() - 1);
    }
    // Comes after the block, so the driver and the device are closed before the loop device is
    // detached.
    wipertest::run_command("losetup -d " + loop);
    EXPECT_TRUE(read_file(image) == before);
}

}  // namespace

}  // namespace fat_allocation_test
