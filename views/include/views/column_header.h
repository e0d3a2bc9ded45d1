#pragma once
// The header bar of the icon list, the list view and the choose-details
// dialog: each item owns a copy of the column record it was made from.
// Columns hide and show in their place, are found by id or settings key,
// and a right click opens a menu with one check command per column.
#include <cstdint>
#include <memory>

#include "views/column.h"
#include "widgets/header.h"

class FXMenuPane;

class FXQHeaderItem : public FXHeaderItem {
    FX_OBJECT_CLASS(FXQHeaderItem)

public:
    explicit FXQHeaderItem(const FXQColumn& column);
    ~FXQHeaderItem() override;

    // Never null: an item made by name carries a fresh record.
    FXQColumn* getColumn() const { return column_.get(); }

protected:
    FXQHeaderItem();

    std::unique_ptr<FXQColumn> column_;
};

class FXQHeader : public FXHeader {
    FX_OBJECT_CLASS(FXQHeader)

public:
    enum : uint32_t {
        ID_COLUMN_MENU = 40,
        ID_TOGGLE_FIRST = 62,  // + column index
        ID_TOGGLE_LAST = 1062,
        ID_COLUMNS_CHANGED = 1063,
    };

    FXQHeader(FXWindow* parent, FXObject* target = nullptr, uint32_t selector = 0, uint32_t options = 0,
              int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 2,
              int32_t padright = 2, int32_t padtop = 2, int32_t padbottom = 2);
    ~FXQHeader() override;

    void create() override;
    void destroy() override;
    // The data is taken as a column record; the other arguments are not used.
    FXHeaderItem* createItem(const FXWString& text, FXIcon* icon, int32_t size, void* data) override;
    // Hidden columns take no room, no paint and no hits.
    bool isItemShown(int32_t index) const override;
    virtual FXQHeaderItem* createColumnItem(const FXQColumn& column);
    // One check command per offered column; true when it added any.
    virtual bool fillColumnMenu(FXMenuPane* pane);

    long onRightBtnPress(FXObject*, FXSelector, void*);
    long onRightBtnRelease(FXObject*, FXSelector, void*);
    long onCmdColumnMenu(FXObject*, FXSelector, void*);
    long onUpdToggleColumn(FXObject*, FXSelector, void*);
    long onCmdToggleColumn(FXObject*, FXSelector, void*);
    long onCmdColumnsChanged(FXObject*, FXSelector, void*);

    // The record of the column at the index; index errors end the program.
    FXQColumn* getColumn(int32_t index) const;
    int32_t findColumn(int32_t id) const;
    // Exact: same length, same code units.
    int32_t findColumnByKey(const FXWString& key) const;
    // 0 while the column is hidden.
    int32_t getColumnWidth(int32_t index) const;
    bool isColumnHidden(int32_t index) const;
    void showColumn(int32_t index, bool notify = false);
    void hideColumn(int32_t index, bool notify = false);
    int32_t insertColumn(int32_t index, const FXQColumn& column, bool notify = false);
    int32_t appendColumn(const FXQColumn& column, bool notify = false);
    // Pads, border, caption and icon; 0 outside the items.
    int32_t naturalItemWidth(int32_t index) const;
    FXMenuPane* getColumnMenu() const { return column_menu_; }

protected:
    FXQHeader() = default;
    void dropColumnMenu();
    void tellColumn(uint32_t type, int32_t index);

    FXMenuPane* column_menu_ = nullptr;  // owned
};
