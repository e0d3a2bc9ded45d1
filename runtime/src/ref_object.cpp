#include "runtime/ref_object.h"

namespace Processor {

namespace {
// Constant-initialised, so it exists before any static constructor runs and
// is never torn down under objects released late at exit.
Mutex reference_mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
}  // namespace

void lock_reference_mutex() { lock_mutex(&reference_mutex); }
void unlock_reference_mutex() { unlock_mutex(&reference_mutex); }

void RefObject::AddRef() {
    MutexLock hold(&reference_mutex);
    if (count_ > 0) ++count_;
}

void RefObject::Release() {
    int32_t before;
    {
        MutexLock hold(&reference_mutex);
        before = count_--;
    }
    if (before == 1) Destroy();
}

int32_t RefObject::RefCount() const {
    MutexLock hold(&reference_mutex);
    return count_;
}

}  // namespace Processor
