/*
 * Builds events and semaphores for the threads of one process on pthread and POSIX primitives. An
 * event keeps its state under a mutex, and its waiters sleep on a condition variable until a
 * generation change, a token or a timeout lets them go. Semaphores pass straight to the system and
 * only add retries after signals.
 */
#include "runtime/sync.h"

#include <pthread.h>
#include <semaphore.h>

#include <cerrno>
#include <cstdint>

namespace Processor {

// Gives an absolute time with microseconds carried into seconds. At 10 s and 900000 us, 1250 ms
// gives u = 1150000, so 12 s and 150000000 ns. Without the carry, tv_nsec could exceed its legal
// range.
timespec event_deadline(const timeval& now, int ms) {
    long long u = static_cast<long long>(now.tv_usec) + static_cast<long long>(ms % 1000) * 1000;
    timespec deadline{};
    deadline.tv_sec = now.tv_sec + ms / 1000 + u / 1000000;
    deadline.tv_nsec = (u % 1000000) * 1000;
    return deadline;
}

namespace {

// A condition wait may wake without cause, so a wake-up is recorded in the
// event itself: a broadcast (manual Set, Pulse) moves the generation on, an
// auto-reset Set leaves one token for one waiter.
class EventUnx final : public Event {
public:
    explicit EventUnx(bool manual) : manual_(manual) {
        pthread_mutex_init(&mutex_, nullptr);
        pthread_cond_init(&cond_, nullptr);
    }
    ~EventUnx() override {
        pthread_cond_destroy(&cond_);
        pthread_mutex_destroy(&mutex_);
    }

    void Set() override {
        Hold hold(&mutex_);
        if (signalled_) return;
        if (manual_) {
            signalled_ = true;
            ++generation_;
            pthread_cond_broadcast(&cond_);
        } else if (tokens_ < waiters_) {
            ++tokens_;
            pthread_cond_signal(&cond_);
        }
    }

    void Reset() override {
        Hold hold(&mutex_);
        // Waiters already released by a manual Set still leave, because they compare generations
        // and not this flag.
        signalled_ = false;
    }

    void Pulse() override {
        Hold hold(&mutex_);
        if (signalled_) {
            signalled_ = false;
            return;
        }
        ++generation_;
        pthread_cond_broadcast(&cond_);
    }

    // Zero only polls, a negative ms waits without limit, and the result is false only when no
    // wake-up arrived.
    bool Wait(int ms) override {
        Hold hold(&mutex_);
        if (signalled_) {
            if (!manual_) signalled_ = false;
            return true;
        }
        if (ms == 0) return false;
        timespec deadline{};
        if (ms > 0) {
            timeval now{};
            gettimeofday(&now, nullptr);
            deadline = event_deadline(now, ms);
        }
        // Taken under the lock before sleeping, so any later broadcast differs from it even if
        // Reset follows before this thread runs.
        const uint64_t start = generation_;
        ++waiters_;
        bool woken = false;
        for (;;) {
            if (generation_ != start) {
                woken = true;
                break;
            }
            if (tokens_ > 0) {
                --tokens_;
                woken = true;
                break;
            }
            // The wait gives up the mutex while asleep and holds it again on return, even after a
            // timeout. A wake-up without cause loops back to the checks, and the absolute deadline
            // keeps such loops from extending the wait.
            int error = ms > 0 ? pthread_cond_timedwait(&cond_, &mutex_, &deadline)
                               : pthread_cond_wait(&cond_, &mutex_);
            if (error != 0 && error != EINTR) {
                // Time is up, but a wake-up that came with it still counts.
                if (generation_ != start) {
                    woken = true;
                } else if (tokens_ > 0) {
                    --tokens_;
                    woken = true;
                }
                break;
            }
        }
        --waiters_;
        if (tokens_ > waiters_) tokens_ = waiters_;  // no token outlives its waiters
        return woken;
    }

private:
    // Keeps the mutex for a scope, so every early return unlocks it.
    struct Hold {
        explicit Hold(pthread_mutex_t* m) : m_(m) { pthread_mutex_lock(m_); }
        ~Hold() { pthread_mutex_unlock(m_); }
        pthread_mutex_t* m_;
    };

    pthread_mutex_t mutex_;
    pthread_cond_t cond_;
    const bool manual_;
    bool signalled_ = false;
    uint64_t generation_ = 0;
    int waiters_ = 0;
    int tokens_ = 0;
};

class SemaphoreUnx final : public Semaphore {
public:
    explicit SemaphoreUnx(unsigned count) { sem_init(&sem_, 0, count); }
    ~SemaphoreUnx() override { sem_destroy(&sem_); }

    void Post() override { sem_post(&sem_); }
    void Wait() override {
        // A signal handler can interrupt the wait without a post having arrived, so EINTR must not
        // count as success.
        while (sem_wait(&sem_) != 0 && errno == EINTR) {
        }
    }
    // Never blocks; false means the count could not be taken, normally because it was zero.
    bool TryWait() override {
        int result;
        while ((result = sem_trywait(&sem_)) != 0 && errno == EINTR) {
        }
        return result == 0;
    }

private:
    sem_t sem_;
};

}  // namespace

std::unique_ptr<Event> Event::Create(bool manual) { return std::make_unique<EventUnx>(manual); }

std::unique_ptr<Semaphore> Semaphore::Create(unsigned count) {
    return std::make_unique<SemaphoreUnx>(count);
}

}  // namespace Processor
