// The front: selection and property reads over a loop device that sfdisk
// partitioned, error numbers and DA_ERROR, verify mode, the log seam and
// the cancel flag set from another thread.
#include "disk/cancel_flag.h"
#include "disk/computer.h"
#include "disk/discovery.h"
#include "diskaccess/front.h"
#include "front/fs_info.h"
#include "tables/holder.h"
#include "front/pending.h"

#include "loop_device.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "only_disks.h"
#include "front/front_context.h"

namespace front_test {

namespace {

// Every test starts and ends with a fresh front and no computers.
struct FrontFixture : ::testing::Test {
    void SetUp() override {
        da_context_reset();
        da_register_processors();
    }
    void TearDown() override {
        while (da_computers().first)
            delete da_computers().first;
        da_fs_info_clear();
        da_context_reset();
        da_set_log_append(nullptr);
        da_set_discovery_config(only({}));
    }
};

int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

struct seen_holder {
    bool partition;
    da_value first;
    da_value count;
    da_value type;
    da_value number;
    da_value letter;
    bool operator==(const seen_holder&) const = default;
};

void PrintTo(const seen_holder& h, std::ostream* os) {
    *os << "{" << h.first << "+" << h.count << " type " << h.type << " #" << h.number << " letter " << h.letter
        << "}";
}

TEST_F(FrontFixture, LoopDeviceLayoutReadsBackThroughTheFront) {
    const std::string why = wipertest::LoopDevice::unavailable_reason();
    if (!why.empty())
        GTEST_SKIP() << why;
    if (run("command -v sfdisk") != 0 || run("command -v mkfs.fat") != 0)
        GTEST_SKIP() << "sfdisk or mkfs.fat missing";
    wipertest::TempDir dir;
    wipertest::LoopDevice loop(dir.path() + "/disk.img", 64ull << 20);
    ASSERT_TRUE(loop.ok());
    // Two primaries, an extended partition with two logicals, the first
    // logical formatted FAT16.
    const std::string layout =
        "label: dos\n"
        "start=2048, size=20480, type=83\n"
        "start=22528, size=40960, type=c\n"
        "start=63488, size=67584, type=5\n"
        "start=65536, size=20480, type=6\n"
        "start=88064, size=20480, type=7\n";
    ASSERT_EQ(std::system(("printf '" + layout + "' | sfdisk -q " + loop.device() + " >/dev/null 2>&1").c_str()), 0);
    ASSERT_EQ(run("mkfs.fat -F 16 -n FRONTFAT --offset 65536 " + loop.device() + " 10240"), 0);
    run("blockdev --flushbufs " + loop.device());
    da_set_discovery_config(only({loop.device()}));

    da_command(DA_INIT_COMPUTER, 0);
    ASSERT_EQ(da_get_value(DA_ERROR), 0u);
    EXPECT_EQ(da_get_value(DA_LOCAL_COMPUTER), 1u);
    EXPECT_EQ(da_get_value(DA_DISK_COUNT), 1u);

    da_command(DA_DISK_NUMBER, 1);
    ASSERT_EQ(da_get_value(DA_ERROR), 0u);
    EXPECT_EQ(da_get_value(DA_LAST_SECTOR), (64u << 20) / 512 - 1);
    EXPECT_EQ(da_get_value(DA_SECTOR_SIZE), 512u);
    EXPECT_EQ(da_get_value(DA_DISK_HAS_TABLES), 1u);
    // Disk objects pass whole: the value is the object itself.
    const auto* object = reinterpret_cast<const stddisk*>(da_get_value(DA_DISK_OBJECT));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->handle(), da_get_value(DA_DISK));
    const auto* path = reinterpret_cast<const char32_t*>(da_get_value(DA_DISK_DEVICE_PATH));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::u32string(path), std::u32string(loop.device().begin(), loop.device().end()));

    // The holder walk in the order of first sectors.
    std::vector<seen_holder> seen;
    da_command(DA_NEXT_HOLDER, 0);
    for (int guard = 0; da_get_value(DA_PARTITION) != 0 && guard < 64; ++guard) {
        if (da_get_value(DA_IS_PARTITION))
            seen.push_back({true, da_get_value(DA_FIRST_SECTOR), da_get_value(DA_SECTOR_COUNT),
                            da_get_value(DA_PARTITION_TYPE), da_get_value(DA_PARTITION_NUMBER),
                            da_get_value(DA_LETTER)});
        da_command(DA_NEXT_HOLDER, 0);
        ASSERT_EQ(da_get_value(DA_ERROR), 0u);
    }
    const std::vector<seen_holder> expected = {
        {true, 2048, 20480, 0x83, 1, NO_LETTER},  // Linux takes no letter
        {true, 22528, 40960, 0x0C, 2, 'C'},
        {true, 65536, 20480, 0x06, 5, 'D'},
        {true, 88064, 20480, 0x07, 6, 'E'},
    };
    EXPECT_EQ(seen, expected);

    // The formatted logical through the resizer's analysis; selecting by number.
    da_command(DA_PARTITION_NUMBER, 5);
    ASSERT_EQ(da_get_value(DA_ERROR), 0u);
    EXPECT_EQ(da_get_value(DA_FS_INDEX), 6u);
    EXPECT_EQ(da_get_value(DA_FAT_BITS), 16u);
    EXPECT_GT(da_get_value(DA_BLOCK_COUNT), 0u);
    EXPECT_EQ(da_get_value(DA_FS_VALID), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(da_get_value(DA_LABEL)), 8), "FRONTFAT");
    EXPECT_EQ(da_get_value(DA_EDIT_PRIMARY), 0u);
    EXPECT_EQ(da_get_value(DA_HAS_ENTRY), 1u);
    // The unformatted primary is raw space with its analysis message.
    da_command(DA_PARTITION_NUMBER, 1);
    EXPECT_EQ(da_get_value(DA_EDIT_PRIMARY), 1u);
    EXPECT_EQ(da_get_value(DA_FS_VALID), 0u);
    // Selecting by number 0 deselects without an error; a missing number is error 7.
    da_command(DA_PARTITION_NUMBER, 0);
    EXPECT_EQ(da_get_value(DA_ERROR), 0u);
    EXPECT_EQ(da_get_value(DA_PARTITION), 0u);
    da_command(DA_PARTITION_NUMBER, 9);
    EXPECT_EQ(da_get_value(DA_ERROR), 7u);

    // Every partition of the machine is reached by the partition walk.
    da_command(DA_PARTITION, 0);
    std::vector<da_value> numbers;
    for (da_command(DA_NEXT_PARTITION, 0); da_get_value(DA_PARTITION); da_command(DA_NEXT_PARTITION, 0))
        numbers.push_back(da_get_value(DA_PARTITION_NUMBER));
    EXPECT_EQ(numbers, (std::vector<da_value>{1, 2, 5, 6}));

    // The cache holds one entry per partition; closing the computer drops them.
    EXPECT_EQ(da_get_value(DA_FS_INFO_COUNT), 4u);
    da_command(DA_CLOSE_COMPUTER, 0);
    EXPECT_EQ(da_get_value(DA_ERROR), 0u);
    EXPECT_EQ(da_get_value(DA_FS_INFO_COUNT), 0u);
    EXPECT_EQ(local_computer_get(), nullptr);
}

TEST_F(FrontFixture, ErrorNumbersStayUntilTheNextCallAndDaErrorKeepsThem) {
    // No computer: computer codes fail with 19, disk codes with 3.
    da_get_value(DA_DISK_COUNT);
    EXPECT_EQ(da_get_value(DA_ERROR), 19u);
    EXPECT_EQ(da_get_value(DA_ERROR), 19u);  // reading it does not clear it
    da_get_value(DA_LAST_SECTOR);
    EXPECT_EQ(da_get_value(DA_ERROR), 3u);
    // A disk that does not exist.
    da_command(DA_DISK, 0x7777);
    EXPECT_EQ(da_get_value(DA_ERROR), 3u);
    EXPECT_EQ(da_get_value(DA_DISK), 0u);
    // Any other read clears the error.
    da_get_value(DA_CLIENT_WORD1);
    EXPECT_EQ(da_get_value(DA_ERROR), 0u);
    // Walks without a disk; a holder address that is not in the model is
    // refused, never followed.
    da_command(DA_NEXT_HOLDER, 0);
    EXPECT_EQ(da_get_value(DA_ERROR), 3u);
    int not_a_holder = 0;
    da_command(DA_PARTITION, reinterpret_cast<da_value>(&not_a_holder));
    EXPECT_EQ(da_get_value(DA_ERROR), 7u);
    EXPECT_EQ(da_get_value(DA_PARTITION), 0u);
    // Holder reads without a holder; edit reads without an edit.
    da_get_value(DA_FIRST_SECTOR);
    EXPECT_EQ(da_get_value(DA_ERROR), 7u);
    da_get_value(DA_EDIT_RESULT_START);
    EXPECT_EQ(da_get_value(DA_ERROR), 1u);
    // DA_ERROR can be set; DA_IMAGE_INDEX reads -1 without an image computer.
    da_command(DA_ERROR, 14);
    EXPECT_EQ(da_get_value(DA_ERROR), 14u);
    EXPECT_EQ(da_get_value(DA_IMAGE_INDEX), static_cast<da_value>(-1));
    EXPECT_EQ(da_get_value(DA_ERROR), 19u);
}

TEST_F(FrontFixture, CodesOutsideTheTableSetError6) {
    for (std::uint32_t code : {0u, 1u, 21u, 30u, 31u, 32u, 66u, 68u, 92u, 93u, 94u, 132u, 138u, 300u}) {
        da_command(code, 1);
        EXPECT_EQ(da_get_value(DA_ERROR), 6u) << "set " << code;
    }
    for (std::uint32_t code : {0u, 1u, 300u, 4u, 16u, 56u}) {
        da_get_value(code);
        EXPECT_EQ(da_get_value(DA_ERROR), 6u) << "get " << code;
    }
}

TEST_F(FrontFixture, VerifyModeComparesInsteadOfActing) {
    da_command(DA_CLIENT_WORD1, 5);
    da_command(DA_VERIFY_MODE, 1);
    da_command(DA_CLIENT_WORD1, 6);
    EXPECT_EQ(da_get_value(DA_ERROR), 20u);
    da_command(DA_VERIFY_MODE, 0);
    EXPECT_EQ(da_get_value(DA_CLIENT_WORD1), 5u);
    da_command(DA_VERIFY_MODE, 1);
    da_command(DA_CLIENT_WORD1, 5);
    EXPECT_EQ(da_get_value(DA_ERROR), 0u);
    da_command(DA_VERIFY_MODE, 0);
}

std::vector<std::pair<std::uint32_t, da_value>> logged;
da_value log_it(std::uint32_t code, da_value argument) {
    logged.emplace_back(code, argument);
    return 1000 + logged.size();
}

TEST_F(FrontFixture, CommandsReachTheLogUnderTheirFinalCode) {
    logged.clear();
    da_set_log_append(log_it);
    EXPECT_EQ(da_command(DA_CHECKPOINT, 3), 1001u);  // the serial is the result
    da_command(DA_CLIENT_WORD1, 1);                   // 95..137 are never logged
    da_command(DA_NEXT_HOLDER, 0);                    // failed commands are logged as well
    da_command(DA_SELECT_NO_IMAGE, 0);                // logged as (35, 0)
    da_command(DA_UNLOGGED, 1);
    da_command(DA_CHECKPOINT, 4);
    da_command(DA_UNLOGGED, 0);
    da_command(DA_VIEW_PENDING_OPERATION, 1);
    da_command(DA_CHECKPOINT, 5);
    da_command(DA_VIEW_PENDING_OPERATION, 0);
    da_command(77777, 0);  // unknown: not logged
    const std::vector<std::pair<std::uint32_t, da_value>> expected = {
        {DA_CHECKPOINT, 3}, {DA_NEXT_HOLDER, 0}, {DA_COMPUTER, 0}};
    EXPECT_EQ(logged, expected);
}

TEST_F(FrontFixture, CancelFromAnotherThreadTouchesOnlyTheFlag) {
    da_command(DA_ERROR, 17);
    std::atomic<bool> stop{false};
    std::thread canceller([&] {
        while (!stop.load())
            da_command(DA_CANCEL, 1);
    });
    // The owning thread keeps using the context meanwhile.
    for (int i = 0; i < 2000; ++i) {
        da_command(DA_CLIENT_WORD2, static_cast<da_value>(i));
        da_get_value(DA_CLIENT_WORD2);
    }
    stop = true;
    canceller.join();
    da_command(DA_ERROR, 17);
    std::thread([] { da_command(DA_CANCEL, 1); }).join();
    EXPECT_EQ(da_get_value(DA_ERROR), 17u);
    EXPECT_TRUE(da_cancel_requested());
    EXPECT_EQ(da_get_value(DA_CANCEL), 1u);
    // The next command clears it when it starts.
    da_command(DA_CLIENT_WORD1, 0);
    EXPECT_FALSE(da_cancel_requested());
}

}  // namespace

}  // namespace front_test
