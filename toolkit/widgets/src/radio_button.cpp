/*
 * Implements a push-and-commit radio button: mouse, key and hot-key handlers all funnel into
 * press() and release(). press() remembers the current state in old_check_, shows the button as on
 * and sets FLAG_PRESSED; leaving the window or losing the grab brings the old state back.
 * release() clears the flag and tells the parent and then the target, but only if the state really
 * changed. Checks set by message go through setCheck() alone and send no command, except that
 * onUncheckRadio reports to the target when this button is turned off.
 */
#include "widgets/radio_button.h"

#include "check_marks.h"
#include "control_keys.h"
#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"

namespace {

// Hot keys arrive as the same key events under ID_HOTKEY and have their own handlers, because they
// also take the focus and skip the key-code test.
const FXMapEntry kRadioButtonMap[] = {
    fxMapRow(SEL_UPDATE, 0, &FXRadioButton::onUpdate),
    fxMapRow(SEL_FOCUSIN, 0, &FXRadioButton::onFocusIn),
    fxMapRow(SEL_FOCUSOUT, 0, &FXRadioButton::onFocusOut),
    fxMapRow(SEL_ENTER, 0, &FXRadioButton::onEnter),
    fxMapRow(SEL_LEAVE, 0, &FXRadioButton::onLeave),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &FXRadioButton::onLeftBtnPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &FXRadioButton::onLeftBtnRelease),
    fxMapRow(SEL_UNGRABBED, 0, &FXRadioButton::onUngrabbed),
    fxMapRow(SEL_KEYPRESS, 0, &FXRadioButton::onKeyPress),
    fxMapRow(SEL_KEYRELEASE, 0, &FXRadioButton::onKeyRelease),
    fxMapRow(SEL_KEYPRESS, FXWindow::ID_HOTKEY, &FXRadioButton::onHotKeyPress),
    fxMapRow(SEL_KEYRELEASE, FXWindow::ID_HOTKEY, &FXRadioButton::onHotKeyRelease),
    fxMapRow(SEL_UNCHECK_RADIO, 0, &FXRadioButton::onUncheckRadio),
    fxMapRow(SEL_COMMAND, FXWindow::ID_CHECK, &FXRadioButton::onCheck),
    fxMapRow(SEL_COMMAND, FXWindow::ID_UNCHECK, &FXRadioButton::onUncheck),
    fxMapRow(SEL_COMMAND, FXWindow::ID_UNKNOWN, &FXRadioButton::onUnknown),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETVALUE, &FXRadioButton::onCmdSetValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETINTVALUE, &FXRadioButton::onCmdSetIntValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_GETINTVALUE, &FXRadioButton::onCmdGetIntValue),
};

// Used by both the key press and the key release handler, so that a key which can start a press
// can also end it.
bool is_radio_key(uint32_t code) { return controlkeys::IsSpace(code) || code == controlkeys::kReturn; }

}  // namespace

FX_CLASS_RECORD(FXRadioButton, FXLabel, kRadioButtonMap, std::size(kRadioButtonMap))

FXRadioButton::FXRadioButton() = default;

// The label gets a null icon because the round mark takes the icon's place; the getIcon methods
// below report the mark's size so that the layout leaves room for it.
FXRadioButton::FXRadioButton(FXWindow* parent, const FXWString& text, FXObject* target, uint32_t selector,
                             uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft,
                             int32_t padright, int32_t padtop, int32_t padbottom)
    : FXLabel(parent, text, nullptr, options, x, y, w, h, padleft, padright, padtop, padbottom) {
    target_ = target;
    message_ = selector;
    radio_color_ = getApp()->getBackColor();
}

// The field order must match load(). Only the colour is added here; the check state is not written
// by this class.
void FXRadioButton::save(FXStream& store) const {
    FXLabel::save(store);
    store.save(radio_color_);
}

void FXRadioButton::load(FXStream& store) {
    FXLabel::load(store);
    store.load(radio_color_);
}

bool FXRadioButton::canFocus() const { return true; }

int32_t FXRadioButton::getIconWidth() { return checkmarks::MarkSize(getApp(), 0); }
int32_t FXRadioButton::getIconSpaceWidth() { return checkmarks::MarkSize(getApp(), 0); }
int32_t FXRadioButton::getIconSpaceHeight() { return checkmarks::MarkSize(getApp(), 0); }

// Keeps only the low byte, so 0x101 is stored as 1. It repaints only on a change and sends no
// message, which lets a target set the state from its own handler without a loop.
void FXRadioButton::setCheck(uint32_t state) {
    const auto check = static_cast<uint8_t>(state & 0xFF);
    if (check == check_) return;
    check_ = check;
    invalidateWhole();
}

void FXRadioButton::setRadioColor(FXColor colour) {
    if (colour == radio_color_) return;
    radio_color_ = colour;
    invalidateWhole();
}

// Bits of style outside RADIOBUTTON_MASK are dropped, so a caller cannot disturb the label's other
// options here.
void FXRadioButton::setRadioButtonStyle(uint32_t style) {
    const uint32_t options = (options_ & ~RADIOBUTTON_MASK) | (style & RADIOBUTTON_MASK);
    if (options == options_) return;
    options_ = options;
    invalidateWhole();
}

void FXRadioButton::repaintMark() {
    if (checkmarks::WantsHoverRepaint(getApp()))
        invalidate(icon_rect_.x, icon_rect_.y, icon_rect_.w, icon_rect_.h);
}

void FXRadioButton::repaintWhole() {
    if (checkmarks::WantsHoverRepaint(getApp())) invalidateWhole();
}

// A press only turns the radio on; the old state comes back if the press
// ends elsewhere.
void FXRadioButton::press() {
    // The state must be saved before setCheck() overwrites it, since onLeave, onUngrabbed and
    // release() all rely on old_check_.
    old_check_ = check_;
    setCheck(CHECK_TRUE);
    flags_ |= FLAG_PRESSED;
}

// The siblings go off before the target hears the new state.
void FXRadioButton::release() {
    flags_ &= ~FLAG_PRESSED;
    flags_ |= FLAG_UPDATE;
    // Equal states mean there is nothing to report: either the button was already on before the
    // press, or the pointer left and onLeave put the old state back.
    if (check_ == old_check_) return;
    if (parent_) parent_->dispatchMessage(this, fxsel(SEL_UNCHECK_OTHER, 0), nullptr);
    if (target_) target_->dispatchMessage(this, fxsel(SEL_COMMAND, message_), checkmarks::Data(check_));
}

// Messages.

long FXRadioButton::onUpdate(FXObject* sender, FXSelector selector, void* data) {
    // A nonzero result from the base handler ends the update here; the auto-hide and auto-gray
    // options act only when it returns 0.
    if (FXWindow::onUpdate(sender, selector, data)) return 1;
    if ((options_ & RADIOBUTTON_AUTOHIDE) && shown()) {
        hide();
        recalc();
    }
    if (options_ & RADIOBUTTON_AUTOGRAY) disable();
    return 1;
}

long FXRadioButton::onFocusIn(FXObject* sender, FXSelector selector, void* data) {
    FXLabel::onFocusIn(sender, selector, data);
    // Repaints everything inside the border, because the focus rectangle is drawn around the text.
    // With a width of 100 and a border of 2, the strip is 96 wide.
    invalidate(border_, border_, width_ - 2 * border_, height_ - 2 * border_);
    return 1;
}

long FXRadioButton::onFocusOut(FXObject* sender, FXSelector selector, void* data) {
    FXLabel::onFocusOut(sender, selector, data);
    invalidate(border_, border_, width_ - 2 * border_, height_ - 2 * border_);
    return 1;
}

long FXRadioButton::onEnter(FXObject* sender, FXSelector selector, void* data) {
    FXLabel::onEnter(sender, selector, data);
    // Coming back while still pressed turns the mark on again, undoing what onLeave did, so a
    // release now counts.
    if (isEnabled() && (flags_ & FLAG_PRESSED)) setCheck(CHECK_TRUE);
    repaintMark();
    return 1;
}

long FXRadioButton::onLeave(FXObject* sender, FXSelector selector, void* data) {
    FXLabel::onLeave(sender, selector, data);
    // With the old state back, a release outside the button finds check_ equal to old_check_ and
    // sends nothing.
    if (isEnabled() && (flags_ & FLAG_PRESSED)) setCheck(old_check_);
    repaintMark();
    return 1;
}

long FXRadioButton::onLeftBtnPress(FXObject*, FXSelector, void* data) {
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    flags_ &= ~FLAG_TIP;
    if (!isEnabled() || (flags_ & FLAG_PRESSED)) return 0;
    grab();
    // If the forwarded event is taken, press() does not run, so neither the check state nor
    // old_check_ is touched.
    if (forward(SEL_LEFTBUTTONPRESS, data)) return 1;
    press();
    // Cleared for as long as the button is held; release() and onUngrabbed set it again.
    flags_ &= ~FLAG_UPDATE;
    repaintWhole();
    return 1;
}

long FXRadioButton::onLeftBtnRelease(FXObject*, FXSelector, void* data) {
    if (!isEnabled() || !(flags_ & FLAG_PRESSED)) return 0;
    if (grabbed()) ungrab();
    if (forward(SEL_LEFTBUTTONRELEASE, data)) return 1;
    repaintWhole();
    release();
    return 1;
}

// Losing the grab cancels the press: the old state returns and neither the siblings nor the target
// hear of it.
long FXRadioButton::onUngrabbed(FXObject* sender, FXSelector selector, void* data) {
    FXLabel::onForwardTrue(sender, selector, data);
    setCheck(old_check_);
    flags_ &= ~FLAG_PRESSED;
    flags_ |= FLAG_UPDATE;
    return 1;
}

long FXRadioButton::onKeyPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    flags_ &= ~FLAG_TIP;
    // Refusing a press while FLAG_PRESSED is set also drops repeated key presses. A second press()
    // would save the provisional on state as old_check_, and the release would then report no
    // change.
    if (!isEnabled() || (flags_ & FLAG_PRESSED) || !event || (event->state & controlkeys::kModifiers)) return 0;
    // Every key that gets this far is offered by forward() first; the test for Space and Return
    // comes after it.
    if (forward(SEL_KEYPRESS, data)) return 1;
    if (!is_radio_key(event->code)) return 0;
    press();
    repaintWhole();
    return 1;
}

long FXRadioButton::onKeyRelease(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!isEnabled() || !(flags_ & FLAG_PRESSED) || !event || (event->state & controlkeys::kModifiers)) return 0;
    if (forward(SEL_KEYRELEASE, data)) return 1;
    if (!is_radio_key(event->code)) return 0;
    repaintWhole();
    release();
    return 1;
}

// Returns 1 even when disabled or already pressed, so the hot key counts as handled either way.
long FXRadioButton::onHotKeyPress(FXObject*, FXSelector, void* data) {
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    flags_ &= ~FLAG_TIP;
    if (isEnabled() && !(flags_ & FLAG_PRESSED)) press();
    return 1;
}

long FXRadioButton::onHotKeyRelease(FXObject*, FXSelector, void*) {
    if (isEnabled() && (flags_ & FLAG_PRESSED)) {
        repaintMark();
        release();
    }
    return 1;
}

// Turns this button off on behalf of a sibling. The target gets the same message as for turning
// on, with the off state as data, and its answer becomes the result; a button already off returns
// 0 and stays silent.
long FXRadioButton::onUncheckRadio(FXObject*, FXSelector, void*) {
    if (!check_) return 0;
    setCheck(CHECK_FALSE);
    if (!target_) return 0;
    return target_->dispatchMessage(this, fxsel(SEL_COMMAND, message_), checkmarks::Data(check_)) ? 1 : 0;
}

long FXRadioButton::onCheck(FXObject*, FXSelector, void*) {
    setCheck(CHECK_TRUE);
    return 1;
}

long FXRadioButton::onUncheck(FXObject*, FXSelector, void*) {
    setCheck(CHECK_FALSE);
    return 1;
}

long FXRadioButton::onUnknown(FXObject*, FXSelector, void*) {
    setCheck(CHECK_MAYBE);
    return 1;
}

// The state travels in the pointer value itself, so a null pointer means 0, unlike
// onCmdSetIntValue, where data points to an int32_t and null is ignored.
long FXRadioButton::onCmdSetValue(FXObject*, FXSelector, void* data) {
    setCheck(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)));
    return 1;
}

long FXRadioButton::onCmdSetIntValue(FXObject*, FXSelector, void* data) {
    if (data) setCheck(static_cast<uint32_t>(*static_cast<const int32_t*>(data)));
    return 1;
}

long FXRadioButton::onCmdGetIntValue(FXObject*, FXSelector, void* data) {
    if (data) *static_cast<int32_t*>(data) = check_;
    return 1;
}
