/*
 * Thin wrappers over pthread mutexes. init_mutex makes them recursive: the owning thread may lock
 * again, and must unlock as often.
 */
#include "runtime/mutex.h"

namespace Processor {

void init_mutex(Mutex* mutex) {
    static const pthread_mutex_t recursive = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
    *mutex = recursive;
}

void destroy_mutex(Mutex* mutex) { pthread_mutex_destroy(mutex); }
void lock_mutex(Mutex* mutex) { pthread_mutex_lock(mutex); }
void unlock_mutex(Mutex* mutex) { pthread_mutex_unlock(mutex); }

}  // namespace Processor
