#pragma once
// Stretching small pictures over widget parts, and two-colour gradients.
#include <cstdint>

#include "toolkit/rect.h"

class FXDCWindow;
class FXImage;

// Parts of a skin to draw.
enum : uint32_t {
    SKIN_LEFT = 1,
    SKIN_TOP = 2,
    SKIN_RIGHT = 4,
    SKIN_BOTTOM = 8,
    SKIN_CENTER = 16,
    SKIN_ALL = 31,
};

// Draws the picture's src part over dest, keeping its corners and
// repeating the edge and centre pixels next to them.
void fxdrawskin(FXDCWindow& dc, const FXRect& dest, FXImage* picture, const FXRect& src, uint32_t parts);
// The same through the graphics layer's alpha blending (progress troughs).
void fxdrawskinblended(FXDCWindow& dc, const FXRect& dest, FXImage* picture, const FXRect& src, bool offscreen);
// From the context's foreground to its background: mode 1 in horizontal
// bands top to bottom, a mode without bit 0 in vertical bands left to right.
void fxfillgradient(FXDCWindow& dc, const FXRect& rect, uint32_t mode);
// Widens a strip of the context's window over the columns x .. x + width - 1
// on the strip's rows: a strip under 2 pixels wide becomes one line per
// row in its colour; a wider one is copied side by side, the last copy cut
// to what is left.
void fxrepeatstrip(FXDCWindow& dc, const FXRect& strip, int32_t x, int32_t width);
