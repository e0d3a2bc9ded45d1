#pragma once
// A rectangle of four 16-bit values: the top-left corner and the size. A
// width or height below 1 makes it empty.
#include <cstdint>

class FXStream;

struct FXRect {
    int16_t x = 0;
    int16_t y = 0;
    int16_t w = 0;
    int16_t h = 0;

    constexpr FXRect() = default;
    constexpr FXRect(int32_t xx, int32_t yy, int32_t ww, int32_t hh)
        : x(static_cast<int16_t>(xx)), y(static_cast<int16_t>(yy)), w(static_cast<int16_t>(ww)),
          h(static_cast<int16_t>(hh)) {}

    bool empty() const { return w < 1 || h < 1; }
    bool operator==(const FXRect&) const = default;

    FXRect& grow(int32_t n) { return grow(n, n, n, n); }
    FXRect& grow(int32_t dx, int32_t dy) { return grow(dx, dx, dy, dy); }
    FXRect& grow(int32_t left, int32_t right, int32_t top, int32_t bottom);
    FXRect& shrink(int32_t n) { return grow(-n); }
    FXRect& shrink(int32_t dx, int32_t dy) { return grow(-dx, -dy); }
    FXRect& shrink(int32_t left, int32_t right, int32_t top, int32_t bottom) {
        return grow(-left, -right, -top, -bottom);
    }

    // Union: an empty side gives way to the other.
    FXRect& operator+=(const FXRect& other);
    // Intersection; nothing in common makes all four values 0.
    FXRect& operator*=(const FXRect& other);
    FXRect& intersect(const FXRect& other) { return *this *= other; }
};

// The bounding rectangle of both, empty ones counted.
FXRect operator+(const FXRect& a, const FXRect& b);
// The overlap without clamping: w or h may come out 0 or negative.
FXRect operator*(const FXRect& a, const FXRect& b);

FXStream& operator<<(FXStream& store, const FXRect& rect);
FXStream& operator>>(FXStream& store, FXRect& rect);
