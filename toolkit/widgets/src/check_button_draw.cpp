// The check box's classic drawing from one-pixel rectangles and six line
// segments, and the face the theme may draw instead.
#include "toolkit/app.h"
#include "toolkit/dc.h"
#include "toolkit/font.h"
#include "toolkit/theme.h"
#include "widgets/check_button.h"

namespace {

// FXSegment is filled with 16-bit coordinates, so both ends must lie within -32768 to 32767.
FXSegment segment(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return {static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2), static_cast<int16_t>(y2)};
}

}  // namespace

// Paints from back to front: background, box edges, box fill, mark, label, frame. The box drawn
// here is 13 pixels a side whatever size the theme reports: an outer ring at offsets 0 and 12, an
// inner one at 1 and 11, and a 9 by 9 field at offsets 2 to 10.
void FXCheckButton::draw(FXDC& dc, const FXRect& rect) {
    const bool enabled = isEnabled();
    const bool maybe = check_ == CHECK_MAYBE;
    dc.setForeground(back_color_);
    dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
    const int32_t x = icon_rect_.x;
    const int32_t y = icon_rect_.y;
    dc.setForeground(shadow_color_);
    dc.fillRectangle(x, y, 12, 1);
    dc.fillRectangle(x, y, 1, 12);
    dc.setForeground(border_color_);
    dc.fillRectangle(x + 1, y + 1, 10, 1);
    dc.fillRectangle(x + 1, y + 1, 1, 10);
    dc.setForeground(hilite_color_);
    dc.fillRectangle(x, y + 12, 13, 1);
    dc.fillRectangle(x + 12, y, 1, 13);
    dc.setForeground(base_color_);
    dc.fillRectangle(x + 1, y + 11, 11, 1);
    dc.fillRectangle(x + 11, y + 1, 1, 11);
    // A disabled or undecided box is filled with the base colour and its mark drawn in the shadow
    // colour, so CHECK_MAYBE shows a dimmed mark.
    dc.setForeground(enabled && !maybe ? box_color_ : base_color_);
    dc.fillRectangle(x + 2, y + 2, 9, 9);
    if (check_ != CHECK_FALSE) {
        FXSegment mark[6];
        for (int32_t i = 0; i < 3; ++i) {
            // Each pass lies one pixel below the last, which thickens the stroke to three. For i =
            // 0 it runs from (3, 5) down to (5, 7) and up to (9, 3), counted from the box's
            // corner.
            mark[2 * i] = segment(x + 3, y + 5 + i, x + 5, y + 7 + i);
            mark[2 * i + 1] = segment(x + 5, y + 7 + i, x + 9, y + 3 + i);
        }
        dc.setForeground(enabled && !maybe ? text_color_ : shadow_color_);
        dc.drawLineSegments(mark, 6);
    }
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
    } else if (enabled && hasFocus()) {
        drawFocusRectangle(dc, x - 2, y - 2, icon_rect_.h + 4, icon_rect_.h + 4);
    }
    drawFrame(dc, 0, 0, width_, height_);
}

void FXCheckButton::drawFace(FXDC& dc, const FXRect& rect) {
    // A true answer from drawCheck() means the theme has drawn the face, so draw() must not paint
    // over it.
    if (FXTheme* theme = getApp()->getTheme(); theme && theme->drawCheck(dc, this, true, check_)) return;
    draw(dc, rect);
}
