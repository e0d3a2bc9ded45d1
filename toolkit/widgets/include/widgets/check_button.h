#pragma once
// A check box with three states: false, true and maybe. Its box takes the
// place of the label's icon, so the label's placement puts it before,
// after, above or below the text. A click or the space key toggles it
// (maybe becomes false); the target hears SEL_COMMAND with the new state
// when a press changed it.
#include <cstdint>

#include "widgets/label.h"

// Check and radio button options, besides the label's and the frame's.
inline constexpr uint32_t CHECKBUTTON_AUTOGRAY = 0x800000;
inline constexpr uint32_t CHECKBUTTON_AUTOHIDE = 0x1000000;
inline constexpr uint32_t CHECKBUTTON_MASK = 0x1800000;

// Check states.
enum : uint8_t { CHECK_FALSE = 0, CHECK_TRUE = 1, CHECK_MAYBE = 2 };

class FXCheckButton : public FXLabel {
    FX_OBJECT_CLASS(FXCheckButton)

public:
    FXCheckButton(FXWindow* parent, const FXWString& text, FXObject* target = nullptr, uint32_t selector = 0,
                  uint32_t options = ICON_BEFORE_TEXT | JUSTIFY_LEFT, int32_t x = 0, int32_t y = 0, int32_t w = 0,
                  int32_t h = 0, int32_t padleft = 2, int32_t padright = 2, int32_t padtop = 2,
                  int32_t padbottom = 2);

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    bool canFocus() const override;
    void draw(FXDC& dc, const FXRect& rect) override;
    void drawFace(FXDC& dc, const FXRect& rect) override;
    int32_t getIconWidth() override;
    int32_t getIconSpaceWidth() override;
    int32_t getIconSpaceHeight() override;

    long onUpdate(FXObject*, FXSelector, void*);
    long onFocusIn(FXObject*, FXSelector, void*);
    long onFocusOut(FXObject*, FXSelector, void*);
    long onEnter(FXObject*, FXSelector, void*);
    long onLeave(FXObject*, FXSelector, void*);
    long onLeftBtnPress(FXObject*, FXSelector, void*);
    long onLeftBtnRelease(FXObject*, FXSelector, void*);
    long onUngrabbed(FXObject*, FXSelector, void*);
    long onKeyPress(FXObject*, FXSelector, void*);
    long onKeyRelease(FXObject*, FXSelector, void*);
    long onHotKeyPress(FXObject*, FXSelector, void*);
    long onHotKeyRelease(FXObject*, FXSelector, void*);
    long onCheck(FXObject*, FXSelector, void*);
    long onUncheck(FXObject*, FXSelector, void*);
    long onUnknown(FXObject*, FXSelector, void*);
    long onCmdSetValue(FXObject*, FXSelector, void*);
    long onCmdSetIntValue(FXObject*, FXSelector, void*);
    long onCmdGetIntValue(FXObject*, FXSelector, void*);

    // The low byte counts.
    void setCheck(uint32_t state);
    uint8_t getCheck() const { return check_; }
    void setBoxColor(FXColor colour);
    FXColor getBoxColor() const { return box_color_; }
    void setCheckButtonStyle(uint32_t style);
    uint32_t getCheckButtonStyle() const { return options_ & CHECKBUTTON_MASK; }

protected:
    FXCheckButton();

private:
    void toggle();
    void release();
    void repaintMark();

    uint8_t check_ = CHECK_FALSE;
    uint8_t old_check_ = CHECK_FALSE;
    FXColor box_color_ = 0;
};
