/*
 * Checks how GrWaitEvent chooses, waits for and gives up on events, and how the graphics lock
 * passes between threads. The fixture points the layer's hooks at static fake queues and opens a
 * small memory screen; a test then fills the queues and waits on its own thread, which plays the
 * GUI thread. Helper threads queue input or take the lock, then end the wait with a wake-up. The
 * queues outlive a test, so they are emptied before the next one.
 */
#include "graphics/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "memory_screen.h"

namespace event_test {

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// A fake mouse ring and keyboard behind the layer's seams.
struct FakeInput {
    // Guards the mouse queue alone, the one a helper thread pushes to; the tests fill keys and
    // expose_count on the waiting thread itself.
    static std::mutex mutex;
    static std::deque<int32_t> mouse;    // event types at (5, 6)
    static std::deque<int32_t> keys;     // keysyms; 0 = a scancode without a key
    static int expose_count;

    static bool MousePending() {
        std::lock_guard<std::mutex> lock(mutex);
        return !mouse.empty();
    }
    static bool MousePop(int32_t* type, int32_t* x, int32_t* y, int32_t* word) {
        std::lock_guard<std::mutex> lock(mutex);
        if (mouse.empty()) return false;
        *type = mouse.front();
        mouse.pop_front();
        *x = 5;
        *y = 6;
        *word = 0;
        return true;
    }
    static bool HasInput() { return !keys.empty(); }
    // Needs a non-empty queue, so HasInput must have answered true first. A keysym of 0 is handed
    // on as it is, for the wait to drop.
    static void Read(GrEvent* event) {
        event->type = kGrKeyPress;
        event->keysym = keys.front();
        keys.pop_front();
    }
    static int32_t State() { return 0x4; }
    static GrWindow* Root() { return reinterpret_cast<GrWindow*>(0x1000); }
    // A null event only asks whether an expose is due; the count drops only when there is an event
    // to fill.
    static bool NextExpose(GrEvent* event) {
        if (expose_count == 0) return false;
        if (event) {
            --expose_count;
            event->type = kGrExpose;
        }
        return true;
    }
};
std::mutex FakeInput::mutex;
std::deque<int32_t> FakeInput::mouse;
std::deque<int32_t> FakeInput::keys;
int FakeInput::expose_count = 0;

class EventWait : public ::testing::Test {
protected:
    void SetUp() override {
        GrLayerHooks hooks;
        hooks.mouse_pending = FakeInput::MousePending;
        hooks.mouse_pop = FakeInput::MousePop;
        hooks.keyboard_has_input = FakeInput::HasInput;
        hooks.keyboard_read = FakeInput::Read;
        hooks.keyboard_state = FakeInput::State;
        hooks.root_window = FakeInput::Root;
        hooks.window_at = nullptr;  // no window tree: the root hook answers
        hooks.next_expose = FakeInput::NextExpose;
        GrSetLayerHooks(hooks);
        FakeInput::mouse.clear();
        FakeInput::keys.clear();
        FakeInput::expose_count = 0;
        // The GUI thread holds the graphics lock from the screen's opening on.
        ASSERT_TRUE(screen.Open());
    }
    void TearDown() override {
        GrCloseScreen();
        GrSetLayerHooks(GrLayerHooks{});
    }
    MemoryScreen screen{16, 16, 16};
};

// The bounds lie a minute apart, so that no load on the machine decides:
// 60500 ms count as 500, and a poll never sleeps.
TEST_F(EventWait, TimeoutCountsMillisecondsModuloAThousand) {
    GrEvent e;
    GrTimeout timeout{0, 60500};
    auto t = Clock::now();
    EXPECT_FALSE(GrWaitEvent(&e, &timeout));
    double waited = Seconds(t);
    EXPECT_GE(waited, 0.45);
    EXPECT_LT(waited, 30.0);

    // 60000 modulo 1000 is 0, hence a poll; taken literally it would wait 60 s and break the 30 s
    // bound.
    GrTimeout poll{0, 60000};
    t = Clock::now();
    EXPECT_FALSE(GrWaitEvent(&e, &poll));
    EXPECT_LT(Seconds(t), 30.0);
}

// The wake-up has to be remembered until the wait begins. With no event queued the wait answers
// false, well before its 30 s limit.
TEST_F(EventWait, WakeUpPostedBeforeTheWaitEndsItAtOnce) {
    GrWakeEventLoop();
    GrEvent e;
    GrTimeout long_wait{30, 0};
    auto t = Clock::now();
    EXPECT_FALSE(GrWaitEvent(&e, &long_wait));
    EXPECT_LT(Seconds(t), 10.0);
}

TEST_F(EventWait, WakeUpDuringTheWaitDeliversQueuedMouseInput) {
    std::thread mouse([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        {
            // Queue first, then wake: a wake-up that finds nothing queued would end the wait with
            // false.
            std::lock_guard<std::mutex> lock(FakeInput::mutex);
            FakeInput::mouse.push_back(kGrLeftDown);
        }
        GrWakeEventLoop();
    });
    GrEvent e;
    GrTimeout long_wait{30, 0};
    auto t = Clock::now();
    ASSERT_TRUE(GrWaitEvent(&e, &long_wait));
    EXPECT_LT(Seconds(t), 10.0);
    mouse.join();
    EXPECT_EQ(e.type, kGrLeftDown);
    EXPECT_EQ(e.x, 5);
    EXPECT_EQ(e.y, 6);
    EXPECT_EQ(e.window, FakeInput::Root());  // no window there: the root
    EXPECT_EQ(e.state, 0x4);
}

TEST_F(EventWait, WorkerUnlockAndWakeEndsAWaitWithoutLimit) {
    std::atomic<bool> worker_ran{false};
    std::thread worker([&] {
        // Blocks until GrWaitEvent gives up the lock. The flag is set before GrUnlock(true) wakes
        // the waiter, so it can be checked before the join.
        GrLock();  // granted only while the GUI thread waits
        worker_ran = true;
        GrUnlock(true);
    });
    GrEvent e;
    EXPECT_FALSE(GrWaitEvent(&e, nullptr));
    EXPECT_TRUE(worker_ran);
    worker.join();
}

TEST_F(EventWait, SourcesInOrderAndKeylessScancodesConsumed) {
    FakeInput::expose_count = 1;
    FakeInput::mouse.push_back(kGrMotion);
    // One wait reads past both zeros and returns 'a', leaving the queue empty.
    FakeInput::keys = {0, 0, 'a'};
    EXPECT_TRUE(GrEventsPending());
    GrEvent e;
    GrTimeout poll{0, 0};
    ASSERT_TRUE(GrWaitEvent(&e, &poll));
    EXPECT_EQ(e.type, kGrExpose);
    ASSERT_TRUE(GrWaitEvent(&e, &poll));
    EXPECT_EQ(e.type, kGrMotion);
    ASSERT_TRUE(GrWaitEvent(&e, &poll));
    EXPECT_EQ(e.type, kGrKeyPress);
    EXPECT_EQ(e.keysym, 'a');
    EXPECT_TRUE(FakeInput::keys.empty());
    EXPECT_FALSE(GrEventsPending());

    // A lone 0 is consumed too, but yields no event, so the wait runs out.
    FakeInput::keys = {0};
    GrTimeout short_wait{0, 50};
    EXPECT_FALSE(GrWaitEvent(&e, &short_wait));
    EXPECT_TRUE(FakeInput::keys.empty());
}

TEST(GraphicsLock, IsRecursive) {
    GrLock();
    GrLock();
    GrUnlock(false);
    std::atomic<bool> got{false};
    std::thread other([&] {
        GrLock();
        got = true;
        GrUnlock(false);
    });
    // Gives the other thread time to try the lock; one of the two holds is still in place, so it
    // must stay blocked until the second GrUnlock.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got);
    GrUnlock(false);
    other.join();
    EXPECT_TRUE(got);
}

}  // namespace

}  // namespace event_test
