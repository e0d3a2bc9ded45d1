#include "runtime/thread.h"

#include <csignal>
#include <utility>

namespace Processor {

namespace {

thread_local std::shared_ptr<ThreadHandOver> current_hand_over;

struct StartRecord {
    ThreadFunction function;
    void* argument;
    std::shared_ptr<ThreadHandOver> handOver;
};

void* thread_entry(void* raw) {
    std::unique_ptr<StartRecord> record(static_cast<StartRecord*>(raw));
    current_hand_over = std::move(record->handOver);
    int result = record->function(record->argument);
    record.reset();
    current_hand_over.reset();
    return reinterpret_cast<void*>(static_cast<intptr_t>(result));
}

class ThreadUnx final : public Thread {
public:
    ~ThreadUnx() override {
        if (!started_ || joined_ || detached_) return;
        if (pthread_equal(pthread_self(), handle_)) {
            // Deleted from inside its own thread: never self-join; let the
            // thread clean up after itself when it ends.
            pthread_detach(handle_);
            return;
        }
        pthread_join(handle_, nullptr);
    }

    int Start(ThreadFunction function, void* argument) override {
        if (started_) return EBUSY;  // one thread per object: never lose a handle
        auto record = std::make_unique<StartRecord>(StartRecord{function, argument, current_hand_over});
        sigset_t all, saved;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &saved);
        // Filled in before the thread can run: the thread may delete this
        // object (through its owner) before pthread_create returns here.
        started_ = true;
        int error = pthread_create(&handle_, nullptr, thread_entry, record.get());
        pthread_sigmask(SIG_SETMASK, &saved, nullptr);
        if (error != 0) {
            started_ = false;
            handle_ = pthread_t{};
            return error;
        }
        record.release();  // now owned by the new thread
        return 0;
    }

    void Join() override {
        if (!started_ || joined_ || detached_) return;
        if (pthread_join(handle_, nullptr) == 0) joined_ = true;
    }

    void Detach(bool wait) override {
        if (!started_ || joined_ || detached_) return;
        if (wait && !pthread_equal(pthread_self(), handle_)) {
            // A joined thread has already freed its resources.
            if (pthread_join(handle_, nullptr) == 0) {
                joined_ = true;
                return;
            }
        }
        if (pthread_detach(handle_) == 0) detached_ = true;
    }

    ThreadId Id() const override { return handle_; }
    bool Started() const override { return started_; }

private:
    pthread_t handle_{};
    bool started_ = false;
    bool joined_ = false;
    bool detached_ = false;
};

}  // namespace

std::shared_ptr<ThreadHandOver> CurrentHandOver() { return current_hand_over; }

std::shared_ptr<ThreadHandOver> SetHandOver(std::shared_ptr<ThreadHandOver> handOver) {
    std::swap(current_hand_over, handOver);
    return handOver;
}

std::unique_ptr<Thread> Thread::Create() { return std::make_unique<ThreadUnx>(); }

ThreadId Thread::CurrentId() { return pthread_self(); }

bool Thread::SameThread(ThreadId a, ThreadId b) { return pthread_equal(a, b) != 0; }

ThreadSafe::~ThreadSafe() = default;

int ThreadSafe::StartWorker(ThreadFunction function, void* argument) {
    AddRef();
    auto record = std::make_unique<RunAndReleaseRecord>(RunAndReleaseRecord{this, function, argument});
    auto thread = Thread::Create();
    Thread* raw = thread.get();
    thread_ = std::move(thread);
    int error = raw->Start(run_and_release, record.get());
    if (error != 0) {
        // No worker will ever run: nobody may wait for it, and its reference goes back.
        thread_.reset();
        Release();
        return error;
    }
    record.release();
    return 0;
}

int run_and_release(void* raw) {
    std::unique_ptr<RunAndReleaseRecord> record(static_cast<RunAndReleaseRecord*>(raw));
    int result = record->function(record->argument);
    record->owner->Release();
    return result;
}

}  // namespace Processor
