#pragma once
// Software cursors. The framebuffer has no pointer of its own, so the
// cursor is drawn into the screen with the screen contents under it saved
// and put back. Every screen drawing section takes it off the screen where
// the drawing touches it and shows it again, at the pointer position of
// that moment, when the outermost section ends. Moves compose the cursor
// off the screen and write it once, so it does not flicker.
//
// Until the mouse reader starts, the drawing depth stays at 1: no cursor is
// shown and drawing sections take no lock.
#include <cstdint>
#include <memory>

#include "graphics/context.h"
#include "graphics/image.h"
#include "graphics/region.h"

class GrCursor {
public:
    // Takes the image and the mask (none for a cursor drawn by alpha).
    GrCursor(GrImage* image, GrBitmap* mask, int32_t hotspot_x, int32_t hotspot_y);
    // The current cursor takes itself off the screen and leaves none current.
    virtual ~GrCursor();
    GrCursor(const GrCursor&) = delete;
    GrCursor& operator=(const GrCursor&) = delete;

    // Draws the cursor image's part from (sx, sy) over the rectangle.
    virtual void Draw(GrContext* context, const GrRect& rect, int32_t sx, int32_t sy) = 0;
    // Puts the saved screen back over the rectangle (screen coordinates).
    virtual void Restore(const GrRect& rect);
    // Saves the screen under the cursor at its position and draws it.
    virtual void Show();

    std::unique_ptr<GrImage> image;
    std::unique_ptr<GrBitmap> mask;
    int32_t hotspot_x, hotspot_y;
    int32_t x = 0, y = 0;
    int32_t previous_x = 0, previous_y = 0;
    GrRect rect{};   // the image at the position, cut to the screen
    GrRect whole{};  // the same, uncut
    // Pieces of a move: the overlap of the two rectangles, the strips of the
    // previous one that the move uncovers and those of the new one it covers.
    bool moving = false;
    GrRect overlap{};
    GrRect uncovered[2]{};
    GrRect covered[2]{};
    GrRect previous_whole{};
    std::unique_ptr<GrImage> composition;
    std::unique_ptr<GrContextI> composition_context;
    std::unique_ptr<GrImage> save_under;

protected:
    // Sets both rectangles for the current position.
    void Place();
    // When current: off the screen, and no current cursor. Each class that
    // restores in its own way calls it from its destructor.
    void TakeOff();
};

class GrMaskedCursor : public GrCursor {
public:
    using GrCursor::GrCursor;
    void Draw(GrContext* context, const GrRect& rect, int32_t sx, int32_t sy) override;
};

// The 4-bit planar screen: the screen under the cursor is kept in video
// memory below the visible rows and copied with the graphics controller's
// latches, whole bytes (8 pixels) at a time.
class GrMaskedCursor4 : public GrMaskedCursor {
public:
    using GrMaskedCursor::GrMaskedCursor;
    ~GrMaskedCursor4() override { TakeOff(); }
    void Restore(const GrRect& rect) override;
    void Show() override;

private:
    bool saved_ = false;
};

class GrAlphaCursor : public GrCursor {
public:
    using GrCursor::GrCursor;
    void Draw(GrContext* context, const GrRect& rect, int32_t sx, int32_t sy) override;
};

// A cursor owning the image and the mask: drawn by alpha without a mask.
// The screen must be open (the saved areas take its pixel format).
GrCursor* GrCreateCursor(GrImage* image, GrBitmap* mask, int32_t hotspot_x, int32_t hotspot_y);
// Destroying the current cursor takes it off the screen; there is no
// current cursor afterwards.
void GrDestroyCursor(GrCursor* cursor);
void GrSetCursor(GrCursor* cursor);
GrCursor* GrCurrentCursor();
// The pointer moved: called by the mouse reader with the current cursor.
void GrMoveCursor(GrCursor* cursor, int32_t x, int32_t y);

// Cuts a rectangle to the screen; an empty one stays empty.
GrRect GrCutToScreen(const GrRect& rect);

// The mouse's seam (mouse.h): pointer motion and the reader's start, which
// lowers the drawing depth and shows the current cursor.
void GrCursorPointerMoved(int32_t x, int32_t y);
void GrCursorMouseStarted();
// Screen opening and closing: the depth goes back to 1 with the cursor off
// the screen; closing also leaves no current cursor.
void GrCursorScreenOpened();
void GrCursorScreenClosing();
// Whether the cursor is on the screen now, and the pointer position the
// cursors last heard of (tests).
bool GrCursorVisible();
void GrCursorPointer(int32_t* x, int32_t* y);
