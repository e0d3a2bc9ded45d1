#pragma once
// The window tree, visibility and exposure. Nothing is stored per window
// about what needs painting: one valid-screen region holds the part of the
// screen whose contents are up to date, every change to the tree takes the
// affected area out of it, and exposure hands out what is not valid, one
// window at a time. Everything runs under the graphics lock; nothing fails.
#include <cstdint>
#include <memory>

#include "graphics/region.h"

class GrContext;
struct GrEvent;

enum : uint32_t {
    kGrWindowFlagMapped = 0x1,
    kGrWindowFlagInvalid = 0x4,  // whole area (children, shadow) already out of the valid region
    kGrWindowFlagShadow = 0x8,
};

// Drop shadows lie this far right of and below the shape.
inline constexpr int32_t kGrShadowOffset = 5;

class GrWindow {
public:
    // Linked as the parent's topmost child (none: the root window); a
    // negative width or height counts as 0. Sends created and configured.
    GrWindow(GrWindow* parent, int32_t x, int32_t y, int32_t width, int32_t height, void* user_data);
    // Sends destroyed and takes the window's area out of the valid region.
    ~GrWindow();
    GrWindow(const GrWindow&) = delete;
    GrWindow& operator=(const GrWindow&) = delete;

    void* user_data;
    int32_t x1, y1, x2, y2;  // screen coordinates, the bounds of the shape
    GrRegion shape;          // screen coordinates
    std::unique_ptr<GrRegion> shadow;  // the shape moved by the offset, less the shape
    GrContext* context = nullptr;      // set only while painted into an image
    uint32_t flags = 0;
    GrWindow* parent;
    GrWindow* first_child = nullptr;  // topmost
    GrWindow* last_child = nullptr;
    GrWindow* previous = nullptr;     // the sibling above
    GrWindow* next = nullptr;         // the sibling below

private:
    friend GrWindow* GrRootWindow();
    GrWindow();  // the root window
};

GrWindow* GrRootWindow();
// Called by screen open and close.
void GrRootWindowInit();
void GrRootWindowDone();

void GrMapWindow(GrWindow* window);
void GrUnmapWindow(GrWindow* window);
void GrMoveWindow(GrWindow* window, int32_t x, int32_t y);
// region: the new shape in window coordinates.
void GrReshapeWindow(GrWindow* window, const GrRegion& region);
void GrSetWindowShadow(GrWindow* window, bool on);
void GrRaiseWindow(GrWindow* window);
void GrLowerWindow(GrWindow* window);
// Moves the window under another parent as its topmost child; nothing is
// invalidated and no event is sent.
void GrReparentWindow(GrWindow* window, GrWindow* parent);
// rect in window coordinates; the window's own visible part, no children.
void GrInvalidateRect(GrWindow* window, const GrRect& rect);
// force: even inside an area already marked invalid.
void GrInvalidateSubtree(GrWindow* window, bool force);
// The deepest mapped window whose shape (or, when asked, shadow) holds the
// point; the root when none does; none outside the screen.
GrWindow* GrWindowAt(int32_t x, int32_t y, bool with_shadows);
// True when the window or one of its ancestors is marked wholly invalid.
bool GrWindowInvalidPending(const GrWindow* window);

// The visible region of a window in screen coordinates. Children from the
// topmost down to, not including, `stop` are removed (none: all of them;
// the first child: none). from_valid starts from the valid-screen region
// instead of the screen; with_shadows counts the window's own shadow in
// and the shadows of windows above out.
void GrVisibleRegion(const GrWindow* window, const GrWindow* stop, bool from_valid, bool with_shadows,
                     GrRegion* out);
// The valid-screen region.
const GrRegion& GrValidScreenRegion();

// A screen context over the window's visible area (its shadow included,
// children excluded) with its origin at the window's corner, or the
// window's current context while it is painted into an image.
GrContext* GrGetWindowContext(GrWindow* window);
void GrReleaseWindowContext(GrWindow* window, GrContext* context);
// Over the window's visible area with its children, without shadows.
GrContext* GrGetWindowContextOverChildren(GrWindow* window);

// Fills the event with the next expose and counts its area as valid; with
// no event only tells whether one is pending. False while the console is
// away or when the whole screen is valid.
bool GrNextExpose(GrEvent* event);
// Delivers every pending expose to the event callback at once.
void GrFlushExposes(GrWindow* window, const GrRegion& region);
