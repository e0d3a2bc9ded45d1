// The files the DHCP handler writes and reads: the name-server file, and the
// pid files through which it stops the DHCP clients.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "filesys/name_server_file.h"
#include "filesys/pid_file.h"
#include "standin_helper.h"

namespace resolv_pid_test {

namespace {

// The same path is written three times, so the later writes also show that old content is replaced
// as a whole and not appended to.
TEST(NameServerFile, WritesValidServersAndDomainsOnly) {
    wipertest::TempDir dir;
    const std::string path = dir.file("resolv.conf");
    // Refused as servers: a word, an octet above 255, an IPv6 address, and "10.1", a short form
    // that inet_aton would accept. Refused as domains: a blank, a semicolon, and 254 characters,
    // one more than the 253 a DNS name may have. One bad entry drops only itself; the call still
    // succeeds and the good ones keep their order.
    ASSERT_TRUE(filesys::write_name_server_file(
        path, {"10.0.0.53", "bogus", "300.1.1.1", "::1", "10.1", "10.0.0.54"},
        {"example.org", "bad domain", "semi;colon", std::string(254, 'a'), "lab-2.example.org"}));
    EXPECT_EQ(nettest::read_file(path),
              "nameserver 10.0.0.53\nnameserver 10.0.0.54\nsearch example.org lab-2.example.org\n");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask keeps the permission, set-id and sticky bits and drops the file type, which st_mode
    // also carries.
    EXPECT_EQ(info.st_mode & 07777, 0644u);

    // With no domain left there is no "search" line at all, rather than an empty one.
    ASSERT_TRUE(filesys::write_name_server_file(path, {"10.0.0.53"}, {"only one bad!"}));
    EXPECT_EQ(nettest::read_file(path), "nameserver 10.0.0.53\n");
    // Two empty lists are not an error: the file is emptied and stays in place.
    ASSERT_TRUE(filesys::write_name_server_file(path, {}, {}));
    EXPECT_EQ(nettest::read_file(path), "");
    // No temporary file is left beside it.
    int entries = 0;
    for (auto it = std::filesystem::directory_iterator(dir.path()); it != std::filesystem::directory_iterator(); ++it)
        ++entries;
    EXPECT_EQ(entries, 1);
}

// The link's text is relative, so it has to be resolved against the folder of the link and not
// against the working directory. Its target does not exist before the write, which therefore has
// to create it.
TEST(NameServerFile, ReplacesTheTargetOfALinkAndKeepsTheLink) {
    wipertest::TempDir dir;
    mkdir(dir.file("run").c_str(), 0755);
    const std::string link = dir.file("resolv.conf");
    ASSERT_EQ(symlink("run/resolv.conf", link.c_str()), 0);
    ASSERT_TRUE(filesys::write_name_server_file(link, {"10.0.0.53"}, {}));
    struct stat info {};
    // lstat looks at the link itself; stat would follow it and report a regular file in either
    // case.
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(nettest::read_file(dir.file("run/resolv.conf")), "nameserver 10.0.0.53\n");
}

TEST(NameServerFile, UnwritableFolderLeavesTheFileAndFails) {
    EXPECT_FALSE(filesys::write_name_server_file("/nonexistent-folder/resolv.conf", {"10.0.0.53"}, {}));
}

// A child that sleeps until it is killed.
class Sleeper {
public:
    // The child becomes /bin/sleep. If execl fails, _exit ends it at once, so that it does not go
    // on running the tests as a second copy of the test program.
    Sleeper() {
        pid_ = fork();
        if (pid_ == 0) {
            execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    // The waitpid reaps the child, which would otherwise stay a zombie until the test program
    // ends.
    ~Sleeper() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }
    bool alive() const { return !nettest::process_gone(pid_); }

private:
    pid_t pid_;
};

// Removing the old entry first gives a new file with a fresh time and owner. The stream is a
// temporary, so the text is on file before the chmod. The mode is set explicitly because the umask
// would cut it: 0664 under umask 022 would become 0644, and the group-writable case would test
// nothing.
void write_pid_file(const std::string& path, const std::string& text, mode_t mode) {
    unlink(path.c_str());
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
}

TEST(PidFile, NamesAProcessOnlyWhenItIsSafeToSignal) {
    wipertest::TempDir dir;
    Sleeper sleeper;
    // The process starts before its pid file is written.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string path = dir.file("dhcp_eth0.pid");
    const std::string pid = std::to_string(sleeper.pid());

    // The newline at the end is accepted; the refused cases below are written without one, so it
    // cannot be their reason.
    write_pid_file(path, pid + "\n", 0644);
    EXPECT_EQ(filesys::signalable_pid_from_file(path), sleeper.pid());

    // The first two cases hold the good pid, so only the mode can refuse them. The numbers matter
    // because kill() gives some a wider meaning: 0 is the caller's own process group, and -5 is
    // group 5. 2147483000 still fits a 32-bit pid_t but lies above the highest pid Linux hands
    // out.
    struct Case {
        const char* name;
        std::string text;
        mode_t mode;
    } refused[] = {
        {"group-writable", pid, 0664},
        {"world-writable", pid, 0646},
        {"pid 1", "1", 0644},
        {"pid 0", "0", 0644},
        {"negative", "-5", 0644},
        {"not a number", "abc", 0644},
        {"empty", "", 0644},
        {"no such process", "2147483000", 0644},
    };
    for (const Case& c : refused) {
        write_pid_file(path, c.text, c.mode);
        EXPECT_EQ(filesys::signalable_pid_from_file(path), -1) << c.name;
    }

    // Not a regular file: a link to a good pid file, a folder.
    write_pid_file(dir.file("real.pid"), pid, 0644);
    // The path has to be free before symlink can use it. The link leads to a file that would pass
    // by itself, so the refusal comes from the link.
    unlink(path.c_str());
    ASSERT_EQ(symlink(dir.file("real.pid").c_str(), path.c_str()), 0);
    EXPECT_EQ(filesys::signalable_pid_from_file(path), -1) << "link";
    unlink(path.c_str());
    mkdir(path.c_str(), 0755);
    EXPECT_EQ(filesys::signalable_pid_from_file(path), -1) << "folder";
    rmdir(path.c_str());
    EXPECT_EQ(filesys::signalable_pid_from_file(dir.file("missing.pid")), -1) << "missing";
    // The sleeper has to be running still, or the refusals above could come from a dead process;
    // it also shows that reading a pid file sends no deadly signal.
    EXPECT_TRUE(sleeper.alive());
}

TEST(PidFile, AProcessStartedAfterTheFileWasWrittenIsNotNamed) {
    wipertest::TempDir dir;
    Sleeper sleeper;
    const std::string path = dir.file("dhcp_eth0.pid");
    write_pid_file(path, std::to_string(sleeper.pid()), 0644);
    // The file was written an hour before the process started.
    timespec times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    // With the file's time before the process's start, the pid must have been reused by a process
    // the file never meant.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(filesys::signalable_pid_from_file(path), -1);
}

TEST(PidFile, AnotherUsersProcessIsNotNamed) {
    if (!wipertest::is_root() || !wipertest::have_program("setpriv"))
        GTEST_SKIP() << "needs root and setpriv to run a process of another user";
    wipertest::TempDir dir;
    pid_t other = fork();
    if (other == 0) {
        execl("/usr/bin/setpriv", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "/bin/sleep", "60",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // Until setpriv has switched, the child is still the test's own.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool switched = false;
    while (!switched && std::chrono::steady_clock::now() < deadline) {
        // The leading newline ties the match to the start of a line, and the first number after
        // "Uid:" is the real user id.
        switched = nettest::read_file("/proc/" + std::to_string(other) + "/status").find("\nUid:\t65534") !=
                   std::string::npos;
        if (!switched) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // FAIL returns from the test, so the child has to be killed and reaped before it.
    if (!switched) {
        kill(other, SIGKILL);
        waitpid(other, nullptr, 0);
        FAIL() << "the process never became another user's";
    }
    const std::string path = dir.file("dhcp_eth0.pid");
    write_pid_file(path, std::to_string(other), 0644);
    // The file belongs to root with mode 0644 and the process is alive, which leaves the owner of
    // the process as the reason.
    EXPECT_EQ(filesys::signalable_pid_from_file(path), -1);
    // A file owned by another user is refused as well, even naming our own process.
    Sleeper own;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    write_pid_file(path, std::to_string(own.pid()), 0644);
    // Now the process is the test's own and only the owner of the file differs.
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    EXPECT_EQ(filesys::signalable_pid_from_file(path), -1);
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
}

}  // namespace

}  // namespace resolv_pid_test
