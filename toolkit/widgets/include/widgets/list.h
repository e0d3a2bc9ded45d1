#pragma once
// The single-column list of text-and-icon items on a scroll area: a current
// item, an anchor and an extent for range selection, four selection modes,
// keyboard navigation with type-ahead look-up, tooltips for the item under
// the pointer and drag hand-off to subclasses. Every item change, selection
// change and click reaches the target with the item's index as data.
#include <cstdint>
#include <memory>
#include <vector>

#include "toolkit/object.h"
#include "toolkit/types.h"
#include "toolkit/wstring.h"
#include "widgets/scroll_area.h"
#include "widgets/search_flags.h"

class FXDC;
class FXFont;
class FXIcon;
class FXList;
struct FXTimer;

// Selection modes and styles of the option word.
inline constexpr uint32_t LIST_EXTENDEDSELECT = 0;
inline constexpr uint32_t LIST_SINGLESELECT = 0x100000;
inline constexpr uint32_t LIST_BROWSESELECT = 0x200000;
inline constexpr uint32_t LIST_MULTIPLESELECT = 0x300000;
inline constexpr uint32_t LIST_AUTOSELECT = 0x800000;
inline constexpr uint32_t LIST_NORMAL = LIST_EXTENDEDSELECT;
inline constexpr uint32_t LIST_SELECT_MASK = 0x300000;
inline constexpr uint32_t LIST_MASK = 0xb00000;

// findItem's flags: those of widgets/search_flags.h and this one.
inline constexpr uint32_t SEARCH_PREFIX = 0x10;

class FXListItem : public FXObject {
    FX_OBJECT_CLASS(FXListItem)

public:
    // State bits.
    enum : uint32_t {
        SELECTED = 0x1,
        FOCUS = 0x2,
        DISABLED = 0x4,
        DRAGGABLE = 0x8,
        ICONOWNED = 0x10,
    };

    explicit FXListItem(const FXWString& text, FXIcon* icon = nullptr, uint32_t data = 0);
    // Deletes the icon only when it owns it.
    ~FXListItem() override;
    FXListItem(const FXListItem&) = delete;
    FXListItem& operator=(const FXListItem&) = delete;

    // The data word is not stored.
    void save(FXStream& store) const override;
    void load(FXStream& store) override;

    virtual void draw(const FXList* list, FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) const;
    // x, y from the row's top-left corner: 0 nothing, 1 the icon, 2 the text.
    virtual int32_t hitTest(const FXList* list, int32_t x, int32_t y) const;
    virtual void setText(const FXWString& text);
    // Stores the pointer; the previous icon is never deleted here.
    virtual void setIcon(FXIcon* icon);
    virtual void setFocus(bool focus);
    virtual void setSelected(bool selected);
    virtual void setEnabled(bool enabled);
    virtual void setDraggable(bool draggable);
    // Bit ICONOWNED of the argument becomes that bit of the state.
    virtual void setIconOwned(uint32_t owned);
    virtual int32_t getWidth(const FXList* list) const;
    virtual int32_t getHeight(const FXList* list) const;
    virtual void create();
    virtual void detach();
    virtual void destroy();

    const FXWString& getText() const { return text_; }
    FXIcon* getIcon() const { return icon_; }
    void setData(uint32_t data) { data_ = data; }
    uint32_t getData() const { return data_; }
    uint32_t getState() const { return state_; }
    void setState(uint32_t state) { state_ = state; }
    bool hasFocus() const { return (state_ & FOCUS) != 0; }
    bool isSelected() const { return (state_ & SELECTED) != 0; }
    bool isEnabled() const { return (state_ & DISABLED) == 0; }
    bool isDraggable() const { return (state_ & DRAGGABLE) != 0; }
    bool isIconOwned() const { return (state_ & ICONOWNED) != 0; }

protected:
    FXListItem() = default;
    // The dotted rectangle of the current item.
    void drawFocus(const FXList* list, FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) const;

    FXWString text_;
    FXIcon* icon_ = nullptr;
    uint32_t data_ = 0;
    uint32_t state_ = 0;
};

// Answers above 0 when the first item sorts after the second.
using FXListSortFunc = int32_t (*)(const FXListItem*, const FXListItem*);

class FXList : public FXScrollArea {
    FX_OBJECT_CLASS(FXList)

public:
    enum : uint32_t {
        ID_TIPTIMER = FXWindow::ID_LAST,  // 61
        ID_LOOKUPTIMER,                   // 62
        ID_LAST,
    };

    FXList(FXWindow* parent, int32_t visibleRows = 0, FXObject* target = nullptr, uint32_t selector = 0,
           uint32_t options = LIST_NORMAL, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0);
    // Removes the timers and deletes the items without a word to the target.
    ~FXList() override;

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
    virtual FXListItem* createItem(const FXWString& text, FXIcon* icon, uint32_t data);

    long onEnter(FXObject*, FXSelector, void*);
    long onLeave(FXObject*, FXSelector, void*);
    long onMotion(FXObject*, FXSelector, void*);
    long onAutoScroll(FXObject*, FXSelector, void*);
    long onTipTimer(FXObject*, FXSelector, void*);
    long onLookupTimer(FXObject*, FXSelector, void*);
    long onUngrabbed(FXObject*, FXSelector, void*);
    long onLeftBtnPress(FXObject*, FXSelector, void*);
    long onLeftBtnRelease(FXObject*, FXSelector, void*);
    long onRightBtnPress(FXObject*, FXSelector, void*);
    long onRightBtnRelease(FXObject*, FXSelector, void*);
    long onKeyPress(FXObject*, FXSelector, void*);
    long onKeyRelease(FXObject*, FXSelector, void*);
    long onFocusIn(FXObject*, FXSelector, void*);
    long onFocusOut(FXObject*, FXSelector, void*);
    long onClicked(FXObject*, FXSelector, void*);
    long onDoubleClicked(FXObject*, FXSelector, void*);
    long onTripleClicked(FXObject*, FXSelector, void*);
    long onCommand(FXObject*, FXSelector, void*);
    long onQueryTip(FXObject*, FXSelector, void*);
    long onQueryHelp(FXObject*, FXSelector, void*);
    long onCmdSetValue(FXObject*, FXSelector, void*);
    long onCmdSetIntValue(FXObject*, FXSelector, void*);
    long onCmdGetIntValue(FXObject*, FXSelector, void*);
    long onChanged(FXObject*, FXSelector, void*);

    // The two comparisons offered for sortItems: code units of the texts.
    static int32_t ascending(const FXListItem* a, const FXListItem* b);
    static int32_t descending(const FXListItem* a, const FXListItem* b);

    int32_t getNumItems() const { return static_cast<int32_t>(items_.size()); }
    int32_t getNumVisible() const { return visible_rows_; }
    void setNumVisible(int32_t rows);

    FXListItem* retrieveItem(int32_t index) const;
    void setItemText(int32_t index, const FXWString& text);
    FXWString getItemText(int32_t index) const;
    void setItemIcon(int32_t index, FXIcon* icon);
    FXIcon* getItemIcon(int32_t index) const;
    void setItemData(int32_t index, uint32_t data);
    uint32_t getItemData(int32_t index) const;
    bool isItemSelected(int32_t index) const;
    bool isItemEnabled(int32_t index) const;
    bool isItemCurrent(int32_t index) const { return index == current_; }
    bool isItemVisible(int32_t index) const;
    // 1 when an item after the index is selected, else -1.
    int32_t isSelectedAfter(int32_t index) const;
    void makeItemVisible(int32_t index);
    // The row under y (window coordinates), -1 for none; x plays no part.
    int32_t getItemAt(int32_t x, int32_t y) const;
    // 0 for an invalid index, else the item's hit test.
    int32_t hitItem(int32_t index, int32_t x, int32_t y) const;
    void updateItem(int32_t index);

    bool enableItem(int32_t index);
    bool disableItem(int32_t index);
    bool selectItem(int32_t index, bool notify = false);
    bool deselectItem(int32_t index, bool notify = false);
    bool toggleItem(int32_t index, bool notify = false);
    bool extendSelection(int32_t index, bool notify = false);
    bool killSelection(bool notify = false);
    void setCurrentItem(int32_t index, bool notify = false);
    int32_t getCurrentItem() const { return current_; }
    void setAnchorItem(int32_t index);
    int32_t getAnchorItem() const { return anchor_; }
    int32_t getExtentItem() const { return extent_; }
    int32_t getCursorItem() const { return cursor_; }

    // The list takes the item over.
    int32_t insertItem(int32_t index, FXListItem* item, bool notify = false);
    int32_t insertItem(int32_t index, const FXWString& text, FXIcon* icon = nullptr, uint32_t data = 0,
                       bool notify = false);
    int32_t appendItem(FXListItem* item, bool notify = false);
    int32_t appendItem(const FXWString& text, FXIcon* icon = nullptr, uint32_t data = 0, bool notify = false);
    int32_t prependItem(FXListItem* item, bool notify = false);
    int32_t prependItem(const FXWString& text, FXIcon* icon = nullptr, uint32_t data = 0, bool notify = false);
    int32_t replaceItem(int32_t index, FXListItem* item, bool notify = false);
    int32_t replaceItem(int32_t index, const FXWString& text, FXIcon* icon = nullptr, uint32_t data = 0,
                        bool notify = false);
    void removeItem(int32_t index, bool notify = false);
    void clearItems(bool notify = false);
    int32_t findItem(const FXWString& text, int32_t start = -1, uint32_t flags = SEARCH_WRAP) const;
    void sortItems();

    void setFont(FXFont* font);
    FXFont* getFont() const { return font_; }
    void setTextColor(FXColor colour);
    FXColor getTextColor() const { return text_color_; }
    void setSelBackColor(FXColor colour);
    FXColor getSelBackColor() const { return selback_color_; }
    void setSelTextColor(FXColor colour);
    FXColor getSelTextColor() const { return seltext_color_; }
    void setListStyle(uint32_t style);
    uint32_t getListStyle() const { return options_ & LIST_MASK; }
    void setHelpText(const FXWString& text) { help_text_ = text; }
    const FXWString& getHelpText() const { return help_text_; }
    void setSortFunc(FXListSortFunc function) { sort_function_ = function; }
    FXListSortFunc getSortFunc() const { return sort_function_; }
    int32_t getItemHeight() const { return item_height_; }
    int32_t getListWidth() const { return list_width_; }

protected:
    FXList();
    // Sizes of every item, when the recalc flag asks for them.
    void measureItems();
    // To the target with the list's id and the index as data.
    void notifyTarget(uint32_t type, int32_t index);
    // To the list itself (id 0), which passes it on where its map says so.
    long sendSelf(uint32_t type, void* data);
    uint32_t selectMode() const { return options_ & LIST_SELECT_MASK; }
    bool validEnabled(int32_t index) const;
    // What a press or a motion selects in extended mode.
    void pressInExtended(int32_t index, uint32_t state);
    void trackPointer(int32_t index);

    std::vector<std::unique_ptr<FXListItem>> items_;
    int32_t anchor_ = -1;
    int32_t current_ = -1;
    int32_t extent_ = -1;
    int32_t cursor_ = -1;
    FXFont* font_ = nullptr;
    FXColor text_color_ = 0;
    FXColor selback_color_ = 0;
    FXColor seltext_color_ = 0;
    int32_t list_width_ = 1;
    int32_t item_height_ = 1;
    int32_t visible_rows_ = 0;
    FXWString help_text_;
    FXListSortFunc sort_function_ = nullptr;
    int32_t grab_x_ = 0;
    int32_t grab_y_ = 0;
    FXWString lookup_text_;
    FXTimer* tip_timer_ = nullptr;
    FXTimer* lookup_timer_ = nullptr;
    bool press_selected_ = false;
};
