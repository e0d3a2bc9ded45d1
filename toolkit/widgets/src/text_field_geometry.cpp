// The text field's sizes, the mapping between positions and x
// coordinates, the horizontal shift that keeps the cursor in view, and the
// auto-scroll of a drag past either end.
#include "toolkit/app.h"
#include "toolkit/font.h"
#include "widgets/label.h"
#include "widgets/text_field.h"

// Measures the field and keeps track of where its text sits inside it. The shared state is shift_,
// a pixel offset added to the justified edge: zero or negative while left-justified text is
// scrolled, zero or positive for right-justified text. getCoordOfPos and getPosAt both read it, so
// painting and pointer hits agree only while they use the same widths. layout, makePositionVisible
// and onAutoScroll change it and repaint the area.
int32_t FXTextField::getDefaultWidth() {
    const int32_t widest = font_ ? std::max(font_->getTextWidth(u"W", 1), font_->getTextWidth(u"M", 1)) : 0;
    return widest * columns_ + padleft_ + padright_ + 2 * border_;
}

int32_t FXTextField::getDefaultHeight(int32_t) {
    return (font_ ? font_->getFontHeight() : 0) + padtop_ + padbottom_ + 2 * border_;
}

// Expects offsets already inside the buffer, as only an empty or reversed range is caught here.
int32_t FXTextField::rangeWidth(int32_t from, int32_t to) const {
    if (to <= from || !font_) return 0;
    // Each character is drawn as the same mask, so the width is a plain multiple and the real text
    // is not measured.
    if (password()) return (to - from) * font_->getTextWidth(&kPasswordMask, 1);
    return font_->getTextWidth(text_.getBuffer() + from, to - from);
}

int32_t FXTextField::textWidth() const { return rangeWidth(0, text_.length()); }

int32_t FXTextField::getCoordOfPos(int32_t position) const {
    position = clampPosition(position, text_.length());
    // Measured back from the right edge, so the end of the text lies at textRight() + shift_
    // whatever its length.
    if (rightJustified()) return textRight() + shift_ - rangeWidth(position, text_.length());
    return textLeft() + shift_ + rangeWidth(0, position);
}

// The nearest character boundary: the walk starts at the justified end.
int32_t FXTextField::getPosAt(int32_t x) const {
    const int32_t length = text_.length();
    if (!font_) return 0;
    const char16_t* chars = text_.getBuffer();
    const int32_t mask = font_->getTextWidth(&kPasswordMask, 1);
    if (!rightJustified()) {
        const int32_t a = x - shift_ - textLeft();
        if (a < 0) return 0;
        // Adding half a mask rounds to the nearest boundary: with a mask of 8, a = 11 gives 15 / 8
        // = 1 and a = 12 gives 16 / 8 = 2. A mask of no width would divide by zero, hence the
        // test.
        if (password()) return mask > 0 ? std::min((a + mask / 2) / mask, length) : 0;
        int32_t sum = 0;
        for (int32_t i = 0; i < length; ++i) {
            const int32_t w = font_->getTextWidth(chars + i, 1);
            // The left half of a character belongs to the boundary before it: for a first
            // character 10 wide, a = 4 returns 0 and a = 5 goes on to the next.
            if (sum + w / 2 > a) return i;
            sum += w;
        }
        return length;
    }
    const int32_t a = x - (textRight() + shift_);
    if (a >= 1) return length;
    // Here a is zero or negative and the division truncates toward zero: with a mask of 8, a = -3
    // gives -7 / 8 = 0 and stays at the end, while a = -4 gives -1, one position back.
    if (password()) return mask > 0 ? std::max(length + (a - mask / 2) / mask, 0) : 0;
    int32_t sum = 0;
    for (int32_t n = length; n > 0; --n) {
        const int32_t w = font_->getTextWidth(chars + n - 1, 1);
        if (sum - w / 2 < a) return n;
        sum -= w;
    }
    return 0;
}

bool FXTextField::isPosVisible(int32_t position) const {
    // Tested first because getCoordOfPos clamps, and would report an out-of-range position as if
    // it were an end of the text.
    if (position < 0 || position > text_.length()) return false;
    const int32_t x = getCoordOfPos(position);
    return textLeft() <= x && x <= textRight();
}

// No empty room on the far side while text is hidden on the near one.
void FXTextField::layout() {
    // Returning here leaves FLAG_DIRTY set, so the layout still counts as due.
    if (!created()) return;
    const int32_t room = textRight() - textLeft();
    const int32_t tw = textWidth();
    if (room < 1 || room >= tw) {
        shift_ = 0;
    } else if (!rightJustified()) {
        if (shift_ > 0) shift_ = 0;
        // With room 100, text 150 and a shift of -70, only 80 pixels would be filled; the shift
        // becomes -50 and the text's end meets the right edge.
        if (tw + shift_ < room) shift_ = room - tw;
    } else {
        if (shift_ < 0) shift_ = 0;
        if (tw < room + shift_) shift_ = tw - room;
    }
    invalidateWhole();
    flags_ &= ~FLAG_DIRTY;
}

void FXTextField::makePositionVisible(int32_t position) {
    if (!created()) return;
    position = clampPosition(position, text_.length());
    const int32_t room = textRight() - textLeft();
    const int32_t old = shift_;
    if (!rightJustified()) {
        const int32_t c = rangeWidth(0, position);
        // Moves by the least amount that brings the position to the nearer edge. With room 100, c
        // = 130 and a shift of -10, the cursor would be at 120, so the shift becomes -30.
        if (c + shift_ < 0)
            shift_ = -c;
        else if (c + shift_ >= room)
            shift_ = room - c;
    } else {
        // The distance from the text's end, since right-justified text is anchored there; shift_ -
        // g is then the offset from the right edge.
        const int32_t g = rangeWidth(position, text_.length());
        if (shift_ - g > 0)
            shift_ = g;
        else if (shift_ - g < -room)
            shift_ = g - room;
    }
    if (shift_ != old) invalidate(border_, border_, width_ - 2 * border_, height_ - 2 * border_);
}

// The further past the edge the pointer is, the larger each step.
long FXTextField::onAutoScroll(FXObject*, FXSelector, void*) {
    scroll_timer_ = nullptr;  // the timer that fell due is spent
    if (!(flags_ & FLAG_PRESSED)) return 1;
    int32_t x = 0, y = 0;
    uint32_t buttons = 0;
    if (!getCursorPosition(x, y, buttons)) return 1;
    const int32_t left = textLeft();
    const int32_t right = textRight();
    const int32_t tw = textWidth();
    const int32_t room = right - left;
    const int32_t old = shift_;
    bool again = false;
    int32_t candidate = cursor_;
    if (!rightJustified()) {
        // The most negative shift allowed, at which the text's end touches the right edge.
        const int32_t d = room - tw;
        if (x < left && d < 0) {
            shift_ += left - x;
            again = shift_ < 0;
            if (!again) shift_ = 0;
            // Looked up after the shift has changed, so it is the character now at the edge that
            // the selection reaches.
            candidate = getPosAt(left);
        } else if (x > right && d < 0) {
            shift_ += right - x;
            again = shift_ > d;
            if (!again) shift_ = d;
            candidate = getPosAt(right);
        }
    } else {
        const int32_t c = tw - room;
        if (x < left && c > 0) {
            shift_ += left - x;
            again = shift_ < c;
            if (!again) shift_ = c;
            candidate = getPosAt(left);
        } else if (x > right && c > 0) {
            shift_ += right - x;
            again = shift_ > 0;
            if (!again) shift_ = 0;
            candidate = getPosAt(right);
        }
    }
    // Each timeout is armed singly, and only while hidden text remains on that side; reaching the
    // limit ends the scrolling.
    if (again)
        scroll_timer_ = getApp()->addTimeout(static_cast<int32_t>(getApp()->getScrollSpeed()), this, ID_AUTOSCROLL);
    if (candidate != cursor_) {
        setCursorPos(candidate);
        extendSelection(candidate);
    }
    // The text moved even when the cursor did not.
    if (shift_ != old) invalidate(border_, border_, width_ - 2 * border_, height_ - 2 * border_);
    return 1;
}
