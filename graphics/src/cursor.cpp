/*
 * Draws the mouse cursor over the screen and keeps the pixels beneath it, so that moving or
 * removing the cursor can put them back. Show places the cursor, saves the background and draws;
 * Restore writes the background back. GrCursors is shared with the drawing sections: while its
 * depth is above zero, moves are dropped and a new cursor is only recorded. After the screen
 * opens, GrCursorMouseStarted must release the initial depth before a cursor appears.
 */
#include "graphics/cursor.h"

#include <algorithm>

#include "cursor_state.h"
#include "graphics/platform.h"
#include "graphics/screen.h"

GrCursorState GrCursors;

namespace {

GrContext* WholeScreen() { return GrScreen.screen_context; }

bool Overlap(const GrRect& a, const GrRect& b) {
    return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2;
}

// The screen lock for cursor changes from outside the drawing sections.
// Inside a section the GUI thread holds it already (and without a mouse
// nobody else draws the cursor).
class CursorLock {
public:
    CursorLock() : locked_(GrCursors.depth.load() == 0) {
        if (locked_) GrScreenLock();
    }
    ~CursorLock() {
        if (locked_) GrScreenUnlock();
    }
    CursorLock(const CursorLock&) = delete;
    CursorLock& operator=(const CursorLock&) = delete;

private:
    // Kept from construction, not tested again: GrCursorScreenClosing raises depth while it holds
    // the lock, and a fresh test in the destructor would leave the screen locked.
    bool locked_;
};

// Puts the current cursor on the screen at the pointer position.
void ShowCurrent() {
    GrCursor* cursor = GrCursors.current;
    if (!cursor) return;
    GrGetPointer(&cursor->x, &cursor->y);
    cursor->Show();
    GrCursors.visible = true;
}

// Moves a shown cursor to (x, y); the caller holds the screen lock.
void MoveShown(GrCursor* c, int32_t x, int32_t y) {
    c->previous_x = c->x;
    c->previous_y = c->y;
    const GrRect p = c->whole;
    const GrRect n{x - c->hotspot_x, y - c->hotspot_y, x - c->hotspot_x + c->image->width,
                   y - c->hotspot_y + c->image->height};
    if (GrScreen.bits_per_pixel != 4 && Overlap(p, n)) {
        // A 32x32 cursor moving from (10, 10) to (15, 13) keeps the overlap {15, 13, 42, 42}. It
        // uncovers {10, 10, 42, 13} and x 10..15 of rows 13..42, and covers {15, 42, 47, 45} and x
        // 42..47 of the same rows. An axis that does not move yields empty strips.
        GrRect o, uncovered_v, covered_v, uncovered_h, covered_h;
        if (p.x1 < n.x1) {
            o.x1 = n.x1, o.x2 = p.x2;
            uncovered_v.x1 = p.x1, uncovered_v.x2 = n.x1;
            covered_v.x1 = p.x2, covered_v.x2 = n.x2;
        } else {
            o.x1 = p.x1, o.x2 = n.x2;
            uncovered_v.x1 = n.x2, uncovered_v.x2 = p.x2;
            covered_v.x1 = n.x1, covered_v.x2 = p.x1;
        }
        if (p.y1 < n.y1) {
            o.y1 = n.y1, o.y2 = p.y2;
            uncovered_h = GrRect{p.x1, p.y1, p.x2, n.y1};
            covered_h = GrRect{n.x1, p.y2, n.x2, n.y2};
        } else {
            o.y1 = p.y1, o.y2 = n.y2;
            uncovered_h = GrRect{p.x1, n.y2, p.x2, p.y2};
            covered_h = GrRect{n.x1, n.y1, n.x2, p.y1};
        }
        // The vertical strips span only the overlap's rows.
        uncovered_v.y1 = covered_v.y1 = o.y1;
        uncovered_v.y2 = covered_v.y2 = o.y2;
        c->overlap = GrCutToScreen(o);
        c->uncovered[0] = GrCutToScreen(uncovered_h);
        c->uncovered[1] = GrCutToScreen(uncovered_v);
        c->covered[0] = GrCutToScreen(covered_v);
        c->covered[1] = GrCutToScreen(covered_h);
        c->previous_whole = p;
        c->moving = true;
        // Must come before Show: Restore locates pixels in save_under through whole, which
        // describes the old position until Place changes it.
        c->Restore(c->uncovered[0]);
        c->Restore(c->uncovered[1]);
    } else {
        c->Restore(c->rect);
    }
    c->x = x;
    c->y = y;
    c->Show();
}

}  // namespace

GrRect GrCutToScreen(const GrRect& r) {
    GrRect c = r;
    c.x1 = std::max(c.x1, 0);
    c.y1 = std::max(c.y1, 0);
    c.x2 = std::min(c.x2, GrScreen.width);
    c.y2 = std::min(c.y2, GrScreen.height);
    // An area entirely off the screen collapses to zero width: on a screen 640 wide, 650..682
    // becomes 640..640.
    c.x1 = std::min(c.x1, c.x2);
    c.y1 = std::min(c.y1, c.y2);
    return c;
}

// The image must not be null and must stay valid while the cursor can be shown, since Place reads
// its size each time.
GrCursor::GrCursor(GrImage* image_, GrBitmap* mask_, int32_t hx, int32_t hy)
    : image(image_), mask(mask_), hotspot_x(hx), hotspot_y(hy) {
    composition = std::make_unique<GrImage>(image->width, image->height, 0);
    composition_context.reset(GrImageContextFor(composition.get()));
    save_under = std::make_unique<GrImage>(image->width, image->height, 0);
}

// Destroying the current cursor, however it is destroyed, takes it off the
// screen: nothing else would remove its image.
GrCursor::~GrCursor() { TakeOff(); }

void GrCursor::TakeOff() {
    if (GrCursors.current != this) return;
    CursorLock lock;
    if (GrCursors.visible) Restore(rect);  // this class's own, in a destructor
    GrCursors.visible = false;
    GrCursors.current = nullptr;
}

void GrCursor::Place() {
    // whole may hang off the screen, rect is its visible part. With a hotspot of 4 at x = 0, whole
    // starts at -4 and rect at 0, so drawing skips 4 image columns.
    whole = GrRect{x - hotspot_x, y - hotspot_y, x - hotspot_x + image->width, y - hotspot_y + image->height};
    rect = GrCutToScreen(whole);
}

void GrCursor::Restore(const GrRect& r) {
    if (r.empty() || !WholeScreen()) return;
    WholeScreen()->PutImage(r, *save_under, r.x1 - whole.x1, r.y1 - whole.y1);
}

void GrCursor::Show() {
    bool move = moving;
    // Cleared before the early return, so that a move ending off the screen leaves no stale strips
    // for a later Show.
    moving = false;
    Place();
    GrContext* screen = WholeScreen();
    if (rect.empty() || !screen) return;
    const GrRect all{0, 0, image->width, image->height};
    if (!move || !composition_context) {
        screen->GetImage(rect, *save_under, rect.x1 - whole.x1, rect.y1 - whole.y1);
        Draw(screen, rect, rect.x1 - whole.x1, rect.y1 - whole.y1);
        return;
    }
    // Composed off the screen and written once: no flicker.
    for (const GrRect& strip : covered)
        if (!strip.empty()) screen->GetImage(strip, *composition, strip.x1 - whole.x1, strip.y1 - whole.y1);
    // The screen still shows the old cursor in the overlap, so its background comes from
    // save_under, addressed from the old position: after a move from x 10 to 15, screen column 15
    // is column 5 there and column 0 in composition.
    if (!overlap.empty()) {
        GrRect to{overlap.x1 - whole.x1, overlap.y1 - whole.y1, overlap.x2 - whole.x1, overlap.y2 - whole.y1};
        composition_context->PutImage(to, *save_under, overlap.x1 - previous_whole.x1,
                                      overlap.y1 - previous_whole.y1);
    }
    // composition is pure background here. It may replace save_under only after the overlap was
    // read from it, and before the cursor is drawn in.
    composition_context->GetImage(all, *save_under, 0, 0);
    Draw(composition_context.get(), all, 0, 0);
    screen->PutImage(rect, *composition, rect.x1 - whole.x1, rect.y1 - whole.y1);
    overlap = GrRect{};
}

void GrMaskedCursor::Draw(GrContext* context, const GrRect& r, int32_t sx, int32_t sy) {
    context->DrawImageBitmapMask(r, *image, *mask, sx, sy);
}

void GrAlphaCursor::Draw(GrContext* context, const GrRect& r, int32_t sx, int32_t sy) {
    context->PutImageAlpha(r, *image, sx, sy, GrAlphaOptions{1, 0, 0, 0});
}

namespace {

void GraphicsMode(uint8_t mode) {
    // The low byte selects register 5 and the high byte is its new value, so mode 1 goes out as
    // 0x0105.
    GrPlatformConsole().WritePort16(static_cast<uint16_t>(mode << 8 | 5), 0x3CE);
}

// Where the rows under the cursor are kept: right below the visible rows,
// when the video memory reaches that far and drawing goes to the screen.
uint8_t* SaveArea(size_t bytes) {
    if (!GrScreen.mapping || GrScreen.framebuffer != GrScreen.visible) return nullptr;
    size_t start = static_cast<size_t>(GrScreen.visible - GrScreen.mapping) +
                   static_cast<size_t>(GrScreen.line_length) * GrScreen.height;
    if (start + bytes > GrScreen.mapping_length) return nullptr;
    return GrScreen.mapping + start;
}

}  // namespace

void GrMaskedCursor4::Show() {
    moving = false;
    saved_ = false;
    Place();
    if (rect.empty() || !WholeScreen()) return;
    // A byte covers 8 neighbouring pixels, so the span widens to whole bytes: x 5..37 gives first
    // 0 and 5 bytes.
    int32_t first = rect.x1 / 8, bytes = (rect.x2 + 7) / 8 - first;
    uint8_t* save = SaveArea(static_cast<size_t>(bytes) * (rect.y2 - rect.y1));
    // Without room to keep the screen under it the cursor is not drawn:
    // it could never be taken off again.
    if (!save) return;
    GraphicsMode(1);  // latched copies
    for (int32_t y = rect.y1; y < rect.y2; ++y, save += bytes) {
        volatile uint8_t* from = GrScreen.framebuffer + static_cast<ptrdiff_t>(y) * GrScreen.line_length + first;
        volatile uint8_t* to = save;
        // In this mode a read fills the latches of all planes and a write stores them, so the copy
        // must go byte by byte; volatile keeps each access.
        for (int32_t i = 0; i < bytes; ++i) to[i] = from[i];
    }
    GraphicsMode(2);
    Draw(WholeScreen(), rect, rect.x1 - whole.x1, rect.y1 - whole.y1);
    // Widened only now, because Draw needs the exact edges. Restore then finds the same byte
    // count: 5..37 becomes 0..40, again 5 bytes.
    rect.x1 &= ~7;
    rect.x2 = (rect.x2 + 7) & ~7;
    saved_ = true;
}

void GrMaskedCursor4::Restore(const GrRect&) {
    // saved_ is false when Show gave up, so unrelated video memory is not copied in. The argument
    // is ignored; the whole of rect goes back.
    if (!saved_ || rect.empty()) return;
    int32_t first = rect.x1 / 8, bytes = (rect.x2 - rect.x1) / 8;
    uint8_t* save = SaveArea(static_cast<size_t>(bytes) * (rect.y2 - rect.y1));
    if (!save) return;
    GraphicsMode(1);
    for (int32_t y = rect.y1; y < rect.y2; ++y, save += bytes) {
        volatile uint8_t* to = GrScreen.framebuffer + static_cast<ptrdiff_t>(y) * GrScreen.line_length + first;
        volatile uint8_t* from = save;
        for (int32_t i = 0; i < bytes; ++i) to[i] = from[i];
    }
    GraphicsMode(2);
}

GrCursor* GrCreateCursor(GrImage* image, GrBitmap* mask, int32_t hotspot_x, int32_t hotspot_y) {
    // Tested before the depth, so a cursor without a mask is an alpha cursor on every screen. The
    // caller owns the result and ends it with GrDestroyCursor.
    if (!mask) return new GrAlphaCursor(image, nullptr, hotspot_x, hotspot_y);
    if (GrScreen.depth < 5) return new GrMaskedCursor4(image, mask, hotspot_x, hotspot_y);
    return new GrMaskedCursor(image, mask, hotspot_x, hotspot_y);
}

void GrDestroyCursor(GrCursor* cursor) { delete cursor; }

GrCursor* GrCurrentCursor() { return GrCursors.current; }

void GrSetCursor(GrCursor* cursor) {
    CursorLock lock;
    GrCursor* previous = GrCursors.current;
    if (previous == cursor) return;
    if (cursor) {
        if (previous) {
            cursor->x = previous->x;
            cursor->y = previous->y;
        } else {
            cursor->x = GrScreen.width / 2;
            cursor->y = GrScreen.height / 2;
        }
    }
    if (GrCursors.depth.load() == 0) {
        // The old cursor comes off before the new one is shown, or its pixels would be saved as
        // the new one's background.
        if (previous && GrCursors.visible) previous->Restore(previous->rect);
        GrCursors.visible = false;
        GrCursors.current = cursor;
        if (cursor) {
            cursor->Show();
            GrCursors.visible = true;
        }
        return;
    }
    // Shown by the end of the outermost drawing section.
    if (previous && GrCursors.visible) previous->Restore(previous->rect);
    GrCursors.visible = false;
    GrCursors.current = cursor;
}

void GrMoveCursor(GrCursor* cursor, int32_t x, int32_t y) {
    // Takes no lock itself, so the caller must hold the screen lock. A move dropped during a
    // section is not lost if GrSetPointer stored it first.
    if (!cursor || GrCursors.depth.load() != 0) return;
    if (GrCursors.current != cursor || !GrCursors.visible) return;
    if (cursor->x == x && cursor->y == y) return;  // a section's end caught up already
    MoveShown(cursor, x, y);
}

void GrCursorPointerMoved(int32_t x, int32_t y) {
    GrSetPointer(x, y);
    GrScreenLock();
    GrMoveCursor(GrCursors.current, x, y);
    GrScreenUnlock();
}

void GrCursorMouseStarted() {
    GrScreenLock();
    // fetch_sub returns the value before the subtraction, so 1 means depth has just reached 0.
    // Inside an open section it stays above 0 and nothing is shown yet.
    if (GrCursors.depth.fetch_sub(1) == 1) ShowCurrent();
    GrScreenUnlock();
}

void GrCursorScreenOpened() {
    // This 1 is the hold that GrCursorMouseStarted releases; until then GrMoveCursor returns
    // without drawing.
    GrCursors.depth = 1;
    GrCursors.visible = false;
    GrSetPointer(GrScreen.width / 2, GrScreen.height / 2);
}

void GrCursorScreenClosing() {
    CursorLock lock;
    // The background goes back only at depth 0, and before current is cleared, since afterwards
    // nothing here could reach that cursor's saved pixels.
    if (GrCursors.current && GrCursors.visible && GrCursors.depth.load() == 0)
        GrCursors.current->Restore(GrCursors.current->rect);
    GrCursors.visible = false;
    GrCursors.current = nullptr;
    // Whatever the mouse reader still reports draws nothing now.
    GrCursors.depth.fetch_add(1);
}

bool GrCursorVisible() { return GrCursors.visible; }
void GrCursorPointer(int32_t* x, int32_t* y) { GrGetPointer(x, y); }
