// The offscreen buffer of buffered windows. It is an image of the
// window's size; until the toolkit has its images, buffered windows paint
// straight onto the screen.
#include "toolkit/dc_window.h"
#include "toolkit/window.h"

void FXWindow::paintBuffered(const FXRect& rect, FXDCWindow* context) {
    if (context) {
        context->setClipRectangle(rect);
        paintThroughHook(*context, rect);
        return;
    }
    FXDCWindow dc(this);
    dc.setClipRectangle(rect);
    paintThroughHook(dc, rect);
}

void FXWindow::dropBuffer() {
    offscreen_dc_ = nullptr;
    offscreen_ = nullptr;
    valid_ = FXClipRegion();
}
