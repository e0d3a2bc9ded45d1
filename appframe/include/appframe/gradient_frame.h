#pragma once
// A packer whose face fades from its gradient colour at the left edge to
// its back colour at the right; the wizard's header sits on one. Screens of
// 8 bits per pixel or fewer show it as a plain packer in its back colour.
#include <cstdint>

#include "widgets/packer.h"

class FXQGradientFrame : public FXPacker {
    FX_OBJECT_CLASS(FXQGradientFrame)

public:
    // Option: pointer input goes to the child under the pointer.
    static constexpr uint32_t GRADIENT_CHILD_LOOKUP = 0x100000;

    FXQGradientFrame(FXWindow* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0,
                     int32_t h = 0, int32_t padleft = 0, int32_t padright = 0, int32_t padtop = 0,
                     int32_t padbottom = 0, int32_t hspacing = 0, int32_t vspacing = 0);
    ~FXQGradientFrame() override;

    void create() override;
    void drawFace(FXDC& dc, const FXRect& rect) override;

    void setColor(FXColor colour);
    FXColor getColor() const { return gradient_color_; }

private:
    FXColor gradient_color_ = 0xFFFF7878;
};
