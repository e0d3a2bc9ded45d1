#pragma once
// The root of the window tree: the graphics layer's root window, the size
// of the screen. Top-level windows are its children; the desktop they are
// framed on is its child too, made by the widget layer that knows it.
#include <cstdint>

#include "toolkit/composite.h"

class FXRootWindow : public FXComposite {
    FX_OBJECT_CLASS(FXRootWindow)

public:
    FXRootWindow(FXApp* app, FXVisual* visual);
    ~FXRootWindow() override;

    // Adopts the graphics layer's root window and creates every child.
    void create() override;
    void detach() override;
    // Destroys every child; the graphics layer's root window stays.
    void destroy() override;
    // The root's geometry is the screen's: these change nothing.
    void resize(int32_t width, int32_t height) override;
    void move(int32_t x, int32_t y) override;
    void position(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void setFocus() override;
    void killFocus() override;
    void enable() override;
    void disable() override;
    void recalc() override;
    bool doesOverrideRedirect() const override;

    // The desktop that covers the screen; none until a top-level window
    // first needs it. The root sizes it and destroys it after the others.
    FXWindow* getDesktop() const { return desktop_; }
    void setDesktop(FXWindow* desktop) { desktop_ = desktop; }
    // The window menu every top-level frame shares, made on first use.
    FXWindow* getSharedWindowMenu() const { return window_menu_; }
    void setSharedWindowMenu(FXWindow* menu) { window_menu_ = menu; }

protected:
    FXRootWindow() = default;

private:
    FXWindow* desktop_ = nullptr;
    FXWindow* window_menu_ = nullptr;
};
