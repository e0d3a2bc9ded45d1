/*
 * Keeps the tree of windows and hands out repaint work for the parts of the screen that are out of
 * date. Mapping, moving, reshaping and restacking take areas out of one shared valid region;
 * GrNextExpose picks a point outside it, finds the window there, makes that window's visible part
 * valid again and returns an expose for it. A mark on a window says that its whole area has
 * already been taken out, so later invalidations return early. Windows and shapes use screen
 * coordinates, and earlier siblings lie above later ones. The screen size must be set before
 * GrRootWindowInit reads it.
 */
#include "graphics/window.h"

#include <algorithm>

#include "graphics/context.h"
#include "graphics/event.h"
#include "graphics/image.h"
#include "graphics/screen.h"

namespace {

GrRegion g_valid;  // the part of the screen whose contents are up to date

GrRect ScreenRect() { return GrRect{0, 0, GrScreen.width, GrScreen.height}; }

bool Mapped(const GrWindow* w) { return w->flags & kGrWindowFlagMapped; }

void Send(int32_t type, GrWindow* window, const GrRect& rect = GrRect{}) {
    GrEvent event;
    event.type = type;
    event.window = window;
    event.x1 = rect.x1;
    event.y1 = rect.y1;
    event.x2 = rect.x2;
    event.y2 = rect.y2;
    GrSendEvent(&event);
}

GrRect Rect(const GrWindow* w) { return GrRect{w->x1, w->y1, w->x2, w->y2}; }

void LinkFirst(GrWindow* w, GrWindow* parent) {
    w->parent = parent;
    w->previous = nullptr;
    w->next = parent->first_child;
    if (w->next) w->next->previous = w;
    else parent->last_child = w;
    parent->first_child = w;
}

void LinkLast(GrWindow* w, GrWindow* parent) {
    w->parent = parent;
    w->next = nullptr;
    w->previous = parent->last_child;
    if (w->previous) w->previous->next = w;
    else parent->first_child = w;
    parent->last_child = w;
}

// Leaves w->parent set, so a caller that relinks or frees the window has to replace or clear it.
// Without a parent just the sibling links are reset.
void Unlink(GrWindow* w) {
    GrWindow* parent = w->parent;
    if (parent) {
        if (w->previous) w->previous->next = w->next;
        else parent->first_child = w->next;
        if (w->next) w->next->previous = w->previous;
        else parent->last_child = w->previous;
    }
    w->previous = w->next = nullptr;
}

void MakeShadow(GrWindow* w) {
    // The shadow is the moved shape less the shape itself, so it has to be rebuilt whenever the
    // shape changes.
    auto shadow = std::make_unique<GrRegion>(w->shape);
    GrRegionOffset(shadow.get(), kGrShadowOffset, kGrShadowOffset);
    GrRegionSubtract(shadow.get(), &w->shape);
    w->shadow = std::move(shadow);
}

// The whole area of a window (children and shadow) leaves the valid region.
void InvalidateWhole(const GrWindow* w) {
    GrRegion area;
    GrVisibleRegion(w, w->first_child, true, true, &area);
    GrRegionSubtract(&g_valid, &area);
}

// The same, unless a mark already covers the window; then marks it.
void InvalidateAndMark(GrWindow* w) {
    if (GrWindowInvalidPending(w)) return;
    InvalidateWhole(w);
    w->flags |= kGrWindowFlagInvalid;
}

void Offset(GrWindow* w, int32_t dx, int32_t dy) {
    w->x1 += dx;
    w->x2 += dx;
    w->y1 += dy;
    w->y2 += dy;
    GrRegionOffset(&w->shape, dx, dy);
    if (w->shadow) GrRegionOffset(w->shadow.get(), dx, dy);
    for (GrWindow* c = w->first_child; c; c = c->next) Offset(c, dx, dy);
}

void ClearMarks(GrWindow* w) {
    w->flags &= ~kGrWindowFlagInvalid;
    for (GrWindow* c = w->first_child; c; c = c->next) ClearMarks(c);
}

// An expose is handed out for the window: marks on its way to the root go.
void ClearMarksOnPath(GrWindow* w) {
    w->flags &= ~kGrWindowFlagInvalid;
    for (GrWindow* a = w->parent; a; a = a->parent) {
        // Once part of an ancestor is valid again, a mark left on it would make later
        // invalidations return early and lose a repaint. A mark dropped too soon costs just
        // repeated region work, so marked siblings lose theirs too, subtrees included.
        for (GrWindow* c = a->first_child; c; c = c->next)
            if (c->flags & kGrWindowFlagInvalid) ClearMarks(c);
        a->flags &= ~kGrWindowFlagInvalid;
    }
}

// The window at the first point of `area` and its visible part of it.
GrWindow* Target(const GrRegion& area, bool with_shadows, GrRegion* part) {
    int32_t x, y;
    GrRegionFirstPoint(&area, &x, &y);
    GrWindow* w = GrWindowAt(x, y, with_shadows);
    if (!w) w = GrRootWindow();
    GrVisibleRegion(w, nullptr, false, with_shadows, part);
    GrRegionIntersect(part, &area);
    // The point always lies in the answer; keep going whatever happens.
    if (!GrRegionNotEmpty(part)) *part = GrRegion(GrRect{x, y, x + 1, y + 1});
    ClearMarksOnPath(w);
    return w;
}

GrRect BoundsIn(const GrRegion& region, const GrWindow* w) {
    GrRect r;
    GrRegionBounds(&region, &r);
    if (r.empty()) return GrRect{};
    // Screen to window coordinates: bounds 110,60 to 150,80 in a window at 100,50 become 10,10 to
    // 50,30.
    return GrRect{r.x1 - w->x1, r.y1 - w->y1, r.x2 - w->x1, r.y2 - w->y1};
}

// One piece of exposed shadow: what lies under it is painted into an image
// by the windows there, darkened and copied to the screen.
void DrawShadow(const GrRegion& piece) {
    GrRect rect;
    GrRegionBounds(&piece, &rect);
    if (rect.empty() || !GrScreen.screen_context) return;
    GrImage image(rect.x2 - rect.x1, rect.y2 - rect.y1, 0);
    std::unique_ptr<GrContextI> context(GrImageContextFor(&image));
    if (!context || !image.pixels) return;

    GrRegion remaining = piece;
    while (GrRegionNotEmpty(&remaining)) {
        GrRegion part;
        // Shadows are left out of the search, so the point falls to the window under the shadow
        // instead of the one that casts it.
        GrWindow* w = Target(remaining, false, &part);
        GrRegion local = part;
        GrRegionOffset(&local, -w->x1, -w->y1);
        context->SetBaseOrigin(w->x1 - rect.x1, w->y1 - rect.y1);
        context->SetBaseRegion(local);
        // GrGetWindowContext returns w->context when it is set, so the handler paints into the
        // image. The old context comes back as soon as Send returns, so the painting has to happen
        // within that call.
        GrContext* saved = w->context;
        w->context = context.get();
        Send(kGrExpose, w, BoundsIn(part, w));
        w->context = saved;
        GrRegionSubtract(&remaining, &part);
    }

    context->SetBaseOrigin(-rect.x1, -rect.y1);
    context->SetBaseRegion(piece);
    context->SetForeground(0);
    context->BlendRegion(GrRegion(rect), 40);

    GrContext* screen = GrScreen.screen_context;
    screen->SetClipRegion(piece);
    screen->DrawImage(rect, image, 0, 0);
    screen->ResetClip();
}

// The right strip, the bottom strip and whatever else (non-rectangular
// shapes) are painted apart, each through an image of its bounds.
void PaintShadow(const GrWindow* w, const GrRegion& exposed) {
    const int32_t d = kGrShadowOffset;
    // The strips do not overlap: with d = 8 a window 0,0 to 100,50 gives 100,8 to 108,50 and 8,50
    // to 108,58. Together these need images of 336 + 800 pixels, against 5000 for the bounds of
    // the whole shadow.
    GrRect strips[] = {{w->x2, w->y1 + d, w->x2 + d, w->y2}, {w->x1 + d, w->y2, w->x2 + d, w->y2 + d}};
    GrRegion rest = exposed;
    for (const GrRect& strip : strips) {
        GrRegion piece = exposed;
        GrRegionIntersectRect(&piece, strip);
        GrRegionSubtractRect(&rest, strip);
        if (GrRegionNotEmpty(&piece)) DrawShadow(piece);
    }
    if (GrRegionNotEmpty(&rest)) DrawShadow(rest);
}

}  // namespace

GrWindow::GrWindow() : user_data(nullptr), x1(0), y1(0), x2(0), y2(0), parent(nullptr) {}

// The position is in screen coordinates even under a parent, and a negative size counts as zero.
// The shape is built from x1 to y2, so those must stay declared before it in the class. The new
// window goes on top of its siblings.
GrWindow::GrWindow(GrWindow* parent_window, int32_t x, int32_t y, int32_t width, int32_t height, void* data)
    : user_data(data), x1(x), y1(y), x2(x + std::max(width, 0)), y2(y + std::max(height, 0)),
      shape(GrRect{x1, y1, x2, y2}), parent(nullptr) {
    LinkFirst(this, parent_window ? parent_window : GrRootWindow());
    Send(kGrWindowCreated, this, Rect(this));
    Send(kGrWindowConfigured, this, Rect(this));
}

GrWindow::~GrWindow() {
    if (this == GrRootWindow()) return;
    Send(kGrWindowDestroyed, this);
    // This has to come before Unlink and the cleared parent, since GrVisibleRegion returns nothing
    // for a parentless window other than the root.
    if (Mapped(this) && !GrWindowInvalidPending(this)) InvalidateWhole(this);
    // Children still here would point at a freed parent: they are cut
    // loose and stay invisible.
    for (GrWindow* c = first_child; c;) {
        GrWindow* n = c->next;
        c->parent = c->previous = c->next = nullptr;
        c = n;
    }
    first_child = last_child = nullptr;
    Unlink(this);
    parent = nullptr;
}

GrWindow* GrRootWindow() {
    static GrWindow root;
    return &root;
}

void GrRootWindowInit() {
    GrWindow* root = GrRootWindow();
    root->x1 = root->y1 = 0;
    root->x2 = GrScreen.width;
    root->y2 = GrScreen.height;
    root->shape = GrRegion(ScreenRect());
    root->flags = kGrWindowFlagMapped;
    g_valid = GrRegion();
}

void GrRootWindowDone() {
    GrSetEventHandler(nullptr);
    GrWindow* root = GrRootWindow();
    root->flags = 0;
    GrRegion().bands.swap(root->shape.bands);
    GrRegion().bands.swap(g_valid.bands);
}

const GrRegion& GrValidScreenRegion() { return g_valid; }

bool GrWindowInvalidPending(const GrWindow* window) {
    for (const GrWindow* w = window; w; w = w->parent)
        if (w->flags & kGrWindowFlagInvalid) return true;
    return false;
}

// Works from the root down: the parent's area less the siblings above w, cut to w's own shape,
// less the children of w that come before stop. A null stop takes out the mapped children, the
// first child as stop takes out none. The result is empty when w or an ancestor is unmapped or the
// chain does not end at the root.
void GrVisibleRegion(const GrWindow* w, const GrWindow* stop, bool from_valid, bool with_shadows,
                     GrRegion* out) {
    *out = GrRegion();
    if (!Mapped(w)) return;
    if (!w->parent) {
        if (w != GrRootWindow()) return;  // a window cut loose from its parent
        *out = from_valid ? g_valid : GrRegion(ScreenRect());
    } else {
        GrVisibleRegion(w->parent, w, from_valid, with_shadows, out);
        if (!GrRegionNotEmpty(out)) return;
        if (with_shadows && w->shadow) {
            GrRegion area = w->shape;
            GrRegionUnion(&area, w->shadow.get());
            GrRegionIntersect(out, &area);
        } else {
            GrRegionIntersect(out, &w->shape);
        }
    }
    // A child clear of the area's bounds cannot cut it: skipping it spares
    // rebuilding every band it shares (a grid of fields shares its rows).
    GrRect bounds;
    GrRegionBounds(out, &bounds);
    for (const GrWindow* c = w->first_child; c && c != stop; c = c->next) {
        if (!GrRegionNotEmpty(out)) return;
        if (!Mapped(c)) continue;
        // A shadow reaches past the child's rectangle, so the bounds test holds just for children
        // without one.
        const bool shadowed = with_shadows && c->shadow;
        if (!shadowed && (c->x2 <= bounds.x1 || c->x1 >= bounds.x2 || c->y2 <= bounds.y1 || c->y1 >= bounds.y2))
            continue;
        GrRegionSubtract(out, &c->shape);
        if (shadowed) GrRegionSubtract(out, c->shadow.get());
    }
}

void GrMapWindow(GrWindow* w) {
    if (Mapped(w)) return;
    w->flags |= kGrWindowFlagMapped;
    // A window moved or reshaped while unmapped can carry a mark although nothing was invalidated;
    // it has to go, or InvalidateAndMark would return early.
    w->flags &= ~kGrWindowFlagInvalid;
    InvalidateAndMark(w);
    Send(kGrWindowMapped, w);
}

void GrUnmapWindow(GrWindow* w) {
    if (!Mapped(w)) return;
    if (!GrWindowInvalidPending(w)) InvalidateWhole(w);
    w->flags &= ~(kGrWindowFlagMapped | kGrWindowFlagInvalid);
    Send(kGrWindowUnmapped, w);
}

void GrMoveWindow(GrWindow* w, int32_t x, int32_t y) {
    if (w->x1 == x && w->y1 == y) return;
    // The old place is invalidated before the move and the new one after it. A mark left from the
    // old place says nothing about the new one, so it is cleared in between.
    if (!GrWindowInvalidPending(w)) InvalidateWhole(w);
    Offset(w, x - w->x1, y - w->y1);
    w->flags &= ~kGrWindowFlagInvalid;
    InvalidateAndMark(w);
    Send(kGrWindowConfigured, w, Rect(w));
}

void GrReshapeWindow(GrWindow* w, const GrRegion& region) {
    if (!GrWindowInvalidPending(w)) InvalidateWhole(w);
    // The region is relative to the window's corner, and the corner then follows the bounds: a
    // window at 100,50 given bounds 5,0 to 45,20 ends up at 105,50 to 145,70. Children stay where
    // they are.
    GrRegion shape = region;
    GrRegionOffset(&shape, w->x1, w->y1);
    w->shape = std::move(shape);
    GrRect bounds;
    GrRegionBounds(&w->shape, &bounds);
    // An empty shape keeps the window's corner where it was.
    if (bounds.empty()) bounds = GrRect{w->x1, w->y1, w->x1, w->y1};
    w->x1 = bounds.x1;
    w->y1 = bounds.y1;
    w->x2 = bounds.x2;
    w->y2 = bounds.y2;
    if (w->shadow) MakeShadow(w);
    w->flags &= ~kGrWindowFlagInvalid;
    InvalidateAndMark(w);
    Send(kGrWindowConfigured, w, Rect(w));
}

void GrSetWindowShadow(GrWindow* w, bool on) {
    if (on && !w->shadow) {
        // The shadow is made before the area is invalidated, so it is included; an older mark
        // covered the window without it. Switching off goes the other way round: invalidate while
        // the shadow still exists, then drop it.
        MakeShadow(w);
        w->flags |= kGrWindowFlagShadow;
        w->flags &= ~kGrWindowFlagInvalid;
        InvalidateAndMark(w);
    } else if (!on && w->shadow) {
        InvalidateAndMark(w);
        w->shadow.reset();
        w->flags &= ~kGrWindowFlagShadow;
    }
}

// Raising and lowering compare the window's visible area, children and
// shadows counted, before and after the restacking.
void GrRaiseWindow(GrWindow* w) {
    if (!w->parent || !w->previous) return;
    GrRegion before, after;
    GrVisibleRegion(w, w->first_child, false, true, &before);
    GrWindow* parent = w->parent;
    Unlink(w);
    LinkFirst(w, parent);
    GrVisibleRegion(w, w->first_child, false, true, &after);
    GrRegionSubtract(&after, &before);  // newly shown
    GrRegionSubtract(&g_valid, &after);
}

void GrLowerWindow(GrWindow* w) {
    if (!w->parent || !w->next) return;
    GrRegion before, after;
    GrVisibleRegion(w, w->first_child, false, true, &before);
    GrWindow* parent = w->parent;
    Unlink(w);
    LinkLast(w, parent);
    GrVisibleRegion(w, w->first_child, false, true, &after);
    GrRegionSubtract(&before, &after);  // now shown by the windows above
    GrRegionSubtract(&g_valid, &before);
}

void GrReparentWindow(GrWindow* w, GrWindow* parent) {
    if (!parent || w == GrRootWindow()) return;
    for (const GrWindow* a = parent; a; a = a->parent)
        if (a == w) return;  // a window cannot go under itself
    Unlink(w);
    LinkFirst(w, parent);
}

// The rectangle is in window coordinates. Children and shadows are left out, and since just a part
// is invalidated no mark is set.
void GrInvalidateRect(GrWindow* w, const GrRect& rect) {
    if (GrWindowInvalidPending(w)) return;
    GrRegion area;
    GrVisibleRegion(w, nullptr, true, false, &area);
    GrRegionIntersectRect(&area, GrRect{rect.x1 + w->x1, rect.y1 + w->y1, rect.x2 + w->x1, rect.y2 + w->y1});
    GrRegionSubtract(&g_valid, &area);
}

void GrInvalidateSubtree(GrWindow* w, bool force) {
    if (!force && GrWindowInvalidPending(w)) return;
    InvalidateWhole(w);
    w->flags |= kGrWindowFlagInvalid;
}

GrWindow* GrWindowAt(int32_t x, int32_t y, bool with_shadows) {
    if (x < 0 || y < 0 || x >= GrScreen.width || y >= GrScreen.height) return nullptr;
    GrWindow* answer = GrRootWindow();
    // Siblings run from top to bottom, so the first hit wins; the search then goes on among its
    // children and does not come back to the siblings below.
    GrWindow* w = answer->first_child;
    while (w) {
        bool hit = Mapped(w) && (GrRegionContainsPoint(&w->shape, x, y) ||
                                 (with_shadows && w->shadow && GrRegionContainsPoint(w->shadow.get(), x, y)));
        if (hit) {
            answer = w;
            w = w->first_child;
        } else {
            w = w->next;
        }
    }
    return answer;
}

GrContext* GrGetWindowContext(GrWindow* w) {
    if (w->context) return w->context;
    if (!GrScreen.screen_factory) return nullptr;
    GrRegion area;
    GrVisibleRegion(w, nullptr, false, true, &area);
    return GrScreen.screen_factory(area, w->x1, w->y1);
}

// A context made by the factory is deleted, the window's own is left alone. Release has to happen
// while w->context is what it was at the get: after DrawShadow puts the old one back, its image
// context would be deleted here.
void GrReleaseWindowContext(GrWindow* w, GrContext* context) {
    if (context && context != w->context) delete context;
}

GrContext* GrGetWindowContextOverChildren(GrWindow* w) {
    if (!GrScreen.screen_factory) return nullptr;
    GrRegion area;
    GrVisibleRegion(w, w->first_child, false, false, &area);
    return GrScreen.screen_factory(area, w->x1, w->y1);
}

bool GrNextExpose(GrEvent* event) {
    if (!GrScreen.open || !GrScreen.console_active || !Mapped(GrRootWindow())) return false;
    GrRegion pending(ScreenRect());
    GrRegionSubtract(&pending, &g_valid);
    if (!GrRegionNotEmpty(&pending)) return false;
    if (!event) return true;

    GrRegion part;
    GrWindow* w = Target(pending, true, &part);
    // The part counts as valid before it is painted, so an invalidation made while painting is
    // kept for a later expose.
    GrRegionUnion(&g_valid, &part);
    if (w->shadow) {
        GrRegion shaded = part;
        GrRegionIntersect(&shaded, w->shadow.get());
        if (GrRegionNotEmpty(&shaded)) {
            // The shadow is painted here and taken out of the event, whose rectangle is the
            // default one if nothing else was exposed.
            GrRegionSubtract(&part, &shaded);
            PaintShadow(w, shaded);
        }
    }
    *event = GrEvent{};
    event->type = kGrExpose;
    event->window = w;
    GrRect r = BoundsIn(part, w);
    event->x1 = r.x1;
    event->y1 = r.y1;
    event->x2 = r.x2;
    event->y2 = r.y2;
    return true;
}

void GrFlushExposes(GrWindow*, const GrRegion&) {
    GrEvent event;
    while (GrNextExpose(&event)) GrSendEvent(&event);
}
