#pragma once
// A packer that lays all its children out in one column, sharing the spare
// height among the children that fill or are centred.
#include "widgets/packer.h"

class FXVerticalFrame : public FXPacker {
    FX_OBJECT_CLASS(FXVerticalFrame)

public:
    FXVerticalFrame(FXWindow* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0,
                    int32_t h = 0, int32_t padleft = 0, int32_t padright = 0, int32_t padtop = 0,
                    int32_t padbottom = 0, int32_t hspacing = 0, int32_t vspacing = 0);

    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;

protected:
    FXVerticalFrame() = default;
};
