#pragma once
// What the colour bar and the colour wheel share: the colour of a point of
// their picture, how they store themselves, and the end of a press.
#include <cstdint>

#include "toolkit/colors.h"
#include "toolkit/image.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"
#include "widgets/color_wheel.h"

namespace colorpick {

inline uint32_t Byte(float component) { return static_cast<uint32_t>(static_cast<int32_t>(component * 255.0f)) & 0xFF; }

// An opaque pixel of the given hue, saturation and value.
inline FXColor Opaque(float hue, float sat, float val) {
    float r = 0.0f, g = 0.0f, b = 0.0f;
    fxhsv_to_rgb(&r, &g, &b, hue, sat, val);
    return Byte(r) | Byte(g) << 8 | Byte(b) << 16 | 0xFF000000u;
}

// After the frame: the picture, the three floats, the tip and the help.
inline void Save(FXStream& store, const FXImage* picture, const float (&hsv)[3], const FXWString& tip,
                 const FXWString& help) {
    store.saveObject(picture);
    store.save(hsv[0]).save(hsv[1]).save(hsv[2]);
    store.saveWString(tip);
    store.saveWString(help);
}

inline void Load(FXStream& store, FXImage*& picture, float (&hsv)[3], FXWString& tip, FXWString& help) {
    store.loadObject(picture);
    store.load(hsv[0]).load(hsv[1]).load(hsv[2]);
    store.loadWString(tip);
    store.loadWString(help);
}

// The button comes up: the target may take the release; otherwise a press
// that changed the colour ends in SEL_COMMAND. `forward(type, data)` is
// the widget's own.
template <class Forward>
long EndPress(FXWindow& widget, uint32_t& flags, float (&hsv)[3], void* data, Forward forward) {
    if (!widget.isEnabled()) return 1;
    const bool changed = (flags & FLAG_COLOR_CHANGED) != 0;
    widget.ungrab();
    flags &= ~(FLAG_COLOR_PRESSED | FLAG_COLOR_CHANGED);
    flags |= FLAG_UPDATE;
    if (forward(SEL_LEFTBUTTONRELEASE, data)) return 1;
    if (changed) forward(SEL_COMMAND, hsv);
    return 1;
}

}  // namespace colorpick
