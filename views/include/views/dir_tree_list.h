#pragma once
// The folder tree over a file browser: a tree list filled by workers whose
// items are file browser items. It lists containers (and, when asked, the
// other entries and the hidden ones) in the browser's order, follows links
// to their targets instead of expanding them, keeps a typed file name when
// another folder is clicked, postpones rebuilds to one idle moment under
// the wait cursor, and follows the browser's item-change commands.
#include <cstdint>
#include <deque>
#include <vector>

#include "views/file_browser.h"
#include "views/tree_list.h"

struct FXChore;

class FXQDirTreeItem : public FXQTreeItem {
    FX_OBJECT_CLASS(FXQDirTreeItem)

public:
    // Takes the browser item over.
    explicit FXQDirTreeItem(FXQBrowserItem* item);
    FXQDirTreeItem();

    // A null icon leaves the one there.
    void setOpenIcon(FXIcon* icon) override;
    void setClosedIcon(FXIcon* icon) override;

    // The browser's watch handle while the item is expanded; 0 none.
    uint32_t watchHandle = 0;
};

// The record of the browser's item-change command (type 33, id 59).
struct FXQItemChange {
    enum : uint32_t { ADDED = 1, REMOVED = 2, RENAMED = 3, REFRESHED = 4, COLLAPSED = 5 };
    const FXQBrowserItem* item = nullptr;
    const FXQBrowserItem* second = nullptr;  // the new name's item for RENAMED
    uint32_t code = 0;
};

class FXQDirTreeList : public FXQTreeList {
    FX_OBJECT_CLASS(FXQDirTreeList)

public:
    // Option bit: hidden entries are listed too.
    static constexpr uint32_t DIRTREE_SHOW_HIDDEN = 0x10000000;
    // Operations added to the tree list's.
    enum : uint32_t { OP_REMOVE = 0x40000, OP_ADD = 0x80000, OP_COLLAPSE = 0x100000 };
    enum : uint32_t { ID_REFRESH_CHORE = 63, ID_REBUILD_CHORE = 64 };

    FXQDirTreeList(FXWindow* parent, FXQFileBrowser* browser, uint32_t options = 0, int32_t x = 0, int32_t y = 0,
                   int32_t w = 0, int32_t h = 0);
    FXQDirTreeList();
    ~FXQDirTreeList() override;

    void destroy() override;
    void sendUpdate(uint32_t flags) override;
    void deleteItem(FXTreeItem* item) override;
    bool allowExpand(FXTreeItem* item, bool notify) override;
    void prepareItem(FXQTreeItem* item) override;
    bool acceptChild(FXQBrowserIterator* iterator) override;
    void setBrowserCurrent(const FXQBrowserItem* item, uint32_t key, uint32_t state) override;
    FXQTreeItem* createTreeItem(FXQBrowserItem* browserItem) override;
    void setupItem(FXQTreeItem* item) override;
    std::unique_ptr<FXQBrowserIterator> createChildIterator(FXQTreeItem* item, uint32_t flags) override;
    long applyOperation(FXQTreeItem* item, const FXQBrowserItem* target, uint32_t op, bool found, uint8_t value,
                        long flag) override;
    bool quietIterator(const FXQBrowserItem* item, uint32_t flags) override;

    FXQFileBrowser* getFileBrowser() const { return fileBrowser; }
    // For tests: whether a rebuild waits, and the flags it collected.
    bool rebuildPending() const { return rebuildChore != nullptr; }
    uint32_t getPendingFlags() const { return pendingFlags; }
    size_t refreshQueued() const { return refreshQueue.size(); }

    long onKeyPress(FXObject*, FXSelector, void*);
    long onDirExpanded(FXObject*, FXSelector, void*);
    long onDirCollapsed(FXObject*, FXSelector, void*);
    long onCmdItemChange(FXObject*, FXSelector, void*);
    long onRefreshChore(FXObject*, FXSelector, void*);
    long onRebuildChore(FXObject*, FXSelector, void*);
    long onRightBtnPress(FXObject*, FXSelector, void*);
    long onRightBtnRelease(FXObject*, FXSelector, void*);
    long onDirDoubleClicked(FXObject*, FXSelector, void*);

protected:
    static int32_t compareTreeItems(const FXTreeItem* a, const FXTreeItem* b, uintptr_t data);
    void watchItem(FXQDirTreeItem* item);
    void unwatchItem(FXQDirTreeItem* item);

    FXQFileBrowser* fileBrowser = nullptr;
    // Items waiting for their icons and text, one reference each.
    std::deque<FXQDirTreeItem*> refreshQueue;
    std::vector<uint32_t> watchedHandles;
    FXChore* refreshChore = nullptr;
    FXChore* rebuildChore = nullptr;
    uint32_t pendingFlags = 0;
};
