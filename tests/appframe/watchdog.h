#pragma once
// Ends a test that hangs: after the limit it prints every thread's stack
// (through gdb when there is one) and aborts, so a deadlock shows where
// each thread waits instead of stalling the run. The limit is far above
// what any test takes under ThreadSanitizer on a loaded machine (the
// pending dialog's took 107 s there).
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace appframetest {

class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit = std::chrono::seconds(600))
        : thread_([this, limit] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (condition_.wait_for(lock, limit, [this] { return done_; })) return;
              std::fprintf(stderr, "watchdog: the test hangs; every thread's stack follows\n");
              const std::string command = "gdb -batch -nx -p " + std::to_string(::getpid()) +
                                          " -ex 'thread apply all bt' 1>&2 2>/dev/null";
              if (std::system(command.c_str()) != 0) std::fprintf(stderr, "watchdog: no stacks (gdb failed)\n");
              std::abort();
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        condition_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace appframetest
