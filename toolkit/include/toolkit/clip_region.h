#pragma once
// An arbitrary area of pixels, owning one graphics-layer region; the region
// algebra is the graphics layer's.
#include <memory>

#include "graphics/region.h"
#include "toolkit/rect.h"

class FXClipRegion {
public:
    FXClipRegion();
    // The rectangle; an empty one gives an empty region.
    FXClipRegion(int32_t x, int32_t y, int32_t w, int32_t h);
    explicit FXClipRegion(const FXRect& rect);
    FXClipRegion(const FXClipRegion& other);
    FXClipRegion& operator=(const FXClipRegion& other);
    ~FXClipRegion();

    bool isEmpty() const;
    bool contains(int32_t x, int32_t y) const;
    // All zero for an empty region.
    void bounds(FXRect& rect) const;
    FXClipRegion& offset(int32_t dx, int32_t dy);

    FXClipRegion& operator+=(const FXClipRegion& other);
    FXClipRegion& operator*=(const FXClipRegion& other);
    FXClipRegion& operator-=(const FXClipRegion& other);
    FXClipRegion& operator^=(const FXClipRegion& other);

    bool operator==(const FXClipRegion& other) const;

    GrRegion* region() { return region_.get(); }
    const GrRegion* region() const { return region_.get(); }

private:
    std::unique_ptr<GrRegion> region_;
};

FXClipRegion operator+(const FXClipRegion& a, const FXClipRegion& b);
FXClipRegion operator*(const FXClipRegion& a, const FXClipRegion& b);
FXClipRegion operator-(const FXClipRegion& a, const FXClipRegion& b);
FXClipRegion operator^(const FXClipRegion& a, const FXClipRegion& b);

// The graphics layer's form {x1, y1, x2, y2} and back.
GrRect fxgrrect(const FXRect& rect);
FXRect fxrect(const GrRect& rect);
