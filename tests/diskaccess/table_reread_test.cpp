// A disk's partition tables read again before a partition's wipe writes by
// them, on image files of the test's own that sfdisk partitions and that
// are then written again behind the library's back: the same tables (boot
// code aside) let the wipe run, another entry, another extended chain or a
// table sector that cannot be read stop it before its first write, with a
// text that names the disk. Reading again changes nothing of the model, a
// table this program wrote itself is no change, and a table edit is not
// written over another program's table either, nor any other write of
// the front chosen on the old layout.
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
#include "tables/holder.h"
#include "tables/partition_entries.h"
#include "tables/table_check.h"
#include "tables/table_walker.h"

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
    void Start(bool fat = false) {
        wipertest::write_bytes(image, wipertest::seeded_bytes(kImageBytes, 41));
        ASSERT_EQ(Partition(kLayout), 0);
        if (fat)
            ASSERT_EQ(wipertest::run_command("mkfs.fat -F 16 -s 1 -n BEFORE --offset 2048 " + image +
                                             " 4096 >/dev/null 2>&1"),
                      0);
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

// Partition 1 moved to the end by another program and its old place made
// partition 2, between the choice and the commit or while the wipe before
// it runs: each write the front was asked for on the old layout writes
// nothing, the commit fails and the text says why.
struct moved_case {
    const char* name;
    std::function<void()> queue;  // partition 1 is current
    bool during_the_wipe;         // a wipe of partition 1 runs before, and the move comes after it
    const char* said;             // how the report starts
};

std::function<void()> after_user_operation;
std::uint8_t run_then_move(std::uint32_t context, std::uint32_t holder, std::uint32_t* id) {
    const std::uint8_t ran = commit_probes::run_user_operation(context, holder, id);
    if (after_user_operation)
        after_user_operation();
    return ran;
}

TEST_F(TablesReadAgain, NoWriteOfTheFrontGoesByALayoutAnotherProgramReplaced) {
    if (!wipertest::have_program("mkfs.fat"))
        GTEST_SKIP() << "mkfs.fat missing";
    const char* moved = "start=20480, size=8192, type=83\\nstart=2048, size=8192, type=83\\n";
    const char* wiped =
        "Nothing of the partition at sector 2048 of disk 1 was written: the partition table of disk 1 was changed";
    const char* changed =
        "This change to the partition at sector 2048 of disk 1 wrote nothing: the partition table of disk 1 was "
        "changed";
    static std::uint8_t label[64] = "AFTER";
    const std::vector<moved_case> cases = {
        {"DA_WIPE_PARTITION", [] { da_command(DA_WIPE_PARTITION, 1); }, false, wiped},
        {"DA_EDIT_FS", [] { da_command(DA_EDIT_FS, da_get_value(DA_FS_INDEX)); }, false, changed},
        {"DA_LABEL", [] { da_command(DA_LABEL, reinterpret_cast<da_value>(label)); }, false, changed},
        {"DA_DELETE_PARTITION", [] { da_command(DA_DELETE_PARTITION, 0); }, false, changed},
        {"DA_EDIT_FS after the wipe", [] { da_command(DA_EDIT_FS, da_get_value(DA_FS_INDEX)); }, true, changed},
        {"DA_WIPE_PARTITION after the wipe", [] { da_command(DA_WIPE_PARTITION, 1); }, true, wiped},
    };
    da_set_user_op_run_hook(run_then_move);
    for (const moved_case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(true);
        if (c.during_the_wipe)
            QueueWipeOfPartitionOne();
        ASSERT_TRUE(SelectAt(2048));
        c.queue();
        ASSERT_EQ(da_get_value(DA_ERROR), 0u);
        std::vector<std::uint8_t> moved_image;
        after_user_operation = [&] {
            ASSERT_EQ(Partition(moved), 0);
            moved_image = wipertest::read_bytes(image);
        };
        if (!c.during_the_wipe)
            after_user_operation();
        const std::uint32_t result = da_commit();
        after_user_operation = nullptr;
        EXPECT_EQ(result, static_cast<std::uint32_t>(DA_ERR_OPERATION));
        ASSERT_FALSE(moved_image.empty()) << "not moved";
        EXPECT_TRUE(wipertest::read_bytes(image) == moved_image) << "written by the old layout";
        EXPECT_TRUE(std::any_of(reports.begin(), reports.end(),
                                [&](const std::string& said) { return said.rfind(c.said, 0) == 0; }))
            << (reports.empty() ? std::string("nothing said") : reports.back());
        Stop();
    }
}

// An overlay disk: sector 0 holds an entry of type 0x55 and the real table
// sits in sector 1, where the overlay keeps it. Another program that knows
// nothing of the overlay writes a plain table over sector 0, the same
// layout as sector 1's: the overlay is gone and the disk is another one,
// though the remapped sector still reads the same.
TEST_F(TablesReadAgain, APlainTableWrittenOverAnOverlaysSectorZeroIsAChange) {
    wipertest::write_bytes(image, wipertest::seeded_bytes(kImageBytes, 43));
    ASSERT_EQ(Partition(kLayout), 0);
    std::vector<std::uint8_t> plain = wipertest::read_bytes(image);
    plain.resize(512);
    std::vector<std::uint8_t> overlay(512, 0);
    overlay[446 + 4] = 0x55;
    overlay[446 + 8] = 1;    // from sector 1
    overlay[446 + 12] = 62;  // for 62 sectors
    overlay[510] = 0x55;
    overlay[511] = 0xAA;
    const auto put = [&](const std::vector<std::uint8_t>& sector, off_t at) {
        const int fd = ::open(image.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, sector.data(), sector.size(), at), 512);
        ::close(fd);
    };
    put(plain, 512);
    put(overlay, 0);
    da_set_discovery_config(faults.config({image}));
    da_init(DA_INIT_LOGGED);
    ASSERT_EQ(da_get_value(DA_DISK_COUNT), 1u);
    ASSERT_TRUE(Disk()->sector0_remapped());
    ASSERT_TRUE(SelectAt(2048));

    EXPECT_EQ(da_reread_tables(Disk()), DA_TABLES_SAME);
    put(plain, 0);
    EXPECT_EQ(da_reread_tables(Disk()), DA_TABLES_CHANGED);
    // Reading again leaves the disk as the model knows it.
    EXPECT_TRUE(Disk()->sector0_remapped());
    EXPECT_EQ(Disk()->state(), 0u);

    QueueWipeOfPartitionOne();
    const std::vector<std::uint8_t> before = wipertest::read_bytes(image);
    EXPECT_EQ(da_commit(), static_cast<std::uint32_t>(DA_ERR_USER_OPERATION));
    EXPECT_TRUE(wipertest::read_bytes(image) == before) << "the image was written";
}

// A disk whose first logical table sits on a weak sector: its reads fail
// until it is written. The user answered the scan's read error with
// "ignore all", "ignore" or "stop". Checking the tables asks nothing again
// and finds the sector as unreadable as it was (no change); partition 1,
// whose table reads fine, is wiped and nothing else; the disk wiped whole
// gets its empty table and the pattern in every sector, the weak one
// included.
int scan_answer = DA_IO_IGNORE_ALL;
int questions = 0;
bool scanning = false;
// A question asked after the scan is stopped.
int answer_question(da_value, int code, da_sector, da_value) {
    ++questions;
    return scanning && code == DISK_OP_READ ? scan_answer : DA_IO_ABORT;
}

class WeakTableSector : public TablesReadAgain, public ::testing::WithParamInterface<int> {
public:
    void SetUp() override {
        TablesReadAgain::SetUp();
        if (IsSkipped())
            return;
        saved_io = da_get_io_error_hook();
        da_set_io_error_hook(answer_question);
        scan_answer = GetParam();
        questions = 0;
        scanning = true;
        faults.arm = [this](faulttest::fault_disk& disk) {
            disk.weaken_sector(kFirstLogicalTable);
            if (weak_sector_zero)
                disk.weaken_sector(0);
        };
        ASSERT_NO_FATAL_FAILURE(Start());
        scanning = false;
        ASSERT_GE(questions, 1) << "the scan asks about the weak sector";
        questions = 0;
        // A run starts with no answer kept from the scan, as a commit's does.
        Disk()->ignore_all.store(false);
        before = wipertest::read_bytes(image);
    }
    void TearDown() override {
        TablesReadAgain::TearDown();
        da_set_io_error_hook(saved_io);
    }
    bool AllOnes(std::uint64_t first_byte, std::uint64_t end_byte) const {
        const std::vector<std::uint8_t> now = wipertest::read_bytes(image);
        return std::all_of(now.begin() + static_cast<std::ptrdiff_t>(first_byte),
                           now.begin() + static_cast<std::ptrdiff_t>(end_byte),
                           [](std::uint8_t b) { return b == 0xFF; });
    }

    da_io_error_hook saved_io = nullptr;
    std::vector<std::uint8_t> before;
    bool weak_sector_zero = false;
};

// Sector 0 weak as well: the disk's own table could not be read at the
// start either, and the wipe writes its empty table over it.
class WeakTableSectors : public WeakTableSector {
public:
    void SetUp() override {
        weak_sector_zero = true;
        WeakTableSector::SetUp();
    }
};

INSTANTIATE_TEST_SUITE_P(ScanAnswers, WeakTableSectors,
                         ::testing::Values(DA_IO_IGNORE_ALL, DA_IO_SKIP, DA_IO_ABORT));

INSTANTIATE_TEST_SUITE_P(ScanAnswers, WeakTableSector,
                         ::testing::Values(DA_IO_IGNORE_ALL, DA_IO_SKIP, DA_IO_ABORT));

TEST_P(WeakTableSector, ATableCheckAsksNothingAndAnUnreadableSectorThatStaysSoIsNoChange) {
    EXPECT_EQ(da_reread_tables(Disk()), DA_TABLES_SAME);
    EXPECT_EQ(questions, 0);
    EXPECT_TRUE(Faulty().weak(kFirstLogicalTable));
    // Another program writes the sector: now it reads, and holds a table
    // the first read never saw.
    std::vector<std::uint8_t> table(512, 0);
    table[510] = 0x55;
    table[511] = 0xAA;
    da_sector done = 0;
    ASSERT_TRUE(Faulty().raw_op(DISK_OP_WRITE, kFirstLogicalTable, table.data(), 1, &done));
    EXPECT_EQ(da_reread_tables(Disk()), DA_TABLES_CHANGED);
    EXPECT_EQ(questions, 0);
}

TEST_P(WeakTableSector, PartitionOneIsWipedAndNothingElse) {
    QueueWipeOfPartitionOne();
    EXPECT_EQ(da_commit(), 0u);
    EXPECT_EQ(questions, 0);
    EXPECT_TRUE(reports.empty()) << reports.front();
    const std::vector<std::uint8_t> now = wipertest::read_bytes(image);
    ASSERT_EQ(now.size(), before.size());
    const std::uint64_t first = operation->first_sector * 512;
    const std::uint64_t end = first + operation->sector_count * 512;
    EXPECT_LE(first, 2048u * 512);
    EXPECT_GE(end, (2048u + 8192) * 512);
    EXPECT_LE(end, kFirstLogicalTable * 512);
    EXPECT_TRUE(AllOnes(first, end));
    EXPECT_TRUE(std::equal(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(first), before.begin()));
    EXPECT_TRUE(std::equal(now.begin() + static_cast<std::ptrdiff_t>(end), now.end(),
                           before.begin() + static_cast<std::ptrdiff_t>(end)));
    EXPECT_TRUE(Faulty().weak(kFirstLogicalTable));
}

void WipeWhole(WeakTableSector& t) {
    da_command(DA_DISK_NUMBER, 1);
    da_command(DA_PARTITION, 0);
    da_command(DA_WIPE_DISK, 0);
    ASSERT_EQ(da_get_value(DA_ERROR), 0u);
    t.operation = std::make_unique<AlgorithmWipeOperation>(t.algorithms.Algorithms()[0].get(), false);
    da_command(DA_QUEUE_USER_OPERATION, static_cast<da_value>(t.operation->id));
    ASSERT_EQ(da_get_value(DA_ERROR), 0u);
    EXPECT_EQ(da_commit(), 0u);
    EXPECT_EQ(questions, 0);
    EXPECT_TRUE(reports.empty()) << reports.front();
    EXPECT_GT(t.Faulty().sectors_written.load(), 0u) << commit_probes::notices.size();
    EXPECT_TRUE(t.AllOnes(0, kImageBytes));
    EXPECT_FALSE(t.Faulty().weak(kFirstLogicalTable));
    EXPECT_FALSE(t.Faulty().weak(0));
}

TEST_P(WeakTableSectors, TheDiskWipedWholeGetsThePatternInEverySector) { WipeWhole(*this); }

TEST_P(WeakTableSector, TheDiskWipedWholeGetsThePatternInEverySector) {
    WipeWhole(*this);
}

}  // namespace

}  // namespace table_reread_test

namespace table_reread_test {

namespace {

// A damaged disk's unread parts are neither free space nor dropped: what an
// unreadable table sector describes is an area of its own, which nothing
// takes for free space and which is wiped only when chosen itself, and a
// table write keeps every entry its action did not choose as the disk has it.

constexpr da_sector kLastSector = kImageBytes / 512 - 1;
constexpr da_sector kExtendedEnd = 10240 + 20480 - 1;

struct listed {
    da_sector first = 0;
    da_sector count = 0;
    bool operator==(const listed&) const = default;
};
std::ostream& operator<<(std::ostream& out, const listed& l) { return out << "[" << l.first << " +" << l.count << "]"; }

// The free areas and the unread areas of disk 1, as the front lists them.
void ListDisk(std::vector<listed>& free, std::vector<listed>& unread) {
    da_command(DA_DISK_NUMBER, 1);
    da_command(DA_PARTITION, 0);
    for (int guard = 0; guard < 64; ++guard) {
        da_command(DA_NEXT_HOLDER, 0);
        if (da_get_value(DA_PARTITION) == 0)
            return;
        const listed l{da_get_value(DA_FIRST_SECTOR), da_get_value(DA_SECTOR_COUNT)};
        if (da_get_value(DA_IS_FREE_SPACE))
            free.push_back(l);
        else if (!da_get_value(DA_IS_PARTITION) && !da_get_value(DA_IS_TABLE) &&
                 (da_get_value(DA_HOLDER_FLAGS) & DA_HOLDER_UNREAD))
            unread.push_back(l);
    }
}

TEST_P(WeakTableSector, TheAreaBehindTheUnreadableTableIsNoFreeSpace) {
    std::vector<listed> free, unread;
    ListDisk(free, unread);
    EXPECT_EQ(unread, (std::vector<listed>{{kFirstLogicalTable + 1, kExtendedEnd - kFirstLogicalTable}}));
    for (const listed& l : free)
        EXPECT_TRUE(l.first + l.count <= kFirstLogicalTable || l.first > kExtendedEnd) << l;
}

TEST_P(WeakTableSectors, NothingOfTheDiskIsFreeSpace) {
    std::vector<listed> free, unread;
    ListDisk(free, unread);
    EXPECT_EQ(unread, (std::vector<listed>{{1, kLastSector}}));
    EXPECT_TRUE(free.empty()) << free.front();
}

// The area chosen as itself: its sectors get the pattern, and nothing else
// is written (its unreadable table sector neither).
TEST_P(WeakTableSector, TheAreaChosenAsItselfIsWipedAndNothingElse) {
    da_command(DA_DISK_NUMBER, 1);
    da_command(DA_HOLDER_AT, kFirstLogicalTable + 1);
    ASSERT_EQ(da_get_value(DA_FIRST_SECTOR), kFirstLogicalTable + 1);
    ASSERT_EQ(da_get_value(DA_IS_FREE_SPACE), 0u);
    operation = std::make_unique<AlgorithmWipeOperation>(algorithms.Algorithms()[0].get(), true);
    Processor::String description;
    operation->GetDescription(description);
    std::string text;
    description.toUTF8String(text);
    EXPECT_NE(text.find("unreadable area at sector 10241 of disk 1"), std::string::npos) << text;
    da_command(DA_QUEUE_USER_OPERATION, static_cast<da_value>(operation->id));
    ASSERT_EQ(da_get_value(DA_ERROR), 0u);
    EXPECT_EQ(da_commit(), 0u);
    EXPECT_TRUE(reports.empty()) << reports.front();
    const std::vector<std::uint8_t> now = wipertest::read_bytes(image);
    const std::uint64_t first = (kFirstLogicalTable + 1) * 512;
    const std::uint64_t end = (kExtendedEnd + 1) * 512;
    EXPECT_TRUE(AllOnes(first, end));
    EXPECT_TRUE(std::equal(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(first), before.begin()));
    EXPECT_TRUE(std::equal(now.begin() + static_cast<std::ptrdiff_t>(end), now.end(),
                           before.begin() + static_cast<std::ptrdiff_t>(end)));
    EXPECT_TRUE(Faulty().weak(kFirstLogicalTable));
}

// Partition 1 wiped, then formatted again (the wiper's default road) or
// deleted: the step chose partition 1's entry and nothing else, so every
// other byte of every table sector stays as the disk held it, the CHS
// fields sfdisk wrote by its own geometry included (a format keeps
// partition 1's place, so its entry stays too); sfdisk reads the same
// logical partitions.
struct second_step {
    const char* name;
    std::function<void()> queue;
    bool entry_one_cleared;
};
const std::vector<second_step>& SecondSteps() {
    static const std::vector<second_step> steps = {
        {"format", [] { da_command(DA_EDIT_FS, da_get_value(DA_FS_INDEX)); }, false},
        {"delete", [] { da_command(DA_DELETE_PARTITION, 0); }, true},
    };
    return steps;
}

void WipeWithSecondStepKeepsTables(TablesReadAgain& t, const second_step& step) {
    SCOPED_TRACE(step.name);
    const std::vector<std::uint8_t> before = wipertest::read_bytes(t.image);
    const std::string layout = wipertest::run_output("sfdisk -d " + t.image + " 2>/dev/null").out;
    ASSERT_NO_FATAL_FAILURE(t.QueueWipeOfPartitionOne());
    ASSERT_TRUE(t.SelectAt(2048));
    step.queue();
    ASSERT_EQ(da_get_value(DA_ERROR), 0u);
    EXPECT_EQ(da_commit(), 0u);
    EXPECT_TRUE(reports.empty()) << reports.front();
    std::vector<std::uint8_t> expected = before;
    if (step.entry_one_cleared)
        std::fill_n(expected.begin() + 446, 16, 0);
    const std::vector<std::uint8_t> now = wipertest::read_bytes(t.image);
    for (const std::uint64_t sector : {std::uint64_t{0}, std::uint64_t{kFirstLogicalTable}, std::uint64_t{16384}})
        EXPECT_TRUE(std::equal(now.begin() + static_cast<std::ptrdiff_t>(sector * 512),
                               now.begin() + static_cast<std::ptrdiff_t>(sector * 512 + 512),
                               expected.begin() + static_cast<std::ptrdiff_t>(sector * 512)))
            << "table sector " << sector << " holds other bytes";
    const std::string now_layout = wipertest::run_output("sfdisk -d " + t.image + " 2>/dev/null").out;
    if (step.entry_one_cleared)
        EXPECT_EQ(now_layout.find("start=        2048"), std::string::npos) << now_layout;
    else
        EXPECT_EQ(now_layout, layout);
    EXPECT_NE(now_layout.find("start=       12288"), std::string::npos) << now_layout;
    EXPECT_NE(now_layout.find("start=       18432"), std::string::npos) << now_layout;
}

TEST_F(TablesReadAgain, PartitionOneWipedWithItsSecondStepKeepsEveryOtherTableByte) {
    for (const second_step& step : SecondSteps()) {
        ASSERT_NO_FATAL_FAILURE(Start());
        WipeWithSecondStepKeepsTables(*this, step);
        Stop();
    }
}

TEST_P(WeakTableSector, PartitionOneWipedWithItsFormatKeepsEveryOtherTableByte) {
    WipeWithSecondStepKeepsTables(*this, SecondSteps()[0]);
    EXPECT_TRUE(Faulty().weak(kFirstLogicalTable));
}

TEST_P(WeakTableSector, PartitionOneWipedAndDeletedKeepsEveryOtherTableByte) {
    WipeWithSecondStepKeepsTables(*this, SecondSteps()[1]);
    EXPECT_TRUE(Faulty().weak(kFirstLogicalTable));
}

// A logical partition in the free space after the extended partition would
// need a table behind the unreadable one, whose chain is unknown: none is
// made, and the tables stay as read. On the same disk read whole it is made.
TEST_P(WeakTableSector, NoLogicalPartitionIsMadeBehindAnUnreadableTable) {
    stddisk* d = Disk();
    auto* root = static_cast<table_holder*>(d->model_table());
    const std::array<std::uint8_t, 16> link = root->entry[1].raw;
    EXPECT_EQ(create_partition(d, kExtendedEnd + 1 + 64, 64, 1024, false, 0x83, nullptr, false, -1), nullptr);
    EXPECT_TRUE(root->entry[1].raw == link);
    EXPECT_FALSE(root->is_changed());
}

TEST_F(TablesReadAgain, ALogicalPartitionIsMadeAfterTheChainReadWhole) {
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_NE(create_partition(Disk(), kExtendedEnd + 1 + 64, 64, 1024, false, 0x83, nullptr, false, -1), nullptr);
}

// The second logical table cannot be read (ignore all at the start): the
// first logical partition deleted leaves its table with the link to the
// unread one alone; that table is not dropped, so the link and the master
// boot record keep their bytes, and what lies behind the unread table stays
// an unread area, never free space.
TEST_F(TablesReadAgain, ALogicalPartitionDeletedBeforeAnUnreadableTableKeepsTheLinkToIt) {
    constexpr da_sector kSecondLogicalTable = 16384;
    struct io_hook_kept {
        da_io_error_hook saved = da_get_io_error_hook();
        ~io_hook_kept() { da_set_io_error_hook(saved); }
    } kept;
    da_set_io_error_hook(answer_question);
    scan_answer = DA_IO_IGNORE_ALL;
    scanning = true;
    faults.arm = [](faulttest::fault_disk& disk) { disk.weaken_sector(kSecondLogicalTable); };
    Start();
    scanning = false;
    Disk()->ignore_all.store(false);
    const std::vector<std::uint8_t> before = wipertest::read_bytes(image);
    ASSERT_TRUE(SelectAt(12288));
    da_command(DA_DELETE_PARTITION, 0);
    EXPECT_EQ(da_get_value(DA_ERROR), 0u);
    EXPECT_EQ(da_commit(), 0u);
    EXPECT_TRUE(reports.empty()) << reports.front();
    std::vector<std::uint8_t> expected = before;
    std::fill_n(expected.begin() + kFirstLogicalTable * 512 + 446, 16, 0);
    const std::vector<std::uint8_t> now = wipertest::read_bytes(image);
    // A logical table written here carries its boot-area record (bytes 426 to 439).
    std::copy_n(now.begin() + kFirstLogicalTable * 512 + 426, 14, expected.begin() + kFirstLogicalTable * 512 + 426);
    for (const std::uint64_t sector : {std::uint64_t{0}, std::uint64_t{kFirstLogicalTable}, kSecondLogicalTable})
        EXPECT_TRUE(std::equal(now.begin() + static_cast<std::ptrdiff_t>(sector * 512),
                               now.begin() + static_cast<std::ptrdiff_t>(sector * 512 + 512),
                               expected.begin() + static_cast<std::ptrdiff_t>(sector * 512)))
            << "table sector " << sector << " holds other bytes";
    std::vector<listed> free, unread;
    ListDisk(free, unread);
    EXPECT_EQ(unread, (std::vector<listed>{{kSecondLogicalTable + 1, kExtendedEnd - kSecondLogicalTable}}));
    for (const listed& l : free)
        EXPECT_TRUE(l.first + l.count <= kSecondLogicalTable || l.first > kExtendedEnd) << l;
}

// A table that could not be read and that something changed is not written,
// and neither is any other table of its disk; the text says why.
TEST_P(WeakTableSector, AChangedUnreadableTableIsNeverWritten) {
    stddisk* d = Disk();
    table_holder* unread = nullptr;
    for_each_in_chain(d->model_table(), [&](holder* h) {
        if (h->is_table() && h->first == kFirstLogicalTable)
            unread = static_cast<table_holder*>(h);
    });
    ASSERT_TRUE(unread);
    unread->changed = true;
    d->model_table()->set_changed(true);
    const std::uint64_t written_before = Faulty().sectors_written.load();
    EXPECT_FALSE(check_partition_tables(d->computer, WALK_WRITE, d));
    EXPECT_EQ(Faulty().sectors_written.load(), written_before);
    EXPECT_TRUE(wipertest::read_bytes(image) == before) << "the image was written";
    ASSERT_FALSE(reports.empty());
    EXPECT_NE(reports.front().find("The partition table at sector 10240 of disk 1 was not written"),
              std::string::npos)
        << reports.front();
}

}  // namespace

}  // namespace table_reread_test
