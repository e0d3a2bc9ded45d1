// mmdrv on the stand-in helper's network: the computer tree down to a
// share, credential prompts answered from a file, and the unmounting of
// the shares when it exits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "network_fixture.h"
#include "temp_dir.h"

namespace mmdrv_network_test {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// A test calls answers() first and run_script() next: both write into the helper's directory, and
// mmdrv then runs as a child process that reads the two files. The --credentials option is passed
// in either case, with or without the network.
class MmdrvNetwork : public ::testing::Test {
protected:
    // Runs a script of mmdrv commands; its exit status, output in *out.
    int run_script(const std::string& script, std::string* out, bool with_network = true) {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the script before mmdrv is started on it.
        std::ofstream(net.helper().dir().file("script")) << script;
        const filesys::NetworkPaths paths = net.helper().paths();
        std::string command = std::string(MMDRV_PATH) + " --mount-base " + wipertest::shell_quote(net.mount_base());
        if (with_network) {
            command += " --helper " + wipertest::shell_quote(paths.helper) + " --socket " +
                       wipertest::shell_quote(paths.dhcp_socket) + " --resolv " +
                       wipertest::shell_quote(paths.resolv_conf) + " --pid-dir " +
                       wipertest::shell_quote(paths.pid_dir) + " --net-dev " + wipertest::shell_quote(paths.net_dev);
        }
        command += " --credentials " + wipertest::shell_quote(net.helper().dir().file("answers"));
        return wipertest::run_captured(command + " script " + wipertest::shell_quote(net.helper().dir().file("script")),
                                       out);
    }
    void answers(const std::string& lines) { std::ofstream(net.helper().dir().file("answers")) << lines; }

    nettest::NetworkFixture net;
};

TEST_F(MmdrvNetwork, ListsTheNetworkAndAsksForCredentialsFromItsFile) {
    net.helper().set_login("shares", "bob", "hunter two");
    // One line answers one prompt, with a tab between user and password. The first listing of
    // FILESRV tries alice and is asked again; "-" gives up there, which ends it with error 15. The
    // second listing is asked once more and bob's line lets it in, so the later label command
    // needs no prompt.
    answers("alice\twrong\n-\nbob\thunter two\n");
    std::string out;
    ASSERT_EQ(run_script("ls \"\"\n"
                         "ls net\n"
                         "ls net>OFFICE\n"
                         "ls net>OFFICE>FILESRV\n"
                         "ls net>OFFICE>FILESRV\n"
                         "label \\\\FILESRV\\public\\\n",
                         &out),
              0);
    EXPECT_EQ(out,
              "18\tnet\n= 0\n"
              "19\tOFFICE\n= 0\n"
              "20\tFILESRV\n20\tPC ONE\n= 0\n"
              "prompt 20 \\\\FILESRV\\ \n"
              "prompt 20 \\\\FILESRV\\ alice\n"
              "error 15\n= 15\n"
              "prompt 20 \\\\FILESRV\\ alice\n"
              "21\tpublic\n= 0\n"
              "Public files\n= 0\n");
    // Only the part before the space is searched for, so a password cut in two at the space would
    // be caught as well.
    for (const nettest::HelperCall& call : net.helper().calls()) {
        for (const std::string& text : call.args) EXPECT_THAT(text, Not(HasSubstr("hunter")));
        for (const std::string& text : call.env) EXPECT_THAT(text, Not(HasSubstr("hunter")));
        EXPECT_THAT(call.cmdline, Not(HasSubstr("hunter")));
    }
    // Without the network's paths there is no network at all.
    ASSERT_EQ(run_script("ls \"\"\nls net\n", &out, false), 0);
    EXPECT_EQ(out, "= 0\nerror 7\n= 7\n");
}

TEST_F(MmdrvNetwork, SharesAreUnmountedAndTheirDirectoriesRemovedAtExit) {
    if (!wipertest::is_root()) GTEST_SKIP() << "mounting shares needs root";
    wipertest::TempDir fixture;
    mkdir((fixture.path() + "/sub").c_str(), 0755);
    std::ofstream(fixture.path() + "/sub/a.txt") << "a\n";
    net.helper().set_bind_fixture(fixture.path());
    net.helper().set_output("resolve", "192.168.1.5 FILESRV OFFICE M\n");
    // The file holds no answers, and the exact output below has no prompt line, so the share is
    // mounted without asking.
    answers("");
    std::string out;
    ASSERT_EQ(run_script("ls \\\\FILESRV\\public\\sub\\\nkind \\\\FILESRV\\public\\sub\\\n", &out), 0);
    EXPECT_EQ(out, "0\ta.txt\n= 0\n11\n= 0\n");
    // Two commands use the share but only one mount is run: the second finds it still mounted.
    EXPECT_EQ(net.runs_of("mount"), 1u);
    EXPECT_THAT(net.mount_base_entries(), IsEmpty());
    EXPECT_THAT(nettest::mounts_below(net.mount_base()), IsEmpty());
}

}  // namespace mmdrv_network_test
