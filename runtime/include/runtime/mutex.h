#pragma once
// The program's mutex: a recursive POSIX mutex. These four functions are the
// only way the program makes and uses its own mutexes.
#include <pthread.h>

#include <memory>

namespace Processor {

using Mutex = pthread_mutex_t;

void init_mutex(Mutex* mutex);
void destroy_mutex(Mutex* mutex);
void lock_mutex(Mutex* mutex);
void unlock_mutex(Mutex* mutex);

// RAII holder for scoped locking.
class MutexLock {
public:
    explicit MutexLock(Mutex* mutex) : mutex_(mutex) { lock_mutex(mutex_); }
    ~MutexLock() { unlock_mutex(mutex_); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex* mutex_;
};

// A mutex of its own for an object: kept on the heap so its address stays
// fixed, initialised on construction and destroyed with the owner.
class OwnedMutex {
public:
    OwnedMutex() : mutex_(new Mutex) { init_mutex(mutex_.get()); }
    ~OwnedMutex() { destroy_mutex(mutex_.get()); }
    OwnedMutex(const OwnedMutex&) = delete;
    OwnedMutex& operator=(const OwnedMutex&) = delete;

    Mutex* get() const { return mutex_.get(); }
    void lock() const { lock_mutex(mutex_.get()); }
    void unlock() const { unlock_mutex(mutex_.get()); }

private:
    std::unique_ptr<Mutex> mutex_;
};

}  // namespace Processor
