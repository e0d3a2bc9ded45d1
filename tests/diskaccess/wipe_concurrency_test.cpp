// A wipe and the re-read of another disk's tables running at once: each
// disk's read/write errors reach its own caller. The wipe's error policy
// travels with the wipe's own transfers; the other disk's question goes to
// the client's hook, never to the wipe.
#include "diskaccess/device_use.h"
#include "diskaccess/da_init.h"
#include "diskaccess/front.h"
#include "diskaccess/hooks.h"
#include "tables/table_refresh.h"
#include "diskaccess/wipe_algorithm.h"
#include "wipe/wipe_engine.h"
#include "diskaccess/wipe_log.h"
#include "diskaccess/wipe_random.h"

#include "fault_disk.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "only_disks.h"
#include "front/front_context.h"

namespace wipe_concurrency_test {

namespace {

using faulttest::fault_disk;

// What the client's hook was asked, from whichever thread.
struct question {
    da_value disk;
    int code;
    da_sector sector;
};
std::mutex mutex;
std::condition_variable changed;
std::vector<question> asked;
da_value wiped = 0;           // the wiped disk's handle
bool other_read_done = false;  // the other disk's re-read has finished

// Answers "ignore all" for the wiped disk, once the other disk has been
// re-read meanwhile; "abort" for anything else.
int client_hook(da_value disk, int code, da_sector sector, da_value) {
    std::unique_lock<std::mutex> lock(mutex);
    asked.push_back({disk, code, sector});
    changed.notify_all();
    if (disk != wiped)
        return DA_IO_ABORT;
    changed.wait(lock, [] { return other_read_done; });
    return DA_IO_IGNORE_ALL;
}

void make_image(const std::string& path, std::uint64_t sectors) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<char> sector(512, 0x5A);
    for (std::uint64_t s = 0; s < sectors; ++s)
        out.write(sector.data(), 512);
}

TEST(WipeBesideARescan, EachDisksErrorsReachItsOwnCaller) {
    wipertest::TempDir dir;
    const std::string a = dir.file("wiped.img"), b = dir.file("other.img");
    make_image(a, 4096);
    make_image(b, 4096);
    faulttest::fault_disks faults;
    da_context_reset();
    da_set_discovery_config(faults.config({a, b}));
    da_init(DA_INIT_LOGGED);
    ASSERT_EQ(faults.made.size(), 2u);
    fault_disk& wiped_disk = *faults.made.at(a);
    fault_disk& other_disk = *faults.made.at(b);
    wiped_disk.fail_sector(100, false, true);
    wiped_disk.fail_sector(3000, false, true);
    other_disk.fail_sector(0, true, false);
    wiped = wiped_disk.handle();
    asked.clear();
    other_read_done = false;
    const da_io_error_hook saved = da_get_io_error_hook();
    da_set_io_error_hook(client_hook);

    WProgramRandom random;
    WContainer algorithms;
    ASSERT_TRUE(algorithms.Parse("[Zeros]\r\nwrite = 0x00\r\n", &random));
    wipe_log log;
    bool wipe_ok = false;
    std::thread wipe_thread([&] {
        da_device_use_scope guard;
        guard.guard(&wiped_disk, 0, 4096);
        da_algorithm_wipe wipe(&wiped_disk, algorithms.Algorithms()[0].get());
        wipe.log = &log;
        wipe_ok = wipe.run(0, 4096);
    });
    // The other disk is read while the wipe waits for its first answer.
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [] { return !asked.empty(); });
    }
    const bool other_ok = read_model_table(&other_disk);
    {
        std::lock_guard<std::mutex> lock(mutex);
        other_read_done = true;
        changed.notify_all();
    }
    wipe_thread.join();
    da_set_io_error_hook(saved);

    // The wipe: asked once, then "ignore all" held for its second error.
    EXPECT_TRUE(wipe_ok);
    // The other disk: its own question, answered by the client with abort.
    EXPECT_FALSE(other_ok);
    std::vector<da_value> wiped_questions, other_questions;
    for (const question& q : asked)
        (q.disk == wiped ? wiped_questions : other_questions).push_back(q.disk);
    EXPECT_EQ(wiped_questions.size(), 1u);
    EXPECT_FALSE(other_questions.empty());
    // Only the wipe's own errors are in its log.
    std::size_t errors = 0;
    for (const wipe_log_record& record : log.records())
        if (record.kind == wipe_log_record::error) {
            EXPECT_EQ(record.handle, wiped);
            ++errors;
        }
    EXPECT_EQ(errors, 2u);
    EXPECT_FALSE(wiped_disk.ignore_all.load());
    EXPECT_FALSE(other_disk.ignore_all.load());
    da_shutdown();
    da_set_discovery_config(only({}));
    da_context_reset();
}

// The sector-0 overlay state of a disk object, switched by a wipe on one
// thread while transfers of the same disk read it on another.
TEST(WipeBesideARescan, TheOverlayStateIsSharedSafely) {
    wipertest::TempDir dir;
    const std::string a = dir.file("overlay.img");
    make_image(a, 4096);
    faulttest::fault_disks faults;
    da_context_reset();
    da_set_discovery_config(faults.config({a}));
    da_init(DA_INIT_LOGGED);
    ASSERT_EQ(faults.made.size(), 1u);
    fault_disk& disk = *faults.made.at(a);
    disk.set_sector0_remap(true);

    WProgramRandom random;
    WContainer algorithms;
    ASSERT_TRUE(algorithms.Parse("[Ones]\r\nwrite = 0xFF, 4\r\n", &random));
    std::atomic<bool> done{false};
    bool wipe_ok = false;
    std::thread wipe_thread([&] {
        da_device_use_scope guard;
        guard.guard(&disk, 2048, 2048);
        da_algorithm_wipe wipe(&disk, algorithms.Algorithms()[0].get());
        wipe_ok = wipe.run(2048, 2048);
        done.store(true);
    });
    std::vector<std::uint8_t> sector(512);
    int reads = 0;
    while (!done.load() || reads == 0) {
        EXPECT_TRUE(disk.op(DISK_OP_READ, 0, sector.data(), 1, nullptr));
        ++reads;
    }
    wipe_thread.join();
    EXPECT_TRUE(wipe_ok);
    EXPECT_TRUE(disk.sector0_remapped());
    da_shutdown();
    da_set_discovery_config(only({}));
    da_context_reset();
}

}  // namespace

}  // namespace wipe_concurrency_test
