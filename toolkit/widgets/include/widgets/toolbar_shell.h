#pragma once
// The small top-level window a tool bar floats in when undocked: it holds
// the tool bar as its one child, follows that child's visibility and
// draws a frame border in its own colours.
#include <cstdint>

#include "widgets/frame.h"
#include "widgets/top_window.h"

class FXToolbarShell : public FXTopWindow {
    FX_OBJECT_CLASS(FXToolbarShell)

public:
    // A titled window on the owner with the alternative title font, no
    // paddings and the spacings; the frame style is among the options.
    FXToolbarShell(FXWindow* owner, const FXWString& title = FXWString(), uint32_t options = FRAME_THICK_RAISED,
                   int32_t x = 0, int32_t y = 0, int32_t width = 0, int32_t height = 0, int32_t hspacing = 4,
                   int32_t vspacing = 4);
    ~FXToolbarShell() override;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    bool doesSaveUnder() const override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void draw(FXDC& dc, const FXRect& rect) override;
    bool doesOverrideRedirect() const override;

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

protected:
    FXToolbarShell() = default;

    FXColor base_color_ = 0;
    FXColor hilite_color_ = 0;
    FXColor shadow_color_ = 0;
    FXColor border_color_ = 0;
    int32_t border_ = 0;
};
