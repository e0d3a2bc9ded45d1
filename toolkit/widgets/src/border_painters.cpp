/*
 * Paints the edges of the frame styles as lines in four given colours: the plain styles are one
 * pixel deep, while ridge, groove and the double styles are two. Light seems to come from the top
 * left, so raised shapes have the hilite there and the shadow opposite, and sunken ones the
 * reverse. Lines often share corner pixels, so changing the order of the fills changes the
 * picture.
 */
#include "border_painters.h"

namespace border {

void DrawLine(FXDC& dc, const Colors& c, int32_t x, int32_t y, int32_t w, int32_t h) {
    dc.setForeground(c.border);
    // One less than the size, so that the outline ends at x + w - 1 like the edges of the other
    // painters.
    dc.drawRectangle(x, y, w - 1, h - 1);
}

void DrawRaised(FXDC& dc, const Colors& c, int32_t x, int32_t y, int32_t w, int32_t h) {
    dc.setForeground(c.shadow);
    dc.fillRectangle(x, y + h - 1, w, 1);
    dc.fillRectangle(x + w - 1, y, 1, h);
    // Coming after the shadow, the hilite takes the top right and bottom left corner pixels.
    dc.setForeground(c.hilite);
    dc.fillRectangle(x, y, w, 1);
    dc.fillRectangle(x, y, 1, h);
}

void DrawSunken(FXDC& dc, const Colors& c, int32_t x, int32_t y, int32_t w, int32_t h) {
    dc.setForeground(c.shadow);
    dc.fillRectangle(x, y, w, 1);
    dc.fillRectangle(x, y, 1, h);
    dc.setForeground(c.hilite);
    dc.fillRectangle(x, y + h - 1, w, 1);
    dc.fillRectangle(x + w - 1, y, 1, h);
}

void DrawRidge(FXDC& dc, const Colors& c, int32_t x, int32_t y, int32_t w, int32_t h) {
    dc.setForeground(c.hilite);
    dc.fillRectangle(x, y, w, 1);
    dc.fillRectangle(x, y, 1, h);
    dc.fillRectangle(x + 1, y + h - 2, w - 2, 1);
    dc.fillRectangle(x + w - 2, y + 1, 1, h - 2);
    dc.setForeground(c.shadow);
    // With w 10 this row runs from x + 1 to x + 7 and stops short of the inner hilite column at x
    // + 8.
    dc.fillRectangle(x + 1, y + 1, w - 3, 1);
    dc.fillRectangle(x + 1, y + 1, 1, h - 3);
    dc.fillRectangle(x, y + h - 1, w, 1);
    dc.fillRectangle(x + w - 1, y, 1, h);
}

void DrawGroove(FXDC& dc, const Colors& c, int32_t x, int32_t y, int32_t w, int32_t h) {
    dc.setForeground(c.shadow);
    dc.fillRectangle(x, y, w, 1);
    dc.fillRectangle(x, y, 1, h);
    dc.fillRectangle(x + 1, y + h - 2, w - 2, 1);
    dc.fillRectangle(x + w - 2, y + 1, 1, h - 2);
    dc.setForeground(c.hilite);
    dc.fillRectangle(x + 1, y + 1, w - 2, 1);
    dc.fillRectangle(x + 1, y + 1, 1, h - 2);
    // Starting one pixel in leaves the bottom left corner to the shadow; the next column does the
    // same for the top right.
    dc.fillRectangle(x + 1, y + h - 1, w - 1, 1);
    dc.fillRectangle(x + w - 1, y + 1, 1, h - 1);
}

void DrawDoubleRaised(FXDC& dc, const Colors& c, int32_t x, int32_t y, int32_t w, int32_t h) {
    dc.setForeground(c.hilite);
    dc.fillRectangle(x, y, w - 1, 1);
    dc.fillRectangle(x, y, 1, h - 1);
    dc.setForeground(c.base);
    dc.fillRectangle(x + 1, y + 1, w - 2, 1);
    dc.fillRectangle(x + 1, y + 1, 1, h - 2);
    dc.setForeground(c.shadow);
    dc.fillRectangle(x + 1, y + h - 2, w - 2, 1);
    // Reaches down into the bottom row, where the border line drawn next covers its last pixel.
    dc.fillRectangle(x + w - 2, y + 1, 1, h - 1);
    dc.setForeground(c.border);
    dc.fillRectangle(x, y + h - 1, w, 1);
    dc.fillRectangle(x + w - 1, y, 1, h);
}

void DrawDoubleSunken(FXDC& dc, const Colors& c, int32_t x, int32_t y, int32_t w, int32_t h) {
    dc.setForeground(c.shadow);
    dc.fillRectangle(x, y, w - 1, 1);
    dc.fillRectangle(x, y, 1, h - 1);
    dc.setForeground(c.border);
    // Stops one pixel early and leaves the inner top right corner to the base column drawn last.
    dc.fillRectangle(x + 1, y + 1, w - 3, 1);
    dc.fillRectangle(x + 1, y + 1, 1, h - 3);
    dc.setForeground(c.hilite);
    dc.fillRectangle(x, y + h - 1, w, 1);
    dc.fillRectangle(x + w - 1, y, 1, h);
    dc.setForeground(c.base);
    dc.fillRectangle(x + 1, y + h - 2, w - 2, 1);
    dc.fillRectangle(x + w - 2, y + 1, 1, h - 2);
}

}  // namespace border
