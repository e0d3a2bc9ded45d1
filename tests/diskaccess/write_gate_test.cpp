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
#include "front/image_computer.h"
#include "front/image_job.h"

#include "guarded_writes.h"
#include "held_open.h"
#include "other_action.h"
#include "seeded_bytes.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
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
        if (run("command -v sfdisk > /dev/null") != 0 || run("command -v mkfs.fat > /dev/null") != 0)
            GTEST_SKIP() << "sfdisk or mkfs.fat missing";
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
        // A file system with a label on the partition under test.
        ASSERT_EQ(run("mkfs.fat -F 16 -s 1 -n BEFORE --offset 2048 '" + image + "' 4096 > /dev/null 2>&1"), 0);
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
        {"DA_EDIT_FS: the format queued after the wipes",
         [] {
             da_command(DA_NEXT_PARTITION, 0);
             da_command(DA_EDIT_FS, da_get_value(DA_FS_INDEX));
         },
         nullptr},
        {"DA_LABEL: the label the resizer writes",
         [] {
             static std::uint8_t label[64] = "AFTER";
             da_command(DA_NEXT_PARTITION, 0);
             da_command(DA_LABEL, reinterpret_cast<da_value>(label));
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

// A table write whose question waits: another program holds the image as
// a type change's table is about to be written, writes a table of its own
// and lets go before the user looks again. The tables are read again after
// that look: the other program's table stays, and the commit fails.
std::optional<wipertest::HeldOpen> holder_of_the_image;
std::function<void()> while_asked;

int change_then_look_again(da_value, std::uint32_t flags, const char*) {
    asked.push_back(flags);
    if (asked.size() > 1)
        return LOCK_ANSWER_FAIL;
    if (while_asked)
        while_asked();
    holder_of_the_image.reset();
    return LOCK_ANSWER_RETRY;
}

TEST_F(WriteGate, ATableChangedWhileItsWriteWaitsIsNotWrittenOver) {
    make_disk();
    holder_of_the_image.emplace(image, O_RDONLY);
    ASSERT_TRUE(holder_of_the_image->opened());
    start();
    da_command(DA_NEXT_PARTITION, 0);
    da_command(DA_PARTITION_TYPE, 0x82);
    ASSERT_EQ(da_get_value(DA_ERROR), 0u);
    std::vector<std::uint8_t> changed;
    while_asked = [&] {
        ASSERT_EQ(run("printf 'label: dos\\nstart=4096, size=8192, type=83\\n' | sfdisk -q --force --no-reread "
                      "--no-tell-kernel '" +
                      image + "' > /dev/null 2>&1"),
                  0);
        changed = wipertest::read_bytes(image);
    };
    asked.clear();
    da_set_lock_hook(change_then_look_again);
    EXPECT_EQ(da_commit(), static_cast<std::uint32_t>(DA_ERR_OPERATION));
    while_asked = nullptr;
    holder_of_the_image.reset();
    EXPECT_EQ(asked.size(), 1u);
    da_shutdown();
    ASSERT_FALSE(changed.empty()) << "not asked";
    EXPECT_TRUE(wipertest::read_bytes(image) == changed) << "the other program's table was written over";
}

// The boot track ends where the first partition of the tables read at the
// start begins: another program that puts a partition inside it before the
// commit keeps that partition's bytes, and the commit fails.
TEST_F(WriteGate, ABootTrackCopyEndsByTheTablesItWasChosenBy) {
    make_disk();
    start();
    da_command(DA_COPY_BOOT_TRACK, source);
    ASSERT_EQ(da_get_value(DA_ERROR), 0u);
    ASSERT_EQ(run("printf 'label: dos\\nstart=32, size=8192, type=83\\n' | sfdisk -q --force --no-reread "
                  "--no-tell-kernel '" +
                  image + "' > /dev/null 2>&1"),
              0);
    const std::vector<std::uint8_t> changed = wipertest::read_bytes(image);
    asked.clear();
    da_set_lock_hook(answer_stop);
    EXPECT_EQ(da_commit(), static_cast<std::uint32_t>(DA_ERR_OPERATION));
    EXPECT_TRUE(asked.empty());
    da_shutdown();
    EXPECT_TRUE(wipertest::read_bytes(image) == changed) << "written by the old layout";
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

// What a client's image job does with a disk it is handed: reads all of it
// for its image, and tries one write through it.
std::vector<std::uint8_t> expected;
int jobs_run = 0;
bool read_all = false;
bool wrote = false;

void read_and_try_a_write(stddisk* disk) {
    ++jobs_run;
    std::vector<std::uint8_t> bytes(expected.size());
    read_all = disk && disk->op(DISK_OP_READ, 0, bytes.data(), bytes.size() / 512, nullptr) && bytes == expected;
    std::vector<std::uint8_t> sector(512, 0x11);
    wrote = disk && disk->op(DISK_OP_WRITE, 100, sector.data(), 1, nullptr);
}

// The job object of the image job (code 97).
struct probing_job : da_image_job_object {
    void set_text_buffer(da_value) override {}
    void add_partition(da_fs_info*) override {}
    const resizer::MessageRecord* start() override { return nullptr; }
    const resizer::MessageRecord* write_disk(const da_disk_description&, stddisk* disk,
                                             const std::vector<sector_extent>&, resizer::CancelFlag,
                                             da_step_progress_hook, bool) override {
        read_and_try_a_write(disk);
        return nullptr;
    }
    const resizer::MessageRecord* write_partition(da_fs_info*, const da_partition_description&,
                                                  da_step_progress_hook, bool) override {
        return nullptr;
    }
    const resizer::MessageRecord* finish() override { return nullptr; }
    bool ordered() const override { return false; }
};

// An image with no items whose own job (code 3) uses a disk of the model.
struct probing_image : da_image_object {
    stddisk* disk = nullptr;
    std::uint32_t describe_partition(std::uint32_t, da_fs_info*, da_partition_description&) override { return 1; }
    std::uint32_t item_count() override { return 0; }
    std::uint32_t item_kind(std::uint32_t) override { return 0; }
    std::uint32_t info_a(std::uint32_t) override { return 0; }
    std::uint32_t info_b(std::uint32_t) override { return 0; }
    std::uint32_t describe_disk(std::uint32_t, da_disk_description&) override { return 1; }
    const resizer::MessageRecord* check_partition(std::uint32_t, da_fs_info*) override { return nullptr; }
    std::unique_ptr<smart_op_disk> sector_source(std::uint32_t) override { return nullptr; }
    std::uint64_t size() override { return 0; }
    const resizer::MessageRecord* run(resizer::CancelFlag, da_step_progress_hook) override {
        read_and_try_a_write(disk);
        return nullptr;
    }
    void commit_over() override {}
    const resizer::MessageRecord* restore(std::uint32_t, resizer::PartitionParameters&,
                                          const resizer::PartitionOptions&, std::uint8_t*) override {
        return resizer::msg::ResizeImpossible;
    }
    std::uint64_t disk_image_sectors(std::int32_t) override { return 0; }
    const resizer::MessageRecord* write_disk_image(std::int32_t, stddisk*, da_step_progress_hook) override {
        return resizer::msg::ResizeImpossible;
    }
};

// Both image jobs only read the disks: they are not held back by another
// program's use (nothing is asked), and having no guard of their own, no
// write of theirs passes, beside a holder or beside another action's guard.
TEST_F(WriteGate, ImageJobsReadBesideAHolderAndNoneOfTheirWritesPasses) {
    const std::vector<gate_path> jobs = {
        {"the image job (code 97)", nullptr,
         [](stddisk*) {
             da_command(DA_NEXT_PARTITION, 0);
             da_command(DA_HOLDER_CLIENT_WORD, 1);
             da_command(DA_IMAGE_JOB_RUN, reinterpret_cast<da_value>(new probing_job));
             return da_get_value(DA_ERROR) == 0;
         }},
        {"an image computer's own job (code 3)", nullptr,
         [](stddisk* disk) {
             auto* image = new probing_image;
             image->disk = disk;
             da_command(DA_OPEN_IMAGE_COMPUTER, reinterpret_cast<da_value>(image));
             da_ctx().real = 1;
             da_command(DA_RUN_IMAGE_JOB, 0);
             da_ctx().real = 0;
             return da_get_value(DA_ERROR) == 0;
         }},
    };
    for (const gate_path& job : jobs) {
        SCOPED_TRACE(job.name);
        make_disk();
        expected = wipertest::read_bytes(image);
        for (const bool beside_holder : {true, false}) {
            SCOPED_TRACE(beside_holder ? "beside a holder" : "beside another action's guard");
            std::optional<wipertest::HeldOpen> other;
            if (beside_holder) {
                other.emplace(image, O_RDONLY);
                ASSERT_TRUE(other->opened());
            }
            start();
            auto* disk = reinterpret_cast<stddisk*>(da_get_value(DA_DISK_OBJECT));
            std::optional<wipertest::OtherAction> action;
            if (!beside_holder) {
                action.emplace(disk);
                ASSERT_TRUE(action->guarded());
            }
            jobs_run = 0;
            read_all = wrote = false;
            EXPECT_TRUE(work(job));
            EXPECT_EQ(jobs_run, 1);
            EXPECT_TRUE(read_all) << "the disk was not read whole";
            EXPECT_FALSE(wrote) << "a write with no guard of its own passed";
            EXPECT_TRUE(asked.empty());
            action.reset();
            da_shutdown();
            EXPECT_TRUE(wipertest::read_bytes(image) == expected) << "written";
        }
    }
}

}  // namespace

}  // namespace write_gate_test
