// The messages every window handles.
#include "toolkit/app.h"
#include "toolkit/diagnostics.h"
#include "toolkit/event.h"
#include "toolkit/help_request.h"
#include "toolkit/message_types.h"
#include "toolkit/window.h"

namespace {

// A pointer that enters with one of these modifiers or buttons held gets no FLAG_TIP from onEnter.
constexpr uint32_t kNoTipState = FX_STATE_SHIFT | FX_STATE_CONTROL | FX_STATE_LEFTBUTTON | FX_STATE_MIDDLEBUTTON |
                                 FX_STATE_RIGHTBUTTON;

// The flags of a window's own context-help request.
constexpr uint32_t kWindowHelp = 3;

void* as_data(intptr_t value) { return reinterpret_cast<void*>(value); }

}  // namespace

// A deferred-update window runs its own update with the collected change
// bits and tells its target nothing on the walk.
long FXWindow::onUpdate(FXObject*, FXSelector, void*) {
    // Collected bits stay pending while the window is hidden or held, and onChanges keeps adding
    // to them.
    if ((flags_ & FLAG_DEFERRED) && pending_updates_ && shown() && !(flags_ & FLAG_UPDATEHELD)) {
        // FXWindow::sendUpdate dispatches to the target only while FLAG_DEFERRED is set, so with
        // the flag off here it sends nothing. The flag is put back right after the call.
        flags_ &= ~FLAG_DEFERRED;
        sendUpdate(pending_updates_);
        pending_updates_ = 0;
        flags_ |= FLAG_DEFERRED;
    }
    // Layout asked for through recalc happens here, before the target is told of the update, so
    // several recalc calls are settled by one pass.
    if (width_ > 1 && height_ > 0 && isDirty()) layout();
    if (!(flags_ & FLAG_UPDATE)) return 1;
    if (!target_) return 0;
    // Dispatching to a deleted object would be undefined, so the address is looked up before the
    // call is made.
    if (!FXObject::isLive(target_))
        fxfatal("%s::onUpdate: %p references a deleted target object at %p.\n", getClassName(),
                static_cast<void*>(this), static_cast<void*>(target_));
    if (flags_ & FLAG_DEFERRED) return 1;
    return target_->dispatchMessage(this, fxsel(SEL_UPDATE, message_), nullptr);
}

// The answer goes to the sender, which is first enabled and then given 1 for a shown window or 0
// for a hidden one.
long FXWindow::onUpdToggleShown(FXObject* sender, FXSelector, void*) {
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_ENABLE), nullptr);
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_SETVALUE), as_data(shown() ? 1 : 0));
    return 1;
}

long FXWindow::onUpdDelete(FXObject* sender, FXSelector, void*) {
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_ENABLE), nullptr);
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_SHOW), nullptr);
    return 1;
}

// recalc runs only when the visibility really changes, so hiding a hidden window marks no ancestor
// dirty. onCmdShow keeps the same rule.
long FXWindow::onCmdHide(FXObject*, FXSelector, void*) {
    if (shown()) {
        hide();
        recalc();
    }
    return 1;
}

long FXWindow::onCmdShow(FXObject*, FXSelector, void*) {
    if (!shown()) {
        show();
        recalc();
    }
    return 1;
}

long FXWindow::onCmdToggleShown(FXObject*, FXSelector, void*) {
    if (shown())
        hide();
    else
        show();
    recalc();
    return 1;
}

long FXWindow::onCmdLower(FXObject*, FXSelector, void*) {
    lower();
    return 1;
}

long FXWindow::onCmdRaise(FXObject*, FXSelector, void*) {
    raise();
    return 1;
}

// The window must have been created with new, and nothing may touch its members after the delete,
// here or in the code that dispatched the message.
long FXWindow::onCmdDelete(FXObject*, FXSelector, void*) {
    delete this;
    return 1;
}

long FXWindow::onCmdDisable(FXObject*, FXSelector, void*) {
    disable();
    return 1;
}

long FXWindow::onCmdEnable(FXObject*, FXSelector, void*) {
    enable();
    return 1;
}

long FXWindow::onCmdUpdate(FXObject*, FXSelector, void*) {
    invalidateWhole();
    return 1;
}

long FXWindow::onQueryHelpTopic(FXObject*, FXSelector, void*) { return 0; }

// FXWindow::getWindowData passes the question up the parents with this window as its argument, so
// an ancestor can answer for it.
long FXWindow::onQueryHelpValue(FXObject*, FXSelector, void*) { return getWindowData(this); }

long FXWindow::onCmdContextMenu(FXObject*, FXSelector, void*) { return 0; }

// Context help: a window with a help value is helped; the others pass the
// question up.
long FXWindow::onCmdHelp(FXObject* sender, FXSelector selector, void* data) {
    // Asking by message rather than by a direct call lets whichever handler is mapped to
    // ID_QUERY_HELPVALUE supply the value. Zero means there is none.
    if (const long value = dispatchMessage(this, fxsel(SEL_COMMAND, ID_QUERY_HELPVALUE), nullptr)) {
        if (app_) {
            // The point 0,0 is the window's own corner; localToRoot turns it into the root
            // coordinates that the request carries.
            FXPoint origin{0, 0};
            localToRoot(origin);
            FXHelpRequest request;
            request.flags = kWindowHelp;
            request.shell = getShell();
            request.value = static_cast<int32_t>(value);
            request.x = origin.x;
            request.y = origin.y;
            app_->showHelp(request);
        }
        return 1;
    }
    // The first sender goes along unchanged. A window without a parent ends the search with 0,
    // meaning unhandled.
    return parent_ ? parent_->dispatchMessage(sender, selector, data) : 0;
}

// Null data sets the hold and any other value lifts it. While it is set, onUpdate leaves the
// deferred bits pending. A hidden window keeps its flag as it was, though the message still counts
// as handled.
long FXWindow::onCmdSuspendUpdate(FXObject*, FXSelector, void* data) {
    if (shown()) {
        if (data)
            flags_ &= ~FLAG_UPDATEHELD;
        else
            flags_ |= FLAG_UPDATEHELD;
    }
    return 1;
}

// The bits travel in the pointer value itself, so data is not dereferenced. They are merged with
// OR: 1 followed by 4 leaves 5 pending until onUpdate takes them.
long FXWindow::onChanges(FXObject*, FXSelector, void* data) {
    pending_updates_ |= static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data));
    return 0;
}

long FXWindow::onMotion(FXObject*, FXSelector, void*) { return 0; }

// A missing event counts as an entry with no button held. An event with code 1 changes neither the
// cursor window nor the flags, yet an enabled window still forwards it.
long FXWindow::onEnter(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!event || event->code != 1) {
        if (app_) app_->setCursorWindow(this);
        if (!event || !(event->state & kNoTipState)) flags_ |= FLAG_TIP;
        flags_ |= FLAG_HELP;
    }
    if (isEnabled()) forward(SEL_ENTER, data);
    return 1;
}

long FXWindow::onLeave(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!event || event->code != 2) {
        // The pointer is taken to be over the parent again; for a window without a parent this
        // stores null.
        if (app_) app_->setCursorWindow(parent_);
        flags_ &= ~(FLAG_TIP | FLAG_HELP);
    }
    if (isEnabled()) forward(SEL_LEAVE, data);
    return 1;
}

// The tip is dropped and the focus message sent even when the window is disabled; only the grab
// and the forwarding depend on the enabled state.
long FXWindow::onBtnPress(FXObject*, FXSelector selector, void* data) {
    flags_ &= ~FLAG_TIP;
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    if (!isEnabled()) return 0;
    // A second button pressed during a grab finds it already in place.
    if (!grabbed()) grab();
    return forward(fxseltype(selector), data);
}

long FXWindow::onBtnRelease(FXObject*, FXSelector selector, void* data) {
    if (!isEnabled()) return 0;
    if (grabbed()) ungrab();
    return forward(fxseltype(selector), data);
}

// A disabled window answers 0, which the sender sees as an unhandled key.
long FXWindow::onKeyPress(FXObject*, FXSelector, void* data) { return isEnabled() ? forward(SEL_KEYPRESS, data) : 0; }

long FXWindow::onKeyRelease(FXObject*, FXSelector, void* data) {
    return isEnabled() ? forward(SEL_KEYRELEASE, data) : 0;
}

long FXWindow::onMouseWheel(FXObject*, FXSelector, void* data) {
    return isEnabled() ? forward(SEL_MOUSEWHEEL, data) : 0;
}

// The target's answer is returned as it is, while onForwardTrue claims the message whatever the
// target says.
long FXWindow::onForward(FXObject*, FXSelector selector, void* data) { return forward(fxseltype(selector), data); }

long FXWindow::onForwardTrue(FXObject*, FXSelector selector, void* data) {
    forward(fxseltype(selector), data);
    return 1;
}

// The grabs are released before the target is told, so its handler no longer finds this window as
// a grab window.
long FXWindow::onUnmap(FXObject*, FXSelector, void* data) {
    if (app_) {
        if (app_->getMouseGrabWindow() == this) app_->setMouseGrabWindow(nullptr);
        if (app_->getKeyboardGrabWindow() == this) app_->setKeyboardGrabWindow(nullptr);
    }
    return forward(SEL_UNMAPPED, data);
}

// Unlike onUnmap, this forwards nothing. Clearing resource_ keeps later code from using the handle
// of a destroyed window.
long FXWindow::onDestroy(FXObject*, FXSelector, void*) {
    if (app_) {
        if (app_->getMouseGrabWindow() == this) app_->setMouseGrabWindow(nullptr);
        if (app_->getKeyboardGrabWindow() == this) app_->setKeyboardGrabWindow(nullptr);
    }
    flags_ &= ~FLAG_FOCUSED;
    resource_ = nullptr;
    return 1;
}

// Children handle the message before this window does, and see it as the sender. The link to the
// next child is read after the dispatch, so a handler must not delete its own window.
long FXWindow::onBroadcastRelayout(FXObject*, FXSelector selector, void* data) {
    for (FXWindow* child = first_; child; child = child->next_) child->dispatchMessage(this, selector, data);
    resetBuffer();
    recalc();
    return 1;
}

// Each level passes the original sender down, unlike onBroadcastRelayout.
long FXWindow::onKeyboardLayout(FXObject* sender, FXSelector selector, void* data) {
    for (FXWindow* child = first_; child; child = child->next_) child->dispatchMessage(sender, selector, data);
    return 1;
}
