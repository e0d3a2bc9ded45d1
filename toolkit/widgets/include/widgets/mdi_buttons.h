#pragma once
// The small controls of an MDI child's title bar: close, maximise, minimise
// and restore buttons that draw their own glyphs, and the window-menu
// button that shows the child's icon (or a little window picture) and pops
// up its window menu. The theme may size and draw them instead.
#include <cstdint>

#include "widgets/button.h"

class FXPopup;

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

// The window-menu button. It keeps its menu and whether the menu is up
// itself; a press, or SEL_COMMAND ID_POST, pops the menu up under it.
class FXMDIWindowButton : public FXLabel {
    FX_OBJECT_CLASS(FXMDIWindowButton)

public:
    FXMDIWindowButton(FXWindow* parent, FXObject* target = nullptr, uint32_t selector = 0, uint32_t options = 0,
                      int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0);
    ~FXMDIWindowButton() override;

    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    bool canFocus() const override { return false; }
    void draw(FXDC& dc, const FXRect& rect) override;
    void drawFace(FXDC& dc, const FXRect& rect) override;

    long onLeftBtnPress(FXObject*, FXSelector, void*);
    long onLeftBtnRelease(FXObject*, FXSelector, void*);
    long onCmdPost(FXObject*, FXSelector, void*);
    long onCmdUnpost(FXObject*, FXSelector, void*);

    void setMenu(FXPopup* menu) { menu_ = menu; }
    FXPopup* getMenu() const { return menu_; }
    bool isPosted() const;

protected:
    FXMDIWindowButton() = default;

    FXPopup* menu_ = nullptr;  // not owned
};
