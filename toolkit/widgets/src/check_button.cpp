/*
 * Runs a three-state check button: a press by mouse, space bar or hot key shows the new state at
 * once, and the target is told only when the press ends. toggle() remembers the old state in
 * old_check_, flips the shown one and sets FLAG_PRESSED; release() clears that flag and sends
 * SEL_COMMAND if the state still differs. In between, leaving and re-entering with the pointer
 * switches the shown state back and forth, and losing the grab cancels the press. A state set
 * through setCheck() or a command repaints without telling the target.
 */
#include "widgets/check_button.h"

#include "check_marks.h"
#include "control_keys.h"
#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"

namespace {

const FXMapEntry kCheckButtonMap[] = {
    fxMapRow(SEL_UPDATE, 0, &FXCheckButton::onUpdate),
    fxMapRow(SEL_FOCUSIN, 0, &FXCheckButton::onFocusIn),
    fxMapRow(SEL_FOCUSOUT, 0, &FXCheckButton::onFocusOut),
    fxMapRow(SEL_ENTER, 0, &FXCheckButton::onEnter),
    fxMapRow(SEL_LEAVE, 0, &FXCheckButton::onLeave),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &FXCheckButton::onLeftBtnPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &FXCheckButton::onLeftBtnRelease),
    fxMapRow(SEL_UNGRABBED, 0, &FXCheckButton::onUngrabbed),
    fxMapRow(SEL_KEYPRESS, 0, &FXCheckButton::onKeyPress),
    fxMapRow(SEL_KEYRELEASE, 0, &FXCheckButton::onKeyRelease),
    fxMapRow(SEL_KEYPRESS, FXWindow::ID_HOTKEY, &FXCheckButton::onHotKeyPress),
    fxMapRow(SEL_KEYRELEASE, FXWindow::ID_HOTKEY, &FXCheckButton::onHotKeyRelease),
    fxMapRow(SEL_COMMAND, FXWindow::ID_CHECK, &FXCheckButton::onCheck),
    fxMapRow(SEL_COMMAND, FXWindow::ID_UNCHECK, &FXCheckButton::onUncheck),
    fxMapRow(SEL_COMMAND, FXWindow::ID_UNKNOWN, &FXCheckButton::onUnknown),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETVALUE, &FXCheckButton::onCmdSetValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETINTVALUE, &FXCheckButton::onCmdSetIntValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_GETINTVALUE, &FXCheckButton::onCmdGetIntValue),
};

// Maybe toggles to false.
uint8_t toggled(uint8_t check) { return check ? CHECK_FALSE : CHECK_TRUE; }

}  // namespace

FX_CLASS_RECORD(FXCheckButton, FXLabel, kCheckButtonMap, std::size(kCheckButtonMap))

FXCheckButton::FXCheckButton() = default;

FXCheckButton::FXCheckButton(FXWindow* parent, const FXWString& text, FXObject* target, uint32_t selector,
                             uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft,
                             int32_t padright, int32_t padtop, int32_t padbottom)
    : FXLabel(parent, text, nullptr, options, x, y, w, h, padleft, padright, padtop, padbottom) {
    target_ = target;
    message_ = selector;
    box_color_ = getApp()->getBackColor();
}

// The label's data comes first, then the box colour, and load() must read them in the same order.
// The check state is not written here.
void FXCheckButton::save(FXStream& store) const {
    FXLabel::save(store);
    store.save(box_color_);
}

void FXCheckButton::load(FXStream& store) {
    FXLabel::load(store);
    store.load(box_color_);
}

bool FXCheckButton::canFocus() const { return true; }

int32_t FXCheckButton::getIconWidth() { return checkmarks::MarkSize(getApp(), 0); }
int32_t FXCheckButton::getIconSpaceWidth() { return checkmarks::MarkSize(getApp(), 1); }
int32_t FXCheckButton::getIconSpaceHeight() { return checkmarks::MarkSize(getApp(), 1); }

void FXCheckButton::setCheck(uint32_t state) {
    // Only the low byte counts: 256 becomes 0, and -1 sent as an integer becomes 255.
    const auto check = static_cast<uint8_t>(state & 0xFF);
    if (check == check_) return;
    check_ = check;
    invalidateWhole();
}

void FXCheckButton::setBoxColor(FXColor colour) {
    if (colour == box_color_) return;
    box_color_ = colour;
    invalidateWhole();
}

void FXCheckButton::setCheckButtonStyle(uint32_t style) {
    // Bits outside CHECKBUTTON_MASK are kept from options_ and dropped from style, so layout and
    // frame options cannot be changed through here.
    const uint32_t options = (options_ & ~CHECKBUTTON_MASK) | (style & CHECKBUTTON_MASK);
    if (options == options_) return;
    options_ = options;
    invalidateWhole();
}

void FXCheckButton::repaintMark() {
    if (checkmarks::WantsHoverRepaint(getApp()))
        invalidate(icon_rect_.x, icon_rect_.y, icon_rect_.w, icon_rect_.h);
}

// The state shows at once; the target hears of it on release.
void FXCheckButton::toggle() {
    // This must be taken before setCheck() overwrites check_: release() compares with it, and
    // onLeave() and onUngrabbed() go back to it.
    old_check_ = check_;
    setCheck(toggled(check_));
    flags_ |= FLAG_PRESSED;
}

void FXCheckButton::release() {
    flags_ &= ~FLAG_PRESSED;
    flags_ |= FLAG_UPDATE;
    repaintMark();
    // If the pointer left the widget before the release, onLeave() has put the old state back, so
    // the two are equal and no command goes out.
    if (check_ != old_check_ && target_)
        target_->dispatchMessage(this, fxsel(SEL_COMMAND, message_), checkmarks::Data(check_));
}

// Messages.

long FXCheckButton::onUpdate(FXObject* sender, FXSelector selector, void* data) {
    // A nonzero answer from the base class ends the update here. Otherwise the button hides, greys
    // or does both, as its options ask; the shown() test keeps later updates from calling recalc()
    // again once it is hidden.
    if (FXWindow::onUpdate(sender, selector, data)) return 1;
    if ((options_ & CHECKBUTTON_AUTOHIDE) && shown()) {
        hide();
        recalc();
    }
    if (options_ & CHECKBUTTON_AUTOGRAY) disable();
    return 1;
}

long FXCheckButton::onFocusIn(FXObject* sender, FXSelector selector, void* data) {
    FXLabel::onFocusIn(sender, selector, data);
    // The whole inside of the border is repainted, since draw() puts the focus rectangle round the
    // text or, with no label, round the mark.
    invalidate(border_, border_, width_ - 2 * border_, height_ - 2 * border_);
    return 1;
}

long FXCheckButton::onFocusOut(FXObject* sender, FXSelector selector, void* data) {
    FXLabel::onFocusOut(sender, selector, data);
    invalidate(border_, border_, width_ - 2 * border_, height_ - 2 * border_);
    return 1;
}

long FXCheckButton::onEnter(FXObject* sender, FXSelector selector, void* data) {
    FXLabel::onEnter(sender, selector, data);
    // Starting from old_check_ gives the state the press first showed, however often the pointer
    // crosses the edge: from CHECK_MAYBE, the press shows CHECK_FALSE, leaving shows CHECK_MAYBE
    // and re-entering shows CHECK_FALSE again.
    if (isEnabled() && (flags_ & FLAG_PRESSED)) setCheck(toggled(old_check_));
    repaintMark();
    return 1;
}

long FXCheckButton::onLeave(FXObject* sender, FXSelector selector, void* data) {
    FXLabel::onLeave(sender, selector, data);
    if (isEnabled() && (flags_ & FLAG_PRESSED)) setCheck(old_check_);
    repaintMark();
    return 1;
}

// The focus request and the clearing of the tip come before the enabled test, so a disabled button
// gets them too. The target may take the press by answering nonzero; toggle() is then skipped and
// the state stays as it was.
long FXCheckButton::onLeftBtnPress(FXObject*, FXSelector, void* data) {
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    flags_ &= ~FLAG_TIP;
    if (!isEnabled() || (flags_ & FLAG_PRESSED)) return 0;
    grab();
    if (forward(SEL_LEFTBUTTONPRESS, data)) return 1;
    toggle();
    // The flag stays off while the button is held; release() or onUngrabbed() sets it again.
    flags_ &= ~FLAG_UPDATE;
    repaintMark();
    return 1;
}

long FXCheckButton::onLeftBtnRelease(FXObject*, FXSelector, void* data) {
    if (!isEnabled() || !(flags_ & FLAG_PRESSED)) return 0;
    if (grabbed()) ungrab();
    if (forward(SEL_LEFTBUTTONRELEASE, data)) return 1;
    release();
    return 1;
}

// Cancels the press: the state from before it returns, and the target gets no SEL_COMMAND.
long FXCheckButton::onUngrabbed(FXObject* sender, FXSelector selector, void* data) {
    FXLabel::onForwardTrue(sender, selector, data);
    setCheck(old_check_);
    flags_ &= ~FLAG_PRESSED;
    flags_ |= FLAG_UPDATE;
    repaintMark();
    return 1;
}

// The target is offered the key before the space bar is looked for, so it can take other keys too.
// A repeated key stops at the FLAG_PRESSED test, which keeps toggle() from overwriting old_check_
// with the state already flipped.
long FXCheckButton::onKeyPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    flags_ &= ~FLAG_TIP;
    if (!isEnabled() || (flags_ & FLAG_PRESSED) || !event || (event->state & controlkeys::kModifiers)) return 0;
    if (forward(SEL_KEYPRESS, data)) return 1;
    if (!controlkeys::IsSpace(event->code)) return 0;
    toggle();
    repaintMark();
    return 1;
}

long FXCheckButton::onKeyRelease(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!isEnabled() || !(flags_ & FLAG_PRESSED) || !event || (event->state & controlkeys::kModifiers)) return 0;
    if (forward(SEL_KEYRELEASE, data)) return 1;
    if (!controlkeys::IsSpace(event->code)) return 0;
    release();
    return 1;
}

// Answers 1 even when the button is disabled or already held, so the hot key counts as handled.
// Unlike a plain key, it is not offered to the target first.
long FXCheckButton::onHotKeyPress(FXObject*, FXSelector, void* data) {
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    flags_ &= ~FLAG_TIP;
    if (isEnabled() && !(flags_ & FLAG_PRESSED)) {
        toggle();
        repaintMark();
    }
    return 1;
}

long FXCheckButton::onHotKeyRelease(FXObject*, FXSelector, void*) {
    if (isEnabled() && (flags_ & FLAG_PRESSED)) release();
    return 1;
}

long FXCheckButton::onCheck(FXObject*, FXSelector, void*) {
    setCheck(CHECK_TRUE);
    return 1;
}

long FXCheckButton::onUncheck(FXObject*, FXSelector, void*) {
    setCheck(CHECK_FALSE);
    return 1;
}

long FXCheckButton::onUnknown(FXObject*, FXSelector, void*) {
    setCheck(CHECK_MAYBE);
    return 1;
}

// The state travels in the pointer's own value, as checkmarks::Data() packs it, so a null pointer
// means state 0. onCmdSetIntValue() reads an int32_t through the pointer instead and ignores null.
long FXCheckButton::onCmdSetValue(FXObject*, FXSelector, void* data) {
    setCheck(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)));
    return 1;
}

long FXCheckButton::onCmdSetIntValue(FXObject*, FXSelector, void* data) {
    if (data) setCheck(static_cast<uint32_t>(*static_cast<const int32_t*>(data)));
    return 1;
}

long FXCheckButton::onCmdGetIntValue(FXObject*, FXSelector, void* data) {
    if (data) *static_cast<int32_t*>(data) = check_;
    return 1;
}
