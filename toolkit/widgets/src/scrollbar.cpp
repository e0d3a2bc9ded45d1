/*
 * Turns a 64-bit position within a range into a thumb of pixels, and pointer, wheel and timer
 * input back into positions. setPosition() limits the position and places the thumb without
 * telling the target; the input handlers forward SEL_CHANGED during a movement and SEL_COMMAND
 * when it is completed. A press chooses mode_ from the spot it hits and starts either a repeat
 * timer or a drag, until release() or onUngrabbed() clears it. The wheel shares timer_ and
 * dragpoint_ with the presses, so each removes a pending timer before it starts. The corner window
 * just fills itself with one colour.
 */
#include "widgets/scrollbar.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "toolkit/app.h"
#include "toolkit/dc.h"
#include "toolkit/event.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"
#include "toolkit/theme.h"

namespace {

const FXMapEntry kScrollbarMap[] = {
    fxMapRow(SEL_ENTER, 0, &FXScrollbar::onEnter),
    fxMapRow(SEL_LEAVE, 0, &FXScrollbar::onLeave),
    fxMapRow(SEL_MOTION, 0, &FXScrollbar::onMotion),
    fxMapRow(SEL_MOUSEWHEEL, 0, &FXScrollbar::onMouseWheel),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &FXScrollbar::onLeftButtonPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &FXScrollbar::onLeftButtonRelease),
    fxMapRow(SEL_MIDDLEBUTTONPRESS, 0, &FXScrollbar::onMiddleButtonPress),
    fxMapRow(SEL_MIDDLEBUTTONRELEASE, 0, &FXScrollbar::onMiddleButtonRelease),
    fxMapRow(SEL_RIGHTBUTTONPRESS, 0, &FXScrollbar::onRightButtonPress),
    fxMapRow(SEL_RIGHTBUTTONRELEASE, 0, &FXScrollbar::onRightButtonRelease),
    fxMapRow(SEL_UNGRABBED, 0, &FXScrollbar::onUngrabbed),
    fxMapRow(SEL_TIMEOUT, FXScrollbar::ID_TIMEWHEEL, &FXScrollbar::onWheelTimer),
    fxMapRow(SEL_TIMEOUT, FXScrollbar::ID_AUTOINC_LINE, &FXScrollbar::onIncLineTimer),
    fxMapRow(SEL_TIMEOUT, FXScrollbar::ID_AUTODEC_LINE, &FXScrollbar::onDecLineTimer),
    fxMapRow(SEL_TIMEOUT, FXScrollbar::ID_AUTOINC_PAGE, &FXScrollbar::onIncPageTimer),
    fxMapRow(SEL_TIMEOUT, FXScrollbar::ID_AUTODEC_PAGE, &FXScrollbar::onDecPageTimer),
    fxMapRow(SEL_TIMEOUT, FXScrollbar::ID_AUTOINC_PIX, &FXScrollbar::onIncPixelTimer),
    fxMapRow(SEL_TIMEOUT, FXScrollbar::ID_AUTODEC_PIX, &FXScrollbar::onDecPixelTimer),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETVALUE, &FXScrollbar::onCmdSetValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETINTVALUE, &FXScrollbar::onCmdSetIntValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_GETINTVALUE, &FXScrollbar::onCmdGetIntValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETINTRANGE, &FXScrollbar::onCmdSetIntRange),
    fxMapRow(SEL_COMMAND, FXWindow::ID_GETINTRANGE, &FXScrollbar::onCmdGetIntRange),
};

// Window flags of the bar.
constexpr uint32_t kPressed = 0x2000;  // a drag is under way
constexpr uint32_t kChanged = 0x8000;  // the position moved during this press
// Shift, Control and Alt turn a thumb drag into a fine drag.
constexpr uint32_t kModifierBits = FX_STATE_SHIFT | FX_STATE_CONTROL | FX_STATE_ALT;
constexpr uint32_t kButtonBits = FX_STATE_LEFTBUTTON | FX_STATE_MIDDLEBUTTON | FX_STATE_RIGHTBUTTON;
constexpr int32_t kMinThumb = 8;
// The wheel's smooth steps.
constexpr int32_t kWheelTick = 5;
constexpr int32_t kWheelNotch = 120;

// The position travels as the message's data itself, all 64 bits of it.
static_assert(sizeof(intptr_t) >= sizeof(int64_t), "a position must fit in a message's data");
void* as_data(int64_t value) { return reinterpret_cast<void*>(static_cast<intptr_t>(value)); }

// a * b / c without overflow: positions reach 2^63 and troughs a few
// thousand pixels. Truncates toward zero; rounded adds c / 2 first.
int64_t mul_div(int64_t a, int64_t b, int64_t c, bool rounded = false) {
    // The divisor must not be 0, which callers ensure by testing the page against the range or the
    // travel against 1. For 7 * 10 / 4 the plain result is 17; rounded, (70 + 2) / 4 gives 18.
    __int128 product = static_cast<__int128>(a) * b;
    if (rounded) product += c / 2;
    return static_cast<int64_t>(product / c);
}

// The stream keeps 4-byte range and position, as stored streams have them.
int32_t stored_int(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

int64_t limit(int64_t value, int64_t low, int64_t high) { return std::max(low, std::min(value, high)); }

// Low wins when the limits cross: a bar too short for its thumb.
int32_t limit_start(int32_t value, int32_t low, int32_t high) { return std::max(low, std::min(value, high)); }

}  // namespace

FX_CLASS_RECORD(FXScrollbar, FXWindow, kScrollbarMap, std::size(kScrollbarMap))
FX_CLASS_RECORD(FXScrollCorner, FXWindow, nullptr, 0)

FXScrollbar::FXScrollbar() { flags_ |= FLAG_SHOWN | FLAG_ENABLED; }

FXScrollbar::FXScrollbar(FXWindow* parent, FXObject* target, uint32_t selector, uint32_t options, int32_t x,
                         int32_t y, int32_t w, int32_t h)
    : FXWindow(parent, options, x, y, w, h) {
    flags_ |= FLAG_SHOWN | FLAG_ENABLED;
    back_color_ = getApp()->getBaseColor();
    hilite_color_ = getApp()->getHiliteColor();
    shadow_color_ = getApp()->getShadowColor();
    border_color_ = getApp()->getBorderColor();
    target_ = target;
    message_ = selector;
    // A valid start that the setters preserve: range_ and line_ are at least 1, and page_ lies
    // between 1 and range_.
    range_ = 100;
    page_ = 1;
    line_ = 1;
}

FXScrollbar::~FXScrollbar() { removeTimer(); }

void FXScrollbar::removeTimer() {
    if (timer_ && getApp()) timer_ = getApp()->removeTimeout(timer_);
    timer_ = nullptr;
}

void FXScrollbar::save(FXStream& store) const {
    FXWindow::save(store);
    store.save(hilite_color_).save(shadow_color_).save(border_color_);
    // A larger range or position is cut to the 32-bit limit here, so 5000000000 is read back as
    // 2147483647.
    store.save(stored_int(range_)).save(page_).save(line_).save(stored_int(pos_));
}

void FXScrollbar::load(FXStream& store) {
    FXWindow::load(store);
    store.load(hilite_color_).load(shadow_color_).load(border_color_);
    // Range and position are 64-bit fields but take 4 bytes each in the stream, so they are read
    // through 32-bit locals. The thumb is not stored; layout() works it out.
    int32_t range = 0;
    int32_t pos = 0;
    store.load(range).load(page_).load(line_).load(pos);
    range_ = range;
    pos_ = pos;
}

int32_t FXScrollbar::getDefaultWidth() {
    int32_t t = kScrollbarSize;
    if (FXTheme* theme = getApp()->getTheme()) theme->getScrollbarSize(t);
    // Along the bar there must be room for two arrow buttons and the smallest thumb: a thickness
    // of 15 asks for 38.
    return horizontal() ? 2 * t + 8 : t;
}

int32_t FXScrollbar::getDefaultHeight(int32_t) {
    int32_t t = kScrollbarSize;
    if (FXTheme* theme = getApp()->getTheme()) theme->getScrollbarSize(t);
    return horizontal() ? t : 2 * t + 8;
}

void FXScrollbar::layout() {
    // The thumb depends on the bar's length, so a new size needs it placed again even when the
    // position stays.
    setPosition(pos_);
    flags_ &= ~FLAG_DIRTY;
}

// The floor of 1 keeps later divisions by the range valid. setPage() returns early on an unchanged
// page, so page_ is first made -1: a page of 50 stays 50 when the range drops from 200 to 100, yet
// the thumb must double.
void FXScrollbar::setRange(int64_t range) {
    range = std::max<int64_t>(range, 1);
    if (range == range_) return;
    range_ = range;
    const int32_t page = page_;
    page_ = -1;  // applied again even when it stays
    setPage(page);
}

void FXScrollbar::setPage(int32_t page) {
    page = static_cast<int32_t>(std::max<int64_t>(1, std::min<int64_t>(page, std::max<int64_t>(range_, 1))));
    if (page == page_) return;
    page_ = page;
    setPosition(pos_);
}

void FXScrollbar::setLine(int32_t line) { line_ = std::max(line, 1); }

// Sends no message; code that has to report a move forwards it itself. Worked through: a length of
// 230 and a thickness of 15 leave a travel of 200; a page of 250 in a range of 1000 makes the
// thumb 50; position 375 out of 750 puts it at 15 + 375 * 150 / 750 = 90.
void FXScrollbar::setPosition(int64_t position) {
    pos_ = limit(position, 0, std::max<int64_t>(lastPosition(), 0));
    const int32_t t = thickness();
    const int32_t travel = length() - 2 * t;
    // In 64 bits: a long content times the travel does not fit in 32.
    int32_t size = range_ > 0 ? static_cast<int32_t>(int64_t{page_} * travel / range_) : 0;
    if (size < kMinThumb) size = kMinThumb;
    int32_t start = t;
    // Scaled by the travel the thumb leaves free, so that even a thumb enlarged to the minimum
    // touches the far arrow at the last position. The test also keeps the divisor above 0.
    if (page_ < range_) start = t + static_cast<int32_t>(mul_div(pos_, travel - size, range_ - page_));
    moveThumb(start, size);
    // Stored after moveThumb(), which needs the old size to know what to repaint.
    thumbsize_ = size;
}

void FXScrollbar::moveThumb(int32_t start, int32_t size) {
    if (start == thumbpos_ && start + size == thumbpos_ + thumbsize_) return;
    // One rectangle covers the old and the new thumb: going from 90..140 to 100..150 repaints
    // 90..150.
    const int32_t low = std::min(start, thumbpos_);
    const int32_t high = std::max(start + size, thumbpos_ + thumbsize_);
    thumbpos_ = start;
    if (horizontal())
        invalidate(low, 0, high - low, height_);
    else
        invalidate(0, low, width_, high - low);
}

void FXScrollbar::setScrollbarStyle(uint32_t style) {
    const uint32_t options = (style & SCROLLBAR_HORIZONTAL) | (options_ & ~SCROLLBAR_HORIZONTAL);
    if (options == options_) return;
    options_ = options;
    recalc();
    invalidateWhole();
}

void FXScrollbar::setHiliteColor(FXColor colour) {
    hilite_color_ = colour;
    invalidateWhole();
}

void FXScrollbar::setShadowColor(FXColor colour) {
    shadow_color_ = colour;
    invalidateWhole();
}

void FXScrollbar::setBorderColor(FXColor colour) {
    border_color_ = colour;
    invalidateWhole();
}

int32_t FXScrollbar::along(const FXEvent* event) const { return horizontal() ? event->win_x : event->win_y; }

long FXScrollbar::changeTo(int64_t position) {
    // Limited before the comparison, so a step against the end counts as no change and sends
    // nothing.
    position = limit(position, 0, std::max<int64_t>(lastPosition(), 0));
    if (position == pos_) return 0;
    setPosition(position);
    forward(SEL_CHANGED, as_data(pos_));
    flags_ |= kChanged;
    return 1;
}

// Hover ---------------------------------------------------------------

long FXScrollbar::onEnter(FXObject* sender, FXSelector selector, void* data) {
    FXWindow::onEnter(sender, selector, data);
    FXTheme* theme = getApp()->getTheme();
    if (isEnabled() && theme && theme->wantsHoverRepaint(nullptr)) invalidateWhole();
    return 1;
}

long FXScrollbar::onLeave(FXObject* sender, FXSelector selector, void* data) {
    FXWindow::onLeave(sender, selector, data);
    FXTheme* theme = getApp()->getTheme();
    if (isEnabled() && theme && theme->wantsHoverRepaint(nullptr)) invalidateWhole();
    return 1;
}

// Buttons -------------------------------------------------------------

long FXScrollbar::press(const FXEvent* event, uint32_t type, bool right) {
    // Both buttons use the same modes, the right one in finer steps: one unit instead of a line on
    // the arrows, a line instead of a page in the trough, and a fine drag on the thumb.
    if (!isEnabled()) return 0;
    grab();
    removeTimer();
    // The target sees the raw press first and can take it over, in which case no mode or timer is
    // set.
    if (forward(type, const_cast<FXEvent*>(event))) return 1;
    flags_ &= ~FLAG_UPDATE;
    int64_t p = pos_;
    const int32_t t = thickness();
    const int32_t L = length();
    const int32_t c = along(event);
    pointer_last_ = c;
    // For a left press on a short vertical bar the near arrow's zone ends at the middle: a length
    // of 20 and a thickness of 15 give 10.
    const int32_t a = (right || horizontal()) ? t : std::min(t, L / 2);
    uint32_t id = 0;
    // The zones are tested from the near end, and the far arrow is what remains. With a length of
    // 230, arrows of 15 and a thumb from 90 up to 140, a press at 60 pages back, 100 drags, 200
    // pages on and 220 steps a line on.
    if (c < a) {
        mode_ = MODE_DEC_LINE;
        p -= right ? 1 : line_;
        id = right ? ID_AUTODEC_PIX : ID_AUTODEC_LINE;
    } else if (c < L - a && c < thumbpos_) {
        mode_ = MODE_DEC_PAGE;
        p -= right ? line_ : page_;
        id = right ? ID_AUTODEC_LINE : ID_AUTODEC_PAGE;
    } else if (thumbpos_ <= c && c < thumbpos_ + thumbsize_) {
        mode_ = (right || (!horizontal() && (event->state & kModifierBits))) ? MODE_FINE_DRAG : MODE_DRAG;
        flags_ |= kPressed;
        // Where the thumb was taken hold of; subtracting it in onMotion() keeps the thumb from
        // jumping to the pointer.
        dragpoint_ = c - thumbpos_;
    } else if (c < L - a) {
        mode_ = MODE_INC_PAGE;
        p += right ? line_ : page_;
        id = right ? ID_AUTOINC_LINE : ID_AUTOINC_PAGE;
    } else {
        mode_ = MODE_INC_LINE;
        p += right ? 1 : line_;
        id = right ? ID_AUTOINC_PIX : ID_AUTOINC_LINE;
    }
    // The first repeat waits for the scroll delay; repeat() then goes on at the scroll speed. A
    // drag leaves id at 0 and gets no timer.
    if (id) timer_ = getApp()->addTimeout(static_cast<int32_t>(getApp()->getScrollDelay()), this, id);
    invalidateWhole();
    changeTo(p);
    return 1;
}

long FXScrollbar::onLeftButtonPress(FXObject*, FXSelector, void* data) {
    return press(static_cast<const FXEvent*>(data), SEL_LEFTBUTTONPRESS, false);
}

long FXScrollbar::onRightButtonPress(FXObject*, FXSelector, void* data) {
    return press(static_cast<const FXEvent*>(data), SEL_RIGHTBUTTONPRESS, true);
}

long FXScrollbar::onMiddleButtonPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!isEnabled()) return 0;
    grab();
    removeTimer();
    if (forward(SEL_MIDDLEBUTTONPRESS, data)) return 1;
    mode_ = MODE_DRAG;
    flags_ &= ~FLAG_UPDATE;
    flags_ |= kPressed;
    // The thumb is centred on the pointer and held at its middle, so the motion that follows is an
    // ordinary drag.
    dragpoint_ = thumbsize_ / 2;
    const int32_t t = thickness();
    const int32_t L = length();
    pointer_last_ = along(event);
    moveThumb(limit_start(pointer_last_ - thumbsize_ / 2, t, L - t - thumbsize_), thumbsize_);
    const int32_t travel = L - 2 * t - thumbsize_;
    int64_t p = 0;
    // The reverse of the sum in setPosition(): a thumb at 90 with 150 free pixels gives 75 * 750 /
    // 150 = 375.
    if (travel >= 1) p = mul_div(thumbpos_ - t, range_ - page_, travel);
    p = limit(p, 0, std::max<int64_t>(lastPosition(), 0));
    if (p != pos_) {
        // Set directly, because setPosition() could shift the thumb from under the pointer to the
        // pixel worked out from the position.
        pos_ = p;
        forward(SEL_CHANGED, as_data(pos_));
        flags_ |= kChanged;
    }
    return 1;
}

long FXScrollbar::onMotion(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!isEnabled() || !(flags_ & kPressed)) return 0;
    // Fine mode lasts until the press ends, even when the key is let go earlier.
    if (event->state & kModifierBits) mode_ = MODE_FINE_DRAG;
    const int32_t t = thickness();
    const int32_t L = length();
    const int32_t c = along(event);
    // The event's last point is that of the last motion, perhaps over
    // another window before the press: the bar keeps its own.
    const int32_t moved = c - pointer_last_;
    pointer_last_ = c;
    const int32_t travel = L - 2 * t - thumbsize_;
    int64_t p = pos_;
    if (mode_ == MODE_DRAG) {
        moveThumb(limit_start(c - dragpoint_, t, L - t - thumbsize_), thumbsize_);
        // Rounded to the nearest position: 100 pixels of 150 over 100 positions give 67, not 66.
        p = travel < 1 ? 0 : mul_div(thumbpos_ - t, range_ - page_, travel, true);
    } else if (mode_ == MODE_FINE_DRAG) {
        // One position per pixel, however long the content; an ordinary drag with 750 positions
        // over 150 pixels would move 5 for each.
        p = pos_ + moved;
        // The thumb shows the position before this motion.
        const int32_t start = page_ >= range_ ? t : t + static_cast<int32_t>(mul_div(travel, pos_, range_ - page_));
        moveThumb(start, thumbsize_);
    }
    p = limit(p, 0, std::max<int64_t>(lastPosition(), 0));
    if (p == pos_) return 0;
    pos_ = p;
    forward(SEL_CHANGED, as_data(pos_));
    flags_ |= kChanged;
    return 1;
}

long FXScrollbar::release(FXSelector selector, void* data) {
    if (!isEnabled()) return 0;
    const uint32_t before = flags_;
    ungrab();
    mode_ = MODE_NONE;
    dragpoint_ = 0;
    flags_ &= ~(kPressed | kChanged);
    flags_ |= FLAG_UPDATE;
    // Puts the thumb back on the exact pixel for the position, from which a drag may have left it.
    setPosition(pos_);
    invalidateWhole();
    removeTimer();
    // SEL_COMMAND is sent only when the target left the raw release unhandled and the press moved
    // the position; a click on an arrow at the end of the range sends none.
    if (!forward(fxseltype(selector), data) && (before & kChanged)) forward(SEL_COMMAND, as_data(pos_));
    return 1;
}

long FXScrollbar::onLeftButtonRelease(FXObject*, FXSelector selector, void* data) { return release(selector, data); }
long FXScrollbar::onMiddleButtonRelease(FXObject*, FXSelector selector, void* data) { return release(selector, data); }
long FXScrollbar::onRightButtonRelease(FXObject*, FXSelector selector, void* data) { return release(selector, data); }

long FXScrollbar::onUngrabbed(FXObject* sender, FXSelector selector, void* data) {
    FXWindow::onForwardTrue(sender, selector, data);
    // The grab is gone, so the press ends much as in release(), but the position stays as last
    // reported and no SEL_COMMAND follows.
    removeTimer();
    dragpoint_ = 0;
    mode_ = MODE_NONE;
    flags_ &= ~(kPressed | kChanged);
    flags_ |= FLAG_UPDATE;
    return 1;
}

// Repeats -------------------------------------------------------------

long FXScrollbar::repeat(int64_t step, uint32_t id) {
    timer_ = nullptr;  // it has fired
    const int32_t speed = static_cast<int32_t>(getApp()->getScrollSpeed());
    int64_t p = pos_ + step;
    if (step > 0) {
        // Started again only while there is room beyond the step: from 600 with a page of 100 and
        // a last position of 750, the next stop is 700, then 750, where the repeats end.
        if (p < lastPosition())
            timer_ = getApp()->addTimeout(speed, this, id);
        else
            p = lastPosition();
    } else {
        if (p >= 1)
            timer_ = getApp()->addTimeout(speed, this, id);
        else
            p = 0;
    }
    return changeTo(p);
}

long FXScrollbar::onIncLineTimer(FXObject*, FXSelector, void*) { return repeat(line_, ID_AUTOINC_LINE); }
long FXScrollbar::onDecLineTimer(FXObject*, FXSelector, void*) { return repeat(-int64_t{line_}, ID_AUTODEC_LINE); }
long FXScrollbar::onIncPageTimer(FXObject*, FXSelector, void*) { return repeat(page_, ID_AUTOINC_PAGE); }
long FXScrollbar::onDecPageTimer(FXObject*, FXSelector, void*) { return repeat(-int64_t{page_}, ID_AUTODEC_PAGE); }
long FXScrollbar::onIncPixelTimer(FXObject*, FXSelector, void*) { return repeat(1, ID_AUTOINC_PIX); }
long FXScrollbar::onDecPixelTimer(FXObject*, FXSelector, void*) { return repeat(-1, ID_AUTODEC_PIX); }

// The wheel -----------------------------------------------------------

long FXScrollbar::onMouseWheel(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!isEnabled()) return 0;
    // A pending timer with no button mode is the wheel's own: the turns add up
    // only while its movement runs (a target of 0 is a target too).
    const bool wheeling = timer_ != nullptr && mode_ == MODE_NONE;
    removeTimer();
    if (event->state & kButtonBits) return 0;
    // Alt moves by a line and Control by a page. Otherwise a notch moves the configured number of
    // lines but at most a page: 3 lines of 16 give 48, or 30 with a page of 30.
    int64_t step = line_;
    if (!(event->state & FX_STATE_ALT)) {
        step = page_;
        if (!(event->state & FX_STATE_CONTROL))
            step = std::min<int64_t>(page_, int64_t{line_} * getApp()->getWheelLines());
    }
    // The code is a signed turn; in 64 bits a long step times it cannot wrap.
    const int64_t turn = static_cast<int32_t>(event->code);
    int64_t target = wheeling ? dragpoint_ : pos_;
    // A positive turn goes back. With a step of 48, a notch from 400 aims at 352, and a second
    // notch during the movement at 304, wherever the position has got to.
    target = limit(target - step * turn / kWheelNotch, 0, std::max<int64_t>(lastPosition(), 0));
    dragpoint_ = target;
    if (target == pos_) {
        dragpoint_ = 0;  // nothing runs: a later turn starts from the position
        return 1;
    }
    // Up to 16 units are covered by a single timeout. Longer ways take a sixteenth each time, so
    // 48 goes in steps of 3; more than 16 divided by 16 is at least 1, so the movement cannot
    // stall.
    int64_t wheel_step = target - pos_;
    if (std::llabs(wheel_step) > 16) wheel_step /= 16;
    wheel_step_ = static_cast<int32_t>(limit(wheel_step, INT32_MIN, INT32_MAX));
    timer_ = getApp()->addTimeout(kWheelTick, this, ID_TIMEWHEEL);
    return 1;
}

long FXScrollbar::onWheelTimer(FXObject*, FXSelector, void*) {
    timer_ = nullptr;  // it has fired
    const int64_t next = pos_ + wheel_step_;
    // A step that would reach or pass the target lands exactly on it and closes with SEL_COMMAND.
    // The direction decides how to compare.
    if (wheel_step_ > 0 ? next < dragpoint_ : next > dragpoint_) {
        setPosition(next);
        forward(SEL_CHANGED, as_data(pos_));
        timer_ = getApp()->addTimeout(kWheelTick, this, ID_TIMEWHEEL);
    } else {
        setPosition(dragpoint_);
        forward(SEL_COMMAND, as_data(pos_));
        dragpoint_ = 0;
    }
    return 1;
}

// Commands ------------------------------------------------------------

long FXScrollbar::onCmdSetValue(FXObject*, FXSelector, void* data) {
    // The pointer's own value is the position here; onCmdSetIntValue() reads a 32-bit number
    // behind it instead.
    setPosition(static_cast<int64_t>(reinterpret_cast<intptr_t>(data)));
    return 1;
}

long FXScrollbar::onCmdSetIntValue(FXObject*, FXSelector, void* data) {
    setPosition(*static_cast<const int32_t*>(data));
    return 1;
}

long FXScrollbar::onCmdGetIntValue(FXObject*, FXSelector, void* data) {
    *static_cast<int32_t*>(data) = stored_int(pos_);
    return 1;
}

long FXScrollbar::onCmdSetIntRange(FXObject*, FXSelector, void* data) {
    // The data is a pair of low and high; the low end is not read, as positions start at 0.
    setRange(static_cast<const int32_t*>(data)[1]);
    return 1;
}

long FXScrollbar::onCmdGetIntRange(FXObject*, FXSelector, void* data) {
    auto* values = static_cast<int32_t*>(data);
    values[0] = 0;
    values[1] = stored_int(range_);
    return 1;
}

// Drawing -------------------------------------------------------------

void FXScrollbar::drawFace(FXDC& dc, const FXRect& rect) {
    FXTheme* theme = getApp()->getTheme();
    if (theme && theme->drawScrollbar(dc, this, mode_, thumbsize_, thumbpos_)) return;
    draw(dc, rect);
}

void FXScrollbar::draw(FXDC& dc, const FXRect&) {
    const bool across = horizontal();
    const int32_t t = thickness();
    const int32_t L = length();
    // A strip along the bar, its full thickness.
    auto fill = [&](int32_t start, int32_t size) {
        if (across)
            dc.fillRectangle(start, 0, size, t);
        else
            dc.fillRectangle(0, start, t, size);
    };
    // A page that fills the range makes the thumb as long as the trough; then only the empty
    // trough is drawn.
    if (thumbsize_ < L - 2 * t) {
        if (across)
            drawButton(dc, thumbpos_, 0, thumbsize_, t, false);
        else
            drawButton(dc, 0, thumbpos_, t, thumbsize_, false);
        dc.setFillStyle(FILL_OPAQUESTIPPLED);
        dc.setStipple(STIPPLE_GRAY);
        auto trough = [&](bool pressed) {
            dc.setForeground(pressed ? back_color_ : hilite_color_);
            dc.setBackground(pressed ? shadow_color_ : back_color_);
        };
        // The side being paged into is drawn in the pressed colours for as long as the mode lasts.
        trough(mode_ & MODE_DEC_PAGE);
        fill(t, thumbpos_ - t);
        trough(mode_ & MODE_INC_PAGE);
        fill(thumbpos_ + thumbsize_, L - t - thumbpos_ - thumbsize_);
    } else {
        dc.setFillStyle(FILL_OPAQUESTIPPLED);
        dc.setStipple(STIPPLE_GRAY);
        dc.setForeground(hilite_color_);
        dc.setBackground(back_color_);
        fill(t, L - 2 * t);
    }
    // Back to plain fills; the arrow buttons would otherwise come out in the trough's pattern.
    dc.setFillStyle(FILL_SOLID);
    const bool far_down = (mode_ & MODE_INC_LINE) != 0;
    const bool near_down = (mode_ & MODE_DEC_LINE) != 0;
    if (across) {
        drawButton(dc, L - t, 0, t, t, far_down);
        drawRightArrow(dc, L - t, 0, t, t, far_down);
        drawButton(dc, 0, 0, t, t, near_down);
        drawLeftArrow(dc, 0, 0, t, t, near_down);
    } else {
        drawButton(dc, 0, L - t, t, t, far_down);
        drawDownArrow(dc, 0, L - t, t, t, far_down);
        drawButton(dc, 0, 0, t, t, near_down);
        drawUpArrow(dc, 0, 0, t, t, near_down);
    }
}

void FXScrollbar::drawButton(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h, bool down) {
    dc.setForeground(back_color_);
    // The face leaves a frame of 2 pixels, filled line by line below: a 15 by 15 button has a face
    // of 11 by 11.
    dc.fillRectangle(x + 2, y + 2, w - 4, h - 4);
    if (!down) {
        dc.setForeground(back_color_);
        dc.fillRectangle(x, y, w - 1, 1);
        dc.fillRectangle(x, y, 1, h - 1);
        dc.setForeground(hilite_color_);
        dc.fillRectangle(x + 1, y + 1, w - 2, 1);
        dc.fillRectangle(x + 1, y + 1, 1, h - 2);
        dc.setForeground(shadow_color_);
        dc.fillRectangle(x + 1, y + h - 2, w - 2, 1);
        dc.fillRectangle(x + w - 2, y + 1, 1, h - 2);
        dc.setForeground(border_color_);
        dc.fillRectangle(x, y + h - 1, w, 1);
        dc.fillRectangle(x + w - 1, y, 1, h);
    } else {
        // Pressed, the border and shadow colours move to the top and left, and the highlight to
        // the bottom and right.
        dc.setForeground(border_color_);
        dc.fillRectangle(x, y, w - 2, 1);
        dc.fillRectangle(x, y, 1, h - 2);
        dc.setForeground(shadow_color_);
        dc.fillRectangle(x + 1, y + 1, w - 3, 1);
        dc.fillRectangle(x + 1, y + 1, 1, h - 3);
        dc.setForeground(hilite_color_);
        dc.fillRectangle(x, y + h - 1, w - 1, 1);
        dc.fillRectangle(x + w - 1, y + 1, 1, h - 1);
        dc.setForeground(back_color_);
        dc.fillRectangle(x + 1, y + h - 2, w - 1, 1);
        dc.fillRectangle(x + w - 2, y + 2, 1, h - 2);
    }
}

namespace {

// Halvings round down, also for the negative sizes of a tiny bar.
int32_t half(int32_t value) { return value >= 0 ? value / 2 : -((1 - value) / 2); }

void triangle(FXDC& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
    const FXPoint points[3] = {{static_cast<int16_t>(x1), static_cast<int16_t>(y1)},
                               {static_cast<int16_t>(x2), static_cast<int16_t>(y2)},
                               {static_cast<int16_t>(x3), static_cast<int16_t>(y3)}};
    dc.fillPolygon(points, 3);
}

}  // namespace

void FXScrollbar::drawLeftArrow(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h, bool down) {
    const int32_t e = down ? 1 : 0;
    // Setting the lowest bit makes the base odd, which gives the tip a middle row. In a 15 by 15
    // button s is 9 and g is 4: the base runs from (9, 3) to (9, 11) and the tip is at (5, 7). A
    // pressed button shifts the arrow by one pixel both ways.
    const int32_t s = (h - 7) | 1;
    const int32_t g = half(h - 7);
    const int32_t x0 = x + e + half(w - g);
    const int32_t y0 = y + e + half(h - s);
    dc.setForeground(border_color_);
    triangle(dc, x0 + g, y0, x0 + g, y0 + s - 1, x0, y0 + g);
}

void FXScrollbar::drawRightArrow(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h, bool down) {
    const int32_t e = down ? 1 : 0;
    const int32_t s = (h - 7) | 1;
    const int32_t g = half(h - 7);
    const int32_t x0 = x + e + half(w - g);
    const int32_t y0 = y + e + half(h - s);
    dc.setForeground(border_color_);
    // The same figures mirrored: the base stands at x = 5 and the tip at (9, 7).
    triangle(dc, x0, y0, x0, y0 + s - 1, x0 + g, y0 + g);
}

void FXScrollbar::drawUpArrow(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h, bool down) {
    const int32_t e = down ? 1 : 0;
    const int32_t s = (w - 7) | 1;
    const int32_t g = half(w - 7);
    const int32_t x0 = x + e + half(w - s);
    const int32_t y0 = y + e + half(h - g);
    dc.setForeground(border_color_);
    // Here the tip lies one pixel above y0 and the base is s wide: (7, 4), (3, 9) and (12, 9) for
    // a 15 by 15 button.
    triangle(dc, x0 + g, y0 - 1, x0, y0 + g, x0 + s, y0 + g);
}

void FXScrollbar::drawDownArrow(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h, bool down) {
    const int32_t e = down ? 1 : 0;
    const int32_t s = (w - 7) | 1;
    const int32_t g = half(w - 7);
    const int32_t x0 = x + e + half(w - s);
    const int32_t y0 = y + e + half(h - g);
    dc.setForeground(border_color_);
    // For the same button the corners are (4, 5), (11, 5) and (7, 9).
    triangle(dc, x0 + 1, y0, x0 + s - 1, y0, x0 + g, y0 + g);
}

// The corner ----------------------------------------------------------

FXScrollCorner::FXScrollCorner() { flags_ |= FLAG_SHOWN | FLAG_ENABLED; }

// Has no size until FXScrollArea::layout() places it between two visible bars.
FXScrollCorner::FXScrollCorner(FXWindow* parent) : FXWindow(parent, 0, 0, 0, 0, 0) {
    flags_ |= FLAG_SHOWN | FLAG_ENABLED;
    back_color_ = getApp()->getBaseColor();
}

void FXScrollCorner::draw(FXDC& dc, const FXRect& rect) {
    dc.setForeground(back_color_);
    dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
}

// Neither this nor disable() changes anything, so the corner keeps the enabled flag from its
// constructor.
void FXScrollCorner::enable() {}

void FXScrollCorner::disable() {}
