// The focus chain, the default and initial windows, the grabs and hot keys.
#include "graphics/cursor.h"
#include "toolkit/accel_table.h"
#include "toolkit/app.h"
#include "toolkit/cursor.h"
#include "toolkit/diagnostics.h"
#include "toolkit/message_types.h"
#include "toolkit/window.h"

// Keeps the focus as a chain in which each window's focus_ names the child that leads on towards
// the focused one. setFocus first releases the sibling's branch, or if there is none makes the
// parent take its own place, and then links itself; the focus-in message goes out only if the
// parent has the focus, and onFocusIn hands it down the chain. killFocus cuts the chain here and
// below. The mouse and keyboard grabs are kept by the application, and hot keys go into the
// nearest accelerator table up the parents.
void FXWindow::setFocus() {
    if (parent_ && parent_->focus_ != this) {
        if (parent_->focus_)
            parent_->focus_->killFocus();
        else
            parent_->setFocus();
        parent_->focus_ = this;
        if (parent_->hasFocus()) dispatchMessage(this, fxsel(SEL_FOCUSIN, 0), nullptr);
    }
    flags_ |= FLAG_HELP;
}

void FXWindow::killFocus() {
    if (parent_ && parent_->focus_ == this) {
        // The deepest window goes first. By the time this one hears its focus out, focus_ is null,
        // so onFocusOut treats it as the end of the chain.
        if (focus_) focus_->killFocus();
        if (hasFocus()) dispatchMessage(this, fxsel(SEL_FOCUSOUT, 0), nullptr);
        parent_->focus_ = nullptr;
    }
    // Cleared even if the window was not in its parent's chain, just as setFocus sets it without
    // that condition.
    flags_ &= ~FLAG_HELP;
}

// The end of a focus chain moved: the shell's default window, unless it is
// this window or holds it, hears focus out. A default window that holds the
// chain's end would pass the focus out down its own chain, back to here.
void FXWindow::tellDefaultWindow() {
    FXWindow* shell = getShell();
    FXWindow* window = shell ? shell->findDefaultWindow() : nullptr;
    if (window && !window->containsChild(this)) window->dispatchMessage(nullptr, fxsel(SEL_FOCUSOUT, 0), nullptr);
}

long FXWindow::onFocusIn(FXObject*, FXSelector, void* data) {
    flags_ |= FLAG_FOCUSED;
    // Only the end of the chain tells the default window; the windows above it just pass the
    // message down.
    if (focus_)
        focus_->dispatchMessage(this, fxsel(SEL_FOCUSIN, 0), nullptr);
    else
        tellDefaultWindow();
    // The target hears it under the window's own message_ id. data is null when the message came
    // from setFocus or from a parent.
    if (target_) target_->dispatchMessage(this, fxsel(SEL_FOCUSIN, message_), data);
    return 1;
}

long FXWindow::onFocusOut(FXObject*, FXSelector, void* data) {
    flags_ &= ~FLAG_FOCUSED;
    if (focus_)
        focus_->dispatchMessage(this, fxsel(SEL_FOCUSOUT, 0), nullptr);
    else
        tellDefaultWindow();
    if (target_) target_->dispatchMessage(this, fxsel(SEL_FOCUSOUT, message_), data);
    return 1;
}

long FXWindow::onFocusSelf(FXObject*, FXSelector, void*) {
    // The result tells the sender whether the window took the focus: 1 if it did, 0 if it is
    // disabled or cannot take it.
    if (isEnabled() && canFocus()) {
        setFocus();
        return 1;
    }
    return 0;
}

void FXWindow::grab() {
    if (!created() || !app_) return;
    if (drag_cursor_) drag_cursor_->create();
    // Only a warning; the grab goes ahead on a hidden window too.
    if (!shown()) fxwarn("%s::grab: Window is not visible.\n", getClassName());
    // The previous holder is told before the grab changes hands, so its handler still finds itself
    // as the grab window.
    if (FXObject* previous = app_->getMouseGrabWindow())
        previous->dispatchMessage(this, fxsel(SEL_UNGRABBED, 0), const_cast<FXEvent*>(&app_->getEvent()));
    if (drag_cursor_ && drag_cursor_->handle()) GrSetCursor(drag_cursor_->handle());
    app_->setMouseGrabWindow(this);
}

void FXWindow::ungrab() {
    if (!created() || !app_) return;
    app_->setMouseGrabWindow(nullptr);
    if (default_cursor_ && default_cursor_->handle()) GrSetCursor(default_cursor_->handle());
}

bool FXWindow::grabbed() const { return app_ && app_->getMouseGrabWindow() == this; }

void FXWindow::grabKeyboard() {
    if (!app_) return;
    if (!shown()) fxwarn("%s::grabKeyboard: Window is not visible.\n", getClassName());
    app_->setKeyboardGrabWindow(this);
}

void FXWindow::ungrabKeyboard() {
    if (app_) app_->setKeyboardGrabWindow(nullptr);
}

bool FXWindow::grabbedKeyboard() const { return app_ && app_->getKeyboardGrabWindow() == this; }

FXWindow* FXWindow::findDefaultWindow() const {
    // The window itself comes before its children, and the children from first to last, so the
    // first flagged window in that order is found.
    if (flags_ & FLAG_DEFAULT) return const_cast<FXWindow*>(this);
    for (const FXWindow* child = first_; child; child = child->next_)
        if (FXWindow* found = child->findDefaultWindow()) return found;
    return nullptr;
}

// Searched from the last child to the first: without a flagged window the
// focusable one nearest the first child wins.
FXWindow* FXWindow::findInitialWindow() {
    if (flags_ & FLAG_INITIAL) return this;
    FXWindow* candidate = nullptr;
    for (FXWindow* child = last_; child; child = child->prev_) {
        // Each child answers for its whole subtree, either with a flagged window or with the best
        // focusable one.
        FXWindow* answer = child->findInitialWindow();
        if (!answer) continue;
        if (answer->flags_ & FLAG_INITIAL) return answer;
        // Overwritten on each round: with focusable children A and B, B is taken first and then
        // replaced by A.
        candidate = answer;
    }
    if (!candidate) candidate = this;
    // Null when neither the window nor anything below it can take the focus. A flagged window was
    // returned earlier without this test.
    return candidate->canFocus() ? candidate : nullptr;
}

void FXWindow::setInitialWindow(bool on) {
    if (!on) {
        flags_ &= ~FLAG_INITIAL;
        return;
    }
    if (FXWindow* shell = getShell()) {
        // Every round clears one flag, so the loop ends. The search may also return an unflagged
        // focusable window, which means no flag is left in the shell.
        for (FXWindow* flagged = shell->findInitialWindow(); flagged && (flagged->flags_ & FLAG_INITIAL);
             flagged = shell->findInitialWindow())
            flagged->flags_ &= ~FLAG_INITIAL;
    }
    flags_ |= FLAG_INITIAL;
}

namespace {

// The nearest accelerator table from the window up its parents.
FXAccelTable* hot_key_table(const FXWindow* window) {
    for (; window; window = window->getParent())
        if (FXAccelTable* table = window->getAccelTable()) return table;
    return nullptr;
}

}  // namespace

void FXWindow::addHotKey(FXHotKey key) {
    // Press and release both come to this window under ID_HOTKEY. Without a table up the parents
    // nothing is added.
    if (FXAccelTable* table = hot_key_table(this))
        table->addAccel(key, this, fxsel(SEL_KEYPRESS, ID_HOTKEY), fxsel(SEL_KEYRELEASE, ID_HOTKEY));
}

void FXWindow::removeHotKey(FXHotKey key) {
    // The table is looked up anew, so the key is found only if the nearest table is still the one
    // addHotKey used.
    if (FXAccelTable* table = hot_key_table(this)) table->removeAccel(key);
}
