#include "views/file_list.h"

#include "runtime/message_catalogue.h"
#include "views/file_browser.h"
#include "views/icon_item.h"

FX_ABSTRACT_CLASS_RECORD(FXQFileList, FXQIconList, nullptr, 0)

FXQFileList::FXQFileList(FXWindow* parent, FXQFileBrowser* browser, uint32_t options)
    : FXQIconList(parent, browser, options) {
    flags_ |= FLAG_DEFERRED;
}

void FXQFileList::updateItem(FXQBrowserViewItem* element) {
    FXQIconList::updateItem(element);
    auto* item = dynamic_cast<FXQIconItem*>(element);
    auto* files = dynamic_cast<FXQFileBrowser*>(browser);
    if (item && files && element->getBrowserItem())
        item->setColumnText(kTypeColumn, files->getTypeText(element->getBrowserItem()));
}

bool FXQFileList::isItemListed(const FXQBrowserItem* item) {
    if (!FXQIconList::isItemListed(item)) return false;
    auto* files = dynamic_cast<FXQFileBrowser*>(browser);
    // Kinds and the name filter in use: a list blind to the filter would
    // make the filter box do nothing.
    return !files || (files->isItemShown(item) && files->isShownItem(item));
}

bool FXQFileList::getColumnInfo(column& record) {
    if (record.id == kTypeColumn) {
        record.caption = FXWString(Processor::message_text(529));
        record.key = FXWString(u"TYPE");
        record.icon = nullptr;
        record.flags |= kTypeFlags;
    }
    return FXQIconList::getColumnInfo(record);
}

void FXQFileList::addDefaultColumns() {
    addColumn(column::kNameColumn);
    addColumn(kTypeColumn);
    if (!(options_ & ICONLIST_NO_SORT)) sortBy(column::kNameColumn, 1);
}
