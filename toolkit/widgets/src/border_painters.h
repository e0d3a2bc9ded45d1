#pragma once
// The frame styles' painters, shared by frames and packers: each draws
// 1-pixel lines in the colours it is given, later fills over earlier ones.
#include <cstdint>

#include "toolkit/dc.h"
#include "toolkit/types.h"
#include "widgets/frame.h"

namespace border {

struct Colors {
    FXColor base;
    FXColor hilite;
    FXColor shadow;
    FXColor border;
};

void DrawLine(FXDC& dc, const Colors& c, int32_t x, int32_t y, int32_t w, int32_t h);
void DrawRaised(FXDC& dc, const Colors& c, int32_t x, int32_t y, int32_t w, int32_t h);
void DrawSunken(FXDC& dc, const Colors& c, int32_t x, int32_t y, int32_t w, int32_t h);
void DrawRidge(FXDC& dc, const Colors& c, int32_t x, int32_t y, int32_t w, int32_t h);
void DrawGroove(FXDC& dc, const Colors& c, int32_t x, int32_t y, int32_t w, int32_t h);
void DrawDoubleRaised(FXDC& dc, const Colors& c, int32_t x, int32_t y, int32_t w, int32_t h);
void DrawDoubleSunken(FXDC& dc, const Colors& c, int32_t x, int32_t y, int32_t w, int32_t h);

// The painter of a frame style, on a frame or a packer (their painters
// differ: only the frame's groove asks the theme); none for style 0.
template <class Owner>
void DrawStyle(Owner& owner, uint32_t style, FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    switch (style & FRAME_MASK) {
        case FRAME_SUNKEN: owner.drawSunkenRectangle(dc, x, y, w, h); break;
        case FRAME_RAISED: owner.drawRaisedRectangle(dc, x, y, w, h); break;
        case FRAME_LINE: owner.drawBorderRectangle(dc, x, y, w, h); break;
        case FRAME_GROOVE: owner.drawGrooveRectangle(dc, x, y, w, h); break;
        case FRAME_THICK_SUNKEN: owner.drawDoubleSunkenRectangle(dc, x, y, w, h); break;
        case FRAME_THICK_RAISED: owner.drawDoubleRaisedRectangle(dc, x, y, w, h); break;
        case FRAME_RIDGE: owner.drawRidgeRectangle(dc, x, y, w, h); break;
        default: break;
    }
}

}  // namespace border
