// The tree list's items, its life, what it does with the browser's change
// flags, locating a browser item in the tree, and the delivery of a task's
// children with its operation bits.
#include "views/tree_list.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "toolkit/message_types.h"
#include "toolkit/app.h"
#include "toolkit/cursor.h"
#include "toolkit/icon.h"
#include "views/browser_iterator.h"
#include "widgets/menu_pane.h"

FX_CLASS_RECORD(FXQTreeItem, FXTreeItem, nullptr, 0)

namespace {

// Window flags of the list: the target updated on request, and the
// collected change flags delivered in the update pass.
constexpr uint32_t kTreeListWindowFlags = 0x20008000;
constexpr int32_t kTreeMinWidth = 200;
// The application's default cursor slot of the arrow.
constexpr int32_t kTreeArrowCursor = 0;

}  // namespace

// ---- FXQTreeItem

FXQTreeItem::FXQTreeItem() = default;

// The item takes ownership of the browser item, so callers pass a copy or an object they have
// released.
FXQTreeItem::FXQTreeItem(FXQBrowserItem* item) : browserItem(item) {}

FXQTreeItem::~FXQTreeItem() { browserItem.reset(); }

// The icon is created at once, as are those of the two setters below, so that one given to an item
// of an already created tree can be drawn.
void FXQTreeItem::setOpenIcon(FXIcon* icon) {
    FXTreeItem::setOpenIcon(icon);
    if (icon) icon->create();
}

void FXQTreeItem::setOverlayIcon(FXIcon* icon) {
    FXTreeItem::setOverlayIcon(icon);
    if (icon) icon->create();
}

void FXQTreeItem::setClosedIcon(FXIcon* icon) {
    FXTreeItem::setClosedIcon(icon);
    if (icon) icon->create();
}

// The copy is made before the lock is taken, and the old item, which ends up in copy after the
// swap, is destroyed after Unlock. The lock therefore covers only the exchange of pointers. A
// pointer got earlier from getBrowserItem() is dead after this call.
void FXQTreeItem::setBrowserItem(const FXQBrowserItem* item) {
    std::unique_ptr<FXQBrowserItem> copy = item ? item->copy() : nullptr;
    Lock();
    browserItem.swap(copy);
    Unlock();
}

// The copy is made under the lock, so setBrowserItem() cannot swap the original away in the middle
// of it. The caller owns the result, which is null for an item without a browser item.
std::unique_ptr<FXQBrowserItem> FXQTreeItem::copyBrowserItem() const {
    Lock();
    std::unique_ptr<FXQBrowserItem> copy = browserItem ? browserItem->copy() : nullptr;
    Unlock();
    return copy;
}

// Test and set in one locked step: of several callers only the first gets false, until
// clearFilled() starts a new round. deliverTask() does that for each delivery to a living item.
bool FXQTreeItem::markFilled() {
    Lock();
    const bool was = filled;
    filled = true;
    Unlock();
    return was;
}

void FXQTreeItem::clearFilled() {
    Lock();
    filled = false;
    Unlock();
}

bool FXQTreeItem::isFilled() const {
    Lock();
    const bool is = filled;
    Unlock();
    return is;
}

// ---- FXQTreeList: life

FXQTreeList::FXQTreeList() { flags_ |= kTreeListWindowFlags; }

// Whatever select mode the options carry is replaced by multiple selection. The list holds its own
// reference to the browser until the destructor, and a null browser is allowed.
FXQTreeList::FXQTreeList(FXWindow* parent, FXQBrowser* browser, uint32_t options, int32_t x, int32_t y, int32_t w,
                         int32_t h)
    : FXTreeList(parent, 0, nullptr, 0, (options & ~TREELIST_SELECT_MASK) | TREELIST_MULTIPLESELECT, x, y, w, h),
      browser(browser) {
    flags_ |= kTreeListWindowFlags;
    if (browser) browser->AddRef();
    taskManager = new _taskManager(this);
}

// The order matters: the tasks end before the items go, so nothing is delivered to a tree being
// taken apart, and the browser is released last because the observer message still needs it.
FXQTreeList::~FXQTreeList() {
    endTasks();
    clearItems(false);
    rootItem = nullptr;
    if (FXApp* app = getApp()) {
        if (selectionChore) selectionChore = app->removeChore(selectionChore);
        if (spareChore) spareChore = app->removeChore(spareChore);
    }
    pendingSelections.clear();
    if (contextMenu) {
        contextMenu->destroy();
        delete contextMenu;
        contextMenu = nullptr;
    }
    // Deleted while created: the base's destroy runs too late to reach ours,
    // and the browser would go on telling a deleted tree.
    if (created() && browser) browser->dispatchMessage(this, fxsel(SEL_REMOVE_OBSERVER, 0), nullptr);
    if (browser) browser->Release();
    browser = nullptr;
}

// The created() test keeps a repeated create() from adding the tree as an observer twice.
// destroy() sends the matching removal.
void FXQTreeList::create() {
    if (!created() && browser) browser->dispatchMessage(this, fxsel(SEL_ADD_OBSERVER, 0), nullptr);
    FXTreeList::create();
}

// The manager is detached under listMutex, so queueTask() either gets it with a reference of its
// own or finds null. A second call finds null and does nothing, which lets both destroy() and the
// destructor call this.
void FXQTreeList::endTasks() {
    _taskManager* manager = nullptr;
    {
        Processor::MutexLock hold(listMutex.get());
        manager = taskManager;
        taskManager = nullptr;
        if (manager) {
            // The worker queues its chores only while the target is set and
            // under the proxy's lock: cleared first, none can come after
            // the removal, to reach the manager once the worker's last
            // release has freed it.
            manager->ClearTarget();
            if (auto* app = dynamic_cast<FXQuorvelApp*>(getApp())) app->removeChores(manager, 0);
            manager->requestStop();
        }
    }
    // Released outside the lock, since this may be the last reference and the manager's teardown
    // should not run under listMutex.
    if (manager) manager->Release();
}

void FXQTreeList::destroy() {
    if (contextMenu) {
        contextMenu->destroy();
        delete contextMenu;
        contextMenu = nullptr;
    }
    // Read before the base's destroy, after which created() no longer tells whether the observer
    // had been added.
    const bool was_created = created();
    endTasks();
    FXTreeList::destroy();
    if (was_created && browser) browser->dispatchMessage(this, fxsel(SEL_REMOVE_OBSERVER, 0), nullptr);
}

int32_t FXQTreeList::getDefaultWidth() { return std::max(FXTreeList::getDefaultWidth(), kTreeMinWidth); }

// Items are not made from text and icons here; makeItem() builds them from a browser item.
FXTreeItem* FXQTreeList::createItem(const FXWString&, FXIcon*, FXIcon*, uint32_t) { return nullptr; }

// The item is marked dead before this reference is dropped. Whoever still holds one, such as a
// task in progress, can then see through isAlive() that the item has left the tree.
void FXQTreeList::deleteItem(FXTreeItem* item) {
    FXQTreeItem* tree_item = asItem(item);
    if (tree_item == rootItem) rootItem = nullptr;
    tree_item->kill();
    tree_item->Release();
}

// The answer is false because the opening is put off: the children are read by a task first, and
// the OP_EXPAND step of its delivery then sends SEL_EXPANDED when notify was set.
bool FXQTreeList::allowExpand(FXTreeItem* item, bool notify) {
    queueTask(asItem(item), nullptr, OP_EXPAND, notify ? 1 : 0);
    return false;
}

size_t FXQTreeList::queuedTasks() {
    Processor::MutexLock hold(listMutex.get());
    return taskManager ? taskManager->queuedTasks() : 0;
}

size_t FXQTreeList::tasksInFlight() {
    Processor::MutexLock hold(listMutex.get());
    return taskManager ? taskManager->tasksInFlight() : 0;
}

bool FXQTreeList::workerRunning() {
    Processor::MutexLock hold(listMutex.get());
    return taskManager && !taskManager->isThreadDone();
}

// ---- making and preparing items

FXQTreeItem* FXQTreeList::makeItem(FXQBrowserItem* browserItem) {
    FXQTreeItem* item = createTreeItem(browserItem);
    setupItem(item);
    return item;
}

void FXQTreeList::prepareItem(FXQTreeItem*) {}

// Only containers appear in the tree unless TREELIST_ALL_CHILDREN is set. locateItem() applies the
// same rule to its target.
bool FXQTreeList::acceptChild(FXQBrowserIterator* iterator) {
    FXQBrowserItem* child = iterator ? iterator->currentItem() : nullptr;
    return child && (child->isContainer() || (options_ & TREELIST_ALL_CHILDREN));
}

void FXQTreeList::setBrowserCurrent(const FXQBrowserItem* item, uint32_t key, uint32_t state) {
    if (browser && item) browser->selectItem(item, key, state, true);
}

bool FXQTreeList::fillContextMenu(FXMenuPane* menu, FXQTreeItem* item) {
    if (!item || !browser || !item->getBrowserItem()) return false;
    return browser->fillActionMenu(menu, item->getBrowserItem());
}

void FXQTreeList::syncHasChildren(FXQTreeItem* item) {
    const bool has = item->getFirst() != nullptr;
    if (has == item->hasItems()) return;
    item->setHasItems(has);
    updateItem(item, true);
}

// Clearing current_ also changes the search: locateItem() climbs from current_ when there is one,
// and without it goes by the registrations or the root. The focus mark has to go now because the
// new current item may be set only when a later task is delivered.
void FXQTreeList::locateCurrent(const FXQBrowserItem* item) {
    if (current_) {
        current_->setFocus(false);
        updateItem(current_);
        current_ = nullptr;
    }
    locateItem(item, OP_CURRENT, true);
}

void FXQTreeList::toggleExpand(FXQTreeItem* item) {
    const FXQBrowserItem* own = item->getBrowserItem();
    if (browser && own && !browser->isValid(own)) {
        // The OP_EXPAND step does nothing for an item that is already expanded, so an invalid item
        // is first set as closed. Its invalid mark is then taken off and it is expanded anew.
        item->setExpanded(false);
        browser->markItem(LIST_INVALID, own, false, false);
        expandTree(item, true);
        return;
    }
    if (item->isExpanded())
        collapseTree(item, true);
    else
        expandTree(item, true);
}

FXQTreeItem* FXQTreeList::createTreeItem(FXQBrowserItem* browserItem) { return new FXQTreeItem(browserItem); }

// prepareItem() runs first and even without a browser, so what is set below replaces the same
// properties set by an override.
void FXQTreeList::setupItem(FXQTreeItem* item) {
    prepareItem(item);
    const FXQBrowserItem* b = item->getBrowserItem();
    if (!b || !browser) return;
    item->setClosedIcon(browser->getIcon(b, 0));
    item->setOpenIcon(browser->getBigIcon(b, 0));
    if (browser->hasOverlayIcon(b)) item->setOverlayIcon(browser->getOverlayIcon(b, 0, 0));
    item->setText(browser->getText(b));
    // A container is assumed to have children until a read shows otherwise; OP_COUNT and
    // syncHasChildren() correct the mark later.
    if (b->isContainer()) item->setHasItems(true);
    item->setEnabled(browser->isEnabled(b));
    const FXQBrowserItem* current = browser->getCurrentItem();
    if (current && current->equals(b)) {
        item->setSelected(true);
        updateItem(item);
    }
}

std::unique_ptr<FXQBrowserIterator> FXQTreeList::createChildIterator(FXQTreeItem* item, uint32_t flags) {
    if (!browser) return nullptr;
    return browser->createIterator(item ? item->getBrowserItem() : nullptr, flags & 3);
}

bool FXQTreeList::quietIterator(const FXQBrowserItem*, uint32_t) { return false; }

// ---- tasks

void FXQTreeList::queueTask(FXQTreeItem* item, const FXQBrowserItem* target, uint32_t ops, uint8_t value) {
    if (!item) return;
    _taskManager* manager = nullptr;
    {
        Processor::MutexLock hold(listMutex.get());
        manager = taskManager;
        // The reference is taken under the lock, so endTasks() on another path cannot free the
        // manager between here and enqueue(), which runs without the lock.
        if (manager) manager->AddRef();
    }
    if (!manager) return;
    if (FXApp* app = getApp()) setDefaultCursor(app->getWaitCursor());
    if (!item->isBusy()) {
        // The busy mark is set before the task is queued, and deliverTask() takes it off again.
        item->setBusy(true);
        updateItem(item, true);
    }
    manager->enqueue(item, target, ops, value);
    manager->Release();
}

void FXQTreeList::restoreCursor() {
    if (FXApp* app = getApp()) setDefaultCursor(app->getDefaultCursor(kTreeArrowCursor));
}

// Takes in the result of one task: the children are merged, the target is looked for among them,
// and then the task's operation bits are carried out. The item may have been removed while the
// task was under way, in which case only the cursor is seen to.
void FXQTreeList::deliverTask(_tagItemTask* task, std::vector<std::unique_ptr<FXQBrowserItem>>* children) {
    FXQTreeItem* item = task->item;
    if (item->isAlive()) {
        item->clearFilled();
        // A counting task leaves the children as they are and skips the search. Otherwise a null
        // list means that nothing was delivered: the old children go only if a re-read was asked
        // for.
        if (!(task->ops & OP_COUNT)) {
            if (children)
                mergeChildren(item, *children);
            else if (task->ops & OP_REREAD)
                dropChildren(item);
            // The search goes down one level per task. For a target a/b/c starting at the root,
            // the first delivery finds a, which contains it, and applyOperationBits() queues the
            // bits on a; the next finds b, and the one after that finds c itself and sets final.
            if (task->target)
                for (FXTreeItem* child = item->getFirst(); child; child = child->getNext()) {
                    const FXQBrowserItem* own = asItem(child)->getBrowserItem();
                    const uint32_t relation = own ? own->relation(task->target.get()) : 0;
                    if (relation == FXQBrowserItem::RELATION_SAME) {
                        task->found = asItem(child);
                        task->final = true;
                        break;
                    }
                    if (relation == FXQBrowserItem::RELATION_CONTAINS) {
                        task->found = asItem(child);
                        break;
                    }
                }
        }
        applyOperationBits(task);
    }
    // Tested again, because the operations above send messages and can remove the item.
    if (item->isAlive() && item->isBusy()) {
        item->setBusy(false);
        updateItem(item, true);
    }
    // The wait cursor stays while tasks are still queued. When the manager is gone no further
    // delivery would restore it, so it is restored here.
    Processor::MutexLock hold(listMutex.get());
    if (!taskManager || taskManager->queueEmpty()) restoreCursor();
}

// Only the two neighbours are compared, which is enough as long as the other children are in
// order. Equal neighbours count as sorted, and without a sort function every place is right.
bool FXQTreeList::inSortedPlace(const FXTreeItem* item) const {
    if (!sort_function_) return true;
    if (item->getPrev() && sort_function_(item->getPrev(), item, sort_data_) > 0) return false;
    return !item->getNext() || sort_function_(item, item->getNext(), sort_data_) <= 0;
}

void FXQTreeList::removeChildren(FXQTreeItem* item, bool notify) {
    while (FXTreeItem* child = item->getFirst()) removeItem(child, notify);
}

// Has to be called before gone is removed, while current_ and its browser item still exist. When
// the root itself goes there is nothing left to search from.
void FXQTreeList::searchCurrentFromRoot(FXQTreeItem* gone) {
    if (!current_ || !gone->isAncestorOf(current_) || !rootItem || rootItem == gone) return;
    if (const FXQBrowserItem* own = asItem(current_)->getBrowserItem()) queueTask(rootItem, own, OP_CURRENT, 1);
}

// A re-read that found nothing: the current item, when it was among the
// children, is looked for from the root as a merge would.
void FXQTreeList::dropChildren(FXQTreeItem* item) {
    for (FXTreeItem* child = item->getFirst(); child; child = child->getNext()) searchCurrentFromRoot(asItem(child));
    removeChildren(item, true);
}

// Each read child is looked for first among the children of the same name
// that were there before the merge, then among all of them starting after
// the last match: a first fill and a re-read take time linear in the
// number of children, whatever order the tree sorted them in.
void FXQTreeList::mergeChildren(FXQTreeItem* item, std::vector<std::unique_ptr<FXQBrowserItem>>& children) {
    std::vector<FXQTreeItem*> before;
    std::unordered_map<std::u16string, std::vector<size_t>> by_name;
    for (FXTreeItem* child = item->getFirst(); child; child = child->getNext()) {
        // A child without a browser item is listed in before but not by name. It can never match,
        // so the merge removes it.
        if (const FXQBrowserItem* own = asItem(child)->getBrowserItem()) {
            const FXWString name = own->getName();
            by_name[std::u16string(name.getBuffer(), static_cast<size_t>(name.length()))].push_back(before.size());
        }
        before.push_back(asItem(child));
    }
    std::vector<bool> matched(before.size(), false);
    size_t cursor = 0;
    // Each old child can be matched once. If two read children equal the same old one, the first
    // takes it and the second gets a new tree item.
    auto try_match = [&](size_t index, const FXQBrowserItem* read) {
        if (matched[index]) return false;
        const FXQBrowserItem* own = before[index]->getBrowserItem();
        if (!own || !own->equals(read)) return false;
        matched[index] = true;
        cursor = index + 1;
        return true;
    };
    for (std::unique_ptr<FXQBrowserItem>& read : children) {
        FXQTreeItem* match = nullptr;
        const FXWString name = read->getName();
        const auto named = by_name.find(std::u16string(name.getBuffer(), static_cast<size_t>(name.length())));
        if (named != by_name.end())
            for (size_t index : named->second)
                if (try_match(index, read.get())) {
                    match = before[index];
                    break;
                }
        for (size_t step = 0; step < before.size() && !match; ++step) {
            // The search wraps around: after a match at index 2 of 5 it tries 3, 4, 0, 1, 2.
            // Children read in the old order are thus found at the first step even when their
            // names changed.
            const size_t index = (cursor + step) % before.size();
            if (try_match(index, read.get())) match = before[index];
        }
        if (match) {
            // The matched tree item stays and only its browser item is renewed, so its expansion,
            // selection and own children survive a re-read.
            match->setBrowserItem(read.get());
            read.reset();
        } else {
            addItemLast(item, makeItem(read.release()), false);
        }
    }
    // What is left unmatched was not read again and goes. This waits until all read children are
    // handled, because the indices and pointers in before must stay valid during matching. The
    // current item is searched for before its branch is removed.
    for (size_t index = 0; index < before.size(); ++index) {
        if (matched[index]) continue;
        FXQTreeItem* gone = before[index];
        searchCurrentFromRoot(gone);
        removeItem(gone, false);
    }
    // New items were appended at the end, so the children are sorted once here instead of at each
    // insertion.
    sortChildItems(item);
}

// The bits are carried out from the lowest to the highest, so their values fix the order of the
// operations. The loop ends when the shift pushes the bit out and leaves 0.
void FXQTreeList::applyOperationBits(_tagItemTask* task) {
    FXQTreeItem* item = task->item;
    FXQTreeItem* found = task->found;
    for (uint32_t bit = 1; bit != 0; bit <<= 1) {
        if (!(task->ops & bit)) continue;
        if (found && found->isAlive()) {
            // The item is opened first so that the child found under it can be seen. A child that
            // only contains the target gets the bit as a new task with the same target; the target
            // itself gets the operation directly.
            if (!item->isExpanded()) dispatchMessage(this, fxsel(SEL_EXPANDED, 0), item);
            if (!task->final)
                queueTask(found, task->target.get(), bit, 1);
            else
                applyOperation(found, task->target.get(), bit, true, task->value, 0);
        } else {
            // Without a living child found, the operation falls on the task's own item. final is
            // then passed as the flag, which OP_COUNT reads as whether the item has children.
            applyOperation(item, task->target.get(), bit, false, task->value, task->final ? 1 : 0);
        }
        // An operation may have removed the item, and the remaining bits must not touch it.
        if (!item->isAlive()) break;
    }
}

// Carries out a single operation bit on an item. found tells whether the item is the target itself
// or merely the nearest one reached, and flag matters only to OP_COUNT.
long FXQTreeList::applyOperation(FXQTreeItem* item, const FXQBrowserItem* target, uint32_t op, bool found,
                                 uint8_t value, long flag) {
    const FXQBrowserItem* own = item->getBrowserItem();
    switch (op) {
    case 0:
        return -1;
    case OP_EXPAND_TASK:
        queueTask(item, nullptr, OP_EXPAND, value);
        return 0;
    case OP_SELECTED:
        // The bit only prompts a comparison; the browser decides. A task delivered late therefore
        // cannot select an item that has been deselected in the meantime, and OP_DESELECTED works
        // the same way in reverse.
        if (!item->isSelected() && browser && own && browser->isSelected(own)) {
            item->setSelected(true);
            updateItem(item);
        }
        return 0;
    case OP_DESELECTED:
        if (item->isSelected() && browser && own && !browser->isSelected(own)) {
            item->setSelected(false);
            updateItem(item);
        }
        return 0;
    case OP_CURRENT:
        // Once the target is found, only its having children remains to be learnt. Otherwise the
        // item is the nearest one reached, and its children are read with the target to go on
        // looking.
        queueTask(item, target, found ? OP_COUNT : OP_EXPAND, 0);
        setCurrentItem(item, false);
        if (browser && own && browser->isSelected(own)) {
            item->setSelected(true);
            updateItem(item);
        }
        makeItemVisible(item);
        return 0;
    case OP_EXPAND:
        if (item->isExpanded()) return 1;
        if (value) dispatchMessage(this, fxsel(SEL_EXPANDED, 0), item);
        return 0;
    case OP_REREAD_EXPAND:
        queueTask(item, nullptr, OP_REREAD | OP_EXPAND, value);
        return 0;
    case OP_REFRESH:
        // Closed items are not read again. For an open one the re-read ends in
        // OP_REFRESH_CHILDREN, which queues OP_REFRESH for each open child and only a preparation
        // for closed ones, so the refresh works its way down the open branches.
        if (item->isExpanded()) queueTask(item, nullptr, OP_REREAD | OP_REFRESH_CHILDREN, value);
        return 0;
    case OP_REFRESH_CHILDREN:
        syncHasChildren(item);
        for (FXTreeItem* child = item->getFirst(); child; child = child->getNext())
            queueTask(asItem(child), nullptr, child->isExpanded() ? OP_REFRESH | OP_PREPARE : OP_NO_READ | OP_PREPARE,
                      value);
        return 0;
    case OP_PREPARE:
        // The target replaces the browser item only when this is the very item meant, not an
        // ancestor standing in for it.
        if (found && target) item->setBrowserItem(target);
        prepareItem(item);
        // Sorted again only when the item left its place: a refresh of
        // every child would otherwise sort the parent once per child.
        if (item->getParent() && !inSortedPlace(item)) sortChildItems(item->getParent());
        return 0;
    case OP_COUNT: {
        const bool had = item->hasItems();
        item->setHasItems(flag != 0);
        if (had != item->hasItems()) updateItem(item, true);
        return 0;
    }
    default:
        return 0;
    }
}

// ---- the browser's changes and locating its items

void FXQTreeList::sendUpdate(uint32_t flags) {
    if (!browser) return;
    if (flags & (BROWSER_REBUILD | BROWSER_ENABLED_CHANGED)) {
        {
            Processor::MutexLock hold(listMutex.get());
            // The refresh from the root below takes the place of the tasks still waiting, so they
            // are dropped before it is queued.
            if (taskManager) taskManager->clearQueue();
        }
        if (rootItem) {
            queueTask(rootItem, nullptr, OP_REFRESH, 1);
        } else if (const FXQBrowserItem* root = browser->getRootItem()) {
            // The first rebuild makes the root from a copy of the browser's root item and expands
            // it. Later ones find rootItem and refresh it.
            rootItem = makeItem(root->copy().release());
            addItemLast(nullptr, rootItem, false);
            queueTask(rootItem, nullptr, OP_EXPAND, 1);
        }
    }
    if (flags & BROWSER_CURRENT_CHANGED) {
        const FXQBrowserItem* current = browser->getCurrentItem();
        if (!current) {
            setCurrentItem(nullptr, false);
            return;
        }
        const FXQBrowserItem* own = current_ ? asItem(current_)->getBrowserItem() : nullptr;
        // Nothing is done when the tree already stands on the browser's current item, which
        // includes a change that started in the tree.
        if (own && own->equals(current)) return;
        locateCurrent(current);
    }
}

// Reads the children on the calling thread, without a task, because locateItem() needs them at
// once to take its next step down. An iterator that yields no first child leaves the item
// unexpanded.
void FXQTreeList::fillNow(FXQTreeItem* item) {
    std::unique_ptr<FXQBrowserIterator> children = createChildIterator(item, 1);
    if (!children) return;
    if (!children->isValid() && !children->first()) return;
    for (; children->isValid(); children->next())
        if (acceptChild(children.get())) {
            FXQBrowserItem* child = children->currentItem();
            addItemLast(item, makeItem(child->copy().release()), false);
        }
    dispatchMessage(this, fxsel(SEL_EXPANDED, 0), item);
}

// Visits each item in the tree from top to bottom, so the cost grows with the items loaded, and
// what has not been read yet is not found.
FXQTreeItem* FXQTreeList::findTreeItem(const FXQBrowserItem* wanted) const {
    for (FXTreeItem* item = first_item_; item; item = getBelow(item)) {
        const FXQBrowserItem* own = asItem(item)->getBrowserItem();
        if (own && own->equals(wanted)) return asItem(item);
    }
    return nullptr;
}

// Finds the item for target in the tree and applies op to it, or to the nearest item reached.
// Where the path runs into a closed item, fill decides whether a task goes on reading from there
// or the search stops.
void FXQTreeList::locateItem(const FXQBrowserItem* target, uint32_t op, bool fill) {
    if (!target || !browser) return;
    if (!target->isContainer() && !(options_ & TREELIST_ALL_CHILDREN)) return;
    auto relates = [target](FXTreeItem* item) {
        const FXQBrowserItem* own = asItem(item)->getBrowserItem();
        const uint32_t relation = own ? own->relation(target) : 0;
        return relation == FXQBrowserItem::RELATION_SAME || relation == FXQBrowserItem::RELATION_CONTAINS;
    };
    FXQTreeItem* start = nullptr;
    // The climb stops at the nearest item that is or contains the target. With a/b/c current and
    // a/b/d wanted, c is unrelated and b contains it, so only b's children are looked at.
    for (FXTreeItem* item = current_; item && !start; item = item->getParent())
        if (relates(item)) start = asItem(item);
    if (!start) {
        const FXQBrowser::registration* entry = browser->findRegistration(target);
        FXQTreeItem* reached = nullptr;
        if (entry && rootItem && entry->parent) {
            // Down from the root to the entry's parent item, filling what
            // is not read yet.
            auto descend_to = [this](FXQTreeItem* from, const FXQBrowserItem* wanted) -> FXQTreeItem* {
                FXQTreeItem* at = from;
                for (;;) {
                    const FXQBrowserItem* own = at->getBrowserItem();
                    const uint32_t relation = own ? own->relation(wanted) : 0;
                    if (relation == FXQBrowserItem::RELATION_SAME) return at;
                    if (relation != FXQBrowserItem::RELATION_CONTAINS) return nullptr;
                    // Read only if there are no children and the item is not open; an open item
                    // without children has been read and is empty.
                    if (!at->getFirst() && !at->isExpanded()) fillNow(at);
                    FXQTreeItem* next = nullptr;
                    for (FXTreeItem* child = at->getFirst(); child && !next; child = child->getNext()) {
                        const FXQBrowserItem* theirs = asItem(child)->getBrowserItem();
                        if (theirs && theirs->relation(wanted) != 0) next = asItem(child);
                    }
                    if (!next) return nullptr;
                    at = next;
                }
            };
            reached = descend_to(rootItem, entry->parent.get());
            // The mount item is a further level below the parent unless the entry splices its
            // children in, in which case the parent is where the search goes on.
            if (reached && entry->mount && !(entry->flags & FXQBrowser::kSpliceChildren))
                reached = descend_to(reached, entry->mount.get());
            if (reached && entry->mount && entry->mount->equals(target)) {
                applyOperation(reached, target, op, true, 1, 0);
                return;
            }
        }
        // Without a usable registration the search starts at the root. A null root means that the
        // tree has not been filled yet, and nothing is done.
        start = reached ? reached : rootItem;
        if (!start) return;
    }
    for (;;) {
        const FXQBrowserItem* own = start->getBrowserItem();
        if (own && own->relation(target) == FXQBrowserItem::RELATION_SAME) {
            applyOperation(start, target, op, true, 1, 0);
            return;
        }
        if (!start->isExpanded()) {
            // OP_EXPAND goes along with op so that each level is opened on the way. deliverTask()
            // continues the search with the same target, one level per task.
            if (fill) queueTask(start, target, op | OP_EXPAND, 1);
            return;
        }
        FXQTreeItem* next = nullptr;
        for (FXTreeItem* child = start->getFirst(); child; child = child->getNext()) {
            const FXQBrowserItem* theirs = asItem(child)->getBrowserItem();
            const uint32_t relation = theirs ? theirs->relation(target) : 0;
            if (relation == FXQBrowserItem::RELATION_SAME) {
                applyOperation(asItem(child), target, op, true, 1, 0);
                return;
            }
            if (relation == FXQBrowserItem::RELATION_CONTAINS) {
                next = asItem(child);
                break;
            }
        }
        // The item is open but no child leads to the target, so the item stands in for it, with
        // found false.
        if (!next) {
            applyOperation(start, target, op, false, 1, 0);
            return;
        }
        start = next;
    }
}
