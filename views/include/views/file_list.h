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
    // A change that only hides more kinds drops their elements instead of
    // listing the folder again.
    void refresh(uint32_t flags) override;
    // A network folder that could not be listed says why in place of its
    // entries, instead of looking like an empty network.
    long onFillEmpty(const FXQBrowserItem* folder) override;
    FXWString emptyListText() override;
    void fill(const FXQBrowserItem* folder, bool recursive) override;

protected:
    FXQFileList() = default;

private:
    // The visible kinds the elements were listed with.
    uint32_t listedKinds_ = 0;
    bool listed_ = false;
    // Why the folder shown could not be listed; empty when it could.
    FXWString failure_;
};
