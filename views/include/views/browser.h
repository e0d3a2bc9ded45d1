#pragma once
// The browser model: the document behind every browsing widget. It holds a
// tree of items (supplied by a concrete browser), the current and opened
// items, five item lists (selected, checked, disabled, hidden, invalid)
// and a registry of sub-browsers whose trees hang into this one. Views
// observe it; it collects change flags from any thread and delivers them
// to its observers once, on the GUI thread, through one chore.
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "runtime/mutex.h"
#include "runtime/ref_object.h"
#include "views/browser_item.h"
#include "views/document.h"

class FXIcon;
class FXMenuPane;
class FXQuorvelApp;
struct FXQAppLifeline;
class FXQActionHandler;
class FXQBrowserIterator;

// Base of anything that lists children; its nested class is the iterator
// interface.
class FXQIterator {
public:
    class iterator {
    public:
        iterator() = default;
        iterator(const iterator&) = delete;
        iterator& operator=(const iterator&) = delete;
        virtual ~iterator() = default;
        // Does nothing in every iterator here.
        virtual void idle() {}
        virtual void next() = 0;
        virtual bool isValid() = 0;
    };
};

// Browser change flags: the word a browser delivers to its observers.
enum : uint32_t {
    BROWSER_REBUILD = 0x01,
    BROWSER_ENABLED_CHANGED = 0x10,  // also a rebuild
    BROWSER_CURRENT_CHANGED = 0x20,  // the current or the opened item
    BROWSER_LIST_CHANGED = 0x40,
    BROWSER_CHECK_CHANGED = 0x80,
    BROWSER_DISPLAY_CHANGED = 0x100,
    BROWSER_CURRENT_RELOAD = 0x400,  // the current item was replaced by an equal copy
    BROWSER_IMMEDIATE = 0x800,       // notifyChanged; never pending
    BROWSER_PRUNE = 0x1000,
    BROWSER_NO_PRUNE = 0x80000000,
};

// Selection-mode bits.
enum : uint32_t {
    SELECT_SINGLE = 1,      // one selection, one check at a time
    SELECT_RECORDED = 2,    // the selected item is recorded in list 0
    SELECT_TOGGLE = 4,      // click or Space toggles the item in list 0
    SELECT_EXTENDED = 8,    // Shift or Control extend list 0
    SELECT_CHECKCLICK = 16, // a click checks; list 0 is left alone
};

// The item lists.
enum : uint32_t {
    LIST_SELECTED = 0,
    LIST_CHECKED = 1,
    LIST_DISABLED = 2,
    LIST_HIDDEN = 3,
    LIST_INVALID = 4,
    LIST_COUNT = 5,
};

using FXQItemList = std::list<std::unique_ptr<FXQBrowserItem>>;

class FXQBrowser : public FXQDocument, public FXQIterator, public Processor::RefObject {
    FX_OBJECT_CLASS(FXQBrowser)

public:
    // Message ids the browser answers.
    enum : uint32_t {
        ID_SELECT_ITEM = 10061,
        ID_DESELECT_ITEM = 10062,
        ID_STATUS_TEXT = 10063,
        ID_DESCRIPTION = 10064,
        ID_DELIVER = 10065,
        // A browser released on a worker is deleted by this chore.
        ID_DESTROY_LATER = 10066,
    };
    // Kinds of change records.
    enum : uint32_t { CHANGE_NONE = 0, CHANGE_ADDED = 1, CHANGE_REMOVED = 2, CHANGE_CURRENT = 3, CHANGE_OPENED = 4 };
    // The list number of change records about the current and opened items.
    static constexpr uint32_t kItemsRecord = 5;
    // The action the properties command runs.
    static constexpr uint32_t kPropertiesAction = 1;

    class iterator : public FXQIterator::iterator {};

    // The last change, read by observers while they handle types 40 and 41.
    // The item is the one concerned, as stored: valid only while the
    // notification is delivered.
    struct changeInfo {
        const FXQBrowserItem* item = nullptr;
        uint32_t list = kItemsRecord;
        uint32_t kind = CHANGE_NONE;
    };

    // One sub-browser registration: the mount item stands under the parent
    // item, and its browser answers for it and below.
    struct registration {
        std::unique_ptr<FXQBrowserItem> parent;
        std::unique_ptr<FXQBrowserItem> mount;  // its registration holds the number
        FXQBrowser* browser = nullptr;          // not owned
        uint32_t flags = 0;                     // bit 0: splice the mount's children in its place
    };
    static constexpr uint32_t kSpliceChildren = 1;
    using registry = std::map<uint32_t, registration>;

    // One of the five lists: owned copies in insertion order under a
    // recursive mutex of its own. Membership is decided by equals.
    class itemList {
    public:
        itemList(FXQBrowser* browser, uint32_t number) : browser_(browser), number_(number) {}
        itemList(const itemList&) = delete;
        itemList& operator=(const itemList&) = delete;

        // Nothing when an equal item is there; else appends a copy. True
        // when it added.
        bool add(const FXQBrowserItem* item, bool notify);
        // Removes the first equal item; true when there was one.
        bool remove(const FXQBrowserItem* item, bool notify);
        void clear(bool notify);
        // Every item not equal to the given one leaves.
        void removeAllBut(const FXQBrowserItem* item, bool notify);
        bool contains(const FXQBrowserItem* item) const;
        // A copy of the first equal stored item, or none.
        std::unique_ptr<FXQBrowserItem> find(const FXQBrowserItem* item) const;
        // Copies of the stored items, appended; false when the list is empty.
        bool copyTo(FXQItemList& out) const;
        std::unique_ptr<FXQBrowserItem> first() const;
        bool isEmpty() const;
        size_t size() const;
        uint32_t number() const { return number_; }

    private:
        void report(const FXQBrowserItem* stored);

        FXQBrowser* browser_;
        uint32_t number_;
        FXQItemList items_;
        Processor::OwnedMutex mutex_;
    };

    // The callback of forEachItem: false stops the walk.
    using ItemVisitor = bool (FXObject::*)(FXQBrowserItem* item, void* data);
    using ItemFunction = std::function<bool(FXQBrowserItem* item)>;

    explicit FXQBrowser(FXQuorvelApp* owner);
    // The class factory's form: no owner, and not among the live browsers.
    FXQBrowser();
    ~FXQBrowser() override;

    // ---- virtual operations, in slot order

    // Children of the item (null: the root); null when they cannot be
    // listed. Flag bit 0 positions the iterator on the first child.
    virtual std::unique_ptr<FXQBrowserIterator> createIterator(const FXQBrowserItem* item, uint32_t flags);
    virtual bool isSelected(const FXQBrowserItem* item);
    virtual bool isEnabled(const FXQBrowserItem* item);
    virtual bool isChecked(const FXQBrowserItem* item);
    virtual bool isValid(const FXQBrowserItem* item);
    virtual bool isListed(const FXQBrowserItem* item);
    // Any thread: adds the flags and queues the one delivery.
    virtual void invalidate(uint32_t flags);
    // Observers hear 0x800 at once and every window is refreshed.
    virtual void notifyChanged();
    virtual bool selectItem(const FXQBrowserItem* item, uint32_t key, uint32_t modifiers, bool notify);
    virtual bool toggleCheck(const FXQBrowserItem* item, uint32_t modifiers, bool notify);
    virtual bool clickItem(const FXQBrowserItem* item, uint32_t key, uint32_t modifiers, bool notify);
    // Icons in size 0 (16 pixels), 1 (32) or 2 (48); not owned.
    virtual FXIcon* getIcon(const FXQBrowserItem* item, uint32_t size);
    virtual FXIcon* getBigIcon(const FXQBrowserItem* item, uint32_t size);
    // How many overlay rows the item has; 0 for none.
    virtual uint32_t hasOverlayIcon(const FXQBrowserItem* item);
    virtual FXIcon* getOverlayIcon(const FXQBrowserItem* item, uint32_t row, uint32_t size);
    virtual FXWString getText(const FXQBrowserItem* item);
    virtual FXWString getStatusText(const FXQBrowserItem* item);
    virtual FXWString getTipText(const FXQBrowserItem* item);
    virtual FXWString getDescription(const FXQBrowserItem* item);
    virtual bool fillActionMenu(FXMenuPane* pane, const FXQBrowserItem* item);
    virtual int32_t spareQuery();
    virtual bool loadDetails(const FXQBrowserItem* item);
    virtual int32_t compareItems(const FXQBrowserItem* item1, const FXWString& text1, const FXQBrowserItem* item2,
                                 const FXWString& text2);
    // A null item clears the opened item.
    virtual void setOpenedItem(const FXQBrowserItem* item, bool notify);
    // A new item; the root item's copy here.
    virtual std::unique_ptr<FXQBrowserItem> getParentItem(const FXQBrowserItem* item);
    // Where a concrete browser makes its iterators (not positioned).
    virtual std::unique_ptr<FXQBrowserIterator> makeIterator(const FXQBrowserItem* item, const registry* entries,
                                                             uint32_t flags);
    // The finders answer new items: the path cursor is moved past what was
    // used.
    virtual std::unique_ptr<FXQBrowserItem> openPathFolder(const FXQBrowserItem* item, const char16_t** path);
    virtual std::unique_ptr<FXQBrowserItem> openChildFolder(const FXQBrowserItem* item, const char16_t* name);
    virtual std::unique_ptr<FXQBrowserItem> getChildItem(const FXQBrowserItem* item, const char16_t* name);
    virtual void onItemRemoved(const FXQBrowserItem* item);
    // True while what the browser shows is being rebuilt on another thread
    // and must not be read: deliveries wait (resumeDelivery), views keep
    // their updates and clicks do nothing. GUI thread.
    virtual bool isBusy();
    // Deletes the browser; the last reference released on another thread
    // than the GUI's hands the deletion to the GUI thread while the owner
    // lives. Once the owner is gone the browser goes at once, wherever it
    // is released, and calls nothing of the owner.
    void Destroy() override;

    // ---- state

    void setTarget(FXObject* target, uint32_t id) {
        target_ = target;
        message_id_ = id;
    }
    FXObject* getTarget() const { return target_; }
    uint32_t getMessageId() const { return message_id_; }
    FXQuorvelApp* getOwner() const { return owner; }

    uint32_t getSelectMode() const { return selectMode; }
    void setSelectMode(uint32_t mode);
    uint32_t getClickChecks() const { return clickChecks; }
    void setClickChecks(uint32_t value) { clickChecks = value; }

    // Owned by the browser: valid until the item changes.
    const FXQBrowserItem* getRootItem() const { return rootItem.get(); }
    const FXQBrowserItem* getCurrentItem() const { return currentItem.get(); }
    const FXQBrowserItem* getOpenedItem() const { return openedItem.get(); }
    const changeInfo& getChangeRecord() const { return changeRecord; }
    uint32_t getPendingChanges() const { return pendingChanges.load(); }

    const FXQBrowserItem* setCurrentItem(const FXQBrowserItem* item, bool notify);
    const FXQBrowserItem* changeCurrentItem(const FXQBrowserItem* item, bool notify, uint32_t flags);
    const FXQBrowserItem* replaceCurrentItem(const FXQBrowserItem* item, bool notify);
    bool openItem(const FXQBrowserItem* item, bool notify);

    // ---- lists

    itemList& getList(uint32_t n);
    void markItem(uint32_t n, const FXQBrowserItem* item, bool add, bool notify);
    void setItemEnabled(const FXQBrowserItem* item, bool enable, bool notify);
    bool isListEmpty(uint32_t n);
    // Appends copies that the caller owns; false (the list left alone) when
    // list n is empty.
    bool getItems(uint32_t n, FXQItemList& out);
    void setItems(uint32_t n, const std::vector<const FXQBrowserItem*>& items, bool notify);
    void clearList(uint32_t n, bool notify);
    // A copy of list n's first item, or none.
    std::unique_ptr<FXQBrowserItem> firstItem(uint32_t n);
    void markChildren(uint32_t n, const FXQBrowserItem* item, bool add, bool notify, bool recursive);
    // A copy of the item the user acts on, or none.
    std::unique_ptr<FXQBrowserItem> getActiveItem();
    void removeItem(const FXQBrowserItem* item, bool notify);

    // ---- walking, sub-browsers, finders

    // Calls the function for every child of the start item (null: the
    // root), into containers when recursive; false when a call said stop.
    bool forEachItem(FXObject* object, ItemVisitor visitor, void* data, const FXQBrowserItem* start, bool recursive);
    bool forEachItem(const ItemFunction& function, const FXQBrowserItem* start, bool recursive);

    // Registers a browser (null: this one) for the mount item under the
    // parent item; answers the registration number.
    uint32_t registerSubBrowser(const FXQBrowserItem* parent, const FXQBrowserItem* mount, FXQBrowser* browser,
                                uint32_t flags);
    const registration* findRegistration(const FXQBrowserItem* item) const;
    const registration* findRegistrationOf(const FXQBrowserItem* item) const;
    const registry& getRegistry() const { return subBrowsers; }
    std::unique_ptr<FXQBrowserItem> findItem(const FXQBrowserItem* item, const char16_t* path);
    std::unique_ptr<FXQBrowserItem> findItemByName(const FXQBrowserItem* item, const char16_t* name);
    std::unique_ptr<FXQBrowserItem> findChildItem(const FXQBrowserItem* item, const char16_t* name);

    // ---- actions, icons, delivery

    // Owned from now on.
    void setActionHandler(FXQActionHandler* handler);
    FXQActionHandler* getActionHandler() const { return actionHandler.get(); }
    // The base name with "_16.png", "_32.png" or "_48.png" for sizes 0 to
    // 2; none for 3; the bare name otherwise.
    FXIcon* loadSizedIcon(const char* base, uint32_t size);
    static void invalidateAll(uint32_t flags);
    // A delivery held while busy goes now, with every change collected
    // meanwhile. GUI thread.
    void resumeDelivery();
    static void resumeAllDeliveries();
    // How many browsers are alive (with an owner).
    static size_t liveBrowsers();

    long onSelected(FXObject*, FXSelector, void*);
    long onDeselected(FXObject*, FXSelector, void*);
    long onCmdSelectItem(FXObject*, FXSelector, void*);
    long onDeselectItem(FXObject*, FXSelector, void*);
    long onUpdStatusText(FXObject*, FXSelector, void*);
    long onUpdDescription(FXObject*, FXSelector, void*);
    long onChore(FXObject*, FXSelector, void*);
    long onDestroyLater(FXObject*, FXSelector, void*);

protected:
    // Before delivery: every list loses the items no longer in the tree.
    void pruneLists();
    // The other browser that answers for the item, or none.
    FXQBrowser* delegateFor(const FXQBrowserItem* item) const;

    FXQuorvelApp* owner = nullptr;
    std::unique_ptr<FXQBrowserItem> rootItem;
    std::unique_ptr<FXQBrowserItem> currentItem;
    std::unique_ptr<FXQBrowserItem> openedItem;
    std::unique_ptr<FXQActionHandler> actionHandler;
    std::atomic<uint32_t> pendingChanges{0};
    uint32_t selectMode = SELECT_RECORDED;
    registry subBrowsers;
    uint32_t clickChecks = 0;
    changeInfo changeRecord;

private:
    friend class itemList;
    // What an item list reports about one stored or given item.
    void reportChange(const FXQBrowserItem* item, uint32_t list, uint32_t kind, uint32_t type);
    std::unique_ptr<FXQBrowserItem> searchItem(const FXQBrowserItem* item, const char16_t* key, bool by_path,
                                               bool from_root);
    std::unique_ptr<FXQBrowserItem> askFinder(FXQBrowser* browser, const FXQBrowserItem* item, const char16_t* key,
                                              bool by_path);

    FXObject* target_ = nullptr;
    uint32_t message_id_ = 0;
    std::unique_ptr<itemList> lists_[LIST_COUNT];
    bool in_browser_set_ = false;
    bool delivery_held_ = false;
    // Tells whether the owner still lives; none without an owner.
    std::shared_ptr<FXQAppLifeline> owner_life_;
};
