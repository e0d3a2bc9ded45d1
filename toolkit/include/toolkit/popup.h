#pragma once
// The shell of windows that pop up over everything and hold the mouse
// while they are up (menu panes, help popups): its children stacked in a
// column or a row, a border of its own, shown at a point kept on the
// screen, closed by a click outside (which still reaches the window that
// was clicked) or by Escape, and a menu highlight moved by the arrow keys.
#include <cstdint>

#include "toolkit/shell.h"

// The window flag of popups.
inline constexpr uint32_t FLAG_POPUP = 0x400000;

// Options of a popup.
enum FXPopupOption : uint32_t {
    POPUP_FRAME_MASK = 0x7000,       // frame style, as a frame's
    POPUP_UNIFORM_HEIGHT = 0x8000,
    POPUP_UNIFORM_WIDTH = 0x10000,
    POPUP_HORIZONTAL = 0x20000,      // children side by side, else stacked
    POPUP_SHRINKWRAP = 0x40000,      // always the default size when popping up
};

class FXPopup : public FXShell {
    FX_OBJECT_CLASS(FXPopup)

public:
    FXPopup(FXWindow* owner, uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t width = 0,
            int32_t height = 0);
    ~FXPopup() override;

    bool doesSaveUnder() const override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    bool canFocus() const override;
    void draw(FXDC& dc, const FXRect& rect) override;
    void raise() override;
    bool doesOverrideRedirect() const override;

    // grab_owner none: the popup grabs the mouse and keyboard itself. A
    // width or height below 2 takes the default.
    virtual void popup(FXWindow* grab_owner, int32_t x, int32_t y, int32_t width = 0, int32_t height = 0);
    virtual void popdown();

    // The window holding the grab for the popup: its grab owner, else itself.
    FXWindow* getGrabOwner() const;

    void setBaseColor(FXColor colour);
    void setHiliteColor(FXColor colour);
    void setShadowColor(FXColor colour);
    void setBorderColor(FXColor colour);
    FXColor getBaseColor() const { return base_color_; }
    FXColor getHiliteColor() const { return hilite_color_; }
    FXColor getShadowColor() const { return shadow_color_; }
    FXColor getBorderColor() const { return border_color_; }
    void setFrameStyle(uint32_t style);
    uint32_t getFrameStyle() const { return options_ & POPUP_FRAME_MASK; }
    int32_t getBorderWidth() const { return border_; }
    void setOrientation(uint32_t bits);
    uint32_t getOrientation() const { return options_ & POPUP_HORIZONTAL; }
    void setShrinkWrap(bool on);
    bool getShrinkWrap() const { return (options_ & POPUP_SHRINKWRAP) != 0; }

    long onEnter(FXObject*, FXSelector, void*);
    long onLeave(FXObject*, FXSelector, void*);
    long onMotion(FXObject*, FXSelector, void*);
    long onMap(FXObject*, FXSelector, void*);
    long onFocusNext(FXObject*, FXSelector, void*);
    long onFocusPrev(FXObject*, FXSelector, void*);
    long onButtonPress(FXObject*, FXSelector, void*);
    long onButtonRelease(FXObject*, FXSelector, void*);
    long onKeyPress(FXObject*, FXSelector, void*);
    long onKeyRelease(FXObject*, FXSelector, void*);
    long onUngrabbed(FXObject*, FXSelector, void*);
    long onCmdUnpost(FXObject*, FXSelector, void*);
    long onCmdChoice(FXObject*, FXSelector, void*);

protected:
    FXPopup();
    // The border painters of the frame styles.
    void drawBorder(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h);
    // The child that takes the highlight, searching from `from` onwards
    // (or backwards), none when no child accepts it.
    FXWindow* highlightCandidate(FXWindow* from, bool forward);
    bool moveHighlight(bool forward, void* data);

    FXWindow* grab_owner_ = nullptr;
    FXColor base_color_ = 0;
    FXColor hilite_color_ = 0;
    FXColor shadow_color_ = 0;
    FXColor border_color_ = 0;
    int32_t border_ = 0;
};
