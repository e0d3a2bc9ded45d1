#pragma once
// The layout hints of a child (options & LAYOUT_MASK) and the packing
// options of the composites that place children.
#include <cstdint>

enum FXLayoutHint : uint32_t {
    LAYOUT_SIDE_TOP = 0x0,  // packers: the side a child goes against (mask 0x3)
    LAYOUT_SIDE_BOTTOM = 0x1,
    LAYOUT_SIDE_LEFT = 0x2,
    LAYOUT_SIDE_RIGHT = 0x3,
    LAYOUT_SIDE_MASK = 0x3,
    LAYOUT_RIGHT = 0x4,      // against the right edge
    LAYOUT_CENTER_X = 0x8,
    LAYOUT_FIX_X = LAYOUT_RIGHT | LAYOUT_CENTER_X,  // both: the child's own x
    LAYOUT_BOTTOM = 0x10,
    LAYOUT_CENTER_Y = 0x20,
    LAYOUT_FIX_Y = LAYOUT_BOTTOM | LAYOUT_CENTER_Y,
    LAYOUT_FIX_WIDTH = 0x100,  // the child's own width
    LAYOUT_FIX_HEIGHT = 0x200,
    LAYOUT_FILL_X = 0x400,
    LAYOUT_FILL_Y = 0x800,
};

enum FXPackOption : uint32_t {
    PACK_UNIFORM_HEIGHT = 0x8000,
    PACK_UNIFORM_WIDTH = 0x10000,
};
