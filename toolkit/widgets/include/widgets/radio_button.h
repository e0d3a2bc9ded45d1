#pragma once
// A radio button: a label whose circle takes the place of the icon. A press
// only ever turns it on; on release it asks its parent to turn its siblings
// off (a group box does) and tells its target SEL_COMMAND with the new state.
#include <cstdint>

#include "widgets/check_button.h"

// Radio options are the check button's.
inline constexpr uint32_t RADIOBUTTON_AUTOGRAY = CHECKBUTTON_AUTOGRAY;
inline constexpr uint32_t RADIOBUTTON_AUTOHIDE = CHECKBUTTON_AUTOHIDE;
inline constexpr uint32_t RADIOBUTTON_MASK = CHECKBUTTON_MASK;

class FXRadioButton : public FXLabel {
    FX_OBJECT_CLASS(FXRadioButton)

public:
    FXRadioButton(FXWindow* parent, const FXWString& text, FXObject* target = nullptr, uint32_t selector = 0,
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
    long onUncheckRadio(FXObject*, FXSelector, void*);
    long onCheck(FXObject*, FXSelector, void*);
    long onUncheck(FXObject*, FXSelector, void*);
    long onUnknown(FXObject*, FXSelector, void*);
    long onCmdSetValue(FXObject*, FXSelector, void*);
    long onCmdSetIntValue(FXObject*, FXSelector, void*);
    long onCmdGetIntValue(FXObject*, FXSelector, void*);

    // The low byte counts.
    void setCheck(uint32_t state);
    uint8_t getCheck() const { return check_; }
    void setRadioColor(FXColor colour);
    FXColor getRadioColor() const { return radio_color_; }
    void setRadioButtonStyle(uint32_t style);
    uint32_t getRadioButtonStyle() const { return options_ & RADIOBUTTON_MASK; }

protected:
    FXRadioButton();

private:
    void press();
    void release();
    void repaintMark();
    void repaintWhole();

    uint8_t check_ = CHECK_FALSE;
    uint8_t old_check_ = CHECK_FALSE;
    FXColor radio_color_ = 0;
};
