#pragma once
// A window that shows the children of one item of a browser as elements:
// each shown item an FXQBrowserViewItem, gathered into FXQBrowserViewGroup
// containers inside the root container. It follows its browser as an
// observer, keeps a focus element, turns pointer input into selection,
// checking and activation through the browser and opens the browser's
// context menu. It places nothing: concrete views lay out groups and items.
#include <cstdint>
#include <memory>

#include "views/browser.h"
#include "views/container_window.h"

class FXMenuPane;
class FXQBrowserView;

class FXQBrowserViewItem : public FXQTerminal {
    FX_OBJECT_CLASS(FXQBrowserViewItem)

public:
    FXQBrowserViewItem();
    // Owns the item copy.
    FXQBrowserViewItem(FXQContainer* group, FXQBrowserItem* item);
    ~FXQBrowserViewItem() override;

    // Reads the item's properties; answers the item.
    virtual FXQBrowserItem* loadBrowserItem();

    FXQBrowserItem* getBrowserItem() const { return browserItem.get(); }

protected:
    std::unique_ptr<FXQBrowserItem> browserItem;
};

class FXQBrowserViewGroup : public FXQContainer {
    FX_OBJECT_CLASS(FXQBrowserViewGroup)

public:
    // The number of the one group of a view that does not group.
    static constexpr uint32_t kNoGroup = 0x7fffffff;

    FXQBrowserViewGroup();
    // Joins the view's root container; owns the group item copy.
    FXQBrowserViewGroup(FXQBrowserView* view, uint32_t number, FXQBrowserItem* item);
    ~FXQBrowserViewGroup() override;

    virtual void loadGroupItem();

    // The first enabled child after the element (from the first child for
    // none or the group itself); none when there is none or the element is
    // not a child.
    FXQTerminal* nextEnabledItem(const FXQTerminal* after) const;
    // The nearest enabled child before the element (from the last child
    // for none or a stranger); none for the group itself.
    FXQTerminal* prevEnabledItem(const FXQTerminal* before) const;

    uint32_t getGroupId() const { return groupId; }
    FXQBrowserItem* getGroupItem() const { return groupItem.get(); }
    FXQBrowserView* getView() const;

protected:
    uint32_t groupId = kNoGroup;
    std::unique_ptr<FXQBrowserItem> groupItem;
};

// View options.
enum : uint32_t {
    // Every item enabled, no focus mark, clicks do nothing, no menus.
    BROWSERVIEW_PASSIVE = 0x100000,
    // Activating a container item also opens it.
    BROWSERVIEW_OPEN_CONTAINERS = 0x200000,
    // Shows the current item's folder instead of the opened item.
    BROWSERVIEW_CURRENT_FOLDER = 0x400000,
};

class FXQBrowserView : public FXQContainerWindow {
    FX_OBJECT_CLASS(FXQBrowserView)

public:
    // Window flag: positions pending; moving the focus does not scroll.
    static constexpr uint32_t kPositionsPending = 0x40;
    // The message type of a reloaded item.
    static constexpr uint32_t kItemUpdated = 39;

    enum : uint32_t {
        ID_CHECK_ITEM = FXWindow::ID_LAST,  // 61
        ID_CHECK_GROUP,
        ID_ITEM_SELECTED,
        ID_ITEM_DESELECTED,
        ID_GROUP_SELECTED,
        ID_GROUP_DESELECTED,
        ID_ITEM_CLICKED,
        ID_GROUP_CLICKED,
        ID_LAST,
    };

    // A position among the item elements of all groups, in order.
    class iterator {
    public:
        iterator() = default;
        bool operator==(const iterator& other) const;
        bool isEnd() const { return atEnd; }
        FXQBrowserViewItem* element() const;
        FXQBrowserViewGroup* group() const;

    private:
        friend class FXQBrowserView;
        bool atEnd = true;
        const FXQContainer* root = nullptr;
        size_t groupIndex = 0;
        size_t itemIndex = 0;
    };

    FXQBrowserView(FXWindow* parent, FXQBrowser* browser, uint32_t options = 0);
    ~FXQBrowserView() override;

    // Registers with the browser once created; leaves it when destroyed.
    void create() override;
    void destroy() override;
    void resize(int32_t width, int32_t height) override;
    bool canFocus() const override;
    void position(int32_t x, int32_t y, int32_t width, int32_t height) override;
    // The toolkit's update step hands the collected change flags here.
    void sendUpdate(uint32_t flags) override;
    virtual void refresh(uint32_t flags);

    virtual void clearElements();
    virtual bool fillActionMenu(FXMenuPane* pane, const FXQBrowserItem* item, uint32_t kind);
    virtual bool isItemSelected(const FXQBrowserItem* item);
    virtual bool isElementSelected(const FXQTerminal* element);
    virtual bool isItemEnabled(const FXQBrowserItem* item);
    virtual bool isElementEnabled(const FXQTerminal* element);
    virtual bool isItemFocused(const FXQBrowserItem* item);
    virtual bool isElementFocused(const FXQTerminal* element);
    virtual bool isItemChecked(const FXQBrowserItem* item);
    virtual bool isElementChecked(const FXQTerminal* element);
    virtual void makeElementVisible(FXQTerminal* element);
    virtual void relayoutGroups(bool all);
    virtual bool isRecursive();
    virtual uint32_t getGroupId(const FXQBrowserItem* item);
    virtual FXQBrowserViewGroup* createGroup(uint32_t number, const FXQBrowserItem* item);
    virtual long onFillEmpty(const FXQBrowserItem* folder);
    // Owns the item copy.
    virtual FXQBrowserViewItem* createItem(FXQBrowserViewGroup* group, FXQBrowserItem* item);
    virtual void updateItem(FXQBrowserViewItem* element);
    virtual void updateGroup(FXQBrowserViewGroup* group);
    virtual bool isItemListed(const FXQBrowserItem* item);
    virtual void fill(const FXQBrowserItem* folder, bool recursive);
    virtual bool activateItem(const FXQBrowserItem* item, uint32_t key, uint32_t modifiers);
    // True when the stored root item changed.
    virtual bool setRootItem(const FXQBrowserItem* item);
    virtual FXMenuPane* createContextMenu(const FXQBrowserItem* item);
    // -1, 0 or +1 exactly.
    virtual int32_t compareItems(const FXQBrowserViewItem* a, const FXQBrowserViewItem* b, uint32_t key);
    virtual int32_t compareGroups(const FXQBrowserViewGroup* a, const FXQBrowserViewGroup* b);
    virtual bool isSorted();
    virtual void setFocusItem(const FXQBrowserItem* item);
    // A new item (the caller owns it), or none.
    virtual std::unique_ptr<FXQBrowserItem> getDisplayedFolder();
    virtual void setFocusElement(FXQTerminal* element, uint32_t key, uint32_t modifiers);
    virtual FXQBrowserItem* getBrowserItem(const FXQTerminal* element) const;

    // Iteration over the item elements of all groups.
    iterator begin() const;
    iterator end() const;
    void next(iterator& it) const;
    void prev(iterator& it) const;
    iterator findItem(const FXQBrowserItem* item) const;
    FXQTerminal* elementOf(const FXQBrowserItem* item) const;
    iterator iteratorOf(const FXQTerminal* element) const;
    iterator nextEnabledAfterFocus();
    iterator prevEnabledBeforeFocus();
    // Directions: 0 left, 1 right, 2 up, 3 down.
    iterator neighbourOfFocus(uint32_t direction);
    iterator neighbourOf(const FXQTerminal* element, uint32_t direction);
    // rect: the reference, already turned for the direction.
    iterator findInDirection(const FXRect& rect, uint32_t direction);
    iterator findInDirection(const FXQTurnedSpan& span, uint32_t direction);

    FXQBrowserItem* getFocusBrowserItem() const;
    FXQBrowserViewGroup* getFocusGroup() const;
    FXQBrowserItem* browserItemAt(int32_t x, int32_t y);
    size_t countItems() const;
    // Owns the item copy.
    FXQBrowserViewItem* addElement(FXQBrowserItem* item);
    FXQBrowserViewGroup* findGroup(uint32_t number) const;
    FXQBrowserViewGroup* findGroupOf(const FXQBrowserItem* item) const;
    void sortElements();
    void setSortOrder(uint32_t key, int32_t direction);
    void replaceRootItem(const FXQBrowserItem* item);

    FXQBrowser* getBrowser() const { return browser; }
    FXQTerminal* getFocusElement() const { return focusElement; }
    const FXQBrowserItem* getViewRootItem() const { return viewRootItem.get(); }
    FXMenuPane* getContextMenu() const { return contextMenu; }
    uint32_t getSortKey() const { return sortKey; }
    int32_t getSortDirection() const { return sortDirection; }

    // The update step; while the browser is busy the view's changes stay
    // pending for the first step after.
    long onViewUpdate(FXObject*, FXSelector, void*);
    long onFocusIn(FXObject*, FXSelector, void*);
    long onFocusOut(FXObject*, FXSelector, void*);
    long onLeftBtnPress(FXObject*, FXSelector, void*);
    long onRightBtnRelease(FXObject*, FXSelector, void*);
    long onItemSelected(FXObject*, FXSelector, void*);
    long onItemDeselected(FXObject*, FXSelector, void*);
    long onItemDeleted(FXObject*, FXSelector, void*);
    long onItemUpdated(FXObject*, FXSelector, void*);
    long onItemInserted(FXObject*, FXSelector, void*);
    long onQueryHelp(FXObject*, FXSelector, void*);
    long onQueryTip(FXObject*, FXSelector, void*);
    long onCmdContextMenu(FXObject*, FXSelector, void*);
    long onClicked(FXObject*, FXSelector, void*);
    long onDoubleClicked(FXObject*, FXSelector, void*);
    long onCmdCheckItem(FXObject*, FXSelector, void*);
    long onCmdCheckGroup(FXObject*, FXSelector, void*);
    long onCmdItemClicked(FXObject*, FXSelector, void*);
    long onCmdGroupClicked(FXObject*, FXSelector, void*);
    long onCmdRepaintElement(FXObject*, FXSelector, void*);

protected:
    FXQBrowserView();
    // Moves the focus mark to the element (repainting both), scrolling it
    // into view unless positions are pending.
    void moveFocusTo(FXQTerminal* element);
    // The element's rectangle in view coordinates.
    FXRect viewRectOf(const FXQTerminal* element) const;
    void deleteElement(FXQTerminal* element);

    // Why the folder that onFillEmpty is called for could not be listed
    // (the browser iterator's code), 0 when it has no children to show.
    int32_t lastFillError() const { return fillError_; }

    FXQTerminal* focusElement = nullptr;
    std::unique_ptr<FXQBrowserItem> viewRootItem;
    FXQBrowser* browser = nullptr;
    FXMenuPane* contextMenu = nullptr;
    uint32_t sortKey = 0;
    int32_t sortDirection = 1;

    // Whether the browser may be read now; false while it is busy.
    bool browserReadable() const { return browser && !browser->isBusy(); }

private:
    int32_t fillError_ = 0;
    // What a broadcast brought while the browser was busy.
    uint32_t heldUpdates_ = 0;
};
