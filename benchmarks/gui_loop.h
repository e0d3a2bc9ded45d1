#pragma once
// The event loop of the screen benchmarks: a screen in memory, waits that
// never block, and a settle step that routes what is pending and runs the
// chores until idle.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "graphics/event.h"
#include "graphics/memory_framebuffer.h"
#include "graphics/platform.h"
#include "graphics/test_console.h"
#include "toolkit/app.h"
#include "toolkit/platform.h"

namespace benchgui {

// Only polls: a benchmark never waits for input that will not come.
inline bool poll_only(GrEvent* event, const GrTimeout* timeout) {
    if (timeout && timeout->seconds == 0 && timeout->milliseconds == 0) return GrWaitEvent(event, timeout);
    return false;
}

// A 32-bit screen in memory of the size, and waits that only poll; false,
// said on the error stream, when the screen cannot be set up.
inline bool open_memory_screen(const char* benchmark, int32_t width, int32_t height) {
    if (!GrSetPlatform(GrMemoryFramebuffer::Preset(width, height, 32), std::make_unique<GrTestConsole>())) {
        std::fprintf(stderr, "%s: the screen cannot be set up\n", benchmark);
        return false;
    }
    fxseteventwait(&poll_only);
    return true;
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
