// The program's own checks before it builds anything: the usage, arguments
// it does not take, and the one-line refusal where there is no screen to
// draw on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "graphics/terminal_chain.h"
#include "temp_dir.h"
#include "wiper_run.h"

namespace wiper_command_line_test {

using wipertest::run_captured;
using wipertest::shell_quote;

namespace {

// The start looks where the user sits before it opens a framebuffer: run
// from a terminal window or over ssh, the wiper stops there.
std::string AwayFromTheConsole() {
    return GrTerminalChainFailure("/proc", static_cast<int>(::getpid()), "/sys", {0, 1, 2});
}

}  // namespace

TEST(WiperStart, HelpPrintsTheUsageAndOpensNothing) {
    for (const char* option : {"--help", "-h"}) {
        std::string output;
        // No screen and no disk list: the usage must come before either is needed.
        const int status = run_captured(std::string("env -u WIPER_SCREEN -u WIPER_DISKS -u WIPER_EVENTS "
                                                    "FRAMEBUFFER=/nonexistent/fb ") +
                                            shell_quote(WIPER_PATH) + " " + option,
                                        &output);
        EXPECT_EQ(status, 0) << option << ": " << output;
        EXPECT_NE(output.find("usage: wiper"), std::string::npos) << output;
        EXPECT_NE(output.find("WIPER_DISKS"), std::string::npos) << output;
        EXPECT_NE(output.find(".ini"), std::string::npos) << output;
        // The tables a test may put in place of the kernel's are no user's setting.
        for (const char* seam : {"WIPER_MOUNTINFO", "WIPER_SWAPS", "WIPER_BLOCK_CLASS", "WIPER_PROC"})
            EXPECT_EQ(output.find(seam), std::string::npos) << seam << " in\n" << output;
    }
}

TEST(WiperStart, WithoutAFramebufferItSaysWhatItNeedsAndFails) {
    struct stat info;
    for (const char* device : {"/dev/fb0", "/dev/fb/0", "/devfs/fb/0"}) {
        if (::stat(device, &info) == 0) GTEST_SKIP() << device << " exists: this machine has a framebuffer";
    }
    if (const std::string away = AwayFromTheConsole(); !away.empty())
        GTEST_SKIP() << "the tests run away from the console, where the wiper stops first: " << away;
    wipertest::TempDir dir;
    std::string output;
    // The disk list names a file that is not there, so nothing of the
    // machine's could be opened even if the check let the program on.
    const int status = run_captured("env -u WIPER_SCREEN -u WIPER_EVENTS -u FRAMEBUFFER WIPER_DISKS=" +
                                        shell_quote(dir.file("none.img")) + " " + shell_quote(WIPER_PATH),
                                    &output);
    EXPECT_EQ(status, 1) << output;
    EXPECT_EQ(output,
              "wiper: no framebuffer (no /dev/fb0, /dev/fb/0 or /devfs/fb/0): run on a Linux text console with a "
              "framebuffer, or name one in FRAMEBUFFER\n");
}

// FRAMEBUFFER naming what cannot be a screen: the program's real screen
// path, with nothing but harmless files and devices under it. The device
// named is the only one tried, so the machine's own framebuffer stays
// untouched even where there is one.
TEST(WiperStart, AFramebufferThatIsNoneGivesOneLineNamingIt) {
    if (const std::string away = AwayFromTheConsole(); !away.empty())
        GTEST_SKIP() << "the tests run away from the console, where the wiper stops first: " << away;
    wipertest::TempDir dir;
    std::ofstream(dir.file("plain")) << std::string(4096, 'x');
    const struct {
        std::string path;
        const char* says;
    } cases[] = {
        {"/dev/null", "is not a framebuffer device (Inappropriate ioctl for device)"},
        {dir.file("plain"), "is not a framebuffer device (Inappropriate ioctl for device)"},
        {dir.file("missing"), "(No such file or directory): FRAMEBUFFER must name a framebuffer device"},
        {dir.path(), "(Is a directory): FRAMEBUFFER must name a framebuffer device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string output;
        const int status = run_captured("cd " + shell_quote(dir.path()) +
                                            " && env -u WIPER_SCREEN -u WIPER_EVENTS FRAMEBUFFER=" +
                                            shell_quote(c.path) + " WIPER_DISKS=" + shell_quote(dir.file("none.img")) +
                                            " " + shell_quote(WIPER_PATH) + " -tracelevel 0",
                                        &output);
        // 1, not the abort's 134, and nothing but the one line.
        EXPECT_EQ(status, 1) << output;
        EXPECT_EQ(output.rfind("wiper: ", 0), 0u) << output;
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
        EXPECT_NE(output.find(c.path), std::string::npos) << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
    }
    // Whatever it tried, it wrote nothing.
    std::string plain;
    std::getline(std::ifstream(dir.file("plain")), plain);
    EXPECT_EQ(plain, std::string(4096, 'x'));
}

// A rescue system reached over ssh may have no /proc: the wiper cannot
// read its own entry, let alone its ancestors'. On a pseudo-terminal it
// still stops with the one line, and the framebuffer is never opened.
TEST(WiperStart, WithoutProcAPseudoTerminalIsRefusedBeforeTheFramebuffer) {
    if (::geteuid() != 0) GTEST_SKIP() << "hiding /proc in a mount namespace of its own needs root";
    wipertest::TempDir dir;
    const std::string framebuffer = dir.file("fb");
    std::ofstream(framebuffer) << std::string(4096, 'x');
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, framebuffer.c_str(), IN_OPEN | IN_ACCESS | IN_MODIFY), 0);
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) GTEST_SKIP() << "no pseudo-terminals here";
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal = ::ptsname(master);
    const std::string disks = "WIPER_DISKS=" + dir.file("none.img");
    const std::string named = "FRAMEBUFFER=" + framebuffer;
    constexpr int kNoNamespace = 125;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setsid();
        const int slave = ::open(terminal.c_str(), O_RDWR);  // the session's controlling terminal
        if (slave < 0) ::_exit(126);
        for (int stream : {0, 1, 2}) ::dup2(slave, stream);
        if (slave > 2) ::close(slave);
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
            ::_exit(kNoNamespace);
        char* const argv[] = {const_cast<char*>(WIPER_PATH), nullptr};
        // A sanitizer build's leak check needs the /proc this run hides.
        char* const envp[] = {const_cast<char*>("LC_ALL=C.UTF-8"), const_cast<char*>(disks.c_str()),
                              const_cast<char*>(named.c_str()), const_cast<char*>("ASAN_OPTIONS=detect_leaks=0"),
                              nullptr};
        ::execve(WIPER_PATH, argv, envp);
        ::_exit(127);
    }
    // One line fits the terminal's buffer: it is read once the child is gone.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(::fcntl(master, F_SETFL, O_NONBLOCK), 0);
    std::string output;
    char buffer[512];
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(n));
    ::close(master);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    if (WEXITSTATUS(status) == kNoNamespace) GTEST_SKIP() << "no mount namespace of its own here";
    output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());
    // A sanitizer build warns that it cannot name its own executable.
    std::string program_output;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("==", 0) != 0) program_output += line + "\n";
    output = program_output;
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
    EXPECT_EQ(output, "wiper: " + terminal +
                          " is not a Linux text console: run the program on the machine's own console, not over "
                          "ssh, a serial line or in a terminal window\n");
    char events[4096];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "the framebuffer was opened";
    ::close(watch);
    std::string kept;
    std::getline(std::ifstream(framebuffer), kept);
    EXPECT_EQ(kept, std::string(4096, 'x'));
}

TEST(WiperStart, AnUnknownArgumentIsNamedWithTheUsage) {
    const struct {
        const char* arguments;
        const char* says;
    } cases[] = {
        {"--bogus", "wiper: unknown option \"--bogus\"\n"},
        {"-tracelevel 0 -x", "wiper: unknown option \"-x\"\n"},
        {"disk.img", "wiper: unexpected argument \"disk.img\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string output;
        // Refused before the screen or a disk is looked at.
        const int status = run_captured(std::string("env -u WIPER_SCREEN -u WIPER_DISKS -u WIPER_EVENTS "
                                                    "FRAMEBUFFER=/nonexistent/fb ") +
                                            shell_quote(WIPER_PATH) + " " + c.arguments,
                                        &output);
        EXPECT_EQ(status, 1) << output;
        EXPECT_EQ(output, std::string(c.says) + "usage: wiper [-h | --help] [-tracelevel LEVEL] [-maxcolors COUNT]\n");
    }
}

// A value the toolkit refuses ends the run before anything is made, as
// plainly as an unknown option, though screen and disks are there: a run
// that left from inside the toolkit's start left behind what was made
// before it, which the address build reports.
TEST(WiperStart, ARefusedToolkitOptionEndsTheRunBeforeAnythingIsMade) {
    const struct {
        const char* arguments;
        const char* says;
    } cases[] = {
        {"-maxcolors 1", "wiper: -maxcolors needs a number of colours of 2 or more, not \"1\"\n"},
        {"-maxcolors many", "wiper: -maxcolors needs a number of colours of 2 or more, not \"many\"\n"},
        {"-tracelevel", "wiper: -tracelevel needs a value\n"},
        {"-maxcolors 16 -tracelevel high", "wiper: -tracelevel needs a number from 0 to 2147483647, not \"high\"\n"},
        {"-tracelevel 5x", "wiper: -tracelevel needs a number from 0 to 2147483647, not \"5x\"\n"},
        {"-tracelevel -1", "wiper: -tracelevel needs a number from 0 to 2147483647, not \"-1\"\n"},
        {"-tracelevel ''", "wiper: -tracelevel needs a number from 0 to 2147483647, not \"\"\n"},
        {"-tracelevel 2147483648", "wiper: -tracelevel needs a number from 0 to 2147483647, not \"2147483648\"\n"},
    };
    wipertest::TempDir dir;
    wipertest::Events events;
    events.page(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const auto run = wipertest::RunWiper(dir, dir.file("none.img"), events, wipertest::kScreen, c.arguments);
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_EQ(run.out, std::string(c.says) + "usage: wiper [-h | --help] [-tracelevel LEVEL] [-maxcolors COUNT]\n");
    }
}

// The toolkit's own options stay the program's: a run with them goes to
// its end.
TEST(WiperStart, TheToolkitsOptionsAreTaken) {
    wipertest::TempDir dir;
    std::ofstream(dir.file("disk.img")) << std::string(1 << 20, '\0');
    wipertest::Events events;
    events.page(0);
    for (const char* arguments : {"-tracelevel 0 -maxcolors 16", "-tracelevel 2147483647"}) {
        SCOPED_TRACE(arguments);
        const auto run = wipertest::RunWiper(dir, dir.file("disk.img"), events, wipertest::kScreen, arguments);
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out.find("wiper: "), std::string::npos) << run.out;
    }
}

}  // namespace wiper_command_line_test
