/*
 * Checks the thread wrapper and the reference counting of objects that own a worker thread. The
 * tests pass small functions to Start or StartWorker with a pointer to local state, let the thread
 * write there, and look at it after a join, a waiting detach, an event or a polled flag. That
 * state therefore has to outlive the thread's use of it. Short sleeps inside thread functions keep
 * a thread busy long enough for a missing wait to show. NoNewThreads provokes the failure paths by
 * changing a process-wide default for a moment.
 */
#include "runtime/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <thread>

#include "runtime/sync.h"

namespace thread_test {

namespace {

using Processor::Thread;

// Writes 42 over the caller's 0, so the value tells whether the function ran. A plain int is
// enough because callers read it only after Join.
int store_argument(void* argument) {
    *static_cast<int*>(argument) = 42;
    return 5;
}

TEST(Thread, StartRunsTheFunctionAndJoinWaitsForIt) {
    auto thread = Thread::Create();
    EXPECT_FALSE(thread->Started());
    thread->Join();  // nothing started: returns at once
    int value = 0;
    ASSERT_EQ(thread->Start(store_argument, &value), 0);
    EXPECT_TRUE(thread->Started());
    thread->Join();
    EXPECT_EQ(value, 42);
    thread->Join();  // a second join does nothing
}

// A started thread carries what its starter handed over at the start, and
// the threads it starts carry it on; a later change of the starter's is not
// theirs.
TEST(Thread, AStartedThreadCarriesItsStartersHandOver) {
    // own is filled by the thread the test starts, grandchild by the thread that one starts in
    // turn. Both write to the same object, and the inner Join makes sure both fields are set
    // before the outer thread ends.
    struct seen_t {
        std::shared_ptr<Processor::ThreadHandOver> own, grandchild;
    };
    auto look = [](void* raw) {
        auto* seen = static_cast<seen_t*>(raw);
        seen->own = Processor::CurrentHandOver();
        auto child = Thread::Create();
        // Captures nothing and gets the seen_t through its argument, like the outer function.
        child->Start([](void* raw) {
            static_cast<seen_t*>(raw)->grandchild = Processor::CurrentHandOver();
            return 0;
        }, raw);
        child->Join();
        return 0;
    };
    const auto action = std::make_shared<Processor::ThreadHandOver>();
    // SetHandOver returns the value it replaces: null here, which also shows that no earlier test
    // left one behind, and action when it is cleared below.
    EXPECT_EQ(Processor::SetHandOver(action), nullptr);
    seen_t seen;
    auto thread = Thread::Create();
    ASSERT_EQ(thread->Start(look, &seen), 0);
    // Cleared after Start but before Join, while the new thread may not have looked yet. It must
    // see action all the same, since the hand-over is fixed at the start.
    EXPECT_EQ(Processor::SetHandOver(nullptr), action);
    thread->Join();
    EXPECT_EQ(seen.own, action);
    EXPECT_EQ(seen.grandchild, action);

    // Second round with nothing to hand over: the starter's value is null by now, and null is what
    // both generations must see.
    seen_t none;
    auto other = Thread::Create();
    ASSERT_EQ(other->Start(look, &none), 0);
    other->Join();
    EXPECT_EQ(none.own, nullptr);
    EXPECT_EQ(none.grandchild, nullptr);
}

// done is declared outside the block, so it is still there for the thread while the destructor at
// the block's end waits. Without that wait the check would come about 20 ms too early.
TEST(Thread, DestructorWaitsForTheThread) {
    std::atomic<bool> done{false};
    {
        auto thread = Thread::Create();
        ASSERT_EQ(thread->Start(
                      [](void* a) {
                          usleep(20000);
                          static_cast<std::atomic<bool>*>(a)->store(true);
                          return 0;
                      },
                      &done),
                  0);
    }
    EXPECT_TRUE(done);
}

TEST(Thread, DetachWithWaitLetsTheThreadFinishFirst) {
    std::atomic<bool> done{false};
    auto thread = Thread::Create();
    ASSERT_EQ(thread->Start(
                  [](void* a) {
                      usleep(20000);
                      static_cast<std::atomic<bool>*>(a)->store(true);
                      return 0;
                  },
                  &done),
              0);
    // No Join follows, so the flag can be relied on only because Detach(true) itself waits for the
    // function to finish.
    thread->Detach(true);
    EXPECT_TRUE(done);
}

struct MaskCheck {
    sigset_t seen;
};

// With a null new set pthread_sigmask changes nothing and only reports the calling thread's mask;
// the SIG_SETMASK is then ignored.
int read_mask(void* argument) {
    pthread_sigmask(SIG_SETMASK, nullptr, &static_cast<MaskCheck*>(argument)->seen);
    return 0;
}

TEST(Thread, StartedThreadHasEverySignalBlockedAndStarterKeepsItsMask) {
    // Start from a thread that blocks nothing, so the blocking is Start's doing.
    MaskCheck check{};
    sigset_t before{}, after{};
    int started = -1;
    // Signal masks belong to a thread, so emptying this one's leaves the test runner's mask alone.
    std::thread starter([&] {
        sigset_t none;
        sigemptyset(&none);
        pthread_sigmask(SIG_SETMASK, &none, nullptr);
        // Read back before and after Start, so that a mask which Start blocked for the creation
        // and did not restore would show in after.
        pthread_sigmask(SIG_SETMASK, nullptr, &before);
        auto thread = Thread::Create();
        started = thread->Start(read_mask, &check);
        pthread_sigmask(SIG_SETMASK, nullptr, &after);
        thread->Join();
    });
    starter.join();
    ASSERT_EQ(started, 0);
    // A sample of ordinary signals and one real-time signal. SIGKILL and SIGSTOP are left out
    // because the system does not let them be blocked.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGCHLD, SIGWINCH, SIGRTMIN + 1}) {
        EXPECT_EQ(sigismember(&check.seen, sig), 1) << "signal " << sig << " not blocked in the new thread";
        EXPECT_EQ(sigismember(&before, sig), 0);
        EXPECT_EQ(sigismember(&after, sig), 0) << "starter's mask changed for signal " << sig;
    }
}

// Both events are manual-reset, so a Set that comes before the other side waits is remembered; an
// auto-reset event would lose it and the wait would not end.
struct SelfDelete {
    std::unique_ptr<Thread> thread;
    std::unique_ptr<Processor::Event> started = Processor::Event::Create(true);
    std::unique_ptr<Processor::Event> done = Processor::Event::Create(true);
};

TEST(Thread, DeletingTheThreadObjectFromItsOwnThreadDoesNotSelfJoin) {
    SelfDelete state;
    state.thread = Thread::Create();
    ASSERT_EQ(state.thread->Start(
                  [](void* a) {
                      auto* s = static_cast<SelfDelete*>(a);
                      // Holds the thread back until the test has returned from Start; otherwise
                      // the Thread object could be deleted while Start is still using it.
                      s->started->Wait(Processor::kWaitForever);
                      EXPECT_TRUE(Thread::SameThread(s->thread->Id(), Thread::CurrentId()));
                      s->thread.reset();  // would hang forever on a self-join
                      s->done->Set();
                      return 0;
                  },
                  &state),
              0);
    state.started->Set();
    // Bounded to 30 seconds, so that a self-join shows up as a failed check here.
    EXPECT_TRUE(state.done->Wait(30000));
    usleep(10000);  // let the detached thread run out before the test ends
}

// Makes every later thread creation fail by asking for a stack that no
// address space can hold.
class NoNewThreads {
public:
    // The default attributes apply to the whole process, so thread creation elsewhere is affected
    // too while this object lives. Keep its scope down to the one start that should fail.
    NoNewThreads() {
        pthread_getattr_default_np(&saved_);
        pthread_attr_t huge;
        pthread_getattr_default_np(&huge);
        // 2 to the power 52 bytes is 4 PiB.
        pthread_attr_setstacksize(&huge, size_t{1} << 52);
        pthread_setattr_default_np(&huge);
        pthread_attr_destroy(&huge);
    }
    ~NoNewThreads() {
        // Put back first, destroyed after: the saved attributes must still be valid when they are
        // set.
        pthread_setattr_default_np(&saved_);
        pthread_attr_destroy(&saved_);
    }

private:
    pthread_attr_t saved_;
};

// Reports its own destruction through a flag that the test owns, since the object cannot be asked
// once it is gone.
class Owner : public Processor::ThreadSafe {
public:
    explicit Owner(std::atomic<bool>* gone) : gone_(gone) {}
    ~Owner() override { gone_->store(true); }

private:
    std::atomic<bool>* gone_;
};

TEST(ThreadSafe, WorkerKeepsItsOwnerAliveUntilItsFunctionReturns) {
    std::atomic<bool> gone{false};
    auto* owner = new Owner(&gone);
    auto go = Processor::Event::Create(true);
    ASSERT_EQ(owner->StartWorker(
                  [](void* a) {
                      static_cast<Processor::Event*>(a)->Wait(Processor::kWaitForever);
                      return 0;
                  },
                  go.get()),
              0);
    // One reference from new and one taken for the worker. The worker is still blocked on go, so
    // the count cannot drop before it is read.
    EXPECT_EQ(owner->RefCount(), 2);
    owner->Release();  // the worker's reference keeps it
    EXPECT_FALSE(gone);
    // From here on owner may be destroyed at any moment, so the test watches only the flag and
    // does not touch the pointer again.
    go->Set();
    // The worker's release destroys the owner on the worker's own thread.
    for (int i = 0; i < 3000 && !gone; ++i) usleep(1000);
    EXPECT_TRUE(gone);
    // The flag is set inside the destructor, with the worker still running; this gives it time to
    // finish.
    usleep(10000);
}

TEST(ThreadSafe, FailedStartIsReportedAndGivesItsReferenceBack) {
    std::atomic<bool> gone{false};
    auto* owner = new Owner(&gone);
    int error;
    {
        // Lives in its own block, so the normal stack size is back before the checks.
        NoNewThreads refuse;
        error = owner->StartWorker([](void*) { return 0; }, nullptr);
    }
    if (error == 0) {
        owner->Release();
        GTEST_SKIP() << "this system made a thread despite the huge stack size";
    }
    // Back to 1: the reference taken for the worker was returned when the start failed.
    EXPECT_EQ(owner->RefCount(), 1);
    EXPECT_EQ(owner->GetThread(), nullptr);
    owner->Release();  // would wait forever for a worker that never ran
    EXPECT_TRUE(gone);
}

TEST(Thread, FailedStartLeavesTheObjectWithoutThread) {
    auto thread = Thread::Create();
    int value = 0;
    int error;
    {
        NoNewThreads refuse;
        error = thread->Start(store_argument, &value);
    }
    if (error == 0) GTEST_SKIP() << "this system made a thread despite the huge stack size";
    EXPECT_FALSE(thread->Started());
    thread->Join();
    // Still 0, so the function was not run in some other way, such as on the caller's thread.
    EXPECT_EQ(value, 0);
    EXPECT_EQ(thread->Start(store_argument, &value), 0);  // may be started later
    thread->Join();
    EXPECT_EQ(value, 42);
}

}  // namespace

}  // namespace thread_test
