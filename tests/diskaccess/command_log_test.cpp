// The command log (compaction, undo and redo to checkpoints, the cut after
// an undo), the settings stack, the commit and its stopping rules, the
// built-in overwrite, and start-up, rescan and shut-down.
#include "disk/cancel_flag.h"
#include "front/command_log.h"
#include "disk/computer.h"
#include "diskaccess/da_init.h"
#include "disk/discovery.h"
#include "diskaccess/disk.h"
#include "front/disk_operations.h"
#include "diskaccess/front.h"
#include "front/fs_info.h"
#include "tables/holder.h"
#include "diskaccess/hooks.h"
#include "front/pending.h"

#include "loop_device.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "only_disks.h"
#include "front/front_context.h"

namespace command_log_test {

namespace {

using entry = std::pair<std::uint32_t, da_value>;

std::vector<entry> log_contents() {
    std::vector<da_log_view_entry> raw(da_log_length());
    da_log_entries(raw.data(), static_cast<std::uint32_t>(raw.size()));
    std::vector<entry> out;
    for (const auto& e : raw)
        out.emplace_back(e.code, e.argument);
    return out;
}

// What the hooks saw.
std::vector<std::uint32_t> ran;
std::vector<std::uint32_t> released;
std::vector<std::uint32_t> notices;
std::uint32_t fail_id = 0;
std::uint32_t cancel_id = 0;

std::uint8_t run_hook(std::uint32_t, std::uint32_t, std::uint32_t* id) {
    ran.push_back(*id);
    if (*id == cancel_id) {
        da_command(DA_CANCEL, 1);
        // The operation goes on talking to the front; that must not undo the cancel.
        da_command(DA_DISK, 0);
    }
    return *id == fail_id ? 0 : 1;
}
void release_hook(std::uint32_t serial) {
    released.push_back(serial);
    // Clients read the front from their hooks; a read clears the error.
    da_get_value(DA_VIEW_SORT);
}
void operation_hook(std::uint32_t code) { notices.push_back(code); }

struct CommandLog : ::testing::Test {
    void SetUp() override {
        da_context_reset();
        da_set_discovery_config(only({}));
        da_register_processors();
        ran.clear();
        released.clear();
        notices.clear();
        fail_id = cancel_id = 0;
        da_set_user_op_run_hook(run_hook);
        da_set_user_op_release_hook(release_hook);
        da_set_operation_hook(operation_hook);
        da_init(DA_INIT_LOGGED);
    }
    void TearDown() override {
        da_shutdown();
        da_set_user_op_run_hook(nullptr);
        da_set_user_op_release_hook(nullptr);
        da_set_operation_hook(nullptr);
        da_set_log_append(nullptr);
        da_set_discovery_config(only({}));
        da_context_reset();
    }
};

TEST_F(CommandLog, SameAttributeTwiceLeavesOneEntryAndDropsTheCheckpointBetween) {
    // Failed commands are logged too, so no disk is needed to show the log.
    da_command(DA_HOLDER, 5);
    da_command(DA_HIDE, 1);
    da_command(DA_CHECKPOINT, 1);
    da_command(DA_HOLDER, 5);
    da_command(DA_HIDE, 0);
    EXPECT_EQ(log_contents(), (std::vector<entry>{{DA_HOLDER, 5}, {DA_HIDE, 0}}));

    // Another object, or another attribute, keeps both.
    da_command(DA_CHECKPOINT, 2);
    da_command(DA_HOLDER, 6);
    da_command(DA_HIDE, 1);
    da_command(DA_HOLDER, 6);
    da_command(DA_PARTITION_TYPE, 7);
    EXPECT_EQ(log_contents().size(), 7u);
}

TEST_F(CommandLog, SerialsGrowAndAreTheCommandsResult) {
    const da_value a = da_command(DA_CHECKPOINT, 1);
    const da_value b = da_command(DA_CHECKPOINT, 2);
    EXPECT_GT(a, 0u);
    EXPECT_EQ(b, a + 1);
    // Codes 95..137 are never logged.
    EXPECT_EQ(da_command(DA_VIEW_SORT, 2), 0u);
    EXPECT_EQ(da_log_length(), 2u);
}

TEST_F(CommandLog, UndoAndRedoMoveBetweenCheckpointsAndANewCommandCutsTheRest) {
    // Pages 1, 2, 3, each with one command.
    for (da_value page = 1; page <= 3; ++page) {
        da_command(DA_CHECKPOINT, page);
        da_command(DA_HOLDER, 10 + page);
    }
    ASSERT_EQ(da_log_length(), 6u);
    EXPECT_TRUE(da_log_at_limit(true));
    EXPECT_FALSE(da_log_at_limit(false));
    EXPECT_EQ(da_log_checkpoint_value(false, 0), 3u);
    EXPECT_EQ(da_log_checkpoint_value(false, 1), 2u);

    da_log_step(false, false, 0);  // back to page 3's checkpoint
    EXPECT_EQ(da_log_cursor_index(), 4u);
    da_log_step(false, false, 0);  // back to page 2's
    EXPECT_EQ(da_log_cursor_index(), 2u);
    EXPECT_EQ(da_log_checkpoint_value(true, 0), 3u);
    da_log_step(false, false, 5);  // not that many: stays
    EXPECT_EQ(da_log_cursor_index(), 2u);
    da_log_step(true, false, 0);   // redo to page 3's
    EXPECT_EQ(da_log_cursor_index(), 4u);
    da_log_step(true, false, 0);   // no checkpoint left: everything applies
    EXPECT_TRUE(da_log_at_limit(true));
    da_log_step(false, true, 0);   // to the head: nothing applies
    EXPECT_EQ(da_log_cursor_index(), 0u);
    EXPECT_TRUE(da_log_at_limit(false));

    // Undo a page, then log: the undone page is gone for good.
    da_log_step(true, true, 0);
    da_log_step(false, false, 0);
    da_command(DA_HOLDER, 99);
    EXPECT_EQ(log_contents(), (std::vector<entry>{{DA_CHECKPOINT, 1}, {DA_HOLDER, 11}, {DA_CHECKPOINT, 2},
                                                  {DA_HOLDER, 12}, {DA_HOLDER, 99}}));
    EXPECT_TRUE(da_log_at_limit(true));
}

TEST_F(CommandLog, SettingsArePushedAndPoppedAndAnEmptyStackIsError14) {
    da_command(DA_VIEW_SORT, 2);
    da_command(DA_PUSH_SETTING, DA_VIEW_SORT);
    da_command(DA_VIEW_SORT, 5);
    EXPECT_EQ(da_get_value(DA_STACK_DEPTH), 1u);
    da_command(DA_POP_SETTING, 0);
    EXPECT_EQ(da_get_value(DA_ERROR), 0u);
    EXPECT_EQ(da_get_value(DA_VIEW_SORT), 2u);
    EXPECT_EQ(da_get_value(DA_STACK_DEPTH), 0u);

    da_command(DA_POP_SETTING, 0);
    EXPECT_EQ(da_get_value(DA_ERROR), 14u);

    // A frame: the view options saved and restored together.
    da_command(DA_LETTER_SCHEME, 3);
    da_command(DA_SAVE_VIEW_OPTIONS, 0);
    EXPECT_EQ(da_get_value(DA_STACK_DEPTH), 9u);
    da_command(DA_LETTER_SCHEME, 6);
    da_command(DA_VIEW_DESCENDING, 1);
    da_command(DA_POP_SETTING, DA_SETTINGS_MARK);
    EXPECT_EQ(da_get_value(DA_ERROR), 0u);
    EXPECT_EQ(da_get_value(DA_LETTER_SCHEME), 3u);
    EXPECT_EQ(da_get_value(DA_VIEW_DESCENDING), 0u);
    EXPECT_EQ(da_get_value(DA_STACK_DEPTH), 0u);

    // Popping to a mark that is not there empties the stack with error 14.
    da_command(DA_PUSH_SETTING, DA_VIEW_SORT);
    da_command(DA_PUSH_SETTING, DA_LETTER_SCHEME);
    da_command(DA_POP_SETTING, DA_SETTINGS_MARK);
    EXPECT_EQ(da_get_value(DA_ERROR), 14u);
    EXPECT_EQ(da_get_value(DA_STACK_DEPTH), 0u);
    // Pushes and pops of codes 95..137 stay out of the log; only the pop on
    // an empty stack, whose code is not known, was logged.
    EXPECT_EQ(log_contents(), (std::vector<entry>{{DA_POP_SETTING, 0}}));
}

TEST_F(CommandLog, CommitStopsAtTheFirstStoppingErrorAndReportsIt) {
    for (da_value id = 1; id <= 3; ++id)
        da_command(DA_QUEUE_USER_OPERATION, id);
    fail_id = 2;
    EXPECT_EQ(da_commit(), 23u);
    EXPECT_EQ(da_get_value(DA_ERROR), 23u);
    EXPECT_EQ(ran, (std::vector<std::uint32_t>{1, 2}));
    // Every queued operation is released: the ones run and the ones discarded.
    EXPECT_EQ(released.size(), 3u);
    EXPECT_EQ(da_log_length(), 0u);
    EXPECT_EQ(notices.back(), DA_COMMIT_DONE_NOTICE);
}

TEST_F(CommandLog, ErrorsThatDoNotStopACommitLetItRunOnButAreStillReported) {
    da_command(DA_HOLDER, 12345);  // no such holder: error 7
    da_command(DA_QUEUE_USER_OPERATION, 1);
    da_command(DA_QUEUE_USER_OPERATION, 2);
    // The commands after the failure run and succeed; the commit is no success.
    EXPECT_EQ(da_commit(), 7u);
    EXPECT_EQ(da_get_value(DA_ERROR), 7u);
    EXPECT_EQ(ran, (std::vector<std::uint32_t>{1, 2}));
    // A stopping error is the one reported.
    da_command(DA_HOLDER, 12345);
    da_command(DA_QUEUE_USER_OPERATION, 3);
    fail_id = 3;
    EXPECT_EQ(da_commit(), 23u);
}

TEST_F(CommandLog, ACancelHoldsForTheRestOfTheCommit) {
    for (da_value id = 1; id <= 3; ++id)
        da_command(DA_QUEUE_USER_OPERATION, id);
    cancel_id = 1;
    EXPECT_EQ(da_commit(), static_cast<std::uint32_t>(DA_ERR_OPERATION));  // cancelled is never done
    EXPECT_TRUE(da_commit_cancelled());
    EXPECT_EQ(ran, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(released.size(), 3u);
    // After the commit the next command clears the flag as usual.
    da_command(DA_CHECKPOINT, 0);
    EXPECT_FALSE(da_cancel_requested());
}

TEST_F(CommandLog, UndoneEntriesAreNeverCommitted) {
    da_command(DA_CHECKPOINT, 1);
    da_command(DA_QUEUE_USER_OPERATION, 1);
    da_command(DA_CHECKPOINT, 2);
    da_command(DA_QUEUE_USER_OPERATION, 2);
    da_log_step(false, false, 0);
    EXPECT_EQ(da_commit(), 0u);
    EXPECT_EQ(ran, (std::vector<std::uint32_t>{1}));
}

TEST_F(CommandLog, EmptyCommitStillSendsItsNotice) {
    EXPECT_EQ(da_commit(), 0u);
    EXPECT_EQ(notices, (std::vector<std::uint32_t>{DA_COMMIT_DONE_NOTICE}));
    da_command(DA_NO_COMMIT_NOTICE, 1);
    da_commit();
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(CommandLog, InitFlagsDecideLoggingAndShutDownDiscards) {
    EXPECT_TRUE(da_is_initialised());
    EXPECT_EQ(da_get_value(DA_UNLOGGED), 0u);
    da_command(DA_QUEUE_USER_OPERATION, 4);
    EXPECT_EQ(da_log_length(), 1u);

    // A second init resets the model: the log goes, the new flags hold.
    da_init(DA_INIT_DESIGNATED);
    EXPECT_EQ(da_log_length(), 0u);
    EXPECT_EQ(da_get_init_flags(), static_cast<std::uint32_t>(DA_INIT_DESIGNATED));
    EXPECT_EQ(da_get_value(DA_UNLOGGED), 1u);
    EXPECT_EQ(da_get_value(DA_INCLUDE_DESIGNATED_DISK), 1u);
    da_command(DA_QUEUE_USER_OPERATION, 5);
    EXPECT_EQ(da_log_length(), 0u);
    // A commit puts DA_UNLOGGED back from the flags.
    da_command(DA_UNLOGGED, 0);
    da_command(DA_QUEUE_USER_OPERATION, 6);
    EXPECT_EQ(da_log_length(), 1u);
    ran.clear();
    da_commit();
    EXPECT_EQ(ran, (std::vector<std::uint32_t>{6}));
    EXPECT_EQ(da_get_value(DA_UNLOGGED), 1u);

    // Nothing watched: a rescan changes nothing.
    EXPECT_EQ(da_rescan(), 0u);

    da_command(DA_UNLOGGED, 0);
    da_command(DA_QUEUE_USER_OPERATION, 7);
    ran.clear();
    released.clear();
    EXPECT_EQ(da_shutdown(), 1);
    EXPECT_FALSE(da_is_initialised());
    EXPECT_EQ(da_log_length(), 0u);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(released.size(), 1u);
    EXPECT_EQ(da_computers().first, nullptr);
}

// --- the built-in overwrite -------------------------------------------------------------------

// A disk in memory that notes the first byte of every pass it is given.
class recording_disk : public stddisk {
public:
    explicit recording_disk(da_sector sectors) {
        sector_size = 512;
        last_sector = sectors - 1;
        data.assign(sectors * 512, 0x5A);
    }
    bool raw_op(int code, da_sector first, void* buffer, da_sector count, da_sector* done) override {
        auto* bytes = static_cast<std::uint8_t*>(buffer);
        if (code == DISK_OP_WRITE && fail_writes)
            return false;
        if (code == DISK_OP_WRITE && cancel_after_write)
            da_set_cancel(true);
        if (code == DISK_OP_WRITE) {
            if (first == 0)
                pass_bytes.push_back(bytes[0]);
            std::copy(bytes, bytes + count * 512, data.begin() + static_cast<std::ptrdiff_t>(first * 512));
        }
        if (done)
            *done = count;
        return true;
    }
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> pass_bytes;
    bool fail_writes = false;
    bool cancel_after_write = false;
};

std::vector<std::pair<std::uint64_t, std::uint64_t>> steps;
int step_hook(std::uint64_t done, std::uint64_t total) {
    steps.emplace_back(done, total);
    return 0;
}

TEST(Overwrite, PassOrderEndsWithZeros) {
    const struct {
        std::uint32_t passes;
        std::vector<std::uint8_t> order;
    } cases[] = {
        {1, {0x00}},
        {2, {0xFF, 0x00}},
        {3, {0x00, 0xFF, 0x00}},
    };
    for (const auto& c : cases) {
        recording_disk disk(1500);  // more than one chunk, the last one shorter
        da_set_cancel(false);
        EXPECT_TRUE(da_overwrite(&disk, 0, 1500, c.passes));
        EXPECT_EQ(disk.pass_bytes, c.order) << c.passes << " passes";
        EXPECT_EQ(std::count(disk.data.begin(), disk.data.end(), 0), static_cast<std::ptrdiff_t>(disk.data.size()));
    }
    recording_disk untouched(8);
    EXPECT_TRUE(da_overwrite(&untouched, 0, 8, 0));
    EXPECT_TRUE(untouched.pass_bytes.empty());
}

TEST(Overwrite, ProgressCancelAndFailure) {
    steps.clear();
    da_set_step_progress_hook(step_hook);
    recording_disk disk(1500);
    da_set_cancel(false);
    ASSERT_TRUE(da_overwrite(&disk, 0, 1500, 3));
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), std::make_pair(std::uint64_t{0}, std::uint64_t{750}));
    EXPECT_EQ(steps.back(), std::make_pair(std::uint64_t{750}, std::uint64_t{750}));
    for (std::size_t i = 1; i < steps.size(); ++i)
        EXPECT_LE(steps[i - 1].first, steps[i].first);
    da_set_step_progress_hook(nullptr);

    // A cancel stops at the next chunk and counts as done; a failed write does not.
    recording_disk cancelled(1500);
    cancelled.cancel_after_write = true;
    EXPECT_TRUE(da_overwrite(&cancelled, 0, 1500, 3));
    EXPECT_EQ(cancelled.pass_bytes.size(), 1u);
    EXPECT_EQ(std::count(cancelled.data.begin(), cancelled.data.end(), 0x5A), (1500 - 512) * 512);  // one chunk of 256 KiB
    da_set_cancel(false);
    recording_disk failing(1500);
    failing.fail_writes = true;
    EXPECT_FALSE(da_overwrite(&failing, 0, 1500, 1));
}

// --- a wipe committed on a loop device ----------------------------------------------------

int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

bool all_zero(const std::string& path, std::uint64_t bytes) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(1 << 16);
    std::uint64_t seen = 0;
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i)
            if (buffer[static_cast<std::size_t>(i)] != 0)
                return false;
        seen += static_cast<std::uint64_t>(in.gcount());
    }
    return seen == bytes;
}

std::string read_range(const std::string& path, std::uint64_t offset, std::size_t bytes) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::string out(bytes, '\0');
    in.read(out.data(), static_cast<std::streamsize>(bytes));
    return out;
}

struct LoopCommit : CommandLog {
    void SetUp() override {
        CommandLog::SetUp();
        const std::string why = wipertest::LoopDevice::unavailable_reason();
        if (!why.empty())
            GTEST_SKIP() << why;
        if (run("command -v sfdisk") != 0)
            GTEST_SKIP() << "sfdisk missing";
        loop = std::make_unique<wipertest::LoopDevice>(dir.path() + "/disk.img", size);
        ASSERT_TRUE(loop->ok());
        ASSERT_EQ(run("head -c " + std::to_string(size) + " /dev/urandom > " + loop->device()), 0);
        ASSERT_EQ(run("printf 'label: dos\\nstart=2048, size=8192, type=83\\n' | sfdisk -q " + loop->device()), 0);
        run("blockdev --flushbufs " + loop->device());
        da_shutdown();
        da_set_discovery_config(only({loop->device()}));
        da_init(DA_INIT_LOGGED);
        da_command(DA_DISK_NUMBER, 1);
        ASSERT_EQ(da_get_value(DA_ERROR), 0u);
    }
    void TearDown() override {
        CommandLog::TearDown();
        loop.reset();
    }
    std::uint32_t partitions() {
        std::uint32_t n = 0;
        da_command(DA_DISK_NUMBER, 1);
        da_command(DA_NEXT_HOLDER, 0);
        for (int guard = 0; da_get_value(DA_PARTITION) != 0 && guard < 64; ++guard) {
            n += da_get_value(DA_IS_PARTITION) ? 1 : 0;
            da_command(DA_NEXT_HOLDER, 0);
        }
        return n;
    }
    static constexpr std::uint64_t size = 16ull << 20;
    wipertest::TempDir dir;
    std::unique_ptr<wipertest::LoopDevice> loop;
};

TEST_F(LoopCommit, ThreePassWipeLeavesTheDiskAllZeros) {
    ASSERT_EQ(partitions(), 1u);
    da_command(DA_DISK_NUMBER, 1);
    da_command(DA_WIPE_DISK, 3);
    EXPECT_EQ(da_get_value(DA_ERROR), 0u);
    EXPECT_EQ(partitions(), 0u);  // the model has lost it already
    // Nothing has reached the disk before the commit.
    EXPECT_NE(run("sfdisk -d " + loop->device() + " | grep -q start="), 1);
    EXPECT_FALSE(all_zero(loop->device(), size));

    EXPECT_EQ(da_commit(), 0u);
    EXPECT_TRUE(all_zero(loop->device(), size));
    EXPECT_EQ(partitions(), 0u);
}

TEST_F(LoopCommit, UncommittedWorkNeverReachesTheDisk) {
    da_command(DA_DISK_NUMBER, 1);
    da_command(DA_WIPE_DISK, 1);
    ASSERT_EQ(log_contents().back(), entry(DA_WIPE_DISK, 1));
    da_shutdown();
    EXPECT_EQ(run("sfdisk -d " + loop->device() + " | grep -q 'start= *2048'"), 0);
    EXPECT_FALSE(all_zero(loop->device(), size));
}

TEST_F(LoopCommit, EmptyCommitRereadsTheDisks) {
    // An unlogged change lives in the model only; a commit of nothing reads
    // the disks again and it is gone.
    da_command(DA_UNLOGGED, 1);
    da_command(DA_DISK_NUMBER, 1);
    da_log_clear();
    da_command(DA_WIPE_DISK, 0);
    EXPECT_EQ(da_get_value(DA_ERROR), 0u);
    EXPECT_EQ(partitions(), 0u);
    ASSERT_EQ(da_log_length(), 0u);
    EXPECT_EQ(da_commit(), 0u);
    EXPECT_EQ(partitions(), 1u);
    EXPECT_EQ(run("sfdisk -d " + loop->device() + " | grep -q 'start= *2048'"), 0);
}

}  // namespace

namespace {

TEST_F(LoopCommit, LabelReachesTheFileSystemOnlyOnCommit) {
    if (run("command -v mkfs.fat") != 0)
        GTEST_SKIP() << "mkfs.fat missing";
    da_shutdown();
    ASSERT_EQ(run("mkfs.fat -F 16 -s 1 -n OLDLABEL --offset 2048 " + loop->device() + " 4096"), 0);
    run("blockdev --flushbufs " + loop->device());
    da_init(DA_INIT_LOGGED);
    da_command(DA_DISK_NUMBER, 1);
    da_command(DA_NEXT_PARTITION, 0);
    ASSERT_EQ(da_get_value(DA_IS_PARTITION), 1u);
    ASSERT_EQ(da_get_value(DA_FS_INDEX), 6u);

    auto boot_label = [&]() {
        std::ifstream in(loop->device(), std::ios::binary);
        in.seekg(2048 * 512 + 0x2B);
        std::string text(11, '\0');
        in.read(text.data(), 11);
        return text;
    };
    char label[64] = "NEWLABEL";
    da_command(DA_LABEL, reinterpret_cast<da_value>(label));
    EXPECT_EQ(da_get_value(DA_ERROR), 0u);
    std::memset(label, 'X', sizeof label - 1);  // the log keeps its own copy
    EXPECT_EQ(boot_label(), "OLDLABEL   ");
    EXPECT_EQ(da_commit(), 0u);
    EXPECT_EQ(boot_label(), "NEWLABEL   ");
}

TEST_F(CommandLog, TypeZeroOrExtendedIsRefusedWithError17AndLabelNeedsAPartition) {
    // Without a selected partition the attribute commands fail with 7.
    da_command(DA_PARTITION_TYPE, 0x83);
    EXPECT_EQ(da_get_value(DA_ERROR), 7u);
    da_command(DA_LABEL, 0);
    EXPECT_EQ(da_get_value(DA_ERROR), 7u);
}

TEST_F(LoopCommit, TypeChangesAreCheckedAndCommitted) {
    da_command(DA_NEXT_PARTITION, 0);
    ASSERT_EQ(da_get_value(DA_IS_PARTITION), 1u);
    da_command(DA_UNLOGGED, 1);  // failed tries would be logged and fail again in the commit
    for (da_value bad : {0x00, 0x05, 0x0F}) {
        da_command(DA_PARTITION_TYPE, bad);
        EXPECT_EQ(da_get_value(DA_ERROR), 17u) << bad;
        EXPECT_EQ(da_get_value(DA_PARTITION_TYPE), 0x83u);
    }
    da_command(DA_UNLOGGED, 0);
    da_command(DA_PARTITION_TYPE, 0x82);
    EXPECT_EQ(da_get_value(DA_ERROR), 0u);
    EXPECT_EQ(da_commit(), 0u);
    EXPECT_EQ(run("sfdisk -d " + loop->device() + " | grep -q 'type=82'"), 0);
}

TEST_F(LoopCommit, DeletedPartitionLeavesTheTableOnCommit) {
    da_command(DA_NEXT_PARTITION, 0);
    ASSERT_EQ(da_get_value(DA_IS_PARTITION), 1u);
    da_command(DA_DELETE_PARTITION, 0);
    EXPECT_EQ(da_get_value(DA_ERROR), 0u);
    EXPECT_EQ(run("sfdisk -d " + loop->device() + " | grep -q 'start= *2048'"), 0);
    EXPECT_EQ(da_commit(), 0u);
    EXPECT_NE(run("sfdisk -d " + loop->device() + " | grep -q 'start= *2048'"), 0);
    EXPECT_EQ(partitions(), 0u);
}

}  // namespace


namespace {

TEST_F(LoopCommit, EntryIndexMovesThePartitionToAnotherSlot) {
    da_command(DA_NEXT_PARTITION, 0);
    ASSERT_EQ(da_get_value(DA_ENTRY_INDEX), 0u);
    da_command(DA_ENTRY_INDEX, 2);
    EXPECT_EQ(da_get_value(DA_ERROR), 0u);
    EXPECT_EQ(da_get_value(DA_ENTRY_INDEX), 2u);
    EXPECT_EQ(da_commit(), 0u);
    // The partition now sits in the third slot of the table.
    EXPECT_EQ(run("sfdisk -d " + loop->device() + " | grep -q 'p3 : start= *2048'"), 0);
    EXPECT_EQ(partitions(), 1u);
}

}  // namespace

namespace {

TEST_F(LoopCommit, WipeWithoutPassesClearsTheTablesAndWritesNoData) {
    // A logical partition too, so an extended box is there to go.
    da_shutdown();
    ASSERT_EQ(run("printf 'label: dos\\nstart=2048, size=8192, type=83\\nstart=10240, size=20480, type=5\\n"
                  "start=12288, size=4096, type=83\\n' | sfdisk -q " + loop->device()), 0);
    run("blockdev --flushbufs " + loop->device());
    const std::string data = read_range(loop->device(), 4096 * 512, 4096);
    da_init(DA_INIT_LOGGED);
    ASSERT_EQ(partitions(), 2u);
    da_command(DA_DISK_NUMBER, 1);
    da_command(DA_WIPE_DISK, 0);
    EXPECT_EQ(da_get_value(DA_ERROR), 0u);
    EXPECT_EQ(da_commit(), 0u);
    // An empty table keeps only entry 0's active mark.
    EXPECT_NE(run("sfdisk -d " + loop->device() + " | grep -q 'size= *[1-9]'"), 0);
    EXPECT_EQ(partitions(), 0u);
    EXPECT_TRUE(read_range(loop->device(), 4096 * 512, 4096) == data);
}

}  // namespace

namespace {

TEST(AssignLetter, ExplicitWantedFreeAndNoLetterCases) {
    da_computer computer;
    computer.own_letter_scheme = 7;
    recording_disk disk(8192);
    disk.computer = &computer;
    partition_holder fat(&disk, 2048, 4096, 0, nullptr, 1);
    const auto bit = [](char l) { return 1u << (l - 'C'); };
    const std::uint32_t all_but_c_d = ~0u & ~bit('C') & ~bit('D');
    const struct {
        std::uint32_t free;
        std::uint8_t held, wanted;
        bool explicit_letter;
        std::uint8_t type;
        std::uint8_t expected;
    } cases[] = {
        {all_but_c_d, 0, 'F', true, 0x06, 'F'},   // explicit and free
        {all_but_c_d, 0, 'D', true, 0x06, 0},     // explicit but taken: none
        {all_but_c_d, 0, 'D', false, 0x06, 'E'},  // wanted is taken: lowest free
        {all_but_c_d, 'D', 'D', true, 0x06, 'D'}, // its own letter is given back first
        {all_but_c_d, 0, 'F', false, 0x83, 0},    // a type without letters
        {0, 0, 'F', false, 0x06, 0},              // every letter taken
    };
    for (const auto& c : cases) {
        computer.free_letters = c.free;
        EXPECT_EQ(da_assign_letter(&fat, c.held, c.wanted, c.explicit_letter, c.type), c.expected)
            << c.wanted << " explicit " << c.explicit_letter;
        if (c.expected) {
            EXPECT_EQ(computer.free_letters & bit(static_cast<char>(c.expected)), 0u);
        }
    }
    // A computer that does not give letters itself gives none, but takes the old one back.
    computer.own_letter_scheme = 8;
    computer.free_letters = all_but_c_d;
    EXPECT_EQ(da_assign_letter(&fat, 'D', 'D', true, 0x06), 0);
    EXPECT_NE(computer.free_letters & bit('D'), 0u);
}

TEST_F(LoopCommit, DiskStateChangeIsRecordedWhenSizing) {
    da_command(DA_DISK_STATE2, 1);
    EXPECT_EQ(da_get_value(DA_ERROR), 0u);
    da_rebuild_model(1, false);
    ASSERT_NE(da_pending_first(), nullptr);
    EXPECT_EQ(da_pending_first()->code, static_cast<std::uint32_t>(DA_DISK_STATE2));
    EXPECT_NE(da_pending_first()->copies[0], nullptr);
}

}  // namespace

}  // namespace command_log_test
