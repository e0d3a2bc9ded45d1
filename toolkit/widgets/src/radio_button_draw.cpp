// The radio button's classic drawing from filled rectangles, and the face
// the theme may draw instead.
#include "toolkit/app.h"
#include "toolkit/dc.h"
#include "toolkit/font.h"
#include "toolkit/theme.h"
#include "widgets/radio_button.h"

namespace {

// Rectangles of the circle as offsets from the mark's corner.
struct Part {
    int16_t x, y, w, h;
};

// Together the tables cover a 12 by 12 square, offsets 0 to 11. The interior spans 2 to 9 both
// ways and the dot 4 to 7, which centres it.
constexpr Part kInterior[] = {{4, 2, 4, 1}, {3, 3, 6, 1}, {2, 4, 8, 4}, {3, 8, 6, 1}, {4, 9, 4, 1}};
constexpr Part kShadow[] = {{4, 0, 4, 1}, {2, 1, 2, 1}, {8, 1, 2, 1}, {1, 2, 1, 2}, {0, 4, 1, 4}, {1, 8, 1, 2}};
constexpr Part kBorder[] = {{4, 1, 4, 1}, {2, 2, 2, 1}, {8, 2, 2, 1}, {2, 3, 1, 1}, {1, 4, 1, 4}, {2, 8, 1, 2}};
constexpr Part kHilite[] = {{10, 2, 1, 2}, {11, 4, 1, 4}, {10, 8, 1, 2}, {8, 10, 2, 1}, {2, 10, 2, 1}, {4, 11, 4, 1}};
constexpr Part kBase[] = {{9, 3, 1, 1}, {10, 4, 1, 4}, {9, 8, 1, 1}, {8, 9, 2, 1}, {3, 9, 1, 1}, {4, 10, 4, 1}};
constexpr Part kDot[] = {{5, 4, 2, 1}, {4, 5, 4, 2}, {5, 7, 2, 1}};

// N is deduced from the table, so a part can be added without changing a count. A part at offset 5
// with the mark at x = 3 lands at 8, and all rectangles go out in one call.
template <size_t N>
void fill(FXDC& dc, FXColor colour, const Part (&parts)[N], int32_t x, int32_t y) {
    FXRect rects[N];
    for (size_t i = 0; i < N; ++i) rects[i] = FXRect(x + parts[i].x, y + parts[i].y, parts[i].w, parts[i].h);
    dc.setForeground(colour);
    dc.fillRectangles(rects, N);
}

}  // namespace

void FXRadioButton::draw(FXDC& dc, const FXRect& rect) {
    const bool enabled = isEnabled();
    if (!(flags_ & FLAG_WINDOWLESS)) {
        dc.setForeground(back_color_);
        dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
    }
    const int32_t x = icon_rect_.x;
    const int32_t y = icon_rect_.y;
    // The interior and the four ring tables share no pixel, so their order is free, but the dot
    // lies inside the interior and must be drawn after it.
    fill(dc, enabled ? radio_color_ : base_color_, kInterior, x, y);
    fill(dc, shadow_color_, kShadow, x, y);
    fill(dc, border_color_, kBorder, x, y);
    fill(dc, hilite_color_, kHilite, x, y);
    fill(dc, base_color_, kBase, x, y);
    // Any state but CHECK_FALSE gets the dot, so CHECK_MAYBE looks the same as CHECK_TRUE here.
    if (check_ != CHECK_FALSE) fill(dc, enabled ? text_color_ : shadow_color_, kDot, x, y);
    if (!label_.isEmpty()) {
        dc.setTextFont(font_);
        if (enabled) {
            dc.setForeground(text_color_);
            drawLabel(dc, rect, true);
            if (hasFocus())
                drawFocusRectangle(dc, text_rect_.x - 1, text_rect_.y - 1, text_rect_.w + 2, text_rect_.h + 2);
        } else {
            drawEmbossedLabel(dc, rect);
        }
    }
    drawFrame(dc, 0, 0, width_, height_);
}

// The theme is asked first; without a theme, or when drawCheck() returns false, the classic
// drawing is used.
void FXRadioButton::drawFace(FXDC& dc, const FXRect& rect) {
    if (FXTheme* theme = getApp()->getTheme(); theme && theme->drawCheck(dc, this, false, check_)) return;
    draw(dc, rect);
}
