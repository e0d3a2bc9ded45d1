// Wake-ups of the event loop from other threads: the loop sleeps in its
// wait with nothing to do, and every wake-up posted after a change it waits
// for must end that sleep.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "graphics/event.h"
#include "graphics/platform.h"
#include "graphics/screen.h"
#include "toolkit/app.h"
#include "toolkit/platform.h"

namespace app_wake_test {

namespace {

// Workers take turns: one posts a token when the loop has seen every token
// before it, then wakes the loop, half of them the way a worker leaves the
// GUI lock. A lost wake-up leaves the loop asleep with a token unseen: the
// bound only catches that hang, and wakes the loop until it gets out.
TEST(LoopWakeUps, NoneIsLostWhileTheLoopSleeps) {
    const FXClock previous_clock = fxsetclock(nullptr);
    const FXEventWait previous_wait = fxseteventwait(nullptr);
    GrSetPlatform(GrMemoryFramebuffer::Preset(64, 64, 32), std::make_unique<GrTestConsole>());
    auto app = std::make_unique<FXApp>();
    ASSERT_TRUE(app->openScreen());

    constexpr int kThreads = 8;
    constexpr int kRounds = 1000;
    constexpr int kTokens = kThreads * kRounds;
    std::atomic<int> posted{0};
    std::atomic<int> seen{0};
    std::atomic<bool> hung{false};
    std::atomic<bool> finished{false};

    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int round = 0; round < kRounds && !hung.load();) {
                int caught_up = seen.load();
                if (posted.load() != caught_up ||
                    !posted.compare_exchange_strong(caught_up, caught_up + 1)) {
                    std::this_thread::yield();
                    continue;
                }
                ++round;
                if (t % 2) {
                    GrInterruptEventWait();
                } else {
                    GrLock();
                    GrUnlock(true);
                }
            }
        });
    }
    std::thread bound([&] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(45);
        while (!finished.load() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (finished.load()) return;
        hung.store(true);
        while (!finished.load()) {
            GrInterruptEventWait();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    while (seen.load() < kTokens && !hung.load()) {
        app->stepEvent();
        seen.store(posted.load());
    }
    finished.store(true);
    bound.join();
    for (std::thread& worker : workers) worker.join();
    EXPECT_FALSE(hung.load()) << "the loop slept through a wake-up with " << seen.load() << " of " << kTokens
                              << " tokens seen";

    app.reset();
    fxsetclock(previous_clock);
    fxseteventwait(previous_wait);
}

}  // namespace

}  // namespace app_wake_test
