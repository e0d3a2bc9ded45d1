#pragma once
// A scroll area whose content is one child window, the first one added
// after the bars and the corner, moved as a whole.
#include "widgets/scroll_area.h"

class FXScrollWindow : public FXScrollArea {
    FX_OBJECT_CLASS(FXScrollWindow)

public:
    FXScrollWindow(FXWindow* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0,
                   int32_t h = 0);

    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    int32_t getContentWidth() override;
    int32_t getContentHeight() override;
    void moveContents(int32_t x, int32_t y) override;

    // The content window, none before one is added.
    FXWindow* contentWindow() const;

    long onKeyPress(FXObject*, FXSelector, void*);
    long onKeyRelease(FXObject*, FXSelector, void*);
    long onFocusSelf(FXObject*, FXSelector, void*);

protected:
    FXScrollWindow() = default;
};
