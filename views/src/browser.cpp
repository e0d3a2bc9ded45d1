// The browser's life, its live set, the base answers of its queries and
// its current and opened items.
#include "views/browser.h"

#include <iterator>
#include <mutex>
#include <set>

#include <unicode/uchar.h>

#include "appframe/quorvel_app.h"
#include "toolkit/message_types.h"
#include "views/action_handler.h"
#include "views/browser_iterator.h"

namespace {

// onChore has two ways in: the browser's own delivery chore and a change message from an observed
// document.
const FXMapEntry FXQBrowserMap[] = {
    fxMapRow(SEL_SELECTED, 0, &FXQBrowser::onSelected),
    fxMapRow(SEL_DESELECTED, 0, &FXQBrowser::onDeselected),
    fxMapRow(SEL_COMMAND, FXQBrowser::ID_SELECT_ITEM, &FXQBrowser::onCmdSelectItem),
    fxMapRow(SEL_DESELECTED, FXQBrowser::ID_DESELECT_ITEM, &FXQBrowser::onDeselectItem),
    fxMapRow(SEL_UPDATE, FXQBrowser::ID_STATUS_TEXT, &FXQBrowser::onUpdStatusText),
    fxMapRow(SEL_UPDATE, FXQBrowser::ID_DESCRIPTION, &FXQBrowser::onUpdDescription),
    fxMapRow(SEL_CHORE, FXQBrowser::ID_DELIVER, &FXQBrowser::onChore),
    fxMapRow(SEL_CHORE, FXQBrowser::ID_DESTROY_LATER, &FXQBrowser::onDestroyLater),
    fxMapRow(SEL_CHANGED, FXQDocument::kObserverId, &FXQBrowser::onChore),
};

// Carries a browser released on a worker to the GUI thread. When the
// queue drops it unrun (the application is closing) the browser still goes.
struct BrowserDeletion : FXQuorvelApp::choreParam {
    explicit BrowserDeletion(FXQBrowser* browser) : browser(browser) {}
    // Runs whether the chore was executed or dropped. This second Destroy finds either the GUI
    // thread or a dead application, so it deletes instead of posting again.
    ~BrowserDeletion() override { browser->Destroy(); }
    FXQBrowser* browser;
};

}  // namespace

FX_CLASS_RECORD(FXQBrowser, FXQDocument, FXQBrowserMap, std::size(FXQBrowserMap))

// Every browser made with an owner. A browser whose application is gone
// may leave it on a worker, hence the lock.
static std::set<FXQBrowser*>& live_browser_set() {
    static std::set<FXQBrowser*> browsers;
    return browsers;
}

// Recursive because the walks below hold it while calling into browsers, and such a call may make
// or delete another browser on the same thread, which locks it again.
static std::recursive_mutex& live_browser_mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

// Each list is made with its own LIST_ index, so the queries can index lists_ without a null test.
// This constructor alone does not enter the browser in the live set.
FXQBrowser::FXQBrowser() {
    for (uint32_t n = 0; n < LIST_COUNT; ++n) lists_[n] = std::make_unique<itemList>(this, n);
}

// Delegates first, so the lists exist before the browser becomes visible to the walks over the
// live set. A null owner is accepted: the browser is still registered, but has no lifeline.
FXQBrowser::FXQBrowser(FXQuorvelApp* owner) : FXQBrowser() {
    this->owner = owner;
    if (owner) owner_life_ = owner->getLifeline();
    std::lock_guard<std::recursive_mutex> hold(live_browser_mutex());
    live_browser_set().insert(this);
    in_browser_set_ = true;
}

// Chores go first, while the object they name is still whole. The owner is null here when Destroy
// found the application dead, which skips the call into it.
FXQBrowser::~FXQBrowser() {
    if (owner) owner->removeChores(this, 0);
    if (in_browser_set_) {
        std::lock_guard<std::recursive_mutex> hold(live_browser_mutex());
        live_browser_set().erase(this);
    }
    subBrowsers.clear();
    openedItem.reset();
    currentItem.reset();
    rootItem.reset();
    actionHandler.reset();
    for (std::unique_ptr<itemList>& list : lists_) {
        list->clear(false);
        list.reset();
    }
    observers.clear();
}

// Ends in one of two ways: deletion on the spot (no lifeline, a dead application, or already the
// GUI thread) or a chore that brings the browser back here on the GUI thread.
void FXQBrowser::Destroy() {
    if (owner_life_) {
        // Held while posting, so the application cannot drop its queue in
        // between.
        std::lock_guard<std::mutex> hold(owner_life_->mutex);
        if (!owner_life_->alive) {
            // Subclass destructors test the owner too: nothing of a dead
            // application is called.
            owner = nullptr;
        } else if (!owner->isGuiThread()) {
            // The destructor works on the chore queue and the observers,
            // which belong to the GUI thread: a worker that drops the last
            // reference hands the deletion over.
            owner->addChoreLocked(this, ID_DESTROY_LATER, new BrowserDeletion(this), 0, false);
            return;
        }
    }
    // Reached only after the guard's block has closed: the mutex is reached through owner_life_, a
    // member that this delete destroys, so it must not be held here.
    delete this;
}

// The chore's parameter deletes the browser when the queue lets it go.
long FXQBrowser::onDestroyLater(FXObject*, FXSelector, void*) { return 1; }

// Browsers made during the walk are not visited, and ones deleted during it are skipped. With A, B
// and C live, if A's delivery deletes B, count(B) is 0 and the walk goes on to C.
void FXQBrowser::resumeAllDeliveries() {
    std::lock_guard<std::recursive_mutex> hold(live_browser_mutex());
    const std::set<FXQBrowser*> browsers(live_browser_set());
    for (FXQBrowser* browser : browsers)
        if (live_browser_set().count(browser)) browser->resumeDelivery();
}

size_t FXQBrowser::liveBrowsers() {
    std::lock_guard<std::recursive_mutex> hold(live_browser_mutex());
    return live_browser_set().size();
}

void FXQBrowser::invalidateAll(uint32_t flags) {
    // A copy: an invalidate that ends up making or deleting a browser
    // must not break the walk. The lock keeps a browser released on a
    // worker from going while it is asked.
    std::lock_guard<std::recursive_mutex> hold(live_browser_mutex());
    const std::set<FXQBrowser*> browsers(live_browser_set());
    for (FXQBrowser* browser : browsers)
        if (live_browser_set().count(browser)) browser->invalidate(flags);
}

// None when the item has no registration, when the registration names no browser, or when it names
// this one. The last case matters: the queries below call the same query on the result and would
// otherwise recurse without end.
FXQBrowser* FXQBrowser::delegateFor(const FXQBrowserItem* item) const {
    const registration* entry = findRegistration(item);
    return entry && entry->browser && entry->browser != this ? entry->browser : nullptr;
}

// ---- base answers

bool FXQBrowser::isSelected(const FXQBrowserItem* item) { return lists_[LIST_SELECTED]->contains(item); }

// The disabled, invalid and hidden lists hold the exceptions, so an item in no list counts as
// enabled, valid and listed, but neither selected nor checked.
bool FXQBrowser::isEnabled(const FXQBrowserItem* item) { return !lists_[LIST_DISABLED]->contains(item); }

bool FXQBrowser::isChecked(const FXQBrowserItem* item) { return lists_[LIST_CHECKED]->contains(item); }

bool FXQBrowser::isValid(const FXQBrowserItem* item) { return !lists_[LIST_INVALID]->contains(item); }

bool FXQBrowser::isListed(const FXQBrowserItem* item) { return !lists_[LIST_HIDDEN]->contains(item); }

FXIcon* FXQBrowser::getIcon(const FXQBrowserItem* item, uint32_t size) {
    if (FXQBrowser* other = delegateFor(item)) return other->getIcon(item, size);
    return nullptr;
}

FXIcon* FXQBrowser::getBigIcon(const FXQBrowserItem* item, uint32_t size) {
    if (FXQBrowser* other = delegateFor(item)) return other->getBigIcon(item, size);
    return nullptr;
}

uint32_t FXQBrowser::hasOverlayIcon(const FXQBrowserItem* item) {
    if (FXQBrowser* other = delegateFor(item)) return other->hasOverlayIcon(item);
    return 0;
}

FXIcon* FXQBrowser::getOverlayIcon(const FXQBrowserItem* item, uint32_t row, uint32_t size) {
    if (FXQBrowser* other = delegateFor(item)) return other->getOverlayIcon(item, row, size);
    return nullptr;
}

FXWString FXQBrowser::getText(const FXQBrowserItem* item) {
    if (FXQBrowser* other = delegateFor(item)) return other->getText(item);
    return FXWString();
}

FXWString FXQBrowser::getStatusText(const FXQBrowserItem* item) {
    if (FXQBrowser* other = delegateFor(item)) return other->getStatusText(item);
    return FXWString();
}

FXWString FXQBrowser::getTipText(const FXQBrowserItem* item) {
    if (FXQBrowser* other = delegateFor(item)) return other->getTipText(item);
    return FXWString();
}

// Without a delegate the status text stands in, so a description is empty only when that text is.
FXWString FXQBrowser::getDescription(const FXQBrowserItem* item) {
    if (FXQBrowser* other = delegateFor(item)) return other->getDescription(item);
    return getStatusText(item);
}

int32_t FXQBrowser::spareQuery() { return 0; }

bool FXQBrowser::loadDetails(const FXQBrowserItem*) { return true; }

// The first item's delegate decides before the second's. Both texts are handed on in the same
// order, so the sign keeps its meaning.
int32_t FXQBrowser::compareItems(const FXQBrowserItem* item1, const FXWString& text1, const FXQBrowserItem* item2,
                                 const FXWString& text2) {
    if (FXQBrowser* other = delegateFor(item1)) return other->compareItems(item1, text1, item2, text2);
    if (FXQBrowser* other = delegateFor(item2)) return other->compareItems(item1, text1, item2, text2);
    // Case is folded first: "apple" against "Banana" gives -1, though by plain code units the
    // capital B would sort ahead. "Alpha" and "alpha" give 0.
    const int8_t order = text1.caseCompare(text2, U_FOLD_CASE_DEFAULT);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// The item is ignored: the answer is a new copy of the root that the caller owns, or null while
// there is no root.
std::unique_ptr<FXQBrowserItem> FXQBrowser::getParentItem(const FXQBrowserItem*) {
    return rootItem ? rootItem->copy() : nullptr;
}

std::unique_ptr<FXQBrowserIterator> FXQBrowser::makeIterator(const FXQBrowserItem*, const registry*, uint32_t) {
    return nullptr;
}

std::unique_ptr<FXQBrowserItem> FXQBrowser::openPathFolder(const FXQBrowserItem*, const char16_t**) { return nullptr; }

std::unique_ptr<FXQBrowserItem> FXQBrowser::openChildFolder(const FXQBrowserItem*, const char16_t*) { return nullptr; }

std::unique_ptr<FXQBrowserItem> FXQBrowser::getChildItem(const FXQBrowserItem*, const char16_t*) { return nullptr; }

void FXQBrowser::onItemRemoved(const FXQBrowserItem*) {}

// ---- current and opened items

const FXQBrowserItem* FXQBrowser::setCurrentItem(const FXQBrowserItem* item, bool notify) {
    // An equal item leaves the stored copy and stays silent, even if its other contents differ;
    // replaceCurrentItem is the way to take those over. Null always passes, even when nothing is
    // current.
    if (!currentItem || !item || !currentItem->equals(item)) changeCurrentItem(item, notify, BROWSER_CURRENT_CHANGED);
    return currentItem.get();
}

const FXQBrowserItem* FXQBrowser::changeCurrentItem(const FXQBrowserItem* item, bool notify, uint32_t flags) {
    // Passing the stored pointer itself keeps the copy and only announces it. Any other item
    // replaces the copy, so pointers handed out earlier become invalid.
    if (item != currentItem.get()) currentItem = item ? item->copy() : nullptr;
    if (notify) {
        // Filled before the message goes out, so that the target can already read what changed.
        changeRecord = changeInfo{currentItem.get(), kItemsRecord, CHANGE_CURRENT};
        if (target_)
            target_->dispatchMessage(this, fxsel(SEL_CHANGED, message_id_), const_cast<FXQBrowserItem*>(currentItem.get()));
        invalidate(flags);
    }
    // Read again rather than remembered, because the target's handler may have changed the current
    // item meanwhile.
    return currentItem.get();
}

const FXQBrowserItem* FXQBrowser::replaceCurrentItem(const FXQBrowserItem* item, bool notify) {
    // Must be worked out before the change, which overwrites the item compared with. Equal items
    // announce a reload; two nulls count as a change.
    const bool same = currentItem && item && currentItem->equals(item);
    return changeCurrentItem(item, notify, same ? BROWSER_CURRENT_RELOAD : BROWSER_CURRENT_CHANGED);
}

// True means the item is open afterwards, including when it already was, in which case nothing is
// announced. Null is refused; setOpenedItem accepts it and clears the opened item.
bool FXQBrowser::openItem(const FXQBrowserItem* item, bool notify) {
    if (!item) return false;
    if (openedItem && openedItem->equals(item)) return true;
    setOpenedItem(item, notify);
    return true;
}

void FXQBrowser::setOpenedItem(const FXQBrowserItem* item, bool notify) {
    if (item != openedItem.get()) openedItem = item ? item->copy() : nullptr;
    if (notify) {
        // CHANGE_OPENED is what tells this from a change of the current item, as the selector and
        // the invalidate flag are the same for both.
        changeRecord = changeInfo{currentItem.get(), kItemsRecord, CHANGE_OPENED};
        if (target_)
            target_->dispatchMessage(this, fxsel(SEL_CHANGED, message_id_), const_cast<FXQBrowserItem*>(currentItem.get()));
        invalidate(BROWSER_CURRENT_CHANGED);
    }
}
