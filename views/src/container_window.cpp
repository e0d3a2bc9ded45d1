// The scroll area that holds the root container of a view's elements.
#include "views/container_window.h"

#include "toolkit/dc_window.h"

FX_CLASS_RECORD(FXQContainerWindow, FXScrollArea, nullptr, 0)

FXQContainerWindow::FXQContainerWindow() { root_.owner_ = this; }

FXQContainerWindow::FXQContainerWindow(FXWindow* parent, uint32_t options) : FXScrollArea(parent, options) {
    // The container reaches its window through this back pointer. Both constructors set it, before
    // an element can be added.
    root_.owner_ = this;
    flags_ |= FLAG_SHOWN;
}

FXQContainerWindow::~FXQContainerWindow() {
    // While the window is whole: the elements repaint and recalc as they go.
    root_.clearChildren();
}

void FXQContainerWindow::create() {
    FXScrollArea::create();
    root_.create();
}

void FXQContainerWindow::destroy() {
    root_.destroy();
    FXScrollArea::destroy();
}

void FXQContainerWindow::layout() {
    FXScrollArea::layout();
    // The container always covers the window's own size from 0, 0. Scrolling is not part of its
    // geometry; pos_x_ and pos_y_ are applied in drawing, hit testing and point conversion.
    root_.setGeometry(0, 0, width_, height_);
    // Cleared last, so that a dirty mark set while the container takes its geometry does not
    // outlive this pass.
    flags_ &= ~FLAG_DIRTY;
}

int32_t FXQContainerWindow::getDefaultWidth() { return root_.getDefaultWidth(); }

int32_t FXQContainerWindow::getDefaultHeight(int32_t width) { return root_.getDefaultHeight(width); }

void FXQContainerWindow::draw(FXDC& dc, const FXRect& rect) {
    auto* window_dc = dynamic_cast<FXDCWindow*>(&dc);
    // With any other kind of device context nothing is drawn.
    if (!window_dc) return;
    int32_t saved_x = 0, saved_y = 0;
    window_dc->getOrigin(saved_x, saved_y);
    FXClipRegion saved_clip;
    window_dc->getClipRegion(saved_clip);
    // The elements draw in container coordinates. With pos_y_ at -40, a damaged rectangle at
    // window y 10 is passed on as y 50. The clip region is read again under the moved origin.
    window_dc->setOrigin(pos_x_, pos_y_);
    FXClipRegion region;
    window_dc->getClipRegion(region);
    root_.paint(*window_dc, FXRect(rect.x - pos_x_, rect.y - pos_y_, rect.w, rect.h), region);
    // The origin goes back first, because the saved clip region was read under it.
    window_dc->setOrigin(saved_x, saved_y);
    window_dc->setClipRegion(saved_clip);
}

FXQTerminal* FXQContainerWindow::elementAt(int32_t x, int32_t y) { return root_.findChildAt(x - pos_x_, y - pos_y_); }

void FXQContainerWindow::toWindowPoint(FXPoint& point) const {
    // The coordinates of a point are cut to 16 bits.
    point.x = static_cast<int16_t>(point.x + pos_x_);
    point.y = static_cast<int16_t>(point.y + pos_y_);
}

void FXQContainerWindow::fromWindowPoint(FXPoint& point) const {
    point.x = static_cast<int16_t>(point.x - pos_x_);
    point.y = static_cast<int16_t>(point.y - pos_y_);
}

void FXQContainerWindow::repaintRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    invalidate(x, y, width, height);
}

bool FXQContainerWindow::hasBackgroundImage() { return false; }

void FXQContainerWindow::paintBackground(FXDC& dc, const FXRect& rect) {
    dc.setForeground(back_color_);
    dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
}
