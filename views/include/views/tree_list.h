#pragma once
// A tree over a browser model whose children are read on a worker thread.
// Every tree item holds a copy of the browser item it stands for; a task
// per item reads its children from the browser on the list's one worker,
// and the result comes back to the GUI thread as a chore that merges it
// into the tree and then applies the task's operation bits. The tree
// follows the browser: keys and clicks ask the browser to change, and the
// browser's notifications make the tree find, fill, expand and select.
//
// Lock order: listMutex, then the task manager's proxy mutex, then an
// item's mutex or the application's chore mutex; queueMutex alone. The
// worker never waits for the GUI while it holds the proxy mutex: it makes
// and steps the child iterator (which may ask for credentials) outside it.
#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <vector>

#include "appframe/quorvel_app.h"
#include "runtime/mutex.h"
#include "runtime/ref_object.h"
#include "runtime/sync.h"
#include "runtime/thread.h"
#include "views/browser.h"
#include "views/browser_iterator.h"
#include "widgets/tree_list.h"

class FXMenuPane;
class FXQTreeList;
struct FXChore;

class FXQTreeItem : public FXTreeItem, public Processor::RefObject, public Processor::ProtectedObject {
    FX_OBJECT_CLASS(FXQTreeItem)

public:
    // Takes the browser item over (none: an empty item).
    explicit FXQTreeItem(FXQBrowserItem* item);
    FXQTreeItem();
    ~FXQTreeItem() override;

    // Each stores the icon and creates it when there is one.
    void setOpenIcon(FXIcon* icon) override;
    void setOverlayIcon(FXIcon* icon) override;
    void setClosedIcon(FXIcon* icon) override;
    // Under the item's mutex: the old copy goes, a copy of the item stays.
    virtual void setBrowserItem(const FXQBrowserItem* item);

    // GUI thread: the stored copy.
    const FXQBrowserItem* getBrowserItem() const { return browserItem.get(); }
    // Any thread: a new copy, made under the item's mutex.
    std::unique_ptr<FXQBrowserItem> copyBrowserItem() const;
    bool isAlive() const { return alive.load(); }
    void kill() { alive.store(false); }
    // Sets filled and answers what it was.
    bool markFilled();
    void clearFilled();
    bool isFilled() const;

protected:
    void Destroy() override { delete this; }

    std::unique_ptr<FXQBrowserItem> browserItem;
    std::atomic<bool> alive{true};
    bool filled = false;  // under the item's mutex
};

class FXQTreeList : public FXTreeList {
    FX_OBJECT_CLASS(FXQTreeList)

public:
    // Option bit: every child is listed, not only containers.
    static constexpr uint32_t TREELIST_ALL_CHILDREN = 0x80000000;
    // Operation bits of tasks and applyOperation.
    enum : uint32_t {
        OP_EXPAND_TASK = 1,
        OP_SELECTED = 2,
        OP_DESELECTED = 4,
        OP_CURRENT = 32,
        OP_EXPAND = 64,
        OP_REREAD_EXPAND = 128,
        OP_REFRESH = 256,
        OP_REFRESH_CHILDREN = 512,
        OP_PREPARE = 1024,
        OP_COUNT = 0x10000000,   // read only whether there is a child
        OP_REREAD = 0x20000000,  // read again even when filled
        OP_NO_READ = 0x40000000,
    };
    // Chore ids.
    enum : uint32_t { ID_SELECTION_CHORE = 0, ID_SPARE_CHORE = 1 };

    // A task: the item, what to look for below it, the operations to apply.
    class _tagItemTask : public Processor::RefObject {
    public:
        _tagItemTask(FXQTreeItem* item, const FXQBrowserItem* target, uint32_t ops, uint8_t value);
        FXQTreeItem* item;                       // one reference held
        std::unique_ptr<FXQBrowserItem> target;  // or none
        FXQTreeItem* found = nullptr;            // set on delivery
        uint32_t ops;
        bool final = false;
        uint8_t value;
        // Made on the GUI thread when queued: what the worker lists from,
        // so that no file object is used by two threads at once.
        std::unique_ptr<FXQBrowserItem> source;
        // Whether the item had children when the task was last queued.
        bool hadChildren = false;

    protected:
        ~_tagItemTask() override;
        void Destroy() override { delete this; }
    };

    // What a worker hands back: the task and the children it read.
    struct choreFilledParam : FXQuorvelApp::choreParam {
        choreFilledParam(_tagItemTask* task, std::vector<std::unique_ptr<FXQBrowserItem>>* children);
        ~choreFilledParam() override;
        _tagItemTask* task;                                   // one reference
        std::vector<std::unique_ptr<FXQBrowserItem>>* children;  // or none
    };

    // The worker and its queue. It lives while the list or the worker
    // thread holds a reference.
    class _taskManager : public FXObject, public Processor::ObjectProxy<FXQTreeList> {
        FX_OBJECT_CLASS(_taskManager)

    public:
        enum : uint32_t { ID_FILLED = 1 };
        explicit _taskManager(FXQTreeList* list);
        _taskManager();

        // GUI thread: queues the task or ORs the bits into an equal queued
        // one.
        void enqueue(FXQTreeItem* item, const FXQBrowserItem* target, uint32_t ops, uint8_t value);
        // GUI thread: drops every queued task; their items stop being busy.
        void clearQueue();
        bool queueEmpty();
        // The worker is asked to end.
        void requestStop();
        bool isThreadDone() const { return threadDone.load(); }
        size_t queuedTasks();
        // Tasks queued, being read or waiting for their delivery.
        size_t tasksInFlight() const { return inFlight.load(); }

        long onChoreFilled(FXObject*, FXSelector, void*);

        FXQTreeList* list = nullptr;

    protected:
        ~_taskManager() override;

    private:
        static int workerEntry(void* argument);
        void workerLoop();
        void processTask(_tagItemTask* task);

        std::deque<_tagItemTask*> queue;
        std::unique_ptr<Processor::Thread> thread;
        std::unique_ptr<Processor::Semaphore> wake;
        Processor::OwnedMutex queueMutex;
        std::atomic<bool> stopRequested{false};
        std::atomic<bool> threadDone{true};
        std::atomic<size_t> inFlight{0};
    };

    FXQTreeList(FXWindow* parent, FXQBrowser* browser, uint32_t options = 0, int32_t x = 0, int32_t y = 0,
                int32_t w = 0, int32_t h = 0);
    FXQTreeList();
    ~FXQTreeList() override;

    void create() override;
    void destroy() override;
    int32_t getDefaultWidth() override;
    // The browser's collected change flags, in the update pass.
    void sendUpdate(uint32_t flags) override;
    FXTreeItem* createItem(const FXWString& text, FXIcon* openIcon, FXIcon* closedIcon, uint32_t data) override;
    void deleteItem(FXTreeItem* item) override;
    bool allowExpand(FXTreeItem* item, bool notify) override;

    virtual FXQTreeItem* makeItem(FXQBrowserItem* browserItem);
    virtual void prepareItem(FXQTreeItem* item);
    // Worker thread, under the manager's proxy mutex.
    virtual bool acceptChild(FXQBrowserIterator* iterator);
    virtual bool reserved61() { return true; }
    virtual void setBrowserCurrent(const FXQBrowserItem* item, uint32_t key, uint32_t state);
    virtual bool fillContextMenu(FXMenuPane* menu, FXQTreeItem* item);
    virtual void syncHasChildren(FXQTreeItem* item);
    virtual void locateCurrent(const FXQBrowserItem* item);
    virtual void toggleExpand(FXQTreeItem* item);
    // Takes the browser item over.
    virtual FXQTreeItem* createTreeItem(FXQBrowserItem* browserItem);
    virtual void setupItem(FXQTreeItem* item);
    // GUI thread.
    virtual std::unique_ptr<FXQBrowserIterator> createChildIterator(FXQTreeItem* item, uint32_t flags);
    virtual long applyOperation(FXQTreeItem* item, const FXQBrowserItem* target, uint32_t op, bool found,
                                uint8_t value, long flag);
    // Worker thread, under the manager's proxy mutex: whether the file
    // layer's prompts are to be off while the worker makes its iterator.
    virtual bool quietIterator(const FXQBrowserItem* item, uint32_t flags);

    // Queues a task for the item (see _taskManager::enqueue).
    void queueTask(FXQTreeItem* item, const FXQBrowserItem* target, uint32_t ops, uint8_t value);
    // Finds the item's tree item and applies the operation, filling on the
    // way when allowed.
    void locateItem(const FXQBrowserItem* target, uint32_t op, bool fill);
    // The tree item whose browser item equals the given one, or none.
    FXQTreeItem* findTreeItem(const FXQBrowserItem* item) const;
    void removeChildren(FXQTreeItem* item, bool notify);

    FXQBrowser* getBrowser() const { return browser; }
    FXQTreeItem* getRootItem() const { return rootItem; }
    // For tests: tasks waiting, and whether the worker ended.
    size_t queuedTasks();
    size_t tasksInFlight();
    bool workerRunning();

    long onFocusIn(FXObject*, FXSelector, void*);
    long onTreeExpanded(FXObject*, FXSelector, void*);
    long onTreeCollapsed(FXObject*, FXSelector, void*);
    long onSwallow(FXObject*, FXSelector, void*);
    long onLeftBtnPress(FXObject*, FXSelector, void*);
    long onRightBtnRelease(FXObject*, FXSelector, void*);
    long onKeyPress(FXObject*, FXSelector, void*);
    long onKeyRelease(FXObject*, FXSelector, void*);
    long onBrowserSelection(FXObject*, FXSelector, void*);
    long onTreeClicked(FXObject*, FXSelector, void*);
    long onTreeDoubleClicked(FXObject*, FXSelector, void*);
    long onCmdContextMenu(FXObject*, FXSelector, void*);
    long onSelectionChore(FXObject*, FXSelector, void*);
    long onSpareChore(FXObject*, FXSelector, void*);

protected:
    static FXQTreeItem* asItem(FXTreeItem* item) { return static_cast<FXQTreeItem*>(item); }
    // Delivery of one task's result (GUI thread).
    void deliverTask(_tagItemTask* task, std::vector<std::unique_ptr<FXQBrowserItem>>* children);
    void mergeChildren(FXQTreeItem* item, std::vector<std::unique_ptr<FXQBrowserItem>>& children);
    void applyOperationBits(_tagItemTask* task);
    // When the current item is the item or below it, queues its search
    // from the root.
    void searchCurrentFromRoot(FXQTreeItem* gone);
    void dropChildren(FXQTreeItem* item);
    // Whether the item stands between its neighbours in the sort order.
    bool inSortedPlace(const FXTreeItem* item) const;
    // Reads the item's children now, on the GUI thread.
    void fillNow(FXQTreeItem* item);
    // Clears the manager's link and lets the worker go.
    void endTasks();
    void restoreCursor();

    FXQBrowser* browser = nullptr;
    FXQTreeItem* rootItem = nullptr;
    FXMenuPane* contextMenu = nullptr;
    FXChore* selectionChore = nullptr;
    std::list<std::unique_ptr<FXQBrowserItem>> pendingSelections;
    FXChore* spareChore = nullptr;
    Processor::OwnedMutex listMutex;
    _taskManager* taskManager = nullptr;

private:
    friend class _taskManager;
};
