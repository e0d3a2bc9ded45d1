#include "contexts/raster.h"

#include <climits>
#include <cmath>

namespace {

constexpr int64_t kQuarter = 5760;  // 90 degrees in 1/64 degree
constexpr int64_t kTurn = 4 * kQuarter;
constexpr double kRadiansPerUnit = 0.000272707695624114;  // pi / 11520

// Half-open box of one quadrant; quadrants past 3 (end angles beyond a
// whole turn) count by their low two bits. Halves of an odd size share the
// middle column or row.
struct Box {
    int32_t x1, y1, x2, y2;
};

Box QuadrantBox(int32_t x, int32_t y, int32_t w, int32_t h, int64_t q) {
    Box b;
    if ((q + 1) & 2) b.x1 = x, b.x2 = x + (w + 1) / 2;  // left half: quadrants 1 and 2
    else b.x1 = x + w / 2, b.x2 = x + w;
    if (q & 2) b.y1 = y + h / 2, b.y2 = y + h;  // lower half: quadrants 2 and 3
    else b.y1 = y, b.y2 = y + (h + 1) / 2;
    return b;
}

GrPoint32 PointAt(int64_t angle, int32_t x, int32_t y, int32_t w, int32_t h) {
    double r = static_cast<double>(angle) * kRadiansPerUnit;
    return GrPoint32{x + static_cast<int32_t>(((std::cos(r) + 1) * (w - 1) + 1) / 2),
                     y + static_cast<int32_t>(((1 - std::sin(r)) * (h - 1) + 1) / 2)};
}

// The triangle a cut quadrant box leaves out of the pie, between the ray to
// p, the axis or row through p and the centre row or column; b is the
// quadrant's box before the cut.
GrWedge StartWedge(int64_t q, const Box& b, GrPoint32 p) {
    int32_t xs = b.x1, xe = b.x2 - 1, ys = b.y1, ye = b.y2 - 1;
    switch (q & 3) {
        case 0: return {{xs, p.y}, {xs, ye}, p, {xs, ye}};
        case 1: return {p, {p.x, ye}, p, {xe, ye}};
        case 2: return {{xe, ys}, p, {xe, ys}, {xe, p.y}};
        default: return {{xs, ys}, p, {p.x, ys}, p};
    }
}

GrWedge EndWedge(int64_t q, const Box& b, GrPoint32 p) {
    int32_t xs = b.x1, xe = b.x2 - 1, ys = b.y1, ye = b.y2 - 1;
    switch (q & 3) {
        case 0: return {p, {xs, ye}, p, {p.x, ye}};
        case 1: return {p, {xe, ye}, {xe, p.y}, {xe, ye}};
        case 2: return {{p.x, ys}, p, {xe, ys}, p};
        default: return {{xs, ys}, {xs, p.y}, {xs, ys}, p};
    }
}

int64_t FloorDiv4(int64_t v) { return v >= 0 ? v / 4 : -((-v + 3) / 4); }

}  // namespace

bool GrEllipse::Step() {
    if (xr - xl < 2) return false;
    if (E < 0) {
        ++xl, --xr, C -= B, E += C;
        if (E < 0) return true;
    }
    --yt, ++yb, D += A, E -= D;
    return true;
}

bool GrEllipse::NextRows() {
    while (E < 0) {
        if (xl > xr) return false;
        ++xl, --xr, C -= B, E += C;
    }
    --yt, ++yb, D += A, E -= D;
    return true;
}

bool GrDrawArcRegion(GrEllipse* e, int64_t x64, int64_t y64, int64_t w64, int64_t h64, int32_t start,
                     int32_t extent, const GrRegion& clip) {
    e->sector = GrRegion();
    e->wedge_count = 0;
    if (w64 < 1 || h64 < 1 || w64 > kGrLargestEllipse || h64 > kGrLargestEllipse) return false;
    // A box reaching past 32-bit coordinates lies far off every surface.
    if (x64 < INT32_MIN || y64 < INT32_MIN || x64 + w64 > INT32_MAX || y64 + h64 > INT32_MAX) return false;
    int32_t x = static_cast<int32_t>(x64), y = static_cast<int32_t>(y64);
    int32_t w = static_cast<int32_t>(w64), h = static_cast<int32_t>(h64);

    // Start a in 0..23039 and end t = a + extent, or a whole turn.
    int64_t a = start, t;
    if (extent > -kTurn && extent < kTurn) {
        int64_t span = extent;
        if (span < 0) a += span, span = -span;
        a = a < 0 ? (kTurn - 1) - ((-a - 1) % kTurn) : a % kTurn;
        t = a + span;
    } else {
        a = 0, t = kTurn;
    }

    auto add = [&](const Box& b) { GrRegionAddRect(&e->sector, GrRect{b.x1, b.y1, b.x2, b.y2}); };
    int64_t qs = a / kQuarter, qe = t / kQuarter, q = qs;
    bool has_start = false, has_end = false, holding = false;
    GrWedge start_wedge{}, end_wedge{};
    Box held{};
    if (a % kQuarter) {
        Box b = QuadrantBox(x, y, w, h, qs);
        GrPoint32 p = PointAt(a, x, y, w, h);
        start_wedge = StartWedge(qs, b, p);
        has_start = true;
        if (!(qs & 2)) b.x2 = p.x + 1;
        else b.x1 = p.x;
        if (!((qs + 1) & 2)) b.y2 = p.y + 1;
        else b.y1 = p.y;
        if (qe == qs) held = b, holding = true;  // the end cuts it too
        else add(b);
        ++q;
    }
    for (; q < qe; ++q) add(QuadrantBox(x, y, w, h, q));
    if (t % kQuarter) {
        Box whole = QuadrantBox(x, y, w, h, qe);
        Box b = holding ? held : whole;
        GrPoint32 p = PointAt(t, x, y, w, h);
        end_wedge = EndWedge(qe, whole, p);
        has_end = true;
        if (!(qe & 2)) b.x1 = p.x;
        else b.x2 = p.x + 1;
        if ((qe + 1) & 2) b.y2 = p.y + 1;
        else b.y1 = p.y;
        add(b);
    }

    if (has_start && has_end && qs == qe) {  // one wedge between the two rays
        if (!(qs & 2)) start_wedge.l1 = end_wedge.l1, start_wedge.l2 = end_wedge.l2;
        else start_wedge.r1 = end_wedge.r1, start_wedge.r2 = end_wedge.r2;
        e->wedges[e->wedge_count++] = start_wedge;
    } else {
        if (has_start) e->wedges[e->wedge_count++] = start_wedge;
        if (has_end) e->wedges[e->wedge_count++] = end_wedge;
    }
    GrRegionIntersect(&e->sector, &clip);

    int64_t W = w, H = h;
    e->xl = x;
    e->xr = x + w - 1;
    e->top = y;
    e->A = 2 * W * W;
    e->B = 2 * H * H;
    e->C = W * H * H;
    if (h & 1) {
        e->yt = e->yb = y + h / 2;
        e->D = W * W;
        e->E = FloorDiv4((2 * W - 1) * H * H) - e->D;
    } else {
        e->yt = y + h / 2 - 1;
        e->yb = y + h / 2;
        e->D = 2 * W * W;
        e->E = FloorDiv4((2 * W - 1) * H * H - W * W) - 2 * W * W;
    }
    return true;
}

int32_t GrEdgeColumn(GrPoint32 a, GrPoint32 b, int32_t y, bool left_bound) {
    int64_t dy = int64_t{b.y} - a.y, dx = int64_t{b.x} - a.x;
    if (dy <= 0) return left_bound ? std::min(a.x, b.x) : std::max(a.x, b.x);
    int64_t n = (int64_t{y} - a.y) * dx;  // ceil(n / dy)
    int64_t q = n >= 0 ? (n + dy - 1) / dy : -((-n) / dy);
    return static_cast<int32_t>(a.x + q);
}
