// Painting through the application's paint hook, and the operations every
// window answers the same way.
#include <atomic>

#include "toolkit/app.h"
#include "toolkit/dc_window.h"
#include "toolkit/message_types.h"
#include "toolkit/window.h"

namespace {

// One hook serves all windows. It is atomic, so it can be switched while another thread reads it.
std::atomic<FXWindow::PaintHook> g_paint_hook{FXWindow::PAINT_DRAW};

}  // namespace

void FXWindow::setPaintHook(PaintHook hook) { g_paint_hook.store(hook); }

FXWindow::PaintHook FXWindow::getPaintHook() { return g_paint_hook.load(); }

// The hook is read afresh on each call, and any value but PAINT_DRAWFACE leads to draw.
void FXWindow::paintThroughHook(FXDC& dc, const FXRect& rect) {
    if (getPaintHook() == PAINT_DRAWFACE)
        drawFace(dc, rect);
    else
        draw(dc, rect);
}

// Buffering is tested first, with or without a context. A context passed in is left with the clip
// set here; without one, a context for this window is made that lasts only for this call.
void FXWindow::paint(const FXRect& rect, FXDCWindow* context) {
    if (flags_ & FLAG_BUFFERED) {
        paintBuffered(rect, context);
        return;
    }
    if (context) {
        // A windowless window paints only its share of its parent's clip:
        // a sibling painted there before keeps its pixels.
        if (flags_ & FLAG_WINDOWLESS) {
            FXClipRegion clip;
            context->getClipRegion(clip);
            clip *= FXClipRegion(rect);
            context->setClipRegion(clip);
        } else {
            context->setClipRectangle(rect);
        }
        paintThroughHook(*context, rect);
        return;
    }
    FXDCWindow dc(this);
    dc.setClipRectangle(rect);
    paintThroughHook(dc, rect);
}

// A windowless window fills nothing, so what its parent painted stays visible beneath it.
void FXWindow::draw(FXDC& dc, const FXRect& rect) {
    if (flags_ & FLAG_WINDOWLESS) return;
    dc.setForeground(back_color_);
    dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
}

void FXWindow::drawFace(FXDC& dc, const FXRect& rect) { draw(dc, rect); }

void FXWindow::resetBuffer() {
    dropBuffer();
    invalidateWhole();
}

bool FXWindow::doesSaveUnder() const { return false; }

// Clearing the flag is what ends a recalc request: a layout that left it set would be run again by
// the next onUpdate.
void FXWindow::layout() { flags_ &= ~FLAG_DIRTY; }

int32_t FXWindow::getDefaultWidth() { return 0; }

int32_t FXWindow::getDefaultHeight(int32_t) { return 0; }

int32_t FXWindow::getWidthForHeight(int32_t) { return getDefaultWidth(); }

bool FXWindow::canFocus() const { return false; }

// State 1 moves the default mark from the shell's current default window to this one, 2 only
// repaints both, and any other value takes the mark from this window. If this window already is
// the default, state 1 clears the flag and sets it again.
void FXWindow::setDefault(int32_t state) {
    FXWindow* shell = getShell();
    FXWindow* current = shell ? shell->findDefaultWindow() : nullptr;
    if (state == 1) {
        if (current) {
            current->flags_ &= ~FLAG_DEFAULT;
            current->invalidateWhole();
        }
        flags_ |= FLAG_DEFAULT;
    } else if (state == 2) {
        if (current) current->invalidateWhole();
    } else {
        flags_ &= ~FLAG_DEFAULT;
    }
    invalidateWhole();
}

// The request climbs to the topmost window, so each ancestor is marked dirty before this one.
void FXWindow::recalc() {
    if (parent_) parent_->recalc();
    flags_ |= FLAG_DIRTY;
}

void FXWindow::sendUpdate(uint32_t) {
    if ((flags_ & FLAG_DEFERRED) && target_) target_->dispatchMessage(this, fxsel(SEL_UPDATE, message_), nullptr);
}

bool FXWindow::isComposite() const { return false; }

void FXWindow::setBackColor(FXColor colour) {
    if (colour == back_color_) return;
    back_color_ = colour;
    invalidateWhole();
}

bool FXWindow::doesOverrideRedirect() const { return false; }

FXWindow* FXWindow::getFocusWindow() const { return focus_; }

void FXWindow::setFlag23(bool) {}

FXWindow* FXWindow::childAtPoint(const FXPoint&) { return this; }

// The window first asked about is passed on unchanged. At the top the answer is 0, which onCmdHelp
// reads as no help value.
long FXWindow::getWindowData(FXWindow* window) { return parent_ ? parent_->getWindowData(window) : 0; }

// A parent handles its update, layout included, before its children are visited.
void FXWindow::forceRefresh() {
    dispatchMessage(this, fxsel(SEL_UPDATE, ID_NONE), nullptr);
    for (FXWindow* child = first_; child; child = child->next_) child->forceRefresh();
}

void FXWindow::setDeferredUpdate() { flags_ |= FLAG_DEFERRED; }
