/*
 * Spreads jobs over worker threads through a bounded ring. Push takes a slot from free_, stores
 * the job under the mutex and posts items_; a worker waits on items_, takes the job, posts free_
 * and processes it outside the lock. The first failure is kept in error_, which makes workers stop
 * and later Push calls throw. Finish wakes and joins the workers, and can throw that failure to
 * its caller.
 */
#include "resizer/job_queue.h"

#include <unistd.h>

#include <algorithm>

namespace resizer {

// Jobs released here must have been allocated as arrays of std::uint8_t.
void JobQueue::Thread::Discard(void* job) { delete[] static_cast<std::uint8_t*>(job); }

unsigned JobQueue::OnlineProcessors() {
    static const unsigned count = [] {
        long n = sysconf(_SC_NPROCESSORS_ONLN);
        return n > 0 ? static_cast<unsigned>(n) : 1u;
    }();
    return count;
}

JobQueue::JobQueue(Thread* prototype, unsigned capacity)
    : prototype_(prototype),
      ring_(std::max(capacity, 1u) + 1),
      items_(Processor::Semaphore::Create(0)),
      free_(Processor::Semaphore::Create(std::max(capacity, 1u))) {
    Processor::init_mutex(&mutex_);
    prototype_->queue = this;

    // Executors: clones for every worker but the last, which uses the prototype.
    std::vector<std::pair<Thread*, bool>> executors;
    const unsigned processors = OnlineProcessors();
    if (processors > 1) {
        if (Thread* first = prototype_->Clone()) {
            executors.emplace_back(first, true);
            // The prototype counts as one worker: with 4 processors the loop stops at three
            // clones.
            while (executors.size() + 1 < processors) {
                Thread* clone = prototype_->Clone();
                if (clone == nullptr) break;
                executors.emplace_back(clone, true);
            }
        }
    }
    executors.emplace_back(prototype_.get(), false);

    for (auto& [executor, owned] : executors) {
        executor->queue = this;
        auto worker = std::make_unique<Worker>(Worker{this, executor, owned, Processor::Thread::Create()});
        if (worker->thread->Start(WorkerEntry, worker.get()) != 0) {
            // Only clones are deleted; the prototype belongs to the queue and is still needed for
            // Discard and direct jobs.
            if (owned) delete executor;
            continue;
        }
        workers_.push_back(std::move(worker));
    }
    workerCount_ = static_cast<unsigned>(workers_.size());
    // Without a worker thread the queue still works: jobs run in Push.
    direct_ = workerCount_ == 0;
}

JobQueue::~JobQueue() {
    Finish(false);
    Processor::destroy_mutex(&mutex_);
}

int JobQueue::WorkerEntry(void* arg) {
    auto* worker = static_cast<Worker*>(arg);
    // The executor is destroyed on its own thread, after the failure has been stored and before
    // Join returns.
    const MessageRecord* failure = worker->queue->WorkerLoop(worker->executor);
    if (failure != nullptr) worker->queue->StoreFailure(failure);
    if (worker->ownsExecutor) {
        delete worker->executor;
        worker->executor = nullptr;
    }
    return 0;
}

const MessageRecord* JobQueue::WorkerLoop(Thread* executor) {
    OutOfMemoryScope outOfMemory;
    try {
        for (;;) {
            items_->Wait();
            void* job = nullptr;
            {
                Processor::MutexLock lock(&mutex_);
                // An empty ring after a wake-up means Finish has posted, because each pushed job
                // has a post of its own. Queued jobs are therefore worked off before the workers
                // leave, unless a failure is stored.
                if (head_ == tail_ || error_ != nullptr) {
                    // Pass the wake-up on to the next waiting worker.
                    items_->Post();
                    return nullptr;
                }
                job = ring_[tail_];
                tail_ = (tail_ + 1) % ring_.size();
            }
            // Posted once the slot is out of the ring, so a producer can refill it while this job
            // is still being processed.
            free_->Post();
            executor->Process(job);
        }
    } catch (const Error& e) {
        return e.record();
    } catch (const std::bad_alloc&) {
        return msg::NotEnoughMemory;
    } catch (...) {
        return msg::Unhandled;
    }
}

void JobQueue::StoreFailure(const MessageRecord* record) {
    Processor::MutexLock lock(&mutex_);
    // Only the first failure is kept.
    if (error_ == nullptr) {
        error_ = record;
        // A producer blocked in Push wakes and sees the failure.
        free_->Post();
    }
}

// Blocks while the ring is full. In direct mode an exception from Process goes straight to the
// caller.
void JobQueue::Push(void* job) {
    if (direct_) {
        prototype_->Process(job);
        return;
    }
    free_->Wait();
    {
        Processor::MutexLock lock(&mutex_);
        if (error_ != nullptr) {
            const MessageRecord* record = error_;
            // The queue has taken over the job, so it is discarded here before the throw.
            prototype_->Discard(job);
            // Hands the wake-up on, so that other blocked producers see the failure too.
            free_->Post();
            throw Error(record);
        }
        ring_[head_] = job;
        head_ = (head_ + 1) % ring_.size();
    }
    items_->Post();
}

void JobQueue::DiscardQueued() {
    Processor::MutexLock lock(&mutex_);
    while (tail_ != head_) {
        prototype_->Discard(ring_[tail_]);
        tail_ = (tail_ + 1) % ring_.size();
    }
}

// With rethrow the queued jobs are completed first; without it they are dropped. A repeated call
// returns at once, so the destructor may follow an explicit Finish.
void JobQueue::Finish(bool rethrow) {
    if (workerCount_ == 0) return;
    if (!rethrow) DiscardQueued();
    // One post is enough, since each leaving worker posts again for the next.
    items_->Post();
    for (auto& worker : workers_) worker->thread->Join();
    workers_.clear();
    workerCount_ = 0;
    // After a failure, jobs can remain in the ring that no worker took.
    DiscardQueued();
    const MessageRecord* record;
    {
        Processor::MutexLock lock(&mutex_);
        record = error_;
    }
    if (rethrow && record != nullptr) throw Error(record);
}

}  // namespace resizer
