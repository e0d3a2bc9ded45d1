#pragma once
// The name of the current keyboard layout in the screen's lower right
// corner, white on dark blue; it follows every layout switch.
#include <cstdint>

#include "widgets/label.h"

class FXQKeyboardIndicator : public FXLabel {
    FX_OBJECT_CLASS(FXQKeyboardIndicator)

public:
    // The text is the current layout's name, "EN" without a keyboard or a
    // layout.
    FXQKeyboardIndicator(FXWindow* parent, uint32_t options);
    ~FXQKeyboardIndicator() override;

    // Data: the new layout's name, may be null (an empty text).
    long onLayoutChanged(FXObject* sender, FXSelector selector, void* data);

private:
    void setIndicatorTip();
};
