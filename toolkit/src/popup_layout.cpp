// The popup's default size, the placement of its children in a column or a
// row, and its border.
#include <algorithm>

#include "toolkit/dc.h"
#include "toolkit/layout_hints.h"
#include "toolkit/popup.h"

namespace {

// A child with both its fill and its fixed-size hint set does not fill: the fixed size wins.
bool fills(uint32_t hints, uint32_t fill, uint32_t fixed) { return (hints & fill) && !(hints & fixed); }

// Hands out the free length among the filling children by their share,
// carrying the rounding remainder from one to the next.
class PopupShares {
public:
    // `total` is the sum of the filling children's own lengths and `count` their number. next()
    // must then be called once for each of those children with the same length that went into
    // `total`, or the shares no longer add up to `free`.
    PopupShares(int32_t free, int32_t total, int32_t count) : free_(free), total_(total), count_(count) {}
    // With 10 free and three children of length 1, total_ is 3: each call gives 10 / 3 = 3 and
    // leaves 1, so error_ runs 1, 2, 3. The third call reaches total_ and hands out one more,
    // giving 3, 3 and 4, which is 10 again. Dropping the remainder would leave a gap after the
    // last child.
    int32_t next(int32_t length) {
        int32_t share;
        if (total_ >= 1) {
            share = free_ * length / total_;
            error_ += free_ * length % total_;
            // With a free length of zero or more each remainder is below total_, so a single
            // subtraction brings error_ back under it and a share grows by one at most.
            if (error_ >= total_) {
                error_ -= total_;
                ++share;
            }
        } else {
            // The filling children have no length of their own to weigh by, so the room is split
            // evenly. count_ cannot be zero here, as layout() calls next() just for children it
            // has counted.
            share = free_ / count_;
            error_ += free_ % count_;
            if (error_ >= count_) {
                error_ -= count_;
                ++share;
            }
        }
        return share;
    }

private:
    int32_t free_;
    int32_t total_;
    int32_t count_;
    // Remainder not yet handed out; it has to live across calls, so one object serves one pass
    // over the children.
    int32_t error_ = 0;
};

}  // namespace

// Two children 40 and 60 wide with a border of 2 make a column 60 + 4 = 64 wide, a row 100 + 4 =
// 104, and a row of uniform width 2 * 60 + 4 = 124. Hidden children take no room, and without a
// shown child just the two borders remain.
int32_t FXPopup::getDefaultWidth() {
    const bool horizontal = (options_ & POPUP_HORIZONTAL) != 0;
    int32_t widest = 0, sum = 0, count = 0;
    for (FXWindow* child = getFirst(); child; child = child->getNext()) {
        if (!child->shown()) continue;
        const uint32_t hints = child->getLayoutHints();
        int32_t width;
        // A fixed width is tested first and so beats the 0x80 hint. A child with that hint adds no
        // width of its own but is still counted, so in a uniform row it gets a slot as wide as the
        // widest child.
        if (hints & LAYOUT_FIX_WIDTH)
            width = child->getWidth();
        else if (hints & 0x80)
            width = 0;
        else
            width = child->getDefaultWidth();
        widest = std::max(widest, width);
        sum += width;
        ++count;
    }
    int32_t width = widest;
    if (horizontal) width = (options_ & POPUP_UNIFORM_WIDTH) ? widest * count : sum;
    return width + 2 * border_;
}

// Mirrors getDefaultWidth() with the axes exchanged: heights add up in a column, and the highest
// child decides in a row.
int32_t FXPopup::getDefaultHeight(int32_t width) {
    const bool horizontal = (options_ & POPUP_HORIZONTAL) != 0;
    // `width` includes the border, which comes off first because a child's height may depend on
    // the width it is given. layout() asks with the same inner width, so a popup given its default
    // size finds the heights it was measured with.
    const int32_t inner = width - 2 * border_;
    int32_t highest = 0, sum = 0, count = 0;
    for (FXWindow* child = getFirst(); child; child = child->getNext()) {
        if (!child->shown()) continue;
        const int32_t height =
            (child->getLayoutHints() & LAYOUT_FIX_HEIGHT) ? child->getHeight() : child->getDefaultHeight(inner);
        highest = std::max(highest, height);
        sum += height;
        ++count;
    }
    int32_t height = highest;
    if (!horizontal) height = (options_ & POPUP_UNIFORM_HEIGHT) ? highest * count : sum;
    return height + 2 * border_;
}

// Works in two passes along the main axis: the first takes the non-filling children off the inner
// length and sums up the filling ones, the second places the children one after another. Across
// the axis a child gets the full inner size whatever its hints say. With a border of 2, an inner
// width of 100, a fixed child of 30 and filling children of 10 and 25, 70 is free and the shares
// are 20 and 50, at x 2, 32 and 52.
void FXPopup::layout() {
    const int32_t inner_width = width_ - 2 * border_;
    const int32_t inner_height = height_ - 2 * border_;
    if (options_ & POPUP_HORIZONTAL) {
        const bool uniform = (options_ & POPUP_UNIFORM_WIDTH) != 0;
        const int32_t uniform_width = uniform ? maxChildWidth() : 0;
        // Both passes measure through this one function, so the lengths summed up and those handed
        // to next() agree. A fixed width is looked at before the uniform one: such a child keeps
        // its size even in a uniform row.
        auto width_of = [&](FXWindow* child) {
            if (child->getLayoutHints() & LAYOUT_FIX_WIDTH) return child->getWidth();
            return uniform ? uniform_width : child->getDefaultWidth();
        };
        int32_t free = inner_width, total = 0, count = 0;
        for (FXWindow* child = getFirst(); child; child = child->getNext()) {
            if (!child->shown()) continue;
            const int32_t width = width_of(child);
            // A filling child's own width is not taken off `free`, since it serves as a weight and
            // is replaced by the share.
            if (fills(child->getLayoutHints(), LAYOUT_FILL_X, LAYOUT_FIX_WIDTH)) {
                ++count;
                total += width;
            } else {
                free -= width;
            }
        }
        PopupShares shares(free, total, count);
        int32_t x = border_;
        for (FXWindow* child = getFirst(); child; child = child->getNext()) {
            if (!child->shown()) continue;
            int32_t width = width_of(child);
            // Without a filling child nothing takes up the free room, which then stays empty
            // behind the last child.
            if (fills(child->getLayoutHints(), LAYOUT_FILL_X, LAYOUT_FIX_WIDTH)) width = shares.next(width);
            child->position(x, border_, width, inner_height);
            x += width;
        }
    } else {
        const bool uniform = (options_ & POPUP_UNIFORM_HEIGHT) != 0;
        // Measured once, before the passes, and at the inner width that the children are about to
        // get.
        const int32_t uniform_height = uniform ? maxChildHeight(inner_width) : 0;
        auto height_of = [&](FXWindow* child) {
            if (child->getLayoutHints() & LAYOUT_FIX_HEIGHT) return child->getHeight();
            return uniform ? uniform_height : child->getDefaultHeight(inner_width);
        };
        int32_t free = inner_height, total = 0, count = 0;
        for (FXWindow* child = getFirst(); child; child = child->getNext()) {
            if (!child->shown()) continue;
            const int32_t height = height_of(child);
            // The fixed hint tested must be the one for this axis: a child with a fixed width may
            // still fill the column's height.
            if (fills(child->getLayoutHints(), LAYOUT_FILL_Y, LAYOUT_FIX_HEIGHT)) {
                ++count;
                total += height;
            } else {
                free -= height;
            }
        }
        PopupShares shares(free, total, count);
        int32_t y = border_;
        for (FXWindow* child = getFirst(); child; child = child->getNext()) {
            if (!child->shown()) continue;
            int32_t height = height_of(child);
            if (fills(child->getLayoutHints(), LAYOUT_FILL_Y, LAYOUT_FIX_HEIGHT)) height = shares.next(height);
            child->position(border_, y, inner_width, height);
            y += height;
        }
    }
    // Cleared last, so that a mark set on this popup while its children are being positioned goes
    // too.
    flags_ &= ~FLAG_DIRTY;
}

// The exposed rectangle is ignored and the whole popup painted. The background leaves out the
// border strip, which is drawBorder()'s to paint.
void FXPopup::draw(FXDC& dc, const FXRect&) {
    dc.setForeground(back_color_);
    dc.fillRectangle(border_, border_, width_ - 2 * border_, height_ - 2 * border_);
    drawBorder(dc, 0, 0, width_, height_);
}

// One-pixel rectangles in the popup's own colours; groove and double
// raised are drawn differently from a frame's.
void FXPopup::drawBorder(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    // A style not listed, or none, draws nothing. The later styles are two pixels thick, so
    // border_ must be at least 2 to keep the children, placed from border_ on, clear of them.
    switch (options_ & POPUP_FRAME_MASK) {
        // The order of the colours decides the shared corners: the light lines come second and
        // take the top right and bottom left pixels.
        case 0x1000:  // sunken
            dc.setForeground(shadow_color_);
            dc.fillRectangle(x, y, w, 1);
            dc.fillRectangle(x, y, 1, h);
            dc.setForeground(hilite_color_);
            dc.fillRectangle(x, y + h - 1, w, 1);
            dc.fillRectangle(x + w - 1, y, 1, h);
            break;
        // Light and dark change sides, but light is still drawn second and keeps the same two
        // corners.
        case 0x2000:  // raised
            dc.setForeground(shadow_color_);
            dc.fillRectangle(x, y + h - 1, w, 1);
            dc.fillRectangle(x + w - 1, y, 1, h);
            dc.setForeground(hilite_color_);
            dc.fillRectangle(x, y, w, 1);
            dc.fillRectangle(x, y, 1, h);
            break;
        case 0x3000:  // line
            dc.setForeground(border_color_);
            dc.drawRectangle(x, y, w - 1, h - 1);
            break;
        // Two nested rings with opposite lighting: the outer one is dark at the top and left and
        // light at the bottom and right, the inner one the reverse. The light outer lines start
        // one pixel in, which leaves the top right and bottom left corners dark.
        case 0x4000:  // groove
            dc.setForeground(shadow_color_);
            dc.fillRectangle(x, y, w, 1);
            dc.fillRectangle(x, y, 1, h);
            dc.fillRectangle(x + 1, y + h - 2, w - 2, 1);
            dc.fillRectangle(x + w - 2, y + 1, 1, h - 2);
            dc.setForeground(hilite_color_);
            dc.fillRectangle(x + 1, y + 1, w - 2, 1);
            dc.fillRectangle(x + 1, y + 1, 1, h - 2);
            dc.fillRectangle(x + 1, y + h - 1, w - 1, 1);
            dc.fillRectangle(x + w - 1, y + 1, 1, h - 1);
            break;
        // The top and left lines stop short, w - 1 outside and w - 3 inside, where the bottom and
        // right lines of the same ring take over.
        case 0x5000:  // double sunken
            dc.setForeground(shadow_color_);
            dc.fillRectangle(x, y, w - 1, 1);
            dc.fillRectangle(x, y, 1, h - 1);
            dc.setForeground(border_color_);
            dc.fillRectangle(x + 1, y + 1, w - 3, 1);
            dc.fillRectangle(x + 1, y + 1, 1, h - 3);
            dc.setForeground(hilite_color_);
            dc.fillRectangle(x, y + h - 1, w, 1);
            dc.fillRectangle(x + w - 1, y, 1, h);
            dc.setForeground(base_color_);
            dc.fillRectangle(x + 1, y + h - 2, w - 2, 1);
            dc.fillRectangle(x + w - 2, y + 1, 1, h - 2);
            break;
        // Order matters here: the inner shadow column runs down into the bottom row, and the
        // border colour drawn last covers that pixel.
        case 0x6000:  // double raised
            dc.setForeground(base_color_);
            dc.fillRectangle(x, y, w - 1, 1);
            dc.fillRectangle(x, y, 1, h - 1);
            dc.setForeground(hilite_color_);
            dc.fillRectangle(x + 1, y + 1, w - 2, 1);
            dc.fillRectangle(x + 1, y + 1, 1, h - 2);
            dc.setForeground(shadow_color_);
            dc.fillRectangle(x + 1, y + h - 2, w - 2, 1);
            dc.fillRectangle(x + w - 2, y + 1, 1, h - 1);
            dc.setForeground(border_color_);
            dc.fillRectangle(x, y + h - 1, w, 1);
            dc.fillRectangle(x + w - 1, y, 1, h);
            break;
        // The groove with its two colours exchanged. The dark outer lines are drawn over the ends
        // of the light ones, so the same two corners are dark again.
        case 0x7000:  // ridge
            dc.setForeground(hilite_color_);
            dc.fillRectangle(x, y, w, 1);
            dc.fillRectangle(x, y, 1, h);
            dc.fillRectangle(x + 1, y + h - 2, w - 2, 1);
            dc.fillRectangle(x + w - 2, y + 1, 1, h - 2);
            dc.setForeground(shadow_color_);
            dc.fillRectangle(x + 1, y + 1, w - 3, 1);
            dc.fillRectangle(x + 1, y + 1, 1, h - 3);
            dc.fillRectangle(x, y + h - 1, w, 1);
            dc.fillRectangle(x + w - 1, y, 1, h);
            break;
        default:
            break;
    }
}
