/*
 * Hands function calls from other threads to the thread that runs the queue, which either sleeps
 * in RunLoop or drains with RunPending. Post leaves a record and goes on, while Call sleeps until
 * RunOne has stored the result. Stop refuses new records and lets the loop finish the queued ones
 * before it ends.
 */
#include "runtime/call_queue.h"

namespace Processor {

CallQueue::CallQueue() : posted_(Semaphore::Create(0)), idle_(Event::Create(true)) { idle_->Set(); }

CallQueue::~CallQueue() {
    Stop();
    idle_->Wait(kWaitForever);
    MutexLock hold(mutex_.get());
    for (Record& record : calls_) {
        // A caller still waits for this one: let it go with a failure.
        if (record.completion) {
            *record.result = -1;
            record.completion->Set();
        }
    }
    calls_.clear();
}

bool CallQueue::Post(ThreadFunction function, void* argument) {
    MutexLock hold(mutex_.get());
    if (!stopping_) {
        calls_.push_back(Record{function, argument, nullptr, nullptr});
        posted_->Post();
    }
    return true;
}

int CallQueue::Call(ThreadFunction function, void* argument) {
    int result = -1;
    // Manual reset: a completion set before the caller begins to wait is kept.
    std::unique_ptr<Event> completion = Event::Create(true);
    {
        MutexLock hold(mutex_.get());
        if (stopping_) return -1;
        // The record points into this stack frame, so Call may not return before the completion is
        // set. Made from the thread that runs the queue, it would wait for itself.
        calls_.push_back(Record{function, argument, &result, completion.get()});
        posted_->Post();
    }
    completion->Wait(kWaitForever);
    return result;
}

bool CallQueue::RunOne() {
    Record record;
    {
        MutexLock hold(mutex_.get());
        if (calls_.empty()) return false;
        record = calls_.front();
        calls_.pop_front();
    }
    // Runs unlocked, so the function may itself post or stop. The result is stored before Set,
    // after which the caller's frame may be gone.
    int result = record.function(record.argument);
    if (record.result) *record.result = result;
    if (record.completion) record.completion->Set();
    return true;
}

void CallQueue::RunPending() {
    while (RunOne()) {
    }
}

void CallQueue::RunLoop() {
    if (stopping_) return;
    running_ = true;
    idle_->Reset();
    for (;;) {
        posted_->Wait();
        {
            MutexLock hold(mutex_.get());
            // With two calls left at Stop, both still run before the loop ends.
            if (stopping_ && calls_.empty()) break;
        }
        RunOne();
    }
    running_ = false;
    idle_->Set();
}

bool CallQueue::WaitForWork() {
    bool empty;
    {
        MutexLock hold(mutex_.get());
        empty = calls_.empty();
    }
    if (!stopping_ && empty) posted_->Wait();
    return !stopping_;
}

void CallQueue::Stop() {
    MutexLock hold(mutex_.get());
    if (stopping_) return;
    stopping_ = true;
    // One count beyond those of the records, to wake a loop asleep on an empty queue.
    posted_->Post();
}

int CallQueue::WaitIdle() {
    idle_->Wait(kWaitForever);
    return -1;
}

}  // namespace Processor
