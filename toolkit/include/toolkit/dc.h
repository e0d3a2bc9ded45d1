/*
 * Splits what is drawn from where it lands: callers set state on a context and then issue
 * operations through virtual calls, which a subclass overrides to reach a real drawable. Values
 * set stay in the protected fields from one operation to the next, so setters have to run before
 * the drawing they are meant to affect. The inline getters read those fields straight back without
 * asking the graphics layer. Fonts, tiles, stipples and masks are held as raw pointers, so such an
 * object must stay alive while a context may still use it.
 */
#pragma once
// The drawing-context interface every widget draws through. It records the
// drawing state (font, colours, clip rectangle, stipple, raster function,
// line attributes); its drawing operations do nothing here. FXDCWindow
// draws on windows and images. Bitmaps are the graphics layer's 1-bit
// pictures.
#include <cstdint>

#include "toolkit/rect.h"
#include "toolkit/shapes.h"
#include "toolkit/types.h"

// Declared by name only, since this header needs just pointers and references to them; code that
// looks inside one includes its own header.
class FXApp;
class FXClipRegion;
class FXFont;
class FXIcon;
class FXImage;
class GrBitmap;

// How an image with alpha goes onto the drawable.
struct FXBlendOptions {
    uint8_t blend = 0;           // 1: over the pixels already there
    uint8_t constant_alpha = 0;  // 1: `value` for every pixel instead of the image's alpha
    uint8_t unused = 0;
    // The default 0 means that setting constant_alpha alone asks for alpha 0 at every pixel; fill
    // in both together.
    uint8_t value = 0;
};

// Fill styles.
enum FXFillStyle : uint32_t { FILL_SOLID = 0, FILL_TILED = 1, FILL_STIPPLED = 2, FILL_OPAQUESTIPPLED = 3 };

// Raster functions: code 3 copies the source, 6 is exclusive or.
enum FXFunction : uint32_t { BLT_CLR = 0, BLT_SRC = 3, BLT_SRC_XOR_DST = 6, BLT_SET = 15 };

// The built-in 8x8 stipples: one byte per row, bit 0 the leftmost pixel.
inline constexpr int kStippleCount = 23;
// Valid rows are 0 to 22. With bit 0 leftmost, a row byte of 0x05 sets pixels 0 and 2 of its
// eight.
extern const uint8_t fxstipples[kStippleCount][8];
enum : uint32_t { STIPPLE_NONE = 0, STIPPLE_GRAY = 8, STIPPLE_SOLID = 16 };

// The operations are plain virtuals rather than pure ones, so a subclass overrides just those it
// supports and the others stay harmless calls.
class FXDC {
public:
    // A null application ends the program.
    explicit FXDC(FXApp* app);
    // Not copyable: a subclass such as FXDCWindow stays bound to its drawable until destruction,
    // and a copy would end the same binding twice.
    FXDC(const FXDC&) = delete;
    FXDC& operator=(const FXDC&) = delete;

    virtual FXColor readPixel(int32_t x, int32_t y);
    virtual void drawPoint(int32_t x, int32_t y);
    virtual void drawPoints(const FXPoint* points, uint32_t count);
    virtual void drawPointsRel(const FXPoint* points, uint32_t count);
    virtual void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    virtual void drawLines(const FXPoint* points, uint32_t count);
    virtual void drawLinesRel(const FXPoint* points, uint32_t count);
    virtual void drawLineSegments(const FXSegment* segments, uint32_t count);
    // An outline of w+1 by h+1 pixels.
    virtual void drawRectangle(int32_t x, int32_t y, int32_t w, int32_t h);
    virtual void drawRectangles(const FXRect* rectangles, uint32_t count);
    virtual void drawArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t extent);
    virtual void drawArcs(const FXEllipseArc* arcs, uint32_t count);
    virtual void fillRectangle(int32_t x, int32_t y, int32_t w, int32_t h);
    virtual void fillRectangles(const FXRect* rectangles, uint32_t count);
    virtual void fillArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t extent);
    virtual void fillArcs(const FXEllipseArc* arcs, uint32_t count);
    virtual void fillPolygon(const FXPoint* points, uint32_t count);
    virtual void fillConcavePolygon(const FXPoint* points, uint32_t count);
    virtual void fillComplexPolygon(const FXPoint* points, uint32_t count);
    virtual void fillPolygonRel(const FXPoint* points, uint32_t count);
    virtual void fillConcavePolygonRel(const FXPoint* points, uint32_t count);
    virtual void fillComplexPolygonRel(const FXPoint* points, uint32_t count);
    // A frame of thickness b in the 50 % checkerboard.
    virtual void drawHashBox(int32_t x, int32_t y, int32_t w, int32_t h, int32_t b = 1);
    virtual void drawFocusRectangle(int32_t x, int32_t y, int32_t w, int32_t h);
    virtual void drawImage(const FXImage* image, int32_t x, int32_t y);
    virtual void drawBitmap(const GrBitmap* bitmap, int32_t x, int32_t y);
    virtual void drawIcon(const FXIcon* icon, int32_t x, int32_t y);
    virtual void drawIconShaded(const FXIcon* icon, int32_t x, int32_t y);
    virtual void drawIconSunken(const FXIcon* icon, int32_t x, int32_t y);
    virtual void drawText(int32_t x, int32_t y, const char16_t* text, uint32_t count);
    virtual void drawImageText(int32_t x, int32_t y, const char16_t* text, uint32_t count);
    virtual void setForeground(FXColor colour);
    virtual void setBackground(FXColor colour);
    virtual void setDashes(uint32_t offset, const int16_t* values, uint32_t count);
    // Default arguments come from the static type of the caller's pointer, not from the override
    // that runs, so overrides must repeat the same defaults.
    virtual void setLineWidth(uint32_t width = 0);
    virtual void setLineCap(uint32_t cap);
    virtual void setLineJoin(uint32_t join);
    virtual void setLineStyle(uint32_t style);
    virtual void setFillStyle(uint32_t style);
    virtual void setFillRule(uint32_t rule);
    // With code 6, drawing the same shape twice restores the pixels: 0x5A xor 0xFF gives 0xA5, and
    // 0xA5 xor 0xFF gives 0x5A again.
    virtual void setFunction(uint32_t function);
    virtual void setTile(FXImage* image, int32_t dx = 0, int32_t dy = 0);
    virtual void setStipple(GrBitmap* bitmap, int32_t dx = 0, int32_t dy = 0);
    // Pass a STIPPLE_ constant or an unsigned value to pick this overload. A literal 0 is
    // ambiguous, as it converts equally well to a null bitmap pointer, while nullptr selects the
    // bitmap form.
    virtual void setStipple(uint32_t pattern, int32_t dx = 0, int32_t dy = 0);
    virtual void setClipRegion(const FXClipRegion& region);
    virtual void setClipRectangle(int32_t x, int32_t y, int32_t w, int32_t h);
    virtual void setClipRectangle(const FXRect& rect);
    virtual void excludeClipRectangle(const FXRect& rect);
    virtual void excludeClipRegion(const FXClipRegion& region);
    virtual void clearClipRectangle();
    virtual void setClipMask(GrBitmap* mask, int32_t dx = 0, int32_t dy = 0);
    virtual void clearClipMask();
    virtual void setTextFont(FXFont* font);
    virtual void clipChildren(bool yes);
    // A dotted outline of w by h pixels, as drag outlines use.
    virtual void drawStippleRectangle(int32_t x, int32_t y, int32_t w, int32_t h);
    virtual ~FXDC();

    FXApp* getApp() const { return app_; }
    FXFont* getTextFont() const { return font_; }
    FXColor getForeground() const { return foreground_; }
    FXColor getBackground() const { return background_; }
    uint32_t getLineWidth() const { return line_width_; }
    uint32_t getLineCap() const { return line_cap_; }
    uint32_t getLineJoin() const { return line_join_; }
    uint32_t getLineStyle() const { return line_style_; }
    uint32_t getFillStyle() const { return fill_style_; }
    uint32_t getFillRule() const { return fill_rule_; }
    uint32_t getFunction() const { return function_; }
    uint32_t getStipplePattern() const { return pattern_; }
    GrBitmap* getStippleBitmap() const { return stipple_; }
    FXImage* getTile() const { return tile_; }
    GrBitmap* getClipMask() const { return mask_; }
    // Refers to the live field, so a later clip change shows through it; copy the rectangle to
    // restore it afterwards.
    const FXRect& getClipRectangleField() const { return clip_; }
    // Points into the context's own array and dies with it; read no more than getDashLength()
    // entries.
    const int16_t* getDashPattern() const { return dashes_; }
    uint32_t getDashLength() const { return dash_count_; }
    uint32_t getDashOffset() const { return dash_offset_; }

protected:
    FXApp* app_;
    FXFont* font_ = nullptr;
    uint32_t pattern_ = STIPPLE_NONE;
    GrBitmap* stipple_ = nullptr;
    FXImage* tile_ = nullptr;
    GrBitmap* mask_ = nullptr;
    // 32767 is the largest signed 16-bit value, so the initial rectangle cuts nothing at
    // non-negative coordinates on a drawable of ordinary size.
    FXRect clip_{0, 0, 32767, 32767};
    FXColor foreground_ = 0;
    FXColor background_ = 1;
    uint32_t line_width_ = 0;
    uint32_t line_cap_ = 1;
    uint32_t line_join_ = 0;
    uint32_t line_style_ = 0;
    uint32_t fill_style_ = FILL_SOLID;
    uint32_t fill_rule_ = 0;
    uint32_t function_ = BLT_SRC;
    // Starts as 4 on, 4 off; the other 30 entries are zero and lie beyond the initial dash_count_
    // of 2.
    int16_t dashes_[32] = {4, 4};
    uint32_t dash_count_ = 2;
    uint32_t dash_offset_ = 0;
    // The one recorded pattern offset; there is no separate pair for stipples, whereas the clip
    // mask has its own below.
    int32_t tile_x_ = 0;
    int32_t tile_y_ = 0;
    int32_t mask_x_ = 0;
    int32_t mask_y_ = 0;
};
