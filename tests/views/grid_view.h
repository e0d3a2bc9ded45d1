#pragma once
// A browser view for the tests and the views' gallery: its groups stand
// one under another, each as rows of 96x20 cells from its top left (as
// many a row as the view's width holds, no group header). A cell shows
// the item's name and its state as the view answers it: selected on the
// selection colours, a check mark, disabled text in the shadow tone, the
// focus as a dotted rectangle.
#include <cstdint>
#include <functional>

#include "views/browser_view.h"

namespace viewstest {

class GridCell : public FXQBrowserViewItem {
public:
    GridCell(FXQContainer* group, FXQBrowserItem* item) : FXQBrowserViewItem(group, item) {}
    void paint(FXDCWindow& dc, const FXRect& rect, FXClipRegion& region) override;
};

class GridView : public FXQBrowserView {
public:
    static constexpr int32_t kCellWidth = 96;
    static constexpr int32_t kCellHeight = 20;

    GridView(FXWindow* parent, FXQBrowser* browser, uint32_t options = 0)
        : FXQBrowserView(parent, browser, options) {}

    void layout() override;
    int32_t getContentWidth() override;
    int32_t getContentHeight() override;
    FXQBrowserViewItem* createItem(FXQBrowserViewGroup* group, FXQBrowserItem* item) override;

    // What the tests teach it; the base view's answers without them.
    int32_t compareItems(const FXQBrowserViewItem* a, const FXQBrowserViewItem* b, uint32_t key) override;
    int32_t compareGroups(const FXQBrowserViewGroup* a, const FXQBrowserViewGroup* b) override;
    bool isSorted() override { return sorted; }
    uint32_t getGroupId(const FXQBrowserItem* item) override;

    std::function<int32_t(const FXQBrowserViewItem*, const FXQBrowserViewItem*, uint32_t)> compare_items;
    std::function<int32_t(const FXQBrowserViewGroup*, const FXQBrowserViewGroup*)> compare_groups;
    bool sorted = false;
    // Items of the test browser go to the group of their group=N word.
    bool grouped = false;

private:
    // Places the groups and cells for the width; the content's height.
    int32_t placeCells(int32_t width);
    int32_t content_width_ = 1;
    int32_t content_height_ = 1;
};

}  // namespace viewstest
