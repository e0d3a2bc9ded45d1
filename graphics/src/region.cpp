/*
 * Keeps an area of pixels as horizontal bands, each a range of rows with a sorted list of x spans,
 * and does set operations on it. Ranges are half-open: x2 and y2 lie just outside. Bands run from
 * top to bottom without overlap, which the binary searches depend on. Union, subtraction and
 * intersection walk two band lists side by side, cut them at each other's edges, combine the spans
 * of shared rows and build a new list. A band may have no spans, so a region is empty when no band
 * has any, not when it has no bands.
 */
#include "graphics/region.h"

#include <algorithm>
#include <utility>

namespace {

using Spans = std::vector<GrSpan>;
using Bands = std::vector<GrBand>;

bool HasSpans(const GrRegion* region) {
    for (const GrBand& band : region->bands)
        if (!band.spans.empty()) return true;
    return false;
}

// Union of one span into a span list: spans overlapping [a, b) are joined
// with it; spans that only touch it stay separate.
void AddSpan(Spans& spans, int32_t a, int32_t b) {
    // Finds the first span ending beyond a. Adding [10, 22) to [0, 5) [8, 12) [20, 25) starts at
    // [8, 12), runs through [20, 25) and leaves [0, 5) [8, 25).
    auto first = std::upper_bound(spans.begin(), spans.end(), a,
                                  [](int32_t v, const GrSpan& s) { return v < s.x2; });
    auto end = first;
    while (end != spans.end() && end->x1 < b) ++end;
    if (first == end) {
        // Nothing overlaps, and first is the next span to the right, so inserting before it keeps
        // the order.
        spans.insert(first, GrSpan{a, b});
        return;
    }
    GrSpan joined{std::min(a, first->x1), std::max(b, (end - 1)->x2)};
    *first = joined;
    spans.erase(first + 1, end);
}

void UniteSpans(Spans& spans, const Spans& other) {
    for (const GrSpan& s : other) AddSpan(spans, s.x1, s.x2);
}

// A quick test of the outer ends only: true may still mean that the spans fit into each other's
// gaps.
bool OverlapInX(const Spans& a, const Spans& b) {
    return !a.empty() && !b.empty() && a.front().x1 < b.back().x2 && b.front().x1 < a.back().x2;
}

// The variable x marks how far a span is dealt with. For [0, 10) minus [2, 4) [6, 12) it goes 0,
// 4, 12, and the pieces [0, 2) and [4, 6) are kept.
void SubtractSpans(Spans& spans, const Spans& other) {
    if (!OverlapInX(spans, other)) return;
    Spans out;
    out.reserve(spans.size() + other.size());
    size_t j = 0;
    for (const GrSpan& s : spans) {
        int32_t x = s.x1;
        while (j < other.size() && other[j].x2 <= x) ++j;
        // A separate index, because a span of the other list may reach into the next span here and
        // must be seen again.
        size_t k = j;
        while (k < other.size() && other[k].x1 < s.x2) {
            if (other[k].x1 > x) out.push_back(GrSpan{x, other[k].x1});
            x = std::max(x, other[k].x2);
            if (x >= s.x2) break;
            ++k;
        }
        if (x < s.x2) out.push_back(GrSpan{x, s.x2});
    }
    spans = std::move(out);
}

void IntersectSpans(Spans& spans, const Spans& other) {
    // Without overlap nothing is shared, so the result is empty, whereas subtraction leaves the
    // spans alone.
    if (!OverlapInX(spans, other)) {
        spans.clear();
        return;
    }
    Spans out;
    size_t j = 0;
    for (const GrSpan& s : spans) {
        while (j < other.size() && other[j].x2 <= s.x1) ++j;
        // Each span of the other list that begins before s ends gives at most one piece, from the
        // larger start to the smaller end.
        for (size_t k = j; k < other.size() && other[k].x1 < s.x2; ++k) {
            int32_t a = std::max(s.x1, other[k].x1);
            int32_t b = std::min(s.x2, other[k].x2);
            if (a < b) out.push_back(GrSpan{a, b});
        }
    }
    spans = std::move(out);
}

// Appends a band, merging it into the band above when their span lists match.
void Emit(Bands& out, int32_t y1, int32_t y2, Spans spans) {
    // Callers may pass an empty row range, which leaves no band.
    if (y1 >= y2) return;
    // Both conditions are needed: rows 0 to 5 and 5 to 9 with equal spans become 0 to 9, but a gap
    // between them keeps them apart.
    if (!out.empty() && out.back().y2 == y1 && out.back().spans == spans) {
        out.back().y2 = y2;
        return;
    }
    out.push_back(GrBand{y1, y2, std::move(spans)});
}

// Index of the first band whose bottom lies below row y.
size_t FirstBandBelow(const Bands& bands, int32_t y) {
    // Bands ending at or above y are skipped: with rows 0 to 10 and 10 to 20, y = 10 gives index
    // 1. If all end above, the result is the number of bands.
    return std::upper_bound(bands.begin(), bands.end(), y,
                            [](int32_t v, const GrBand& b) { return v < b.y2; }) -
           bands.begin();
}

// Both regions need at least one band, which callers make sure of with HasSpans first.
bool NoVerticalOverlap(const GrRegion* a, const GrRegion* b) {
    return b->bands.front().y1 >= a->bands.back().y2 || a->bands.front().y1 >= b->bands.back().y2;
}

}  // namespace

GrRegion::GrRegion(const GrRect& rect) { GrRegionSetRect(this, rect); }

void GrRegionFree(GrRegion* region) {
    // Swapping with a temporary gives the memory back, while clear would keep the capacity.
    Bands().swap(region->bands);
}

void GrRegionAssign(GrRegion* destination, const GrRegion* source) {
    if (destination == source) return;
    destination->bands = source->bands;
}

void GrRegionSetRect(GrRegion* region, const GrRect& rect) {
    region->bands.clear();
    if (rect.empty()) return;
    region->bands.push_back(GrBand{rect.y1, rect.y2, {GrSpan{rect.x1, rect.x2}}});
}

void GrRegionAddRect(GrRegion* region, const GrRect& rect) {
    if (rect.empty()) return;
    // A region holding only empty bands is replaced, so those do not linger.
    if (!HasSpans(region)) {
        GrRegionSetRect(region, rect);
        return;
    }
    GrRegion r(rect);
    GrRegionUnion(region, &r);
}

void GrRegionSubtractRect(GrRegion* region, const GrRect& rect) {
    if (rect.empty()) return;
    GrRegion r(rect);
    GrRegionSubtract(region, &r);
}

void GrRegionIntersectRect(GrRegion* region, const GrRect& rect) {
    if (rect.empty()) {
        region->bands.clear();
        return;
    }
    GrRegion r(rect);
    GrRegionIntersect(region, &r);
}

void GrRegionSubtract(GrRegion* region, const GrRegion* other) {
    if (!HasSpans(region) || !HasSpans(other)) return;
    // Handled apart because the sweep moves spans out of one list while it still reads the other.
    if (region == other) {
        region->bands.clear();
        return;
    }
    if (NoVerticalOverlap(region, other)) return;

    Bands& in = region->bands;
    const Bands& sub = other->bands;
    size_t i = FirstBandBelow(in, sub.front().y1);
    Bands out;
    out.reserve(in.size() + sub.size());
    // These bands lie wholly above the other region and pass through unchanged.
    for (size_t k = 0; k < i; ++k) out.push_back(std::move(in[k]));

    size_t j = 0;
    int32_t top = i < in.size() ? in[i].y1 : 0;  // top of what is left of band i
    // Each step either finishes a band or moves top down. Taking x 2 to 4, rows 3 to 6, from a
    // square of 10 by 10 emits rows 0 to 3 whole, rows 3 to 6 as [0, 2) [4, 10), and leaves rows 6
    // to 10 for the loop below.
    while (i < in.size() && j < sub.size()) {
        GrBand& b = in[i];
        const GrBand& p = sub[j];
        if (p.y2 <= top) {
            ++j;
        } else if (p.y1 >= b.y2) {
            Emit(out, top, b.y2, std::move(b.spans));
            if (++i < in.size()) top = in[i].y1;
        } else if (top < p.y1) {
            // The spans are copied, not moved, since the lower rows of this band still need them.
            Emit(out, top, p.y1, b.spans);
            top = p.y1;
        } else if (p.y2 >= b.y2) {
            Spans s = std::move(b.spans);
            SubtractSpans(s, p.spans);
            Emit(out, top, b.y2, std::move(s));
            // Go on in the other list only if both bands end on the same row; otherwise p also
            // reaches further down.
            if (p.y2 == b.y2) ++j;
            if (++i < in.size()) top = in[i].y1;
        } else {
            Spans s = b.spans;
            SubtractSpans(s, p.spans);
            Emit(out, top, p.y2, std::move(s));
            top = p.y2;
            ++j;
        }
    }
    // The first band here may be partly used up, so it starts at top; the later ones start at
    // their own y1.
    for (; i < in.size(); ++i) {
        Emit(out, top, in[i].y2, std::move(in[i].spans));
        if (i + 1 < in.size()) top = in[i + 1].y1;
    }
    in = std::move(out);
}

void GrRegionIntersect(GrRegion* region, const GrRegion* other) {
    if (!HasSpans(region) || region == other) return;
    if (!HasSpans(other) || NoVerticalOverlap(region, other)) {
        region->bands.clear();
        return;
    }
    Bands& in = region->bands;
    const Bands& with = other->bands;
    // Bands before this index lie above the other region and, unlike in a subtraction, are left
    // out of the result.
    size_t i = FirstBandBelow(in, with.front().y1);
    Bands out;
    // Rows above the first band of the other region cannot be shared, so the sweep starts at the
    // lower of the two tops.
    int32_t top = i < in.size() ? std::max(in[i].y1, with.front().y1) : 0;
    size_t j = 0;
    while (i < in.size() && j < with.size()) {
        GrBand& b = in[i];
        const GrBand& p = with[j];
        if (p.y2 <= top) {
            ++j;
        } else if (p.y2 < b.y2) {
            // This band goes on below p, so its spans are copied for the rows still to come.
            Spans s = b.spans;
            IntersectSpans(s, p.spans);
            Emit(out, top, p.y2, std::move(s));
            top = p.y2;
            ++j;
        } else {
            Spans s = std::move(b.spans);
            IntersectSpans(s, p.spans);
            Emit(out, top, b.y2, std::move(s));
            if (p.y2 == b.y2) ++j;
            if (++i < in.size()) top = in[i].y1;
        }
    }
    in = std::move(out);
}

void GrRegionUnion(GrRegion* region, const GrRegion* other) {
    if (region == other || !HasSpans(other)) return;
    if (!HasSpans(region)) {
        // A region without spans simply takes over the other's bands.
        GrRegionAssign(region, other);
        return;
    }
    Bands& in = region->bands;
    const Bands& add = other->bands;
    size_t i = FirstBandBelow(in, add.front().y1);
    Bands out;
    out.reserve(in.size() + add.size() * 2);
    for (size_t k = 0; k < i; ++k) out.push_back(std::move(in[k]));

    size_t j = 0;
    int32_t top = i < in.size() ? in[i].y1 : 0;   // what is left of band i
    int32_t ptop = add.front().y1;                 // what is left of band j
    // Tracks a remaining top for both lists. Uniting x 0 to 5, rows 0 to 10, with x 3 to 8, rows 4
    // to 12, emits rows 0 to 4 as [0, 5) and rows 4 to 10 as [0, 8); rows 10 to 12 as [3, 8)
    // follow after the loop.
    while (i < in.size() && j < add.size()) {
        GrBand& b = in[i];
        const GrBand& p = add[j];
        if (p.y2 <= top) {
            Emit(out, ptop, p.y2, p.spans);
            int32_t bottom = p.y2;
            ++j;
            if (j < add.size()) ptop = add[j].y1;
            int32_t next = (j < add.size() && add[j].y1 < top) ? add[j].y1 : top;
            // Fills the rows up to the next band with an empty one: adding rows 0 to 10 above a
            // band at row 30 puts an empty band at rows 10 to 30.
            if (bottom < next) Emit(out, bottom, next, {});
        } else if (ptop < top) {
            Emit(out, ptop, top, p.spans);
            ptop = top;
        } else if (ptop > top) {
            // Only the rows before p begins are free of it, so the cut is at p's top or at the
            // band's own end, whichever comes first.
            int32_t cut = std::min(ptop, b.y2);
            Emit(out, top, cut, b.spans);
            if (cut == b.y2) {
                if (++i < in.size()) top = in[i].y1;
            } else {
                top = cut;
            }
        } else if (p.y2 < b.y2) {
            // From here on both bands start on the same row, so their spans can be joined down to
            // the nearer bottom.
            Spans s = b.spans;
            UniteSpans(s, p.spans);
            Emit(out, top, p.y2, std::move(s));
            top = p.y2;
            ++j;
            if (j < add.size()) ptop = add[j].y1;
        } else {
            Spans s = std::move(b.spans);
            UniteSpans(s, p.spans);
            Emit(out, top, b.y2, std::move(s));
            ptop = b.y2;
            // The index j moves only when both bands end together; otherwise the rest of p goes on
            // from b.y2.
            if (p.y2 == b.y2 && ++j < add.size()) ptop = add[j].y1;
            if (++i < in.size()) top = in[i].y1;
        }
    }
    if (i < in.size()) {
        for (; i < in.size(); ++i) {
            Emit(out, top, in[i].y2, std::move(in[i].spans));
            if (i + 1 < in.size()) top = in[i + 1].y1;
        }
    } else {
        // Appended bands are not merged; a gap before one is held by an empty band.
        for (; j < add.size(); ++j) {
            int32_t y1 = ptop;
            if (!out.empty()) {
                int32_t bottom = out.back().y2;
                // Never starts above the bottom of the last band, which keeps the bands from
                // overlapping.
                if (y1 < bottom) y1 = bottom;
                if (y1 > bottom) out.push_back(GrBand{bottom, y1, {}});
            }
            if (y1 < add[j].y2) out.push_back(GrBand{y1, add[j].y2, add[j].spans});
            if (j + 1 < add.size()) ptop = add[j + 1].y1;
        }
    }
    in = std::move(out);
}

// Shifting everything by the same amount keeps the order and the gaps, so the lists need no
// rebuilding.
void GrRegionOffset(GrRegion* region, int32_t dx, int32_t dy) {
    if (dx == 0 && dy == 0) return;
    for (GrBand& band : region->bands) {
        band.y1 += dy;
        band.y2 += dy;
        if (dx != 0) {
            for (GrSpan& s : band.spans) {
                s.x1 += dx;
                s.x2 += dx;
            }
        }
    }
}

bool GrRegionNotEmpty(const GrRegion* region) { return HasSpans(region); }

// The first band with spans gives the top and the last one the bottom, while left and right need
// all of them. Empty bands are skipped, as they would stretch the box.
void GrRegionBounds(const GrRegion* region, GrRect* out) {
    bool any = false;
    GrRect r;
    for (const GrBand& band : region->bands) {
        if (band.spans.empty()) continue;
        if (!any) {
            r = GrRect{band.spans.front().x1, band.y1, band.spans.back().x2, band.y2};
            any = true;
        } else {
            r.x1 = std::min(r.x1, band.spans.front().x1);
            r.x2 = std::max(r.x2, band.spans.back().x2);
            r.y2 = band.y2;
        }
    }
    *out = any ? r : GrRect{};
}

// Gives the leftmost pixel of the top row in use. An empty region gives (0, 0), which could also
// be a real point, so test GrRegionNotEmpty first where that matters.
void GrRegionFirstPoint(const GrRegion* region, int32_t* x, int32_t* y) {
    for (const GrBand& band : region->bands) {
        if (band.spans.empty()) continue;
        *x = band.spans.front().x1;
        *y = band.y1;
        return;
    }
    *x = 0;
    *y = 0;
}

const GrBand* GrRegionBandAt(const GrRegion* region, int32_t y) {
    const Bands& bands = region->bands;
    // Finds the first band starting below y, so only the one before it can hold y. With rows 0 to
    // 10 and 20 to 30, y = 15 steps back to the first band, which ends too early, and the result
    // is null.
    auto it = std::upper_bound(bands.begin(), bands.end(), y,
                               [](int32_t v, const GrBand& b) { return v < b.y1; });
    if (it == bands.begin()) return nullptr;
    --it;
    return y < it->y2 ? &*it : nullptr;
}

bool GrRegionContainsPoint(const GrRegion* region, int32_t x, int32_t y) {
    const GrBand* band = GrRegionBandAt(region, y);
    if (!band) return false;
    const Spans& spans = band->spans;
    // The same search across x; a band without spans ends at the begin test and gives false.
    auto it = std::upper_bound(spans.begin(), spans.end(), x,
                               [](int32_t v, const GrSpan& s) { return v < s.x1; });
    if (it == spans.begin()) return false;
    --it;
    return x < it->x2;
}
