// Where the user sits: the controlling terminals of the process and its
// ancestors, read from a /proc tree the tests write, and once from the
// machine's own for a process on a pseudo-terminal of the test's; without
// the process's own entry, its streams.
#include "graphics/terminal_chain.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "graphics/platform.h"
#include "temp_dir.h"

namespace terminal_chain_test {

namespace {

// The kernel's tty_nr of a device number.
constexpr int Tty(unsigned major, unsigned minor) {
    return static_cast<int>((minor & 0xFFu) | (major << 8) | ((minor & ~0xFFu) << 12));
}
constexpr int kTty1 = Tty(4, 1);
constexpr int kTty63 = Tty(4, 63);
constexpr int kTtyS0 = Tty(4, 64);
constexpr int kPts3 = Tty(136, 3);
constexpr int kPts5 = Tty(136, 5);
constexpr int kPts300 = Tty(136, 300);
constexpr int kTtyUsb0 = Tty(188, 0);
constexpr int kTtyUsb1 = Tty(188, 1);

const char kNoConsole[] =
    " is not a Linux text console: run the program on the machine's own console, not over ssh, a serial line or in "
    "a terminal window";
// The process's own entry unreadable and no stream a terminal.
const char kUnknown[] =
    "cannot tell where the program was started: its entry in /proc cannot be read and it has no terminal; run it on "
    "the machine's own text console";

// One process of the fake tree: its stat line as given, or one made of
// the name, parent and terminal.
struct Process {
    int pid;
    std::string stat;
};

Process Stat(int pid, const std::string& name, int parent, int terminal) {
    return {pid, std::to_string(pid) + " (" + name + ") S " + std::to_string(parent) + " " + std::to_string(pid) + " " +
                     std::to_string(pid) + " " + std::to_string(terminal) +
                     " -1 4194560 99 0 0 0 0 2 0 0 20 0 1 0 49352 3133440 382\n"};
}

class FakeProc {
public:
    explicit FakeProc(const std::vector<Process>& processes) {
        for (const Process& p : processes) {
            const std::string folder = dir_.file("proc/" + std::to_string(p.pid));
            std::filesystem::create_directories(folder);
            std::ofstream(folder + "/stat", std::ios::binary) << p.stat;
        }
        const std::string usb = dir_.file("sys/dev/char/188:0");
        std::filesystem::create_directories(usb);
        std::ofstream(usb + "/uevent") << "MAJOR=188\nMINOR=0\nDEVNAME=ttyUSB0\n";
    }
    std::string Failure(int pid, const std::vector<int>& streams = {}) const {
        return GrTerminalChainFailure(dir_.file("proc"), pid, dir_.file("sys"), streams);
    }

private:
    wipertest::TempDir dir_;
};

struct Chain {
    const char* name;
    std::vector<Process> processes;
    const char* says;  // the terminal named, "" to start, nullptr for kUnknown
};

TEST(TerminalChain, AConsoleAnywhereInTheChainStartsOtherwiseTheUsersTerminalIsNamed) {
    const Chain cases[] = {
        {"on the console", {Stat(100, "wiper", 90, kTty1), Stat(90, "bash", 1, kTty1), Stat(1, "init", 0, 0)}, ""},
        {"the last console", {Stat(100, "wiper", 1, kTty63), Stat(1, "init", 0, 0)}, ""},
        // sudo's use_pty: the program on sudo's pseudo-terminal, sudo on
        // the console.
        {"sudo on the console",
         {Stat(100, "wiper", 90, kPts3), Stat(90, "sudo", 80, kTty1), Stat(80, "bash", 1, kTty1),
          Stat(1, "init", 0, 0)},
         ""},
        {"the console further up",
         {Stat(100, "wiper", 95, kPts5), Stat(95, "run.sh", 90, kPts5), Stat(90, "sudo", 80, kPts3),
          Stat(80, "sudo", 70, kTty1), Stat(70, "login", 1, kTty1), Stat(1, "init", 0, 0)},
         ""},
        {"started by init", {Stat(100, "wiper", 1, 0), Stat(1, "init", 0, 0)}, ""},
        {"over ssh",
         {Stat(100, "wiper", 90, kPts3), Stat(90, "bash", 80, kPts3), Stat(80, "sshd", 1, 0), Stat(1, "init", 0, 0)},
         "/dev/pts/3"},
        // sudo over ssh: the user types at ssh's terminal, not at sudo's.
        {"sudo over ssh",
         {Stat(100, "wiper", 90, kPts5), Stat(90, "sudo", 80, kPts3), Stat(80, "bash", 70, kPts3),
          Stat(70, "sshd", 1, 0), Stat(1, "init", 0, 0)},
         "/dev/pts/3"},
        {"a serial line",
         {Stat(100, "wiper", 90, kTtyS0), Stat(90, "login", 1, kTtyS0), Stat(1, "init", 0, 0)},
         "/dev/ttyS0"},
        {"sudo on a serial line",
         {Stat(100, "wiper", 90, kPts3), Stat(90, "sudo", 80, kTtyS0), Stat(80, "sh", 1, kTtyS0),
          Stat(1, "init", 0, 0)},
         "/dev/ttyS0"},
        {"detached from an ssh shell",
         {Stat(100, "wiper", 90, 0), Stat(90, "bash", 1, kPts3), Stat(1, "init", 0, 0)},
         "/dev/pts/3"},
        {"pseudo-terminal 300", {Stat(100, "wiper", 1, kPts300), Stat(1, "init", 0, 0)}, "/dev/pts/300"},
        {"a USB serial line, named by sysfs", {Stat(100, "wiper", 1, kTtyUsb0), Stat(1, "init", 0, 0)}, "/dev/ttyUSB0"},
        {"a terminal sysfs does not know",
         {Stat(100, "wiper", 1, kTtyUsb1), Stat(1, "init", 0, 0)},
         "the terminal 188:1"},
        // A name holding ") S 1 1 1 <pts> (" must not pass for the fields.
        {"a name with blanks and parentheses",
         {{100, "100 (x) S 1 1 1 " + std::to_string(kPts3) + " (a b) S 90 100 100 0 -1 0\n"},
          Stat(90, "sudo (1)", 1, kTty1),
          Stat(1, "init", 0, 0)},
         ""},
        {"an ancestor whose name fools a first-parenthesis parse",
         {Stat(100, "wiper", 90, kPts3), Stat(90, ") S 1 1 1 1025 (", 1, 0), Stat(1, "init", 0, 0)},
         "/dev/pts/3"},
        // A chain that cannot be read on ends where it breaks; without
        // the process's own entry nothing of it is known, and no stream
        // here is a terminal.
        {"own stat truncated", {{100, "100 (wiper) S 90 100"}, Stat(90, "bash", 1, kPts3)}, nullptr},
        {"own stat cut in the name", {{100, "100 (wip"}, Stat(90, "bash", 1, kPts3)}, nullptr},
        {"own stat empty", {{100, ""}}, nullptr},
        {"no such process", {Stat(1, "init", 0, kPts3)}, nullptr},
        {"parent gone", {Stat(100, "wiper", 90, kPts3)}, "/dev/pts/3"},
        {"ancestor truncated", {Stat(100, "wiper", 90, kPts3), {90, "90 (sudo) S 80 90 90"}}, "/dev/pts/3"},
        {"parent unreadable, none with a terminal", {Stat(100, "wiper", 90, 0), {90, "90 (sudo"}}, ""},
        {"fields that are no numbers", {{100, "100 (wiper) S x1 100 100 1025 0\n"}}, nullptr},
        {"a number past int", {{100, "100 (wiper) S 1 100 100 99999999999999999999 0\n"}}, nullptr},
        {"a loop of parents",
         {Stat(100, "wiper", 90, kPts3), Stat(90, "sh", 80, kPts5), Stat(80, "sh", 100, 0)},
         "/dev/pts/5"},
        {"no closing parenthesis in a long line", {{100, "100 (" + std::string(10000, 'w')}}, nullptr},
    };
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    ASSERT_GE(null, 0);
    for (const Chain& c : cases) {
        SCOPED_TRACE(c.name);
        const FakeProc proc(c.processes);
        const std::string expected = !c.says   ? std::string(kUnknown)
                                     : *c.says ? std::string(c.says) + kNoConsole
                                               : std::string();
        EXPECT_EQ(proc.Failure(100, {null, -1}), expected);
    }
    ::close(null);
}

// Without its own entry (no /proc in a rescue chroot) the process is
// judged by its streams: the first that is a terminal is named, a
// pseudo-terminal of the test's here, whichever stream it is.
TEST(TerminalChain, WithoutItsOwnEntryTheFirstStreamThatIsATerminalTells) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) GTEST_SKIP() << "no pseudo-terminals here";
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string name = ::ptsname(master);
    const int terminal = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    int pipe_ends[2];
    ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
    const struct {
        const char* name;
        std::vector<int> streams;
        bool named;  // else kUnknown
    } cases[] = {
        {"every stream", {terminal, terminal, terminal}, true},
        {"standard error alone", {null, pipe_ends[1], terminal}, true},
        {"the controlling terminal after redirected streams", {pipe_ends[0], null, null, terminal}, true},
        {"none", {pipe_ends[0], pipe_ends[1], null}, false},
        {"closed streams", {-1, -1, -1}, false},
    };
    // The process's own entry missing, its parent on the console: the
    // parent is out of reach as well.
    const FakeProc proc({Stat(90, "bash", 1, kTty1)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(proc.Failure(100, c.streams), c.named ? name + kNoConsole : std::string(kUnknown));
    }
    // Its own entry read, with no terminal, but its parent's hidden (a /proc
    // that hides other users' processes): the streams tell again, and with
    // no terminal among them what was read decides.
    const FakeProc hidden({Stat(100, "wiper", 90, 0)});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("parent hidden, ") + c.name);
        EXPECT_EQ(hidden.Failure(100, c.streams), c.named ? name + kNoConsole : std::string());
    }
    for (const int fd : {terminal, null, pipe_ends[0], pipe_ends[1], master}) ::close(fd);
}

// The machine's own /proc: a process on a pseudo-terminal of the test's,
// in a session of its own under init, is asked through the console
// device the program uses.
TEST(TerminalChain, APseudoTerminalOfTheMachineIsNamedByTheConsole) {
    std::unique_ptr<GrFramebufferDevice> framebuffer;
    std::unique_ptr<GrConsoleDevice> console;
    std::string error;
    ASSERT_TRUE(GrPlatformFromSetting(nullptr, &framebuffer, &console, &error));
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) GTEST_SKIP() << "no pseudo-terminals here";
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string name = ::ptsname(master);
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The grandchild is left to init (or the nearest subreaper), away
        // from whatever terminal the tests run at.
        ::close(pipe_ends[0]);
        const pid_t middle = ::getpid();
        if (::fork() != 0) ::_exit(0);
        while (::getppid() == middle) ::usleep(1000);
        ::setsid();
        const int slave = ::open(name.c_str(), O_RDWR);  // becomes the controlling terminal
        const std::string answer = slave < 0 ? "cannot open " + name : console->TerminalFailure();
        if (::write(pipe_ends[1], answer.data(), answer.size()) < 0) ::_exit(1);
        ::_exit(0);
    }
    ::close(pipe_ends[1]);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_ends[0]);
    ::close(master);
    EXPECT_EQ(said, name + kNoConsole);
}

}  // namespace

}  // namespace terminal_chain_test
