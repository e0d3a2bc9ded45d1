/*
 * Checks how QMF_Container reads a font file held in memory and how fonts and glyphs are then
 * looked up. QmfBuilder assembles the bytes from font, glyph-set and other chunks, some tests
 * patch single fields to break them, and LoadInto hands them to Load. A glyph set belongs to a
 * font that must come earlier in the file. Two kinds of failure are kept apart: some leave the
 * fonts read so far in the container, while structural damage leaves it empty and traces a reason.
 */
#include "graphics/font_container.h"

#include <gtest/gtest.h>

#include <functional>

#include "graphics/font.h"
#include "qmf_builder.h"

namespace font_container_test {

namespace {

// The copy is gone on return, yet tests read glyphs and their bits afterwards, so the container
// must not depend on these bytes staying alive.
bool LoadInto(QMF_Container& container, const std::vector<uint8_t>& bytes) {
    // An exact-size copy, so that a read past the end is a finding.
    std::vector<uint8_t> exact(bytes);
    exact.shrink_to_fit();
    return container.Load(exact.data(), exact.size());
}

TEST(FontContainer, NewContainerHasMagicVersionAndNoFonts) {
    QMF_Container container;
    EXPECT_EQ(std::u16string(container.magic), u"QMF10");
    EXPECT_EQ(container.version, 257u);
    EXPECT_TRUE(container.fonts.empty());
}

TEST(FontContainer, LoadOutcomes) {
    struct Case {
        const char* name;
        std::function<std::vector<uint8_t>()> make;
        bool loads;
        size_t fonts;  // kept afterwards
    };
    const Case cases[] = {
        {"no chunks, total 0", [] { return QmfBuilder().Bytes(); }, true, 0},
        {"font and set",
         [] {
             QmfBuilder b;
             b.Font(1, 400);
             b.Set(1, 'A', {Box(5)});
             return b.Bytes();
         },
         true, 1},
        {"other chunk types are skipped",
         [] {
             QmfBuilder b;
             b.Other(7, 3);
             b.Font(1, 400);
             return b.Bytes();
         },
         true, 1},
        {"set before its font",
         [] {
             // Reading stops at the orphan set, so the font behind it is not added either.
             QmfBuilder b;
             b.Set(1, 'A', {Box(5)});
             b.Font(1, 400);
             return b.Bytes();
         },
         false, 0},
        {"font id 0 stays but fails",
         [] {
             QmfBuilder b;
             b.Font(1, 400);
             // Font 0 is added before it fails the load, and font 2 is not reached: fonts 1 and 0
             // make the expected two.
             b.Font(0, 700);
             b.Font(2, 700);
             return b.Bytes();
         },
         false, 2},
        {"zero unit of the magic differs",
         [] {
             QmfBuilder b;
             b.Font(1, 400);
             auto bytes = b.Bytes();
             // Byte 10 is the sixth 16-bit unit, the zero after the five of \"QMF10\"; the
             // comparison covers it too.
             QmfBuilder::Patch16(bytes, 10, u'!');
             return bytes;
         },
         false, 0},
        {"total larger than the chunks",
         [] {
             QmfBuilder b;
             b.Font(1, 400);
             auto bytes = b.Bytes();
             // Byte 144 holds the total that the chunk sizes must add up to. The mismatch shows
             // only after the chunks are read, so the font stays.
             QmfBuilder::Patch32(bytes, 144, 88);
             return bytes;
         },
         false, 1},
        {"total smaller than the chunks",
         [] {
             QmfBuilder b;
             b.Font(1, 400);
             b.Font(2, 700);
             auto bytes = b.Bytes();
             QmfBuilder::Patch32(bytes, 144, 87);
             return bytes;
         },
         false, 2},  // the chunk that passes the total is still read
        {"no chunks but a total",
         [] {
             auto bytes = QmfBuilder().Bytes();
             QmfBuilder::Patch32(bytes, 144, 1);
             return bytes;
         },
         false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMF_Container container;
        EXPECT_EQ(LoadInto(container, c.make()), c.loads);
        EXPECT_EQ(container.fonts.size(), c.fonts);
    }
}

TEST(FontContainer, FontsAreFoundNewestFirst) {
    QmfBuilder b;
    b.Font(1, 400, 0, 11);
    b.Font(3, 401, 1, 13);
    // Reuses id 1, so FindFont(1) must give this one, of line height 12, and not the first, of 11.
    b.Font(1, 500, 0, 12);
    b.Font(4, 402, 1, 14);
    QMF_Container container;
    ASSERT_TRUE(LoadInto(container, b.Bytes()));

    ASSERT_NE(container.FindFont(1), nullptr);
    EXPECT_EQ(container.FindFont(1)->description.line_height, 12);
    EXPECT_EQ(container.FindFont(2), nullptr);

    QMF_FONT_DESCRIPTION request;
    // Any nonzero special asks for a special font and the weight is then not compared: the newest
    // one, font 4, wins although its weight is 402.
    request.special = 8;
    request.weight = 400;
    ASSERT_NE(container.FindFontByDescription(request), nullptr);
    EXPECT_EQ(container.FindFontByDescription(request)->id, 4);
    // Without special the weight must match exactly: 400 skips the newer font 1, of weight 500,
    // and finds the older one.
    request.special = 0;
    EXPECT_EQ(container.FindFontByDescription(request)->description.line_height, 11);
    // Font 3 is special, yet a plain request still finds it by its weight.
    request.weight = 401;
    EXPECT_EQ(container.FindFontByDescription(request)->id, 3);
    request.weight = 700;
    EXPECT_EQ(container.FindFontByDescription(request), nullptr);
}

TEST(FontContainer, GlyphLookupFallsBackToTheDefaultGlyph) {
    QmfBuilder b;
    b.Font(1, 400, 0, 11, 9, 'A');
    // 'A' (the default) 7 wide, 'B' with advance 0, 'C' absent, 'D' 4 wide.
    b.Set(1, 'A', {Box(7), Box(0), Box(3), Box(4)}, {2});
    // The high byte of a code picks the set: 0x0410 lies in page 4, 'A' to 'D' in page 0. Hence
    // 0x1041, page 0x10, must not be taken for 'A' (0x41).
    b.Set(1, 0x0410, {Box(9)});
    QMF_Container container;
    ASSERT_TRUE(LoadInto(container, b.Bytes()));
    const QMF_Font* font = container.FindFont(1);
    ASSERT_NE(font, nullptr);
    const QMF_Glyph* default_glyph = font->GetGlyph('A');
    ASSERT_NE(default_glyph, nullptr);
    EXPECT_EQ(font->default_glyph, default_glyph);

    struct Case {
        uint32_t code;
        int advance;
    };
    const Case cases[] = {
        {'D', 4},      // its own glyph
        {'B', 7},      // advance 0 marks it missing
        {'C', 7},      // offset 0xFFFF
        {'@', 7},      // before the set's first code
        {'E', 7},      // after its last
        {0x0178, 7},   // a page with no set
        {0x0410, 9},   // another page
        {0x1041, 7},   // same low byte, other page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const QMF_Glyph* glyph = font->GetGlyph(c.code);
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(glyph->advance, c.advance);
    }
}

TEST(FontContainer, NoDefaultGlyphAnswersNone) {
    QmfBuilder b;
    // No set holds the default code 0xFFFD, so a missing glyph has nothing to fall back to, while
    // those present are still found.
    b.Font(1, 400, 0, 11, 9, 0xFFFD);
    b.Set(1, 'A', {Box(7)});
    QMF_Container container;
    ASSERT_TRUE(LoadInto(container, b.Bytes()));
    EXPECT_EQ(container.FindFont(1)->GetGlyph('Z'), nullptr);
    EXPECT_NE(container.FindFont(1)->GetGlyph('A'), nullptr);
}

TEST(FontContainer, GlyphMetricsAndBitsAreRead) {
    QmfBuilder b;
    b.Font(1, 400);
    // 3 x 3: 9 bits in 2 bytes; row 1 begins at bit 3.
    b.Set(1, 'x', {TestGlyph{-1, 7, 4, 3, 3, {0x08, 0x01}}});
    QMF_Container container;
    ASSERT_TRUE(LoadInto(container, b.Bytes()));
    const QMF_Glyph* glyph = container.FindFont(1)->GetGlyph('x');
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->x_bearing, -1);
    EXPECT_EQ(glyph->top, 7);
    EXPECT_EQ(glyph->advance, 4);
    EXPECT_EQ(glyph->height, 3);
    EXPECT_EQ(glyph->width, 3);
    EXPECT_EQ(glyph->offset, 0);
    EXPECT_EQ(QmfBitmapBytes(1, 3, 3), 2u);
    EXPECT_EQ(QmfBitmapBytes(8, 3, 3), 9u);

    GrGlyphInfo info;
    // The height is not needed: rows are packed without padding, lowest bit first, so pixel (x, y)
    // is bit y * width + x. 0x08 sets bit 3, which is (0, 1); 0x01 in the second byte sets bit 8,
    // which is (2, 2).
    info.width = glyph->width;
    info.bits = glyph->bits;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(GrGlyphBit(info, x, y), (x == 0 && y == 1) || (x == 2 && y == 2)) << x << "," << y;
}

TEST(FontContainer, LaterSetOfTheSamePageReplacesTheFirst) {
    QmfBuilder b;
    b.Font(1, 400, 0, 11, 9, 'B');
    // This set supplies the default 'B' until the next one, also of page 0, takes its place whole;
    // the two are not merged.
    b.Set(1, 'A', {Box(5), Box(6)});
    b.Set(1, 'A', {Box(8)});  // no 'B' any more: no default glyph either
    QMF_Container container;
    ASSERT_TRUE(LoadInto(container, b.Bytes()));
    const QMF_Font* font = container.FindFont(1);
    EXPECT_EQ(font->GetGlyph('A')->advance, 8);
    // The replaced set's default glyph is gone with it, not left dangling.
    EXPECT_EQ(font->default_glyph, nullptr);
    EXPECT_EQ(font->GetGlyph('B'), nullptr);
}

// Damaged containers are refused whole: nothing is added, nothing outside
// the bytes is read, and the reason is traced.
TEST(FontContainer, MalformedContainersAreRefusedWhole) {
    QmfBuilder good;
    good.Font(1, 400);
    size_t set_at = good.Set(1, 'A', {Box(5), TestGlyph{0, 3, 4, 3, 3, {0xFF, 0x01}}});
    good.Font(2, 700);
    const std::vector<uint8_t> base = good.Bytes();
    // Header, two 16-bit offsets, then the glyphs: 6 bytes for the box and 7 for the 3 x 3 one, 5
    // of metrics and 2 of bitmap. That makes 29 bytes.
    const size_t set_size = 12 + 4 + 6 + 7;
    // Glyph offsets count from here, and 13 bytes follow. Glyph 1 starts at 6; moved to 11 it has
    // 2 bytes left for its 5 of metrics. With one side patched to 9 its bitmap takes 27 bits, 4
    // bytes, where only 2 remain.
    const size_t data_at = set_at + 12 + 4;

    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* reason;
    };
    const Case cases[] = {
        {"chunk size 0", [](auto& d) { QmfBuilder::Patch32(d, 148, 0); }, "size below"},
        {"chunk size below its header", [](auto& d) { QmfBuilder::Patch32(d, 148, 4); }, "size below"},
        {"chunk past the end", [](auto& d) { QmfBuilder::Patch32(d, 148, 0x7FFFFFF0); }, "outside the file"},
        {"more chunks than there are", [](auto& d) { QmfBuilder::Patch32(d, 140, 4); }, "outside the file"},
        {"short font chunk", [](auto& d) { QmfBuilder::Patch32(d, 148, 20); }, "shorter than a font"},
        {"glyph offset past its chunk",
         [&](auto& d) { QmfBuilder::Patch16(d, set_at + 12, 0x0100); }, "glyph 0 lies past"},
        {"glyph header at the chunk's end",
         [&](auto& d) { QmfBuilder::Patch16(d, set_at + 14, 11); }, "glyph 1 lies past"},
        {"glyph bitmap past its chunk",
         [&](auto& d) { QmfBuilder::Patch8(d, data_at + 6 + 3, 9); }, "glyph 1 lies past"},
        {"offset table past its chunk",
         [&](auto& d) { QmfBuilder::Patch8(d, set_at + 11, 200); }, "offsets reach past"},
        {"set chunk shorter than its header",
         [&](auto& d) {
             // The set shrinks to 8 bytes; a filler chunk keeps the sizes adding up.
             QmfBuilder::Patch32(d, set_at, 8);
             // The filler starts right after the shortened set and takes its other 29 - 8 = 21
             // bytes; type 9 makes it a chunk to skip, and the count goes from 3 to 4. Only the
             // set's own length is then wrong.
             QmfBuilder::Patch32(d, set_at + 8, static_cast<uint32_t>(set_size - 8));
             QmfBuilder::Patch8(d, set_at + 12, 9);
             QmfBuilder::Patch32(d, 140, 4);
         },
         "shorter than a glyph-set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = base;
        c.damage(bytes);
        TraceCapture trace;
        QMF_Container container;
        EXPECT_FALSE(LoadInto(container, bytes));
        // Font 1 precedes the damaged set in the file, yet it must not stay behind.
        EXPECT_TRUE(container.fonts.empty());
        // The reason shows that the intended check refused the file, not some other one.
        EXPECT_NE(trace.All().find(c.reason), std::string::npos) << trace.All();
    }
}

TEST(FontContainer, EveryTruncationIsRefused) {
    QmfBuilder good;
    good.Font(1, 400);
    good.Set(1, 'A', {Box(5), TestGlyph{0, 3, 4, 3, 3, {0xFF, 0x01}}});
    good.Font(3, 401, 1);
    good.Set(3, 0x0100, {Box(5)});
    const std::vector<uint8_t> bytes = good.Bytes();
    {
        // The whole file loads, so each refusal below is due to the cut alone.
        QMF_Container container;
        ASSERT_TRUE(LoadInto(container, bytes));
    }
    TraceCapture trace;
    for (size_t length = 0; length < bytes.size(); ++length) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(length));
        QMF_Container container;
        // Length 0 goes in as a null pointer, which Load must refuse like any other cut.
        EXPECT_FALSE(container.Load(length ? cut.data() : nullptr, length)) << length;
        EXPECT_TRUE(container.fonts.empty()) << length;
    }
    // One trace line per refusal: the lengths 0 to size - 1 make exactly size of them.
    EXPECT_EQ(TraceCapture::lines().size(), bytes.size());
}

}  // namespace

}  // namespace font_container_test
