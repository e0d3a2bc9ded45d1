// Writes the bitmap font container from scalable fonts through FreeType:
// each font rendered once at one pixel size as 1-bit glyphs, over the code
// ranges the user interface needs, one glyph set per 256-code page.
//
//   mkqmf OUTPUT --font ID WEIGHT SPECIAL PIXELS FILE [--font ...]
//
// ID is the font id (1 to 255, font 1 is the fallback of every request),
// WEIGHT the weight that requests match, SPECIAL 1 for the font that a
// request for the special font gets.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Inclusive code ranges, none crossing a 256-code page boundary.
struct CodeRange {
    uint32_t first;
    uint32_t last;
};
constexpr CodeRange kRanges[] = {
    {0x0020, 0x00FF},  // Basic Latin and Latin-1
    {0x0100, 0x01FF},  // Latin Extended-A and the first part of -B
    {0x0200, 0x02FF},  // the rest of Latin Extended-B, IPA, spacing modifiers
    {0x0370, 0x03FF},  // Greek
    {0x0400, 0x04FF},  // Cyrillic
    {0x0500, 0x052F},  // Cyrillic Supplement
    {0x1E00, 0x1EFF},  // Latin Extended Additional
    {0x2000, 0x20CF},  // punctuation, super- and subscripts, currency signs
    {0x2100, 0x21FF},  // letter-like symbols, number forms, arrows
    {0x2200, 0x22FF},  // mathematical operators
    {0x2500, 0x25FF},  // box drawing, blocks, geometric shapes
    {0xFFFD, 0xFFFD},  // the replacement character: the default glyph
};
constexpr uint32_t kDefaultChar = 0xFFFD;
constexpr uint32_t kFallbackDefaultChar = '?';
constexpr size_t kMaxSetCount = 255;

struct FontSource {
    int id = 0;
    int weight = 0;
    int special = 0;
    int pixels = 0;
    std::string path;
};

[[noreturn]] void Fail(const std::string& text) {
    std::fprintf(stderr, "mkqmf: %s\n", text.c_str());
    std::exit(1);
}

void Put8(std::vector<uint8_t>& out, uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    Put8(out, v);
    Put8(out, v >> 8);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v);
    Put16(out, v >> 16);
}
void Patch32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

struct Glyph {
    bool present = false;
    std::vector<uint8_t> record;  // five metric bytes and the bit stream
};

class Face {
public:
    Face(FT_Library library, const FontSource& source) : source_(source) {
        if (FT_New_Face(library, source.path.c_str(), 0, &face_)) Fail("cannot open " + source.path);
        if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(source.pixels)))
            Fail("cannot size " + source.path);
    }
    ~Face() { FT_Done_Face(face_); }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    Glyph Render(uint32_t code) {
        Glyph glyph;
        FT_UInt index = FT_Get_Char_Index(face_, code);
        if (index == 0) return glyph;
        if (FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO))
            Fail("cannot render U+" + Hex(code) + " of " + source_.path);
        FT_GlyphSlot slot = face_->glyph;
        long advance = (slot->advance.x + 32) >> 6;
        // Zero-width marks would count as missing anyway.
        if (advance <= 0) return glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.rows > 0 && bitmap.width > 0 && bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
            Fail("U+" + Hex(code) + " did not render as a 1-bit bitmap");
        if (advance > 255 || bitmap.width > 255 || bitmap.rows > 255 || slot->bitmap_left < -128 ||
            slot->bitmap_left > 127 || slot->bitmap_top < -128 || slot->bitmap_top > 127)
            Fail("U+" + Hex(code) + " is too large for the container");
        uint32_t width = bitmap.width, height = bitmap.rows;
        glyph.present = true;
        glyph.record = {static_cast<uint8_t>(static_cast<int8_t>(slot->bitmap_left)),
                        static_cast<uint8_t>(static_cast<int8_t>(slot->bitmap_top)),
                        static_cast<uint8_t>(advance), static_cast<uint8_t>(height),
                        static_cast<uint8_t>(width)};
        // FreeType's rows are padded and most significant bit first; the
        // container's bitmap is one stream, least significant bit first.
        std::vector<uint8_t> bits((width * height + 7) / 8, 0);
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* row = bitmap.buffer + static_cast<long>(y) * bitmap.pitch;
            for (uint32_t x = 0; x < width; ++x) {
                if (!(row[x / 8] & (0x80 >> (x % 8)))) continue;
                uint32_t k = y * width + x;
                bits[k / 8] |= static_cast<uint8_t>(1u << (k % 8));
            }
        }
        glyph.record.insert(glyph.record.end(), bits.begin(), bits.end());
        return glyph;
    }

    bool Has(uint32_t code) { return FT_Get_Char_Index(face_, code) != 0; }

    // Line height and ascent in whole pixels, large enough for the face's
    // own ascender and descender.
    void LineMetrics(int* line_height, int* ascent) {
        const FT_Size_Metrics& m = face_->size->metrics;
        long up = (m.ascender + 63) >> 6;
        long down = (-m.descender + 63) >> 6;
        long height = (m.height + 32) >> 6;
        if (height < up + down) height = up + down;
        if (up > 255 || height > 255) Fail(source_.path + " is too large at this size");
        *line_height = static_cast<int>(height);
        *ascent = static_cast<int>(up);
    }

    static std::string Hex(uint32_t code) {
        char text[16];
        std::snprintf(text, sizeof text, "%04X", code);
        return text;
    }

private:
    FontSource source_;
    FT_Face face_ = nullptr;
};

void AppendFontChunk(std::vector<uint8_t>& out, const FontSource& source, int line_height, int ascent,
                     uint32_t default_char) {
    size_t start = out.size();
    Put32(out, 87);
    Put8(out, 1);
    Put8(out, static_cast<uint32_t>(source.id));
    // Description, 80 bytes.
    Put32(out, 80);
    Put8(out, static_cast<uint32_t>(line_height));
    Put8(out, static_cast<uint32_t>(source.special));
    Put16(out, static_cast<uint32_t>(source.weight));
    Put16(out, 0);
    Put32(out, default_char);
    Put8(out, static_cast<uint32_t>(ascent));
    Put8(out, 1);  // 1-bit glyphs
    out.insert(out.end(), 64, 0);
    Put8(out, 0);  // flag byte
    if (out.size() - start != 87) Fail("font chunk layout");
}

// One glyph set: the codes of one page from the first to the last that has
// a glyph, at most 255 of them.
bool AppendSetChunk(std::vector<uint8_t>& out, Face& face, int font_id, const CodeRange& range) {
    std::vector<Glyph> glyphs;
    uint32_t first = range.first, last = range.last;
    while (first <= last && !face.Has(first)) ++first;
    while (last >= first && last > range.first && !face.Has(last)) --last;
    if (first > last || !face.Has(first)) return false;
    if (last - first + 1 > kMaxSetCount) last = first + kMaxSetCount - 1;

    std::vector<uint8_t> offsets, data;
    std::map<std::vector<uint8_t>, uint16_t> shared;  // identical glyphs stored once
    for (uint32_t code = first; code <= last; ++code) {
        Glyph glyph = face.Render(code);
        if (!glyph.present) {
            Put16(offsets, 0xFFFF);
            continue;
        }
        auto known = shared.find(glyph.record);
        if (known != shared.end()) {
            Put16(offsets, known->second);
            continue;
        }
        if (data.size() >= 0xFFFF) Fail("glyph data of page " + Face::Hex(first >> 8) + " too large");
        uint16_t offset = static_cast<uint16_t>(data.size());
        shared.emplace(glyph.record, offset);
        Put16(offsets, offset);
        data.insert(data.end(), glyph.record.begin(), glyph.record.end());
    }
    uint32_t count = last - first + 1;
    Put32(out, static_cast<uint32_t>(12 + offsets.size() + data.size()));
    Put8(out, 2);
    Put8(out, static_cast<uint32_t>(font_id));
    Put8(out, first >> 8);
    Put32(out, first);
    Put8(out, count);
    out.insert(out.end(), offsets.begin(), offsets.end());
    out.insert(out.end(), data.begin(), data.end());
    return true;
}

int ParseNumber(const char* text, int low, int high, const char* what) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < low || value > high) Fail(std::string("bad ") + what + ": " + text);
    return static_cast<int>(value);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) Fail("usage: mkqmf OUTPUT --font ID WEIGHT SPECIAL PIXELS FILE ...");
    std::string output = argv[1];
    std::vector<FontSource> sources;
    for (int i = 2; i < argc;) {
        if (std::strcmp(argv[i], "--font") != 0) Fail(std::string("unexpected argument ") + argv[i]);
        if (i + 5 >= argc) Fail("--font needs five values");
        FontSource source;
        source.id = ParseNumber(argv[i + 1], 1, 255, "font id");
        source.weight = ParseNumber(argv[i + 2], 1, 65535, "weight");
        source.special = ParseNumber(argv[i + 3], 0, 1, "special flag");
        source.pixels = ParseNumber(argv[i + 4], 4, 100, "pixel size");
        source.path = argv[i + 5];
        sources.push_back(source);
        i += 6;
    }
    bool has_font_1 = false;
    for (const FontSource& source : sources) has_font_1 |= source.id == 1;
    if (!has_font_1) Fail("font 1 is missing");

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library)) Fail("FreeType does not start");

    std::vector<uint8_t> out;
    // Header.
    const char16_t magic[6] = {u'Q', u'M', u'F', u'1', u'0', 0};
    for (char16_t unit : magic) Put16(out, unit);
    Put32(out, 257);
    Put32(out, 0);  // file size, patched below
    const std::u16string description = u"DejaVu Sans, Sans Bold and Sans Mono";
    for (size_t i = 0; i < 45; ++i) Put16(out, i < description.size() ? description[i] : 0);
    out.insert(out.end(), 30, 0);
    Put32(out, 0);  // chunk count, patched below
    Put32(out, 0);  // chunk total, patched below
    if (out.size() != 148) Fail("header layout");

    uint32_t chunks = 0;
    for (const FontSource& source : sources) {
        Face face(library, source);
        int line_height = 0, ascent = 0;
        face.LineMetrics(&line_height, &ascent);
        uint32_t default_char = face.Has(kDefaultChar) ? kDefaultChar : kFallbackDefaultChar;
        AppendFontChunk(out, source, line_height, ascent, default_char);
        ++chunks;
        for (const CodeRange& range : kRanges)
            if (AppendSetChunk(out, face, source.id, range)) ++chunks;
    }
    FT_Done_FreeType(library);

    Patch32(out, 16, static_cast<uint32_t>(out.size()));
    Patch32(out, 140, chunks);
    Patch32(out, 144, static_cast<uint32_t>(out.size() - 148));

    std::string temporary = output + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) Fail("cannot write " + temporary);
    bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    written = std::fclose(file) == 0 && written;
    if (!written || std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::remove(temporary.c_str());
        Fail("cannot write " + output);
    }
    return 0;
}
