// Drag and drop between windows: the source moves the drag over the
// screen, the windows under it hear enter, motion, leave and drop.
#include "graphics/window.h"
#include "toolkit/app.h"
#include "toolkit/diagnostics.h"
#include "toolkit/message_types.h"
#include "toolkit/window.h"

namespace {

// Carries a drag from its source to the windows under the pointer, with the whole state in the
// application's single exchange record. beginDrag stores source and types; handleDrag finds the
// window at the point, sends leave and enter when it changed, then a motion, whose handler may
// answer through acceptDrop. endDrag turns the last answer into a drop or a leave and clears the
// record. toolkit_window gets from a graphics window to its toolkit window through user_data, and
// gives null when there is none.
FXWindow* toolkit_window(GrWindow* window) {
    return window ? dynamic_cast<FXWindow*>(static_cast<FXObject*>(window->user_data)) : nullptr;
}

// The right and bottom edges are outside: x 10 with width 1 holds only 10, and a width of 0 holds
// nothing.
bool inside(const FXRect& rect, int32_t x, int32_t y) {
    return rect.x <= x && x < rect.x + rect.w && rect.y <= y && y < rect.y + rect.h;
}

}  // namespace

bool FXWindow::beginDrag(const FXDragType* types, uint32_t count) {
    if (!created() || !app_) fxfatal("%s::beginDrag: window has not yet been created.\n", getClassName());
    // Tested before the types, so a repeated call during this window's own drag returns false
    // whatever it passes.
    if (isDragging()) return false;
    if (!types || count == 0) fxfatal("%s::beginDrag: should have at least one type to drag.\n", getClassName());
    FXDataExchange& exchange = app_->exchange();
    exchange.clearDrag();
    exchange.drag_types.assign(types, types + count);
    exchange.drag_source = this;
    return true;
}

bool FXWindow::handleDrag(int32_t x, int32_t y, uint32_t action) {
    if (!created() || !app_) fxfatal("%s::handleDrag: window has not yet been created.\n", getClassName());
    // A range test on the numeric values, so any further action has to lie between these two
    // constants.
    if (action < DRAG_COPY || action > DRAG_PRIVATE) fxfatal("%s::handleDrag: illegal drag action.\n", getClassName());
    if (!isDragging()) return false;
    FXDataExchange& exchange = app_->exchange();
    exchange.drag_action = action;
    GrWindow* under = GrWindowAt(x, y, false);
    const bool entered = under != exchange.drop_window;
    if (entered) {
        // The old window has to hear the leave before drop_window is overwritten below.
        if (FXWindow* left = toolkit_window(exchange.drop_window))
            left->dispatchMessage(this, fxsel(SEL_DND_LEAVE, 0), surface());
        exchange.drop_window = under;
        exchange.drop_target = toolkit_window(under);
        // The answer belongs to one target. Reset here, a new target that does not call acceptDrop
        // counts as refusing.
        exchange.accepted_action = DRAG_REJECT;
        exchange.motion_sent = false;
        // One pixel, so the next move to another point sends a motion again unless the target sets
        // a larger rectangle. It is set before the enter message, so that handler's own choice is
        // kept.
        exchange.drag_rect = FXRect(x, y, 1, 1);
        if (exchange.drop_target) exchange.drop_target->dispatchMessage(this, fxsel(SEL_DND_ENTER, 0), surface());
    }
    if (!exchange.drop_window) return true;
    // Inside the drag rectangle the target's answer stays what it was. A
    // window just entered hears its first motion at once: the release may
    // come before the next move, and a drop needs the target's answer.
    if (!entered && inside(exchange.drag_rect, x, y)) return true;
    if (FXWindow* target = toolkit_window(exchange.drop_window)) {
        FXEvent event;
        event.type = SEL_DND_MOTION;
        event.time = 0;
        // Measured from the target's surface: a pointer at 350 over a surface that starts at 300
        // gives 50.
        event.win_x = static_cast<int16_t>(x - exchange.drop_window->x1);
        event.win_y = static_cast<int16_t>(y - exchange.drop_window->y1);
        event.root_x = static_cast<int16_t>(x);
        event.root_y = static_cast<int16_t>(y);
        target->dispatchMessage(this, fxsel(SEL_DND_MOTION, 0), &event);
        // The handler may have ended the drag.
        if (app_->exchange().drag_source == this) app_->exchange().motion_sent = true;
    }
    return true;
}

bool FXWindow::endDrag(bool drop) {
    if (!created() || !app_) fxfatal("%s::endDrag: window has not yet been created.\n", getClassName());
    if (!isDragging()) return false;
    FXDataExchange& exchange = app_->exchange();
    if (FXWindow* target = toolkit_window(exchange.drop_window)) {
        // All three must hold: this target has had a motion, the caller wants the drop, and the
        // last answer was no refusal. Otherwise the target hears a leave, which ends its enter.
        const bool dropped = exchange.motion_sent && drop && exchange.accepted_action != DRAG_REJECT;
        target->dispatchMessage(this, fxsel(dropped ? SEL_DND_DROP : SEL_DND_LEAVE, 0), surface());
    }
    // Cleared only after the message, so the drop handler can still read the types and the action.
    app_->exchange().clearDrag();
    return false;
}

bool FXWindow::isDragging() const { return app_ && app_->exchange().drag_source == this; }

uint32_t FXWindow::inquireDNDAction() const { return app_ ? app_->exchange().drag_action : DRAG_REJECT; }

uint32_t FXWindow::didAccept() const { return app_ ? app_->exchange().accepted_action : DRAG_REJECT; }

void FXWindow::acceptDrop(uint32_t action) {
    if (!app_) return;
    FXDataExchange& exchange = app_->exchange();
    // DRAG_ACCEPT means whatever the source proposes: with drag_action at DRAG_COPY the stored
    // answer is DRAG_COPY. Other values are stored as given.
    exchange.accepted_action = action == DRAG_ACCEPT ? exchange.drag_action : action;
}

bool FXWindow::isDropTarget() const { return app_ && app_->exchange().drop_target == this; }

void FXWindow::setDragRectangle(int32_t x, int32_t y, int32_t w, int32_t h) const {
    if (!created() || !app_) fxfatal("%s::setDragRectangle: window has not yet been created.\n", getClassName());
    FXPoint corner{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    // x and y count from the parent, while handleDrag compares screen positions. Under a parent
    // whose surface starts at 100, x 10 becomes 110.
    if (parent_) parent_->localToRoot(corner);
    app_->exchange().drag_rect = FXRect(corner.x, corner.y, w, h);
}

void FXWindow::clearDragRectangle() const {
    if (!created() || !app_) fxfatal("%s::clearDragRectangle: window has not yet been created.\n", getClassName());
    app_->exchange().drag_rect = FXRect();
}
