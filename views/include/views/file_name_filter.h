#pragma once
// The combo box of a file browser's name filters: it lists their captions,
// shows the filter in use and makes the chosen one current.
#include <cstdint>

#include "widgets/combo_box.h"

class FXQFileBrowser;

class FXQFileNameFilter : public FXComboBox {
    FX_OBJECT_CLASS(FXQFileNameFilter)

public:
    FXQFileNameFilter(FXWindow* parent, FXQFileBrowser* browser, uint32_t options = 0, int32_t x = 0,
                      int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 3, int32_t padright = 3,
                      int32_t padtop = 2, int32_t padbottom = 2);
    ~FXQFileNameFilter() override;

    void create() override;
    void destroy() override;
    void sendUpdate(uint32_t mask) override;
    // Refills on a change of the filters (0x10).
    virtual void refresh(uint32_t mask);

    long onChoice(FXObject*, FXSelector, void*);

protected:
    FXQFileNameFilter() = default;
    FXQFileBrowser* browser = nullptr;  // not owned
};
