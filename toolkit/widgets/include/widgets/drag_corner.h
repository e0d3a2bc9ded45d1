#pragma once
// The grip in the bottom-right corner of a status bar: dragging it draws
// an outline of the top-level window on the screen and resizes the window
// to the outline when the button comes up.
#include <cstdint>

#include "toolkit/window.h"

class FXDragCorner : public FXWindow {
    FX_OBJECT_CLASS(FXDragCorner)

public:
    explicit FXDragCorner(FXWindow* parent);

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void draw(FXDC& dc, const FXRect& rect) override;
    void drawFace(FXDC& dc, const FXRect& rect) override;

    void setHiliteColor(FXColor colour);
    void setShadowColor(FXColor colour);
    FXColor getHiliteColor() const { return hilite_color_; }
    FXColor getShadowColor() const { return shadow_color_; }

    long onLeftButtonPress(FXObject*, FXSelector, void*);
    long onLeftButtonRelease(FXObject*, FXSelector, void*);
    long onMotion(FXObject*, FXSelector, void*);

protected:
    FXDragCorner();
    // The window the corner resizes, with its smallest size: the corner's
    // shell when that is a top-level window that is not maximised, else
    // none.
    virtual FXWindow* resizedWindow(int32_t& min_width, int32_t& min_height);

    FXColor hilite_color_ = 0;
    FXColor shadow_color_ = 0;
    int32_t oldw_ = 0;
    int32_t oldh_ = 0;
    int32_t xoff_ = 0;
    int32_t yoff_ = 0;
    int32_t xmin_ = 0;
    int32_t ymin_ = 0;
};
