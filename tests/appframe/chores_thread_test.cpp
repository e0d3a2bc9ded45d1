/*
 * Runs worker threads against the loop of one app and checks that no locked call, chore or chore
 * parameter is lost, doubled, reordered or leaked, and that a refused chore does not keep the loop
 * spinning. Workers reach the GUI through locked calls and queued chores while the test's own
 * thread steps the loop. Results are mostly compared as counts kept in atomics or under the GUI
 * lock. Workers that need that lock are joined only after the loop has run until they report the
 * end, because they get in while the loop waits.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "appframe/thread_manager.h"
#include "graphics/event.h"
#include "quorvel_fixture.h"
#include "toolkit/window.h"
#include "watchdog.h"

namespace chores_thread_test {

using appframetest::ChoreRecorder;

constexpr int kWorkers = 8;
constexpr int kRounds = 10000;

// The real clock and the real event wait, which lets the GUI lock go while
// it waits: workers get in then.
class ChoresThreadTest : public ::testing::Test {
protected:
    // The hooks are swapped before the app is built, so it never sees the previous clock or wait.
    // A constructor cannot use the ASSERT macros, which return from the function, hence EXPECT for
    // the screen.
    ChoresThreadTest() {
        previous_clock_ = fxsetclock(nullptr);
        previous_wait_ = fxseteventwait(nullptr);
        app = std::make_unique<FXQuorvelApp>(FXWString(u"test"), FXWString(u"vendor"));
        GrSetPlatform(GrMemoryFramebuffer::Preset(320, 200, 32), std::make_unique<GrTestConsole>());
        EXPECT_TRUE(app->openScreen());
    }
    // The app goes first, while the real clock and wait are still set; left to the member
    // destructors it would outlive the restoring of both hooks.
    ~ChoresThreadTest() override {
        app.reset();
        fxsetclock(previous_clock_);
        fxseteventwait(previous_wait_);
    }

    // Ends the loop's wait: a chore, as the loop's poll may take a bare
    // wake-up just before it waits.
    void Nudge() { app->addChoreLocked(app.get(), FXQuorvelApp::ID_WORKER_DONE, nullptr, 0, false); }

    // Steps the loop (waiting when idle) until the test is true.
    template <class Done>
    void RunUntil(Done done) {
        while (!done()) app->stepEvent();
    }

    // Declared before the app, so it is built before the constructor's body runs and is destroyed
    // after the app has gone.
    appframetest::Watchdog watchdog_;
    std::unique_ptr<FXQuorvelApp> app;

private:
    FXClock previous_clock_;
    FXEventWait previous_wait_;
};

TEST_F(ChoresThreadTest, LockedCallsFromEveryWorkerCountExactly) {
    // A plain int on purpose: if two threads were ever inside the lock together, increments could
    // get lost and the final sum would come out short.
    int gui_counter = 0;  // guarded by the GUI lock
    int gui_steps = 0;
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&] {
            EXPECT_FALSE(app->isGuiThread());
            for (int i = 0; i < kRounds; ++i)
                app->callGuiLocked([](void* data) -> int32_t { return ++*static_cast<int*>(data); }, &gui_counter);
            // Raised before the nudge. The other way round, the loop could wake, still read one
            // worker too few and wait again with no further wake-up to come.
            finished.fetch_add(1);
            Nudge();
        });
    }
    // The test function runs on the GUI thread between steps and adds to the same counter as the
    // workers. It also runs once before the first step and once when it finally returns true, and
    // gui_steps counts both.
    RunUntil([&] {
        ++gui_counter;
        ++gui_steps;
        return finished.load() == kWorkers;
    });
    for (std::thread& worker : workers) worker.join();
    // 8 workers with 10000 rounds give 80000; with 25 evaluations of the loop's test, for
    // instance, the counter must read 80025.
    EXPECT_EQ(gui_counter, kWorkers * kRounds + gui_steps);
}

struct OrderParam : FXQuorvelApp::choreParam {
    OrderParam(std::atomic<int>* deleted, int value) : deleted(deleted), value(value) {}
    // Deletion is counted here whichever way the parameter ends: after delivery, or when a later
    // chore with the same key replaces it.
    ~OrderParam() override { deleted->fetch_add(1); }
    std::atomic<int>* deleted;
    int value;
};

// Checks each producer's order, and that with replace the values of one
// key only ever grow.
class OrderTarget : public FXObject {
public:
    // Values start at 1 and a new map entry at 0, so a producer's first delivery passes. Later
    // ones must be strictly greater: 5 after 5 counts as out of order just as 4 after 5 does. Gaps
    // are accepted, as replaced values never arrive.
    long onDefault(FXObject*, FXSelector selector, void* data) override {
        if (fxseltype(selector) != SEL_CHORE) return 0;
        const int value = static_cast<OrderParam*>(data)->value;
        int& last = last_[fxselid(selector)];
        if (value <= last) ++out_of_order;
        last = value;
        ++delivered;
        return 1;
    }
    // An id that was never delivered reads as 0, which the operator also inserts into the map.
    int last(uint32_t id) { return last_[id]; }
    int out_of_order = 0;
    int delivered = 0;

private:
    std::map<uint32_t, int> last_ = {};
};

TEST_F(ChoresThreadTest, ProducersKeepTheirOrderAndReplaceLeavesOnePerKey) {
    std::atomic<int> made{0};
    std::atomic<int> deleted{0};
    OrderTarget ordered;   // one selector per producer, no replace
    OrderTarget replaced;  // one selector per producer, with replace
    std::atomic<int> finished{0};
    std::vector<std::thread> producers;
    for (int w = 0; w < kWorkers; ++w) {
        producers.emplace_back([&, w] {
            // Ids run from 1 to kWorkers, which is why the checking loops below start at 1.
            const uint32_t selector = static_cast<uint32_t>(w + 1);
            for (int i = 1; i <= kRounds; ++i) {
                // Each chore gets a parameter of its own, since the queue takes over its deletion;
                // one object shared by both targets would be deleted twice.
                app->addChoreLocked(&ordered, selector, new OrderParam(&deleted, i), 0, false);
                app->addChoreLocked(&replaced, selector, new OrderParam(&deleted, i), 0, true);
                made.fetch_add(2);
            }
            finished.fetch_add(1);
            Nudge();
        });
    }
    // This proves only that the producers are done queueing; many of their chores may still be
    // undelivered.
    RunUntil([&] { return finished.load() == kWorkers; });
    for (std::thread& producer : producers) producer.join();
    // Zero is fine as well: the last chore of a key may already have been delivered.
    for (int w = 1; w <= kWorkers; ++w) EXPECT_LE(app->queuedChores(&replaced, static_cast<uint32_t>(w)), 1u);
    // The empty queue matters for the deletion count below, as a chore still waiting holds a
    // parameter not yet deleted.
    RunUntil([&] { return ordered.delivered == kWorkers * kRounds && app->queuedChores() == 0; });
    EXPECT_EQ(ordered.out_of_order, 0);
    EXPECT_EQ(ordered.delivered, kWorkers * kRounds);
    EXPECT_EQ(replaced.out_of_order, 0);
    for (int w = 1; w <= kWorkers; ++w) {
        EXPECT_EQ(ordered.last(static_cast<uint32_t>(w)), kRounds);
        EXPECT_EQ(replaced.last(static_cast<uint32_t>(w)), kRounds);  // the last is never replaced
    }
    // Both sides reach 160000: two parameters in each of 80000 rounds, the replaced ones included.
    EXPECT_EQ(deleted.load(), made.load());
}

bool AllBlocked(const sigset_t& mask) {
    // SIGKILL and SIGSTOP are absent because no thread can block them.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGCHLD, SIGALRM, SIGPIPE, SIGWINCH})
        if (!sigismember(&mask, signal)) return false;
    return true;
}

TEST_F(ChoresThreadTest, RunInThreadBlocksEverySignalInTheWorkerOnly) {
    sigset_t before;
    sigset_t after;
    // With a null new set the call changes nothing and only reports the current mask.
    pthread_sigmask(SIG_SETMASK, nullptr, &before);
    sigset_t worker_mask;
    // Starts empty, so a worker that never wrote its mask would fail the check instead of passing
    // on leftover memory.
    sigemptyset(&worker_mask);
    const std::optional<int32_t> result = app->runInThread(
        [](void* data) -> int {
            pthread_sigmask(SIG_SETMASK, nullptr, static_cast<sigset_t*>(data));
            return FXQuorvelApp::runningWorkers() == 1 ? 7 : -1;  // counted while it runs
        },
        &worker_mask);
    pthread_sigmask(SIG_SETMASK, nullptr, &after);
    // An empty optional fails here too, and so does the -1 of a wrong worker count.
    ASSERT_EQ(result, std::optional<int32_t>(7));
    EXPECT_EQ(FXQuorvelApp::runningWorkers(), 0);  // joined
    EXPECT_TRUE(AllBlocked(worker_mask));
    for (int signal = 1; signal < NSIG; ++signal)
        EXPECT_EQ(sigismember(&before, signal), sigismember(&after, signal)) << signal;
}

// A worker's GUI-context call runs a modal loop; a chore delivered inside
// it starts a worker of its own, which then runs in the caller.
TEST_F(ChoresThreadTest, RunInThreadFromAChoreInsideAWorkersModalLoopFinishes) {
    // Shared by the worker's GUI call, the chore and the test. It lives on the test's stack, which
    // holds because the worker is joined before the function ends.
    struct Context {
        FXQuorvelApp* app;
        ChoreRecorder target;
        std::optional<int32_t> inner;
        bool inner_on_worker = false;
    } context{app.get(), ChoreRecorder(1), std::nullopt};
    // Set after construction because the lambda refers to the context itself. The 3 passed to
    // stopInnerModal comes back from runModalLoop, then from callGuiLocked, and ends up in
    // modal_code.
    context.target.on_chore = [&context] {
        context.inner = context.app->runInThread([](void*) -> int { return 21; }, nullptr);
        context.inner_on_worker = !context.app->isGuiThread();
        context.app->stopInnerModal(3);
    };
    std::atomic<bool> done{false};
    int32_t modal_code = 0;
    std::thread worker([&] {
        modal_code = app->callGuiLocked(
            [](void* data) -> int32_t {
                auto* c = static_cast<Context*>(data);
                // Queued before the modal loop starts: this chore is what ends the loop, and
                // nothing could queue it from here once the loop runs.
                c->app->addChoreLocked(&c->target, 1, nullptr, 0, false);
                return c->app->runModalLoop();
            },
            &context);
        done = true;
        Nudge();
    });
    RunUntil([&] { return done.load(); });
    worker.join();
    EXPECT_EQ(modal_code, 3);
    EXPECT_EQ(context.inner, std::optional<int32_t>(21));
    EXPECT_TRUE(context.inner_on_worker);
    // From a worker, runPendingEvents only wakes the loop.
    bool pending = true;
    // The GUI thread sits in join meanwhile, so the call must return without its help. The flag
    // starts true, so a false can only come from the call.
    std::thread([&] { pending = app->runPendingEvents(nullptr); }).join();
    EXPECT_FALSE(pending);
}

// At namespace scope because the manager's destructor cannot reach a test's locals.
std::atomic<int> managers_destroyed{0};

class CountedManager : public FXQThreadManager {
public:
    using FXQThreadManager::FXQThreadManager;

protected:
    // Protected, so the test cannot delete a manager itself and can only wait for the count to
    // rise.
    ~CountedManager() override { managers_destroyed.fetch_add(1); }
};

struct PostParam : FXQuorvelApp::choreParam {
    explicit PostParam(std::atomic<int>* deleted) : deleted(deleted) {}
    ~PostParam() override { deleted->fetch_add(1); }
    std::atomic<int>* deleted;
};

struct PosterContext {
    CountedManager* manager;
    std::atomic<int>* made;
    std::atomic<int>* deleted;
};

// Owns the context from the first line on, so it is freed however the loop ends: after 50 rounds
// or as soon as the manager is disabled.
int post_until_stopped(void* data) {
    std::unique_ptr<PosterContext> context(static_cast<PosterContext*>(data));
    for (int i = 0; i < 50 && context->manager->isEnabled(); ++i) {
        context->made->fetch_add(1);
        auto* param = new PostParam(context->deleted);
        // A refused chore leaves the parameter with the caller, so it is deleted here; an accepted
        // one must not be touched again.
        if (!context->manager->postChore(1, param, 0, i % 2 == 0)) delete param;
        std::this_thread::yield();
    }
    return 0;
}

TEST_F(ChoresThreadTest, TasksStartStopAndLoseTheirOwnerWhileTheWorkerPosts) {
    constexpr int kCycles = 1000;
    // Reset because the counter outlives the test, which may be repeated in the same process.
    managers_destroyed = 0;
    std::atomic<int> made{0};
    std::atomic<int> deleted{0};
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        auto* owner = new FXWindow(app->FXApp::getRootWindow());
        {
            FXQThreadControl control;
            auto* manager = new CountedManager(owner);
            control.setTask(manager);
            ASSERT_TRUE(manager->start(&post_until_stopped, new PosterContext{manager, &made, &deleted}));
            // The null context proves that the function does not run a second time, as it would
            // dereference it at once.
            EXPECT_TRUE(manager->start(&post_until_stopped, nullptr));  // once in its life
            // Every third cycle delivers a chore while the worker may still be posting; in the
            // other cycles the parameters are left to later deliveries or to the clearing at the
            // end.
            if (cycle % 3 == 0) app->runExtraChore();
        }  // the control ends its interest
        delete owner;
    }
    while (managers_destroyed.load() < kCycles) std::this_thread::yield();
    // Chores still queued hold live parameters, so they are cleared before the two counts are
    // compared.
    app->clearChores();
    EXPECT_EQ(deleted.load(), made.load());
}

// A chore its target refuses keeps neither runPendingEvents nor the idle
// loop busy.
TEST_F(ChoresThreadTest, RefusedChoreLeavesTheLoopIdle) {
    ChoreRecorder refuser(0);
    app->addChoreLocked(&refuser, 1, nullptr, 0, false);
    app->runPendingEvents(nullptr);
    // At least once, not exactly once: a refused chore stays queued and may be offered again
    // within the call.
    EXPECT_GE(refuser.got.size(), 1u);

    class Stopper : public FXObject {
    public:
        explicit Stopper(FXApp* app) : app_(app) {}
        long onDefault(FXObject*, FXSelector selector, void*) override {
            if (fxseltype(selector) == SEL_TIMEOUT) app_->exit(0);
            return 1;
        }

    private:
        FXApp* app_;
    } stopper(app.get());
    // The timeout is what ends run(), since the refused chore never does.
    app->addTimeout(400, &stopper, 1);
    rusage before{};
    rusage after{};
    // Counts only this thread's processor time, so other threads in the process cannot spoil the
    // figure.
    getrusage(RUSAGE_THREAD, &before);
    app->run();
    getrusage(RUSAGE_THREAD, &after);
    // User and system time together: 0.12 s and 0.03 s give 150000.
    auto micros = [](const rusage& r) {
        return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1'000'000LL + r.ru_utime.tv_usec + r.ru_stime.tv_usec;
    };
    // A spinning loop would use the whole 400 ms.
    EXPECT_LT(micros(after) - micros(before), 200'000);
    EXPECT_GE(refuser.got.size(), 2u);  // and the chore was offered again
    // Refusing does not remove the chore; it is still the one entry in the queue.
    EXPECT_EQ(app->queuedChores(), 1u);
}

}  // namespace chores_thread_test
