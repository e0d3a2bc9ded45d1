// The simple list: its own browser, DETAILS only, columns described by the
// owner, numbered rows appended one by one, and small wrappers over the
// browser's selected, checked and disabled lists.
#include "views/simple_list.h"

#include "appframe/quorvel_app.h"
#include "toolkit/app.h"

namespace {

// Rebuilds and reloads would make the view refill from the empty tree.
constexpr uint32_t kSimpleListIgnored = BROWSER_REBUILD | BROWSER_ENABLED_CHANGED | BROWSER_CURRENT_RELOAD;

}  // namespace

FX_CLASS_RECORD(FXQSimpleList, FXQIconList, nullptr, 0)

FXQSimpleBrowserItem::~FXQSimpleBrowserItem() = default;

// Identity is the row number alone, so a clone relates as the same row as its original, while two
// rows with equal text stay apart. An item of another class fails the cast and is unrelated.
uint32_t FXQSimpleBrowserItem::relation(const FXQBrowserItem* other) const {
    const auto* row = dynamic_cast<const FXQSimpleBrowserItem*>(other);
    return row && row->number == number ? RELATION_SAME : RELATION_NONE;
}

FXQBrowserItem* FXQSimpleBrowserItem::clone() const { return new FXQSimpleBrowserItem(*this); }

// The browser has to exist before the FXQIconList part is built, because that constructor is
// handed ownBrowser. This is why a separate holder base makes it and releases it. A null parent
// gives the browser a null application.
FXQSimpleListBrowser::FXQSimpleListBrowser(FXWindow* parent)
    : ownBrowser(new FXQBrowser(dynamic_cast<FXQuorvelApp*>(parent ? parent->getApp() : nullptr))) {}

FXQSimpleListBrowser::~FXQSimpleListBrowser() {
    if (ownBrowser) ownBrowser->Release();
}

FXQSimpleList::FXQSimpleList() = default;

FXQSimpleList::FXQSimpleList(FXWindow* parent, uint32_t options, FXObject* target, uint32_t selector)
    : FXQSimpleListBrowser(parent), FXQIconList(parent, ownBrowser, options) {
    addViewStyle(ICONSTYLE_DETAILS);
    setViewStyle(ICONSTYLE_DETAILS, true);
    ownBrowser->setTarget(target, selector);
}

// The browser is released by the holder, after the view has left it.
FXQSimpleList::~FXQSimpleList() { enumerator.reset(); }

void FXQSimpleList::refresh(uint32_t flags) { FXQIconList::refresh(flags & ~kSimpleListIgnored); }

// An id of 0 takes the next automatic number. Another id is used as given and leaves the counter
// alone.
int32_t FXQSimpleList::addColumn(const FXWString& caption, uint32_t flags, int32_t id) {
    if (id == 0) id = nextColumnId++;
    column record;
    record.id = id;
    record.caption = caption;
    record.flags = flags;
    record.width = -1;
    record.minWidth = -1;
    header->appendColumn(record, false);
    return nextColumnId - 1;
}

// The view receives a clone, and the row made here stays a temporary that serves the browser calls
// below and is then deleted. Removing a row does not lower rowCount, so a later row never gets the
// removed row's number that way.
FXQIconItem* FXQSimpleList::appendItem(const FXWString& text) {
    const bool first = countItems() == 0;
    auto* row = new FXQSimpleBrowserItem(static_cast<uint32_t>(++rowCount));
    auto* item = dynamic_cast<FXQIconItem*>(addElement(row->clone()));
    if (item) {
        item->setColumnText(column::kNameColumn, text);
        if (created()) item->create();
    }
    // Emptiness was tested before the add, since the count is no longer 0 here. The first row
    // becomes current with notification and is then marked selected without one.
    if (first && browser) {
        browser->setCurrentItem(row, true);
        browser->markItem(LIST_SELECTED, row, true, false);
    }
    delete row;
    return item;
}

// The state is kept by the browser, not set on the view's item. A null item, or one without a
// browser item, is ignored.
void FXQSimpleList::setItemSelected(FXQIconItem* item, bool on, bool notify) {
    if (item && item->getBrowserItem()) browser->markItem(LIST_SELECTED, item->getBrowserItem(), on, notify);
}

void FXQSimpleList::setItemChecked(FXQIconItem* item, bool on, bool notify) {
    if (item && item->getBrowserItem()) browser->markItem(LIST_CHECKED, item->getBrowserItem(), on, notify);
}

void FXQSimpleList::setItemEnabled(FXQIconItem* item, bool on, bool notify) {
    if (item && item->getBrowserItem()) browser->setItemEnabled(item->getBrowserItem(), on, notify);
}

// Unlike the wrappers above, a null item is passed on as null, so there is no current item
// afterwards.
void FXQSimpleList::setCurrentItem(FXQIconItem* item, bool notify) {
    browser->setCurrentItem(item ? item->getBrowserItem() : nullptr, notify);
}

void FXQSimpleList::setSelectMode(uint32_t mode) { browser->setSelectMode(mode); }

uint32_t FXQSimpleList::getSelectMode() const { return browser->getSelectMode(); }

void FXQSimpleList::selectItem(FXQIconItem* item, bool notify) {
    if (item && item->getBrowserItem()) browser->selectItem(item->getBrowserItem(), 0, 0, notify);
}

FXQIconItem* FXQSimpleList::getFocusItem() const { return dynamic_cast<FXQIconItem*>(focusElement); }

// The position is kept in the list itself for nextItem. findItem walks with the same enumerator,
// so calling it in the middle of a walk moves that walk.
FXQIconItem* FXQSimpleList::firstItem() {
    enumerator = std::make_unique<iterator>(begin());
    return dynamic_cast<FXQIconItem*>(enumerator->element());
}

FXQIconItem* FXQSimpleList::nextItem() {
    if (!enumerator || enumerator->isEnd()) return nullptr;
    next(*enumerator);
    return dynamic_cast<FXQIconItem*>(enumerator->element());
}

// Case is ignored, and the first match in view order wins when texts repeat.
FXQIconItem* FXQSimpleList::findItem(const FXWString& text) {
    for (FXQIconItem* item = firstItem(); item; item = nextItem())
        if (FXWString::compareNoCase(item->getColumnText(column::kNameColumn), text) == 0) return item;
    return nullptr;
}

// The focus goes to the row after the removed one, or to the row before it at the end: from A, B,
// C, removing B focuses C and removing C focuses B. The browser entry, an open edit and the
// enumerator are dealt with before deleteElement, because each may refer to the item.
void FXQSimpleList::removeItem(const FXWString& text) {
    FXQIconItem* item = findItem(text);
    if (!item) return;
    iterator it = iteratorOf(item);
    iterator after = it;
    next(after);
    FXQTerminal* heir = after.element();
    if (!heir && !(it == begin())) {
        iterator before = it;
        prev(before);
        heir = before.element();
    }
    invalidateWhole();
    recalc();
    const FXQBrowserItem* heirItem = heir ? getBrowserItem(heir) : nullptr;
    FXQIconList::setFocusItem(heirItem);
    if (!heir) focusElement = nullptr;
    if (const FXQBrowserItem* gone = item->getBrowserItem()) browser->removeItem(gone, false);
    if (editItem == item) endEdit(false);
    enumerator.reset();
    deleteElement(item);
}
