#pragma once
// A label-style button that pops a pane at one of its sides, with a small
// arrow pointing where the pane goes.
#include <cstdint>

#include "widgets/label.h"

class FXPopup;

// Options of menu buttons, besides the label's and the frame's.
inline constexpr uint32_t MENUBUTTON_AUTOGRAY = 0x800000;   // no target updates it: disabled
inline constexpr uint32_t MENUBUTTON_AUTOHIDE = 0x1000000;  // no target updates it: hidden
inline constexpr uint32_t MENUBUTTON_TOOLBAR = 0x2000000;   // flat until the pointer is over it
inline constexpr uint32_t MENUBUTTON_DOWN = 0;
inline constexpr uint32_t MENUBUTTON_UP = 0x4000000;
inline constexpr uint32_t MENUBUTTON_LEFT = 0x8000000;
inline constexpr uint32_t MENUBUTTON_RIGHT = 0xC000000;
inline constexpr uint32_t MENUBUTTON_NOARROWS = 0x10000000;
// Where the pane lines up along the button's side: the start edges, the
// end edges, centred, or stretched to the button.
inline constexpr uint32_t MENUBUTTON_ATTACH_START = 0;
inline constexpr uint32_t MENUBUTTON_ATTACH_END = 0x20000000;
inline constexpr uint32_t MENUBUTTON_ATTACH_CENTER = 0x40000000;
inline constexpr uint32_t MENUBUTTON_ATTACH_BOTH = 0x60000000;
// 15 by 15, drawn by the theme.
inline constexpr uint32_t MENUBUTTON_COMPACT = 0x80000000;
inline constexpr uint32_t MENUBUTTON_STYLE_MASK = 0x13800000;
inline constexpr uint32_t MENUBUTTON_DIRECTION_MASK = 0xC000000;
inline constexpr uint32_t MENUBUTTON_ATTACH_MASK = 0x60000000;

class FXMenuButton : public FXLabel {
    FX_OBJECT_CLASS(FXMenuButton)

public:
    // The button never deletes its pane.
    FXMenuButton(FXWindow* parent, const FXWString& text, FXIcon* icon = nullptr, FXPopup* pane = nullptr,
                 uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0,
                 int32_t padleft = 2, int32_t padright = 2, int32_t padtop = 2, int32_t padbottom = 2);

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    bool canFocus() const override;
    void killFocus() override;
    void draw(FXDC& dc, const FXRect& rect) override;
    void drawFace(FXDC& dc, const FXRect& rect) override;
    // The point in the parent's coordinates; the shown pane counts too.
    bool contains(int32_t x, int32_t y) const override;

    void setMenu(FXPopup* pane) { pane_ = pane; }
    FXPopup* getMenu() const { return pane_; }
    void setXOffset(int32_t offset) { x_offset_ = offset; }
    void setYOffset(int32_t offset) { y_offset_ = offset; }
    int32_t getXOffset() const { return x_offset_; }
    int32_t getYOffset() const { return y_offset_; }
    void setButtonStyle(uint32_t bits);
    uint32_t getButtonStyle() const { return options_ & MENUBUTTON_STYLE_MASK; }
    void setPopupStyle(uint32_t bits);
    uint32_t getPopupStyle() const { return options_ & MENUBUTTON_DIRECTION_MASK; }
    void setAttachment(uint32_t bits);
    uint32_t getAttachment() const { return options_ & MENUBUTTON_ATTACH_MASK; }
    void setPostedState(bool posted);
    bool isPosted() const { return posted_; }
    // Where the pane goes on the screen, and its size, as a post would put
    // it now.
    FXRect panePlacement() const;

    long onUpdate(FXObject*, FXSelector, void*);
    long onEnter(FXObject*, FXSelector, void*);
    long onLeave(FXObject*, FXSelector, void*);
    long onMotion(FXObject*, FXSelector, void*);
    long onFocusIn(FXObject*, FXSelector, void*);
    long onFocusOut(FXObject*, FXSelector, void*);
    long onUngrabbed(FXObject*, FXSelector, void*);
    long onLeftBtnPress(FXObject*, FXSelector, void*);
    long onLeftBtnRelease(FXObject*, FXSelector, void*);
    long onKeyPress(FXObject*, FXSelector, void*);
    long onKeyRelease(FXObject*, FXSelector, void*);
    long onHotKeyPress(FXObject*, FXSelector, void*);
    long onHotKeyRelease(FXObject*, FXSelector, void*);
    long onCmdPost(FXObject*, FXSelector, void*);
    long onCmdUnpost(FXObject*, FXSelector, void*);

protected:
    FXMenuButton();
    // The arrow's size, or the icon's in its place; 0 by 0 without either.
    void markSize(int32_t& width, int32_t& height) const;
    void trackPointer();
    void repaintOnHover();
    void drawArrow(FXDC& dc, int32_t x, int32_t y);

    FXPopup* pane_ = nullptr;  // not owned
    int32_t x_offset_ = 0;
    int32_t y_offset_ = 0;
    bool posted_ = false;
};
