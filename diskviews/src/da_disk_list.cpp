/*
 * Lists the disks below a computer, one row each, with cells filled from the texts of the row's
 * browser item. One table of columns serves both the adding of the default columns and the
 * answering of column queries, while the name column is treated apart from it. Rows are made by
 * createItem and updated before they are returned; loading a row's item also composes its
 * interface cell. The root is the computer above the item given, so choosing a disk or partition
 * keeps the whole list.
 */
#include "diskviews/da_disk_list.h"

#include <iterator>

#include "diskviews/da_browser.h"
#include "diskviews/da_browser_item.h"
#include "runtime/message_catalogue.h"

namespace {

// Disk text types.
constexpr uint32_t kDiskCapacityText = 1;
constexpr uint32_t kDiskNumberText = 2;
constexpr uint32_t kDiskModelText = 4;
constexpr uint32_t kDiskInterfaceText = 5;
constexpr uint32_t kDiskInterfaceDetailText = 6;

const FXQDaListViewItem::textColumn kDiskTextColumns[] = {
    {kDiskCapacityText, FXQDaDiskList::COLUMN_CAPACITY},
    {kDiskModelText, FXQDaDiskList::COLUMN_MODEL},
    {kDiskNumberText, FXQDaDiskList::COLUMN_NUMBER},
};

struct DiskColumnInfo {
    int32_t id;
    const char16_t* key;
    uint32_t flags;
};

using col = FXQColumn;
// The order here is the order in which addDefaultColumns adds them, after the name column.
const DiskColumnInfo kDiskColumns[] = {
    {FXQDaDiskList::COLUMN_CAPACITY, u"CAPACITY", col::kSortable | col::kStretch | col::kRightText},
    {FXQDaDiskList::COLUMN_MODEL, u"MODEL", col::kSortable | col::kStretch},
    {FXQDaDiskList::COLUMN_NUMBER, u"NUMBER", col::kHidden | col::kSortable | col::kStretch},
    {FXQDaDiskList::COLUMN_IFACE, u"IFACE", col::kSortable | col::kStretch},
};

FXWString disk_column_caption(int32_t id) {
    switch (id) {
        case FXQDaDiskList::COLUMN_NAME: return FXWString(Processor::message_text(375));
        case FXQDaDiskList::COLUMN_CAPACITY: return FXWString(Processor::message_text(1238));
        case FXQDaDiskList::COLUMN_MODEL: return FXWString(Processor::message_text(374));
        case FXQDaDiskList::COLUMN_NUMBER: return FXWString(Processor::message_text(1234));
        // COLUMN_IFACE gets its caption here, so a new column without a case of its own would be
        // headed like it.
        default: return FXWString(Processor::message_text(373));
    }
}

}  // namespace

FX_CLASS_RECORD(FXQDaDiskListItem, FXQDaListViewItem, nullptr, 0)
FX_CLASS_RECORD(FXQDaDiskList, FXQDaListView, nullptr, 0)

std::pair<const FXQDaListViewItem::textColumn*, size_t> FXQDaDiskListItem::textColumns() const {
    return {kDiskTextColumns, std::size(kDiskTextColumns)};
}

// The interface cell joins two texts, which the one-text-per-column table above cannot express. It
// is therefore set after the base class has loaded the item, and stays untouched when the first
// text is missing.
FXQBrowserItem* FXQDaDiskListItem::loadBrowserItem() {
    FXQBrowserItem* loaded = FXQDaListViewItem::loadBrowserItem();
    const auto* item = dynamic_cast<const FXQDaBrowserItem*>(loaded);
    FXWString name;
    if (!item || !item->getText(kDiskInterfaceText, name)) return loaded;
    // The details follow the interface's name directly.
    FXWString details;
    if (item->getText(kDiskInterfaceDetailText, details)) name += details;
    setColumnText(FXQDaDiskList::COLUMN_IFACE, name);
    return loaded;
}

FXQDaDiskList::FXQDaDiskList(FXWindow* parent, FXQDaBrowser* browser, uint32_t options)
    : FXQDaListView(parent, browser, options) {}

bool FXQDaDiskList::getColumnInfo(column& record) {
    if (record.id == COLUMN_NAME) {
        record.icon = nullptr;
        record.key = FXWString(u"NAME");
        record.caption = disk_column_caption(COLUMN_NAME);
        record.flags |= col::kFixed | col::kSortable | col::kStretch;
        return true;
    }
    for (const DiskColumnInfo& info : kDiskColumns) {
        if (info.id != record.id) continue;
        record.key = FXWString(info.key);
        record.caption = disk_column_caption(info.id);
        record.flags |= info.flags;
        // The base call comes between the flags and the icon: whatever icon it leaves in the
        // record is cleared afterwards.
        FXQDaListView::getColumnInfo(record);
        record.icon = nullptr;
        return true;
    }
    return FXQDaListView::getColumnInfo(record);
}

void FXQDaDiskList::addDefaultColumns() {
    addColumn(COLUMN_NAME);
    for (const DiskColumnInfo& info : kDiskColumns) addColumn(info.id);
}

FXQBrowserViewItem* FXQDaDiskList::createItem(FXQBrowserViewGroup* group, FXQBrowserItem* item) {
    auto* row = new FXQDaDiskListItem(group, item);
    updateItem(row);
    return row;
}

// Returns true only when the root really changes. With no computer above the item the browser's
// root is taken; with neither, or with the computer already shown, the view keeps its root.
bool FXQDaDiskList::setRootItem(const FXQBrowserItem* item) {
    const auto* walk = dynamic_cast<const FXQDaBrowserItem*>(item);
    while (walk && walk->getKind() != FXQDaBrowserItem::KIND_COMPUTER) walk = walk->getParent();
    const FXQBrowserItem* computer = walk;
    if (!computer && browser) computer = browser->getRootItem();
    if (!computer) return false;
    const FXQBrowserItem* shown = getViewRootItem();
    if (shown && shown->relation(computer) == FXQBrowserItem::RELATION_SAME) return false;
    viewRootItem = computer->copy();
    return true;
}
