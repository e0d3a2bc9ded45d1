#pragma once
// The toolkit's two seams to the platform, each one function that tests
// replace: the clock its timers and click counting run on, and the
// graphics layer's event wait.
#include <cstdint>

#include "graphics/event.h"

// Milliseconds on a monotonic clock: a jump of the time of day neither
// stalls nor bursts the timers.
using FXClock = int64_t (*)();
int64_t fxclock();
// None puts the monotonic clock back. Answers the previous clock.
FXClock fxsetclock(FXClock clock);

// The graphics layer's wait: fills the event and answers true, or answers
// false after the time-out (none: no limit; {0, 0}: poll) or a wake-up.
using FXEventWait = bool (*)(GrEvent* event, const GrTimeout* timeout);
bool fxwaitevent(GrEvent* event, const GrTimeout* timeout);
// None puts GrWaitEvent back. Answers the previous wait.
FXEventWait fxseteventwait(FXEventWait wait);
