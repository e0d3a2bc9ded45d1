/*
 * Checks region operations in two ways: against band structures written out by hand, and against a
 * per-pixel model driven by random operations. The table cases build a region, turn it into text
 * with Dump and compare that, so they pin where bands and spans are split, which a set of pixels
 * cannot show. The random test applies each operation to a region and to its pixel set, then
 * compares coverage, bounds, first point and point lookups. Wellformed adds the structural rules
 * there, because regions with different bands can cover the same pixels.
 */
#include "graphics/region.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace region_test {

namespace {

// "y1..y2 [x1,x2) [x1,x2) | ..." for comparing band structures.
std::string Dump(const GrRegion& r) {
    std::ostringstream out;
    for (size_t i = 0; i < r.bands.size(); ++i) {
        if (i) out << " | ";
        out << r.bands[i].y1 << ".." << r.bands[i].y2;
        // A band without spans adds nothing here and prints as a bare range such as 10..20, while
        // a region with no bands prints as the empty string, so the expected texts can tell the
        // two apart.
        for (const GrSpan& s : r.bands[i].spans) out << " [" << s.x1 << "," << s.x2 << ")";
    }
    return out.str();
}

// Adds the rectangles one by one to an empty region, so the result also depends on how
// GrRegionAddRect combines each with what is already there. The four numbers are x1, y1, x2, y2,
// with the right and bottom edges exclusive.
GrRegion Rects(std::initializer_list<GrRect> rects) {
    GrRegion r;
    for (const GrRect& rect : rects) GrRegionAddRect(&r, rect);
    return r;
}

struct BandCase {
    const char* name;
    // Runs only when the loop reaches the case, so a case can apply several operations to a region
    // of its own before returning it.
    std::function<GrRegion()> build;
    const char* bands;
};

TEST(Region, BandStructureOfEdgeCases) {
    const BandCase cases[] = {
        {"gap between two squares is an empty band",
         [] { return Rects({{0, 0, 10, 10}, {0, 20, 10, 30}}); },
         "0..10 [0,10) | 10..20 | 20..30 [0,10)"},
        {"subtracting beside the squares keeps the gap empty",
         [] {
             GrRegion r = Rects({{0, 0, 10, 10}, {0, 20, 10, 30}});
             // Spans rows 5 to 25 but lies right of both squares. The cuts at y 5 and 25 change no
             // spans, so they must not survive as band boundaries.
             GrRegionSubtractRect(&r, {20, 5, 30, 25});
             return r;
         },
         "0..10 [0,10) | 10..20 | 20..30 [0,10)"},
        {"touching spans are not joined",
         [] { return Rects({{0, 0, 10, 10}, {10, 0, 20, 10}}); },
         "0..10 [0,10) [10,20)"},
        {"overlapping spans are joined",
         [] { return Rects({{0, 0, 10, 10}, {5, 0, 20, 10}}); },
         "0..10 [0,20)"},
        {"hole in the middle",
         [] {
             GrRegion r = Rects({{0, 0, 30, 30}});
             GrRegionSubtractRect(&r, {10, 10, 20, 20});
             return r;
         },
         "0..10 [0,30) | 10..20 [0,10) [20,30) | 20..30 [0,30)"},
        {"bands united from above, no empty band between",
         [] {
             GrRegion other;
             // Ends at y 5, exactly where r begins. The union has to put these bands in front
             // without inserting a band 5..5 of no height.
             other.bands = {GrBand{2, 3, {{0, 4}}}, GrBand{3, 5, {{1, 6}}}};
             GrRegion r = Rects({{0, 5, 10, 9}});
             GrRegionUnion(&r, &other);
             return r;
         },
         "2..3 [0,4) | 3..5 [1,6) | 5..9 [0,10)"},
        {"subtracting with no vertical overlap keeps unmerged bands",
         [] {
             GrRegion r;
             // Written directly because the two bands touch at y 5 with equal spans, which merging
             // would turn into 0..9. The rectangle starts at y 20, below both, and the split must
             // survive.
             r.bands = {GrBand{0, 5, {{0, 4}}}, GrBand{5, 9, {{0, 4}}}};
             GrRegionSubtractRect(&r, {0, 20, 10, 30});
             return r;
         },
         "0..5 [0,4) | 5..9 [0,4)"},
        {"region minus itself has no bands",
         [] {
             GrRegion r = Rects({{0, 0, 10, 10}, {0, 20, 10, 30}});
             // Target and operand are the same object, so the operand must not be read after it
             // has been overwritten. The result has no bands at all, unlike subtracting a covering
             // rectangle, which leaves 0..20.
             GrRegionSubtract(&r, &r);
             return r;
         },
         ""},
        {"intersect with itself is unchanged",
         [] {
             GrRegion r = Rects({{0, 0, 10, 10}, {0, 20, 10, 30}});
             GrRegionIntersect(&r, &r);
             return r;
         },
         "0..10 [0,10) | 10..20 | 20..30 [0,10)"},
        {"union with itself is unchanged",
         [] {
             GrRegion r = Rects({{0, 0, 10, 10}, {0, 20, 10, 30}});
             GrRegionUnion(&r, &r);
             return r;
         },
         "0..10 [0,10) | 10..20 | 20..30 [0,10)"},
        {"intersect with an empty rectangle empties",
         [] {
             GrRegion r = Rects({{0, 0, 10, 10}});
             GrRegionIntersectRect(&r, {5, 5, 5, 9});
             return r;
         },
         ""},
        {"subtracting an empty rectangle changes nothing",
         [] {
             GrRegion r = Rects({{0, 0, 10, 10}});
             // The right edge -4 is left of the left edge 0. Such a reversed rectangle counts as
             // empty; its corners are not swapped.
             GrRegionSubtractRect(&r, {0, 0, -4, 9});
             return r;
         },
         "0..10 [0,10)"},
        {"setting an empty rectangle gives no bands",
         [] {
             GrRegion r = Rects({{0, 0, 10, 10}});
             GrRegionSetRect(&r, {3, 3, 3, 3});
             return r;
         },
         ""},
        {"subtracting everything leaves empty bands",
         [] {
             GrRegion r = Rects({{0, 0, 10, 10}, {0, 10, 20, 20}});
             // Bands 0..10 and 10..20 differ only in their spans. Once both have lost them they
             // are equal and merge into the single empty band 0..20.
             GrRegionSubtractRect(&r, {-5, -5, 50, 50});
             return r;
         },
         "0..20"},
        {"offset moves bands and spans",
         [] {
             GrRegion r = Rects({{0, 0, 10, 10}, {0, 20, 10, 30}});
             // The empty band moves along with the others, and the first band ends up at -3..7, so
             // negative coordinates have to work.
             GrRegionOffset(&r, 5, -3);
             return r;
         },
         "-3..7 [5,15) | 7..17 | 17..27 [5,15)"},
    };
    for (const BandCase& c : cases) EXPECT_EQ(Dump(c.build()), c.bands) << c.name;
}

TEST(Region, LookupsOnEmptiedAndShapedRegions) {
    GrRegion gone = Rects({{0, 0, 10, 10}});
    // Nothing is covered after this, but bands without spans may remain, so emptiness cannot be
    // judged by the number of bands.
    GrRegionSubtractRect(&gone, {0, 0, 10, 10});
    EXPECT_FALSE(GrRegionNotEmpty(&gone));
    // The outputs start with non-zero values, here and for x and y, so the zeros expected below
    // prove that the lookups write them even for an empty region.
    GrRect bounds{1, 1, 1, 1};
    GrRegionBounds(&gone, &bounds);
    EXPECT_EQ(bounds, (GrRect{0, 0, 0, 0}));
    int32_t x = 7, y = 7;
    GrRegionFirstPoint(&gone, &x, &y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 0));

    // An L shape: a column 10 wide and a foot reaching x 40 in rows 20 to 29. Point (10, 0) is
    // inside the bounds but outside the shape, while (40, 29) and (0, 30) sit on the exclusive
    // edges.
    GrRegion l = Rects({{0, 0, 10, 30}, {0, 20, 40, 30}});
    const std::tuple<int, int, bool> points[] = {
        {0, 0, true},   {9, 29, true},   {39, 29, true}, {10, 0, false},
        {40, 29, false}, {0, 30, false}, {-1, 0, false},
    };
    for (auto [px, py, inside] : points)
        EXPECT_EQ(GrRegionContainsPoint(&l, px, py), inside) << px << "," << py;
    GrRegionBounds(&l, &bounds);
    EXPECT_EQ(bounds, (GrRect{0, 0, 40, 30}));

    GrRegion gap = Rects({{5, 0, 10, 10}, {2, 20, 10, 30}});
    // Removes the upper shape's only span, so the first point has to skip rows without spans and
    // land on (2, 20).
    GrRegionSubtractRect(&gap, {0, 0, 20, 10});
    GrRegionFirstPoint(&gap, &x, &y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(2, 20));
    // Row 15 is in a band that has no spans, so a band is still returned. Rows 30 and -1 are
    // outside the bands and give null.
    EXPECT_EQ(GrRegionBandAt(&gap, 15)->spans.size(), 0u);
    EXPECT_EQ(GrRegionBandAt(&gap, 30), nullptr);
    EXPECT_EQ(GrRegionBandAt(&gap, -1), nullptr);
}

// The per-pixel model: a set of (x, y).
using Pixels = std::set<std::pair<int, int>>;

// Inserting into a set hides overlapping spans, since a pixel covered twice is stored once.
// Wellformed has to catch those.
Pixels PixelsOf(const GrRegion& r) {
    Pixels p;
    for (const GrBand& b : r.bands)
        for (int y = b.y1; y < b.y2; ++y)
            for (const GrSpan& s : b.spans)
                for (int x = s.x1; x < s.x2; ++x) p.insert({x, y});
    return p;
}

// Neither loop body runs for a reversed or zero-sized rectangle, so it gives no pixels and the
// model needs no special case for empty input.
Pixels PixelsOf(const GrRect& r) {
    Pixels p;
    for (int y = r.y1; y < r.y2; ++y)
        for (int x = r.x1; x < r.x2; ++x) p.insert({x, y});
    return p;
}

::testing::AssertionResult Wellformed(const GrRegion& r) {
    for (size_t i = 0; i < r.bands.size(); ++i) {
        const GrBand& b = r.bands[i];
        if (b.y1 >= b.y2) return ::testing::AssertionFailure() << "empty band in " << Dump(r);
        // Bands must join without gaps, so uncovered rows between two shapes need a band of their
        // own with no spans.
        if (i && r.bands[i - 1].y2 != b.y1)
            return ::testing::AssertionFailure() << "bands not contiguous: " << Dump(r);
        for (size_t k = 0; k < b.spans.size(); ++k) {
            if (b.spans[k].x1 >= b.spans[k].x2)
                return ::testing::AssertionFailure() << "empty span: " << Dump(r);
            // Touching spans such as [0,10) [10,20) are allowed, as the table expects them to stay
            // separate; overlapping or unordered ones are not.
            if (k && b.spans[k - 1].x2 > b.spans[k].x1)
                return ::testing::AssertionFailure() << "spans overlap: " << Dump(r);
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(Region, RandomOperationsMatchPixelModel) {
    // The fixed seed repeats the same sequence on each run, so the round and op in a failure
    // message are enough to find it again.
    std::mt19937 rng(20261214);
    // Gives -2 to 21. The cast comes before the subtraction so that 0 becomes -2 instead of
    // wrapping as an unsigned value. The narrow range makes overlaps and shared edges frequent.
    auto coord = [&] { return static_cast<int>(rng() % 24) - 2; };
    auto rect = [&] {
        GrRect r{coord(), coord(), coord(), coord()};
        // When rng() % 5 is 0, about one time in five, reversed edges stay reversed, so empty
        // rectangles reach the operations too.
        if (rng() % 5 && r.x1 > r.x2) std::swap(r.x1, r.x2);
        if (rng() % 5 && r.y1 > r.y2) std::swap(r.y1, r.y2);
        return r;
    };
    for (int round = 0; round < 300; ++round) {
        GrRegion a, b;
        Pixels ma, mb;
        for (int step = 0; step < 12; ++step) {
            int op = rng() % 9;
            GrRect r = rect();
            Pixels pr = PixelsOf(r);
            GrRegion* target = (rng() % 2) ? &a : &b;
            Pixels& model = target == &a ? ma : mb;
            const GrRegion* other = target == &a ? &b : &a;
            // The pixel model of the region that is not the target. Region-to-region operations
            // read it but must not change it.
            const Pixels& mother = target == &a ? mb : ma;
            Pixels next;
            switch (op) {
                case 0:
                case 1:
                    GrRegionAddRect(target, r);
                    model.insert(pr.begin(), pr.end());
                    break;
                case 2:
                    GrRegionSubtractRect(target, r);
                    for (auto& p : pr) model.erase(p);
                    break;
                case 3:
                    GrRegionIntersectRect(target, r);
                    // Survivors are collected in next, because erasing from the set inside this
                    // loop would invalidate its iterator.
                    for (auto& p : model)
                        if (pr.count(p)) next.insert(p);
                    model = next;
                    break;
                case 4:
                    GrRegionUnion(target, other);
                    model.insert(mother.begin(), mother.end());
                    break;
                case 5:
                    GrRegionSubtract(target, other);
                    for (auto& p : mother) model.erase(p);
                    break;
                case 6:
                    GrRegionIntersect(target, other);
                    for (auto& p : model)
                        if (mother.count(p)) next.insert(p);
                    model = next;
                    break;
                case 7: {
                    int dx = static_cast<int>(rng() % 7) - 3, dy = static_cast<int>(rng() % 7) - 3;
                    GrRegionOffset(target, dx, dy);
                    // Keys of a set cannot be changed in place, so the shifted pixels go into a
                    // new set.
                    for (auto& p : model) next.insert({p.first + dx, p.second + dy});
                    model = next;
                    break;
                }
                case 8:
                    GrRegionSetRect(target, r);
                    model = pr;
                    break;
            }
            // Structure is checked before coverage. The assertions end the test at the first
            // failure, since later steps build on the same region.
            ASSERT_TRUE(Wellformed(*target)) << "round " << round << " op " << op;
            ASSERT_EQ(PixelsOf(*target), model) << "round " << round << " op " << op << ": "
                                                << Dump(*target);
            ASSERT_EQ(GrRegionNotEmpty(target), !model.empty());
            GrRect bounds;
            GrRegionBounds(target, &bounds);
            if (!model.empty()) {
                // Starts inside out, far beyond any coordinate the steps can reach, so the first
                // pixel replaces all four edges. The + 1 makes the far edges exclusive: a lone
                // pixel (3, 4) gives {3, 4, 4, 5}.
                GrRect want{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
                for (auto& [x, y] : model) {
                    want.x1 = std::min(want.x1, x);
                    want.y1 = std::min(want.y1, y);
                    want.x2 = std::max(want.x2, x + 1);
                    want.y2 = std::max(want.y2, y + 1);
                }
                ASSERT_EQ(bounds, want);
                int32_t fx, fy;
                GrRegionFirstPoint(target, &fx, &fy);
                ASSERT_TRUE(model.count({fx, fy}));
                ASSERT_EQ(fy, want.y1);
            }
            // Probes come from the same range as the rectangles, so they hit edges, gaps and
            // points outside.
            for (int probe = 0; probe < 8; ++probe) {
                int px = coord(), py = coord();
                ASSERT_EQ(GrRegionContainsPoint(target, px, py), model.count({px, py}) > 0);
            }
        }
    }
}

}  // namespace

}  // namespace region_test
