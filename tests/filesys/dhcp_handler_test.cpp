// The DHCP handler: networking starts a DHCP client per interface; reports
// on the socket update the table, the WINS list and the name-server file;
// static settings go through the helper; teardown stops what it started.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "filesys/helper_commands.h"
#include "filesys/report_connections.h"
#include "filesys/samba_browser.h"
#include "runtime/trace.h"
#include "standin_helper.h"

namespace dhcp_handler_test {

namespace {

using filesys::SambaBrowser;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Opens the protected state for the tests.
class Browser : public SambaBrowser {
public:
    using SambaBrowser::SambaBrowser;
    std::vector<std::string> wins() {
        Processor::MutexLock net(net_lock.get());
        return wins_servers;
    }
    void set_state(std::int32_t value) { state = value; }
    void set_report_limits(const filesys::ReportLimits& limits) { report_limits_ = limits; }
    void set_host_entry(const std::u16string& key, HostInfo* host) {
        Processor::MutexLock browse(browse_lock.get());
        host_index[key] = host;
    }
    bool has_host_entry(const std::u16string& key) {
        Processor::MutexLock browse(browse_lock.get());
        return host_index.count(key) != 0;
    }
};

class DhcpHandler : public ::testing::Test {
protected:
    void SetUp() override {
        helper_.write_net_dev(
            "Inter-|   Receive\n face |bytes\n"
            "    lo: 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n"
            "  eth1: 5 5 5 5 5 5 5 5 5 5 5 5 5 5 5 5\n"
            "  eth0: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n");
    }
    void TearDown() override {
        browser_.reset();
        // Whatever teardown left running (tests that hid a client on purpose).
        for (pid_t pid : client_pids_) kill(pid, SIGKILL);
    }

    void start(const filesys::ReportLimits& limits = {}) {
        browser_ = std::make_unique<Browser>(helper_.paths());
        browser_->set_report_limits(limits);
        browser_->start_networking();
        for (const char* name : {"eth0", "eth1"}) {
            pid_t pid = client_pid(name);
            if (pid > 0) client_pids_.push_back(pid);
        }
    }
    pid_t client_pid(const std::string& name) const {
        return std::atoi(nettest::read_file(helper_.paths().pid_file_name(name)).c_str());
    }
    // Sends the lines as one report, as the given user (empty: the test's own).
    void send(const std::vector<std::string>& lines, const std::string& as_user_prefix = "") const {
        std::string command = as_user_prefix + "/usr/bin/python3 " + wipertest::shell_quote(helper_.sender_path()) +
                              " " + wipertest::shell_quote(helper_.paths().dhcp_socket);
        for (const std::string& line : lines) command += " " + wipertest::shell_quote(line);
        wipertest::run_command(command + " 2>/dev/null");
    }
    // Sends a report and waits until the handler has read it.
    void report(const std::vector<std::string>& lines) {
        std::uint64_t before = browser_->reports_read();
        send(lines);
        ASSERT_TRUE(wait_reports(before + 1));
    }
    // A connection to the handler's socket, or -1.
    int connect_to_handler() const {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, helper_.paths().dhcp_socket.c_str(), sizeof address.sun_path - 1);
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            fd = -1;
        }
        return fd;
    }
    bool wait_reports(std::uint64_t count) const {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (browser_->reports_read() < count) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    filesys::InterfaceMap interfaces() const {
        filesys::InterfaceMap table;
        browser_->get_interfaces(table);
        return table;
    }

    nettest::StandinHelper helper_;
    std::unique_ptr<Browser> browser_;
    std::vector<pid_t> client_pids_;
};

TEST_F(DhcpHandler, StartsAClientPerInterfaceAndRecordsTheirLeases) {
    helper_.set_lease("eth0", {"request=bound", "interface=eth0", "ip=10.0.0.5", "subnet=255.255.255.0",
                               "domain=example.org", "router=10.0.0.1", "dns=10.0.0.53", "wins=10.0.0.9"});
    helper_.set_lease("eth1", {"request=bound", "interface=eth1", "ip=10.1.0.5", "domain=lab.example.org",
                               "dns=10.0.0.53 10.1.0.53", "wins=10.1.0.9 10.0.0.9"});
    setenv("WIPER_DHCP_TEST_MARK", "inherited", 1);
    start();
    unsetenv("WIPER_DHCP_TEST_MARK");
    EXPECT_EQ(browser_->networking_state(), SambaBrowser::state_started);
    ASSERT_TRUE(wait_reports(2));

    // The clients start one after the other but run side by side: their
    // log order is theirs.
    auto dhcp = helper_.calls_of("dhcp");
    ASSERT_EQ(dhcp.size(), 2u);
    if (dhcp[0].args[4] != "eth0") std::swap(dhcp[0], dhcp[1]);
    for (const char* name : {"eth0", "eth1"}) {
        const auto& call = dhcp[name == std::string("eth0") ? 0 : 1];
        EXPECT_THAT(call.args, ElementsAre(helper_.paths().helper, "dhcp", "-b", "-i", name, "-p",
                                           helper_.paths().pid_file_name(name)));
        EXPECT_THAT(call.env, ::testing::Contains("WIPER_DHCP_TEST_MARK=inherited"));
    }
    for (const auto& call : helper_.calls()) EXPECT_THAT(call.fds, ElementsAre(0, 1, 2)) << call.args[1];

    auto table = interfaces();
    ASSERT_EQ(table.size(), 2u);
    EXPECT_TRUE(table["eth0"].dhcp);
    EXPECT_EQ(table["eth0"].ip, "10.0.0.5");
    EXPECT_EQ(table["eth0"].subnet, "255.255.255.0");
    EXPECT_THAT(table["eth0"].routers, ElementsAre("10.0.0.1"));
    EXPECT_THAT(table["eth1"].dns, ElementsAre("10.0.0.53", "10.1.0.53"));
    EXPECT_EQ(table["eth0"].counters[15], 16u);
    EXPECT_THAT(browser_->wins(), ElementsAre("10.0.0.9", "10.1.0.9"));
    EXPECT_EQ(helper_.resolv_conf(), "nameserver 10.0.0.53\nnameserver 10.1.0.53\nsearch example.org lab.example.org\n");

    struct stat info {};
    ASSERT_EQ(stat(helper_.paths().dhcp_socket.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Teardown stops both clients.
    browser_.reset();
    ASSERT_EQ(client_pids_.size(), 2u);
    for (pid_t pid : client_pids_) EXPECT_TRUE(nettest::wait_gone(pid)) << pid;
}

// A client that goes to the background while its report is only half
// sent, and pauses a second before the rest: the start of networking goes
// on meanwhile and must not cut the report off.
TEST_F(DhcpHandler, AReportStillBeingSentWhileNetworkingStartsIsKept) {
    helper_.set_lease("eth0", {"request=bound", "interface=eth0", "ip=10.0.0.5", "dns=10.0.0.53"});
    helper_.set_lease_pause("eth0", 1000);
    start();
    EXPECT_EQ(browser_->networking_state(), SambaBrowser::state_started);
    ASSERT_TRUE(wait_reports(1));
    auto table = interfaces();
    EXPECT_EQ(table["eth0"].ip, "10.0.0.5");
    EXPECT_THAT(table["eth0"].dns, ElementsAre("10.0.0.53"));
    EXPECT_EQ(helper_.resolv_conf(), "nameserver 10.0.0.53\n");
}

// True once the handler has closed its end of the connection (within the
// deadline).
bool closed_by_handler(int fd, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd entry{fd, POLLIN, 0};
        int ready = poll(&entry, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready != 1) return false;
        // End of file, or a reset where the handler left bytes unread.
        char byte;
        return read(fd, &byte, 1) <= 0;
    }
}

// A client that connects and sends nothing holds up no other client's
// report: the lease sent after it shows in the table long before the silent
// one is due to be closed, which a handler reading one client at a time
// would have to wait for.
TEST_F(DhcpHandler, ASilentClientKeepsNoOtherReportOut) {
    filesys::ReportLimits limits;
    limits.silence = std::chrono::seconds(120);
    start(limits);
    ASSERT_EQ(browser_->networking_state(), SambaBrowser::state_started);
    // Connected first, so accepted first.
    int silent = connect_to_handler();
    ASSERT_GE(silent, 0);

    send({"request=bound", "interface=eth0", "ip=10.0.0.5", "dns=10.0.0.53"});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (interfaces()["eth0"].ip.empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto table = interfaces();
    EXPECT_FALSE(closed_by_handler(silent, std::chrono::steady_clock::now())) << "the silent client was dropped";
    close(silent);
    EXPECT_EQ(table["eth0"].ip, "10.0.0.5");
    EXPECT_THAT(table["eth0"].dns, ElementsAre("10.0.0.53"));
}

// Clients that began a report and fell silent take every slot of the
// handler: each is closed after the silence limit, and a later report
// comes through.
TEST_F(DhcpHandler, ClientsSilentInTheMiddleOfAReportGiveTheirSlotsBack) {
    filesys::ReportLimits limits;
    limits.silence = std::chrono::seconds(1);
    start(limits);
    ASSERT_EQ(browser_->networking_state(), SambaBrowser::state_started);
    std::vector<int> stalled;
    for (std::size_t i = 0; i < filesys::ReportConnections::kMaxOpen; ++i) {
        int fd = connect_to_handler();
        ASSERT_GE(fd, 0);
        stalled.push_back(fd);
        ASSERT_EQ(write(fd, "r", 1), 1);
    }
    send({"request=bound", "interface=eth0", "ip=10.0.0.5"});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (interfaces()["eth0"].ip.empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(interfaces()["eth0"].ip, "10.0.0.5");
    for (int fd : stalled) {
        EXPECT_TRUE(closed_by_handler(fd, deadline)) << "a stalled client kept its slot";
        close(fd);
    }
}

std::mutex traced_lock;
std::vector<std::string> traced;
void record_trace(int32_t, uint32_t, uint32_t, const char* text, uint32_t, uint32_t) {
    std::lock_guard<std::mutex> hold(traced_lock);
    traced.emplace_back(text);
}
std::vector<std::string> traced_lines() {
    std::lock_guard<std::mutex> hold(traced_lock);
    return traced;
}

// A report over the size bound is refused whole with a trace line: nothing
// of it is applied, its connection is closed, and later reports still work.
TEST_F(DhcpHandler, AReportOverTheSizeBoundIsRefused) {
    start();
    ASSERT_EQ(browser_->networking_state(), SambaBrowser::state_started);
    {
        std::lock_guard<std::mutex> hold(traced_lock);
        traced.clear();
    }
    Processor::add_trace_handler(record_trace);
    std::string bytes = "request=bound\ninterface=eth0\nip=10.9.9.9\n";
    while (bytes.size() <= filesys::ReportReader::kMaxReportBytes) bytes += "pad=" + std::string(59, 'x') + "\n";
    int fd = connect_to_handler();
    ASSERT_GE(fd, 0);
    // The handler may close before the last bytes: a broken pipe ends it.
    for (std::size_t sent = 0; sent < bytes.size();) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    shutdown(fd, SHUT_WR);
    EXPECT_TRUE(closed_by_handler(fd, std::chrono::steady_clock::now() + std::chrono::seconds(20)));
    close(fd);

    report({"request=bound", "interface=eth1", "ip=10.0.1.5"});
    Processor::remove_trace_handler(record_trace);
    EXPECT_EQ(browser_->reports_read(), 1u);
    auto table = interfaces();
    EXPECT_TRUE(table["eth0"].ip.empty());
    EXPECT_EQ(table["eth1"].ip, "10.0.1.5");
    EXPECT_THAT(traced_lines(), ElementsAre(::testing::HasSubstr("DHCP report longer than")));
}

TEST_F(DhcpHandler, NameServerFileFollowsTheReports) {
    start();
    ASSERT_EQ(browser_->networking_state(), SambaBrowser::state_started);
    EXPECT_EQ(helper_.resolv_conf(), "<missing>");

    report({"request=bound", "interface=eth0", "ip=10.0.0.5", "domain=example.org", "dns=10.0.0.53"});
    const std::string first = "nameserver 10.0.0.53\nsearch example.org\n";
    EXPECT_EQ(helper_.resolv_conf(), first);

    // A renew with the same values rewrites the file with the same contents.
    struct stat before {}, after {};
    stat(helper_.paths().resolv_conf.c_str(), &before);
    report({"request=renew", "interface=eth0", "ip=10.0.0.5", "domain=example.org", "dns=10.0.0.53"});
    stat(helper_.paths().resolv_conf.c_str(), &after);
    EXPECT_EQ(helper_.resolv_conf(), first);
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_THAT(interfaces()["eth0"].dns, ElementsAre("10.0.0.53"));

    // A second interface naming the same server: written once, at the first place.
    report({"request=bound", "interface=eth1", "ip=10.0.1.5", "dns=10.0.1.53 10.0.0.53"});
    EXPECT_EQ(helper_.resolv_conf(), "nameserver 10.0.0.53\nnameserver 10.0.1.53\nsearch example.org\n");

    // A new server keeps the old one; invalid servers and domains are dropped.
    report({"request=bound", "interface=eth0", "ip=10.0.0.5", "domain=bad domain;x",
            "dns=10.0.0.54 bogus 300.1.1.1 10.1"});
    EXPECT_EQ(helper_.resolv_conf(), "nameserver 10.0.0.53\nnameserver 10.0.0.54\nnameserver 10.0.1.53\n");

    // Reports for an interface the table does not know, or without a known
    // request, change nothing.
    const std::string settled = helper_.resolv_conf();
    for (const auto& lines : std::vector<std::vector<std::string>>{
             {"request=bound", "interface=eth9", "dns=10.9.9.9"},
             {"request=bound", "interface=lo", "dns=10.9.9.9"},
             {"request=reboot", "interface=eth0", "dns=10.9.9.9"},
             {"interface=eth0", "dns=10.9.9.9"}}) {
        report(lines);
        EXPECT_EQ(helper_.resolv_conf(), settled) << lines[1];
    }

    report({"request=deconfig", "interface=eth1"});
    EXPECT_EQ(helper_.resolv_conf(), "nameserver 10.0.0.53\nnameserver 10.0.0.54\n");
    report({"request=deconfig", "interface=eth0"});
    EXPECT_EQ(helper_.resolv_conf(), "");
    auto table = interfaces();
    EXPECT_TRUE(table["eth0"].ip.empty());
    EXPECT_THAT(table["eth0"].dns, IsEmpty());
    EXPECT_THAT(browser_->wins(), IsEmpty());
}

TEST_F(DhcpHandler, AReportMarksTheWorkgroupsOutOfDateAndForgetsFailedLookups) {
    start();
    int real_host = 0;
    auto* host = reinterpret_cast<SambaBrowser::HostInfo*>(&real_host);  // never dereferenced
    browser_->set_host_entry(u"GHOST", nullptr);
    browser_->set_host_entry(u"REAL", host);
    browser_->set_state(SambaBrowser::state_workgroups_loaded);
    report({"request=bound", "interface=eth0", "ip=10.0.0.5"});
    EXPECT_EQ(browser_->networking_state(), SambaBrowser::state_started);
    EXPECT_FALSE(browser_->has_host_entry(u"GHOST"));
    EXPECT_TRUE(browser_->has_host_entry(u"REAL"));
}

TEST_F(DhcpHandler, PeersOfOtherUsersChangeNothing) {
    if (!wipertest::is_root() || !wipertest::have_program("setpriv"))
        GTEST_SKIP() << "needs root and setpriv to send as another user";
    chmod(helper_.dir().path().c_str(), 0755);
    chmod(helper_.sender_path().c_str(), 0644);
    start();
    const std::string nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    // The socket's mode keeps other users out altogether...
    send({"request=bound", "interface=eth0", "ip=10.9.9.9"}, nobody);
    // ...and with the mode opened, the peer check still refuses them unread.
    chmod(helper_.paths().dhcp_socket.c_str(), 0666);
    send({"request=terminate"}, nobody);
    send({"request=bound", "interface=eth0", "ip=10.9.9.8", "dns=10.9.9.9"}, nobody);
    report({"request=bound", "interface=eth0", "ip=10.0.0.5"});
    EXPECT_EQ(browser_->reports_read(), 1u);
    auto table = interfaces();
    EXPECT_EQ(table["eth0"].ip, "10.0.0.5");
    EXPECT_THAT(table["eth0"].dns, IsEmpty());
    // The handler still runs.
    report({"request=bound", "interface=eth1", "ip=10.0.1.5"});
}

TEST_F(DhcpHandler, TeardownSignalsOnlySafePidFilesAndAlwaysJoinsTheThread) {
    start();
    ASSERT_EQ(client_pids_.size(), 2u);
    // eth0's pid file now names a process started after the file was written.
    pid_t later = fork();
    if (later == 0) {
        execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string eth0_pid = helper_.paths().pid_file_name("eth0");
    {
        std::string text = std::to_string(later) + "\n";
        FILE* f = std::fopen(eth0_pid.c_str(), "w");
        std::fputs(text.c_str(), f);
        std::fclose(f);
        timespec old_times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        utimensat(AT_FDCWD, eth0_pid.c_str(), old_times, 0);
    }
    // The socket file goes away meanwhile: teardown still ends the thread.
    unlink(helper_.paths().dhcp_socket.c_str());
    browser_.reset();
    EXPECT_FALSE(nettest::process_gone(later));
    EXPECT_FALSE(nettest::process_gone(client_pids_[0])) << "eth0's client was hidden behind another pid file";
    EXPECT_TRUE(nettest::wait_gone(client_pids_[1]));
    kill(later, SIGKILL);
    waitpid(later, nullptr, 0);
}

TEST_F(DhcpHandler, StaticSettingsGoThroughTheHelper) {
    helper_.set_lease("eth0", {"request=bound", "interface=eth0", "ip=10.0.0.5", "dns=10.0.0.53"});
    // Not running yet: nothing is applied.
    browser_ = std::make_unique<Browser>(helper_.paths());
    ASSERT_TRUE(browser_->network_available());
    filesys::InterfaceMap desired;
    desired["eth1"].ip = "10.0.1.7";
    browser_->configure_interfaces(desired);
    EXPECT_THAT(helper_.calls_of("bound"), IsEmpty());
    browser_.reset();

    start();
    ASSERT_TRUE(wait_reports(1));
    // eth1's client has no address yet: the snapshot shows dhcp false there.
    auto table = interfaces();
    EXPECT_TRUE(table["eth0"].dhcp);
    EXPECT_FALSE(table["eth1"].dhcp);

    desired.clear();
    desired["eth0"].ip = "10.0.0.99";  // holds a DHCP address: left alone
    desired["eth9"].ip = "10.0.9.9";   // unknown
    desired["eth2"].dhcp = true;       // left to its client
    filesys::InterfaceInfo& eth1 = desired["eth1"];
    eth1.ip = "010.0.1.7";
    eth1.subnet = "255.255.255.0";
    eth1.domain = "lab.example.org second";
    eth1.routers = {"10.0.1.1", "bad", "10.0.1.01"};
    eth1.dns = {"10.0.1.53"};
    std::uint64_t reports = browser_->reports_read();
    browser_->configure_interfaces(desired);
    auto bound = helper_.calls_of("bound");
    ASSERT_EQ(bound.size(), 1u);
    EXPECT_THAT(std::vector<std::string>(bound[0].env.begin() + 2, bound[0].env.end()),
                ElementsAre("interface=eth1", "ip=8.0.1.7", "subnet=255.255.255.0", "domain=lab.example.org",
                            "router=10.0.1.1", "dns=10.0.1.53", "wins="));
    // The client of eth1 was stopped; the table learns the settings from
    // the helper's report.
    EXPECT_TRUE(nettest::wait_gone(client_pids_[1]));
    ASSERT_TRUE(wait_reports(reports + 1));
    table = interfaces();
    EXPECT_FALSE(table["eth1"].dhcp);
    EXPECT_EQ(table["eth1"].ip, "8.0.1.7");
    EXPECT_EQ(table["eth1"].domain, "lab.example.org");
    EXPECT_EQ(table["eth0"].ip, "10.0.0.5");
    EXPECT_EQ(table.count("eth9"), 0u);

    // The same settings again run nothing.
    browser_->configure_interfaces(desired);
    EXPECT_EQ(helper_.calls_of("bound").size(), 1u);

    // An empty address removes the settings.
    desired.clear();
    desired["eth1"].domain = "ignored";
    reports = browser_->reports_read();
    browser_->configure_interfaces(desired);
    auto deconfig = helper_.calls_of("deconfig");
    ASSERT_EQ(deconfig.size(), 1u);
    EXPECT_EQ(deconfig[0].env.size(), 3u);
    EXPECT_EQ(deconfig[0].env[2], "interface=eth1");
    ASSERT_TRUE(wait_reports(reports + 1));
    EXPECT_TRUE(interfaces()["eth1"].ip.empty());
    EXPECT_EQ(browser_->networking_state(), SambaBrowser::state_started);
}

// Static settings applied while a client pauses in the middle of its
// report: both reports are kept.
TEST_F(DhcpHandler, StaticSettingsKeepAReportStillBeingSent) {
    start();
    ASSERT_EQ(browser_->networking_state(), SambaBrowser::state_started);
    std::thread slow([this] {
        send({"request=bound", "interface=eth0", "--pause=1000", "ip=10.0.0.5", "dns=10.0.0.53"});
    });
    // Time for the handler to take the slow report up.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    filesys::InterfaceMap desired;
    desired["eth1"].ip = "10.0.1.7";
    browser_->configure_interfaces(desired);
    slow.join();
    ASSERT_TRUE(wait_reports(2));
    auto table = interfaces();
    EXPECT_EQ(table["eth0"].ip, "10.0.0.5");
    EXPECT_THAT(table["eth0"].dns, ElementsAre("10.0.0.53"));
    EXPECT_EQ(table["eth1"].ip, "10.0.1.7");
    EXPECT_EQ(browser_->networking_state(), SambaBrowser::state_started);
}

TEST_F(DhcpHandler, HelpersInheritOnlyTheStandardDescriptorsWhileOthersRun) {
    start();
    helper_.set_output("hosts", "PC1 OFFICE \n");
    helper_.set_blocked("hosts");
    std::vector<std::string> lines;
    std::thread other([&] {
        filesys::run_helper(filesys::hosts_command(helper_.paths().helper, "10.0.0.1", "SRV"),
                            [&lines](std::string_view line) { lines.emplace_back(line); });
    });
    ASSERT_TRUE(helper_.wait_started("hosts"));
    filesys::run_helper(filesys::status_command(helper_.paths().helper, "PC1"));
    helper_.release("hosts");
    other.join();
    EXPECT_THAT(lines, ElementsAre("PC1 OFFICE "));
    auto calls = helper_.calls();
    ASSERT_GE(calls.size(), 6u);  // two dhcp, two clients, hosts, status
    for (const auto& call : calls) EXPECT_THAT(call.fds, ElementsAre(0, 1, 2)) << call.args[1];
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}


// What is left at the socket's path decides whether networking starts:
// only the program's own leftover is replaced. Anything else is refused
// with a clear trace line, left as it is, and no DHCP client is started
// that would report to it.
TEST_F(DhcpHandler, ASocketPathThatAnotherUserCouldControlIsRefused) {
    if (!wipertest::is_root() || !wipertest::have_program("setpriv"))
        GTEST_SKIP() << "needs root and setpriv to act as another user";
    const std::string folder = helper_.dir().path();
    const std::string path = helper_.paths().dhcp_socket;
    const std::string log = helper_.dir().file("stranger.log");
    const std::string stop = helper_.dir().file("stranger.stop");
    // Another user's listener at the path, logging whoever connects.
    const std::string stranger = helper_.dir().file("stranger.py");
    write_file(stranger, std::string(
        "import os, socket, sys, time\n"
        "path, log, stop = sys.argv[1:4]\n"
        "s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)\n"
        "s.bind(path); os.chmod(path, 0o777); s.listen(16); s.settimeout(0.05)\n"
        "open(log, 'w').close()\n"
        "deadline = time.time() + 60\n"
        "while not os.path.exists(stop) and time.time() < deadline:\n"
        "    try:\n"
        "        c, _ = s.accept()\n"
        "        with open(log, 'a') as f: f.write('connected\\n')\n"
        "        c.close()\n"
        "    except socket.timeout:\n"
        "        pass\n"));
    chmod(stranger.c_str(), 0644);

    struct Case {
        const char* what;
        mode_t folder_mode;
        const char* expected;  // in the trace line; null: networking starts
    };
    const Case cases[] = {
        {"another user's socket", 01777, "belongs to another user"},
        {"a symbolic link", 01777, "is a symbolic link"},
        {"a folder anyone may change", 0777, "lies in a folder other users may change"},
        {"the program's own leftover", 0700, nullptr},
    };
    Processor::add_trace_handler(record_trace);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        traced.clear();
        browser_.reset();
        unlink(path.c_str());
        unlink(log.c_str());
        unlink(stop.c_str());
        chmod(folder.c_str(), k.folder_mode);
        pid_t listener = -1;
        const std::string target = helper_.dir().file("link-target");
        if (std::string(k.what) == "another user's socket") {
            listener = fork();
            if (listener == 0) {
                execl("/usr/bin/setpriv", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                      "/usr/bin/python3", stranger.c_str(), path.c_str(), log.c_str(), stop.c_str(),
                      static_cast<char*>(nullptr));
                _exit(127);
            }
            for (int i = 0; i < 1000 && access(log.c_str(), F_OK) != 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_EQ(access(log.c_str(), F_OK), 0) << "the other user's listener did not start";
        } else if (std::string(k.what) == "a symbolic link") {
            write_file(target, "untouched");
            ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
        } else if (k.expected == nullptr) {
            write_file(path, "");  // an earlier run's file
        }
        start();
        struct stat st {};
        const bool exists = lstat(path.c_str(), &st) == 0;
        if (k.expected == nullptr) {
            EXPECT_EQ(browser_->networking_state(), SambaBrowser::state_started);
            ASSERT_TRUE(exists);
            EXPECT_TRUE(S_ISSOCK(st.st_mode));
            EXPECT_EQ(st.st_uid, geteuid());
            EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << st.st_mode;
            EXPECT_THAT(traced, IsEmpty());
            continue;
        }
        EXPECT_EQ(browser_->networking_state(), SambaBrowser::state_failed);
        EXPECT_THAT(helper_.calls_of("dhcp"), IsEmpty());
        ASSERT_EQ(traced.size(), 1u);
        EXPECT_THAT(traced[0], ::testing::HasSubstr(path));
        EXPECT_THAT(traced[0], ::testing::HasSubstr(k.expected));
        // Whatever was there is left as it was.
        if (listener > 0) {
            EXPECT_TRUE(exists && S_ISSOCK(st.st_mode) && st.st_uid == 65534u);
            write_file(stop, "");
            int status = 0;
            waitpid(listener, &status, 0);
            EXPECT_EQ(nettest::read_file(log), "") << "something connected to the other user's socket";
        } else if (std::string(k.what) == "a symbolic link") {
            EXPECT_TRUE(exists && S_ISLNK(st.st_mode));
            EXPECT_EQ(nettest::read_file(target), "untouched");
        }
    }
    Processor::remove_trace_handler(record_trace);
    chmod(folder.c_str(), 0700);
}

}  // namespace

}  // namespace dhcp_handler_test
