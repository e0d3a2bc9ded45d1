// Screen drawing sections: the outermost one takes the screen lock; any one
// that touches the cursor takes it off the screen, and the end of the
// outermost one shows it again at the pointer's position of that moment.
#include "cursor_state.h"
#include "graphics/cursor.h"
#include "graphics/event.h"
#include "graphics/screen.h"
#include "graphics/screen_draw.h"

#include <cassert>
#include <thread>

namespace {
// The depth is the screen owner's alone: a section begun or ended on
// another thread would take or give back the lock for it.
[[maybe_unused]] bool OnScreenOwner() {
    return !GrScreen.open || GrScreen.owner == std::this_thread::get_id() || GrLockHeldHere();
}
}  // namespace

void GrBeginScreenDraw(GrContext*, const GrRegion& region) {
    assert(OnScreenOwner());
    if (GrCursors.depth.fetch_add(1) == 0) GrScreenLock();
    GrCursor* cursor = GrCursors.current;
    if (!GrCursors.visible || !cursor) return;
    GrRegionAssign(&GrCursors.scratch, &region);
    GrRegionIntersectRect(&GrCursors.scratch, cursor->rect);
    if (!GrRegionNotEmpty(&GrCursors.scratch)) return;
    GrCursors.visible = false;
    cursor->Restore(cursor->rect);
}

void GrEndScreenDraw(GrContext*) {
    assert(OnScreenOwner());
    if (GrCursors.depth.load() == 1) {
        if (GrCursor* cursor = GrCursors.current) {
            int32_t x, y;
            GrGetPointer(&x, &y);
            if (GrCursors.visible && (cursor->x != x || cursor->y != y)) {
                GrCursors.visible = false;
                cursor->Restore(cursor->rect);
            }
            if (!GrCursors.visible) {
                cursor->x = x;
                cursor->y = y;
                cursor->Show();
                GrCursors.visible = true;
            }
        }
    }
    if (GrCursors.depth.fetch_sub(1) == 1) GrScreenUnlock();
}
