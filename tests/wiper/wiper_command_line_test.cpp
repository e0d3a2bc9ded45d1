// The program's own checks before it builds anything: the usage, arguments
// it does not take, and the one-line refusal where there is no screen to
// draw on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "temp_dir.h"
#include "wiper_run.h"

namespace wiper_command_line_test {

using wipertest::run_captured;
using wipertest::shell_quote;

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
        {"-tracelevel 2147483648",
         "wiper: -tracelevel needs a number from 0 to 2147483647, not \"2147483648\"\n"},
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
