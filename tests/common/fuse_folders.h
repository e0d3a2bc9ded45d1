#pragma once
// Folders on FUSE file systems of the test's own, for the looks at who uses
// a disk: an NTFS image mounted through ntfs-3g (files there are known to
// the kernel by the daemon's answers only), and the test file system that
// stops answering (hung_attr_fs) mounted in a mount namespace of its own,
// with a loop device over its one file that only that namespace can name.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "temp_dir.h"

namespace wipertest {

// A loop device that cannot be asked in time makes every file on FUSE
// "cannot tell", by design; so the test that hangs one holds this lock alone
// and the tests that look at files on FUSE share it, across test processes.
class FuseLookLock {
public:
    explicit FuseLookLock(bool alone) : fd_(::open("/tmp/wiper-tests-fuse-look.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_ >= 0) ::flock(fd_, alone ? LOCK_EX : LOCK_SH);
    }
    ~FuseLookLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FuseLookLock(const FuseLookLock&) = delete;
    FuseLookLock& operator=(const FuseLookLock&) = delete;

private:
    int fd_;
};

// An NTFS image of `bytes` (sparse) mounted at `folder` through ntfs-3g.
class NtfsFuseFolder {
public:
    NtfsFuseFolder(const std::string& image, const std::string& folder, std::uint64_t bytes = 64 << 20)
        : folder_(folder) {
        if (!unavailable_reason().empty()) return;
        lock_ = std::make_unique<FuseLookLock>(false);
        mounted_ = run_command("truncate -s " + std::to_string(bytes) + " " + shell_quote(image) +
                               " && mkntfs -q -F -f " + shell_quote(image) + " >/dev/null 2>&1 && mkdir -p " +
                               shell_quote(folder) + " && ntfs-3g " + shell_quote(image) + " " +
                               shell_quote(folder)) == 0;
    }
    ~NtfsFuseFolder() {
        if (mounted_) run_command("umount " + shell_quote(folder_) + " || umount -l " + shell_quote(folder_));
    }
    NtfsFuseFolder(const NtfsFuseFolder&) = delete;
    NtfsFuseFolder& operator=(const NtfsFuseFolder&) = delete;

    bool ok() const { return mounted_; }
    std::string file(const std::string& name) const { return folder_ + "/" + name; }

    static std::string unavailable_reason() {
        if (::geteuid() != 0) return "mounting NTFS through FUSE needs root";
        for (const char* tool : {"ntfs-3g", "mkntfs", "truncate"})
            if (!have_program(tool)) return std::string(tool) + " is not installed";
        if (::access("/dev/fuse", R_OK | W_OK) != 0) return "no /dev/fuse";
        return {};
    }

private:
    std::unique_ptr<FuseLookLock> lock_;
    std::string folder_;
    bool mounted_ = false;
};

// hung_attr_fs (HUNG_ATTR_FS_PATH) mounted at `folder` in a mount namespace
// of its own, and a loop device over its file "held", set up from inside
// that namespace. Hang() makes every later request for the file's
// attributes wait 30 s. Taken down by killing the daemon (its requests then
// fail) and detaching the loop device.
class HungLoopElsewhere {
public:
    explicit HungLoopElsewhere(const std::string& folder) : lock_(true), folder_(folder) {
        if (!unavailable_reason().empty() || ::mkdir(folder.c_str(), 0755) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                ::_exit(126);
            ::execl(HUNG_ATTR_FS_PATH, "hung_attr_fs", folder.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        bool mounted = false;
        for (int i = 0; pid_ > 0 && i < 200 && !mounted; ++i) {
            mounted = Mounted();
            if (!mounted) ::usleep(50000);
        }
        if (!mounted) return;
        const auto attached = run_output(Inside("losetup -f --show " + shell_quote(folder_ + "/held")) + " 2>/dev/null");
        if (attached.status == 0 && attached.lines.size() == 1) device_ = attached.lines.front();
    }
    ~HungLoopElsewhere() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (!device_.empty()) run_command("losetup -d " + device_);
    }
    HungLoopElsewhere(const HungLoopElsewhere&) = delete;
    HungLoopElsewhere& operator=(const HungLoopElsewhere&) = delete;

    bool ok() const { return !device_.empty(); }
    const std::string& device() const { return device_; }
    void Hang() const { run_command(Inside("stat " + shell_quote(folder_ + "/hang")) + " >/dev/null 2>&1"); }

    static std::string unavailable_reason() {
        if (::geteuid() != 0) return "a mount namespace and loop devices need root";
        for (const char* tool : {"nsenter", "losetup"})
            if (!have_program(tool)) return std::string(tool) + " is not installed";
        if (::access("/dev/fuse", R_OK | W_OK) != 0) return "no /dev/fuse";
        return {};
    }

private:
    std::string Inside(const std::string& command) const {
        return "nsenter -t " + std::to_string(pid_) + " -m " + command;
    }
    bool Mounted() const {
        std::ifstream table("/proc/" + std::to_string(pid_) + "/mountinfo");
        std::string line;
        while (std::getline(table, line))
            if (line.find(" " + folder_ + " ") != std::string::npos) return true;
        return false;
    }

    FuseLookLock lock_;
    std::string folder_;
    pid_t pid_ = -1;
    std::string device_;
};

}  // namespace wipertest
