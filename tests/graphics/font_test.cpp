/*
 * Checks font binding, text measuring and glyph lookup against small containers built in memory.
 * The fixture replaces the global resource opener with one that serves bytes from a shared static
 * state and counts the opens, which tells a kept container from one read again. Making a GrFont is
 * what triggers the read, so a test sets up the bytes before the handle that should see them.
 * Damaged copies of a good container drive the failure cases, where the trace text shows which
 * check refused the file.
 */
#include "graphics/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "graphics/font_container.h"
#include "qmf_builder.h"
#include "runtime/memory_file.h"
#include "runtime/resources.h"

namespace font_test {

namespace {

// A stream that does not know its size and may stop early.
class UnsizedStream : public i_file {
public:
    UnsizedStream(std::vector<uint8_t> bytes, size_t stop) : bytes_(std::move(bytes)), stop_(stop) {}
    void read(void* buffer, size_t count, size_t& done) override {
        // The position grows only by what was handed out, so it can't pass the limit and the
        // subtraction can't wrap. At the limit a read succeeds with zero bytes.
        done = std::min(count, std::min(stop_, bytes_.size()) - position_);
        std::memcpy(buffer, bytes_.data() + position_, done);
        position_ += done;
    }

private:
    std::vector<uint8_t> bytes_;
    size_t stop_;
    size_t position_ = 0;
};

// Serves "quorcode.qmf" from memory and counts the opens.
class FontFile : public ::testing::Test {
protected:
    // The old opener is saved before it is replaced, and the state is cleared so that bytes and
    // counts from an earlier test can't leak in.
    void SetUp() override {
        saved_ = resource_open_hook;
        resource_open_hook = &Open;
        state() = State{};
        GrFontsInit();
    }
    void TearDown() override {
        GrFontsDone();
        resource_open_hook = saved_;
    }

    // By default the file is absent; Serve makes it present. Clearing sized switches to
    // UnsizedStream, and only then does stop have an effect.
    struct State {
        std::vector<uint8_t> bytes;
        bool present = false;
        bool sized = true;
        size_t stop = SIZE_MAX;
        int opens = 0;
    };
    // Static because the opener hook is a plain function pointer and Open has no fixture object to
    // reach.
    static State& state() {
        static State s;
        return s;
    }
    static void Serve(std::vector<uint8_t> bytes) {
        state().bytes = std::move(bytes);
        state().present = true;
    }
    // Only opens that find the file are counted; a wrong name or an absent file returns null
    // first. Each open gives a new stream.
    static i_file* Open(const char* name) {
        if (std::strcmp(name, "quorcode.qmf") != 0 || !state().present) return nullptr;
        ++state().opens;
        if (!state().sized) return new UnsizedStream(state().bytes, state().stop);
        return new memory_file(state().bytes);
    }

    // Font 1 of weight 400 with 'A'..'E' of advances 5 to 9 ('?' the
    // default, advance 3; 'C' absent), font 3 special of weight 401.
    static QmfBuilder Standard() {
        QmfBuilder b;
        b.Font(1, 400, 0, 14, 11, '?');
        // The codes run on from '?' (0x3F), so the seven boxes are '?', '@' and 'A' to 'E'. Index
        // 4 in the last list is 'C', which leaves its Box(7) out.
        b.Set(1, '?', {Box(3), Box(4), Box(5), Box(6), Box(7), Box(8), Box(9)}, {4});
        b.Font(3, 401, 1, 13, 10, '?');
        b.Set(3, '?', {Box(6), Box(6), Box(6)});
        return b;
    }

private:
    resource_opener saved_ = nullptr;
};

TEST_F(FontFile, BindingByWeightAndSpecialRequest) {
    QmfBuilder b = Standard();
    b.Font(2, 700, 0, 15, 12, '?');
    b.Set(2, 'A', {Box(10)});
    Serve(b.Bytes());

    struct Case {
        const char* name;
        bool special;
        int32_t weight;
        int font_id;
        int32_t weight_after;
        bool synthetic_bold;
        int32_t line_height;
        int32_t ascent;
    };
    // An exact weight wins, even the special font's. Otherwise a plain request falls back to font
    // 1: 555 takes on that font's 400, while a much heavier request keeps its weight and is made
    // bold. The last case would become 700 if cut to 16 bits and would wrongly pick font 2.
    const Case cases[] = {
        {"exact weight 400", false, 400, 1, 400, false, 14, 11},
        {"exact weight 700", false, 700, 2, 700, false, 15, 12},
        {"weight nobody has", false, 555, 1, 400, false, 14, 11},
        {"weight of the special font, asked plainly", false, 401, 3, 401, false, 13, 10},
        {"special request", true, 400, 3, 401, false, 13, 10},
        {"special and bold", true, 800, 3, 800, true, 13, 10},
        {"weight beyond 16 bits", false, 700 + 65536, 1, 700 + 65536, true, 14, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GrFont font(110, c.special, c.weight, true);
        ASSERT_TRUE(font.bound);
        EXPECT_EQ(font.state, kGrFontBound);
        ASSERT_NE(font.font, nullptr);
        EXPECT_EQ(font.font->id, c.font_id);
        EXPECT_EQ(font.weight, c.weight_after);
        EXPECT_EQ(font.synthetic_bold, c.synthetic_bold);
        EXPECT_EQ(font.line_height, c.line_height);
        EXPECT_EQ(font.ascent, c.ascent);
    }
    EXPECT_EQ(state().opens, 1);  // read once, then kept
}

TEST_F(FontFile, TextWidths) {
    Serve(Standard().Bytes());
    GrFont regular(110, false, 400, true);
    GrFont bold(110, false, 700, true);  // no font of 700: font 1, made bold
    ASSERT_TRUE(bold.synthetic_bold);
    EXPECT_EQ(bold.weight, 700);

    struct Case {
        std::u16string text;
        int32_t regular;
        int32_t bold;
    };
    // Synthetic bold adds one pixel per character, so "ABDE" goes from 28 to 32. The added pixel
    // also applies to the default glyph, 3 becoming 4.
    const Case cases[] = {
        {u"ABDE", 5 + 6 + 8 + 9, 28 + 4},
        {u"ABBAE", 5 + 6 + 6 + 5 + 9, 31 + 5},
        {u"C", 3, 4},          // absent glyph: the default's advance
        {u"Z", 3, 4},          // no set slot for it either
        {u"\u0401", 3, 4},     // a page with no set at all
        {u"", 0, 0},
    };
    for (const Case& c : cases) {
        const auto* text = reinterpret_cast<const uint16_t*>(c.text.data());
        int32_t count = static_cast<int32_t>(c.text.size());
        EXPECT_EQ(GrTextWidth(&regular, text, count), c.regular);
        EXPECT_EQ(GrTextWidth(&bold, text, count), c.bold);
    }
    // 0xC4 has no glyph in font 1, so it measures as the default's 3 and the total is 14.
    const uint8_t bytes[] = {'A', 'B', 0xC4};
    EXPECT_EQ(GrTextWidth8(&regular, bytes, 3), 5 + 6 + 3);
}

TEST_F(FontFile, CodesWithNoGlyphAtAllMeasureOnePixel) {
    QmfBuilder b;
    // The default character has no glyph either, so the fallback fails too. 'Q' lies outside the
    // set and 0x4E00 on a page without one; both count one pixel, though GrGlyphMetrics reports no
    // glyph.
    b.Font(1, 400, 0, 14, 11, 0xFFFD);
    b.Set(1, 'A', {Box(5)});
    Serve(b.Bytes());
    GrFont font(110, false, 400, true);
    const uint16_t text[] = {'A', 'Q', 0x4E00};
    EXPECT_EQ(GrTextWidth(&font, text, 3), 5 + 1 + 1);
    GrGlyphInfo info;
    EXPECT_FALSE(GrGlyphMetrics(&font, 'Q', &info));
    EXPECT_TRUE(GrGlyphMetrics(&font, 'A', &info));
}

TEST_F(FontFile, GlyphMetricsForTheContexts) {
    QmfBuilder b;
    b.Font(1, 400, 0, 14, 11, 'x', 8);
    // The numbers are bearing, top, advance, height and width, as the expectations below show. At
    // depth 8 the 2 by 3 glyph needs six bytes.
    b.Set(1, 'x', {TestGlyph{-2, 9, 7, 2, 3, {1, 2, 3, 4, 5, 6}}});
    Serve(b.Bytes());
    GrFont font(110, false, 400, true);
    GrGlyphInfo info;
    ASSERT_TRUE(GrGlyphMetrics(&font, 'x', &info));
    EXPECT_EQ(info.top, 9);
    EXPECT_EQ(info.x_bearing, -2);
    EXPECT_EQ(info.advance, 7);
    EXPECT_EQ(info.width, 3);
    EXPECT_EQ(info.height, 2);
    EXPECT_EQ(info.stride, 0);
    EXPECT_EQ(info.depth, 8);
    ASSERT_NE(info.bits, nullptr);
    // The last pixel shows that the pointer starts at the bitmap itself, past the glyph's header.
    EXPECT_EQ(info.bits[5], 6);
    // Missing codes get the default glyph.
    GrGlyphInfo other;
    ASSERT_TRUE(GrGlyphMetrics(&font, 'y', &other));
    // The same address, not just equal pixels: the default glyph is shared rather than copied.
    EXPECT_EQ(other.bits, info.bits);
}

// Every way the file can be unusable leaves handles unbound: one pixel per
// character, no glyphs, height and ascent 1.
TEST_F(FontFile, UnusableFilesLeaveFontsUnbound) {
    const std::vector<uint8_t> good = Standard().Bytes();
    struct Case {
        const char* name;
        std::function<void()> serve;
        const char* reason;  // traced, or none
    };
    // A null reason means that nothing may be traced: a missing file, or one without font 1, is
    // passed over silently. The damaged files must each name their fault.
    const Case cases[] = {
        {"no file", [] {}, nullptr},
        {"no font 1",
         [] {
             QmfBuilder b;
             b.Font(2, 400);
             Serve(b.Bytes());
         },
         nullptr},
        {"header size below the header",
         [&] {
             auto bytes = good;
             QmfBuilder::Patch32(bytes, 16, 100);
             Serve(bytes);
         },
         "impossible file size"},
        {"header size above the file",
         [&] {
             auto bytes = good;
             QmfBuilder::Patch32(bytes, 16, static_cast<uint32_t>(good.size() + 1));
             Serve(bytes);
         },
         "its header says"},
        {"header size below the file",
         [&] {
             auto bytes = good;
             QmfBuilder::Patch32(bytes, 16, static_cast<uint32_t>(good.size() - 1));
             Serve(bytes);
         },
         "its header says"},
        {"short header",
         [&] { Serve(std::vector<uint8_t>(good.begin(), good.begin() + 100)); },
         "header could not be read"},
        {"short read of an unsized stream",
         [&] {
             Serve(good);
             // Without a known size the header's figure can't be compared up front, so the loss of
             // the last three bytes shows only while reading.
             state().sized = false;
             state().stop = good.size() - 3;
         },
         "a short read"},
        {"chunk reaching outside",
         [&] {
             auto bytes = good;
             // Offset 235 is the size field of the second chunk, after the 148-byte header and the
             // first font's 87 bytes. A size of 65535 runs far past the end of this small file.
             QmfBuilder::Patch32(bytes, 148 + 87, 0xFFFF);
             Serve(bytes);
         },
         "reaches outside the file"},
        {"not a container",
         [&] {
             auto bytes = good;
             bytes[0] = 'X';
             Serve(bytes);
         },
         "not a font container"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the container of the previous case, so that each case reads its own bytes.
        GrFontsDone();
        GrFontsInit();
        state() = State{};
        c.serve();
        // Has to exist before the handle, because the file is read and the fault traced while the
        // GrFont is made.
        TraceCapture trace;
        GrFont font(110, false, 400, true);
        EXPECT_FALSE(font.bound);
        EXPECT_EQ(font.state, 0);
        EXPECT_EQ(font.font, nullptr);
        EXPECT_EQ(font.line_height, 1);
        EXPECT_EQ(font.ascent, 1);
        EXPECT_EQ(font.weight, 400);
        const uint16_t text[] = {'A', 'B', 'C'};
        EXPECT_EQ(GrTextWidth(&font, text, 3), 3);
        GrGlyphInfo info;
        EXPECT_FALSE(GrGlyphMetrics(&font, 'A', &info));
        if (c.reason)
            EXPECT_NE(trace.All().find(c.reason), std::string::npos) << trace.All();
        else
            EXPECT_TRUE(TraceCapture::lines().empty()) << trace.All();
    }
}

// A failed open isn't remembered, so the next handle tries again. The earlier handle stays
// unbound, since binding happens only when a handle is made.
TEST_F(FontFile, AMissingFileIsLookedForAgainByTheNextFont) {
    GrFont before(110, false, 400, true);
    EXPECT_FALSE(before.bound);
    Serve(Standard().Bytes());
    GrFont after(110, false, 400, true);
    EXPECT_TRUE(after.bound);
    EXPECT_FALSE(before.bound);
}

TEST_F(FontFile, AFileWithoutFont1IsReadAgainWithoutPilingUp) {
    QmfBuilder b;
    b.Font(2, 400);
    b.Set(2, 'A', {Box(5)});
    Serve(b.Bytes());
    for (int i = 0; i < 3; ++i) {
        GrFont font(110, false, 400, true);
        EXPECT_FALSE(font.bound);
    }
    EXPECT_EQ(state().opens, 3);
    // Three reads of the same file leave one entry for font 2, so reading again replaces the fonts
    // instead of adding to them.
    EXPECT_EQ(GrFontContainer()->fonts.size(), 1u);
}

TEST_F(FontFile, AFontMadeBeforeScreenOpenCreatesTheContainer) {
    Serve(Standard().Bytes());
    // Undoes the GrFontsInit of SetUp, so that the handle below has to create the container
    // itself.
    GrFontsDone();
    EXPECT_EQ(GrFontContainer(), nullptr);
    GrFont font(110, false, 400, true);
    EXPECT_TRUE(font.bound);
    QMF_Container* made = GrFontContainer();
    ASSERT_NE(made, nullptr);
    // Screen open keeps it: a new one would leave the handle dangling.
    GrFontsInit();
    EXPECT_EQ(GrFontContainer(), made);
    const uint16_t text[] = {'A'};
    // An unbound handle would measure exactly 1 here; 'A' in font 1 advances by 5.
    EXPECT_GT(GrTextWidth(&font, text, 1), 1);
}

}  // namespace

}  // namespace font_test
