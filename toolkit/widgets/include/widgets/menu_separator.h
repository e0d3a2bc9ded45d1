#pragma once
// The etched line between sets of menu entries. It hides itself at the top
// of a pane and right after another separator, so that hiding entries
// never leaves a line without a purpose.
#include <cstdint>

#include "toolkit/window.h"

class FXMenuSeparator : public FXWindow {
    FX_OBJECT_CLASS(FXMenuSeparator)

public:
    explicit FXMenuSeparator(FXWindow* parent, uint32_t options = 0);

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void draw(FXDC& dc, const FXRect& rect) override;

    void setHiliteColor(FXColor colour);
    void setShadowColor(FXColor colour);
    FXColor getHiliteColor() const { return hilite_color_; }
    FXColor getShadowColor() const { return shadow_color_; }

    long onUpdate(FXObject*, FXSelector, void*);

protected:
    FXMenuSeparator();

    FXColor hilite_color_ = 0;
    FXColor shadow_color_ = 0;
};
