// The tree's structure: adding, removing and moving items, look-up in a
// sibling chain, sorting chains, and walking the tree depth first.
#include "toolkit/diagnostics.h"
#include "toolkit/message_types.h"
#include "widgets/tree_list.h"

// Counts the root chain alone; items further down are not included.
int32_t FXTreeList::getNumItems() const {
    int32_t count = 0;
    for (const FXTreeItem* item = first_item_; item; item = item->next_) ++count;
    return count;
}

// Counts direct children. A null item gives zero, not the number of roots.
int32_t FXTreeList::getNumChildren(const FXTreeItem* item) const {
    int32_t count = 0;
    for (const FXTreeItem* child = item ? item->first_ : nullptr; child; child = child->next_) ++count;
    return count;
}

// Next item in depth-first order: the first child, else the next sibling of the item or of its
// nearest ancestor that has one. The expanded bit plays no part, so walks built on this also enter
// collapsed branches.
FXTreeItem* FXTreeList::getBelow(const FXTreeItem* item) {
    if (!item) return nullptr;
    if (item->first_) return item->first_;
    for (; item; item = item->parent_)
        if (item->next_) return item->next_;
    return nullptr;
}

// The reverse of getBelow: the deepest last descendant of the previous sibling, or the parent when
// there is no previous sibling. The first root has neither and gives null.
FXTreeItem* FXTreeList::getAbove(const FXTreeItem* item) {
    if (!item) return nullptr;
    if (!item->prev_) return item->parent_;
    FXTreeItem* above = item->prev_;
    while (above->last_) above = above->last_;
    return above;
}

// Links the item into the parent's chain (the roots' for none) before the
// given sibling, or at the end for none.
void FXTreeList::linkItem(FXTreeItem* parent, FXTreeItem* before, FXTreeItem* item) {
    // References to the chain's two ends let the same code serve a parent's children and the
    // roots. The item's old links are overwritten, so it must not be in a chain when it comes
    // here, and a given sibling must belong to this parent.
    FXTreeItem*& first = parent ? parent->first_ : first_item_;
    FXTreeItem*& last = parent ? parent->last_ : last_item_;
    item->parent_ = parent;
    item->next_ = before;
    item->prev_ = before ? before->prev_ : last;
    if (item->prev_)
        item->prev_->next_ = item;
    else
        first = item;
    if (before)
        before->prev_ = item;
    else
        last = item;
}

// Takes the item out with its subtree still attached, since its own first_ and last_ are not
// touched. The parent link has to be read before it is cleared, because it decides which chain's
// ends are updated.
void FXTreeList::unlinkItem(FXTreeItem* item) {
    FXTreeItem*& first = item->parent_ ? item->parent_->first_ : first_item_;
    FXTreeItem*& last = item->parent_ ? item->parent_->last_ : last_item_;
    if (item->prev_)
        item->prev_->next_ = item->next_;
    else
        first = item->next_;
    if (item->next_)
        item->next_->prev_ = item->prev_;
    else
        last = item->prev_;
    item->prev_ = item->next_ = item->parent_ = nullptr;
}

// On an empty chain there is no sibling to go before, and linkItem then makes the item both first
// and last.
FXTreeItem* FXTreeList::addItemFirst(FXTreeItem* parent, FXTreeItem* item, bool notify) {
    if (!item) fxfatal("%s::addItemFirst: item is NULL.\n", getClassName());
    linkItem(parent, parent ? parent->first_ : first_item_, item);
    if (parent) parent->setHasItems(true);
    // The item arrives as a leaf: links to earlier children are dropped here, so a subtree cannot
    // be added by passing its top.
    item->first_ = item->last_ = nullptr;
    item->x_ = item->y_ = 0;
    FXTreeItem* old = current_;
    // The very first root of a tree without a current item becomes current. With notify its
    // insertion is announced before the change of current item, and focus and browse selection
    // follow after both.
    if (!current_ && !parent && first_item_ == item && last_item_ == item) current_ = item;
    if (notify) {
        notifyTarget(SEL_INSERTED, item);
        if (current_ != old) sendSelf(SEL_CHANGED, current_);
    }
    if (item == current_) {
        if (hasFocus()) item->setFocus(true);
        if (selectMode() == TREELIST_BROWSESELECT && item->isEnabled()) selectItem(item, notify);
    }
    recalc();
    return item;
}

// Differs from addItemFirst only in the place: with no sibling given, linkItem appends to the
// chain.
FXTreeItem* FXTreeList::addItemLast(FXTreeItem* parent, FXTreeItem* item, bool notify) {
    if (!item) fxfatal("%s::addItemLast: item is NULL.\n", getClassName());
    linkItem(parent, nullptr, item);
    if (parent) parent->setHasItems(true);
    item->first_ = item->last_ = nullptr;
    item->x_ = item->y_ = 0;
    FXTreeItem* old = current_;
    if (!current_ && !parent && first_item_ == item && last_item_ == item) current_ = item;
    if (notify) {
        notifyTarget(SEL_INSERTED, item);
        if (current_ != old) sendSelf(SEL_CHANGED, current_);
    }
    if (item == current_) {
        if (hasFocus()) item->setFocus(true);
        if (selectMode() == TREELIST_BROWSESELECT && item->isEnabled()) selectItem(item, notify);
    }
    recalc();
    return item;
}

FXTreeItem* FXTreeList::addItemFirst(FXTreeItem* parent, const FXWString& text, FXIcon* openIcon, FXIcon* closedIcon,
                                     uint32_t data, bool notify) {
    return addItemFirst(parent, createItem(text, openIcon, closedIcon, data), notify);
}

FXTreeItem* FXTreeList::addItemLast(FXTreeItem* parent, const FXWString& text, FXIcon* openIcon, FXIcon* closedIcon,
                                    uint32_t data, bool notify) {
    return addItemLast(parent, createItem(text, openIcon, closedIcon, data), notify);
}

// The new item joins the neighbour's chain under the same parent. That neighbour already makes the
// tree non-empty, so the rule that makes a lone first root current does not arise here.
FXTreeItem* FXTreeList::addItemAfter(FXTreeItem* other, FXTreeItem* item, bool notify) {
    if (!other) fxfatal("%s::addItemAfter: other item is NULL.\n", getClassName());
    if (!item) fxfatal("%s::addItemAfter: item is NULL.\n", getClassName());
    linkItem(other->parent_, other->next_, item);
    item->first_ = item->last_ = nullptr;
    item->x_ = item->y_ = 0;
    if (notify) notifyTarget(SEL_INSERTED, item);
    recalc();
    return item;
}

FXTreeItem* FXTreeList::addItemBefore(FXTreeItem* other, FXTreeItem* item, bool notify) {
    if (!other) fxfatal("%s::addItemBefore: other item is NULL.\n", getClassName());
    if (!item) fxfatal("%s::addItemBefore: item is NULL.\n", getClassName());
    linkItem(other->parent_, other, item);
    item->first_ = item->last_ = nullptr;
    item->x_ = item->y_ = 0;
    if (notify) notifyTarget(SEL_INSERTED, item);
    recalc();
    return item;
}

FXTreeItem* FXTreeList::addItemAfter(FXTreeItem* other, const FXWString& text, FXIcon* openIcon, FXIcon* closedIcon,
                                     uint32_t data, bool notify) {
    // The neighbour is checked here as well, so that a missing one is reported before an item is
    // created.
    if (!other) fxfatal("%s::addItemAfter: other item is NULL.\n", getClassName());
    return addItemAfter(other, createItem(text, openIcon, closedIcon, data), notify);
}

FXTreeItem* FXTreeList::addItemBefore(FXTreeItem* other, const FXWString& text, FXIcon* openIcon, FXIcon* closedIcon,
                                      uint32_t data, bool notify) {
    if (!other) fxfatal("%s::addItemBefore: other item is NULL.\n", getClassName());
    return addItemBefore(other, createItem(text, openIcon, closedIcon, data), notify);
}

// Counts the removals in progress, nested ones included. Items taken out meanwhile stay allocated
// until the outermost guard ends, so callers further up the stack can still read their flags and
// links.
struct FXTreeList::Removal {
    explicit Removal(FXTreeList* list) : list(list) { ++list->removals_; }
    ~Removal() {
        if (--list->removals_ == 0) list->deleteRemovedItems();
    }
    Removal(const Removal&) = delete;
    Removal& operator=(const Removal&) = delete;
    FXTreeList* list;
};

void FXTreeList::deleteRemovedItems() {
    while (!removed_items_.empty()) {
        std::vector<FXTreeItem*> items;
        // The queue is swapped out before the loop, so an item queued during a deletion cannot
        // disturb the iteration; the outer loop picks up whatever is still queued.
        items.swap(removed_items_);
        for (FXTreeItem* item : items) {
            item->next_ = nullptr;
            deleteItem(item);
        }
    }
}

// Pointers that named the item go to its next sibling, else its previous
// one (siblings whose removal is under way do not count); never to the
// parent. Every notification may change the tree: the target may remove
// items, also this one or its parent (a removal under way is not started
// again), or give it new children, which go with it.
void FXTreeList::removeItem(FXTreeItem* item, bool notify) {
    if (!item || item->removed_) return;
    Removal removal(this);
    item->removed_ = true;
    // The scan restarts at the first child after each removal, because a handler may have
    // rearranged the chain and a saved sibling could be stale. A child already marked belongs to a
    // call further up the stack, which unlinks it later from this parent, still allocated by then.
    auto remove_children = [&] {
        for (FXTreeItem* child = item->first_; child;) {
            if (child->removed_) {
                child = child->next_;
                continue;
            }
            removeItem(child, notify);
            child = item->first_;
        }
    };
    remove_children();
    if (notify) notifyTarget(SEL_DELETED, item);
    // The second pass takes children that the target added while it was told of the deletion.
    remove_children();
    FXTreeItem* old = current_;
    // In a chain A, B, C, removing B hands its marks to C and removing C hands them to B. The heir
    // is looked up after the notifications, so it reflects what the handlers left in the chain.
    FXTreeItem* heir = item->next_;
    while (heir && heir->removed_) heir = heir->next_;
    if (!heir)
        for (heir = item->prev_; heir && heir->removed_;) heir = heir->prev_;
    for (FXTreeItem** mark : {&anchor_, &extent_, &current_})
        if (*mark == item) *mark = heir;
    if (cursor_ == item) cursor_ = nullptr;
    FXTreeItem* successor = item->next_;
    unlinkItem(item);
    // The unlinking cleared this link. It is put back so that removeItems can step from a removed
    // item to the sibling that followed it; deleteRemovedItems clears it again.
    item->next_ = successor;
    removed_items_.push_back(item);
    if (notify && current_ != old) sendSelf(SEL_CHANGED, current_);
    // Focus and browse selection pass on only when the removed item was the current one. The
    // pointer is read again because the SEL_CHANGED handler may have set another item.
    if (old == item && current_) {
        if (hasFocus()) current_->setFocus(true);
        if (selectMode() == TREELIST_BROWSESELECT && current_->isEnabled()) selectItem(current_, notify);
    }
    recalc();
}

// Siblings that a notified target removes meanwhile are passed over along
// the links they had when they went; passing the last one ends the range,
// and so does a successor the target moved elsewhere.
void FXTreeList::removeItems(FXTreeItem* first, FXTreeItem* last, bool notify) {
    if (!first) return;
    // This outer guard keeps every removed sibling allocated for the whole loop, which is what
    // allows the flag and link of a removed successor to be read below.
    Removal removal(this);
    FXTreeItem* const parent = first->parent_;
    for (FXTreeItem* item = first; item;) {
        FXTreeItem* next = item->next_;
        const bool end = item == last;
        removeItem(item, notify);
        if (end) return;
        // For A, B, C, D with the range A to C, a handler that removes B while A goes leaves the
        // successor pointing at B; the loop passes on to C. Had the range ended at B, it would
        // stop here and spare C.
        for (; next && next->removed_; next = next->next_)
            if (next == last) return;
        if (next && next->parent_ != parent) return;
        item = next;
    }
}

void FXTreeList::clearItems(bool notify) { removeItems(first_item_, last_item_, notify); }

// Moving an item under itself or its own descendant would cut the subtree
// off into a cycle.
void FXTreeList::reparentItem(FXTreeItem* item, FXTreeItem* parent) {
    if (!item) fxfatal("%s::reparentItem: item is NULL.\n", getClassName());
    if (item->isAncestorOf(parent))
        fxfatal("%s::reparentItem: new parent is the item or lies below it.\n", getClassName());
    // An item already under this parent keeps its place; otherwise it goes to the end of the new
    // chain, or of the roots for a null parent, and takes its subtree along.
    if (item->parent_ == parent) return;
    unlinkItem(item);
    linkItem(parent, nullptr, item);
    recalc();
}

// Searches one sibling chain, that of the start item or the roots, and never descends into
// children. The start item itself is tested first, so looking for a further match means passing
// the sibling after the last hit.
FXTreeItem* FXTreeList::findItem(const FXWString& text, FXTreeItem* start, uint32_t flags) const {
    if (!first_item_) return nullptr;
    FXTreeItem* first = start ? (start->parent_ ? start->parent_->first_ : first_item_) : first_item_;
    FXTreeItem* last = start ? (start->parent_ ? start->parent_->last_ : last_item_) : last_item_;
    // A prefix search compares as many characters as the text has; otherwise the limit is the
    // largest 32-bit value, which makes it a comparison of the whole texts.
    const int32_t length = (flags & SEARCH_PREFIX) ? text.length() : 0x7fffffff;
    const auto equal = [&](const FXTreeItem* item) {
        return ((flags & SEARCH_IGNORECASE) ? FXWString::compareNoCaseN(item->text_, text, length)
                                            : FXWString::compareN(item->text_, text, length)) == 0;
    };
    if (flags & SEARCH_BACKWARD) {
        FXTreeItem* from = start ? start : last;
        for (FXTreeItem* item = from; item; item = item->prev_)
            if (equal(item)) return item;
        // Wrapping covers the part not yet seen, from the last sibling back to just before the
        // start. In A, B, C, D from C the order is C, B, A, D.
        if (flags & SEARCH_WRAP)
            for (FXTreeItem* item = last; item && item != from; item = item->prev_)
                if (equal(item)) return item;
        return nullptr;
    }
    FXTreeItem* from = start ? start : first;
    for (FXTreeItem* item = from; item; item = item->next_)
        if (equal(item)) return item;
    // Going forward from C in A, B, C, D tests C and D, then A and B. Without a start item the
    // search began at the first sibling, so this loop ends at once.
    if (flags & SEARCH_WRAP)
        for (FXTreeItem* item = first; item && item != from; item = item->next_)
            if (equal(item)) return item;
    return nullptr;
}

// Compares without regard to case; names that differ in case alone count as equal and keep their
// relative order when sorted.
int32_t FXTreeList::ascending(const FXTreeItem* a, const FXTreeItem* b, uintptr_t) {
    return FXWString::compareNoCase(a->getText(), b->getText());
}

// Swapping the arguments, not reversing a sorted chain, keeps equal items in their existing order
// here too.
int32_t FXTreeList::descending(const FXTreeItem* a, const FXTreeItem* b, uintptr_t) {
    return FXWString::compareNoCase(b->getText(), a->getText());
}

// Merge sort on a chain: a count above one sorts its two halves and
// merges them; a count of one takes a run from the input, items that fit
// at its end or its front, so presorted chains cost one pass.
FXTreeList::Run FXTreeList::sortRun(FXTreeItem*& input, int64_t count) const {
    const FXTreeSortFunc compare = sort_function_;
    Run run{nullptr, nullptr};
    if (count <= 1) {
        if (!input) return run;
        FXTreeItem* item = input;
        input = item->next_;
        run = {item, item};
        item->prev_ = item->next_ = nullptr;
        // Both tests are strict, so an item equal to either end stops the run, and equal items
        // keep their order. From 2, 3, 1, 2 the run becomes 1, 2, 3 and the second 2 is left for
        // the next run.
        while (input) {
            item = input;
            if (compare(item, run.second, sort_data_) > 0) {
                input = item->next_;
                item->prev_ = run.second;
                item->next_ = nullptr;
                run.second->next_ = item;
                run.second = item;
            } else if (compare(run.first, item, sort_data_) > 0) {
                input = item->next_;
                item->prev_ = nullptr;
                item->next_ = run.first;
                run.first->prev_ = item;
                run.first = item;
            } else {
                break;
            }
        }
        return run;
    }
    // The first half gets the odd item: a count of 5 splits into 3 and 2. The order of the two
    // calls matters, since the second continues on the input where the first stopped.
    const Run a = sortRun(input, count - count / 2);
    const Run b = sortRun(input, count / 2);
    if (!b.first) return a;
    if (!a.first) return b;
    FXTreeItem* x = a.first;
    FXTreeItem* y = b.first;
    const auto append = [&run](FXTreeItem* item) {
        item->prev_ = run.second;
        if (run.second)
            run.second->next_ = item;
        else
            run.first = item;
        run.second = item;
    };
    while (x && y) {
        // The second run's head goes first only when it sorts before.
        if (compare(x, y, sort_data_) > 0) {
            FXTreeItem* next = y->next_;
            append(y);
            y = next;
        } else {
            FXTreeItem* next = x->next_;
            append(x);
            x = next;
        }
    }
    // The rest of a run is linked already, up to its tail.
    FXTreeItem* rest = x ? x : y;
    rest->prev_ = run.second;
    run.second->next_ = rest;
    run.second = x ? a.second : b.second;
    return run;
}

// Relinks the siblings in place and writes the new ends back through the references, so a parent's
// chain and the roots are handled alike. Items keep their parent and their own children. Without a
// sort function the order stays as it is.
void FXTreeList::sortChain(FXTreeItem*& first, FXTreeItem*& last) {
    if (!sort_function_ || !first) return;
    int64_t count = 0;
    for (FXTreeItem* item = first; item; item = item->next_) ++count;
    FXTreeItem* input = first;
    const Run run = sortRun(input, count);
    first = run.first;
    last = run.second;
}

// Sorts the roots only; the children below them keep their order.
void FXTreeList::sortItems() {
    if (!sort_function_) return;
    sortChain(first_item_, last_item_);
    recalc();
}

// Sorts one level, the item's direct children. A null item is ignored and does not stand for the
// roots, which sortItems handles.
void FXTreeList::sortChildItems(FXTreeItem* item) {
    if (!item || !sort_function_) return;
    sortChain(item->first_, item->last_);
    if (item->isExpanded()) recalc();
}
