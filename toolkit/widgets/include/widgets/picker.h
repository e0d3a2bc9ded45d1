#pragma once
// The picker: a button that picks a point of the screen. A first press
// arms it and grabs the mouse (the picker cursor shows); every motion then
// reports the pointer's screen point with SEL_CHANGED; the next press,
// anywhere, reports its point with SEL_COMMAND and disarms it. The data is
// the address of an FXPoint, valid only while the handler runs.
#include <cstdint>

#include "widgets/button.h"

class FXPicker : public FXButton {
    FX_OBJECT_CLASS(FXPicker)

public:
    FXPicker(FXWindow* parent, const FXWString& text, FXIcon* icon = nullptr, FXObject* target = nullptr,
             uint32_t selector = 0, uint32_t options = FRAME_THICK_RAISED, int32_t x = 0, int32_t y = 0,
             int32_t w = 0, int32_t h = 0, int32_t padleft = 2, int32_t padright = 2, int32_t padtop = 2,
             int32_t padbottom = 2);

    long onEnter(FXObject*, FXSelector, void*);
    long onLeave(FXObject*, FXSelector, void*);
    long onMotion(FXObject*, FXSelector, void*);
    long onLeftBtnPress(FXObject*, FXSelector, void*);
    long onLeftBtnRelease(FXObject*, FXSelector, void*);

    bool isArmed() const { return state_ == STATE_DOWN; }

protected:
    FXPicker();
};
