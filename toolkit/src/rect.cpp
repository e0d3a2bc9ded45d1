/*
 * Combines rectangles held as a corner and a size, and saves and loads them. Both combinations go
 * through right and bottom edges and turn these back into sizes. The compound operators treat
 * empty rectangles specially, while plain + and * return the bare arithmetic.
 */
#include "toolkit/rect.h"

#include <algorithm>

#include "toolkit/stream.h"

namespace {

FXRect bounding(const FXRect& a, const FXRect& b) {
    const int32_t x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    const int32_t right = std::max(a.x + a.w, b.x + b.w), bottom = std::max(a.y + a.h, b.y + b.h);
    return FXRect(x, y, right - x, bottom - y);
}

// Rectangles that do not meet give a negative size: spans 0 to 10 and 20 to 30 yield x 20 and w
// -10.
FXRect overlap(const FXRect& a, const FXRect& b) {
    const int32_t x = std::max(a.x, b.x), y = std::max(a.y, b.y);
    const int32_t right = std::min(a.x + a.w, b.x + b.w), bottom = std::min(a.y + a.h, b.y + b.h);
    return FXRect(x, y, right - x, bottom - y);
}

}  // namespace

FXRect& FXRect::grow(int32_t left, int32_t right, int32_t top, int32_t bottom) {
    *this = FXRect(x - left, y - top, w + left + right, h + top + bottom);
    return *this;
}

FXRect& FXRect::operator+=(const FXRect& other) {
    // An empty rectangle still has a position, and bounding() would stretch the result to reach
    // it.
    if (other.empty()) return *this;
    if (empty()) return *this = other;
    return *this = bounding(*this, other);
}

FXRect& FXRect::operator*=(const FXRect& other) {
    *this = overlap(*this, other);
    if (empty()) *this = FXRect();
    return *this;
}

FXRect operator+(const FXRect& a, const FXRect& b) { return bounding(a, b); }

FXRect operator*(const FXRect& a, const FXRect& b) { return overlap(a, b); }

FXStream& operator<<(FXStream& store, const FXRect& rect) {
    // The order of the fields is the stored format and must stay the same as in operator>>.
    store.save(rect.x).save(rect.y).save(rect.w).save(rect.h);
    return store;
}

FXStream& operator>>(FXStream& store, FXRect& rect) {
    store.load(rect.x).load(rect.y).load(rect.w).load(rect.h);
    return store;
}
