// The slider's own drawing: slot or stippled bar, the head shapes and the
// tick marks; the theme may draw the whole slider instead.
#include <algorithm>
#include <cstdint>

#include "toolkit/app.h"
#include "toolkit/dc.h"
#include "toolkit/theme.h"
#include "widgets/slider.h"

namespace {

// The band the tick marks take beside the slot.
constexpr int32_t kTickBand = 4;
constexpr FXColor kTickColor = 0xFF000000;

}  // namespace

// Gives the theme the first chance: a true result from drawSlider means the whole slider is
// already painted, so nothing more is drawn. With no theme, or one that returns false, draw()
// paints it here.
void FXSlider::drawFace(FXDC& dc, const FXRect& rect) {
    FXTheme* theme = getApp()->getTheme();
    if (theme && theme->drawSlider(dc, rect, this)) return;
    draw(dc, rect);
}

// The rectangle to repaint is ignored: the frame and the whole inside are drawn each time, in
// widget coordinates. The two helpers therefore have to cover every pixel between the borders
// themselves.
void FXSlider::draw(FXDC& dc, const FXRect&) {
    drawFrame(dc, 0, 0, width_, height_);
    if (vertical())
        drawVertical(dc);
    else
        drawHorizontal(dc);
}

// Works inwards: strips for ticks are taken off first, then the background is filled round the
// slot, then come slot, head and ticks. The order matters because each later part paints over the
// earlier one.
void FXSlider::drawHorizontal(FXDC& dc) {
    const int32_t b = border_;
    const int32_t L = b + padleft_;
    int32_t T = b + padtop_;
    const int32_t w = width_ - 2 * b - padleft_ - padright_;
    int32_t h = height_ - 2 * b - padtop_ - padbottom_;
    const int32_t half = headsize_ / 2;
    // A top strip moves the area down and shrinks it, a bottom strip only shrinks it. With height_
    // 30, border 2 and paddings 2, T is 4 and h is 22; with both strips T becomes 8 and h 14.
    if (options_ & SLIDER_TICKS_TOP) {
        T += kTickBand;
        h -= kTickBand;
    }
    if (options_ & SLIDER_TICKS_BOTTOM) h -= kTickBand;
    dc.setForeground(back_color_);
    if (options_ & SLIDER_INSIDE_BAR) {
        dc.fillRectangle(b, b, width_ - 2 * b, padtop_);
        dc.fillRectangle(b, height_ - b - padbottom_, width_ - 2 * b, padbottom_);
        dc.fillRectangle(b, b + padtop_, padleft_, h);
        dc.fillRectangle(width_ - b - padright_, b + padtop_, padright_, h);
        // The sunken frame is two pixels thick on each side, hence the +2 and -4 of the fill and
        // of the head's place.
        drawDoubleSunkenRectangle(dc, L, T, w, h);
        dc.setStipple(STIPPLE_GRAY);
        dc.setForeground(slot_color_);
        dc.setBackground(base_color_);
        dc.setFillStyle(FILL_OPAQUESTIPPLED);
        dc.fillRectangle(L + 2, T + 2, w - 4, h - 4);
        // Solid filling must be back before the head is drawn, since drawSliderHead clears its box
        // with fillRectangle and would otherwise leave it stippled.
        dc.setFillStyle(FILL_SOLID);
        if (isEnabled()) drawSliderHead(dc, headpos_, T + 2, headsize_, h - 4);
        return;
    }
    // The slot is centred on the body of the head, not on its point, so an arrow head shifts it
    // away from the pointed side. With h 20, slotsize_ 5 and headsize_ 9, the offset from T is 7
    // for a plain head, 9 for an up arrow (4 + 11 / 2) and 5 for a down arrow.
    int32_t sy = T + (h - slotsize_) / 2;
    if (options_ & SLIDER_ARROW_UP)
        sy = T + half + (h - slotsize_ - half) / 2;
    else if (options_ & SLIDER_ARROW_DOWN)
        sy = T + (h - slotsize_ - half) / 2;
    // These two fills run from the border to the slot, so they also clear the padding and the tick
    // strips; the marks have to be drawn after them. The next two fill the padding at the slot's
    // ends.
    dc.fillRectangle(b, b, width_ - 2 * b, sy - b);
    dc.fillRectangle(b, sy + slotsize_, width_ - 2 * b, height_ - b - sy - slotsize_);
    dc.fillRectangle(b, b + padtop_, padleft_, h);
    dc.fillRectangle(width_ - b - padright_, b + padtop_, padright_, h);
    drawDoubleSunkenRectangle(dc, L, sy, w, slotsize_);
    dc.setForeground(slot_color_);
    dc.fillRectangle(L + 2, sy + 2, w - 4, slotsize_ - 4);
    // A disabled slider shows its slot without a head. The head spans T and h, which already leave
    // out the tick strips, so it does not touch the marks.
    if (isEnabled()) drawSliderHead(dc, headpos_, T, headsize_, h);
    if (options_ & SLIDER_TICKS_TOP) drawHorzTicks(dc, L, b + padtop_, w, h);
    if (options_ & SLIDER_TICKS_BOTTOM) drawHorzTicks(dc, L, height_ - b - padbottom_ - kTickBand, w, h);
}

// The horizontal layout turned on its side: tick strips come off the width, and the head moves
// along y by headpos_.
void FXSlider::drawVertical(FXDC& dc) {
    const int32_t b = border_;
    int32_t L = b + padleft_;
    const int32_t T = b + padtop_;
    int32_t w = width_ - 2 * b - padleft_ - padright_;
    const int32_t h = height_ - 2 * b - padtop_ - padbottom_;
    const int32_t half = headsize_ / 2;
    if (options_ & SLIDER_TICKS_LEFT) {
        L += kTickBand;
        w -= kTickBand;
    }
    if (options_ & SLIDER_TICKS_RIGHT) w -= kTickBand;
    dc.setForeground(back_color_);
    if (options_ & SLIDER_INSIDE_BAR) {
        dc.fillRectangle(b, b, width_ - 2 * b, padtop_);
        dc.fillRectangle(b, height_ - b - padbottom_, width_ - 2 * b, padbottom_);
        dc.fillRectangle(b, b + padtop_, padleft_, h);
        dc.fillRectangle(width_ - b - padright_, b + padtop_, padright_, h);
        drawDoubleSunkenRectangle(dc, L, T, w, h);
        dc.setStipple(STIPPLE_GRAY);
        dc.setForeground(slot_color_);
        dc.setBackground(base_color_);
        dc.setFillStyle(FILL_OPAQUESTIPPLED);
        dc.fillRectangle(L + 2, T + 2, w - 4, h - 4);
        // As in the horizontal bar, the stipple has to end before the head clears its own box.
        dc.setFillStyle(FILL_SOLID);
        if (isEnabled()) drawSliderHead(dc, L + 2, headpos_, w - 4, headsize_);
        return;
    }
    // The same centring as for the horizontal slot, across the width: a left arrow pushes the slot
    // to the right, a right arrow pushes it to the left.
    int32_t sx = L + (w - slotsize_) / 2;
    if (options_ & SLIDER_ARROW_LEFT)
        sx = L + half + (w - slotsize_ - half) / 2;
    else if (options_ & SLIDER_ARROW_RIGHT)
        sx = L + (w - slotsize_ - half) / 2;
    dc.fillRectangle(b, b, width_ - 2 * b, padtop_);
    dc.fillRectangle(b, height_ - b - padbottom_, width_ - 2 * b, padbottom_);
    // The side fills reach from the border up to the slot, so they take in the padding and the
    // tick strips as well.
    dc.fillRectangle(b, b + padtop_, sx - b, h);
    dc.fillRectangle(sx + slotsize_, b + padtop_, width_ - b - sx - slotsize_, h);
    drawDoubleSunkenRectangle(dc, sx, T, slotsize_, h);
    dc.setForeground(slot_color_);
    dc.fillRectangle(sx + 2, T + 2, slotsize_ - 4, h - 4);
    // The bands beside a vertical slot stay without marks.
    if (isEnabled()) drawSliderHead(dc, L, headpos_, w, headsize_);
}

// Draws one mark, a pixel wide, for each step from low_ up to high_. The last mark falls on high_
// only when the span is a multiple of the step: 0 to 10 by 3 marks 0, 3, 6 and 9. An empty range
// or a single value gets none.
void FXSlider::drawHorzTicks(FXDC& dc, int32_t, int32_t y, int32_t, int32_t) {
    if (low_ >= high_) return;
    dc.setForeground(kTickColor);
    // delta_ sets the spacing when it is not zero, otherwise increment_ does. The walk below runs
    // in 64 bits, so adding a step near INT32_MAX still passes high_ and ends the loop.
    const int64_t step = delta_ ? delta_ : increment_;
    if (step < 1) {
        // No finite walk: the two ends only.
        dc.fillRectangle(positionOf(low_), y, 1, kTickBand);
        dc.fillRectangle(positionOf(high_), y, 1, kTickBand);
        return;
    }
    // Widened before subtracting, because the full 32-bit range has a span of 4294967295.
    const int64_t span = int64_t{high_} - low_;
    // Both ends count, hence the + 1: 0 to 1000 by 1 gives 1001 marks. On a travel of 200 pixels
    // that exceeds 201, so one solid bar replaces the loop and bounds its cost.
    const int64_t marks = span / step + 1;
    const int32_t t = std::max(travel(), 0);
    if (marks > int64_t{t} + 1) {
        // More marks than pixels: they cover the whole travel.
        dc.fillRectangle(firstPosition(), y, t + 1, kTickBand);
        return;
    }
    for (int64_t v = low_; v <= high_; v += step) dc.fillRectangle(positionOf(v), y, 1, kTickBand);
}

// Clears the whole box first, which also wipes the slot beside an arrow's point, then outlines the
// shape. Arrow bits are tested before SLIDER_INSIDE_BAR, so an arrow wins when both are set.
void FXSlider::drawSliderHead(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    dc.setForeground(back_color_);
    dc.fillRectangle(x, y, w, h);
    const int32_t r = x + w - 1;
    const int32_t e = y + h - 1;
    if (!vertical()) {
        // Half the width is also the height of the point, which gives its edges a slope of one:
        // with w 9, m is 4 and both edges meet at x + 4.
        const int32_t m = w / 2;
        if (options_ & SLIDER_ARROW_UP) {
            dc.setForeground(hilite_color_);
            dc.drawLine(x, y + m, x + m, y);
            dc.drawLine(x, y + m, x, e);
            dc.setForeground(shadow_color_);
            dc.drawLine(r, y + m + 1, r - m, y + 1);
            dc.drawLine(r - 1, y + m + 1, r - 1, e - 1);
            dc.drawLine(x + 1, e - 1, r - 1, e - 1);
            // The outline comes last so that it owns the pixels it shares with the highlight, such
            // as the lower left corner.
            dc.setForeground(border_color_);
            dc.drawLine(r, y + m, r - m, y);
            dc.drawLine(r, y + m, r, e);
            dc.drawLine(x, e, r, e);
        } else if (options_ & SLIDER_ARROW_DOWN) {
            dc.setForeground(hilite_color_);
            dc.drawLine(x, y, r, y);
            dc.drawLine(x, y + 1, x, e - m);
            dc.drawLine(x, e - m, x + m, e);
            dc.setForeground(shadow_color_);
            dc.drawLine(r - 1, y + 1, r - 1, e - m - 1);
            dc.drawLine(r, e - m - 1, r - m, e - 1);
            dc.setForeground(border_color_);
            dc.drawLine(r, y, r, e - m);
            dc.drawLine(r, e - m, r - m, e);
        } else if (options_ & SLIDER_INSIDE_BAR) {
            drawDoubleRaisedRectangle(dc, x, y, w, h);
            // A shadow line beside a highlight line makes a groove across the middle: columns 3
            // and 4 of a head 9 wide.
            dc.setForeground(shadow_color_);
            dc.drawLine(x + m - 1, y + 1, x + m - 1, e - 1);
            dc.setForeground(hilite_color_);
            dc.drawLine(x + m, y + 1, x + m, e);
        } else {
            drawDoubleRaisedRectangle(dc, x, y, w, h);
        }
        return;
    }
    // For a vertical slider the point lies along x, so half the head's height sets its depth.
    const int32_t m = h / 2;
    if (options_ & SLIDER_ARROW_LEFT) {
        dc.setForeground(hilite_color_);
        dc.drawLine(x + m, y, r, y);
        dc.drawLine(x, y + m, x + m, y);
        dc.setForeground(shadow_color_);
        dc.drawLine(x + 1, e - m, x + m + 1, e);
        dc.drawLine(x + m, e - 1, r - 1, e - 1);
        dc.drawLine(r - 1, y + 1, r - 1, e - 1);
        dc.setForeground(border_color_);
        dc.drawLine(x, e - m, x + m, e);
        dc.drawLine(r, y, r, e);
        dc.drawLine(x + m, e, r, e);
    } else if (options_ & SLIDER_ARROW_RIGHT) {
        dc.setForeground(hilite_color_);
        dc.drawLine(x, y, r - m - 1, y);
        dc.drawLine(x, y + 1, x, e);
        dc.drawLine(r - m, y, r, y + m);
        dc.setForeground(shadow_color_);
        dc.drawLine(r - m - 1, e, r - 1, e - m);
        dc.drawLine(x + 1, e - 1, r - m - 1, e - 1);
        dc.setForeground(border_color_);
        dc.drawLine(r - m, e, r, e - m);
        dc.drawLine(x, e, r - m - 1, e);
    } else if (options_ & SLIDER_INSIDE_BAR) {
        drawDoubleRaisedRectangle(dc, x, y, w, h);
        dc.setForeground(shadow_color_);
        dc.drawLine(x + 1, y + m - 1, r - 1, y + m - 1);
        dc.setForeground(hilite_color_);
        dc.drawLine(x + 1, y + m, r - 1, y + m);
    } else {
        drawDoubleRaisedRectangle(dc, x, y, w, h);
    }
}
