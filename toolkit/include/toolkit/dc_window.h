#pragma once
// The drawing context on a window or an image: bound to the drawable from
// construction to destruction, it hands each operation to the drawable's
// graphics-layer context and turns fill styles into the layer's 8x8
// stipple. It lives on the stack of a paint handler.
#include "toolkit/dc.h"

class FXDrawable;
class FXVisual;
class GrContext;
struct FXEvent;

class FXDCWindow : public FXDC {
public:
    explicit FXDCWindow(FXDrawable* drawable);
    // Clipped to the event's rectangle: paint handlers draw only what was
    // exposed.
    FXDCWindow(FXDrawable* drawable, const FXEvent* event);
    ~FXDCWindow() override;

    void begin(FXDrawable* drawable);
    void end();

    FXColor readPixel(int32_t x, int32_t y) override;
    void drawPoint(int32_t x, int32_t y) override;
    void drawPoints(const FXPoint* points, uint32_t count) override;
    void drawPointsRel(const FXPoint* points, uint32_t count) override;
    void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void drawLines(const FXPoint* points, uint32_t count) override;
    void drawLinesRel(const FXPoint* points, uint32_t count) override;
    void drawLineSegments(const FXSegment* segments, uint32_t count) override;
    void drawRectangle(int32_t x, int32_t y, int32_t w, int32_t h) override;
    void drawRectangles(const FXRect* rectangles, uint32_t count) override;
    void drawArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t extent) override;
    void drawArcs(const FXEllipseArc* arcs, uint32_t count) override;
    void fillRectangle(int32_t x, int32_t y, int32_t w, int32_t h) override;
    void fillRectangles(const FXRect* rectangles, uint32_t count) override;
    void fillArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t extent) override;
    void fillArcs(const FXEllipseArc* arcs, uint32_t count) override;
    void fillPolygon(const FXPoint* points, uint32_t count) override;
    void fillConcavePolygon(const FXPoint* points, uint32_t count) override;
    void fillComplexPolygon(const FXPoint* points, uint32_t count) override;
    void fillPolygonRel(const FXPoint* points, uint32_t count) override;
    void fillConcavePolygonRel(const FXPoint* points, uint32_t count) override;
    void fillComplexPolygonRel(const FXPoint* points, uint32_t count) override;
    void drawHashBox(int32_t x, int32_t y, int32_t w, int32_t h, int32_t b = 1) override;
    void drawFocusRectangle(int32_t x, int32_t y, int32_t w, int32_t h) override;
    void drawImage(const FXImage* image, int32_t x, int32_t y) override;
    void drawBitmap(const GrBitmap* bitmap, int32_t x, int32_t y) override;
    void drawIcon(const FXIcon* icon, int32_t x, int32_t y) override;
    void drawIconShaded(const FXIcon* icon, int32_t x, int32_t y) override;
    void drawIconSunken(const FXIcon* icon, int32_t x, int32_t y) override;
    void drawText(int32_t x, int32_t y, const char16_t* text, uint32_t count) override;
    void drawImageText(int32_t x, int32_t y, const char16_t* text, uint32_t count) override;
    void setForeground(FXColor colour) override;
    void setBackground(FXColor colour) override;
    void setDashes(uint32_t offset, const int16_t* values, uint32_t count) override;
    void setLineWidth(uint32_t width = 0) override;
    void setLineCap(uint32_t cap) override;
    void setLineJoin(uint32_t join) override;
    void setLineStyle(uint32_t style) override;
    void setFillStyle(uint32_t style) override;
    void setFillRule(uint32_t rule) override;
    void setFunction(uint32_t function) override;
    void setTile(FXImage* image, int32_t dx = 0, int32_t dy = 0) override;
    void setStipple(GrBitmap* bitmap, int32_t dx = 0, int32_t dy = 0) override;
    void setStipple(uint32_t pattern, int32_t dx = 0, int32_t dy = 0) override;
    void setClipRegion(const FXClipRegion& region) override;
    void setClipRectangle(int32_t x, int32_t y, int32_t w, int32_t h) override;
    void setClipRectangle(const FXRect& rect) override;
    void excludeClipRectangle(const FXRect& rect) override;
    void excludeClipRegion(const FXClipRegion& region) override;
    void clearClipRectangle() override;
    void setClipMask(GrBitmap* mask, int32_t dx = 0, int32_t dy = 0) override;
    void clearClipMask() override;
    void setTextFont(FXFont* font) override;
    void clipChildren(bool yes) override;

    // Operations of the window context only.
    void fillRegion(const FXClipRegion& region);
    // The image part from (sx, sy) into the destination.
    void drawImage(const FXRect& destination, const FXImage* image, int32_t sx, int32_t sy);
    void drawImageAlpha(const FXImage* image, int32_t x, int32_t y, const FXBlendOptions& options);
    void drawImageAlpha(const FXRect& destination, const FXImage* image, int32_t sx, int32_t sy,
                        const FXBlendOptions& options);
    void getClipRegion(FXClipRegion& region);
    FXColor getPixel(int32_t x, int32_t y);
    void getClipRectangle(FXRect& rect);
    // Later coordinates are relative to (x, y) of the drawable.
    void setOrigin(int32_t x, int32_t y);
    void getOrigin(int32_t& x, int32_t& y);
    void translateOrigin(int32_t dx, int32_t dy);

    FXDrawable* getDrawable() const { return drawable_; }
    const FXRect& getRectangle() const { return rect_; }
    bool childrenClipped() const { return children_clipped_; }
    // The graphics layer's context, for the drawing the toolkit's images
    // and fonts add.
    GrContext* context() const { return context_; }

private:
    // The context, ending the program when none is bound.
    GrContext* bound(const char* operation) const;

    FXDrawable* drawable_ = nullptr;
    FXVisual* visual_ = nullptr;
    FXRect rect_;
    GrContext* context_ = nullptr;
    bool children_clipped_ = false;
};
