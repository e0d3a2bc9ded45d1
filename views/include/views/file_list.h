#pragma once
// The icon list of a file browser's opened folder: the name column and a
// type column, the browser's visible kinds, and the order by name unless
// the list is made unsorted.
#include <cstdint>

#include "views/icon_list.h"

class FXQFileBrowser;

class FXQFileList : public FXQIconList {
    FX_OBJECT_CLASS(FXQFileList)

public:
    static constexpr int32_t kTypeColumn = 1;
    static constexpr uint32_t kTypeFlags = 0x320;

    FXQFileList(FXWindow* parent, FXQFileBrowser* browser, uint32_t options = 0);

    void updateItem(FXQBrowserViewItem* element) override;
    bool isItemListed(const FXQBrowserItem* item) override;
    bool getColumnInfo(column& record) override;
    void addDefaultColumns() override;

protected:
    FXQFileList() = default;
};
