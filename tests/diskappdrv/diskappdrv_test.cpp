// The disk-tool application's driver end to end on loop devices of the
// test's own: what a disk and a partition wipe leave on the medium, what
// the pending dialog shows on the way, the pictures of the dialog, a
// cancel, and a scan without a usable disk. WIPER_DISKS always names only
// the test's devices.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "held_open.h"
#include "loop_device.h"
#include "mounted_volume.h"
#include "temp_dir.h"
#include "widgets/gallery_run.h"
#include "widgets/window_dump.h"

namespace diskappdrv_test {

constexpr uint8_t kOldByte = 0xC3;
constexpr uint64_t kChunkBytes = 128 * 1024;

using RunResult = wipertest::CommandOutput;

RunResult RunDriver(const std::string& environment, const std::string& arguments) {
    return wipertest::run_output(environment + " " + DISKAPPDRV_PATH + " " + arguments + " 2>&1");
}

int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

void FillFile(const std::string& path, uint64_t bytes, uint8_t value) {
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> block(1 << 20, value);
    for (uint64_t at = 0; at < bytes; at += block.size())
        ASSERT_EQ(::pwrite(fd, block.data(), block.size(), static_cast<off_t>(at)), ssize_t(block.size()));
    ::fsync(fd);
    ::close(fd);
}

std::vector<uint8_t> ReadFile(const std::string& path, uint64_t bytes) {
    std::vector<uint8_t> data(bytes);
    const int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::pread(fd, data.data(), data.size(), 0), static_cast<ssize_t>(bytes));
    ::close(fd);
    return data;
}

// Inside [begin, end) every chunk repeats the pattern from its first byte;
// outside, the bytes of `before` (none: nothing outside).
::testing::AssertionResult WipedExactly(const std::vector<uint8_t>& data, const std::vector<uint8_t>& before,
                                        uint64_t begin, uint64_t end, const std::vector<uint8_t>& pattern) {
    for (uint64_t o = 0; o < data.size(); ++o) {
        const uint8_t want = o < begin || o >= end ? before[o] : pattern[((o - begin) % kChunkBytes) % pattern.size()];
        if (data[o] != want)
            return ::testing::AssertionFailure() << "byte " << o << " is " << int(data[o]) << ", not " << int(want);
    }
    return ::testing::AssertionSuccess();
}

const char kAlgorithms[] =
    "[COMMON]\r\n"
    "CP = UTF-8\r\n"
    "\r\n"
    "[Three bytes verified]\r\n"
    "write = 0x55:0xAA:0x92\r\n"
    "verify = previous\r\n"
    "\r\n"
    "[Zeros]\r\n"
    "write = 0x00\r\n";
const std::vector<uint8_t> kThreeBytes = {0x55, 0xAA, 0x92};

class Diskappdrv : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto reason = wipertest::LoopDevice::unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
        std::ofstream(dir.file("algoritm.ini"), std::ios::binary) << kAlgorithms;
    }
    wipertest::LoopDevice& AddDisk(uint64_t bytes) {
        loops.push_back(std::make_unique<wipertest::LoopDevice>(dir.file("disk" + std::to_string(loops.size()) + ".img"), bytes));
        auto& loop = *loops.back();
        EXPECT_TRUE(loop.ok());
        if (loop.ok()) FillFile(loop.image(), bytes, kOldByte);
        return loop;
    }
    RunResult Wipe(const std::string& algorithm, const std::string& rest, const std::string& events = "",
                   const std::string& screen = "") {
        std::string disks;
        for (const auto& l : loops) disks += (disks.empty() ? "" : ",") + l->device();
        std::string arguments = "wipe --file " + dir.file("algoritm.ini") + " --algorithm '" + algorithm + "' ";
        if (!events.empty()) {
            std::ofstream(dir.file("events")) << events;
            arguments += "--events " + dir.file("events") + " ";
        }
        std::string environment = "cd " + dir.path() + " && WIPER_DISKS='" + disks + "'";
        if (!screen.empty()) environment += " WIPER_SCREEN=" + screen;
        return RunDriver(environment, arguments + rest);
    }

    wipertest::TempDir dir;
    std::vector<std::unique_ptr<wipertest::LoopDevice>> loops;
};

TEST(DiskappdrvCommandLine, RefusesWithoutDisksOrOnARealScreen) {
    wipertest::TempDir dir;
    const RunResult none = RunDriver("env -u WIPER_DISKS", "wipe --file x --algorithm y 1");
    EXPECT_EQ(none.status, 2) << none.out;
    EXPECT_NE(none.out.find("WIPER_DISKS"), std::string::npos) << none.out;
    const RunResult real = RunDriver("WIPER_DISKS=" + dir.file("none") + " WIPER_SCREEN=fb", "wipe --file x --algorithm y 1");
    EXPECT_EQ(real.status, 2) << real.out;
    EXPECT_NE(real.out.find("WIPER_SCREEN"), std::string::npos) << real.out;
}

// A disk nobody can open: the problem box, closed when the lines are over,
// then "scan failed" and status 3.
TEST(DiskappdrvCommandLine, NoUsableDiskEndsAfterTheProblemBox) {
    wipertest::TempDir dir;
    std::ofstream(dir.file("algoritm.ini"), std::ios::binary) << kAlgorithms;
    const RunResult r = RunDriver("cd " + dir.path() + " && WIPER_DISKS=" + dir.file("missing.img"),
                                  "wipe --file " + dir.file("algoritm.ini") + " --algorithm Zeros 1");
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_TRUE(r.has("scan failed")) << r.out;
}

// The whole disk gets exactly the algorithm's bytes; the dialog shows the
// preparing text, the operation's description (what it does, on which
// disk, with which algorithm) with the overall bar empty and its total the
// run's work, then the closing step with the bar full and its button
// disabled, and is gone afterwards.
TEST_F(Diskappdrv, DiskWipeThroughTheDialog) {
    const uint64_t bytes = 8 << 20;
    auto& loop = AddDisk(bytes);
    ASSERT_TRUE(loop.ok());
    const RunResult r = Wipe("Three bytes verified", "1");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(r.has("result 0")) << r.out;
    const auto dialog = r.starting("dialog ");
    ASSERT_EQ(dialog.size(), 3u) << r.out;
    EXPECT_EQ(dialog.front(), "dialog \"Preparing the pending operations...\" button enabled") << r.out;
    EXPECT_EQ(dialog[1], "dialog \"1 of 1: Wipe disk 1 (8 MB) with Three bytes verified, 2 passes\" button enabled")
        << r.out;
    EXPECT_EQ(dialog.back(), "dialog \"Reading the changed disks again...\" button disabled") << r.out;
    const auto overall = r.starting("overall ");
    ASSERT_EQ(overall.size(), 3u) << r.out;
    uint64_t done = 0, total = 0;
    ASSERT_EQ(std::sscanf(overall[1].c_str(), "overall %" SCNu64 " %" SCNu64, &done, &total), 2) << r.out;
    EXPECT_EQ(done, 0u) << r.out;
    EXPECT_GT(total, 0u) << r.out;
    EXPECT_EQ(overall.back(), "overall " + std::to_string(total) + " " + std::to_string(total)) << r.out;
    EXPECT_TRUE(WipedExactly(ReadFile(loop.image(), bytes), {}, 0, bytes, kThreeBytes));
}

TEST_F(Diskappdrv, PartitionWipeLeavesEverythingElse) {
    if (Shell("command -v sfdisk") != 0) GTEST_SKIP() << "sfdisk is missing";
    const uint64_t bytes = 32 << 20;
    auto& loop = AddDisk(bytes);
    ASSERT_TRUE(loop.ok());
    ASSERT_EQ(Shell("printf 'label: dos\\nstart=2048, size=8192, type=83\\nstart=12000, size=4000, type=7\\n' | "
                    "sfdisk -q " + loop.device()),
              0);
    Shell("blockdev --flushbufs " + loop.device());
    const std::vector<uint8_t> before = ReadFile(loop.image(), bytes);
    const RunResult r = Wipe("Three bytes verified", "1:2");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(r.has("queued 1:2 range 11088 4912")) << r.out;
    EXPECT_TRUE(WipedExactly(ReadFile(loop.image(), bytes), before, 11088 * 512, (11088 + 4912) * 512, kThreeBytes));
}

// Pictures of the dialog while it works, at 16 and 32 bits per pixel, and
// a dump naming it; the shot waits for the dialog's own window. The dialog
// stands drawn over the desktop with its parts inside it: the side
// pictures in colour, the button's caption dark on its face; both depths
// show the same but for the colours 16 bits keep (and what moves on).
TEST_F(Diskappdrv, PicturesAndDumpOfTheDialog) {
    // Large enough that the wipe outlasts the picture and the dump: on a
    // fast machine 64 MiB was done between the two.
    auto& loop = AddDisk(256 << 20);
    ASSERT_TRUE(loop.ok());
    std::vector<widgettest::PngPixels> shots;
    // What changes as the run goes on: the animation's frame, and the right
    // column's texts and bars. The two shots agree elsewhere.
    std::vector<windowdump::DumpedWindow> live;
    for (const char* bpp : {"16", "32"}) {
        SCOPED_TRACE(bpp);
        const std::string shot = dir.file(std::string("dialog") + bpp + ".png");
        const std::string dump = dir.file(std::string("dump") + bpp);
        const RunResult r = Wipe("Three bytes verified", "1",
                                 "wait shown FXQDaPendingDialog 20\nshot " + shot + "\ndump " + dump + "\n",
                                 std::string("mem:800x600x") + bpp);
        ASSERT_EQ(r.status, 0) << r.out;
        std::ifstream file(dump);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const std::vector<windowdump::DumpedWindow> windows = windowdump::ReadWindowDump(text);
        const auto dialog = std::find_if(windows.begin(), windows.end(), [](const windowdump::DumpedWindow& window) {
            return window.name == "FXQDaPendingDialog" && window.depth == 1;
        });
        ASSERT_NE(dialog, windows.end()) << text;
        EXPECT_EQ(dialog->text, "Carrying out pending operations") << text;
        const widgettest::PngPixels picture = widgettest::ReadPngPixels(shot);
        ASSERT_EQ(picture.width, 800);
        ASSERT_EQ(picture.height, 600);
        auto colours = [&](const windowdump::DumpedWindow& area) {
            std::set<uint32_t> seen;
            for (int32_t y = area.y; y < area.y + area.h; ++y)
                for (int32_t x = area.x; x < area.x + area.w; ++x) seen.insert(picture.at(x, y));
            return seen;
        };
        const uint32_t desktop = picture.at(5, 5);
        int desktop_inside = 0;
        for (int32_t y = dialog->y; y < dialog->y + dialog->h; ++y)
            for (int32_t x = dialog->x; x < dialog->x + dialog->w; ++x) desktop_inside += picture.at(x, y) == desktop;
        EXPECT_LT(desktop_inside, dialog->w * dialog->h / 100);  // drawn over the desktop
        EXPECT_GE(colours(*dialog).size(), 32u);
        int side_pictures = 0;
        const windowdump::DumpedWindow* button = nullptr;
        for (size_t i = static_cast<size_t>(dialog - windows.begin()) + 1;
             i < windows.size() && windows[i].depth > dialog->depth; ++i) {
            const windowdump::DumpedWindow& part = windows[i];
            if (!windowdump::OnScreen(windows, i)) continue;
            SCOPED_TRACE(part.name + " " + part.text);
            EXPECT_GE(part.x, dialog->x);
            EXPECT_GE(part.y, dialog->y);
            EXPECT_LE(part.x + part.w, dialog->x + dialog->w);
            EXPECT_LE(part.y + part.h, dialog->y + dialog->h);
            if (part.name == "FXLabel" && part.text.empty() && part.w >= 64 && part.h >= 64) {
                side_pictures += colours(part).size() >= 16;
                live.push_back(part);
            }
            if (part.name == "FXQTextView") {
                windowdump::DumpedWindow column = *dialog;
                column.w = dialog->x + dialog->w - part.x;
                column.x = part.x;
                live.push_back(column);
            }
            if (part.name == "FXButton") button = &part;
        }
        EXPECT_EQ(side_pictures, 2) << text;
        ASSERT_NE(button, nullptr) << text;
        int dark = 0;
        for (int32_t y = button->y + 3; y < button->y + button->h - 3; ++y)
            for (int32_t x = button->x + 3; x < button->x + button->w - 3; ++x) {
                const uint32_t rgb = picture.at(x, y);
                dark += (rgb >> 16 & 0xFF) < 0x60 && (rgb >> 8 & 0xFF) < 0x60 && (rgb & 0xFF) < 0x60;
            }
        EXPECT_GT(dark, 20);
        shots.push_back(picture);
    }
    ASSERT_EQ(shots.size(), 2u);
    int far_off = 0;
    for (size_t i = 0; i < shots[1].pixels.size(); ++i) {
        const int32_t x = static_cast<int32_t>(i % 800), y = static_cast<int32_t>(i / 800);
        if (std::any_of(live.begin(), live.end(), [&](const windowdump::DumpedWindow& a) {
                return x >= a.x && x < a.x + a.w && y >= a.y && y < a.y + a.h;
            }))
            continue;
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((shots[0].pixels[i] >> shift) & 0xFF) -
                         static_cast<int>((shots[1].pixels[i] >> shift) & 0xFF)) > 12) {
                ++far_off;
                break;
            }
    }
    EXPECT_LT(far_off, static_cast<int>(shots[1].pixels.size() / 100));
}

// Cancel confirmed with Yes: the run answers 34 with its text, and the
// wipe stopped before its last pass reached the end of the disk.
TEST_F(Diskappdrv, ConfirmedCancelStaysACancel) {
    const uint64_t bytes = 128 << 20;
    auto& loop = AddDisk(bytes);
    ASSERT_TRUE(loop.ok());
    const RunResult r = Wipe("Three bytes verified", "1",
                             "wait shown FXQDaPendingDialog 20\nkey-press Escape\nkey-release Escape\n"
                             "wait shown FXQMessageBox 10\nkey-press Return\nkey-release Return\n");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(r.has("result 34")) << r.out;
    ASSERT_EQ(r.starting("text ").size(), 1u) << r.out;
    EXPECT_EQ(r.starting("text ")[0], "text The operation failed.") << r.out;
    // How far the passes got before the answer depends on the machine's
    // load; the last pass never reached the end of the disk.
    const std::vector<uint8_t> data = ReadFile(loop.image(), bytes);
    EXPECT_NE(data.back(), kThreeBytes.back());
}

using wipertest::FullMedium;

std::string Keys(const std::vector<std::string>& names) {
    std::string events;
    for (const std::string& name : names) events += "key-press " + name + "\nkey-release " + name + "\n";
    return events;
}

// The write question on a medium that fills up, answered through the box's
// buttons: the focus starts on Retry, Tab moves it on, Escape closes the box.
TEST_F(Diskappdrv, WriteErrorQuestionAnswers) {
    FullMedium medium(dir.file("full"));
    ASSERT_TRUE(medium.ok());
    // After Ignore all the rest of the wipe fails sector by sector (a
    // quarter of a millisecond each in the loop driver, more under load)
    // before the next wipe asks: the wait allows for a loaded machine.
    const std::string ask = "wait shown FXQMessageBox 120\n";
    const struct {
        const char* name;
        std::string events;
        const char* targets;
        std::vector<int> answers;
        bool later_sector;  // the second question is past the first's sector
    } rows[] = {
        {"retry", ask + "dump question\n" + Keys({"Return"}) + ask + Keys({"Escape"}), "1", {5, 1}, false},
        {"ignore", ask + Keys({"Tab", "Return"}) + ask + Keys({"Escape"}), "1", {2, 1}, true},
        // No more questions in that wipe; the next wipe of the disk asks again.
        {"ignore all", ask + Keys({"Tab", "Tab", "Return"}) + ask + Keys({"Escape"}), "1 1", {3, 1}, false},
        {"cancel", ask + Keys({"Tab", "Tab", "Tab", "Return"}), "1", {1}, false},
        {"closed", ask + Keys({"Escape"}), "1", {1}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        loops.clear();
        std::ofstream(dir.file("events")) << row.events;
        const RunResult r = RunDriver("cd " + dir.path() + " && WIPER_DISKS='" + medium.device() + "'",
                                      "wipe --file " + dir.file("algoritm.ini") + " --algorithm Zeros --events " +
                                          dir.file("events") + " " + row.targets);
        EXPECT_EQ(r.status, 1) << r.out;
        std::vector<int> answers;
        for (const std::string& line : r.starting("answer ")) answers.push_back(std::stoi(line.substr(7)));
        EXPECT_EQ(answers, row.answers) << r.out;
        const std::vector<std::string> questions = r.starting("question ");
        ASSERT_EQ(questions.size(), row.answers.size()) << r.out;
        EXPECT_EQ(questions[0], "question 3 8192") << r.out;  // the first sector past 4 MiB
        if (questions.size() == 2) {
            const uint64_t first = std::stoull(questions[0].substr(11)), second = std::stoull(questions[1].substr(11));
            EXPECT_EQ(second > first, row.later_sector) << r.out;
            EXPECT_EQ(second == first, !row.later_sector) << r.out;
        }
        EXPECT_TRUE(r.has("result 1")) << r.out;
        const std::vector<std::string> text = r.starting("text ");
        ASSERT_EQ(text.size(), 1u) << r.out;
        EXPECT_GT(text[0].size(), 5u) << r.out;  // a failure always has its words
    }
    // The box: the sector and the disk's number, four buttons.
    std::ifstream file(dir.file("question"));
    const std::string dump((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string text;
    std::vector<std::string> buttons;
    for (const windowdump::DumpedWindow& window : windowdump::ReadWindowDump(dump)) {
        if (window.name == "FXQTextView") text = window.text;
        if (window.name == "FXButton" && window.target == "FXQMessageBox") buttons.push_back(window.text);
    }
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    EXPECT_EQ(text, "Sector 8192 of disk 1 could not be written.") << dump;
    EXPECT_EQ(buttons, (std::vector<std::string>{"Retry", "Ignore", "Ignore All", "Cancel"})) << dump;
}

// A disk whose first partition holds an ext2 file system mounted from the
// shell, unmounted at the end. Read-only: the mount itself then writes
// nothing the tests could take for the wipe's.
class MountedPartition {
public:
    MountedPartition(const std::string& device, const std::string& folder) : device_(device), folder_(folder) {
        if (Shell("printf 'label: dos\\nstart=2048, size=8192, type=83\\nstart=12000, size=4000, type=83\\n' | "
                  "sfdisk -q " + device) != 0)
            return;
        Shell("partx -a " + device);
        const std::string partition = device + "p1";
        for (int i = 0; i < 50 && Shell("test -b " + partition) != 0; ++i) ::usleep(20000);
        mounted_ = Shell("mkfs.ext2 -q " + partition + " && mkdir -p " + folder + " && mount -o ro " + partition +
                         " " + folder) == 0;
        Shell("sync");
    }
    ~MountedPartition() {
        if (mounted_) Shell("umount " + folder_);
        Shell("partx -d " + device_);
    }
    bool ok() const { return mounted_; }
    static std::string Unavailable() {
        if (std::string reason = wipertest::ext_mount_unavailable(); !reason.empty()) return reason;
        if (Shell("(command -v sfdisk && command -v partx && command -v mkfs.ext2)") != 0)
            return "sfdisk, partx or mkfs.ext2 is missing";
        return "";
    }

private:
    std::string device_, folder_;
    bool mounted_ = false;
};

// A partition mounted from the shell: the wipe of that partition finds it
// mounted before its first write and asks, naming the mount; Cancel stops
// the run and leaves every byte of the medium.
TEST_F(Diskappdrv, AMountedPartitionIsLeftWhole) {
    if (const std::string reason = MountedPartition::Unavailable(); !reason.empty()) GTEST_SKIP() << reason;
    const uint64_t bytes = 32 << 20;
    auto& loop = AddDisk(bytes);
    ASSERT_TRUE(loop.ok());
    MountedPartition mounted(loop.device(), dir.file("mounted"));
    ASSERT_TRUE(mounted.ok());
    const std::vector<uint8_t> before = ReadFile(loop.image(), bytes);
    const RunResult r =
        Wipe("Zeros", "1:1", "wait shown FXQDaLockDialog 20\ndump " + dir.file("question") + "\n" + Keys({"Escape"}));
    EXPECT_TRUE(WipedExactly(ReadFile(loop.image(), bytes), before, 0, 0, {}));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.starting("lock-question "), std::vector<std::string>{"lock-question 98304"}) << r.out;
    EXPECT_TRUE(r.has("lock-answer 1")) << r.out;
    EXPECT_TRUE(r.has("result 1")) << r.out;
    std::ifstream file(dir.file("question"));
    const std::string dump((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(dump.find(loop.device() + "p1 is mounted at " + dir.file("mounted") + " (ext2)."), std::string::npos)
        << dump;
}

// Locking that disk first asks the lock question: Retry and Cancel (no
// forced dismount is offered), at most 400 wide, at every depth; each
// button shows one 24-pixel cell of its icon's strip of three looks, not
// the strip. Retry asks again while the partition stays mounted; Cancel
// refuses the lock, nothing runs, and every byte stays.
TEST_F(Diskappdrv, TheLockQuestionOnAMountedPartition) {
    if (const std::string reason = MountedPartition::Unavailable(); !reason.empty()) GTEST_SKIP() << reason;
    const uint64_t bytes = 32 << 20;
    auto& loop = AddDisk(bytes);
    ASSERT_TRUE(loop.ok());
    MountedPartition mounted(loop.device(), dir.file("mounted"));
    ASSERT_TRUE(mounted.ok());
    const std::vector<uint8_t> before = ReadFile(loop.image(), bytes);
    // The question left open when the lines are over is closed: a fail.
    const std::string ask = "wait shown FXQDaLockDialog 20\n";
    RunResult r;
    std::vector<windowdump::DumpedWindow> buttons;
    for (const char* bpp : {"8", "16", "32"}) {
        SCOPED_TRACE(bpp);
        const std::string shot = dir.file(std::string("lock") + bpp + ".png");
        r = Wipe("Zeros", "--lock 1:1", ask + "dump " + dir.file("lock") + "\nshot " + shot + "\n",
                 std::string("mem:800x600x") + bpp);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_EQ(r.starting("lock-question "), std::vector<std::string>{"lock-question 0"}) << r.out;
        EXPECT_TRUE(r.has("lock-answer 1")) << r.out;
        EXPECT_TRUE(r.has("lock 1:1 refused")) << r.out;
        EXPECT_TRUE(r.starting("result ").empty()) << r.out;
        std::ifstream file(dir.file("lock"));
        const std::string dump((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const std::vector<windowdump::DumpedWindow> windows = windowdump::ReadWindowDump(dump);
        const auto dialog = std::find_if(windows.begin(), windows.end(), [](const windowdump::DumpedWindow& window) {
            return window.name == "FXQDaLockDialog";
        });
        ASSERT_NE(dialog, windows.end()) << dump;
        EXPECT_LE(dialog->w, 400) << dump;
        buttons.clear();
        for (const windowdump::DumpedWindow& window : windows)
            if (window.name == "FXButton" && window.target == "FXQDaLockDialog") buttons.push_back(window);
        ASSERT_EQ(buttons.size(), 2u) << dump;
        EXPECT_EQ(buttons[0].text, "Retry");
        EXPECT_EQ(buttons[1].text, "Cancel");
        // A cell of 24 and the pads: the whole strip would be 72 high.
        for (const windowdump::DumpedWindow& button : buttons) EXPECT_LT(button.h, 40) << dump;
        EXPECT_EQ(widgettest::ReadPngPixels(shot).width, 800);
        if (const char* keep = std::getenv("DISKAPPDRV_PICTURES"))
            Shell(std::string("cp ") + shot + " " + keep);
    }
    auto click = [](const windowdump::DumpedWindow& at) {
        const std::string xy = std::to_string(at.x + at.w / 2) + " " + std::to_string(at.y + at.h / 2);
        return "move " + xy + "\nbutton-press left " + xy + "\nbutton-release left " + xy + "\n";
    };
    r = Wipe("Zeros", "--lock 1:1", ask + click(buttons[0]) + ask + click(buttons[1]));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.starting("lock-answer "), (std::vector<std::string>{"lock-answer 5", "lock-answer 1"})) << r.out;
    EXPECT_TRUE(r.has("lock 1:1 refused")) << r.out;
    EXPECT_TRUE(WipedExactly(ReadFile(loop.image(), bytes), before, 0, 0, {}));
}

// Another program holds partition 2 open, as a daemon does, while a run of
// partitions 1 and 2 goes: partition 1 is wiped, and partition 2 is looked
// at just before its first write. The question names the program and
// offers to look again, to leave the partition out or to stop; left out or
// stopped, nothing of it is written. Once the program is gone the same run
// writes exactly both ranges.
TEST_F(Diskappdrv, APartitionHeldByAnotherProgramIsAskedAboutBeforeItsFirstWrite) {
    if (Shell("(command -v sfdisk && command -v partx)") != 0) GTEST_SKIP() << "sfdisk or partx is missing";
    const uint64_t bytes = 32 << 20;
    auto& loop = AddDisk(bytes);
    ASSERT_TRUE(loop.ok());
    ASSERT_EQ(Shell("printf 'label: dos\\nstart=2048, size=8192, type=83\\nstart=12288, size=8192, type=83\\n' | "
                    "sfdisk -q " +
                    loop.device()),
              0);
    struct Partitions {
        std::string device;
        ~Partitions() { Shell("partx -d " + device); }
    } partitions{loop.device()};
    if (Shell("partx -a " + loop.device()) != 0) GTEST_SKIP() << "the kernel gives the loop device no partitions";
    const std::string second = loop.device() + "p2";
    for (int i = 0; i < 50 && Shell("test -b " + second) != 0; ++i) ::usleep(20000);
    auto program = std::make_unique<wipertest::HeldOpen>(second, O_RDONLY);
    ASSERT_TRUE(program->opened());
    const std::vector<uint8_t> before = ReadFile(loop.image(), bytes);

    // The bytes after a run that wrote zeros over the queued ranges it names.
    auto expected = [&](const RunResult& r, bool second_written) {
        std::vector<uint8_t> want = before;
        for (const char* target : {"1:1", "1:2"}) {
            if (std::string(target) == "1:2" && !second_written) continue;
            const std::vector<std::string> queued = r.starting(std::string("queued ") + target + " range ");
            uint64_t first = 0, count = 0;
            EXPECT_EQ(queued.size(), 1u) << r.out;
            if (queued.size() != 1 || std::sscanf(queued[0].c_str() + std::strlen("queued 1:1 range "),
                                                  "%" SCNu64 " %" SCNu64, &first, &count) != 2)
                return want;
            std::fill(want.begin() + first * 512, want.begin() + (first + count) * 512, 0);
        }
        return want;
    };
    const std::string ask = "wait shown FXQDaLockDialog 60\n";
    RunResult r = Wipe("Zeros", "1:1 1:2", ask + "dump " + dir.file("question") + "\n" + Keys({"Escape"}));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.starting("lock-question "), std::vector<std::string>{"lock-question 98304"}) << r.out;
    EXPECT_TRUE(r.has("lock-answer 1")) << r.out;
    EXPECT_TRUE(r.has("result 1")) << r.out;
    EXPECT_TRUE(WipedExactly(ReadFile(loop.image(), bytes), expected(r, false), 0, 0, {}));
    std::ifstream file(dir.file("question"));
    const std::string dump((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(dump.find("Nothing of partition 2 of disk 1 has been written"), std::string::npos) << dump;
    EXPECT_NE(dump.find("(process " + std::to_string(program->pid()) + ") holds " + second + " open."),
              std::string::npos)
        << dump;
    std::vector<windowdump::DumpedWindow> buttons;
    for (const windowdump::DumpedWindow& window : windowdump::ReadWindowDump(dump)) {
        if (window.name == "FXButton" && window.target == "FXQDaLockDialog") buttons.push_back(window);
        if (window.name == "FXQDaLockDialog") EXPECT_EQ(window.text, "Partition in use") << dump;
    }
    ASSERT_EQ(buttons.size(), 3u) << dump;
    EXPECT_EQ(buttons[0].text, "Look again");
    EXPECT_EQ(buttons[1].text, "Leave it out and go on");
    EXPECT_EQ(buttons[2].text, "Stop the wipe");

    // Looked at again while it is still held, then left out: the run goes
    // on and ends well, partition 2 untouched.
    auto click = [](const windowdump::DumpedWindow& at) {
        const std::string xy = std::to_string(at.x + at.w / 2) + " " + std::to_string(at.y + at.h / 2);
        return "move " + xy + "\nbutton-press left " + xy + "\nbutton-release left " + xy + "\n";
    };
    r = Wipe("Zeros", "1:1 1:2", ask + click(buttons[0]) + ask + click(buttons[1]));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.starting("lock-answer "), (std::vector<std::string>{"lock-answer 5", "lock-answer 3"})) << r.out;
    EXPECT_TRUE(r.has("result 0")) << r.out;
    EXPECT_TRUE(WipedExactly(ReadFile(loop.image(), bytes), expected(r, false), 0, 0, {}));

    program.reset();
    r = Wipe("Zeros", "1:1 1:2");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(r.starting("lock-question ").empty()) << r.out;
    EXPECT_TRUE(WipedExactly(ReadFile(loop.image(), bytes), expected(r, true), 0, 0, {}));
}

// A wait that never holds ends the driver with status 2, naming the line.
TEST_F(Diskappdrv, AWaitThatRunsOutNamesItsLine) {
    auto& loop = AddDisk(8 << 20);
    ASSERT_TRUE(loop.ok());
    const RunResult r = Wipe("Zeros", "1", "wait shown FXNoSuchDialog 1\n");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("events line 1 (wait shown FXNoSuchDialog 1): the wait ran out"), std::string::npos) << r.out;
}

// list: the computer, the disk and its holders in the library's order,
// extended containers left out, sectors as sfdisk wrote them; a FAT file
// system shows its index and free sectors. A sparse 3 TiB image file keeps
// its whole size.
TEST_F(Diskappdrv, ListShowsTheTreeInWalkOrder) {
    auto& loop = AddDisk(96ull << 20);
    ASSERT_TRUE(loop.ok());
    ASSERT_EQ(Shell("printf 'label: dos\\nstart=2048, size=8192, type=c, bootable\\nstart=10240, size=8192, type=c\\n"
                    "start=100352, size=8192, type=83\\nstart=108544, size=32768, type=5\\n"
                    "start=110592, size=8192, type=83\\nstart=120832, size=8192, type=83\\n' | sfdisk -q " +
                    loop.device()),
              0);
    ASSERT_EQ(Shell("mkfs.vfat --offset 2048 " + loop.device() + " 4096"), 0);
    const std::string huge = dir.file("huge.img");
    ASSERT_EQ(Shell("truncate -s 3T " + huge), 0);
    const RunResult r = RunDriver("cd " + dir.path() + " && WIPER_DISKS='" + loop.device() + "," + huge + "'", "list");
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> kinds;
    for (const auto& line : r.starting("item ")) {
        std::istringstream words(line);
        std::string item, n, kind, disk, partition, first, count;
        words >> item >> n >> kind >> disk >> partition >> first >> count;
        if (kind == "10" || kind == "11" || kind == "1" || kind == "2") kinds.push_back(kind + "@" + first + "+" + count);
    }
    const std::vector<std::string> want = {"1@0+0",           "2@0+196608",      "10@2048+8192",  "10@10240+8192",
                                           "10@100352+8192",  "11@110592+8192",  "11@120832+8192", "2@0+6442450944"};
    EXPECT_EQ(kinds, want) << r.out;
    EXPECT_TRUE(r.has("item 4 10 1 1 2048 8192 0c 6 8144")) << r.out;
    EXPECT_TRUE(r.has("item 6 8 1 0 18432 81360 bb 0 -")) << r.out;
    EXPECT_TRUE(r.starting("item 13 2 2 0 0 6442450944 ").size() == 1) << r.out;
}

// list's texts on real partitions: the type byte, first and last sector
// of every partition agree with sfdisk -d; a FAT file system's free
// percentage agrees with its free sectors; every item has its display and
// status line.
TEST_F(Diskappdrv, ListTextsAgreeWithSfdisk) {
    auto& loop = AddDisk(96ull << 20);
    ASSERT_TRUE(loop.ok());
    ASSERT_EQ(Shell("printf 'label: dos\\nstart=2048, size=16384, type=c, bootable\\nstart=18432, size=8192, type=bc\\n"
                    "start=100352, size=32768, type=5\\nstart=102400, size=8192, type=83\\n' | sfdisk -q " +
                    loop.device()),
              0);
    ASSERT_EQ(Shell("mkfs.vfat --offset 2048 " + loop.device() + " 8192"), 0);
    const RunResult r = RunDriver("cd " + dir.path() + " && WIPER_DISKS='" + loop.device() + "'", "list");
    ASSERT_EQ(r.status, 0) << r.out;

    // Each partition item's texts by type, keyed by its first sector.
    struct Listed {
        std::string kind, count, free;
        std::map<int, std::string> texts;
        int displays = 0, statuses = 0;
    };
    std::map<std::string, Listed> partitions;
    Listed* current = nullptr;
    int items = 0, displays = 0, statuses = 0;
    for (const std::string& line : r.lines) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "item") {
            ++items;
            std::string n, kind, disk, number, first, count, type, fs, free;
            words >> n >> kind >> disk >> number >> first >> count >> type >> fs >> free;
            current = kind == "10" || kind == "11" ? &partitions[first] : nullptr;
            if (current) *current = Listed{kind, count, free, {}, 0, 0};
        } else if (word == "display") {
            ++displays;
        } else if (word == "status") {
            ++statuses;
        } else if (word == "text" && current) {
            int type = -1;
            words >> type;
            std::string rest;
            std::getline(words, rest);
            ASSERT_GE(rest.size(), 3u) << line;
            current->texts[type] = rest.substr(2, rest.size() - 3);
        }
    }
    EXPECT_EQ(displays, items) << r.out;
    EXPECT_EQ(statuses, items) << r.out;

    std::string dump;
    {
        FILE* pipe = ::popen(("sfdisk -d " + loop.device() + " 2>/dev/null").c_str(), "r");
        ASSERT_TRUE(pipe);
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) dump.append(buffer, n);
        ::pclose(pipe);
    }
    int checked = 0;
    std::istringstream sfdisk(dump);
    for (std::string line; std::getline(sfdisk, line);) {
        unsigned long long start = 0, size = 0;
        char type[8] = {};
        const size_t colon = line.find(" : start=");
        if (colon == std::string::npos) continue;
        ASSERT_EQ(std::sscanf(line.c_str() + colon, " : start= %llu, size= %llu, type=%7[0-9a-f]", &start, &size, type), 3)
            << line;
        const unsigned byte = std::stoul(type, nullptr, 16);
        if (byte == 5) continue;  // the extended container has no item of its own
        auto found = partitions.find(std::to_string(start));
        ASSERT_NE(found, partitions.end()) << line << "\n" << r.out;
        char want_type[8];
        std::snprintf(want_type, sizeof want_type, "%Xh", byte);
        const std::string want5 = (want_type[0] >= 'A' ? "0" : "") + std::string(want_type);
        EXPECT_EQ(found->second.texts[5], want5) << line;
        EXPECT_EQ(found->second.texts[14], std::to_string(start)) << line;
        EXPECT_EQ(found->second.texts[15], std::to_string(start + size - 1)) << line;
        ++checked;
    }
    EXPECT_EQ(checked, 3) << dump;

    const Listed& fat = partitions["2048"];
    ASSERT_NE(fat.free, "-") << r.out;
    const uint64_t percent = std::stoull(fat.free) * 100 / std::stoull(fat.count);
    EXPECT_EQ(fat.texts.at(10), percent == 0 ? "<1" : std::to_string(percent)) << r.out;
    EXPECT_EQ(fat.texts.at(13), "1") << r.out;
    EXPECT_TRUE(fat.texts.count(7)) << r.out;
    EXPECT_FALSE(partitions["102400"].texts.count(10)) << "no free space is known for an empty Linux partition";
}

// ---- the graph view

// A "box" line of the view's dump.
struct DumpedBox {
    uint32_t kind = 0, disk = 0, partition = 0;
    uint64_t first = 0, count = 0;
    int32_t x = 0, y = 0, w = 0, h = 0;
    std::string flags;
    bool has(char flag) const { return flags.find(flag) != std::string::npos; }
};

std::vector<DumpedBox> ReadBoxes(const std::string& path) {
    std::ifstream file(path);
    std::vector<DumpedBox> boxes;
    for (std::string line; std::getline(file, line);) {
        std::istringstream words(line);
        std::string word;
        DumpedBox box;
        if (words >> word && word == "box" &&
            words >> box.kind >> box.disk >> box.partition >> box.first >> box.count >> box.x >> box.y >> box.w >>
                box.h >> box.flags)
            boxes.push_back(box);
    }
    return boxes;
}

const DumpedBox* FindBox(const std::vector<DumpedBox>& boxes, uint32_t disk, uint32_t kind, uint64_t first) {
    for (const DumpedBox& box : boxes)
        if (box.disk == disk && box.kind == kind && box.first == first) return &box;
    return nullptr;
}

// Colour distance per channel, for pictures at 16 bits per pixel.
bool Near(uint32_t got, uint32_t want, int tolerance = 8) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((got >> shift) & 0xff) - int((want >> shift) & 0xff)) > tolerance) return false;
    return true;
}

class DiskappdrvView : public Diskappdrv {
protected:
    void SetUp() override {
        Diskappdrv::SetUp();
        if (IsSkipped()) return;
        if (Shell("command -v mcopy") != 0) GTEST_SKIP() << "mcopy missing";
        auto& first = AddDisk(96ull << 20);
        auto& second = AddDisk(64ull << 20);
        ASSERT_TRUE(first.ok() && second.ok());
        // A FAT primary (its used space known), a Linux primary, a logical
        // partition and free stretches; a second disk of one partition.
        ASSERT_EQ(Shell("printf 'label: dos\\nstart=2048, size=16384, type=c\\nstart=18432, size=8192, type=83\\n"
                        "start=100352, size=32768, type=5\\nstart=102400, size=8192, type=83\\n' | sfdisk -q " +
                        first.device()),
                  0);
        ASSERT_EQ(Shell("mkfs.vfat --offset 2048 " + first.device() + " 8192"), 0);
        // 2 MB in use: a used-space bar of a quarter of the box.
        ASSERT_EQ(Shell("head -c 2M /dev/zero >" + dir.file("fill") + " && mcopy -i " + first.device() + "@@1048576 " +
                        dir.file("fill") + " ::FILL"),
                  0);
        ASSERT_EQ(Shell("printf 'label: dos\\nstart=2048, size=65536, type=83\\n' | sfdisk -q " + second.device()), 0);
    }
    // The view with the options and events at the screen's depth; its
    // boxes as the events' dump saw them.
    RunResult View(const std::string& options, const std::string& events, const std::string& bpp,
                   std::vector<DumpedBox>* boxes) {
        std::string disks;
        for (const auto& l : loops) disks += (disks.empty() ? "" : ",") + l->device();
        std::ofstream(dir.file("events")) << "wait shown FXShell 30\n" << events << "dump " << dir.file("dump") << "\n";
        std::string arguments = "view --events " + dir.file("events") + " --out " + dir.file("view.png");
        if (!options.empty()) arguments += " --options " + options;
        const RunResult r = RunDriver("cd " + dir.path() + " && WIPER_DISKS='" + disks + "' WIPER_SCREEN=mem:800x600x" + bpp,
                                      arguments);
        *boxes = ReadBoxes(dir.file("dump"));
        return r;
    }
    static std::string Click(const DumpedBox& box) {
        const std::string at = std::to_string(box.x + box.w / 2) + " " + std::to_string(box.y + box.h / 2);
        // A move first: two presses in one place are a double click.
        return "move " + at + "\nbutton-press left " + at + "\nbutton-release left " + at + "\n";
    }
};

// One line per disk: the disk box first, every disk box equally wide, the
// boxes side by side from there to the view's right edge at 800, each at
// least 24 wide; partitions with the first sectors sfdisk gave them.
TEST_F(DiskappdrvView, BoxesFillEachLine) {
    std::vector<DumpedBox> boxes;
    const RunResult r = View("", "", "32", &boxes);
    ASSERT_EQ(r.status, 0) << r.out;
    std::map<int32_t, std::vector<DumpedBox>> lines;
    for (const DumpedBox& box : boxes) lines[box.y].push_back(box);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    std::set<int32_t> disk_widths;
    for (auto& [y, line] : lines) {
        SCOPED_TRACE(y);
        std::sort(line.begin(), line.end(), [](const DumpedBox& a, const DumpedBox& b) { return a.x < b.x; });
        ASSERT_GE(line.size(), 2u);
        EXPECT_TRUE(line.front().kind >= 2 && line.front().kind <= 5) << line.front().kind;
        EXPECT_EQ(line.front().x, 0);
        disk_widths.insert(line.front().w);
        for (size_t i = 1; i < line.size(); ++i) {
            EXPECT_EQ(line[i].x, line[i - 1].x + line[i - 1].w) << "box " << i;
            EXPECT_GE(line[i].w, 24) << "box " << i;
            EXPECT_EQ(line[i].h, line.front().h);
        }
        EXPECT_EQ(line.back().x + line.back().w, 800);
    }
    EXPECT_EQ(disk_widths.size(), 1u);
    EXPECT_TRUE(FindBox(boxes, 1, 10, 2048) && FindBox(boxes, 1, 10, 18432) && FindBox(boxes, 1, 11, 102400) &&
                FindBox(boxes, 2, 10, 2048));
    EXPECT_FALSE(FindBox(boxes, 1, 6, 100352)) << "the extended partition has no box";
}

// The tooltip of the box the pointer rests on, with its texts: over a
// partition, then over the disk box once the first one has gone by its
// time (the tooltip starts over for another box). The pictures at 8, 16
// and 32 bits per pixel show it.
TEST_F(DiskappdrvView, TheTooltipFollowsTheBoxes) {
    std::vector<DumpedBox> boxes;
    ASSERT_EQ(View("", "", "32", &boxes).status, 0);
    ASSERT_TRUE(FindBox(boxes, 1, 10, 2048) && FindBox(boxes, 1, 2, 0));
    // Copies: every run reads the boxes anew.
    const DumpedBox fat = *FindBox(boxes, 1, 10, 2048);
    const DumpedBox disk1 = *FindBox(boxes, 1, 2, 0);
    auto at = [](const DumpedBox& box) {
        return std::to_string(box.x + box.w / 2) + " " + std::to_string(box.y + box.h / 2);
    };
    auto tips = [](const std::string& path) {
        std::ifstream file(path);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::vector<std::string> shown;
        for (const windowdump::DumpedWindow& window : windowdump::ReadWindowDump(text))
            if (window.name == "FXTooltip" && window.shown()) shown.push_back(window.text);
        return shown;
    };
    for (const char* bpp : {"8", "16", "32"}) {
        SCOPED_TRACE(bpp);
        const std::string shot = dir.file(std::string("tip") + bpp + ".png");
        std::string events = "move " + at(fat) + "\nadvance 2000\ndump " + dir.file("tip1") + "\nshot " + shot + "\n";
        // Shown 800 ms after the move, gone 3 s later; then the disk box.
        const bool road = std::string(bpp) == "32";
        if (road) events += "advance 2000\nmove " + at(disk1) + "\nadvance 2000\ndump " + dir.file("tip2") + "\n";
        const RunResult r = View("", events, bpp, &boxes);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(tips(dir.file("tip1")),
                  std::vector<std::string>{"C:\nFAT16 on a partition of type 0xc (FAT32 LBA) 8 MB"}) << r.out;
        if (road) {
            EXPECT_EQ(tips(dir.file("tip2")), std::vector<std::string>{"Disk 1\nCapacity: 96 MB"}) << r.out;
        }
        if (const char* keep = std::getenv("DISKAPPDRV_PICTURES")) Shell(std::string("cp ") + shot + " " + keep);
    }
}

// The disk box leaves its number clear of the focus rectangle, which
// stands 6 pixels in from the right edge: as far from it as the texts are
// on the left. At 8 bits per pixel its white-to-grey face is dithered: no
// row of it is tinted on the whole (drawn straight it fell into rows of
// the palette's cyan and lilac). Its icon is blended over the face: no
// pixel inside the focus rectangle is lighter than the face at the left of
// its row (the icon's clear parts were drawn white, a square behind it).
TEST_F(DiskappdrvView, TheDiskBoxAtEveryDepth) {
    for (const char* bpp : {"8", "16", "32"}) {
        SCOPED_TRACE(bpp);
        std::vector<DumpedBox> boxes;
        ASSERT_EQ(View("", "", bpp, &boxes).status, 0);
        const DumpedBox* disk = FindBox(boxes, 1, 2, 0);
        ASSERT_TRUE(disk);
        ASSERT_TRUE(disk->has('f'));
        const widgettest::PngPixels picture = widgettest::ReadPngPixels(dir.file("view.png"));
        auto dark = [](uint32_t rgb) { return (rgb >> 16 & 0xff) + (rgb >> 8 & 0xff) + (rgb & 0xff) < 300; };
        int32_t rightmost = -1;
        for (int32_t y = disk->y + 4; y < disk->y + disk->h - 8; ++y)
            for (int32_t x = disk->x + 4; x < disk->x + disk->w - 7; ++x)
                if (dark(picture.at(x, y))) rightmost = std::max(rightmost, x - disk->x);
        const int32_t focus_column = disk->w - 7;  // (3, 3, w - 9, h - 9)
        EXPECT_GT(rightmost, 0);
        EXPECT_LE(rightmost, focus_column - 3) << "box " << disk->w << " wide";
        auto light = [](uint32_t rgb) { return (rgb >> 16 & 0xff) + (rgb >> 8 & 0xff) + (rgb & 0xff); };
        if (std::string(bpp) != "8") {
            // The face is the same across a row; 16 bits per pixel dither it a
            // little (by 12 at most here).
            for (int32_t y = disk->y + 4; y < disk->y + disk->h - 7; ++y) {
                const uint32_t face = std::max(light(picture.at(disk->x + 1, y)), light(picture.at(disk->x + 2, y)));
                for (int32_t x = disk->x + 4; x < disk->x + disk->w - 7; ++x)
                    ASSERT_LE(light(picture.at(x, y)), face + 16) << "at " << x - disk->x << ", " << y - disk->y;
            }
            continue;
        }
        for (int32_t y = disk->y + 2; y < disk->y + disk->h - 2; ++y) {
            int64_t sum[3] = {0, 0, 0};
            bool text = false;
            for (int32_t x = disk->x + 4; x < disk->x + disk->w - 8; ++x) {
                const uint32_t rgb = picture.at(x, y);
                text = text || dark(rgb);
                for (int c = 0; c < 3; ++c) sum[c] += rgb >> (8 * c) & 0xff;
            }
            if (text) continue;
            const int64_t tint = *std::max_element(sum, sum + 3) - *std::min_element(sum, sum + 3);
            EXPECT_LT(tint, 30 * (disk->w - 12)) << "row " << y - disk->y;
        }
    }
}

// Clicks check a partition and a disk, and Right moves the focus on from
// the clicked disk; the checked items are printed. The pictures at 16 and
// 32 bits per pixel show the kinds' colour bands, the FAT partition's
// used-space bar, the check mark (a red cross with 0x80000000, else a
// green disc) and the focus rectangle.
TEST_F(DiskappdrvView, ClicksCheckAndThePicturesShowIt) {
    std::vector<DumpedBox> boxes;
    ASSERT_EQ(View("", "", "32", &boxes).status, 0);
    const DumpedBox* fat = FindBox(boxes, 1, 10, 2048);
    const DumpedBox* disk2 = FindBox(boxes, 2, 2, 0);
    ASSERT_TRUE(fat && disk2);
    const std::string events = Click(*fat) + Click(*disk2) + "key-press Right\nkey-release Right\n";
    struct Case {
        const char* bpp;
        const char* options;
        bool cross;
    };
    for (const Case& c : {Case{"32", "80000000", true}, Case{"16", "", false}}) {
        SCOPED_TRACE(c.bpp);
        const RunResult r = View(c.options, events, c.bpp, &boxes);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.starting("checked "), (std::vector<std::string>{"checked 10 1 1 2048 16384", "checked 2 2 0 0 131072"}))
            << r.out;
        fat = FindBox(boxes, 1, 10, 2048);
        disk2 = FindBox(boxes, 2, 2, 0);
        const DumpedBox* linux1 = FindBox(boxes, 1, 10, 18432);
        const DumpedBox* logical = FindBox(boxes, 1, 11, 102400);
        const DumpedBox* partition2 = FindBox(boxes, 2, 10, 2048);
        ASSERT_TRUE(fat && disk2 && linux1 && logical && partition2);
        EXPECT_TRUE(fat->has('c') && disk2->has('c')) << r.out;
        EXPECT_FALSE(linux1->has('c'));
        // Right of the disk box lies the free stretch before the partition.
        int focused = 0;
        for (const DumpedBox& box : boxes) focused += box.has('f');
        EXPECT_EQ(focused, 1);
        EXPECT_FALSE(disk2->has('f'));
        const DumpedBox* next = nullptr;
        for (const DumpedBox& box : boxes)
            if (box.y == disk2->y && box.x == disk2->x + disk2->w) next = &box;
        ASSERT_TRUE(next);
        EXPECT_TRUE(next->has('f'));

        const widgettest::PngPixels picture = widgettest::ReadPngPixels(dir.file("view.png"));
        ASSERT_EQ(picture.width, 800);
        ASSERT_EQ(picture.height, 600);
        // The colour bands below their gloss, left of any check mark.
        auto band = [&](const DumpedBox& box) { return picture.at(box.x + std::min(box.w / 2, 10), box.y + 11); };
        EXPECT_TRUE(Near(band(*fat), 0xffcc00)) << std::hex << band(*fat);
        EXPECT_TRUE(Near(band(*linux1), 0xffcc00)) << std::hex << band(*linux1);
        EXPECT_TRUE(Near(band(*logical), 0x6666cc)) << std::hex << band(*logical);
        for (const DumpedBox& box : boxes) {
            if (box.kind == 9) {
                EXPECT_TRUE(Near(band(box), 0x66cc33)) << std::hex << band(box) << " at " << box.x;
            }
        }
        // The used-space bar starts at the box's left inside the FAT box
        // only: the Linux partitions' free space is unknown.
        EXPECT_NE(picture.at(fat->x + 4, fat->y + 17), picture.at(linux1->x + 4, linux1->y + 17));
        EXPECT_EQ(picture.at(logical->x + 4, logical->y + 17), picture.at(linux1->x + 4, linux1->y + 17));
        // The check mark's middle, in the top right corner of the checked
        // boxes only.
        auto mark = [&](const DumpedBox& box) {
            const uint32_t p = picture.at(box.x + box.w - 2 - (c.cross ? 7 : 6), box.y + 2 + 6);
            const int red = p >> 16, green = (p >> 8) & 0xff, blue = p & 0xff;
            if (red > 150 && green < 110 && blue < 110) return 'r';
            if (green > 120 && red < 110 && blue < 110) return 'g';
            return '-';
        };
        EXPECT_EQ(mark(*fat), c.cross ? 'r' : 'g');
        EXPECT_EQ(mark(*disk2), c.cross ? 'r' : 'g');
        EXPECT_EQ(mark(*partition2), '-');
        // The focus rectangle's dots along the focused box's top.
        auto dark_dots = [&](const DumpedBox& box) {
            int dots = 0;
            for (int32_t x = box.x + 4; x < box.x + box.w - 5; ++x) dots += picture.at(x, box.y + 2) == 0;
            return dots;
        };
        EXPECT_GE(dark_dots(*next), (next->w - 9) / 3);
        EXPECT_EQ(dark_dots(*partition2), 0);
    }
}

// ---- the disk and partition lists

// lists on two sparse images (one with a 1.5 TiB partition): the dump's
// rows carry each list's shown columns, and the picture is the screen at
// 32 bits per pixel with the rows drawn.
TEST(DiskappdrvLists, RowsOfBothListsAndThePicture) {
    if (Shell("command -v sfdisk") != 0) GTEST_SKIP() << "sfdisk is missing";
    wipertest::TempDir dir;
    const std::string big = dir.file("big.img"), small = dir.file("small.img");
    ASSERT_EQ(Shell("truncate -s 2T " + big + " && truncate -s 64M " + small), 0);
    ASSERT_EQ(Shell("printf 'label: dos\\nstart=2048, size=8192, type=c, bootable\\nstart=10240, size=3221225472, "
                    "type=83\\nstart=3221235712, size=1048576, type=5\\nstart=3221237760, size=8192, type=7\\n' | "
                    "sfdisk -q " + big),
              0);
    ASSERT_EQ(Shell("printf 'label: dos\\nstart=2048, size=4096, type=83\\n' | sfdisk -q " + small), 0);
    std::ofstream(dir.file("events")) << "wait shown FXShell 30\ndump " << dir.file("dump") << "\n";
    const RunResult r = RunDriver("cd " + dir.path() + " && WIPER_DISKS='" + big + "," + small +
                                      "' WIPER_SCREEN=mem:800x600x32",
                                  "lists --events " + dir.file("events") + " --out " + dir.file("lists.png"));
    ASSERT_EQ(r.status, 0) << r.out;

    // "row INDEX X Y W H FLAGS "TEXTS"" lines, the texts split at '|'.
    struct Row {
        int32_t y = 0, h = 0;
        std::vector<std::string> cells;
    };
    std::vector<Row> rows;
    std::ifstream dump(dir.file("dump"));
    for (std::string line; std::getline(dump, line);) {
        std::istringstream words(line);
        std::string word, index, flags;
        int32_t x = 0, w = 0;
        Row row;
        if (!(words >> word) || word != "row" || !(words >> index >> x >> row.y >> w >> row.h >> flags)) continue;
        const size_t open = line.find('"'), close = line.rfind('"');
        ASSERT_LT(open, close) << line;
        std::istringstream cells(line.substr(open + 1, close - open - 1));
        for (std::string cell; std::getline(cells, cell, '|');) row.cells.push_back(cell);
        rows.push_back(row);
    }
    // Two disk rows (NAME, CAPACITY, MODEL, IFACE shown), then the holders
    // of both disks (NAME, FLAGS, CAPACITY, FREE, TYPE shown).
    ASSERT_GE(rows.size(), 2u + 9u) << r.out;
    size_t disks = 0, partitions = 0, big_rows = 0, active = 0;
    for (const Row& row : rows) {
        if (row.cells.size() == 4) {
            ++disks;
            EXPECT_TRUE(row.cells[1] == "2 TB" || row.cells[1] == "64 MB") << row.cells[1];
        } else {
            ASSERT_EQ(row.cells.size(), 5u);
            ++partitions;
            big_rows += row.cells[2] == "1.5 TB";
            active += row.cells[1].find(',') != std::string::npos;
        }
    }
    EXPECT_EQ(disks, 2u);
    EXPECT_EQ(partitions, 9u) << "four partitions and free space on the big disk, one and free space on the small";
    EXPECT_EQ(big_rows, 1u);
    EXPECT_EQ(active, 1u) << "only the bootable primary carries two flags";

    const widgettest::PngPixels picture = widgettest::ReadPngPixels(dir.file("lists.png"));
    ASSERT_EQ(picture.width, 800);
    ASSERT_EQ(picture.height, 600);
    // Every row has text on it: some pixel differs from the row's first.
    for (const Row& row : rows) {
        bool drawn = false;
        const int32_t y = row.y + row.h / 2;
        for (int32_t x = 1; x < 400 && !drawn; ++x) drawn = picture.at(x, y) != picture.at(0, y);
        EXPECT_TRUE(drawn) << "row at " << row.y;
    }
}

}  // namespace diskappdrv_test
