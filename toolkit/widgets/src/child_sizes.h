#pragma once
// The size rules the packing composites (packer, rows, columns, matrix, top
// window) apply to each child, written once: what a child asks for when
// the parent measures itself, and what it is given when the parent lays
// it out. Each parent still keeps its own order of placing.
#include <cstdint>

#include "toolkit/layout_hints.h"
#include "toolkit/window.h"

namespace childsizes {

// A child's width as the parent measures its default width: its fixed
// width, the parent's uniform width, none when `none_hint` is among its
// hints, else its own default.
inline int32_t AskedWidth(FXWindow* child, uint32_t hints, bool uniform, int32_t uniform_width, uint32_t none_hint) {
    if (hints & LAYOUT_FIX_WIDTH) return child->getWidth();
    if (uniform) return uniform_width;
    if (hints & none_hint) return 0;
    return child->getDefaultWidth();
}

// The same for heights, the child's own one at `width`; `none_hint` 0 asks
// every child.
inline int32_t AskedHeight(FXWindow* child, uint32_t hints, bool uniform, int32_t uniform_height, int32_t width,
                           uint32_t none_hint) {
    if (hints & LAYOUT_FIX_HEIGHT) return child->getHeight();
    if (uniform) return uniform_height;
    if (hints & none_hint) return 0;
    return child->getDefaultHeight(width);
}

// A child's width as the parent lays it out: fixed, uniform, the `fill`
// width when it fills, else what `own()` says (its default, or that cut
// to the room there is).
template <class Own>
int32_t GivenWidth(FXWindow* child, uint32_t hints, bool uniform, int32_t uniform_width, int32_t fill, Own own) {
    if (hints & LAYOUT_FIX_WIDTH) return child->getWidth();
    if (uniform) return uniform_width;
    if (hints & LAYOUT_FILL_X) return fill;
    return own();
}

template <class Own>
int32_t GivenHeight(FXWindow* child, uint32_t hints, bool uniform, int32_t uniform_height, int32_t fill, Own own) {
    if (hints & LAYOUT_FIX_HEIGHT) return child->getHeight();
    if (uniform) return uniform_height;
    if (hints & LAYOUT_FILL_Y) return fill;
    return own();
}

// Where a child of `size` goes across a band from `near` to `far`: centred
// when `centre`, against the far edge when `to_far`, else at the near edge.
inline int32_t Across(bool centre, bool to_far, int32_t near, int32_t far, int32_t size) {
    if (centre) return near + (far - near - size) / 2;
    if (to_far) return far - size;
    return near;
}

// Where a child of `size` goes along the band its side packs into:
// centred, leaving the band as it is, or against the far or the near end,
// which then moves past the child and the spacing.
inline int32_t Along(bool centre, bool to_far, int32_t& near, int32_t& far, int32_t size, int32_t spacing) {
    if (centre) return near + (far - near - size) / 2;
    if (to_far) {
        const int32_t at = far - size;
        far -= size + spacing;
        return at;
    }
    const int32_t at = near;
    near += size + spacing;
    return at;
}

}  // namespace childsizes
