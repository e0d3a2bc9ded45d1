#pragma once
// A list of pending calls that one worker thread runs in order.
#include <atomic>
#include <deque>
#include <memory>

#include "runtime/mutex.h"
#include "runtime/sync.h"
#include "runtime/thread.h"

namespace Processor {

class CallQueue {
public:
    CallQueue();
    // Stops the queue, waits until the worker's loop has ended and drops the
    // calls that were never run.
    ~CallQueue();
    CallQueue(const CallQueue&) = delete;
    CallQueue& operator=(const CallQueue&) = delete;

    // Queues function(argument) without waiting; ignored once stopping.
    bool Post(ThreadFunction function, void* argument);
    // Queues function(argument) and waits for its result. Once stopping the
    // call is not queued and -1 is returned, as no worker may be left to run it.
    int Call(ThreadFunction function, void* argument);

    // Runs the first pending call; false when there was none.
    bool RunOne();
    void RunPending();
    // The worker's body: runs calls as they come until stopped and drained.
    void RunLoop();
    // Waits once for a posted call when none is pending; false once stopping.
    bool WaitForWork();

    void Stop();
    int WaitIdle();

    bool Running() const { return running_; }
    bool Stopping() const { return stopping_; }

private:
    struct Record {
        ThreadFunction function;
        void* argument;
        int* result;        // null for a posted call
        Event* completion;  // null for a posted call
    };

    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    std::unique_ptr<Semaphore> posted_;
    std::unique_ptr<Event> idle_;
    OwnedMutex mutex_;
    std::deque<Record> calls_;
};

}  // namespace Processor
