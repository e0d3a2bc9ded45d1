/*
 * Arranges the groups of a browser view below one another, each as a grid of equal cells, and
 * paints a cell's background, tick, name and focus frame. layout has placeCells set the geometry,
 * a second time if a scroll bar narrows the view, and then runs the base layout with the content
 * sizes up to date. Sorting and grouping go to the base class unless the view's hooks or its
 * grouped switch are set.
 */
#include "grid_view.h"

#include <algorithm>

#include "toolkit/app.h"
#include "toolkit/dc_window.h"
#include "toolkit/font.h"
#include "tree_browser.h"
#include "widgets/scrollbar.h"

namespace viewstest {
namespace {

// The tick spans x 3 to 12, so names starting at 16 stay clear of it.
constexpr int32_t kTextLeft = 16;
constexpr int32_t kMarkLeft = 3;

}  // namespace

void GridCell::paint(FXDCWindow& dc, const FXRect&, FXClipRegion&) {
    auto* view = dynamic_cast<FXQBrowserView*>(getWindow());
    FXApp* app = dc.getApp();
    if (!view || !browserItem) return;
    const bool selected = view->isElementSelected(this);
    const bool enabled = view->isElementEnabled(this);
    dc.setForeground(selected ? app->getSelbackColor() : view->getBackColor());
    dc.fillRectangle(0, 0, width_, height_);
    FXColor text = selected ? app->getSelforeColor() : app->getForeColor();
    // This comes after the selection colour, so a disabled cell has shadowed text even when
    // selected.
    if (!enabled) text = app->getShadowColor();
    dc.setForeground(text);
    if (view->isElementChecked(this)) {
        // A tick left of the name.
        const int32_t middle = height_ / 2;
        dc.drawLine(kMarkLeft, middle, kMarkLeft + 3, middle + 3);
        dc.drawLine(kMarkLeft + 3, middle + 3, kMarkLeft + 9, middle - 3);
    }
    if (FXFont* font = app->getNormalFont()) {
        dc.setTextFont(font);
        const FXWString name = browserItem->getName();
        // Centres the line of text: a height of 20 with a font height of 14 and ascent of 11 gives
        // 3 + 11 = 14.
        const int32_t baseline = (height_ - font->getFontHeight()) / 2 + font->getFontAscent();
        dc.drawText(kTextLeft, baseline, name.getBuffer(), static_cast<uint32_t>(name.length()));
    }
    // Drawn last, or the background fill would cover it.
    if (view->isElementFocused(this)) dc.drawStippleRectangle(0, 0, width_, height_);
}

int32_t GridView::placeCells(int32_t width) {
    // At least one column, even when the view is narrower than a cell, keeps the divisions below
    // from dividing by zero.
    const int32_t columns = std::max<int32_t>(1, width / kCellWidth);
    int32_t top = 0;
    content_width_ = columns * kCellWidth;
    for (FXQTerminal* element : root_.getChildren()) {
        auto* group = static_cast<FXQBrowserViewGroup*>(element);
        const int32_t count = static_cast<int32_t>(group->countChildren());
        // Rounds up: 7 cells in 3 columns give (7 + 2) / 3 = 3 rows. An empty group gets 0 rows
        // and takes no height.
        const int32_t rows = (count + columns - 1) / columns;
        group->setGeometry(0, top, columns * kCellWidth, rows * kCellHeight);
        group->clearFlags(ELEMENT_NEEDS_LAYOUT);
        int32_t index = 0;
        for (FXQTerminal* cell : group->getChildren()) {
            // Cells are placed relative to their group: with 3 columns, index 4 goes to column 1,
            // row 1.
            cell->setGeometry((index % columns) * kCellWidth, (index / columns) * kCellHeight, kCellWidth,
                              kCellHeight);
            cell->clearFlags(ELEMENT_NEEDS_LAYOUT);
            ++index;
        }
        top += rows * kCellHeight;
    }
    return std::max<int32_t>(top, 1);
}

void GridView::layout() {
    // The full width is tried first, since whether a bar is needed depends on the height this
    // gives.
    content_height_ = placeCells(width_);
    // A vertical bar takes its width from the cells.
    if (content_height_ > height_ && hasBars() && !(options_ & VSCROLLER_NEVER))
        content_height_ = placeCells(width_ - verticalScrollbar()->getDefaultWidth());
    FXQBrowserView::layout();
    flags_ &= ~kPositionsPending;
}

int32_t GridView::getContentWidth() { return content_width_; }

int32_t GridView::getContentHeight() { return content_height_; }

FXQBrowserViewItem* GridView::createItem(FXQBrowserViewGroup* group, FXQBrowserItem* item) {
    return new GridCell(group, item);
}

int32_t GridView::compareItems(const FXQBrowserViewItem* a, const FXQBrowserViewItem* b, uint32_t key) {
    return compare_items ? compare_items(a, b, key) : FXQBrowserView::compareItems(a, b, key);
}

int32_t GridView::compareGroups(const FXQBrowserViewGroup* a, const FXQBrowserViewGroup* b) {
    return compare_groups ? compare_groups(a, b) : FXQBrowserView::compareGroups(a, b);
}

uint32_t GridView::getGroupId(const FXQBrowserItem* item) {
    if (!grouped) return FXQBrowserView::getGroupId(item);
    const auto* tree_item = dynamic_cast<const TreeItem*>(item);
    // Items of another type all share group 0.
    return tree_item ? tree_item->group() : 0;
}

}  // namespace viewstest
