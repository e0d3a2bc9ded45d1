// The network driver end to end: it refuses to run without its paths, runs
// the helper whole while signals arrive, and drives networking, the DHCP
// handler and teardown through scripts.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "standin_helper.h"

namespace netdrv_test {

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// code is the exit code, or -1 when the pipe could not be made or a signal ended the driver; out
// holds standard output alone.
struct DriverRun {
    int code = -1;
    std::string out;
};

// Runs netdrv with the arguments; while_running gets its process id and
// runs until the driver has ended (the flag tells it so).
DriverRun run_netdrv(const std::vector<std::string>& args,
                     const std::function<void(pid_t, const std::atomic<bool>&)>& while_running = {}) {
    int fds[2];
    // Both ends close on exec, but the copy that dup2 makes on descriptor 1 does not, so the
    // driver inherits the pipe just as its standard output.
    if (pipe2(fds, O_CLOEXEC) != 0) return {};
    std::vector<std::string> argv_text{NETDRV_PATH};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    // Pointers into argv_text, which must not change from here on. Building them before fork
    // leaves the child with nothing to do but dup2, execv and _exit.
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        execv(argv[0], argv.data());
        // Reached when execv failed. _exit skips the exit handlers and stream buffers copied from
        // the test process.
        _exit(127);
    }
    // While this process held a write end, read would never return 0.
    close(fds[1]);
    std::atomic<bool> done{false};
    std::thread side;
    if (while_running) side = std::thread([&] { while_running(pid, done); });
    DriverRun run;
    char block[4096];
    ssize_t n;
    while ((n = read(fds[0], block, sizeof block)) != 0) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        run.out.append(block, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Has to come before join: a while_running that loops until the flag is set would otherwise
    // never return.
    done = true;
    if (side.joinable()) side.join();
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class NetDriver : public ::testing::Test {
protected:
    std::vector<std::string> with_paths(std::vector<std::string> words) const {
        auto p = helper_.paths();
        std::vector<std::string> args{"--helper", p.helper,  "--socket",  p.dhcp_socket, "--resolv",
                                      p.resolv_conf, "--pid-dir", p.pid_dir, "--net-dev",   p.net_dev};
        args.insert(args.end(), words.begin(), words.end());
        return args;
    }
    std::string write_script(const std::string& text) const {
        const std::string path = helper_.dir().file("script");
        // The temporary stream is destroyed at the end of this statement, so the script is written
        // and closed before its path is used. A second call replaces the first script.
        std::ofstream(path) << text;
        return path;
    }

    nettest::StandinHelper helper_;
};

TEST_F(NetDriver, RefusesToRunWithoutEveryPath) {
    auto p = helper_.paths();
    std::vector<std::vector<std::string>> partial = {
        {"run", "masters"},
        {"--helper", p.helper, "run", "masters"},
        {"--helper", p.helper, "--socket", p.dhcp_socket, "--resolv", p.resolv_conf, "--pid-dir", p.pid_dir,
         "start"},
        {"--socket", p.dhcp_socket, "--resolv", p.resolv_conf, "--pid-dir", p.pid_dir, "--net-dev", p.net_dev,
         "interfaces"},
    };
    for (const auto& args : partial) EXPECT_EQ(run_netdrv(args).code, 2) << args.back();
    EXPECT_TRUE(helper_.calls().empty());
    // The pure commands need no paths.
    DriverRun unescape = run_netdrv({"unescape", "a\\x20b\\x4g"});
    EXPECT_EQ(unescape.code, 0);
    // "\x20" becomes a blank; "\x4g" is left as it stands because g is no hex digit.
    EXPECT_EQ(unescape.out, "a b\\x4g\n");
}

TEST_F(NetDriver, NormalisesAddressesAndLists) {
    DriverRun single = run_netdrv({"normalize", "0.0.0.0", "300.1.1.1", "", "010.0.0.1", "10.1", "0x0a.0.0.2"});
    EXPECT_EQ(single.out, "\n\n\n8.0.0.1\n10.0.0.1\n10.0.0.2\n");
    DriverRun list = run_netdrv({"normalize-list", "10.0.0.1", "10.0.0.001", "bad", "10.0.0.2"});
    EXPECT_EQ(list.out, "10.0.0.1\n10.0.0.2\n");
}

TEST_F(NetDriver, PrintsTheHelpersLinesAndExitCode) {
    // The last piece has no line end and is expected to be left out, while the blank at the end of
    // the PC2 line is kept.
    helper_.set_output("hosts", "PC1 OFFICE first\nPC2 OFFICE \ncut off");
    helper_.set_exit("hosts", 4);
    DriverRun run = run_netdrv(with_paths({"run", "hosts", "10.0.0.1", "-x"}));
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "line PC1 OFFICE first\nline PC2 OFFICE \nexit 4\n");
    auto calls = helper_.calls_of("hosts");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_THAT(calls[0].args, ::testing::ElementsAre(helper_.paths().helper, "hosts", "10.0.0.1", "-x"));
}

TEST_F(NetDriver, NamesThatLookLikeShellCodeCreateNothing) {
    const std::string touched = helper_.dir().file("touched");
    // A shell would run the touch and pass on its empty output; the check is that the helper gets
    // the text unchanged as one argument.
    run_netdrv(with_paths({"run", "status", "$(touch " + touched + ")"}));
    auto calls = helper_.calls_of("status");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args.back(), "$(touch " + touched + ")");
    EXPECT_NE(access(touched.c_str(), F_OK), 0);
}

TEST_F(NetDriver, OutputArrivesWholeWhileSignalsInterruptTheReads) {
    std::string expected, output;
    for (int i = 0; i < 60; ++i) {
        output += "line number " + std::to_string(i) + "\n";
        expected += "line line number " + std::to_string(i) + "\n";
    }
    helper_.set_output("masters", output);
    helper_.set_slow("masters", 5);
    std::atomic<int> sent{0};
    DriverRun run = run_netdrv(with_paths({"run", "masters"}), [&](pid_t pid, const std::atomic<bool>& done) {
        // The driver's handler is installed before it starts the helper.
        if (!helper_.wait_started("masters")) return;
        while (!done) {
            if (kill(pid, SIGUSR1) == 0) ++sent;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, expected + "exit 0\n");
    // Guards against a run in which few or no signals were sent, as when the helper was not seen
    // to start.
    EXPECT_GT(sent.load(), 20);
}

TEST_F(NetDriver, ScriptRunsNetworkingAndTeardownStopsTheClients) {
    // lo is expected to be left out of the interfaces, and eth1's two counters to be filled up
    // with zeros to sixteen.
    helper_.write_net_dev("Inter-|\n face |\n    lo: 1 2\n  eth0: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n"
                          "  eth1: 1 2\n");
    helper_.set_lease("eth0", {"request=bound", "interface=eth0", "ip=10.0.0.5", "subnet=255.255.255.0",
                               "domain=example.org", "router=10.0.0.1", "dns=10.0.0.53 10.0.0.54",
                               "wins=10.0.0.9"});
    const std::string script = write_script(
        "# one browser for the whole script\n"
        "state\n"
        "start\n"
        "wait-reports 1\n"
        "interfaces\n"
        "configure eth1 ip=10.0.1.7 \"domain=lab.example.org other\" dns=10.0.1.53,bad -- eth0 ip=10.0.0.99\n"
        "wait-reports 2\n"
        "interfaces\n");
    DriverRun run = run_netdrv(with_paths({"script", script}));
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out,
              "state 0\n= 0\n"
              "state 2\n= 0\n"
              "= 0\n"
              "eth0 dhcp=1 ip=10.0.0.5 subnet=255.255.255.0 domain=example.org routers=10.0.0.1 "
              "dns=10.0.0.53,10.0.0.54 wins=10.0.0.9 counters=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16\n"
              "eth1 dhcp=0 ip= subnet= domain= routers= dns= wins= counters=1,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
              "= 0\n"
              "= 0\n"
              "= 0\n"
              "eth0 dhcp=1 ip=10.0.0.5 subnet=255.255.255.0 domain=example.org routers=10.0.0.1 "
              "dns=10.0.0.53,10.0.0.54 wins=10.0.0.9 counters=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16\n"
              "eth1 dhcp=0 ip=10.0.1.7 subnet= domain=lab.example.org routers= dns=10.0.1.53 wins= "
              "counters=1,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
              "= 0\n");
    EXPECT_EQ(helper_.resolv_conf(),
              "nameserver 10.0.0.53\nnameserver 10.0.0.54\nnameserver 10.0.1.53\nsearch example.org lab.example.org\n");
    // The driver's teardown stopped both DHCP clients.
    for (const char* name : {"eth0", "eth1"}) {
        // A missing or empty pid file gives 0 through atoi; the assertion stops the test there,
        // before 0 or 1 is taken for a client.
        int pid = std::atoi(nettest::read_file(helper_.paths().pid_file_name(name)).c_str());
        ASSERT_GT(pid, 1) << name;
        EXPECT_TRUE(nettest::wait_gone(pid)) << name;
    }
}

}  // namespace

}  // namespace netdrv_test
