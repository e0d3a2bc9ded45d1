#pragma once
// Rectangles and regions. A region is a stack of horizontal bands, each
// holding sorted half-open x-spans; every clip, visible area and exposure of
// the layer is one.
#include <cstdint>
#include <vector>

struct GrRect {
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;  // exclusive
    int32_t y2 = 0;  // exclusive

    bool empty() const { return !(x1 < x2 && y1 < y2); }
    bool operator==(const GrRect&) const = default;
};

struct GrSpan {
    int32_t x1;
    int32_t x2;  // exclusive
    bool operator==(const GrSpan&) const = default;
};

struct GrBand {
    int32_t y1;
    int32_t y2;  // exclusive
    std::vector<GrSpan> spans;
};

// Bands are sorted top to bottom and contiguous over the covered range (a
// vertical gap is a band without spans). Spans in a band are sorted, never
// empty and never overlap; spans that only touch stay separate.
class GrRegion {
public:
    GrRegion() = default;
    explicit GrRegion(const GrRect& rect);

    std::vector<GrBand> bands;
};

void GrRegionFree(GrRegion* region);
void GrRegionAssign(GrRegion* destination, const GrRegion* source);
void GrRegionSetRect(GrRegion* region, const GrRect& rect);
void GrRegionAddRect(GrRegion* region, const GrRect& rect);
void GrRegionSubtractRect(GrRegion* region, const GrRect& rect);
void GrRegionIntersectRect(GrRegion* region, const GrRect& rect);
void GrRegionUnion(GrRegion* region, const GrRegion* other);
void GrRegionSubtract(GrRegion* region, const GrRegion* other);
void GrRegionIntersect(GrRegion* region, const GrRegion* other);
void GrRegionOffset(GrRegion* region, int32_t dx, int32_t dy);
bool GrRegionNotEmpty(const GrRegion* region);
void GrRegionBounds(const GrRegion* region, GrRect* out);
void GrRegionFirstPoint(const GrRegion* region, int32_t* x, int32_t* y);
bool GrRegionContainsPoint(const GrRegion* region, int32_t x, int32_t y);
// The band holding row y, or none.
const GrBand* GrRegionBandAt(const GrRegion* region, int32_t y);
