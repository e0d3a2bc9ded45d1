// The tree's class record and message map, its life, stream form,
// measuring, layout and drawing, and the per-item accessors.
#include "widgets/tree_list.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "toolkit/app.h"
#include "toolkit/builtin_pictures.h"
#include "toolkit/clip_region.h"
#include "toolkit/dc.h"
#include "toolkit/dc_window.h"
#include "toolkit/diagnostics.h"
#include "toolkit/font.h"
#include "toolkit/image.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"
#include "widgets/scrollbar.h"

namespace {

using TreeMap = FXTreeList;

// Pairs a message type and id with its handler. Rows with id 0 also receive what sendSelf
// dispatches, and the three timers share SEL_TIMEOUT and differ just by id.
const FXMapEntry kTreeListMap[] = {
    fxMapRow(SEL_MOTION, 0, &TreeMap::onMotion),
    fxMapRow(SEL_TIMEOUT, FXWindow::ID_AUTOSCROLL, &TreeMap::onAutoScroll),
    fxMapRow(SEL_TIMEOUT, TreeMap::ID_TIPTIMER, &TreeMap::onTipTimer),
    fxMapRow(SEL_TIMEOUT, TreeMap::ID_LOOKUPTIMER, &TreeMap::onLookupTimer),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &TreeMap::onLeftBtnPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &TreeMap::onLeftBtnRelease),
    fxMapRow(SEL_RIGHTBUTTONPRESS, 0, &TreeMap::onRightBtnPress),
    fxMapRow(SEL_RIGHTBUTTONRELEASE, 0, &TreeMap::onRightBtnRelease),
    fxMapRow(SEL_UNGRABBED, 0, &TreeMap::onUngrabbed),
    fxMapRow(SEL_KEYPRESS, 0, &TreeMap::onKeyPress),
    fxMapRow(SEL_KEYRELEASE, 0, &TreeMap::onKeyRelease),
    fxMapRow(SEL_ENTER, 0, &TreeMap::onEnter),
    fxMapRow(SEL_LEAVE, 0, &TreeMap::onLeave),
    fxMapRow(SEL_FOCUSIN, 0, &TreeMap::onFocusIn),
    fxMapRow(SEL_FOCUSOUT, 0, &TreeMap::onFocusOut),
    fxMapRow(SEL_SELECTED, 0, &TreeMap::onSelected),
    fxMapRow(SEL_DESELECTED, 0, &TreeMap::onDeselected),
    fxMapRow(SEL_OPENED, 0, &TreeMap::onOpened),
    fxMapRow(SEL_CLOSED, 0, &TreeMap::onClosed),
    fxMapRow(SEL_EXPANDED, 0, &TreeMap::onExpanded),
    fxMapRow(SEL_COLLAPSED, 0, &TreeMap::onCollapsed),
    fxMapRow(SEL_CLICKED, 0, &TreeMap::onClicked),
    fxMapRow(SEL_DOUBLECLICKED, 0, &TreeMap::onDoubleClicked),
    fxMapRow(SEL_TRIPLECLICKED, 0, &TreeMap::onTripleClicked),
    fxMapRow(SEL_COMMAND, 0, &TreeMap::onCommand),
    fxMapRow(SEL_UPDATE, FXWindow::ID_QUERY_TIP, &TreeMap::onQueryTip),
    fxMapRow(SEL_UPDATE, FXWindow::ID_QUERY_HELP, &TreeMap::onQueryHelp),
    fxMapRow(SEL_CHANGED, 0, &TreeMap::onChanged),
};
// Stops the build when a row is added or dropped without this count being changed as well.
static_assert(std::size(kTreeListMap) == 28);

// What a row adds to the font's height for the default height.
constexpr int32_t kTreeRowPad = 4;
// The expand-box strip: three square pictures stacked.
constexpr const char* kTreeBoxPicture = "tree_boxes.png";
constexpr int32_t kTreeBoxSize = 9;
constexpr uint32_t kTreeBoxOptions = IMAGE_ALPHA | IMAGE_OPAQUE;

}  // namespace

FX_CLASS_RECORD(FXTreeList, FXScrollArea, kTreeListMap, std::size(kTreeListMap))

FXTreeList::FXTreeList() { flags_ |= FLAG_ENABLED; }

FXTreeList::FXTreeList(FXWindow* parent, int32_t visibleRows, FXObject* target, uint32_t selector, uint32_t options,
                       int32_t x, int32_t y, int32_t w, int32_t h)
    : FXScrollArea(parent, options, x, y, w, h) {
    // Font and colours start from the application's defaults. Selected items in an unfocused tree
    // get the base colour with normal text, so they look quieter than in a focused one.
    FXApp* app = getApp();
    flags_ |= FLAG_ENABLED;
    target_ = target;
    message_ = selector;
    font_ = app->getNormalFont();
    text_color_ = app->getForeColor();
    selback_color_ = app->getSelbackColor();
    seltext_color_ = app->getSelforeColor();
    inactive_selback_color_ = app->getBaseColor();
    inactive_seltext_color_ = app->getForeColor();
    line_color_ = app->getShadowColor();
    // 0 means no wish for a number of rows, and getDefaultHeight then leaves the height to the
    // scroll area; negative counts are treated the same way.
    visible_rows_ = std::max(visibleRows, 0);
}

FXTreeList::~FXTreeList() {
    if (FXApp* app = getApp()) {
        // A timer still pending would send its message to a tree that is gone.
        if (tip_timer_) tip_timer_ = app->removeTimeout(tip_timer_);
        if (lookup_timer_) lookup_timer_ = app->removeTimeout(lookup_timer_);
    }
    // Every item without a word to anyone: nobody is told while the tree
    // goes away, and a subclass's deleteItem is no longer its own here.
    while (first_item_) {
        FXTreeItem* item = first_item_;
        // Depth first from the bottom, so no item outlives its links.
        while (item->last_) item = item->last_;
        // Unlinking before the delete moves first_item_ and last_ on, which is what brings both
        // loops to an end.
        unlinkItem(item);
        delete item;
    }
    anchor_ = current_ = extent_ = cursor_ = nullptr;
    // The image came from the application, which may keep it in a cache
    // of its own: it goes back the same way.
    if (box_image_) {
        if (FXApp* app = getApp()) {
            app->deleteImage(box_image_);
        } else {
            box_image_->destroy();
            delete box_image_;
        }
        box_image_ = nullptr;
    }
}

// Written in exactly the order load reads, since the plain values carry no names in the calls.
void FXTreeList::save(FXStream& store) const {
    FXScrollArea::save(store);
    store.saveObject(first_item_);
    store.saveObject(last_item_);
    store.saveObject(anchor_);
    store.saveObject(current_);
    store.saveObject(extent_);
    store.saveObject(font_);
    store.save(text_color_).save(inactive_selback_color_).save(inactive_seltext_color_).save(line_color_);
    store.save(tree_width_).save(tree_height_).save(visible_rows_).save(indent_);
    store.saveWString(help_text_);
}

void FXTreeList::load(FXStream& store) {
    FXScrollArea::load(store);
    store.loadObject(first_item_);
    store.loadObject(last_item_);
    store.loadObject(anchor_);
    store.loadObject(current_);
    store.loadObject(extent_);
    store.loadObject(font_);
    store.load(text_color_).load(inactive_selback_color_).load(inactive_seltext_color_).load(line_color_);
    store.load(tree_width_).load(tree_height_).load(visible_rows_).load(indent_);
    store.loadWString(help_text_);
    visible_rows_ = std::max(visible_rows_, 0);
    // A damaged stream must not leave links that loop or point outside
    // the tree, nor items another tree owns: such a tree is dropped, and
    // the items the stream made go when it closes.
    bool owned = linksConsistent();
    // Two passes: the first just asks whether each item can be claimed, the second claims. A tree
    // that is refused therefore claims nothing. Both rely on linksConsistent having passed, as
    // getBelow follows the links.
    for (FXTreeItem* item = owned ? first_item_ : nullptr; item && owned; item = getBelow(item))
        owned = store.claimable(item);
    for (FXTreeItem* item = owned ? first_item_ : nullptr; item; item = getBelow(item)) store.claim(item);
    if (!owned) {
        store.setError(STREAM_BAD_DATA);
        first_item_ = last_item_ = nullptr;
    }
    // A mark is kept just if it is one of the tree's own items. It is compared as a pointer and
    // not followed, so a stray one does no harm here; after a dropped tree all three become null.
    for (FXTreeItem** mark : {&anchor_, &current_, &extent_}) {
        bool found = false;
        for (FXTreeItem* item = first_item_; item && !found; item = getBelow(item)) found = item == *mark;
        if (!found) *mark = nullptr;
    }
    // Item positions are not in the stream, so they have to be measured again.
    recalc();
}

// Every chain runs from its first to its last item with matching back
// links and parents, and no item is met twice.
bool FXTreeList::linksConsistent() const {
    // Holds the items met so far across all levels, so an item hanging in two places or in a loop
    // fails at its second visit and the recursion ends.
    std::unordered_set<const FXTreeItem*> seen;
    // A lambda cannot name itself, so it is handed in as self to call itself for each item's
    // children.
    const auto chain = [&](const auto& self, const FXTreeItem* parent, const FXTreeItem* first,
                           const FXTreeItem* last) -> bool {
        const FXTreeItem* prev = nullptr;
        for (const FXTreeItem* item = first; item; prev = item, item = item->next_) {
            if (!seen.insert(item).second || item->parent_ != parent || item->prev_ != prev) return false;
            if (!self(self, item, item->first_, item->last_)) return false;
        }
        // The last item met must be the recorded last one. An empty chain passes just if its last
        // link is null as well.
        return prev == last;
    };
    return chain(chain, nullptr, first_item_, last_item_);
}

void FXTreeList::create() {
    // Made once and kept over repeated calls. If the picture cannot be found or made, box_image_
    // stays null and drawRow leaves the box out.
    if (!box_image_) {
        if (const FXBuiltinPicture* picture = fxbuiltinpicture(kTreeBoxPicture))
            box_image_ = getApp()->createPNGImage(picture->data, picture->size, kTreeBoxOptions);
        if (box_image_) box_image_->create();
    }
    FXScrollArea::create();
    // getBelow visits closed subtrees too, so their icons are ready when the user opens them.
    for (FXTreeItem* item = first_item_; item; item = getBelow(item)) item->create();
    if (font_) font_->create();
}

void FXTreeList::detach() {
    FXScrollArea::detach();
    for (FXTreeItem* item = first_item_; item; item = getBelow(item)) item->detach();
    if (font_) font_->detach();
    if (box_image_) box_image_->detach();
}

// The place for a subclass to make items of its own kind; deleteItem is its counterpart.
FXTreeItem* FXTreeList::createItem(const FXWString& text, FXIcon* openIcon, FXIcon* closedIcon, uint32_t data) {
    return new FXTreeItem(text, openIcon, closedIcon, data);
}

void FXTreeList::deleteItem(FXTreeItem* item) { delete item; }

// The base tree refuses nothing; a subclass may answer false.
bool FXTreeList::allowExpand(FXTreeItem*, bool) { return true; }

// Measuring and layout.

bool FXTreeList::showsChildren(const FXTreeItem* item) const {
    return item->first_ && (allShown() || item->isExpanded());
}

// An item that merely claims children through hasItems also gets a box, so the user can open it
// before they exist.
bool FXTreeList::hasBox(const FXTreeItem* item) const {
    return (options_ & TREELIST_SHOWS_BOXES) && (item->first_ || item->hasItems());
}

// Walks the rows in drawing order and keeps x at the left edge of the item returned. Going into
// children adds half the item's height plus the indent: 18 for a row of 20 with indent 8.
FXTreeItem* FXTreeList::nextShown(const FXTreeItem* item, int32_t& x) const {
    if (showsChildren(item)) {
        x += item->getHeight(this) / 2 + indent_;
        return item->first_;
    }
    while (item) {
        if (item->next_) return item->next_;
        item = item->parent_;
        // Climbing takes off the same amount that entering this parent added, so its next sibling
        // lines up with it again.
        if (item) x -= item->getHeight(this) / 2 + indent_;
    }
    return nullptr;
}

// Just marks the sizes stale. measureItems runs when the content size is next asked for or the
// tree is drawn, so many changes in a row cost one measuring.
void FXTreeList::recalc() {
    FXScrollArea::recalc();
    flags_ |= FLAG_RECALC;
    // The hovered item may have moved or be about to go, so it is forgotten.
    cursor_ = nullptr;
}

// Stacks the shown rows and notes each item's place in content coordinates, which hitItem and
// updateItem use later. Items in closed subtrees are not visited and keep their old places.
void FXTreeList::measureItems() {
    tree_width_ = tree_height_ = 0;
    // Leaves a column for the roots' own boxes and lines: 12 pixels with an indent of 8. draw must
    // start from the same value.
    int32_t x = (options_ & TREELIST_ROOT_BOXES) ? indent_ + 4 : 0;
    for (FXTreeItem* item = first_item_; item;) {
        item->x_ = x;
        item->y_ = tree_height_;
        tree_width_ = std::max(tree_width_, x + item->getWidth(this));
        tree_height_ += item->getHeight(this);
        item = nextShown(item, x);
    }
    flags_ &= ~FLAG_RECALC;
}

// Measures just when recalc has marked the sizes stale; getContentHeight does the same, so the two
// may be asked in either order.
int32_t FXTreeList::getContentWidth() {
    if (flags_ & FLAG_RECALC) measureItems();
    return tree_width_;
}

int32_t FXTreeList::getContentHeight() {
    if (flags_ & FLAG_RECALC) measureItems();
    return tree_height_;
}

void FXTreeList::layout() {
    FXScrollArea::layout();
    if (first_item_ && hasBars()) {
        // One scroll step is the height of the first row; sideways it is a tenth of that row's
        // width.
        vertical_->setLine(first_item_->getHeight(this));
        horizontal_->setLine(first_item_->getWidth(this) / 10);
    }
    invalidateWhole();
    flags_ &= ~FLAG_DIRTY;
}

int32_t FXTreeList::getDefaultWidth() { return FXScrollArea::getDefaultWidth(); }

// With 10 rows and a font 16 high this asks for (16 + 4) * 10 = 200 pixels.
int32_t FXTreeList::getDefaultHeight(int32_t width) {
    if (visible_rows_ > 0 && font_) return (font_->getFontHeight() + kTreeRowPad) * visible_rows_;
    return FXScrollArea::getDefaultHeight(width);
}

void FXTreeList::setNumVisible(int32_t rows) {
    // Limited before the comparison, so -1 on a tree already at 0 changes nothing.
    rows = std::max(rows, 0);
    if (rows == visible_rows_) return;
    visible_rows_ = rows;
    recalc();
}

void FXTreeList::setIndent(int32_t indent) {
    if (indent == indent_) return;
    indent_ = indent;
    recalc();
}

// Drawing.

void FXTreeList::drawRow(FXDC& dc, const FXRect& rect, FXTreeItem* item, int32_t x, int32_t y, int32_t w,
                         int32_t h) {
    // Region clipping and moving the origin are used just on a window; for another device cast to
    // null, the item is drawn without them.
    auto* window = dynamic_cast<FXDCWindow*>(&dc);
    // The item in its own box, the origin at its corner.
    const int32_t cx = std::max(x, 0), cy = std::max(y, 0);
    // The item's box cut off at the window's left and top edges: x -10 with width 50 leaves 40
    // pixels from 0.
    const FXRect box{cx, cy, std::max(x + w - cx, 0), std::max(y + h - cy, 0)};
    if (window) {
        window->setClipRegion(FXClipRegion(rect) * FXClipRegion(box));
        int32_t ox = 0, oy = 0;
        window->getOrigin(ox, oy);
        // The item draws from 0, 0, so the origin is moved to its corner for the call and put back
        // after it.
        window->setOrigin(ox + x, oy + y);
        item->draw(this, dc, w, h);
        window->setOrigin(ox, oy);
    } else {
        item->draw(this, dc, w, h);
    }
    // Collects what is left of the row after the item, and below after the box, so that filling
    // the background does not paint over either and causes no flicker.
    FXClipRegion free(pos_x_, y, std::max(content_w_, viewport_w_), h);
    free -= FXClipRegion(x, y, w, h);
    const int32_t yc = y + h / 2;
    // The centre of the box and of the vertical line, in the column left of the item: x 12 with
    // indent 8 gives 6. hitItem must agree with it.
    const int32_t bx = x - indent_ + 2;
    // Roots get lines and boxes just with TREELIST_ROOT_BOXES, which is also what makes room for
    // them.
    const bool decorated = (options_ & (TREELIST_SHOWS_LINES | TREELIST_SHOWS_BOXES)) &&
                           (item->parent_ || (options_ & TREELIST_ROOT_BOXES));
    const bool boxed = decorated && hasBox(item);
    if (boxed) {
        // Picks one of the three stacked pictures: 0 closed, 1 open, 2 busy. Busy wins over open.
        const int32_t p = item->isBusy() ? 2 : (item->isExpanded() || allShown()) ? 1 : 0;
        if (box_image_ && window && box_image_->handle()) {
            dc.setBackground(back_color_);
            window->setClipRectangle(rect);
            window->drawImage(FXRect{bx - 4, yc - 4, kTreeBoxSize, kTreeBoxSize}, box_image_, 0, p * kTreeBoxSize);
        }
        free -= FXClipRegion(bx - 4, yc - 4, kTreeBoxSize, kTreeBoxSize);
    }
    free *= FXClipRegion(rect);
    dc.setClipRegion(free);
    dc.setForeground(back_color_);
    dc.fillRectangle(rect.x, y, rect.w, h);
    if (decorated && (options_ & TREELIST_SHOWS_LINES)) {
        dc.setFillStyle(FILL_STIPPLED);
        // The dot pattern is shifted by the parity of the scroll position, so dotted lines still
        // join up after scrolling by an odd number of pixels.
        dc.setStipple(STIPPLE_GRAY, pos_x_ & 1, pos_y_ & 1);
        dc.setForeground(line_color_);
        dc.setBackground(back_color_);
        // Steps left one level at a time, undoing what nextShown added. An ancestor with a later
        // sibling needs its line carried through this row; one without has its line end higher up.
        int32_t lx = bx;
        for (const FXTreeItem* up = item->parent_; up; up = up->parent_) {
            lx -= up->getHeight(this) / 2 + indent_;
            if (up->next_) dc.fillRectangle(lx, y, 1, h);
        }
        const bool above = item->prev_ || item->parent_;
        if (boxed) {
            // The line breaks off around the box. In a row at y 0 and 20 high, the centre is 10,
            // the upper part covers 0 to 5, the box 6 to 14, and the lower part starts at 15. Its
            // length runs past the row, but the clip region cuts it off.
            if (above) dc.fillRectangle(bx, y, 1, yc - 4 - y);
            if (item->next_) dc.fillRectangle(bx, yc + 5, 1, y + h - yc - 3);
        } else {
            if (above) dc.fillRectangle(bx, y, 1, h / 2);
            if (item->next_) dc.fillRectangle(bx, yc, 1, h);
            dc.fillRectangle(bx, yc, x - bx, 1);
        }
        // The fill style and stipple are put back, or the next row's background would come out
        // dotted.
        dc.setFillStyle(FILL_SOLID);
        dc.setStipple(STIPPLE_NONE, 0, 0);
    }
    // Widens the clip from this row's free parts to the whole rectangle for the next row.
    dc.setClipRectangle(rect);
}

void FXTreeList::draw(FXDC& dc, const FXRect& rect) {
    if (flags_ & FLAG_RECALC) measureItems();
    dc.setTextFont(font_);
    // The same start and the same nextShown steps as in measureItems, here with the scroll
    // position added, so the drawn rows match the stored places.
    int32_t x = pos_x_ + ((options_ & TREELIST_ROOT_BOXES) ? indent_ + 4 : 0);
    int32_t y = pos_y_;
    const int32_t bottom = rect.y + rect.h;
    for (FXTreeItem* item = first_item_; item && y < bottom;) {
        const int32_t h = item->getHeight(this);
        // Rows above the rectangle are not drawn but still add their height, since y is built up
        // row by row. The loop ends at the first row below it.
        if (y + h >= rect.y) drawRow(dc, rect, item, x, y, item->getWidth(this), h);
        y += h;
        item = nextShown(item, x);
    }
    if (y < bottom) {
        dc.setForeground(back_color_);
        // If the tree ends above the rectangle, filling starts at the rectangle's own top.
        const int32_t top = std::max(y, static_cast<int32_t>(rect.y));
        dc.fillRectangle(rect.x, top, rect.w, bottom - top);
    }
}

// Per-item accessors.

void FXTreeList::setItemText(FXTreeItem* item, const FXWString& text) {
    if (!item) fxfatal("%s::setItemText: item is NULL.\n", getClassName());
    item->setText(text);
    // New text may change the item's width, and its height if it was empty, so the sizes are
    // marked stale.
    recalc();
}

FXWString FXTreeList::getItemText(const FXTreeItem* item) const {
    if (!item) fxfatal("%s::getItemText: item is NULL.\n", getClassName());
    return item->getText();
}

void FXTreeList::setItemOpenIcon(FXTreeItem* item, FXIcon* icon) {
    if (!item) fxfatal("%s::setItemOpenIcon: item is NULL.\n", getClassName());
    item->setOpenIcon(icon);
    recalc();
}

FXIcon* FXTreeList::getItemOpenIcon(const FXTreeItem* item) const {
    if (!item) fxfatal("%s::getItemOpenIcon: item is NULL.\n", getClassName());
    return item->getOpenIcon();
}

void FXTreeList::setItemClosedIcon(FXTreeItem* item, FXIcon* icon) {
    if (!item) fxfatal("%s::setItemClosedIcon: item is NULL.\n", getClassName());
    item->setClosedIcon(icon);
    recalc();
}

FXIcon* FXTreeList::getItemClosedIcon(const FXTreeItem* item) const {
    if (!item) fxfatal("%s::getItemClosedIcon: item is NULL.\n", getClassName());
    return item->getClosedIcon();
}

// User data is not drawn, so nothing is measured or painted again.
void FXTreeList::setItemData(FXTreeItem* item, uint32_t data) const {
    if (!item) fxfatal("%s::setItemData: item is NULL.\n", getClassName());
    item->setData(data);
}

uint32_t FXTreeList::getItemData(const FXTreeItem* item) const {
    if (!item) fxfatal("%s::getItemData: item is NULL.\n", getClassName());
    return item->getData();
}

bool FXTreeList::isItemSelected(const FXTreeItem* item) const {
    if (!item) fxfatal("%s::isItemSelected: item is NULL.\n", getClassName());
    return item->isSelected();
}

bool FXTreeList::isItemEnabled(const FXTreeItem* item) const {
    if (!item) fxfatal("%s::isItemEnabled: item is NULL.\n", getClassName());
    return item->isEnabled();
}

bool FXTreeList::isItemOpen(const FXTreeItem* item) const {
    if (!item) fxfatal("%s::isItemOpen: item is NULL.\n", getClassName());
    return item->isOpened();
}

bool FXTreeList::isItemLeaf(const FXTreeItem* item) const {
    if (!item) fxfatal("%s::isItemLeaf: item is NULL.\n", getClassName());
    return item->first_ == nullptr;
}

bool FXTreeList::isItemCurrent(const FXTreeItem* item) const {
    if (!item) fxfatal("%s::isItemCurrent: item is NULL.\n", getClassName());
    return item == current_;
}

// With everything shown each item counts as expanded, whatever its own bit says.
bool FXTreeList::isItemExpanded(const FXTreeItem* item) const {
    if (!item) fxfatal("%s::isItemExpanded: item is NULL.\n", getClassName());
    return allShown() || item->isExpanded();
}

bool FXTreeList::isItemVisible(const FXTreeItem* item) const {
    if (!item) fxfatal("%s::isItemVisible: item is NULL.\n", getClassName());
    // Turns the stored content place into a window position, so the answer rests on the last
    // measureItems.
    const int32_t top = item->y_ + pos_y_;
    return top > 0 && top < viewport_h_;
}

// The x position is ignored: the whole width of a row belongs to its item. Heights are added up
// afresh, so stale sizes do not matter. With rows of 20, pos_y_ -30 and y 15, the bottoms are -10,
// 10 and 30, which gives the third item. Above or below the rows the answer is null.
FXTreeItem* FXTreeList::getItemAt(int32_t, int32_t y) const {
    int32_t x = 0;
    int32_t top = pos_y_;
    if (y < top) return nullptr;
    for (FXTreeItem* item = first_item_; item; item = nextShown(item, x)) {
        top += item->getHeight(this);
        if (y < top) return item;
    }
    return nullptr;
}

int32_t FXTreeList::hitItem(const FXTreeItem* item, int32_t x, int32_t y) const {
    if (!item) return 0;
    // Window to content coordinates, in which measureItems stored the item's place.
    const int32_t cx = x - pos_x_, cy = y - pos_y_;
    const int32_t h = item->getHeight(this);
    if (cy < item->y_ || cy >= item->y_ + h) return 0;
    if (hasBox(item)) {
        const int32_t bx = item->x_ - indent_;
        const int32_t yc = item->y_ + h / 2;
        // Covers the same nine by nine pixels that drawRow paints: with x_ 12 and indent 8, bx is
        // 4 and the box spans 2 to 10 around the centre 6.
        if (cx >= bx - 2 && cx <= bx + 6 && cy >= yc - 4 && cy <= yc + 4) return 3;
    }
    return item->hitTest(this, cx - item->x_, cy - item->y_);
}

void FXTreeList::updateItem(const FXTreeItem* item, bool includeBox) {
    if (!item || !created()) return;
    int32_t x = item->x_ + pos_x_;
    // Moves the left edge out over the expand box, by 17 pixels with the standard box size.
    // onExpanded asks for this when just the box has changed.
    if (includeBox) x -= (box_image_ ? box_image_->getWidth() : kTreeBoxSize) + 8;
    invalidate(x, item->y_ + pos_y_, std::max(getContentWidth(), viewport_w_), item->getHeight(this));
}

// Answers true just when the state really changed. The size does not depend on it, so redrawing
// the row is enough. disableItem works the same way.
bool FXTreeList::enableItem(FXTreeItem* item) {
    if (!item) fxfatal("%s::enableItem: item is NULL.\n", getClassName());
    if (item->isEnabled()) return false;
    item->setEnabled(true);
    updateItem(item);
    return true;
}

bool FXTreeList::disableItem(FXTreeItem* item) {
    if (!item) fxfatal("%s::disableItem: item is NULL.\n", getClassName());
    if (!item->isEnabled()) return false;
    item->setEnabled(false);
    updateItem(item);
    return true;
}

// Looks.

void FXTreeList::setFont(FXFont* font) {
    if (!font) fxfatal("%s::setFont: NULL font specified.\n", getClassName());
    if (font == font_) return;
    font_ = font;
    // A new font changes row heights and widths, so measuring has to follow as well as repainting;
    // the colour setters below just repaint.
    recalc();
    invalidateWhole();
}

void FXTreeList::setTextColor(FXColor colour) {
    if (colour == text_color_) return;
    text_color_ = colour;
    invalidateWhole();
}

void FXTreeList::setSelBackColor(FXColor colour) {
    if (colour == selback_color_) return;
    selback_color_ = colour;
    invalidateWhole();
}

void FXTreeList::setSelTextColor(FXColor colour) {
    if (colour == seltext_color_) return;
    seltext_color_ = colour;
    invalidateWhole();
}

void FXTreeList::setInactiveSelBackColor(FXColor colour) {
    if (colour == inactive_selback_color_) return;
    inactive_selback_color_ = colour;
    invalidateWhole();
}

void FXTreeList::setInactiveSelTextColor(FXColor colour) {
    if (colour == inactive_seltext_color_) return;
    inactive_seltext_color_ = colour;
    invalidateWhole();
}

void FXTreeList::setLineColor(FXColor colour) {
    if (colour == line_color_) return;
    line_color_ = colour;
    invalidateWhole();
}

void FXTreeList::setListStyle(uint32_t style) {
    // Takes just the tree's own style bits from the argument and keeps the window's other options.
    const uint32_t options = (options_ & ~TREELIST_MASK) | (style & TREELIST_MASK);
    if (options == options_) return;
    options_ = options;
    // The style decides whether roots are indented for their boxes, so the places may shift.
    recalc();
}

// Goes straight to the target under the tree's message id, past the tree's own handlers. Without a
// target it answers 0, as if not taken.
long FXTreeList::notifyTarget(uint32_t type, FXTreeItem* item) {
    if (!target_) return 0;
    return target_->dispatchMessage(this, fxsel(type, message_), item);
}

// Goes through the tree's own message map, so a handler such as onExpanded or a subclass's
// replacement runs first and then decides on forwarding.
long FXTreeList::sendSelf(uint32_t type, void* data) { return dispatchMessage(this, fxsel(type, 0), data); }
