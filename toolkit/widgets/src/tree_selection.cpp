// The tree's selection by mode, its current item and anchor, opening and
// expanding items, and scrolling an item into view.
#include <algorithm>

#include "toolkit/diagnostics.h"
#include "toolkit/message_types.h"
#include "widgets/tree_list.h"

// False means the item was already selected. In single and browse mode the rest of the selection
// is cleared first, so with notify a handler gets SEL_DESELECTED for the old items before
// SEL_SELECTED for this one.
bool FXTreeList::selectItem(FXTreeItem* item, bool notify) {
    if (!item) fxfatal("%s::selectItem: item is NULL.\n", getClassName());
    if (item->isSelected()) return false;
    switch (selectMode()) {
        case TREELIST_SINGLESELECT:
        case TREELIST_BROWSESELECT: killSelection(notify); break;
        case TREELIST_EXTENDEDSELECT:
        case TREELIST_MULTIPLESELECT: break;
        default: return true;  // a tree without a selection mode selects nothing
    }
    item->setSelected(true);
    updateItem(item);
    if (notify) sendSelf(SEL_SELECTED, item);
    return true;
}

// True means the request was accepted, not that the bit changed: a selected item in browse mode
// stays selected, sends nothing and still yields true.
bool FXTreeList::deselectItem(FXTreeItem* item, bool notify) {
    if (!item) fxfatal("%s::deselectItem: item is NULL.\n", getClassName());
    if (!item->isSelected()) return false;
    switch (selectMode()) {
        case TREELIST_SINGLESELECT:
        case TREELIST_EXTENDEDSELECT:
        case TREELIST_MULTIPLESELECT: break;
        default: return true;  // browse keeps its one selected item
    }
    item->setSelected(false);
    updateItem(item);
    if (notify) sendSelf(SEL_DESELECTED, item);
    return true;
}

// In single and browse mode an unselected item replaces the whole selection. A selected one is
// cleared in single mode and left alone in browse mode. Extended and multiple mode flip this item
// without touching others.
bool FXTreeList::toggleItem(FXTreeItem* item, bool notify) {
    if (!item) fxfatal("%s::toggleItem: item is NULL.\n", getClassName());
    const uint32_t mode = selectMode();
    const auto flip = [&](bool selected) {
        item->setSelected(selected);
        updateItem(item);
        if (notify) sendSelf(selected ? SEL_SELECTED : SEL_DESELECTED, item);
    };
    switch (mode) {
        case TREELIST_SINGLESELECT:
        case TREELIST_BROWSESELECT:
            if (item->isSelected()) {
                if (mode == TREELIST_SINGLESELECT) flip(false);
            } else {
                killSelection(notify);
                flip(true);
            }
            break;
        case TREELIST_EXTENDEDSELECT:
        case TREELIST_MULTIPLESELECT: flip(!item->isSelected()); break;
        default: break;
    }
    return true;
}

// The walk goes through getBelow, which ignores the expanded bit, so selected items inside
// collapsed branches are cleared too. Each one is cleared before its own message is sent; the
// result tells whether at least one was selected.
bool FXTreeList::killSelection(bool notify) {
    bool changed = false;
    for (FXTreeItem* item = first_item_; item; item = getBelow(item)) {
        if (!item->isSelected()) continue;
        item->setSelected(false);
        updateItem(item);
        changed = true;
        if (notify) sendSelf(SEL_DESELECTED, item);
    }
    return changed;
}

// The item, the anchor and the extent in the tree's depth-first order,
// ties keeping that order; the items between the first point and the
// middle one, and between the middle one and the last, follow the item
// and leave the extent's side. The middle item stays as it is.
bool FXTreeList::extendSelection(FXTreeItem* item, bool notify) {
    if (!item || !anchor_ || !extent_) return false;
    struct Point {
        FXTreeItem* item;
        int64_t at;
    };
    // A position of -1 marks a point not yet met on the walk. One that keeps it belongs to no item
    // of this tree, and the call ends before a selection bit is touched.
    Point points[3] = {{item, -1}, {anchor_, -1}, {extent_, -1}};
    int64_t at = 0;
    for (FXTreeItem* p = first_item_; p; p = getBelow(p), ++at)
        for (Point& point : points)
            if (point.item == p && point.at < 0) point.at = at;
    for (const Point& point : points)
        if (point.at < 0) return false;  // not in this tree
    std::stable_sort(std::begin(points), std::end(points),
                     [](const Point& a, const Point& b) { return a.at < b.at; });
    const Point &first = points[0], &middle = points[1], &last = points[2];
    bool changed = false;
    // Items already in the wanted state are skipped, so repeated calls over the same range neither
    // repaint nor notify them again.
    const auto follow = [&](FXTreeItem* p, bool select) {
        if (p->isSelected() == select) return;
        p->setSelected(select);
        updateItem(p);
        changed = true;
        if (notify) sendSelf(select ? SEL_SELECTED : SEL_DESELECTED, p);
    };
    FXTreeItem* p = first.item;
    // This range runs from the first point up to, but not including, the middle one. With the
    // anchor at 3, the extent at 5 and the item at 1, items 1 and 2 are selected here and 4 and 5
    // are deselected below, leaving 1 to 3. When the anchor comes first nothing changes in this
    // range.
    for (int64_t i = first.at; i < middle.at && p; ++i, p = getBelow(p)) {
        if (first.item == item)
            follow(p, true);
        else if (first.item == extent_)
            follow(p, false);
    }
    p = getBelow(middle.item);
    // This range leaves out the middle point and includes the last one. With the anchor at 3, the
    // extent at 6 and the item at 4, it deselects 5 and 6, so a selection of 3 to 6 shrinks to 3
    // to 4.
    for (int64_t i = middle.at + 1; i <= last.at && p; ++i, p = getBelow(p)) {
        if (last.item == item)
            follow(p, true);
        else if (last.item == extent_)
            follow(p, false);
    }
    // The anchor stays put while the extent moves, so the next call adjusts the range from where
    // this one left it.
    extent_ = item;
    return changed;
}

// The opened bit is separate from the expanded one: setCurrentItem opens the new current item and
// closes the old one without expanding or collapsing either.
bool FXTreeList::openItem(FXTreeItem* item, bool notify) {
    if (!item) fxfatal("%s::openItem: item is NULL.\n", getClassName());
    if (item->isOpened()) return false;
    item->setOpened(true);
    updateItem(item);
    if (notify) sendSelf(SEL_OPENED, item);
    return true;
}

bool FXTreeList::closeItem(FXTreeItem* item, bool notify) {
    if (!item) fxfatal("%s::closeItem: item is NULL.\n", getClassName());
    if (!item->isOpened()) return false;
    item->setOpened(false);
    updateItem(item);
    if (notify) sendSelf(SEL_CLOSED, item);
    return true;
}

// With notify the expanded handler sets the bit; without it the expansion
// is left to the subclass's allowExpand.
bool FXTreeList::expandTree(FXTreeItem* item, bool notify) {
    if (!item) fxfatal("%s::expandTree: tree is NULL.\n", getClassName());
    if (item->isExpanded() || !allowExpand(item, notify)) return false;
    if (notify) sendSelf(SEL_EXPANDED, item);
    return true;
}

bool FXTreeList::collapseTree(FXTreeItem* item, bool notify) {
    if (!item) fxfatal("%s::collapseTree: tree is NULL.\n", getClassName());
    if (!item->isExpanded()) return false;
    item->setExpanded(false);
    // Only an item with children can change the layout by collapsing, so a childless one is just
    // repainted.
    if (!allShown()) {
        if (item->first_)
            recalc();
        else
            updateItem(item, true);
    }
    if (notify) sendSelf(SEL_COLLAPSED, item);
    return true;
}

// A null item stands for the whole tree and starts at the roots. The item is expanded before its
// first child is read, so children that a handler adds during the expansion are visited as well.
bool FXTreeList::expandAll(FXTreeItem* item, bool notify) {
    if (item) expandTree(item, notify);
    for (FXTreeItem* child = item ? item->first_ : first_item_; child; child = child->next_)
        if (child->hasItems()) expandAll(child, notify);
    return true;
}

// Null is accepted and leaves the tree without a current item. The old item loses its focus and is
// closed while current_ still names it; the new one is opened after the switch, and SEL_CHANGED
// comes after both.
void FXTreeList::setCurrentItem(FXTreeItem* item, bool notify) {
    if (item != current_) {
        FXTreeItem* old = current_;
        if (old) {
            if (hasFocus()) {
                old->setFocus(false);
                updateItem(old);
            }
            closeItem(old, notify);
        }
        current_ = item;
        if (item && hasFocus()) {
            item->setFocus(true);
            updateItem(item);
        }
        // The tree takes Return itself while its current item can expand.
        const bool owns = item && (isItemExpanded(item) || item->canExpand());
        if (owns != ((flags_ & FLAG_OWNRETURN) != 0)) {
            flags_ ^= FLAG_OWNRETURN;
            setDefault(2);
        }
        if (item) openItem(item, notify);
        if (notify) sendSelf(SEL_CHANGED, current_);
    }
    // This runs even when the current item did not change, so setting the same item again restores
    // a lost browse selection. It reads current_ afresh because a handler above may have changed
    // it.
    if (selectMode() == TREELIST_BROWSESELECT && current_ && current_->isEnabled()) selectItem(current_, notify);
}

// Anchor and extent start on the same item, an empty range from which extendSelection then grows.
void FXTreeList::setAnchorItem(FXTreeItem* item) {
    anchor_ = item;
    extent_ = item;
}

void FXTreeList::makeItemVisible(FXTreeItem* item, FXTreeItem* second) {
    const bool sized = width_ >= 2 && height_ >= 2;
    // A pending recalculation is dealt with first, because the scrolling below relies on the
    // items' coordinates.
    if (flags_ & FLAG_RECALC) {
        measureItems();
        recalc();
        if (!created() || !sized) return;
        layout();
    }
    if (!item) return;
    if (!allShown()) {
        bool opened = false;
        // The ancestors get their bit directly, without allowExpand or SEL_EXPANDED. Only the
        // first argument's ancestors are treated this way.
        for (FXTreeItem* up = item->parent_; up; up = up->parent_)
            if (!up->isExpanded()) {
                up->setExpanded(true);
                opened = true;
            }
        if (opened) {
            recalc();
            if (created()) layout();
        }
    }
    if (!created()) return;
    int32_t sx = pos_x_, sy = pos_y_;
    // The second item is fitted first and the main item last, so the main item wins when both
    // cannot be in view together.
    for (const FXTreeItem* shown : {second, item}) {
        if (!shown) continue;
        const int32_t x = shown->x_, y = shown->y_;
        const int32_t w = shown->getWidth(this), h = shown->getHeight(this);
        // The far edge is fitted before the near one, so an item larger than the viewport ends up
        // showing its left and top. For a viewport 100 high, an item at y 150 with height 20 and
        // sy at 0, sy becomes -70 and the item fills 80 to 100.
        if (sx + x + w >= viewport_w_) sx = viewport_w_ - x - w;
        if (sx + x <= 0) sx = -x;
        if (sy + y + h >= viewport_h_) sy = viewport_h_ - y - h;
        if (sy + y <= 0) sy = -y;
    }
    setPosition(sx, sy);
}
