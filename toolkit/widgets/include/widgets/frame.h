#pragma once
// The base of every simple widget with a border and paddings. It owns the
// four border colours and draws the frame styles as 1-pixel lines through
// seven painters that subclasses and the theme reuse.
#include <cstdint>

#include "toolkit/window.h"

class FXDC;
namespace border {
struct Colors;
}

// Frame styles among the window options.
inline constexpr uint32_t FRAME_NONE = 0;
inline constexpr uint32_t FRAME_SUNKEN = 0x1000;
inline constexpr uint32_t FRAME_RAISED = 0x2000;
inline constexpr uint32_t FRAME_LINE = 0x3000;
inline constexpr uint32_t FRAME_GROOVE = 0x4000;
inline constexpr uint32_t FRAME_THICK_SUNKEN = 0x5000;
inline constexpr uint32_t FRAME_THICK_RAISED = 0x6000;
inline constexpr uint32_t FRAME_RIDGE = 0x7000;
inline constexpr uint32_t FRAME_MASK = 0x7000;

// The border width a frame style gives: 2 for the styles holding the groove
// bit, 1 for the other styles, 0 for none.
constexpr int32_t fxframeborder(uint32_t options) {
    return (options & FRAME_GROOVE) ? 2 : (options & (FRAME_SUNKEN | FRAME_RAISED)) ? 1 : 0;
}

class FXFrame : public FXWindow {
    FX_OBJECT_CLASS(FXFrame)

public:
    FXFrame(FXWindow* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0,
            int32_t padleft = 0, int32_t padright = 0, int32_t padtop = 0, int32_t padbottom = 0);

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void draw(FXDC& dc, const FXRect& rect) override;

    void setFrameStyle(uint32_t style);
    uint32_t getFrameStyle() const { return options_ & FRAME_MASK; }
    int32_t getBorderWidth() const { return border_; }
    void setBaseColor(FXColor colour);
    void setHiliteColor(FXColor colour);
    void setShadowColor(FXColor colour);
    void setBorderColor(FXColor colour);
    FXColor getBaseColor() const { return base_color_; }
    FXColor getHiliteColor() const { return hilite_color_; }
    FXColor getShadowColor() const { return shadow_color_; }
    FXColor getBorderColor() const { return border_color_; }
    void setPadTop(int32_t pad);
    void setPadBottom(int32_t pad);
    void setPadLeft(int32_t pad);
    void setPadRight(int32_t pad);
    int32_t getPadTop() const { return padtop_; }
    int32_t getPadBottom() const { return padbottom_; }
    int32_t getPadLeft() const { return padleft_; }
    int32_t getPadRight() const { return padright_; }

    // The painters of the frame styles, and the focus outline.
    void drawBorderRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h);
    void drawRaisedRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h);
    void drawSunkenRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h);
    void drawRidgeRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h);
    // The theme may draw it instead.
    void drawGrooveRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h);
    void drawDoubleRaisedRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h);
    void drawDoubleSunkenRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h);
    void drawFocusRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h);
    // The painter of the frame style; none for style 0.
    void drawFrame(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h);

protected:
    FXFrame();
    border::Colors colors() const;

    FXColor base_color_ = 0;
    FXColor hilite_color_ = 0;
    FXColor shadow_color_ = 0;
    FXColor border_color_ = 0;
    int32_t padtop_ = 0;
    int32_t padbottom_ = 0;
    int32_t padleft_ = 0;
    int32_t padright_ = 0;
    int32_t border_ = 0;
};
