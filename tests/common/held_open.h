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

// In a forked holder: the test's own descriptors (a disk it opened among
// them) are not the holder's, and would make it hold what it never opened.
inline void CloseInherited(int keep) {
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keep) ::close(fd);
}

// A second process that makes its hold (open, map, reopen over and over),
// tells the test whether the hold was made, and runs on until it is
// released or the object ends: then it is killed and reaped.
class HoldingProcess {
public:
    ~HoldingProcess() { Release(); }
    HoldingProcess(const HoldingProcess&) = delete;
    HoldingProcess& operator=(const HoldingProcess&) = delete;

    pid_t pid() const { return pid_; }
    void Release() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        held_ = false;
    }

protected:
    HoldingProcess() = default;
    // Runs `hold(tell)` in the child, which calls tell(made) once and never
    // returns; returns once the child told.
    template <class Hold>
    void Start(Hold hold) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            CloseInherited(ready[1]);
            hold([&](bool made) {
                const char byte = made ? 1 : 0;
                (void)!::write(ready[1], &byte, 1);
            });
            ::pause();
            ::_exit(0);
        }
        char byte = 0;
        held_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 1;
        ::close(ready[0]);
        ::close(ready[1]);
    }
    bool held_ = false;

private:
    pid_t pid_ = -1;
};

class HeldOpen : public HoldingProcess {
public:
    // Returns once the process has tried the open. With a time, the process
    // closes the path after that many milliseconds and goes on running, as a
    // probe does.
    HeldOpen(const std::string& path, int flags, int close_after_ms = 0) {
        Start([&](auto tell) {
            const int fd = ::open(path.c_str(), flags);
            tell(fd >= 0);
            if (fd >= 0 && close_after_ms > 0) {
                ::usleep(static_cast<useconds_t>(close_after_ms) * 1000);
                ::close(fd);
            }
        });
    }
    // The process runs and has the path open.
    bool opened() const { return held_; }
};

// A second process that keeps a path open almost all the time but closes
// and reopens it over and over: `held_ms` open, `gap_ms` closed. Returns
// once the first open was tried.
class FlickeringOpen : public HoldingProcess {
public:
    FlickeringOpen(const std::string& path, int flags, int held_ms, int gap_ms) {
        Start([&](auto tell) {
            for (bool first = true;; first = false) {
                const int fd = ::open(path.c_str(), flags);
                if (first) tell(fd >= 0);
                ::usleep(static_cast<useconds_t>(held_ms) * 1000);
                if (fd >= 0) ::close(fd);
                ::usleep(static_cast<useconds_t>(gap_ms) * 1000);
            }
        });
    }
    // The process runs and its first open succeeded.
    bool running() const { return held_; }
};

}  // namespace wipertest
