#pragma once
// The tree of text-and-icon items on a scroll area: items linked into
// sibling chains under parents, expand and collapse, selection in five
// modes, a current item that is marked opened, sorting of sibling chains,
// lines and expand boxes, keyboard with type-ahead, and a pointer that
// selects, expands and drags. The tree tells itself of its item changes
// and its map passes them on to the target with the item as data.
#include <cstdint>
#include <utility>
#include <vector>

#include "toolkit/object.h"
#include "toolkit/types.h"
#include "toolkit/wstring.h"
#include "widgets/list.h"
#include "widgets/scroll_area.h"

class FXDC;
class FXFont;
class FXIcon;
class FXImage;
class FXTreeList;
struct FXTimer;

// Selection modes and styles of the option word.
inline constexpr uint32_t TREELIST_EXTENDEDSELECT = 0x100000;
inline constexpr uint32_t TREELIST_SINGLESELECT = 0x200000;
inline constexpr uint32_t TREELIST_BROWSESELECT = 0x300000;
inline constexpr uint32_t TREELIST_MULTIPLESELECT = 0x400000;
inline constexpr uint32_t TREELIST_SELECT_MASK = 0x700000;
inline constexpr uint32_t TREELIST_AUTOSELECT = 0x800000;  // every item with children shown expanded
inline constexpr uint32_t TREELIST_SHOWS_LINES = 0x1000000;
inline constexpr uint32_t TREELIST_SHOWS_BOXES = 0x2000000;
inline constexpr uint32_t TREELIST_ROOT_BOXES = 0x4000000;
inline constexpr uint32_t TREELIST_NORMAL = TREELIST_EXTENDEDSELECT;
inline constexpr uint32_t TREELIST_MASK = 0x7f00000;

class FXTreeItem : public FXObject {
    FX_OBJECT_CLASS(FXTreeItem)
    friend class FXTreeList;

public:
    // State bits.
    enum : uint32_t {
        SELECTED = 0x1,
        FOCUS = 0x2,
        DISABLED = 0x4,
        OPENED = 0x8,
        EXPANDED = 0x10,
        HASITEMS = 0x20,
        DRAGGABLE = 0x40,
        OPENICONOWNED = 0x80,
        CLOSEDICONOWNED = 0x100,
        BUSY = 0x200,
    };

    FXTreeItem(const FXWString& text, FXIcon* openIcon = nullptr, FXIcon* closedIcon = nullptr, uint32_t data = 0);
    // Deletes the icons it owns; the overlay is never its own.
    ~FXTreeItem() override;
    FXTreeItem(const FXTreeItem&) = delete;
    FXTreeItem& operator=(const FXTreeItem&) = delete;

    // Data, overlay and position are not stored.
    void save(FXStream& store) const override;
    void load(FXStream& store) override;

    // The drawing origin at the item's top-left.
    virtual void draw(const FXTreeList* list, FXDC& dc, int32_t w, int32_t h) const;
    // x, y from the item's top-left: 0 nothing, 1 the icon, 2 the text.
    virtual int32_t hitTest(const FXTreeList* list, int32_t x, int32_t y) const;
    virtual void setText(const FXWString& text);
    // The icon setters only store the pointer.
    virtual void setOpenIcon(FXIcon* icon);
    virtual void setOverlayIcon(FXIcon* icon);
    virtual void setClosedIcon(FXIcon* icon);
    virtual void setFocus(bool focus);
    virtual void setSelected(bool selected);
    virtual void setOpened(bool opened);
    virtual bool canExpand() const;
    virtual void setExpanded(bool expanded);
    virtual void setBusy(bool busy);
    virtual void setEnabled(bool enabled);
    virtual void setDraggable(bool draggable);
    // Bits 0x180 of the argument replace those of the state.
    virtual void setIconOwned(uint32_t owned);
    virtual int32_t getWidth(const FXTreeList* list) const;
    virtual int32_t getHeight(const FXTreeList* list) const;
    virtual void create();
    virtual void detach();
    virtual void destroy();

    FXTreeItem* getParent() const { return parent_; }
    FXTreeItem* getNext() const { return next_; }
    FXTreeItem* getPrev() const { return prev_; }
    FXTreeItem* getFirst() const { return first_; }
    FXTreeItem* getLast() const { return last_; }
    const FXWString& getText() const { return text_; }
    FXIcon* getOpenIcon() const { return open_icon_; }
    FXIcon* getClosedIcon() const { return closed_icon_; }
    FXIcon* getOverlayIcon() const { return overlay_icon_; }
    void setData(uint32_t data) { data_ = data; }
    uint32_t getData() const { return data_; }
    uint32_t getState() const { return state_; }
    void setState(uint32_t state) { state_ = state; }
    int32_t getX() const { return x_; }
    int32_t getY() const { return y_; }
    bool hasFocus() const { return (state_ & FOCUS) != 0; }
    bool isSelected() const { return (state_ & SELECTED) != 0; }
    bool isOpened() const { return (state_ & OPENED) != 0; }
    bool isExpanded() const { return (state_ & EXPANDED) != 0; }
    bool isEnabled() const { return (state_ & DISABLED) == 0; }
    bool isDraggable() const { return (state_ & DRAGGABLE) != 0; }
    bool isBusy() const { return (state_ & BUSY) != 0; }
    bool hasItems() const { return (state_ & HASITEMS) != 0; }
    void setHasItems(bool has) { state_ = has ? state_ | HASITEMS : state_ & ~HASITEMS; }
    // Whether the item is its own or one of its descendants.
    bool isAncestorOf(const FXTreeItem* item) const;

protected:
    FXTreeItem() = default;
    // The icon for the item's expansion, else the other one.
    FXIcon* shownIcon() const;

    FXTreeItem* prev_ = nullptr;
    FXTreeItem* next_ = nullptr;
    FXTreeItem* parent_ = nullptr;
    FXTreeItem* first_ = nullptr;
    FXTreeItem* last_ = nullptr;
    FXWString text_;
    FXIcon* open_icon_ = nullptr;
    FXIcon* closed_icon_ = nullptr;
    FXIcon* overlay_icon_ = nullptr;
    uint32_t data_ = 0;
    uint32_t state_ = 0;
    int32_t x_ = 0;
    int32_t y_ = 0;

private:
    // Its removal has begun. Once unlinked it waits for the outermost
    // removal to end, next_ keeping the successor it had for a removal
    // that still walks the old chain.
    bool removed_ = false;
};

// Above 0 when the first item sorts after the second; the word is the
// tree's sort data.
using FXTreeSortFunc = int32_t (*)(const FXTreeItem*, const FXTreeItem*, uintptr_t);

class FXTreeList : public FXScrollArea {
    FX_OBJECT_CLASS(FXTreeList)

public:
    enum : uint32_t {
        ID_TIPTIMER = FXWindow::ID_LAST,  // 61
        ID_LOOKUPTIMER,                   // 62
        ID_LAST,
    };

    FXTreeList(FXWindow* parent, int32_t visibleRows = 0, FXObject* target = nullptr, uint32_t selector = 0,
               uint32_t options = TREELIST_NORMAL, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0);
    // Removes the timers and every item without a word to anyone.
    ~FXTreeList() override;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    bool canFocus() const override;
    void setFocus() override;
    void killFocus() override;
    void draw(FXDC& dc, const FXRect& rect) override;
    void recalc() override;
    int32_t getContentWidth() override;
    int32_t getContentHeight() override;
    virtual FXTreeItem* createItem(const FXWString& text, FXIcon* openIcon, FXIcon* closedIcon, uint32_t data);
    // The row under y (window coordinates); x plays no part.
    virtual FXTreeItem* getItemAt(int32_t x, int32_t y) const;
    virtual void deleteItem(FXTreeItem* item);
    virtual bool allowExpand(FXTreeItem* item, bool notify);

    long onMotion(FXObject*, FXSelector, void*);
    long onAutoScroll(FXObject*, FXSelector, void*);
    long onTipTimer(FXObject*, FXSelector, void*);
    long onLookupTimer(FXObject*, FXSelector, void*);
    long onLeftBtnPress(FXObject*, FXSelector, void*);
    long onLeftBtnRelease(FXObject*, FXSelector, void*);
    long onRightBtnPress(FXObject*, FXSelector, void*);
    long onRightBtnRelease(FXObject*, FXSelector, void*);
    long onUngrabbed(FXObject*, FXSelector, void*);
    long onKeyPress(FXObject*, FXSelector, void*);
    long onKeyRelease(FXObject*, FXSelector, void*);
    long onEnter(FXObject*, FXSelector, void*);
    long onLeave(FXObject*, FXSelector, void*);
    long onFocusIn(FXObject*, FXSelector, void*);
    long onFocusOut(FXObject*, FXSelector, void*);
    long onSelected(FXObject*, FXSelector, void*);
    long onDeselected(FXObject*, FXSelector, void*);
    long onOpened(FXObject*, FXSelector, void*);
    long onClosed(FXObject*, FXSelector, void*);
    long onExpanded(FXObject*, FXSelector, void*);
    long onCollapsed(FXObject*, FXSelector, void*);
    long onClicked(FXObject*, FXSelector, void*);
    long onDoubleClicked(FXObject*, FXSelector, void*);
    long onTripleClicked(FXObject*, FXSelector, void*);
    long onCommand(FXObject*, FXSelector, void*);
    long onQueryTip(FXObject*, FXSelector, void*);
    long onQueryHelp(FXObject*, FXSelector, void*);
    long onChanged(FXObject*, FXSelector, void*);

    // The two comparisons offered: the texts without regard to case.
    static int32_t ascending(const FXTreeItem* a, const FXTreeItem* b, uintptr_t);
    static int32_t descending(const FXTreeItem* a, const FXTreeItem* b, uintptr_t);

    FXTreeItem* getFirstItem() const { return first_item_; }
    FXTreeItem* getLastItem() const { return last_item_; }
    int32_t getNumItems() const;
    int32_t getNumChildren(const FXTreeItem* item) const;
    int32_t getNumVisible() const { return visible_rows_; }
    void setNumVisible(int32_t rows);

    void setItemText(FXTreeItem* item, const FXWString& text);
    FXWString getItemText(const FXTreeItem* item) const;
    void setItemOpenIcon(FXTreeItem* item, FXIcon* icon);
    FXIcon* getItemOpenIcon(const FXTreeItem* item) const;
    void setItemClosedIcon(FXTreeItem* item, FXIcon* icon);
    FXIcon* getItemClosedIcon(const FXTreeItem* item) const;
    void setItemData(FXTreeItem* item, uint32_t data) const;
    uint32_t getItemData(const FXTreeItem* item) const;
    bool isItemSelected(const FXTreeItem* item) const;
    bool isItemEnabled(const FXTreeItem* item) const;
    bool isItemOpen(const FXTreeItem* item) const;
    bool isItemLeaf(const FXTreeItem* item) const;
    bool isItemCurrent(const FXTreeItem* item) const;
    bool isItemExpanded(const FXTreeItem* item) const;
    // Only the item's top counts: a row at the very top edge is not visible.
    bool isItemVisible(const FXTreeItem* item) const;
    // Scrolls so the second item and then the item show as far as they fit.
    void makeItemVisible(FXTreeItem* item, FXTreeItem* second = nullptr);
    // 0 nothing, 1 the icon, 2 the text, 3 the expand box; window coordinates.
    int32_t hitItem(const FXTreeItem* item, int32_t x, int32_t y) const;
    void updateItem(const FXTreeItem* item, bool includeBox = false);

    bool enableItem(FXTreeItem* item);
    bool disableItem(FXTreeItem* item);
    bool selectItem(FXTreeItem* item, bool notify = false);
    bool deselectItem(FXTreeItem* item, bool notify = false);
    bool toggleItem(FXTreeItem* item, bool notify = false);
    bool extendSelection(FXTreeItem* item, bool notify = false);
    bool killSelection(bool notify = false);
    bool openItem(FXTreeItem* item, bool notify = false);
    bool closeItem(FXTreeItem* item, bool notify = false);
    bool expandTree(FXTreeItem* item, bool notify = false);
    bool collapseTree(FXTreeItem* item, bool notify = false);
    bool expandAll(FXTreeItem* item, bool notify = false);
    void setCurrentItem(FXTreeItem* item, bool notify = false);
    FXTreeItem* getCurrentItem() const { return current_; }
    void setAnchorItem(FXTreeItem* item);
    FXTreeItem* getAnchorItem() const { return anchor_; }
    FXTreeItem* getExtentItem() const { return extent_; }
    FXTreeItem* getCursorItem() const { return cursor_; }

    // The tree takes the item over.
    FXTreeItem* addItemFirst(FXTreeItem* parent, FXTreeItem* item, bool notify = false);
    FXTreeItem* addItemFirst(FXTreeItem* parent, const FXWString& text, FXIcon* openIcon = nullptr,
                             FXIcon* closedIcon = nullptr, uint32_t data = 0, bool notify = false);
    FXTreeItem* addItemLast(FXTreeItem* parent, FXTreeItem* item, bool notify = false);
    FXTreeItem* addItemLast(FXTreeItem* parent, const FXWString& text, FXIcon* openIcon = nullptr,
                            FXIcon* closedIcon = nullptr, uint32_t data = 0, bool notify = false);
    FXTreeItem* addItemAfter(FXTreeItem* other, FXTreeItem* item, bool notify = false);
    FXTreeItem* addItemAfter(FXTreeItem* other, const FXWString& text, FXIcon* openIcon = nullptr,
                             FXIcon* closedIcon = nullptr, uint32_t data = 0, bool notify = false);
    FXTreeItem* addItemBefore(FXTreeItem* other, FXTreeItem* item, bool notify = false);
    FXTreeItem* addItemBefore(FXTreeItem* other, const FXWString& text, FXIcon* openIcon = nullptr,
                              FXIcon* closedIcon = nullptr, uint32_t data = 0, bool notify = false);
    void removeItem(FXTreeItem* item, bool notify = false);
    void removeItems(FXTreeItem* first, FXTreeItem* last, bool notify = false);
    void clearItems(bool notify = false);
    // Moves the item with its subtree to the end of the parent's children.
    void reparentItem(FXTreeItem* item, FXTreeItem* parent);
    // Searches only the sibling chain that holds start.
    FXTreeItem* findItem(const FXWString& text, FXTreeItem* start = nullptr, uint32_t flags = SEARCH_WRAP) const;
    void sortItems();
    void sortChildItems(FXTreeItem* item);
    // Depth first over the whole tree, whatever is expanded.
    static FXTreeItem* getBelow(const FXTreeItem* item);
    static FXTreeItem* getAbove(const FXTreeItem* item);

    void setIndent(int32_t indent);
    int32_t getIndent() const { return indent_; }
    void setFont(FXFont* font);
    FXFont* getFont() const { return font_; }
    void setTextColor(FXColor colour);
    FXColor getTextColor() const { return text_color_; }
    void setSelBackColor(FXColor colour);
    FXColor getSelBackColor() const { return selback_color_; }
    void setSelTextColor(FXColor colour);
    FXColor getSelTextColor() const { return seltext_color_; }
    void setInactiveSelBackColor(FXColor colour);
    FXColor getInactiveSelBackColor() const { return inactive_selback_color_; }
    void setInactiveSelTextColor(FXColor colour);
    FXColor getInactiveSelTextColor() const { return inactive_seltext_color_; }
    void setLineColor(FXColor colour);
    FXColor getLineColor() const { return line_color_; }
    void setListStyle(uint32_t style);
    uint32_t getListStyle() const { return options_ & TREELIST_MASK; }
    void setHelpText(const FXWString& text) { help_text_ = text; }
    const FXWString& getHelpText() const { return help_text_; }
    void setSortFunc(FXTreeSortFunc function) { sort_function_ = function; }
    FXTreeSortFunc getSortFunc() const { return sort_function_; }
    void setSortData(uintptr_t data) { sort_data_ = data; }
    uintptr_t getSortData() const { return sort_data_; }
    FXImage* getBoxImage() const { return box_image_; }
    int32_t getTreeWidth() const { return tree_width_; }
    int32_t getTreeHeight() const { return tree_height_; }

protected:
    FXTreeList();
    // Positions and the content size of the items shown, when the recalc
    // flag asks for them.
    void measureItems();
    // The next item shown below this one, x following its depth.
    FXTreeItem* nextShown(const FXTreeItem* item, int32_t& x) const;
    bool showsChildren(const FXTreeItem* item) const;
    bool hasBox(const FXTreeItem* item) const;
    // To the target with the tree's id and the item as data.
    long notifyTarget(uint32_t type, FXTreeItem* item);
    // To the tree itself, whose map passes it on.
    long sendSelf(uint32_t type, void* data);
    uint32_t selectMode() const { return options_ & TREELIST_SELECT_MASK; }
    bool allShown() const { return (options_ & TREELIST_AUTOSELECT) != 0; }
    // The row of one item, and the rows of whole chains, as the draw walks.
    void drawRow(FXDC& dc, const FXRect& rect, FXTreeItem* item, int32_t x, int32_t y, int32_t w, int32_t h);
    // The keyboard's moves from p.
    FXTreeItem* itemAbove(FXTreeItem* p) const;
    FXTreeItem* itemBelow(FXTreeItem* p) const;
    // After a key moved to p: current, visible, selection, clicked, command.
    void navigateTo(FXTreeItem* p, uint32_t state);
    void clickedAndCommand();
    void trackPointer(FXTreeItem* item);
    // A sorted chain as its first and last item.
    using Run = std::pair<FXTreeItem*, FXTreeItem*>;
    Run sortRun(FXTreeItem*& input, int64_t count) const;
    void sortChain(FXTreeItem*& first, FXTreeItem*& last);
    // Whether the loaded links form a tree.
    bool linksConsistent() const;
    void linkItem(FXTreeItem* parent, FXTreeItem* before, FXTreeItem* item);
    void unlinkItem(FXTreeItem* item);
    // Removals nest when a notified target removes items itself: the items
    // are unlinked at once but deleted when the outermost removal ends, so
    // that no removal under way holds a freed item.
    struct Removal;
    void deleteRemovedItems();

    FXTreeItem* first_item_ = nullptr;
    FXTreeItem* last_item_ = nullptr;
    FXTreeItem* anchor_ = nullptr;
    FXTreeItem* current_ = nullptr;
    FXTreeItem* extent_ = nullptr;
    FXTreeItem* cursor_ = nullptr;
    FXFont* font_ = nullptr;
    FXTreeSortFunc sort_function_ = &FXTreeList::ascending;
    uintptr_t sort_data_ = 0;
    FXColor text_color_ = 0;
    FXColor selback_color_ = 0;
    FXColor seltext_color_ = 0;
    FXColor inactive_selback_color_ = 0;
    FXColor inactive_seltext_color_ = 0;
    FXColor line_color_ = 0;
    int32_t tree_width_ = 0;
    int32_t tree_height_ = 0;
    int32_t visible_rows_ = 0;
    int32_t indent_ = 8;
    int32_t grab_x_ = 0;
    int32_t grab_y_ = 0;
    FXWString lookup_text_;
    FXTimer* tip_timer_ = nullptr;
    FXTimer* lookup_timer_ = nullptr;
    FXWString help_text_;
    bool press_selected_ = false;
    FXImage* box_image_ = nullptr;
    int32_t removals_ = 0;
    std::vector<FXTreeItem*> removed_items_;
};
