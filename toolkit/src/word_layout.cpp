/*
 * Breaks a text into words at the line break positions ICU finds, packs the words into lines no
 * wider than a given width, and places each line horizontally. The order of calls matters: setText
 * measures the words, layout builds the lines from them, and align then sets the offset of each
 * line. Width and height are read from the lines of the last layout, while the natural sizes come
 * from setText alone and count only the breaks written in the text.
 */
#include "toolkit/word_layout.h"

#include <unicode/brkiter.h>

#include <algorithm>

#include "toolkit/app.h"
#include "toolkit/font.h"

// Without an application or its iterator the word list stays empty, so layout makes no lines,
// while the natural height is still that of one line.
void FXWordLayout::setText(const FXWString& text) {
    words_.clear();
    hard_lines_ = 1;
    natural_width_ = 0;
    icu::BreakIterator* breaks = app_ ? app_->getLineBreakIterator() : nullptr;
    if (breaks) {
        breaks->setText(text);
        const char16_t* units = text.getBuffer();
        int32_t p = breaks->first();
        for (int32_t q = breaks->next(); q != icu::BreakIterator::DONE; p = q, q = breaks->next()) {
            FXLayoutWord word;
            word.start = p;
            word.end = q;
            if (units[q - 1] == u' ') word.flags |= FXLayoutWord::BLANK;
            if (units[q - 1] == u'\n') {
                word.flags |= FXLayoutWord::NEWLINE;
                // The newline is cut from the word so that it is not measured. In "ab\ncd" the
                // words are 0 to 2 and 3 to 5, and hard_lines_ becomes 2.
                word.end = q - 1;
                ++hard_lines_;
            }
            words_.push_back(word);
        }
        // The shared iterator keeps a reference to the text it was given:
        // leave it on one that outlives this call.
        static const icu::UnicodeString nothing;
        breaks->setText(nothing);
    }

    const char16_t* units = text.getBuffer();
    int32_t paragraph = 0;
    for (FXLayoutWord& word : words_) {
        word.width = font_->getTextWidth(units + word.start, word.end - word.start);
        if (word.flags & FXLayoutWord::BLANK) {
            int32_t last = word.end;
            while (last > word.start && units[last - 1] == u' ') --last;
            // The width of the trailing blanks is found by subtraction, so that layout can leave
            // them out when the word ends a line.
            word.blankWidth = word.width - font_->getTextWidth(units + word.start, last - word.start);
        }
        paragraph += word.width;
        natural_width_ = std::max(natural_width_, paragraph);
        if (word.flags & FXLayoutWord::NEWLINE) paragraph = 0;
    }
}

// Lines are filled greedily. With words 30, 30 and 30 wide and a width of 70, the first line takes
// two words (60), the third would make 90, and so it opens a second line. A word wider than the
// whole width is still accepted as the first of its line, which keeps the loop moving.
void FXWordLayout::layout(int32_t width) {
    lines_.clear();
    if (words_.empty()) return;
    FXLayoutLine line{words_.front().start, 0, 0, 0};
    bool open = true;      // the line holds at least one word
    bool first = true;     // the next word would be the line's first
    for (size_t i = 0; i < words_.size();) {
        const FXLayoutWord& word = words_[i];
        if (first || line.width + word.width <= width) {
            line.width += word.width;
            open = true;
            first = false;
            if (word.flags & FXLayoutWord::NEWLINE) {
                line.end = word.end;
                line.width -= word.blankWidth;
                lines_.push_back(line);
                open = false;
                first = true;
                if (i + 1 < words_.size()) line = FXLayoutLine{words_[i + 1].start, 0, 0, 0};
            }
            ++i;
            continue;
        }
        // A word was already placed on this line, so i is at least 1. The index is not advanced:
        // the same word is tried again as the first of the new line.
        const FXLayoutWord& previous = words_[i - 1];
        line.end = previous.end;
        line.width -= previous.blankWidth;
        lines_.push_back(line);
        line = FXLayoutLine{word.start, 0, 0, 0};
        first = true;
        open = false;
    }
    // After a final newline the line is already stored and open is false, so no further line is
    // added.
    if (open) {
        line.end = words_.back().end;
        line.width -= words_.back().blankWidth;
        lines_.push_back(line);
    }
}

void FXWordLayout::align(int32_t width, int32_t mode) {
    for (FXLayoutLine& line : lines_) {
        switch (mode) {
            case LAYOUT_ALIGN_CENTER:
                line.x = line.width < width ? (width - line.width) / 2 : 0;
                break;
            case LAYOUT_ALIGN_RIGHT:
                line.x = width - line.width;
                break;
            default:
                line.x = 0;
                break;
        }
    }
}

int32_t FXWordLayout::getWidth() const {
    int32_t widest = 0;
    for (const FXLayoutLine& line : lines_) widest = std::max(widest, line.width);
    return widest;
}

int32_t FXWordLayout::getHeight() const { return static_cast<int32_t>(lines_.size()) * font_->getFontHeight(); }

int32_t FXWordLayout::getNaturalHeight() const { return hard_lines_ * font_->getFontHeight(); }

// This is a trial layout: the current lines, with their offsets, are put back afterwards, so the
// caller's layout is unchanged.
int32_t FXWordLayout::getHeightForWidth(int32_t width) {
    std::vector<FXLayoutLine> saved = lines_;
    layout(width);
    const int32_t height = getHeight();
    lines_ = std::move(saved);
    return height;
}
