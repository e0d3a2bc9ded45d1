/*
 * Draws a body between two values, range_begin_ and range_end_, on a track scaled from 0 to
 * total_, and lets the mouse move the body or its grips. The setters keep the span within its
 * limits and call recalc; layout then turns the values into pixels, which draw and hitTest share.
 * Hovering picks the region that a press may drag, the press stores an offset, and dragTo turns
 * each mouse position back into a value. The target hears of a motion only when a value has
 * changed.
 */
#include "views/follow_box.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "toolkit/app.h"
#include "toolkit/builtin_pictures.h"
#include "toolkit/cursor.h"
#include "toolkit/dc.h"
#include "toolkit/event.h"
#include "toolkit/message_types.h"
#include "toolkit/png_cursor.h"

namespace {

const FXMapEntry kFollowBoxMap[] = {
    fxMapRow(SEL_MOTION, 0, &FXQFollowBox::onMotion),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &FXQFollowBox::onLeftBtnPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &FXQFollowBox::onLeftBtnRelease),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETINTVALUE, &FXQFollowBox::onCmdSetIntValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_GETINTVALUE, &FXQFollowBox::onCmdGetIntValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETINTRANGE, &FXQFollowBox::onCmdSetIntRange),
    fxMapRow(SEL_COMMAND, FXWindow::ID_GETINTRANGE, &FXQFollowBox::onCmdGetIntRange),
};

constexpr int32_t kFollowGripWidth = 6;
constexpr int32_t kFollowHeight = 40;
constexpr uint32_t kFollowStipple = 8;  // the 50 % checkerboard
constexpr int32_t kFollowCursorHot = 10;
// The application's default cursors the box shows.
constexpr int32_t kFollowArrow = 0;
constexpr int32_t kFollowSplit = 3;
constexpr int32_t kFollowClosedHand = 7;

// a - b, or 0 where b is larger: value arithmetic never wraps.
uint32_t follow_less(uint32_t a, uint32_t b) { return a > b ? a - b : 0; }

// Stops at the largest value instead of wrapping: 4294967290 + 10 gives 4294967295.
uint32_t follow_plus(uint32_t a, uint32_t b) {
    const uint64_t sum = uint64_t{a} + b;
    return sum > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(sum);
}

// The pixel offset of a value on a track of `length` pixels.
int32_t follow_pixels(int32_t length, uint32_t value, uint32_t total) {
    // The product is formed in 64 bits. With length 200, value 50 and total 400 the offset is 25.
    // A negative length counts as 0, but total must not be 0; updatePositions returns early in
    // that case.
    return static_cast<int32_t>(int64_t{std::max(length, 0)} * value / total);
}

}  // namespace

FX_CLASS_RECORD(FXQFollowBox, FXFrame, kFollowBoxMap, std::size(kFollowBoxMap))

FXQFollowBox::FXQFollowBox() {
    flags_ |= FLAG_SHOWN | FLAG_ENABLED;
}

FXQFollowBox::FXQFollowBox(FXWindow* parent, FXObject* target, uint32_t selector, uint32_t options, int32_t x,
                           int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright, int32_t padtop,
                           int32_t padbottom)
    : FXFrame(parent, options, x, y, w, h, padleft, padright, padtop, padbottom) {
    flags_ |= FLAG_SHOWN | FLAG_ENABLED;
    target_ = target;
    message_ = selector;
    initFields();
}

void FXQFollowBox::initFields() {
    // A width of 0 stands for a missing grip throughout the geometry, the drawing and the hit
    // test, so these two fields must be set before the first layout.
    left_grip_width_ = (options_ & FOLLOWBOX_LEFT_GRIP) ? kFollowGripWidth : 0;
    right_grip_width_ = (options_ & FOLLOWBOX_RIGHT_GRIP) ? kFollowGripWidth : 0;
    FXApp* app = getApp();
    track_color_ = app->getBackColor();
    face_color_ = app->getBaseColor();
    const FXBuiltinPicture* picture = fxbuiltinpicture("cursor_open_hand.png");
    // Without the picture, a cursor object is still made, from null data and size 0.
    drag_cursor_picture_ = new FXPNGCursor(app, picture ? picture->data : nullptr, picture ? picture->size : 0,
                                           CURSOR_MOVE, kFollowCursorHot, kFollowCursorHot);
}

FXQFollowBox::~FXQFollowBox() {
    // The window must not point at the cursor once it is gone.
    if (default_cursor_ == drag_cursor_picture_) default_cursor_ = getApp()->getDefaultCursor(kFollowArrow);
    if (drag_cursor_ == drag_cursor_picture_) drag_cursor_ = getApp()->getDefaultCursor(kFollowArrow);
    delete drag_cursor_picture_;
}

void FXQFollowBox::create() {
    FXFrame::create();
    if (drag_cursor_picture_) drag_cursor_picture_->create();
}

void FXQFollowBox::destroy() {
    if (drag_cursor_picture_) drag_cursor_picture_->destroy();
    FXFrame::destroy();
}

FXCursor* FXQFollowBox::getOpenHandCursor() const { return drag_cursor_picture_; }

int32_t FXQFollowBox::getDefaultHeight(int32_t) { return kFollowHeight; }

bool FXQFollowBox::setBegin(uint32_t value) {
    // The end stays fixed while the begin gives way. With end 100 and limits 10 and 50, a value of
    // 95 becomes 90 and a value of 20 becomes 50. This first test also brings the value to the end
    // or below it, so the unsigned subtraction in the next line cannot wrap.
    if (value > range_end_ || range_end_ - value < min_span_) value = follow_less(range_end_, min_span_);
    if (range_end_ - value > max_span_) value = range_end_ - max_span_;
    // An unchanged value causes no recalc, and the false result tells dragTo there is nothing to
    // report.
    if (value == range_begin_) return false;
    range_begin_ = value;
    recalc();
    return true;
}

bool FXQFollowBox::setEnd(uint32_t value) {
    value = std::min(value, total_);
    // Mirrors setBegin with the begin fixed. With begin 20 and limits 10 and 50, 25 becomes 30 and
    // 90 becomes 70.
    if (value < range_begin_ || value - range_begin_ < min_span_) value = follow_plus(range_begin_, min_span_);
    if (value - range_begin_ > max_span_) value = follow_plus(range_begin_, max_span_);
    if (value == range_end_) return false;
    range_end_ = value;
    recalc();
    return true;
}

// dragTo passes the room between the new begin and the total, and ignores the result.
long FXQFollowBox::spanOverflow(uint32_t) { return 0; }

// A false result makes the release handler return before it ungrabs the mouse, so the drag goes
// on.
bool FXQFollowBox::canEndDrag() { return true; }

// Pixels the body has even when its span is 0. layout takes them off the track length and
// updatePositions adds them to the right edge, so the two must use the same number.
int32_t FXQFollowBox::getMinBodyWidth() { return 10; }

void FXQFollowBox::setValue(uint32_t value) {
    const uint32_t bits = options_ & FOLLOWBOX_MASK;
    // The single value means the begin for a box with a left grip or a movable body, and the end
    // for one with a right grip alone. A right grip combined with either of the others makes the
    // call do nothing.
    if ((bits & (FOLLOWBOX_LEFT_GRIP | FOLLOWBOX_MOVABLE)) && !(bits & FOLLOWBOX_RIGHT_GRIP)) {
        const uint32_t span = range_end_ - range_begin_;
        setBegin(value);
        // The span was taken before the begin moved, so the end follows at the same distance.
        if (bits & FOLLOWBOX_MOVABLE) setEnd(follow_plus(range_begin_, span));
    } else if (bits == FOLLOWBOX_RIGHT_GRIP) {
        setEnd(value);
    }
}

uint32_t FXQFollowBox::getValue() const {
    // Unlike setValue, this also answers for a box with both grips, with the begin.
    return (options_ & (FOLLOWBOX_LEFT_GRIP | FOLLOWBOX_MOVABLE)) ? range_begin_ : range_end_;
}

void FXQFollowBox::setSpanLimits(uint32_t least, uint32_t greatest) {
    if (least == min_span_ && greatest == max_span_) return;
    if (greatest < least) return;  // no length could satisfy both
    min_span_ = least;
    max_span_ = greatest;
    if (total_ < greatest - least) total_ = greatest - least;
    // Running both setters on the present values fits them to the new limits. The begin gives way
    // first and the end makes up the rest: 10 to 20 with a least span of 30 becomes 0, then 30, if
    // the total allows it.
    setBegin(range_begin_);
    setEnd(range_end_);
}

void FXQFollowBox::setTotal(uint32_t total) {
    total_ = total;
    recalc();
}

void FXQFollowBox::setTrackColor(FXColor colour) {
    if (colour == track_color_) return;
    track_color_ = colour;
    invalidateWhole();  // queue an expose; updateWhole only flushes pending ones
}

void FXQFollowBox::setFaceColor(FXColor colour) {
    if (colour == face_color_) return;
    face_color_ = colour;
    invalidateWhole();  // queue an expose; updateWhole only flushes pending ones
}

void FXQFollowBox::layout() {
    FXFrame::layout();
    track_start_ = border_ + left_end_width_ + left_grip_width_;
    // The pixels over which the values spread. For width 300, border 2, no ends and two grips of
    // 6, track_start_ is 8 and the length is 300 - 4 - 10 - 12 = 274. A narrow window can make it
    // negative.
    track_length_ = width_ - 2 * border_ - left_end_width_ - right_end_width_ - getMinBodyWidth() - left_grip_width_ -
                    right_grip_width_;
    updatePositions();
    flags_ &= ~FLAG_DIRTY;
}

void FXQFollowBox::updatePositions() {
    // Without a scale the old positions stay, and the division in follow_pixels is avoided.
    if (total_ == 0) return;
    const int32_t old_x = span_x_;
    const int32_t old_right = span_x_ + span_width_;
    span_x_ = track_start_ + follow_pixels(track_length_, range_begin_, total_);
    // With start 8, length 274 and total 100, the range 25 to 75 puts the left edge at 8 + 68 = 76
    // and the right one at 8 + 10 + 205 = 223, so the body is 147 wide.
    const int32_t right = track_start_ + getMinBodyWidth() + follow_pixels(track_length_, range_end_, total_);
    span_width_ = right - span_x_;
    const int32_t rows = height_ - border_;
    if (span_x_ != old_x) {
        // Repaints the strip between the old and new left edge together with the grip that lies
        // before it.
        update(std::min(old_x, span_x_) - left_grip_width_, border_, std::abs(old_x - span_x_) + left_grip_width_ + 1,
               rows);
        update(span_x_, border_, span_width_, rows);
    }
    if (right != old_right) {
        update(std::min(old_right, right) - right_grip_width_, border_,
               std::abs(old_right - right) + 2 * right_grip_width_ + 1, rows);
    }
}

void FXQFollowBox::drawPiece(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    // Ends and grips of width 0 arrive here too and draw nothing.
    if (w <= 0 || h <= 0) return;
    dc.setForeground(face_color_);
    dc.fillRectangle(x + 1, y + 1, w - 2, h - 2);
    dc.setForeground(hilite_color_);
    dc.fillRectangle(x, y, w, 1);
    dc.fillRectangle(x, y, 1, h);
    dc.setForeground(shadow_color_);
    // Light top and left edges against dark bottom and right ones make the piece look raised. The
    // dark lines come last and take the shared corners.
    dc.fillRectangle(x, y + h - 1, w, 1);
    dc.fillRectangle(x + w - 1, y, 1, h);
}

void FXQFollowBox::drawBody(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) { drawPiece(dc, x, y, w, h); }

void FXQFollowBox::drawLeftEnd(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) { drawPiece(dc, x, y, w, h); }

void FXQFollowBox::drawRightEnd(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    drawPiece(dc, x, y, w, h);
}

void FXQFollowBox::drawGrip(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    drawPiece(dc, x, y, w, h);
    const int32_t middle = x + w / 2;
    const int32_t rows = h - 4 - (y + 3) + 1;
    if (rows <= 0) return;
    dc.setForeground(shadow_color_);
    // A dark line beside a light one forms a groove; in a grip 6 wide they fall on x + 2 and x +
    // 3.
    dc.fillRectangle(middle - 1, y + 3, 1, rows);
    dc.setForeground(hilite_color_);
    dc.fillRectangle(middle, y + 3, 1, rows);
}

void FXQFollowBox::drawTrack(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (w <= 0 || h <= 0) return;
    // The pattern is anchored at track_start_, not at x, so it does not shift as the stretches
    // beside the body grow and shrink.
    dc.setStipple(kFollowStipple, track_start_, y);
    dc.setForeground(track_color_);
    dc.setBackground(shadow_color_);
    dc.setFillStyle(FILL_OPAQUESTIPPLED);
    dc.fillRectangle(x, y, w, h);
    // drawPiece sets no fill style of its own and relies on a solid one.
    dc.setFillStyle(FILL_SOLID);
}

void FXQFollowBox::draw(FXDC& dc, const FXRect&) {
    const int32_t b = border_;
    const int32_t h = height_ - 2 * b;
    drawFrame(dc, 0, 0, width_, height_);
    drawLeftEnd(dc, b, b, left_end_width_, h);
    // The stretch starts one grip width before track_start_ and so stops where the grip begins.
    // With start 8, a grip of 6 and span_x_ 76 it covers 2 to 69, and the grip 70 to 75.
    if (range_begin_ != 0) drawTrack(dc, track_start_ - left_grip_width_, b, span_x_ - track_start_, h);
    if (left_grip_width_ != 0) drawGrip(dc, span_x_ - left_grip_width_, b, left_grip_width_, h);
    drawBody(dc, span_x_, b, span_width_, h);
    int32_t x = span_x_ + span_width_;
    if (right_grip_width_ != 0) {
        drawGrip(dc, x, b, right_grip_width_, h);
        x += right_grip_width_;
    }
    if (range_end_ != total_) drawTrack(dc, x, b, width_ - b - right_end_width_ - x, h);
    drawRightEnd(dc, width_ - b - right_end_width_, b, right_end_width_, h);
}

int32_t FXQFollowBox::hitTest(int32_t x, int32_t y) {
    const int32_t b = border_;
    if (x <= b || x > width_ - b || y <= b || y > height_ - b) return kNothing;
    // The grips and the body are compared where they are drawn, in window
    // coordinates; the ends from the inner edge.
    if (x - b <= left_end_width_) return kLeftEnd;
    if (x - b >= width_ - 2 * b - right_end_width_) return kRightEnd;
    // The ranges are half open, so no pixel belongs to two regions. With a body from 76, 147 wide,
    // and grips of 6, the left grip takes 70 to 75, the body 76 to 222 and the right grip 223 to
    // 228.
    if (span_x_ - left_grip_width_ <= x && x < span_x_) return kLeftGrip;
    const int32_t right = span_x_ + span_width_;
    if (right <= x && x < right + right_grip_width_) return kRightGrip;
    if (span_x_ <= x && x < right) return kBody;
    return kNothing;
}

// Runs on motion without a drag and once more after a release. It leaves the region in drag_mode_,
// which the next press uses without a hit test of its own.
void FXQFollowBox::hover(const FXEvent* event) {
    drag_mode_ = kNothing;
    FXApp* app = getApp();
    const int32_t region = hitTest(event->win_x, event->win_y);
    if ((region == kLeftGrip && (options_ & FOLLOWBOX_LEFT_GRIP)) ||
        (region == kRightGrip && (options_ & FOLLOWBOX_RIGHT_GRIP))) {
        setDefaultCursor(app->getDefaultCursor(kFollowSplit));
        setDragCursor(app->getDefaultCursor(kFollowSplit));
        drag_mode_ = region;
    } else if (region == kBody && (options_ & FOLLOWBOX_MOVABLE)) {
        setDefaultCursor(drag_cursor_picture_);
        setDragCursor(app->getDefaultCursor(kFollowClosedHand));
        drag_mode_ = kBody;
    } else if (region != kLeftGrip && region != kRightGrip && region != kBody) {
        setDefaultCursor(app->getDefaultCursor(kFollowArrow));
        setDragCursor(app->getDefaultCursor(kFollowArrow));
    }
    flags_ &= ~FLAG_UPDATE;
}

bool FXQFollowBox::dragTo(int32_t x) {
    if (!canDrag()) return false;
    const int64_t along = x < drag_offset_ ? 0 : int64_t{x} - drag_offset_;
    // The reverse of follow_pixels: 137 pixels along a track of 274 with total 100 give 50.
    // canDrag comes first because track_length_ is the divisor.
    const uint64_t scaled = static_cast<uint64_t>(along) * total_ / static_cast<uint64_t>(track_length_);
    uint32_t value = scaled > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(scaled);
    bool changed = false;
    if (drag_mode_ == kRightGrip) {
        value = std::min(value, total_);
        if (value != range_end_) changed = setEnd(value);
    } else if (drag_mode_ == kLeftGrip) {
        // The left grip stops at the least span before the end and cannot push the end along.
        value = std::min(value, follow_less(range_end_, min_span_));
        if (uint64_t{range_end_ - range_begin_} + value > total_) spanOverflow(follow_less(total_, value));
        if (value != range_begin_) {
            const uint32_t end = range_end_;
            changed = setBegin(value);
            if (changed) setEnd(end);
        }
    } else if (drag_mode_ == kBody) {
        const uint32_t span = range_end_ - range_begin_;
        // The whole body stops at the total: with total 100 and span 30, a value of 85 becomes 70.
        // Both fields are then set directly, since setBegin would clamp the new begin against the
        // old end and change the span.
        if (uint64_t{value} + span > total_) value = follow_less(total_, span);
        if (value != range_begin_) {
            range_begin_ = value;
            range_end_ = follow_plus(value, span);
            recalc();
            changed = true;
        }
    }
    return changed;
}

long FXQFollowBox::onMotion(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!event) return 0;
    // Until a press has started a drag, motion only updates the cursor and the region under it.
    if (!(flags_ & kDragging)) {
        hover(event);
        return 0;
    }
    if (!dragTo(event->win_x)) return 0;
    flags_ |= kChanged;
    if (target_) target_->dispatchMessage(this, fxsel(SEL_CHANGED, message_), nullptr);
    return 1;
}

long FXQFollowBox::onLeftBtnPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!isEnabled()) return 0;
    flags_ &= ~FLAG_TIP;
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    // The target sees the press first; a nonzero answer consumes it and no drag starts.
    if (target_ && target_->dispatchMessage(this, fxsel(SEL_LEFTBUTTONPRESS, message_), data)) return 1;
    // Relies on the order of the region constants: the three that can be dragged must not lie
    // above kBody.
    if (!event || drag_mode_ > kBody) return 0;
    // A track without length or a scale of nothing cannot be dragged along.
    if (!canDrag()) return 0;
    // Keeps the body from jumping to the mouse. A press at 100 with track start 8 and span_x_ 76
    // gives 32; moving to 110 then yields 78, the old 68 plus the 10 pixels moved.
    drag_offset_ = event->win_x + track_start_ - span_x_;
    if (drag_mode_ == kRightGrip) drag_offset_ -= span_width_;
    grab();
    flags_ &= ~FLAG_UPDATE;
    flags_ |= kDragging;
    return 0;
}

long FXQFollowBox::onLeftBtnRelease(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!isEnabled() || !canEndDrag()) return 0;
    ungrab();
    if (target_ && target_->dispatchMessage(this, fxsel(SEL_LEFTBUTTONRELEASE, message_), data)) return 1;
    flags_ &= ~(kDragging | kChanged);
    drag_mode_ = kNothing;
    // The mouse may have ended over another region, so cursor and drag_mode_ are worked out
    // afresh.
    if (event) hover(event);
    return 0;
}

long FXQFollowBox::onCmdSetIntValue(FXObject*, FXSelector, void* data) {
    // The message carries an int32_t; values above its range travel as negative numbers and the
    // cast restores them. Null changes nothing but still counts as handled.
    if (data) setValue(static_cast<uint32_t>(*static_cast<const int32_t*>(data)));
    return 1;
}

long FXQFollowBox::onCmdGetIntValue(FXObject*, FXSelector, void* data) {
    if (data) *static_cast<int32_t*>(data) = static_cast<int32_t>(getValue());
    return 1;
}

long FXQFollowBox::onCmdSetIntRange(FXObject*, FXSelector, void* data) {
    if (!data) return 1;
    const auto* limits = static_cast<const int32_t*>(data);
    // The range in this message is the least and greatest span, in that order, and not the begin
    // and end.
    setSpanLimits(static_cast<uint32_t>(limits[0]), static_cast<uint32_t>(limits[1]));
    return 1;
}

long FXQFollowBox::onCmdGetIntRange(FXObject*, FXSelector, void* data) {
    if (!data) return 1;
    auto* limits = static_cast<int32_t*>(data);
    limits[0] = static_cast<int32_t>(min_span_);
    limits[1] = static_cast<int32_t>(max_span_);
    return 1;
}
