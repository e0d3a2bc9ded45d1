#pragma once
// Threads over POSIX threads, and the reference-counted owner of one worker.
#include <pthread.h>

#include <memory>

#include "runtime/ref_object.h"

namespace Processor {

using ThreadFunction = int (*)(void* argument);
using ThreadId = pthread_t;

// What a thread hands to every thread it starts (an action's guard, so that
// its workers act under it and under no other's): captured by Start on the
// starting thread, current on the new one for its whole life.
class ThreadHandOver {
public:
    virtual ~ThreadHandOver() = default;
};
// The calling thread's, or none.
std::shared_ptr<ThreadHandOver> CurrentHandOver();
// Makes `handOver` the calling thread's; returns the one it replaces.
std::shared_ptr<ThreadHandOver> SetHandOver(std::shared_ptr<ThreadHandOver> handOver);

class Thread {
public:
    // A thread object with no thread yet.
    static std::unique_ptr<Thread> Create();
    static ThreadId CurrentId();
    static bool SameThread(ThreadId a, ThreadId b);

    virtual ~Thread() = default;

    // Runs function(argument) on a new thread that starts with every signal
    // blocked. Returns 0 when the thread runs, else an error number (the
    // object then stays without a thread and the function is never called).
    virtual int Start(ThreadFunction function, void* argument) = 0;
    // Waits for a started thread to end; its result is discarded.
    virtual void Join() = 0;
    // Lets a started thread free its resources when it ends; with wait true
    // (and when not called from that thread) waits for it to end first.
    virtual void Detach(bool wait) = 0;
    // The thread's id, or a null id while none was started.
    virtual ThreadId Id() const = 0;
    virtual bool Started() const = 0;
};

// A reference-counted owner of one worker thread. Deleting it deletes the
// thread object, which waits for the worker unless called from that worker.
class ThreadSafe : public RefObject {
public:
    ThreadSafe() = default;

    // Starts function(argument) on a new thread owned by this object. A
    // reference is taken for the worker and released when the function has
    // returned, so the owner lives at least that long. When the thread cannot
    // be made, the reference is given back and the error number returned.
    int StartWorker(ThreadFunction function, void* argument);

    Thread* GetThread() const { return thread_.get(); }
    void SetThread(std::unique_ptr<Thread> thread) { thread_ = std::move(thread); }

protected:
    void Destroy() override { delete this; }
    ~ThreadSafe() override;

private:
    std::unique_ptr<Thread> thread_;
};

// What the thread entry run_and_release receives: it calls
// function(argument), then releases owner, frees the record and returns the
// function's result.
struct RunAndReleaseRecord {
    ThreadSafe* owner;
    ThreadFunction function;
    void* argument;
};
int run_and_release(void* record);

}  // namespace Processor
