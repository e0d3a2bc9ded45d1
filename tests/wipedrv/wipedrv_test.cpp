// The wipe driver end to end on loop devices of the test's own: what a
// whole-disk and a partition wipe leave on the medium, a run over two
// disks, progress, the verify pass's reads, cancel, and the read/write
// error question. WIPER_DISKS always names only the test's devices.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "loop_device.h"
#include "temp_dir.h"

namespace wipedrv_test {

namespace {

constexpr std::uint8_t old_byte = 0xC3;
constexpr std::uint64_t chunk_bytes = 128 * 1024;

using run_result = wipertest::CommandOutput;

// Runs the driver with WIPER_DISKS set to `disks` (unset when null).
run_result wipedrv(const char* disks, const std::string& arguments) {
    std::string command = disks ? "WIPER_DISKS='" + std::string(disks) + "' " : "env -u WIPER_DISKS ";
    command += std::string(WIPEDRV_PATH) + " " + arguments + " 2>&1";
    return wipertest::run_output(command);
}

int shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

void fill_file(const std::string& path, std::uint64_t bytes, std::uint8_t value) {
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    std::vector<std::uint8_t> block(1 << 20, value);
    for (std::uint64_t at = 0; at < bytes; at += block.size())
        ASSERT_EQ(::pwrite(fd, block.data(), block.size(), static_cast<off_t>(at)), ssize_t(block.size()));
    ::fsync(fd);
    ::close(fd);
}

std::vector<std::uint8_t> read_file(const std::string& path, std::uint64_t bytes) {
    std::vector<std::uint8_t> data(bytes);
    const int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::pread(fd, data.data(), data.size(), 0), static_cast<ssize_t>(bytes));
    ::close(fd);
    return data;
}

// Sectors (of 512 bytes) read from a block device so far.
std::uint64_t sectors_read(const std::string& device) {
    std::ifstream stat("/sys/block/" + device.substr(device.rfind('/') + 1) + "/stat");
    std::uint64_t reads = 0, merged = 0, sectors = 0;
    stat >> reads >> merged >> sectors;
    return sectors;
}

// The content rule of an algorithm wipe: inside [begin, end) bytes every
// chunk repeats the last write pass's pattern from the chunk's first byte;
// outside it the bytes are those of `before`.
::testing::AssertionResult wiped_exactly(const std::vector<std::uint8_t>& data,
                                         const std::vector<std::uint8_t>& before, std::uint64_t begin,
                                         std::uint64_t end, const std::vector<std::uint8_t>& pattern) {
    for (std::uint64_t o = 0; o < data.size(); ++o) {
        const std::uint8_t want =
            o < begin || o >= end ? before[o] : pattern[((o - begin) % chunk_bytes) % pattern.size()];
        if (data[o] != want)
            return ::testing::AssertionFailure() << "byte " << o << " is " << int(data[o]) << ", not "
                                                 << int(want) << " (range " << begin << ".." << end << ")";
    }
    return ::testing::AssertionSuccess();
}

// A random pattern is not known outside the driver; the range must still
// hold one pattern of that length, restarted at every chunk, and none of
// the old bytes.
::testing::AssertionResult wiped_with_some_pattern(const std::vector<std::uint8_t>& data,
                                                   const std::vector<std::uint8_t>& before, std::uint64_t begin,
                                                   std::uint64_t end, std::size_t length) {
    const std::vector<std::uint8_t> pattern(data.begin() + begin, data.begin() + begin + length);
    if (pattern == std::vector<std::uint8_t>(length, old_byte))
        return ::testing::AssertionFailure() << "the range still holds the old bytes";
    return wiped_exactly(data, before, begin, end, pattern);
}

const char algorithm_file[] =
    "[COMMON]\r\n"
    "CP = UTF-8\r\n"
    "\r\n"
    "[Three bytes verified]\r\n"
    ";Writes 55 AA 92 and reads it back\r\n"
    "write = 0x55:0xAA:0x92\r\n"
    "verify = previous\r\n"
    "\r\n"
    "[Zeros]\r\n"
    "write = 0x00\r\n"
    "\r\n"
    "[Random and its complement]\r\n"
    "write = random, 1000\r\n"
    "write = !previous\r\n"
    "verify = previous\r\n";

const std::vector<std::uint8_t> three_bytes = {0x55, 0xAA, 0x92};

class Wipedrv : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto reason = wipertest::LoopDevice::unavailable_reason(); !reason.empty())
            GTEST_SKIP() << reason;
        std::ofstream(dir.file("algoritm.ini"), std::ios::binary) << algorithm_file;
    }

    wipertest::LoopDevice& add_disk(std::uint64_t bytes) {
        const std::string image = dir.file("disk" + std::to_string(loops.size()) + ".img");
        loops.push_back(std::make_unique<wipertest::LoopDevice>(image, bytes));
        auto& loop = *loops.back();
        EXPECT_TRUE(loop.ok());
        if (loop.ok())
            fill_file(loop.image(), bytes, old_byte);
        return loop;
    }

    std::string disks() const {
        std::string list;
        for (const auto& l : loops)
            list += (list.empty() ? "" : ",") + l->device();
        return list;
    }

    run_result wipe(const std::string& algorithm, const std::string& rest) {
        return wipedrv(disks().c_str(),
                       "wipe --file " + dir.file("algoritm.ini") + " --algorithm '" + algorithm + "' " + rest);
    }

    // "progress DONE TOTAL" lines as pairs.
    static std::vector<std::pair<std::uint64_t, std::uint64_t>> progress(const run_result& r) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
        for (const auto& l : r.starting("progress ")) {
            std::uint64_t done = 0, total = 0;
            std::sscanf(l.c_str(), "progress %lu %lu", &done, &total);
            out.emplace_back(done, total);
        }
        return out;
    }

    wipertest::TempDir dir;
    std::vector<std::unique_ptr<wipertest::LoopDevice>> loops;
};

TEST(WipedrvCommandLine, HelpAndNoDisksNamed) {
    const run_result help = wipedrv("", "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("wipedrv wipe --file ALGORITHM_FILE --algorithm NAME"), std::string::npos);
    // Without an allow-list the driver never looks for disks.
    for (const char* disks : {static_cast<const char*>(nullptr), "", ","}) {
        const run_result r = wipedrv(disks, "list");
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find("WIPER_DISKS"), std::string::npos) << r.out;
        EXPECT_TRUE(r.starting("disk ").empty()) << r.out;
    }
    EXPECT_EQ(wipedrv("/nonexistent.img", "wipe --algorithm x 1").status, 2);
    EXPECT_EQ(wipedrv("/nonexistent.img", "wipe --file f --algorithm x 1:0").status, 2);
}

TEST_F(Wipedrv, WholeDiskWipeLeavesThePatternAndItsVerifyReadsTheDevice) {
    const std::uint64_t bytes = 8 << 20, sectors = bytes / 512;
    auto& loop = add_disk(bytes);
    ASSERT_TRUE(loop.ok());
    const run_result list = wipedrv(disks().c_str(), "list");
    ASSERT_EQ(list.status, 0) << list.out;
    EXPECT_TRUE(list.has("disk 1 " + loop.device() + " sector-size 512 sectors " + std::to_string(sectors)))
        << list.out;

    const std::uint64_t reads_before = sectors_read(loop.device());
    const run_result r = wipe("Three bytes verified", "1");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(r.has("queued 1 1 range 0 " + std::to_string(sectors) + " work " + std::to_string(2 * sectors)))
        << r.out;
    EXPECT_TRUE(r.has("commit done")) << r.out;
    EXPECT_TRUE(r.starting("question").empty()) << r.out;
    // The verify pass read the whole range from the device itself.
    EXPECT_GE(sectors_read(loop.device()) - reads_before, sectors);

    const auto p = progress(r);
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.back(), std::make_pair(2 * sectors, 2 * sectors));
    EXPECT_TRUE(wiped_exactly(read_file(loop.image(), bytes), {}, 0, bytes, three_bytes));
}

TEST_F(Wipedrv, WithoutAVerifyPassTheRangeIsNotReadBack) {
    const std::uint64_t bytes = 8 << 20, sectors = bytes / 512;
    auto& loop = add_disk(bytes);
    ASSERT_TRUE(loop.ok());
    const std::uint64_t reads_before = sectors_read(loop.device());
    const run_result r = wipe("Zeros", "1");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_LT(sectors_read(loop.device()) - reads_before, sectors / 2);
    EXPECT_TRUE(wiped_exactly(read_file(loop.image(), bytes), {}, 0, bytes, {0x00}));
}

TEST_F(Wipedrv, PartitionWipeCoversItsWidenedRangeAndNothingElse) {
    if (shell("command -v sfdisk") != 0)
        GTEST_SKIP() << "sfdisk is missing";
    const std::uint64_t bytes = 32 << 20;
    auto& loop = add_disk(bytes);
    ASSERT_TRUE(loop.ok());
    // A partition with gaps that no holder covers on both sides (the free
    // space around it ends and starts on track boundaries), and a logical
    // partition inside an extended one.
    ASSERT_EQ(shell("printf 'label: dos\\nstart=2048, size=8192, type=83\\nstart=12000, size=4000, type=7\\n"
                    "start=20000, size=20000, type=5\\nstart=22000, size=3000, type=83\\n' | sfdisk -q " +
                    loop.device()),
              0);
    shell("blockdev --flushbufs " + loop.device());
    const std::vector<std::uint8_t> before = read_file(loop.image(), bytes);

    const run_result list = wipedrv(disks().c_str(), "list");
    ASSERT_EQ(list.status, 0) << list.out;
    EXPECT_TRUE(list.has("partition 1:1 first 2048 count 8192 type 0x83 wipe-range 2016 8224")) << list.out;
    EXPECT_TRUE(list.has("partition 1:2 first 12000 count 4000 type 0x07 wipe-range 11088 4912")) << list.out;
    EXPECT_TRUE(list.has("partition 1:5 first 22000 count 3000 type 0x83 wipe-range 21168 3832")) << list.out;

    const run_result r = wipe("Three bytes verified", "1:2 1:5");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(r.has("queued 1 1:2 range 11088 4912 work 9824")) << r.out;
    EXPECT_TRUE(r.has("queued 2 1:5 range 21168 3832 work 7664")) << r.out;
    // The descriptions name the partitions with their own sizes.
    EXPECT_NE(r.out.find("pending"), std::string::npos);
    const auto p = progress(r);
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.back(), std::make_pair(std::uint64_t(7664), std::uint64_t(7664)));

    std::vector<std::uint8_t> expected = before;
    const auto data = read_file(loop.image(), bytes);
    // The second wipe's range is checked against the first wipe's result.
    for (std::uint64_t o = 11088 * 512; o < (11088 + 4912) * 512; ++o)
        expected[o] = three_bytes[((o - 11088 * 512) % chunk_bytes) % 3];
    EXPECT_TRUE(wiped_exactly(data, expected, 21168 * 512, (21168 + 3832) * 512, three_bytes));
    // The tables are untouched: the layout reads back the same.
    const run_result again = wipedrv(disks().c_str(), "list");
    EXPECT_EQ(again.lines, list.lines);
}

TEST_F(Wipedrv, OneRunWipesTwoDisks) {
    const std::uint64_t bytes = 4 << 20, sectors = bytes / 512;
    auto& first = add_disk(bytes);
    auto& second = add_disk(bytes);
    ASSERT_TRUE(first.ok() && second.ok());
    const run_result r = wipe("Random and its complement", "2 1");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(r.has("queued 1 2 range 0 " + std::to_string(sectors) + " work " + std::to_string(3 * sectors)))
        << r.out;
    EXPECT_EQ(r.starting("wipe ").size(), 2u) << r.out;
    EXPECT_TRUE(r.has("wipe 1 done") && r.has("wipe 2 done")) << r.out;
    // Each wipe reports the end of each of its three passes, over the
    // wipe's own total, and ends at DONE = TOTAL.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pass_ends;
    for (const auto& p : progress(r))
        if (p.first % sectors == 0)
            pass_ends.push_back(p);
    const std::pair<std::uint64_t, std::uint64_t> one{sectors, 3 * sectors}, two{2 * sectors, 3 * sectors},
        three{3 * sectors, 3 * sectors};
    EXPECT_EQ(pass_ends, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{one, two, three, one, two, three}));
    for (auto* loop : {&first, &second})
        EXPECT_TRUE(wiped_with_some_pattern(read_file(loop->image(), bytes), std::vector<std::uint8_t>(bytes, old_byte),
                                            0, bytes, 1000));
}

TEST_F(Wipedrv, CancelStopsAfterTheCurrentChunkAndTheCommitSaysSo) {
    const std::uint64_t bytes = 64 << 20, sectors = bytes / 512;
    auto& loop = add_disk(bytes);
    ASSERT_TRUE(loop.ok());
    const run_result r = wipe("Zeros", "--cancel-after 1 1");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(r.has("commit cancelled")) << r.out;
    EXPECT_TRUE(r.has("wipe 1 failed")) << r.out;
    // The first report comes after the 19th chunk; the cancel is noticed
    // right after it, so exactly 19 chunks reached the disk.
    ASSERT_EQ(progress(r).size(), 1u) << r.out;
    EXPECT_EQ(progress(r)[0], std::make_pair(19 * chunk_bytes / 512, sectors));
    const std::vector<std::uint8_t> old(bytes, old_byte);
    EXPECT_TRUE(wiped_exactly(read_file(loop.image(), bytes), old, 0, 19 * chunk_bytes, {0x00}));
}

// A loop device over a sparse image on a small memory file system: writes
// past what the file system holds fail with an I/O error.
class WipedrvWriteErrors : public Wipedrv {
protected:
    void SetUp() override {
        Wipedrv::SetUp();
        if (IsSkipped())
            return;
        mount_point = dir.file("small");
        ::mkdir(mount_point.c_str(), 0755);
        if (::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=1m") != 0)
            GTEST_SKIP() << "a memory file system cannot be mounted here";
        mounted = true;
        loops.push_back(std::make_unique<wipertest::LoopDevice>(mount_point + "/disk.img", bytes));
        ASSERT_TRUE(loops.back()->ok());
    }
    void TearDown() override {
        loops.clear();
        if (mounted)
            ::umount2(mount_point.c_str(), MNT_DETACH);
    }

    static constexpr std::uint64_t bytes = 4 << 20;
    std::string mount_point;
    bool mounted = false;
};

TEST_F(WipedrvWriteErrors, AbortFailsTheWipeAndTheCommit) {
    const run_result r = wipe("Zeros", "1");
    EXPECT_EQ(r.status, 1) << r.out;
    const auto questions = r.starting("question ");
    ASSERT_EQ(questions.size(), 1u) << r.out;
    // Type error, traced, with retry, ignore, ignore all and cancel.
    EXPECT_NE(questions[0].find("code 0x000101F4 flags 0x3851 heading \"Write error\""), std::string::npos)
        << questions[0];
    EXPECT_NE(questions[0].find("could not be written"), std::string::npos) << questions[0];
    EXPECT_TRUE(r.has("answer abort"));
    EXPECT_TRUE(r.has("wipe 1 failed")) << r.out;
    EXPECT_TRUE(r.has("commit failed")) << r.out;
}

TEST_F(WipedrvWriteErrors, IgnoreAllAsksOnceAndTheRunStillFails) {
    const run_result r = wipe("Zeros", "--answer ignore-all 1");
    EXPECT_EQ(r.starting("question ").size(), 1u) << r.out;
    EXPECT_TRUE(r.has("wipe 1 done")) << r.out;
    // Sectors that could not be written keep the run from counting as a success.
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.starting("error-sectors ").size(), 1u) << r.out;
}

TEST_F(WipedrvWriteErrors, RetryGivesUpAfterThreeTries) {
    const run_result r = wipe("Zeros", "--answer retry 1");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.starting("question ").size(), 4u) << r.out;
    EXPECT_EQ(r.starting("answer retry").size(), 3u) << r.out;
    EXPECT_TRUE(r.has("commit failed")) << r.out;
}

}  // namespace

}  // namespace wipedrv_test
