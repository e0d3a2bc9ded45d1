#pragma once
// Walking a segment of the text view in parts of one style: measuring,
// drawing and hit testing share it.
#include <cstring>

#include "appframe/text_view.h"
#include "toolkit/font.h"

template <class Part>
int32_t FXQTextView::walkParts(const FXQTextSegment& segment, uint32_t split, Part&& part) const {
    const char16_t* units = text_.getBuffer();
    size_t index = styleIndexAt(segment.start);
    int32_t from = segment.start;
    int32_t x = 0;
    while (from < segment.end || from == segment.start) {
        const FXQTextStyle& style = styles_[index].style;
        // The part runs to the next style inside the segment that differs
        // in the split bits (all of them: any style change).
        size_t next = index + 1;
        while (next < styles_.size() && styles_[next].position < segment.end &&
               (split != ~0u ? (styles_[next].style.flags & split) == (style.flags & split)
                             : std::memcmp(&styles_[next].style, &style, sizeof style) == 0))
            ++next;
        const int32_t to =
            next < styles_.size() && styles_[next].position < segment.end ? styles_[next].position : segment.end;
        FXFont* font = fontFor(style);
        const int32_t width = to > from && font ? font->getTextWidth(units + from, to - from) : 0;
        part(from, to, style, x, width);
        x += width;
        if (to >= segment.end) break;
        from = to;
        index = next;
    }
    return x;
}

