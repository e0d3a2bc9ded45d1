/*
 * Lays out items in a row or column, lets the user press them or drag their ends, and reports to
 * the target through notify. items_ owns the items, and no positions are stored: hit tests,
 * drawing and input each walk the items and add up lengths. A press notes the item, its start and
 * its length in active_, activepos_ and activesize_; motion and release work from these until the
 * button is up. kResizing tells a drag from a button press, whose look is in state_. Tips wait for
 * a timer that pointer motion restarts.
 */
#include "widgets/header.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "toolkit/app.h"
#include "toolkit/dc.h"
#include "toolkit/dc_window.h"
#include "toolkit/diagnostics.h"
#include "toolkit/event.h"
#include "toolkit/font.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"
#include "toolkit/theme.h"
#include "widgets/label.h"

namespace {

const FXMapEntry kHeaderMap[] = {
    fxMapRow(SEL_MOTION, 0, &FXHeader::onMotion),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &FXHeader::onLeftButtonPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &FXHeader::onLeftButtonRelease),
    fxMapRow(SEL_UNGRABBED, 0, &FXHeader::onUngrabbed),
    fxMapRow(SEL_TIMEOUT, FXHeader::ID_TIPTIMER, &FXHeader::onTipTimer),
    fxMapRow(SEL_UPDATE, FXWindow::ID_QUERY_TIP, &FXHeader::onQueryTip),
    fxMapRow(SEL_UPDATE, FXWindow::ID_QUERY_HELP, &FXHeader::onQueryHelp),
};

// Kept in flags_ beside the window's own bits, so it must not coincide with any flag tested there.
// It is set only together with FLAG_PRESSED.
constexpr uint32_t kResizing = 0x40000;
constexpr uint32_t kHeaderChanged = 0x8000;
// The bands around an item's end that start a resize.
constexpr int32_t kBand = 8;
// The application's cursors.
constexpr int32_t kArrowCursor = 0;
constexpr int32_t kHorizontalResizeCursor = 3;
constexpr int32_t kVerticalResizeCursor = 4;
// Inverts what lies below.
constexpr uint32_t kInvertFunction = 10;

}  // namespace

FX_CLASS_RECORD(FXHeader, FXFrame, kHeaderMap, std::size(kHeaderMap))

FXHeader::FXHeader() { flags_ |= FLAG_ENABLED | FLAG_SHOWN; }

FXHeader::FXHeader(FXWindow* parent, FXObject* target, uint32_t selector, uint32_t options, int32_t x, int32_t y,
                   int32_t w, int32_t h, int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom)
    : FXFrame(parent, options, x, y, w, h, padleft, padright, padtop, padbottom) {
    flags_ |= FLAG_SHOWN | FLAG_ENABLED;
    target_ = target;
    message_ = selector;
    text_color_ = getApp()->getForeColor();
    font_ = getApp()->getNormalFont();
}

FXHeader::~FXHeader() {
    // A timeout left running would be delivered to a destroyed header.
    if (timer_ && getApp()) getApp()->removeTimeout(timer_);
    timer_ = nullptr;
    items_.clear();
}

void FXHeader::save(FXStream& store) const {
    FXFrame::save(store);
    store.save(static_cast<int32_t>(items_.size()));
    for (const auto& item : items_) store.saveObject(item.get());
    store.save(text_color_);
    store.saveObject(font_);
    store.saveWString(help_);
}

void FXHeader::load(FXStream& store) {
    FXFrame::load(store);
    int32_t count = 0;
    store.load(count);
    items_.clear();
    // A bad count or item stops at the first failure; the stream says why.
    for (int32_t i = 0; i < count && store.status() == STREAM_OK; ++i) {
        // Starts as null so that a load which yields nothing is caught by the test below.
        FXHeaderItem* item = nullptr;
        store.loadObject(item);
        // An item has one owner: one held already is refused.
        if (!item || !store.claim(item)) {
            // An error the stream already holds is kept, since it names the first cause.
            if (store.status() == STREAM_OK) store.setError(STREAM_BAD_DATA);
            break;
        }
        items_.emplace_back(item);
    }
    store.load(text_color_);
    store.loadObject(font_);
    store.loadWString(help_);
}

void FXHeader::create() {
    FXFrame::create();
    if (font_) font_->create();
    for (const auto& item : items_) item->create();
}

void FXHeader::detach() {
    FXFrame::detach();
    if (font_) font_->detach();
    for (const auto& item : items_) item->detach();
}

void FXHeader::layout() {
    invalidateWhole();
    flags_ &= ~FLAG_DIRTY;
}

// Items.

FXHeaderItem* FXHeader::createItem(const FXWString& text, FXIcon* icon, int32_t size, void* data) {
    return new FXHeaderItem(text, icon, size, data);
}

// Reports each item as shown, yet getItemAt, getItemOffset and the mouse handlers ask for every
// item instead of taking it for granted.
bool FXHeader::isItemShown(int32_t) const { return true; }

// Accepts 0 up to one less than the count; insertItem has its own test because it also takes the
// count itself, which appends.
void FXHeader::checkIndex(int32_t index, const char* operation) const {
    if (index < 0 || index >= getNumItems())
        fxfatal("%s::%s: index out of range.\n", getClassName(), operation);
}

void FXHeader::notify(uint32_t type, int32_t index) {
    // The index travels as the pointer's value, not as the address of a number, so the receiver
    // casts it back and must not dereference it.
    if (target_) target_->dispatchMessage(this, fxsel(type, message_), reinterpret_cast<void*>(intptr_t{index}));
}

FXHeaderItem* FXHeader::retrieveItem(int32_t index) const {
    checkIndex(index, "retrieveItem");
    return items_[index].get();
}

int32_t FXHeader::insertItem(int32_t index, FXHeaderItem* item, bool notify_target) {
    if (!item) fxfatal("%s::insertItem: item is NULL.\n", getClassName());
    if (index < 0 || index > getNumItems()) {
        // The header takes the item over on entry, so a refused index still frees it; replaceItem
        // does the same.
        delete item;
        fxfatal("%s::insertItem: index out of range.\n", getClassName());
    }
    items_.emplace(items_.begin() + index, item);
    // Sent once the item is in place, so the target can retrieve it by index; removal and
    // replacement notify before the old item goes.
    if (notify_target) notify(SEL_INSERTED, index);
    recalc();
    return index;
}

int32_t FXHeader::insertItem(int32_t index, const FXWString& text, FXIcon* icon, int32_t size, void* data,
                             bool notify_target) {
    return insertItem(index, createItem(text, icon, std::max(size, 0), data), notify_target);
}

int32_t FXHeader::appendItem(FXHeaderItem* item, bool notify_target) {
    return insertItem(getNumItems(), item, notify_target);
}

int32_t FXHeader::appendItem(const FXWString& text, FXIcon* icon, int32_t size, void* data, bool notify_target) {
    return insertItem(getNumItems(), text, icon, size, data, notify_target);
}

int32_t FXHeader::prependItem(FXHeaderItem* item, bool notify_target) { return insertItem(0, item, notify_target); }

int32_t FXHeader::prependItem(const FXWString& text, FXIcon* icon, int32_t size, void* data, bool notify_target) {
    return insertItem(0, text, icon, size, data, notify_target);
}

int32_t FXHeader::replaceItem(int32_t index, FXHeaderItem* item, bool notify_target) {
    if (!item) fxfatal("%s::replaceItem: item is NULL.\n", getClassName());
    if (index < 0 || index >= getNumItems()) {
        delete item;
        fxfatal("%s::replaceItem: index out of range.\n", getClassName());
    }
    if (notify_target) notify(SEL_REPLACED, index);
    // The old item's size is carried over, so the size given to the new one has no effect.
    item->setSize(items_[index]->getSize());
    items_[index].reset(item);
    recalc();
    return index;
}

int32_t FXHeader::replaceItem(int32_t index, const FXWString& text, FXIcon* icon, int32_t size, void* data,
                              bool notify_target) {
    return replaceItem(index, createItem(text, icon, std::max(size, 0), data), notify_target);
}

void FXHeader::removeItem(int32_t index, bool notify_target) {
    checkIndex(index, "removeItem");
    if (notify_target) notify(SEL_DELETED, index);
    items_.erase(items_.begin() + index);
    recalc();
}

void FXHeader::clearItems(bool notify_target) {
    // Slots are emptied in place, so indexes hold steady through the loop; at the notice for item
    // i, the slots below i are already null and must not be read.
    for (int32_t i = 0; i < getNumItems(); ++i) {
        if (notify_target) notify(SEL_DELETED, i);
        items_[i].reset();
    }
    items_.clear();
    recalc();
}

void FXHeader::exchangeItems(int32_t i, int32_t j, bool notify_target) {
    checkIndex(i, "exchangeItems");
    checkIndex(j, "exchangeItems");
    std::swap(items_[i], items_[j]);
    if (notify_target) {
        notify(SEL_CHANGED, i);
        notify(SEL_CHANGED, j);
    }
}

void FXHeader::setItemText(int32_t index, const FXWString& text) {
    checkIndex(index, "setItemText");
    if (items_[index]->getText() == text) return;
    items_[index]->setText(text);
    invalidateWhole();
}

FXWString FXHeader::getItemText(int32_t index) const {
    checkIndex(index, "getItemText");
    return items_[index]->getText();
}

void FXHeader::setItemIcon(int32_t index, FXIcon* icon) {
    checkIndex(index, "setItemIcon");
    if (items_[index]->getIcon() == icon) return;
    items_[index]->setIcon(icon);
    invalidateWhole();
}

FXIcon* FXHeader::getItemIcon(int32_t index) const {
    checkIndex(index, "getItemIcon");
    return items_[index]->getIcon();
}

void FXHeader::setItemSize(int32_t index, int32_t size) {
    checkIndex(index, "setItemSize");
    if (size < 0) size = 0;
    if (items_[index]->getSize() == size) return;
    items_[index]->setSize(size);
    recalc();
}

int32_t FXHeader::getItemSize(int32_t index) const {
    checkIndex(index, "getItemSize");
    return items_[index]->getSize();
}

void FXHeader::setItemData(int32_t index, void* data) {
    checkIndex(index, "setItemData");
    items_[index]->setData(data);
}

void* FXHeader::getItemData(int32_t index) const {
    checkIndex(index, "getItemData");
    return items_[index]->getData();
}

void FXHeader::setArrowDir(int32_t index, uint8_t arrow) {
    checkIndex(index, "setArrowDir");
    if (items_[index]->getArrowDir() == arrow) return;
    items_[index]->setArrowDir(arrow);
    invalidateWhole();
}

uint8_t FXHeader::getArrowDir(int32_t index) const {
    checkIndex(index, "getArrowDir");
    return items_[index]->getArrowDir();
}

// Positions. A hidden item takes no room in a horizontal header; in a
// vertical one it is drawn in its place, so it keeps that room there too,
// but it is never hit.

int32_t FXHeader::itemStart() const { return isVertical() ? 0 : padleft_; }

int32_t FXHeader::itemLength(int32_t index) const {
    return isVertical() ? items_[index]->getHeight(this) : items_[index]->getWidth(this);
}

// Each item holds its start but not its end. With padleft_ 4 and widths 50 and 30 in a row, 53
// gives item 0, 54 gives item 1, and 84 gives -1, as does anything before 4. An item of length 0
// is never hit.
int32_t FXHeader::getItemAt(int32_t coordinate) const {
    int32_t start = itemStart();
    for (int32_t i = 0; i < getNumItems(); ++i) {
        const bool shown = isItemShown(i);
        if (!shown && !isVertical()) continue;
        const int32_t length = itemLength(i);
        if (shown && start <= coordinate && coordinate < start + length) return i;
        start += length;
    }
    return -1;
}

int32_t FXHeader::getItemOffset(int32_t index) const {
    checkIndex(index, "getItemOffset");
    // Counted from the first item's start rather than the window's edge: with widths 50 and 30
    // item 1 is at 50 here, though with padleft_ 4 it is drawn at 54.
    int32_t offset = 0;
    for (int32_t i = 0; i < index; ++i)
        if (isVertical() || isItemShown(i)) offset += itemLength(i);
    return offset;
}

int32_t FXHeader::getDefaultWidth() {
    int32_t w = 0;
    for (int32_t i = 0; i < getNumItems(); ++i) {
        if (isVertical())
            w = std::max(w, items_[i]->getWidth(this));
        else if (isItemShown(i))
            w += items_[i]->getWidth(this);
    }
    return w;
}

int32_t FXHeader::getDefaultHeight(int32_t) {
    int32_t h = 0;
    for (const auto& item : items_) {
        if (isVertical())
            h += item->getHeight(this);
        else
            h = std::max(h, item->getHeight(this));
    }
    return h;
}

// Settings.

void FXHeader::setFont(FXFont* font) {
    if (!font) fxfatal("%s::setFont: NULL font specified.\n", getClassName());
    if (font == font_) return;
    font_ = font;
    recalc();
    invalidateWhole();
}

void FXHeader::setTextColor(FXColor colour) {
    if (colour == text_color_) return;
    text_color_ = colour;
    invalidateWhole();
}

void FXHeader::setHeaderStyle(uint32_t style) {
    const uint32_t options = (style & HEADER_MASK) | (options_ & ~HEADER_MASK);
    if (options == options_) return;
    options_ = options;
    recalc();
    invalidateWhole();
}

// Drawing.

void FXHeader::drawFace(FXDC& dc, const FXRect& rect) {
    FXTheme* theme = getApp()->getTheme();
    if (theme && theme->drawHeader(dc, this)) return;
    draw(dc, rect);
}

void FXHeader::draw(FXDC& dc, const FXRect& rect) {
    dc.setForeground(back_color_);
    dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
    const bool thick = (options_ & FRAME_GROOVE) != 0;
    // Index -1 stands for the space after the last item, which gets a raised frame. An item looks
    // sunken only while a button press on it is held with the pointer inside.
    auto frame = [&](int32_t index, int32_t x, int32_t y, int32_t w, int32_t h) {
        if (index == active_ && state_) {
            if (thick)
                drawDoubleSunkenRectangle(dc, x, y, w, h);
            else
                drawSunkenRectangle(dc, x, y, w, h);
        } else if (thick) {
            drawDoubleRaisedRectangle(dc, x, y, w, h);
        } else {
            drawRaisedRectangle(dc, x, y, w, h);
        }
    };
    if (isVertical()) {
        int32_t y = 0;
        for (int32_t i = 0; i < getNumItems(); ++i) {
            const int32_t h = items_[i]->getHeight(this);
            // Items that only touch the area to repaint are left out: for y 20 and height 10, an
            // item starting at 30 is not drawn. The running y still has to grow for skipped ones.
            if (y < rect.y + rect.h && y + h > rect.y) {
                items_[i]->draw(this, dc, 0, y, width_, h);
                frame(i, 0, y, width_, h);
            }
            y += h;
        }
        if (y < height_) frame(-1, 0, y, width_, height_ - y);
        return;
    }
    int32_t x = padleft_;
    for (int32_t i = 0; i < getNumItems(); ++i) {
        if (!isItemShown(i)) continue;
        const int32_t w = items_[i]->getWidth(this);
        if (x < rect.x + rect.w && x + w > rect.x) {
            items_[i]->draw(this, dc, x, 0, w, height_);
            frame(i, x, 0, w, height_);
        }
        x += w;
    }
    if (x < width_) frame(-1, x, 0, width_ - x, height_);
}

void FXHeader::repaintItem(int32_t, int32_t start, int32_t length) {
    if (isVertical())
        invalidate(0, start, width_, length);
    else
        invalidate(start, 0, length, height_);
}

// Drawn on the parent so that the line can cross it from edge to edge, over the header's siblings
// too, hence no clipping of children. Inverting the same pixels twice restores them, so each call
// that shows a line needs a second one at the same position to remove it.
void FXHeader::drawSplit(int32_t position) {
    FXWindow* parent = getParent();
    if (!parent || !created()) return;
    FXPoint point = isVertical() ? FXPoint{0, static_cast<int16_t>(position)} : FXPoint{static_cast<int16_t>(position), 0};
    translateToAncestor(parent, point);
    FXDCWindow dc(parent);
    dc.clipChildren(false);
    dc.setFunction(kInvertFunction);
    if (isVertical())
        dc.fillRectangle(0, point.y, parent->getWidth(), 2);
    else
        dc.fillRectangle(point.x, 0, 2, parent->getHeight());
}

// Input.

long FXHeader::onLeftButtonPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    // Leftovers of an earlier press must not make this one look like a drag.
    flags_ &= ~(FLAG_TIP | kResizing);
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    if (!isEnabled()) return 0;
    grab();
    // The target may take over the press; the grab is already made by then, and the release
    // handler gives it up before it forwards.
    if (forward(SEL_LEFTBUTTONPRESS, data)) return 1;
    const int32_t coordinate = isVertical() ? event->win_y : event->win_x;
    FXApp* app = getApp();
    auto take = [&](int32_t index, int32_t start, int32_t length) {
        active_ = index;
        activepos_ = start;
        activesize_ = length;
    };
    auto start_resize = [&](int32_t index, int32_t start, int32_t length) {
        setDragCursor(app->getDefaultCursor(isVertical() ? kVerticalResizeCursor : kHorizontalResizeCursor));
        take(index, start, length);
        flags_ &= ~FLAG_UPDATE;
        flags_ |= FLAG_PRESSED | kResizing;
    };
    int32_t start = itemStart();
    // The outer band past an item's end does not stop the walk. With items at 0 to 50 and 50 to
    // 80, a press at 53 drags item 0; if the second ended at 60, its inner band from 52 would take
    // the press instead. A second item of length 0 is caught by its own outer band, so it can be
    // dragged open again.
    for (int32_t i = 0; i < getNumItems(); ++i) {
        const bool shown = isItemShown(i);
        if (!shown && !isVertical()) continue;
        const int32_t length = itemLength(i);
        if (shown) {
            const int32_t end = start + length;
            // The button area leaves out kBand at both ends, so an item of 16 pixels or less has
            // none. It starts where the previous item's outer band stops, so a press never falls
            // in both.
            if ((options_ & HEADER_BUTTON) && start + kBand <= coordinate && coordinate < end - kBand) {
                take(i, start, length);
                state_ = true;
                repaintItem(i, start, length);
                flags_ &= ~FLAG_UPDATE;
                flags_ |= FLAG_PRESSED;
                break;
            }
            if (end - kBand <= coordinate && coordinate < end) {
                start_resize(i, start, length);
                break;
            }
            // Just past the end: this item, unless a later one's bands hold it.
            if (end <= coordinate && coordinate < end + kBand) start_resize(i, start, length);
        }
        start += length;
    }
    if (flags_ & kResizing) {
        // The pointer's distance from the item's end, kept so that the end does not jump to the
        // pointer. A press at 45 on an item from 0 to 50 gives -5; moving to 65 then gives a size
        // of 65 + 5 - 0 = 70.
        offset_ = coordinate - activepos_ - activesize_;
        if (!(options_ & HEADER_TRACKING)) drawSplit(activepos_ + activesize_);
    }
    return 1;
}

long FXHeader::onMotion(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    const uint32_t old_flags = flags_;
    flags_ &= ~FLAG_TIP;
    const int32_t coordinate = isVertical() ? event->win_y : event->win_x;
    if ((flags_ & FLAG_PRESSED) && (flags_ & kResizing)) {
        const int32_t size = std::max(coordinate - offset_ - activepos_, 0);
        if (size != activesize_) {
            if (options_ & HEADER_TRACKING) {
                setItemSize(active_, size);
                notify(SEL_CHANGED, active_);
            } else {
                // The first call removes the line at the old end, the second shows it at the new
                // one; activesize_ must keep the old size until then.
                drawSplit(activepos_ + activesize_);
                drawSplit(activepos_ + size);
            }
            activesize_ = size;
        }
        return 1;
    }
    if (flags_ & FLAG_PRESSED) {
        const int32_t across = isVertical() ? event->win_x : event->win_y;
        const int32_t extent = isVertical() ? width_ : height_;
        // Leaving the item lifts it and coming back presses it again, so state_ at release tells
        // whether the pointer was inside.
        const bool inside = activepos_ <= coordinate && coordinate < activepos_ + activesize_ && 0 <= across &&
                            across < extent;
        if (inside != state_) {
            state_ = inside;
            repaintItem(active_, activepos_, activesize_);
        }
        return 1;
    }
    FXApp* app = getApp();
    if (isEnabled()) {
        int32_t start = itemStart();
        for (int32_t i = 0; i < getNumItems(); ++i) {
            const bool shown = isItemShown(i);
            if (!shown && !isVertical()) continue;
            const int32_t end = start + itemLength(i);
            // The same bands on both sides of the end as in the press handler, so the cursor shows
            // where a drag can start. The tip timer is not restarted there.
            if (shown && end - kBand <= coordinate && coordinate < end + kBand) {
                setDefaultCursor(
                    app->getDefaultCursor(isVertical() ? kVerticalResizeCursor : kHorizontalResizeCursor));
                return 1;
            }
            start = end;
        }
    }
    setDefaultCursor(app->getDefaultCursor(kArrowCursor));
    // Each move that gets here puts the timer back to its full pause, so a tip comes up only after
    // the pointer has rested.
    if (timer_) app->removeTimeout(timer_);
    timer_ = app->addTimeout(static_cast<int32_t>(app->getMenuPause()), this, ID_TIPTIMER);
    // Nonzero only if this move cleared a tip flag that was set.
    return (old_flags & FLAG_TIP) != 0;
}

long FXHeader::onLeftButtonRelease(FXObject*, FXSelector, void* data) {
    flags_ &= ~FLAG_PRESSED;
    flags_ |= FLAG_UPDATE;
    if (!isEnabled()) return 0;
    ungrab();
    if (forward(SEL_LEFTBUTTONRELEASE, data)) return 1;
    if (flags_ & kResizing) {
        setDragCursor(getApp()->getDefaultCursor(kArrowCursor));
        if (!(options_ & HEADER_TRACKING)) {
            // Removes the last line before the new size is applied and repainted. With tracking,
            // motion has already set the size.
            drawSplit(activepos_ + activesize_);
            setItemSize(active_, activesize_);
            notify(SEL_CHANGED, active_);
        }
        flags_ &= ~kResizing;
    } else if (state_) {
        // Cleared before the notice, so the item no longer counts as pressed when the target acts
        // on SEL_COMMAND.
        state_ = false;
        repaintItem(active_, activepos_, activesize_);
        notify(SEL_COMMAND, active_);
    }
    return 1;
}

long FXHeader::onUngrabbed(FXObject* sender, FXSelector selector, void* data) {
    FXFrame::onForwardTrue(sender, selector, data);
    // Losing the grab ends the press, so further motion counts as hovering and no longer changes a
    // size.
    flags_ &= ~(FLAG_PRESSED | kHeaderChanged);
    flags_ |= FLAG_UPDATE;
    return 1;
}

long FXHeader::onTipTimer(FXObject*, FXSelector, void*) {
    flags_ |= FLAG_TIP;
    // The timeout has fired and is gone; a stale pointer here would be passed to removeTimeout by
    // the next motion or the destructor.
    timer_ = nullptr;
    return 1;
}

long FXHeader::onQueryTip(FXObject* sender, FXSelector, void*) {
    // onTipTimer sets FLAG_TIP once the pointer has rested, and motion or a press clears it.
    if (!(flags_ & FLAG_TIP) || !sender) return 0;
    int32_t x = 0, y = 0;
    uint32_t buttons = 0;
    if (!getCursorPosition(x, y, buttons)) return 0;
    const int32_t index = getItemAt(isVertical() ? y : x);
    if (index < 0) return 0;
    FXWString tip = items_[index]->getText();
    // The text goes back as the address of a local string, good only until this method returns, so
    // a receiver that keeps the text has to copy it.
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_SETSTRINGVALUE), &tip);
    return 1;
}

long FXHeader::onQueryHelp(FXObject* sender, FXSelector, void*) {
    if (help_.isEmpty() || !(flags_ & FLAG_HELP) || !sender) return 0;
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_SETSTRINGVALUE), &help_);
    return 1;
}
