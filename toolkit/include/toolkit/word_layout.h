#pragma once
// Lays a text out in lines for a width: the text is split at the line-break
// opportunities of the application's line-break iterator, every piece is
// measured with the font, lines are filled greedily and hard newlines
// honoured; then each line gets an x offset for its alignment. Callers run
// setText, layout and align, then read the lines.
#include <cstdint>
#include <vector>

#include "toolkit/wstring.h"

class FXApp;
class FXFont;

struct FXLayoutWord {
    enum : uint8_t {
        NEWLINE = 1,  // ends its line with a newline, which is not part of the word
        BLANK = 8,    // its last unit is a blank
    };
    int32_t start = 0;
    int32_t end = 0;  // exclusive
    int32_t width = 0;
    int32_t blankWidth = 0;  // of its trailing blanks
    uint8_t flags = 0;
};

struct FXLayoutLine {
    int32_t start = 0;  // of its first word
    int32_t end = 0;    // of its last word
    int32_t width = 0;  // without the trailing blanks of its last word
    int32_t x = 0;      // offset from alignment
};

enum FXLayoutAlign : int32_t { LAYOUT_ALIGN_LEFT = 0, LAYOUT_ALIGN_CENTER = 1, LAYOUT_ALIGN_RIGHT = 2 };

class FXWordLayout {
public:
    // The font is not owned.
    FXWordLayout(FXApp* app, const FXFont* font) : app_(app), font_(font) {}
    virtual ~FXWordLayout() = default;

    void setText(const FXWString& text);
    void layout(int32_t width);
    void align(int32_t width, int32_t mode);
    // The widest line; 0 without lines.
    int32_t getWidth() const;
    int32_t getHeight() const;

    virtual int32_t getNaturalWidth() const { return natural_width_; }
    virtual int32_t getNaturalHeight() const;
    // The height a layout for that width would take; the lines stay.
    virtual int32_t getHeightForWidth(int32_t width);

    const std::vector<FXLayoutWord>& words() const { return words_; }
    const std::vector<FXLayoutLine>& lines() const { return lines_; }
    int32_t hardLines() const { return hard_lines_; }

private:
    FXApp* app_;
    const FXFont* font_;
    std::vector<FXLayoutWord> words_;
    std::vector<FXLayoutLine> lines_;
    int32_t hard_lines_ = 0;
    int32_t natural_width_ = 0;
};
