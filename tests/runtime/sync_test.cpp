#include "runtime/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace sync_test {

namespace {

using Processor::Event;
using Processor::kWaitForever;

TEST(Event, PollingSemantics) {
    auto autoreset = Event::Create(false);
    EXPECT_FALSE(autoreset->Wait(0));
    autoreset->Set();  // nobody waits: not remembered
    EXPECT_FALSE(autoreset->Wait(0));

    auto manual = Event::Create(true);
    EXPECT_FALSE(manual->Wait(0));
    manual->Set();
    EXPECT_TRUE(manual->Wait(0));
    EXPECT_TRUE(manual->Wait(0));
    EXPECT_TRUE(manual->Wait(kWaitForever));
    manual->Reset();
    EXPECT_FALSE(manual->Wait(0));

    manual->Set();
    manual->Pulse();  // signalled: just clears
    EXPECT_FALSE(manual->Wait(0));
    manual->Pulse();  // not signalled, nobody waits: nothing remembered
    EXPECT_FALSE(manual->Wait(0));
}

// Keeps calling poke until every waiter has returned; a wake-up given while a
// waiter is not yet waiting is not remembered, so one call is not enough.
template <class Poke>
void poke_until(std::atomic<int>& returned, int expected, Poke poke) {
    for (int i = 0; i < 30000 && returned.load() < expected; ++i) {
        poke();
        usleep(1000);
    }
}

TEST(Event, AutoResetSetWakesOneWaiterAndStaysClear) {
    auto event = Event::Create(false);
    std::atomic<int> returned{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back([&] {
            if (event->Wait(kWaitForever)) returned.fetch_add(1);
        });
    // Spaced Sets: each may release one waiter at most. A Set is followed
    // by a long pause, so that on a loaded machine a waiter it released has
    // returned before the next Set is given (a short pause let two Sets
    // release both, which looked like one Set releasing two).
    for (int i = 0; i < 60 && returned.load() == 0; ++i) {
        event->Set();
        for (int ms = 0; ms < 2000 && returned.load() == 0; ++ms) usleep(1000);
    }
    // Time for a second waiter that a wrong Set released to show.
    usleep(200000);
    EXPECT_EQ(returned.load(), 1) << "one Set released more than one waiter";
    EXPECT_FALSE(event->Wait(0));
    poke_until(returned, 2, [&] { event->Set(); });
    for (auto& t : waiters) t.join();
    EXPECT_EQ(returned.load(), 2);
}

TEST(Event, ManualSetWakesEveryWaiterAndStaysSet) {
    auto event = Event::Create(true);
    std::atomic<int> returned{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (event->Wait(kWaitForever)) returned.fetch_add(1);
        });
    event->Set();
    for (auto& t : waiters) t.join();
    EXPECT_EQ(returned.load(), 3);
    EXPECT_TRUE(event->Wait(0));
}

TEST(Event, PulseWakesEveryWaiterWithoutSettingTheFlag) {
    for (bool manual : {false, true}) {
        auto event = Event::Create(manual);
        std::atomic<int> returned{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 3; ++i)
            waiters.emplace_back([&] {
                if (event->Wait(kWaitForever)) returned.fetch_add(1);
            });
        poke_until(returned, 3, [&] { event->Pulse(); });
        for (auto& t : waiters) t.join();
        EXPECT_EQ(returned.load(), 3) << "manual " << manual;
        EXPECT_FALSE(event->Wait(0)) << "manual " << manual;
    }
}

TEST(Event, TimedWaitEndsFalseWhenNobodySetsIt) {
    auto event = Event::Create(false);
    EXPECT_FALSE(event->Wait(30));
}

TEST(Event, TimedWaitIsWokenBySet) {
    auto event = Event::Create(false);
    std::atomic<int> returned{0};
    std::thread waiter([&] {
        if (event->Wait(60000)) returned.fetch_add(1);
    });
    poke_until(returned, 1, [&] { event->Set(); });
    waiter.join();
    EXPECT_EQ(returned.load(), 1);
}

TEST(Event, DeadlineArithmetic) {
    struct Case {
        long sec, usec;
        int ms;
        long want_sec, want_nsec;
    } cases[] = {
        {10, 900000, 1500, 12, 400000000},
        {10, 0, 1, 10, 1000000},
        {5, 999999, 1, 6, 999000},
        {0, 500000, 999, 1, 499000000},
        {100, 0, 60000, 160, 0},
    };
    for (const Case& c : cases) {
        timeval now{c.sec, c.usec};
        timespec deadline = Processor::event_deadline(now, c.ms);
        EXPECT_EQ(deadline.tv_sec, c.want_sec) << c.sec << "s " << c.usec << "us + " << c.ms << "ms";
        EXPECT_EQ(deadline.tv_nsec, c.want_nsec) << c.sec << "s " << c.usec << "us + " << c.ms << "ms";
    }
}

TEST(Semaphore, CountsPostsAndWaits) {
    auto sem = Processor::Semaphore::Create(2);
    EXPECT_TRUE(sem->TryWait());
    sem->Wait();
    EXPECT_FALSE(sem->TryWait());

    std::atomic<bool> passed{false};
    std::thread waiter([&] {
        sem->Wait();
        passed = true;
    });
    usleep(20000);
    EXPECT_FALSE(passed);
    sem->Post();
    waiter.join();
    EXPECT_TRUE(passed);
    EXPECT_FALSE(sem->TryWait());
}

}  // namespace

}  // namespace sync_test
