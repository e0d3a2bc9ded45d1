// Drawing the text view, line by line: straight onto the window, or while
// it has the focus composed in a one-line image first; and hit testing.
#include <algorithm>

#include "appframe/text_view.h"
#include "text_view_parts.h"
#include "toolkit/app.h"
#include "toolkit/dc_window.h"
#include "toolkit/image.h"

// Paints the wrapped lines and finds what lies under a point, both from the lines_ and segments_
// that the layout code fills. draw() wraps first if a wrap is due, then hands the lines that meet
// the damaged rectangle to drawLine(), which splits segments into parts of one style. A line is
// drawn either directly, with backgrounds and gaps filled as it goes, or as bare text over a
// background that is already there. Hit testing reverses the same arithmetic with pos_x_, pos_y_
// and the margins, but never wraps, so it answers for the last layout.
FXColor FXQTextView::colorOf(const FXQTextStyle& style) const {
    return style.color == TEXTVIEW_DEFAULT_COLOR ? text_color_ : style.color;
}

// The default colour is a marker resolved at drawing time, so a change of back_color_ reaches
// every style that uses it without editing the styles.
FXColor FXQTextView::backOf(const FXQTextStyle& style) const {
    return style.backColor == TEXTVIEW_DEFAULT_COLOR ? back_color_ : style.backColor;
}

// In direct mode the row is covered from 0 to width_ with no clearing beforehand, which avoids
// flicker. Otherwise only glyphs and underlines are drawn, and the caller answers for the
// background.
void FXQTextView::drawLine(FXDC& dc, const FXQTextLine& line, int32_t top, bool direct) {
    const char16_t* units = text_.getBuffer();
    const int32_t height = getLineHeight();
    const int32_t baseline = top + (normal_font_ ? normal_font_->getFontAscent() : 0);
    int32_t previous_end = 0;  // where the last part ended; the left margin first
    bool line_start = true;
    FXColor last_back = back_color_;
    for (int32_t i = line.first; i <= line.last; ++i) {
        const FXQTextSegment& segment = segments_[static_cast<size_t>(i)];
        const int32_t left = segment.x + pos_x_;
        walkParts(segment, ~0u, [&](int32_t from, int32_t to, const FXQTextStyle& style, int32_t x, int32_t width) {
            const int32_t part_x = left + x;
            const FXColor back = backOf(style);
            last_back = back;
            // Fills the space left by the margin, a tab, a column or justification in the colour
            // of the part after it. If the last part ended at 40 and this one starts at 64, the 24
            // pixels from 40 are filled.
            if (direct && part_x > previous_end) {
                dc.setForeground(back);
                dc.fillRectangle(previous_end, top, part_x - previous_end, height);
            }
            // A part without characters draws no text, but it can still carry an underline and it
            // still moves previous_end.
            if (to > from) {
                dc.setTextFont(fontFor(style));
                dc.setForeground(colorOf(style));
                dc.setBackground(back);
                if (direct)
                    dc.drawImageText(part_x, baseline, units + from, static_cast<uint32_t>(to - from));
                else
                    dc.drawText(part_x, baseline, units + from, static_cast<uint32_t>(to - from));
            }
            if ((style.flags & TEXTSTYLE_UNDERLINE) && width > 0) {
                dc.setForeground(colorOf(style));
                // The gap before an underlined part carries the line on,
                // except at the line's start.
                const int32_t from_x = line_start ? part_x : std::min(previous_end, part_x);
                dc.fillRectangle(from_x, baseline + 1, part_x + width - from_x, 1);
            }
            previous_end = part_x + width;
            line_start = false;
        });
    }
    // The rest of the row takes the background of the last part, so a coloured style runs to the
    // window's edge. With no parts at all it is back_color_.
    if (direct && previous_end < width_) {
        dc.setForeground(last_back);
        dc.fillRectangle(previous_end, top, width_ - previous_end, height);
    }
}

void FXQTextView::draw(FXDC& dc, const FXRect& rect) {
    // lines_ may be out of date after a resize or a margin change, and everything below indexes
    // it.
    if (flags_ & FLAG_REWRAP) relayout();
    const bool windowless = (flags_ & FLAG_WINDOWLESS) != 0;
    // At least 1, because the first line's index is found by dividing by it.
    const int32_t height = std::max(getLineHeight(), 1);
    const int32_t text_top = pos_y_ + margin_top_;
    const int32_t rect_bottom = rect.y + rect.h;
    if (!windowless && rect.y < text_top) {
        dc.setForeground(backOf(styles_.front().style));
        dc.fillRectangle(0, rect.y, width_, text_top - rect.y);
    }
    const bool buffered = (flags_ & FLAG_ACTIVE) && !windowless;
    // The image holds exactly one row of the window, so a new width or font height needs a new
    // image. It is reused for each line in turn.
    if (buffered && (!line_image_ || line_image_->getWidth() != width_ || line_image_->getHeight() != height)) {
        delete line_image_;
        line_image_ = new FXImage(getApp(), nullptr, 0, std::max(width_, 1), height);
        line_image_->create();
    }
    const int32_t count = static_cast<int32_t>(lines_.size());
    // Skips the lines above the rectangle. With text_top 10, height 16 and rect.y 50, 40 / 16
    // gives index 2, whose top is 42. A rectangle starting above the text gives a negative value,
    // raised to 0.
    int32_t index = std::max((rect.y - text_top) / height, 0);
    int32_t drawn_bottom = text_top + index * height;
    for (; index < count; ++index) {
        const int32_t top = text_top + index * height;
        if (top >= rect_bottom) break;
        const FXQTextLine& line = lines_[static_cast<size_t>(index)];
        if (buffered) {
            FXDCWindow image_dc(line_image_);
            const FXQTextSegment& first = segments_[static_cast<size_t>(line.first)];
            // drawLine() paints no background in this mode, so the whole image is filled first;
            // that also removes the previous line.
            image_dc.setForeground(backOf(styleAt(first.start)));
            image_dc.fillRectangle(0, 0, line_image_->getWidth(), height);
            drawLine(image_dc, line, 0, false);
            // Copied to x 0 because drawLine() has already added pos_x_ inside the image.
            dc.drawImage(line_image_, 0, top);
        } else {
            // A windowless view passes false, so what lies behind it stays visible between the
            // glyphs.
            drawLine(dc, line, top, !windowless);
        }
        drawn_bottom = top + height;
    }
    if (!windowless && drawn_bottom < rect_bottom) {
        // When the rectangle starts below the last line, the loop draws nothing and drawn_bottom
        // is at or above rect.y; the maximum keeps the fill inside the rectangle.
        const int32_t from = std::max(drawn_bottom, static_cast<int32_t>(rect.y));
        dc.setForeground(back_color_);
        dc.fillRectangle(rect.x, from, rect.w, rect_bottom - from);
    }
}

int32_t FXQTextView::hitSegment(int32_t x, int32_t y) const {
    const int32_t height = std::max(getLineHeight(), 1);
    const int32_t offset = y - margin_top_ - pos_y_;
    // Tested before the division, which rounds towards zero: -5 / 16 is 0 and would report the
    // first line for a point above it.
    if (offset < 0) return -1;
    const int32_t index = offset / height;
    if (index >= static_cast<int32_t>(lines_.size())) return -1;
    const FXQTextLine& line = lines_[static_cast<size_t>(index)];
    const int32_t at = x - pos_x_;
    for (int32_t i = line.first; i <= line.last; ++i) {
        const FXQTextSegment& segment = segments_[static_cast<size_t>(i)];
        // The right edge is exclusive, so neighbouring segments never both match. Gaps from tabs,
        // columns or justification belong to no segment and give -1.
        if (at >= segment.x && at < segment.x + segment.width) return i;
    }
    return -1;
}

int32_t FXQTextView::hitLink(int32_t x, int32_t y) const {
    const int32_t hit = hitSegment(x, y);
    if (hit < 0) return -1;
    const FXQTextSegment& segment = segments_[static_cast<size_t>(hit)];
    const int32_t at = x - pos_x_ - segment.x;
    // The part under the point: a link may begin inside a segment.
    int32_t link = -1;
    walkParts(segment, ~0u, [&](int32_t, int32_t, const FXQTextStyle& style, int32_t left, int32_t width) {
        if (at >= left && at < left + width && (style.flags & TEXTSTYLE_LINK)) link = style.link;
    });
    // The index comes from the style and is checked against links_ here, so onLeftBtnPress() can
    // use the result as it is.
    if (link < 0 || link >= static_cast<int32_t>(links_.size())) return -1;
    return link;
}
