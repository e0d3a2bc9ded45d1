// Selecting, checking and clicking items, and the messages through which
// views select and deselect.
#include "toolkit/message_types.h"
#include "toolkit/window.h"
#include "views/browser.h"

namespace {

constexpr uint32_t kModifierShift = 0x1;
constexpr uint32_t kModifierControl = 0x4;
constexpr uint32_t kKeyClick = 0;
constexpr uint32_t kKeySpace = 32;

}  // namespace

// A click while the tree is being rebuilt does nothing: what it would
// tell its targets cannot be read yet.
bool FXQBrowser::selectItem(const FXQBrowserItem* item, uint32_t key, uint32_t modifiers, bool notify) {
    if (!item || isBusy() || !isEnabled(item)) return false;
    // The stored current item may be what we were given: work on a copy.
    std::unique_ptr<FXQBrowserItem> chosen = item->copy();
    // The current item moves first; if that is refused, the selection stays as it was.
    if (!setCurrentItem(chosen.get(), notify)) return false;
    itemList& selected = *lists_[LIST_SELECTED];
    // In toggle mode only a click or the space key flips the item. With another key just the
    // current item moves, and the call still returns true.
    if (selectMode & SELECT_TOGGLE) {
        if (key != kKeyClick && key != kKeySpace) return true;
        if (selected.contains(chosen.get()))
            selected.remove(chosen.get(), notify);
        else
            selected.add(chosen.get(), notify);
        return true;
    }
    // A plain click in extended mode drops the other items, while Shift or Control keeps them. The
    // explicit add further down runs only with SELECT_RECORDED.
    if (selectMode & SELECT_EXTENDED) {
        if (!(modifiers & (kModifierShift | kModifierControl))) selected.removeAllBut(chosen.get(), notify);
    } else if (selectMode & (SELECT_SINGLE | SELECT_RECORDED)) {
        selected.removeAllBut(chosen.get(), notify);
    }
    if (selectMode & SELECT_RECORDED) selected.add(chosen.get(), notify);
    return true;
}

bool FXQBrowser::toggleCheck(const FXQBrowserItem* item, uint32_t, bool notify) {
    if (!item || isBusy() || !isEnabled(item)) return false;
    std::unique_ptr<FXQBrowserItem> chosen = item->copy();
    if (isChecked(chosen.get())) {
        markItem(LIST_CHECKED, chosen.get(), false, notify);
    } else {
        // Checking an item in single mode first unchecks the others; unchecking needs no such
        // step.
        if (selectMode & SELECT_SINGLE) lists_[LIST_CHECKED]->removeAllBut(chosen.get(), notify);
        markItem(LIST_CHECKED, chosen.get(), true, notify);
    }
    if (notify) invalidate(BROWSER_CHECK_CHANGED);
    return true;
}

bool FXQBrowser::clickItem(const FXQBrowserItem* item, uint32_t key, uint32_t modifiers, bool notify) {
    // Only the value 1 turns clicks into checks, and the key then plays no part.
    if (clickChecks == 1) return toggleCheck(item, modifiers, notify);
    return selectItem(item, key, modifiers, notify);
}

void FXQBrowser::setSelectMode(uint32_t mode) {
    if (mode == selectMode) return;
    selectMode = mode;
    // What was selected under the old mode is dropped silently. The current item is then clicked
    // again, so that the new mode's rules decide about it: in toggle mode the click finds the list
    // empty and adds the item.
    lists_[LIST_SELECTED]->clear(false);
    if (currentItem) {
        std::unique_ptr<FXQBrowserItem> current = currentItem->copy();
        selectItem(current.get(), kKeyClick, 0, true);
    }
}

long FXQBrowser::onSelected(FXObject*, FXSelector, void* data) {
    auto* item = static_cast<const FXQBrowserItem*>(data);
    // The current item changes silently, and the list takes the item only if that change succeeded
    // in a recorded or extended mode. The flag below is raised in either case.
    if (setCurrentItem(item, false) && (selectMode & (SELECT_RECORDED | SELECT_EXTENDED)))
        lists_[LIST_SELECTED]->add(item, true);
    invalidate(BROWSER_CURRENT_CHANGED);
    return 0;
}

long FXQBrowser::onDeselected(FXObject*, FXSelector, void* data) {
    // Deselecting the current item leaves no current item; deselecting
    // another item leaves the current one alone.
    auto* item = static_cast<const FXQBrowserItem*>(data);
    if (item && currentItem && currentItem->equals(item)) {
        changeCurrentItem(nullptr, false, BROWSER_CURRENT_CHANGED);
        invalidate(BROWSER_CURRENT_CHANGED);
    }
    return 0;
}

// Touches the selected list only and leaves the current item alone. The list is changed silently
// because SEL_SELECTED is sent from here, even for an item that was already selected.
long FXQBrowser::onCmdSelectItem(FXObject*, FXSelector, void* data) {
    auto* item = static_cast<FXQBrowserItem*>(data);
    if (item && isEnabled(item)) {
        lists_[LIST_SELECTED]->add(item, false);
        notifyTargets(SEL_SELECTED, item);
    }
    return 1;
}

// Has no enabled test, unlike onCmdSelectItem, so an item disabled in the meantime can still be
// deselected.
long FXQBrowser::onDeselectItem(FXObject*, FXSelector, void* data) {
    auto* item = static_cast<FXQBrowserItem*>(data);
    if (item) {
        lists_[LIST_SELECTED]->remove(item, false);
        notifyTargets(SEL_DESELECTED, item);
    }
    return 1;
}

long FXQBrowser::onUpdStatusText(FXObject* sender, FXSelector, void*) {
    if (!currentItem || !sender) return 0;
    FXWString text = getStatusText(currentItem.get());
    // The text is a local, so the pointer to it is good only during this call.
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, FXWindow::ID_SETSTRINGVALUE), &text);
    return 1;
}

long FXQBrowser::onUpdDescription(FXObject* sender, FXSelector, void*) {
    if (!currentItem || !sender) return 0;
    FXWString text = getDescription(currentItem.get());
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, FXWindow::ID_SETSTRINGVALUE), &text);
    return 1;
}
