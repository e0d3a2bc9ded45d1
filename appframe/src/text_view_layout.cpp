// Layout of the text view: segments measured by font parts, wrapped into
// lines with tab stops, table columns and no-wrap runs, lines aligned, and
// the view's sizes in its scroll area.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "appframe/text_view.h"
#include "text_view_parts.h"
#include "toolkit/font.h"
#include "widgets/scrollbar.h"

namespace {

// A width with no limit, before the margins are taken off.
constexpr int32_t kTextViewUnlimited = INT32_MAX;

// A position worked out in 64 bits, as a segment keeps it: tab stops and
// column pads add up along an unwrapped line.
int32_t text_view_placed(int64_t x) {
    // The clamp comes before the cast, so a sum beyond 32 bits stops at kFarthest instead of
    // wrapping round to an unrelated x.
    return static_cast<int32_t>(std::clamp<int64_t>(x, -FXQTextView::kFarthest, FXQTextView::kFarthest));
}

}  // namespace

// Needs styles_ sorted by position. It finds the first entry after the position and steps back
// one: with entries at 0, 5 and 9, positions 5 and 7 both give index 1. A position before the
// first entry gives 0.
size_t FXQTextView::styleIndexAt(int32_t position) const {
    auto after = std::upper_bound(styles_.begin(), styles_.end(), position,
                                  [](int32_t p, const StyleEntry& entry) { return p < entry.position; });
    return after == styles_.begin() ? 0 : static_cast<size_t>(after - styles_.begin() - 1);
}

// The reference points into styles_ and must not be kept across a change to that list.
const FXQTextStyle& FXQTextView::styleAt(int32_t position) const { return styles_[styleIndexAt(position)].style; }

FXFont* FXQTextView::fontFor(const FXQTextStyle& style) const {
    return (style.flags & TEXTSTYLE_BOLD) ? bold_font_ : normal_font_;
}

// The unit for indents, tab stops, table widths and pads. It is taken from the normal font even
// where the text is bold, so columns line up across styles.
int32_t FXQTextView::unitWidth() const { return normal_font_ ? normal_font_->getTextWidth(u"x", 1) : 1; }

int32_t FXQTextView::getLineHeight() const { return normal_font_ ? normal_font_->getFontHeight() : 1; }

// Sets two widths per segment: the full one, which moves the next segment along, and one without
// trailing spaces, which decides whether the segment fits. At 8 pixels a character, "word" and two
// spaces give 48 and 32. Only the last font part is trimmed, so the callback remembers where that
// part began.
void FXQTextView::measure() {
    const char16_t* units = text_.getBuffer();
    for (FXQTextSegment& segment : segments_) {
        int32_t last_x = 0, last_from = segment.start, last_to = segment.start;
        const FXQTextStyle* last_style = nullptr;
        segment.width = walkParts(segment, TEXTSTYLE_FONT_MASK, [&](int32_t from, int32_t to, const FXQTextStyle& style, int32_t x, int32_t) {
            last_x = x;
            last_from = from;
            last_to = to;
            last_style = &style;
        });
        int32_t trimmed = last_to;
        while (trimmed > last_from && units[trimmed - 1] == u' ') --trimmed;
        FXFont* font = last_style ? fontFor(*last_style) : nullptr;
        segment.trimmedWidth =
            last_x + (trimmed > last_from && font ? font->getTextWidth(units + last_from, trimmed - last_from) : 0);
    }
    flags_ &= ~FLAG_REMEASURE;
}

// Moves a closed line's segments within the free space between its trimmed end and the limit. A
// line that already reaches the limit stays where it is.
void FXQTextView::alignLine(int32_t first, int32_t last, int32_t gaps, uint32_t align, int32_t limit) {
    const FXQTextSegment& end = segments_[static_cast<size_t>(last)];
    const int64_t diff = static_cast<int64_t>(limit) - (static_cast<int64_t>(end.x) + end.trimmedWidth);
    if (diff <= 0) return;
    int64_t shift = 0;
    switch (align & TEXTSTYLE_ALIGN_MASK) {
        case TEXTSTYLE_CENTER:
            shift = diff / 2;
            break;
        case TEXTSTYLE_RIGHT:
            shift = diff;
            break;
        case TEXTSTYLE_JUSTIFY: {
            // A forced end marks the last line of a paragraph, which stays unstretched; so does a
            // line whose gaps would each grow beyond kJustifyLimit.
            if (gaps < 1 || (end.flags & TEXTSEG_FORCED_END) || diff / gaps > kJustifyLimit) return;
            int64_t sum = 0;
            for (int32_t i = first; i <= last; ++i) {
                FXQTextSegment& segment = segments_[static_cast<size_t>(i)];
                segment.x = text_view_placed(segment.x + shift);
                if (segment.flags & TEXTSEG_BLANK) {
                    // Dividing the running sum, not each share, loses no pixels to rounding. With
                    // 10 spare pixels and 3 gaps the shifts after each gap are 3, 6 and 10, so the
                    // last segment lands on the limit.
                    sum += diff;
                    shift = sum / gaps;
                }
            }
            return;
        }
        default:
            return;
    }
    for (int32_t i = first; i <= last; ++i) {
        FXQTextSegment& segment = segments_[static_cast<size_t>(i)];
        segment.x = text_view_placed(segment.x + shift);
    }
}

// Places the segments one by one, closing a line at a forced end or where the next segment does
// not fit. The index can go back: to the break point after an overflow, or once to a table's start
// when its column turned out wider. A width of 0 or less means no wrapping; the limit then lies at
// the left margin, so segments after a line's first take the overflow branch and merely widen the
// content.
void FXQTextView::wrap(int32_t width) {
    if (flags_ & FLAG_REMEASURE) measure();
    lines_.clear();
    content_width_ = 0;
    const int32_t count = static_cast<int32_t>(segments_.size());
    const bool wraps = width > 0;
    // Even an unlimited width ends where positions stop.
    const int32_t limit =
        wraps ? text_view_placed(std::min<int64_t>(static_cast<int64_t>(width) + margin_left_, kFarthest))
              : margin_left_;
    const int64_t unit = unitWidth();

    // Where a table began, to lay it out again once its column is known.
    struct Restart {
        int32_t segment = 0;
        // How many lines were finished before the table, so that its rows can be cut off again.
        size_t lines = 0;
    };
    bool in_table = false;
    bool column_moved = false;
    bool second_pass = false;
    // The x where the second column starts; 0 while it is not known.
    int64_t column_x = 0;
    Restart restart;

    size_t style_index = 0;
    bool style_known = false;
    int32_t line_first = 0;
    int64_t x = margin_left_;
    // Blank segments on the current line that justification may stretch. It must match the blanks
    // alignLine() meets before the line's last segment.
    int32_t gaps = 0;

    // Stored relative to the left margin, because the size methods add both margins themselves.
    auto widen = [&](int64_t right) {
        content_width_ = std::max(content_width_, text_view_placed(right - margin_left_));
    };
    auto close_line = [&](int32_t last, uint32_t align, bool aligned) {
        const FXQTextSegment& end = segments_[static_cast<size_t>(last)];
        // The width before alignment: a line moved right is no wider.
        widen(static_cast<int64_t>(end.x) + end.trimmedWidth);
        if (aligned && wraps) alignLine(line_first, last, gaps, align, limit);
        lines_.push_back({line_first, last});
        line_first = last + 1;
    };

    int32_t i = 0;
    while (true) {
        // A table ends at a style without the table bit or at the end.
        const bool at_end = i >= count;
        size_t index = at_end ? style_index : styleIndexAt(segments_[static_cast<size_t>(i)].start);
        const bool changed = at_end || !style_known || index != style_index;
        if (changed) {
            const FXQTextStyle& style = styles_[index].style;
            const bool table_style = !at_end && (style.flags & TEXTSTYLE_TABLE);
            if (!at_end && ((table_style && !in_table) || !style_known)) {
                in_table = true;
                column_moved = false;
                second_pass = false;
                // A fixed table width gives the column at once. With margin 4, unit 8, width 10
                // and pad 2 it lies at 4 + 8 * 12 = 100, and no second pass comes from such a
                // style.
                if (style.tableWidth) column_x = margin_left_ + unit * (style.tableWidth + style.tablePad);
                restart = {i, lines_.size()};
            } else if (in_table && (at_end || !table_style)) {
                // Lays the table out again from its first segment with the widest column found,
                // which column_x keeps. second_pass allows this once per table, so the loop cannot
                // go round for ever.
                if (column_moved && !second_pass && restart.segment < count) {
                    second_pass = true;
                    column_moved = false;
                    lines_.resize(restart.lines);
                    i = restart.segment;
                    line_first = i;
                    // Set to the table's first style so that the loop sees no style change there;
                    // a change could be taken for a new table and clear second_pass.
                    style_index = styleIndexAt(segments_[static_cast<size_t>(i)].start);
                    style_known = true;
                    continue;
                }
                in_table = false;
                column_x = 0;
                column_moved = false;
                restart = {i, lines_.size()};
            }
        }
        if (at_end) break;
        style_index = index;
        style_known = true;
        const FXQTextStyle& style = styles_[style_index].style;
        FXQTextSegment& segment = segments_[static_cast<size_t>(i)];

        if (i == line_first) {
            gaps = 0;
            // A wrapped row continues under its second column instead of at the margin; other
            // lines start at the margin plus their indent.
            if (style.flags & TEXTSTYLE_COLUMN)
                x = std::max<int64_t>(column_x, margin_left_);
            else
                x = margin_left_ + ((style.flags & TEXTSTYLE_INDENT) ? unit * style.indent : 0);
        }
        if ((segment.flags & TEXTSEG_TAB) && style.tabPoint > 0) {
            const int64_t step = unit * style.tabPoint;
            // Goes to the next stop strictly after x. With a step of 32, an offset of 40 gives 64,
            // and exactly 64 gives 96, so a tab never has zero width.
            if (step > 0) x = margin_left_ + step * (std::max<int64_t>(x - margin_left_, 0) / step + 1);
        }
        if (segment.flags & TEXTSEG_COLUMN) {
            if (style.tableWidth) {
                x = std::max<int64_t>(x, margin_left_ + unit * (style.tableWidth + style.tablePad));
            } else {
                // The column is pushed right by the widest first cell. If row one ends at 50 with
                // a pad of 16, the column is at 66; a second row ending at 70 moves it to 86, and
                // the second pass then brings row one there too.
                const int64_t at = std::max(column_x, x + unit * style.tablePad);
                // Rows placed before at a narrower column need a second pass.
                if (at > column_x) {
                    if (column_x > 0) column_moved = true;
                    column_x = at;
                }
                x = at;
            }
        }
        segment.x = text_view_placed(x);
        // Flags survive from the last wrap, perhaps at another width, so the mark is cleared
        // before this run decides anew.
        segment.flags &= ~TEXTSEG_WRAPPED;
        // TEXTSEG_KEEP forbids a break after the segment. When a wrapping style starts exactly at
        // this segment, the flag of the segment before it is left alone, so a no-wrap run still
        // holds on to what directly follows it.
        if (style.flags & TEXTSTYLE_NOWRAP)
            segment.flags |= TEXTSEG_KEEP;
        else if (styles_[style_index].position < segment.start && i > 0)
            segments_[static_cast<size_t>(i - 1)].flags &= ~TEXTSEG_KEEP;

        // The first segment is placed whatever its width, so each line holds something and the
        // loop moves on. Trailing spaces may hang over: with limit 100, a segment at 60 that is 48
        // wide but 40 trimmed still fits.
        if (i != line_first && x + segment.trimmedWidth > limit) {
            if (!wraps || (segment.flags & TEXTSEG_COLUMN)) {
                widen(x + segment.trimmedWidth);
            } else {
                // Looks back from the segment before the overflow for one that allows a break. If
                // the whole line is kept together, it breaks after the first segment. Blanks
                // passed on the way move to the next line and leave the gap count.
                int32_t j = i - 1;
                while (j > line_first && (segments_[static_cast<size_t>(j)].flags & TEXTSEG_KEEP)) {
                    if (segments_[static_cast<size_t>(j)].flags & TEXTSEG_BLANK) --gaps;
                    --j;
                }
                FXQTextSegment& broken = segments_[static_cast<size_t>(j)];
                broken.flags |= TEXTSEG_WRAPPED;
                // A blank at the break has nothing after it to push, so it is no gap either.
                if (broken.flags & TEXTSEG_BLANK) --gaps;
                close_line(j, style.flags, true);
                // Segments after the break were already placed on the old line; going back places
                // them again on the new one.
                i = j + 1;
                // Going back may cross a style boundary. Without this lookup the next round could
                // see a change of style that is only the jump, and end or restart a table.
                style_index = styleIndexAt(segments_[static_cast<size_t>(i)].start);
                continue;
            }
        }
        if (segment.flags & TEXTSEG_FORCED_END) {
            close_line(i, style.flags, true);
        } else {
            x += segment.width;
            if (segment.flags & TEXTSEG_BLANK) ++gaps;
        }
        ++i;
    }
    // Text without a forced end at its tail leaves one open line, which is closed unaligned.
    if (line_first < count) close_line(count - 1, 0, false);
    line_count_ = static_cast<int32_t>(lines_.size());
    flags_ &= ~FLAG_REWRAP;
}

// Stores the width as well, so a later relayout() repeats the wrap at the same limit.
void FXQTextView::wrapAt(int32_t width) {
    wrap_width_ = width;
    relayout();
}

void FXQTextView::relayout() {
    if (flags_ & FLAG_REMEASURE) measure();
    wrap(wrap_width_);
    flags_ &= ~FLAG_REWRAP;
}

// Bars and text depend on each other: a vertical bar narrows the text, and narrower text may need
// more lines. The loop wraps for the bars now shown, lets the base class decide again and stops
// once they stay the same, after two passes at most.
void FXQTextView::layout() {
    const int32_t margins = margin_left_ + margin_right_;
    // Zero means no wrap width has been set yet, so the base layout gets a first one without any
    // bars taken off.
    if (wrap_width_ == 0) {
        wrap_width_ = width_ - margins;
        FXScrollArea::layout();
    }
    // Also after the very first layout: a vertical bar it brought takes
    // its width from the text, which would otherwise run under the bar.
    for (int pass = 0; pass < 2; ++pass) {
        int32_t text_width = width_ - margins;
        // With a width of 300, margins of 10 in all and a bar of 15, the text wraps at 275 instead
        // of 290.
        if (hasBars() && vertical_->shown()) text_width -= vertical_->getDefaultWidth();
        if (text_width != wrap_width_) wrapAt(text_width);
        const bool across = hasBars() && horizontal_->shown();
        const bool down = hasBars() && vertical_->shown();
        FXScrollArea::layout();
        if (!hasBars() || (across == horizontal_->shown() && down == vertical_->shown())) break;
    }
    if (hasBars()) {
        // These steps are what onKeyPress() reads back for the arrow keys, so Up and Down move by
        // one text line.
        vertical_->setLine(getLineHeight());
        horizontal_->setLine(normal_font_ ? normal_font_->getTextWidth(u" ", 1) : 1);
    }
    flags_ &= ~FLAG_DIRTY;
}

int32_t FXQTextView::getContentWidth() {
    if (flags_ & FLAG_REWRAP) relayout();
    return margin_left_ + content_width_ + margin_right_;
}

int32_t FXQTextView::getContentHeight() {
    int32_t lines = hard_line_count_;
    // A view narrower than 2 pixels is not wrapped for its height; hard_line_count_ is used
    // instead of a count from a meaningless width.
    if (width_ >= 2) {
        if (flags_ & FLAG_REWRAP) relayout();
        lines = line_count_;
    }
    return getLineHeight() * lines + margin_top_ + margin_bottom_;
}

// Wraps at a practically unlimited width, so the result is that of the longest unbroken line. This
// replaces lines_ and wrap_width_; layout() notices the different width and wraps again for the
// real one.
int32_t FXQTextView::getDefaultWidth() {
    int32_t text_width = kTextViewUnlimited - margin_left_ - margin_right_;
    if (hasBars() && vertical_->shown()) text_width -= vertical_->getDefaultWidth();
    if (text_width != wrap_width_ || (flags_ & FLAG_REWRAP)) wrapAt(text_width);
    return margin_left_ + content_width_ + margin_right_;
}

// Also leaves the view wrapped at the width asked about, not the one it has. The wrap is skipped
// when that width is already in force and nothing is stale.
int32_t FXQTextView::getDefaultHeight(int32_t width) {
    const int32_t text_width = width - margin_left_ - margin_right_;
    if (text_width != wrap_width_ || (flags_ & FLAG_REWRAP)) wrapAt(text_width);
    return getLineHeight() * line_count_ + margin_top_ + margin_bottom_;
}

void FXQTextView::resize(int32_t w, int32_t h) {
    // Set before the base call, so any size query made from within it already wraps afresh.
    flags_ |= FLAG_REWRAP;
    FXScrollArea::resize(w, h);
}

void FXQTextView::position(int32_t x, int32_t y, int32_t w, int32_t h) {
    // The comparison leaves out a vertical bar. While one takes room, wrap_width_ is smaller, so
    // even a plain move asks for a new wrap; that costs time but does not change the lines.
    if (w - margin_left_ - margin_right_ != wrap_width_) flags_ |= FLAG_REWRAP;
    FXScrollArea::position(x, y, w, h);
}
