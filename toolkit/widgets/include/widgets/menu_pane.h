#pragma once
// A menu: a popup holding a column of menu entries, with an outline and a
// table of the entries' hot keys. Its entries settle (grey out, hide,
// separators) before it is measured and shown.
#include <cstdint>

#include "toolkit/popup.h"

class FXMenuPane : public FXPopup {
    FX_OBJECT_CLASS(FXMenuPane)

public:
    explicit FXMenuPane(FXWindow* owner, uint32_t options = 0);
    ~FXMenuPane() override;

    // The point in the parent's coordinates; the active entry's open pane
    // counts too.
    bool contains(int32_t x, int32_t y) const override;
    void popup(FXWindow* grab_owner, int32_t x, int32_t y, int32_t width = 0, int32_t height = 0) override;

    // Whether the pane is showing, or about to: its entries settle in the
    // refresh before it pops up, while it is still hidden.
    static bool showsEntries(const FXWindow* owner);

protected:
    FXMenuPane();

    bool settling_ = false;
};
