// The list's items and their bookkeeping: insertion, replacement, removal,
// look-up and sorting, measuring and drawing, and the stream form.
#include "widgets/list.h"

#include <algorithm>
#include <iterator>

#include "toolkit/app.h"
#include "toolkit/dc.h"
#include "toolkit/diagnostics.h"
#include "toolkit/font.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"
#include "widgets/scrollbar.h"

namespace {

using L = FXList;

// Ties message types and ids to handlers. The rows with id 0 also receive what sendSelf sends,
// which is how a click or a change raised inside the list reaches onClicked or onChanged and from
// there the target. The timeout rows differ only by id, so each timer must be started with its
// own.
const FXMapEntry kListMap[] = {
    fxMapRow(SEL_ENTER, 0, &L::onEnter),
    fxMapRow(SEL_LEAVE, 0, &L::onLeave),
    fxMapRow(SEL_MOTION, 0, &L::onMotion),
    fxMapRow(SEL_TIMEOUT, FXWindow::ID_AUTOSCROLL, &L::onAutoScroll),
    fxMapRow(SEL_TIMEOUT, L::ID_TIPTIMER, &L::onTipTimer),
    fxMapRow(SEL_TIMEOUT, L::ID_LOOKUPTIMER, &L::onLookupTimer),
    fxMapRow(SEL_UNGRABBED, 0, &L::onUngrabbed),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &L::onLeftBtnPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &L::onLeftBtnRelease),
    fxMapRow(SEL_RIGHTBUTTONPRESS, 0, &L::onRightBtnPress),
    fxMapRow(SEL_RIGHTBUTTONRELEASE, 0, &L::onRightBtnRelease),
    fxMapRow(SEL_KEYPRESS, 0, &L::onKeyPress),
    fxMapRow(SEL_KEYRELEASE, 0, &L::onKeyRelease),
    fxMapRow(SEL_FOCUSIN, 0, &L::onFocusIn),
    fxMapRow(SEL_FOCUSOUT, 0, &L::onFocusOut),
    fxMapRow(SEL_CLICKED, 0, &L::onClicked),
    fxMapRow(SEL_DOUBLECLICKED, 0, &L::onDoubleClicked),
    fxMapRow(SEL_TRIPLECLICKED, 0, &L::onTripleClicked),
    fxMapRow(SEL_COMMAND, 0, &L::onCommand),
    fxMapRow(SEL_UPDATE, FXWindow::ID_QUERY_TIP, &L::onQueryTip),
    fxMapRow(SEL_UPDATE, FXWindow::ID_QUERY_HELP, &L::onQueryHelp),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETVALUE, &L::onCmdSetValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETINTVALUE, &L::onCmdSetIntValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_GETINTVALUE, &L::onCmdGetIntValue),
    fxMapRow(SEL_CHANGED, 0, &L::onChanged),
};
// Adding or removing a row means changing this number too.
static_assert(std::size(kListMap) == 25);

// Window flags the list adds at construction, beside enabled; it acts on
// Return itself, so the shell does not hand the key to it a second time as
// the default window it becomes with the focus.
constexpr uint32_t kListFlags = FLAG_ENABLED | FLAG_ACTIVE | FLAG_OWNRETURN;
// What a row adds to the font's height for the default height.
constexpr int32_t kRowPad = 4;

}  // namespace

FX_CLASS_RECORD(FXList, FXScrollArea, kListMap, std::size(kListMap))

FXList::FXList() { flags_ |= kListFlags; }

// The font and colours are read from the application here, once; later changes go through the
// setters. A negative row count becomes 0, which leaves the default height to the scroll area.
FXList::FXList(FXWindow* parent, int32_t visibleRows, FXObject* target, uint32_t selector, uint32_t options,
               int32_t x, int32_t y, int32_t w, int32_t h)
    : FXScrollArea(parent, options, x, y, w, h) {
    FXApp* app = getApp();
    flags_ |= kListFlags;
    target_ = target;
    message_ = selector;
    font_ = app->getNormalFont();
    text_color_ = app->getForeColor();
    selback_color_ = app->getSelbackColor();
    seltext_color_ = app->getSelforeColor();
    visible_rows_ = std::max(visibleRows, 0);
}

FXList::~FXList() {
    if (FXApp* app = getApp()) {
        // A pending timer still refers to this list and would otherwise fire at a destroyed
        // object.
        if (tip_timer_) tip_timer_ = app->removeTimeout(tip_timer_);
        if (lookup_timer_) lookup_timer_ = app->removeTimeout(lookup_timer_);
    }
    items_.clear();
}

// load reads the fields back in exactly this order, so a change here needs the same change there.
// The sort function, the typed look-up text and the timers are not written.
void FXList::save(FXStream& store) const {
    FXScrollArea::save(store);
    const int32_t count = getNumItems();
    store.save(count);
    for (const auto& item : items_) store.saveObject(item.get());
    store.save(anchor_).save(current_).save(extent_);
    store.save(text_color_).save(selback_color_).save(seltext_color_);
    store.save(list_width_).save(item_height_).save(visible_rows_);
    store.saveObject(font_);
    store.saveWString(help_text_);
}

void FXList::load(FXStream& store) {
    FXScrollArea::load(store);
    int32_t count = 0;
    store.load(count);
    items_.clear();
    // A damaged count must not spin through billions of loads that do
    // nothing once the stream has failed, and an item has one owner: a back
    // reference to one this or another list holds already is refused.
    for (int32_t i = 0; i < count && store.status() == STREAM_OK; ++i) {
        FXListItem* item = nullptr;
        store.loadObject(item);
        // A null object is skipped, so the list can end up shorter than the stored count; the
        // marks are checked against the real number further down.
        if (!item) continue;
        if (!store.claim(item)) {
            // The refused item is not put in items_, which would make this list delete it as well.
            store.setError(STREAM_BAD_DATA);
            break;
        }
        items_.emplace_back(item);
    }
    store.load(anchor_).load(current_).load(extent_);
    store.load(text_color_).load(selback_color_).load(seltext_color_);
    store.load(list_width_).load(item_height_).load(visible_rows_);
    store.loadObject(font_);
    store.loadWString(help_text_);
    // A damaged stream must not leave indices past the items.
    const int32_t last = getNumItems() - 1;
    for (int32_t* index : {&anchor_, &current_, &extent_})
        if (*index < -1 || *index > last) *index = -1;
    visible_rows_ = std::max(visible_rows_, 0);
    // getItemAt and draw divide by the row height, so it must not be 0.
    item_height_ = std::max(item_height_, 1);
    list_width_ = std::max(list_width_, 1);
}

void FXList::create() {
    FXScrollArea::create();
    for (const auto& item : items_) item->create();
    if (font_) font_->create();
}

void FXList::detach() {
    FXScrollArea::detach();
    for (const auto& item : items_) item->detach();
    if (font_) font_->detach();
}

// The overloads that take a text get their items here. The caller owns the result until insertItem
// or replaceItem puts it in items_.
FXListItem* FXList::createItem(const FXWString& text, FXIcon* icon, uint32_t data) {
    return new FXListItem(text, icon, data);
}

// Measuring and layout.

void FXList::recalc() {
    FXScrollArea::recalc();
    // Nothing is measured yet. The flag makes the next getContentWidth, getContentHeight or
    // makeItemVisible call measureItems, so a run of insertions costs one measurement instead of
    // one for each.
    flags_ |= FLAG_RECALC;
    // Another item may now lie under the pointer, so onQueryTip has nothing to show until the
    // pointer moves again.
    cursor_ = -1;
}

// All rows share the height of the tallest item, which lets a row's position be index *
// item_height_. Items 16, 20 and 18 high give rows of 20, with row 2 starting at 40. Both sizes
// start at 1, so an empty list still has a height that can be divided by.
void FXList::measureItems() {
    list_width_ = 1;
    item_height_ = 1;
    for (const auto& item : items_) {
        list_width_ = std::max(list_width_, item->getWidth(this));
        item_height_ = std::max(item_height_, item->getHeight(this));
    }
    flags_ &= ~FLAG_RECALC;
}

int32_t FXList::getContentWidth() {
    if (flags_ & FLAG_RECALC) measureItems();
    return list_width_;
}

int32_t FXList::getContentHeight() {
    if (flags_ & FLAG_RECALC) measureItems();
    return item_height_ * getNumItems();
}

void FXList::layout() {
    FXScrollArea::layout();
    if (hasBars()) {
        // One step of the vertical bar moves one row, one step of the horizontal bar one pixel.
        vertical_->setLine(item_height_);
        horizontal_->setLine(1);
    }
    invalidateWhole();
    flags_ &= ~FLAG_DIRTY;
}

int32_t FXList::getDefaultWidth() { return FXScrollArea::getDefaultWidth(); }

// Counts rows by the font, not by the items, so an empty list asks for the same height: ten rows
// with a font 14 high give (14 + 4) * 10 = 180.
int32_t FXList::getDefaultHeight(int32_t width) {
    if (visible_rows_ > 0 && font_) return (font_->getFontHeight() + kRowPad) * visible_rows_;
    return FXScrollArea::getDefaultHeight(width);
}

void FXList::setNumVisible(int32_t rows) {
    rows = std::max(rows, 0);
    if (rows == visible_rows_) return;
    visible_rows_ = rows;
    recalc();
}

// Draws the rows that cross the damaged rectangle, then fills what is left below them. pos_y_ is
// zero or negative once scrolled down. With pos_y_ -50, rows of 20 and a rectangle from 0 to 100,
// first is 50 / 20 = 2 and last is 149 / 20 = 7, so drawing starts at -10 and ends at 110.
void FXList::draw(FXDC& dc, const FXRect& rect) {
    const int32_t count = getNumItems();
    const int32_t height = item_height_;
    const int32_t top = rect.y;
    const int32_t bottom = rect.y + rect.h;
    int32_t filled = top;
    if (count > 0 && bottom > top) {
        // A list is never taller than 32 bits.
        const auto pos_y = static_cast<int32_t>(pos_y_);
        const int32_t first = std::max((top - pos_y) / height, 0);
        // bottom lies just outside the rectangle; without the - 1 a row starting exactly there
        // would be drawn too.
        const int32_t last = std::min((bottom - 1 - pos_y) / height, count - 1);
        // Rows reach the right edge of the viewport even when every item is narrower.
        const int32_t width = std::max(getContentWidth(), viewport_w_);
        for (int32_t i = first; i <= last; ++i)
            items_[i]->draw(this, dc, pos_x_, pos_y + i * height, width, height);
        // When the rectangle lies wholly below the rows, first exceeds last and filled stays at
        // the top, so all of it gets the background.
        if (last >= first) filled = std::max(filled, pos_y + (last + 1) * height);
    }
    if (filled < bottom) {
        dc.setForeground(back_color_);
        dc.fillRectangle(rect.x, filled, rect.w, bottom - filled);
    }
}

// Index operations.

FXListItem* FXList::retrieveItem(int32_t index) const {
    // The index methods treat a bad index as a fatal programming error and go on to use items_
    // directly, so they count on fxfatal not returning.
    if (index < 0 || index >= getNumItems()) fxfatal("%s::retrieveItem: index out of range.\n", getClassName());
    return items_[index].get();
}

void FXList::setItemText(int32_t index, const FXWString& text) {
    if (index < 0 || index >= getNumItems()) fxfatal("%s::setItemText: index out of range.\n", getClassName());
    items_[index]->setText(text);
    // A new text can change the widest width or the row height.
    recalc();
}

FXWString FXList::getItemText(int32_t index) const {
    if (index < 0 || index >= getNumItems()) fxfatal("%s::getItemText: index out of range.\n", getClassName());
    return items_[index]->getText();
}

void FXList::setItemIcon(int32_t index, FXIcon* icon) {
    if (index < 0 || index >= getNumItems()) fxfatal("%s::setItemIcon: index out of range.\n", getClassName());
    items_[index]->setIcon(icon);
    recalc();
}

FXIcon* FXList::getItemIcon(int32_t index) const {
    if (index < 0 || index >= getNumItems()) fxfatal("%s::getItemIcon: index out of range.\n", getClassName());
    return items_[index]->getIcon();
}

void FXList::setItemData(int32_t index, uint32_t data) {
    if (index < 0 || index >= getNumItems()) fxfatal("%s::setItemData: index out of range.\n", getClassName());
    // The data takes no part in measuring or in the list's own drawing, so nothing is
    // recalculated.
    items_[index]->setData(data);
}

uint32_t FXList::getItemData(int32_t index) const {
    if (index < 0 || index >= getNumItems()) fxfatal("%s::getItemData: index out of range.\n", getClassName());
    return items_[index]->getData();
}

bool FXList::isItemSelected(int32_t index) const {
    if (index < 0 || index >= getNumItems()) fxfatal("%s::isItemSelected: index out of range.\n", getClassName());
    return items_[index]->isSelected();
}

bool FXList::isItemEnabled(int32_t index) const {
    if (index < 0 || index >= getNumItems()) fxfatal("%s::isItemEnabled: index out of range.\n", getClassName());
    return items_[index]->isEnabled();
}

bool FXList::isItemVisible(int32_t index) const {
    if (index < 0 || index >= getNumItems()) fxfatal("%s::isItemVisible: index out of range.\n", getClassName());
    const int32_t y = index * item_height_ + pos_y_;
    // A row counts as visible if any part of it shows. With pos_y_ -50 and rows of 20, row 2 spans
    // -10 to 10 and is visible, while row 1 ends at -10 and is not.
    return y + item_height_ > 0 && y < viewport_h_;
}

int32_t FXList::isSelectedAfter(int32_t index) const {
    for (int32_t i = std::max(index + 1, 0); i < getNumItems(); ++i)
        if (items_[i]->isSelected()) return 1;
    return -1;
}

// Scrolls just far enough to show the whole row, and does nothing for an index out of range, so
// callers may pass a current_ of -1. With rows of 20, a viewport of 100 and no scrolling, row 7
// starts at 140; the position becomes 100 - 140 - 20 = -60 and the row then fills 80 to 100.
void FXList::makeItemVisible(int32_t index) {
    if (!created() || index < 0 || index >= getNumItems()) return;
    // The row height is used below and must not be stale.
    if (flags_ & FLAG_RECALC) measureItems();
    const int32_t top = index * item_height_;
    const int32_t y = top + pos_y_;
    if (y < 0)
        setPosition(pos_x_, -top);
    else if (y + item_height_ >= viewport_h_)
        setPosition(pos_x_, viewport_h_ - top - item_height_);
}

int32_t FXList::getItemAt(int32_t, int32_t y) const {
    const int32_t offset = y - pos_y_;
    // Needed before the division, which rounds towards zero: -5 / 20 would give row 0 for a point
    // above the first row.
    if (offset < 0) return -1;
    const int32_t index = offset / item_height_;
    return index < getNumItems() ? index : -1;
}

// The item gets the point relative to its own top left corner. An index out of range gives 0,
// which onLeftBtnPress takes as no part hit.
int32_t FXList::hitItem(int32_t index, int32_t x, int32_t y) const {
    if (index < 0 || index >= getNumItems()) return 0;
    return items_[index]->hitTest(this, x - pos_x_, y - pos_y_ - index * item_height_);
}

void FXList::updateItem(int32_t index) {
    if (index < 0 || index >= getNumItems()) return;
    invalidate(0, pos_y_ + index * item_height_, viewport_w_, item_height_);
}

bool FXList::enableItem(int32_t index) {
    if (index < 0 || index >= getNumItems()) fxfatal("%s::enableItem: index out of range.\n", getClassName());
    // The result tells whether the state changed; an item already enabled is not repainted.
    if (items_[index]->isEnabled()) return false;
    items_[index]->setEnabled(true);
    updateItem(index);
    return true;
}

bool FXList::disableItem(int32_t index) {
    if (index < 0 || index >= getNumItems()) fxfatal("%s::disableItem: index out of range.\n", getClassName());
    if (!items_[index]->isEnabled()) return false;
    items_[index]->setEnabled(false);
    updateItem(index);
    return true;
}

// Insertion and removal.

int32_t FXList::insertItem(int32_t index, FXListItem* item, bool notify) {
    if (!item) fxfatal("%s::insertItem: item is NULL.\n", getClassName());
    // The list takes ownership on entry, so the item is deleted even on this path. An index equal
    // to the count is valid and appends.
    if (index < 0 || index > getNumItems()) {
        delete item;
        fxfatal("%s::insertItem: index out of range.\n", getClassName());
    }
    items_.emplace(items_.begin() + index, item);
    const int32_t old = current_;
    // Marks at or after the new item move along, so they stay on the same items: inserting at 2
    // turns a current 3 into 4. A mark of -1 is below any valid index and stays.
    for (int32_t* mark : {&anchor_, &extent_, &current_})
        if (*mark >= index) ++*mark;
    if (notify) notifyTarget(SEL_INSERTED, index);
    // The current item is the same one, but its index moved, and the index is what the target
    // knows it by.
    if (notify && current_ != old) sendSelf(SEL_CHANGED, reinterpret_cast<void*>(static_cast<intptr_t>(current_)));
    recalc();
    return index;
}

int32_t FXList::insertItem(int32_t index, const FXWString& text, FXIcon* icon, uint32_t data, bool notify) {
    return insertItem(index, createItem(text, icon, data), notify);
}

int32_t FXList::appendItem(FXListItem* item, bool notify) { return insertItem(getNumItems(), item, notify); }

int32_t FXList::appendItem(const FXWString& text, FXIcon* icon, uint32_t data, bool notify) {
    return insertItem(getNumItems(), createItem(text, icon, data), notify);
}

int32_t FXList::prependItem(FXListItem* item, bool notify) { return insertItem(0, item, notify); }

int32_t FXList::prependItem(const FXWString& text, FXIcon* icon, uint32_t data, bool notify) {
    return insertItem(0, createItem(text, icon, data), notify);
}

int32_t FXList::replaceItem(int32_t index, FXListItem* item, bool notify) {
    if (!item) fxfatal("%s::replaceItem: item is NULL.\n", getClassName());
    if (index < 0 || index >= getNumItems()) {
        delete item;
        fxfatal("%s::replaceItem: index out of range.\n", getClassName());
    }
    // Sent before the exchange, so the target can still read the old item.
    if (notify) notifyTarget(SEL_REPLACED, index);
    // The target may have removed items meanwhile.
    if (index >= getNumItems()) {
        // The new item never got into items_, so nothing else would delete it.
        delete item;
        return -1;
    }
    // The new item takes over the old one's state, such as selected or disabled, before the old
    // one is deleted.
    item->setState(items_[index]->getState());
    items_[index].reset(item);
    recalc();
    return index;
}

int32_t FXList::replaceItem(int32_t index, const FXWString& text, FXIcon* icon, uint32_t data, bool notify) {
    if (index < 0 || index >= getNumItems()) fxfatal("%s::replaceItem: index out of range.\n", getClassName());
    return replaceItem(index, createItem(text, icon, data), notify);
}

void FXList::removeItem(int32_t index, bool notify) {
    if (index < 0 || index >= getNumItems()) fxfatal("%s::removeItem: index out of range.\n", getClassName());
    if (notify) notifyTarget(SEL_DELETED, index);
    if (index >= getNumItems()) return;  // the target took it already
    // Read after the target was told, since it may have moved the current item.
    const int32_t old = current_;
    items_.erase(items_.begin() + index);
    const int32_t count = getNumItems();
    // Marks after the removed item follow theirs down, and a mark past the new end steps back. In
    // a list of five, removing current item 4 makes it 3, removing current item 2 leaves 2, now
    // the next item, and removing a sole item gives -1.
    for (int32_t* mark : {&anchor_, &extent_, &current_})
        if (*mark > index || *mark >= count) --*mark;
    if (notify && current_ != old) sendSelf(SEL_CHANGED, reinterpret_cast<void*>(static_cast<intptr_t>(current_)));
    // Another item has taken the removed one's place as current, so it needs the focus mark and,
    // in browse mode, the selection.
    if (index == old && current_ >= 0 && current_ < getNumItems()) {
        if (hasFocus()) items_[current_]->setFocus(true);
        if (selectMode() == LIST_BROWSESELECT && items_[current_]->isEnabled()) selectItem(current_, notify);
    }
    recalc();
}

// Every item is announced while all of them still exist, and deleted only
// afterwards: a target reading the list meanwhile finds it whole.
void FXList::clearItems(bool notify) {
    if (notify)
        for (int32_t i = 0; i < getNumItems(); ++i) notifyTarget(SEL_DELETED, i);
    std::vector<std::unique_ptr<FXListItem>> gone;
    // items_ is already empty and the marks are reset when the items are deleted, so nothing run
    // by their destructors finds a half deleted list.
    gone.swap(items_);
    anchor_ = current_ = extent_ = -1;
    gone.clear();
    recalc();
}

// Look-up and sorting.

int32_t FXList::findItem(const FXWString& text, int32_t start, uint32_t flags) const {
    const int32_t count = getNumItems();
    if (count == 0) return -1;
    // A prefix search compares as many characters as the text has; otherwise the limit is large
    // enough to compare whole strings.
    const int32_t length = (flags & SEARCH_PREFIX) ? text.length() : 0x7fffffff;
    const auto equal = [&](int32_t i) {
        const FXWString& candidate = items_[i]->getText();
        return ((flags & SEARCH_IGNORECASE) ? FXWString::compareNoCaseN(candidate, text, length)
                                            : FXWString::compareN(candidate, text, length)) == 0;
    };
    if (flags & SEARCH_BACKWARD) {
        if (start < 0 || start >= count) start = count - 1;
        for (int32_t i = start; i >= 0; --i)
            if (equal(i)) return i;
        // Goes on from the end down to just after start, so no item is tested twice: with five
        // items and start 2 the order is 2, 1, 0, 4, 3.
        if (flags & SEARCH_WRAP)
            for (int32_t i = count - 1; i > start; --i)
                if (equal(i)) return i;
        return -1;
    }
    if (start < 0) start = 0;
    // A start past the end leaves the first loop empty, and with wrapping the second one then
    // covers the whole list. The item at start is itself tested first.
    start = std::min(start, count);
    for (int32_t i = start; i < count; ++i)
        if (equal(i)) return i;
    if (flags & SEARCH_WRAP)
        for (int32_t i = 0; i < start; ++i)
            if (equal(i)) return i;
    return -1;
}

// Positive when a belongs after b; sortItems moves an item only for a result of 1 or more.
int32_t FXList::ascending(const FXListItem* a, const FXListItem* b) {
    return FXWString::compare(a->getText(), b->getText());
}

int32_t FXList::descending(const FXListItem* a, const FXListItem* b) {
    return FXWString::compare(b->getText(), a->getText());
}

// A shell sort: the gaps 1, 4, 13, 40, ... from the first above a ninth
// of the count down to 1.
void FXList::sortItems() {
    if (!sort_function_) return;
    const int32_t count = getNumItems();
    // current_ is a position and does not follow its item through the sort. The focus mark is
    // taken off the item there first and given afterwards to whichever item lands there; selection
    // stays with the items.
    const bool marked = hasFocus() && current_ >= 0 && current_ < count;
    if (marked) items_[current_]->setFocus(false);
    bool moved = false;
    int32_t gap = 1;
    while (gap <= count / 9) gap = 3 * gap + 1;
    // With 40 items the gaps run 13, 4, 1; integer division brings 1 to 0 and ends the loop.
    for (; gap > 0; gap /= 3) {
        for (int32_t i = gap; i < count; ++i) {
            // Slot i is empty while its item is held here. The hole moves down with j, and the
            // comparison reads j - gap, so the sort function is not handed the empty slot.
            std::unique_ptr<FXListItem> moving = std::move(items_[i]);
            int32_t j = i;
            while (j >= gap && sort_function_(items_[j - gap].get(), moving.get()) >= 1) {
                items_[j] = std::move(items_[j - gap]);
                j -= gap;
                moved = true;
            }
            items_[j] = std::move(moving);
        }
    }
    if (marked) items_[current_]->setFocus(true);
    if (moved) invalidateWhole();
}

// Looks.

void FXList::setFont(FXFont* font) {
    if (!font) fxfatal("%s::setFont: NULL font specified.\n", getClassName());
    if (font == font_) return;
    font_ = font;
    recalc();
    invalidateWhole();
}

void FXList::setTextColor(FXColor colour) {
    text_color_ = colour;
    invalidateWhole();
}

void FXList::setSelBackColor(FXColor colour) {
    selback_color_ = colour;
    invalidateWhole();
}

void FXList::setSelTextColor(FXColor colour) {
    seltext_color_ = colour;
    invalidateWhole();
}

// Bits outside LIST_MASK, which belong to other parts of the window, are kept.
void FXList::setListStyle(uint32_t style) { options_ = (options_ & ~LIST_MASK) | (style & LIST_MASK); }

// Goes straight to the target under the list's message id, with the index carried in the pointer
// itself. sendSelf instead passes through the list's own handlers first.
void FXList::notifyTarget(uint32_t type, int32_t index) {
    if (target_)
        target_->dispatchMessage(this, fxsel(type, message_), reinterpret_cast<void*>(static_cast<intptr_t>(index)));
}

long FXList::sendSelf(uint32_t type, void* data) { return dispatchMessage(this, fxsel(type, 0), data); }
