#pragma once
// The column lists over a disk browser: the common base with the NAME
// column, grouping of holders by disk and the rows that fill their columns
// from the disk items' typed texts.
#include <cstdint>
#include <utility>

#include "views/icon_item.h"
#include "views/icon_list.h"

class FXQDaBrowser;

// Window options of the disk lists.
// A disk without listed children still shows its group, with a note.
inline constexpr uint32_t DALIST_EMPTY_DISK_GROUPS = 0x2000000;
// The partition list enters the disks below a computer root.
inline constexpr uint32_t DALIST_RECURSIVE = 0x80000000;

// A row: the browser item's texts by type put into the columns of a table
// of (text type, column id) pairs.
class FXQDaListViewItem : public FXQIconItem {
    FX_OBJECT_CLASS(FXQDaListViewItem)

public:
    using textColumn = std::pair<uint32_t, int32_t>;

    FXQDaListViewItem() = default;
    FXQDaListViewItem(FXQContainer* group, FXQBrowserItem* item) : FXQIconItem(group, item) {}

    FXQBrowserItem* loadBrowserItem() override;

protected:
    // The row's table; none for the plain row.
    virtual std::pair<const textColumn*, size_t> textColumns() const { return {nullptr, 0}; }
};

class FXQDaListView : public FXQIconList {
    FX_OBJECT_CLASS(FXQDaListView)

public:
    FXQDaListView(FXWindow* parent, FXQDaBrowser* browser, uint32_t options = 0);

    bool getColumnInfo(column& record) override;
    void addDefaultColumns() override;
    FXQBrowserViewItem* createItem(FXQBrowserViewGroup* group, FXQBrowserItem* item) override;
    void updateItem(FXQBrowserViewItem* element) override;
    uint32_t getGroupId(const FXQBrowserItem* item) override;
    // A disk that lists nothing still gets its group (with the option).
    long onFillEmpty(const FXQBrowserItem* folder) override;

protected:
    FXQDaListView() = default;
};
