/*
 * Sizes and paints thin dividing lines, one class for each direction. The default size adds the
 * line's own thickness to padding and border in the direction across it, and nothing for its
 * length. Drawing fills the background unless the window is flagged windowless, draws the frame,
 * centres the line in the inner area and hands its two ends to draw_etch, which picks the colours
 * from the style bits in the options.
 */
#include "widgets/separator.h"

#include "toolkit/app.h"
#include "toolkit/dc.h"

FX_CLASS_RECORD(FXHorizontalSeparator, FXFrame, nullptr, 0)
FX_CLASS_RECORD(FXVerticalSeparator, FXFrame, nullptr, 0)

namespace {

// A groove or a ridge is two pixels thick, a line one.
int32_t thickness(uint32_t options) { return (options & (SEPARATOR_GROOVE | SEPARATOR_RIDGE)) ? 2 : 1; }

// The etched line from (x1, y1) to (x2, y2); `step` moves the second line
// of a groove or ridge one pixel across.
void draw_etch(FXDC& dc, uint32_t options, FXColor hilite, FXColor shadow, FXColor border, int32_t x1, int32_t y1,
               int32_t x2, int32_t y2, int32_t dx, int32_t dy) {
    // The styles are tried in this order, so with several bits set the first match wins; with none
    // set nothing is drawn, though thickness() still counts one pixel.
    if (options & SEPARATOR_GROOVE) {
        dc.setForeground(shadow);
        dc.drawLine(x1, y1, x2, y2);
        dc.setForeground(hilite);
        dc.drawLine(x1 + dx, y1 + dy, x2 + dx, y2 + dy);
    } else if (options & SEPARATOR_RIDGE) {
        dc.setForeground(hilite);
        dc.drawLine(x1, y1, x2, y2);
        dc.setForeground(shadow);
        dc.drawLine(x1 + dx, y1 + dy, x2 + dx, y2 + dy);
    } else if (options & SEPARATOR_LINE) {
        dc.setForeground(border);
        dc.drawLine(x1, y1, x2, y2);
    }
}

}  // namespace

FXHorizontalSeparator::FXHorizontalSeparator(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t w,
                                             int32_t h, int32_t padleft, int32_t padright, int32_t padtop,
                                             int32_t padbottom)
    : FXFrame(parent, options, x, y, w, h, padleft, padright, padtop, padbottom) {
    // draw_etch paints a plain line in border_color_, so that style takes the shadow colour here;
    // groove and ridge use the highlight and shadow colours instead.
    if (options & SEPARATOR_LINE) border_color_ = getApp()->getShadowColor();
}

int32_t FXHorizontalSeparator::getDefaultWidth() { return padleft_ + padright_ + 2 * border_; }

int32_t FXHorizontalSeparator::getDefaultHeight(int32_t) {
    return padtop_ + padbottom_ + 2 * border_ + thickness(options_);
}

void FXHorizontalSeparator::draw(FXDC& dc, const FXRect& rect) {
    if (!(flags_ & FLAG_WINDOWLESS)) {
        dc.setForeground(back_color_);
        dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
    }
    drawFrame(dc, 0, 0, width_, height_);
    const int32_t k = (options_ & (SEPARATOR_GROOVE | SEPARATOR_RIDGE)) ? 0 : 1;
    // k makes the subtracted thickness 2 for a groove or ridge and 1 for a line. With height 10
    // and no padding or border, a groove starts at (10 - 2) / 2 = 4 and fills rows 4 and 5; a line
    // gets (10 - 1) / 2 = 4.
    const int32_t y = padtop_ + border_ + (height_ - padtop_ - padbottom_ - 2 * border_ - 2 + k) / 2;
    // The end point is the inner width, not the inner right edge: without
    // left padding and border the line runs past the edge and is clipped.
    const int32_t x1 = padleft_ + border_;
    const int32_t x2 = width_ - padleft_ - padright_ - 2 * border_;
    draw_etch(dc, options_, hilite_color_, shadow_color_, border_color_, x1, y, x2, y, 0, 1);
}

FXVerticalSeparator::FXVerticalSeparator(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t w,
                                         int32_t h, int32_t padleft, int32_t padright, int32_t padtop,
                                         int32_t padbottom)
    : FXFrame(parent, options, x, y, w, h, padleft, padright, padtop, padbottom) {
    if (options & SEPARATOR_LINE) border_color_ = getApp()->getShadowColor();
}

int32_t FXVerticalSeparator::getDefaultWidth() { return padleft_ + padright_ + 2 * border_ + thickness(options_); }

int32_t FXVerticalSeparator::getDefaultHeight(int32_t) { return padtop_ + padbottom_ + 2 * border_; }

void FXVerticalSeparator::draw(FXDC& dc, const FXRect& rect) {
    if (!(flags_ & FLAG_WINDOWLESS)) {
        dc.setForeground(back_color_);
        dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
    }
    drawFrame(dc, 0, 0, width_, height_);
    const int32_t k = (options_ & (SEPARATOR_GROOVE | SEPARATOR_RIDGE)) ? 0 : 1;
    // The same centring across the width: with 7 pixels and no padding or border, a line falls on
    // column 3, a groove on 2 and 3.
    const int32_t x = padleft_ + border_ + (width_ - padleft_ - padright_ - 2 * border_ - 2 + k) / 2;
    const int32_t y1 = padtop_ + border_;
    const int32_t y2 = height_ - padtop_ - padbottom_ - 2 * border_;
    draw_etch(dc, options_, hilite_color_, shadow_color_, border_color_, x, y1, x, y2, 1, 0);
}
