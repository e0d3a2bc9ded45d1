// Drawing the text widget: rows in runs of one style, the selection to the
// right edge past a selected line end, the margins, and the cursor, which
// blinks without repainting the text.
#include <unicode/uchar.h>

#include <algorithm>
#include <climits>

#include "toolkit/app.h"
#include "toolkit/dc_window.h"
#include "toolkit/font.h"
#include "toolkit/message_types.h"
#include "widgets/text.h"

namespace {

// Paints the visible rows, the margins and the cursor, and makes the cursor blink. draw turns the
// damaged rectangle into rows, paintRow splits a row into runs of one style, and paintFragment
// fills or draws a run out of the gap buffer. FLAG_TEXT_CURSOR records whether the cursor shows;
// drawCursor flips it and touches just the strip around the cursor, while the focus handlers and
// onBlink drive it with a timer. Row arithmetic rests on row_starts_, which is indexed from
// top_row_, so pending layout must be settled before painting.
bool is_row_blank(char16_t c) { return u_isWhitespace(c); }

}  // namespace

void FXText::clipToText(FXDC& dc) const {
    dc.setClipRectangle(margin_left_, margin_top_, viewport_w_ - margin_left_ - margin_right_,
                        viewport_h_ - margin_top_ - margin_bottom_);
}

void FXText::draw(FXDC& dc, const FXRect& rect) {
    // Pending layout is settled first, because top_row_, visible_rows_ and row_starts_ are read
    // below.
    if (flags_ & FLAG_DIRTY) recompute();
    const int32_t h = fontHeight();
    dc.setTextFont(font_);
    clipToText(dc);
    // The y of the first visible row. With a top margin of 2, pos_y_ -45, top_row_ 3 and rows 15
    // high it is 2; a rectangle from y 20 to 50 then gives rows 18 / 15 = 1 to 48 / 15 = 3. The
    // bounds keep rows above or below the visible ones out.
    const int32_t origin = margin_top_ + pos_y_ + top_row_ * h;
    const int32_t first = std::max((rect.y - origin) / h, 0);
    const int32_t last = std::min((rect.y + rect.h - origin) / h, visible_rows_ - 1);
    for (int32_t row = first; row <= last; ++row) paintRow(dc, row, rect.x, rect.x + rect.w, 0, INT32_MAX);
    dc.clearClipRectangle();
    dc.setForeground(back_color_);
    // Height of the side strips. The top and bottom strips take the full width, so the four fills
    // meet without overlapping.
    const int32_t between = viewport_h_ - margin_top_ - margin_bottom_;
    dc.fillRectangle(0, 0, viewport_w_, margin_top_);
    dc.fillRectangle(0, margin_top_, margin_left_, between);
    dc.fillRectangle(viewport_w_ - margin_right_, margin_top_, margin_right_, between);
    dc.fillRectangle(0, viewport_h_ - margin_bottom_, viewport_w_, margin_bottom_);
    // The paint covered the cursor: draw it as the flag says.
    if (flags_ & FLAG_TEXT_CURSOR) {
        // cursor_row_ counts from the start of the text, row_starts_ from the first visible row.
        const int32_t row = cursor_row_ - top_row_;
        if (row >= 0 && row < visible_rows_) {
            int32_t width = 0;
            const int32_t start = row_starts_[static_cast<size_t>(row)];
            for (int32_t p = start; p < cursor_pos_ && p < length_; ++p) width += charWidth(p, width);
            const int32_t xx = margin_left_ + pos_x_ + width;
            dc.setForeground(cursor_color_);
            // Drawn after the margins and without the clip: at column 0 its feet reach three
            // pixels into the left margin.
            paintCursorLines(dc, xx, margin_top_ + pos_y_ + cursor_row_ * h);
        }
    }
}

// Paints the part of a visible row between the x values left and right, limited to the cells
// from_index to to_index, both included. Cells before the area are stepped over, then neighbours
// of equal style go to paintFragment together. Cells from n on are blank filler up to the right
// edge. The row counts from top_row_, and one out of range is ignored.
void FXText::paintRow(FXDC& dc, int32_t row, int32_t left, int32_t right, int32_t from_index, int32_t to_index) {
    if (row < 0 || row >= visible_rows_) return;
    const int32_t h = fontHeight();
    const int32_t s = row_starts_[static_cast<size_t>(row)];
    int32_t e = row_starts_[static_cast<size_t>(row + 1)];
    // One blank at the end of the row, such as its newline, is not a cell of its own but becomes
    // part of the filler. Just one is taken: "ab " and a newline leave three cells.
    if (e > s && is_row_blank(charAt(e - 1))) --e;
    const int32_t n = e - s;
    const int32_t top = margin_top_ + pos_y_ + (row + top_row_) * h;
    const bool selection = hasSelection();
    const int32_t space = spaceWidth();
    auto style_of = [&](int32_t i) {
        uint32_t style = 0;
        if (i >= n) {
            style |= TEXT_STYLE_FILL;
        } else {
            const char16_t c = charAt(s + i);
            // The tab is tested first because it is a control character too, and would otherwise
            // be drawn as a caret and a letter.
            if (c == u'\t')
                style |= TEXT_STYLE_FILL;
            else if (u_charType(c) == U_CONTROL_CHAR)
                style |= TEXT_STYLE_CONTROL;
        }
        // Filler takes the position of the row's end, so a selection that covers the dropped
        // newline is highlighted out to the right edge.
        const int32_t p = s + std::min(i, n);
        if (selection && sel_start_pos_ <= p && p < sel_end_pos_) style |= TEXT_STYLE_SELECTED;
        return style;
    };
    const int32_t origin = pos_x_ + margin_left_;
    int32_t width = 0;
    int32_t i = 0;
    // Cells left of the area are skipped.
    while (i < n) {
        const int32_t w = charWidth(s + i, width);
        if (i >= from_index && origin + width + w >= left) break;
        width += w;
        ++i;
    }
    if (i >= n && space > 0) {
        if (i < from_index) {
            width += (from_index - i) * space;
            i = from_index;
        }
        // Steps over whole filler cells. With the filler starting at x 10, cells 8 wide and left
        // at 50, 32 pixels are missing: (32 + 7) / 8 = 4 cells move the start to 42, and that cell
        // ends at 50.
        const int32_t short_of = left - (origin + width + space);
        if (short_of > 0) {
            const int32_t cells = (short_of + space - 1) / space;
            width += cells * space;
            i += cells;
        }
    }
    while (i <= to_index) {
        const int32_t run_x = origin + width;
        if (i >= n) {
            // Blank cells to the one that reaches right, in one fill.
            if (space <= 0) break;
            // Rounded up so that the last cell reaches right: from 42 to 100 with cells 8 wide,
            // (58 + 7) / 8 = 8 cells.
            int32_t cells = std::max((right - run_x + space - 1) / space, 1);
            // INT32_MAX stands for no limit and is left out, as adding 1 to it could overflow.
            if (to_index != INT32_MAX) cells = std::min(cells, to_index - i + 1);
            paintFragment(dc, run_x, top, cells * space, h, s + n, 0, style_of(n));
            break;
        }
        const uint32_t style = style_of(i);
        const int32_t run_start = i;
        bool reached = false;
        // Takes at least one cell, since style was read from the first one, so the outer loop
        // moves on. charWidth is given the width reached so far, which is why cells are measured
        // in order from the row's start.
        while (i < n && i <= to_index && style_of(i) == style) {
            width += charWidth(s + i, width);
            ++i;
            if (origin + width >= right) {
                reached = true;
                break;
            }
        }
        paintFragment(dc, run_x, top, origin + width - run_x, h, s + run_start, i - run_start, style);
        if (reached) break;
    }
}

void FXText::paintFragment(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h, int32_t pos, int32_t n,
                           uint32_t style) {
    const bool selected = (style & TEXT_STYLE_SELECTED) != 0;
    const FXColor back = selected ? sel_back_color_ : back_color_;
    if (style & TEXT_STYLE_FILL) {
        dc.setForeground(back);
        dc.fillRectangle(x, y, w, h);
        return;
    }
    dc.setForeground(selected ? sel_text_color_ : text_color_);
    dc.setBackground(back);
    const int32_t baseline = y + (font_ ? font_->getFontAscent() : 0);
    if (style & TEXT_STYLE_CONTROL) {
        if (n <= 0 || !isCharShown(charAt(pos))) return;
        for (int32_t i = 0; i < n; ++i) {
            // Control characters show as a caret and the code with bit 0x40 set: code 1 gives ^A.
            const char16_t shown[2] = {u'^', static_cast<char16_t>(charAt(pos + i) | 0x40)};
            dc.drawImageText(x, baseline, shown, 1);
            x += textWidthOf(shown, 1);
            dc.drawImageText(x, baseline, shown + 1, 1);
            x += textWidthOf(shown + 1, 1);
        }
        return;
    }
    if (n <= 0) return;
    const char16_t* base = buffer_.data();
    // Positions know nothing of the gap, the buffer does. With the gap at 5 to 9, position 7 lies
    // at 7 + 9 - 5 = 11. A run wholly on one side of the gap goes out in a single call.
    if (pos + n <= gap_start_ || pos >= gap_start_) {
        const int32_t at = pos < gap_start_ ? pos : pos + gap_end_ - gap_start_;
        dc.drawImageText(x, baseline, base + at, static_cast<uint32_t>(n));
        return;
    }
    // A run across the gap is drawn in two pieces. For the same gap and positions 3 to 8, two
    // characters come from 3 and three from 9, placed behind the width of the first two.
    const int32_t first = gap_start_ - pos;
    dc.drawImageText(x, baseline, base + pos, static_cast<uint32_t>(first));
    dc.drawImageText(x + textWidthOf(base + pos, first), baseline, base + gap_end_,
                     static_cast<uint32_t>(n - first));
}

void FXText::repaintRange(int32_t a, int32_t b) {
    if (row_starts_.empty()) return;
    if (a > b) std::swap(a, b);
    const int32_t first = row_starts_.front();
    const int32_t last = row_starts_.back();
    // A range that starts after the last row start is out of view only if more text follows there.
    if (b < first || (a > last && last < length_)) return;
    a = std::max(a, first);
    b = std::min(b, std::max(last, length_));
    const int32_t h = fontHeight();
    const int32_t ra = visibleRowOf(a);
    const int32_t rb = visibleRowOf(b, ra);
    const int32_t top = margin_top_ + pos_y_ + (top_row_ + ra) * h;
    if (ra == rb) {
        const int32_t row_end = row_starts_[static_cast<size_t>(ra + 1)];
        const int32_t xa = posToX(a) + pos_x_;
        // A range that reaches the row's end is repainted to the right edge, since the highlight
        // of a selected line end runs that far.
        const int32_t xb = b >= row_end - 1 ? width_ : posToX(b) + pos_x_;
        invalidate(xa, top, std::max(xb - xa, 1), h);
    } else {
        invalidate(0, top, width_, (rb - ra + 1) * h);
    }
}

// The shape covers xx - 3 to xx + 2. The visibility test and the repaint in drawCursor use the
// same extent, so a change here has to be carried over there.
void FXText::paintCursorLines(FXDC& dc, int32_t xx, int32_t top) {
    const int32_t bottom = top + fontHeight() - 1;
    dc.drawLine(xx - 1, top, xx - 1, bottom);
    dc.drawLine(xx, top, xx, bottom);
    dc.drawLine(xx - 3, top, xx + 2, top);
    dc.drawLine(xx - 3, bottom, xx + 2, bottom);
}

void FXText::drawCursor(uint32_t state) {
    // Just the cursor bit counts, so onBlink can pass all the flags with that bit flipped.
    state &= FLAG_TEXT_CURSOR;
    if ((flags_ & FLAG_TEXT_CURSOR) == state) return;
    flags_ ^= FLAG_TEXT_CURSOR;
    if ((options_ & TEXT_CARET_SCROLLABLE) && !scrollersShown()) flags_ &= ~FLAG_TEXT_CURSOR;
    // The flag has changed by now even if nothing can be painted; the next draw follows it.
    if (!shown() || !created() || (flags_ & FLAG_DIRTY) || row_starts_.empty()) return;
    const int32_t row = cursor_row_ - top_row_;
    if (row < 0 || row >= visible_rows_) return;
    const int32_t h = fontHeight();
    int32_t width = 0;
    const int32_t start = row_starts_[static_cast<size_t>(row)];
    for (int32_t p = start; p < cursor_pos_ && p < length_; ++p) width += charWidth(p, width);
    const int32_t xx = margin_left_ + pos_x_ + width;
    if (xx + 2 < 0 || xx - 3 >= viewport_w_) return;
    const int32_t top = margin_top_ + pos_y_ + cursor_row_ * h;
    FXDCWindow dc(this);
    if (flags_ & FLAG_TEXT_CURSOR) {
        dc.setForeground(cursor_color_);
        paintCursorLines(dc, xx, top);
        return;
    }
    dc.setForeground(back_color_);
    // Erased without the clip, because the feet may lie in the margin. The text beneath is then
    // repainted with the clip set, so that it stays out of the margin.
    paintCursorLines(dc, xx, top);
    dc.setTextFont(font_);
    clipToText(dc);
    paintRow(dc, row, xx - 4, xx + 2, 0, INT32_MAX);
}

// Focus and blinking.

long FXText::onFocusIn(FXObject* sender, FXSelector selector, void* data) {
    FXScrollArea::onFocusIn(sender, selector, data);
    // A timer that is already running is kept, so the blink never runs on two.
    if (!blink_timer_)
        blink_timer_ = getApp()->addTimeout(static_cast<int32_t>(getApp()->getBlinkSpeed()), this, ID_BLINK);
    drawCursor(FLAG_TEXT_CURSOR);
    return 1;
}

long FXText::onFocusOut(FXObject* sender, FXSelector selector, void* data) {
    FXScrollArea::onFocusOut(sender, selector, data);
    if (blink_timer_) blink_timer_ = getApp()->removeTimeout(blink_timer_);
    drawCursor(0);
    flags_ |= FLAG_UPDATE;
    return 1;
}

long FXText::onBlink(FXObject*, FXSelector, void*) {
    blink_timer_ = nullptr;  // the timer that fell due is spent
    drawCursor(flags_ ^ FLAG_TEXT_CURSOR);
    // Each timer fires once, so every blink has to ask for the next.
    blink_timer_ = getApp()->addTimeout(static_cast<int32_t>(getApp()->getBlinkSpeed()), this, ID_BLINK);
    return 0;
}
