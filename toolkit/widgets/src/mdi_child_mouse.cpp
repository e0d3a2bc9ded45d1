// The MDI child under the mouse: cursors by frame area, moving by the title
// bar and resizing by the edges with a rubber band, double clicks that
// maximise and restore, and the presses its target may take first.
#include <algorithm>

#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/message_types.h"
#include "widgets/mdi_child.h"
#include "widgets/mdi_client.h"

namespace {

// The default cursor of each frame area.
int32_t mdi_area_cursor(uint8_t area) {
    // The match is on exact values, so an area that still carries MDI_AREA_BAND would fall through
    // to the default.
    switch (area) {
        case MDI_AREA_TOP:
        case MDI_AREA_BOTTOM: return 8;
        case MDI_AREA_LEFT:
        case MDI_AREA_RIGHT: return 9;
        case MDI_AREA_TOP | MDI_AREA_LEFT:
        case MDI_AREA_BOTTOM | MDI_AREA_RIGHT: return 10;
        case MDI_AREA_TOP | MDI_AREA_RIGHT:
        case MDI_AREA_BOTTOM | MDI_AREA_LEFT: return 11;
        default: return 0;
    }
}

constexpr int32_t kMDIMoveCursor = 7;

}  // namespace

// The drag cursor is set along with the default one because onMotion() stops calling this once a
// drag has begun, and a resize then keeps the cursor of the edge it started on.
void FXMDIChild::setCursorsFor(uint8_t area) {
    FXApp* app = getApp();
    if (!app) return;
    FXCursor* cursor = app->getDefaultCursor(mdi_area_cursor(area));
    setDefaultCursor(cursor);
    setDragCursor(cursor);
}

// Starts a move or a resize. The frame's geometry stays unchanged during the drag: action_ holds
// the proposed rectangle relative to the child, and onLeftBtnRelease() applies it.
long FXMDIChild::onLeftBtnPress(FXObject*, FXSelector, void* data) {
    flags_ &= ~FLAG_TIP;
    if (!isEnabled()) return 0;
    const auto* event = static_cast<const FXEvent*>(data);
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    grab();
    // A target that takes the press stops the drag before FLAG_MDI_DRAGGING is set, so later
    // motion only picks cursors.
    if (target_ && target_->dispatchMessage(this, fxsel(SEL_LEFTBUTTONPRESS, message_), data)) return 1;
    // The second press of a double click starts no drag; its release does the work.
    if (!event || event->click_count != 1) return 1;
    invalidateWhole();
    action_.mode = hitTest(event->win_x, event->win_y);
    action_.x = action_.y = 0;
    action_.width = width_;
    action_.height = height_;
    if (action_.mode == MDI_AREA_TITLE) {
        action_.offset_x = event->win_x;
        action_.offset_y = event->win_y;
    } else {
        // Each offset is the pointer's distance from the edge it holds, so the edge does not jump
        // to the pointer. A press at 195 on a child 200 wide gives -5 for the right edge.
        if (action_.mode & MDI_AREA_LEFT) action_.offset_x = event->win_x;
        if (action_.mode & MDI_AREA_RIGHT) action_.offset_x = event->win_x - width_;
        if (action_.mode & MDI_AREA_TOP) action_.offset_y = event->win_y;
        if (action_.mode & MDI_AREA_BOTTOM) action_.offset_y = event->win_y - height_;
        if (action_.mode != MDI_AREA_NONE) {
            // The band appears at once for a resize, while a move shows none until the pointer has
            // really moved.
            drawRubberBand(0, 0, width_, height_);
            action_.mode |= MDI_AREA_BAND;
        }
    }
    flags_ |= FLAG_MDI_DRAGGING;
    return 1;
}

// Without a drag this only sets the cursor. During one it erases the old band, works out the new
// rectangle and draws the band again; that order matters because the erasing needs the old
// numbers.
long FXMDIChild::onMotion(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!event) return 0;
    if (!(flags_ & FLAG_MDI_DRAGGING)) {
        setCursorsFor(hitTest(event->win_x, event->win_y));
        return 0;
    }
    Action& a = action_;
    // The bit records that a band is on the screen. It also has to be cleared before the switch,
    // whose cases match the bare area.
    if (a.mode & MDI_AREA_BAND) {
        drawRubberBand(a.x, a.y, a.width, a.height);
        a.mode &= ~MDI_AREA_BAND;
    }
    const int32_t min_w = getMinWidth(), min_h = getMinHeight();
    const int32_t x = event->win_x, y = event->win_y;
    // Moves the left edge while the right one stays. With a width of 200 and an offset of 5,
    // moving the pointer to 25 gives a width of 5 + 0 + 200 - 25 = 180 and x = 20, so the right
    // edge is still at 200.
    auto left = [&] {
        a.width = std::max(min_w, a.offset_x + a.x + a.width - x);
        a.x = x - a.offset_x;
    };
    // With the offset of -5 from a press at 195, a pointer at 215 gives a width of 215 + 5 - 0 =
    // 220.
    auto right = [&] { a.width = std::max(min_w, x - a.offset_x - a.x); };
    auto top_corner = [&] {
        a.height = std::max(min_h, a.offset_y + a.y + a.height - y);
        a.y = y - a.offset_y;
    };
    auto bottom = [&] { a.height = std::max(min_h, y - a.offset_y - a.y); };
    switch (a.mode) {
        case MDI_AREA_TOP: {
            const int32_t height = a.offset_y + a.y + a.height - y;
            // Below the minimum both height and y keep their last values, so the bottom edge stays
            // where it is.
            if (height >= min_h) {
                a.height = height;
                a.y = y - a.offset_y;
            }
            break;
        }
        case MDI_AREA_LEFT: left(); break;
        case MDI_AREA_TOP | MDI_AREA_LEFT:
            left();
            top_corner();
            break;
        case MDI_AREA_BOTTOM: bottom(); break;
        case MDI_AREA_BOTTOM | MDI_AREA_LEFT:
            left();
            bottom();
            break;
        case MDI_AREA_RIGHT: right(); break;
        case MDI_AREA_TOP | MDI_AREA_RIGHT:
            right();
            top_corner();
            break;
        case MDI_AREA_BOTTOM | MDI_AREA_RIGHT:
            right();
            bottom();
            break;
        case MDI_AREA_TITLE:
            // A click that has not moved far enough to count as a drag leaves the rectangle alone.
            // The band bit is already clear here, so nothing is owed to the screen.
            if (!event->moved) return 1;
            a.x = x - a.offset_x;
            a.y = y - a.offset_y;
            if (FXApp* app = getApp()) setDragCursor(app->getDefaultCursor(kMDIMoveCursor));
            break;
        default: break;
    }
    drawRubberBand(a.x, a.y, a.width, a.height);
    a.mode |= MDI_AREA_BAND;
    return 1;
}

// The grab and the dragging flag are dropped before the target is asked, so motion goes back to
// picking cursors even if the target takes the release.
long FXMDIChild::onLeftBtnRelease(FXObject*, FXSelector, void* data) {
    if (!isEnabled()) return 0;
    const auto* event = static_cast<const FXEvent*>(data);
    ungrab();
    flags_ &= ~FLAG_MDI_DRAGGING;
    if (target_ && target_->dispatchMessage(this, fxsel(SEL_LEFTBUTTONRELEASE, message_), data)) return 1;
    if (!event) return 1;
    if (event->click_count == 1 && (action_.mode & ~MDI_AREA_BAND)) {
        // The new position is worked out and the band erased before position() runs, since both
        // depend on the child's old x_ and y_.
        const int32_t x = x_ + action_.x, y = y_ + action_.y;
        if (action_.mode & MDI_AREA_BAND) drawRubberBand(action_.x, action_.y, action_.width, action_.height);
        position(x, y, action_.width, action_.height);
        action_.mode = MDI_AREA_NONE;
        recalc();
    } else if (event->click_count == 2) {
        // The animation comes first because restore() and maximize() change the rectangle it
        // starts from.
        if (isMinimized() || isMaximized()) {
            animate(currentRect(), getNormalRect());
            restore(true);
        } else {
            FXWindow* client = parent_;
            animate(currentRect(), FXRect(0, 0, client ? client->getWidth() : width_,
                                          client ? client->getHeight() : height_));
            maximize(true);
        }
    }
    return 1;
}

// The target is told, but its answer is ignored: the press counts as handled either way.
long FXMDIChild::onMiddleBtnPress(FXObject*, FXSelector, void* data) {
    flags_ &= ~FLAG_TIP;
    if (!isEnabled()) return 0;
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    grab();
    if (target_) target_->dispatchMessage(this, fxsel(SEL_MIDDLEBUTTONPRESS, message_), data);
    return 1;
}

long FXMDIChild::onMiddleBtnRelease(FXObject*, FXSelector, void* data) {
    if (!isEnabled()) return 0;
    ungrab();
    if (target_) target_->dispatchMessage(this, fxsel(SEL_MIDDLEBUTTONRELEASE, message_), data);
    return 1;
}

// Sends the child to the back unless the target takes the press or the child is a top host. It
// sends itself no focus message, unlike the other two buttons.
long FXMDIChild::onRightBtnPress(FXObject*, FXSelector, void* data) {
    flags_ &= ~FLAG_TIP;
    if (!isEnabled()) return 0;
    grab();
    const bool taken = target_ && target_->dispatchMessage(this, fxsel(SEL_RIGHTBUTTONPRESS, message_), data);
    if (!taken && !isTopHost()) lower();
    return 1;
}

long FXMDIChild::onRightBtnRelease(FXObject*, FXSelector, void* data) {
    if (!isEnabled()) return 0;
    ungrab();
    if (target_) target_->dispatchMessage(this, fxsel(SEL_RIGHTBUTTONRELEASE, message_), data);
    return 1;
}
