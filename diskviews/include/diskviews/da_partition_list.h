/*
 * Splits the work of one column list between two classes. The view decides which items get a row,
 * describes the columns and compares rows for sorting, while the row class only supplies the table
 * that pairs text types with column ids. The ids in the view's enum are what both sides refer to.
 */
#pragma once
// The list of partitions and free space, grouped by disk, with a sort
// order of its own for the numeric columns.
#include <cstdint>

#include "diskviews/da_list_view.h"

class FXQDaPartitionListItem : public FXQDaListViewItem {
    FX_OBJECT_CLASS(FXQDaPartitionListItem)

public:
    FXQDaPartitionListItem() = default;
    FXQDaPartitionListItem(FXQContainer* group, FXQBrowserItem* item) : FXQDaListViewItem(group, item) {}

protected:
    std::pair<const textColumn*, size_t> textColumns() const override;
};

class FXQDaPartitionList : public FXQDaListView {
    FX_OBJECT_CLASS(FXQDaPartitionList)

public:
    // The ids count up from 0 without gaps, so COLUMN_COUNT comes out as 18, one past
    // COLUMN_NUMBERLINUX at 17. It has to stay last, and an id inserted in the middle shifts the
    // value of those after it.
    enum : int32_t {
        COLUMN_NAME = 0,
        COLUMN_FLAGS,
        COLUMN_LETTER,
        COLUMN_LABEL,
        COLUMN_CAPACITY,
        COLUMN_FREE,
        COLUMN_FREEPERCENT,
        COLUMN_USED,
        COLUMN_USEDPERCENT,
        COLUMN_TYPE,
        COLUMN_TYPENUMBER,
        COLUMN_NUMBER,
        COLUMN_BEGIN,
        COLUMN_END,
        COLUMN_LETTER95,
        COLUMN_LETTER9X,
        COLUMN_NUMBERXP,
        COLUMN_NUMBERLINUX,
        COLUMN_COUNT,
    };

    FXQDaPartitionList(FXWindow* parent, FXQDaBrowser* browser, uint32_t options = 0);
    FXQDaPartitionList() = default;

    bool getColumnInfo(column& record) override;
    void addDefaultColumns() override;
    FXQBrowserViewItem* createItem(FXQBrowserViewGroup* group, FXQBrowserItem* item) override;
    bool isItemListed(const FXQBrowserItem* item) override;
    bool isRecursive() override;
    int32_t compareItems(const FXQBrowserViewItem* a, const FXQBrowserViewItem* b, uint32_t key) override;
};
