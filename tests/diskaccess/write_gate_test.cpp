// The one gate of the disk layer: every write to a device or image file goes
// through only where the current action's guard found no other user, and
// every write action of the front guards its own range just before its first
// write, asking the in-use question. One row per path: beside another
// program that holds the image open, the question is asked, the answer
// "stop" fails the commit and the image keeps every byte; once the program
// is gone the same work goes through.
#include "diskaccess/da_init.h"
#include "diskaccess/device_use.h"
#include "diskaccess/disk.h"
#include "diskaccess/front.h"
#include "diskaccess/fs_types.h"
#include "diskaccess/hooks.h"
#include "front/command_log.h"
#include "front/disk_operations.h"

#include "guarded_writes.h"
#include "held_open.h"
#include "seeded_bytes.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "front/front_context.h"
#include "only_disks.h"

namespace write_gate_test {

namespace {

int run(const std::string& command) { return std::system(command.c_str()); }

std::vector<std::uint32_t> asked;

int answer_stop(da_value, std::uint32_t flags, const char*) {
    asked.push_back(flags);
    return LOCK_ANSWER_FAIL;
}

// One path: the model commands that queue its work (the disk is selected),
// and how the work runs: a commit, unless the row runs it itself.
struct gate_path {
    const char* name;
    std::function<void()> queue;
    // Runs the work with no commit; returns whether it reports success.
    std::function<bool(stddisk*)> direct;
};

class WriteGate : public ::testing::Test {
protected:
    void SetUp() override {
        if (run("command -v sfdisk > /dev/null") != 0)
            GTEST_SKIP() << "sfdisk missing";
        image = dir.file("disk.img");
        source_image = dir.file("source.img");
        source = 0;
    }
    void TearDown() override {
        da_shutdown();
        da_set_lock_hook(nullptr);
        da_set_discovery_config(only({}));
        da_context_reset();
    }

    // A 32 MiB image of `fill` bytes with one partition at 2048 + 8192.
    static void make_disk(const std::string& path, const char* fill) {
        ASSERT_EQ(run("head -c 33554432 /dev/zero | tr '\\0' '" + std::string(fill) + "' > '" + path + "'"), 0);
        ASSERT_EQ(run("printf 'label: dos\\nstart=2048, size=8192, type=83\\n' | sfdisk -q '" + path + "'"), 0);
    }
    void make_disk() {
        make_disk(image, "\\345");
        // The disk the copies take their bytes from: another fill.
        make_disk(source_image, "\\132");
    }
    // Opens both images; the image under test is the current disk.
    void start() {
        da_context_reset();
        da_register_processors();
        da_set_discovery_config(only({image, source_image}));
        da_init(DA_INIT_LOGGED);
        for (da_value n = 1; n <= 2; ++n) {
            da_command(DA_DISK_NUMBER, n);
            ASSERT_EQ(da_get_value(DA_ERROR), 0u);
            const auto* d = reinterpret_cast<stddisk*>(da_get_value(DA_DISK_OBJECT));
            if (d && d->device_path == source_image)
                source = d->handle();
        }
        ASSERT_NE(source, 0u);
        for (da_value n = 1; n <= 2; ++n) {
            da_command(DA_DISK_NUMBER, n);
            const auto* d = reinterpret_cast<stddisk*>(da_get_value(DA_DISK_OBJECT));
            if (d && d->device_path == image)
                return;
        }
        FAIL() << "the image is not a disk";
    }
    // Runs the row's work; true when it reports success.
    bool work(const gate_path& path) {
        asked.clear();
        da_set_lock_hook(answer_stop);
        if (path.direct)
            return path.direct(reinterpret_cast<stddisk*>(da_get_value(DA_DISK_OBJECT)));
        path.queue();
        EXPECT_EQ(da_get_value(DA_ERROR), 0u) << "queued";
        return da_commit() == 0;
    }

    wipertest::TempDir dir;
    std::string image;
    std::string source_image;

public:
    static da_value source;
};

da_value WriteGate::source = 0;

TEST_F(WriteGate, EachWritePathIsRefusedBesideAHolderAndGoesThroughOnceItIsGone) {
    const std::vector<gate_path> paths = {
        {"DA_WIPE_PARTITION",
         [] {
             da_command(DA_NEXT_PARTITION, 0);
             da_command(DA_WIPE_PARTITION, 1);
         },
         nullptr},
        {"DA_WIPE_DISK: the empty table and the overwrite after it", [] { da_command(DA_WIPE_DISK, 1); }, nullptr},
        {"DA_DELETE_PARTITION: the table write",
         [] {
             da_command(DA_NEXT_PARTITION, 0);
             da_command(DA_DELETE_PARTITION, 0);
         },
         nullptr},
        {"DA_PARTITION_TYPE: an edit's table write",
         [] {
             da_command(DA_NEXT_PARTITION, 0);
             da_command(DA_PARTITION_TYPE, 0x82);
         },
         nullptr},
        {"a new partition formatted by the resizer",
         [] {
             da_command(13, 0);
             da_command(DA_SECTOR_COUNT, 16384);
             da_command(DA_END_EDIT, 0);
         },
         nullptr},
        {"DA_COPY_BOOT_TRACK", [] { da_command(DA_COPY_BOOT_TRACK, source); }, nullptr},
        {"DA_COPY_DISK", [] { da_command(DA_COPY_DISK, source); }, nullptr},
        {"da_overwrite under an action's guard", nullptr,
         [](stddisk* disk) {
             wipertest::GuardedWrites action(disk);
             return da_overwrite(disk, 2048, 8192, 1);
         }},
    };
    for (const gate_path& path : paths) {
        SCOPED_TRACE(path.name);
        make_disk();
        const std::vector<std::uint8_t> before = wipertest::read_bytes(image);
        {
            wipertest::HeldOpen other(image, O_RDONLY);
            ASSERT_TRUE(other.opened());
            start();
            EXPECT_FALSE(work(path));
            if (!path.direct) {
                EXPECT_FALSE(asked.empty()) << "not asked";
                EXPECT_TRUE(!asked.empty() && (asked.front() & LOCK_QUESTION_IN_USE));
            }
            da_shutdown();
            EXPECT_TRUE(wipertest::read_bytes(image) == before) << "written beside the holder";
        }
        start();
        EXPECT_TRUE(work(path));
        EXPECT_TRUE(asked.empty());
        da_shutdown();
        EXPECT_FALSE(wipertest::read_bytes(image) == before) << "nothing written once the holder is gone";
    }
}

// An overlay keeps the disk's table in sector 1: a partition edit's table
// write goes there under the edit's own look, and sector 0 keeps the overlay.
TEST_F(WriteGate, AnOverlaysTableIsWrittenWhereItLives) {
    make_disk();
    std::vector<std::uint8_t> bytes = wipertest::read_bytes(image);
    std::copy(bytes.begin(), bytes.begin() + 512, bytes.begin() + 512);
    std::uint8_t* overlay = bytes.data() + 446;
    std::fill(overlay, overlay + 64, 0);
    overlay[4] = 0x55;
    overlay[8] = 1;    // from sector 1
    overlay[12] = 62;  // 62 sectors
    wipertest::write_bytes(image, bytes);
    start();
    da_command(DA_NEXT_PARTITION, 0);
    ASSERT_EQ(da_get_value(DA_IS_PARTITION), 1u);
    da_command(DA_PARTITION_TYPE, 0x82);
    ASSERT_EQ(da_get_value(DA_ERROR), 0u);
    asked.clear();
    da_set_lock_hook(answer_stop);
    EXPECT_EQ(da_commit(), 0u);
    EXPECT_TRUE(asked.empty());
    da_shutdown();
    const std::vector<std::uint8_t> after = wipertest::read_bytes(image);
    EXPECT_EQ(after[512 + 446 + 4], 0x82);
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 512, bytes.begin()));
}

// With no action running, nothing reaches a device or image file through the
// disk layer: not a write, not a zeroed run, not the built-in overwrite.
TEST_F(WriteGate, NoGuardNoWrite) {
    make_disk();
    const std::vector<std::uint8_t> before = wipertest::read_bytes(image);
    start();
    auto* disk = reinterpret_cast<stddisk*>(da_get_value(DA_DISK_OBJECT));
    ASSERT_NE(disk, nullptr);
    std::vector<std::uint8_t> sector(512, 0x11);
    EXPECT_FALSE(disk->op(DISK_OP_WRITE, 100, sector.data(), 1, nullptr));
    EXPECT_FALSE(disk->Zero(100, 8));
    EXPECT_FALSE(da_overwrite(disk, 2048, 8192, 1));
    {
        da_device_use_scope reading(da_device_use_scope::reading);
        EXPECT_FALSE(disk->op(DISK_OP_WRITE, 100, sector.data(), 1, nullptr));
    }
    {
        // A guard of other sectors lets none of these through either.
        da_device_use_scope action;
        EXPECT_FALSE(action.guard(disk, 4096, 16));
        EXPECT_FALSE(disk->op(DISK_OP_WRITE, 100, sector.data(), 1, nullptr));
        EXPECT_TRUE(disk->op(DISK_OP_WRITE, 4100, sector.data(), 1, nullptr));
    }
    da_shutdown();
    std::vector<std::uint8_t> want = before;
    std::fill(want.begin() + 4100 * 512, want.begin() + 4101 * 512, 0x11);
    EXPECT_TRUE(wipertest::read_bytes(image) == want);
}

}  // namespace

}  // namespace write_gate_test
