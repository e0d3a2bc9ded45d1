#pragma once
// The root of the window tree: the graphics layer's root window, the size
// of the screen. Top-level windows are its children.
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

protected:
    FXRootWindow() = default;
};
