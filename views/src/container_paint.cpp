// Painting elements with the region still to paint, and the rectangles
// turned for the directional search.
#include <algorithm>

#include "toolkit/dc_window.h"
#include "views/container.h"
#include "views/container_window.h"

namespace {

// The placeholder looks of an element nobody taught to paint.
constexpr FXColor kBareElementFace = 0xff0000ff;
constexpr FXColor kBareElementFrame = 0xff00ff00;

}  // namespace

void FXQTerminal::getRect(FXRect& rect, uint32_t direction) const {
    FXPoint origin{rect.x, rect.y};
    toViewPoint(origin);
    const int32_t left = origin.x;
    const int32_t top = origin.y;
    const int32_t right = left + rect.w;
    const int32_t bottom = top + rect.h;
    int32_t l = left, t = top, r = right, b = bottom;
    switch (direction) {
        case DIRECTION_LEFT: l = top, t = left, r = bottom, b = right; break;
        case DIRECTION_RIGHT: l = top, t = -right, r = bottom, b = -left; break;
        case DIRECTION_DOWN: l = left, t = -bottom, r = right, b = -top; break;
        default: break;
    }
    rect = FXRect(l, t, r - l, b - t);
}

bool FXQTerminal::matchDirection(FXQDirectionSearch& search, uint32_t direction, uint32_t mode) const {
    FXRect turned(0, 0, width_, height_);
    getRect(turned, direction);
    const int32_t left = turned.x;
    const int32_t top = turned.y;
    const int32_t right = left + turned.w;
    const int32_t bottom = top + turned.h;
    if (mode == 1) {
        if (std::max(top, search.top) < std::min(bottom, search.bottom)) {
            if (right <= search.left) search.low = std::max(search.low, right);
            if (left >= search.right) search.high = std::min(search.high, left);
        }
        return false;
    }
    if (bottom > search.top || right <= search.low || left >= search.high) return false;
    if (std::max(left, search.left) >= std::min(right, search.right)) return false;
    const int32_t distance = search.top - bottom;
    if (distance > search.distance || (distance == search.distance && left >= search.bestLeft)) return false;
    search.distance = distance;
    search.bestLeft = left;
    return true;
}

void FXQTerminal::paint(FXDCWindow& dc, const FXRect& rect, FXClipRegion&) {
    dc.setForeground(kBareElementFace);
    dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
    dc.setForeground(kBareElementFrame);
    dc.drawRectangle(0, 0, width_ - 1, height_ - 1);
}

void FXQTerminal::paintViewBackground(FXDCWindow& dc, const FXRect& rect) {
    FXQContainerWindow* window = getWindow();
    if (!window || !window->hasBackgroundImage()) return;
    FXPoint origin{rect.x, rect.y};
    toViewPoint(origin);
    int32_t saved_x = 0, saved_y = 0;
    dc.getOrigin(saved_x, saved_y);
    dc.setOrigin(0, 0);
    window->paintBackground(dc, FXRect(origin.x, origin.y, rect.w, rect.h));
    dc.setOrigin(saved_x, saved_y);
}

void FXQContainer::paint(FXDCWindow& dc, const FXRect& rect, FXClipRegion& region) {
    region.offset(-x_, -y_);
    for (FXQTerminal* child : children_) {
        if (region.isEmpty()) break;
        FXRect part = child->getBounds();
        part *= rect;
        if (part.empty()) continue;
        FXClipRegion piece(part);
        piece *= region;
        if (piece.isEmpty()) continue;
        dc.setClipRegion(piece);
        dc.translateOrigin(child->x_, child->y_);
        child->paint(dc, FXRect(part.x - child->x_, part.y - child->y_, part.w, part.h), region);
        dc.translateOrigin(-child->x_, -child->y_);
        region -= piece;
    }
    FXClipRegion rest(rect);
    rest *= region;
    if (!rest.isEmpty()) {
        dc.setClipRegion(rest);
        paintBackground(dc, rect);
        region -= rest;
    }
    region.offset(x_, y_);
}

void FXQContainer::paintBackground(FXDCWindow& dc, const FXRect& rect) {
    FXQContainerWindow* window = getOwnerWindow();
    if (!window) return;
    const FXColor back = window->getBackColor();
    dc.setForeground(back);
    if (!window->hasBackgroundImage()) {
        dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
        return;
    }
    dc.setBackground(back);
    FXPoint origin{rect.x, rect.y};
    toViewPoint(origin);
    int32_t saved_x = 0, saved_y = 0;
    dc.getOrigin(saved_x, saved_y);
    dc.setOrigin(0, 0);
    window->paintBackground(dc, FXRect(origin.x, origin.y, rect.w, rect.h));
    dc.setOrigin(saved_x, saved_y);
}
