#pragma once
// A second process that holds a file or device open, as a daemon does
// (without claiming it), until it is released or the object ends: then it
// is killed and reaped.
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace wipertest {

class HeldOpen {
public:
    // Returns once the process has tried the open. With a time, the process
    // closes the path after that many milliseconds and goes on running, as a
    // probe does.
    HeldOpen(const std::string& path, int flags, int close_after_ms = 0) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(path.c_str(), flags);
            const char byte = fd >= 0 ? 1 : 0;
            (void)!::write(ready[1], &byte, 1);
            if (fd >= 0 && close_after_ms > 0) {
                ::usleep(static_cast<useconds_t>(close_after_ms) * 1000);
                ::close(fd);
            }
            ::pause();
            ::_exit(0);
        }
        char byte = 0;
        opened_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 1;
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~HeldOpen() { Release(); }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

    // The process runs and has the path open.
    bool opened() const { return opened_; }
    pid_t pid() const { return pid_; }
    void Release() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        opened_ = false;
    }

private:
    pid_t pid_ = -1;
    bool opened_ = false;
};

}  // namespace wipertest
