/*
 * Puts the toolkit's window tree on top of the root window that the graphics layer already has.
 * create() borrows that window, takes its size and stores this object in its user_data; destroy()
 * and detach() give it up without deleting it. Calls that would size, move, focus or enable the
 * root do nothing.
 */
#include "toolkit/root_window.h"

#include "graphics/window.h"
#include "toolkit/app.h"
#include "toolkit/diagnostics.h"
#include "toolkit/visual.h"

FX_CLASS_RECORD(FXRootWindow, FXComposite, nullptr, 0)

FXRootWindow::FXRootWindow(FXApp* app, FXVisual* visual) : FXComposite(app, visual) {}

// The graphics layer's root outlives us: it must not keep a pointer here,
// and the window base must not delete it.
FXRootWindow::~FXRootWindow() { FXRootWindow::destroy(); }

void FXRootWindow::create() {
    if (created()) return;
    if (!visual_) fxfatal("%s::create: trying to create window without a visual.\n", getClassName());
    visual_->create();
    GrWindow* root = GrRootWindow();
    resource_ = root;
    flags_ |= FLAG_CREATED;
    width_ = root->x2 - root->x1;
    height_ = root->y2 - root->y1;
    root->user_data = this;
    // The desktop gets the root's size before the loop creates it along with the other children.
    if (desktop_) desktop_->resize(width_, height_);
    for (FXWindow* child = first_; child; child = child->getNext()) child->create();
}

void FXRootWindow::detach() {
    if (visual_) visual_->detach();
    if (!created()) return;
    for (FXWindow* child = first_; child; child = child->getNext()) child->detach();
    resource_ = nullptr;
    flags_ &= ~FLAG_CREATED;
}

// Top-level windows go before the desktop that frames them.
void FXRootWindow::destroy() {
    if (!created()) return;
    // Moving the desktop to the end of the child list is what makes the loop below reach it last.
    if (desktop_ && desktop_ != last_) desktop_->linkAfter(last_);
    for (FXWindow* child = first_; child; child = child->getNext()) child->destroy();
    // Another object may have registered itself with the root since; its pointer must stay.
    if (GrWindow* root = surface(); root && root->user_data == this) root->user_data = nullptr;
    resource_ = nullptr;
    flags_ &= ~FLAG_CREATED;
}

void FXRootWindow::resize(int32_t, int32_t) {}
void FXRootWindow::move(int32_t, int32_t) {}
void FXRootWindow::position(int32_t, int32_t, int32_t, int32_t) {}
// There are no children to place here, but the mark must go or the root would stay dirty.
void FXRootWindow::layout() { flags_ &= ~FLAG_DIRTY; }

int32_t FXRootWindow::getDefaultWidth() {
    const GrWindow* root = GrRootWindow();
    return root->x2 - root->x1;
}

int32_t FXRootWindow::getDefaultHeight(int32_t) {
    const GrWindow* root = GrRootWindow();
    return root->y2 - root->y1;
}

void FXRootWindow::setFocus() {}
void FXRootWindow::killFocus() {}
void FXRootWindow::enable() {}
void FXRootWindow::disable() {}

// A change anywhere below asks for a new GUI-update walk from the root.
void FXRootWindow::recalc() {
    FXComposite::recalc();
    if (app_) app_->refresh();
    flags_ |= FLAG_DIRTY;
}

bool FXRootWindow::doesOverrideRedirect() const { return true; }
