// The block cache on the test device: sharing, refused reads and writes,
// the eviction walk within the 4 MiB budget, releases over the budget,
// forgetting and re-keying blocks, and the write probe.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "filesys/block_cache.h"
#include "image_file.h"
#include "plain_driver.h"
#include "temp_dir.h"
#include "test_device.h"

namespace block_cache_test {

namespace {

using filesystest::numbered_sector;
using filesystest::PlainDriver;
using filesystest::read_sector;
using filesystest::TestDevice;

// One-sector blocks of 512 bytes are charged 1,055 bytes: 3,975 fit.
constexpr std::uint32_t kBlocksWithinBudget = 3975;

// Each test gets a freshly written image of 4,096 numbered sectors with a device and a driver over
// all of it. The count of cached bytes outlives the fixture, which is why it is checked on both
// sides of a test.
class BlockCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Blocks left by another test would count toward the budget and shift the point where the
        // eviction tests expect removal to begin, so the test stops here.
        ASSERT_EQ(block_cache_bytes(), 0u) << "a previous test left blocks cached";
        image = dir.file("disk.img");
        filesystest::write_numbered_image(image, 4096);
        device = std::make_unique<TestDevice>(image);
        ASSERT_TRUE(device->ok());
        driver = std::make_unique<PlainDriver>(*device, 0, device->sector_count());
    }
    void TearDown() override
    {
        // The driver goes first, and its blocks must go with it. Handles are locals of the test
        // body and are already released by now.
        driver.reset();
        EXPECT_EQ(block_cache_bytes(), 0u);
    }

    // True when getting the block made the device read.
    bool reads_again(std::uint32_t sector)
    {
        // The answer comes from the device's read counter: a cached block leaves it unchanged.
        // Asking has a side effect, since a missing block is cached again and may push another one
        // out, so the order of such checks matters.
        const auto before = device->reads.load();
        block_handle again(*driver, sector, 1);
        return device->reads.load() != before;
    }

    // Members are destroyed in reverse order: the driver before the device it refers to, and the
    // folder after both.
    wipertest::TempDir dir;
    std::string image;
    std::unique_ptr<TestDevice> device;
    std::unique_ptr<PlainDriver> driver;
};

TEST_F(BlockCache, RequestsForOneSectorShareOneBlockUnlessTheyAskForMore)
{
    // The longer block comes first, so the one-sector request is answered by it and reports two
    // sectors.
    block_handle two(*driver, 10, 2);
    block_handle one(*driver, 10, 1);
    EXPECT_EQ(one.data(), two.data());
    EXPECT_EQ(one.count(), 2u);
    EXPECT_EQ(one.record()->use.load(), 2u);
    // A held block never grows under its holders.
    EXPECT_THROW(block_handle(*driver, 10, 3), file_error);

    // Unheld, a shorter dirty block is written and read again at the asked length.
    std::memset(two.data(), 0xAB, 1024);
    two.mark_dirty();
    one.reset();
    // This is the last holder. With the use count at zero the two-sector block can be replaced by
    // one of four.
    two.reset();
    block_handle four(*driver, 10, 4);
    EXPECT_EQ(four.count(), 4u);
    EXPECT_EQ(read_sector(image, 11), std::vector<std::uint8_t>(512, 0xAB));
    // Offset 512 is sector 11, which must show the bytes just written. Offset 1024 is sector 12,
    // which the shorter block never covered.
    EXPECT_EQ(std::memcmp(four.data() + 512, read_sector(image, 11).data(), 512), 0);
    EXPECT_EQ(std::memcmp(four.data() + 1024, numbered_sector(12).data(), 512), 0);
}

TEST_F(BlockCache, RefusedReadCachesNothingAndTheNextRequestReadsAgain)
{
    // Sector 5 is the second half of the two-sector request below, so the failure falls inside the
    // block and not at its start.
    device->bad_reads.insert(5);
    try {
        block_handle refused(*driver, 4, 2);
        FAIL() << "the read should fail";
    } catch (file_error e) {
        EXPECT_EQ(e, fe_read);
    }
    EXPECT_EQ(block_cache_bytes(), 0u);
    device->bad_reads.clear();
    const auto before = device->reads.load();
    block_handle read(*driver, 4, 2);
    // Both sectors arrive in one device read.
    EXPECT_EQ(device->reads.load(), before + 1);
    EXPECT_EQ(std::memcmp(read.data() + 512, numbered_sector(5).data(), 512), 0);
}

TEST_F(BlockCache, BlockOutsideTheVolumeIsRefused)
{
    // The volume holds sectors 0 to 4095. Two sectors from 4095 would end one past it, although
    // the first is valid.
    EXPECT_THROW(block_handle(*driver, 4095, 2), file_error);
    EXPECT_THROW(block_handle(*driver, 4096, 1, true), file_error);
}

TEST_F(BlockCache, WalkRemovesTheOldestUnheldBlocksWhenTheBudgetIsCrossed)
{
    // Each temporary handle is released at the end of its statement, leaving the blocks unheld and
    // aged in sector order.
    for (std::uint32_t s = 0; s < kBlocksWithinBudget; ++s)
        block_handle(*driver, s, 1);
    // 3,975 blocks at 1,055 bytes make 4,193,625, just 679 below the limit of 4,194,304, so one
    // more block crosses it.
    EXPECT_EQ(block_cache_bytes(), kBlocksWithinBudget * block_charge(1, 512));

    block_handle held(*driver, 0, 1);  // the oldest, held
    {
        block_handle dirty(*driver, 1, 1);
        std::memset(dirty.data(), 0x5A, 512);
        dirty.mark_dirty();
    }
    // Block 1 is now the newest; block 2 the oldest unheld.
    block_handle crossing(*driver, kBlocksWithinBudget, 1);
    // One block came in and one went out, so the total is the same as before.
    EXPECT_EQ(block_cache_bytes(), kBlocksWithinBudget * block_charge(1, 512));
    EXPECT_FALSE(reads_again(0));
    EXPECT_FALSE(reads_again(1));
    EXPECT_FALSE(reads_again(3));
    // Block 2 is checked last because reading it again needs room. Done earlier, it would push out
    // block 3, by then the oldest, and the check on 3 would fail.
    EXPECT_TRUE(reads_again(2));
}

TEST_F(BlockCache, DirtyCandidateIsWrittenBeforeTheWalkRemovesIt)
{
    {
        block_handle dirty(*driver, 0, 1);
        std::memset(dirty.data(), 0x5A, 512);
        dirty.mark_dirty();
    }
    // Sectors 1 to 3975 are 3,975 blocks. With block 0 that is one too many, and block 0 is the
    // oldest.
    for (std::uint32_t s = 1; s <= kBlocksWithinBudget; ++s)
        block_handle(*driver, s, 1);
    // No flush was called, so these bytes reached the image through the eviction itself.
    EXPECT_EQ(read_sector(image, 0), std::vector<std::uint8_t>(512, 0x5A));
    EXPECT_TRUE(reads_again(0));
}

TEST_F(BlockCache, ReleasesOverTheBudgetRemoveTheReleasedBlockUntilTheTotalIsBack)
{
    std::vector<block_handle> held;
    for (std::uint32_t s = 0; s < kBlocksWithinBudget + 3; ++s)
        held.emplace_back(*driver, s, 1);
    // 3,978 blocks are charged 4,196,790 bytes, 2,486 over the limit. Two releases still leave 376
    // too many and the third brings the total to 4,193,625, so exactly three blocks go.
    const std::uint64_t full = (kBlocksWithinBudget + 3) * block_charge(1, 512);
    EXPECT_EQ(block_cache_bytes(), full);  // every block held: nothing removed

    std::memset(held[0].data(), 0x77, 512);
    held[0].mark_dirty();
    held[0].reset();  // dirty: written, then removed
    EXPECT_EQ(read_sector(image, 0), std::vector<std::uint8_t>(512, 0x77));
    held[1].reset();
    held[2].reset();
    EXPECT_EQ(block_cache_bytes(), kBlocksWithinBudget * block_charge(1, 512));
    held[3].reset();  // within the budget: kept
    EXPECT_EQ(block_cache_bytes(), kBlocksWithinBudget * block_charge(1, 512));
    // Block 3 is asked for first: it is the one unheld block left, and reading block 1 again would
    // remove it to make room.
    EXPECT_FALSE(reads_again(3));
    EXPECT_TRUE(reads_again(1));
}

TEST_F(BlockCache, RefusedWriteKeepsTheBlockDirtyAndIsReported)
{
    {
        block_handle block(*driver, 3, 1);
        std::memset(block.data(), 0x33, 512);
        block.mark_dirty();
    }
    device->refuse_writes = true;
    // The refused write shows in the result, and the block keeps its bytes and its dirty mark for
    // a later attempt.
    EXPECT_FALSE(driver->FlushIfIdle());
    {
        block_handle again(*driver, 3, 1);
        EXPECT_TRUE(again.record()->dirty);
        EXPECT_EQ(again.data()[100], 0x33);
    }
    // Over the budget the refused block is passed over, not lost or retried forever.
    for (std::uint32_t s = 10; s < 10 + kBlocksWithinBudget + 2; ++s)
        block_handle(*driver, s, 1);
    // The cache holds the sole copy of the new bytes, so the block must survive although it is the
    // oldest candidate.
    EXPECT_FALSE(reads_again(3));
    EXPECT_EQ(read_sector(image, 3), numbered_sector(3));

    device->refuse_writes = false;
    EXPECT_TRUE(driver->FlushIfIdle());
    EXPECT_EQ(read_sector(image, 3), std::vector<std::uint8_t>(512, 0x33));
    // Held by an adapter: no flush.
    driver->refs = 1;
    EXPECT_FALSE(driver->FlushIfIdle());
    driver->refs = 0;
}

// Records the first sector of every write.
class RecordingDevice : public TestDevice {
public:
    using TestDevice::TestDevice;
    bool op(int code, da_sector first, void* buffer, da_sector count, da_sector* done) override
    {
        // The sector is noted before the base class acts, so a refused write is listed too.
        if (code == DISK_OP_WRITE)
            written.push_back(first);
        return TestDevice::op(code, first, buffer, count, done);
    }
    std::vector<da_sector> written;
};

// Dirty structure blocks (tables, directories) wait for their driver's
// flush: making room writes only the data, whether the walk or a release
// over the budget makes it, and the flush writes the data first, then the
// structure in ascending order. A write refused before the flush leaves the
// old structure on the device.
TEST_F(BlockCache, StructureBlocksWaitForTheFlushAfterTheData)
{
    // The driver must go before the device it refers to is replaced. The larger image is needed
    // because the test reaches sector 11977.
    driver.reset();
    filesystest::write_numbered_image(image, 16384);
    device = std::make_unique<RecordingDevice>(image);
    driver = std::make_unique<PlainDriver>(*device, 0, device->sector_count());
    auto& recorded = static_cast<RecordingDevice&>(*device).written;
    // The handle ends with the call, leaving the block dirty and unheld, open to the walk.
    auto dirty = [&](std::uint32_t sector, std::uint8_t byte, bool structure) {
        block_handle block(*driver, sector, 1);
        std::memset(block.data(), byte, 512);
        structure ? block.mark_structure_dirty() : block.mark_dirty();
    };
    dirty(5, 0x55, true);
    dirty(6, 0x66, false);
    // With blocks 5 and 6 this makes 3,977, two over the budget. The walk passes over 5, writes
    // and removes 6, then takes a clean block.
    for (std::uint32_t s = 100; s < 100 + kBlocksWithinBudget; ++s)
        block_handle(*driver, s, 1);
    EXPECT_EQ(recorded, std::vector<da_sector>{6});
    EXPECT_EQ(read_sector(image, 5), numbered_sector(5));
    EXPECT_FALSE(reads_again(5));

    std::vector<block_handle> held;
    for (std::uint32_t s = 8000; s < 8000 + kBlocksWithinBudget + 3; ++s)
        held.emplace_back(*driver, s, 1);
    // The two releases below test removal on release, which needs the total to be over the limit
    // at that moment.
    ASSERT_GT(block_cache_bytes(), kBlockCacheLimit);
    std::memset(held[0].data(), 0x11, 512);
    held[0].mark_structure_dirty();
    std::memset(held[1].data(), 0x22, 512);
    held[1].mark_dirty();
    held[0].reset();
    held[1].reset();
    // Block 8001 was written on its release. Block 8000, marked as structure, stayed cached and
    // unwritten.
    EXPECT_EQ(recorded, (std::vector<da_sector>{6, 8001}));
    EXPECT_FALSE(reads_again(8000));
    held.clear();

    recorded.clear();
    dirty(3, 0x33, false);
    dirty(1, 0x01, true);
    {
        Processor::MutexLock lock(driver->driver_lock());
        driver->Flush();
    }
    // Data sector 3 leads although 5 and 8000 were dirtied long before it. The structure blocks
    // then follow by sector, not by age.
    EXPECT_EQ(recorded, (std::vector<da_sector>{3, 1, 5, 8000}));
    EXPECT_EQ(read_sector(image, 5), std::vector<std::uint8_t>(512, 0x55));
    EXPECT_EQ(read_sector(image, 8000), std::vector<std::uint8_t>(512, 0x11));
}

TEST_F(BlockCache, ForgetDropsUnheldBlocksWithoutWriting)
{
    {
        block_handle block(*driver, 8, 1);
        block.data()[0] = 0xEE;
        block.mark_dirty();
    }
    block_handle held(*driver, 9, 1);
    // Block 8 is dirty and unheld, so its change is discarded. Block 9 is held and must stay, as
    // the last check shows.
    driver->ForgetBlock(8);
    driver->ForgetBlock(9);
    driver->ForgetBlock(100);  // not cached: nothing happens
    driver->Flush();
    EXPECT_EQ(read_sector(image, 8), numbered_sector(8));
    EXPECT_TRUE(reads_again(8));
    EXPECT_FALSE(reads_again(9));
}

TEST_F(BlockCache, RekeyWritesTheBytesAtTheNewPlace)
{
    block_handle(*driver, 30, 1);  // cached at the new key already: dropped
    block_handle moved(*driver, 20, 1);
    // The block is found by its data pointer. The clean copy cached for sector 30 has to give way,
    // or two blocks would claim the same sector.
    driver->RekeyBlock(moved.data(), 30);
    EXPECT_EQ(moved.start(), 30u);
    // The bytes did not change, but sector 30 on the device holds different ones, so the block has
    // to be written.
    EXPECT_TRUE(moved.record()->dirty);
    moved.reset();
    driver->Flush();
    auto expected = numbered_sector(20);
    EXPECT_EQ(read_sector(image, 30), expected);
    EXPECT_EQ(read_sector(image, 20), expected);
    EXPECT_TRUE(reads_again(20));
}

TEST_F(BlockCache, UnfilledBlockIsNeverServedAsTheDevicesBytes)
{
    {
        // The last argument asks for a block without reading the device, so until the holder fills
        // and marks it, its contents say nothing about sector 7.
        block_handle blank(*driver, 7, 1, true);
        std::memset(blank.data(), 0xCC, 512);  // the holder fails before it marks the block
    }
    block_handle read(*driver, 7, 1);
    EXPECT_EQ(std::memcmp(read.data(), numbered_sector(7).data(), 512), 0);
}

TEST_F(BlockCache, WriteProbeWritesBackOnlyTheDevicesOwnBytes)
{
    block_handle blank(*driver, 9, 1, true);
    std::memset(blank.data(), 0xCC, 512);
    const auto before = device->writes.load();
    // The cached block for sector 9 holds 0xCC that was never marked dirty. The probe must take
    // its bytes from the device, or it would write these over the sector.
    driver->WriteProbe(9);
    driver->WriteProbe(9);  // probed once only
    EXPECT_EQ(device->writes.load(), before + 1);
    EXPECT_EQ(read_sector(image, 9), numbered_sector(9));
}

TEST_F(BlockCache, RefusedWriteProbeGivesReadOnlyAndChangesNothing)
{
    // The whole image is kept for comparison, so a stray write to a sector other than 4 would show
    // as well.
    const auto bytes = filesystest::read_file(image);
    device->refuse_writes = true;
    try {
        driver->WriteProbe(4);
        FAIL() << "the probe should fail";
    } catch (file_error e) {
        EXPECT_EQ(e, fe_read_only);
    }
    EXPECT_NO_THROW(block_handle(*driver, 4, 1));  // reads go on
    EXPECT_EQ(filesystest::read_file(image), bytes);
}

TEST(BlockCacheWide, SectorsBeyondThirtyTwoBitsReachTheDeviceWhole)
{
    wipertest::TempDir dir;
    const std::string image = dir.file("wide.img");
    // This is sector 4,294,967,297. Cut to 32 bits it would be sector 1, which lies in the hole
    // and reads as zeros instead of the marker.
    const std::uint64_t start = (std::uint64_t{1} << 32) + 1;
    {
        // Sparse: 2 TiB and a few sectors.
        std::FILE* f = std::fopen(image.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const auto marker = numbered_sector(start);
        // The second marker, 15 sectors on, makes the file long enough for the 16-sector volume
        // opened below.
        if (::fseeko(f, static_cast<off_t>(start * 512), SEEK_SET) != 0 || std::fwrite(marker.data(), 1, 512, f) != 512 ||
            ::fseeko(f, static_cast<off_t>((start + 15) * 512), SEEK_SET) != 0 || std::fwrite(marker.data(), 1, 512, f) != 512) {
            std::fclose(f);
            GTEST_SKIP() << "this file system holds no sparse file of 2 TiB";
        }
        std::fclose(f);
    }
    TestDevice device(image);
    ASSERT_TRUE(device.ok());
    PlainDriver whole(device, 0, device.sector_count());
    // The device has 4,294,967,313 sectors, more than 32 bits can hold. The size stops at the
    // largest value; the low bits alone would give 17.
    EXPECT_EQ(whole.volume_size(), 0xFFFFFFFFu);  // never cut to the low bits

    PlainDriver high(device, start, 16);
    // Block 0 of this volume is device sector start, so the sum of volume start and block number
    // must be formed in 64 bits.
    block_handle block(high, 0, 1);
    EXPECT_EQ(std::memcmp(block.data(), numbered_sector(start).data(), 512), 0);
}

}  // namespace

}  // namespace block_cache_test
