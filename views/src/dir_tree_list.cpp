// The folder tree over a file browser.
#include "views/dir_tree_list.h"

#include <algorithm>
#include <iterator>

#include "toolkit/message_types.h"
#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/icon.h"
#include "toolkit/keys.h"

namespace {

using DirTreeMap = FXQDirTreeList;

// The SEL_COMMAND row must carry kObserverId, the id with which FXQDocument::notifyTargets sends
// its changes. With another id the tree would not hear of added, removed or renamed files.
const FXMapEntry FXQDirTreeListMap[] = {
    fxMapRow(SEL_KEYPRESS, 0, &DirTreeMap::onKeyPress),
    fxMapRow(SEL_EXPANDED, 0, &DirTreeMap::onDirExpanded),
    fxMapRow(SEL_COLLAPSED, 0, &DirTreeMap::onDirCollapsed),
    fxMapRow(SEL_COMMAND, FXQDocument::kObserverId, &DirTreeMap::onCmdItemChange),
    fxMapRow(SEL_CHORE, FXQDirTreeList::ID_REFRESH_CHORE, &DirTreeMap::onRefreshChore),
    fxMapRow(SEL_CHORE, FXQDirTreeList::ID_REBUILD_CHORE, &DirTreeMap::onRebuildChore),
    fxMapRow(SEL_RIGHTBUTTONPRESS, 0, &DirTreeMap::onRightBtnPress),
    fxMapRow(SEL_RIGHTBUTTONRELEASE, 0, &DirTreeMap::onRightBtnRelease),
    fxMapRow(SEL_DOUBLECLICKED, 0, &DirTreeMap::onDirDoubleClicked),
};
static_assert(std::size(FXQDirTreeListMap) == 9);

// The file browser's shared icon of a plain file.
constexpr int32_t kPlainFileIcon = 4;
// Window flags: the target updated on request, change flags collected.
constexpr uint32_t kDirTreeWindowFlags = 0x20008000;

// Gives null for a null item as well as for one that is not a file, so callers need one check for
// both.
const FXQFileBrowserItem* as_file_item(const FXQBrowserItem* item) {
    return dynamic_cast<const FXQFileBrowserItem*>(item);
}

// Two neighbouring kinds count as links: ft_symlink and the value after it.
bool dir_tree_link_kind(int32_t kind) { return kind == ft_symlink || kind == ft_symlink + 1; }

}  // namespace

FX_CLASS_RECORD(FXQDirTreeItem, FXQTreeItem, nullptr, 0)
FX_CLASS_RECORD(FXQDirTreeList, FXQTreeList, FXQDirTreeListMap, std::size(FXQDirTreeListMap))

// ---- FXQDirTreeItem

FXQDirTreeItem::FXQDirTreeItem() = default;

FXQDirTreeItem::FXQDirTreeItem(FXQBrowserItem* item) : FXQTreeItem(item) {}

// A null icon is ignored, so the item keeps the one it has when the browser can supply none.
void FXQDirTreeItem::setOpenIcon(FXIcon* icon) {
    if (icon) FXQTreeItem::setOpenIcon(icon);
}

void FXQDirTreeItem::setClosedIcon(FXIcon* icon) {
    if (icon) FXQTreeItem::setClosedIcon(icon);
}

// ---- FXQDirTreeList: life

FXQDirTreeList::FXQDirTreeList() { flags_ |= kDirTreeWindowFlags; }

FXQDirTreeList::FXQDirTreeList(FXWindow* parent, FXQFileBrowser* browser, uint32_t options, int32_t x, int32_t y,
                               int32_t w, int32_t h)
    : FXQTreeList(parent, browser, options, x, y, w, h), fileBrowser(browser) {
    flags_ |= kDirTreeWindowFlags;
    // Set before the tree is filled, so that items are ordered by the browser from the start.
    setSortFunc(&FXQDirTreeList::compareTreeItems);
    // The cast to FXQBrowser comes before the cast to an integer because compareTreeItems casts
    // back to exactly that type. Passing the derived pointer directly would be wrong wherever the
    // two addresses differ.
    setSortData(reinterpret_cast<uintptr_t>(static_cast<FXQBrowser*>(browser)));
}

FXQDirTreeList::~FXQDirTreeList() {
    // The worker calls this class's own operations: it is let go before any
    // of this class is taken down, not only in the base's destructor.
    endTasks();
    FXApp* app = getApp();
    // A waiting rebuild chore stands for one beginWaitCursor in sendUpdate. If the chore is
    // removed before it runs, the matching end has to be made here, or the wait cursor would stay.
    if (rebuildChore && app) {
        app->endWaitCursor();
        rebuildChore = app->removeChore(rebuildChore);
    }
    if (refreshChore && app) refreshChore = app->removeChore(refreshChore);
    // Each entry of the queue holds one reference, taken in setupItem and otherwise given back by
    // the refresh chore.
    for (FXQDirTreeItem* item : refreshQueue) item->Release();
    refreshQueue.clear();
    // Deleted while created: destroy never ran, so the folders are still
    // watched for a tree that is gone.
    if (created() && fileBrowser)
        for (uint32_t handle : watchedHandles) fileBrowser->unwatchFolder(handle);
    watchedHandles.clear();
}

void FXQDirTreeList::destroy() {
    // Only the chore is dropped here. The queue keeps its entries and references until a later
    // chore or the destructor takes them.
    if (FXApp* app = getApp(); refreshChore && app) refreshChore = app->removeChore(refreshChore);
    if (fileBrowser)
        for (uint32_t handle : watchedHandles) fileBrowser->unwatchFolder(handle);
    watchedHandles.clear();
    // The handles were given back above, so the items must forget them. A handle left behind would
    // make watchItem take the folder for watched, and unwatchItem would give the same handle back
    // twice.
    for (FXTreeItem* item = first_item_; item; item = getBelow(item)) static_cast<FXQDirTreeItem*>(item)->watchHandle = 0;
    FXQTreeList::destroy();
}

// The order comes from the browser, which gets both the browser items and the texts shown in the
// tree. If the browser or either browser item is missing, the plain ascending order of the base
// tree is used.
int32_t FXQDirTreeList::compareTreeItems(const FXTreeItem* a, const FXTreeItem* b, uintptr_t data) {
    auto* browser = reinterpret_cast<FXQBrowser*>(data);
    const FXQBrowserItem* first = static_cast<const FXQTreeItem*>(a)->getBrowserItem();
    const FXQBrowserItem* second = static_cast<const FXQTreeItem*>(b)->getBrowserItem();
    if (!browser || !first || !second) return FXTreeList::ascending(a, b, 0);
    return browser->compareItems(first, a->getText(), second, b->getText());
}

// ---- items

FXQTreeItem* FXQDirTreeList::createTreeItem(FXQBrowserItem* browserItem) { return new FXQDirTreeItem(browserItem); }

// Decides which children get a tree item. Files go through three tests: they must be containers
// unless TREELIST_ALL_CHILDREN is set, must not be hidden unless DIRTREE_SHOW_HIDDEN is set, and
// must pass the browser's own filter. A link counts by its target, so a link to a folder stays.
// Children that are not files are left to the base class.
bool FXQDirTreeList::acceptChild(FXQBrowserIterator* iterator) {
    FXQBrowserItem* child = iterator ? iterator->currentItem() : nullptr;
    const FXQFileBrowserItem* file = as_file_item(child);
    if (!file) return FXQTreeList::acceptChild(iterator);
    if (!(options_ & TREELIST_ALL_CHILDREN) && !file->targetIsContainer()) return false;
    if (!(options_ & DIRTREE_SHOW_HIDDEN) && (file->getFlags() & FXQFileBrowserItem::FLAG_HIDDEN)) return false;
    return fileBrowser && fileBrowser->isShown(iterator);
}

// Quiet applies when the flag is set and the item is a file or null. For other kinds of items the
// bit is not taken as a file browser flag.
bool FXQDirTreeList::quietIterator(const FXQBrowserItem* item, uint32_t flags) {
    return (flags & FXQFileBrowserIterator::FLAG_QUIET) && (!item || as_file_item(item));
}

std::unique_ptr<FXQBrowserIterator> FXQDirTreeList::createChildIterator(FXQTreeItem* item, uint32_t flags) {
    if (quietIterator(item ? item->getBrowserItem() : nullptr, flags)) {
        // The guard lives until the iterator has been returned. It covers the creation, not the
        // later steps of the iterator.
        FXQFileBrowser::promptGuard quiet;
        return FXQTreeList::createChildIterator(item, flags);
    }
    return FXQTreeList::createChildIterator(item, flags);
}

// Gives a new item a first appearance and queues file items for the refresh chore, which calls
// prepareItem later. A file that is no container gets the shared plain icon at first, so its own
// icon need not be looked up while the tree is being filled.
void FXQDirTreeList::setupItem(FXQTreeItem* item) {
    const FXQBrowserItem* b = item->getBrowserItem();
    if (!b || !fileBrowser) return;
    const FXQFileBrowserItem* file = as_file_item(b);
    if (file && !file->targetIsContainer()) {
        FXIcon* icon = fileBrowser->getSharedIcon(kPlainFileIcon);
        item->setOpenIcon(icon);
        item->setClosedIcon(icon);
    } else {
        item->setClosedIcon(fileBrowser->getIcon(b, 0));
        item->setOpenIcon(fileBrowser->getBigIcon(b, 0));
        if (fileBrowser->hasOverlayIcon(b)) item->setOverlayIcon(fileBrowser->getOverlayIcon(b, 0, 0));
        // A folder shows its box once it is known to have children (its
        // counting task); a volume root and a non-file container at once.
        if (b->isContainer() && (!file || b->isVolumeRoot())) item->setHasItems(true);
    }
    item->setText(fileBrowser->getText(b));
    // One chore serves the whole queue. It runs from the event loop, after this method has
    // returned, and so finds the entry pushed below.
    if (FXApp* app = getApp(); !refreshChore && app) refreshChore = app->addChore(this, ID_REFRESH_CHORE);
    if (const FXQBrowserItem* current = fileBrowser->getCurrentItem(); current && current->equals(b)) {
        // The search works on a copy, so it does not depend on the browser keeping the same
        // current item meanwhile.
        std::unique_ptr<FXQBrowserItem> copy = current->copy();
        locateCurrent(copy.get());
    }
    if (file) {
        auto* dir_item = static_cast<FXQDirTreeItem*>(item);
        // The item may be deleted from the tree before the chore reaches it. The reference keeps
        // its memory valid, and isAlive then tells the chore to skip it.
        dir_item->AddRef();
        refreshQueue.push_back(dir_item);
    }
    item->setEnabled(fileBrowser->isEnabled(b));
    item->setSelected(fileBrowser->isSelected(b));
}

// The second, slower step after setupItem: it asks the browser for the item's own icons and text,
// and finds out whether a container has children. Besides the refresh chore, a REFRESHED change
// leads to the same kind of update through OP_PREPARE.
void FXQDirTreeList::prepareItem(FXQTreeItem* item) {
    const FXQBrowserItem* b = item->getBrowserItem();
    if (!b || !fileBrowser) return;
    if (b->isContainer()) {
        // A volume root gets its box without being read. For other containers the counting is
        // queued as a task, so this call does not wait for the folder to be listed.
        if (b->isVolumeRoot())
            item->setHasItems(true);
        else
            queueTask(item, nullptr, OP_COUNT, 0);
    }
    item->setClosedIcon(fileBrowser->getIcon(b, 0));
    item->setOpenIcon(fileBrowser->getBigIcon(b, 0));
    item->setText(fileBrowser->getText(b));
}

void FXQDirTreeList::deleteItem(FXTreeItem* item) {
    // Waiting for the refresh chore, the item is skipped once dead.
    unwatchItem(static_cast<FXQDirTreeItem*>(item));
    FXQTreeList::deleteItem(item);
}

// Prepares one live item for each run and then returns to the event loop, so a large folder does
// not block input. Dead items cost no run of their own: with dead, dead, live, live in the queue,
// the first run drops two, prepares the third and adds the chore again for the fourth.
long FXQDirTreeList::onRefreshChore(FXObject*, FXSelector, void*) {
    // A chore runs once, so its handle is spent. Were it kept, setupItem would believe a chore is
    // still waiting and add none.
    refreshChore = nullptr;
    while (!refreshQueue.empty()) {
        FXQDirTreeItem* item = refreshQueue.front();
        refreshQueue.pop_front();
        const bool alive = item->isAlive();
        if (alive) {
            prepareItem(item);
            updateItem(item, true);
        }
        // Given back only after the last use, since this may be the final reference. The result of
        // isAlive was stored above for that reason.
        item->Release();
        if (alive) break;
    }
    if (!refreshQueue.empty())
        if (FXApp* app = getApp()) refreshChore = app->addChore(this, ID_REFRESH_CHORE);
    return 1;
}

// ---- the browser's changes

void FXQDirTreeList::sendUpdate(uint32_t flags) {
    // While a rebuild waits, further updates are only collected. A BROWSER_REBUILD followed by a
    // BROWSER_CURRENT_CHANGED thus ends in a single base update with both flags.
    if (rebuildChore) {
        pendingFlags |= flags;
        return;
    }
    if (flags & (BROWSER_REBUILD | BROWSER_ENABLED_CHANGED)) {
        // Heavy updates are put off to a chore, with the wait cursor shown until it has run.
        // Without an application there is no chore, and the update is made at once below.
        if (FXApp* app = getApp()) {
            app->beginWaitCursor();
            rebuildChore = app->addChore(this, ID_REBUILD_CHORE);
            pendingFlags |= flags;
            return;
        }
    }
    FXQTreeList::sendUpdate(flags);
    // The rest brings the tree's current item in line with the browser's, after the base class has
    // handled the change of current item.
    if (!(flags & (BROWSER_CURRENT_CHANGED | BROWSER_CURRENT_RELOAD)) || !fileBrowser || !current_) return;
    const FXQFileBrowserItem* file = fileBrowser->getCurrentFileItem();
    FXQTreeItem* current = asItem(current_);
    const FXQBrowserItem* own = current->getBrowserItem();
    // The tree may not have reached the browser's current item yet. Its own current item is then a
    // different one and must not take over the other's state.
    if (!file || !own || !file->equals(own)) return;
    const bool opened = (file->getFlags() & FXQFileBrowserItem::FLAG_OPENED_BY_NAME) != 0;
    if (current->isExpanded() != opened) queueTask(current, nullptr, OP_EXPAND, 1);
    // Equal items can still differ in their flags, so the tree item takes the browser's version.
    current->setBrowserItem(file);
}

// Makes the update that sendUpdate put off, with all flags collected since. It calls the base
// class directly, because this class's sendUpdate would see the rebuild flag and put the update
// off again.
long FXQDirTreeList::onRebuildChore(FXObject*, FXSelector, void*) {
    // Handle and flags are reset before the update. An update requested while it runs is then
    // treated as a new one and is not lost when the flags are cleared.
    rebuildChore = nullptr;
    const uint32_t flags = pendingFlags;
    pendingFlags = 0;
    FXQTreeList::sendUpdate(flags);
    if (FXApp* app = getApp()) app->endWaitCursor();
    return 1;
}

// Turns a change reported by the document into searches of the tree. locateItem is given the
// changed item and an operation, and applyOperation carries that operation out on the tree item.
long FXQDirTreeList::onCmdItemChange(FXObject*, FXSelector, void* data) {
    const auto* change = static_cast<const FXQItemChange*>(data);
    if (!change) return 1;
    switch (change->code) {
    case FXQItemChange::ADDED:
        locateItem(change->item, OP_ADD, false);
        break;
    case FXQItemChange::REMOVED:
        locateItem(change->item, OP_REMOVE, false);
        break;
    case FXQItemChange::RENAMED:
        // A rename is a removal of the old name and an addition of the new one, so the item also
        // moves to its new place in the sort order.
        locateItem(change->item, OP_REMOVE, false);
        locateItem(change->second, OP_ADD, false);
        break;
    case FXQItemChange::REFRESHED:
        if (!change->item) {
            // No item means that everything may have changed. With all bits set the rebuild flag
            // is included, so the update goes through the rebuild chore.
            sendUpdate(0xFFFFFFFF);
            break;
        }
        locateItem(change->item, OP_REFRESH, false);
        locateItem(change->item, OP_PREPARE, false);
        break;
    case FXQItemChange::COLLAPSED:
        locateItem(change->item, OP_COLLAPSE, false);
        break;
    default:
        break;
    }
    return 1;
}

// Carries out one operation of a search on a tree item. An operation that does not apply returns
// the flag it was given; a removal, addition or collapse that was made returns 0. Operations not
// handled here go to the base class.
long FXQDirTreeList::applyOperation(FXQTreeItem* item, const FXQBrowserItem* target, uint32_t op, bool found,
                                    uint8_t value, long flag) {
    const FXQFileBrowserItem* own = as_file_item(item->getBrowserItem());
    switch (op) {
    case OP_CURRENT: {
        if (!found) {
            const FXQFileBrowserItem* wanted = as_file_item(target);
            // A target that is no file, or a file item with an empty name, counts as found even if
            // the search did not match it.
            found = !wanted || wanted->getName().isEmpty();
        }
        const FXQFileBrowserItem* wanted = as_file_item(target);
        // A folder that was opened by its name is expanded when it becomes current. The expansion
        // is queued as a task and not done in the middle of the search.
        if (found && own && !item->isExpanded() && wanted &&
            (wanted->getFlags() & FXQFileBrowserItem::FLAG_OPENED_BY_NAME))
            queueTask(item, nullptr, OP_EXPAND, 1);
        return FXQTreeList::applyOperation(item, target, op, found, value, flag);
    }
    case OP_REMOVE:
        if (!found) return flag;
        removeItem(item, false);
        return 0;
    case OP_ADD:
        // An addition needs the opposite of a removal: the target must not be in the tree yet. A
        // file reported twice is therefore not added a second time.
        if (found || !target) return flag;
        // The tree item gets a copy of its own, since the target belongs to the caller. It is
        // added at the end and then sorted into place by compareTreeItems.
        addItemLast(item, makeItem(target->copy().release()), false);
        sortChildItems(item);
        return 0;
    case OP_COLLAPSE:
        if (!found) return flag;
        collapseTree(item, true);
        return 0;
    default:
        return FXQTreeList::applyOperation(item, target, op, found, value, flag);
    }
}

// ---- clicks, links and the typed name

void FXQDirTreeList::setBrowserCurrent(const FXQBrowserItem* item, uint32_t key, uint32_t state) {
    // Opens the clicked folder and carries a typed name along. If "new.txt" was typed and the user
    // clicks folder B, the selected item becomes "new.txt" in B, so the name is not lost by
    // choosing another folder. If no name has to be kept, the base class makes the clicked item
    // current.
    const FXQFileBrowserItem* file = as_file_item(item);
    if (file && fileBrowser) {
        fileBrowser->openFolder(file->getTargetFileObject(), false);
        if (key == 0 && !file->isRegularFile()) {
            const FXQFileBrowserItem* typed = fileBrowser->getCurrentFileItem();
            // A typed name is kept if it does not exist or is not a container. An existing folder
            // is a place to go to, not a file name to carry along.
            if (typed && !typed->getName().isEmpty() && fileBrowser->isValid(typed) &&
                (!typed->exists() || !typed->targetIsContainer())) {
                const FXWString name = typed->getName();
                // Copied by length, which gives the item's constructor a text that ends in a zero.
                const std::u16string text(name.getBuffer(), static_cast<size_t>(name.length()));
                FXQFileBrowserItem kept(file->getTargetFileObject(), text.c_str(), false);
                // If the kept item is the same as the typed one, nothing has moved and the normal
                // path below is enough, unless access to the clicked folder was refused.
                if ((file->getFlags() & FXQFileBrowserItem::FLAG_ACCESS_REFUSED) ||
                    kept.relation(typed) != FXQBrowserItem::RELATION_SAME) {
                    fileBrowser->setTypedItem(&kept);
                    fileBrowser->selectItem(&kept, key, state, true);
                    return;
                }
            }
        }
    }
    FXQTreeList::setBrowserCurrent(item, key, state);
}

// A link to a folder is not expanded in place. The link stays closed, a task starting at the root
// expands the real folder, and that folder becomes current, so its children appear in one place in
// the tree. Links that cannot be resolved or lead to a plain file go on to the base class.
bool FXQDirTreeList::allowExpand(FXTreeItem* item, bool notify) {
    const FXQFileBrowserItem* file = as_file_item(asItem(item)->getBrowserItem());
    if (file && dir_tree_link_kind(file->getStoredKind())) {
        const FXQFileBrowserItem* resolved = file->resolveLink();
        item->setExpanded(false);
        if (resolved && resolved->targetIsContainer()) {
            // The copy stays valid through both calls, whatever happens to the link's own item in
            // between.
            std::unique_ptr<FXQBrowserItem> target = resolved->copy();
            queueTask(rootItem, target.get(), OP_EXPAND_TASK, 1);
            setBrowserCurrent(target.get(), 0, 0);
            return false;
        }
    }
    return FXQTreeList::allowExpand(item, notify);
}

long FXQDirTreeList::onKeyPress(FXObject* sender, FXSelector selector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    // A disabled tree leaves the key to the base class.
    if (event && event->code == FX_KEYSYM_F5 && isEnabled()) {
        // A refresh request for the target; the tree itself does nothing.
        dispatchMessage(this, fxsel(SEL_CHANGED, 0), reinterpret_cast<void*>(static_cast<intptr_t>(-1)));
        return 1;
    }
    return FXQTreeList::onKeyPress(sender, selector, data);
}

long FXQDirTreeList::onDirExpanded(FXObject* sender, FXSelector selector, void* data) {
    // Only an item that has children is watched, so an expanded but empty folder takes no handle.
    if (auto* item = static_cast<FXQDirTreeItem*>(data); item && item->getFirst()) watchItem(item);
    return FXQTreeList::onTreeExpanded(sender, selector, data);
}

long FXQDirTreeList::onDirCollapsed(FXObject* sender, FXSelector selector, void* data) {
    // The watch ends with the collapse, so closed folders do not go on holding handles.
    if (auto* item = static_cast<FXQDirTreeItem*>(data)) unwatchItem(item);
    return FXQTreeList::onTreeCollapsed(sender, selector, data);
}

// An item has at most one watch, and 0 means none. The handle is kept twice: in the item, for the
// end of that one watch, and in watchedHandles, from which destroy and the destructor give all of
// them back. Both places must change together.
void FXQDirTreeList::watchItem(FXQDirTreeItem* item) {
    if (item->watchHandle || !fileBrowser) return;
    const uint32_t handle = fileBrowser->watchFolder(item->getBrowserItem());
    if (!handle) return;
    item->watchHandle = handle;
    watchedHandles.push_back(handle);
}

void FXQDirTreeList::unwatchItem(FXQDirTreeItem* item) {
    if (!item->watchHandle) return;
    if (fileBrowser) fileBrowser->unwatchFolder(item->watchHandle);
    watchedHandles.erase(std::remove(watchedHandles.begin(), watchedHandles.end(), item->watchHandle),
                         watchedHandles.end());
    item->watchHandle = 0;
}

long FXQDirTreeList::onRightBtnPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    // A single right click is sent on as a left press, so it acts on the item under the pointer as
    // a left click does. The second press of a double click is not passed on.
    if (event && event->click_count == 1) dispatchMessage(this, fxsel(SEL_LEFTBUTTONPRESS, 0), data);
    // The file browser offers no drag from the tree: no release follows.
    return 0;
}

long FXQDirTreeList::onRightBtnRelease(FXObject*, FXSelector, void* data) {
    dispatchMessage(this, fxsel(SEL_LEFTBUTTONRELEASE, 0), data);
    return 0;
}

// A double click on a folder whose access was refused is taken as a new try. The mark is removed
// before the base class handles the click.
long FXQDirTreeList::onDirDoubleClicked(FXObject* sender, FXSelector selector, void* data) {
    if (auto* item = static_cast<FXQTreeItem*>(data)) {
        const FXQFileBrowserItem* file = as_file_item(item->getBrowserItem());
        if (file && (file->getFlags() & FXQFileBrowserItem::FLAG_ACCESS_REFUSED)) {
            // The tree item hands out its browser item as const, so a copy is changed and set in
            // its place.
            FXQFileBrowserItem cleared(*file);
            cleared.setAccessRefused(false);
            item->setBrowserItem(&cleared);
        }
    }
    return FXQTreeList::onTreeDoubleClicked(sender, selector, data);
}
