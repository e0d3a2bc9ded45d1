// The drawing-context interface: the state setters record their values,
// every drawing operation but the dotted outline does nothing.
#include "toolkit/dc.h"

#include <algorithm>

#include "toolkit/diagnostics.h"

// Each pattern is an 8 by 8 tile with one byte per row. A pattern is known by its place in the
// table, so a row put in the middle would shift the number of each one after it.
const uint8_t fxstipples[kStippleCount][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // empty
    {0x00, 0x00, 0x00, 0x88, 0x00, 0x00, 0x00, 0x88},  // sparsest grey
    {0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00, 0x88},
    {0x00, 0x22, 0x00, 0xaa, 0x00, 0x22, 0x00, 0xaa},
    {0x00, 0xaa, 0x00, 0xaa, 0x00, 0xaa, 0x00, 0xaa},
    {0x00, 0xaa, 0x44, 0xaa, 0x00, 0xaa, 0x44, 0xaa},
    {0x11, 0xaa, 0x44, 0xaa, 0x11, 0xaa, 0x44, 0xaa},
    {0x11, 0xaa, 0x55, 0xaa, 0x11, 0xaa, 0x55, 0xaa},
    {0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa},  // 50 % checkerboard
    {0x55, 0xaa, 0x55, 0xee, 0x55, 0xaa, 0x55, 0xee},
    {0x55, 0xbb, 0x55, 0xee, 0x55, 0xbb, 0x55, 0xee},
    {0x55, 0xbb, 0x55, 0xff, 0x55, 0xbb, 0x55, 0xff},
    {0x55, 0xff, 0x55, 0xff, 0x55, 0xff, 0x55, 0xff},
    {0x55, 0xff, 0xdd, 0xff, 0x55, 0xff, 0xdd, 0xff},
    {0x77, 0xff, 0xdd, 0xff, 0x77, 0xff, 0xdd, 0xff},
    {0x77, 0xff, 0xff, 0xff, 0x77, 0xff, 0xff, 0xff},  // densest grey
    {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},  // solid
    {0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // horizontal lines
    {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01},  // vertical lines
    {0xff, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01},  // crossed lines
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // reverse diagonal
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // crossed diagonals
};

// A missing application is reported when the context is made, not at some later use of app_.
FXDC::FXDC(FXApp* app) : app_(app) {
    if (!app) fxfatal("Application object cannot be NULL\n");
}

FXDC::~FXDC() = default;

// There is no surface behind this class, so every position reads as 0.
FXColor FXDC::readPixel(int32_t, int32_t) { return 0; }
void FXDC::drawPoint(int32_t, int32_t) {}
void FXDC::drawPoints(const FXPoint*, uint32_t) {}
void FXDC::drawPointsRel(const FXPoint*, uint32_t) {}
void FXDC::drawLine(int32_t, int32_t, int32_t, int32_t) {}
void FXDC::drawLines(const FXPoint*, uint32_t) {}
void FXDC::drawLinesRel(const FXPoint*, uint32_t) {}
void FXDC::drawLineSegments(const FXSegment*, uint32_t) {}
// drawStippleRectangle ends in this call; with this empty body, only its state changes remain.
void FXDC::drawRectangle(int32_t, int32_t, int32_t, int32_t) {}
void FXDC::drawRectangles(const FXRect*, uint32_t) {}
void FXDC::drawArc(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void FXDC::drawArcs(const FXEllipseArc*, uint32_t) {}
void FXDC::fillRectangle(int32_t, int32_t, int32_t, int32_t) {}
void FXDC::fillRectangles(const FXRect*, uint32_t) {}
void FXDC::fillArc(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void FXDC::fillArcs(const FXEllipseArc*, uint32_t) {}
void FXDC::fillPolygon(const FXPoint*, uint32_t) {}
void FXDC::fillConcavePolygon(const FXPoint*, uint32_t) {}
void FXDC::fillComplexPolygon(const FXPoint*, uint32_t) {}
void FXDC::fillPolygonRel(const FXPoint*, uint32_t) {}
void FXDC::fillConcavePolygonRel(const FXPoint*, uint32_t) {}
void FXDC::fillComplexPolygonRel(const FXPoint*, uint32_t) {}
void FXDC::drawHashBox(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void FXDC::drawFocusRectangle(int32_t, int32_t, int32_t, int32_t) {}
void FXDC::drawImage(const FXImage*, int32_t, int32_t) {}
void FXDC::drawBitmap(const GrBitmap*, int32_t, int32_t) {}
void FXDC::drawIcon(const FXIcon*, int32_t, int32_t) {}
void FXDC::drawIconShaded(const FXIcon*, int32_t, int32_t) {}
void FXDC::drawIconSunken(const FXIcon*, int32_t, int32_t) {}
void FXDC::drawText(int32_t, int32_t, const char16_t*, uint32_t) {}
void FXDC::drawImageText(int32_t, int32_t, const char16_t*, uint32_t) {}

void FXDC::setForeground(FXColor colour) { foreground_ = colour; }
void FXDC::setBackground(FXColor colour) { background_ = colour; }

// Copies the dash lengths and reduces the offset to a place within one run of the pattern: lengths
// 4 and 2 add up to 6, so an offset of 15 is stored as 3.
void FXDC::setDashes(uint32_t offset, const int16_t* values, uint32_t count) {
    // Entries past the 32nd are dropped, and they do not count in the sum either.
    count = std::min<uint32_t>(count, 32);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) {
        dashes_[i] = values[i];
        // The cast keeps a negative length from being sign-extended: -1 adds 65535.
        sum += static_cast<uint16_t>(values[i]);
    }
    dash_count_ = count;
    // An empty or all-zero pattern has the sum 0, and the test avoids dividing by it.
    dash_offset_ = sum ? offset % sum : 0;
}

void FXDC::setLineWidth(uint32_t width) { line_width_ = width; }
void FXDC::setLineCap(uint32_t cap) { line_cap_ = cap; }
void FXDC::setLineJoin(uint32_t join) { line_join_ = join; }
void FXDC::setLineStyle(uint32_t style) { line_style_ = style; }
void FXDC::setFillStyle(uint32_t style) { fill_style_ = style; }
void FXDC::setFillRule(uint32_t rule) { fill_rule_ = rule; }
void FXDC::setFunction(uint32_t function) { function_ = function; }

// Keeps only the pointer. The offsets are the same fields that both setStipple forms write, so
// whichever call comes last sets the origin for tile and stipple alike.
void FXDC::setTile(FXImage* image, int32_t dx, int32_t dy) {
    tile_ = image;
    tile_x_ = dx;
    tile_y_ = dy;
}

// A bitmap and a numbered pattern exclude each other: each form of setStipple clears what the
// other one set.
void FXDC::setStipple(GrBitmap* bitmap, int32_t dx, int32_t dy) {
    stipple_ = bitmap;
    pattern_ = STIPPLE_NONE;
    tile_x_ = dx;
    tile_y_ = dy;
}

void FXDC::setStipple(uint32_t pattern, int32_t dx, int32_t dy) {
    pattern_ = pattern;
    stipple_ = nullptr;
    tile_x_ = dx;
    tile_y_ = dy;
}

// Regions leave no trace here; only the rectangle setters and clearClipRectangle change clip_.
void FXDC::setClipRegion(const FXClipRegion&) {}
void FXDC::setClipRectangle(int32_t x, int32_t y, int32_t w, int32_t h) { clip_ = FXRect(x, y, w, h); }
void FXDC::setClipRectangle(const FXRect& rect) { clip_ = rect; }
void FXDC::excludeClipRectangle(const FXRect&) {}
void FXDC::excludeClipRegion(const FXClipRegion&) {}
// No clipping is stored as a rectangle reaching to 32767, the largest 16-bit signed value, not as
// a separate flag.
void FXDC::clearClipRectangle() { clip_ = FXRect(0, 0, 32767, 32767); }

// The mask is kept apart from clip_, so clearing the one leaves the other in force.
void FXDC::setClipMask(GrBitmap* mask, int32_t dx, int32_t dy) {
    mask_ = mask;
    mask_x_ = dx;
    mask_y_ = dy;
}

void FXDC::clearClipMask() {
    mask_ = nullptr;
    mask_x_ = mask_y_ = 0;
}

void FXDC::setTextFont(FXFont* font) { font_ = font; }
void FXDC::clipChildren(bool) {}

// Borrows the context's fill state for one outline. It leaves FILL_SOLID, no stipple and zero
// offsets whatever was set before, so a caller with its own fill or tile origin has to set it
// again afterwards.
void FXDC::drawStippleRectangle(int32_t x, int32_t y, int32_t w, int32_t h) {
    setFillStyle(FILL_STIPPLED);
    setStipple(STIPPLE_GRAY, 0, 0);
    // The outline is meant to include its far edges, hence one less on each side: x 5 with w 10
    // passes 9, which puts the right edge at 14, the last column of the area.
    drawRectangle(x, y, w - 1, h - 1);
    setFillStyle(FILL_SOLID);
    setStipple(STIPPLE_NONE, 0, 0);
}
