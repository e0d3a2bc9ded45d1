// The driver on an image whose chosen sectors fail their reads, served by
// the tests' own file system in user space: the hex view shows "??", edits
// there are refused, and every operation that reads one names it.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "gallery_run.h"
#include "seeded_bytes.h"
#include "temp_dir.h"
#include "dedrv_run.h"

namespace unreadable_sectors_test {

// Each test runs the driver as a separate program against a small image that goes through a
// failing file system, and judges it by its printed text and by the bytes left behind. The fixture
// writes 64 seeded sectors to backing.img and has FailingMount serve them with sectors 9 and 40
// bad. The driver gets the served path, or a loop device over it, while checks for stray writes
// read backing.img directly, beneath the mount. The image vector holds the expected contents, so a
// test that saves an edit must change it too. Where FUSE or a loop device cannot be had, tests
// skip instead of failing.
constexpr std::uint32_t kSector = 512;
// 500 steps of 10 ms give about 5 seconds, both for the mount to appear and for the program to
// end.
constexpr int kMountWaitSteps = 500;
constexpr useconds_t kMountWaitMicroseconds = 10000;

// The image served under mountpoint/disk.img until destruction.
class FailingMount {
public:
    FailingMount(const std::string& image, const std::string& mountpoint, const std::string& bad)
        : mountpoint_(mountpoint) {
        ::mkdir(mountpoint.c_str(), 0755);
        // argv points into these strings, so args must stay unchanged until the spawn has
        // returned.
        std::vector<std::string> args = {FAILING_IMAGE_FS_PATH, image, mountpoint, "--bad", bad};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            // After a failed spawn the pid has no defined value; -1 keeps the destructor from
            // waiting for or killing some other process.
            pid_ = -1;
            return;
        }
        struct stat st {};
        for (int step = 0; step < kMountWaitSteps; ++step) {
            // The path exists only once the file system is serving, so a non-empty disk.img is the
            // sign that the mount is up.
            if (::stat(file().c_str(), &st) == 0 && st.st_size > 0) {
                mounted_ = true;
                return;
            }
            int status = 0;
            // The program ended before it served anything. This call has reaped it, so its pid may
            // be reused and must be forgotten.
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            ::usleep(kMountWaitMicroseconds);
        }
    }
    ~FailingMount() {
        // A plain unmount fails while something still holds the mount open; the lazy one then
        // takes it out of the tree at once.
        if (mounted_ && ::umount2(mountpoint_.c_str(), 0) != 0)
            ::umount2(mountpoint_.c_str(), MNT_DETACH);
        if (pid_ > 0) {
            // Unmounting ends the program; one that is still there is stopped.
            int status = 0;
            // The loop ends as soon as waitpid returns anything but 0. If it reaped the program,
            // the check after it gets -1, so SIGKILL goes only to a child that is still running.
            for (int step = 0; step < kMountWaitSteps && ::waitpid(pid_, &status, WNOHANG) == 0; ++step)
                ::usleep(kMountWaitMicroseconds);
            if (::waitpid(pid_, &status, WNOHANG) == 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
            }
        }
    }
    FailingMount(const FailingMount&) = delete;
    FailingMount& operator=(const FailingMount&) = delete;

    bool ok() const { return mounted_; }
    std::string file() const { return mountpoint_ + "/disk.img"; }

private:
    std::string mountpoint_;
    pid_t pid_ = -1;
    bool mounted_ = false;
};

class UnreadableSectors : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp leaves out the test body but still runs TearDown, where resetting an
        // empty mount does nothing.
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            GTEST_SKIP() << "no /dev/fuse here";
        image = wipertest::seeded_bytes(64 * kSector, 11);
        wipertest::write_bytes(dir.file("backing.img"), image);
        mount = std::make_unique<FailingMount>(dir.file("backing.img"), dir.file("mnt"), "9,40");
        if (!mount->ok())
            GTEST_SKIP() << "the image cannot be mounted through FUSE here";
    }
    void TearDown() override { mount.reset(); }

    std::string run(const std::string& args) { return run_on(mount->file(), args); }
    std::string run_on(const std::string& disks, const std::string& args) {
        return dedrvtest::run_dedrv(dir.path(), disks, args).out;
    }
    static std::vector<std::uint8_t> bytes_of(const std::string& path) { return dedrvtest::file_bytes(path); }
    // Read beneath the mount, so sectors 9 and 40 can be compared like the others.
    std::vector<std::uint8_t> backing() const { return bytes_of(dir.file("backing.img")); }
    // Builds the text the driver prints for good bytes: 0A and FF give "bytes 0A FF". The range
    // must lie within image.
    std::string hex_of(std::size_t at, std::size_t count) const {
        std::string text = "bytes";
        for (std::size_t i = 0; i < count; ++i) {
            char two[4];
            std::snprintf(two, sizeof two, "%02X", image[at + i]);
            text += std::string(" ") + two;
        }
        return text;
    }

    wipertest::TempDir dir;
    std::vector<std::uint8_t> image;
    std::unique_ptr<FailingMount> mount;
};

TEST_F(UnreadableSectors, ShowQuestionMarksAndRefuseEdits) {
    // The disk as a whole is writable, so the refusal below comes from the sector.
    EXPECT_NE(run("list").find("writable 1"), std::string::npos);
    EXPECT_NE(run("bytes 1 9:0 4").find("bytes ?? ?? ?? ??\n"), std::string::npos);
    // Offsets 508 to 511 are the sector's last four bytes: the failure covers it to its end.
    EXPECT_NE(run("bytes 1 40:508 4").find("bytes ?? ?? ?? ??\n"), std::string::npos);
    // The neighbours read as they are.
    EXPECT_NE(run("bytes 1 8:508 4").find(hex_of(8 * kSector + 508, 4)), std::string::npos);
    EXPECT_NE(run("bytes 1 10:0 4").find(hex_of(10 * kSector, 4)), std::string::npos);

    const std::string refused = run("--edit edit 1 9:3 7");
    EXPECT_NE(refused.find("edit refused"), std::string::npos) << refused;
    EXPECT_EQ(backing(), image);
    // The disk itself takes writes: the sector before is edited and saved.
    const std::string written = run("--edit edit 1 8:3 7");
    EXPECT_NE(written.find("edit written"), std::string::npos) << written;
    // Byte 8 * 512 + 3 = 4099 is the one expected change; comparing the whole file shows that
    // nothing else moved.
    image[8 * kSector + 3] = 7;
    EXPECT_EQ(backing(), image);
}

TEST_F(UnreadableSectors, EveryOperationThatReadsOneNamesIt) {
    const std::string named = "error Sector 9 could not be read.";
    // A copy to a file keeps the sectors before the unreadable one.
    const std::string to_file = run("to-file 1 6:0 2048 out.bin");
    EXPECT_NE(to_file.find(named), std::string::npos) << to_file;
    EXPECT_NE(to_file.find("to-file not-done"), std::string::npos) << to_file;
    // 2048 bytes from sector 6 are sectors 6 to 9. The ninth fails, so exactly three sectors, 1536
    // bytes, must be in the file.
    const std::vector<std::uint8_t> copied = bytes_of(dir.file("out.bin"));
    EXPECT_EQ(copied, std::vector<std::uint8_t>(image.begin() + 6 * kSector, image.begin() + 9 * kSector));

    // The search reads 128 sectors at once; the failure names the sector in
    // the run, not the run's start.
    const std::string search = run("search 1 --text absent-needle");
    EXPECT_NE(search.find(named), std::string::npos) << search;
    EXPECT_NE(search.find("not-found"), std::string::npos) << search;
    // Starting at sector 10 leaves sector 9 behind, so the first failure met is sector 40.
    const std::string later = run("search 1 --text absent-needle --from 10:0");
    EXPECT_NE(later.find("error Sector 40 could not be read."), std::string::npos) << later;

    // A fill that starts inside it needs its bytes: nothing is written.
    const std::string fill = run("--edit fill 1 9:10 12:511 0");
    EXPECT_NE(fill.find(named), std::string::npos) << fill;
    EXPECT_NE(fill.find("fill not-done"), std::string::npos) << fill;
    EXPECT_EQ(backing(), image);
}

// A loop device over the served file: the block device's own path, with
// direct transfers through an aligned bounce buffer.
class LoopOverFile {
public:
    explicit LoopOverFile(const std::string& file) {
        std::string out;
        // The output counts only if it begins with a loop device's path; otherwise device_ stays
        // empty, which tells the test to skip and the destructor to detach nothing.
        if (wipertest::run_captured("losetup --find --show " + wipertest::shell_quote(file) + " 2>/dev/null", &out) == 0 &&
            out.rfind("/dev/loop", 0) == 0)
            device_ = out.substr(0, out.find('\n'));
    }
    ~LoopOverFile() {
        if (!device_.empty())
            wipertest::run_command("losetup -d " + wipertest::shell_quote(device_));
    }
    LoopOverFile(const LoopOverFile&) = delete;
    LoopOverFile& operator=(const LoopOverFile&) = delete;
    const std::string& device() const { return device_; }

private:
    std::string device_;
};

TEST_F(UnreadableSectors, ThroughALoopDeviceToo) {
    // As a local it is detached before TearDown unmounts the file system whose file it holds open.
    LoopOverFile loop(mount->file());
    if (loop.device().empty())
        GTEST_SKIP() << "no loop device over the served file";
    EXPECT_NE(run_on(loop.device(), "bytes 1 9:0 4").find("bytes ?? ?? ?? ??\n"), std::string::npos);
    // Sectors 8 and 9 share one 4096-byte block, bytes 4096 to 8191, so a failure that spread over
    // the block would show here.
    EXPECT_NE(run_on(loop.device(), "bytes 1 8:0 4").find(hex_of(8 * kSector, 4)), std::string::npos);
    const std::string refused = run_on(loop.device(), "--edit edit 1 40:0 7");
    EXPECT_NE(refused.find("edit refused"), std::string::npos) << refused;
    const std::string to_file = run_on(loop.device(), "to-file 1 6:0 2048 out.bin");
    EXPECT_NE(to_file.find("error Sector 9 could not be read."), std::string::npos) << to_file;
    EXPECT_EQ(bytes_of(dir.file("out.bin")),
              std::vector<std::uint8_t>(image.begin() + 6 * kSector, image.begin() + 9 * kSector));
    EXPECT_EQ(backing(), image);
}

// The editor window shows an unreadable sector's digits and characters in red.
TEST_F(UnreadableSectors, TheHexViewDrawsThemInRed) {
    for (const char* bpp : {"32", "8"}) {
        const std::string png = dir.file(std::string("red") + bpp + ".png");
        // Offset 496 is 01F0 in hex, the start of the sector's last 16 bytes.
        const std::string out = run("--bpp " + std::string(bpp) + " --report --out " + png + " open 1 --sector 9 --offset 496");
        EXPECT_NE(out.find("line 01F0:  ?? ?? ??"), std::string::npos) << out;
        const widgettest::PngPixels pixels = widgettest::ReadPngPixels(png);
        // Inside the view only: the window's close box is red too.
        int vx = 0, vy = 0, bar = 0, cw = 0, lh = 0;
        const std::size_t at = out.find("\nview ");
        ASSERT_NE(at, std::string::npos) << out;
        // All five numbers must be parsed, since the scanned area is computed from the view's
        // origin and the character metrics.
        ASSERT_EQ(std::sscanf(out.c_str() + at + 1, "view %d %d bar %d metrics %d %d", &vx, &vy, &bar, &cw, &lh), 5);
        int red = 0;
        for (int y = vy; y < vy + 20 * lh && y < pixels.height; ++y)
            for (int x = vx; x < vx + 72 * cw && x < pixels.width; ++x) {
                const std::uint32_t p = pixels.at(x, y);
                // Red must be above 200 with green and blue below 60: FF0000 counts, while white
                // fails on green and blue.
                red += (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) < 60 && (p & 0xFF) < 60;
            }
        EXPECT_GT(red, 500) << bpp;
    }
}

}  // namespace unreadable_sectors_test
