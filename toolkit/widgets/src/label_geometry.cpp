// Measuring the label's text and placing text and icon inside it.
#include <algorithm>

#include "toolkit/font.h"
#include "toolkit/icon.h"
#include "toolkit/word_layout.h"
#include "widgets/label.h"

namespace {

// Works out how big a label's text and icon are and where each sits inside the padding and border.
// placeContents drives the work: measureText sets the size in text_rect_ and, for a single line,
// how many characters are visible and whether dots follow. justifyX and justifyY then turn the
// sizes into positions. getDefaultWidth and getDefaultHeight run apart from that path, working
// from the full text and leaving both rectangles alone.
constexpr int32_t kIconTextSpacing = 4;
constexpr char16_t kMeasuredDots[] = u"...";
// Has to match the literal above; the array holds one element more, the terminator.
constexpr int32_t kMeasuredDotsLength = 3;

int32_t dots_width(const FXFont* font) { return font ? font->getTextWidth(kMeasuredDots, kMeasuredDotsLength) : 0; }

int32_t text_width(const FXFont* font, const char16_t* text, int32_t length) {
    return font ? font->getTextWidth(text, length) : 0;
}

int32_t font_height(const FXFont* font) { return font ? font->getFontHeight() : 0; }

}  // namespace

// A negative width stands for the label's current one. With width 100, paddings of 5, a border of
// 2 and a 16 wide icon beside the text, 100 - 10 - 4 - 20 leaves 66. The result can be negative in
// a narrow label.
int32_t FXLabel::getTextSpace(int32_t width) {
    if (width < 0) width = width_;
    int32_t space = width - padleft_ - padright_ - 2 * border_;
    // An icon above or below the text takes none of its line.
    if ((options_ & (ICON_BEFORE_TEXT | ICON_AFTER_TEXT)) && getIconSpaceWidth() != 0)
        space -= getIconSpaceWidth() + kIconTextSpacing;
    return space;
}

int32_t FXLabel::getIconWidth() { return icon_ ? icon_->getWidth() : 0; }

int32_t FXLabel::getMaxWidth() { return 0x7fffffff; }

int32_t FXLabel::getMaxHeight() { return 0x7fffffff; }

int32_t FXLabel::getIconSpaceWidth() { return icon_ ? icon_->getWidth() : 0; }

int32_t FXLabel::getIconSpaceHeight() { return icon_ ? icon_->getStateHeight() : 0; }

// Binary search for the longest prefix narrower than the room, relying on longer prefixes not
// being narrower. On entry width must hold the full text's width; on return it holds the prefix's
// width without dots. With ten characters of 10, room 64 and dots 15, the limit is 49: probes of
// 5, 2, 3 and 4 characters end at 4, and width becomes 40.
int32_t FXLabel::fitText(const char16_t* text, int32_t length, int32_t& width, const FXFont* font,
                         int32_t available, bool ellipsis) {
    if (available >= width) return length;
    if (ellipsis) available -= dots_width(font);
    int32_t lo = 0, hi = length, measured = -1, measured_width = 0;
    while (lo < hi) {
        // Rounds up: with lo 3 and hi 4, rounding down would probe 3 again and never end.
        const int32_t mid = (lo + hi + 1) / 2;
        const int32_t w = text_width(font, text, mid);
        measured = mid;
        measured_width = w;
        // A prefix exactly as wide as the room does not fit.
        if (w < available)
            lo = mid;
        else
            hi = mid - 1;
    }
    // The last probe may have been one that failed, so its width is reused only if it was for lo.
    width = measured == lo ? measured_width : text_width(font, text, lo);
    return lo;
}

void FXLabel::measureText(int32_t width) {
    const int32_t available = getTextSpace(width);
    if (multiLine()) {
        FXWordLayout* words = getWordLayout();
        words->layout(available);
        const int32_t tw = words->getWidth();
        text_rect_.w = static_cast<int16_t>(tw);
        text_rect_.h = static_cast<int16_t>(words->getHeight());
        // Right is tested first, so it wins when the left and right bits are both set.
        if (options_ & JUSTIFY_RIGHT)
            words->align(tw, LAYOUT_ALIGN_RIGHT);
        else if (!(options_ & JUSTIFY_LEFT))
            words->align(tw, LAYOUT_ALIGN_CENTER);
        return;
    }
    const int32_t length = label_.length();
    const char16_t* text = label_.getBuffer();
    const int32_t full = text_width(font_, text, length);
    int32_t tw = full;
    if (available < full) {
        const bool shortened = (style_ & LABEL_SHORTENED) != 0;
        // tw goes in as the full width, which fitText compares with the room.
        visible_ = fitText(text, length, tw, font_, available, shortened);
        if (shortened) {
            // fitText kept this room free; in its example the text becomes 40 + 15 = 55 wide.
            tw += dots_width(font_);
            state_ |= LABEL_STATE_DOTS;
        } else {
            state_ &= ~LABEL_STATE_DOTS;
        }
    } else {
        visible_ = length;
        state_ &= ~LABEL_STATE_DOTS;
    }
    text_rect_.w = static_cast<int16_t>(tw);
    text_rect_.h = static_cast<int16_t>(font_height(font_));
}

// The sizes must be in place before justifyX and justifyY run. The width passed in affects
// wrapping and shortening, while the positions follow width_ and height_. An empty label gets a
// zero text size, which also drops the gap beside the icon.
void FXLabel::placeContents(int32_t width) {
    if (!label_.isEmpty())
        measureText(width);
    else
        text_rect_ = FXRect{0, 0, 0, 0};
    icon_rect_.w = static_cast<int16_t>(getIconSpaceWidth());
    icon_rect_.h = static_cast<int16_t>(getIconSpaceHeight());
    int32_t tx = 0, ix = 0, ty = 0, iy = 0;
    justifyX(tx, ix, text_rect_.w, icon_rect_.w);
    justifyY(ty, iy, text_rect_.h, icon_rect_.h);
    text_rect_.x = static_cast<int16_t>(tx);
    text_rect_.y = static_cast<int16_t>(ty);
    icon_rect_.x = static_cast<int16_t>(ix);
    icon_rect_.y = static_cast<int16_t>(iy);
}

int32_t FXLabel::justifyX(int32_t& tx, int32_t& ix, int32_t tw, int32_t iw) const {
    const int32_t left = padleft_ + border_;
    const int32_t right = width_ - padright_ - border_;
    const int32_t room = right - left;
    // An icon or text on its own gets no gap, so it is centred exactly.
    const int32_t s = (tw && iw) ? kIconTextSpacing : 0;
    const bool before = (options_ & ICON_BEFORE_TEXT) != 0;
    const bool after = !before && (options_ & ICON_AFTER_TEXT);
    switch (options_ & JUSTIFY_HZ_APART) {
        case JUSTIFY_HZ_APART:
            if (before) {
                ix = left;
                tx = right - tw;
            } else if (after) {
                tx = left;
                ix = right - iw;
            } else {
                ix = tx = left;
            }
            break;
        case JUSTIFY_LEFT:
            if (before) {
                ix = left;
                tx = left + iw + s;
            } else if (after) {
                tx = left;
                ix = left + tw + s;
            } else {
                ix = tx = left;
            }
            break;
        case JUSTIFY_RIGHT:
            if (before) {
                tx = right - tw;
                ix = right - tw - s - iw;
            } else if (after) {
                ix = right - iw;
                tx = right - iw - s - tw;
            } else {
                ix = right - iw;
                tx = right - tw;
            }
            break;
        default:
            if (before) {
                // With left 5, room 90, icon 16, text 40 and gap 4, the icon starts at 5 + 30 / 2
                // = 20 and the text at 40, leaving 15 free on both sides.
                ix = left + (room - tw - iw - s) / 2;
                tx = ix + iw + s;
            } else if (after) {
                tx = left + (room - tw - iw - s) / 2;
                ix = tx + tw + s;
            } else {
                // Neither one is beside the other, so both are centred separately and may overlap
                // on this axis.
                ix = left + (room - iw) / 2;
                tx = left + (room - tw) / 2;
            }
            break;
    }
    return s;
}

// No gap between icon and text on this axis.
void FXLabel::justifyY(int32_t& ty, int32_t& iy, int32_t th, int32_t ih) const {
    const int32_t top = padtop_ + border_;
    const int32_t bottom = height_ - padbottom_ - border_;
    const int32_t room = bottom - top;
    const bool above = (options_ & ICON_ABOVE_TEXT) != 0;
    const bool below = !above && (options_ & ICON_BELOW_TEXT);
    switch (options_ & JUSTIFY_VT_APART) {
        case JUSTIFY_VT_APART:
            if (above) {
                iy = top;
                ty = bottom - th;
            } else if (below) {
                ty = top;
                iy = bottom - ih;
            } else {
                iy = ty = top;
            }
            break;
        case JUSTIFY_TOP:
            if (above) {
                iy = top;
                ty = top + ih;
            } else if (below) {
                ty = top;
                iy = top + th;
            } else {
                iy = ty = top;
            }
            break;
        case JUSTIFY_BOTTOM:
            if (above) {
                ty = bottom - th;
                iy = bottom - th - ih;
            } else if (below) {
                iy = bottom - ih;
                ty = bottom - ih - th;
            } else {
                iy = bottom - ih;
                ty = bottom - th;
            }
            break;
        default:
            if (above) {
                // With top 5, room 40, icon 16 and text 14, the icon starts at 10 and the text at
                // 26.
                iy = top + (room - th - ih) / 2;
                ty = iy + ih;
            } else if (below) {
                ty = top + (room - th - ih) / 2;
                iy = ty + th;
            } else {
                iy = top + (room - ih) / 2;
                ty = top + (room - th) / 2;
            }
            break;
    }
}

int32_t FXLabel::getDefaultWidth() {
    const int32_t iw = getIconSpaceWidth();
    int32_t tw = 0;
    if (!label_.isEmpty())
        tw = multiLine() ? getWordLayout()->getNaturalWidth() : text_width(font_, label_.getBuffer(), label_.length());
    int32_t w;
    // The sum matches getTextSpace: icon 16, text 40, gap 4, paddings of 5 and border 2 give 74,
    // from which getTextSpace gets 40 back, so a single line is not shortened at its default
    // width.
    if (options_ & (ICON_BEFORE_TEXT | ICON_AFTER_TEXT))
        w = iw + tw + ((iw && tw) ? kIconTextSpacing : 0);
    else
        w = std::max(iw, tw);
    return std::min(w + padleft_ + padright_ + 2 * border_, getMaxWidth());
}

int32_t FXLabel::getDefaultHeight(int32_t width) {
    const int32_t ih = getIconSpaceHeight();
    int32_t th = 0;
    if (!label_.isEmpty()) {
        if (multiLine()) {
            FXWordLayout* words = getWordLayout();
            // Wrapping matters only when the room is less than the natural width; a single line
            // keeps the font's height at any width.
            const int32_t available = getTextSpace(width);
            th = available < words->getNaturalWidth() ? words->getHeightForWidth(available)
                                                      : words->getNaturalHeight();
        } else {
            th = font_height(font_);
        }
    }
    const int32_t h = (options_ & (ICON_ABOVE_TEXT | ICON_BELOW_TEXT)) ? ih + th : std::max(ih, th);
    return h + padtop_ + padbottom_ + 2 * border_;
}
