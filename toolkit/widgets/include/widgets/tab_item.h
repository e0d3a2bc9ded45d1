#pragma once
// One tab: a label with a tab-shaped outline that asks its parent bar or
// book to make it current when pressed, or on Space or its hot key.
#include <cstdint>

#include "widgets/label.h"

// Which side of its page the tab stands on.
inline constexpr uint32_t TAB_TOP = 0;
inline constexpr uint32_t TAB_LEFT = 0x800000;
inline constexpr uint32_t TAB_RIGHT = 0x1000000;
inline constexpr uint32_t TAB_BOTTOM = 0x1800000;
inline constexpr uint32_t TAB_ORIENT_MASK = 0x1800000;

class FXTabItem : public FXLabel {
    FX_OBJECT_CLASS(FXTabItem)

public:
    FXTabItem(FXWindow* parent, const FXWString& text, FXIcon* icon = nullptr, uint32_t options = 0, int32_t x = 0,
              int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 2, int32_t padright = 2,
              int32_t padtop = 2, int32_t padbottom = 2);

    bool canFocus() const override;
    void draw(FXDC& dc, const FXRect& rect) override;

    void setTabOrientation(uint32_t bits);
    uint32_t getTabOrientation() const { return options_ & TAB_ORIENT_MASK; }

    long onFocusIn(FXObject*, FXSelector, void*);
    long onFocusOut(FXObject*, FXSelector, void*);
    long onLeftBtnPress(FXObject*, FXSelector, void*);
    long onLeftBtnRelease(FXObject*, FXSelector, void*);
    long onUngrabbed(FXObject*, FXSelector, void*);
    long onKeyPress(FXObject*, FXSelector, void*);
    long onKeyRelease(FXObject*, FXSelector, void*);
    long onHotKeyPress(FXObject*, FXSelector, void*);
    long onHotKeyRelease(FXObject*, FXSelector, void*);

protected:
    FXTabItem() = default;

private:
    void drawOutline(FXDC& dc);
    void askParent(void* data);
};
