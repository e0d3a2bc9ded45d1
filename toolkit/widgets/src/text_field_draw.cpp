// Drawing the text field: frame, background, text with its selection and
// password masks, and the I-beam caret, which blinks without repainting
// the field.
#include "toolkit/app.h"
#include "toolkit/dc_window.h"
#include "toolkit/font.h"
#include "toolkit/theme.h"
#include "widgets/text_field.h"

namespace {

// Source color for the XOR fill over a focused password selection. All ones flip every bit
// beneath, so a second fill would restore what the first one changed.
constexpr FXColor kTfInvert = 0xFFFFFFFF;

}  // namespace

void FXTextField::draw(FXDC& dc, const FXRect& rect) {
    bool framed = false;
    if (options_ & FRAME_SUNKEN) {
        if (FXTheme* theme = getApp()->getTheme())
            framed = theme->drawTextFieldFrame(dc, FXRect(0, 0, width_, height_), this);
    }
    // Reached when the frame is not sunken, when there is no theme, or when the theme declined to
    // draw.
    if (!framed) drawFrame(dc, 0, 0, width_, height_);
    const FXColor background = isEnabled() ? back_color_ : base_color_;
    dc.setForeground(background);
    dc.fillRectangle(border_, border_, width_ - 2 * border_, height_ - 2 * border_);
    // drawTextRange reads this back with getBackground(), to fill behind a focused password
    // selection and to restore the color after painting a selected run.
    dc.setBackground(background);
    FXRect interior(border_, border_, width_ - 2 * border_, height_ - 2 * border_);
    // Only the part of the interior inside the damaged rectangle is painted. Text moved by shift_
    // can be wider than the field and would otherwise run over the frame.
    dc.setClipRectangle(interior * rect);
    drawTextRange(dc, 0, text_.length());
    // The paint covered the caret: it stays what the flag says.
    if (flags_ & FLAG_CARET) drawCaretLines(dc);
    dc.clearClipRectangle();
}

// Uses the foreground the caller has set, so the same lines serve to paint the caret and to erase
// it. With x = 10 the stem is at 9 and the bars run from 7 to 11.
void FXTextField::drawCaretLines(FXDC& dc) {
    const int32_t x = getCoordOfPos(cursor_);
    const int32_t top = border_ + padtop_;
    const int32_t bottom = height_ - border_ - padbottom_ - 1;
    dc.drawLine(x - 1, top, x - 1, bottom);
    dc.drawLine(x - 3, top, x + 1, top);
    dc.drawLine(x - 3, bottom, x + 1, bottom);
}

void FXTextField::drawCursor(uint32_t state) {
    // FLAG_CARET records whether the caret is on screen, so asking for the state it already has
    // draws nothing.
    if (!created() || (flags_ & FLAG_CARET) == (state & FLAG_CARET)) return;
    FXDCWindow dc(this);
    dc.setClipRectangle(border_, border_, width_ - 2 * border_, height_ - 2 * border_);
    if (state & FLAG_CARET) {
        dc.setForeground(text_color_);
        drawCaretLines(dc);
        flags_ |= FLAG_CARET;
        return;
    }
    dc.setForeground(back_color_);
    dc.setBackground(back_color_);
    drawCaretLines(dc);
    // Erasing also wiped pixels of the neighboring characters, so one on each side is redrawn,
    // with its selection colors. Cursor 5 redraws characters 4 and 5; cursor 0 redraws only the
    // first.
    drawTextRange(dc, std::max(cursor_ - 1, 0), std::min(cursor_ + 1, text_.length()));
    flags_ &= ~FLAG_CARET;
}

// One run of characters at its place: plain text from the origin plus the
// width before it, masks one mask width apart.
void FXTextField::drawFragment(FXDC& dc, int32_t from, int32_t to, int32_t origin, int32_t top,
                               bool transparent) {
    // An empty or reversed range is normal here: drawTextRange passes one when the selection
    // begins before, or ends after, the range being drawn.
    if (to <= from) return;
    const int32_t baseline = top + font_->getFontAscent();
    if (password()) {
        const int32_t mask = font_->getTextWidth(&kPasswordMask, 1);
        // Masks are placed by character index, so a partial redraw lands on the earlier ones: with
        // masks 8 wide, character 3 is at origin + 24 whatever from is.
        for (int32_t i = from; i < to; ++i) {
            if (transparent)
                dc.drawText(origin + i * mask, baseline, &kPasswordMask, 1);
            else
                dc.drawImageText(origin + i * mask, baseline, &kPasswordMask, 1);
        }
        return;
    }
    const char16_t* chars = text_.getBuffer() + from;
    const int32_t x = origin + rangeWidth(0, from);
    if (transparent)
        dc.drawText(x, baseline, chars, static_cast<uint32_t>(to - from));
    else
        dc.drawImageText(x, baseline, chars, static_cast<uint32_t>(to - from));
}

void FXTextField::drawTextRange(FXDC& dc, int32_t from, int32_t to) {
    from = clampPosition(from, text_.length());
    to = clampPosition(to, text_.length());
    if (from >= to || !font_) return;
    dc.setTextFont(font_);
    dc.setForeground(text_color_);
    const FXColor background = dc.getBackground();
    const int32_t font_height = font_->getFontHeight();
    int32_t top;
    switch (options_ & (JUSTIFY_TOP | JUSTIFY_BOTTOM)) {
        case JUSTIFY_TOP: top = border_ + padtop_; break;
        case JUSTIFY_BOTTOM: top = height_ - font_height - padbottom_ - border_; break;
        // Centers the line in the padded area, also when both justify bits are set. Height 24,
        // border 2, paddings 2 and font height 12 give 4 + 4 / 2 = 6.
        default: top = padtop_ + border_ + (height_ - padbottom_ - padtop_ - 2 * border_ - font_height) / 2; break;
    }
    const int32_t origin = rightJustified() ? textRight() + shift_ - textWidth() : textLeft() + shift_;
    const bool transparent = (flags_ & FLAG_WINDOWLESS) != 0;
    const int32_t s1 = selectionStart();
    const int32_t s2 = selectionEnd();
    // Ranges exclude their end: with 2 to 5 selected, a redraw of 5 to 7 is all plain.
    if (!hasSelection() || s1 >= to || from >= s2) {
        drawFragment(dc, from, to, origin, top, transparent);
        return;
    }
    // Plain parts first, then the overlap: drawing 0 to 10 with 3 to 6 selected gives 0 to 3, 6 to
    // 10, and 3 to 6 in the box below.
    drawFragment(dc, from, s1, origin, top, transparent);
    drawFragment(dc, s2, to, origin, top, transparent);
    const int32_t a = std::max(from, s1);
    const int32_t b = std::min(to, s2);
    const int32_t box_x = getCoordOfPos(a);
    const int32_t box_w = getCoordOfPos(b) - box_x;
    const int32_t box_y = border_ + padtop_;
    const int32_t box_h = height_ - padtop_ - padbottom_ - 2 * border_;
    if (password() && hasFocus()) {
        // Inverse video over a freshly drawn run, so that drawing it again
        // (a caret blink beside it) never toggles the highlight.
        dc.setForeground(background);
        dc.fillRectangle(box_x, box_y, box_w, box_h);
        dc.setForeground(text_color_);
        drawFragment(dc, a, b, origin, top, transparent);
        dc.setFunction(BLT_SRC_XOR_DST);
        dc.setForeground(kTfInvert);
        dc.fillRectangle(box_x, box_y, box_w, box_h);
        // Without this reset, later drawing on the same dc would still be XORed.
        dc.setFunction(BLT_SRC);
    } else {
        const bool focused = hasFocus();
        // Only focused plain text gets the selection background. Unfocused selections and
        // unfocused passwords sit on base_color_.
        const FXColor box = focused && !password() ? selback_color_ : base_color_;
        dc.setForeground(box);
        dc.setBackground(box);
        dc.fillRectangle(box_x, box_y, box_w, box_h);
        dc.setForeground(password() ? text_color_ : focused ? seltext_color_ : selback_color_);
        drawFragment(dc, a, b, origin, top, transparent);
    }
    dc.setForeground(text_color_);
    dc.setBackground(background);
}
