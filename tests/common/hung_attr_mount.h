#pragma once
// The test file system that stops answering (hung_attr_fs, built beside the
// tests as HUNG_ATTR_FS_PATH), mounted on a folder of the test's own. Taken
// down by killing the program and unmounting lazily: a request it sits on
// would keep a polite unmount waiting.
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace wipertest {

class HungAttrMount {
public:
    explicit HungAttrMount(const std::string& folder) : folder_(folder) {
        if (!unavailable_reason().empty() || ::mkdir(folder.c_str(), 0755) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execl(HUNG_ATTR_FS_PATH, "hung_attr_fs", folder.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; pid_ > 0 && i < 200 && !mounted_; ++i) {
            mounted_ = Mounted();
            if (!mounted_) ::usleep(50000);
        }
    }
    ~HungAttrMount() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    HungAttrMount(const HungAttrMount&) = delete;
    HungAttrMount& operator=(const HungAttrMount&) = delete;

    bool ok() const { return mounted_; }
    // The one file, answered at once until Hang().
    std::string file() const { return folder_ + "/held"; }
    // From now on asking for the file's attributes takes 30 s.
    void Hang() const {
        struct stat st {};
        ::stat((folder_ + "/hang").c_str(), &st);
    }

    // Why it cannot be mounted here (not root, no /dev/fuse), or "".
    static std::string unavailable_reason() {
        if (::geteuid() != 0) return "mounting the test file system needs root";
        if (::access("/dev/fuse", R_OK | W_OK) != 0) return "no /dev/fuse";
        return {};
    }

private:
    bool Mounted() const {
        std::ifstream table("/proc/self/mountinfo");
        std::string line;
        while (std::getline(table, line))
            if (line.find(" " + folder_ + " ") != std::string::npos) return true;
        return false;
    }

    std::string folder_;
    pid_t pid_ = -1;
    bool mounted_ = false;
};

}  // namespace wipertest
