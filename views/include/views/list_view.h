#pragma once
// A multi-column list that is not tied to a browser: a column header over
// an inner list whose rows draw one cell per column, sorting by a clicked
// column, width shared among stretchable columns, and a tooltip with the
// whole text of a cut cell. Subclasses supply the columns and the rows.
#include <cstdint>
#include <memory>

#include "views/column.h"
#include "views/list_view_item.h"
#include "widgets/list.h"
#include "widgets/scroll_area.h"

class FXMenuPane;
class FXQHeader;
class FXQListTooltip;
class FXQListView;

// View options beyond the list's selection bits.
inline constexpr uint32_t QLISTVIEW_NO_HEADER = 0x1000000;
inline constexpr uint32_t QLISTVIEW_HEADER_STYLE_MASK = 0x6000000;  // 1 here: a header without frame
inline constexpr uint32_t QLISTVIEW_NO_SELECT = 0x8000000;

// The inner list: it asks its view for cell tips.
class FXQList : public FXList {
    FX_OBJECT_CLASS(FXQList)

public:
    FXQList(FXWindow* parent, int32_t visibleRows, FXObject* target, uint32_t selector, uint32_t options);

    long onQueryTip(FXObject*, FXSelector, void*);
    long onMotion(FXObject*, FXSelector, void*);

    FXQListViewItem* row(int32_t index) const { return static_cast<FXQListViewItem*>(items_[index].get()); }
    // Orders the rows: a before b when before(a, b). Safe with any answer.
    template <class Before>
    void orderRows(Before before);

protected:
    FXQList() = default;
    void keepFocusMark(bool before);
};

// The id a concrete view gives a row; the base's is the row index.
class FXQListViewItemId {
public:
    explicit FXQListViewItemId(int32_t index) : index_(index) {}
    virtual ~FXQListViewItemId() = default;
    virtual bool equals(const FXQListViewItemId& other) const { return index_ == other.index_; }
    virtual int32_t reserved() const { return 0; }
    int32_t getIndex() const { return index_; }

private:
    int32_t index_;
};

class FXQListView : public FXScrollArea {
    FX_OBJECT_CLASS(FXQListView)

public:
    enum : uint32_t {
        ID_POPUP = 40,
        ID_HEADER = 61,
        ID_TIP_TIMER = 62,
        ID_CELL_TIP = 63,
        ID_LIST = 64,
    };

    // What a refill asks the target first; a target that does the work
    // clears goOn.
    struct refillRequest {
        int32_t kind = 1;
        bool goOn = true;
        int32_t spare = 0;
    };

    FXQListView(FXWindow* parent, FXObject* target = nullptr, uint32_t selector = 0, uint32_t options = 0,
                int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0);
    ~FXQListView() override;

    void create() override;
    void destroy() override;
    void layout() override;
    void sendUpdate(uint32_t mask) override;
    int32_t getContentWidth() override;
    int32_t getContentHeight() override;
    void moveContents(int32_t x, int32_t y) override;

    virtual void refill();
    virtual FXQListViewItem* createItem(const FXWString& text, FXIcon* icon, uint32_t data);
    virtual void sortByColumn(FXQColumn* column);
    virtual bool describeColumn(FXQColumn& column);
    virtual void fillItems();
    virtual void addColumns();
    virtual void appendColumn(const FXQColumn& column);
    virtual void addColumn(int32_t id);
    virtual void removeItem(int32_t index, bool notify = false);
    virtual std::unique_ptr<FXQListViewItemId> makeItemId(int32_t index);

    long onCmdHeader(FXObject*, FXSelector, void*);
    long onUpdHeader(FXObject*, FXSelector, void*);
    long onHeaderColumns(FXObject*, FXSelector, void*);
    long onCmdCellTip(FXObject*, FXSelector, void*);
    long onListSelected(FXObject*, FXSelector, void*);
    long onListDeselected(FXObject*, FXSelector, void*);
    long onListChanged(FXObject*, FXSelector, void*);
    long onCmdPopup(FXObject*, FXSelector, void*);

    // The view takes the row over.
    int32_t appendItem(FXQListViewItem* item);
    int32_t insertItem(int32_t index, FXQListViewItem* item);
    // The next selected row after the index, -1 when none.
    int32_t findNextSelected(int32_t index) const;
    void makeRowVisible(int32_t index);
    void sortRows();
    FXQColumn* findColumn(int32_t id) const;
    int32_t findItemIndex(const FXQListViewItemId& id);
    FXQListViewItem* getCurrentItem() const;
    void selectRow(int32_t index, bool notify = false);
    void deselectRow(int32_t index, bool notify = false);

    void placeChildren();
    void shareColumnWidths();
    void fitLastColumn();
    void computeAutoWidths();

    FXQList* getList() const { return list_; }
    FXQHeader* getHeader() const { return header_; }
    FXQListTooltip* getTooltip() const { return tooltip_.get(); }
    int32_t getSortColumn() const { return sort_column_; }
    int32_t getLastWidth() const { return last_width_; }
    int32_t getHeaderHeight() const { return header_height_; }
    // Not owned; shown by command ID_POPUP.
    void setPopupMenu(FXMenuPane* pane) { popup_menu_ = pane; }
    FXMenuPane* getPopupMenu() const { return popup_menu_; }

protected:
    FXQListView() = default;
    // The width the columns share: the viewport less a shown vertical bar.
    int32_t availableWidth() const;
    int32_t rowHeight() const;
    FXQListViewItem* row(int32_t index) const;

    FXQList* list_ = nullptr;
    std::unique_ptr<FXQListTooltip> tooltip_;
    int32_t sort_column_ = -1;
    int32_t last_width_ = 0;
    FXQHeader* header_ = nullptr;
    FXMenuPane* popup_menu_ = nullptr;
    int32_t header_height_ = 0;
};

template <class Before>
void FXQList::orderRows(Before before) {
    const int32_t count = getNumItems();
    keepFocusMark(true);
    bool moved = false;
    // A shell sort: it never leaves the array whatever the comparison says.
    int32_t gap = 1;
    while (gap <= count / 9) gap = 3 * gap + 1;
    for (; gap > 0; gap /= 3) {
        for (int32_t i = gap; i < count; ++i) {
            std::unique_ptr<FXListItem> moving = std::move(items_[i]);
            int32_t j = i;
            while (j >= gap && before(static_cast<FXQListViewItem*>(moving.get()),
                                      static_cast<FXQListViewItem*>(items_[j - gap].get()))) {
                items_[j] = std::move(items_[j - gap]);
                j -= gap;
                moved = true;
            }
            items_[j] = std::move(moving);
        }
    }
    keepFocusMark(false);
    if (moved) invalidateWhole();
}
