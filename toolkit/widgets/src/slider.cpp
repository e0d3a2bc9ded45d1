/*
 * Turns mouse, key, timer and command input into a whole number held between low_ and high_, shown
 * as a head travelling along a slot. positionOf() and valueAt() convert between value and head
 * position, and setValue() clamps, moves the head and stores without telling the target. User
 * input goes through changeTo() or the drag handlers, which forward SEL_CHANGED; release() then
 * settles the head and may send a closing SEL_COMMAND. A left press beside the head starts a timer
 * that repeats the step until a limit, a release or a lost grab.
 */
#include "widgets/slider.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

#include "toolkit/app.h"
#include "toolkit/diagnostics.h"
#include "toolkit/event.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"

namespace {

const FXMapEntry kSliderMap[] = {
    fxMapRow(SEL_MOTION, 0, &FXSlider::onMotion),
    fxMapRow(SEL_ENTER, 0, &FXSlider::onEnter),
    fxMapRow(SEL_LEAVE, 0, &FXSlider::onLeave),
    fxMapRow(SEL_FOCUSIN, 0, &FXSlider::onFocusIn),
    fxMapRow(SEL_FOCUSOUT, 0, &FXSlider::onFocusOut),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &FXSlider::onLeftBtnPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &FXSlider::onLeftBtnRelease),
    fxMapRow(SEL_MIDDLEBUTTONPRESS, 0, &FXSlider::onMiddleBtnPress),
    fxMapRow(SEL_MIDDLEBUTTONRELEASE, 0, &FXSlider::onMiddleBtnRelease),
    fxMapRow(SEL_KEYPRESS, 0, &FXSlider::onKeyPress),
    fxMapRow(SEL_KEYRELEASE, 0, &FXSlider::onKeyRelease),
    fxMapRow(SEL_UNGRABBED, 0, &FXSlider::onUngrabbed),
    fxMapRow(SEL_UPDATE, FXWindow::ID_QUERY_TIP, &FXSlider::onQueryTip),
    fxMapRow(SEL_UPDATE, FXWindow::ID_QUERY_HELP, &FXSlider::onQueryHelp),
    fxMapRow(SEL_TIMEOUT, FXSlider::ID_AUTOINC, &FXSlider::onAutoInc),
    fxMapRow(SEL_TIMEOUT, FXSlider::ID_AUTODEC, &FXSlider::onAutoDec),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETVALUE, &FXSlider::onCmdSetValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETINTVALUE, &FXSlider::onCmdSetIntValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETREALVALUE, &FXSlider::onCmdSetRealValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_GETINTVALUE, &FXSlider::onCmdGetIntValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_GETREALVALUE, &FXSlider::onCmdGetRealValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETINTRANGE, &FXSlider::onCmdSetIntRange),
    fxMapRow(SEL_COMMAND, FXWindow::ID_GETINTRANGE, &FXSlider::onCmdGetIntRange),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETREALRANGE, &FXSlider::onCmdSetRealRange),
    fxMapRow(SEL_COMMAND, FXWindow::ID_GETREALRANGE, &FXSlider::onCmdGetRealRange),
};

// Window flags of the slider.
constexpr uint32_t kSliderDragging = 0x2000;
// Set after a SEL_CHANGED has been forwarded; release() reads it to decide whether a SEL_COMMAND
// is due.
constexpr uint32_t kSliderChanged = 0x8000;
constexpr int32_t kSliderHeadSize = 11;
constexpr int32_t kSliderBarHeadSize = 20;
constexpr int32_t kSliderSlotSize = 5;
// Room between the slot's ends and the head's travel.
constexpr int32_t kSliderInset = 2;

void* slider_data(int32_t value) { return reinterpret_cast<void*>(static_cast<intptr_t>(value)); }

// Taking 64 bits lets callers add or subtract an increment without overflow before the result is
// brought into range.
int64_t slider_clamp(int64_t value, int64_t low, int64_t high) { return std::max(low, std::min(value, high)); }

// A real from outside, truncated towards zero into 32 bits; false for NaN.
bool slider_real(double real, int32_t* out) {
    if (std::isnan(real)) return false;
    // The limits are applied before the cast, because converting an out-of-range double to an
    // integer is undefined: 3e9 gives 2147483647, and -2.9 gives -2.
    constexpr double kLowest = std::numeric_limits<int32_t>::min();
    constexpr double kHighest = std::numeric_limits<int32_t>::max();
    *out = static_cast<int32_t>(std::trunc(std::max(kLowest, std::min(real, kHighest))));
    return true;
}

}  // namespace

FX_CLASS_RECORD(FXSlider, FXFrame, kSliderMap, std::size(kSliderMap))

FXSlider::FXSlider() { flags_ |= FLAG_SHOWN | FLAG_ENABLED; }

FXSlider::FXSlider(FXWindow* parent, FXObject* target, uint32_t selector, uint32_t options, int32_t x, int32_t y,
                   int32_t w, int32_t h, int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom)
    : FXFrame(parent, options, x, y, w, h, padleft, padright, padtop, padbottom) {
    flags_ |= FLAG_SHOWN | FLAG_ENABLED;
    target_ = target;
    message_ = selector;
    headsize_ = (options & SLIDER_INSIDE_BAR) ? kSliderBarHeadSize : kSliderHeadSize;
    slotsize_ = kSliderSlotSize;
    slot_color_ = getApp()->getBackColor();
}

// The timer is given a pointer to this slider, so it must not outlive it.
FXSlider::~FXSlider() { removeTimer(); }

void FXSlider::removeTimer() {
    if (timer_ && getApp()) getApp()->removeTimeout(timer_);
    timer_ = nullptr;
}

void FXSlider::save(FXStream& store) const {
    FXFrame::save(store);
    // The order and types here must match load(). The head position is not stored; setValue()
    // works it out again, as it does from layout().
    store.save(low_).save(high_).save(value_).save(increment_).save(delta_);
    store.save(slot_color_).save(headsize_).save(slotsize_);
    store.saveWString(help_);
    store.saveWString(tip_);
}

void FXSlider::load(FXStream& store) {
    FXFrame::load(store);
    store.load(low_).load(high_).load(value_).load(increment_).load(delta_);
    store.load(slot_color_).load(headsize_).load(slotsize_);
    store.loadWString(help_);
    store.loadWString(tip_);
}

bool FXSlider::canFocus() const { return true; }

// Geometry ------------------------------------------------------------

int32_t FXSlider::firstPosition() const { return border_ + (vertical() ? padtop_ : padleft_) + kSliderInset; }

// The pixels the head can move: a width of 100 with no padding or border and a head of 11 leaves
// 100 - 11 - 4 = 85. A slider too small for its head gives a negative result, which valueAt() and
// the drag handlers allow for.
int32_t FXSlider::travel() const {
    if (vertical()) return height_ - 2 * border_ - padtop_ - padbottom_ - headsize_ - 2 * kSliderInset;
    return width_ - 2 * border_ - padleft_ - padright_ - headsize_ - 2 * kSliderInset;
}

// Vertical sliders count from high_, which puts the largest value at the top. With a range of 0 to
// 100, a travel of 85 and a first position of 2, value 50 on a horizontal slider gives 2 + 85 * 50
// / 100 = 44, the fraction dropped. An empty range rests at the first position.
int32_t FXSlider::positionOf(int64_t value) const {
    const int64_t span = int64_t{high_} - low_;
    const int32_t p0 = firstPosition();
    if (span <= 0) return p0;
    const int64_t v = slider_clamp(value, low_, high_);
    // In 64 bits: a wide range times the travel does not fit in 32.
    const int64_t offset = vertical() ? int64_t{travel()} * (high_ - v) / span : int64_t{travel()} * (v - low_) / span;
    return static_cast<int32_t>(p0 + offset);
}

// The inverse of positionOf(), rounded to the nearest value by adding half the travel. It is not
// exact when the range has more steps than the travel has pixels: in the same example position 44
// gives (100 * 42 + 42) / 85 = 49, not 50, and 45 gives 51. Without travel the answer is low_.
int32_t FXSlider::valueAt(int32_t position) const {
    const int32_t t = travel();
    if (t < 1) return low_;
    const int64_t span = int64_t{high_} - low_;
    const int64_t from = vertical() ? int64_t{firstPosition()} + t - position : int64_t{position} - firstPosition();
    const int64_t value = low_ + (span * from + t / 2) / t;
    return static_cast<int32_t>(slider_clamp(value, low_, high_));
}

int32_t FXSlider::along(const FXEvent* event) const { return vertical() ? event->win_y : event->win_x; }

void FXSlider::moveHead(int32_t position) {
    if (position == headpos_) return;
    // One repaint covers the old and new head with a pixel to spare at each end: moving a head of
    // 11 from 10 to 30 invalidates 33 pixels from 9.
    const int32_t low = std::min(position, headpos_);
    const int32_t high = std::max(position, headpos_);
    headpos_ = position;
    if (vertical())
        invalidate(border_, low - 1, width_ - 2 * border_, headsize_ + (high - low) + 2);
    else
        invalidate(low - 1, border_, headsize_ + (high - low) + 2, height_ - 2 * border_);
}

void FXSlider::repaintHead() {
    if (vertical())
        invalidate(border_, headpos_, width_ - 2 * border_, headsize_);
    else
        invalidate(headpos_, border_, headsize_, height_ - 2 * border_);
}

void FXSlider::layout() {
    // Setting the same value again is not idle: the size may have changed, and this places the
    // head for the new travel.
    setValue(value_);
    flags_ &= ~FLAG_DIRTY;
}

int32_t FXSlider::getDefaultWidth() {
    const int32_t ticks = ((options_ & SLIDER_TICKS_TOP) ? 4 : 0) + ((options_ & SLIDER_TICKS_BOTTOM) ? 4 : 0);
    const int32_t frame = padleft_ + padright_ + 2 * border_;
    if (!vertical()) return headsize_ + 2 * kSliderInset + frame;
    int32_t across = slotsize_ + 6;
    if (options_ & SLIDER_INSIDE_BAR)
        across = headsize_ / 2 + 4;
    else if (options_ & (SLIDER_ARROW_LEFT | SLIDER_ARROW_RIGHT))
        across = headsize_ / 2 + slotsize_ + 6;
    return across + ticks + frame;
}

int32_t FXSlider::getDefaultHeight(int32_t) {
    const int32_t ticks = ((options_ & SLIDER_TICKS_TOP) ? 4 : 0) + ((options_ & SLIDER_TICKS_BOTTOM) ? 4 : 0);
    const int32_t frame = padtop_ + padbottom_ + 2 * border_;
    if (vertical()) return headsize_ + 2 * kSliderInset + frame;
    int32_t across = slotsize_ + 6;
    if (options_ & SLIDER_INSIDE_BAR)
        across = headsize_ / 2 + 4;
    else if (options_ & (SLIDER_ARROW_UP | SLIDER_ARROW_DOWN))
        across = headsize_ + slotsize_ + 6;
    return across + ticks + frame;
}

// Setters -------------------------------------------------------------

void FXSlider::setValue(int32_t value) {
    // Nothing is forwarded from here, so a target that sets the value from its own handler gets no
    // echo.
    const int32_t v = static_cast<int32_t>(slider_clamp(value, low_, high_));
    moveHead(positionOf(v));
    value_ = v;
}

void FXSlider::setRange(int32_t low, int32_t high) {
    if (high < low) fxfatal("%s::setRange: trying to set negative range.\n", getClassName());
    if (low == low_ && high == high_) return;
    low_ = low;
    high_ = high;
    // Brings the value into the new range and moves the head even when the value stays the same,
    // since its place depends on both ends.
    setValue(value_);
}

void FXSlider::setTickDelta(int32_t delta) {
    delta = std::max(delta, 0);
    if (delta == delta_) return;
    delta_ = delta;
    if (options_ & (SLIDER_TICKS_TOP | SLIDER_TICKS_BOTTOM)) recalc();
}

void FXSlider::setSliderStyle(uint32_t style) {
    const uint32_t options = (style & SLIDER_MASK) | (options_ & ~SLIDER_MASK);
    if (options == options_) return;
    options_ = options;
    // A size given to setHeadSize() is lost here, as the head returns to the default for the
    // style.
    headsize_ = (style & SLIDER_INSIDE_BAR) ? kSliderBarHeadSize : kSliderHeadSize;
    recalc();
    invalidateWhole();
}

void FXSlider::setHeadSize(int32_t size) {
    if (size == headsize_) return;
    headsize_ = size;
    recalc();
    invalidateWhole();
}

void FXSlider::setSlotSize(int32_t size) {
    if (size == slotsize_) return;
    slotsize_ = size;
    recalc();
    invalidateWhole();
}

void FXSlider::setSlotColor(FXColor colour) {
    if (colour == slot_color_) return;
    slot_color_ = colour;
    invalidateWhole();
}

void FXSlider::enable() {
    if (flags_ & FLAG_ENABLED) return;
    FXFrame::enable();
    invalidateWhole();
}

void FXSlider::disable() {
    if (!(flags_ & FLAG_ENABLED)) return;
    FXFrame::disable();
    invalidateWhole();
}

// Hover and focus -----------------------------------------------------

long FXSlider::onEnter(FXObject* sender, FXSelector selector, void* data) {
    repaintHead();
    return FXFrame::onEnter(sender, selector, data);
}

long FXSlider::onLeave(FXObject* sender, FXSelector selector, void* data) {
    repaintHead();
    return FXFrame::onLeave(sender, selector, data);
}

long FXSlider::onFocusIn(FXObject* sender, FXSelector selector, void* data) {
    repaintHead();
    return FXFrame::onFocusIn(sender, selector, data);
}

long FXSlider::onFocusOut(FXObject* sender, FXSelector selector, void* data) {
    repaintHead();
    return FXFrame::onFocusOut(sender, selector, data);
}

// The user ------------------------------------------------------------

long FXSlider::changeTo(int64_t value) {
    // Returns 1 only when the value changed, so a key press or timer tick at a limit counts as not
    // handled. The value is stored before the message goes out, so the target can read it back
    // from the slider.
    const int32_t v = static_cast<int32_t>(slider_clamp(value, low_, high_));
    if (v == value_) return 0;
    setValue(v);
    forward(SEL_CHANGED, slider_data(value_));
    flags_ |= kSliderChanged;
    return 1;
}

long FXSlider::onLeftBtnPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    flags_ &= ~FLAG_TIP;
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    if (!isEnabled() || !event) return 0;
    grab();
    // A timer left from an earlier press would otherwise run beside the new one, with its handle
    // overwritten.
    removeTimer();
    // A target that handles the press itself stops the built-in stepping and dragging, but the
    // grab has already been requested.
    if (forward(SEL_LEFTBUTTONPRESS, data)) return 1;
    const int32_t pointer = along(event);
    int64_t v = value_;
    const auto repeat = [this](uint32_t id) {
        timer_ = getApp()->addTimeout(static_cast<int32_t>(getApp()->getScrollDelay()), this, id);
    };
    if (pointer >= headpos_ && pointer <= headpos_ + headsize_) {
        flags_ |= kSliderDragging;
        // Remembers where on the head it was caught, so it does not jump: head at 44, press at 50
        // gives 6, and a move to 60 puts the head at 54.
        dragpoint_ = pointer - headpos_;
    } else if ((pointer < headpos_) != vertical()) {
        // Left of the head, or below it on a vertical slider.
        v = int64_t{value_} - increment_;
        repeat(ID_AUTODEC);
    } else {
        v = int64_t{value_} + increment_;
        repeat(ID_AUTOINC);
    }
    changeTo(v);
    // Stays clear while the button is held; release() and onUngrabbed() set it again.
    flags_ &= ~FLAG_UPDATE;
    return 1;
}

long FXSlider::onMiddleBtnPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    flags_ &= ~FLAG_TIP;
    if (!isEnabled() || !event) return 0;
    grab();
    if (forward(SEL_MIDDLEBUTTONPRESS, data)) return 1;
    // The head's middle goes under the pointer, wherever the head was: with a size of 11, a press
    // at 60 puts it at 55, within the travel, and the drag goes on from there.
    dragpoint_ = headsize_ / 2;
    const int32_t p0 = firstPosition();
    // Keeps the upper bound from falling below p0 when the slider is too small for its head.
    const int32_t last = p0 + std::max(travel(), 0);
    moveHead(static_cast<int32_t>(slider_clamp(int64_t{along(event)} - headsize_ / 2, p0, last)));
    const int32_t v = valueAt(headpos_);
    if (v != value_) {
        setValue(v);
        forward(SEL_CHANGED, slider_data(value_));
        flags_ |= kSliderChanged;
    }
    flags_ &= ~FLAG_UPDATE;
    flags_ |= kSliderDragging;
    return 1;
}

long FXSlider::onMotion(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!isEnabled() || !(flags_ & kSliderDragging) || !event) return 0;
    const int32_t p0 = firstPosition();
    const int32_t last = p0 + std::max(travel(), 0);
    moveHead(static_cast<int32_t>(slider_clamp(int64_t{along(event)} - dragpoint_, p0, last)));
    const int32_t v = valueAt(headpos_);
    if (v != value_) {
        // The head stays where the pointer put it.
        value_ = v;
        forward(SEL_CHANGED, slider_data(value_));
        flags_ |= kSliderChanged;
    }
    return 1;
}

long FXSlider::release(FXSelector selector, void* data) {
    if (!isEnabled()) return 0;
    const uint32_t before = flags_;
    ungrab();
    removeTimer();
    // Dragging can leave the head between the exact places of two values; this settles it on the
    // current one.
    setValue(value_);
    flags_ &= ~(kSliderDragging | kSliderChanged);
    flags_ |= FLAG_UPDATE;
    // The closing SEL_COMMAND goes out only if the target did not take the release and
    // kSliderChanged was set before the flags were cleared.
    if (!forward(fxseltype(selector), data) && (before & kSliderChanged)) forward(SEL_COMMAND, slider_data(value_));
    return 1;
}

long FXSlider::onLeftBtnRelease(FXObject*, FXSelector selector, void* data) { return release(selector, data); }
long FXSlider::onMiddleBtnRelease(FXObject*, FXSelector selector, void* data) { return release(selector, data); }

// Losing the grab ends the drag and the repeat as a release does, but the value stays as last set
// and no SEL_COMMAND is sent.
long FXSlider::onUngrabbed(FXObject* sender, FXSelector selector, void* data) {
    FXFrame::onForwardTrue(sender, selector, data);
    removeTimer();
    flags_ &= ~(kSliderDragging | kSliderChanged);
    flags_ |= FLAG_UPDATE;
    return 1;
}

long FXSlider::onAutoInc(FXObject*, FXSelector, void*) {
    timer_ = nullptr;  // it has fired
    // At 95 with an increment of 10 and a limit of 100, the sum 105 is cut to 100 and no further
    // timer is started. Otherwise the next timer is set before changeTo() forwards, so a release
    // during the message can still remove it.
    int64_t v = int64_t{value_} + increment_;
    if (v < high_)
        timer_ = getApp()->addTimeout(static_cast<int32_t>(getApp()->getScrollSpeed()), this, ID_AUTOINC);
    else
        v = high_;
    return changeTo(v);
}

long FXSlider::onAutoDec(FXObject*, FXSelector, void*) {
    timer_ = nullptr;
    int64_t v = int64_t{value_} - increment_;
    if (v > low_)
        timer_ = getApp()->addTimeout(static_cast<int32_t>(getApp()->getScrollSpeed()), this, ID_AUTODEC);
    else
        v = low_;
    return changeTo(v);
}

namespace {

// +1 or -1 for the arrows of the slider's orientation, 0 for other keys.
int32_t slider_key_step(uint32_t code, bool vertical) {
    if (vertical) {
        if (code == FX_KEYSYM_UP || code == FX_KEYSYM_KP_UP) return 1;
        if (code == FX_KEYSYM_DOWN || code == FX_KEYSYM_KP_DOWN) return -1;
    } else {
        if (code == FX_KEYSYM_RIGHT || code == FX_KEYSYM_KP_RIGHT) return 1;
        if (code == FX_KEYSYM_LEFT || code == FX_KEYSYM_KP_LEFT) return -1;
    }
    return 0;
}

}  // namespace

long FXSlider::onKeyPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    flags_ &= ~FLAG_TIP;
    if (!isEnabled() || !event) return 0;
    if (forward(SEL_KEYPRESS, data)) return 1;
    const int32_t step = slider_key_step(event->code, vertical());
    // Any other key gives step 0, so the value is unchanged and the result 0 marks the key as
    // unhandled. Arrow keys send SEL_CHANGED but no SEL_COMMAND.
    return changeTo(int64_t{value_} + int64_t{step} * increment_);
}

long FXSlider::onKeyRelease(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    flags_ &= ~FLAG_TIP;
    if (!isEnabled() || !event) return 0;
    if (forward(SEL_KEYRELEASE, data)) return 1;
    return slider_key_step(event->code, vertical()) != 0;
}

long FXSlider::onQueryTip(FXObject* sender, FXSelector, void*) {
    // Answers by sending the text back to whoever asked, as a pointer to the member; with no text,
    // no flag or no sender the query stays unhandled.
    if (tip_.isEmpty() || !(flags_ & FLAG_TIP) || !sender) return 0;
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_SETSTRINGVALUE), &tip_);
    return 1;
}

long FXSlider::onQueryHelp(FXObject* sender, FXSelector, void*) {
    if (help_.isEmpty() || !(flags_ & FLAG_HELP) || !sender) return 0;
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_SETSTRINGVALUE), &help_);
    return 1;
}

// Commands ------------------------------------------------------------

long FXSlider::onCmdSetValue(FXObject*, FXSelector, void* data) {
    // The number is in the pointer itself, not behind it, unlike in the commands below. Values out
    // of range are clamped by setValue().
    const auto value = static_cast<int32_t>(reinterpret_cast<intptr_t>(data));
    if (value != value_) setValue(value);
    return 1;
}

long FXSlider::onCmdSetIntValue(FXObject*, FXSelector, void* data) {
    const int32_t value = *static_cast<const int32_t*>(data);
    if (value != value_) setValue(value);
    return 1;
}

long FXSlider::onCmdSetRealValue(FXObject*, FXSelector, void* data) {
    int32_t value = 0;
    if (slider_real(*static_cast<const double*>(data), &value) && value != value_) setValue(value);
    return 1;
}

long FXSlider::onCmdGetIntValue(FXObject*, FXSelector, void* data) {
    *static_cast<int32_t*>(data) = value_;
    return 1;
}

long FXSlider::onCmdGetRealValue(FXObject*, FXSelector, void* data) {
    *static_cast<double*>(data) = value_;
    return 1;
}

long FXSlider::onCmdSetIntRange(FXObject*, FXSelector, void* data) {
    // Two numbers in a row, low first; a reversed pair ends in the fatal error of setRange().
    const auto* range = static_cast<const int32_t*>(data);
    setRange(range[0], range[1]);
    return 1;
}

long FXSlider::onCmdGetIntRange(FXObject*, FXSelector, void* data) {
    auto* range = static_cast<int32_t*>(data);
    range[0] = low_;
    range[1] = high_;
    return 1;
}

long FXSlider::onCmdSetRealRange(FXObject*, FXSelector, void* data) {
    const auto* range = static_cast<const double*>(data);
    int32_t low = 0;
    int32_t high = 0;
    // Both ends must be numbers or neither is used, which keeps a NaN from leaving half a new
    // range. Ends are truncated, so 0.9 to 5.7 becomes 0 to 5.
    if (slider_real(range[0], &low) && slider_real(range[1], &high)) setRange(low, high);
    return 1;
}

long FXSlider::onCmdGetRealRange(FXObject*, FXSelector, void* data) {
    auto* range = static_cast<double*>(data);
    range[0] = low_;
    range[1] = high_;
    return 1;
}
