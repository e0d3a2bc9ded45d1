#pragma once
// The tooltip of a list view: it shows the whole text of a cell that had
// to be cut, over the cell, 300 ms after the pointer came to rest there.
#include <cstdint>

#include "widgets/tooltip.h"

class FXList;

class FXQListTooltip : public FXTooltip {
    FX_OBJECT_CLASS(FXQListTooltip)

public:
    static constexpr int32_t kDelay = 300;

    FXQListTooltip(FXList* owner, uint32_t options = TOOLTIP_PERMANENT);
    ~FXQListTooltip() override;

    void draw(FXDC& dc, const FXRect& rect) override;

    long onTipUpdate(FXObject*, FXSelector, void*);
    long onTipTimer(FXObject*, FXSelector, void*);
    long onQueryTip(FXObject*, FXSelector, void*);

    // Over the root point (the cell text's), kept on the screen.
    void placeTip(int32_t x, int32_t y);
    FXList* getOwnerList() const { return owner_; }
    bool isTipUp() const { return tip_up_; }

protected:
    FXQListTooltip() = default;

    FXList* owner_ = nullptr;
    bool tip_up_ = false;
};
