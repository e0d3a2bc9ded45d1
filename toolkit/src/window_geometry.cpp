// Window geometry: moving and resizing, coordinates, invalidation.
#include <algorithm>

#include "graphics/mouse.h"
#include "graphics/window.h"
#include "toolkit/window.h"

namespace {

// The rectangle cut to the window; false when nothing is left.
bool clip_to(int32_t width, int32_t height, int32_t& x, int32_t& y, int32_t& w, int32_t& h) {
    // Holds a window's place and size, and converts between window and screen coordinates. x_ and
    // y_ count from the parent, so methods that move the surface add parentOrigin first. move,
    // resize and position change fields and surface together and then run the layout if needed,
    // while setX and setY change the field and call recalc. A windowless window passes
    // coordinates, invalidation and updates up through its parents until one with a surface
    // handles them. There the rectangle is cut to the window; its far edges are taken here before
    // x and y are raised.
    const int32_t x2 = std::min(x + w, width), y2 = std::min(y + h, height);
    x = std::max(x, 0);
    y = std::max(y, 0);
    // From x -5 and width 20 the far edge is 15, so x becomes 0 and the width 15. Taking the edge
    // after raising x would give 20.
    w = x2 - x;
    h = y2 - y;
    return w > 0 && h > 0;
}

}  // namespace

void FXWindow::move(int32_t x, int32_t y) {
    // A dirty window goes on even at the same place, because its pending layout is run at the end.
    if (!isDirty() && x == x_ && y == y_) return;
    if (surface()) {
        int32_t ox, oy;
        parentOrigin(ox, oy);
        GrMoveWindow(surface(), x + ox, y + oy);
    }
    x_ = x;
    y_ = y;
    if (width_ > 1 && height_ > 0 && isDirty()) layout();
}

void FXWindow::resize(int32_t width, int32_t height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (!isDirty() && width == width_ && height == height_) return;
    // Stored before the shape is asked for, since getShapeRegion builds it from width_ and
    // height_.
    width_ = width;
    height_ = height;
    if (created() && surface()) {
        FXClipRegion shape;
        getShapeRegion(shape);
        GrReshapeWindow(surface(), *shape.region());
    }
    // An offscreen image is made in the window's size, so one from before the change no longer
    // fits.
    resetBuffer();
    if (width_ > 1 && height_ > 0) layout();
}

void FXWindow::position(int32_t x, int32_t y, int32_t width, int32_t height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Worked out before the fields change, because the buffer and the layout below still depend on
    // it.
    const bool resized = width != width_ || height != height_;
    const bool windowless = (flags_ & FLAG_WINDOWLESS) != 0;
    if (resized || x != x_ || y != y_) {
        if (resized && created() && surface()) {
            width_ = width;
            height_ = height;
            FXClipRegion shape;
            getShapeRegion(shape);
            GrReshapeWindow(surface(), *shape.region());
        }
        // The old area is invalidated before the fields change and the new one after. Moved from x
        // 10 to 40 with width 20, the parent repaints 10 to 30 as well as 40 to 60.
        if (windowless && parent_) parent_->invalidate(x_, y_, width_, height_);
        x_ = x;
        y_ = y;
        width_ = width;
        height_ = height;
        if (windowless && parent_) parent_->invalidate(x_, y_, width_, height_);
        if (created() && surface()) {
            int32_t ox, oy;
            parentOrigin(ox, oy);
            GrMoveWindow(surface(), x + ox, y + oy);
        }
        if (resized) resetBuffer();
    }
    // A move alone needs no new layout; a changed size or a pending layout does.
    if (width_ > 0 && height_ > 0 && (created() || windowless) && (isDirty() || resized)) layout();
}

void FXWindow::setX(int32_t x) {
    x_ = x;
    recalc();
}

void FXWindow::setY(int32_t y) {
    y_ = y;
    recalc();
}

void FXWindow::setWidth(int32_t width) { resize(std::max(width, 0), height_); }

void FXWindow::setHeight(int32_t height) { resize(width_, std::max(height, 0)); }

void FXWindow::setLayoutHints(uint32_t hints) {
    // Only the bits in LAYOUT_MASK are taken from hints; the other options stay as they are.
    const uint32_t options = (options_ & ~LAYOUT_MASK) | (hints & LAYOUT_MASK);
    if (options == options_) return;
    options_ = options;
    recalc();
}

bool FXWindow::contains(int32_t x, int32_t y) const {
    // The point counts from the parent, as x_ and y_ do. The far edges are outside: x_ 10 with
    // width_ 20 covers 10 to 29.
    return x_ <= x && x < x_ + width_ && y_ <= y && y < y_ + height_;
}

void FXWindow::localToRoot(FXPoint& point) const {
    if (surface()) {
        point.x = static_cast<int16_t>(point.x + surface()->x1);
        point.y = static_cast<int16_t>(point.y + surface()->y1);
    } else if (parent_) {
        // Each windowless step adds its own offset until a surface supplies its screen position: 2
        // in a window at 5 inside a surface at 100 gives 107.
        point.x = static_cast<int16_t>(point.x + x_);
        point.y = static_cast<int16_t>(point.y + y_);
        parent_->localToRoot(point);
    }
}

void FXWindow::rootToLocal(FXPoint& point) const {
    if (surface()) {
        point.x = static_cast<int16_t>(point.x - surface()->x1);
        point.y = static_cast<int16_t>(point.y - surface()->y1);
    } else if (parent_) {
        // The parent takes off its share first, then this window its own: 107 less 100 less 5
        // gives 2 again.
        parent_->rootToLocal(point);
        point.x = static_cast<int16_t>(point.x - x_);
        point.y = static_cast<int16_t>(point.y - y_);
    }
}

void FXWindow::translateToAncestor(const FXWindow* ancestor, FXPoint& point) const {
    // Null stands for the parent, so just this window's own offset is added. An ancestor that is
    // not among the parents is never met, and the offsets add up all the way to the top.
    if (!ancestor) ancestor = parent_;
    for (const FXWindow* window = this; window && window != ancestor; window = window->parent_) {
        point.x = static_cast<int16_t>(point.x + window->x_);
        point.y = static_cast<int16_t>(point.y + window->y_);
    }
}

void FXWindow::translateFromAncestor(const FXWindow* ancestor, FXPoint& point) const {
    if (!ancestor) ancestor = parent_;
    for (const FXWindow* window = this; window && window != ancestor; window = window->parent_) {
        point.x = static_cast<int16_t>(point.x - window->x_);
        point.y = static_cast<int16_t>(point.y - window->y_);
    }
}

bool FXWindow::getCursorPosition(int32_t& x, int32_t& y, uint32_t& buttons) const {
    if (surface()) {
        int32_t px = 0, py = 0, pressed = 0;
        GrPointerPosition(&px, &py, &pressed);
        x = px - surface()->x1;
        y = py - surface()->y1;
        buttons = static_cast<uint32_t>(pressed);
        return true;
    }
    // x and y arrive in the parent's coordinates and are shifted into this window's. When no
    // parent can answer, the result is false.
    if ((flags_ & FLAG_WINDOWLESS) && parent_ && parent_->getCursorPosition(x, y, buttons)) {
        x -= x_;
        y -= y_;
        return true;
    }
    return false;
}

void FXWindow::invalidate(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (surface()) {
        if (!clip_to(width_, height_, x, y, width, height)) return;
        // The layer takes two corners, not a size: x 5 with width 10 becomes 5 to 15.
        GrInvalidateRect(surface(), GrRect{x, y, x + width, y + height});
        // Takes the area out of the valid part of the buffer, so paintBuffered paints it again
        // instead of copying the old image.
        if (flags_ & FLAG_BUFFERED) valid_ -= FXClipRegion(x, y, width, height);
    } else if ((flags_ & FLAG_WINDOWLESS) && parent_) {
        parent_->invalidate(x + x_, y + y_, width, height);
    }
}

void FXWindow::invalidateWhole() { invalidate(0, 0, width_, height_); }

void FXWindow::update(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (surface()) {
        if (!clip_to(width_, height_, x, y, width, height)) return;
        const GrRegion area(GrRect{x, y, x + width, y + height});
        // Only asks for the flush of this area; unlike invalidate it leaves valid_ alone.
        GrFlushExposes(surface(), area);
    } else if ((flags_ & FLAG_WINDOWLESS) && parent_) {
        parent_->update(x + x_, y + y_, width, height);
    }
}

void FXWindow::updateWhole() { update(0, 0, width_, height_); }

void FXWindow::scroll(int32_t x, int32_t y, int32_t width, int32_t height, int32_t dx, int32_t dy) {
    // No pixels are shifted: dx and dy only decide whether anything happens, and then the whole
    // rectangle is invalidated.
    if (created() && (dx || dy)) invalidate(x, y, width, height);
}

// The plain rectangle in the window's own coordinates. It reads the fields, so a new size has to
// be stored before the call.
void FXWindow::getShapeRegion(FXClipRegion& region) { region = FXClipRegion(0, 0, width_, height_); }
