#pragma once
// A small bounded queue between a copying thread and its writer thread(s).
// A failure on a worker is stored, stops the queue, and is rethrown to the
// producer at its next Push or at Finish(true).
#include <cstdint>
#include <memory>
#include <vector>

#include "resizer/errors.h"
#include "runtime/mutex.h"
#include "runtime/sync.h"
#include "runtime/thread.h"

namespace resizer {

class JobQueue {
public:
    // A worker's job executor.
    class Thread {
    public:
        virtual ~Thread() = default;
        // Performs one job; may throw resizer::Error.
        virtual void Process(void* job) = 0;
        // A job that will not run. The base frees it as an array of bytes.
        virtual void Discard(void* job);
        // A new executor for another worker, or null (the base): one worker.
        virtual Thread* Clone() { return nullptr; }

        JobQueue* queue = nullptr;  // set by the queue
    };

    // Takes ownership of prototype; starts the workers at once.
    JobQueue(Thread* prototype, unsigned capacity);
    virtual ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Queues a job, waiting for a free place. Throws the stored failure (the
    // job is then discarded).
    void Push(void* job);
    // Lets the workers run out and joins them. Without rethrow queued jobs are
    // discarded first and nothing is thrown; with rethrow a stored failure is
    // thrown. A second call returns at once.
    void Finish(bool rethrow);

    // Number of workers still to be joined.
    unsigned WorkerCount() const { return workerCount_; }

    // Online processors, read once per process.
    static unsigned OnlineProcessors();

private:
    struct Worker {
        JobQueue* queue;
        Thread* executor;
        bool ownsExecutor;
        std::unique_ptr<Processor::Thread> thread;
    };
    static int WorkerEntry(void* worker);
    const MessageRecord* WorkerLoop(Thread* executor);
    void StoreFailure(const MessageRecord* record);
    void DiscardQueued();

    std::unique_ptr<Thread> prototype_;
    std::vector<void*> ring_;
    std::size_t head_ = 0;
    std::size_t tail_ = 0;
    Processor::Mutex mutex_;
    const MessageRecord* error_ = nullptr;
    unsigned workerCount_ = 0;
    bool direct_ = false;  // no worker could be started: jobs run in Push
    std::vector<std::unique_ptr<Worker>> workers_;
    std::unique_ptr<Processor::Semaphore> items_;
    std::unique_ptr<Processor::Semaphore> free_;
};

}  // namespace resizer
