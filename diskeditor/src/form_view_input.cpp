// The form view's keys, the field selection by dragging with its
// auto-scroll, focus and grab.
#include <cstdint>

#include "diskeditor/form_view.h"
#include "diskeditor/switcher.h"
#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"

namespace {

// Presses count with ID_FORM, which the content frame and the captions send. Motion and release
// arrive with 0, at the view itself, while it holds the grab.
const FXMapEntry kFormViewMap[] = {
    fxMapRow(SEL_KEYPRESS, 0, &fx_form_view::onKeyPress),
    fxMapRow(SEL_KEYRELEASE, 0, &fx_form_view::onKeyRelease),
    fxMapRow(SEL_LEFTBUTTONPRESS, fx_form_view::ID_FORM, &fx_form_view::onFormPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &fx_form_view::onLeftBtnRelease),
    fxMapRow(SEL_MOTION, 0, &fx_form_view::onMotion),
    fxMapRow(SEL_CHORE, de_control::kAutoScrollChoreId, &fx_form_view::onAutoScrollChore),
    fxMapRow(SEL_TIMEOUT, fx_form_view::ID_SCROLL_UP, &fx_form_view::onScrollUpTimer),
    fxMapRow(SEL_TIMEOUT, fx_form_view::ID_SCROLL_DOWN, &fx_form_view::onScrollDownTimer),
    fxMapRow(SEL_FOCUSOUT, 0, &fx_form_view::onFocusOut),
    fxMapRow(SEL_UNGRABBED, 0, &fx_form_view::onUngrabbed),
    fxMapRow(SEL_FOCUS_UP, 0, &fx_form_view::onFocusUpDown),
    fxMapRow(SEL_FOCUS_DOWN, 0, &fx_form_view::onFocusUpDown),
};

constexpr std::uint32_t kSwitcherFollowEntry = 93;

bool FormKeyIs(std::uint32_t code, std::uint32_t main, std::uint32_t keypad) {
    return code == main || code == keypad;
}

}  // namespace

FX_CLASS_RECORD(fx_form_view, FXScrollWindow, kFormViewMap, sizeof(kFormViewMap) / sizeof(kFormViewMap[0]))

void fx_form_view::stepSector(bool forward) {
    // Both limits are inclusive: on last_sector a step forward does nothing, on first_sector a
    // step back does nothing.
    if (forward ? position->sector >= last_sector : position->sector <= first_sector)
        return;
    de_position target = *position;
    target.sector = forward ? position->sector + 1 : position->sector - 1;
    position->moveTo(target);
    // Null, since no field took the focus; de_form_focus_gained passes its field here.
    positionChanged(nullptr);
}

long fx_form_view::onKeyPress(FXObject* sender, FXSelector selector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    // Keys with Ctrl or Alt go straight on to the base class, so such combinations stay free for
    // other handlers.
    if (event && !(event->state & (FX_STATE_CONTROL | FX_STATE_ALT))) {
        const std::uint32_t code = event->code;
        if (FormKeyIs(code, FX_KEYSYM_RETURN, FX_KEYSYM_KP_ENTER)) {
            // The switcher follows the entry under the cursor; the field never sees the key.
            if (switcher_)
                switcher_->dispatchMessage(this, fxsel(SEL_COMMAND, kSwitcherFollowEntry), nullptr);
            return 1;
        }
        // The page keys change the sector instead of scrolling. They count as handled even where
        // stepSector refuses, so the form does not suddenly scroll at the first or last sector.
        if (FormKeyIs(code, FX_KEYSYM_PAGE_UP, FX_KEYSYM_KP_PAGE_UP)) {
            stepSector(false);
            return 1;
        }
        if (FormKeyIs(code, FX_KEYSYM_PAGE_DOWN, FX_KEYSYM_KP_PAGE_DOWN)) {
            stepSector(true);
            return 1;
        }
    }
    return FXScrollWindow::onKeyPress(sender, selector, data);
}

// Keeps the listed releases from the base class, which would otherwise get the release of a Return
// or page key whose press onKeyPress kept to itself.
long fx_form_view::onKeyRelease(FXObject* sender, FXSelector selector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (event && !(event->state & (FX_STATE_CONTROL | FX_STATE_ALT))) {
        switch (event->code) {
            case FX_KEYSYM_RETURN:
            case FX_KEYSYM_KP_ENTER:
            case FX_KEYSYM_UP:
            case FX_KEYSYM_DOWN:
            case FX_KEYSYM_PAGE_UP:
            case FX_KEYSYM_PAGE_DOWN:
                return 1;
            default:
                break;
        }
    }
    return FXScrollWindow::onKeyRelease(sender, selector, data);
}

// Works from root coordinates because the event may come from a caption or frame, whose own
// coordinates differ. With the content origin scrolled to -30, a root y of 170 gives 200, in the
// same coordinates as fieldSpan().
std::int32_t fx_form_view::contentY(const FXEvent* event) const {
    if (!event || !content_)
        return 0;
    FXPoint origin{0, 0};
    content_->localToRoot(origin);
    return event->root_y - origin.y;
}

long fx_form_view::onFormPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    // Both ends start at the press, and clearBlock() below drops the older selection, so a click
    // without motion selects nothing.
    drag_anchor_ = drag_current_ = contentY(event);
    setFocus();
    // The grab keeps motion and release coming to the view after the pointer has left it, which
    // the auto-scroll depends on.
    grab();
    mouse_selecting = 1;
    clearBlock();
    return 1;
}

// Ends the drag but not the selection: both drag positions stay, and selectedBounds() goes on
// using them.
long fx_form_view::onLeftBtnRelease(FXObject*, FXSelector, void*) {
    if (grabbed())
        ungrab();
    stopAutoScroll();
    mouse_selecting = 0;
    return 1;
}

long fx_form_view::onMotion(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!sectorReadable()) {
        clearBlock();
        return 1;
    }
    if (!mouse_selecting || !event)
        return 0;
    // With a visible height of 200, rows 0 to 199 stop the scrolling, -1 scrolls up and 200
    // scrolls down.
    if (event->win_y < 0)
        startAutoScroll(kAutoScrollMilliseconds, this, ID_SCROLL_UP);
    else if (event->win_y >= getVisibleHeight())
        startAutoScroll(kAutoScrollMilliseconds, this, ID_SCROLL_DOWN);
    else
        stopAutoScroll();
    drag_current_ = contentY(event);
    // selectedBounds() finds no fields while hasBlock() is false, so this has to come before the
    // repaint.
    if (!hasBlock())
        endBlock();
    repaintFieldSelection();
    return 1;
}

// A scroll step needs both the timer and this chore to have fired, so it waits until the interval
// is over and the application is idle. Whichever comes second does the step. pending_chore must be
// cleared before the dispatch, or the timer handler would return without scrolling.
long fx_form_view::onAutoScrollChore(FXObject*, FXSelector, void*) {
    pending_chore = nullptr;
    if (!pending_timer && timer_selector != 0)
        dispatchMessage(this, timer_selector, nullptr);
    return 1;
}

long fx_form_view::onScrollUpTimer(FXObject*, FXSelector, void*) {
    pending_timer = nullptr;
    if (pending_chore)
        return 1;
    setPosition(getXPosition(), getYPosition() + kAutoScrollStep);
    // The content slides under a resting pointer, so the drag end moves by the same amount the
    // other way. With a step of 10, a position of -100 becomes -90 and a drag end of 150 becomes
    // 140.
    drag_current_ -= kAutoScrollStep;
    repaintFieldSelection();
    // Each step arms the next, so scrolling goes on without further motion until mouse_selecting
    // is cleared.
    if (mouse_selecting)
        startAutoScroll(kAutoScrollMilliseconds, this, ID_SCROLL_UP);
    return 1;
}

long fx_form_view::onScrollDownTimer(FXObject*, FXSelector, void*) {
    pending_timer = nullptr;
    if (pending_chore)
        return 1;
    setPosition(getXPosition(), getYPosition() - kAutoScrollStep);
    drag_current_ += kAutoScrollStep;
    repaintFieldSelection();
    if (mouse_selecting)
        startAutoScroll(kAutoScrollMilliseconds, this, ID_SCROLL_DOWN);
    return 1;
}

long fx_form_view::onFocusOut(FXObject* sender, FXSelector selector, void* data) {
    // Cleared before ungrab(), so that a handler set off by it already finds the drag ended.
    mouse_selecting = 0;
    if (grabbed())
        ungrab();
    stopAutoScroll();
    return FXScrollWindow::onFocusOut(sender, selector, data);
}

// The grab can also be lost without a button release, so the drag state is cleared here too.
long fx_form_view::onUngrabbed(FXObject* sender, FXSelector selector, void* data) {
    mouse_selecting = 0;
    stopAutoScroll();
    return FXScrollWindow::onForwardTrue(sender, selector, data);
}

// Answering 1 marks the move as handled, so an up or down that no field took does not travel on to
// the view's parents.
long fx_form_view::onFocusUpDown(FXObject*, FXSelector, void*) { return 1; }
