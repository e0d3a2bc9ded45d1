// Drawing menu buttons: the frame in its pressed, raised or flat look, the
// arrow (or icon) pointing where the pane goes, and the text.
#include "toolkit/dc.h"
#include "toolkit/icon.h"
#include "widgets/menu_button.h"

namespace {

// Either bit gives the button a frame; with neither, draw paints only a flat background.
constexpr uint32_t kFrameBits = FRAME_SUNKEN | FRAME_RAISED;
// Chooses the double-line frames over the single-line ones in both the pressed and the raised
// look.
constexpr uint32_t kThickFrame = 0x4000;
constexpr uint32_t kIconHasWindow = IMAGE_OPAQUE;

}  // namespace

// Fills a triangle pointing where the pane will open; x and y are the top-left corner of the box
// markSize reported. At 20, 10 a downward arrow has its corners at 21,10 and 30,10 and its tip at
// 25,15, while a right one runs from 20,10 to 20,20 with its tip at 25,15.
void FXMenuButton::drawArrow(FXDC& dc, int32_t x, int32_t y) {
    FXPoint points[3];
    auto at = [&](int i, int32_t px, int32_t py) { points[i] = FXPoint{static_cast<int16_t>(px), static_cast<int16_t>(py)}; };
    switch (options_ & MENUBUTTON_DIRECTION_MASK) {
        case MENUBUTTON_UP:
            at(0, x + 5, y - 1), at(1, x, y + 5), at(2, x + 11, y + 5);
            break;
        case MENUBUTTON_LEFT:
            at(0, x + 5, y), at(1, x + 5, y + 10), at(2, x, y + 5);
            break;
        case MENUBUTTON_RIGHT:
            at(0, x, y), at(1, x, y + 10), at(2, x + 5, y + 5);
            break;
        default:
            at(0, x + 1, y), at(1, x + 5, y + 5), at(2, x + 10, y);
            break;
    }
    // The arrow greys out with the button.
    dc.setForeground(isEnabled() ? text_color_ : shadow_color_);
    dc.fillPolygon(points, 3);
}

// Paints background and frame first, then the icon or arrow, then the text, each over the one
// before. A disabled button isn't shown pressed, even while its pane is up.
void FXMenuButton::draw(FXDC& dc, const FXRect&) {
    const bool pressed = posted_ && isEnabled();
    const bool thick = (options_ & kThickFrame) != 0;
    if (!(options_ & kFrameBits)) {
        dc.setForeground(pressed ? hilite_color_ : back_color_);
        dc.fillRectangle(0, 0, width_, height_);
    } else if (pressed) {
        dc.setForeground(hilite_color_);
        // The fill stays within the border, and the frame is then drawn round the full size.
        dc.fillRectangle(border_, border_, width_ - 2 * border_, height_ - 2 * border_);
        thick ? drawDoubleSunkenRectangle(dc, 0, 0, width_, height_) : drawSunkenRectangle(dc, 0, 0, width_, height_);
    } else if (!(options_ & MENUBUTTON_TOOLBAR) || (isEnabled() && underCursor())) {
        dc.setForeground(back_color_);
        dc.fillRectangle(border_, border_, width_ - 2 * border_, height_ - 2 * border_);
        thick ? drawDoubleRaisedRectangle(dc, 0, 0, width_, height_) : drawRaisedRectangle(dc, 0, 0, width_, height_);
    } else {
        dc.setForeground(back_color_);
        dc.fillRectangle(0, 0, width_, height_);
    }

    int32_t mark_w = 0, mark_h = 0;
    // The same measurement the default size uses, so the mark is placed by the size the layout
    // allowed for.
    markSize(mark_w, mark_h);
    int32_t tx = 0, ty = 0, ix = 0, iy = 0;
    justifyX(tx, ix, 0, mark_w);
    justifyY(ty, iy, 0, mark_h);
    // Shifts the mark one pixel right and down while the pane is up, for a pushed-in look.
    if (posted_) {
        ++ix;
        ++iy;
    }
    if (icon_) {
        const uint32_t options = icon_->getOptions();
        // This changes the icon object itself, and the setting stays after drawing. It is
        // therefore set on each paint, since an icon used by several buttons may carry the choice
        // of the last one drawn.
        icon_->setOptions((flags_ & FLAG_WINDOWLESS) ? options & ~kIconHasWindow : options | kIconHasWindow);
        isEnabled() ? dc.drawIcon(icon_, ix, iy) : dc.drawIconSunken(icon_, ix, iy);
    } else if (!(options_ & MENUBUTTON_NOARROWS)) {
        drawArrow(dc, ix, iy);
    }

    // Without a label the drawing ends here, so an icon-only or arrow-only button shows no focus
    // rectangle.
    if (label_.isEmpty()) return;
    dc.setTextFont(font_);
    const FXRect all(0, 0, width_, height_);
    if (isEnabled()) {
        dc.setForeground(text_color_);
        drawLabel(dc, all, true);
        // The rectangle sits two pixels inside the border: a button 80 wide with border 2 gets one
        // from x 4 that is 72 wide.
        if (hasFocus())
            drawFocusRectangle(dc, border_ + 2, border_ + 2, width_ - 2 * border_ - 4, height_ - 2 * border_ - 4);
    } else {
        dc.setForeground(hilite_color_);
        drawLabel(dc, all, true);
        dc.setForeground(shadow_color_);
        drawLabel(dc, all, true);
    }
}
