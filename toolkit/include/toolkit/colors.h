#pragma once
// Colour arithmetic: the highlight and shadow shades that borders use, and
// RGB/HSV conversion.
#include "toolkit/types.h"

// Each channel (at least 31) times 1.33, at most 255; opaque.
FXColor fxhighlightcolor(FXColor color);
// Each channel times 0.66; opaque.
FXColor fxshadowcolor(FXColor color);
// Hue in degrees 0 <= h < 360, saturation and value 0..1, from channels 0..1.
void fxrgb_to_hsv(float* hue, float* saturation, float* value, float red, float green, float blue);
// Channels 0..1; a hue outside 0..360 leaves them unwritten.
void fxhsv_to_rgb(float* red, float* green, float* blue, float hue, float saturation, float value);
