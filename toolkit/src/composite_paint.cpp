// Painting a composite whose children are windowless: the composite draws
// itself and then each child into its share of the rectangle, directly or
// through its offscreen image.
#include <optional>

#include "toolkit/composite.h"
#include "toolkit/dc_window.h"
#include "toolkit/image.h"

void FXComposite::paint(const FXRect& rect, FXDCWindow* context) {
    if (!(flags_ & FLAG_CHILDLOOKUP)) {
        FXWindow::paint(rect, context);
        return;
    }
    std::optional<FXDCWindow> own;
    // Opens a context on the window only when the caller passed none, and only when it is needed;
    // own keeps it alive until paint returns.
    auto target = [&]() -> FXDCWindow& {
        if (context) return *context;
        own.emplace(this);
        return *own;
    };
    if (!(flags_ & FLAG_BUFFERED)) {
        FXDCWindow& dc = target();
        dc.setClipRectangle(rect);
        paintThroughHook(dc, rect);
        paintChildren(dc, rect);
        return;
    }
    if (!offscreen_) {
        offscreen_ = new FXImage(app_, nullptr, 0, width_, height_);
        offscreen_->create();
        offscreen_dc_ = new FXDCWindow(offscreen_);
        valid_ = FXClipRegion();
    }
    // Only what was never drawn since the buffer was last reset.
    const FXClipRegion missing = FXClipRegion(rect) - valid_;
    if (!missing.isEmpty()) {
        FXRect bounds;
        missing.bounds(bounds);
        offscreen_dc_->setClipRegion(missing);
        paintThroughHook(*offscreen_dc_, bounds);
        paintChildren(*offscreen_dc_, bounds);
        offscreen_dc_->clearClipRectangle();
        // Added once the drawing is done; later paints of this area only copy it from the image.
        valid_ += missing;
    }
    target().drawImage(rect, offscreen_, rect.x, rect.y);
}

// Walks front to back. Each child's area is taken out of left, so later children cannot draw over
// it, and the loop stops when nothing remains. For a rectangle from 0 to 15 and a child at x 10,
// 20 wide, the area is 10 to 15, which the child sees as 0 to 5.
void FXComposite::paintChildren(FXDCWindow& dc, const FXRect& rect) {
    int32_t origin_x = 0, origin_y = 0;
    dc.getOrigin(origin_x, origin_y);
    FXClipRegion left(rect);
    for (FXWindow* child = first_; child && !left.isEmpty(); child = child->next_) {
        if (!(child->flags_ & FLAG_WINDOWLESS) || !child->shown()) continue;
        FXClipRegion area = FXClipRegion(child->x_, child->y_, child->width_, child->height_) * left;
        if (area.isEmpty()) continue;
        left -= area;
        area.offset(-child->x_, -child->y_);
        // Added to the origin found on entry, so that nested composites sum their offsets.
        dc.setOrigin(origin_x + child->x_, origin_y + child->y_);
        dc.setClipRegion(area);
        FXRect bounds;
        area.bounds(bounds);
        child->paint(bounds, &dc);
    }
    dc.setOrigin(origin_x, origin_y);
}
