// The icon list's columns: the built-in ones, widths shared out among the
// stretchable columns, the header's messages, sorting and the view
// settings kept per list.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <unicode/uchar.h>

#include "runtime/message_catalogue.h"
#include "toolkit/app.h"
#include "toolkit/message_types.h"
#include "toolkit/registry.h"
#include "views/icon_list.h"
#include "widgets/scrollbar.h"

namespace {

// Entry names in the registry section settingsName. SortColumnN holds a column's key, not its
// number, and both column lists hold keys too, so they survive a change in the columns' positions.
const char16_t kKeyViewStyle[] = u"ViewStyle";
const char16_t kKeySortColumn[] = u"SortColumnN";
const char16_t kKeySortOrder[] = u"SortOrder";
const char16_t kKeyVisible[] = u"ColVis";
const char16_t kKeyOrder[] = u"ColOrd";

constexpr uint32_t kNameFlags = 0x10920;     // stretchable, sortable, fixed
constexpr uint32_t kDetailsFlags = 0x820;    // stretchable, fixed
constexpr uint32_t kCheckFlags = 0x3924;     // and out of both menus
// onHeaderUpdate maps a sort direction of 1 to up and -1 to down; everything else shows no arrow.
constexpr uint8_t kArrowUp = 1;
constexpr uint8_t kArrowDown = 0;
constexpr uint8_t kArrowNone = 2;

// Writes the keys in header order, each followed by a comma, the last one included. With NAME
// shown and DETAILS hidden, the visible list is "NAME," and the full one "NAME,DETAILS,".
// loadSettings relies on the empty field after the last comma to stop.
FXWString columnsText(FXQHeader* header, bool visibleOnly) {
    FXWString text;
    for (int32_t i = 0; i < header->getNumItems(); ++i) {
        const FXQColumn* record = header->getColumn(i);
        if (visibleOnly && (record->flags & FXQColumn::kHidden)) continue;
        text += record->key;
        text += u',';
    }
    return text;
}

// Sorting asks this of every pair: the exact class is checked before
// the costlier cast.
const FXQIconItem* listIconItem(const FXQBrowserViewItem* element) {
    if (element->getMetaClass() == &FXQIconItem::metaClass) return static_cast<const FXQIconItem*>(element);
    return dynamic_cast<const FXQIconItem*>(element);
}

const FXWString& listCellText(const FXQIconItem* item, int32_t id) {
    // Static because a reference to it is returned. An item without a cell for the column thus
    // compares as empty text.
    static const FXWString nothing;
    const FXQIconItem::cell* c = item ? item->findCell(id) : nullptr;
    return c ? c->text : nothing;
}

}  // namespace

// Fills in a record from its id, which the caller must set. Flags are added to those already
// there, so a caller's own flags survive. An id not listed here keeps its caption and key and
// still yields true, so addColumn appends it as it came.
bool FXQIconList::getColumnInfo(column& record) {
    record.icon = nullptr;
    switch (record.id) {
        case column::kNameColumn:
            record.caption = FXWString(Processor::message_text(528));
            record.key = FXWString(u"NAME");
            record.flags |= kNameFlags;
            break;
        case column::kDetailsColumn:
            record.caption = FXWString(Processor::message_text(527));
            record.key = FXWString(u"DETAILS");
            record.flags |= kDetailsFlags;
            break;
        case column::kCheckColumn:
            record.caption = FXWString();
            record.key = FXWString(u"CHECK");
            // The check column starts out hidden unless the caller asked for it with kCheckShown;
            // refresh shows it when the browser needs it.
            if (!(record.flags & column::kCheckShown)) record.flags |= column::kHidden;
            record.flags |= kCheckFlags;
            break;
        default:
            break;
    }
    return true;
}

void FXQIconList::addColumn(int32_t id) {
    column record;
    record.id = id;
    if (getColumnInfo(record)) header->appendColumn(record);
}

void FXQIconList::addDefaultColumns() {
    if (!(options_ & ICONLIST_DEFAULT_COLUMNS)) return;
    addColumn(column::kNameColumn);
    addColumn(column::kDetailsColumn);
}

int32_t FXQIconList::columnOffset(int32_t id) const {
    // Negative ids and columns not in the header both give 0.
    if (id < 0) return 0;
    const int32_t index = header->findColumn(id);
    return index < 0 ? 0 : header->getItemOffset(index);
}

int32_t FXQIconList::columnWidth(int32_t id) const {
    if (id < 0) return 0;
    const int32_t index = header->findColumn(id);
    // A hidden column takes no room, so its width is 0 whatever size the header holds for it.
    if (index < 0 || header->isColumnHidden(index)) return 0;
    return header->getItemSize(index);
}

// Measures each column whose minimum is still -1, then gives a first width to visible columns that
// have none. Measured minima are kept, so the walk over all items is not repeated for them.
void FXQIconList::computeMinWidths() {
    const bool items = !root_.getChildren().empty() &&
                       static_cast<const FXQContainer*>(root_.getChildren().front())->countChildren() > 0;
    for (int32_t i = 0; i < header->getNumItems(); ++i) {
        column* record = header->getColumn(i);
        if (record->minWidth != -1) continue;
        int32_t width = header->naturalItemWidth(i);
        // Without items the minimum stays at -1 and a later call measures it. Were it set now, the
        // caption's width alone would stand as the minimum for good.
        if (!items) continue;
        for (iterator it = begin(); !it.isEnd(); next(it))
            if (auto* item = dynamic_cast<FXQIconItem*>(it.element()))
                width = std::max(width, item->getCellWidth(record->id));
        // The widest of caption and cells counts: a caption of 40 with cells of 90 and 120 gives
        // 120.
        record->minWidth = width;
    }
    for (int32_t i = 0; i < header->getNumItems(); ++i) {
        column* record = header->getColumn(i);
        if (record->width == -1 && header->getColumnWidth(i) < 1 && !header->isColumnHidden(i))
            header->setItemSize(i, record->minWidth);
    }
}

// Shares the viewport's width out among the stretchable columns in proportion to their present
// widths; the others keep theirs. fillLastColumn then takes up what is left over.
void FXQIconList::fitColumns() {
    // Room for the vertical scrollbar is always set aside, shown or not, so the columns do not
    // jump when it appears.
    int32_t available = getViewportWidth() - (vertical_ ? vertical_->getDefaultWidth() : 0);
    const int32_t count = header->getNumItems();
    std::vector<int32_t> widths(count);
    std::vector<bool> stretch(count);
    int64_t sum = 0;
    int64_t total = 0;
    bool anyStretch = false;
    for (int32_t i = 0; i < count; ++i) {
        widths[i] = header->getColumnWidth(i);
        sum += widths[i];
        stretch[i] = (header->getColumn(i)->flags & column::kStretch) != 0;
        if (stretch[i]) {
            total += widths[i];
            anyStretch = true;
        }
    }
    // With nothing to stretch the widths stay as they are, and lastFitWidth is not touched.
    if (!anyStretch) return;
    // Nothing is shared out if the columns fit already or the room is the same as last time. The
    // second test keeps widths set by hand from being undone at the next layout.
    if (available != sum && available != lastFitWidth) {
        int64_t d = available - sum;
        std::vector<int32_t> now = widths;
        if (d > 0) {
            for (int32_t i = 0; i < count && total != 0; ++i) {
                if (!stretch[i]) continue;
                // Each column takes its part of what remains, at most doubling, so the last one
                // gets the rest without rounding loss. Widths 100 and 300 with 600 available: d is
                // 200, the first grows to 150, then 150 is left over a total of 300 and the second
                // grows to 450. With 1000 available the cap gives 200 and 600, and 200 stays free.
                const int64_t grown = std::min<int64_t>(widths[i] + d * widths[i] / total, 2 * int64_t{widths[i]});
                now[i] = static_cast<int32_t>(grown);
                d -= grown - widths[i];
                total -= widths[i];
            }
        } else if (d < 0) {
            // A column that would fall below its minimum is fixed there. That changes the ratio
            // for the others, so the pass starts again from the first column. Each restart fixes
            // one more, which bounds the loop.
            std::vector<bool> fixed(count, false);
            bool again = true;
            while (again && total != 0) {
                again = false;
                for (int32_t i = 0; i < count; ++i) {
                    if (!stretch[i] || fixed[i]) continue;
                    const double ratio = static_cast<double>(d) / static_cast<double>(total);
                    // The cast drops fractions, so the sum can come out slightly too wide. Three
                    // columns of 100 with 200 available give 67 each, 201 in all, and
                    // fillLastColumn takes the odd pixel from the last.
                    const int32_t shrunk = widths[i] + static_cast<int32_t>(widths[i] * ratio);
                    const int32_t floor = header->getColumn(i)->minWidth;
                    if (shrunk < 1 || shrunk < floor) {
                        fixed[i] = true;
                        // A minimum not yet measured is -1 and counts as 0.
                        now[i] = std::max(floor, 0);
                        d += now[i] - widths[i];
                        total -= widths[i];
                        again = true;
                        break;
                    }
                    now[i] = shrunk;
                }
            }
        }
        // Columns that do not stretch get their old width back, and hidden ones are held at 0.
        for (int32_t i = 0; i < count; ++i)
            header->setItemSize(i, header->isColumnHidden(i) ? 0 : now[i]);
    }
    // Runs even if nothing was shared out above, so the columns still fill the room after one of
    // them was resized.
    fillLastColumn();
    lastFitWidth = available;
}

void FXQIconList::fillLastColumn() {
    // May come out negative, in which case the chosen column shrinks. With 500 wide, a scrollbar
    // of 16 and columns of 200 and 250, 34 is free and the second becomes 284.
    int32_t free = getViewportWidth() - (vertical_ ? vertical_->getDefaultWidth() : 0);
    for (int32_t i = 0; i < header->getNumItems(); ++i) free -= header->getColumnWidth(i);
    // From the right, the first visible stretchable column that stays at or above its minimum
    // takes the whole difference. If none can, nothing changes.
    for (int32_t i = header->getNumItems() - 1; i >= 0; --i) {
        const column* record = header->getColumn(i);
        if (!(record->flags & column::kStretch) || header->isColumnHidden(i)) continue;
        const int32_t width = header->getColumnWidth(i) + free;
        if (width > 0 && width >= record->minWidth) {
            header->setItemSize(i, width);
            return;
        }
    }
}

// ---- the header's messages

long FXQIconList::onHeaderChanged(FXObject*, FXSelector, void*) {
    relayoutGroups(true);
    return 1;
}

long FXQIconList::onHeaderColumnShown(FXObject*, FXSelector, void* data) {
    // The header passes the column's index in the pointer itself, not the address of one; the
    // range test below guards its use.
    const auto index = static_cast<int32_t>(reinterpret_cast<intptr_t>(data));
    if (index >= 0 && index < header->getNumItems()) {
        const int32_t id = header->getColumn(index)->id;
        // The items get their cells for the column before computeMinWidths runs, as it measures
        // those cells.
        for (FXQTerminal* group : root_.getChildren())
            if (auto* iconGroup = dynamic_cast<FXQIconGroup*>(group)) iconGroup->addColumn(id);
    }
    computeMinWidths();
    relayoutGroups(true);
    return 1;
}

long FXQIconList::onHeaderColumnHidden(FXObject*, FXSelector, void* data) {
    const auto index = static_cast<int32_t>(reinterpret_cast<intptr_t>(data));
    if (index >= 0 && index < header->getNumItems()) {
        // Hiding leaves the column in the header, so its id can still be looked up by index.
        const int32_t id = header->getColumn(index)->id;
        for (FXQTerminal* group : root_.getChildren())
            if (auto* iconGroup = dynamic_cast<FXQIconGroup*>(group)) iconGroup->updateColumn(id);
    }
    computeMinWidths();
    relayoutGroups(true);
    return 1;
}

long FXQIconList::onHeaderCommand(FXObject*, FXSelector, void* data) {
    const auto index = static_cast<int32_t>(reinterpret_cast<intptr_t>(data));
    if (index >= 0 && index < header->getNumItems()) {
        column* record = header->getColumn(index);
        // Clicks on a column that is not sortable are answered but change nothing.
        if (record->flags & column::kSortable) sortByColumn(record);
    }
    return 1;
}

long FXQIconList::onHeaderUpdate(FXObject*, FXSelector, void*) {
    for (int32_t i = 0; i < header->getNumItems(); ++i) {
        const column* record = header->getColumn(i);
        uint8_t arrow = kArrowNone;
        // Columns remember their direction after the sort has moved on to another, so the key must
        // be tested too, or several headers would show an arrow.
        if (static_cast<uint32_t>(record->id) == sortKey) {
            if (record->sortDirection == 1)
                arrow = kArrowUp;
            else if (record->sortDirection == -1)
                arrow = kArrowDown;
        }
        header->setArrowDir(i, arrow);
    }
    return 1;
}

// ---- sorting

void FXQIconList::sortBy(int32_t id, int32_t direction) { setSortOrder(static_cast<uint32_t>(id), direction); }

// An id not in the header is ignored.
void FXQIconList::sortByColumnId(int32_t id) {
    const int32_t index = header->findColumn(id);
    if (index >= 0) sortByColumn(header->getColumn(index));
}

// A first click on a column sorts upwards, the next one downwards. Coming back to a column sorted
// earlier uses its remembered direction without turning it round.
void FXQIconList::sortByColumn(column* record) {
    if (!record) return;
    if (static_cast<uint32_t>(record->id) == sortKey) {
        // A column can be the sort key without a direction of its own if sortBy was called
        // directly. It first takes over the list's, so the click reverses what is on show: 1
        // becomes -1.
        if (record->sortDirection == 0) record->sortDirection = sortDirection;
        record->sortDirection = record->sortDirection == 1 ? -1 : 1;
    } else if (record->sortDirection == 0) {
        record->sortDirection = 1;
    }
    // The key and direction are set before the elements are sorted, so that the sort uses the new
    // ones.
    sortBy(record->id, record->sortDirection);
    sortElements();
}

// Gives the ascending order as -1, 0 or 1; the direction is not looked at here. The check column
// is tested first, then kSortByNumber, then kNumeric, and text is the fallback.
int32_t FXQIconList::compareItems(const FXQBrowserViewItem* a, const FXQBrowserViewItem* b, uint32_t key) {
    const auto id = static_cast<int32_t>(key);
    const int32_t index = header->findColumn(id);
    // A key without a column makes all items equal.
    if (index < 0 || !a || !b) return 0;
    const column* record = header->getColumn(index);
    if (id == column::kCheckColumn) {
        const FXQBrowserItem* first = a->getBrowserItem();
        const FXQBrowserItem* second = b->getBrowserItem();
        const int32_t one = first && browser && browser->isChecked(first) ? 1 : 0;
        const int32_t two = second && browser && browser->isChecked(second) ? 1 : 0;
        // Unchecked items come before checked ones: 0 - 1 gives -1. A missing item or browser
        // counts as unchecked.
        return one - two;
    }
    if (record->flags & column::kSortByNumber) {
        const FXQBrowserItem* first = a->getBrowserItem();
        const FXQBrowserItem* second = b->getBrowserItem();
        // The word is compared as a signed 32-bit number, so values from 0x80000000 up sort before
        // 0.
        const int32_t one = first ? static_cast<int32_t>(first->itemWord) : 0;
        const int32_t two = second ? static_cast<int32_t>(second->itemWord) : 0;
        // Compared and not subtracted, since the difference of two large numbers of opposite sign
        // would overflow.
        return one == two ? 0 : one < two ? -1 : 1;
    }
    const FXQIconItem* itemA = listIconItem(a);
    const FXQIconItem* itemB = listIconItem(b);
    if (record->flags & column::kNumeric) {
        const double one = itemA ? itemA->getColumnNumber(id) : 0;
        const double two = itemB ? itemB->getColumnNumber(id) : 0;
        return one == two ? 0 : one < two ? -1 : 1;
    }
    const FXWString& textA = listCellText(itemA, id);
    const FXWString& textB = listCellText(itemB, id);
    // Case is folded, so "Report" and "report" are equal. This goes by character codes, not by the
    // rules of a language.
    const int8_t order = textA.caseCompare(textB, U_FOLD_CASE_DEFAULT);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// ---- saved settings

void FXQIconList::saveSettings() {
    FXRegistry* settings = getApp()->getRegistry();
    // A list without a settingsName saves nothing.
    if (settingsName.isEmpty() || !settings) return;
    settings->writeStringEntry(settingsName, FXWString(kKeyViewStyle), viewStyleName(viewStyle).getTerminatedBuffer());
    // Without columns only the style is written, so stored column lists are not overwritten with
    // empty ones.
    if (header->getNumItems() < 1) return;
    const int32_t index = header->findColumn(static_cast<int32_t>(sortKey));
    // If the sort key matches no column, the sort entries already stored are left alone.
    if (index >= 0) {
        settings->writeStringEntry(settingsName, FXWString(kKeySortColumn),
                                   FXWString(header->getColumn(index)->key).getTerminatedBuffer());
        settings->writeIntEntry(settingsName, FXWString(kKeySortOrder), sortDirection);
    }
    settings->writeStringEntry(settingsName, FXWString(kKeyVisible), columnsText(header, true).getTerminatedBuffer());
    settings->writeStringEntry(settingsName, FXWString(kKeyOrder), columnsText(header, false).getTerminatedBuffer());
}

bool FXQIconList::loadSettings() {
    FXRegistry* settings = getApp()->getRegistry();
    if (settingsName.isEmpty() || !settings) return false;
    // The default's buffer must outlive the answer, which may be it.
    FXWString styleName = viewStyleName(viewStyle);
    const char16_t* style = settings->readStringEntry(settingsName, FXWString(kKeyViewStyle), styleName.getTerminatedBuffer());
    // With nothing stored, the name read back is that of the style on show and nothing changes. A
    // name that is unknown or not offered also leaves the style alone.
    setViewStyleByName(FXWString(style ? style : u""));
    const int32_t count = header->getNumItems();
    if (count >= 1) {
        const FXWString order(settings->readStringEntry(settingsName, FXWString(kKeyOrder), u""));
        if (!order.isEmpty()) {
            int32_t position = 0;
            // position counts the columns already placed, and each stored key is swapped into the
            // next place. With NAME, DETAILS, CHECK and "CHECK,NAME," stored, the first swap gives
            // CHECK, DETAILS, NAME and the second CHECK, NAME, DETAILS. Columns the text does not
            // name end up behind.
            for (int32_t field = 0; field < count; ++field) {
                const FXWString key = order.section(field, u',');
                if (key.isEmpty()) break;
                const int32_t index = header->findColumnByKey(key);
                // A key that matches no column is passed over without using up a place.
                if (index < 0) continue;
                // A key named twice stays where it was first put.
                if (index < position) continue;
                header->exchangeItems(position, index, false);
                ++position;
            }
        }
        const FXWString visible(settings->readStringEntry(settingsName, FXWString(kKeyVisible), u""));
        // Without a stored list the flags stay as they are; going on would hide every column.
        if (!visible.isEmpty()) {
            // All are hidden first and the named ones shown again, so a column missing from the
            // list stays hidden.
            for (int32_t i = 0; i < count; ++i) header->getColumn(i)->flags |= column::kHidden;
            for (int32_t field = 0;; ++field) {
                const FXWString key = visible.section(field, u',');
                if (key.isEmpty()) break;
                const int32_t index = header->findColumnByKey(key);
                if (index >= 0) header->getColumn(index)->flags &= ~column::kHidden;
            }
        }
        // The flags were changed directly and the swaps made one by one, so the header works out
        // its layout once at the end.
        header->recalc();
    }
    const FXWString sortColumn(settings->readStringEntry(settingsName, FXWString(kKeySortColumn), u""));
    if (!sortColumn.isEmpty()) {
        const int32_t index = header->findColumnByKey(sortColumn);
        if (index >= 0) {
            const int32_t direction = settings->readIntEntry(settingsName, FXWString(kKeySortOrder), sortDirection);
            column* record = header->getColumn(index);
            // The column needs the direction as well as the list, because onHeaderUpdate draws the
            // arrow from the column's own.
            record->sortDirection = direction;
            sortBy(record->id, direction);
        }
    }
    return true;
}

void FXQIconList::refresh(uint32_t flags) {
    // In check-click mode a rebuild or a change of the enabled state makes sure the check column
    // is there and visible. Nothing here hides it again when that mode ends.
    if ((flags & (BROWSER_REBUILD | BROWSER_ENABLED_CHANGED)) && browser &&
        (browser->getSelectMode() & SELECT_CHECKCLICK)) {
        int32_t index = header->findColumn(column::kCheckColumn);
        if (index < 0) {
            column record;
            record.id = column::kCheckColumn;
            // Set before getColumnInfo, which adds its flags to this one. It also marks the column
            // hidden, as kCheckShown is not set, so showColumn below is needed for a new column
            // too.
            record.flags = column::kSortable;
            if (getColumnInfo(record)) index = header->insertColumn(0, record, true);
        }
        if (index >= 0) header->showColumn(index, true);
    }
    // The base comes last, so that items it rebuilds find the check column in the header and
    // updateItem gives them a cell for it.
    FXQBrowserView::refresh(flags);
}
