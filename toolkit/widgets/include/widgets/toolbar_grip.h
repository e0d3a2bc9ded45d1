#pragma once
// The handle of a tool bar: one or two bars of raised lines, lit while the
// pointer is over it, that drag the tool bar when pulled. Its own drag
// messages reach its target (the tool bar) with its message id.
#include <cstdint>

#include "toolkit/window.h"

inline constexpr uint32_t TOOLBARGRIP_SINGLE = 0;
inline constexpr uint32_t TOOLBARGRIP_DOUBLE = 0x8000;
// Looks like a separator: never enabled, edge colours swapped.
inline constexpr uint32_t TOOLBARGRIP_SEPARATOR = 0x10000;

class FXToolbarGrip : public FXWindow {
    FX_OBJECT_CLASS(FXToolbarGrip)

public:
    FXToolbarGrip(FXWindow* parent, FXObject* target = nullptr, uint32_t selector = 0,
                  uint32_t options = TOOLBARGRIP_SINGLE, int32_t x = 0, int32_t y = 0, int32_t w = 0,
                  int32_t h = 0);

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void draw(FXDC& dc, const FXRect& rect) override;

    void setDoubleBar(bool on);
    bool isDoubleBar() const { return (options_ & TOOLBARGRIP_DOUBLE) != 0; }
    void setHiliteColor(FXColor colour);
    void setShadowColor(FXColor colour);
    void setActiveColor(FXColor colour);
    FXColor getHiliteColor() const { return hilite_color_; }
    FXColor getShadowColor() const { return shadow_color_; }
    FXColor getActiveColor() const { return active_color_; }

    long onEnter(FXObject*, FXSelector, void*);
    long onLeave(FXObject*, FXSelector, void*);
    long onLeftBtnPress(FXObject*, FXSelector, void*);
    long onLeftBtnRelease(FXObject*, FXSelector, void*);
    long onMotion(FXObject*, FXSelector, void*);

protected:
    FXToolbarGrip();
    // One bar of three lines, its active line while lit, `offset` pixels
    // down (horizontal) or right.
    void drawBar(FXDC& dc, bool horizontal, int32_t offset);

    FXColor active_color_ = 0;
    FXColor hilite_color_ = 0;
    FXColor shadow_color_ = 0;
};
