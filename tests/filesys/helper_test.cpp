// The network helper program interface: escapes, record forms, reading the
// helper's output, and running it with its arguments, input, environment
// and nothing but its three standard descriptors.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "filesys/helper_commands.h"
#include "filesys/helper_process.h"
#include "filesys/helper_records.h"
#include "standin_helper.h"

namespace helper_test {

namespace {

using filesys::HelperCommand;
using filesys::HelperCredentials;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// An escape is a backslash, a lower-case x and two hexadecimal digits of either case; anything
// else stays as it is. A doubled backslash is no escape: in \\x41 the first backslash stands for
// itself and the rest becomes A.
TEST(UnescapeField, DecodesOnlyCompleteEscapes) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"\\x41", "A"},           {"a\\x20b", "a b"},  {"\\x5C\\x5c", "\\\\"}, {"\\x4a", "J"},
        {"\\x4g", "\\x4g"},       {"ab\\x4", "ab\\x4"}, {"\\", "\\"},          {"x\\", "x\\"},
        {"\\X41", "\\X41"},       {"\\y41", "\\y41"},  {"\\\\x41", "\\A"},     {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(filesys::unescape_field(c.in), c.out) << c.in;
}

TEST(RecordForms, BrowseRecordsNeedThreeBlanksAndAOneByteType) {
    struct Case {
        const char* line;
        bool accepted;
    } cases[] = {
        {"192.168.1.5 FILESRV OFFICE M", true},
        {"192.168.1.5 FILESRV OFFICE -", true},
        {"192.168.1.5 FILESRV OFFICE M ", false},   // trailing blank
        {"192.168.1.5 FILESRV OFFICE MM", false},   // two-byte type
        {"192.168.1.5 FILESRV OFFICE M\r", false},  // carriage return
        {"192.168.1.5 FILESRV OFFICE M X", false},  // fourth blank
        {"192.168.1.5 FILESRV OFFICE", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(filesys::browse_record_form(c.line).has_value(), c.accepted) << c.line;
    // The form only splits the line. The fields keep their escapes, which unescape_field decodes
    // separately, so an escaped blank cannot be mistaken for a separator.
    auto record = filesys::browse_record_form("10.0.0.9 MY\\x20PC WORK\\x20GROUP M");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->address, "10.0.0.9");
    EXPECT_EQ(record->host, "MY\\x20PC");
    EXPECT_EQ(record->workgroup, "WORK\\x20GROUP");
    EXPECT_EQ(record->type, 'M');
}

// A host record needs two blanks and a share record one; whatever follows the last of them is the
// comment, inner blanks included. The separator must be there even when the comment is empty,
// which is why "PC1 OFFICE " is a record and "PC1 OFFICE" is not.
TEST(RecordForms, HostAndShareRecordsKeepTheRestAsComment) {
    auto host = filesys::host_record_form("PC1 OFFICE ");
    ASSERT_TRUE(host);
    EXPECT_EQ(host->host, "PC1");
    EXPECT_EQ(host->workgroup, "OFFICE");
    EXPECT_EQ(host->comment, "");
    auto commented = filesys::host_record_form("PC1 OFFICE the printer room");
    ASSERT_TRUE(commented);
    EXPECT_EQ(commented->comment, "the printer room");
    EXPECT_FALSE(filesys::host_record_form("PC1 OFFICE"));
    EXPECT_FALSE(filesys::host_record_form(""));

    auto share = filesys::share_record_form("DATA shared files");
    ASSERT_TRUE(share);
    EXPECT_EQ(share->share, "DATA");
    EXPECT_EQ(share->comment, "shared files");
    ASSERT_TRUE(filesys::share_record_form("C$ "));
    EXPECT_FALSE(filesys::share_record_form("NOBLANK"));
}

// Puts the bytes in a file and reads them back through a descriptor, as the helper's output would
// be read. Each line is copied into a string, since a string_view does not own its bytes.
std::vector<std::string> lines_of_file(const wipertest::TempDir& dir, const std::string& bytes) {
    const std::string path = dir.file("lines");
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    std::vector<std::string> lines;
    filesys::read_lines(::open(path.c_str(), O_RDONLY | O_CLOEXEC),
                        [&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

// Only a newline ends a line: an unfinished last line is dropped, empty lines are handed over, and
// blanks and carriage returns stay.
TEST(ReadLines, HandsOverCompleteLinesExactlyAsRead) {
    wipertest::TempDir dir;
    EXPECT_THAT(lines_of_file(dir, "one\ntwo"), ElementsAre("one"));
    EXPECT_THAT(lines_of_file(dir, "\n\nx\n"), ElementsAre("", "", "x"));
    EXPECT_THAT(lines_of_file(dir, " a \r\n"), ElementsAre(" a \r"));
    EXPECT_THAT(lines_of_file(dir, ""), IsEmpty());
    // Lines longer than one read, and lines across the reads' border.
    std::string long_line(10000, 'z');
    // 4095 letters and the newline fill exactly 4096 bytes, so "next" begins at offset 4096.
    std::string across = std::string(4095, 'y') + "\nnext\n";
    EXPECT_THAT(lines_of_file(dir, long_line + "\n"), ElementsAre(long_line));
    EXPECT_THAT(lines_of_file(dir, across), ElementsAre(std::string(4095, 'y'), "next"));
}

// The expected vector starts with the program's path. Credentials add the user name as the last
// argument, while the password goes to the input with a newline after it. A null server leaves its
// argument out instead of passing an empty one.
TEST(HelperCatalogue, ArgumentVectorsOfEveryCommand) {
    const std::string h = "/bin/qsamba";
    const std::string server = "10.0.0.2";
    HelperCredentials credentials{"bob", "pw"};
    struct Case {
        HelperCommand command;
        std::vector<std::string> arguments;
        // No value means that the command has no input text, which differs from an empty text.
        std::optional<std::string> input;
    } cases[] = {
        {filesys::masters_command(h), {h, "masters"}, {}},
        {filesys::master_command(h, "OFFICE"), {h, "master", "OFFICE"}, {}},
        {filesys::hosts_command(h, "10.0.0.1", "SRV"), {h, "hosts", "10.0.0.1", "SRV"}, {}},
        {filesys::shares_command(h, "10.0.0.1", "SRV", nullptr), {h, "shares", "10.0.0.1", "SRV"}, {}},
        {filesys::shares_command(h, "10.0.0.1", "SRV", &credentials),
         {h, "shares", "10.0.0.1", "SRV", "bob"},
         "pw\n"},
        {filesys::resolve_command(h, &server, "SRV"), {h, "resolve", "10.0.0.2", "SRV"}, {}},
        {filesys::resolve_command(h, nullptr, "SRV"), {h, "resolve", "SRV"}, {}},
        {filesys::status_command(h, "SRV"), {h, "status", "SRV"}, {}},
        {filesys::mount_command(h, "10.0.0.1", "SRV", "DATA", "/mnt/net_x", nullptr),
         {h, "mount", "10.0.0.1", "SRV", "DATA", "/mnt/net_x"},
         {}},
        {filesys::mount_command(h, "10.0.0.1", "SRV", "DATA", "/mnt/net_x", &credentials),
         {h, "mount", "10.0.0.1", "SRV", "DATA", "/mnt/net_x", "bob"},
         "pw\n"},
        {filesys::dhcp_command(h, "eth0", "/var/run/dhcp_eth0.pid"),
         {h, "dhcp", "-b", "-i", "eth0", "-p", "/var/run/dhcp_eth0.pid"},
         {}},
    };
    for (const Case& c : cases) {
        // arguments[1] is the subcommand's name and tells which case failed.
        EXPECT_EQ(c.command.arguments, c.arguments) << c.arguments[1];
        EXPECT_EQ(c.command.input, c.input) << c.arguments[1];
        // None of these commands sets an environment of its own; bound and deconfig, tested
        // further down, do.
        EXPECT_FALSE(c.command.environment) << c.arguments[1];
    }
    // An empty user with an empty password counts as no credentials at all.
    HelperCredentials nobody_at_all{"", ""};
    EXPECT_FALSE(filesys::shares_command(h, "a", "b", &nobody_at_all).input);
}

// Sets an environment variable for the test's duration.
class ScopedEnv {
public:
    // A null value removes the variable for the duration. The old value is copied before setenv,
    // which may invalidate the pointer that getenv gave.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    // Restores the old value, or removes the variable if there was none; an empty old value is not
    // the same as an unset one.
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

class HelperRun : public ::testing::Test {
protected:
    // Collects the lines in the order in which run_helper hands them over, copying each one.
    std::vector<std::string> run_lines(const HelperCommand& command, int* exit_code) {
        std::vector<std::string> lines;
        *exit_code = filesys::run_helper(command, [&lines](std::string_view line) { lines.emplace_back(line); });
        return lines;
    }
    std::string helper() const { return helper_.paths().helper; }

    nettest::StandinHelper helper_;
};

// A nonzero exit code does not take back the lines already delivered. The empty line arrives as an
// empty string, and the unfinished last line is dropped as in the ReadLines test.
TEST_F(HelperRun, OutputLinesAndExitCodeReachTheCaller) {
    helper_.set_output("masters", "10.0.0.1 SRV OFFICE M\n\nlast line without newline");
    helper_.set_exit("masters", 3);
    int code = 0;
    EXPECT_THAT(run_lines(filesys::masters_command(helper()), &code), ElementsAre("10.0.0.1 SRV OFFICE M", ""));
    EXPECT_EQ(code, 3);
}

// 127 is the code a shell gives for a command it cannot find. The caller therefore sees a missing
// helper as an exit code and needs no separate error path.
TEST_F(HelperRun, MissingHelperGives127AndNoOutput) {
    int code = 0;
    EXPECT_THAT(run_lines(filesys::masters_command(helper_.dir().file("missing")), &code), IsEmpty());
    EXPECT_EQ(code, 127);
    // With input text for a helper that never reads it, the program lives on.
    HelperCredentials credentials{"", "secret"};
    // Writing to a pipe that nobody reads raises SIGPIPE, which by default ends the process;
    // getting 127 back shows that the test program survived the write.
    EXPECT_EQ(filesys::run_helper(filesys::mount_command(helper_.dir().file("missing"), "a", "b", "c", "d",
                                                         &credentials)),
              127);
}

// A signal leaves no exit code, so -1 stands for it, outside the range 0 to 255 of real ones.
// Lines written before the signal still arrive.
TEST_F(HelperRun, HelperEndedBySignalGivesMinusOne) {
    helper_.set_output("shares", "DATA files\n");
    helper_.set_killed("shares");
    int code = 0;
    EXPECT_THAT(run_lines(filesys::shares_command(helper(), "10.0.0.1", "SRV", nullptr), &code),
                ElementsAre("DATA files"));
    EXPECT_EQ(code, -1);
    // To waitpid, -1 would mean any child; here it is answered with -1 directly.
    EXPECT_EQ(filesys::wait_helper(-1), -1);
}

// The arguments hold what a shell would expand or split: a command substitution, an empty word and
// a semicolon. Had a shell seen them, the file named by touched would exist afterwards.
TEST_F(HelperRun, ArgumentsArriveAsBytesWithoutAShell) {
    const std::string touched = helper_.dir().file("touched");
    // A lone 0xE9 byte is not valid UTF-8, and the escape must arrive as typed, neither converted
    // nor decoded.
    const std::string odd_bytes = "caf\xe9 \\x41";
    std::vector<std::string> arguments{helper(), "status", "-x", "$(touch " + touched + ")", "", odd_bytes,
                                       "a; touch " + touched};
    EXPECT_EQ(filesys::wait_helper(filesys::spawn_helper(arguments, {})), 0);
    auto calls = helper_.calls_of("status");
    ASSERT_EQ(calls.size(), 1u);
    // The comparison starts behind the program's path and covers the subcommand and every argument
    // after it.
    EXPECT_EQ(std::vector<std::string>(calls[0].args.begin() + 1, calls[0].args.end()),
              std::vector<std::string>(arguments.begin() + 1, arguments.end()));
    EXPECT_NE(access(touched.c_str(), F_OK), 0) << "a shell ran the argument";
}

TEST_F(HelperRun, OnlyTheStandardDescriptorsAreInherited) {
    // A descriptor the program left inheritable still does not reach the helper.
    int leaked = ::open("/dev/null", O_RDONLY);
    // With 3 or more, the descriptor is none of the standard ones that the check below allows.
    ASSERT_GE(leaked, 3);
    // The first run has input text for the helper and the second has none, so both ways of setting
    // up standard input are covered.
    HelperCredentials credentials{"u", "p"};
    filesys::run_helper(filesys::shares_command(helper(), "10.0.0.1", "SRV", &credentials), [](std::string_view) {});
    filesys::run_helper(filesys::status_command(helper(), "SRV"));
    ::close(leaked);
    for (const auto& call : helper_.calls()) EXPECT_THAT(call.fds, ElementsAre(0, 1, 2)) << call.args[1];
}

// A password without a user name still counts as credentials: the user argument is passed as an
// empty string and the password arrives on standard input. The environment is searched as well,
// because it must not carry the password either. With both fields empty, neither the argument nor
// the input appears.
TEST_F(HelperRun, CredentialsGoToStandardInputOnly) {
    HelperCredentials empty_user{"", "s3cret"};
    HelperCredentials none{"", ""};
    filesys::run_helper(filesys::shares_command(helper(), "10.0.0.1", "SRV", &empty_user));
    filesys::run_helper(filesys::shares_command(helper(), "10.0.0.1", "SRV", &none));
    auto calls = helper_.calls_of("shares");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_THAT(calls[0].args, ElementsAre(helper(), "shares", "10.0.0.1", "SRV", ""));
    EXPECT_EQ(calls[0].input, "s3cret\n");
    for (const std::string& variable : calls[0].env) EXPECT_EQ(variable.find("s3cret"), std::string::npos);
    EXPECT_THAT(calls[1].args, ElementsAre(helper(), "shares", "10.0.0.1", "SRV"));
    EXPECT_EQ(calls[1].input, "");
}

// A command without an environment of its own inherits the program's, so a variable set just
// before the run must show up in the helper.
TEST_F(HelperRun, OrdinaryCommandsKeepTheProgramsEnvironment) {
    ScopedEnv marker("WIPER_HELPER_TEST_MARK", "kept");
    filesys::run_helper(filesys::masters_command(helper()));
    auto calls = helper_.calls_of("masters");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_THAT(calls[0].env, ::testing::Contains("WIPER_HELPER_TEST_MARK=kept"));
}

// ElementsAre checks the whole environment and its order, so one inherited variable too many would
// fail the test. HOME and PATH come first, then the interface and its settings.
TEST_F(HelperRun, InterfaceEnvironmentInItsOrder) {
    filesys::InterfaceInfo settings;
    settings.ip = "10.0.0.5";
    settings.subnet = "255.255.255.0";
    settings.domain = "example.org";
    settings.routers = {"10.0.0.1"};
    settings.dns = {"10.0.0.53", "10.0.0.54"};
    {
        // The block ends the overrides before the next run sets its own values.
        ScopedEnv home("HOME", "/home/op");
        ScopedEnv path("PATH", "/opt/bin");
        filesys::run_helper(filesys::bound_command(helper(), "eth0", settings));
    }
    {
        // An empty HOME and an unset PATH both have to be replaced by the built-in values, "/" and
        // the four standard directories.
        ScopedEnv home("HOME", "");
        ScopedEnv path("PATH", nullptr);
        filesys::run_helper(filesys::deconfig_command(helper(), "eth1"));
    }
    auto bound = helper_.calls_of("bound");
    auto deconfig = helper_.calls_of("deconfig");
    ASSERT_EQ(bound.size(), 1u);
    ASSERT_EQ(deconfig.size(), 1u);
    // Several DNS servers share one variable, separated by blanks, and the wins variable is
    // present even though no server was set.
    EXPECT_THAT(bound[0].env, ElementsAre("HOME=/home/op", "PATH=/opt/bin", "interface=eth0", "ip=10.0.0.5",
                                          "subnet=255.255.255.0", "domain=example.org", "router=10.0.0.1",
                                          "dns=10.0.0.53 10.0.0.54", "wins="));
    EXPECT_THAT(deconfig[0].env, ElementsAre("HOME=/", "PATH=/bin:/usr/bin:/sbin:/usr/sbin", "interface=eth1"));
    // The settings travel in the environment alone; the argument list ends with the subcommand.
    EXPECT_THAT(bound[0].args, ElementsAre(helper(), "bound"));
}

// Each path has a default and can be replaced by an environment variable, where an empty variable
// counts as unset.
TEST(NetworkPaths, DefaultsAndTheirEnvironmentOverrides) {
    filesys::NetworkPaths defaults;
    EXPECT_EQ(defaults.helper, "/bin/qsamba");
    EXPECT_EQ(defaults.dhcp_socket, "/tmp/dhcp_handler");
    EXPECT_EQ(defaults.resolv_conf, "/etc/resolv.conf");
    EXPECT_EQ(defaults.net_dev, "/proc/net/dev");
    EXPECT_EQ(defaults.pid_file_name("eth0"), "/var/run/dhcp_eth0.pid");
    ScopedEnv helper("WIPER_NET_HELPER", "/t/qsamba");
    ScopedEnv socket("WIPER_DHCP_SOCKET", "/t/sock");
    ScopedEnv resolv("WIPER_RESOLV_CONF", "");  // empty: the default stays
    // Only the directory of the pid files is replaced; the name dhcp_<interface>.pid inside it
    // stays the same.
    ScopedEnv pids("WIPER_PID_DIR", "/t/run");
    ScopedEnv net_dev("WIPER_NET_DEV", "/t/dev");
    filesys::NetworkPaths paths = filesys::NetworkPaths::from_environment();
    EXPECT_EQ(paths.helper, "/t/qsamba");
    EXPECT_EQ(paths.dhcp_socket, "/t/sock");
    EXPECT_EQ(paths.resolv_conf, "/etc/resolv.conf");
    EXPECT_EQ(paths.pid_file_name("en0"), "/t/run/dhcp_en0.pid");
    EXPECT_EQ(paths.net_dev, "/t/dev");
}

}  // namespace

}  // namespace helper_test
