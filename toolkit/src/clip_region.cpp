/*
 * Wraps a GrRegion as a value type with set operators. Each object owns a region of its own, which
 * the compound operators change in place before returning the object for chaining. The binary
 * operators copy the left operand and apply the compound form to the copy, and equality is built
 * on subtraction in turn.
 */
#include "toolkit/clip_region.h"

// A GrRect holds edges, not a size: x 10 with w 5 becomes x1 10 and x2 15, and fxrect turns that
// back.
GrRect fxgrrect(const FXRect& rect) { return GrRect{rect.x, rect.y, rect.x + rect.w, rect.y + rect.h}; }

FXRect fxrect(const GrRect& rect) { return FXRect(rect.x1, rect.y1, rect.x2 - rect.x1, rect.y2 - rect.y1); }

FXClipRegion::FXClipRegion() : region_(std::make_unique<GrRegion>()) {}

FXClipRegion::FXClipRegion(int32_t x, int32_t y, int32_t w, int32_t h) : FXClipRegion(FXRect(x, y, w, h)) {}

// Delegating first gives GrRegionSetRect an allocated region to fill.
FXClipRegion::FXClipRegion(const FXRect& rect) : FXClipRegion() { GrRegionSetRect(region_.get(), fxgrrect(rect)); }

FXClipRegion::FXClipRegion(const FXClipRegion& other) : FXClipRegion() {
    GrRegionAssign(region_.get(), other.region_.get());
}

FXClipRegion& FXClipRegion::operator=(const FXClipRegion& other) {
    GrRegionAssign(region_.get(), other.region_.get());
    return *this;
}

// GrRegionFree must run while the GrRegion still exists; the unique_ptr deletes the struct itself
// afterwards.
FXClipRegion::~FXClipRegion() { GrRegionFree(region_.get()); }

bool FXClipRegion::isEmpty() const { return !GrRegionNotEmpty(region_.get()); }

bool FXClipRegion::contains(int32_t x, int32_t y) const { return GrRegionContainsPoint(region_.get(), x, y); }

void FXClipRegion::bounds(FXRect& rect) const {
    GrRect out;
    GrRegionBounds(region_.get(), &out);
    rect = fxrect(out);
}

FXClipRegion& FXClipRegion::offset(int32_t dx, int32_t dy) {
    GrRegionOffset(region_.get(), dx, dy);
    return *this;
}

FXClipRegion& FXClipRegion::operator+=(const FXClipRegion& other) {
    GrRegionUnion(region_.get(), other.region_.get());
    return *this;
}

FXClipRegion& FXClipRegion::operator*=(const FXClipRegion& other) {
    GrRegionIntersect(region_.get(), other.region_.get());
    return *this;
}

FXClipRegion& FXClipRegion::operator-=(const FXClipRegion& other) {
    GrRegionSubtract(region_.get(), other.region_.get());
    return *this;
}

FXClipRegion& FXClipRegion::operator^=(const FXClipRegion& other) {
    // What only `other` covers must be worked out before *this shrinks; afterwards the overlap
    // would count as theirs and end up in the result.
    FXClipRegion theirs(other);
    theirs -= *this;
    *this -= other;
    return *this += theirs;
}

// Equal when neither region has a part the other lacks.
bool FXClipRegion::operator==(const FXClipRegion& other) const {
    return (*this - other).isEmpty() && (other - *this).isEmpty();
}

FXClipRegion operator+(const FXClipRegion& a, const FXClipRegion& b) { return FXClipRegion(a) += b; }
FXClipRegion operator*(const FXClipRegion& a, const FXClipRegion& b) { return FXClipRegion(a) *= b; }
FXClipRegion operator-(const FXClipRegion& a, const FXClipRegion& b) { return FXClipRegion(a) -= b; }
FXClipRegion operator^(const FXClipRegion& a, const FXClipRegion& b) { return FXClipRegion(a) ^= b; }
