/*
 * Lays out children in a row and works out the size the row needs. Widths come first, because a
 * child's height may depend on the width it is given: arrangeHorizontally() settles layout_x and
 * layout_width, and both getDefaultHeight() and layout() then read them from each child. Hidden
 * children take no space and are not positioned. Children with a fixed position stand outside the
 * row but still stretch the default size to reach their far edge.
 */
#include "widgets/horizontal_frame.h"

#include <algorithm>

#include "child_sizes.h"
#include "toolkit/message_types.h"

namespace {

const FXMapEntry kHorizontalFrameMap[] = {
    fxMapRow(SEL_FOCUS_PREV, 0, &FXPacker::onFocusLeft),
    fxMapRow(SEL_FOCUS_NEXT, 0, &FXPacker::onFocusRight),
};

}  // namespace

FX_CLASS_RECORD(FXHorizontalFrame, FXPacker, kHorizontalFrameMap, std::size(kHorizontalFrameMap))

FXHorizontalFrame::FXHorizontalFrame(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t w,
                                     int32_t h, int32_t padleft, int32_t padright, int32_t padtop,
                                     int32_t padbottom, int32_t hspacing, int32_t vspacing)
    : FXPacker(parent, options, x, y, w, h, padleft, padright, padtop, padbottom, hspacing, vspacing) {}

int32_t FXHorizontalFrame::getDefaultWidth() {
    const int32_t mw = (options_ & PACK_UNIFORM_WIDTH) ? maxChildWidth() : 0;
    int32_t sum = 0, wmax = 0, n = 0;
    for (FXWindow* child = first_; child; child = child->getNext()) {
        if (!child->shown()) continue;
        const uint32_t hints = child->getLayoutHints();
        int32_t w = childsizes::AskedWidth(child, hints, options_ & PACK_UNIFORM_WIDTH, mw, LAYOUT_ZERO_DEFAULT);
        // All bits of the mask have to be set; a partial match does not count as a fixed position.
        if ((hints & LAYOUT_FIX_X) == LAYOUT_FIX_X) {
            w += child->getX();
        } else {
            sum += w;
            ++n;
        }
        wmax = std::max(wmax, w);
    }
    // Spacing goes only between children in the row. Widths 40 and 60 with a spacing of 4 need
    // 104, but a fixed child at x 90 that is 30 wide reaches 120, and the larger figure wins.
    if (n > 1) sum += (n - 1) * hspacing_;
    return padleft_ + padright_ + std::max(sum, wmax) + 2 * border_;
}

int32_t FXHorizontalFrame::getDefaultHeight(int32_t width) {
    const int32_t w = width - padleft_ - padright_ - 2 * border_;
    // The children's heights depend on the widths the row gives them.
    if ((flags_ & FLAG_DIRTY) && w > 0) arrangeHorizontally(width, border_ + padleft_, border_ + padright_, hspacing_);
    const int32_t mh = (options_ & PACK_UNIFORM_HEIGHT) ? maxChildHeight(w) : 0;
    int32_t hmax = 0;
    for (FXWindow* child = first_; child; child = child->getNext()) {
        if (!child->shown()) continue;
        const uint32_t hints = child->getLayoutHints();
        int32_t h = childsizes::AskedHeight(child, hints, options_ & PACK_UNIFORM_HEIGHT, mh, child->layout_width,
                                            LAYOUT_ZERO_DEFAULT);
        if ((hints & LAYOUT_FIX_Y) == LAYOUT_FIX_Y) h += child->getY();
        hmax = std::max(hmax, h);
    }
    // With no child that has any height the answer is 0, without padding or border.
    if (hmax == 0) return 0;
    return padtop_ + padbottom_ + hmax + 2 * border_;
}

void FXHorizontalFrame::layout() {
    const int32_t mh =
        (options_ & PACK_UNIFORM_HEIGHT) ? maxChildHeight(width_ - padleft_ - padright_ - 2 * border_) : 0;
    arrangeHorizontally(width_, border_ + padleft_, border_ + padright_, hspacing_);
    const int32_t top = border_ + padtop_;
    // With height 50 and border and paddings of 2, top is 4 and avail is 42. A child 20 high is
    // centred at 4 + 11 = 15, or sits at 50 - 2 - 2 - 20 = 26 when aligned to the bottom.
    const int32_t avail = height_ - border_ - padbottom_ - top;
    for (FXWindow* child = first_; child; child = child->getNext()) {
        if (!child->shown()) continue;
        const uint32_t hints = child->getLayoutHints();
        const int32_t h = childsizes::GivenHeight(
            child, hints, options_ & PACK_UNIFORM_HEIGHT, mh, avail,
            [child, avail] { return std::min(child->getDefaultHeight(child->layout_width), avail); });
        int32_t y;
        // The first matching hint decides, so a fixed y beats centring and centring beats the
        // bottom. A centred child taller than the space starts at top rather than above it.
        if ((hints & LAYOUT_FIX_Y) == LAYOUT_FIX_Y)
            y = child->getY();
        else if (hints & LAYOUT_CENTER_Y)
            y = h < avail ? top + (avail - h) / 2 : top;
        else if (hints & LAYOUT_BOTTOM)
            y = height_ - border_ - padbottom_ - h;
        else
            y = top;
        child->position(child->layout_x, y, child->layout_width, h);
    }
    flags_ &= ~FLAG_DIRTY;
}
