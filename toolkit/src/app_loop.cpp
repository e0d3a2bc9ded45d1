// The event loop: nested invocations, the fetch step, the stop operations
// and input suspension.
#include "toolkit/app.h"
#include "graphics/window.h"
#include "toolkit/window.h"
#include "toolkit/message_types.h"
#include "toolkit/platform.h"

namespace {

// Runs the event loop as a stack of invocations, the innermost at invocation_ and each linked to
// the next outer one by upper. A new loop pushes an invocation through runInvocation and calls
// stepEvent until it is done or its own condition fails; each step fetches at most one event and
// routes it. The stop functions only set done and a code, so a loop ends once control returns to
// it. beginModal and endModal push and pop an invocation without running a loop.
void* modal_state(bool on) { return reinterpret_cast<void*>(static_cast<intptr_t>(on ? 1 : 0)); }

}  // namespace

// True means raw holds an event to route. False means only that this turn had none, for instance
// because it went to an update step or a chore; the loop simply calls again.
bool FXApp::fetchEvent(GrEvent* raw, bool blocking) {
    const int64_t now = fxclock();
    fireTimers(now);
    deliverSignals();
    // The walk goes before input; timers and signals are served anyway.
    if (runUpdateStep()) return false;

    const GrTimeout poll{0, 0};
    // A zero timeout only polls, so a chore runs just when no input is waiting.
    if (fxwaitevent(raw, &poll)) return true;

    runChore();
    // With chores left, the next turn must come soon, so the call returns instead of sleeping.
    if (chores_ || !blocking) return false;
    if (runExtraChore() || update_cursor_) return false;
    // A signal whose wake-up the poll above consumed must not wait.
    if (signalPending()) return false;

    if (!timers_) return fxwaitevent(raw, nullptr);
    // The head of the timer list sets the longest sleep, so the list has to be kept in order of
    // due time. A remainder of 2500 is split into 2 and 500; an overdue timer gives 0, which
    // polls.
    int64_t left = timers_->due - fxclock();
    if (left < 0) left = 0;
    const GrTimeout timeout{static_cast<int32_t>(left / 1000), static_cast<int32_t>(left % 1000)};
    return fxwaitevent(raw, &timeout);
}

// One window per call, depth first over the window tree.
bool FXApp::runUpdateStep() {
    // True tells fetchEvent that the turn was spent on the walk, so input is polled only after the
    // walk is over.
    if (FXWindow* window = update_cursor_) {
        if (window->surface() || (window->getFlags() & FLAG_WINDOWLESS)) send(window, fxsel(SEL_UPDATE, 0), &event_);
        // A window destroyed meanwhile moved the cursor to its parent; the
        // walk goes on from there.
        if (update_cursor_ != window) {
            // Restarting at the parent's first child means that siblings already visited can get
            // the update message again.
            update_cursor_ = update_cursor_ ? update_cursor_->getFirst() : nullptr;
            return true;
        }
        // Shown while waiting for its layout: mapped now.
        if (window->shown() && !window->isDirty() && window->surface() &&
            !(window->surface()->flags & kGrWindowFlagMapped)) {
            window->flags_ &= ~FLAG_SHOWN;
            window->show();
        }
        if (window->getFirst()) {
            update_cursor_ = window->getFirst();
            return true;
        }
        while (!window->getNext() && window->getParent()) window = window->getParent();
        // The loop above climbs out of finished subtrees until a window has a next sibling. At the
        // top there is none, so the cursor becomes null and the walk ends.
        update_cursor_ = window->getNext();
        return true;
    }
    if (!refresh_) return false;
    FXWindow* modal = suspended_ && invocation_ && invocation_->modality == MODAL_FOR_WINDOW
                          ? dynamic_cast<FXWindow*>(invocation_->window)
                          : nullptr;
    // While input is suspended under a window-modal loop the walk starts at the modal window;
    // otherwise at the requested start, or else at the root.
    update_cursor_ = modal ? modal : refresh_start_ ? refresh_start_ : root_window_;
    refresh_start_ = nullptr;
    // Cleared as the walk starts, so a refresh requested during it leads to another walk
    // afterwards.
    refresh_ = false;
    return true;
}

// A pending refresh or an unfinished walk counts as well as input, so true does not promise an
// event. Timers and chores are not considered.
bool FXApp::peekEvent() { return refresh_ || update_cursor_ || GrEventsPending(); }

bool FXApp::runExtraChore() { return false; }

void FXApp::stepEvent() {
    GrEvent raw;
    if (fetchEvent(&raw, true)) routeEvent(&raw);
}

// The condition is tested before every step, so one that is false at the start runs none. The
// invocation lives in the caller's frame, which is why it must be unlinked on every way out.
template <class Continue>
void FXApp::runInvocation(FXInvocation& invocation, Continue more) {
    linkInvocation(&invocation);
    // Unlinked and told the window also when a handler throws through.
    struct Unlink {
        FXApp* app;
        FXInvocation* invocation;
        ~Unlink() {
            // Unlinked before the message goes out, so a handler that asks for the modal window
            // already sees the outer one.
            app->invocation_ = invocation->upper;
            if (invocation->window) invocation->window->dispatchMessage(nullptr, fxsel(SEL_MODALSTATE, 0), modal_state(false));
        }
    } unlink{this, &invocation};
    if (invocation.window) invocation.window->dispatchMessage(nullptr, fxsel(SEL_MODALSTATE, 0), modal_state(true));
    while (!invocation.done && more()) stepEvent();
}

// The result is the code set by a stop function. Without an open screen it answers 0 at once.
int32_t FXApp::run() {
    if (!screen_open_) return 0;
    FXInvocation invocation;
    runInvocation(invocation, [] { return true; });
    return invocation.code;
}

// Under a window-modal invocation the wait runs inside that one, so stopping the modal window ends
// the wait too. The answer is then the flag's value, which can still be 0.
int32_t FXApp::runUntilFlag(const int32_t* flag) {
    if (FXInvocation* inner = invocation_; inner && inner->modality == MODAL_FOR_WINDOW && inner->window) {
        while (!inner->done && !*flag) stepEvent();
        return *flag;
    }
    FXInvocation invocation;
    runInvocation(invocation, [flag] { return *flag == 0; });
    return *flag;
}

// Answers false when the invocation was stopped, true when the pending work simply ran out.
bool FXApp::runPendingEvents(FXObject* window) {
    if (FXInvocation* inner = invocation_; inner && inner->modality == MODAL_FOR_WINDOW && inner->window) {
        while (!inner->done && peekEvent()) stepEvent();
        return !inner->done;
    }
    FXInvocation invocation;
    invocation.window = window;
    invocation.modality = MODAL_FOR_WINDOW;
    runInvocation(invocation, [this] { return peekEvent(); });
    return !invocation.done;
}

int32_t FXApp::runModalLoop() {
    FXInvocation invocation;
    invocation.modality = MODAL_FOR_WINDOW;
    runInvocation(invocation, [] { return true; });
    return invocation.code;
}

// A window that is already modal gets no second invocation: the existing one is reset and run from
// here. Its done mark stays set afterwards, so the loop that first started it ends too once
// control gets back there.
int32_t FXApp::runModalForWindow(FXObject* window) {
    for (FXInvocation* outer = invocation_; outer; outer = outer->upper) {
        if (outer->window == window && outer->modality != MODAL_FOR_NONE) {
            outer->code = 0;
            outer->done = false;
            while (!outer->done) stepEvent();
            return outer->code;
        }
    }
    FXInvocation invocation;
    invocation.window = window;
    invocation.modality = MODAL_FOR_WINDOW;
    runInvocation(invocation, [] { return true; });
    return invocation.code;
}

// True means stopped, false that the window was hidden first. An object that is not a window has
// no shown state, so only a stop ends its loop.
bool FXApp::runModalWhileShown(FXObject* window) {
    auto* shown = dynamic_cast<FXWindow*>(window);
    FXInvocation invocation;
    invocation.window = window;
    invocation.modality = MODAL_FOR_WINDOW;
    runInvocation(invocation, [shown] { return !shown || shown->shown(); });
    return invocation.done;
}

int32_t FXApp::runPopup(FXObject* window) {
    auto* shown = dynamic_cast<FXWindow*>(window);
    FXInvocation invocation;
    invocation.window = window;
    invocation.modality = MODAL_FOR_POPUP;
    runInvocation(invocation, [shown] { return !shown || shown->shown(); });
    return invocation.code;
}

// The loop already running goes on handling events. The owned mark lets endModal, or the
// application's destructor, delete this heap invocation; those in a loop's frame must not be
// deleted.
void FXApp::beginModal(FXObject* window) {
    FXInvocation* invocation = new FXInvocation;
    invocation->window = window;
    invocation->modality = MODAL_FOR_WINDOW;
    invocation->owned = true;
    linkInvocation(invocation);
    if (window) window->dispatchMessage(nullptr, fxsel(SEL_MODALSTATE, 0), modal_state(true));
}

// Only the innermost invocation can be ended; for another window the call answers 0 and changes
// nothing. The code is copied out before the invocation is deleted.
int32_t FXApp::endModal(FXObject* window) {
    FXInvocation* invocation = invocation_;
    if (!invocation || invocation->window != window) return 0;
    invocation_ = invocation->upper;
    if (window) window->dispatchMessage(nullptr, fxsel(SEL_MODALSTATE, 0), modal_state(false));
    const int32_t code = invocation->code;
    if (invocation->owned) delete invocation;
    return code;
}

bool FXApp::isModal(FXObject* window) const {
    for (FXInvocation* invocation = invocation_; invocation; invocation = invocation->upper)
        if (invocation->window == window && invocation->modality != MODAL_FOR_NONE) return true;
    return false;
}

// Looks at the innermost invocation only, unlike isModal, so it can be null while an outer loop
// has a modal window.
FXObject* FXApp::getModalWindow() const { return invocation_ ? invocation_->window : nullptr; }

int32_t FXApp::getModality() const { return invocation_ ? invocation_->modality : MODAL_FOR_NONE; }

// Only the outermost invocation gets the code: with three nested, stop(5) leaves 0, 0 and 5 from
// the inside out.
void FXApp::stop(int32_t code) {
    for (FXInvocation* invocation = invocation_; invocation; invocation = invocation->upper) {
        invocation->done = true;
        invocation->code = invocation->upper ? 0 : code;
    }
}

void FXApp::stopModal(FXObject* window, int32_t code) {
    // Checked first, because the loop below marks invocations as it goes and would stop them all
    // if the window were not found.
    if (!isModal(window)) return;
    for (FXInvocation* invocation = invocation_; invocation; invocation = invocation->upper) {
        invocation->done = true;
        if (invocation->window == window && invocation->modality != MODAL_FOR_NONE) {
            invocation->code = code;
            return;
        }
        invocation->code = 0;
    }
}

// Non-modal invocations inside the innermost modal one end with code 0. With no modal invocation
// at all, every loop is stopped.
void FXApp::stopInnerModal(int32_t code) {
    for (FXInvocation* invocation = invocation_; invocation; invocation = invocation->upper) {
        invocation->done = true;
        if (invocation->modality != MODAL_FOR_NONE) {
            invocation->code = code;
            return;
        }
        invocation->code = 0;
    }
}

void FXApp::suspendInput() {
    if (suspended_) return;
    if (FXObject* focus = focus_window_) {
        // Cleared before the message is sent, so the handler no longer finds itself recorded as
        // the focus; the keyboard grab below is treated alike.
        focus_window_ = nullptr;
        if (send(focus, fxsel(SEL_FOCUSOUT, 0), &event_)) refresh();
    }
    if (FXObject* grab = keyboard_grab_) {
        keyboard_grab_ = nullptr;
        send(grab, fxsel(SEL_COMMAND, 39), reinterpret_cast<void*>(intptr_t{1}));
    }
    // Set only after both messages, so their handlers still run with input not suspended. The
    // mouse grab is then dropped without a message.
    suspended_ = true;
    mouse_grab_ = nullptr;
    parkTimersAndChores();
}

void FXApp::resumeInput() {
    if (suspended_) {
        unparkTimersAndChores();
        suspended_ = false;
    }
    // Requested even when input was not suspended.
    refresh();
}

void FXApp::windowDestroyed(FXObject* window) {
    for (FXObject** field : {&focus_window_, &mouse_grab_, &keyboard_grab_, &key_window_, &pointer_window_})
        if (*field == window) *field = nullptr;
    // The cast and the parent link need the object to be still a full window, so this must run
    // before its window part is destroyed.
    auto* destroyed = dynamic_cast<FXWindow*>(window);
    FXWindow* parent = destroyed ? destroyed->getParent() : nullptr;
    // Moves to the parent instead of null, so endWaitCursor can still take a window's cursor; the
    // update walk likewise continues from the parent.
    if (cursor_window_ == window) cursor_window_ = parent;
    if (update_cursor_ == window) update_cursor_ = parent;
    if (refresh_start_ == window) refresh_start_ = nullptr;
    if (root_window_ == window) root_window_ = nullptr;
    // An owner that goes loses what it owned without being told.
    FXDataExchange& exchange = exchange_;
    if (exchange.selection_owner == window) {
        exchange.selection_owner = nullptr;
        exchange.selection_types.clear();
    }
    if (exchange.clipboard_owner == window) {
        exchange.clipboard_owner = nullptr;
        exchange.clipboard_types.clear();
    }
    if (exchange.drag_source == window) exchange.clearDrag();
    if (exchange.drop_target == window) {
        exchange.drop_target = nullptr;
        exchange.drop_window = nullptr;
    }
    forgetTarget(window);
}
