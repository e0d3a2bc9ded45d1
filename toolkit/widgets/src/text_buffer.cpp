// The text widget's gap buffer: the gap's moves and growth, whole-text
// operations, replacement with its notifications and the marks it moves,
// and re-indentation.
#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "toolkit/app.h"
#include "toolkit/diagnostics.h"
#include "toolkit/message_types.h"
#include "widgets/text.h"

namespace {

// Keeps the text in one array split by a movable gap, so edits near one place shift little.
// Positions count characters as if the gap were absent; those at or past gap_start_ lie gap_end_ -
// gap_start_ further on in the array. Insertions, removals and shiftText pass through replaceText,
// which checks the range, tells the target and has spliceText change buffer, layout figures and
// marks together. setText instead rebuilds the buffer and resets cursor, selection and scroll
// state.
constexpr int32_t kBufferSlack = 80;

}  // namespace

// Slides only the characters between the old and new gap positions, and the gap keeps its size.
// With the gap at 4 to 10, a move to 2 copies characters 2 and 3 to 8 and 9 and leaves the gap at
// 2 to 8.
void FXText::moveGap(int32_t pos) {
    if (pos == gap_start_) return;
    char16_t* base = buffer_.data();
    const int32_t gap = gap_end_ - gap_start_;
    if (pos < gap_start_)
        std::memmove(base + pos + gap, base + pos, static_cast<size_t>(gap_start_ - pos) * sizeof(char16_t));
    else
        std::memmove(base + gap_start_, base + gap_end_, static_cast<size_t>(pos - gap_start_) * sizeof(char16_t));
    gap_end_ = pos + gap;
    gap_start_ = pos;
}

void FXText::sizegap(int32_t n) {
    if (gap_end_ - gap_start_ >= n) return;
    const size_t after = buffer_.size() - static_cast<size_t>(gap_end_);
    const size_t size = static_cast<size_t>(length_) + static_cast<size_t>(n) + kBufferSlack;
    try {
        buffer_.resize(size);
    } catch (const std::bad_alloc&) {
        fxfatal("%s::sizegap: out of memory.\n", getClassName());
    }
    const int32_t new_end = gap_start_ + n + kBufferSlack;
    char16_t* base = buffer_.data();
    std::memmove(base + new_end, base + gap_end_, after * sizeof(char16_t));
    gap_end_ = new_end;
}

// With the gap behind the last character, the text lies in one run of length_ characters from
// buffer_.data().
void FXText::closeGap() { moveGap(length_); }

int32_t FXText::setText(const FXWString& text) {
    const int32_t n = text.length();
    try {
        buffer_.assign(static_cast<size_t>(n) + kBufferSlack, 0);
    } catch (const std::bad_alloc&) {
        fxfatal("%s::setText: out of memory.\n", getClassName());
    }
    if (n) std::memcpy(buffer_.data(), text.getBuffer(), static_cast<size_t>(n) * sizeof(char16_t));
    gap_start_ = length_ = n;
    gap_end_ = n + kBufferSlack;
    ++text_version_;
    top_pos_ = keep_pos_ = top_row_ = 0;
    sel_start_pos_ = sel_end_pos_ = anchor_pos_ = 0;
    cursor_pos_ = cursor_row_ = cursor_col_ = 0;
    pref_col_ = -1;
    pos_x_ = pos_y_ = 0;
    recalc();
    if (width_ > 1 && height_ > 0) recalc();
    invalidateWhole();
    return length_;
}

FXWString FXText::getText() const {
    FXWString text;
    extractText(text, 0, length_);
    return text;
}

void FXText::extractText(FXWString& out, int32_t pos, int32_t n) const {
    out.remove();
    pos = std::clamp(pos, 0, length_);
    n = std::clamp(n, 0, length_ - pos);
    if (n == 0) return;
    const char16_t* base = buffer_.data();
    const int32_t end = pos + n;
    // The range lies before the gap, after it, or across it in two pieces. With the gap at 4 to
    // 10, pos 2 and n 4 append two characters from index 2 and two from index 10.
    if (end <= gap_start_) {
        out.append(base + pos, n);
    } else if (pos >= gap_start_) {
        out.append(base + pos + gap_end_ - gap_start_, n);
    } else {
        out.append(base + pos, gap_start_ - pos);
        out.append(base + gap_end_, end - gap_start_);
    }
}

int32_t FXText::replaceText(int32_t pos, int32_t n, const FXWString& text, bool notify) {
    // pos + n may not wrap: compare against what follows pos.
    if (n < 0 || pos < 0 || pos > length_ || n > length_ - pos)
        fxfatal("%s::replaceText: bad argument range.\n", getClassName());
    // Sent before the splice, so the handler still finds the old text; SEL_CHANGED follows once
    // buffer, marks and cursor agree again.
    if (notify && target_) {
        FXTextChange change{pos, n, text.length()};
        target_->dispatchMessage(this, fxsel(SEL_REPLACED, message_), &change);
    }
    const int32_t inserted = spliceText(pos, n, text);
    if (notify && target_)
        target_->dispatchMessage(this, fxsel(SEL_CHANGED, message_),
                                 reinterpret_cast<void*>(static_cast<intptr_t>(cursor_pos_)));
    return inserted;
}

int32_t FXText::insertText(int32_t pos, const FXWString& text, bool notify) {
    return replaceText(pos, 0, text, notify);
}

int32_t FXText::removeText(int32_t pos, int32_t n, bool notify) { return replaceText(pos, n, FXWString(), notify); }

int32_t FXText::appendText(const FXWString& text, bool notify) { return replaceText(length_, 0, text, notify); }

int32_t FXText::spliceText(int32_t pos, int32_t n, const FXWString& text) {
    const int32_t m = text.length();
    const uint32_t shown = flags_ & FLAG_TEXT_CURSOR;
    drawCursor(0);

    // The same stretch is measured before and after the edit, so the total height can take just
    // the difference.
    const int32_t rs = priorRowStart(pos);
    const int32_t re = afterLineEnd(pos + n);
    int32_t old_widest = 0, old_height = 0;
    const int32_t old_rows = measureRows(rs, re, old_widest, old_height);

    // Only the growth needs room, because the n removed characters join the gap. With a gap of 1,
    // n 2 and m 3, the copy below runs two characters past the gap, onto exactly those being
    // removed, so the gap must be at pos first.
    sizegap(m - n);
    moveGap(pos);
    if (m) std::memcpy(buffer_.data() + pos, text.getBuffer(), static_cast<size_t>(m) * sizeof(char16_t));
    gap_start_ += m;
    gap_end_ += n;
    length_ += m - n;
    ++text_version_;

    int32_t new_widest = 0, new_height = 0;
    const int32_t new_rows = measureRows(rs, re + m - n, new_widest, new_height);
    updateAfterEdit(rs, re + m - n - rs, re - rs, new_rows, old_rows);
    text_height_ += new_height - old_height;
    text_width_ = std::max(text_width_, new_widest);

    // Marks at or past the end of the replaced range shift, and marks inside it go behind the new
    // text. For pos 5, n 3 and m 1, a mark at 10 becomes 8, one at 7 becomes 6 and one at 4 stays.
    for (int32_t* mark : {&sel_end_pos_, &sel_start_pos_, &anchor_pos_}) {
        if (*mark >= pos + n)
            *mark += m - n;
        else if (*mark >= pos)
            *mark = pos + m;
    }
    if (cursor_pos_ >= re) {
        cursor_pos_ += m - n;
        cursor_row_ += new_rows - old_rows;
    } else if (cursor_pos_ >= rs) {
        if (cursor_pos_ >= pos + n)
            cursor_pos_ += m - n;
        else if (cursor_pos_ >= pos)
            cursor_pos_ = pos + m;
        computeCursorRow();
    }

    // The bars follow the new size; the rows that changed are already
    // marked, so the whole window is not painted again.
    if (width_ > 1 && height_ > 0) layoutBars();
    pref_col_ = -1;
    drawCursor(shown);
    return m;
}

bool FXText::isCharShown(char16_t c) const {
    return (options_ & TEXT_SHOWCONTROL) || u_charType(c) != U_CONTROL_CHAR;
}

// Blanks found at start count as indent, so start should be the first character of a line. One
// replaceText covers the whole range, so the target hears of a single change.
int32_t FXText::shiftText(int32_t start, int32_t end, int32_t columns, bool notify) {
    start = std::max(start, 0);
    end = std::min(end, length_);
    if (start >= end) return 0;
    const int32_t tabs = std::max(tab_columns_, 1);
    FXWString shifted;
    int32_t p = start;
    while (p < end) {
        int32_t indent = 0;
        while (p < end && (charAt(p) == u' ' || charAt(p) == u'\t')) {
            indent = charAt(p) == u' ' ? indent + 1 : (indent / tabs + 1) * tabs;
            ++p;
        }
        if (p < end && charAt(p) != u'\n') {
            // With tabs at 8, an indent of 10 shifted by 8 becomes two tabs and two spaces;
            // shifted by -12 it stops at 0. Blanks directly before a newline are dropped.
            indent = std::max(indent + columns, 0);
            if (!(options_ & TEXT_NO_TABS)) {
                for (int32_t i = 0; i < indent / tabs; ++i) shifted.append(u'\t');
                indent %= tabs;
            }
            for (int32_t i = 0; i < indent; ++i) shifted.append(u' ');
        }
        while (p < end) {
            const char16_t c = charAt(p++);
            shifted.append(c);
            if (c == u'\n') break;
        }
    }
    replaceText(start, end - start, shifted, notify);
    return shifted.length();
}
