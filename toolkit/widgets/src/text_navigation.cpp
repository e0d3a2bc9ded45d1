// Positions in the text widget: lines, wrapped rows, words and braces.
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <vector>

#include "toolkit/app.h"
#include "widgets/text.h"

namespace {

// Finds line, row, word and brace positions from any position in the text. Line functions scan for
// line feeds. Row functions build on them: wrapping can only be worked out forward, so they start
// at the beginning of a line and call wrapEnd until they reach the place they want, and without
// word wrap they fall back on the lines. Word functions ask the application's break iterator,
// which textIterator first points at this widget's current text.
constexpr char16_t kOpenBraces[] = u"{[(";
// Matched by index with the opening braces, so both arrays must keep the same order.
constexpr char16_t kCloseBraces[] = u"}])";

bool is_word_char(char16_t c) { return u_isalnum(c); }

}  // namespace

// Returns the iterator set to this text, or null if there is none or ICU reports an error. Setting
// the text is skipped when the iterator already holds it, which matters because wrapping calls
// this for every row.
icu::BreakIterator* FXText::textIterator(icu::BreakIterator* iterator) {
    if (!iterator) return nullptr;
    // The line and word iterators are handed the text separately, so each has its own version
    // number.
    const bool line = iterator == getApp()->getLineBreakIterator();
    uint64_t& handed = line ? line_iterator_version_ : word_iterator_version_;
    UErrorCode status = U_ZERO_ERROR;
    UText held = UTEXT_INITIALIZER;
    iterator->getUText(&held, status);
    // The iterator belongs to the application and may have been given other text since. The
    // version alone would not show that, so the buffer address and length are compared too.
    const bool current = U_SUCCESS(status) && handed == text_version_ && held.context == buffer_.data() &&
                         utext_nativeLength(&held) == length_;
    utext_close(&held);
    if (current) return iterator;
    // ICU reads the text as one run of characters, so the gap has to be closed before the buffer
    // is opened.
    closeGap();
    status = U_ZERO_ERROR;
    UText text = UTEXT_INITIALIZER;
    utext_openUChars(&text, buffer_.data(), length_, &status);
    iterator->setText(&text, status);
    // The iterator keeps its own shallow clone, so this handle can be closed; the characters
    // themselves are still read from buffer_.
    utext_close(&text);
    if (U_FAILURE(status)) return nullptr;
    // Recorded only after success, so a failed attempt is tried again.
    handed = text_version_;
    return iterator;
}

// Logical lines.

int32_t FXText::lineStartOf(int32_t pos) const {
    pos = std::clamp(pos, 0, length_);
    while (pos > 0 && charAt(pos - 1) != u'\n') --pos;
    return pos;
}

int32_t FXText::lineEndOf(int32_t pos) const {
    pos = std::clamp(pos, 0, length_);
    while (pos < length_ && charAt(pos) != u'\n') ++pos;
    return pos;
}

int32_t FXText::nextLineStart(int32_t pos, int32_t n) const {
    pos = std::clamp(pos, 0, length_);
    while (n > 0 && pos < length_) {
        // Steps past the line feed before counting it, so the result is the first position of the
        // next line, or length_ if the lines run out.
        if (charAt(pos++) == u'\n') --n;
    }
    return pos;
}

int32_t FXText::prevLineStart(int32_t pos, int32_t n) const {
    pos = std::clamp(pos, 0, length_);
    if (n < 1) return pos;
    while (pos > 0) {
        // The first line feed met only ends the search through the current line, hence the test
        // below zero. In "ab\ncd\nef" from 7 with n = 1, the one at 5 brings n to 0 and the one at
        // 2 to -1, giving 3.
        if (charAt(pos - 1) == u'\n' && --n < 0) return pos;
        --pos;
    }
    return 0;
}

int32_t FXText::afterLineEnd(int32_t pos) const {
    const int32_t end = lineEndOf(pos);
    // A last line without a line feed gives length_ + 1, the same end that makes countLineBreaks
    // and measureRows count that line.
    return end < length_ ? end + 1 : length_ + 1;
}

int32_t FXText::countLineBreaks(int32_t start, int32_t end) const {
    start = std::clamp(start, 0, length_);
    int32_t count = 0;
    const int32_t stop = std::min(end, length_);
    for (int32_t p = start; p < stop; ++p) count += charAt(p) == u'\n';
    // An end past the text counts the last line, which no line feed closes.
    if (end > length_) ++count;
    return count;
}

// Wrapped rows; without wrapping they are the lines.

int32_t FXText::rowStartOf(int32_t pos) {
    pos = std::clamp(pos, 0, length_);
    int32_t start = lineStartOf(pos);
    if (!(options_ & TEXT_WORDWRAP)) return start;
    for (;;) {
        const int32_t next = wrapEnd(start);
        // Stops at the row that reaches beyond pos, at the text's last row, or when wrapping makes
        // no progress.
        if (next > pos || next >= length_ || next <= start) return start;
        start = next;
    }
}

int32_t FXText::rowEndOf(int32_t pos) {
    pos = std::clamp(pos, 0, length_);
    if (!(options_ & TEXT_WORDWRAP)) return lineEndOf(pos);
    const int32_t start = rowStartOf(pos);
    int32_t end = wrapEnd(start);
    // The blank or line feed that ends the row is left out, unless pos is already behind it.
    if (end > start && pos < end && u_isWhitespace(charAt(end - 1))) --end;
    return end;
}

int32_t FXText::nextRowStart(int32_t pos, int32_t n) {
    if (!(options_ & TEXT_WORDWRAP)) return nextLineStart(pos, n);
    int32_t start = rowStartOf(pos);
    for (; n > 0; --n) {
        if (start >= length_) return length_;
        start = wrapEnd(start);
    }
    return start;
}

// Steps back n rows by wrapping each earlier line from its start and counting from the end of the
// list. If a line gives 4 rows and n is 2, starts[2] is the answer; if it gives fewer than n, they
// are taken off and the search goes on a line higher. Stops at 0.
int32_t FXText::prevRowStart(int32_t pos, int32_t n) {
    if (!(options_ & TEXT_WORDWRAP)) return prevLineStart(pos, n);
    int32_t start = rowStartOf(pos);
    std::vector<int32_t> starts;
    while (n > 0 && start > 0) {
        // The rows of the line before start, oldest first.
        starts.clear();
        // If start is in the middle of a line, start - 1 is still in that line, so its earlier
        // rows are taken first.
        const int32_t line = lineStartOf(start - 1);
        for (int32_t row = line; row < start;) {
            starts.push_back(row);
            const int32_t next = wrapEnd(row);
            if (next <= row) break;
            row = next;
        }
        const int32_t count = static_cast<int32_t>(starts.size());
        if (count >= n) return starts[static_cast<size_t>(count - n)];
        n -= count;
        start = line;
    }
    return start;
}

// Gives the row before the one with pos, but never leaves the line: with rows at 0, 10 and 20,
// position 25 gives 10, and a position in the first row gives the line's start.
int32_t FXText::priorRowStart(int32_t pos) {
    pos = std::clamp(pos, 0, length_);
    const int32_t line = lineStartOf(pos);
    if (!(options_ & TEXT_WORDWRAP)) return line;
    int32_t prior = line;
    int32_t start = line;
    for (;;) {
        const int32_t next = wrapEnd(start);
        if (next > pos || next >= length_ || next <= start) return prior;
        prior = start;
        start = next;
    }
}

// Start should be a row start, since wrapping goes on from there. An end of length_ + 1 includes
// the last row.
int32_t FXText::countRows(int32_t start, int32_t end) {
    if (!(options_ & TEXT_WORDWRAP)) return countLineBreaks(start, end);
    start = std::clamp(start, 0, length_);
    int32_t rows = 0;
    while (start < end) {
        ++rows;
        if (start >= length_) break;
        start = wrapEnd(start);
    }
    return rows;
}

// Words, through the application's word break iterator.

int32_t FXText::wordLeft(int32_t pos) {
    icu::BreakIterator* words = textIterator(getApp()->getWordBreakIterator());
    if (!words) return pos;
    if (pos > length_) pos = length_ - 1;
    if (pos < 1) return 0;
    int32_t boundary = words->preceding(pos);
    while (boundary > 0 && !is_word_char(charAt(boundary - 1))) {
        const int32_t previous = words->previous();
        if (previous == icu::BreakIterator::DONE) break;
        boundary = previous;
    }
    return std::max(boundary, 0);
}

int32_t FXText::wordRight(int32_t pos) {
    icu::BreakIterator* words = textIterator(getApp()->getWordBreakIterator());
    if (!words) return pos;
    pos = std::clamp(pos, 0, length_);
    if (pos >= length_) return length_;
    int32_t boundary = words->following(pos);
    // Passes over stretches that begin with neither letter nor digit: in "foo, bar" from 0, the
    // boundaries 3 and 4 are skipped and 5 is returned.
    while (boundary != icu::BreakIterator::DONE && boundary < length_ && !is_word_char(charAt(boundary))) {
        const int32_t next = words->next();
        if (next == icu::BreakIterator::DONE) break;
        boundary = next;
    }
    return boundary == icu::BreakIterator::DONE ? length_ : boundary;
}

int32_t FXText::wordStartAt(int32_t pos) {
    icu::BreakIterator* words = textIterator(getApp()->getWordBreakIterator());
    if (!words) return pos;
    if (pos < 1) return 0;
    if (pos >= length_) pos = length_ - 1;
    // Asking from pos + 1 lets a boundary at pos itself count, so a position already at a word's
    // start stays there.
    const int32_t boundary = words->preceding(pos + 1);
    return boundary == icu::BreakIterator::DONE ? length_ : boundary;
}

int32_t FXText::wordEndAt(int32_t pos) {
    icu::BreakIterator* words = textIterator(getApp()->getWordBreakIterator());
    // Together with wordStartAt returning pos, this makes a single character the word when there
    // is no iterator.
    if (!words) return pos + 1;
    if (pos >= length_) return length_;
    const int32_t boundary = words->following(std::max(pos, 0));
    return boundary == icu::BreakIterator::DONE ? length_ : boundary;
}

// Braces.

int32_t FXText::matchBrace(int32_t pos, int32_t lo, int32_t hi, char16_t ch, int32_t level) const {
    lo = std::max(lo, 0);
    hi = std::min(hi, length_ - 1);
    for (int i = 0; i < 3; ++i) {
        if (ch == kOpenBraces[i]) {
            for (int32_t p = pos + 1; p <= hi; ++p) {
                const char16_t c = charAt(p);
                if (c == kOpenBraces[i]) {
                    ++level;
                } else if (c == kCloseBraces[i]) {
                    // In "(a(b))" from 0 with level 1, the brace at 2 raises the level to 2, the
                    // one at 4 lowers it to 1, and the one at 5 is returned.
                    if (level == 1) return p;
                    --level;
                }
            }
            return -1;
        }
        if (ch == kCloseBraces[i]) {
            for (int32_t p = std::min(pos - 1, hi); p >= lo; --p) {
                const char16_t c = charAt(p);
                if (c == kCloseBraces[i]) {
                    ++level;
                } else if (c == kOpenBraces[i]) {
                    if (level == 1) return p;
                    --level;
                }
            }
            return -1;
        }
    }
    return -1;
}
