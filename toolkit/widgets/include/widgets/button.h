#pragma once
// The push button: a label that goes down under the pointer or a key and
// tells its target SEL_COMMAND when released over it. Its target can
// engage it (hold it down); it can be its shell's default button; it greys
// or hides itself when its target does not answer its GUI update.
#include <cstdint>

#include "widgets/label.h"

class FXImage;

// Button options, besides the label's and the frame's.
inline constexpr uint32_t BUTTON_AUTOGRAY = 0x800000;
inline constexpr uint32_t BUTTON_AUTOHIDE = 0x1000000;
inline constexpr uint32_t BUTTON_TOOLBAR = 0x2000000;
inline constexpr uint32_t BUTTON_DEFAULT = 0x4000000;
inline constexpr uint32_t BUTTON_INITIAL = 0x8000000;
inline constexpr uint32_t BUTTON_OWN_BACKGROUND = 0x10000000;
inline constexpr uint32_t BUTTON_MASK = 0x7800000;

// The bit of the flags word that marks a window as a button: the default
// button keeps its plain look while another button has the focus.
inline constexpr uint32_t FLAG_BUTTON = FLAG_OWNRETURN;

// Button states.
enum : int32_t { STATE_UP = 0, STATE_DOWN = 1, STATE_ENGAGED = 2 };

class FXButton : public FXLabel {
    FX_OBJECT_CLASS(FXButton)

public:
    FXButton(FXWindow* parent, const FXWString& text, FXIcon* icon = nullptr, FXObject* target = nullptr,
             uint32_t selector = 0, uint32_t options = FRAME_THICK_RAISED, int32_t x = 0, int32_t y = 0,
             int32_t w = 0, int32_t h = 0, int32_t padleft = 2, int32_t padright = 2,
             int32_t padtop = 2, int32_t padbottom = 2);
    ~FXButton() override;

    void create() override;
    void destroy() override;
    bool canFocus() const override;
    void setFocus() override;
    void killFocus() override;
    void draw(FXDC& dc, const FXRect& rect) override;
    void drawFace(FXDC& dc, const FXRect& rect) override;
    void enable() override;
    void disable() override;

    long onUpdate(FXObject*, FXSelector, void*);
    long onEnter(FXObject*, FXSelector, void*);
    long onLeave(FXObject*, FXSelector, void*);
    long onFocusIn(FXObject*, FXSelector, void*);
    long onFocusOut(FXObject*, FXSelector, void*);
    long onUngrabbed(FXObject*, FXSelector, void*);
    long onLeftBtnPress(FXObject*, FXSelector, void*);
    long onLeftBtnRelease(FXObject*, FXSelector, void*);
    long onKeyPress(FXObject*, FXSelector, void*);
    long onKeyRelease(FXObject*, FXSelector, void*);
    long onHotKeyPress(FXObject*, FXSelector, void*);
    long onHotKeyRelease(FXObject*, FXSelector, void*);
    long onCheck(FXObject*, FXSelector, void*);
    long onUncheck(FXObject*, FXSelector, void*);
    long onCmdSetValue(FXObject*, FXSelector, void*);
    long onCmdSetIntValue(FXObject*, FXSelector, void*);
    long onCmdGetIntValue(FXObject*, FXSelector, void*);

    void setState(int32_t state);
    int32_t getState() const { return state_; }
    void setButtonStyle(uint32_t style);
    uint32_t getButtonStyle() const { return options_ & BUTTON_MASK; }

    // The skin frame the face drawing takes now; -1 for none.
    int32_t getFaceFrame() const;
    // The shared skins: the button's, the tool-bar button's, and how many
    // buttons hold them.
    static FXImage* buttonSkin(FXApp* app);
    static FXImage* toolbarSkin(FXApp* app);
    static int32_t skinUsers();
    static bool skinsLoaded();

protected:
    FXButton();
    void drawButtonIcon(FXDC& dc);
    void drawButtonText(FXDC& dc);

    int32_t state_ = STATE_UP;
};
