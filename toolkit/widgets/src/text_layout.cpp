// The text widget's rows: widths, wrapping, measuring, the cache of the
// visible rows' starts kept up across edits and scrolling, and the
// mapping between positions and pixels.
#include <unicode/brkiter.h>
#include <unicode/uchar.h>

#include <algorithm>

#include "toolkit/app.h"
#include "toolkit/dc_window.h"
#include "toolkit/font.h"
#include "widgets/scrollbar.h"
#include "widgets/text.h"

namespace {

// Turns the text into rows of pixels and keeps a cache of where the rows in view begin. Character
// widths feed wrapRow, which finds one row's end, and measureRows, which counts rows and sizes;
// recompute uses them to rebuild everything. row_starts_ holds visible_rows_ + 1 ascending
// positions: the first equals top_pos_, the last is the start of the row below, and entries past
// the text hold length_. updateAfterEdit and moveContents patch this cache instead of wrapping the
// whole text again, and must keep it in step with top_row_, top_pos_ and pos_y_. The mapping
// functions at the end rely on that.
bool is_blank_unit(char16_t c) { return u_isWhitespace(c); }

}  // namespace

// At least 1 even without a font, because row arithmetic divides by it.
int32_t FXText::fontHeight() const { return font_ ? std::max(font_->getFontHeight(), 1) : 1; }

int32_t FXText::textWidthOf(const char16_t* chars, int32_t n) const {
    if (!font_ || n <= 0) return 0;
    // Single characters below 256 are measured once and remembered; a negative entry means not
    // measured yet.
    if (n == 1 && chars[0] < 256) {
        int16_t& cached = narrow_widths_[chars[0]];
        if (cached < 0) cached = static_cast<int16_t>(font_->getTextWidth(chars, 1));
        return cached;
    }
    return font_->getTextWidth(chars, n);
}

int32_t FXText::spaceWidth() const {
    static const char16_t space = u' ';
    return textWidthOf(&space, 1);
}

// The indent is the width already used in the row, which only tabs need. With tab_width_ 32 and an
// indent of 40, a tab takes 32 - 8 = 24; exactly on a stop it takes the full 32.
int32_t FXText::charWidth(int32_t pos, int32_t indent) const {
    const char16_t c = charAt(pos);
    if (!isCharShown(c)) return 0;
    if (c == u'\t') return tab_width_ > 0 ? tab_width_ - indent % tab_width_ : 0;
    if (u_charType(c) == U_CONTROL_CHAR) {
        // Control characters are measured as a caret and a letter: code 1 becomes 1 | 0x40 = 0x41,
        // giving ^A.
        const char16_t shown[2] = {u'^', static_cast<char16_t>(c | 0x40)};
        return textWidthOf(shown, 1) + textWidthOf(shown + 1, 1);
    }
    return textWidthOf(&c, 1);
}

int32_t FXText::rowWidth(int32_t start, int32_t end) const {
    int32_t width = 0;
    // Summed from the left one by one, since a tab's width depends on what stands before it.
    for (int32_t p = start; p < end; ++p) width += charWidth(p, width);
    return width;
}

int32_t FXText::wrapEnd(int32_t start, int32_t width) {
    int32_t ignored = 0;
    return wrapRow(start, width, ignored);
}

// Returns where the next row starts and puts this row's width in row_width; a width of 0 stands
// for wrap_width_. It adds one breakable segment at a time until the next would not fit. Start
// must be a row start, or the tabs and the break would come out differently.
int32_t FXText::wrapRow(int32_t start, int32_t width, int32_t& row_width) {
    if (width == 0) width = wrap_width_;
    row_width = 0;
    icu::BreakIterator* breaks = textIterator(getApp()->getLineBreakIterator());
    // Without a usable iterator each row holds one character, which still lets callers advance.
    if (!breaks) {
        if (start < length_) row_width = charWidth(start, 0);
        return std::min(start + 1, length_);
    }
    if (start >= length_) return length_;
    int32_t sum = 0;
    int32_t prev = start;
    bool first = true;
    for (int32_t b = breaks->following(start); b != icu::BreakIterator::DONE; b = breaks->next()) {
        if (charAt(b - 1) == u'\n') {
            int32_t segment = 0;
            // The line feed itself has no part in the width. If the segment before it does not
            // fit, the row ends ahead of that segment, and the line feed goes with the segment to
            // the next row.
            for (int32_t p = prev; p < b - 1; ++p) segment += charWidth(p, sum + segment);
            if (first || sum + segment <= width) {
                row_width = sum + segment;
                return b;
            }
            row_width = sum;
            return prev;
        }
        int32_t segment = 0;
        for (int32_t p = prev; p < b; ++p) segment += charWidth(p, sum + segment);
        // The first segment is accepted however wide it is; otherwise a word wider than the window
        // would give an empty row and callers would not move on.
        if (!first) {
            // One trailing space may hang over the edge: with width 100, sum 70 and a segment of
            // 34 that ends in a space of 5, 99 fits.
            const int32_t fits = sum + segment - (charAt(b - 1) == u' ' ? spaceWidth() : 0);
            if (fits > width) {
                row_width = sum;
                return prev;
            }
        }
        sum += segment;
        first = false;
        prev = b;
    }
    row_width = sum;
    return length_;
}

// Measures the rows that start in [start, end). An end of length_ + 1 also takes in the last row,
// the one no line feed closes, so adjoining ranges can be added up without counting a row twice.
int32_t FXText::measureRows(int32_t start, int32_t end, int32_t& widest, int32_t& height, int32_t width) {
    widest = 0;
    int32_t rows = 0;
    if (options_ & TEXT_WORDWRAP) {
        int32_t s = std::max(start, 0);
        if (s >= end) {
            rows = 0;
        } else if (s >= length_) {
            rows = 1;
        } else {
            while (s < end && s < length_) {
                int32_t row_width = 0;
                const int32_t e = wrapRow(s, width, row_width);
                widest = std::max(widest, row_width);
                ++rows;
                // Guards against looping forever should a row make no progress.
                if (e <= s) break;
                s = e;
            }
            // The empty row after a final line feed.
            if (s >= length_ && end > length_ && charAt(length_ - 1) == u'\n') ++rows;
        }
    } else {
        int32_t line = 0;
        int32_t p = std::max(start, 0);
        for (; p < end; ++p) {
            // Reached only when end is past the text. For "ab\ncd" with end 6, the line feed
            // counts one row and position 5 the second.
            if (p >= length_) {
                ++rows;
                break;
            }
            if (charAt(p) == u'\n') {
                widest = std::max(widest, line);
                line = 0;
                ++rows;
            } else {
                line += charWidth(p, line);
            }
        }
        widest = std::max(widest, line);
    }
    height = rows * fontHeight();
    return rows;
}

int32_t FXText::computeVisibleRows(int32_t height) const {
    const int32_t h = fontHeight();
    // Rounds the inner height up to whole rows and adds one, as a scrolled window can show part of
    // a row at both ends: with rows of 10 and no margins, a height of 95 or 100 gives 11.
    return std::max((height + 2 * h - margin_top_ - margin_bottom_ - 1) / h, 1);
}

void FXText::recompute() {
    // Without FLAG_RECALC the row counts and positions still hold, and only the cache is rebuilt
    // for the current height.
    if (flags_ & FLAG_RECALC) {
        // keep_pos_ is the anchor: after a new wrapping, the row that holds it becomes the top
        // one.
        keep_pos_ = std::clamp(keep_pos_, 0, length_);
        top_pos_ = rowStartOf(keep_pos_);
        const int32_t cs = rowStartOf(cursor_pos_);
        cursor_col_ = cursor_pos_ - cs;
        // The text is split at the top row's and the cursor's row starts, so one pass over it
        // gives both row numbers as well as the totals.
        const int32_t first = std::min(cs, top_pos_);
        const int32_t second = std::max(cs, top_pos_);
        int32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0, w3 = 0, h3 = 0;
        const int32_t r1 = measureRows(0, first, w1, h1);
        const int32_t r2 = measureRows(first, second, w2, h2);
        const int32_t r3 = measureRows(second, length_ + 1, w3, h3);
        top_row_ = top_pos_ <= cs ? r1 : r1 + r2;
        cursor_row_ = cs <= top_pos_ ? r1 : r1 + r2;
        row_count_ = r1 + r2 + r3;
        text_width_ = std::max({w1, w2, w3});
        text_height_ = h1 + h2 + h3;
        const int32_t h = fontHeight();
        // Puts the new top row where the old one was, keeping the part of a row scrolled off: with
        // h = 16, pos_y_ = -40 and top_row_ = 5, the result is -80 - 8 = -88.
        pos_y_ = -(top_row_ * h) - ((-pos_y_) % h);
    }
    visible_rows_ = computeVisibleRows(height_);
    // One entry more than the visible rows, so every row can find its end in the entry after it.
    row_starts_.assign(static_cast<size_t>(visible_rows_) + 1, length_);
    fillRowCache(0, visible_rows_);
    flags_ &= ~(FLAG_DIRTY | FLAG_RECALC);
}

// Refills entries from through to, both included. Each is derived from the one before, so the
// entry ahead of from must already be right.
void FXText::fillRowCache(int32_t from, int32_t to) {
    from = std::clamp(from, 0, visible_rows_);
    to = std::clamp(to, 0, visible_rows_);
    if (from == 0) {
        row_starts_[0] = top_pos_;
        from = 1;
    }
    const bool wrap = (options_ & TEXT_WORDWRAP) != 0;
    for (int32_t i = from; i <= to; ++i) {
        const int32_t previous = row_starts_[static_cast<size_t>(i - 1)];
        row_starts_[static_cast<size_t>(i)] =
            previous >= length_ ? length_ : wrap ? wrapEnd(previous) : nextLineStart(previous, 1);
    }
}

// The visible row whose start is the last one at or before pos (the first
// of equal starts: rows past the text's end all start at its length).
int32_t FXText::rowOfCache(int32_t pos) const {
    const auto begin = row_starts_.begin();
    // Needs ascending starts. With {0, 10, 20, 20, 20}, position 15 gives row 1; position 20 first
    // gives row 4, then steps back to row 2.
    auto it = std::upper_bound(begin, row_starts_.end(), pos);
    if (it == begin) return 0;
    int32_t row = static_cast<int32_t>(it - begin) - 1;
    while (row > 0 && row_starts_[static_cast<size_t>(row - 1)] == row_starts_[static_cast<size_t>(row)]) --row;
    return row;
}

// Both rows count from the top of the window, not of the text, and the last is included.
void FXText::repaintRows(int32_t first_row, int32_t last_row) {
    const int32_t h = fontHeight();
    const int32_t top = margin_top_ + pos_y_ + (top_row_ + first_row) * h;
    invalidate(0, top, width_, (last_row - first_row + 1) * h);
}

// Called once the text has changed but while the cache still describes the old one. The edit
// starts at rs and covered old_span characters and old_rows rows, now new_span and new_rows.
// Depending on where it lies relative to the window, the cache is left alone, shifted, partly
// refilled or rebuilt.
void FXText::updateAfterEdit(int32_t rs, int32_t new_span, int32_t old_span, int32_t new_rows, int32_t old_rows) {
    const int32_t dr = new_rows - old_rows;
    const int32_t dp = new_span - old_span;
    const int32_t h = fontHeight();
    const int32_t vis = visible_rows_;
    auto entry = [this](int32_t i) -> int32_t& { return row_starts_[static_cast<size_t>(i)]; };
    if (flags_ & FLAG_RECALC) {
        // A full recalculation is due anyway.
        row_count_ += dr;
        return;
    }
    // The edit starts below the last cached row, so only the total changes.
    if (entry(vis) < rs) {
        row_count_ += dr;
        return;
    }
    const int32_t old_end = rs + old_span;
    // The edit lies wholly above the window. Everything moves by the same amount and pos_y_ makes
    // up for it: two rows added at h = 16 raise top_row_ by 2 and lower pos_y_ by 32, so nothing
    // on screen moves and no repaint is needed.
    if (old_end <= top_pos_) {
        row_count_ += dr;
        top_row_ += dr;
        top_pos_ += dp;
        keep_pos_ += dp;
        for (int32_t& start : row_starts_) start += dp;
        pos_y_ -= dr * h;
        return;
    }
    auto reset = [&] {
        top_row_ = top_pos_ = keep_pos_ = pos_y_ = 0;
        fillRowCache(0, vis);
        invalidateWhole();
    };
    if (rs < top_pos_) {
        row_count_ += dr;
        // The edit runs across the top edge but ends in view. Row g, the first after it, stays
        // where it is on screen; the new top is found by stepping back g rows from it, and only
        // the part above g is repainted.
        if (old_end < entry(vis - 1)) {
            const int32_t g = rowOfCache(old_end) + 1;
            if (g < top_row_ + dr) {
                top_row_ += dr;
                top_pos_ = keep_pos_ = prevRowStart(entry(g) + dp, g);
                pos_y_ -= dr * h;
                fillRowCache(0, vis);
                invalidate(0, 0, width_, margin_top_ + pos_y_ + (top_row_ + g) * h);
            } else {
                reset();
            }
        } else if (top_row_ < row_count_) {
            // No row in view can serve as a fixed point, so the top row's number is kept and its
            // start is counted again from the beginning of the text.
            top_pos_ = keep_pos_ = nextRowStart(0, top_row_);
            fillRowCache(0, vis);
            invalidateWhole();
        } else {
            reset();
        }
        return;
    }
    // The edit starts among the visible rows.
    row_count_ += dr;
    const int32_t i = rowOfCache(rs);
    if (dr > 0) {
        // Runs from the bottom up, so no entry is overwritten before it has been copied; the
        // branch for removed rows runs downward for the same reason.
        for (int32_t j = vis; j > i + dr; --j) entry(j) = entry(j - dr) + dp;
    } else if (dr < 0) {
        for (int32_t j = i + 1; j <= vis + dr; ++j) entry(j) = entry(j - dr) + dp;
    } else {
        for (int32_t j = i + 1; j <= vis; ++j) entry(j) += dp;
    }
    // The rows of the edit itself are wrapped afresh; the ones below were only moved by dp.
    fillRowCache(i + 1, std::min(i + new_rows, vis));
    // Removed rows bring new ones in at the bottom, which the old cache did not hold.
    if (dr < 0) fillRowCache(vis + dr + 1, vis);
    // Entries past the text's end hold its length.
    for (int32_t& start : row_starts_) start = std::min(start, length_);
    const int32_t top = margin_top_ + pos_y_ + (top_row_ + i) * h;
    // With a different number of rows everything below shifts, so the repaint reaches the window's
    // bottom.
    if (dr != 0) {
        invalidate(0, top, width_, height_ - top);
    } else if (new_rows > 0) {
        repaintRows(i, i + new_rows - 1);
    } else {
        // The change stays within one row, so only the part from rs to the right edge is
        // repainted. posToX leaves out scrolling, hence pos_x_.
        const int32_t x = posToX(rs) + pos_x_;
        invalidate(x, top, width_ - x, h);
    }
}

void FXText::moveContents(int32_t x, int32_t y) {
    const int32_t h = fontHeight();
    // The cursor's parts that stick into the margins are not scrolled away.
    if ((flags_ & FLAG_TEXT_CURSOR) && created() && cursor_row_ >= top_row_ &&
        cursor_row_ < top_row_ + visible_rows_) {
        FXDCWindow dc(this);
        dc.setForeground(back_color_);
        // Drawn with the old offsets and the old cache, so this has to come before both change.
        const int32_t row = cursor_row_ - top_row_;
        const int32_t top = margin_top_ + pos_y_ + cursor_row_ * h;
        int32_t width = 0;
        const int32_t start = row_starts_[static_cast<size_t>(row)];
        for (int32_t p = start; p < cursor_pos_ && p < length_; ++p) width += charWidth(p, width);
        const int32_t xx = margin_left_ + pos_x_ + width;
        if (xx - 3 < margin_left_) dc.fillRectangle(0, top, margin_left_, h);
        if (xx + 3 > viewport_w_ - margin_right_) dc.fillRectangle(viewport_w_ - margin_right_, top, margin_right_, h);
        if (top < margin_top_) dc.fillRectangle(xx - 3, 0, 6, margin_top_);
        if (top + h > viewport_h_ - margin_bottom_) dc.fillRectangle(xx - 3, viewport_h_ - margin_bottom_, 6, margin_bottom_);
    }
    // y is the new offset, zero or negative: -40 with rows of 16 makes row 2 the top.
    const int32_t new_top = -y / h;
    const int32_t vis = visible_rows_;
    auto entry = [this](int32_t i) -> int32_t& { return row_starts_[static_cast<size_t>(i)]; };
    if (new_top < top_row_) {
        const int32_t d = top_row_ - new_top;
        if (new_top < 1) {
            top_pos_ = 0;
            top_row_ = 0;
        } else {
            top_pos_ = prevRowStart(top_pos_, d);
            top_row_ = new_top;
        }
        if (d <= vis) {
            // Rows that stay in view keep their known starts, copied from the bottom up so as not
            // to overwrite the source; only the rows that came in are wrapped.
            for (int32_t j = vis; j >= d; --j) entry(j) = entry(j - d);
            fillRowCache(0, d);
        } else {
            fillRowCache(0, vis);
        }
    } else if (new_top > top_row_) {
        const int32_t d = new_top - top_row_;
        // Past the last row, the top is held at the final row.
        if (new_top > row_count_ - 1) {
            top_row_ = std::max(row_count_ - 1, 0);
            top_pos_ = rowStartOf(length_);
            fillRowCache(0, vis);
        } else {
            top_pos_ = nextRowStart(top_pos_, d);
            top_row_ = new_top;
            if (d <= vis) {
                for (int32_t j = 0; j + d <= vis; ++j) entry(j) = entry(j + d);
                fillRowCache(vis - d, vis);
            } else {
                fillRowCache(0, vis);
            }
        }
    }
    keep_pos_ = top_pos_;
    // Taken before the members are overwritten, as scroll needs the distance and not the new
    // offset.
    const int32_t dx = x - pos_x_;
    const int32_t dy = y - pos_y_;
    pos_x_ = x;
    pos_y_ = y;
    scroll(margin_left_, margin_top_, viewport_w_ - margin_left_ - margin_right_,
           viewport_h_ - margin_top_ - margin_bottom_, dx, dy);
}

// Positions and pixels.

int32_t FXText::visibleRowOf(int32_t pos, int32_t from) const {
    pos = std::clamp(pos, 0, length_);
    for (int32_t i = std::max(from, 0); i < visible_rows_; ++i) {
        if (pos < row_starts_[static_cast<size_t>(i + 1)] || row_starts_[static_cast<size_t>(i + 1)] >= length_)
            return i;
    }
    // A position below the window is reported as the last visible row.
    return visible_rows_ - 1;
}

// Counts rows only between the position and the nearest known one, the top row or the last cached
// row, instead of from the start of the text.
int32_t FXText::rowOf(int32_t pos) {
    pos = std::clamp(pos, 0, length_);
    const int32_t start = rowStartOf(pos);
    // Before the first recompute there is no cache to start from.
    if (row_starts_.empty()) return countRows(0, start);
    if (start < top_pos_) return top_row_ - countRows(start, top_pos_);
    const int32_t last = row_starts_[static_cast<size_t>(visible_rows_ - 1)];
    if (start > last) return top_row_ + visible_rows_ - 1 + countRows(last, start);
    return top_row_ + rowOfCache(start);
}

int32_t FXText::posToY(int32_t pos) { return margin_top_ + rowOf(pos) * fontHeight(); }

// In text coordinates: the margin is included, the scrolling is not.
int32_t FXText::posToX(int32_t pos) {
    pos = std::clamp(pos, 0, length_);
    return margin_left_ + rowWidth(rowStartOf(pos), pos);
}

int32_t FXText::posAtPoint(int32_t x, int32_t y) {
    const int32_t h = fontHeight();
    int32_t row = (y - pos_y_ - margin_top_) / h;
    // Points above the text belong to the first row; negative row numbers must not go on.
    if (y - pos_y_ - margin_top_ < 0) row = 0;
    if (row >= row_count_) return length_;
    int32_t start, end;
    const int32_t visible = row - top_row_;
    if (visible >= 0 && visible < visible_rows_) {
        start = row_starts_[static_cast<size_t>(visible)];
        end = row_starts_[static_cast<size_t>(visible + 1)];
    } else if (visible < 0) {
        // Rows outside the window aren't cached and are found by walking from the top row.
        start = prevRowStart(top_pos_, -visible);
        end = nextRowStart(start, 1);
    } else {
        start = nextRowStart(top_pos_, visible);
        end = nextRowStart(start, 1);
    }
    // Leaves out the blank or line feed that ends a row, so that a point to the right of the text
    // gives a position in this row and not the start of the next.
    if (end > start && start < length_ && is_blank_unit(charAt(end - 1))) --end;
    x -= pos_x_ + margin_left_;
    if (x < 0) return start;
    int32_t width = 0;
    for (int32_t p = start; p < end; ++p) {
        const int32_t w = charWidth(p, width);
        // The nearer side wins: for a first character 10 wide, x up to 5 gives the position before
        // it, 6 the one after.
        if (width + w / 2 >= x) return p;
        width += w;
    }
    return end;
}

void FXText::showPosition(int32_t pos) {
    const int32_t h = fontHeight();
    const int32_t x = posToX(pos);
    const int32_t y = posToY(pos);
    int32_t new_x = pos_x_;
    int32_t new_y = pos_y_;
    if (y + pos_y_ < margin_top_) {
        // posToY already includes the margin: with a margin of 4 and h = 16, row 10 has y = 164,
        // and an offset of -160 puts it right below the margin.
        new_y = margin_top_ - y;
        new_x = 0;
    } else if (y + h + pos_y_ > viewport_h_ - margin_bottom_) {
        new_y = viewport_h_ - margin_bottom_ - h - y;
        new_x = 0;
    }
    if (x + pos_x_ < margin_left_)
        new_x = margin_left_ - x;
    else if (x + pos_x_ > viewport_w_ - margin_right_)
        new_x = viewport_w_ - margin_right_ - x;
    if (new_x != pos_x_ || new_y != pos_y_) setPosition(new_x, new_y);
}

void FXText::setTopRowPos(int32_t pos) { setPosition(pos_x_, margin_top_ - posToY(pos)); }

// The row's lower edge meets the bottom margin, hence the row height is taken off as well.
void FXText::setBottomRowPos(int32_t pos) {
    setPosition(pos_x_, viewport_h_ - margin_bottom_ - fontHeight() - posToY(pos));
}

void FXText::setCenterRowPos(int32_t pos) {
    setPosition(pos_x_, viewport_h_ / 2 + fontHeight() / 2 - posToY(pos));
}
