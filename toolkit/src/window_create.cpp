// A window on the graphics layer: create, detach and destroy, showing and
// hiding, stacking, enabling and reparenting.
#include "graphics/window.h"

#include "graphics/cursor.h"
#include "graphics/screen.h"
#include "toolkit/app.h"
#include "toolkit/cursor.h"
#include "toolkit/diagnostics.h"
#include "toolkit/visual.h"
#include "toolkit/window.h"

// Gives a window its surface on the graphics layer and takes it away again. Outside a windowless
// window, create builds the GrWindow below the parent's surface, shapes it, and lets show map it;
// destroy deletes it, while detach only forgets it. x_ and y_ count from the parent but the layer
// wants screen positions, so parentOrigin supplies the offset, which is zero without a parent
// surface. Parent and owner have to be created first. The bits in flags_ and a null surface() tell
// the other methods how much of this has happened.
void FXWindow::parentOrigin(int32_t& x, int32_t& y) const {
    x = y = 0;
    if (parent_ && parent_->surface()) {
        x = parent_->surface()->x1;
        y = parent_->surface()->y1;
    }
}

void FXWindow::create() {
    if (created()) return;
    loadFromRegistry();
    // Set ahead of the windowless return, so such a window counts as created although its
    // surface() stays null. Code that needs the surface has to test surface() itself.
    flags_ |= FLAG_CREATED;
    if (flags_ & FLAG_WINDOWLESS) return;
    if (!parent_ || !parent_->surface())
        fxfatal("%s::create: trying to create window before creating parent window.\n", getClassName());
    // A windowless owner is let through, since it has no surface to wait for.
    if (owner_ && !(owner_->flags_ & FLAG_WINDOWLESS) && !owner_->surface())
        fxfatal("%s::create: trying to create window before creating owner window.\n", getClassName());
    if (!visual_) fxfatal("%s::create: trying to create window without a visual.\n", getClassName());
    visual_->create();
    if (default_cursor_) default_cursor_->create();
    if (drag_cursor_) drag_cursor_->create();
    int32_t ox, oy;
    parentOrigin(ox, oy);
    // With x_ at 10 and the parent's surface starting at 200, the new surface starts at 210.
    resource_ = new GrWindow(parent_->surface(), x_ + ox, y_ + oy, width_, height_, this);
    FXClipRegion shape;
    getShapeRegion(shape);
    GrReshapeWindow(surface(), *shape.region());
    if (shown()) {
        // show() returns at once while this flag is set, so it is cleared to let the call run
        // through and map the new surface.
        flags_ &= ~FLAG_SHOWN;
        show();
    }
}

// Lets go of the handle without deleting the surface, and gives up both grabs so that the
// application does not keep pointing at this window.
void FXWindow::detach() {
    if (visual_) visual_->detach();
    default_cursor_ = drag_cursor_ = nullptr;
    flags_ &= ~FLAG_CREATED;
    if (app_) {
        if (app_->getMouseGrabWindow() == this) app_->setMouseGrabWindow(nullptr);
        if (app_->getKeyboardGrabWindow() == this) app_->setKeyboardGrabWindow(nullptr);
    }
    resource_ = nullptr;
}

void FXWindow::destroy() {
    if (!created()) return;
    saveToRegistry();
    // The layer's destroyed event reaches onDestroy, which forgets the handle.
    delete surface();
    resource_ = nullptr;
    dropBuffer();
    // Cleared last, so handlers that run during the deletion still find the flag set; a later
    // create() can then build everything anew.
    flags_ &= ~FLAG_CREATED;
}

GrContext* FXWindow::getContext() { return surface() ? GrGetWindowContext(surface()) : nullptr; }

void FXWindow::releaseContext(GrContext* context) {
    if (surface()) GrReleaseWindowContext(surface(), context);
}

void FXWindow::show() {
    if (shown()) return;
    flags_ |= FLAG_SHOWN;
    // There is no surface to map. The window appears because its area is invalidated in the
    // nearest parent that has one.
    if (flags_ & FLAG_WINDOWLESS) {
        invalidateWhole();
        return;
    }
    GrWindow* window = surface();
    // The shown flag is already set here, so a window that still waits for its layout stays marked
    // as shown though it is not mapped yet.
    if (!window || isDirty() || (window->flags & kGrWindowFlagMapped)) return;
    // An owned window waits for its owner's shell to be mapped; the
    // GUI-update walk maps it then.
    if (owner_ && owner_ != parent_) {
        FXWindow* shell = owner_->getShell();
        if (shell && shell->shown() && shell->surface() && !(shell->surface()->flags & kGrWindowFlagMapped))
            return;
    }
    GrMapWindow(window);
}

void FXWindow::hide() {
    if (!shown()) return;
    // Comes before the shown flag is cleared, so focus-out handlers still see a shown window.
    killFocus();
    flags_ &= ~FLAG_SHOWN;
    if (flags_ & FLAG_WINDOWLESS) {
        invalidateWhole();
        return;
    }
    if (surface() && (surface()->flags & kGrWindowFlagMapped)) GrUnmapWindow(surface());
}

void FXWindow::raise() {
    if (surface()) GrRaiseWindow(surface());
}

void FXWindow::lower() {
    if (surface()) GrLowerWindow(surface());
}

void FXWindow::enable() { flags_ |= FLAG_ENABLED; }

void FXWindow::disable() {
    killFocus();
    flags_ &= ~FLAG_ENABLED;
    if (created() && app_ && app_->getKeyboardGrabWindow() == this) app_->setKeyboardGrabWindow(nullptr);
}

void FXWindow::reparent(FXWindow* parent) {
    const char* name = getClassName();
    if (!parent) fxfatal("%s::reparent: NULL parent specified.\n", name);
    if (!parent_) fxfatal("%s::reparent: cannot reparent root window.\n", name);
    // A window without a parent is the root, so a window whose parent has no parent is a toplevel
    // one. The second test refuses the root as the new parent.
    if (!parent_->parent_ || !parent->parent_) fxfatal("%s::reparent: cannot reparent toplevel window.\n", name);
    // Linking a window below its own descendant would close the tree into a loop.
    if (containsChild(parent)) fxfatal("%s::reparent: new parent is child of window.\n", name);
    // Together with the next check this makes both windows created or both not, so a surface is
    // not left under a parent that has none.
    if (created() && !parent->created()) fxfatal("%s::reparent: new parent not created yet.\n", name);
    if (parent->created() && !created()) fxfatal("%s::reparent: window not created yet.\n", name);
    if (parent == parent_) return;
    // killFocus looks at parent_->focus_, so it has to run while parent_ is still the old parent.
    killFocus();
    parent_->recalc();
    unlink();
    if (parent_->focus_ == this) parent_->focus_ = nullptr;
    parent_ = parent;
    // The window joins as the last child. In a parent without children prev_ becomes null and
    // first_ has to be set as well.
    prev_ = parent_->last_;
    next_ = nullptr;
    if (prev_)
        prev_->next_ = this;
    else
        parent_->first_ = this;
    parent_->last_ = this;
    owner_ = parent;
    if (surface() && parent->surface()) GrReparentWindow(surface(), parent->surface());
    recalc();
}

void FXWindow::makeWindowless() {
    // Children go first, so their surfaces are deleted before the one they lie in.
    for (FXWindow* child = first_; child; child = child->next_) child->makeWindowless();
    if (surface()) {
        delete surface();
        resource_ = nullptr;
    }
    flags_ = (flags_ | FLAG_WINDOWLESS | FLAG_CHILDLOOKUP) & ~FLAG_BUFFERED;
}

// A created window's new cursor shows at once where it applies: the
// default cursor while the window does not hold the grab, the drag cursor
// while it does.
void FXWindow::setDefaultCursor(FXCursor* cursor) {
    if (!cursor) fxfatal("%s::setDefaultCursor: NULL cursor argument.\n", getClassName());
    if (cursor == default_cursor_) return;
    if (created()) {
        cursor->create();
        // While the application's wait count is above zero the cursor on the screen is left alone
        // and the new one is only stored. create() comes first because the handle is needed here.
        if (!grabbed() && (!app_ || app_->getWaitCount() == 0) && cursor->handle()) GrSetCursor(cursor->handle());
    }
    default_cursor_ = cursor;
}

void FXWindow::setDragCursor(FXCursor* cursor) {
    if (!cursor) fxfatal("%s::setDragCursor: NULL cursor argument.\n", getClassName());
    if (cursor == drag_cursor_) return;
    if (created()) {
        cursor->create();
        if (grabbed() && (!app_ || app_->getWaitCount() == 0) && cursor->handle()) GrSetCursor(cursor->handle());
    }
    drag_cursor_ = cursor;
}
