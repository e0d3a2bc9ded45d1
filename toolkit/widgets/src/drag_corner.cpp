/*
 * Draws the grip in a window's lower right corner and resizes the enclosing top window when it is
 * dragged. A press records the window's size and the pointer's distance from its far edges, motion
 * moves an outline drawn on the root window, and the release wipes the outline and does the one
 * real resize. oldw_ and oldh_ hold the size of the outline now on the screen, so that drawing it
 * again erases it. Motion and release act only while the pressed flag is set.
 */
#include "widgets/drag_corner.h"

#include <algorithm>
#include <iterator>

#include "toolkit/app.h"
#include "toolkit/dc.h"
#include "toolkit/dc_window.h"
#include "toolkit/event.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"
#include "toolkit/theme.h"
#include "widgets/top_window.h"

namespace {

const FXMapEntry kDragCornerMap[] = {
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &FXDragCorner::onLeftButtonPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &FXDragCorner::onLeftButtonRelease),
    fxMapRow(SEL_MOTION, 0, &FXDragCorner::onMotion),
};

// Lives in flags_ beside the window's own flags, so it must not share a bit with them.
constexpr uint32_t kPressed = 0x2000;  // a resize is under way
// The farthest grip line starts 17 pixels from the right edge, so at this size it just reaches the
// left one.
constexpr int32_t kSize = 17;
// Right- and bottom-aligned in its parent.
constexpr uint32_t kCornerHints = 0x14;
// The diagonal double arrow of the application's cursors.
constexpr int32_t kResizeCursor = 10;

// A context on the screen that draws the outline over every window.
void outline_context(FXDCWindow& dc) {
    // Without this the outline would be cut off wherever child windows cover the root. Drawing by
    // exclusive or with all bits set inverts a pixel, and a second pass restores it: 0x336699
    // becomes 0xCC9966 and then 0x336699 again.
    dc.clipChildren(false);
    dc.setFunction(BLT_SRC_XOR_DST);
    dc.setForeground(0xFFFFFFFF);
    dc.setBackground(0xFF000000);
}

// The window's origin on the screen, and the event's pointer in the
// window's coordinates.
void points(const FXWindow* window, const FXEvent* event, FXPoint& origin, FXPoint& pointer) {
    origin = FXPoint{0, 0};
    window->localToRoot(origin);
    pointer = FXPoint{event->root_x, event->root_y};
    window->rootToLocal(pointer);
}

}  // namespace

FX_CLASS_RECORD(FXDragCorner, FXWindow, kDragCornerMap, std::size(kDragCornerMap))

FXDragCorner::FXDragCorner() { flags_ |= FLAG_SHOWN | FLAG_ENABLED; }

FXDragCorner::FXDragCorner(FXWindow* parent) : FXWindow(parent, kCornerHints, 0, 0, 0, 0) {
    flags_ |= FLAG_SHOWN | FLAG_ENABLED;
    FXCursor* cursor = getApp()->getDefaultCursor(kResizeCursor);
    setDefaultCursor(cursor);
    setDragCursor(cursor);
    back_color_ = getApp()->getBaseColor();
    hilite_color_ = getApp()->getHiliteColor();
    shadow_color_ = getApp()->getShadowColor();
}

void FXDragCorner::save(FXStream& store) const {
    // The base part goes first, then the two colours; load must read in the same order.
    FXWindow::save(store);
    store.save(hilite_color_).save(shadow_color_);
}

void FXDragCorner::load(FXStream& store) {
    FXWindow::load(store);
    store.load(hilite_color_).load(shadow_color_);
}

int32_t FXDragCorner::getDefaultWidth() { return kSize; }

int32_t FXDragCorner::getDefaultHeight(int32_t) { return kSize; }

void FXDragCorner::layout() {
    // Repeated at each layout, so that siblings do not end up covering the grip.
    show();
    raise();
    FXWindow::layout();
}

void FXDragCorner::setHiliteColor(FXColor colour) {
    hilite_color_ = colour;
    invalidateWhole();
}

void FXDragCorner::setShadowColor(FXColor colour) {
    shadow_color_ = colour;
    invalidateWhole();
}

void FXDragCorner::drawFace(FXDC& dc, const FXRect& rect) {
    FXTheme* theme = getApp()->getTheme();
    // A theme that reports the corner as drawn replaces the built-in grip altogether.
    if (theme && theme->drawDragCorner(dc, this)) return;
    draw(dc, rect);
}

void FXDragCorner::draw(FXDC& dc, const FXRect& rect) {
    const int32_t w = width_;
    const int32_t h = height_;
    dc.setForeground(back_color_);
    dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
    dc.setForeground(shadow_color_);
    // Shadow lines at 2, 8 and 14 pair with highlight lines at 5, 11 and 17, giving three ridges 6
    // pixels apart. In a 17 by 17 corner the first runs from (15, 16) to (17, 14).
    for (int32_t d : {2, 8, 14}) dc.drawLine(w - d, h - 1, w, h - d - 1);
    dc.setForeground(hilite_color_);
    for (int32_t d : {5, 11, 17}) dc.drawLine(w - d, h - 1, w, h - d - 1);
}

// Dialogs and other top windows derived from the top window resize too.
FXWindow* FXDragCorner::resizedWindow(int32_t& min_width, int32_t& min_height) {
    // The minimum sizes are filled in only when a window is returned. A maximized window gives
    // null, so a press on its corner starts no drag.
    auto* top = dynamic_cast<FXTopWindow*>(getShell());
    if (!top || top->isMaximized()) return nullptr;
    min_width = top->getMinWidth();
    min_height = top->getMinHeight();
    return top;
}

long FXDragCorner::onLeftButtonPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    int32_t min_width = 0, min_height = 0;
    FXWindow* window = resizedWindow(min_width, min_height);
    if (!window) return 1;
    FXDCWindow dc(getApp()->getRootWindow());
    // Keeps motion and the release coming here once the pointer has left the small corner.
    grab();
    oldw_ = window->getWidth();
    oldh_ = window->getHeight();
    outline_context(dc);
    FXPoint origin, pointer;
    points(window, event, origin, pointer);
    // The offsets keep the edges at the same distance from the pointer throughout the drag. With
    // width 400 and the pointer at 392, xoff_ is 8; a minimum width of 100 makes xmin_ 92, so a
    // pointer dragged to 50 counts as 92 and the width comes to 92 + 8 = 100.
    xoff_ = oldw_ - pointer.x;
    yoff_ = oldh_ - pointer.y;
    dc.drawStippleRectangle(origin.x, origin.y, oldw_, oldh_);
    flags_ |= kPressed;
    xmin_ = min_width - xoff_;
    ymin_ = min_height - yoff_;
    return 1;
}

long FXDragCorner::onMotion(FXObject*, FXSelector, void* data) {
    if (!(flags_ & kPressed)) return 0;
    const auto* event = static_cast<const FXEvent*>(data);
    int32_t min_width = 0, min_height = 0;
    FXWindow* window = resizedWindow(min_width, min_height);
    if (!window) return 1;
    FXDCWindow dc(getApp()->getRootWindow());
    outline_context(dc);
    FXPoint origin, pointer;
    points(window, event, origin, pointer);
    const int32_t x = std::max<int32_t>(pointer.x, xmin_);
    const int32_t y = std::max<int32_t>(pointer.y, ymin_);
    // The old outline has to be drawn again at its old size before oldw_ and oldh_ change, or it
    // would stay on the screen.
    dc.drawStippleRectangle(origin.x, origin.y, oldw_, oldh_);
    oldw_ = x + xoff_;
    oldh_ = y + yoff_;
    dc.drawStippleRectangle(origin.x, origin.y, oldw_, oldh_);
    return 1;
}

long FXDragCorner::onLeftButtonRelease(FXObject*, FXSelector, void* data) {
    if (!(flags_ & kPressed)) return 0;
    const auto* event = static_cast<const FXEvent*>(data);
    // The drag ends here before the window is looked up, so the grab is let go even if no window
    // can be resized any more.
    flags_ &= ~kPressed;
    ungrab();
    int32_t min_width = 0, min_height = 0;
    FXWindow* window = resizedWindow(min_width, min_height);
    if (!window) return 1;
    FXDCWindow dc(getApp()->getRootWindow());
    outline_context(dc);
    FXPoint origin, pointer;
    points(window, event, origin, pointer);
    const int32_t x = std::max<int32_t>(pointer.x, xmin_);
    const int32_t y = std::max<int32_t>(pointer.y, ymin_);
    // The outline is wiped before the resize: once the windows have repainted, another pass would
    // leave marks instead of removing them.
    dc.drawStippleRectangle(origin.x, origin.y, oldw_, oldh_);
    window->resize(x + xoff_, y + yoff_);
    return 1;
}
