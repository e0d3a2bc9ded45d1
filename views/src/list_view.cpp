// The list view: its children, the sharing of its width among the columns,
// sorting, the cell tips and the messages it passes on to its target.
#include "views/list_view.h"

#include <algorithm>
#include <iterator>

#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/font.h"
#include "toolkit/message_types.h"
#include "views/column_header.h"
#include "views/list_tooltip.h"
#include "widgets/menu_pane.h"
#include "widgets/scrollbar.h"

namespace {

const FXMapEntry kQListMap[] = {
    fxMapRow(SEL_UPDATE, FXWindow::ID_QUERY_TIP, &FXQList::onQueryTip),
    fxMapRow(SEL_MOTION, 0, &FXQList::onMotion),
};

const FXMapEntry kListViewMap[] = {
    fxMapRow(SEL_COMMAND, FXQListView::ID_HEADER, &FXQListView::onCmdHeader),
    fxMapRow(SEL_UPDATE, FXQListView::ID_HEADER, &FXQListView::onUpdHeader),
    fxMapRow(SEL_CHANGED, FXQListView::ID_HEADER, &FXQListView::onHeaderColumns),
    fxMapRow(SEL_INSERTED, FXQListView::ID_HEADER, &FXQListView::onHeaderColumns),
    fxMapRow(SEL_DELETED, FXQListView::ID_HEADER, &FXQListView::onHeaderColumns),
    fxMapRow(SEL_COMMAND, FXQListView::ID_CELL_TIP, &FXQListView::onCmdCellTip),
    fxMapRow(SEL_SELECTED, FXQListView::ID_LIST, &FXQListView::onListSelected),
    fxMapRow(SEL_DESELECTED, FXQListView::ID_LIST, &FXQListView::onListDeselected),
    fxMapRow(SEL_CHANGED, FXQListView::ID_LIST, &FXQListView::onListChanged),
    fxMapRow(SEL_COMMAND, FXQListView::ID_POPUP, &FXQListView::onCmdPopup),
};

// The inner list's motion note to its view.
constexpr uint32_t kListMotionCommand = 62;
// Header options: buttons that track, in a thick frame, or in a thin one
// when the view asks for style 1.
constexpr uint32_t kHeaderOptions = 0x2f000;
constexpr uint32_t kPlainHeaderOptions = 0x27000;
// The header style is a bit field in the view's options: masked and moved down by 25 bits, it must
// equal 1 for the plain header, so 0x2000000 within the mask selects it.
constexpr uint32_t kHeaderStyleShift = 25;
constexpr int32_t kHeaderPad = 2;
constexpr int32_t kListRows = 255;
// Must stay equal to kCellInset in list_view_item.cpp, because onCmdCellTip() lays a cell out
// again to find where draw() put its text.
constexpr int32_t kViewCellInset = 4;

}  // namespace

// The inner list.

FX_CLASS_RECORD(FXQList, FXList, kQListMap, std::size(kQListMap))

FXQList::FXQList(FXWindow* parent, int32_t visibleRows, FXObject* target, uint32_t selector, uint32_t options)
    : FXList(parent, visibleRows, target, selector, options) {}

// The original sender is passed on rather than this list, since onCmdCellTip() uses it to tell the
// tooltip from other askers. An answer of 0 from the target means there is no tip here, and
// FLAG_TIP stays as it was. A list without a target skips the question and sets the flag.
long FXQList::onQueryTip(FXObject* sender, FXSelector, void* data) {
    if (target_ && !target_->dispatchMessage(sender, fxsel(SEL_COMMAND, FXQListView::ID_CELL_TIP), data)) return 0;
    flags_ |= FLAG_TIP;
    return 1;
}

// FLAG_TIP is cleared first, so the mark left by an answered tip query does not outlast the next
// pointer move. The target's answer is ignored, and the result is that of FXList::onMotion().
long FXQList::onMotion(FXObject* sender, FXSelector selector, void* data) {
    flags_ &= ~FLAG_TIP;
    if (target_) target_->dispatchMessage(sender, fxsel(SEL_COMMAND, kListMotionCommand), data);
    // The list's own tracking still runs: a drag over the rows moves the
    // current row as in any list.
    return FXList::onMotion(sender, selector, data);
}

// Called with true, it takes the focus mark off the current row; called with false, it puts the
// mark back. It does nothing when the list lacks the focus or the current index is outside the
// rows.
void FXQList::keepFocusMark(bool before) {
    if (!hasFocus() || current_ < 0 || current_ >= getNumItems()) return;
    items_[current_]->setFocus(!before);
}

// The view.

FX_CLASS_RECORD(FXQListView, FXScrollArea, kListViewMap, std::size(kListViewMap))

FXQListView::FXQListView(FXWindow* parent, FXObject* target, uint32_t selector, uint32_t options, int32_t x,
                         int32_t y, int32_t w, int32_t h)
    : FXScrollArea(parent, options, x, y, w, h) {
    flags_ |= FLAG_ENABLED;
    // The view scrolls; the inner list is as tall as its rows and never
    // shows bars of its own.
    list_ = new FXQList(this, kListRows, this, ID_LIST, (options & LIST_MASK) | HSCROLLER_NEVER | VSCROLLER_NEVER);
    // The tip is built on list_, so the list has to exist first.
    tooltip_ = std::make_unique<FXQListTooltip>(list_, TOOLTIP_PERMANENT);
    const bool plain = ((options & QLISTVIEW_HEADER_STYLE_MASK) >> kHeaderStyleShift) == 1;
    // The header reports to this view under ID_HEADER, so column clicks, column changes and arrow
    // updates all arrive through kListViewMap.
    header_ = new FXQHeader(this, this, ID_HEADER, plain ? kPlainHeaderOptions : kHeaderOptions, 0, 0, 0, 0,
                            kHeaderPad, kHeaderPad, kHeaderPad, kHeaderPad);
    target_ = target;
    message_ = selector;
}

// The tip is not left to the children's cleanup: tooltip_ owns it. It goes here, before the base
// destructor runs, while the list it was built on still exists.
FXQListView::~FXQListView() {
    if (tooltip_) tooltip_->destroy();
    tooltip_.reset();
}

void FXQListView::create() {
    // A parent created again creates its children again: the columns come
    // once.
    const bool again = created();
    // created() is read above this call because the call itself changes the answer, and the
    // columns would then be skipped the first time too.
    FXScrollArea::create();
    if (again) return;
    addColumns();
    // Needs the columns from addColumns(). Once measured, a minimum is no longer -1, so rows added
    // later do not widen it.
    computeAutoWidths();
    tooltip_->create();
    tooltip_->setFont(list_->getFont());
    tooltip_->hide();
}

void FXQListView::destroy() {
    tooltip_->destroy();
    FXScrollArea::destroy();
}

// Placing the children sets the sizes from which the scroll area decides on its bars. If the
// vertical bar then appears or goes, the room for the columns has changed, so the children are
// placed a second time.
void FXQListView::layout() {
    placeChildren();
    const bool bar_shown = vertical_ && vertical_->shown();
    FXScrollArea::layout();
    if (vertical_ && vertical_->shown() != bar_shown) placeChildren();
    flags_ &= ~FLAG_DIRTY;
}

// The mask is ignored: whatever changed, the rows are cleared and filled again.
void FXQListView::sendUpdate(uint32_t) { refill(); }

// The width of a vertical bar shown without a horizontal one is taken off, so a header 400 wide
// beside a bar 15 wide reports 385.
int32_t FXQListView::getContentWidth() {
    int32_t width = header_->getDefaultWidth();
    if (vertical_ && vertical_->shown() && !horizontal_->shown()) width -= vertical_->getDefaultWidth();
    return width;
}

int32_t FXQListView::getContentHeight() { return list_->getContentHeight() + header_height_; }

// The header follows x only, so it stays at the top while the rows move under it. Both offsets run
// negative as the view scrolls: a pos_y_ of -40 means the rows have moved up by 40.
void FXQListView::moveContents(int32_t x, int32_t y) {
    pos_x_ = x;
    pos_y_ = y;
    header_->move(x, 0);
    list_->move(x, y + header_height_);
}

int32_t FXQListView::availableWidth() const {
    int32_t width = width_;
    if (vertical_ && vertical_->shown()) width -= vertical_->getDefaultWidth();
    return width;
}

int32_t FXQListView::rowHeight() const {
    list_->getContentHeight();  // measures the rows when they changed
    return list_->getItemHeight();
}

FXQListViewItem* FXQListView::row(int32_t index) const { return list_->row(index); }

// The order matters: header_height_ has to be set before the list is placed below it, and the
// columns need their final widths before the header's default width is used for both children.
void FXQListView::placeChildren() {
    if (options_ & QLISTVIEW_NO_HEADER) {
        header_->hide();
        header_height_ = 0;
    } else {
        header_->show();
        header_height_ = header_->getDefaultHeight();
    }
    shareColumnWidths();
    header_->position(pos_x_, 0, header_->getDefaultWidth(), header_height_);
    const int32_t list_height = std::max(list_->getDefaultHeight(), list_->getContentHeight());
    list_->position(pos_x_, header_height_ + pos_y_, header_->getDefaultWidth(), list_height);
    // One step of the vertical bar moves by one row.
    if (vertical_) vertical_->setLine(rowHeight());
}

// Scales the kStretch columns so that all columns together fill the available width, each in
// proportion to its present width. Columns without the flag count towards the total but keep their
// size. With no stretchable column, nothing is changed and last_width_ is not updated.
void FXQListView::shareColumnWidths() {
    const int32_t available = availableWidth();
    const int32_t count = header_->getNumItems();
    int32_t total = 0;
    int32_t stretch = 0;
    bool any_stretchable = false;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t width = header_->getColumnWidth(i);
        total += width;
        if (header_->getColumn(i)->flags & FXQColumn::kStretch) {
            any_stretchable = true;
            stretch += width;
        }
    }
    if (!any_stretchable) return;
    int32_t d = available - total;
    // Stretchable columns all of width 0 have no share to scale.
    if (d != 0 && available != last_width_ && stretch != 0) {
        std::vector<int32_t> members;
        for (int32_t i = 0; i < count; ++i)
            if ((header_->getColumn(i)->flags & FXQColumn::kStretch) && header_->getColumnWidth(i) > 0)
                members.push_back(i);
        // Indexed by column, not by position in members, hence one entry for each column of the
        // header.
        std::vector<int32_t> widths(count, 0);
        auto scaled = [&](int32_t i, double ratio) {
            const int32_t width = header_->getColumnWidth(i);
            return width + static_cast<int32_t>(width * ratio);
        };
        if (d > 0) {
            const double ratio = static_cast<double>(d) / stretch;
            // With 500 available and two stretchable columns of 100 and 300, d is 100, stretch 400
            // and the ratio 0.25, which gives 125 and 375. Fractions are dropped by the cast, and
            // fitLastColumn() hands out what is left over.
            for (int32_t i : members) header_->setItemSize(i, scaled(i, ratio));
        } else {
            std::vector<int32_t> fixed;
            // A column that would fall below its minimum, or to zero, leaves the sharing and is
            // set to its minimum at the end. That changes the ratio for the others, so the pass
            // starts again with one member fewer, which bounds the number of passes.
            for (;;) {
                const double ratio = static_cast<double>(d) / stretch;
                bool fixed_one = false;
                for (auto it = members.begin(); it != members.end(); ++it) {
                    const int32_t i = *it;
                    widths[i] = scaled(i, ratio);
                    const int32_t minimum = header_->getColumn(i)->minWidth;
                    if (widths[i] <= 0 || widths[i] < minimum) {
                        const int32_t width = header_->getColumnWidth(i);
                        fixed.push_back(i);
                        // Erasing makes the iterator invalid, so the loop over the members has to
                        // be left after this.
                        members.erase(it);
                        stretch -= width;
                        d -= width - minimum;
                        fixed_one = true;
                        break;
                    }
                }
                // When the last member has gone stretch is 0, and another pass would divide by it.
                if (!fixed_one || stretch == 0) break;
            }
            // Sizes are written only after the loop, because scaled() reads the present widths
            // from the header and each pass has to start from the same ones.
            for (int32_t i : members) header_->setItemSize(i, widths[i]);
            for (int32_t i : fixed) header_->setItemSize(i, header_->getColumn(i)->minWidth);
        }
    }
    // Runs even when nothing was scaled, so a column resized at an unchanged view width is still
    // balanced by a stretchable one.
    fitLastColumn();
    last_width_ = available;
}

// Gives the whole difference between room and columns to one visible stretchable column, trying
// from the right. With 500 available and 497 used, a last column of 120 becomes 123. The
// difference may be negative: at -30, a column of 40 with a minimum of 20 would drop to 10, so the
// next one to the left is tried. If none can take it, the widths stay as they are.
void FXQListView::fitLastColumn() {
    const int32_t available = availableWidth();
    const int32_t count = header_->getNumItems();
    int32_t total = 0;
    for (int32_t i = 0; i < count; ++i) total += header_->getColumnWidth(i);
    const int32_t leftover = available - total;
    for (int32_t i = count - 1; i >= 0; --i) {
        const FXQColumn* column = header_->getColumn(i);
        if (!(column->flags & FXQColumn::kStretch) || (column->flags & FXQColumn::kHidden)) continue;
        const int32_t width = header_->getItemSize(i) + leftover;
        if (width > 0 && width >= column->minWidth) {
            header_->setItemSize(i, width);
            list_->update(0, 0, list_->getWidth(), list_->getHeight());
            return;
        }
    }
}

// A minWidth or width of -1 asks for measuring. The minimum becomes the widest of the header item
// and the column's cells: a title of 50 and cells of 68 and 40 give 68. Minimums are settled in
// the first loop because the second copies them into the unset widths.
void FXQListView::computeAutoWidths() {
    const int32_t count = header_->getNumItems();
    for (int32_t i = 0; i < count; ++i) {
        FXQColumn* column = header_->getColumn(i);
        if (column->minWidth != -1) continue;
        int32_t widest = header_->naturalItemWidth(i);
        FXQListViewItem::cellLayoutRecord layout;
        for (int32_t r = 0; r < list_->getNumItems(); ++r) {
            // The empty box does no harm to the measurement, as only naturalWidth is read, and
            // that comes from the text and icon rather than from the box.
            row(r)->cellLayout(layout, *column, list_, 0, 0, 0, 0);
            widest = std::max(widest, layout.naturalWidth);
        }
        column->minWidth = widest;
    }
    for (int32_t i = 0; i < count; ++i) {
        FXQColumn* column = header_->getColumn(i);
        if (column->width != -1) continue;
        column->width = column->minWidth;
        header_->setItemSize(i, column->minWidth);
    }
}

// Rows.

void FXQListView::refill() {
    refillRequest request;
    // The target can stop the refill only by handling the message and clearing goOn. Without a
    // target, or when the message goes unhandled, the rows are refilled.
    if (target_ && target_->dispatchMessage(this, fxsel(SEL_COMMAND, message_), &request) && !request.goOn) return;
    list_->clearItems(false);
    fillItems();
}

FXQListViewItem* FXQListView::createItem(const FXWString& text, FXIcon* icon, uint32_t data) {
    return new FXQListViewItem(text, icon, data, header_);
}

// With this answer, addColumn() adds nothing; an override fills in the column whose id is already
// set and returns true.
bool FXQListView::describeColumn(FXQColumn&) { return false; }

// With this empty body, refill() leaves the list without rows.
void FXQListView::fillItems() {}

void FXQListView::addColumns() {}

void FXQListView::appendColumn(const FXQColumn& column) { header_->appendColumn(column, false); }

void FXQListView::addColumn(int32_t id) {
    FXQColumn column;
    column.id = id;
    if (describeColumn(column)) appendColumn(column);
}

void FXQListView::removeItem(int32_t index, bool notify) { list_->removeItem(index, notify); }

std::unique_ptr<FXQListViewItemId> FXQListView::makeItemId(int32_t index) {
    return std::make_unique<FXQListViewItemId>(index);
}

// The row gets the header before it enters the list, since its height and its cells are worked out
// from the header's columns. Without one it draws only its background and is one text line high.
int32_t FXQListView::appendItem(FXQListViewItem* item) {
    item->setHeader(header_);
    return list_->appendItem(item, false);
}

int32_t FXQListView::insertItem(int32_t index, FXQListViewItem* item) {
    item->setHeader(header_);
    return list_->insertItem(index, item, false);
}

// The search starts after index, so -1 finds the first selected row, and passing each result back
// in walks through the rest until -1 comes back.
int32_t FXQListView::findNextSelected(int32_t index) const {
    for (int32_t i = std::max(index + 1, 0); i < list_->getNumItems(); ++i)
        if (list_->isItemSelected(i)) return i;
    return -1;
}

// Scrolls no further than needed. With rows 20 high, row 10 spans 200 to 220; with a viewport of
// 120 and a header of 20, 100 are visible, so from pos_y_ 0 the view moves to -120 and the row
// ends at the lower edge. From pos_y_ -300 the row lies above the view, which then moves to -200.
// An index outside the rows, or a view not yet created, is ignored.
void FXQListView::makeRowVisible(int32_t index) {
    if (!created() || index < 0 || index >= list_->getNumItems()) return;
    const int32_t height = rowHeight();
    const int32_t top = index * height;
    if (pos_y_ + top < 0) {
        setPosition(pos_x_, -top);
        return;
    }
    const int32_t bottom = (index + 1) * height;
    const int32_t visible = viewport_h_ - header_height_;
    if (pos_y_ + bottom < visible) return;
    setPosition(pos_x_, visible - bottom);
}

void FXQListView::sortRows() {
    const FXQColumn* column = findColumn(sort_column_);
    if (!column) return;
    const int32_t id = column->id;
    const int32_t direction = column->sortDirection;
    list_->orderRows([id, direction](const FXQListViewItem* a, const FXQListViewItem* b) {
        // Row a goes first when compare() gives exactly the direction: 1 puts the greater row
        // first, -1 the lesser. Overrides of compare() should keep to 1, 0 and -1, as another
        // value never matches.
        return a->compare(b, id) == direction;
    });
    list_->update(0, 0, list_->getWidth(), list_->getHeight());
}

// Sorting again by the same column turns its direction round. Another column keeps the direction
// it had before, or starts at -1, the lesser rows first, if it had none.
void FXQListView::sortByColumn(FXQColumn* column) {
    if (!column) return;
    if (column->id == sort_column_)
        column->sortDirection = column->sortDirection == 1 ? -1 : 1;
    else if (column->sortDirection == 0)
        column->sortDirection = -1;
    sort_column_ = column->id;
    sortRows();
}

FXQColumn* FXQListView::findColumn(int32_t id) const {
    const int32_t index = header_->findColumn(id);
    return index < 0 ? nullptr : header_->getColumn(index);
}

// Builds an id for each row in turn, so the search takes time in proportion to the number of rows.
int32_t FXQListView::findItemIndex(const FXQListViewItemId& id) {
    for (int32_t i = 0; i < list_->getNumItems(); ++i)
        if (makeItemId(i)->equals(id)) return i;
    return -1;
}

FXQListViewItem* FXQListView::getCurrentItem() const {
    const int32_t current = list_->getCurrentItem();
    return current < 0 ? nullptr : row(current);
}

// A disabled row, an index outside the rows or the QLISTVIEW_NO_SELECT option clears the selection
// instead. Passing -1 is therefore a way to select nothing, and makeRowVisible() ignores such an
// index.
void FXQListView::selectRow(int32_t index, bool notify) {
    makeRowVisible(index);
    if (index >= 0 && index < list_->getNumItems() && list_->isItemEnabled(index) &&
        !(options_ & QLISTVIEW_NO_SELECT))
        list_->selectItem(index, notify);
    else
        list_->killSelection(notify);
}

void FXQListView::deselectRow(int32_t index, bool notify) {
    if (index >= 0 && index < list_->getNumItems()) list_->deselectItem(index, notify);
}

// Messages.

long FXQListView::onCmdHeader(FXObject*, FXSelector, void* data) {
    // The data pointer carries the column's index itself, not an address.
    const auto index = static_cast<int32_t>(reinterpret_cast<intptr_t>(data));
    if (index >= 0 && index < header_->getNumItems()) {
        FXQColumn* column = header_->getColumn(index);
        if (column->flags & FXQColumn::kSortable) sortByColumn(column);
    }
    return 1;
}

// The arrows are derived anew from sort_column_ and the column's direction at each update, so
// sorting code need not touch them.
long FXQListView::onUpdHeader(FXObject*, FXSelector, void*) {
    for (int32_t i = 0; i < header_->getNumItems(); ++i) {
        const FXQColumn* column = header_->getColumn(i);
        uint8_t arrow = HEADER_ARROW_NONE;
        if (column->id == sort_column_ && column->sortDirection == 1)
            arrow = HEADER_ARROW_DOWN;
        else if (column->id == sort_column_ && column->sortDirection == -1)
            arrow = HEADER_ARROW_UP;
        header_->setArrowDir(i, arrow);
    }
    return 1;
}

long FXQListView::onHeaderColumns(FXObject*, FXSelector, void*) {
    // A column resized, hidden or shown: the cells move with it.
    recalc();
    list_->update(0, 0, list_->getWidth(), list_->getHeight());
    return 1;
}

// Answers two kinds of asker. The tooltip gets the full text of a cell that was cut short; another
// sender gets the cell's help text. A result of 0 means there is nothing to show at this point.
long FXQListView::onCmdCellTip(FXObject* sender, FXSelector, void* data) {
    int32_t x = 0, y = 0;
    if (const auto* event = static_cast<const FXEvent*>(data)) {
        x = event->win_x;
        y = event->win_y;
    } else {
        uint32_t buttons = 0;
        list_->getCursorPosition(x, y, buttons);
    }
    const int32_t index = list_->getItemAt(x, y);
    if (index < 0) return 0;
    int32_t left = 0;
    int32_t column = -1;
    for (int32_t i = 0; i < header_->getNumItems(); ++i) {
        const int32_t width = header_->getColumnWidth(i);
        // The right edge belongs to the next column: with widths 100 and 50, x = 100 falls in the
        // second. A column of width 0 is never hit.
        if (left <= x && x < left + width) {
            column = i;
            break;
        }
        left += width;
    }
    if (column < 0) return 0;
    const FXQColumn* record = header_->getColumn(column);
    const int32_t width = header_->getColumnWidth(column);
    FXQListViewItem* item = row(index);
    FXWString text;
    if (sender == tooltip_.get()) {
        if (!item->getCellText(record->id, text, width - 2 * kViewCellInset)) return 0;
        const int32_t height = rowHeight();
        FXQListViewItem::cellLayoutRecord layout;
        // Lays out the box that draw() uses, inset on both sides, so a column of 100 leaves 92.
        // The row's top follows from its index because the rows share one height.
        item->cellLayout(layout, *record, list_, left + kViewCellInset, index * height,
                         width - 2 * kViewCellInset, height);
        // Text that fits the cell needs no tip.
        if (!layout.cut) return 0;
        FXPoint point{static_cast<int16_t>(layout.textX), static_cast<int16_t>(layout.textY)};
        // The tip is placed in root coordinates, over the start of the cell's own text.
        list_->localToRoot(point);
        tooltip_->setText(text);
        tooltip_->placeTip(point.x, point.y);
        return 1;
    }
    if (sender && item->getCellHelp(record->id, text)) {
        sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_SETSTRINGVALUE), &text);
        return 1;
    }
    return 0;
}

// Passed on with the view as sender and its own message, so the target never deals with the inner
// list.
long FXQListView::onListSelected(FXObject*, FXSelector, void* data) {
    return target_ ? target_->dispatchMessage(this, fxsel(SEL_SELECTED, message_), data) : 0;
}

long FXQListView::onListDeselected(FXObject*, FXSelector, void* data) {
    return target_ ? target_->dispatchMessage(this, fxsel(SEL_DESELECTED, message_), data) : 0;
}

long FXQListView::onListChanged(FXObject*, FXSelector, void* data) {
    if (target_) target_->dispatchMessage(this, fxsel(SEL_CHANGED, message_), data);
    // The current row is read after the target has answered, so a change the target makes to it is
    // followed. With no current row the call does nothing.
    makeRowVisible(list_->getCurrentItem());
    return 1;
}

long FXQListView::onCmdPopup(FXObject*, FXSelector, void* data) {
    // The menu opens only for a message without data.
    if (data || !popup_menu_) return 1;
    int32_t x = 0, y = 0;
    uint32_t buttons = 0;
    // The menu is opened at the pointer's place on the root window, and is created the first time
    // it is needed.
    if (FXWindow* root = getRoot()) root->getCursorPosition(x, y, buttons);
    if (!popup_menu_->created()) popup_menu_->create();
    popup_menu_->popup(nullptr, x, y);
    return 1;
}
