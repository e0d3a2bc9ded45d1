/*
 * Keeps a millisecond clock and the event wait behind two atomic function pointers that can be
 * swapped at run time; setting null brings the default back.
 */
#include "toolkit/platform.h"

#include <atomic>
#include <time.h>

namespace {

int64_t monotonic_clock() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::atomic<FXClock> g_clock{monotonic_clock};
std::atomic<FXEventWait> g_wait{GrWaitEvent};

}  // namespace

int64_t fxclock() { return g_clock.load(std::memory_order_relaxed)(); }

// Returns the clock that was in place, so a caller can restore it later.
FXClock fxsetclock(FXClock clock) { return g_clock.exchange(clock ? clock : monotonic_clock); }

bool fxwaitevent(GrEvent* event, const GrTimeout* timeout) {
    return g_wait.load(std::memory_order_relaxed)(event, timeout);
}

FXEventWait fxseteventwait(FXEventWait wait) { return g_wait.exchange(wait ? wait : GrWaitEvent); }
