// The list's selection by mode, and its current item and anchor.
#include <utility>

#include "toolkit/diagnostics.h"
#include "toolkit/message_types.h"
#include "widgets/list.h"

// The range is tested before the item is read, so -1, meaning no item, simply gives false.
bool FXList::validEnabled(int32_t index) const {
    return index >= 0 && index < getNumItems() && items_[index]->isEnabled();
}

// Returns false when the row is selected already. In the single and browse modes the old selection
// is cleared first, so the target hears SEL_DESELECTED for the old row before SEL_SELECTED for the
// new one.
bool FXList::selectItem(int32_t index, bool notify) {
    if (index < 0 || index >= getNumItems()) fxfatal("%s::selectItem: index out of range.\n", getClassName());
    if (items_[index]->isSelected()) return false;
    const uint32_t mode = selectMode();
    if (mode == LIST_SINGLESELECT || mode == LIST_BROWSESELECT) killSelection(notify);
    items_[index]->setSelected(true);
    updateItem(index);
    if (notify) notifyTarget(SEL_SELECTED, index);
    return true;
}

bool FXList::deselectItem(int32_t index, bool notify) {
    if (index < 0 || index >= getNumItems()) fxfatal("%s::deselectItem: index out of range.\n", getClassName());
    if (!items_[index]->isSelected()) return false;
    // Browse mode always keeps one item selected.
    if (selectMode() == LIST_BROWSESELECT) return true;
    items_[index]->setSelected(false);
    updateItem(index);
    if (notify) notifyTarget(SEL_DESELECTED, index);
    return true;
}

// In single and browse modes, turning a row on clears the others first; in the remaining modes
// only this row flips.
bool FXList::toggleItem(int32_t index, bool notify) {
    if (index < 0 || index >= getNumItems()) fxfatal("%s::toggleItem: index out of range.\n", getClassName());
    FXListItem* item = items_[index].get();
    const uint32_t mode = selectMode();
    if (mode == LIST_SINGLESELECT || mode == LIST_BROWSESELECT) {
        if (item->isSelected()) {
            if (mode == LIST_BROWSESELECT) return true;
            item->setSelected(false);
            updateItem(index);
            if (notify) notifyTarget(SEL_DESELECTED, index);
            return true;
        }
        killSelection(notify);
        // killSelection() may run the target's handlers, so the pointer taken before it is fetched
        // again from its slot.
        item = items_[index].get();  // the target may have been told things
        item->setSelected(true);
        updateItem(index);
        if (notify) notifyTarget(SEL_SELECTED, index);
        return true;
    }
    const bool selected = !item->isSelected();
    item->setSelected(selected);
    updateItem(index);
    if (notify) notifyTarget(selected ? SEL_SELECTED : SEL_DESELECTED, index);
    return true;
}

// The item count is read anew on each turn because a handler called from notifyTarget() may change
// the list. The result tells whether any row was selected.
bool FXList::killSelection(bool notify) {
    bool changed = false;
    for (int32_t i = 0; i < getNumItems(); ++i) {
        if (!items_[i]->isSelected()) continue;
        items_[i]->setSelected(false);
        updateItem(i);
        changed = true;
        if (notify) notifyTarget(SEL_DESELECTED, i);
    }
    return changed;
}

// The three points index, anchor and extent sorted, ties keeping the
// index before the anchor; the rows between the low point and the middle,
// and between the middle and the high point, follow the index and leave
// the extent's side. The middle row stays as it is.
bool FXList::extendSelection(int32_t index, bool notify) {
    // With anchor 5, extent 8 and index 3, the sorted points are 3, 5 and 8: rows 3 and 4 become
    // selected, 6 to 8 are deselected and 5 is untouched. With anchor 2, extent 6 and index 4, the
    // middle is the index itself, so only rows 5 and 6 change. A missing anchor or extent makes
    // the call do nothing.
    if (index < 0 || anchor_ < 0 || extent_ < 0 || index >= getNumItems()) return false;
    int32_t low = index, middle = anchor_, high = 0;
    if (anchor_ < low) std::swap(low, middle);
    if (extent_ < low) {
        high = middle;
        middle = low;
        low = extent_;
    } else if (extent_ < middle) {
        high = middle;
        middle = extent_;
    } else {
        high = extent_;
    }
    bool changed = false;
    const auto follow = [&](int32_t i, bool select) {
        // The bounds were fixed before the loops, and a handler told of an earlier row may have
        // shortened the list since.
        if (i >= getNumItems()) return;
        FXListItem* item = items_[i].get();
        if (item->isSelected() == select) return;
        item->setSelected(select);
        updateItem(i);
        changed = true;
        if (notify) notifyTarget(select ? SEL_SELECTED : SEL_DESELECTED, i);
    };
    for (int32_t i = low; i < middle; ++i) {
        if (low == index)
            follow(i, true);
        else if (low == extent_)
            follow(i, false);
    }
    for (int32_t i = middle + 1; i <= high; ++i) {
        if (high == index)
            follow(i, true);
        else if (high == extent_)
            follow(i, false);
    }
    // The next call measures from here, while the anchor stays, so a range can grow, shrink or
    // flip to the other side of it.
    extent_ = index;
    return changed;
}

// An index of -1 leaves no current item. The focus mark moves between the rows only while the list
// itself has the focus.
void FXList::setCurrentItem(int32_t index, bool notify) {
    if (index < -1 || index >= getNumItems()) fxfatal("%s::setCurrentItem: index out of range.\n", getClassName());
    if (index != current_) {
        if (hasFocus() && current_ >= 0 && current_ < getNumItems()) {
            items_[current_]->setFocus(false);
            updateItem(current_);
        }
        current_ = index;
        if (hasFocus() && current_ >= 0) {
            items_[current_]->setFocus(true);
            updateItem(current_);
        }
        // The index travels inside the pointer value, so a handler must cast it back to an integer
        // and not dereference it. current_ is already updated when the message goes out.
        if (notify) sendSelf(SEL_CHANGED, reinterpret_cast<void*>(static_cast<intptr_t>(current_)));
    }
    // This runs even if the index did not change. The current item is checked afresh because the
    // SEL_CHANGED handler may have altered it, and selectItem() treats an index out of range as
    // fatal.
    if (selectMode() == LIST_BROWSESELECT && validEnabled(current_)) selectItem(current_, notify);
    makeItemVisible(current_);
}

// Anchor and extent start together, so the next extendSelection() selects from the row beside the
// anchor up to its index. With both at 2 and index 4, rows 3 and 4 are selected. Passing -1 makes
// extendSelection() return false.
void FXList::setAnchorItem(int32_t index) {
    if (index < -1 || index >= getNumItems()) fxfatal("%s::setAnchorItem: index out of range.\n", getClassName());
    anchor_ = index;
    extent_ = index;
}
