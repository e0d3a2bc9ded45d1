#pragma once
// The general layout manager: a composite with a border, paddings and
// spacings that places each child against one side of the space still
// free, in child order. Box frames, group boxes, matrices and switchers are
// packers too.
#include <cstdint>

#include "toolkit/composite.h"
#include "toolkit/layout_hints.h"
#include "widgets/frame.h"

namespace border {
struct Colors;
}

// A child with this hint counts as width 0 (in horizontal frames also
// height 0) in its parent's default size, unless its size is fixed or
// uniform.
inline constexpr uint32_t LAYOUT_ZERO_DEFAULT = 0x80;
inline constexpr uint32_t PACK_MASK = PACK_UNIFORM_HEIGHT | PACK_UNIFORM_WIDTH;

class FXPacker : public FXComposite {
    FX_OBJECT_CLASS(FXPacker)

public:
    FXPacker(FXWindow* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0,
             int32_t padleft = 0, int32_t padright = 0, int32_t padtop = 0, int32_t padbottom = 0,
             int32_t hspacing = 0, int32_t vspacing = 0);

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void draw(FXDC& dc, const FXRect& rect) override;

    long onFocusUp(FXObject*, FXSelector, void*);
    long onFocusDown(FXObject*, FXSelector, void*);
    long onFocusLeft(FXObject*, FXSelector, void*);
    long onFocusRight(FXObject*, FXSelector, void*);

    void setFrameStyle(uint32_t style);
    uint32_t getFrameStyle() const { return options_ & FRAME_MASK; }
    void setPackingHints(uint32_t bits);
    uint32_t getPackingHints() const { return options_ & PACK_MASK; }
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
    void setHSpacing(int32_t spacing);
    void setVSpacing(int32_t spacing);
    int32_t getPadTop() const { return padtop_; }
    int32_t getPadBottom() const { return padbottom_; }
    int32_t getPadLeft() const { return padleft_; }
    int32_t getPadRight() const { return padright_; }
    int32_t getHSpacing() const { return hspacing_; }
    int32_t getVSpacing() const { return vspacing_; }

    // The packer's own painters; its groove does not ask the theme.
    void drawBorderRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h);
    void drawRaisedRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h);
    void drawSunkenRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h);
    void drawRidgeRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h);
    void drawGrooveRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h);
    void drawDoubleRaisedRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h);
    void drawDoubleSunkenRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h);
    // An outline with its corners cut off c pixels deep.
    void drawCutCornerRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h, int32_t c);
    void drawFrame(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h);

protected:
    FXPacker();
    border::Colors colors() const;
    // The focus walk of the four directions: along y (vertical) or x,
    // towards smaller values (backwards) or larger.
    long focusToward(FXSelector selector, void* data, bool vertical, bool backwards);
    // The child takes the focus, or passes the message into itself when it
    // is a composite; true when the focus went somewhere.
    bool offerFocus(FXWindow* child, FXSelector selector, void* data);

    FXColor base_color_ = 0;
    FXColor hilite_color_ = 0;
    FXColor shadow_color_ = 0;
    FXColor border_color_ = 0;
    int32_t padtop_ = 0;
    int32_t padbottom_ = 0;
    int32_t padleft_ = 0;
    int32_t padright_ = 0;
    int32_t hspacing_ = 0;
    int32_t vspacing_ = 0;
    int32_t border_ = 0;
};
