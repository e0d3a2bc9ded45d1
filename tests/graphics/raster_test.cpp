// Which pixels lines, arcs, pies, polygons and text cover, on the screen
// contexts of every packed format and on image contexts: pictures of small
// shapes, a literal error-term walk as the judge of clipped lines, pies
// that an inverting function inverts exactly once, and text from test
// fonts drawn opaque, transparent and in synthetic bold.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/colors.h"
#include "graphics/context.h"
#include "graphics/font.h"
#include "graphics/image.h"
#include "memory_screen.h"
#include "qmf_builder.h"
#include "runtime/memory_file.h"
#include "runtime/resources.h"

namespace raster_test {

namespace {

const int kFormats[] = {8, 15, 16, 24, 32};
const uint32_t kWhite = GrRgb(255, 255, 255);
const uint32_t kBlack = GrRgb(0, 0, 0);

using Picture = std::vector<std::string>;

std::string Show(const Picture& p) {
    std::string s = "\n";
    for (const std::string& row : p) s += row + "\n";
    return s;
}

// A black screen of each packed format and a whole-screen context drawing
// white (or inverting); a pixel counts as painted when it is not black.
class Raster : public ::testing::Test {
protected:
    void Open(int bpp, int w = 48, int h = 40) {
        screen_.reset();
        screen_ = std::make_unique<MemoryScreen>(w, h, bpp);
        ASSERT_TRUE(screen_->Open());
        c_ = screen_->Context();
        c_->SetForeground(kBlack);
        c_->FillRegion(GrRegion(GrRect{0, 0, w, h}));
        bytes_ = (bpp + 7) / 8;
        black_.assign(screen_->Pixel(0, 0), screen_->Pixel(0, 0) + bytes_);
        c_->SetForeground(kWhite);
    }
    void Clear() {
        c_->SetForeground(kBlack);
        int f = c_->GetFunction();
        c_->SetFunction(kGrFunctionCopy);
        c_->FillRegion(GrRegion(GrRect{-1000, -1000, 1000, 1000}));
        c_->SetFunction(f);
        c_->SetForeground(kWhite);
    }
    // The w x h corner of the context, read from the framebuffer.
    Picture Snap(int w, int h) {
        int32_t ox, oy;
        c_->GetOrigin(&ox, &oy);
        Picture rows(h, std::string(w, '.'));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (std::memcmp(screen_->Pixel(x + ox, y + oy), black_.data(), bytes_) != 0) rows[y][x] = '#';
        return rows;
    }
    int Count(int w, int h) {
        int n = 0;
        for (const std::string& row : Snap(w, h))
            for (char ch : row) n += ch == '#';
        return n;
    }

    void TearDown() override {
        c_.reset();
        screen_.reset();
    }

    std::unique_ptr<MemoryScreen> screen_;
    std::unique_ptr<GrContext> c_;
    std::vector<uint8_t> black_;
    int bytes_ = 0;
};

// ---- lines

TEST_F(Raster, LinePictures) {
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
        Picture expected;
    };
    const Case cases[] = {
        {"shallow (0,0)-(3,1)", 0, 0, 3, 1, {"##..", "..##"}},
        {"shallow (0,0)-(9,1)", 0, 0, 9, 1, {"#####.....", ".....#####"}},
        {"drawn from the lower end", 3, 1, 0, 0, {"##..", "..##"}},
        {"leaning left", 3, 0, 0, 1, {"..##", "##.."}},
        {"steep", 0, 0, 1, 3, {"#.", "#.", ".#", ".#"}},
        {"diagonal", 0, 0, 2, 2, {"#..", ".#.", "..#"}},
        {"single point", 1, 1, 1, 1, {"...", ".#.", "..."}},
        {"vertical", 1, 2, 1, 0, {".#.", ".#.", ".#."}},
        {"horizontal", 3, 1, 0, 1, {"....", "####"}},
    };
    for (int bpp : kFormats) {
        Open(bpp);
        c_->SetOrigin(5, 7);  // every case drawn off the corner, read back there
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << bpp << " bpp, " << k.what);
            Clear();
            c_->DrawLine(k.x1, k.y1, k.x2, k.y2);
            int w = static_cast<int>(k.expected[0].size()), h = static_cast<int>(k.expected.size());
            EXPECT_EQ(Show(Snap(w, h)), Show(k.expected));
            EXPECT_EQ(Count(w + 1, h + 1), Count(w, h)) << "painted outside its box";
        }
    }
}

TEST_F(Raster, LineIsTheSameFromEitherEnd) {
    Open(16);
    c_->DrawLine(0, 10, 10, 0);
    Picture one = Snap(12, 12);
    Clear();
    c_->DrawLine(10, 0, 0, 10);
    EXPECT_EQ(Show(Snap(12, 12)), Show(one));
}

// The walk with its error term as written, whole, for a judge.
std::set<std::pair<int, int>> WalkLine(int x1, int y1, int x2, int y2) {
    if (y2 < y1) std::swap(x1, x2), std::swap(y1, y2);
    int step = x2 >= x1 ? 1 : -1;
    long cols = std::abs(x2 - x1) + 1, rows = y2 - y1 + 1, e = 0;
    std::set<std::pair<int, int>> cells;
    int x = x1, y = y1;
    if (cols < rows) {
        for (; y <= y2; ++y) {
            cells.insert({x, y});
            e += cols;
            if (e >= rows) e -= rows, x += step;
        }
    } else {
        for (long k = 0; k < cols; ++k) {
            cells.insert({x, y});
            e += rows, x += step;
            if (e >= cols) e -= cols, ++y;
        }
    }
    return cells;
}

// Long lines mostly outside the screen and a clip with a hole: exactly the
// walked cells that lie in the clip are painted.
TEST_F(Raster, ClippedLinesPaintTheWalkedCellsInTheClip) {
    Open(32);
    GrRegion clip(GrRect{2, 3, 40, 30});
    GrRegionSubtractRect(&clip, GrRect{10, 10, 20, 18});
    std::mt19937 random(7);
    std::uniform_int_distribution<int> far(-3000, 3000), near(-5, 50);
    for (int i = 0; i < 200; ++i) {
        int x1 = i % 3 ? near(random) : far(random), y1 = near(random);
        int x2 = far(random), y2 = i % 2 ? near(random) : far(random);
        if (i % 5 == 0) std::swap(x1, y1), std::swap(x2, y2);  // steep ones
        SCOPED_TRACE(testing::Message() << "(" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ")");
        Clear();
        c_->SetClipRegion(clip);
        c_->DrawLine(x1, y1, x2, y2);
        c_->ResetClip();
        Picture expected(40, std::string(48, '.'));
        for (auto [x, y] : WalkLine(x1, y1, x2, y2))
            if (GrRegionContainsPoint(&clip, x, y)) expected[y][x] = '#';
        ASSERT_EQ(Show(Snap(48, 40)), Show(expected));
    }
}

// ---- arcs and pies

const Picture kCircle11 = {
    "...#####...", "..#.....#..", ".#.......#.", "#.........#", "#.........#", "#.........#",
    "#.........#", "#.........#", ".#.......#.", "..#.....#..", "...#####...",
};
const Picture kDisc11 = {
    "...#####...", "..#######..", ".#########.", "###########", "###########", "###########",
    "###########", "###########", ".#########.", "..#######..", "...#####...",
};

// Keeps the columns x1..x2 and rows y1..y2 (inclusive) of a picture.
Picture Keep(Picture p, int x1, int y1, int x2, int y2) {
    for (int y = 0; y < static_cast<int>(p.size()); ++y)
        for (int x = 0; x < static_cast<int>(p[y].size()); ++x)
            if (x < x1 || x > x2 || y < y1 || y > y2) p[y][x] = '.';
    return p;
}

TEST_F(Raster, ArcOutlines) {
    struct Case {
        const char* what;
        int w, h, start, extent;
        Picture expected;
    };
    const Picture empty(11, std::string(11, '.'));
    Picture dot = empty;
    dot[0][0] = '#';
    const Case cases[] = {
        {"full circle", 10, 10, 0, 23040, kCircle11},
        {"more than a turn, any start", 10, 10, 1234, 40000, kCircle11},
        {"a turn backwards", 10, 10, -777, -23040, kCircle11},
        {"first quadrant", 10, 10, 0, 5760, Keep(kCircle11, 5, 0, 10, 5)},
        {"first quadrant, walked backwards", 10, 10, 5760, -5760, Keep(kCircle11, 5, 0, 10, 5)},
        {"lower half", 10, 10, 11520, 11520, Keep(kCircle11, 0, 5, 10, 10)},
        {"negative width", -1, 10, 0, 23040, empty},
        {"negative height", 10, -3, 0, 23040, empty},
        {"zero size", 0, 0, 0, 23040, dot},
    };
    for (int bpp : kFormats) {
        Open(bpp);
        c_->SetOrigin(3, 2);
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << bpp << " bpp, " << k.what);
            Clear();
            c_->DrawArc(0, 0, k.w, k.h, k.start, k.extent);
            EXPECT_EQ(Show(Snap(11, 11)), Show(k.expected));
            EXPECT_EQ(Count(14, 14), Count(11, 11)) << "painted outside its box";
        }
    }
}


TEST_F(Raster, PieFills) {
    struct Case {
        const char* what;
        int w, h, start, extent;
        Picture expected;
    };
    const Picture empty(11, std::string(11, '.'));
    const Case cases[] = {
        {"whole disc", 12, 12, 0, 23040, kDisc11},
        {"upper right quarter", 12, 12, 0, 5760, Keep(kDisc11, 5, 0, 10, 5)},
        {"left half", 12, 12, 5760, 11520, Keep(kDisc11, 0, 0, 5, 10)},
        {"width 1", 1, 12, 0, 23040, empty},
        {"height 1", 12, 1, 0, 23040, empty},
        {"width 0", 0, 12, 0, 23040, empty},
    };
    for (int bpp : kFormats) {
        Open(bpp);
        c_->SetOrigin(4, 1);
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << bpp << " bpp, " << k.what);
            Clear();
            c_->FillArc(-1, -1, k.w, k.h, k.start, k.extent);  // the disc lands on (0, 0)
            EXPECT_EQ(Show(Snap(11, 11)), Show(k.expected));
            EXPECT_EQ(Count(14, 14), Count(11, 11)) << "painted outside its box";
        }
    }
}

// Pies of every kind of angle pair, cut or not by a clip: an inverting
// function changes exactly the pixels that plain painting covers, so no
// pixel is inverted twice; and a pie and the rest of its turn together
// cover the whole ellipse.
TEST_F(Raster, PiesAreInvertedExactlyOnceAndTileTheEllipse) {
    Open(16, 64, 64);
    GrRegion clip(GrRect{0, 0, 64, 64});
    GrRegionSubtractRect(&clip, GrRect{20, 0, 26, 64});
    std::mt19937 random(11);
    std::uniform_int_distribution<int> size(3, 60), angle(-30000, 30000), extent(-23000, 23000);
    for (int i = 0; i < 150; ++i) {
        int w = size(random), h = i % 4 ? size(random) : w;
        int a = i % 3 ? angle(random) : angle(random) / 5760 * 5760, e = extent(random);
        SCOPED_TRACE(testing::Message() << "box " << w << "x" << h << ", start " << a << ", extent " << e);
        bool clipped = i % 2;
        if (clipped) c_->SetClipRegion(clip);
        Clear();
        c_->FillArc(0, 0, w, h, a, e);
        Picture painted = Snap(64, 64);
        Clear();
        c_->SetFunction(7);
        c_->FillArc(0, 0, w, h, a, e);
        c_->SetFunction(kGrFunctionCopy);
        ASSERT_EQ(Show(Snap(64, 64)), Show(painted));

        Clear();
        c_->FillArc(0, 0, w, h, 0, 23040);
        Picture whole = Snap(64, 64);
        Clear();
        c_->FillArc(0, 0, w, h, a, e);
        c_->FillArc(0, 0, w, h, a + e, e < 0 ? -23040 - e : 23040 - e);
        ASSERT_EQ(Show(Snap(64, 64)), Show(whole));
        c_->ResetClip();
    }
}

// ---- polygons

TEST_F(Raster, PolygonFills) {
    struct Case {
        const char* what;
        std::vector<GrPoint16> points;
        Picture expected;
    };
    const Picture square(10, std::string(10, '#'));
    const Case cases[] = {
        {"two points", {{0, 0}, {5, 5}}, {"....", "...."}},
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, square},
        {"square the other way round", {{0, 10}, {10, 10}, {10, 0}, {0, 0}}, square},
        {"triangle", {{0, 0}, {4, 0}, {0, 4}}, {"####.", "###..", "##...", "#....", "....."}},
        {"triangle from its lowest point", {{0, 4}, {0, 0}, {4, 0}}, {"####.", "###..", "##...", "#....", "....."}},
        {"diamond", {{3, 0}, {6, 3}, {3, 6}, {0, 3}},
         {".......", "..##...", ".####..", "######.", ".####..", "..##...", "......."}},
        {"flat line", {{0, 2}, {5, 2}, {8, 2}}, {"........", "........", "........"}},
    };
    for (int bpp : kFormats) {
        Open(bpp);
        c_->SetOrigin(6, 3);
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << bpp << " bpp, " << k.what);
            Clear();
            c_->FillPolygon(k.points.data(), static_cast<unsigned>(k.points.size()));
            int w = static_cast<int>(k.expected[0].size()), h = static_cast<int>(k.expected.size());
            EXPECT_EQ(Show(Snap(w, h)), Show(k.expected));
            EXPECT_EQ(Count(w + 3, h + 3), Count(w, h)) << "painted outside its box";
        }
    }
}

TEST_F(Raster, PolygonPartlyOffTheScreenAndClipped) {
    Open(24, 20, 20);
    const GrPoint16 points[] = {{-30000, -5}, {30000, -5}, {30000, 8}, {-30000, 8}};
    c_->ExcludeClipRect(GrRect{4, 0, 6, 20});
    c_->FillPolygon(points, 4);
    Picture expected(20, std::string(20, '.'));
    for (int y = 0; y < 8; ++y) expected[y] = "####..##############";
    EXPECT_EQ(Show(Snap(20, 20)), Show(expected));
}

// Coordinates at the ends of their range draw what lies on the screen and
// nothing else, without overflowing on the way.
TEST_F(Raster, ExtremeCoordinates) {
    Open(32, 20, 20);
    const int32_t lo = INT32_MIN, hi = INT32_MAX;
    c_->DrawLine(lo, lo, hi, hi);
    c_->DrawLine(hi, lo, lo, hi);
    c_->DrawLine(lo, 3, hi, 3);
    c_->DrawArc(lo, lo, hi, hi, 0, 23040);
    c_->DrawArc(hi - 5, hi - 5, 1000, 1000, 0, 23040);
    c_->FillArc(lo, lo, hi, hi, lo, hi);
    c_->FillArc(-5, -5, hi, 30, 100, -hi);
    const GrPoint16 points[] = {{-32768, -32768}, {32767, -32768}, {32767, 32767}};
    c_->FillPolygon(points, 3);
    Picture expected(20, std::string(20, '.'));
    for (int i = 0; i < 20; ++i) expected[i][i] = expected[3][i] = '#';
    for (int y = 0; y < 20; ++y)
        for (int x = y + 1; x < 20; ++x) expected[y][x] = '#';  // the polygon, its diagonal excluded
    EXPECT_EQ(Show(Snap(20, 20)), Show(expected));
}

// ---- text

// Serves a font container from memory as "quorcode.qmf".
class RasterText : public Raster {
protected:
    void SetUp() override {
        saved_ = resource_open_hook;
        resource_open_hook = &OpenServed;
        GrFontsDone();
    }
    void TearDown() override {
        Raster::TearDown();
        GrFontsDone();
        resource_open_hook = saved_;
        Served().clear();
    }
    static std::vector<uint8_t>& Served() {
        static std::vector<uint8_t> bytes;
        return bytes;
    }
    static i_file* OpenServed(const char* name) {
        if (std::strcmp(name, "quorcode.qmf") != 0 || Served().empty()) return nullptr;
        return new memory_file(Served());
    }

    // Font 1 (weight 400, line height 6, ascent 4): 'A' a 3 x 4 glyph,
    // 'B' a 2 x 2 block one column in, 'C' and the default '?' absent.
    static void ServeOneBitFont() {
        QmfBuilder b;
        b.Font(1, 400, 0, 6, 4, '?');
        TestGlyph a{0, 4, 4, 4, 3, {0xD5, 0x03}};  // rows #.#  .#.  ###  #..
        TestGlyph block{1, 2, 3, 2, 2, {0x0F}};
        b.Set(1, 'A', {a, block, TestGlyph{}}, {2});
        Served() = b.Bytes();
    }

    // Letters for the colours the tests use, as this format keeps them
    // (found by painting a spare pixel, so the foreground changes).
    Picture Colours(int w, int h) {
        const std::pair<uint32_t, char> kinds[] = {
            {kWhite, 'W'}, {GrRgb(0, 0, 255), 'B'}, {GrRgb(255, 0, 0), 'r'}, {kBlack, '.'}};
        std::vector<std::pair<uint32_t, char>> seen;
        int32_t ox, oy;
        c_->GetOrigin(&ox, &oy);
        c_->SetOrigin(0, 0);
        for (auto [colour, letter] : kinds) {  // read back from a spare pixel
            c_->SetForeground(colour);
            c_->DrawPoint(47, 39);
            seen.push_back({c_->ReadPixel(47, 39), letter});
        }
        c_->SetOrigin(ox, oy);
        Picture rows(h, std::string(w, '?'));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (auto [value, letter] : seen)
                    if (c_->ReadPixel(x, y) == value) {
                        rows[y][x] = letter;
                        break;
                    }
        return rows;
    }
    void Paper(uint32_t colour) {
        c_->SetForeground(colour);
        c_->FillRegion(GrRegion(GrRect{-100, -100, 100, 100}));
    }

private:
    resource_opener saved_ = nullptr;
};

// White on blue over red paper. A missing glyph moves nothing: 'B' lands
// where 'C' would have been.
TEST_F(RasterText, OpaqueAndTransparent) {
    ServeOneBitFont();
    const Picture opaque = {
        "rrrrrrrrrr", "rWBWBBBBrr", "rBWBBBBBrr", "rWWWBBWWrr", "rWBBBBWWrr", "rBBBBBBBrr", "rBBBBBBBrr", "rrrrrrrrrr",
    };
    const Picture transparent = {
        "rrrrrrrrrr", "rWrWrrrrrr", "rrWrrrrrrr", "rWWWrrWWrr", "rWrrrrWWrr", "rrrrrrrrrr", "rrrrrrrrrr", "rrrrrrrrrr",
    };
    const uint8_t text8[] = {'A', 'C', 'B'};
    const uint16_t text16[] = {'A', 'C', 'B'};
    for (int bpp : kFormats) {
        SCOPED_TRACE(testing::Message() << bpp << " bpp");
        Open(bpp);  // the screen opens the font container: fonts come after it
        GrFont font(120, false, 400, false);
        ASSERT_TRUE(font.bound);
        c_->SetOrigin(2, 1);
        for (bool wide : {false, true}) {
            for (bool clear : {false, true}) {
                Paper(GrRgb(255, 0, 0));
                c_->SetForeground(kWhite);
                c_->SetBackground(GrRgb(0, 0, 255));
                if (wide) c_->DrawText16(1, 5, text16, 3, &font, clear);
                else c_->DrawText8(1, 5, text8, 3, &font, clear);
                EXPECT_EQ(Show(Colours(10, 8)), Show(clear ? transparent : opaque)) << (wide ? "16-bit codes" : "bytes");
            }
        }
    }
}

TEST_F(RasterText, OpaqueTextKeepsItsBoxInTheClip) {
    ServeOneBitFont();
    Open(32);
    GrFont font(120, false, 400, false);
    Paper(GrRgb(255, 0, 0));
    c_->SetForeground(kWhite);
    c_->SetBackground(GrRgb(0, 0, 255));
    c_->ExcludeClipRect(GrRect{2, 0, 3, 10});
    c_->SetOrigin(0, 1);  // the clip stays where it was
    const uint8_t text[] = {'A', 'B'};
    c_->DrawText8(0, 4, text, 2, &font, false);
    c_->SetOrigin(0, 0);
    c_->ResetClip();
    EXPECT_EQ(Show(Colours(9, 8)), Show(Picture{"rrrrrrrrr", "WBrBBBBrr", "BWrBBBBrr", "WWrBBWWrr",
                                                 "WBrBBWWrr", "BBrBBBBrr", "BBrBBBBrr", "rrrrrrrrr"}));
}

// A font of weight 700 that the container lacks is font 1 drawn twice, one
// column apart.
TEST_F(RasterText, SyntheticBold) {
    ServeOneBitFont();
    const uint8_t text[] = {'A', 'B'};
    for (int bpp : kFormats) {
        SCOPED_TRACE(testing::Message() << bpp << " bpp");
        Open(bpp);
        GrFont bold(120, false, 700, false);
        ASSERT_TRUE(bold.synthetic_bold);
        // Transparent under inversion: where the copies overlap they cancel.
        c_->SetFunction(7);
        c_->DrawText8(0, 4, text, 1, &bold, true);
        c_->SetFunction(kGrFunctionCopy);
        EXPECT_EQ(Show(Snap(5, 5)), Show(Picture{"####.", ".##..", "#..#.", "##...", "....."}));

        Paper(GrRgb(255, 0, 0));
        c_->SetForeground(kWhite);
        c_->SetBackground(GrRgb(0, 0, 255));
        c_->DrawText8(0, 4, text, 2, &bold, false);
        EXPECT_EQ(Show(Colours(10, 7)), Show(Picture{"WWWWBBBBBr", "BWWBBBBBBr", "WWWWBBWWWr", "WWBBBBWWWr",
                                                      "BBBBBBBBBr", "BBBBBBBBBr", "rrrrrrrrrr"}));
    }
}

// Glyphs of 8-bit coverage blend the foreground over the background
// colour (opaque) or over the pixels there (transparent).
TEST_F(RasterText, CoverageGlyphs) {
    QmfBuilder b;
    b.Font(1, 400, 0, 1, 1, '?', 8);
    b.Set(1, 'A', {TestGlyph{0, 1, 3, 1, 3, {255, 128, 0}}});
    Served() = b.Bytes();
    Open(32);
    GrFont font(120, false, 400, false);
    ASSERT_TRUE(font.bound);
    const uint8_t text[] = {'A'};
    for (bool clear : {false, true}) {
        Paper(GrRgb(255, 0, 0));
        c_->SetForeground(kWhite);
        c_->SetBackground(GrRgb(0, 0, 255));
        c_->DrawText8(1, 1, text, 1, &font, clear);
        // White at 128/256 is 127 a channel, plus 127/256 of what lies under it.
        uint32_t half = clear ? GrRgb(127 + 126, 127, 127) : GrRgb(127, 127, 127 + 126);
        uint32_t none = clear ? GrRgb(255, 0, 0) : GrRgb(0, 0, 255);
        SCOPED_TRACE(clear ? "transparent" : "opaque");
        EXPECT_EQ(c_->ReadPixel(0, 0), GrRgb(255, 0, 0));
        EXPECT_EQ(c_->ReadPixel(1, 0), kWhite);
        EXPECT_EQ(c_->ReadPixel(2, 0), half);
        EXPECT_EQ(c_->ReadPixel(3, 0), none);
        EXPECT_EQ(c_->ReadPixel(4, 0), GrRgb(255, 0, 0));
    }
}

TEST_F(RasterText, TextFarOffTheScreen) {
    ServeOneBitFont();
    Open(16);
    GrFont font(120, false, 700, false);
    const uint8_t text[] = {'A', 'B', 'A', 'B'};
    for (int32_t x : {INT32_MIN, INT32_MAX - 3, -1000})
        for (int32_t y : {INT32_MIN, INT32_MAX, 20})
            for (bool clear : {false, true}) c_->DrawText8(x, y, text, 4, &font, clear);
    EXPECT_EQ(Count(48, 40), 0);
}

TEST_F(RasterText, UnboundFontDrawsNothing) {
    Open(16);
    GrFont font(120, false, 400, false);  // no container to be found
    ASSERT_FALSE(font.bound);
    const uint8_t text[] = {'A', 'B'};
    c_->DrawText8(5, 10, text, 2, &font, false);
    c_->DrawText8(5, 10, text, 2, nullptr, false);
    EXPECT_EQ(Count(48, 40), 0);
}

// Image contexts run the same rasterisers: the shapes and text drawn into
// an image of the screen's format give the bytes they give on the screen.
TEST_F(RasterText, ImagesGetWhatTheScreenGets) {
    ServeOneBitFont();
    const uint8_t text[] = {'A', 'B', 'A'};
    const GrPoint16 polygon[] = {{30, 2}, {44, 10}, {36, 20}};
    auto draw = [&](GrContext* c, GrFont* font, GrFont* bold) {
        c->SetOrigin(1, 2);
        c->SetForeground(GrRgb(200, 30, 90));
        c->SetBackground(GrRgb(10, 90, 250));
        c->DrawLine(0, 0, 40, 7);
        c->DrawLine(3, 30, 9, -4);
        c->DrawArc(2, 4, 20, 13, 1000, 15000);
        c->FillArc(20, 12, 17, 21, -3000, 9000);
        c->FillPolygon(polygon, 3);
        c->DrawText8(2, 30, text, 3, font, false);
        c->SetFunction(7);
        c->DrawText8(20, 33, text, 3, bold, true);
        c->FillArc(0, 0, 30, 30, 0, 23040);
        c->SetFunction(kGrFunctionCopy);
    };
    for (int bpp : kFormats) {
        SCOPED_TRACE(testing::Message() << bpp << " bpp");
        Open(bpp);
        GrFont font(120, false, 400, false), bold(120, false, 700, false);
        draw(c_.get(), &font, &bold);
        GrImage image(48, 40, 0);
        std::unique_ptr<GrContextI> ic(GrImageContextFor(&image));
        ASSERT_TRUE(ic);
        ic->SetForeground(kBlack);
        ic->FillRegion(GrRegion(GrRect{0, 0, 48, 40}));
        draw(ic.get(), &font, &bold);
        for (int y = 0; y < 40; ++y)
            ASSERT_EQ(std::memcmp(image.pixels + y * 48 * bytes_, screen_->Pixel(0, y), 48 * bytes_), 0) << "row " << y;
    }
}

// The built font: ink stays inside the line box and the width the metrics
// give.
TEST(RasterBuiltFont, InkStaysInsideTheMetrics) {
    GrFontsDone();
    MemoryScreen screen(200, 40, 16);
    ASSERT_TRUE(screen.Open());
    auto c = screen.Context();
    GrFont font(120, false, 400, false);
    ASSERT_TRUE(font.bound) << "quorcode.qmf was not built beside the tests";
    const char* text = "Wipe all data, Qy!";
    auto bytes = reinterpret_cast<const uint8_t*>(text);
    int count = static_cast<int>(std::strlen(text));
    int32_t width = GrTextWidth8(&font, bytes, count);
    c->SetForeground(GrRgb(255, 255, 255));
    c->DrawText8(10, 20, bytes, count, &font, true);
    int inside = 0, outside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x) {
            if (!c->ReadPixel(x, y)) continue;
            bool in = x >= 10 && x < 10 + width && y >= 20 - font.ascent && y < 20 - font.ascent + font.line_height;
            (in ? inside : outside) += 1;
        }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
    GrFontsDone();
}

}  // namespace

}  // namespace raster_test
