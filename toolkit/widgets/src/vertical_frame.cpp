/*
 * Stacks the shown children of a frame from top to bottom and works out the size that stack needs.
 * The two size methods walk the child list from first_ and only measure. layout walks it twice:
 * the first pass finds the height left for stretching children, the second shares it out and
 * positions each child. Children with a fixed y stay outside the stack, so they use up no height
 * and no spacing.
 */
#include "widgets/vertical_frame.h"

#include <algorithm>

#include "child_sizes.h"
#include "toolkit/message_types.h"

namespace {

const FXMapEntry kVerticalFrameMap[] = {
    fxMapRow(SEL_FOCUS_PREV, 0, &FXPacker::onFocusUp),
    fxMapRow(SEL_FOCUS_NEXT, 0, &FXPacker::onFocusDown),
};

// Below this width a column has no room to lay anything out.
constexpr int32_t kMinWidth = 2;

// A centred child counts as stretching even with a fixed height, because it takes a share of the
// spare height as empty space around itself. Fill counts only without a fixed height.
bool stretches(uint32_t hints) {
    return (hints & LAYOUT_CENTER_Y) || (hints & (LAYOUT_FILL_Y | LAYOUT_FIX_HEIGHT)) == LAYOUT_FILL_Y;
}

}  // namespace

FX_CLASS_RECORD(FXVerticalFrame, FXPacker, kVerticalFrameMap, std::size(kVerticalFrameMap))

FXVerticalFrame::FXVerticalFrame(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h,
                                 int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom,
                                 int32_t hspacing, int32_t vspacing)
    : FXPacker(parent, options, x, y, w, h, padleft, padright, padtop, padbottom, hspacing, vspacing) {}

int32_t FXVerticalFrame::getDefaultWidth() {
    const int32_t mw = (options_ & PACK_UNIFORM_WIDTH) ? maxChildWidth() : 0;
    int32_t wmax = 0;
    for (FXWindow* child = first_; child; child = child->getNext()) {
        if (!child->shown()) continue;
        const uint32_t hints = child->getLayoutHints();
        int32_t w = childsizes::AskedWidth(child, hints, options_ & PACK_UNIFORM_WIDTH, mw, LAYOUT_ZERO_DEFAULT);
        // A child with a fixed x needs room up to its right edge, so x 30 and width 50 ask for 80.
        // The comparison wants every bit of the mask; a child with only some of them is not fixed.
        if ((hints & LAYOUT_FIX_X) == LAYOUT_FIX_X) w += child->getX();
        wmax = std::max(wmax, w);
    }
    return padleft_ + padright_ + wmax + 2 * border_;
}

int32_t FXVerticalFrame::getDefaultHeight(int32_t width) {
    if (width < kMinWidth) return 0;
    // The width inside border and padding, passed on because a child's height may depend on its
    // width.
    const int32_t w = width - padleft_ - padright_ - 2 * border_;
    const int32_t mh = (options_ & PACK_UNIFORM_HEIGHT) ? maxChildHeight(w) : 0;
    int32_t sum = 0, hmax = 0, n = 0;
    for (FXWindow* child = first_; child; child = child->getNext()) {
        if (!child->shown()) continue;
        const uint32_t hints = child->getLayoutHints();
        int32_t h = childsizes::AskedHeight(child, hints, options_ & PACK_UNIFORM_HEIGHT, mh, w, 0);
        // A fixed child only has to fit, so its bottom edge goes into hmax and not into sum.
        // Stacked heights 20 and 30 with spacing 4 give 54; a fixed child at y 50 with height 10
        // reaches 60, and 60 wins.
        if ((hints & LAYOUT_FIX_Y) == LAYOUT_FIX_Y) {
            h += child->getY();
        } else {
            sum += h;
            ++n;
        }
        hmax = std::max(hmax, h);
    }
    // Without the test an empty stack would subtract one spacing.
    if (n > 1) sum += (n - 1) * vspacing_;
    return padtop_ + padbottom_ + std::max(sum, hmax) + 2 * border_;
}

void FXVerticalFrame::layout() {
    const int32_t l = width_ - padleft_ - padright_ - 2 * border_;
    const int32_t mw = (options_ & PACK_UNIFORM_WIDTH) ? maxChildWidth() : 0;
    const int32_t mh = (options_ & PACK_UNIFORM_HEIGHT) ? maxChildHeight(l) : 0;
    int32_t top = padtop_ + border_;
    int32_t bottom = height_ - border_ - padbottom_;
    const int32_t avail = bottom - top;
    // A fixed height goes before the uniform one, and that before the child's own default. Only
    // the default is capped at the height available.
    auto height_of = [&](FXWindow* child, uint32_t hints, int32_t width) {
        if (hints & LAYOUT_FIX_HEIGHT) return child->getHeight();
        if (options_ & PACK_UNIFORM_HEIGHT) return mh;
        return std::min(child->getDefaultHeight(width), avail);
    };

    // What the children that neither fill nor centre leave over; it may go
    // below 0, and the filling children then get negative heights that
    // position turns into 0.
    int64_t remaining = avail;
    int64_t stretch_sum = 0;
    int32_t stretch_count = 0, n = 0;
    for (FXWindow* child = first_; child; child = child->getNext()) {
        if (!child->shown()) continue;
        const uint32_t hints = child->getLayoutHints();
        if ((hints & LAYOUT_FIX_Y) == LAYOUT_FIX_Y) continue;
        const int32_t h = height_of(child, hints, l);
        if (stretches(hints)) {
            ++stretch_count;
            stretch_sum += h;
        } else {
            remaining -= h;
        }
        ++n;
    }
    // Gaps are taken off for stretching children too, since the second pass adds vspacing_ after
    // each stacked child.
    if (n > 1) remaining -= static_cast<int64_t>(n - 1) * vspacing_;

    // The shares add up to the spare height exactly: each remainder goes to
    // the carry, which pays out one pixel whenever it reaches the divisor.
    int64_t carry = 0;
    for (FXWindow* child = first_; child; child = child->getNext()) {
        if (!child->shown()) continue;
        const uint32_t hints = child->getLayoutHints();
        const int32_t w = childsizes::GivenWidth(child, hints, options_ & PACK_UNIFORM_WIDTH, mw, l,
                                                 [child, l] { return std::min(child->getDefaultWidth(), l); });
        int32_t x;
        if ((hints & LAYOUT_FIX_X) == LAYOUT_FIX_X)
            x = child->getX();
        else if (hints & LAYOUT_CENTER_X)
            x = border_ + padleft_ + (w < l ? (l - w) / 2 : 0);
        else if (hints & LAYOUT_RIGHT)
            x = width_ - border_ - padright_ - w;
        else
            x = border_ + padleft_;
        int32_t h = height_of(child, hints, w);
        int32_t y;
        if ((hints & LAYOUT_FIX_Y) == LAYOUT_FIX_Y) {
            y = child->getY();
        } else {
            int32_t extra = 0;
            if (stretches(hints)) {
                // Shares are in proportion to the heights asked for. With 100 spare and heights 10
                // and 20, the first gets 1000 / 30 = 33 and carries 10; the second gets 66, the
                // carry reaches 30, and it ends at 67. When the heights sum to 0, the division is
                // by the number of children instead, which gives equal shares.
                const int64_t divisor = stretch_sum < 1 ? stretch_count : stretch_sum;
                const int64_t part = stretch_sum < 1 ? remaining : remaining * h;
                int64_t share = part / divisor;
                carry += part % divisor;
                if (carry >= divisor) {
                    ++share;
                    carry -= divisor;
                }
                // Fill turns the share into height, even on a centred child. Otherwise the child
                // keeps its height: with share 50 and height 20, extra is 30, so it starts 15
                // lower and the stack still moves on by 50.
                if ((hints & (LAYOUT_FILL_Y | LAYOUT_FIX_HEIGHT)) == LAYOUT_FILL_Y)
                    h = static_cast<int32_t>(share);
                else
                    extra = static_cast<int32_t>(share) - h;
            }
            // Bottom children stack upwards from the lower edge, so the first in the list ends up
            // lowest.
            if (hints & LAYOUT_BOTTOM) {
                y = bottom - h - extra / 2;
                bottom -= h + vspacing_ + extra;
            } else {
                y = top + extra / 2;
                top += h + vspacing_ + extra;
            }
        }
        child->position(x, y, w, h);
    }
    flags_ &= ~FLAG_DIRTY;
}
