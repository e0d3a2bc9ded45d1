#pragma once
// The theme: hooks through which widgets let a theme draw or size their
// parts. A widget asks its hook first and draws or measures itself when the
// hook answers false, so a theme implements any subset. The plain theme
// implements none but the scroll bar thickness. The application holds one,
// made by bit depth when the screen opens.
#include <cstdint>

#include "toolkit/types.h"

class FXDC;
class FXWindow;
class FXClipRegion;
struct FXRect;

class FXTheme {
public:
    // Calls init; a derived theme's constructor calls its own.
    FXTheme();
    FXTheme(const FXTheme&) = delete;
    FXTheme& operator=(const FXTheme&) = delete;
    // Calls release; a derived theme's destructor calls its own.
    virtual ~FXTheme();

    // After the application's create and before its destroy.
    virtual void createResources();
    virtual void destroyResources();
    // Application colours by index: 0 base, 1 border, 2 hilite, 3 shadow,
    // 4 fore, 5 back, 6 selected fore, 7 selected back; 8 the packer's
    // base. True when the theme has one (storing it is optional).
    virtual bool getDefaultColor(FXColor& color, int32_t index);
    virtual bool drawHeader(FXDC& dc, FXWindow* header);
    // MDI child frames.
    virtual bool getTitleHeight(FXWindow* window, int32_t& height);
    virtual bool getBorderWidth(FXWindow* window, int32_t& width);
    virtual bool getWindowShape(FXWindow* window, FXClipRegion& region);
    virtual bool drawTitleBar(FXDC& dc, FXWindow* window);
    virtual bool layoutTitleBar(FXWindow* window);
    // MDI title buttons; kind 0 close, 1 maximise, 2 minimise, 3 restore.
    virtual bool getTitleButtonWidth(FXWindow* button, int32_t& width);
    virtual bool getTitleButtonHeight(FXWindow* button, int32_t& height);
    virtual bool drawTitleButton(FXDC& dc, FXWindow* button, int32_t kind);
    virtual bool drawWindowMenuButton(FXDC& dc, FXWindow* button);
    // Check buttons (is_check true) and radio buttons.
    virtual bool getCheckSize(int32_t& size, int32_t flag);
    virtual bool drawCheck(FXDC& dc, FXWindow* button, bool is_check, int32_t state);
    // The caller presets 15.
    virtual bool getScrollbarSize(int32_t& size);
    virtual bool drawScrollbar(FXDC& dc, FXWindow* bar, uint32_t pressed, int32_t thumb_size, int32_t thumb_pos);
    virtual bool drawDesktop(FXDC& dc, FXWindow* window);
    virtual bool drawDragCorner(FXDC& dc, FXWindow* corner);
    virtual bool drawProgressBar(FXDC& dc, FXWindow* bar);
    // True when the theme has repainted the bar for the new value.
    virtual bool progressChanged(FXWindow* bar, uint32_t new_value, uint32_t old_value);
    virtual bool drawTextFieldFrame(FXDC& dc, const FXRect& border, FXWindow* field);
    virtual bool drawMenuButton(FXDC& dc, FXWindow* button);
    // Combo boxes and spinners.
    virtual bool drawEntryFrame(FXDC& dc, FXWindow* widget);
    virtual bool drawSlider(FXDC& dc, const FXRect& area, FXWindow* slider);
    virtual bool drawGroove(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h);
    // Whether hover and focus changes need a repaint; callers pass none.
    virtual bool wantsHoverRepaint(const void* unused);
    virtual bool drawMenuTitle(FXDC& dc, FXWindow* title, const FXRect& area);
    virtual void init();
    virtual void release();
};

// Scroll bars are this thick unless a theme says otherwise.
constexpr int32_t kScrollbarSize = 15;
