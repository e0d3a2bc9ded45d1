#pragma once
// State shared by the screen drawing sections and the cursors.
#include <atomic>
#include <cstdint>

#include "graphics/region.h"

class GrCursor;

struct GrCursorState {
    // Changed by the GUI thread, read by the mouse reader under the screen
    // lock. Starts at 1: nothing is shown until the mouse reader starts.
    std::atomic<int> depth{1};
    std::atomic<bool> visible{false};
    GrCursor* current = nullptr;  // changed under the screen lock
    // The pointer position as the mouse last reported it, stored before the
    // reader waits for the screen lock so that the end of a drawing section
    // catches up with it (the mouse's own lock must not be taken there).
    std::atomic<uint64_t> pointer{0};
    GrRegion scratch;  // overlap tests of drawing sections
};

extern GrCursorState GrCursors;

inline void GrSetPointer(int32_t x, int32_t y) {
    GrCursors.pointer = static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32 | static_cast<uint32_t>(y);
}
inline void GrGetPointer(int32_t* x, int32_t* y) {
    uint64_t p = GrCursors.pointer;
    *x = static_cast<int32_t>(static_cast<uint32_t>(p >> 32));
    *y = static_cast<int32_t>(static_cast<uint32_t>(p));
}
