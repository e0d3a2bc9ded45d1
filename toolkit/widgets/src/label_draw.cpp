// Drawing the label: icon, text with its hot-key underline, background
// around them and the frame.
#include "toolkit/clip_region.h"
#include "toolkit/dc.h"
#include "toolkit/font.h"
#include "toolkit/icon.h"
#include "toolkit/image.h"
#include "toolkit/word_layout.h"
#include "widgets/label.h"

namespace {

constexpr char16_t kDots[] = u"...";
constexpr int32_t kDotsLength = 3;

// drawImageText also paints the background behind the characters, while drawText leaves the pixels
// between them. The count is tested first because a negative one would turn into a huge unsigned
// number.
void put_text(FXDC& dc, bool transparent, int32_t x, int32_t y, const char16_t* text, int32_t count) {
    if (count <= 0) return;
    if (transparent)
        dc.drawText(x, y, text, static_cast<uint32_t>(count));
    else
        dc.drawImageText(x, y, text, static_cast<uint32_t>(count));
}

}  // namespace

void FXLabel::draw(FXDC& dc, const FXRect& rect) {
    const bool windowless = (flags_ & FLAG_WINDOWLESS) != 0;
    // What is still to be filled with the back colour. Icon and text take their rectangles out, so
    // the fill at the end does not paint over them.
    FXClipRegion left(rect);
    dc.setForeground(text_color_);
    dc.setBackground(back_color_);
    if (icon_) {
        // A label with a window of its own blends its icon over its back colour.
        const uint32_t options = icon_->getOptions();
        icon_->setOptions(windowless ? options & ~IMAGE_OPAQUE : options | IMAGE_OPAQUE);
        if (isEnabled())
            dc.drawIcon(icon_, icon_rect_.x, icon_rect_.y);
        else
            dc.drawIconSunken(icon_, icon_rect_.x, icon_rect_.y);
        left -= FXClipRegion(icon_rect_);
    }
    if (!label_.isEmpty()) {
        dc.setBackground(back_color_);
        dc.setTextFont(font_);
        if (isEnabled()) {
            dc.setForeground(text_color_);
            drawLabel(dc, rect, windowless);
        } else {
            dc.setForeground(hilite_color_);
            drawLabel(dc, rect, windowless);
            dc.setForeground(shadow_color_);
            drawLabel(dc, rect, true);
        }
        left -= FXClipRegion(text_rect_);
    }
    // A windowless label skips the fill, so what lies behind it stays visible.
    if (!windowless) {
        dc.setForeground(back_color_);
        dc.setClipRegion(left);
        dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
        // The frame lies outside the icon and text and must not be cut by the region used for the
        // fill.
        dc.clearClipRectangle();
    }
    dc.setForeground(text_color_);
    drawFrame(dc, 0, 0, width_, height_);
}

// The text colour is whatever foreground the caller has set, which lets the same code serve
// several passes. Positions come from text_rect_.
void FXLabel::drawLabel(FXDC& dc, const FXRect& dirty, bool transparent) {
    if (!font_) return;
    const char16_t* text = label_.getBuffer();
    const int32_t ascent = font_->getFontAscent();
    const int32_t tx = text_rect_.x;
    const int32_t ty = text_rect_.y;
    if (!multiLine()) {
        const int32_t baseline = ty + ascent;
        put_text(dc, transparent, tx, baseline, text, visible_);
        if (state_ & LABEL_STATE_DOTS) {
            const int32_t dots = font_->getTextWidth(kDots, kDotsLength);
            // The dots end flush with the right edge of the text rectangle: with tx 10, a width of
            // 60 and dots of 9 they start at 61.
            put_text(dc, transparent, tx + text_rect_.w - dots, baseline, kDots, kDotsLength);
        }
        if (state_ & LABEL_STATE_UNDERLINE_ALL) {
            // Underlines the full width of the rectangle, dots included.
            dc.drawLine(tx, baseline + 1, tx + text_rect_.w, baseline + 1);
        } else if (hotoff_ >= 0 && hotoff_ < visible_) {
            // Measuring the text up to and including the key gives both ends. For "Save" with the
            // key at 1, tx 10 and widths 7 and 6, the line runs from 17 to 22. A key beyond the
            // visible characters gets no underline.
            const int32_t x1 = tx + font_->getTextWidth(text, hotoff_);
            const int32_t x2 = tx + font_->getTextWidth(text, hotoff_ + 1) - 1;
            dc.drawLine(x1, baseline + 1, x2, baseline + 1);
        }
        return;
    }
    FXWordLayout* words = getWordLayout();
    const int32_t line_height = font_->getFontHeight();
    int32_t top = ty;
    for (const FXLayoutLine& line : words->lines()) {
        // Lines are stacked downwards, so once one starts below the dirty area the rest can be
        // skipped.
        if (top >= dirty.y + dirty.h) break;
        const int32_t x = tx + line.x;
        const int32_t baseline = top + ascent;
        if (!transparent) {
            // The rest of the text rectangle on this line's rows.
            const FXColor foreground = dc.getForeground();
            // draw() takes the whole text rectangle out of its fill, so the strips beside a line
            // must be painted here. With a rectangle 100 wide and a line at 20 that is 50 wide,
            // these are the first 20 and the last 30 pixels.
            dc.setForeground(dc.getBackground());
            if (line.x > 0) dc.fillRectangle(tx, top, line.x, line_height);
            const int32_t end = line.x + line.width;
            if (end < text_rect_.w) dc.fillRectangle(tx + end, top, text_rect_.w - end, line_height);
            dc.setForeground(foreground);
        }
        // Trailing blanks are not drawn.
        int32_t last = line.end;
        while (last > line.start && text[last - 1] == u' ') --last;
        put_text(dc, transparent, x, baseline, text + line.start, last - line.start);
        if (state_ & LABEL_STATE_UNDERLINE_ALL) {
            dc.drawLine(x, baseline + 1, x + line.width, baseline + 1);
        } else if (hotoff_ >= line.start && hotoff_ < line.end) {
            // hotoff_ counts from the start of the label, so the line's start is subtracted: with
            // a line starting at 10 and the key at 12, two and then three characters are measured.
            const int32_t x1 = x + font_->getTextWidth(text + line.start, hotoff_ - line.start);
            const int32_t x2 = x + font_->getTextWidth(text + line.start, hotoff_ - line.start + 1) - 1;
            dc.drawLine(x1, baseline + 1, x2, baseline + 1);
        }
        top += line_height;
    }
}

// drawLabel() takes its position from text_rect_, so the rectangle itself is moved one pixel right
// and down for the light pass. It must be put back before the dark pass, which goes on top at the
// true position. Both passes are transparent, so the second does not wipe out the first.
void FXLabel::drawEmbossedLabel(FXDC& dc, const FXRect& dirty) {
    const FXRect at = text_rect_;
    text_rect_.x = static_cast<int16_t>(at.x + 1);
    text_rect_.y = static_cast<int16_t>(at.y + 1);
    dc.setForeground(hilite_color_);
    drawLabel(dc, dirty, true);
    text_rect_ = at;
    dc.setForeground(shadow_color_);
    drawLabel(dc, dirty, true);
}
