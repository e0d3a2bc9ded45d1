/*
 * Shows a file browser's items as an icon list with an extra type column, and explains an empty
 * list when a network place couldn't be read. The browser is reached through a cast; where it
 * isn't a file browser, the type text and the kind and name filters are skipped. refresh remembers
 * the kinds it last listed, so that a later narrowing can drop elements without a rebuild. fill
 * clears the failure text, onFillEmpty sets it, and emptyListText prefers it to the base class's
 * text.
 */
#include "views/file_list.h"

#include <vector>

#include "runtime/message_catalogue.h"
#include "views/file_browser.h"
#include "views/file_browser_item.h"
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

void FXQFileList::refresh(uint32_t flags) {
    auto* files = dynamic_cast<FXQFileBrowser*>(browser);
    const uint32_t kinds = files ? files->getVisibleKinds() : 0;
    constexpr uint32_t kRebuild = BROWSER_REBUILD | BROWSER_ENABLED_CHANGED;
    // The browser says "everything" when only its visible kinds changed.
    const bool kinds_only = flags == ~0u && listed_ && kinds != listedKinds_ && (kinds & ~listedKinds_) == 0;
    // Taken when kinds were lost and none gained. From 7 to 5, 5 & ~7 is 0 and elements are just
    // removed; from 5 to 7, 7 & ~5 is 2, and the refresh further down has to bring in the new
    // ones.
    if (kinds_only) {
        std::vector<FXQTerminal*> hidden;
        for (auto it = begin(); !it.isEnd(); next(it)) {
            const FXQBrowserItem* item = getBrowserItem(it.element());
            if (item && !isItemListed(item)) hidden.push_back(it.element());
        }
        // Deleted after the walk, so that the iterator doesn't have to step on from an element
        // that is gone.
        for (FXQTerminal* element : hidden) deleteElement(element);
        listedKinds_ = kinds;
        FXQIconList::refresh(flags & ~kRebuild);
        recalc();
        repaintWhole();
        return;
    }
    FXQIconList::refresh(flags);
    if (flags & kRebuild) {
        listedKinds_ = kinds;
        listed_ = true;
    }
}

long FXQFileList::onFillEmpty(const FXQBrowserItem* folder) {
    failure_ = FXWString();
    const auto* item = dynamic_cast<const FXQFileBrowserItem*>(folder);
    // 11: the network helper is missing or failed, or the host can't be
    // reached.
    if (!item || lastFillError() != fe_not_ready) return 0;
    const int32_t kind = item->getFileKind();
    if (kind == ft_network || kind == ft_workgroup)
        failure_ = FXWString(Processor::message_text(1711));
    else if (kind == ft_host)
        failure_ = FXWString(Processor::message_text(1712));
    return 0;
}

void FXQFileList::fill(const FXQBrowserItem* folder, bool recursive) {
    // Dropped before the base class fills, so that a message about the folder shown before can't
    // stand for this one.
    failure_ = FXWString();
    FXQIconList::fill(folder, recursive);
}

FXWString FXQFileList::emptyListText() {
    return failure_.isEmpty() ? FXQIconList::emptyListText() : failure_;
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
