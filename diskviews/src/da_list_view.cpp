/*
 * Shows disk items as rows of an icon list, grouped by the disk they lie on. Each new or updated
 * row loads its item and then asks it for typed texts, which a table from textColumns() assigns to
 * columns. Holders are placed by getGroupId(), and onFillEmpty() can make a group for a disk with
 * nothing to list.
 */
#include "diskviews/da_list_view.h"

#include <iterator>

#include "diskviews/da_browser.h"
#include "diskviews/da_browser_item.h"
#include "runtime/message_catalogue.h"
#include "toolkit/message_types.h"
#include "views/icon_group.h"

namespace {

constexpr uint32_t kDaListNameFlags = FXQColumn::kFixed | FXQColumn::kSortable | FXQColumn::kStretch;

}  // namespace

// The groups the lists make are plain icon groups; this record only names
// the class for the factories.
class FXQDaDiskGroup : public FXQIconGroup {
    FX_OBJECT_CLASS(FXQDaDiskGroup)

public:
    FXQDaDiskGroup() = default;
};

FX_CLASS_RECORD(FXQDaDiskGroup, FXQIconGroup, nullptr, 0)
FX_CLASS_RECORD(FXQDaListViewItem, FXQIconItem, nullptr, 0)

static const FXMapEntry kDaListViewMap[] = {
    fxMapRow(SEL_UPDATE, FXWindow::ID_QUERY_HELP, &FXQBrowserView::onQueryHelp),
};
FX_CLASS_RECORD(FXQDaListView, FXQIconList, kDaListViewMap, std::size(kDaListViewMap))

FXQBrowserItem* FXQDaListViewItem::loadBrowserItem() {
    // The base class supplies the item, and a row whose item is not a disk item keeps only what
    // that call did.
    FXQBrowserItem* loaded = FXQIconItem::loadBrowserItem();
    const auto* item = dynamic_cast<const FXQDaBrowserItem*>(loaded);
    if (!item) return loaded;
    const auto [table, count] = textColumns();
    for (size_t i = 0; i < count; ++i) {
        FXWString text;
        // A text the item lacks leaves the column as it was.
        if (item->getText(table[i].first, text)) setColumnText(table[i].second, text);
    }
    return loaded;
}

FXQDaListView::FXQDaListView(FXWindow* parent, FXQDaBrowser* browser, uint32_t options)
    : FXQIconList(parent, browser, options) {}

bool FXQDaListView::getColumnInfo(column& record) {
    // Only the name column is described here; its flags are added to those already in the record.
    if (record.id != column::kNameColumn) return FXQIconList::getColumnInfo(record);
    record.icon = nullptr;
    record.key = FXWString(u"NAME");
    record.caption = FXWString(Processor::message_text(1237));
    record.flags |= kDaListNameFlags;
    return true;
}

void FXQDaListView::addDefaultColumns() { addColumn(column::kNameColumn); }

FXQBrowserViewItem* FXQDaListView::createItem(FXQBrowserViewGroup* group, FXQBrowserItem* item) {
    auto* row = new FXQDaListViewItem(group, item);
    // Fills the column texts before the row is handed back.
    updateItem(row);
    return row;
}

void FXQDaListView::updateItem(FXQBrowserViewItem* element) {
    // The texts are loaded before the base class updates the row, so it works with current values.
    if (element) element->loadBrowserItem();
    FXQIconList::updateItem(element);
}

uint32_t FXQDaListView::getGroupId(const FXQBrowserItem* item) {
    const auto* da = dynamic_cast<const FXQDaBrowserItem*>(item);
    if (!da || !da->isHolderKind()) return FXQBrowserViewGroup::kNoGroup;
    // The disk handle, cut to 32 bits, is the group number; onFillEmpty() must use the same value
    // for its group to match.
    return static_cast<uint32_t>(da->diskHandle());
}

long FXQDaListView::onFillEmpty(const FXQBrowserItem* folder) {
    const auto* disk = dynamic_cast<const FXQDaBrowserItem*>(folder);
    // Zero is returned, and no group made, unless the option is set and the folder is a disk.
    if (!(options_ & DALIST_EMPTY_DISK_GROUPS) || !disk || !disk->isDiskKind()) return 0;
    // The group receives a clone, not the caller's folder item.
    auto* group = new FXQIconGroup(this, static_cast<uint32_t>(disk->diskHandle()), disk->clone());
    updateGroup(group);
    const uint32_t kind = disk->getKind();
    const bool troubled = kind == FXQDaBrowserItem::KIND_DISK_STATE || kind == FXQDaBrowserItem::KIND_DISK_STATE_66;
    group->setCaption(FXWString(troubled ? Processor::message_text(1688) : Processor::message_text(450)));
    return 1;
}
