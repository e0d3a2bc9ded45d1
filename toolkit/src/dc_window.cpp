// The drawing context on windows and images: geometry, colours, stipples,
// raster functions and clipping on the drawable's graphics-layer context.
#include "toolkit/dc_window.h"

#include <vector>

#include "graphics/context.h"
#include "graphics/image.h"
#include "graphics/window.h"
#include "toolkit/app.h"
#include "toolkit/clip_region.h"
#include "toolkit/diagnostics.h"
#include "toolkit/font.h"
#include "toolkit/drawable.h"
#include "toolkit/event.h"
#include "toolkit/window.h"

namespace {

// Turns a position and size into the edge form the layer uses, so corners(10, 20, 30, 40) gives
// {10, 20, 40, 60}. Passing a width where the layer expects a right edge would misplace the far
// side.
GrRect corners(int32_t x, int32_t y, int32_t w, int32_t h) { return GrRect{x, y, x + w, y + h}; }

// The layer takes its own point type, so the points are copied one by one into a new array. A
// count of zero gives an empty vector and reads nothing from points.
std::vector<GrPoint16> layer_points(const FXPoint* points, uint32_t count) {
    std::vector<GrPoint16> out(count);
    for (uint32_t i = 0; i < count; ++i) out[i] = GrPoint16{points[i].x, points[i].y};
    return out;
}

}  // namespace

// The base class needs an application before begin can run, so a null drawable borrows the global
// one here. begin then stops the program with a proper message instead of a crash in this
// initializer.
FXDCWindow::FXDCWindow(FXDrawable* drawable) : FXDC(drawable ? drawable->getApp() : FXApp::instance()) {
    begin(drawable);
}

FXDCWindow::FXDCWindow(FXDrawable* drawable, const FXEvent* event)
    : FXDC(drawable ? drawable->getApp() : FXApp::instance()) {
    // begin has to come first: it fetches the context and sets rect_ and clip_ to the whole
    // drawable. The lines after it narrow both to the event's rectangle and send that rectangle to
    // the layer as the clip.
    begin(drawable);
    rect_ = FXRect(event->rect.x, event->rect.y, event->rect.w, event->rect.h);
    clip_ = rect_;
    context_->SetClipRegion(GrRegion(fxgrrect(rect_)));
}

FXDCWindow::~FXDCWindow() { end(); }

// Attaches to a drawable that already has an id and takes a context from it, which end must give
// back. fxfatal aborts, so the lines after the two checks can rely on a live drawable.
void FXDCWindow::begin(FXDrawable* drawable) {
    if (!drawable) fxfatal("FXDCWindow::begin: NULL drawable.\n");
    if (!drawable->id()) fxfatal("FXDCWindow::begin: drawable not created yet.\n");
    drawable_ = drawable;
    visual_ = drawable->getVisual();
    rect_ = FXRect(0, 0, drawable->getWidth(), drawable->getHeight());
    clip_ = rect_;
    context_ = drawable->getContext();
    // Text draws in the application's normal font once it is on the screen.
    if (FXApp* app = drawable->getApp(); app && app->getNormalFont() && app->getNormalFont()->handle())
        setTextFont(app->getNormalFont());
    // getContext is taken to give a context clipped around child windows. clipChildren reads this
    // flag to know which kind it holds, so the two must stay in step.
    children_clipped_ = true;
}

// Clearing both pointers makes a second call do nothing, so a caller may end early and still let
// the destructor run. After this, bound stops any drawing call.
void FXDCWindow::end() {
    if (drawable_) drawable_->releaseContext(context_);
    context_ = nullptr;
    drawable_ = nullptr;
}

// The gate that drawing and state methods pass through to reach the context. The operation name
// only serves the message: drawing a line after end() aborts with "FXDCWindow::drawLine: DC not
// connected to drawable."
GrContext* FXDCWindow::bound(const char* operation) const {
    if (!drawable_ || !context_) fxfatal("FXDCWindow::%s: DC not connected to drawable.\n", operation);
    return context_;
}

FXColor FXDCWindow::readPixel(int32_t x, int32_t y) { return bound("readPixel")->ReadPixel(x, y); }

void FXDCWindow::drawPoint(int32_t x, int32_t y) { bound("drawPoint")->DrawPoint(x, y); }

void FXDCWindow::drawPoints(const FXPoint* points, uint32_t count) {
    GrContext* context = bound("drawPoints");
    for (uint32_t i = 0; i < count; ++i) context->DrawPoint(points[i].x, points[i].y);
}

// Each point is an offset from the one before, and the first is an offset from (0, 0), which makes
// it absolute. Points (10, 10), (5, 0), (0, 5) are drawn at (10, 10), (15, 10) and (15, 15).
void FXDCWindow::drawPointsRel(const FXPoint* points, uint32_t count) {
    GrContext* context = bound("drawPointsRel");
    int32_t x = 0, y = 0;
    for (uint32_t i = 0; i < count; ++i) {
        x += points[i].x;
        y += points[i].y;
        context->DrawPoint(x, y);
    }
}

void FXDCWindow::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    bound("drawLine")->DrawLine(x1, y1, x2, y2);
}

void FXDCWindow::drawLines(const FXPoint* points, uint32_t count) {
    GrContext* context = bound("drawLines");
    // Starting at 1 pairs each point with its predecessor, so n points give n - 1 lines. Zero or
    // one point draws nothing, with no unsigned count - 1 to wrap around.
    for (uint32_t i = 1; i < count; ++i)
        context->DrawLine(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
}

void FXDCWindow::drawLinesRel(const FXPoint* points, uint32_t count) {
    GrContext* context = bound("drawLinesRel");
    // The first point is read before the loop, so an empty array has to leave here.
    if (count == 0) return;
    int32_t x = points[0].x, y = points[0].y;
    for (uint32_t i = 1; i < count; ++i) {
        // The first point is absolute and the later ones are steps from the previous end. Points
        // (10, 10), (5, 0), (0, 5) give the lines (10, 10)-(15, 10) and (15, 10)-(15, 15).
        const int32_t nx = x + points[i].x, ny = y + points[i].y;
        context->DrawLine(x, y, nx, ny);
        x = nx;
        y = ny;
    }
}

void FXDCWindow::drawLineSegments(const FXSegment* segments, uint32_t count) {
    GrContext* context = bound("drawLineSegments");
    for (uint32_t i = 0; i < count; ++i)
        context->DrawLine(segments[i].x1, segments[i].y1, segments[i].x2, segments[i].y2);
}

// Four lines, each short of its last pixel, so every corner is drawn once
// (the raster function may invert).
void FXDCWindow::drawRectangle(int32_t x, int32_t y, int32_t w, int32_t h) {
    GrContext* context = bound("drawRectangle");
    // The outline runs through x + w and y + h themselves, one pixel beyond the area fillRectangle
    // is given. For 0, 0, 4, 3 the lines are (0, 0)-(3, 0), (4, 0)-(4, 2), (4, 3)-(1, 3) and (0,
    // 3)-(0, 1), each starting on the corner the previous one left out.
    const int32_t x2 = x + w, y2 = y + h;
    context->DrawLine(x, y, x2 - 1, y);
    context->DrawLine(x2, y, x2, y2 - 1);
    context->DrawLine(x2, y2, x + 1, y2);
    context->DrawLine(x, y2, x, y + 1);
}

void FXDCWindow::drawRectangles(const FXRect* rectangles, uint32_t count) {
    // Checked here as well as in drawRectangle, so the message names the method the caller used
    // and an empty list is checked too.
    bound("drawRectangles");
    for (uint32_t i = 0; i < count; ++i)
        drawRectangle(rectangles[i].x, rectangles[i].y, rectangles[i].w, rectangles[i].h);
}

void FXDCWindow::drawArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t extent) {
    bound("drawArc")->DrawArc(x, y, w, h, start, extent);
}

void FXDCWindow::drawArcs(const FXEllipseArc* arcs, uint32_t count) {
    GrContext* context = bound("drawArcs");
    for (uint32_t i = 0; i < count; ++i)
        context->DrawArc(arcs[i].x, arcs[i].y, arcs[i].w, arcs[i].h, arcs[i].start, arcs[i].extent);
}

void FXDCWindow::fillRectangle(int32_t x, int32_t y, int32_t w, int32_t h) {
    bound("fillRectangle")->FillRegion(GrRegion(corners(x, y, w, h)));
}

void FXDCWindow::fillRectangles(const FXRect* rectangles, uint32_t count) {
    GrContext* context = bound("fillRectangles");
    // The rectangles are gathered into one region and filled by a single call, instead of one fill
    // per rectangle.
    GrRegion all;
    for (uint32_t i = 0; i < count; ++i) GrRegionAddRect(&all, fxgrrect(rectangles[i]));
    context->FillRegion(all);
}

void FXDCWindow::fillArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t extent) {
    bound("fillArc")->FillArc(x, y, w, h, start, extent);
}

void FXDCWindow::fillArcs(const FXEllipseArc* arcs, uint32_t count) {
    GrContext* context = bound("fillArcs");
    for (uint32_t i = 0; i < count; ++i)
        context->FillArc(arcs[i].x, arcs[i].y, arcs[i].w, arcs[i].h, arcs[i].start, arcs[i].extent);
}

void FXDCWindow::fillPolygon(const FXPoint* points, uint32_t count) {
    GrContext* context = bound("fillPolygon");
    // The converted copy must stay alive until FillPolygon returns, as only its address is passed.
    const std::vector<GrPoint16> corners_of = layer_points(points, count);
    context->FillPolygon(corners_of.data(), count);
}

// The layer fills convex polygons only; these forms draw nothing.
void FXDCWindow::fillConcavePolygon(const FXPoint*, uint32_t) { bound("fillConcavePolygon"); }
void FXDCWindow::fillComplexPolygon(const FXPoint*, uint32_t) { bound("fillComplexPolygon"); }
void FXDCWindow::fillPolygonRel(const FXPoint*, uint32_t) { bound("fillPolygonRel"); }
void FXDCWindow::fillConcavePolygonRel(const FXPoint*, uint32_t) { bound("fillConcavePolygonRel"); }
void FXDCWindow::fillComplexPolygonRel(const FXPoint*, uint32_t) { bound("fillComplexPolygonRel"); }

// Draws a frame of thickness b in the gray stipple, as four strips that each stop b short of the
// next corner so that none overlap. For 0, 0, 10, 8 with b = 2 the strips are (0, 0, 8, 2), (8, 0,
// 2, 6), (2, 6, 8, 2) and (0, 2, 2, 6), given as x, y, width, height.
void FXDCWindow::drawHashBox(int32_t x, int32_t y, int32_t w, int32_t h, int32_t b) {
    bound("drawHashBox")->SetStipple(fxstipples[STIPPLE_GRAY], b, b, true);
    fillRectangle(x, y, w - b, b);
    fillRectangle(x + w - b, y, b, h - b);
    fillRectangle(x + b, y + h - b, w - b, b);
    fillRectangle(x, y + b, b, h - b);
}

// Widgets draw their focus rectangles themselves.
void FXDCWindow::drawFocusRectangle(int32_t, int32_t, int32_t, int32_t) {}

void FXDCWindow::drawBitmap(const GrBitmap* bitmap, int32_t x, int32_t y) {
    GrContext* context = bound("drawBitmap");
    if (!bitmap || !bitmap->bits) fxfatal("FXDCWindow::drawBitmap: illegal bitmap specified.\n");
    context->DrawBitmap(x, y, *bitmap);
}

void FXDCWindow::setForeground(FXColor colour) {
    bound("setForeground")->SetForeground(colour);
    // The copy lets methods that change the context's colour for a moment, such as drawIconShaded,
    // put the caller's colour back.
    foreground_ = colour;
}

void FXDCWindow::setBackground(FXColor colour) {
    bound("setBackground")->SetBackground(colour);
    background_ = colour;
}

// Line attributes are recorded only: the layer draws one-pixel solid lines.
void FXDCWindow::setDashes(uint32_t offset, const int16_t* values, uint32_t count) {
    bound("setDashes");
    FXDC::setDashes(offset, values, count);
}

void FXDCWindow::setLineWidth(uint32_t width) {
    bound("setLineWidth");
    FXDC::setLineWidth(width);
}

void FXDCWindow::setLineCap(uint32_t cap) {
    bound("setLineCap");
    FXDC::setLineCap(cap);
}

void FXDCWindow::setLineJoin(uint32_t join) {
    bound("setLineJoin");
    FXDC::setLineJoin(join);
}

void FXDCWindow::setLineStyle(uint32_t style) {
    bound("setLineStyle");
    FXDC::setLineStyle(style);
}

void FXDCWindow::setFillRule(uint32_t rule) {
    bound("setFillRule");
    FXDC::setFillRule(rule);
}

// Fill styles become the layer's stipple; a tiled fill is solid.
void FXDCWindow::setFillStyle(uint32_t style) {
    GrContext* context = bound("setFillStyle");
    // Recorded before the cases, because the setStipple methods and drawIconShaded pass
    // fill_style_ back in to send the current style again. A style outside the four cases is
    // recorded but leaves the context as it was.
    fill_style_ = style;
    if (style == FILL_SOLID || style == FILL_TILED) {
        context->SetStipple(fxstipples[STIPPLE_SOLID], 0, 0, true);
    } else if (style == FILL_STIPPLED || style == FILL_OPAQUESTIPPLED) {
        // A bitmap, when there is one, wins over the numbered pattern.
        const uint8_t* pattern = stipple_ ? stipple_->bits : fxstipples[pattern_];
        // The last argument is the only difference between the two stippled styles: true for
        // FILL_STIPPLED, false for FILL_OPAQUESTIPPLED.
        context->SetStipple(pattern, tile_x_, tile_y_, style == FILL_STIPPLED);
    }
}

void FXDCWindow::setFunction(uint32_t function) {
    function_ = function;
    // The layer numbers its raster functions one higher, so function 0 is sent as 1. Values past
    // BLT_SET are recorded but not sent.
    if (function <= BLT_SET) bound("setFunction")->SetFunction(static_cast<int>(function) + 1);
}

void FXDCWindow::setStipple(GrBitmap* bitmap, int32_t dx, int32_t dy) {
    bound("setStipple");
    if (!bitmap || !bitmap->bits) fxfatal("FXDCWindow::setStipple: illegal image specified.\n");
    // SetStipple is given only the bits and no size, so a bitmap of other dimensions could not be
    // told apart there.
    if (bitmap->width != 8 || bitmap->height != 8) fxfatal("FXDCWindow::setStipple: illegal image size.\n");
    FXDC::setStipple(bitmap, dx, dy);
    // Sends the new stipple at once if a stippled style is in force; under a solid or tiled style
    // it waits for the next setFillStyle.
    setFillStyle(fill_style_);
}

void FXDCWindow::setStipple(uint32_t pattern, int32_t dx, int32_t dy) {
    bound("setStipple");
    // An index past the table would read outside it.
    if (pattern >= kStippleCount) fxfatal("FXDCWindow::setStipple: illegal stipple pattern.\n");
    FXDC::setStipple(pattern, dx, dy);
    setFillStyle(fill_style_);
}

void FXDCWindow::setClipRegion(const FXClipRegion& region) { bound("setClipRegion")->SetClipRegion(*region.region()); }

void FXDCWindow::setClipRectangle(int32_t x, int32_t y, int32_t w, int32_t h) {
    bound("setClipRectangle")->SetClipRegion(GrRegion(corners(x, y, w, h)));
}

void FXDCWindow::setClipRectangle(const FXRect& rect) { setClipRectangle(rect.x, rect.y, rect.w, rect.h); }

void FXDCWindow::excludeClipRectangle(const FXRect& rect) {
    bound("excludeClipRectangle")->ExcludeClipRect(fxgrrect(rect));
}

void FXDCWindow::excludeClipRegion(const FXClipRegion& region) {
    bound("excludeClipRegion")->ExcludeClipRegion(*region.region());
}

void FXDCWindow::clearClipRectangle() { bound("clearClipRectangle")->ResetClip(); }

void FXDCWindow::setClipMask(GrBitmap* mask, int32_t, int32_t) {
    bound("setClipMask");
    if (!mask || !mask->bits) fxfatal("FXDCWindow::setClipMask: illegal mask specified.\n");
}

void FXDCWindow::clearClipMask() {
    bound("clearClipMask");
    clip_ = rect_;
}

// Switching replaces the layer's context: state sent before is not kept.
void FXDCWindow::clipChildren(bool yes) {
    if (!drawable_) fxfatal("FXDCWindow::clipChildren: window has not yet been created.\n");
    if (yes) {
        // Asking for the state already in force must return before the release, or the context and
        // all that was set on it would be lost for nothing.
        if (children_clipped_) return;
        drawable_->releaseContext(context_);
        context_ = drawable_->getContext();
        children_clipped_ = true;
        return;
    }
    // Only a window with a surface can be drawn on over its children. For an image the cast gives
    // null, and the call leaves the context alone.
    auto* window = dynamic_cast<FXWindow*>(drawable_);
    if (!children_clipped_ || !window || !window->surface()) return;
    drawable_->releaseContext(context_);
    context_ = GrGetWindowContextOverChildren(window->surface());
    children_clipped_ = false;
}

void FXDCWindow::fillRegion(const FXClipRegion& region) { bound("fillRegion")->FillRegion(*region.region()); }

void FXDCWindow::getClipRegion(FXClipRegion& region) { bound("getClipRegion")->GetClipRegion(region.region()); }

FXColor FXDCWindow::getPixel(int32_t x, int32_t y) { return bound("getPixel")->ReadPixel(x, y); }

void FXDCWindow::getClipRectangle(FXRect& rect) {
    GrRect bounds;
    bound("getClipRectangle")->GetClipBounds(&bounds);
    // The layer reports edges, while FXRect holds a position and size, so the bounds are converted
    // on the way out.
    rect = fxrect(bounds);
}

void FXDCWindow::setOrigin(int32_t x, int32_t y) { bound("setOrigin")->SetOrigin(x, y); }

void FXDCWindow::getOrigin(int32_t& x, int32_t& y) { bound("getOrigin")->GetOrigin(&x, &y); }

void FXDCWindow::translateOrigin(int32_t dx, int32_t dy) {
    GrContext* context = bound("translateOrigin");
    int32_t x = 0, y = 0;
    // The shift is added to the context's current origin, so calls accumulate: from (10, 5), a
    // shift of (3, -2) gives (13, 3). setOrigin replaces the origin instead.
    context->GetOrigin(&x, &y);
    context->SetOrigin(x + dx, y + dy);
}
