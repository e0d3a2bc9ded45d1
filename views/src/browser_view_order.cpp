// The browser view's order: iteration over the item elements of all
// groups, the stable sort and the directional search.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "views/browser_view.h"

namespace {

// A stable merge sort in which a later element moves ahead of an earlier
// one only when `ahead(later, earlier)` holds; whatever the comparison
// answers, it never reorders anything else.
template <class Ahead>
void view_merge_sort(std::vector<FXQTerminal*>& elements, Ahead ahead) {
    if (elements.size() < 2) return;
    std::vector<FXQTerminal*> scratch(elements.size());
    // Merges runs of 1, 2, 4 and so on until one run covers the list. With 5 elements the widths
    // are 1, 2 and 4.
    for (size_t width = 1; width < elements.size(); width *= 2) {
        for (size_t low = 0; low < elements.size(); low += 2 * width) {
            // Both bounds are cut off at the size. With 5 elements and width 2, the run at low 4
            // gets middle 5 and high 5, so its right half is empty and the lone element is just
            // copied.
            const size_t middle = std::min(low + width, elements.size());
            const size_t high = std::min(low + 2 * width, elements.size());
            size_t left = low, right = middle, out = low;
            // Runs already in order need no merging: sorting a sorted list
            // stays linear.
            if (middle < high && !ahead(elements[middle], elements[middle - 1])) {
                // The copy is needed even though nothing moves, because the swap after the pass
                // takes the whole scratch vector as the new list.
                std::copy(elements.begin() + static_cast<std::ptrdiff_t>(low),
                          elements.begin() + static_cast<std::ptrdiff_t>(high),
                          scratch.begin() + static_cast<std::ptrdiff_t>(low));
                continue;
            }
            while (left < middle && right < high)
                scratch[out++] = ahead(elements[right], elements[left]) ? elements[right++] : elements[left++];
            while (left < middle) scratch[out++] = elements[left++];
            while (right < high) scratch[out++] = elements[right++];
        }
        elements.swap(scratch);
    }
}

const FXQContainer* view_group_at(const FXQContainer* root, size_t index) {
    return static_cast<const FXQContainer*>(root->getChildren()[index]);
}

}  // namespace

// Two end positions are equal whatever their root. Other positions compare by index and not by
// element, so after a sort or a deletion an old iterator may name a different item.
bool FXQBrowserView::iterator::operator==(const iterator& other) const {
    if (atEnd || other.atEnd) return atEnd == other.atEnd;
    return root == other.root && groupIndex == other.groupIndex && itemIndex == other.itemIndex;
}

FXQBrowserViewGroup* FXQBrowserView::iterator::group() const {
    if (atEnd || !root) return nullptr;
    return static_cast<FXQBrowserViewGroup*>(root->getChildren()[groupIndex]);
}

FXQBrowserViewItem* FXQBrowserView::iterator::element() const {
    const FXQBrowserViewGroup* owner = group();
    return owner ? static_cast<FXQBrowserViewItem*>(owner->getChildren()[itemIndex]) : nullptr;
}

FXQBrowserView::iterator FXQBrowserView::end() const {
    iterator it;
    it.root = &root_;
    return it;
}

// Starts from end() and only clears atEnd, relying on both indexes being 0. An empty first group
// gives the end, whatever the later groups hold.
FXQBrowserView::iterator FXQBrowserView::begin() const {
    iterator it = end();
    if (root_.countChildren() == 0 || view_group_at(&root_, 0)->countChildren() == 0) return it;
    it.atEnd = false;
    return it;
}

// With groups of 2, 0 and 3 items the walk visits the first two items and then ends; the third
// group isn't reached.
void FXQBrowserView::next(iterator& it) const {
    if (it.atEnd) return;
    const size_t groups = root_.countChildren();
    if (it.itemIndex + 1 < view_group_at(&root_, it.groupIndex)->countChildren()) {
        ++it.itemIndex;
    } else if (it.groupIndex + 1 < groups && view_group_at(&root_, it.groupIndex + 1)->countChildren() > 0) {
        ++it.groupIndex;
        it.itemIndex = 0;
    } else {
        it = end();  // an empty group ends the walk
    }
}

void FXQBrowserView::prev(iterator& it) const {
    const size_t groups = root_.countChildren();
    // Stepping back from the end lands on the last item and passes over at most one empty group.
    // With groups of 3, 2 and 0 items it gives group 1, item 1; with two empty groups last, it
    // stays at the end.
    if (it.atEnd) {
        if (groups == 0) return;
        size_t group = groups - 1;
        if (view_group_at(&root_, group)->countChildren() == 0) {
            if (group == 0 || view_group_at(&root_, group - 1)->countChildren() == 0) return;
            --group;
        }
        it.atEnd = false;
        it.groupIndex = group;
        it.itemIndex = view_group_at(&root_, group)->countChildren() - 1;
        return;
    }
    // On the first item nothing changes and the iterator doesn't become the end, so a loop walking
    // backwards must compare with begin() to stop.
    if (it.itemIndex > 0) {
        --it.itemIndex;
    } else if (it.groupIndex > 0 && view_group_at(&root_, it.groupIndex - 1)->countChildren() > 0) {
        --it.groupIndex;
        it.itemIndex = view_group_at(&root_, it.groupIndex)->countChildren() - 1;
    }
}

FXQBrowserView::iterator FXQBrowserView::findItem(const FXQBrowserItem* item) const {
    if (!item) return end();
    for (iterator it = begin(); !it.isEnd(); next(it)) {
        const FXQBrowserItem* shown = it.element()->getBrowserItem();
        // Items are matched by relation and not by address, so a copy finds the element of its
        // original.
        if (shown && shown->relation(item) == FXQBrowserItem::RELATION_SAME) return it;
    }
    return end();
}

// Item elements win over groups: the group is looked up only when no item element matches.
FXQTerminal* FXQBrowserView::elementOf(const FXQBrowserItem* item) const {
    if (!item) return nullptr;
    if (FXQTerminal* element = findItem(item).element()) return element;
    return findGroupOf(item);
}

FXQBrowserView::iterator FXQBrowserView::iteratorOf(const FXQTerminal* element) const {
    for (iterator it = begin(); !it.isEnd(); next(it))
        if (it.element() == element) return it;
    return end();
}

FXQBrowserView::iterator FXQBrowserView::nextEnabledAfterFocus() {
    if (countItems() == 0) return end();
    if (!focusElement) return begin();
    iterator it = findItem(getFocusBrowserItem());
    if (it.isEnd()) return it;
    // Steps before it tests, so the focus item itself isn't the answer unless it is found again.
    // Running out of items gives the end.
    do {
        next(it);
    } while (!it.isEnd() && !isElementEnabled(it.element()));
    return it;
}

FXQBrowserView::iterator FXQBrowserView::prevEnabledBeforeFocus() {
    if (countItems() == 0) return end();
    iterator it = end();
    if (!focusElement) {
        prev(it);
        return it;
    }
    it = findItem(getFocusBrowserItem());
    if (it.isEnd()) return it;
    const iterator first = begin();
    // prev() stays put on the first item, so without this comparison a disabled first item would
    // keep the loop running forever.
    while (!(it == first)) {
        prev(it);
        if (isElementEnabled(it.element())) break;
    }
    return it;
}

FXQBrowserView::iterator FXQBrowserView::neighbourOfFocus(uint32_t direction) {
    if (countItems() == 0) return end();
    if (!focusElement) return begin();
    return neighbourOf(focusElement, direction);
}

FXQBrowserView::iterator FXQBrowserView::neighbourOf(const FXQTerminal* element, uint32_t direction) {
    if (!element) return end();
    return findInDirection(element->turnedSpan(direction), direction);
}

FXQBrowserView::iterator FXQBrowserView::findInDirection(const FXRect& rect, uint32_t direction) {
    // Turns a size into edges: x 10 with width 30 becomes left 10 and right 40.
    return findInDirection(FXQTurnedSpan{rect.x, rect.y, rect.x + rect.w, rect.y + rect.h}, direction);
}

FXQBrowserView::iterator FXQBrowserView::findInDirection(const FXQTurnedSpan& span, uint32_t direction) {
    FXQDirectionSearch search;
    search.left = span.left;
    search.right = span.right;
    search.top = span.top;
    search.bottom = span.bottom;
    iterator found = end();
    for (iterator it = begin(); !it.isEnd(); next(it)) {
        FXQTerminal* element = it.element();
        if (element == focusElement) continue;
        // The same search record goes through each call, and a later match replaces an earlier
        // one, so the last element that matches is the result.
        if (element->matchDirection(search, direction, 0)) found = it;
    }
    return found;
}

void FXQBrowserView::setSortOrder(uint32_t key, int32_t direction) {
    sortKey = key;
    // Reduced to 1 or -1 because sortElements compares with it for equality: -5 becomes -1, and 0
    // counts as 1.
    sortDirection = direction < 0 ? -1 : 1;
}

void FXQBrowserView::sortElements() {
    // Sorts a copy, so the container's own list stays whole until reorderChildren gets the
    // finished order.
    std::vector<FXQTerminal*> groups = root_.getChildren();
    view_merge_sort(groups, [this](FXQTerminal* later, FXQTerminal* earlier) {
        // Groups ignore sortDirection: turning the order round reverses the items inside the
        // groups but not the groups.
        return compareGroups(static_cast<FXQBrowserViewGroup*>(later), static_cast<FXQBrowserViewGroup*>(earlier)) < 0;
    });
    root_.reorderChildren(groups);
    for (FXQTerminal* element : root_.getChildren()) {
        auto* group = static_cast<FXQBrowserViewGroup*>(element);
        std::vector<FXQTerminal*> items = group->getChildren();
        view_merge_sort(items, [this](FXQTerminal* later, FXQTerminal* earlier) {
            // With direction 1 a later item moves ahead on -1, with direction -1 on 1.
            // compareItems must therefore answer exactly -1, 0 or 1, as a -2 would move nothing.
            // Equal items keep their order in both directions.
            return compareItems(static_cast<FXQBrowserViewItem*>(later), static_cast<FXQBrowserViewItem*>(earlier),
                                sortKey) == -sortDirection;
        });
        group->reorderChildren(items);
    }
    // The layout waits until groups and items are both in order, so positions are worked out once
    // from the final sequence.
    relayoutGroups(true);
}
