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
    // The pointer position as the mouse last reported it; under the screen
    // lock (the mouse's own lock must not be taken inside it).
    int32_t pointer_x = 0, pointer_y = 0;
    GrRegion scratch;  // overlap tests of drawing sections
};

extern GrCursorState GrCursors;
