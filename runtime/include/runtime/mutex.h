#pragma once
// The program's mutex: a recursive POSIX mutex. These four functions are the
// only way the program makes and uses its own mutexes.
#include <pthread.h>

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

}  // namespace Processor
