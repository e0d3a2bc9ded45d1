/*
 * Two frame widgets, one for each direction, replace the frame's default size and drawing with
 * their own, and style bits in the window options choose the look of the line.
 */
#pragma once
// Frames that draw one etched line across their middle.
#include "widgets/frame.h"

// Separator styles among the window options; groove wins over ridge, ridge
// over line.
inline constexpr uint32_t SEPARATOR_NONE = 0;
inline constexpr uint32_t SEPARATOR_GROOVE = 0x8000;
inline constexpr uint32_t SEPARATOR_RIDGE = 0x10000;
inline constexpr uint32_t SEPARATOR_LINE = 0x20000;
// The three style bits together: 0x8000 + 0x10000 + 0x20000 = 0x38000. Sliders and progress bars
// use 0x8000 for vertical, so these values make sense only on a separator.
inline constexpr uint32_t SEPARATOR_MASK = 0x38000;

class FXHorizontalSeparator : public FXFrame {
    FX_OBJECT_CLASS(FXHorizontalSeparator)

public:
    // Options passed here replace the default whole: a caller that gives other flags must add
    // SEPARATOR_GROOVE again to keep the groove.
    FXHorizontalSeparator(FXWindow* parent, uint32_t options = SEPARATOR_GROOVE, int32_t x = 0, int32_t y = 0,
                          int32_t w = 0, int32_t h = 0, int32_t padleft = 0, int32_t padright = 0,
                          int32_t padtop = 0, int32_t padbottom = 0);
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void draw(FXDC& dc, const FXRect& rect) override;

protected:
    FXHorizontalSeparator() = default;
};

class FXVerticalSeparator : public FXFrame {
    FX_OBJECT_CLASS(FXVerticalSeparator)

public:
    FXVerticalSeparator(FXWindow* parent, uint32_t options = SEPARATOR_GROOVE, int32_t x = 0, int32_t y = 0,
                        int32_t w = 0, int32_t h = 0, int32_t padleft = 0, int32_t padright = 0,
                        int32_t padtop = 0, int32_t padbottom = 0);
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void draw(FXDC& dc, const FXRect& rect) override;

protected:
    // The groove is a default argument of the public constructor, so it does not apply here.
    FXVerticalSeparator() = default;
};
