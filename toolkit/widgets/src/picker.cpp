// The picker: armed by a first press, it holds the mouse and reports the
// pointer's screen point until the next press, which it reports as the
// pick.
#include "widgets/picker.h"

#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/message_types.h"

namespace {

const FXMapEntry kPickerMap[] = {
    fxMapRow(SEL_ENTER, 0, &FXPicker::onEnter),
    fxMapRow(SEL_LEAVE, 0, &FXPicker::onLeave),
    fxMapRow(SEL_MOTION, 0, &FXPicker::onMotion),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &FXPicker::onLeftBtnPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &FXPicker::onLeftBtnRelease),
};

constexpr int32_t kPickerCursor = 16;

// Screen coordinates are used because the pointer may be over any window while the mouse is held.
// Without an event the point is 0, 0.
FXPoint picked_point(const void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    return event ? FXPoint{event->root_x, event->root_y} : FXPoint{0, 0};
}

}  // namespace

FX_CLASS_RECORD(FXPicker, FXButton, kPickerMap, std::size(kPickerMap))

FXPicker::FXPicker() = default;

FXPicker::FXPicker(FXWindow* parent, const FXWString& text, FXIcon* icon, FXObject* target, uint32_t selector,
                   uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright,
                   int32_t padtop, int32_t padbottom)
    : FXButton(parent, text, icon, target, selector, options, x, y, w, h, padleft, padright, padtop, padbottom) {
    setDragCursor(getApp()->getDefaultCursor(kPickerCursor));
}

long FXPicker::onEnter(FXObject* sender, FXSelector selector, void* data) {
    FXButton::onEnter(sender, selector, data);
    // The toolbar style is redrawn when the pointer comes or goes, provided the button is enabled.
    if (isEnabled() && (options_ & BUTTON_TOOLBAR)) invalidateWhole();
    return 1;
}

long FXPicker::onLeave(FXObject* sender, FXSelector selector, void* data) {
    FXButton::onLeave(sender, selector, data);
    if (isEnabled() && (options_ & BUTTON_TOOLBAR)) invalidateWhole();
    return 1;
}

long FXPicker::onMotion(FXObject*, FXSelector, void* data) {
    flags_ &= ~FLAG_TIP;
    // STATE_DOWN doubles as the mark that the picker is armed; before that, motion is left
    // unhandled.
    if (state_ != STATE_DOWN) return 0;
    FXPoint point = picked_point(data);
    // The point is a local variable, so the target must copy it before returning if it wants to
    // keep it.
    if (target_) target_->dispatchMessage(this, fxsel(SEL_CHANGED, message_), &point);
    return 1;
}

long FXPicker::onLeftBtnPress(FXObject*, FXSelector, void* data) {
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    flags_ &= ~FLAG_TIP;
    if (!isEnabled()) return 0;
    if (state_ == STATE_DOWN) {
        // The mouse is released and the button raised before the target hears of the pick, so its
        // handler runs with the picker already disarmed and may start another grab.
        ungrab();
        flags_ |= FLAG_UPDATE;
        setState(STATE_UP);
        FXPoint point = picked_point(data);
        if (target_) target_->dispatchMessage(this, fxsel(SEL_COMMAND, message_), &point);
    } else {
        // The first press arms the picker. FLAG_UPDATE stays off until the pick turns it on again.
        grab();
        setState(STATE_DOWN);
        flags_ &= ~FLAG_UPDATE;
    }
    return 1;
}

// The button's own release would command: a pick ends with a press.
long FXPicker::onLeftBtnRelease(FXObject*, FXSelector, void*) { return 0; }
