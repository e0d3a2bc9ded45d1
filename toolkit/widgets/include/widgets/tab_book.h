#pragma once
// A tab bar whose children come in pairs, tab item then page: only the
// current pair's page shows, under (or beside) its tab.
#include "widgets/tab_bar.h"

class FXTabBook : public FXTabBar {
    FX_OBJECT_CLASS(FXTabBook)

public:
    FXTabBook(FXWindow* parent, FXObject* target = nullptr, uint32_t selector = 0, uint32_t options = 0, int32_t x = 0,
              int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 3, int32_t padright = 3,
              int32_t padtop = 2, int32_t padbottom = 2);

    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void draw(FXDC& dc, const FXRect& rect) override;

    long onFocusNext(FXObject*, FXSelector, void*);
    long onFocusPrev(FXObject*, FXSelector, void*);
    long onFocusUp(FXObject*, FXSelector, void*);
    long onFocusDown(FXObject*, FXSelector, void*);
    long onFocusLeft(FXObject*, FXSelector, void*);
    long onFocusRight(FXObject*, FXSelector, void*);
    long onCmdOpenItem(FXObject*, FXSelector, void*);

protected:
    FXTabBook() = default;

private:
    // Between a tab and its page: toward the tabs' side (up or left) or
    // away from it.
    long focusPartner(FXSelector selector, void* data, bool towardNearSide);
};
