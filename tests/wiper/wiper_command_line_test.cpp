// The program's own checks before it builds anything: the usage, and the
// one-line refusal where there is no screen to draw on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "temp_dir.h"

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
    const int status = run_captured("env -u WIPER_SCREEN -u WIPER_EVENTS FRAMEBUFFER=" +
                                        shell_quote(dir.file("fb")) + " WIPER_DISKS=" +
                                        shell_quote(dir.file("none.img")) + " " + shell_quote(WIPER_PATH),
                                    &output);
    EXPECT_EQ(status, 1) << output;
    EXPECT_EQ(output, "wiper: no framebuffer: run on a Linux text console with /dev/fb0, or set FRAMEBUFFER\n");
}

}  // namespace wiper_command_line_test
