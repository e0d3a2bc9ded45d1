// A top window's children: the packer rule for its default size and its
// layout, and the keyboard focus moved among them by position.
#include <algorithm>

#include "child_sizes.h"
#include "toolkit/layout_hints.h"
#include "toolkit/message_types.h"
#include "widgets/top_window.h"

namespace {

// Packs the shown children one after another against the sides of the window, each taking a strip
// of the room that is left. The default width and height follow the same rule from the inside out,
// last child to first, so that the layout can later unpack what they added up. Moving the keyboard
// focus is separate: four direction handlers share one search over the positions the children
// have, whoever set them.
constexpr uint32_t kTopNoWidthShare = 0x80;
// The starting bound of the focus search, so the first candidate always beats it. A child at or
// beyond this distance from zero is never picked.
constexpr int32_t kTopFocusFar = 10000000;

// Two bits hold the side: this one tells left or right from top or bottom, and LAYOUT_SIDE_BOTTOM
// picks the far side of either pair. Both together therefore mean the right side.
bool top_on_left_or_right(uint32_t hints) { return (hints & LAYOUT_SIDE_LEFT) != 0; }

}  // namespace

int32_t FXTopWindow::getDefaultWidth() {
    const uint32_t uniform = (options_ & TOP_PACK_UNIFORM_WIDTH) ? maxChildWidth() : 0;
    int32_t most = 0, sum = 0;
    // A child packed earlier lies outside those after it, hence the walk from the last. Take a top
    // child 200 wide, a left child of 50 and a last top child of 120, with spacing 4: sum goes
    // 120, then 120 + 50 + 4 = 174, then max(174, 200) = 200.
    for (FXWindow* child = last_; child; child = child->getPrev()) {
        if (!child->shown()) continue;
        const uint32_t hints = child->getLayoutHints();
        const int32_t width = childsizes::AskedWidth(child, hints, options_ & TOP_PACK_UNIFORM_WIDTH,
                                                     static_cast<int32_t>(uniform), kTopNoWidthShare);
        // A child with a fixed x stands outside the packing and needs room up to its right edge: x
        // 30 and width 100 ask for 130, which competes with the packed sum instead of adding to
        // it.
        if ((hints & LAYOUT_FIX_X) == LAYOUT_FIX_X) {
            most = std::max(most, child->getX() + width);
        } else if (top_on_left_or_right(hints)) {
            sum += width;
            if (child->getNext()) sum += hspacing_;
        } else {
            sum = std::max(sum, width);
        }
    }
    return std::max(most, sum) + pad_left_ + pad_right_;
}

// The mirror of getDefaultWidth: top and bottom children add up, left and right ones count by the
// tallest. Children are asked for their height at the width inside the pads, so 300 with pads of
// 10 and 10 asks at 280.
int32_t FXTopWindow::getDefaultHeight(int32_t width) {
    const int32_t inner = width - pad_left_ - pad_right_;
    const int32_t uniform = (options_ & TOP_PACK_UNIFORM_HEIGHT) ? maxChildHeight(inner) : 0;
    int32_t most = 0, sum = 0;
    for (FXWindow* child = last_; child; child = child->getPrev()) {
        if (!child->shown()) continue;
        const uint32_t hints = child->getLayoutHints();
        const int32_t height =
            childsizes::AskedHeight(child, hints, options_ & TOP_PACK_UNIFORM_HEIGHT, uniform, inner, 0);
        if ((hints & LAYOUT_FIX_Y) == LAYOUT_FIX_Y) {
            most = std::max(most, child->getY() + height);
        } else if (top_on_left_or_right(hints)) {
            sum = std::max(sum, height);
        } else {
            sum += height;
            if (child->getNext()) sum += vspacing_;
        }
    }
    return std::max(most, sum) + pad_top_ + pad_bottom_;
}

void FXTopWindow::layout() {
    // A window without area places no children, yet counts as laid out.
    if (width_ == 0 || height_ == 0) {
        flags_ &= ~FLAG_DIRTY;
        return;
    }
    // These four bound the room still free. They start inside the pads, 10 to 190 for a width of
    // 200 with pads of 10, and close in as children are packed.
    int32_t left = pad_left_, right = width_ - pad_right_;
    int32_t top = pad_top_, bottom = height_ - pad_bottom_;
    // The uniform sizes are measured once, before the bounds close in, so they do not depend on a
    // child's turn.
    const int32_t uniform_w = (options_ & TOP_PACK_UNIFORM_WIDTH) ? maxChildWidth() : 0;
    const int32_t uniform_h = (options_ & TOP_PACK_UNIFORM_HEIGHT) ? maxChildHeight(right - left) : 0;
    const bool uniform_width = (options_ & TOP_PACK_UNIFORM_WIDTH) != 0;
    const bool uniform_height = (options_ & TOP_PACK_UNIFORM_HEIGHT) != 0;
    for (FXWindow* child = first_; child; child = child->getNext()) {
        if (!child->shown()) continue;
        const uint32_t hints = child->getLayoutHints();
        // Compared with the full value, because a non-zero test would also accept hints that hold
        // only part of it.
        const bool fix_x = (hints & LAYOUT_FIX_X) == LAYOUT_FIX_X;
        const bool fix_y = (hints & LAYOUT_FIX_Y) == LAYOUT_FIX_Y;
        int32_t x, y, w, h;
        // A window made smaller than its content asks for (kept on the
        // screen, say) keeps its children inside: a child gets its own size
        // only as far as the room left for it reaches.
        if (!top_on_left_or_right(hints)) {
            // The width comes first because the default height is asked for it. The inner maximum
            // guards against used-up room: with left 150 and right 140 the room is -10, which
            // counts as 0.
            w = childsizes::GivenWidth(child, hints, uniform_width, uniform_w, right - left,
                                       [&] { return std::min(child->getDefaultWidth(), std::max(right - left, 0)); });
            h = childsizes::GivenHeight(child, hints, uniform_height, uniform_h, bottom - top,
                                        [&] { return std::min(child->getDefaultHeight(w), std::max(bottom - top, 0)); });
            x = fix_x ? child->getX()
                      : childsizes::Across(hints & LAYOUT_CENTER_X, hints & LAYOUT_RIGHT, left, right, w);
            const bool to_bottom = (hints & LAYOUT_SIDE_BOTTOM) != 0;
            // A child with a fixed y does not go through Along, so it takes no room from the
            // children after it.
            y = fix_y ? child->getY() : childsizes::Along(hints & LAYOUT_CENTER_Y, to_bottom, top, bottom, h, vspacing_);
        } else {
            // For a left or right child the order is reversed: the height is settled first and the
            // width is then asked for that height.
            h = childsizes::GivenHeight(child, hints, uniform_height, uniform_h, bottom - top,
                                        [&] { return std::min(child->getDefaultHeight(0), std::max(bottom - top, 0)); });
            w = childsizes::GivenWidth(child, hints, uniform_width, uniform_w, right - left,
                                       [&] { return std::min(child->getWidthForHeight(h), std::max(right - left, 0)); });
            y = fix_y ? child->getY()
                      : childsizes::Across(hints & LAYOUT_CENTER_Y, hints & LAYOUT_BOTTOM, top, bottom, h);
            const bool to_right = (hints & LAYOUT_SIDE_BOTTOM) != 0;  // the right side
            x = fix_x ? child->getX() : childsizes::Along(hints & LAYOUT_CENTER_X, to_right, left, right, w, hspacing_);
        }
        child->position(x, y, w, h);
    }
    flags_ &= ~FLAG_DIRTY;
}

// The nearest shown child beyond the focus child along the axis takes the
// focus; one that cannot (nor any composite child in it) lets the search
// go on from there.
long FXTopWindow::focusByPosition(FXSelector selector, void* data, bool vertical, bool forward) {
    auto coordinate = [vertical](const FXWindow* window) { return vertical ? window->getY() : window->getX(); };
    // A composite that cannot take the focus itself gets the same selector, so the search repeats
    // among its own children; an answer of 0 means nothing in there took it.
    auto takes = [&](FXWindow* child) {
        if (child->isEnabled() && child->canFocus()) {
            child->dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
            return true;
        }
        return child->isComposite() && child->dispatchMessage(this, selector, data) != 0;
    };
    // Without a focus child there is no position to start from, so child order decides: first to
    // last going forward, last to first going back.
    if (!focus_) {
        for (FXWindow* child = forward ? first_ : last_; child; child = forward ? child->getNext() : child->getPrev())
            if (child->shown() && takes(child)) return 1;
        return 0;
    }
    int32_t from = coordinate(focus_);
    // Each round tries the nearest child beyond from; if it refuses, from moves to its coordinate.
    // Going down from y 10 with children at 40 and 70, 40 is tried, then 70, then the answer is 0.
    // As from only moves one way, the loop ends.
    for (;;) {
        FXWindow* best = nullptr;
        int32_t best_value = forward ? kTopFocusFar : -kTopFocusFar;
        for (FXWindow* child = first_; child; child = child->getNext()) {
            if (!child->shown()) continue;
            const int32_t value = coordinate(child);
            // Both bounds are strict: children level with the starting point do not count, and
            // among several at one coordinate the first in child order is picked.
            if (forward ? (value > from && value < best_value) : (value < from && value > best_value)) {
                best = child;
                best_value = value;
            }
        }
        if (!best) return 0;
        if (takes(best)) return 1;
        from = best_value;
    }
}

// The handlers differ only in two flags: vertical chooses y over x, and forward means growing
// coordinates, so up is vertical and not forward.
long FXTopWindow::onFocusUp(FXObject*, FXSelector selector, void* data) {
    return focusByPosition(selector, data, true, false);
}
long FXTopWindow::onFocusDown(FXObject*, FXSelector selector, void* data) {
    return focusByPosition(selector, data, true, true);
}
long FXTopWindow::onFocusLeft(FXObject*, FXSelector selector, void* data) {
    return focusByPosition(selector, data, false, false);
}
long FXTopWindow::onFocusRight(FXObject*, FXSelector selector, void* data) {
    return focusByPosition(selector, data, false, true);
}
