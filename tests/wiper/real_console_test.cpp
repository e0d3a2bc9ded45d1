// The wiper on a real text console: Debian's kernel under qemu with its VESA
// framebuffer, the program started on tty1 of a busybox initramfs, keys
// pressed through qemu's monitor as a user presses them. Each page the
// guest shows must come out pixel for pixel as the same road draws it on a
// framebuffer in memory here; that is also how the driver knows a page is
// there before it presses the next keys. The disk image is judged byte by
// byte once the guest is off.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "guest_screen.h"
#include "linux_guest.h"
#include "temp_dir.h"
#include "widgets/gallery_run.h"
#include "wiper_run.h"

namespace real_console_test {

using wipertest::Events;
using wipertest::GuestFrame;
using wipertest::GuestScreen;

constexpr uint64_t kDiskBytes = 16 << 20;
constexpr uint64_t kSector = 512;
constexpr uint64_t kSecondFirst = 10240;
constexpr uint64_t kPartitionSectors = 8192;
constexpr char kPatternByte = 0x5A;
const char kTable[] = "label: dos\n2048,8192,83\n10240,8192,83\n18432,8192,83\n";
const char kAlgorithm[] = "[COMMON]\r\nCP = UTF-8\r\n\r\n[Test pattern]\r\nwrite = 0x5A\r\n";
// 1024x768 at 16 bits a pixel: the kernel's VESA mode and the memory
// screen that draws the expected pages.
constexpr int kVesaMode = 0x317;
constexpr const char* kMemoryScreen = "mem:1024x768x16";
// qemu widens 5 and 6 bits by repeating them, the memory screen's pictures
// by shifting: only the bits the screen holds are compared.
constexpr uint32_t kScreenBits = 0xF8FCF8;
// Seconds one step of the guest may take; emulation is slow on a loaded
// machine, and the whole boot has its own limit besides.
constexpr int kStepSeconds = 600;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// How a guest frame differs from the expected picture, or "": the whole
// picture, or only the area of one window when it is given.
std::string Difference(const GuestFrame& frame, const widgettest::PngPixels& want,
                       const widgettest::Placed* area = nullptr) {
    if (frame.width != want.width || frame.height != want.height)
        return "size " + std::to_string(frame.width) + "x" + std::to_string(frame.height);
    std::size_t count = 0;
    int32_t left = want.width, top = want.height, right = -1, bottom = -1;
    const int32_t x1 = area ? std::max(area->x, 0) : 0, y1 = area ? std::max(area->y, 0) : 0;
    const int32_t x2 = area ? std::min(area->x + area->w, want.width) : want.width;
    const int32_t y2 = area ? std::min(area->y + area->h, want.height) : want.height;
    for (int32_t y = y1; y < y2; ++y)
        for (int32_t x = x1; x < x2; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * want.width + x;
            if (((frame.pixels[i] ^ want.pixels[i]) & kScreenBits) == 0) continue;
            ++count;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    if (count == 0) return {};
    return std::to_string(count) + " pixels differ in (" + std::to_string(left) + "," + std::to_string(top) + ")-(" +
           std::to_string(right) + "," + std::to_string(bottom) + ")";
}

// The files the guest needs to run the program: itself, its resource
// archive, the pseudo-terminal relay, the libraries ldd names and the
// algorithm file.
std::vector<std::string> ProgramFiles(const std::string& algorithms) {
    std::vector<std::string> files = {WIPER_PATH, std::string(WIPER_PATH) + ".dat", PTY_RELAY_PATH, algorithms};
    for (const char* program : {WIPER_PATH, PTY_RELAY_PATH}) {
        std::string listing;
        if (wipertest::run_captured(std::string("ldd ") + program, &listing) != 0) return {};
        std::istringstream words(listing);
        for (std::string word; words >> word;)
            if (word[0] == '/') files.push_back(word);
    }
    return files;
}

// The guest's side: the program started on the serial line, which it
// must refuse; on a pseudo-terminal that a relay on tty1 serves, as sudo
// with use_pty runs it; then on tty1 itself with only the virtio disk,
// the console settings compared with those before, and a line typed on
// the text console it gave back. Lines for the driver go to the serial
// console, the findings to the output.
std::string GuestScript(const std::string& folder) {
    std::string environment = "WIPER_DISKS=/dev/vda";
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = std::getenv(name))
            environment += std::string(" ") + name + "=" + wipertest::shell_quote(value);
    return "cd " + wipertest::shell_quote(folder) +
           "\n"
           "stty -a -F /dev/tty1 > /tty-before\n"
           // The relay's pseudo-terminals.
           "mkdir -p /dev/pts && mount -t devpts devpts /dev/pts\n"
           // Started on the serial line of a machine with a framebuffer:
           // one line and status 1, the screen left to the runs below.
           "serial=0\n" +
           environment + " setsid -c " + WIPER_PATH + " < /dev/ttyS0 2> /serial-errors || serial=$?\n"
           "echo \"serial status $serial, $(wc -l < /serial-errors) line: $(cat /serial-errors)\"\n"
           "echo 'guest: relayed wiper starts' >&2\n"
           "relayed=0\n" +
           environment + " setsid -c " + PTY_RELAY_PATH + " " + WIPER_PATH +
           " < /dev/tty1 > /dev/tty1 2> /relayed-errors || relayed=$?\n"
           "echo \"guest: relayed wiper exits $relayed\" >&2\n"
           "cat /relayed-errors >&2\n"
           "echo \"relayed: $(tail -n 1 /relayed-errors)\"\n"
           "echo \"relayed status $relayed\"\n"
           "echo 'the second console' > /dev/tty2\n"
           "echo 'guest: wiper starts' >&2\n"
           "status=0\n" +
           environment + " setsid -c " + WIPER_PATH +
           " < /dev/tty1 > /dev/tty1 2> /wiper-errors || status=$?\n"
           "echo \"guest: wiper exits $status\" >&2\n"
           "cat /wiper-errors >&2\n"
           "echo \"status $status\"\n"
           "stty -a -F /dev/tty1 > /tty-after\n"
           "if cmp -s /tty-before /tty-after; then echo 'tty settings back'; else diff /tty-before /tty-after || true; "
           "fi\n"
           "echo 'guest: reading a line' >&2\n"
           "read -r answer < /dev/tty1 || true\n"
           "echo \"answer $answer\"\n";
}

class RealConsole : public ::testing::Test {
protected:
    void SetUp() override {
        for (const std::string& why : {wipertest::guest_tests_elsewhere(), wipertest::screen_guest_unavailable()})
            if (!why.empty()) GTEST_SKIP() << why;
        if (!wipertest::have_program("sfdisk")) GTEST_SKIP() << "sfdisk missing";
        std::ofstream(dir.file("algoritm.ini"), std::ios::binary) << kAlgorithm;
        std::mt19937_64 random(106);
        std::string bytes(kDiskBytes, '\0');
        for (char& b : bytes) b = static_cast<char>(random());
        std::ofstream(disk, std::ios::binary) << bytes;
        std::ofstream(dir.file("table")) << kTable;
        ASSERT_EQ(wipertest::Shell("sfdisk -q " + disk + " < " + dir.file("table")), 0);
        before = ReadAll(disk);
    }

    // The expected pictures and the guest's last frames, kept where
    // WIPER_GUEST_FRAMES says, to be looked at.
    void TearDown() override {
        if (const char* keep = std::getenv("WIPER_GUEST_FRAMES"))
            wipertest::Shell("mkdir -p " + wipertest::shell_quote(keep) + " && cp " + dir.path() + "/*.png " +
                             dir.path() + "/*.ppm " + wipertest::shell_quote(keep));
    }

    // The keys, then the guest's screen until it shows the expected
    // picture (`shows`) or until it no longer does, within the window's
    // area when one is given; how the last screen differs from the
    // picture goes to `difference`.
    std::string Await(GuestScreen& screen, const std::vector<std::string>& keys, const std::string& picture, bool shows,
                      std::string* difference, const widgettest::Placed* area = nullptr) {
        for (const std::string& key : keys)
            if (!screen.Press(key)) return "qemu did not take " + key;
        const widgettest::PngPixels want = widgettest::ReadPngPixels(dir.file(picture + ".png"));
        if (want.width == 0) return "no expected picture " + picture;
        const std::string file = dir.file(picture + (shows ? ".ppm" : "-left.ppm"));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStepSeconds);
        while (std::chrono::steady_clock::now() < deadline) {
            const GuestFrame frame = screen.Frame(file);
            if (frame.width == 0) return "qemu gave no screen for " + picture;
            *difference = Difference(frame, want, area);
            if (difference->empty() == shows) return {};
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        return shows ? picture + " never showed: " + *difference : "the screen stayed " + picture;
    }
    std::string Step(GuestScreen& screen, const std::vector<std::string>& keys, const std::string& picture) {
        std::string difference;
        return Await(screen, keys, picture, true, &difference);
    }

    // Until the serial console has printed `line`.
    std::string AwaitConsole(GuestScreen& screen, const std::string& line) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStepSeconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (screen.Console().find(line) != std::string::npos) return {};
            if (!screen.Alive()) return "the guest stopped before \"" + line + "\"";
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        return "no \"" + line + "\" on the guest's console";
    }

    wipertest::TempDir dir;
    const std::string disk = dir.file("disk.img");
    std::string before;
};

// One key of the road: its name in events files and in qemu, the page it
// leads to (-1: the same page), and the picture that follows.
struct Stroke {
    const char* key;
    const char* qcode;
    int page;
    const char* picture;
};

// The whole road by keyboard: partition 2 checked, the partitions left in
// place, the first algorithm, the wipe, the final dialog. The guest's
// keyboard queue is short and a loaded host may leave the guest no time to
// empty it, so the driver presses one key a step and waits for its picture.
const Stroke kAfterTheSwitch[] = {
    {"Tab", "tab", -1, "tab1"},       {"Tab", "tab", -1, "tab2"},       {"Tab", "tab", -1, "tab3"},
    {"Right", "right", -1, "right1"}, {"Right", "right", -1, "right2"}, {"Right", "right", -1, "right3"},
    {"space", "spc", -1, "checked"},  {"Return", "ret", 13, "choose"},  {"Up", "up", -1, "up1"},
    {"Up", "up", -1, "up2"},          {"space", "spc", -1, "leave"},    {"Return", "ret", 3, "algorithm"},
    {"Return", "ret", 14, "summary"}, {"Return", "ret", -2, "final"},
};

TEST_F(RealConsole, AWipeByKeysWithAConsoleSwitchGivesTheConsoleBack) {
    // The road on a framebuffer in memory, over a copy of the disk: the
    // pictures every step must show on the real console.
    const std::string copy = dir.file("copy.img");
    std::ofstream(copy, std::ios::binary) << before;
    Events road;
    road.page(0).line("shot " + dir.file("welcome.png")).key("Return").page(2).line("shot " + dir.file("disks.png"));
    for (const Stroke& stroke : kAfterTheSwitch) {
        road.key(stroke.key);
        if (stroke.page >= 0)
            road.page(stroke.page);
        else if (stroke.page == -2)
            road.line(std::string("wait shown ") + wipertest::kFinalDialog + " 60").line("wait idle 30");
        else
            road.line("wait idle 30");
        road.line("shot " + dir.file(std::string(stroke.picture) + ".png"));
    }
    road.key("Return");
    const auto memory = wipertest::RunWiper(dir, copy, road, kMemoryScreen);
    ASSERT_EQ(memory.status, 0) << memory.out;
    // The question Escape asks on the first page; only its own window is
    // compared.
    Events quit;
    quit.page(0).key("Escape").line("wait shown FXQMessageBox").line("wait idle 30");
    quit.line("shot " + dir.file("quit.png")).line("dump " + dir.file("quit")).key("Return");
    const auto asked = wipertest::RunWiper(dir, copy, quit, kMemoryScreen);
    ASSERT_EQ(asked.status, 0) << asked.out;
    const widgettest::Placed question = widgettest::FirstShown(ReadAll(dir.file("quit")), "FXQMessageBox");
    ASSERT_GT(question.w, 0) << ReadAll(dir.file("quit"));

    const std::vector<std::string> files = ProgramFiles(dir.file("algoritm.ini"));
    ASSERT_FALSE(files.empty()) << "ldd cannot list " << WIPER_PATH;
    std::string away_difference, text_difference;
    wipertest::GuestBoot boot;
    boot.files = files;
    boot.vesa_mode = kVesaMode;
    boot.drive = [&](const wipertest::GuestLink& link) -> std::string {
        GuestScreen screen(link);
        std::string failed = screen.Connect(kStepSeconds);
        // Through sudo's kind of pseudo-terminal: the wizard comes up and
        // is quit. The relay reads the console too and passes on what it
        // takes: every key must still do its part, once.
        if (failed.empty()) failed = AwaitConsole(screen, "guest: relayed wiper starts");
        if (failed.empty()) failed = Step(screen, {}, "welcome");
        std::string difference;
        if (failed.empty()) failed = Await(screen, {"esc"}, "quit", true, &difference, &question);
        if (failed.empty() && !screen.Press("ret")) failed = "qemu did not take ret";
        if (failed.empty()) failed = AwaitConsole(screen, "guest: relayed wiper exits");
        if (failed.empty()) failed = AwaitConsole(screen, "guest: wiper starts");
        if (failed.empty()) failed = Step(screen, {}, "welcome");
        if (failed.empty()) failed = Step(screen, {"ret"}, "disks");
        // Away to the second console: the program lets it go and the
        // kernel draws that console's text.
        if (failed.empty()) failed = Await(screen, {"ctrl-alt-f2"}, "disks", false, &away_difference);
        // Back with the kernel's own Alt+F1: the page as it was, and the
        // keys that follow reach it without Ctrl or Alt held over.
        if (failed.empty()) failed = Step(screen, {"alt-f1"}, "disks");
        for (const Stroke& stroke : kAfterTheSwitch)
            if (failed.empty()) failed = Step(screen, {stroke.qcode}, stroke.picture);
        if (failed.empty() && !screen.Press("ret")) failed = "qemu did not take the last ret";
        if (failed.empty()) failed = AwaitConsole(screen, "guest: reading a line");
        if (failed.empty()) failed = Await(screen, {}, "final", false, &text_difference);
        if (!failed.empty()) return failed;
        // The text console is back: what is typed there is a line again.
        for (const char* key : {"o", "k", "ret"})
            if (!screen.Press(key)) return std::string("qemu did not take ") + key;
        return AwaitConsole(screen, "guest: script exits");
    };
    std::string output;
    const std::string failed = wipertest::run_in_guest({disk}, GuestScript(dir.path()), &output, boot);
    ASSERT_EQ(failed, "");
    EXPECT_FALSE(away_difference.empty());
    EXPECT_FALSE(text_difference.empty());
    EXPECT_NE(output.find("serial status 1, 1 line: wiper: /dev/ttyS0 is not a Linux text console: "),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("relayed status 0\n"), std::string::npos) << output;
    EXPECT_NE(output.find("\nstatus 0\n"), std::string::npos) << output;
    EXPECT_NE(output.find("tty settings back\n"), std::string::npos) << output;
    EXPECT_NE(output.find("answer ok\n"), std::string::npos) << output;

    // Partition 2 holds the pattern, every other byte is as it was.
    const std::string after = ReadAll(disk);
    ASSERT_EQ(after.size(), before.size());
    const std::size_t first = kSecondFirst * kSector, count = kPartitionSectors * kSector;
    EXPECT_EQ(after.compare(0, first, before, 0, first), 0);
    EXPECT_EQ(after.compare(first, count, std::string(count, kPatternByte)), 0);
    EXPECT_EQ(after.compare(first + count, std::string::npos, before, first + count, std::string::npos), 0);
}

}  // namespace real_console_test
