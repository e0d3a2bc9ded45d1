// Painting elements with the region still to paint, and the rectangles
// turned for the directional search.
#include <algorithm>
#include <cstdint>

#include "toolkit/dc_window.h"
#include "views/container.h"
#include "views/container_window.h"

namespace {

// The placeholder looks of an element nobody taught to paint.
constexpr FXColor kBareElementFace = 0xff0000ff;
constexpr FXColor kBareElementFrame = 0xff00ff00;

// Where a container's background goes when its area lies far out.
constexpr int32_t kFarShift = 16384;

struct paint_area {
    int32_t x, y, w, h;
};

bool fits_16_bits(const paint_area& area) {
    return area.x >= INT16_MIN && area.y >= INT16_MIN && area.x + area.w <= INT16_MAX && area.y + area.h <= INT16_MAX;
}

// The rectangle to paint in 32 bits. Paint rectangles are 16-bit, and deep
// in a container taller than 32767 pixels their places wrap; the region
// still to paint is 32-bit and lies around the rectangle, which is never
// larger than the window, so the true place is the one nearest to it.
paint_area paint_area_of(const FXRect& rect, const FXClipRegion& region) {
    GrRect near;
    GrRegionBounds(region.region(), &near);
    const auto unwrap = [](int16_t value, int32_t close) {
        return close + static_cast<int16_t>(static_cast<uint16_t>(value) - static_cast<uint16_t>(close));
    };
    return paint_area{unwrap(rect.x, near.x1), unwrap(rect.y, near.y1), rect.w, rect.h};
}

// A rectangular region in 32 bits (the toolkit's rectangle is 16-bit).
FXClipRegion region_between(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    FXClipRegion made;
    GrRegionSetRect(made.region(), GrRect{left, top, right, bottom});
    return made;
}

}  // namespace

namespace {

// The element-coordinate point in view coordinates, in 32 bits: the 16-bit
// conversion's answer taken at the true distance, which the element's
// place in its parents and the window's scroll position give.
void view_point_32(const FXQTerminal* element, int32_t& x, int32_t& y) {
    int32_t near_x = x, near_y = y;
    const FXQTerminal* top = element;
    for (const FXQTerminal* at = element; at; at = at->getParent()) {
        near_x += at->getX();
        near_y += at->getY();
        top = at;
    }
    if (const auto* root = dynamic_cast<const FXQContainer*>(top))
        if (const FXQContainerWindow* window = root->getOwnWindow()) {
            near_x += window->getXPosition();
            near_y += window->getYPosition();
        }
    FXPoint point{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    element->toViewPoint(point);
    x = near_x + static_cast<int16_t>(static_cast<uint16_t>(point.x) - static_cast<uint16_t>(near_x));
    y = near_y + static_cast<int16_t>(static_cast<uint16_t>(point.y) - static_cast<uint16_t>(near_y));
}

FXQTurnedSpan turned_span(const FXQTerminal* element, int32_t x, int32_t y, int32_t w, int32_t h,
                          uint32_t direction) {
    view_point_32(element, x, y);
    const int32_t left = x;
    const int32_t top = y;
    const int32_t right = left + w;
    const int32_t bottom = top + h;
    switch (direction) {
        case DIRECTION_LEFT: return {top, left, bottom, right};
        case DIRECTION_RIGHT: return {top, -right, bottom, -left};
        case DIRECTION_DOWN: return {left, -bottom, right, -top};
        default: return {left, top, right, bottom};
    }
}

}  // namespace

void FXQTerminal::getRect(FXRect& rect, uint32_t direction) const {
    const FXQTurnedSpan turned = turned_span(this, rect.x, rect.y, rect.w, rect.h, direction);
    rect = FXRect(turned.left, turned.top, turned.right - turned.left, turned.bottom - turned.top);
}

FXQTurnedSpan FXQTerminal::turnedSpan(uint32_t direction) const {
    return turned_span(this, 0, 0, width_, height_, direction);
}

bool FXQTerminal::matchDirection(FXQDirectionSearch& search, uint32_t direction, uint32_t mode) const {
    const FXQTurnedSpan turned = turnedSpan(direction);
    const int32_t left = turned.left;
    const int32_t top = turned.top;
    const int32_t right = turned.right;
    const int32_t bottom = turned.bottom;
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
    const paint_area area = paint_area_of(rect, region);
    for (FXQTerminal* child : children_) {
        if (region.isEmpty()) break;
        // In 32 bits: a child may reach past 32767 pixels.
        const int32_t left = std::max(child->x_, area.x);
        const int32_t top = std::max(child->y_, area.y);
        const int32_t right = std::min(child->x_ + child->width_, area.x + area.w);
        const int32_t bottom = std::min(child->y_ + child->height_, area.y + area.h);
        if (left >= right || top >= bottom) continue;
        FXClipRegion piece = region_between(left, top, right, bottom);
        piece *= region;
        if (piece.isEmpty()) continue;
        dc.setClipRegion(piece);
        dc.translateOrigin(child->x_, child->y_);
        child->paint(dc, FXRect(left - child->x_, top - child->y_, right - left, bottom - top), region);
        dc.translateOrigin(-child->x_, -child->y_);
        region -= piece;
    }
    FXClipRegion rest = region_between(area.x, area.y, area.x + area.w, area.y + area.h);
    rest *= region;
    if (!rest.isEmpty()) {
        dc.setClipRegion(rest);
        if (fits_16_bits(area)) {
            paintBackground(dc, FXRect(area.x, area.y, area.w, area.h));
        } else {
            // Far down a tall container: the background is painted with the
            // origin moved so that its rectangle fits, and so that anything
            // drawn near the container's top lands outside the clip.
            const int32_t dx = area.x < -kFarShift || area.x + area.w > kFarShift ? area.x - kFarShift : 0;
            const int32_t dy = area.y < -kFarShift || area.y + area.h > kFarShift ? area.y - kFarShift : 0;
            dc.translateOrigin(dx, dy);
            paintBackground(dc, FXRect(area.x - dx, area.y - dy, area.w, area.h));
            dc.translateOrigin(-dx, -dy);
        }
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
