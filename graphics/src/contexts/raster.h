#pragma once
// Which pixels the shape and text operations cover: lines, outlines and pies
// of ellipses, convex polygons, and text from the bitmap fonts. One set of
// algorithms for every context family, on the screen and in images; the
// families differ only in how they write a pixel or a span.
//
// GrRasterOps<Base> implements DrawLine, DrawArc, FillArc, FillPolygon,
// DrawText8 and DrawText16 on top of a context class Base. Everything below
// works in absolute coordinates. Base offers (protected is enough):
//   origin_x_, origin_y_        the current origin
//   clip_                       the clip region
//   stipple_[8], transparent_   stored stipple rows (by absolute row mod 8)
//   foreground_, background_    pixel values of the context's format
//   ClipArea(GrRegion*)         cuts a region to the clip and the surface
//   BeginDraw(area), EndDraw()  opens and closes a drawing section over an
//                               area (the screen's; nothing on an image)
//   PaintPixel(x, y)            the paint rule at a pixel on the surface
//   PaintSpan(y, x1, x2)        the paint rule over a span on the surface
//   FillSpan(y, x1, x2, pixel)  a plain store: no stipple, no raster function
// Glyphs of more than one bit per pixel go through the context's own
// DrawImageAlpha.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "graphics/context.h"
#include "graphics/font.h"
#include "graphics/image.h"
#include "graphics/region.h"

struct GrPoint32 {
    int32_t x;
    int32_t y;
};

// Two edges of a pie piece that the quadrant boxes leave out: the left
// bound L runs from l1 to l2, the right bound R (inclusive) from r1 to r2.
struct GrWedge {
    GrPoint32 l1, l2, r1, r2;
};

// The ellipse inscribed in a box, walked outwards from its centre row one
// pair of rows at a time with 64-bit integer terms.
struct GrEllipse {
    int32_t xl = 0, xr = 0;  // left and right column of the current rows
    int32_t yt = 0, yb = 0;  // upper and lower row (equal on an odd box's centre row)
    int32_t top = 0;         // the box's top row
    GrRegion sector;         // the part of the box in the angular range, clipped
    GrWedge wedges[2];
    int wedge_count = 0;
    int64_t A = 0, B = 0, C = 0, D = 0, E = 0;

    // One step of the outline walk: the columns move in, or the rows move
    // out by one. False once the walk is over.
    bool Step();
    // Moves the columns in while the decision term asks for it, then the
    // rows out by one. False when the columns have crossed (every row from
    // here on is empty).
    bool NextRows();
};

// Boxes larger than this draw nothing: the 64-bit terms of bigger ones
// would overflow, and no screen or image comes near it. Neither do boxes
// reaching beyond 32-bit coordinates.
inline constexpr int64_t kGrLargestEllipse = 1 << 20;

// Sets up the ellipse for the box (x, y, w, h) and the angles (1/64
// degree, counter-clockwise from three o'clock): the sector region cut to
// `clip`, the pie wedges and the stepping terms. False when the box is
// empty or too large; nothing is drawn then.
bool GrDrawArcRegion(GrEllipse* ellipse, int64_t x, int64_t y, int64_t w, int64_t h, int32_t start,
                     int32_t extent, const GrRegion& clip);

// Column of the edge from a to b on row y, a.y <= y <= b.y: a.x + ceil((y -
// a.y) x dx / dy). An edge without height gives its leftmost column as a
// left bound and its rightmost as a right bound.
int32_t GrEdgeColumn(GrPoint32 a, GrPoint32 b, int32_t y, bool left_bound);

// The cells of the line between two end points, both painted, walked from
// the upper end. Calls paint(x, y) for those whose major-axis coordinate
// lies within the bounds (so a long line costs what its visible part does).
// Vertical and horizontal lines are left to the caller.
template <class F>
void GrWalkLine(int64_t xs, int64_t ys, int64_t xe, int64_t ye, const GrRect& bounds, F&& paint) {
    int64_t step = xe >= xs ? 1 : -1;
    int64_t cols = (xe >= xs ? xe - xs : xs - xe) + 1;
    int64_t rows = ye - ys + 1;
    // Products of two such distances need more than 64 bits.
    auto part = [](int64_t k, int64_t n, int64_t d) {
        return static_cast<int64_t>(static_cast<__int128>(k) * n / d);
    };
    // Column k (shallow) or row k (steep) from the start; the minor
    // coordinate is what the error term of the walk gives there.
    int64_t kmin, kmax;
    if (cols >= rows) {
        if (step > 0) kmin = int64_t{bounds.x1} - xs, kmax = int64_t{bounds.x2} - 1 - xs;
        else kmin = int64_t{xs} - (int64_t{bounds.x2} - 1), kmax = int64_t{xs} - bounds.x1;
        kmin = std::max<int64_t>(kmin, 0);
        kmax = std::min(kmax, cols - 1);
        for (int64_t k = kmin; k <= kmax; ++k)
            paint(static_cast<int32_t>(xs + step * k), static_cast<int32_t>(ys + part(k, rows, cols)));
    } else {
        kmin = std::max<int64_t>(int64_t{bounds.y1} - ys, 0);
        kmax = std::min(int64_t{bounds.y2} - 1 - ys, rows - 1);
        for (int64_t k = kmin; k <= kmax; ++k)
            paint(static_cast<int32_t>(xs + step * part(k, cols, rows)), static_cast<int32_t>(ys + k));
    }
}

template <class Base>
class GrRasterOps : public Base {
public:
    using Base::Base;

    void DrawLine(int32_t x1_, int32_t y1_, int32_t x2_, int32_t y2_) override {
        int64_t x1 = int64_t{x1_} + this->origin_x_, x2 = int64_t{x2_} + this->origin_x_;
        int64_t y1 = int64_t{y1_} + this->origin_y_, y2 = int64_t{y2_} + this->origin_y_;
        if (y2 < y1) std::swap(x1, x2), std::swap(y1, y2);
        GrRegion area(Rect64(std::min(x1, x2), y1, std::max(x1, x2) + 1, y2 + 1));
        this->ClipArea(&area);
        if (!GrRegionNotEmpty(&area)) return;
        Section section(this, area);
        if (x1 == x2 || y1 == y2) {  // the area is the line
            PaintArea(area);
            return;
        }
        GrRect bounds;
        GrRegionBounds(&area, &bounds);
        GrWalkLine(x1, y1, x2, y2, bounds, [&](int32_t x, int32_t y) {
            if (GrRegionContainsPoint(&area, x, y)) this->PaintPixel(x, y);
        });
    }

    // The outline in the box of w + 1 by h + 1 pixels.
    void DrawArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t extent) override {
        GrEllipse e;
        if (!GrDrawArcRegion(&e, int64_t{x} + this->origin_x_, int64_t{y} + this->origin_y_,
                             int64_t{w} + 1, int64_t{h} + 1, start, extent, SurfaceClip()))
            return;
        if (!GrRegionNotEmpty(&e.sector)) return;
        GrRect bounds;
        GrRegionBounds(&e.sector, &bounds);
        Section section(this, e.sector);
        auto paint = [&](int32_t px, int32_t py) {
            if (GrRegionContainsPoint(&e.sector, px, py)) this->PaintPixel(px, py);
        };
        do {
            paint(e.xr, e.yt);
            if (e.xl != e.xr) paint(e.xl, e.yt);
            if (e.yb != e.yt) {
                paint(e.xl, e.yb);
                if (e.xr != e.xl) paint(e.xr, e.yb);
            }
            if (e.yt < bounds.y1 && e.yb >= bounds.y2) break;  // nothing further lies in the sector
        } while (e.Step());
    }

    // The pie inside the box of w - 1 by h - 1 pixels one in from (x, y):
    // the rows of the sector region, then the wedges between the ray ends
    // and the centre lines, each pixel once.
    void FillArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t extent) override {
        GrRegion clip = SurfaceClip();
        GrEllipse e;
        if (!GrDrawArcRegion(&e, int64_t{x} + this->origin_x_ + 1, int64_t{y} + this->origin_y_ + 1,
                             int64_t{w} - 1, int64_t{h} - 1, start, extent, clip))
            return;
        if (GrRegionNotEmpty(&e.sector)) {
            GrRect bounds;
            GrRegionBounds(&e.sector, &bounds);
            Section section(this, e.sector);
            for (;;) {
                PaintSpanIn(e.sector, e.yt, e.xl, e.xr + 1);
                if (e.yb != e.yt) PaintSpanIn(e.sector, e.yb, e.xl, e.xr + 1);
                if (e.yt <= e.top || (e.yt < bounds.y1 && e.yb >= bounds.y2)) break;
                if (!e.NextRows()) break;
            }
        }
        if (!e.wedge_count) return;
        // Two wedges of a pie of nearly a whole turn can share the centre:
        // what the first one painted is no candidate for the second.
        GrRegion candidates = clip;
        GrRegionSubtract(&candidates, &e.sector);
        for (int i = 0; i < e.wedge_count; ++i) FillWedge(e.wedges[i], &candidates);
    }

    void FillPolygon(const GrPoint16* points, unsigned count) override {
        if (!points || count < 3) return;
        int32_t ox = this->origin_x_, oy = this->origin_y_;
        auto at = [&](unsigned i) { return GrPoint32{points[i].x + ox, points[i].y + oy}; };
        unsigned top = 0;
        GrRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (unsigned i = 0; i < count; ++i) {
            GrPoint32 p = at(i);
            if (p.y < at(top).y) top = i;
            box.x1 = std::min(box.x1, p.x), box.y1 = std::min(box.y1, p.y);
            box.x2 = std::max(box.x2, p.x), box.y2 = std::max(box.y2, p.y);
        }
        GrRegion area(box);  // the greatest column and row stay out
        this->ClipArea(&area);
        if (!GrRegionNotEmpty(&area)) return;
        GrRect bounds;
        GrRegionBounds(&area, &bounds);
        auto back = [&](unsigned i) { return i == 0 ? count - 1 : i - 1; };
        auto forth = [&](unsigned i) { return i == count - 1 ? 0 : i + 1; };
        // Each chain's current edge runs from *_from to *_to.
        unsigned b_from = top, b_to = back(top), f_from = top, f_to = forth(top);
        Section section(this, area);
        for (int32_t y = at(top).y; y < bounds.y2; ++y) {
            bool met = false;
            while (!met && at(b_to).y <= y) {
                if (b_to == f_to) met = true;
                else b_from = b_to, b_to = back(b_to);
            }
            while (!met && at(f_to).y <= y) {
                if (f_to == b_to) met = true;
                else f_from = f_to, f_to = forth(f_to);
            }
            if (met) break;
            int32_t xb = GrEdgeColumn(at(b_from), at(b_to), y, true);
            int32_t xf = GrEdgeColumn(at(f_from), at(f_to), y, true);
            PaintSpanIn(area, y, std::min(xb, xf), std::max(xb, xf));
        }
    }

    void DrawText8(int32_t x, int32_t y, const uint8_t* text, int count, GrFont* font, bool transparent) override {
        Text(x, y, text, count, font, transparent);
    }
    void DrawText16(int32_t x, int32_t y, const uint16_t* text, int count, GrFont* font,
                    bool transparent) override {
        Text(x, y, text, count, font, transparent);
    }

protected:
    // The drawing section of the context over an area, for one scope.
    class Section {
    public:
        Section(GrRasterOps* context, const GrRegion& area) : context_(context) { context_->BeginDraw(area); }
        ~Section() { context_->EndDraw(); }
        Section(const Section&) = delete;
        Section& operator=(const Section&) = delete;

    private:
        GrRasterOps* context_;
    };

    // A rectangle of wider coordinates, cut to what 32 bits hold (far
    // beyond any surface).
    static GrRect Rect64(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
        auto cut = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
        return GrRect{cut(x1), cut(y1), cut(x2), cut(y2)};
    }

    GrRegion SurfaceClip() const {
        GrRegion clip = this->clip_;
        this->ClipArea(&clip);
        return clip;
    }

    template <class F>
    static void EachSpan(const GrRegion& area, F&& f) {
        for (const GrBand& band : area.bands)
            for (int32_t y = band.y1; y < band.y2; ++y)
                for (const GrSpan& span : band.spans) f(y, span.x1, span.x2);
    }

    void PaintArea(const GrRegion& area) {
        EachSpan(area, [&](int32_t y, int32_t x1, int32_t x2) { this->PaintSpan(y, x1, x2); });
    }

    // The paint rule over the part of [x1, x2) on row y that lies in area.
    void PaintSpanIn(const GrRegion& area, int32_t y, int32_t x1, int32_t x2) {
        if (x1 >= x2) return;
        const GrBand* band = GrRegionBandAt(&area, y);
        if (!band) return;
        auto it = std::upper_bound(band->spans.begin(), band->spans.end(), x1,
                                   [](int32_t v, const GrSpan& s) { return v < s.x2; });
        for (; it != band->spans.end() && it->x1 < x2; ++it)
            this->PaintSpan(y, std::max(x1, it->x1), std::min(x2, it->x2));
    }

    // Fills the wedge's rows within the candidates and takes what it
    // painted out of them.
    void FillWedge(const GrWedge& w, GrRegion* candidates) {
        GrRect rect{std::min(w.l1.x, w.l2.x), std::min(w.l1.y, w.r1.y), std::max(w.r1.x, w.r2.x) + 1,
                    std::max(w.l2.y, w.r2.y) + 1};
        GrRegion area = *candidates;
        GrRegionIntersectRect(&area, rect);
        if (!GrRegionNotEmpty(&area)) return;
        GrRect bounds;
        GrRegionBounds(&area, &bounds);
        GrRegion cover;
        for (int32_t y = bounds.y1; y < bounds.y2; ++y) {
            bool l_on = y >= w.l1.y && y <= w.l2.y, l_after = y > w.l2.y;
            bool r_on = y >= w.r1.y && y <= w.r2.y, r_after = y > w.r2.y;
            int32_t left, right;
            if (r_on && y < w.l1.y) {  // L has not started
                left = w.r1.x, right = GrEdgeColumn(w.r1, w.r2, y, false);
            } else if (l_on && y < w.r1.y) {  // R has not started
                left = GrEdgeColumn(w.l1, w.l2, y, true), right = w.l1.x;
            } else if (l_on && r_on) {
                left = GrEdgeColumn(w.l1, w.l2, y, true), right = GrEdgeColumn(w.r1, w.r2, y, false);
            } else if (l_on && r_after) {
                left = GrEdgeColumn(w.l1, w.l2, y, true), right = w.l2.x;
            } else if (r_on && l_after) {
                left = w.r2.x, right = GrEdgeColumn(w.r1, w.r2, y, false);
            } else {
                continue;
            }
            if (left <= right) GrRegionAddRect(&cover, GrRect{left, y, right + 1, y + 1});
        }
        GrRegionIntersect(&cover, &area);
        if (!GrRegionNotEmpty(&cover)) return;
        Section section(this, area);
        PaintArea(cover);
        GrRegionSubtract(candidates, &cover);
    }

    bool StippleAllows(int32_t x, int32_t y) const {
        return !this->transparent_ || ((this->stipple_[y & 7] >> (x & 7)) & 1);
    }

    // A 1-bit glyph in its box: opaque puts foreground on set bits and
    // background on clear ones; otherwise set bits are painted by the
    // paint rule and clear bits left alone.
    void GlyphBits(const GrRect& box, const GrGlyphInfo& glyph, bool opaque) {
        GrRegion area(box);
        this->ClipArea(&area);
        if (!GrRegionNotEmpty(&area)) return;
        Section section(this, area);
        EachSpan(area, [&](int32_t y, int32_t x1, int32_t x2) {
            int32_t gy = y - box.y1;
            if (!opaque) {
                for (int32_t x = x1; x < x2; ++x)
                    if (GrGlyphBit(glyph, x - box.x1, gy)) this->PaintPixel(x, y);
                return;
            }
            while (x1 < x2) {  // runs of equal bits as one store each
                bool set = GrGlyphBit(glyph, x1 - box.x1, gy);
                int32_t end = x1 + 1;
                while (end < x2 && GrGlyphBit(glyph, end - box.x1, gy) == set) ++end;
                this->FillSpan(y, x1, end, set ? this->foreground_ : this->background_);
                x1 = end;
            }
        });
    }

    // Coverage bytes blended in the foreground colour, over the pixels
    // there or over the background colour.
    void GlyphCoverage(const GrRect& box, const GrGlyphInfo& glyph, bool over_destination) {
        GrImage coverage(box.x2 - box.x1, box.y2 - box.y1, nullptr, const_cast<uint8_t*>(glyph.bits),
                         kGrImageRgb | kGrImageAlpha | kGrImageNoPixels);
        GrAlphaOptions options{static_cast<uint8_t>(over_destination), 0, 0, 0};
        GrRect rect{box.x1 - this->origin_x_, box.y1 - this->origin_y_, box.x2 - this->origin_x_,
                    box.y2 - this->origin_y_};
        this->DrawImageAlpha(rect, &coverage, 0, 0, options);
        GrImageDetach(&coverage);
    }

    void Glyph(const GrRect& box, const GrGlyphInfo& glyph, bool opaque) {
        if (box.empty() || !glyph.bits) return;
        if (glyph.depth == 1) GlyphBits(box, glyph, opaque);
        else GlyphCoverage(box, glyph, !opaque);
    }

    template <class Unit>
    void Text(int32_t x_, int32_t y_, const Unit* text, int count, GrFont* font, bool transparent) {
        if (!font || !font->bound || font->state != kGrFontBound || !text || count <= 0) return;
        int64_t x = int64_t{x_} + this->origin_x_, y = int64_t{y_} + this->origin_y_;
        int64_t line_top = y - font->ascent, line_bottom = line_top + font->line_height;
        GrRegion background;
        if (!transparent) {
            background = GrRegion(Rect64(x, line_top, INT32_MAX, line_bottom));
            this->ClipArea(&background);
        }
        Section whole(this, GrRegion());  // holds the screen for the call, cursor untouched
        int64_t pen = x;
        for (int i = 0; i < count; ++i) {
            GrGlyphInfo glyph;
            if (!GrGlyphMetrics(font, text[i], &glyph)) continue;  // skipped, the pen stays
            int64_t gx = pen + glyph.x_bearing, gy = y - glyph.top;
            if (gx < INT32_MIN || gy < INT32_MIN || gx + glyph.width >= INT32_MAX || gy + glyph.height > INT32_MAX)
                break;  // the rest lies far off every surface
            GrRect box = Rect64(gx, gy, gx + glyph.width, gy + glyph.height);
            pen += glyph.advance;
            GrRect taken = box;
            if (font->synthetic_bold) taken.x2 += 1, pen += 1;
            if (!transparent && !taken.empty()) GrRegionSubtractRect(&background, taken);
            Glyph(box, glyph, !transparent);
            if (!font->synthetic_bold) continue;
            if (!transparent) BackgroundColumn(box);
            Glyph(GrRect{box.x1 + 1, box.y1, box.x2 + 1, box.y2}, glyph, false);
        }
        if (transparent) return;
        GrRegionSubtractRect(&background, Rect64(pen, line_top, INT32_MAX, line_bottom));
        if (!GrRegionNotEmpty(&background)) return;
        Section section(this, background);
        EachSpan(background, [&](int32_t row, int32_t x1, int32_t x2) {
            this->FillSpan(row, x1, x2, this->background_);
        });
    }

    // The column right of a bold glyph's box, which its second copy
    // reaches: background under an opaque text, where the stipple allows.
    void BackgroundColumn(const GrRect& box) {
        if (box.empty()) return;
        GrRegion area(GrRect{box.x2, box.y1, box.x2 + 1, box.y2});
        this->ClipArea(&area);
        if (!GrRegionNotEmpty(&area)) return;
        Section section(this, area);
        EachSpan(area, [&](int32_t y, int32_t x1, int32_t x2) {
            for (int32_t x = x1; x < x2; ++x)
                if (StippleAllows(x, y)) this->FillSpan(y, x, x + 1, this->background_);
        });
    }
};
