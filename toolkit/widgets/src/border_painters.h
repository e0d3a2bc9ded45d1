#pragma once
// The frame styles' painters, shared by frames and packers: each draws
// 1-pixel lines in the colours it is given, later fills over earlier ones.
#include <cstdint>

#include "toolkit/dc.h"
#include "toolkit/types.h"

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

}  // namespace border
