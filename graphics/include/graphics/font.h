#pragma once
// Font handles: the toolkit asks for a font by weight or for the special
// (monospace) font and gets a handle bound to one font of the built-in
// container "quorcode.qmf", which is read through the resource opener the
// first time a font is made. The drawing contexts draw text glyph by glyph
// from GrGlyphMetrics; everything here runs under the graphics lock.
#include <cstdint>

class QMF_Container;
class QMF_Font;

inline constexpr int32_t kGrFontBound = 2;
inline constexpr int32_t kGrBoldWeight = 700;  // weights above 699 are bold

class GrFont {
public:
    // size (tenths) is not read; smooth is kept without effect. The handle
    // is usable whether or not a font was found.
    GrFont(int32_t size, bool special, int32_t weight, bool smooth);
    ~GrFont() = default;

    const QMF_Font* font = nullptr;
    int32_t state = 0;          // kGrFontBound once bound
    int32_t line_height = 1;
    int32_t ascent = 1;
    int32_t weight = 0;         // the font's, or the requested one when bold is synthesised
    bool synthetic_bold = false;  // draw each glyph twice, one pixel apart
    bool bound = false;
    bool smooth = false;
};

// The metrics of one glyph as the drawing contexts use them.
struct GrGlyphInfo {
    int32_t top = 0;        // baseline up to the first bitmap row
    int32_t x_bearing = 0;  // pen position to the first bitmap column
    int32_t advance = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;     // always 0: the bitmap is one continuous bit stream
    int32_t depth = 1;      // 1: a bit per pixel, least significant first; else a coverage byte
    const uint8_t* bits = nullptr;
};

// The container lives until screen close; a handle made while there is
// none creates it, and screen open keeps one that exists. GrFontsInit
// always succeeds.
bool GrFontsInit();
void GrFontsDone();
QMF_Container* GrFontContainer();

// Sum of the advances (the default glyph standing in for a missing one, 1
// where there is not even that), 1 per character when unbound, plus one per
// character when bold is synthesised.
int32_t GrTextWidth(const GrFont* font, const uint16_t* text, int32_t count);
int32_t GrTextWidth8(const GrFont* font, const uint8_t* text, int32_t count);
// False for an unbound font or a code with no glyph, not even the default.
bool GrGlyphMetrics(const GrFont* font, uint32_t code, GrGlyphInfo* info);
// Whether bit (x, y) of a 1-bit glyph of that width is ink.
inline bool GrGlyphBit(const GrGlyphInfo& info, int32_t x, int32_t y) {
    uint32_t k = static_cast<uint32_t>(y * info.width + x);
    return (info.bits[k / 8] >> (k % 8)) & 1;
}
