// The offscreen buffer of buffered windows: an image of the window's size
// painted through the paint hook where it is not valid yet, and copied to
// the window.
#include "toolkit/dc_window.h"
#include "toolkit/image.h"
#include "toolkit/window.h"

void FXWindow::paintBuffered(const FXRect& rect, FXDCWindow* context) {
    if (!offscreen_) {
        offscreen_ = new FXImage(app_, nullptr, 0, width_, height_);
        offscreen_->create();
        offscreen_dc_ = new FXDCWindow(offscreen_);
        valid_ = FXClipRegion();
    }
    const FXClipRegion wanted(rect);
    if (!(wanted - valid_).isEmpty()) {
        offscreen_dc_->setClipRectangle(rect);
        paintThroughHook(*offscreen_dc_, rect);
        valid_ += wanted;
    }
    if (context) {
        context->drawImage(rect, offscreen_, rect.x, rect.y);
        return;
    }
    FXDCWindow dc(this);
    dc.drawImage(rect, offscreen_, rect.x, rect.y);
}

void FXWindow::dropBuffer() {
    delete offscreen_dc_;
    offscreen_dc_ = nullptr;
    delete offscreen_;
    offscreen_ = nullptr;
    valid_ = FXClipRegion();
}
