#pragma once
// The event loop of the screen benchmarks: waits that never block, and a
// settle step that routes what is pending and runs the chores until idle.
#include "graphics/event.h"
#include "toolkit/app.h"

namespace benchgui {

// Only polls: a benchmark never waits for input that will not come.
inline bool poll_only(GrEvent* event, const GrTimeout* timeout) {
    if (timeout && timeout->seconds == 0 && timeout->milliseconds == 0) return GrWaitEvent(event, timeout);
    return false;
}

inline void settle(FXApp& app) {
    for (int step = 0; step < 10000; ++step) {
        GrEvent raw;
        const bool fetched = app.fetchEvent(&raw, false);
        if (fetched) app.routeEvent(&raw);
        if (!fetched && !app.peekEvent() && !app.hasChores()) break;
    }
}

}  // namespace benchgui
