#pragma once
// The small controls of an MDI child's title bar: close, maximise, minimise
// and restore buttons that draw their own glyphs, and the window-menu
// button that shows the child's icon (or a little window picture) and pops
// up its window menu. The theme may size and draw them instead.
#include <cstdint>

#include "widgets/button.h"
#include "widgets/menu_button.h"

// The glyph of a title button: what the theme's drawing hook is told.
enum FXMDIButtonKind : int32_t { MDI_BUTTON_CLOSE = 0, MDI_BUTTON_MAXIMIZE = 1, MDI_BUTTON_MINIMIZE = 2,
                                 MDI_BUTTON_RESTORE = 3 };

// The four title buttons. Each is a plain button that sizes itself for the
// title bar and draws its glyph; only the close button asks the theme for
// its size, and the MDI child sizes all four by it.
class FXMDIDeleteButton : public FXButton {
    FX_OBJECT_CLASS(FXMDIDeleteButton)

public:
    FXMDIDeleteButton(FXWindow* parent, FXObject* target = nullptr, uint32_t selector = 0, uint32_t options = FRAME_RAISED,
        int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0);
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void draw(FXDC& dc, const FXRect& rect) override;
    void drawFace(FXDC& dc, const FXRect& rect) override;

protected:
    FXMDIDeleteButton() = default;
};

class FXMDIMaximizeButton : public FXButton {
    FX_OBJECT_CLASS(FXMDIMaximizeButton)

public:
    FXMDIMaximizeButton(FXWindow* parent, FXObject* target = nullptr, uint32_t selector = 0, uint32_t options = FRAME_RAISED,
        int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0);
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void draw(FXDC& dc, const FXRect& rect) override;
    void drawFace(FXDC& dc, const FXRect& rect) override;

protected:
    FXMDIMaximizeButton() = default;
};

class FXMDIMinimizeButton : public FXButton {
    FX_OBJECT_CLASS(FXMDIMinimizeButton)

public:
    FXMDIMinimizeButton(FXWindow* parent, FXObject* target = nullptr, uint32_t selector = 0, uint32_t options = FRAME_RAISED,
        int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0);
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void draw(FXDC& dc, const FXRect& rect) override;
    void drawFace(FXDC& dc, const FXRect& rect) override;

protected:
    FXMDIMinimizeButton() = default;
};

class FXMDIRestoreButton : public FXButton {
    FX_OBJECT_CLASS(FXMDIRestoreButton)

public:
    FXMDIRestoreButton(FXWindow* parent, FXObject* target = nullptr, uint32_t selector = 0, uint32_t options = FRAME_RAISED,
        int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0);
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void draw(FXDC& dc, const FXRect& rect) override;
    void drawFace(FXDC& dc, const FXRect& rect) override;

protected:
    FXMDIRestoreButton() = default;
};

// The window-menu button: a menu button that pops the child's window menu
// up under it and draws the child's icon, or a little window picture.
class FXMDIWindowButton : public FXMenuButton {
    FX_OBJECT_CLASS(FXMDIWindowButton)

public:
    FXMDIWindowButton(FXWindow* parent, FXObject* target = nullptr, uint32_t selector = 0, uint32_t options = 0,
                      int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0);
    ~FXMDIWindowButton() override;

    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void draw(FXDC& dc, const FXRect& rect) override;
    void drawFace(FXDC& dc, const FXRect& rect) override;

protected:
    FXMDIWindowButton() = default;
};
