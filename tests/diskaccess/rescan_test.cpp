// A rescan finds a partition table that changed behind the library's back.
#include "front/command_log.h"
#include "disk/computer.h"
#include "diskaccess/da_init.h"
#include "diskaccess/disk.h"
#include "diskaccess/front.h"
#include "front/fs_info.h"
#include "tables/holder.h"

#include "loop_device.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "only_disks.h"
#include "front/front_context.h"

namespace rescan_test {

namespace {

int quiet(const std::string& command) { return wipertest::run_command(command + " >/dev/null 2>&1"); }

// Starts each test with one DOS partition at sector 2048 already read and the watch for changes
// on. GoogleTest runs TearDown even after a skip in SetUp, so loop may still be null there.
struct Rescan : ::testing::Test {
    void SetUp() override {
        const std::string why = wipertest::LoopDevice::unavailable_reason();
        if (!why.empty())
            GTEST_SKIP() << why;
        if (!wipertest::have_program("sfdisk"))
            GTEST_SKIP() << "sfdisk missing";
        loop = std::make_unique<wipertest::LoopDevice>(dir.file("disk.img"), 16ull << 20);
        ASSERT_TRUE(loop->ok());
        // The doubled backslash leaves a backslash and an n in the shell command; the shell's
        // printf turns them into the line break.
        write_table("start=2048, size=8192, type=83\\n");
        da_shutdown();  // whatever an earlier test left in the log goes
        da_context_reset();
        da_set_discovery_config(only({loop->device()}));
        da_register_processors();
        da_init(DA_INIT_LOGGED);
        da_command(DA_WATCH_DISK_CHANGES, 1);
    }
    void TearDown() override {
        // The library holds the disk open, so it shuts down before loop.reset() gives up the
        // device.
        da_shutdown();
        da_set_discovery_config(only({}));
        da_context_reset();
        loop.reset();
    }
    void write_table(const std::string& lines) {
        // The library holds the disk open: sfdisk must be told to write anyway.
        ASSERT_EQ(quiet("printf 'label: dos\\n" + lines + "' | sfdisk -q --force --no-reread --no-tell-kernel " +
                        loop->device()), 0);
        // Drops what the kernel has buffered for the device, so the next read sees the new table.
        // The result is not checked.
        quiet("blockdev --flushbufs " + loop->device());
    }
    std::string starts() {
        std::string out;
        for (da_computer* c = da_computers().first; c; c = c->next)
            for (stddisk* d = c->disks.first; d; d = d->next)
                for (holder* h = d->holders.first; h; h = h->next)
                    if (h->is_partition()) {
                        // The space belongs to the expected strings: "2048 " also proves that
                        // da_get_virt_fs found a record, as the text would otherwise be "2048(no
                        // record) ".
                        out += std::to_string(h->first) + (da_get_virt_fs(h) ? "" : "(no record)") + " ";
                    }
        return out;
    }
    wipertest::TempDir dir;
    std::unique_ptr<wipertest::LoopDevice> loop;
};

TEST_F(Rescan, ANewTableIsReadAndReportedAsOneWhenNothingWasLogged) {
    ASSERT_EQ(starts(), "2048 ");
    // Nothing changed: nothing reported, the model stays.
    EXPECT_EQ(da_rescan() & 3u, 0u);
    // The second call shows that the first left nothing behind that passes for a change.
    EXPECT_EQ(da_rescan() & 3u, 0u);
    write_table("start=2048, size=4096, type=83\\nstart=8192, size=8192, type=6\\n");
    const std::uint32_t flags = da_rescan();
    // Bit 0 stands for the new table; bit 1, set when a log is discarded, must stay clear.
    EXPECT_EQ(flags & 3u, 1u);
    EXPECT_EQ(starts(), "2048 8192 ");
    // A commit of nothing keeps what the rescan read.
    EXPECT_EQ(da_commit(), 0u);
    EXPECT_EQ(starts(), "2048 8192 ");
}

TEST_F(Rescan, AChangeWhileCommandsAreLoggedDiscardsTheLog) {
    da_command(DA_CHECKPOINT, 1);
    ASSERT_EQ(da_log_length(), 1u);
    // A disk that did not change leaves the log alone.
    da_rescan();
    EXPECT_EQ(da_log_length(), 1u);
    write_table("start=4096, size=8192, type=83\\n");
    EXPECT_EQ(da_rescan() & 2u, 2u);
    EXPECT_EQ(da_log_length(), 0u);
    EXPECT_EQ(starts(), "4096 ");
}

TEST_F(Rescan, NothingHappensWhileChangesAreNotWatched) {
    da_command(DA_WATCH_DISK_CHANGES, 0);
    write_table("start=4096, size=8192, type=83\\n");
    EXPECT_EQ(da_rescan(), 0u);
    // The disk now says 4096, but the model keeps the start it read in SetUp.
    EXPECT_EQ(starts(), "2048 ");
}

}  // namespace

}  // namespace rescan_test
