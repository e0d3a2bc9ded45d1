// Dragging a tool bar by its grip: an outline drawn in XOR on the root
// window follows the pointer and snaps to a side of the dock within 30
// pixels of it; the release docks the bar there or floats it.
#include <cstdlib>

#include "toolkit/composite.h"
#include "toolkit/dc_window.h"
#include "toolkit/event.h"
#include "widgets/toolbar.h"

namespace {

// The distance is measured from the bar's top-left corner, for the right and bottom sides too, and
// the test is strict: with the right edge at 800, a corner at x 771 snaps and one at 770 does not.
constexpr int32_t kSnapDistance = 30;
// Used as an "either bit" test: a bar that fills in one direction stretches along whichever side
// it is tried on, so a horizontal filler also spans the height when tried on the left.
constexpr uint32_t kFillEither = LAYOUT_FILL_X | LAYOUT_FILL_Y;

// Where the tool bar's origin would stand on the screen if it followed the
// pointer, keeping the grabbed point of the grip under it.
FXPoint dragged_origin(const FXObject* sender, const FXEvent* event) {
    // A sender that is not a window gives null here, and the grip's offset inside the bar then
    // counts as 0. With root_x 500, click_x 4 and a grip at x 2, the bar's origin comes out at
    // 494.
    const auto* grip = dynamic_cast<const FXWindow*>(sender);
    const int32_t gx = grip ? grip->getX() : 0;
    const int32_t gy = grip ? grip->getY() : 0;
    return FXPoint{static_cast<int16_t>(event->root_x - event->click_x - gx),
                   static_cast<int16_t>(event->root_y - event->click_y - gy)};
}

}  // namespace

// XOR with all ones inverts pixels, so drawing the same rectangle a second time restores them.
// Each draw must therefore be paired with a second one while outline_ still holds the same value.
void FXToolbar::drawOutline(FXDCWindow& dc) const {
    // Without this the outline would be cut away wherever a child window covers the root.
    dc.clipChildren(false);
    dc.setFunction(BLT_SRC_XOR_DST);
    dc.setForeground(0xFFFFFFFF);
    dc.setLineWidth(3);
    dc.drawRectangles(&outline_, 1);
}

// Seeds the drag with the bar's present side, predecessor and docked state, so a release before
// the first drag message still hands valid values to onEndDragGrip(). The non-zero return matters:
// the grip enters its dragging state only when this message is answered.
long FXToolbar::onBeginDragGrip(FXObject*, FXSelector, void*) {
    FXDCWindow dc(getRoot());
    FXPoint origin{0, 0};
    localToRoot(origin);
    outline_ = FXRect(origin.x, origin.y, width_, height_);
    insert_after_ = getPrev();
    drag_side_ = options_ & LAYOUT_SIDE_MASK;
    docking_ = isDocked();
    drawOutline(dc);
    return 1;
}

// Works out the whole result afresh on each motion. Only the outline moves; the side, the
// predecessor and the docking choice are kept in members for onEndDragGrip() to carry out.
long FXToolbar::onDraggedGrip(FXObject* sender, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!event) return 1;
    const FXPoint origin = dragged_origin(sender, event);
    // The tests compare the pointer-following position, not a snapped one:
    // a snap to a side moves a filling bar to the dock's corner, which
    // would always snap it to the top as well.
    const int32_t cx = origin.x, cy = origin.y;
    // This is the floating result, the bar's current size at the pointer. It stands unless a snap
    // below replaces it.
    FXRect rect(cx, cy, width_, height_);
    const uint32_t own_hints = options_;
    const uint32_t current_side = own_hints & LAYOUT_SIDE_MASK;

    FXWindow* dock_window = dry_dock_;
    uint32_t side = current_side;
    FXWindow* after = nullptr;
    bool docking = false;
    // With either dock absent the bar cannot float, so it is docked in its parent after its
    // present predecessor even when no side is near.
    if (!dry_dock_ || !wet_dock_) {
        docking = true;
        dock_window = getParent();
        after = getPrev();
    }

    // Replays the dock's layout: left, top, right and bottom bound the room still free, and the
    // bar is tried in that room before each child takes its share. A later match replaces an
    // earlier one. With a 30-pixel bar on top of a dock at y 0 and cy at 20, the first round snaps
    // to y 0, the second to y 30, and the bar ends up after that child.
    if (dock_window) {
        FXPoint corner{0, 0};
        dock_window->localToRoot(corner);
        int32_t left = corner.x, top = corner.y;
        int32_t right = left + dock_window->getWidth(), bottom = top + dock_window->getHeight();
        FXWindow* passed = nullptr;
        FXWindow* child = dock_window->getFirst();
        // The sizes are asked with the side set as it would be; the hints
        // are put back before anything else sees them.
        auto with_side = [&](uint32_t s) { options_ = (own_hints & ~LAYOUT_SIDE_MASK) | s; };
        while (left < right && top < bottom) {
            if (top <= cy && cy < bottom) {
                const bool near_left = std::abs(cx - left) < kSnapDistance;
                const bool near_right = std::abs(cx - right) < kSnapDistance;
                // When the free room is so narrow that both edges are near, the right side wins
                // because it is tried last.
                for (uint32_t s : {LAYOUT_SIDE_LEFT, LAYOUT_SIDE_RIGHT}) {
                    if (s == LAYOUT_SIDE_LEFT ? !near_left : !near_right) continue;
                    with_side(s);
                    int32_t h, y = cy;
                    if (own_hints & LAYOUT_FIX_HEIGHT)
                        h = height_;
                    else if (own_hints & kFillEither) {
                        h = bottom - top;
                        y = top;
                    } else
                        h = getDefaultHeight(0);
                    // On a vertical side the height is settled first and the width follows from
                    // it; the top and bottom branch goes the other way round.
                    const int32_t w = (own_hints & LAYOUT_FIX_WIDTH) ? width_ : getWidthForHeight(h);
                    rect = FXRect(s == LAYOUT_SIDE_LEFT ? left : right - w, y, w, h);
                    side = s;
                    docking = true;
                    // Null here means that no child has been passed yet, so the bar would stand
                    // before all of them.
                    after = passed;
                }
            }
            if (left <= cx && cx < right) {
                const bool near_top = std::abs(cy - top) < kSnapDistance;
                const bool near_bottom = std::abs(cy - bottom) < kSnapDistance;
                // Runs after the left and right tests, so near a corner, say 5 pixels from both
                // edges, the top or bottom side wins.
                for (uint32_t s : {LAYOUT_SIDE_TOP, LAYOUT_SIDE_BOTTOM}) {
                    if (s == LAYOUT_SIDE_TOP ? !near_top : !near_bottom) continue;
                    with_side(s);
                    int32_t w, x = cx;
                    if (own_hints & LAYOUT_FIX_WIDTH)
                        w = width_;
                    else if (own_hints & kFillEither) {
                        w = right - left;
                        x = left;
                    } else
                        w = getDefaultWidth();
                    const int32_t h = (own_hints & LAYOUT_FIX_HEIGHT) ? height_ : getDefaultHeight(w);
                    rect = FXRect(x, s == LAYOUT_SIDE_TOP ? top : bottom - h, w, h);
                    side = s;
                    docking = true;
                    after = passed;
                }
            }
            // The child asked for its hints next may be this bar itself, which must not answer
            // with a trial side.
            options_ = own_hints;
            if (!child) break;
            const uint32_t hints = child->getLayoutHints();
            // A child filling both ways takes all the remaining room, so no place behind it is
            // tried.
            if ((hints & (LAYOUT_FILL_X | LAYOUT_FILL_Y)) == (LAYOUT_FILL_X | LAYOUT_FILL_Y)) break;
            // Hidden children and the bar itself take no room, but they still count as passed.
            if (child != this && child->shown()) {
                FXPoint at{0, 0};
                child->localToRoot(at);
                const uint32_t child_side = hints & LAYOUT_SIDE_MASK;
                if (child_side == LAYOUT_SIDE_LEFT || child_side == LAYOUT_SIDE_RIGHT) {
                    // A child at a fixed position does not narrow the room for those after it.
                    if ((hints & LAYOUT_FIX_X) != LAYOUT_FIX_X) {
                        if (child_side == LAYOUT_SIDE_RIGHT)
                            right = at.x;
                        else
                            left = at.x + child->getWidth();
                    }
                } else if ((hints & LAYOUT_FIX_Y) != LAYOUT_FIX_Y) {
                    if (child_side == LAYOUT_SIDE_BOTTOM)
                        bottom = at.y;
                    else
                        top = at.y + child->getHeight();
                }
            }
            passed = child;
            child = child->getNext();
        }
        options_ = own_hints;
    }

    drag_side_ = side;
    insert_after_ = after;
    docking_ = docking;
    // The old outline has to be erased before outline_ changes, or its pixels would stay inverted.
    // An unchanged rectangle is left alone, which avoids flicker.
    if (rect != outline_) {
        FXDCWindow dc(getRoot());
        drawOutline(dc);
        outline_ = rect;
        drawOutline(dc);
    }
    return 1;
}

// Erases the outline first, and the inner block ends the drawing context before any window is
// docked or moved.
long FXToolbar::onEndDragGrip(FXObject* sender, FXSelector, void* data) {
    {
        FXDCWindow dc(getRoot());
        drawOutline(dc);
    }
    const auto* event = static_cast<const FXEvent*>(data);
    if (!docking_) {
        undock();
        // The floating dock is moved only after undock(), to the pointer-following position;
        // without an event it stays where undock() left it.
        if (wet_dock_ && event) {
            const FXPoint origin = dragged_origin(sender, event);
            wet_dock_->move(origin.x, origin.y);
        }
    } else {
        dock(drag_side_, insert_after_);
    }
    return 1;
}
