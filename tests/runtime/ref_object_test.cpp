/*
 * Tests reference counting, the target proxy and the lockable base object, mostly by letting a
 * second thread act at a critical moment. An object starts with one reference, and the Release
 * that takes the count to zero calls Destroy. The helper classes make that call visible by
 * counting it, by setting a flag from the destructor or by releasing another object.
 */
#include "runtime/ref_object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>

namespace ref_object_test {

namespace {

// Counts Destroy calls instead of deleting, so the count can be read after.
class Counted : public Processor::RefObject {
public:
    explicit Counted(std::atomic<int>* destroyed) : destroyed_(destroyed) {}
    ~Counted() override = default;

protected:
    void Destroy() override { destroyed_->fetch_add(1); }

private:
    std::atomic<int>* destroyed_;
};

TEST(RefObject, TwoThreadsReleasingTheLastTwoReferencesDestroyOnce) {
    // A single round may miss the race between the two releases, so it is repeated with a new
    // object each time.
    for (int round = 0; round < 200; ++round) {
        std::atomic<int> destroyed{0};
        Counted object(&destroyed);
        object.AddRef();
        std::barrier start(2);
        auto release = [&] {
            start.arrive_and_wait();
            object.Release();
        };
        std::thread a(release), b(release);
        a.join();
        b.join();
        ASSERT_EQ(destroyed.load(), 1) << "round " << round;
        ASSERT_EQ(object.RefCount(), 0);
    }
}

TEST(RefObject, AddRefCannotReviveAnObjectAtZero) {
    std::atomic<int> destroyed{0};
    Counted object(&destroyed);
    EXPECT_EQ(object.RefCount(), 1);
    object.Release();
    EXPECT_EQ(destroyed.load(), 1);
    object.AddRef();
    EXPECT_EQ(object.RefCount(), 0);
    object.Release();  // below zero only counts down
    EXPECT_EQ(object.RefCount(), -1);
    EXPECT_EQ(destroyed.load(), 1);
}

class Deleting : public Processor::RefObject {
public:
    explicit Deleting(bool* gone) : gone_(gone) {}

protected:
    void Destroy() override { delete this; }
    // Protected, so outside code has to go through Release and Destroy, and the object has to live
    // on the heap.
    ~Deleting() override { *gone_ = true; }

private:
    bool* gone_;
};

TEST(RefObject, LastReleaseDeletesThroughDestroy) {
    bool gone = false;
    auto* object = new Deleting(&gone);
    object->AddRef();
    object->Release();
    EXPECT_FALSE(gone);
    object->Release();
    EXPECT_TRUE(gone);
}

// Destroy runs outside the reference mutex, so it may release other objects
// and another thread may touch counts meanwhile.
class Chain : public Processor::RefObject {
public:
    explicit Chain(Processor::RefObject* next) : next_(next) {}

protected:
    void Destroy() override {
        // If the releasing thread still held the reference mutex here, AddRef would block in the
        // other thread and the join would not return.
        std::thread other([this] { next_->AddRef(); });
        other.join();
        // Chain took over the creator's reference to the tail and the thread added one, so the
        // count goes 1, 2, 1, 0.
        next_->Release();
        next_->Release();
        delete this;
    }

private:
    Processor::RefObject* next_;
};

TEST(RefObject, DestroyRunsWithoutTheReferenceMutex) {
    bool gone = false;
    auto* tail = new Deleting(&gone);
    (new Chain(tail))->Release();
    EXPECT_TRUE(gone);
}

struct Widget {
    int value = 0;
};

class RecordingProxy : public Processor::ObjectProxy<Widget> {
public:
    using ObjectProxy::ObjectProxy;
    Widget* released = nullptr;
    // Notes the pointer and deletes nothing, since the test's target lives on the stack.
    void ReleaseTarget(Widget* target) override { released = target; }
};

TEST(ObjectProxy, WorkersReachTheTargetOnlyWhileItIsSet) {
    Widget target;
    auto* proxy = new RecordingProxy(&target);
    proxy->AddRef();
    bool reached = false;
    std::thread([&] {
        reached = proxy->WithTarget([](Widget& t) { t.value = 7; });
        proxy->Release();
    }).join();
    EXPECT_TRUE(reached);
    EXPECT_EQ(target.value, 7);

    // Clearing hands the target to ReleaseTarget. From then on WithTarget returns false without
    // running the callback, so the 9 is not stored.
    proxy->ClearTarget();
    EXPECT_EQ(proxy->released, &target);
    std::thread([&] { reached = proxy->WithTarget([](Widget& t) { t.value = 9; }); }).join();
    EXPECT_FALSE(reached);
    EXPECT_EQ(target.value, 7);
    proxy->Release();
}

TEST(ProtectedObject, OwnsARecursiveMutex) {
    Processor::ProtectedObject object;
    object.Lock();
    object.Lock();
    object.Unlock();
    bool other_got_it = true;
    // The try runs on another thread because the owner could lock a recursive mutex again. One of
    // the two locks is still held, so it has to fail.
    std::thread([&] { other_got_it = pthread_mutex_trylock(object.GetMutex()) == 0; }).join();
    EXPECT_FALSE(other_got_it);
    object.Unlock();
}

}  // namespace

}  // namespace ref_object_test
