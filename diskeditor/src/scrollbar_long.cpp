/*
 * Implements a scroll bar whose range and position are 64-bit while its thumb is measured in
 * pixels. The position is the leading value and the thumb is computed from it, except during a
 * drag, when the pointer places the thumb and the position follows. Button presses choose a mode,
 * make the first step and start a timer that repeats it; the wheel runs a timer of its own towards
 * a target. The bar sends SEL_CHANGED while the position moves and SEL_COMMAND when the movement
 * is finished. One timer and one chore at most are pending, and both must be withdrawn before the
 * bar goes away.
 */
#include "diskeditor/scrollbar_long.h"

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

// The page ids occur both as timer and as chore ids. Where two rows share a handler, it tells them
// apart by the id in the selector.
const FXMapEntry kScrollbarLongMap[] = {
    fxMapRow(SEL_ENTER, 0, &FXScrollbarLong::onEnter),
    fxMapRow(SEL_LEAVE, 0, &FXScrollbarLong::onLeave),
    fxMapRow(SEL_MOTION, 0, &FXScrollbarLong::onMotion),
    fxMapRow(SEL_MOUSEWHEEL, 0, &FXScrollbarLong::onMouseWheel),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &FXScrollbarLong::onLeftButtonPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &FXScrollbarLong::onLeftButtonRelease),
    fxMapRow(SEL_MIDDLEBUTTONPRESS, 0, &FXScrollbarLong::onMiddleButtonPress),
    fxMapRow(SEL_MIDDLEBUTTONRELEASE, 0, &FXScrollbarLong::onMiddleButtonRelease),
    fxMapRow(SEL_RIGHTBUTTONPRESS, 0, &FXScrollbarLong::onRightButtonPress),
    fxMapRow(SEL_RIGHTBUTTONRELEASE, 0, &FXScrollbarLong::onRightButtonRelease),
    fxMapRow(SEL_UNGRABBED, 0, &FXScrollbarLong::onUngrabbed),
    fxMapRow(SEL_TIMEOUT, FXScrollbarLong::ID_TIMEWHEEL, &FXScrollbarLong::onWheelTimer),
    fxMapRow(SEL_TIMEOUT, FXScrollbarLong::ID_AUTOINC_LINE, &FXScrollbarLong::onIncLineTimer),
    fxMapRow(SEL_TIMEOUT, FXScrollbarLong::ID_AUTODEC_LINE, &FXScrollbarLong::onDecLineTimer),
    fxMapRow(SEL_TIMEOUT, FXScrollbarLong::ID_AUTOINC_PAGE, &FXScrollbarLong::onIncPageTimer),
    fxMapRow(SEL_TIMEOUT, FXScrollbarLong::ID_AUTODEC_PAGE, &FXScrollbarLong::onDecPageTimer),
    fxMapRow(SEL_TIMEOUT, FXScrollbarLong::ID_AUTOINC_PIX, &FXScrollbarLong::onIncPixelTimer),
    fxMapRow(SEL_TIMEOUT, FXScrollbarLong::ID_AUTODEC_PIX, &FXScrollbarLong::onDecPixelTimer),
    fxMapRow(SEL_CHORE, FXScrollbarLong::ID_AUTOINC_PAGE, &FXScrollbarLong::onPageChore),
    fxMapRow(SEL_CHORE, FXScrollbarLong::ID_AUTODEC_PAGE, &FXScrollbarLong::onPageChore),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETVALUE, &FXScrollbarLong::onCmdSetValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETINTVALUE, &FXScrollbarLong::onCmdSetValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_GETINTVALUE, &FXScrollbarLong::onCmdGetValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETINTRANGE, &FXScrollbarLong::onCmdSetRange),
    fxMapRow(SEL_COMMAND, FXWindow::ID_GETINTRANGE, &FXScrollbarLong::onCmdGetRange),
};

// Window flags of the bar.
constexpr uint32_t kPressed = 0x2000;  // a drag is under way
constexpr uint32_t kChanged = 0x8000;  // the position moved during this press
// Shift, Control and Alt turn a thumb drag into a fine drag.
constexpr uint32_t kModifierBits = FX_STATE_SHIFT | FX_STATE_CONTROL | FX_STATE_ALT;
// While one of these is held, the wheel is ignored.
constexpr uint32_t kButtonBits = FX_STATE_LEFTBUTTON | FX_STATE_MIDDLEBUTTON | FX_STATE_RIGHTBUTTON;
// Smallest thumb in pixels; in a huge range the proportional size would shrink to 0.
constexpr int32_t kMinThumb = 8;
// Milliseconds between two steps of a wheel movement.
constexpr int32_t kWheelTick = 5;
// Event code of one full wheel notch; smaller codes count as parts of a notch.
constexpr int32_t kWheelNotch = 120;

// If the limits cross, low wins.
int64_t limit(int64_t value, int64_t low, int64_t high) { return std::max(low, std::min(value, high)); }

// a * b / c without overflow: positions reach 2^63 and troughs a few
// thousand pixels. Truncates toward zero; round adds c / 2 first.
int64_t muldiv(int64_t a, int64_t b, int64_t c, bool round = false) {
    __int128 product = static_cast<__int128>(a) * b;
    // Rounds to nearest for products that are not negative, as in onMotion().
    if (round) product += c / 2;
    return static_cast<int64_t>(product / c);
}

// Halvings round down, also for the negative sizes of a tiny bar.
int32_t half(int32_t value) { return value >= 0 ? value / 2 : -((1 - value) / 2); }

// FXPoint has 16-bit coordinates, hence the narrowing.
void triangle(FXDC& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
    const FXPoint points[3] = {{static_cast<int16_t>(x1), static_cast<int16_t>(y1)},
                               {static_cast<int16_t>(x2), static_cast<int16_t>(y2)},
                               {static_cast<int16_t>(x3), static_cast<int16_t>(y3)}};
    dc.fillPolygon(points, 3);
}

enum Direction { kLeft, kRight, kUp, kDown };

}  // namespace

FX_CLASS_RECORD(FXScrollbarLong, FXWindow, kScrollbarLongMap, std::size(kScrollbarLongMap))

FXScrollbarLong::FXScrollbarLong() { flags_ |= FLAG_SHOWN | FLAG_ENABLED; }

FXScrollbarLong::FXScrollbarLong(FXWindow* parent, FXObject* target, uint32_t selector, uint32_t options, int32_t x,
                                 int32_t y, int32_t w, int32_t h)
    : FXWindow(parent, options, x, y, w, h) {
    flags_ |= FLAG_SHOWN | FLAG_ENABLED;
    back_color_ = getApp()->getBaseColor();
    hilite_color_ = getApp()->getHiliteColor();
    shadow_color_ = getApp()->getShadowColor();
    border_color_ = getApp()->getBorderColor();
    target_ = target;
    message_ = selector;
}

// The application would otherwise call back into a destroyed bar.
FXScrollbarLong::~FXScrollbarLong() {
    removeTimer();
    removeChore();
}

// Overwrites timer_, so an earlier timer must have fired or been removed. timer_id_ lets
// onMouseWheel() recognise its own timer.
void FXScrollbarLong::startTimer(int32_t milliseconds, uint32_t id) {
    timer_ = getApp()->addTimeout(milliseconds, this, id);
    timer_id_ = id;
}

// Does nothing when no timer is pending, so callers need not ask first.
void FXScrollbarLong::removeTimer() {
    if (timer_ && getApp()) getApp()->removeTimeout(timer_);
    timer_ = nullptr;
    timer_id_ = 0;
}

void FXScrollbarLong::removeChore() {
    if (chore_ && getApp()) getApp()->removeChore(chore_);
    chore_ = nullptr;
}

void FXScrollbarLong::save(FXStream& store) const {
    FXWindow::save(store);
    // load() reads these fields back in the same order; a change here needs the same change there.
    store.save(hilite_color_).save(shadow_color_).save(border_color_);
    store.save(range_).save(page_).save(line_).save(pos_);
}

void FXScrollbarLong::load(FXStream& store) {
    FXWindow::load(store);
    store.load(hilite_color_).load(shadow_color_).load(border_color_);
    store.load(range_).load(page_).load(line_).load(pos_);
    // A stream is outside data: keep the fields within their rules.
    range_ = std::max<int64_t>(range_, 1);
    // The page is limited by the range corrected just before, and the position follows last
    // because its limit rests on the others.
    page_ = static_cast<int32_t>(limit(page_, 1, range_));
    line_ = std::max(line_, 1);
    pos_ = limit(pos_, 0, lastPosition());
}

int32_t FXScrollbarLong::getDefaultWidth() {
    int32_t t = kScrollbarSize;
    // The theme may replace the default thickness in t. Along its axis the bar asks for two square
    // arrow buttons and 8 pixels for the smallest thumb.
    if (FXTheme* theme = getApp()->getTheme()) theme->getScrollbarSize(t);
    return horizontal() ? 2 * t + 8 : t;
}

int32_t FXScrollbarLong::getDefaultHeight(int32_t) {
    int32_t t = kScrollbarSize;
    if (FXTheme* theme = getApp()->getTheme()) theme->getScrollbarSize(t);
    return horizontal() ? t : 2 * t + 8;
}

void FXScrollbarLong::layout() {
    // The thumb depends on the bar's length, so it is computed again for the new size.
    setPosition(pos_);
    flags_ &= ~FLAG_DIRTY;
}

void FXScrollbarLong::setRange(int64_t range) {
    // setPosition() divides by the range, so it is never below 1.
    range = std::max<int64_t>(range, 1);
    if (range == range_) return;
    range_ = range;
    // setPage() limits the page to the new range and goes on to setPosition(), which limits the
    // position and places the thumb. Without the -1 an unchanged page would return early and the
    // thumb would keep its old place.
    const int32_t page = page_;
    page_ = -1;  // applied again even when it stays
    setPage(page);
}

void FXScrollbarLong::setPage(int32_t page) {
    page = static_cast<int32_t>(limit(page, 1, range_));
    if (page == page_) return;
    page_ = page;
    setPosition(pos_);
}

void FXScrollbarLong::setLine(int32_t line) { line_ = std::max(line, 1); }

// Limits the position and derives the thumb, without telling the target; callers that need a
// message send it themselves. With buttons of 15 pixels, length 215, range 1000 and page 100, the
// trough is 185 and the thumb 18; position 450 puts it at 15 + 167 * 450 / 900 = 98.
void FXScrollbarLong::setPosition(int64_t position) {
    pos_ = limit(position, 0, lastPosition());
    const int32_t a = thickness();
    const int32_t trough = length() - 2 * a;
    // In 64 bits: a page of a few hundred times the trough can pass 2^31.
    int32_t size = static_cast<int32_t>(int64_t{page_} * trough / range_);
    if (size < kMinThumb) size = kMinThumb;
    int64_t start = a;
    // When the page covers the whole range the divisor would be 0; the thumb then stays at the
    // start of the trough.
    if (page_ < range_) start = a + muldiv(trough - size, pos_, range_ - page_);
    // moveThumb() needs the old thumbsize_ to repaint the old thumb, so the new size is stored
    // only afterwards.
    moveThumb(start, size);
    thumbsize_ = size;
}

void FXScrollbarLong::moveThumb(int64_t start, int32_t size) {
    if (start == thumbpos_ && size == thumbsize_) return;
    // Repaints one strip that covers both the old and the new thumb.
    const int64_t low = std::min(start, thumbpos_);
    const int64_t high = std::max(start + size, thumbpos_ + thumbsize_);
    thumbpos_ = start;
    // Limited to the bar, which also makes the 64-bit ends fit the 32-bit coordinates.
    const int32_t from = static_cast<int32_t>(limit(low, 0, length()));
    const int32_t to = static_cast<int32_t>(limit(high, 0, length()));
    if (horizontal())
        invalidate(from, 0, to - from, height_);
    else
        invalidate(0, from, width_, to - from);
}

void FXScrollbarLong::setScrollbarStyle(uint32_t style) {
    // Takes only the direction from style and keeps the other options.
    const uint32_t options = (style & HORIZONTAL) | (options_ & ~HORIZONTAL);
    if (options == options_) return;
    options_ = options;
    recalc();
    invalidateWhole();
}

void FXScrollbarLong::setHiliteColor(FXColor colour) {
    hilite_color_ = colour;
    invalidateWhole();
}

void FXScrollbarLong::setShadowColor(FXColor colour) {
    shadow_color_ = colour;
    invalidateWhole();
}

void FXScrollbarLong::setBorderColor(FXColor colour) {
    border_color_ = colour;
    invalidateWhole();
}

int32_t FXScrollbarLong::along(const FXEvent* event) const { return horizontal() ? event->win_x : event->win_y; }

// Moves the position for the user: returns 1 and sends SEL_CHANGED only if it really changed after
// limiting. kChanged then makes release() send the closing SEL_COMMAND.
long FXScrollbarLong::changeTo(int64_t position) {
    position = limit(position, 0, lastPosition());
    if (position == pos_) return 0;
    // Set before the message, so the target finds the new position in the bar.
    setPosition(position);
    forward(SEL_CHANGED, &pos_);
    flags_ |= kChanged;
    return 1;
}

// Hover ---------------------------------------------------------------

long FXScrollbarLong::onEnter(FXObject* sender, FXSelector selector, void* data) {
    FXWindow::onEnter(sender, selector, data);
    FXTheme* theme = getApp()->getTheme();
    // A repaint is needed only if the theme draws the bar differently under the pointer.
    if (isEnabled() && theme && theme->wantsHoverRepaint(nullptr)) invalidateWhole();
    return 1;
}

long FXScrollbarLong::onLeave(FXObject* sender, FXSelector selector, void* data) {
    FXWindow::onLeave(sender, selector, data);
    FXTheme* theme = getApp()->getTheme();
    if (isEnabled() && theme && theme->wantsHoverRepaint(nullptr)) invalidateWhole();
    return 1;
}

// Buttons -------------------------------------------------------------

long FXScrollbarLong::press(const FXEvent* event, uint32_t type, bool right) {
    if (!isEnabled()) return 0;
    grab();
    removeTimer();
    // A target that handles the press itself keeps the bar from acting on it.
    if (forward(type, const_cast<FXEvent*>(event))) return 1;
    // Off while the button is held; release() and onUngrabbed() turn it on again.
    flags_ &= ~FLAG_UPDATE;
    int64_t p = pos_;
    const int32_t a = thickness();
    const int32_t L = length();
    const int32_t c = along(event);
    pointer_last_ = c;
    // Stays 0 when the thumb is hit, as a drag needs no repeat timer.
    uint32_t id = 0;
    // The zones along the bar are arrow, trough, thumb, trough, arrow. With buttons of 15 and
    // length 215, the arrows take 0 to 14 and 200 to 214. The right button steps more finely: 1
    // instead of a line on the arrows, a line instead of a page in the trough.
    if (c < a) {
        mode_ = MODE_DEC_LINE;
        p -= right ? 1 : line_;
        id = right ? ID_AUTODEC_PIX : ID_AUTODEC_LINE;
    } else if (c >= L - a) {
        mode_ = MODE_INC_LINE;
        p += right ? 1 : line_;
        id = right ? ID_AUTOINC_PIX : ID_AUTOINC_LINE;
    } else if (thumbpos_ <= c && c < thumbpos_ + thumbsize_) {
        // The right button drags finely in either direction, the left one only with a modifier on
        // a vertical bar.
        mode_ = (right || (!horizontal() && (event->state & kModifierBits))) ? MODE_FINE_DRAG : MODE_DRAG;
        flags_ |= kPressed;
        // Where the thumb was gripped, so that it does not jump to the pointer. The wheel uses the
        // same field for its target position.
        dragpoint_ = c - thumbpos_;
    } else if (c >= thumbpos_ + thumbsize_) {
        mode_ = MODE_INC_PAGE;
        p += right ? line_ : page_;
        id = right ? ID_AUTOINC_LINE : ID_AUTOINC_PAGE;
    } else {
        mode_ = MODE_DEC_PAGE;
        p -= right ? line_ : page_;
        id = right ? ID_AUTODEC_LINE : ID_AUTODEC_PAGE;
    }
    // The first repeat waits for the scroll delay; repeat() then goes on at the scroll speed.
    if (id) startTimer(static_cast<int32_t>(getApp()->getScrollDelay()), id);
    if (!right && !horizontal() && (id == ID_AUTOINC_PAGE || id == ID_AUTODEC_PAGE) && !chore_)
        chore_ = getApp()->addChore(this, id);
    invalidateWhole();
    // The first step is made at once; changeTo() limits p, which may have passed either end.
    changeTo(p);
    return 1;
}

long FXScrollbarLong::onLeftButtonPress(FXObject*, FXSelector, void* data) {
    return press(static_cast<const FXEvent*>(data), SEL_LEFTBUTTONPRESS, false);
}

long FXScrollbarLong::onRightButtonPress(FXObject*, FXSelector, void* data) {
    return press(static_cast<const FXEvent*>(data), SEL_RIGHTBUTTONPRESS, true);
}

long FXScrollbarLong::onMiddleButtonPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!isEnabled()) return 0;
    grab();
    removeTimer();
    if (forward(SEL_MIDDLEBUTTONPRESS, data)) return 1;
    // Centres the thumb on the pointer wherever the bar is hit, and continues as a drag.
    mode_ = MODE_DRAG;
    flags_ &= ~FLAG_UPDATE;
    flags_ |= kPressed;
    dragpoint_ = thumbsize_ / 2;
    const int32_t a = thickness();
    const int32_t L = length();
    // Low wins when the limits cross: a bar too short for its thumb.
    pointer_last_ = along(event);
    const int64_t start = std::max<int64_t>(a, std::min<int64_t>(pointer_last_ - thumbsize_ / 2, L - a - thumbsize_));
    moveThumb(start, thumbsize_);
    // Pixels the thumb can move. With travel 167, last position 900 and the thumb 83 pixels into
    // the trough, the position is 900 * 83 / 167 = 447. A bar without travel gives 0, which also
    // avoids a zero divisor.
    const int32_t travel = L - 2 * a - thumbsize_;
    const int64_t p = travel < 1 ? 0 : muldiv(lastPosition(), thumbpos_ - a, travel);
    changeTo(p);
    return 1;
}

long FXScrollbarLong::onMotion(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    // Motion counts only after a press that began a drag.
    if (!isEnabled() || !(flags_ & kPressed)) return 0;
    // The change holds until the button is released, even if the modifier is let go earlier.
    if (event->state & kModifierBits) mode_ = MODE_FINE_DRAG;
    const int32_t a = thickness();
    const int32_t L = length();
    const int32_t c = along(event);
    // The toolkit's last point is that of the last motion, perhaps over
    // another window before the press: the bar keeps its own.
    const int32_t moved = c - pointer_last_;
    pointer_last_ = c;
    const int32_t travel = L - 2 * a - thumbsize_;
    int64_t p = pos_;
    if (mode_ == MODE_DRAG) {
        const int64_t start = std::max<int64_t>(a, std::min<int64_t>(c - dragpoint_, L - a - thumbsize_));
        moveThumb(start, thumbsize_);
        // Rounded to the nearest position: 84 pixels of 167 over 900 positions is 452.7 and
        // becomes 453.
        p = travel < 1 ? 0 : muldiv(lastPosition(), thumbpos_ - a, travel, true);
        p = limit(p, 0, lastPosition());
        // Several pixels can stand for one position. The thumb has moved by then, but the target
        // hears nothing.
        if (p == pos_) return 0;
        // setPosition() would compute the thumb again from the rounded position and could pull it
        // away from the pointer; release() does that at the end.
        pos_ = p;  // the thumb stays where the pointer put it
        forward(SEL_CHANGED, &pos_);
        flags_ |= kChanged;
        return 1;
    }
    if (mode_ == MODE_FINE_DRAG) {
        // One position per pixel, whatever the range, so single positions can be reached in a huge
        // range.
        p = pos_ + moved;
        return changeTo(p);
    }
    return 0;
}

long FXScrollbarLong::release(FXSelector selector, void* data, bool left) {
    if (!isEnabled()) return 0;
    // Kept because kChanged is cleared below but still decides about SEL_COMMAND.
    const uint32_t before = flags_;
    ungrab();
    mode_ = MODE_NONE;
    dragpoint_ = 0;
    flags_ &= ~(kPressed | kChanged);
    flags_ |= FLAG_UPDATE;
    setPosition(pos_);
    invalidateWhole();
    removeTimer();
    // The chore belongs to page stepping, which only a left press starts.
    if (left) removeChore();
    // The target gets the release first; SEL_COMMAND follows only if it did not handle that and
    // the position moved during the press.
    if (!forward(fxseltype(selector), data) && (before & kChanged)) forward(SEL_COMMAND, &pos_);
    return 1;
}

long FXScrollbarLong::onLeftButtonRelease(FXObject*, FXSelector selector, void* data) {
    return release(selector, data, true);
}
long FXScrollbarLong::onMiddleButtonRelease(FXObject*, FXSelector selector, void* data) {
    return release(selector, data, false);
}
long FXScrollbarLong::onRightButtonRelease(FXObject*, FXSelector selector, void* data) {
    return release(selector, data, false);
}

long FXScrollbarLong::onUngrabbed(FXObject* sender, FXSelector selector, void* data) {
    FXWindow::onForwardTrue(sender, selector, data);
    // Ends a press whose grab was lost: everything pending is dropped and no SEL_COMMAND is sent,
    // while the position reached so far stays.
    removeTimer();
    removeChore();
    dragpoint_ = 0;
    mode_ = MODE_NONE;
    flags_ &= ~(kPressed | kChanged);
    flags_ |= FLAG_UPDATE;
    invalidateWhole();
    return 1;
}

// Repeats -------------------------------------------------------------

long FXScrollbarLong::repeat(int64_t step, uint32_t id) {
    timer_ = nullptr;  // it has fired
    timer_id_ = 0;
    const int32_t speed = static_cast<int32_t>(getApp()->getScrollSpeed());
    int64_t p = pos_ + step;
    // The timer is started again only while the step stays short of the end. With last position
    // 900, a step of 100 from 850 would give 950, so p becomes 900 and the repeating stops.
    if (step > 0 ? p < lastPosition() : p > 0)
        startTimer(speed, id);
    else
        p = step > 0 ? lastPosition() : 0;
    if (timer_ && (id == ID_AUTOINC_PAGE || id == ID_AUTODEC_PAGE) && !chore_) chore_ = getApp()->addChore(this, id);
    return changeTo(p);
}

// Each handler passes its signed step and its own id, with which repeat() starts the same timer
// again.
long FXScrollbarLong::onIncLineTimer(FXObject*, FXSelector, void*) { return repeat(line_, ID_AUTOINC_LINE); }
long FXScrollbarLong::onDecLineTimer(FXObject*, FXSelector, void*) { return repeat(-int64_t{line_}, ID_AUTODEC_LINE); }
long FXScrollbarLong::onIncPageTimer(FXObject*, FXSelector, void*) { return repeat(page_, ID_AUTOINC_PAGE); }
long FXScrollbarLong::onDecPageTimer(FXObject*, FXSelector, void*) { return repeat(-int64_t{page_}, ID_AUTODEC_PAGE); }
long FXScrollbarLong::onIncPixelTimer(FXObject*, FXSelector, void*) { return repeat(1, ID_AUTOINC_PIX); }
long FXScrollbarLong::onDecPixelTimer(FXObject*, FXSelector, void*) { return repeat(-1, ID_AUTODEC_PIX); }

long FXScrollbarLong::onPageChore(FXObject*, FXSelector selector, void*) {
    chore_ = nullptr;  // it has run
    // While a repeat timer waits it does the stepping.
    if (timer_) return 1;
    const uint32_t id = fxselid(selector);
    // The mode must still fit, so a chore left over from another press does not step.
    if (id == ID_AUTOINC_PAGE && mode_ == MODE_INC_PAGE) return changeTo(pos_ + page_);
    if (id == ID_AUTODEC_PAGE && mode_ == MODE_DEC_PAGE) return changeTo(pos_ - page_);
    return 1;
}

// The wheel -----------------------------------------------------------

long FXScrollbarLong::onMouseWheel(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!isEnabled() || (event->state & kButtonBits)) return 0;
    // Asked before removeTimer(), which clears both fields.
    const bool wheeling = timer_ && timer_id_ == ID_TIMEWHEEL;
    removeTimer();
    // The amount per notch is 1 with Alt, a page with Control and otherwise the configured number
    // of lines, at most a page.
    int64_t amount = line_;
    if (!(event->state & FX_STATE_ALT)) {
        amount = page_;
        if (!(event->state & FX_STATE_CONTROL))
            amount = std::min<int64_t>(page_, int64_t{line_} * getApp()->getWheelLines());
    } else {
        amount = 1;
    }
    // The code is signed: a positive turn moves towards 0, a negative one towards the end.
    const int64_t turn = static_cast<int32_t>(event->code);
    // Notches add up: during a wheel movement the next one counts from the target still to be
    // reached. With 30 per notch, two quick notches from 100 lead to 160.
    int64_t target = wheeling ? dragpoint_ : pos_;
    // Multiplied before dividing, so half a notch of 60 still moves 15 of 30.
    target = limit(target - amount * turn / kWheelNotch, 0, lastPosition());
    dragpoint_ = target;
    if (target == pos_) {
        dragpoint_ = 0;
        return 1;
    }
    int64_t step = target - pos_;
    // A distance over 16 is split into sixteenths, which are at least 1; a shorter one is covered
    // in a single tick.
    if (std::llabs(step) > 16) step /= 16;
    wheel_step_ = static_cast<int32_t>(limit(step, INT32_MIN, INT32_MAX));
    startTimer(kWheelTick, ID_TIMEWHEEL);
    return 1;
}

long FXScrollbarLong::onWheelTimer(FXObject*, FXSelector, void*) {
    timer_ = nullptr;  // it has fired
    timer_id_ = 0;
    const int64_t next = pos_ + wheel_step_;
    // Short of the target another tick follows; otherwise the bar is set exactly on it and reports
    // SEL_COMMAND. From 0 to 100 the step is 6: 16 ticks reach 96, and the next would pass 100.
    if (wheel_step_ > 0 ? next < dragpoint_ : next > dragpoint_) {
        setPosition(next);
        forward(SEL_CHANGED, &pos_);
        startTimer(kWheelTick, ID_TIMEWHEEL);
    } else {
        setPosition(dragpoint_);
        dragpoint_ = 0;
        forward(SEL_COMMAND, &pos_);
    }
    return 1;
}

// Commands ------------------------------------------------------------

long FXScrollbarLong::onCmdSetValue(FXObject*, FXSelector selector, void* data) {
    // ID_SETVALUE carries the value itself, ID_SETINTVALUE points at it.
    if (fxselid(selector) == FXWindow::ID_SETVALUE)
        setPosition(static_cast<int64_t>(reinterpret_cast<intptr_t>(data)));
    else
        setPosition(*static_cast<const int64_t*>(data));
    return 1;
}

// data must point at 64 bits, as positions do not fit a plain int.
long FXScrollbarLong::onCmdGetValue(FXObject*, FXSelector, void* data) {
    *static_cast<int64_t*>(data) = pos_;
    return 1;
}

long FXScrollbarLong::onCmdSetRange(FXObject*, FXSelector, void* data) {
    // The pair holds the low and high end; the bar starts at 0, so only the second value is used.
    setRange(static_cast<const int64_t*>(data)[1]);
    return 1;
}

long FXScrollbarLong::onCmdGetRange(FXObject*, FXSelector, void* data) {
    auto* values = static_cast<int64_t*>(data);
    values[0] = 0;
    values[1] = range_;
    return 1;
}

// Drawing -------------------------------------------------------------

void FXScrollbarLong::drawFace(FXDC& dc, const FXRect& rect) {
    FXTheme* theme = getApp()->getTheme();
    // A theme that returns true has drawn the whole bar; otherwise the built-in look follows.
    if (theme && theme->drawScrollbar(dc, this, mode_, thumbsize_, static_cast<int32_t>(thumbpos_))) return;
    draw(dc, rect);
}

void FXScrollbarLong::draw(FXDC& dc, const FXRect&) {
    const bool across = horizontal();
    const int32_t a = thickness();
    const int32_t L = length();
    const int32_t thumb = static_cast<int32_t>(thumbpos_);
    // Fills a stretch along the bar over its full thickness, for either direction.
    auto fill = [&](int32_t start, int32_t size) {
        if (across)
            dc.fillRectangle(start, 0, size, a);
        else
            dc.fillRectangle(0, start, a, size);
    };
    dc.setFillStyle(FILL_OPAQUESTIPPLED);
    dc.setStipple(STIPPLE_GRAY);
    // A thumb as large as the trough is not drawn; the trough is then filled in one piece.
    if (thumbsize_ < L - 2 * a) {
        auto trough = [&](bool pressed) {
            dc.setForeground(pressed ? back_color_ : hilite_color_);
            dc.setBackground(pressed ? shadow_color_ : back_color_);
        };
        // The half being paged gets other colours. With the thumb at 98, 18 long, the halves are
        // 83 and 84 pixels, which with the thumb make up the trough of 185.
        trough(mode_ & MODE_DEC_PAGE);
        fill(a, thumb - a);
        trough(mode_ & MODE_INC_PAGE);
        fill(thumb + thumbsize_, L - a - thumb - thumbsize_);
        // Without this the thumb's faces and edges would come out stippled like the trough.
        dc.setFillStyle(FILL_SOLID);
        if (across)
            drawButton(dc, thumb, 0, thumbsize_, a, false);
        else
            drawButton(dc, 0, thumb, a, thumbsize_, false);
    } else {
        dc.setForeground(hilite_color_);
        dc.setBackground(back_color_);
        fill(a, L - 2 * a);
    }
    dc.setFillStyle(FILL_SOLID);
    const bool far_down = (mode_ & MODE_INC_LINE) != 0;
    const bool near_down = (mode_ & MODE_DEC_LINE) != 0;
    if (across) {
        drawButton(dc, L - a, 0, a, a, far_down);
        drawArrow(dc, L - a, 0, a, far_down, kRight);
        drawButton(dc, 0, 0, a, a, near_down);
        drawArrow(dc, 0, 0, a, near_down, kLeft);
    } else {
        drawButton(dc, 0, L - a, a, a, far_down);
        drawArrow(dc, 0, L - a, a, far_down, kDown);
        drawButton(dc, 0, 0, a, a, near_down);
        drawArrow(dc, 0, 0, a, near_down, kUp);
    }
}

void FXScrollbarLong::drawButton(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h, bool down) {
    dc.setForeground(back_color_);
    // Leaves two pixels on each side for the double edge drawn below.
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
        // Drawn last, so that the border colour takes the corners it shares with the lighter
        // edges.
        dc.setForeground(border_color_);
        dc.fillRectangle(x, y + h - 1, w, 1);
        dc.fillRectangle(x + w - 1, y, 1, h);
    } else {
        // When pressed, the dark edges move to the top and left, which makes the button look
        // sunken.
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

// A filled triangle of half-size (size - 7) / 2 in a square button,
// shifted a pixel right and down while the button is pressed.
void FXScrollbarLong::drawArrow(FXDC& dc, int32_t x, int32_t y, int32_t size, bool down, int direction) {
    const int32_t e = down ? 1 : 0;
    // Made odd so that the tip lies opposite the middle of the base. For size 15, s is 9 and g is
    // 4: a left arrow has its base from y 3 to 11 at x 9 and its tip at (5, 7).
    const int32_t s = (size - 7) | 1;
    const int32_t g = half(size - 7);
    dc.setForeground(border_color_);
    if (direction == kLeft || direction == kRight) {
        const int32_t x0 = x + e + half(size - g);
        const int32_t y0 = y + e + half(size - s);
        if (direction == kLeft)
            triangle(dc, x0 + g, y0, x0 + g, y0 + s - 1, x0, y0 + g);
        else
            triangle(dc, x0, y0, x0, y0 + s - 1, x0 + g, y0 + g);
    } else {
        const int32_t x0 = x + e + half(size - s);
        const int32_t y0 = y + e + half(size - g);
        if (direction == kUp)
            triangle(dc, x0 + g, y0 - 1, x0, y0 + g, x0 + s, y0 + g);
        else
            triangle(dc, x0 + 1, y0, x0 + s - 1, y0, x0 + g, y0 + g);
    }
}
