/*
 * Shows the partitions and other holders of a disk browser as list rows, with columns for sizes,
 * letters, numbers and sector positions. The column id ties the parts together: it indexes the
 * flag table, picks the caption and the row text, and selects the comparison when the list is
 * sorted. addDefaultColumns puts the columns in and sets the first sort order, and createItem
 * builds a row for an item. Whatever this class does not handle itself, such as the NAME column's
 * record or items that are not holders, goes on to FXQDaListView.
 */
#include "diskviews/da_partition_list.h"

#include <iterator>

#include "diskviews/da_browser.h"
#include "diskviews/da_browser_item.h"
#include "runtime/message_catalogue.h"
#include "views/column_header.h"

namespace {

using PL = FXQDaPartitionList;
using pcol = FXQColumn;

// Holder text type per column, in column order (NAME has none).
const FXQDaListViewItem::textColumn kPartitionTextColumns[] = {
    {7, PL::COLUMN_FLAGS},         {4, PL::COLUMN_LETTER},       {3, PL::COLUMN_LABEL},
    {8, PL::COLUMN_CAPACITY},      {9, PL::COLUMN_FREE},         {10, PL::COLUMN_FREEPERCENT},
    {11, PL::COLUMN_USED},         {12, PL::COLUMN_USEDPERCENT}, {0, PL::COLUMN_TYPE},
    {5, PL::COLUMN_TYPENUMBER},    {13, PL::COLUMN_NUMBER},      {14, PL::COLUMN_BEGIN},
    {15, PL::COLUMN_END},          {16, PL::COLUMN_LETTER95},    {17, PL::COLUMN_LETTER9X},
    {18, PL::COLUMN_NUMBERXP},     {20, PL::COLUMN_NUMBERLINUX},
};

// The table of these is read by position, so its rows must stay in the order of the column ids: a
// row out of place would give a column the key and flags of another.
struct PartitionColumnInfo {
    const char16_t* key;
    uint32_t flags;
};

constexpr uint32_t kSortStretch = pcol::kSortable | pcol::kStretch;
// Columns with these flags start out hidden but keep their sort and stretch behaviour.
constexpr uint32_t kHiddenSortStretch = pcol::kHidden | kSortStretch;

// Indexed by column id; the captions are read where the record is filled.
const PartitionColumnInfo kPartitionColumns[PL::COLUMN_COUNT] = {
    {u"NAME", pcol::kFixed | kSortStretch},
    {u"FLAGS", kSortStretch | pcol::kCentreText},
    {u"LETTER", kHiddenSortStretch},
    {u"LABEL", kHiddenSortStretch},
    {u"CAPACITY", kSortStretch | pcol::kRightText},
    {u"FREE", kSortStretch | pcol::kRightText},
    {u"FREEPERCENT", pcol::kNoSortMenu | kHiddenSortStretch | pcol::kRightText},
    {u"USED", kHiddenSortStretch | pcol::kRightText},
    {u"USEDPERCENT", pcol::kNoSortMenu | kHiddenSortStretch | pcol::kRightText},
    {u"TYPE", kSortStretch},
    {u"TYPENUMBER", pcol::kNoSortMenu | kHiddenSortStretch},
    {u"NUMBER", kHiddenSortStretch},
    {u"BEGIN", kHiddenSortStretch},
    {u"END", kHiddenSortStretch},
    {u"LETTER95", kHiddenSortStretch},
    {u"LETTER9X", kHiddenSortStretch},
    {u"NUMBERXP", kHiddenSortStretch},
    {u"NUMBERLINUX", kHiddenSortStretch},
};

// Looks the text up on each call, so nothing here holds a caption from an earlier state of the
// catalogue. An id without a case of its own gets message 1237.
FXWString partition_column_caption(int32_t id) {
    switch (id) {
        case PL::COLUMN_FLAGS: return FXWString(Processor::message_text(1227));
        case PL::COLUMN_LETTER: return FXWString(Processor::message_text(1231));
        case PL::COLUMN_LABEL: return FXWString(Processor::message_text(1230));
        case PL::COLUMN_CAPACITY: return FXWString(Processor::message_text(1238));
        case PL::COLUMN_FREE: return FXWString(Processor::message_text(1228));
        case PL::COLUMN_FREEPERCENT: return FXWString(Processor::message_text(1229));
        case PL::COLUMN_USED: return FXWString(Processor::message_text(1242));
        case PL::COLUMN_USEDPERCENT: return FXWString(Processor::message_text(1243));
        case PL::COLUMN_TYPE: return FXWString(Processor::message_text(1240));
        case PL::COLUMN_TYPENUMBER: return FXWString(Processor::message_text(1241));
        case PL::COLUMN_NUMBER: return FXWString(Processor::message_text(1234));
        case PL::COLUMN_BEGIN: return FXWString(Processor::message_text(1239));
        case PL::COLUMN_END: return FXWString(Processor::message_text(1226));
        case PL::COLUMN_LETTER95: return FXWString(Processor::message_text(1232));
        case PL::COLUMN_LETTER9X: return FXWString(Processor::message_text(1233));
        case PL::COLUMN_NUMBERXP: return FXWString(Processor::message_text(1236));
        case PL::COLUMN_NUMBERLINUX: return FXWString(Processor::message_text(1235));
        default: return FXWString(Processor::message_text(1237));
    }
}

// A missing letter sorts after every letter.
int64_t partition_letter_key(char16_t letter) { return letter ? letter : 0x7fffffff; }

// Compares instead of subtracting, because a 64-bit difference could overflow or lose its high
// bits in the 32-bit result: 5 against 9 gives -1, 9 against 5 gives 1. Both arguments must have
// the same type, or T cannot be deduced.
template <typename T>
int32_t partition_order(T a, T b) {
    return a == b ? 0 : a < b ? -1 : 1;
}

// Sector counts and positions are 64-bit: a 1 TiB partition must not sort
// as a negative 32-bit number.
int64_t partition_used(const FXQDaHolder* holder) {
    // Both counts are made signed before the subtraction. With 1000 sectors and 250 free the
    // result is 750; should free exceed the total, as in 1010 of 1000, it is -10 and sorts low
    // instead of wrapping to a huge number.
    return static_cast<int64_t>(holder->sectorCount()) - static_cast<int64_t>(holder->freeSectors());
}

}  // namespace

FX_CLASS_RECORD(FXQDaPartitionListItem, FXQDaListViewItem, nullptr, 0)
FX_CLASS_RECORD(FXQDaPartitionList, FXQDaListView, nullptr, 0)

std::pair<const FXQDaListViewItem::textColumn*, size_t> FXQDaPartitionListItem::textColumns() const {
    // The table is static, so the pointer handed out stays valid for the life of the program.
    return {kPartitionTextColumns, std::size(kPartitionTextColumns)};
}

FXQDaPartitionList::FXQDaPartitionList(FXWindow* parent, FXQDaBrowser* browser, uint32_t options)
    : FXQDaListView(parent, browser, options) {}

// NAME and ids outside the enumeration go straight to the base class, which also keeps the table
// index in range. For the others the key, caption and flags are filled in first and the base class
// then sees the completed record; its result is dropped, since the column is known here.
bool FXQDaPartitionList::getColumnInfo(column& record) {
    if (record.id <= COLUMN_NAME || record.id >= COLUMN_COUNT) return FXQDaListView::getColumnInfo(record);
    const PartitionColumnInfo& info = kPartitionColumns[record.id];
    record.key = FXWString(info.key);
    record.caption = partition_column_caption(record.id);
    // Flags are added to those the caller already set, not put in their place.
    record.flags |= info.flags;
    FXQDaListView::getColumnInfo(record);
    return true;
}

void FXQDaPartitionList::addDefaultColumns() {
    for (int32_t id = COLUMN_NAME; id < COLUMN_COUNT; ++id) addColumn(id);
    // The columns come with create(): the list starts sorted by letter,
    // ascending (the saved settings may choose another order after this).
    sortBy(COLUMN_LETTER, 1);
}

// The row is filled by updateItem before it is returned, so the caller gets it with its contents
// in place.
FXQBrowserViewItem* FXQDaPartitionList::createItem(FXQBrowserViewGroup* group, FXQBrowserItem* item) {
    auto* row = new FXQDaPartitionListItem(group, item);
    updateItem(row);
    return row;
}

// An item must be a disk browser item of holder kind before the base class is asked. A null item
// or one of another type fails the cast and is not listed.
bool FXQDaPartitionList::isItemListed(const FXQBrowserItem* item) {
    const auto* da = dynamic_cast<const FXQDaBrowserItem*>(item);
    return da && da->isHolderKind() && FXQDaListView::isItemListed(item);
}

bool FXQDaPartitionList::isRecursive() { return (options_ & DALIST_RECURSIVE) != 0; }

// Returns a negative, zero or positive order for an ascending sort by the column whose id is the
// key. A null row or a column that is not in the header makes the rows equal, which leaves their
// order to the sort.
int32_t FXQDaPartitionList::compareItems(const FXQBrowserViewItem* a, const FXQBrowserViewItem* b, uint32_t key) {
    const auto id = static_cast<int32_t>(key);
    if (!a || !b || header->findColumn(id) < 0) return 0;
    const auto* one = dynamic_cast<const FXQDaHolder*>(a->getBrowserItem());
    const auto* two = dynamic_cast<const FXQDaHolder*>(b->getBrowserItem());
    // The casts give null for anything that is not a holder, and a mixed pair is left to the base
    // class as well, so the cases below can use both pointers unchecked.
    if (!one || !two || !one->isHolderKind() || !two->isHolderKind()) return FXQDaListView::compareItems(a, b, key);
    switch (id) {
        case COLUMN_FLAGS: {
            // The active flag decides first and the primary kind only breaks ties. Ascending order
            // therefore runs from neither, through primary only and active only, to active
            // primary.
            const bool activeA = one->getFlags() & FXQDaBrowserItem::FLAG_ACTIVE;
            const bool activeB = two->getFlags() & FXQDaBrowserItem::FLAG_ACTIVE;
            if (activeA != activeB) return activeA ? 1 : -1;
            const bool primaryA = one->getKind() == FXQDaBrowserItem::KIND_PRIMARY;
            const bool primaryB = two->getKind() == FXQDaBrowserItem::KIND_PRIMARY;
            return primaryA == primaryB ? 0 : primaryA ? 1 : -1;
        }
        case COLUMN_LETTER:
            return partition_order(partition_letter_key(one->letter()), partition_letter_key(two->letter()));
        case COLUMN_LETTER95:
            return partition_order(partition_letter_key(one->schemeLetter(2, 0)),
                                   partition_letter_key(two->schemeLetter(2, 0)));
        case COLUMN_LETTER9X:
            return partition_order(partition_letter_key(one->schemeLetter(3, 0)),
                                   partition_letter_key(two->schemeLetter(3, 0)));
        case COLUMN_CAPACITY: return partition_order(one->sectorCount(), two->sectorCount());
        case COLUMN_FREE:
        case COLUMN_FREEPERCENT: return partition_order(one->freeSectors(), two->freeSectors());
        case COLUMN_USED:
        case COLUMN_USEDPERCENT: return partition_order(partition_used(one), partition_used(two));
        // Only the low byte counts: 0x107 and 0x07 compare as equal.
        case COLUMN_TYPENUMBER: return partition_order(one->partitionType() & 0xffu, two->partitionType() & 0xffu);
        case COLUMN_NUMBER: return partition_order(one->partitionNumber(), two->partitionNumber());
        case COLUMN_BEGIN: return partition_order(one->firstSector(), two->firstSector());
        case COLUMN_END:
            // The end is taken as one past the last sector. Both sides are off by the same one, so
            // the order is that of the last sectors.
            return partition_order(one->firstSector() + one->sectorCount(), two->firstSector() + two->sectorCount());
        // Columns without a case here, such as LABEL and TYPE, are compared by the base class.
        default: return FXQDaListView::compareItems(a, b, key);
    }
}
