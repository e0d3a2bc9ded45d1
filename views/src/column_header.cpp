/*
 * Extends a header so that each item owns a column record with an id, a key and flags, and a
 * hidden column stays in the header at width 0. Showing, hiding and toggling all follow one path:
 * change the flag, tell the target, then ask for a new layout. Releasing the right button builds a
 * menu whose command ids encode column indexes, and the update and command handlers turn those ids
 * back into indexes. Items are made through createColumnItem, which getColumn relies on when it
 * casts them.
 */
#include "views/column_header.h"

#include <iterator>

#include "toolkit/app.h"
#include "toolkit/diagnostics.h"
#include "toolkit/font.h"
#include "toolkit/icon.h"
#include "toolkit/message_types.h"
#include "widgets/menu_caption.h"
#include "widgets/menu_command.h"
#include "widgets/menu_pane.h"

namespace {

// The toggle range appears twice on purpose: SEL_UPDATE sets the look of a menu entry and
// SEL_COMMAND acts on it, both with the same id for the same column.
const FXMapEntry kQHeaderMap[] = {
    fxMapRow(SEL_RIGHTBUTTONPRESS, 0, &FXQHeader::onRightBtnPress),
    fxMapRow(SEL_RIGHTBUTTONRELEASE, 0, &FXQHeader::onRightBtnRelease),
    fxMapRow(SEL_COMMAND, FXQHeader::ID_COLUMN_MENU, &FXQHeader::onCmdColumnMenu),
    fxMapRange(SEL_UPDATE, FXQHeader::ID_TOGGLE_FIRST, FXQHeader::ID_TOGGLE_LAST, &FXQHeader::onUpdToggleColumn),
    fxMapRange(SEL_COMMAND, FXQHeader::ID_TOGGLE_FIRST, FXQHeader::ID_TOGGLE_LAST, &FXQHeader::onCmdToggleColumn),
    fxMapRow(SEL_COMMAND, FXQHeader::ID_COLUMNS_CHANGED, &FXQHeader::onCmdColumnsChanged),
};

constexpr int32_t kHeaderIconGap = 4;

// The 32-bit value is widened to pointer size before the cast, so that it fits pointers of either
// width.
void* column_data_word(uint32_t data) { return reinterpret_cast<void*>(static_cast<uintptr_t>(data)); }

}  // namespace

FX_CLASS_RECORD(FXQHeaderItem, FXHeaderItem, nullptr, 0)

FXQHeaderItem::FXQHeaderItem() : column_(std::make_unique<FXQColumn>()) {}

// The record is copied, so the caller may drop its own. Caption, icon, width and data are also
// handed to the base item; a later change to the record alone does not reach that second copy,
// which naturalItemWidth reads.
FXQHeaderItem::FXQHeaderItem(const FXQColumn& column)
    : FXHeaderItem(column.caption, column.icon, column.width, column_data_word(column.data)),
      column_(std::make_unique<FXQColumn>(column)) {}

FXQHeaderItem::~FXQHeaderItem() = default;

FX_CLASS_RECORD(FXQHeader, FXHeader, kQHeaderMap, std::size(kQHeaderMap))

FXQHeader::FXQHeader(FXWindow* parent, FXObject* target, uint32_t selector, uint32_t options, int32_t x, int32_t y,
                     int32_t w, int32_t h, int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom)
    : FXHeader(parent, target, selector, options, x, y, w, h, padleft, padright, padtop, padbottom) {}

FXQHeader::~FXQHeader() { dropColumnMenu(); }

// Resets the pointer after the delete, so that a second call does nothing and create and destroy
// do not touch a dead pane.
void FXQHeader::dropColumnMenu() {
    if (!column_menu_) return;
    column_menu_->destroy();
    delete column_menu_;
    column_menu_ = nullptr;
}

void FXQHeader::create() {
    if (column_menu_ && !column_menu_->created()) column_menu_->create();
    FXHeader::create();
}

void FXQHeader::destroy() {
    if (column_menu_) column_menu_->destroy();
    FXHeader::destroy();
}

// Non-null data must point to an FXQColumn: it is cast without a test, and text, icon and size are
// then ignored in favour of the record.
FXHeaderItem* FXQHeader::createItem(const FXWString& text, FXIcon* icon, int32_t size, void* data) {
    if (data) return createColumnItem(*static_cast<const FXQColumn*>(data));
    // A plain item asked for by text: a record that says as much.
    FXQColumn column;
    column.caption = text;
    column.icon = icon;
    column.width = size;
    return createColumnItem(column);
}

FXQHeaderItem* FXQHeader::createColumnItem(const FXQColumn& column) { return new FXQHeaderItem(column); }

// The cast is unchecked, so items_ may hold nothing but FXQHeaderItem objects. The index is
// checked first because it is used directly on items_.
FXQColumn* FXQHeader::getColumn(int32_t index) const {
    checkIndex(index, "getColumn");
    return static_cast<FXQHeaderItem*>(items_[index].get())->getColumn();
}

bool FXQHeader::isItemShown(int32_t index) const { return !isColumnHidden(index); }

bool FXQHeader::isColumnHidden(int32_t index) const { return (getColumn(index)->flags & FXQColumn::kHidden) != 0; }

// Ids are not checked for being unique; with duplicates the lowest index wins.
int32_t FXQHeader::findColumn(int32_t id) const {
    for (int32_t i = 0; i < getNumItems(); ++i)
        if (getColumn(i)->id == id) return i;
    return -1;
}

int32_t FXQHeader::findColumnByKey(const FXWString& key) const {
    for (int32_t i = 0; i < getNumItems(); ++i)
        if (getColumn(i)->key == key) return i;
    return -1;
}

// Hiding leaves the item's size alone, so a column shown again comes back with the width it had.
int32_t FXQHeader::getColumnWidth(int32_t index) const {
    return isColumnHidden(index) ? 0 : getItemSize(index);
}

// The pointer argument carries the index itself, not an address. Column 0 therefore arrives as a
// null pointer, which the target must not read as "no column".
void FXQHeader::tellColumn(uint32_t type, int32_t index) {
    if (target_) target_->dispatchMessage(this, fxsel(type, message_), reinterpret_cast<void*>(intptr_t{index}));
}

// The flag is changed before the target is told, so a handler that asks isColumnHidden gets the
// new answer. A column already shown returns early, without message or layout.
void FXQHeader::showColumn(int32_t index, bool notify_target) {
    FXQColumn* column = getColumn(index);
    if (!(column->flags & FXQColumn::kHidden)) return;
    column->flags &= ~FXQColumn::kHidden;
    if (notify_target) tellColumn(SEL_INSERTED, index);
    recalc();
}

// The target gets SEL_DELETED although the item stays in the header, so the indexes of the other
// columns do not shift.
void FXQHeader::hideColumn(int32_t index, bool notify_target) {
    FXQColumn* column = getColumn(index);
    if (column->flags & FXQColumn::kHidden) return;
    column->flags |= FXQColumn::kHidden;
    if (notify_target) tellColumn(SEL_DELETED, index);
    recalc();
}

int32_t FXQHeader::insertColumn(int32_t index, const FXQColumn& column, bool notify_target) {
    const int32_t at = insertItem(index, createColumnItem(column), notify_target);
    recalc();
    return at;
}

int32_t FXQHeader::appendColumn(const FXQColumn& column, bool notify_target) {
    const int32_t at = appendItem(createColumnItem(column), notify_target);
    recalc();
    return at;
}

// Adds padding, both borders, the text and the icon with its gap. With padding 4 and 4, border 1,
// text 50 and icon 16 this gives 8 + 2 + 50 + 16 + 4 = 80. An index out of range gives 0.
int32_t FXQHeader::naturalItemWidth(int32_t index) const {
    if (index < 0 || index >= getNumItems()) return 0;
    const FXHeaderItem* item = items_[index].get();
    int32_t width = padleft_ + padright_ + 2 * border_;
    if (!item->getText().isEmpty() && font_) width += font_->getTextWidth(item->getText());
    if (item->getIcon()) width += item->getIcon()->getWidth() + kHeaderIconGap;
    return width;
}

// The column menu.

bool FXQHeader::fillColumnMenu(FXMenuPane* pane) {
    bool added = false;
    // Stops where the toggle ids run out: if they went from 100 to 131, columns 0 to 31 could get
    // an entry. The id comes from the column index, not the place in the menu, so skipped columns
    // do not shift it.
    for (int32_t i = 0; i < getNumItems() && i <= static_cast<int32_t>(ID_TOGGLE_LAST - ID_TOGGLE_FIRST); ++i) {
        const FXQColumn* column = getColumn(i);
        if (column->flags & FXQColumn::kNotOffered) continue;
        new FXMenuCommand(pane, column->caption, nullptr, this, ID_TOGGLE_FIRST + i, MENU_SINGLE_LINE);
        added = true;
    }
    return added;
}

// Reports the press as handled; the menu opens on the release.
long FXQHeader::onRightBtnPress(FXObject*, FXSelector, void*) { return 1; }

long FXQHeader::onRightBtnRelease(FXObject*, FXSelector, void*) {
    dispatchMessage(this, fxsel(SEL_COMMAND, ID_COLUMN_MENU), nullptr);
    return 1;
}

// Builds the menu afresh each time, so it matches the present columns. The pane is kept after
// popup returns, since its entries are still to be used, and goes at the next call or with the
// header.
long FXQHeader::onCmdColumnMenu(FXObject*, FXSelector, void*) {
    dropColumnMenu();
    column_menu_ = new FXMenuPane(this);
    if (!fillColumnMenu(column_menu_)) {
        dropColumnMenu();
        return 1;
    }
    column_menu_->create();
    int32_t x = 0, y = 0;
    uint32_t buttons = 0;
    if (FXWindow* root = getRoot()) root->getCursorPosition(x, y, buttons);
    column_menu_->popup(nullptr, x, y);
    return 1;
}

long FXQHeader::onUpdToggleColumn(FXObject* sender, FXSelector selector, void*) {
    // The message map only sends ids within the toggle range, so the index cannot be negative and
    // only the upper end is tested.
    const int32_t index = static_cast<int32_t>(fxselid(selector)) - ID_TOGGLE_FIRST;
    if (!sender || index >= getNumItems()) return 0;
    const uint32_t flags = getColumn(index)->flags;
    auto send = [&](uint32_t id) { sender->dispatchMessage(this, fxsel(SEL_COMMAND, id), nullptr); };
    if (flags & FXQColumn::kFixed) {
        send(ID_DISABLE);
        send(ID_CHECK);
    } else {
        send((flags & FXQColumn::kHidden) ? ID_UNCHECK : ID_CHECK);
    }
    return 1;
}

long FXQHeader::onCmdToggleColumn(FXObject*, FXSelector selector, void*) {
    const int32_t index = static_cast<int32_t>(fxselid(selector)) - ID_TOGGLE_FIRST;
    // A menu left over from before a column went away.
    if (index >= getNumItems()) return 0;
    FXQColumn* column = getColumn(index);
    column->flags ^= FXQColumn::kHidden;
    // Chosen from the flag after the flip: a shown column has just become hidden and reports
    // SEL_DELETED.
    tellColumn((column->flags & FXQColumn::kHidden) ? SEL_DELETED : SEL_INSERTED, index);
    recalc();
    return 1;
}

// The -1 stands in place of a column index, because a new order concerns no single column.
long FXQHeader::onCmdColumnsChanged(FXObject*, FXSelector, void*) {
    if (!target_) return 0;
    return target_->dispatchMessage(this, fxsel(SEL_CHANGED, message_), reinterpret_cast<void*>(intptr_t{-1}));
}
