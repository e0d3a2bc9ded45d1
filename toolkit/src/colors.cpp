/*
 * Derives highlight and shadow shades of packed colors and converts between RGB and HSV. Both
 * shade functions go through one helper that applies a channel function to the three low bytes.
 * The HSV pair works in floats, with the hue in degrees.
 */
#include "toolkit/colors.h"

#include <algorithm>

namespace {

FXColor shade(FXColor color, uint32_t (*channel)(uint32_t)) {
    // The result is always opaque; the alpha of `color` is dropped.
    FXColor result = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) result |= channel((color >> shift) & 0xFF) << shift;
    return result;
}

}  // namespace

FXColor fxhighlightcolor(FXColor color) {
    // The floor of 31 lets black brighten too: 0 becomes 31 * 133 / 100 = 41, while 200 would give
    // 266 and is capped at 255.
    return shade(color, [](uint32_t c) { return std::min<uint32_t>(std::max<uint32_t>(c, 31) * 133 / 100, 255); });
}

FXColor fxshadowcolor(FXColor color) {
    return shade(color, [](uint32_t c) { return c * 66 / 100; });
}

void fxrgb_to_hsv(float* hue, float* saturation, float* value, float red, float green, float blue) {
    float largest = std::max({red, green, blue});
    float delta = largest - std::min({red, green, blue});
    *value = largest;
    *saturation = largest != 0.0f ? delta / largest : 0.0f;
    // Greys have no hue and must return before the division by a zero delta.
    if (*saturation == 0.0f) {
        *hue = 0.0f;
        return;
    }
    float h;
    if (red == *value)
        h = (green - blue) / delta;
    else if (green == *value)
        h = 2.0f + (blue - red) / delta;
    else
        h = 4.0f + (red - green) / delta;
    h *= 60.0f;
    // Reds that lean to blue come out negative: 1, 0, 0.5 gives -30, stored as 330.
    if (h < 0.0f) h += 360.0f;
    *hue = h;
}

void fxhsv_to_rgb(float* red, float* green, float* blue, float hue, float saturation, float value) {
    if (saturation == 0.0f) {
        *red = *green = *blue = value;
        return;
    }
    if (hue == 360.0f) hue = 0.0f;
    // Any other hue, NaN included, leaves the outputs untouched.
    if (!(hue >= 0.0f && hue < 360.0f)) return;
    float h = hue / 60.0f;
    // The whole part picks one of six 60-degree sectors and the fraction the place in it: hue 90
    // at full saturation and value is sector 1 with f 0.5, giving 0.5, 1, 0.
    int i = static_cast<int>(h);
    float f = h - static_cast<float>(i);
    float p = value * (1.0f - saturation);
    float q = value * (1.0f - saturation * f);
    float t = value * (1.0f - saturation * (1.0f - f));
    switch (i) {
        case 0: *red = value, *green = t, *blue = p; break;
        case 1: *red = q, *green = value, *blue = p; break;
        case 2: *red = p, *green = value, *blue = t; break;
        case 3: *red = p, *green = q, *blue = value; break;
        case 4: *red = t, *green = p, *blue = value; break;
        default: *red = value, *green = p, *blue = q; break;
    }
}
