// The font container the build writes, checked from the file format alone,
// and then read the way the program reads it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "graphics/font.h"
#include "graphics/font_container.h"

namespace font_file_test {

namespace {

// Only the measurements the tests compare are kept. The bitmap is checked for length in ReadSet
// and then dropped.
struct CheckedGlyph {
    int advance = 0;
    int width = 0;
    int height = 0;
};

struct CheckedFont {
    int line_height = 0;
    int special = 0;
    int weight = 0;
    uint32_t default_char = 0;
    int ascent = 0;
    int depth = 0;
    std::map<uint32_t, CheckedGlyph> glyphs;  // by code
};

// Reads the whole file as the format lays it out; every fault is recorded.
class Checker {
public:
    // Walks the chunks from byte 148 to the end of the file. The early return on a short file
    // matters because U16 and U32 index without a bounds check. A bad chunk size also ends the
    // walk, since the next chunk is found only by adding that size; other faults are recorded and
    // the walk goes on.
    explicit Checker(const std::vector<uint8_t>& bytes) : d_(bytes) {
        if (d_.size() < 148) {
            Fault("shorter than the header");
            return;
        }
        // Six 16-bit units fill bytes 0 to 11, so the closing zero is compared too.
        const char16_t magic[6] = {u'Q', u'M', u'F', u'1', u'0', 0};
        for (int i = 0; i < 6; ++i)
            if (U16(2 * i) != magic[i]) Fault("magic");
        if (U32(16) != d_.size()) Fault("file size field " + std::to_string(U32(16)));
        uint32_t count = U32(140), total = U32(144);
        if (total != d_.size() - 148) Fault("chunk total");
        size_t at = 148;
        for (uint32_t i = 0; i < count; ++i) {
            if (at + 5 > d_.size()) {
                Fault("chunk " + std::to_string(i) + " starts outside");
                return;
            }
            uint32_t size = U32(at);
            // The size counts the chunk's own five bytes, a 32-bit size and a type. Anything
            // smaller would leave the next step inside this chunk, and a zero would repeat it. The
            // check above keeps the subtraction from wrapping.
            if (size < 5 || size > d_.size() - at) {
                Fault("chunk " + std::to_string(i) + " size");
                return;
            }
            if (d_[at + 4] == 1) ReadFont(at, size);
            else if (d_[at + 4] == 2) ReadSet(at, size);
            else Fault("unknown chunk type");
            at += size;
        }
        if (at != d_.size()) Fault("bytes after the last chunk");
    }

    std::vector<std::string> faults;
    // Keyed by font id. ReadSet looks its font up here, so a font chunk has to come before its
    // sets.
    std::map<int, CheckedFont> fonts;

private:
    uint16_t U16(size_t at) const { return static_cast<uint16_t>(d_[at] | d_[at + 1] << 8); }
    // The high half is widened to unsigned before the shift; as a promoted int, a value of 0x8000
    // or more would shift into the sign bit.
    uint32_t U32(size_t at) const { return U16(at) | static_cast<uint32_t>(U16(at + 2)) << 16; }
    void Fault(const std::string& text) { faults.push_back(text); }

    void ReadFont(size_t at, uint32_t size) {
        // Returning here keeps the fixed offsets below inside the chunk. The faults after it don't
        // stop the reading, so a repeated id overwrites the earlier font's fields.
        if (size != 87) return Fault("font chunk size");
        int id = d_[at + 5];
        if (id == 0) Fault("font id 0");
        if (fonts.count(id)) Fault("font id twice");
        if (U32(at + 6) != 80) Fault("description size");
        CheckedFont& f = fonts[id];
        f.line_height = d_[at + 10];
        f.special = d_[at + 11];
        f.weight = U16(at + 12);
        f.default_char = U32(at + 16);
        f.ascent = d_[at + 20];
        f.depth = d_[at + 21];
    }

    void ReadSet(size_t at, uint32_t size) {
        // Twelve bytes: size 4, type 1, font id 1, page 1, first code 4 and count 1. The 16-bit
        // glyph offsets follow, then the glyph data.
        if (size < 12) return Fault("set chunk shorter than its header");
        int id = d_[at + 5];
        auto font = fonts.find(id);
        if (font == fonts.end()) return Fault("set before its font");
        uint32_t page = d_[at + 6], first = U32(at + 7), n = d_[at + 11];
        // The first and last codes must share the page byte. With first 0x180, a count of 0x80
        // ends at 0x1FF on page 1 and passes, while 0x81 ends at 0x200 on page 2 and is a fault.
        if (first >> 8 != page || (first + n - 1) >> 8 != page) Fault("set leaves its page");
        // Must come before the next line, where the unsigned subtraction would wrap if the offset
        // table were longer than the chunk.
        if (12 + 2 * n > size) return Fault("offsets past the chunk");
        size_t data = at + 12 + 2 * n, data_length = size - 12 - 2 * n;
        for (uint32_t k = 0; k < n; ++k) {
            uint16_t offset = U16(at + 12 + 2 * k);
            // 0xFFFF marks a code without a glyph. It stays out of the map, so the tests see it as
            // missing.
            if (offset == 0xFFFF) continue;
            if (offset + 5u > data_length) {
                Fault("glyph header past its chunk");
                continue;
            }
            size_t g = data + offset;
            // The file stores height before width, so the indices run 2, 4, 3 to match the order
            // of the struct's fields.
            CheckedGlyph glyph{d_[g + 2], d_[g + 4], d_[g + 3]};
            size_t pixels = static_cast<size_t>(glyph.width) * glyph.height;
            // At depth 1 the bits run on from row to row without padding: a 7 by 9 glyph has 63
            // pixels and takes 8 bytes, not 9. At other depths each pixel takes a byte.
            size_t bitmap = font->second.depth == 1 ? (pixels + 7) / 8 : pixels;
            if (offset + 5 + bitmap > data_length) Fault("glyph bitmap past its chunk");
            font->second.glyphs[first + k] = glyph;
        }
    }

    const std::vector<uint8_t>& d_;
};

// The empty braces become the end-of-stream iterator. A file that can't be opened gives an empty
// vector, which the test reports by name.
std::vector<uint8_t> BuiltFile() {
    std::ifstream in("quorcode.qmf", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(BuiltFontFile, PassesTheFormatCheck) {
    std::vector<uint8_t> bytes = BuiltFile();
    ASSERT_FALSE(bytes.empty()) << "quorcode.qmf was not built beside the tests";
    Checker check(bytes);
    // The message is evaluated only when the expectation fails, so front() isn't called on an
    // empty list.
    EXPECT_TRUE(check.faults.empty()) << check.faults.front();

    ASSERT_TRUE(check.fonts.count(1));
    std::set<int> plain_weights;
    int special_fonts = 0, special_weight = 0;
    for (const auto& [id, font] : check.fonts) {
        SCOPED_TRACE(id);
        EXPECT_EQ(font.depth, 1);
        EXPECT_GE(font.line_height, font.ascent);
        EXPECT_GT(font.ascent, 0);
        ASSERT_TRUE(font.glyphs.count(font.default_char));
        if (font.special) {
            ++special_fonts;
            special_weight = font.weight;
        } else {
            plain_weights.insert(font.weight);
        }
        // Latin-1, Latin Extended-A and -B, Greek and Cyrillic letters. A
        // set holds 255 of a page's 256 codes, so U+01FF is left out; the
        // monospace face has only part of Latin Extended-B.
        std::vector<std::pair<uint32_t, uint32_t>> ranges = {
            {0x20, 0x7E}, {0xA0, 0xFF}, {0x100, 0x17F},
            {0x391, 0x3A1}, {0x3A3, 0x3A9}, {0x3B1, 0x3C9}, {0x400, 0x45F}};
        if (!font.special) ranges.push_back({0x180, 0x24F});
        for (auto [low, high] : ranges)
            for (uint32_t code = low; code <= high; ++code) {
                if (code == 0x1FF) continue;
                auto glyph = font.glyphs.find(code);
                EXPECT_TRUE(glyph != font.glyphs.end() && glyph->second.advance > 0)
                    << std::hex << "U+" << code;
            }
        EXPECT_GT(font.glyphs.at('W').width, 0);
        EXPECT_GT(font.glyphs.at('W').height, 0);
    }
    // The set hides repeats, so this pins which weights the plain fonts have, not how many fonts
    // there are.
    EXPECT_EQ(plain_weights, (std::set<int>{400, 700}));
    EXPECT_EQ(special_fonts, 1);
    // Binding goes by weight even for a plain request, so a shared weight would make the special
    // font and a plain one compete for it.
    EXPECT_FALSE(plain_weights.count(special_weight));

    // The special font is the monospace one.
    for (const auto& [id, font] : check.fonts) {
        if (!font.special) continue;
        for (uint32_t code = 0x20; code <= 0x7E; ++code)
            EXPECT_EQ(font.glyphs.at(code).advance, font.glyphs.at('0').advance) << code;
    }
}

TEST(BuiltFontFile, ReadByTheProgram) {
    // The real opener finds the file in the working directory.
    GrFontsInit();
    GrFont regular(110, false, 400, true);
    GrFont bold(110, false, 700, true);
    GrFont mono(100, true, 400, true);
    // Stops the test before the lines below follow the font pointer, which is null in an unbound
    // handle.
    ASSERT_TRUE(regular.bound);
    EXPECT_EQ(regular.font->id, 1);
    EXPECT_EQ(bold.weight, 700);
    // The file has a real 700 font, so nothing needs to be thickened.
    EXPECT_FALSE(bold.synthetic_bold);
    EXPECT_NE(bold.font, regular.font);
    EXPECT_TRUE(mono.font->description.special);
    const std::u16string text = u"Wipe Ärger ΩЖж";
    const auto* units = reinterpret_cast<const uint16_t*>(text.data());
    int32_t count = static_cast<int32_t>(text.size());
    // The text has 14 characters, so the width must pass 56. Codes without any glyph count one
    // pixel each and would fall well short.
    EXPECT_GT(GrTextWidth(&regular, units, count), 4 * count);
    EXPECT_GT(GrTextWidth(&bold, units, count), GrTextWidth(&regular, units, count));
    GrGlyphInfo w;
    ASSERT_TRUE(GrGlyphMetrics(&mono, 'W', &w));
    // Holds only if the accented, Greek and Cyrillic letters are as wide as 'W' in the special
    // font, which goes beyond the ASCII check in the test above.
    EXPECT_EQ(GrTextWidth(&mono, units, count), count * w.advance);
    GrFontsDone();
}

}  // namespace

}  // namespace font_file_test
