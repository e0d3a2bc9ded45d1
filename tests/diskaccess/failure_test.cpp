// Every failure of a disk reaches the command that met it: partition-table
// writes, the boot-track copy, the overwrite and the algorithm wipe over a
// disk that fails where it is told to, and a table write onto a loop device
// switched read-only. Each commit returns its error, nothing is reported as
// done, and the bytes outside what was asked stay as they were.
#include "front/command_log.h"
#include "disk/computer.h"
#include "diskaccess/da_init.h"
#include "diskaccess/disk.h"
#include "diskaccess/front.h"
#include "front/fs_info.h"
#include "diskaccess/hooks.h"
#include "diskaccess/user_operations.h"
#include "diskaccess/wipe_algorithm.h"
#include "diskaccess/wipe_random.h"

#include "commit_probes.h"
#include "fault_disk.h"
#include "loop_device.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "only_disks.h"
#include "front/front_context.h"
#include "seeded_bytes.h"

namespace failure_test {

namespace {

using DaProcessor::AlgorithmWipeOperation;
using DaProcessor::UserOperation;
using faulttest::fault_disk;

// Twice the 16384 sectors that the target's partitions reach to, so a stray write past them has
// room to show.
constexpr std::uint64_t image_sectors = 32768;  // 16 MiB

// Sector 0 with primary entries {type, first, count}, and a boot-code mark.
std::vector<std::uint8_t> mbr_of(const std::vector<std::array<std::uint32_t, 3>>& entries, std::uint8_t code) {
    // Holds at most four entries: they start at byte 446 and take 16 bytes each, ending at 510
    // where the signature begins. The boot-code mark stops at byte 400, well short of them.
    std::vector<std::uint8_t> mbr(512, 0);
    for (int i = 0; i < 400; ++i)
        mbr[i] = code;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::uint8_t* e = mbr.data() + 446 + 16 * i;
        // The cylinder/head/sector fields get the usual out-of-range filler, leaving the sector
        // numbers below to count. Byte 0 stays 0, so no entry is active.
        e[1] = 0xFE, e[2] = 0xFF, e[3] = 0xFF, e[5] = 0xFE, e[6] = 0xFF, e[7] = 0xFF;
        e[4] = static_cast<std::uint8_t>(entries[i][0]);
        // Little-endian: a start of 2048 (0x800) is stored as 00 08 00 00.
        for (int b = 0; b < 4; ++b) {
            e[8 + b] = static_cast<std::uint8_t>(entries[i][1] >> (8 * b));
            e[12 + b] = static_cast<std::uint8_t>(entries[i][2] >> (8 * b));
        }
    }
    mbr[510] = 0x55, mbr[511] = 0xAA;
    return mbr;
}

// An image whose every sector carries its own number, so a sector written
// anywhere it should not be shows.
void make_image(const std::string& path, std::uint8_t tag, const std::vector<std::uint8_t>& mbr) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<char> sector(512);
    for (std::uint64_t s = 0; s < image_sectors; ++s) {
        // Each group of 8 bytes is the tag, the sector number in little-endian and three zeros.
        // Sector 5000 (0x1388) of the target repeats A1 88 13 00 00 00 00 00.
        for (int i = 0; i < 512; i += 8) {
            sector[i] = static_cast<char>(tag);
            for (int b = 0; b < 4; ++b)
                sector[i + 1 + b] = static_cast<char>(s >> (8 * b));
        }
        if (s == 0)
            out.write(reinterpret_cast<const char*>(mbr.data()), 512);
        else
            out.write(sector.data(), 512);
    }
}


// The first byte in [from, to) where the images differ; to (or the end of
// the image) when none does.
std::size_t first_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                             std::size_t from, std::size_t to) {
    to = std::min({to, a.size(), b.size()});
    // An empty range counts as equal, which the cases that allow no change at all rely on.
    if (from >= to || std::memcmp(a.data() + from, b.data() + from, to - from) == 0)
        return to;
    // Needs no bound, because memcmp has just shown that a difference exists before to.
    while (a[from] == b[from])
        ++from;
    return from;
}

// What the error hook was told.
auto& reports = commit_probes::errors;

// Keeps the front's global hooks and discovery settings from leaking between tests: SetUp saves
// the hooks and TearDown restores them. Disks are not made in SetUp but by start(), since one test
// calls it once per case and the loop device test not at all.
class FailureReachesTheCaller : public ::testing::Test {
public:
    void SetUp() override {
        da_context_reset();
        da_register_processors();
        // Index 0 writes a pattern; index 1 asks to verify a previous pass before there is one,
        // and is the algorithm expected to be refused.
        ASSERT_TRUE(algorithms.Parse("[Pattern]\r\nwrite = 0x55:0xAA:0x92\r\n"
                                     "[Verify first]\r\nverify = previous\r\nwrite = 0x00\r\n",
                                     &random));
        saved_run = da_get_user_op_run_hook();
        saved_error = da_get_error_hook();
        da_set_user_op_run_hook(commit_probes::run_user_operation);
        da_set_error_hook(commit_probes::error_hook);
        reports.clear();
    }
    void TearDown() override {
        operation.reset();
        da_shutdown();
        da_set_user_op_run_hook(saved_run);
        da_set_error_hook(saved_error);
        // The configuration from start() holds a disk maker that points into faults, so it is
        // replaced before the fixture is destroyed.
        da_set_discovery_config(only({}));
        da_context_reset();
    }

    // Two disks: the target, with two primary partitions, and a source for
    // the boot-track copy, both made as fault disks.
    void start() {
        // Both images are written anew on each call, so damage from one case does not reach the
        // next.
        target = dir.file("target.img");
        source = dir.file("source.img");
        make_image(target, 0xA1, mbr_of({{0x83, 2048, 8192}, {0x07, 12288, 4096}}, 0x11));
        make_image(source, 0xB2, mbr_of({{0x0C, 2048, 4096}}, 0x22));
        da_set_discovery_config(faults.config({target, source}));
        da_init(DA_INIT_LOGGED);
        ASSERT_EQ(da_get_value(DA_DISK_COUNT), 2u);
        // Shows that both disks came from the fault disk maker and can be armed.
        ASSERT_EQ(faults.made.size(), 2u);
    }
    // The disk belongs to the model; faults keeps only a plain pointer, good until da_shutdown.
    fault_disk& target_disk() { return *faults.made.at(target); }

    // Selects a partition of disk 1, the target, by walking its holders from the start, and leaves
    // it selected on success. The walk also meets holders that are not partitions, hence the
    // DA_IS_PARTITION test; a selection of 0 marks its end.
    bool select_partition(std::uint64_t number) {
        da_command(DA_DISK_NUMBER, 1);
        da_command(DA_PARTITION, 0);
        // The limit keeps a walk that never ends from hanging the test.
        for (int guard = 0; guard < 64; ++guard) {
            da_command(DA_NEXT_HOLDER, 0);
            if (da_get_value(DA_PARTITION) == 0)
                return false;
            if (da_get_value(DA_IS_PARTITION) && da_get_value(DA_PARTITION_NUMBER) == number)
                return true;
        }
        return false;
    }

    wipertest::TempDir dir;
    faulttest::fault_disks faults;
    std::string target, source;
    // Declared before algorithms, which is parsed with its address, so it is destroyed after them.
    WProgramRandom random;
    WContainer algorithms;
    // The command queues only the operation's id, so the object has to stay alive here until the
    // commit has run.
    std::unique_ptr<AlgorithmWipeOperation> operation;
    da_user_op_run_hook saved_run = nullptr;
    da_error_hook saved_error = nullptr;
};

// One failure and what it may leave behind. With the range left at 0, 0 the whole target must stay
// as it was and no sector may be written.
struct failure_case {
    const char* name;
    std::function<void(fault_disk&)> arm;
    // Logs the commands; the fixture has selected disk 1.
    std::function<void(FailureReachesTheCaller&)> queue;
    std::uint32_t error;  // what the commit returns
    // The sectors of the target that may have changed: [first, end).
    da_sector may_first = 0, may_end = 0;
};

// Each case starts from fresh disks, queues its commands, arms the fault, commits, and then
// compares bytes, model and reports.
TEST_F(FailureReachesTheCaller, EveryCommandReturnsItsErrorAndWritesNothingElse) {
    const auto select = [](std::uint64_t n) {
        return [n](FailureReachesTheCaller& t) { ASSERT_TRUE(t.select_partition(n)); };
    };
    // Requires the command itself to be accepted, so that the error comes from the commit and not
    // from the logging.
    const auto then = [](std::function<void(FailureReachesTheCaller&)> a, std::uint32_t code, da_value arg) {
        return [a, code, arg](FailureReachesTheCaller& t) {
            a(t);
            da_command(code, arg);
            ASSERT_EQ(da_get_value(DA_ERROR), 0u);
        };
    };
    // Only writes to sector 0 fail; the table can still be read.
    const auto table_write_fails = [](fault_disk& d) { d.fail_sector(0, false, true); };
    const auto wipe_with = [](std::size_t algorithm) {
        return [algorithm](FailureReachesTheCaller& t) {
            ASSERT_TRUE(t.select_partition(1));
            t.operation = std::make_unique<AlgorithmWipeOperation>(t.algorithms.Algorithms()[algorithm].get(), true);
            da_command(DA_QUEUE_USER_OPERATION, static_cast<da_value>(t.operation->id));
        };
    };
    // Disk 2 is selected just to read its handle. Disk 1 must be selected again before the copy,
    // because the selected disk is the destination and the argument names the source.
    const auto source_handle = [](FailureReachesTheCaller&) {
        da_command(DA_DISK_NUMBER, 2);
        const da_value handle = reinterpret_cast<stddisk*>(da_get_value(DA_DISK_OBJECT))->handle();
        da_command(DA_DISK_NUMBER, 1);
        da_command(DA_COPY_BOOT_TRACK, handle);
        ASSERT_EQ(da_get_value(DA_ERROR), 0u);
    };

    // The allowed ranges follow from the layout. Partition 1 is sectors 2048 to 10239, which gives
    // 2048, 10240 and holds the bad sectors 5000 and 9000. The boot track ends at 2048, where that
    // partition begins; when sector 0 itself refuses writes, the range starts at 1. The algorithm
    // wipe may reach up to 12288, the start of partition 2.
    const std::vector<failure_case> cases = {
        {"type change, table write fails", table_write_fails, then(select(1), DA_PARTITION_TYPE, 0x82), 8},
        {"deletion, table write fails", table_write_fails, then(select(2), DA_DELETE_PARTITION, 0), 8},
        {"disk wipe, table write fails", table_write_fails,
         [](FailureReachesTheCaller&) { da_command(DA_DISK_NUMBER, 1), da_command(DA_WIPE_DISK, 1); }, 8},
        {"partition overwrite, a write fails", [](fault_disk& d) { d.fail_sector(5000, false, true); },
         then(select(1), DA_WIPE_PARTITION, 1), 24, 2048, 10240},
        {"partition overwrite, the flush fails", [](fault_disk& d) { d.fail_flush = true; },
         then(select(1), DA_WIPE_PARTITION, 1), 24, 2048, 10240},
        {"boot track copy, a track sector fails", [](fault_disk& d) { d.fail_sector(7, false, true); },
         source_handle, 8, 0, 2048},
        {"boot track copy, the boot code write fails", table_write_fails, source_handle, 8, 1, 2048},
        {"algorithm wipe, a write fails", [](fault_disk& d) { d.fail_sector(9000, false, true); }, wipe_with(0),
         23, 1, 12288},
        {"algorithm wipe, the flush fails", [](fault_disk& d) { d.fail_flush = true; }, wipe_with(0), 23, 1,
         12288},
        {"algorithm that writes nothing", [](fault_disk&) {}, wipe_with(1), 23},
        // Nothing to run the wipe: it fails unrun, and says so.
        {"algorithm wipe, no run hook", [](fault_disk&) { da_set_user_op_run_hook(nullptr); }, wipe_with(0), 23},
    };
    // Summed over all cases, because just the one without a run hook may report this.
    std::size_t not_run_reports = 0;
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each case, since one of them removes the hook.
        da_set_user_op_run_hook(commit_probes::run_user_operation);
        start();
        const std::vector<std::uint8_t> before = wipertest::read_bytes(target);
        const std::vector<std::uint8_t> source_before = wipertest::read_bytes(source);
        da_command(DA_DISK_NUMBER, 1);
        c.queue(*this);
        // Armed after the commands are queued, so selection and planning meet a healthy disk and
        // the commit alone meets the fault.
        c.arm(target_disk());
        // Counts sectors of writes that the fault plan let through, so a refused write does not
        // raise it.
        const std::uint64_t written_before = target_disk().sectors_written.load();

        EXPECT_EQ(da_commit(), c.error);
        EXPECT_EQ(da_get_value(DA_ERROR), c.error);

        const std::vector<std::uint8_t> after = wipertest::read_bytes(target);
        ASSERT_EQ(after.size(), before.size());
        // Outside [may_first, may_end) every byte is as it was.
        for (const auto& [from, to] : {std::pair<std::size_t, std::size_t>{0, c.may_first * 512},
                                      std::pair<std::size_t, std::size_t>{c.may_end * 512, after.size()}}) {
            // For 2048, 10240 the ranges checked are bytes 0 to 1048576 and 5242880 to the end at
            // 16777216. A result equal to the end of the range means no difference.
            const std::size_t o = first_difference(before, after, from, to);
            ASSERT_EQ(o, std::min(to, after.size())) << "sector " << o / 512 << " byte " << o % 512;
        }
        EXPECT_EQ(wipertest::read_bytes(source), source_before);
        if (c.may_end == 0) {
            // Equal bytes would not reveal a write that put the same data back; the counter does.
            EXPECT_EQ(target_disk().sectors_written.load(), written_before);
        }

        // The model shows what the disk holds: the table as it was.
        ASSERT_TRUE(select_partition(1));
        // After the failed type change this must read 0x83 again and not the planned 0x82, and
        // after the failed deletion partition 2 must still be found.
        EXPECT_EQ(da_get_value(DA_PARTITION_TYPE), 0x83u);
        EXPECT_TRUE(select_partition(2));
        operation.reset();
        da_shutdown();
        // These pointers are stale after the shutdown. Emptying the map also makes the count in
        // start() prove that new disks were made.
        faults.made.clear();
        for (const std::string& report : reports)
            not_run_reports += report.find("was not run") != std::string::npos;
        // Matches the name in the table above, so the two must be changed together.
        if (std::string(c.name) == "algorithm that writes nothing") {
            // Refused with a reason.
            ASSERT_FALSE(reports.empty());
            EXPECT_NE(reports.back().find("Verify first"), std::string::npos) << reports.back();
        }
        reports.clear();
    }
    EXPECT_EQ(not_run_reports, 1u);
}

// The same rule with the kernel refusing the write instead of a fault disk, so the error passes
// through the ordinary disk code.
TEST_F(FailureReachesTheCaller, TableWriteOntoAReadOnlyLoopDeviceFailsTheCommit) {
    const std::string why = wipertest::LoopDevice::unavailable_reason();
    if (!why.empty())
        GTEST_SKIP() << why;
    if (!wipertest::have_program("sfdisk") || !wipertest::have_program("blockdev"))
        GTEST_SKIP() << "sfdisk or blockdev missing";
    wipertest::LoopDevice loop(dir.file("ro.img"), 16 << 20);
    ASSERT_TRUE(loop.ok());
    const std::string& dev = loop.device();
    ASSERT_EQ(wipertest::run_command("printf 'label: dos\\nstart=2048, size=8192, type=83\\n' | sfdisk -q " + dev +
                                     " >/dev/null 2>&1"),
              0);
    da_set_discovery_config(only({dev}));
    da_init(DA_INIT_LOGGED);
    ASSERT_TRUE(select_partition(1));
    da_command(DA_PARTITION_TYPE, 0x82);
    ASSERT_EQ(da_get_value(DA_ERROR), 0u);
    // Switched only after the change is logged, so that discovery and planning work on a writable
    // device and the commit is the first to be refused.
    ASSERT_EQ(wipertest::run_command("blockdev --setro " + dev), 0);

    // The same code as for a table write that fails on a fault disk.
    EXPECT_EQ(da_commit(), 8u);
    wipertest::run_command("blockdev --setrw " + dev);
    std::string dump;
    wipertest::run_captured("sfdisk -d " + dev, &dump);
    // The table on the device must still hold the old type, and the model below has to agree with
    // it.
    EXPECT_NE(dump.find("type=83"), std::string::npos) << dump;
    ASSERT_TRUE(select_partition(1));
    EXPECT_EQ(da_get_value(DA_PARTITION_TYPE), 0x83u);
}

}  // namespace

}  // namespace failure_test
