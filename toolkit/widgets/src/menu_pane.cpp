// Menu panes: a line-framed popup with its own hot-key table, refreshed
// before it pops up.
#include "widgets/menu_pane.h"

#include "toolkit/accel_table.h"
#include "toolkit/app.h"

FX_CLASS_RECORD(FXMenuPane, FXPopup, nullptr, 0)

FXMenuPane::FXMenuPane() = default;

FXMenuPane::FXMenuPane(FXWindow* owner, uint32_t options) : FXPopup(owner, options | 0x3000, 0, 0, 0, 0) {
    back_color_ = getApp()->getBackColor();
    accel_ = new FXAccelTable;
}

FXMenuPane::~FXMenuPane() {
    delete accel_;
    accel_ = nullptr;
}

// The pane itself, or the open pane of its active entry.
bool FXMenuPane::contains(int32_t x, int32_t y) const {
    if (FXPopup::contains(x, y)) return true;
    FXWindow* active = activeChild();
    if (!active) return false;
    FXPoint point{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    translateFromAncestor(getParent(), point);
    return active->contains(point.x, point.y);
}

bool FXMenuPane::showsEntries(const FXWindow* owner) {
    if (!owner) return false;
    const auto* pane = dynamic_cast<const FXMenuPane*>(owner);
    return owner->shown() || (pane && pane->settling_);
}

void FXMenuPane::popup(FXWindow* grab_owner, int32_t x, int32_t y, int32_t width, int32_t height) {
    settling_ = true;
    forceRefresh();
    settling_ = false;
    FXPopup::popup(grab_owner, x, y, width, height);
}
