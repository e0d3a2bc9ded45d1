#pragma once
// Points, line segments and elliptic arcs handed to the drawing context, in
// 16-bit coordinates.
#include <cstdint>

struct FXPoint {
    int16_t x = 0;
    int16_t y = 0;
};

struct FXSegment {
    int16_t x1 = 0;
    int16_t y1 = 0;
    int16_t x2 = 0;
    int16_t y2 = 0;
};

// Angles in 64ths of a degree.
struct FXEllipseArc {
    int16_t x = 0;
    int16_t y = 0;
    int16_t w = 0;
    int16_t h = 0;
    int16_t start = 0;
    int16_t extent = 0;
};
