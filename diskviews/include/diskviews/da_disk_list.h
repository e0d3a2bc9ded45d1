#pragma once
// The list of the computer's disks: capacity, model, number and interface.
#include <cstdint>

#include "diskviews/da_list_view.h"

class FXQDaDiskListItem : public FXQDaListViewItem {
    FX_OBJECT_CLASS(FXQDaDiskListItem)

public:
    FXQDaDiskListItem() = default;
    FXQDaDiskListItem(FXQContainer* group, FXQBrowserItem* item) : FXQDaListViewItem(group, item) {}

    FXQBrowserItem* loadBrowserItem() override;

protected:
    std::pair<const textColumn*, size_t> textColumns() const override;
};

class FXQDaDiskList : public FXQDaListView {
    FX_OBJECT_CLASS(FXQDaDiskList)

public:
    enum : int32_t {
        COLUMN_NAME = 0,
        COLUMN_CAPACITY = 2,
        COLUMN_MODEL = 3,
        COLUMN_NUMBER = 4,
        COLUMN_IFACE = 5,
    };

    FXQDaDiskList(FXWindow* parent, FXQDaBrowser* browser, uint32_t options = 0);
    FXQDaDiskList() = default;

    bool getColumnInfo(column& record) override;
    void addDefaultColumns() override;
    FXQBrowserViewItem* createItem(FXQBrowserViewGroup* group, FXQBrowserItem* item) override;
    // Always the computer above the item (the model's root without one).
    bool setRootItem(const FXQBrowserItem* item) override;
};
