/*
 * Checks a queue that runs callbacks on whichever thread drives it, either a worker in RunLoop or
 * the test itself through RunPending and RunOne. Callbacks are plain function pointers with one
 * argument, so the tests pass results through static variables. Stop divides the queue's life:
 * calls queued before it still run, while later ones are refused.
 */
#include "runtime/call_queue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace call_queue_test {

namespace {

using Processor::CallQueue;

struct Log {
    std::vector<int> seen;  // written by the worker only
};

int twice(void* argument) { return *static_cast<int*>(argument) * 2; }

TEST(CallQueue, WorkerRunsPostedAndSynchronousCallsInOrder) {
    CallQueue queue;
    std::thread worker([&] { queue.RunLoop(); });

    // A lambda that becomes a function pointer cannot capture, but it can use a static; the
    // pointer leads it to the local log.
    static std::vector<int>* seen;
    std::vector<int> log;
    seen = &log;
    int values[] = {1, 2, 3};
    for (int& v : values)
        queue.Post(
            [](void* a) {
                seen->push_back(*static_cast<int*>(a));
                return 0;
            },
            &v);
    int x = 21;
    // Call returns only once the worker has run twice, hence after the three posted calls, so log
    // can be read here without a lock.
    EXPECT_EQ(queue.Call(twice, &x), 42);  // runs after the posted ones
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));

    queue.Stop();
    EXPECT_EQ(queue.WaitIdle(), -1);
    worker.join();
    EXPECT_FALSE(queue.Running());
}

TEST(CallQueue, StopDrainsWhatWasPostedBefore) {
    CallQueue queue;
    static int count;
    count = 0;
    for (int i = 0; i < 5; ++i)
        queue.Post(
            [](void*) {
                ++count;
                return 0;
            },
            nullptr);
    queue.Stop();
    // If this were accepted, RunPending below would count to 6.
    queue.Post([](void*) { return ++count; }, nullptr);  // ignored once stopping
    int x = 1;
    EXPECT_EQ(queue.Call(twice, &x), -1);
    queue.RunLoop();  // stopping before it starts: returns at once
    EXPECT_EQ(count, 0);
    queue.RunPending();
    EXPECT_EQ(count, 5);
    EXPECT_FALSE(queue.RunOne());
}

TEST(CallQueue, LoopStoppedWhileRunningFinishesQueuedCalls) {
    CallQueue queue;
    static std::atomic<int> count;
    count = 0;
    std::thread worker([&] { queue.RunLoop(); });
    while (!queue.Running()) usleep(1000);  // a loop that finds the queue stopping never starts
    for (int i = 0; i < 50; ++i)
        queue.Post(
            [](void*) {
                count.fetch_add(1);
                return 0;
            },
            nullptr);
    queue.Stop();
    // RunLoop has to return for the join to finish, so the count is final when it is read.
    worker.join();
    EXPECT_EQ(count.load(), 50);
}

TEST(CallQueue, WaitForWorkReturnsWhenACallIsPostedOrTheQueueStops) {
    CallQueue queue;
    std::thread poster([&] { queue.Post([](void*) { return 0; }, nullptr); });
    // Either thread may come first; the result is the same. The call is only announced, not run,
    // so RunOne still finds it.
    EXPECT_TRUE(queue.WaitForWork());
    poster.join();
    EXPECT_TRUE(queue.RunOne());

    CallQueue idle;
    std::thread stopper([&] { idle.Stop(); });
    EXPECT_FALSE(idle.WaitForWork());  // woken by Stop, or finds it stopping
    stopper.join();
    EXPECT_FALSE(idle.WaitForWork());
}

}  // namespace

}  // namespace call_queue_test
