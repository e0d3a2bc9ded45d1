// A disk's partition tables read again before a partition's wipe writes by
// them, on image files of the test's own that sfdisk partitions and that
// are then written again behind the library's back: the same tables (boot
// code aside) let the wipe run, another entry, another extended chain or a
// table sector that cannot be read stop it before its first write, with a
// text that names the disk. Reading again changes nothing of the model, a
// table this program wrote itself is no change, and a table edit is not
// written over another program's table either.
#include "diskaccess/da_init.h"
#include "diskaccess/disk.h"
#include "diskaccess/front.h"
#include "diskaccess/hooks.h"
#include "diskaccess/table_reread.h"
#include "diskaccess/user_operations.h"
#include "diskaccess/wipe_algorithm.h"
#include "diskaccess/wipe_random.h"

#include "commit_probes.h"
#include "fault_disk.h"
#include "seeded_bytes.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "only_disks.h"
#include "front/front_context.h"

namespace table_reread_test {

namespace {

using DaProcessor::AlgorithmWipeOperation;
using DaProcessor::UserOperation;

constexpr std::uint64_t kImageBytes = 16ull << 20;
// Partition 1, and an extended partition whose first table is at 10240.
constexpr const char* kLayout =
    "start=2048, size=8192, type=83\\nstart=10240, size=20480, type=5\\n"
    "start=12288, size=4096, type=83\\nstart=18432, size=4096, type=83\\n";
constexpr da_sector kFirstLogicalTable = 10240;

// What the error hook was told.
auto& reports = commit_probes::errors;

class TablesReadAgain : public ::testing::Test {
public:
    void SetUp() override {
        if (!wipertest::have_program("sfdisk"))
            GTEST_SKIP() << "sfdisk missing";
        da_context_reset();
        da_register_processors();
        ASSERT_TRUE(algorithms.Parse("[Ones]\r\nwrite = 0xFF\r\n", &random));
        saved_run = da_get_user_op_run_hook();
        saved_error = da_get_error_hook();
        da_set_user_op_run_hook(commit_probes::run_user_operation);
        da_set_error_hook(commit_probes::error_hook);
        reports.clear();
        image = dir.file("disk.img");
    }
    void TearDown() override {
        operation.reset();
        da_shutdown();
        da_set_user_op_run_hook(saved_run);
        da_set_error_hook(saved_error);
        da_set_discovery_config(only({}));
        da_context_reset();
    }

    // The image filled with noise and partitioned, and the library started on it.
    void Start() {
        wipertest::write_bytes(image, wipertest::seeded_bytes(kImageBytes, 41));
        ASSERT_EQ(Partition(kLayout), 0);
        da_set_discovery_config(faults.config({image}));
        da_init(DA_INIT_LOGGED);
        ASSERT_EQ(da_get_value(DA_DISK_COUNT), 1u);
    }
    void Stop() {
        operation.reset();
        da_shutdown();
        faults.made.clear();
        reports.clear();
    }
    // sfdisk writes the image as another program would, the library holding it.
    int Partition(const std::string& table) const {
        return wipertest::run_command("printf 'label: dos\\n" + table +
                                      "' | sfdisk -q --force --no-reread --no-tell-kernel " + image +
                                      " >/dev/null 2>&1");
    }
    stddisk* Disk() {
        da_command(DA_DISK_NUMBER, 1);
        return reinterpret_cast<stddisk*>(da_get_value(DA_DISK_OBJECT));
    }
    faulttest::fault_disk& Faulty() { return *faults.made.at(image); }
    // The partition of the model that starts at `first`, made current.
    bool SelectAt(da_sector first) {
        da_command(DA_DISK_NUMBER, 1);
        da_command(DA_PARTITION, 0);
        for (int guard = 0; guard < 64; ++guard) {
            da_command(DA_NEXT_HOLDER, 0);
            if (da_get_value(DA_PARTITION) == 0)
                return false;
            if (da_get_value(DA_IS_PARTITION) && da_get_value(DA_FIRST_SECTOR) == first)
                return true;
        }
        return false;
    }
    // The wipe of partition 1 queued.
    void QueueWipeOfPartitionOne() {
        ASSERT_TRUE(SelectAt(2048));
        operation = std::make_unique<AlgorithmWipeOperation>(algorithms.Algorithms()[0].get(), true);
        da_command(DA_QUEUE_USER_OPERATION, static_cast<da_value>(operation->id));
        ASSERT_EQ(da_get_value(DA_ERROR), 0u);
    }

    wipertest::TempDir dir;
    faulttest::fault_disks faults;
    std::string image;
    WProgramRandom random;
    WContainer algorithms;
    std::unique_ptr<AlgorithmWipeOperation> operation;
    da_user_op_run_hook saved_run = nullptr;
    da_error_hook saved_error = nullptr;
};

struct reread_case {
    const char* name;
    std::function<void(TablesReadAgain&)> change;
    da_tables_state state;
};

TEST_F(TablesReadAgain, AChangedTableStopsThePartitionWipeBeforeItsFirstWrite) {
    const std::vector<reread_case> cases = {
        {"nothing changed", [](TablesReadAgain&) {}, DA_TABLES_SAME},
        {"boot code only",
         [](TablesReadAgain& t) {
             const std::vector<std::uint8_t> code(440, 0xC3);
             const int fd = ::open(t.image.c_str(), O_WRONLY);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::pwrite(fd, code.data(), code.size(), 0), static_cast<ssize_t>(code.size()));
             ::close(fd);
         },
         DA_TABLES_SAME},
        {"partition 1 moved",
         [](TablesReadAgain& t) {
             ASSERT_EQ(t.Partition("start=4096, size=6144, type=83\\nstart=10240, size=20480, type=5\\n"
                                   "start=12288, size=4096, type=83\\nstart=18432, size=4096, type=83\\n"),
                       0);
         },
         DA_TABLES_CHANGED},
        {"a type alone",
         [](TablesReadAgain& t) {
             ASSERT_EQ(wipertest::run_command("sfdisk -q --force --no-reread --no-tell-kernel --part-type " +
                                              t.image + " 1 7 >/dev/null 2>&1"),
                       0);
         },
         DA_TABLES_CHANGED},
        {"the extended chain alone",
         [](TablesReadAgain& t) {
             ASSERT_EQ(t.Partition("start=2048, size=8192, type=83\\nstart=10240, size=20480, type=5\\n"
                                   "start=12288, size=4096, type=83\\nstart=18432, size=2048, type=83\\n"),
                       0);
         },
         DA_TABLES_CHANGED},
        {"a logical table unreadable",
         [](TablesReadAgain& t) { t.Faulty().fail_sector(kFirstLogicalTable, true, false); },
         DA_TABLES_UNREADABLE},
    };
    for (const reread_case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        QueueWipeOfPartitionOne();
        c.change(*this);
        const std::vector<std::uint8_t> before = wipertest::read_bytes(image);
        const std::uint64_t written_before = Faulty().sectors_written.load();

        EXPECT_EQ(da_reread_tables(Disk()), c.state);
        // The model stays as it was read, and reading wrote nothing.
        EXPECT_TRUE(SelectAt(2048));
        EXPECT_EQ(da_get_value(DA_SECTOR_COUNT), 8192u);
        EXPECT_EQ(Faulty().sectors_written.load(), written_before);

        const std::uint32_t result = da_commit();
        if (c.state == DA_TABLES_SAME) {
            EXPECT_EQ(result, 0u);
            EXPECT_GT(Faulty().sectors_written.load(), written_before);
        } else {
            EXPECT_EQ(result, static_cast<std::uint32_t>(DA_ERR_USER_OPERATION));
            EXPECT_EQ(Faulty().sectors_written.load(), written_before);
            EXPECT_TRUE(wipertest::read_bytes(image) == before) << "the image was written";
            ASSERT_FALSE(reports.empty());
            EXPECT_NE(reports.back().find("Nothing of partition 1 of disk 1 was written: the partition table of disk 1"),
                      std::string::npos)
                << reports.back();
        }
        Stop();
    }
}

// A commit that writes a logical table and then wipes partition 1: the
// table on the disk is the one this run wrote, so the wipe runs; after the
// commit the written table is what a second read finds.
TEST_F(TablesReadAgain, ATableThisProgramWroteIsNoChange) {
    Start();
    ASSERT_TRUE(SelectAt(12288));
    da_command(DA_PARTITION_TYPE, 0x82);
    ASSERT_EQ(da_get_value(DA_ERROR), 0u);
    QueueWipeOfPartitionOne();
    const std::uint64_t written_before = Faulty().sectors_written.load();
    EXPECT_EQ(da_commit(), 0u);
    EXPECT_GT(Faulty().sectors_written.load(), written_before + 8192);
    EXPECT_TRUE(reports.empty()) << reports.front();
    EXPECT_EQ(da_reread_tables(Disk()), DA_TABLES_SAME);
    ASSERT_TRUE(SelectAt(12288));
    EXPECT_EQ(da_get_value(DA_PARTITION_TYPE), 0x82u);
}

// Another program changes a type and nothing else: a rescan takes the new
// table, so that reading again finds it the same from then on.
TEST_F(TablesReadAgain, ARescanTakesATableThatChangedOnlyATypeSoItIsTheSameAfterwards) {
    Start();
    ASSERT_EQ(wipertest::run_command("sfdisk -q --force --no-reread --no-tell-kernel --part-type " + image +
                                     " 1 7 >/dev/null 2>&1"),
              0);
    ASSERT_EQ(da_reread_tables(Disk()), DA_TABLES_CHANGED);
    da_command(DA_WATCH_DISK_CHANGES, 1);
    EXPECT_NE(da_rescan() & 3u, 0u);
    da_command(DA_WATCH_DISK_CHANGES, 0);
    EXPECT_EQ(da_reread_tables(Disk()), DA_TABLES_SAME);
    ASSERT_TRUE(SelectAt(2048));
    EXPECT_EQ(da_get_value(DA_PARTITION_TYPE), 0x07u);
}

// A type change logged on the layout read at the start, committed after
// another program moved partition 1: the model's table is not written over
// the other program's, and the text names the disk.
TEST_F(TablesReadAgain, ATableEditIsNotWrittenOverAnotherProgramsTable) {
    Start();
    ASSERT_TRUE(SelectAt(2048));
    da_command(DA_PARTITION_TYPE, 0x82);
    ASSERT_EQ(da_get_value(DA_ERROR), 0u);
    ASSERT_EQ(Partition("start=4096, size=6144, type=83\\n"), 0);
    const std::vector<std::uint8_t> before = wipertest::read_bytes(image);
    const std::uint64_t written_before = Faulty().sectors_written.load();
    EXPECT_EQ(da_commit(), static_cast<std::uint32_t>(DA_ERR_OPERATION));
    EXPECT_EQ(Faulty().sectors_written.load(), written_before);
    EXPECT_TRUE(wipertest::read_bytes(image) == before) << "the image was written";
    const std::string said =
        "The partition table of disk 1 was not written: another program changed it after it was read, and this "
        "table written over it would undo that change. Read the disks again and make the change anew.";
    EXPECT_NE(std::find(reports.begin(), reports.end(), said), reports.end());
}

}  // namespace

}  // namespace table_reread_test
