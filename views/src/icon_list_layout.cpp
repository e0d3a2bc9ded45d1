// The icon list's sizes, layout, scrolling and painting.
#include <algorithm>

#include "runtime/message_catalogue.h"
#include "toolkit/dc_window.h"
#include "toolkit/font.h"
#include "toolkit/image.h"
#include "views/icon_list.h"
#include "views/icon_list_edit_field.h"
#include "widgets/scrollbar.h"

namespace {

constexpr int32_t kListMinRowHeight = 20;
constexpr int32_t kListIconCell = 72;
constexpr int32_t kListIconCellLetters = 7;
constexpr int32_t kListTileWidth = 196;
constexpr int32_t kListTileHeight = 52;
// Where the empty list's text starts.
constexpr int32_t kListEmptyTextInset = 5;
// The header's left pad when groups show check boxes.
constexpr int32_t kListCheckedHeaderPad = 20;

// Looks at the first group alone, so it answers without walking the list. A root with no groups
// counts as empty too.
bool listHasItems(const FXQContainer& root) {
    const auto& groups = root.getChildren();
    return !groups.empty() && static_cast<const FXQContainer*>(groups.front())->countChildren() > 0;
}

}  // namespace

int32_t FXQIconList::headerSpace() const {
    return (viewStyle == ICONSTYLE_DETAILS && header->shown()) ? header->getDefaultHeight() : 0;
}

// Sets the cell size for the view style first, then stacks the groups downwards, each starting
// where the one above ends. With a header of 20 and groups of 100 and 60, the groups land at y 20
// and 120. The content size getters call this too, and it leaves the scroll bars alone.
void FXQIconList::layoutGroups() {
    int32_t available = getViewportWidth();
    if (vertical_ && vertical_->shown()) available -= vertical_->getDefaultWidth();
    if ((flags_ & kColumnFit) && listHasItems(root_)) {
        computeMinWidths();
        fitColumns();
        // The request to fit stays set while the list has no real width yet, so the columns are
        // fitted again once it has one.
        if (width_ > 1) flags_ &= ~kColumnFit;
    }
    const FXFont* font = current.itemFont;
    const int32_t fh = font ? font->getFontHeight() : 0;
    itemWidth = 0;
    itemHeight = 0;
    // The widest item asks for the cell size: none before it is known.
    flags_ &= ~kPositionsPending;
    switch (viewStyle) {
        case ICONSTYLE_LIST:
            itemHeight = std::max(fh, kListMinRowHeight);
            for (FXQTerminal* group : root_.getChildren())
                itemWidth = std::max(itemWidth, static_cast<FXQIconGroup*>(group)->widestItem());
            break;
        case ICONSTYLE_DETAILS:
            // A row spans the space it is given even when the columns are narrower: with 500
            // available and columns of 420, rows are 500 wide.
            itemWidth = std::max(available, header->getDefaultWidth());
            itemHeight = std::max(fh, kListMinRowHeight);
            break;
        case ICONSTYLE_ICONS:
            // Whichever is larger wins: an M of 9 gives 63, so the cell stays at 72, while an M of
            // 12 widens it to 84.
            itemWidth = std::max(kListIconCell, kListIconCellLetters * (font ? font->getTextWidth(u"M", 1) : 0));
            itemHeight = kListIconCell;
            break;
        case ICONSTYLE_TILES:
        case ICONSTYLE_CATEGORY:
            itemWidth = kListTileWidth;
            itemHeight = kListTileHeight;
            break;
        default:
            break;
    }
    int32_t y = viewStyle == ICONSTYLE_DETAILS ? header->getDefaultHeight() : 0;
    for (FXQTerminal* group : root_.getChildren()) {
        const int32_t height = group->getDefaultHeight(available);
        group->setGeometry(0, y, available, height);
        if (group->getFlags() & ELEMENT_NEEDS_LAYOUT) group->layout();
        y += height;
    }
}

// Showing or hiding the vertical bar changes the width the groups get, which can change their
// heights and so the bar again. The second pass lays the groups out for the bar's new state, and
// the limit of two stops a bar that would flip back and forth. While the root animates, its
// geometry and the scroll ranges are left alone.
void FXQIconList::layout() {
    const bool frozen = root_.getFlags() & ELEMENT_ANIMATING;
    for (int pass = 0; pass < 2; ++pass) {
        const bool barShown = vertical_ && vertical_->shown();
        layoutGroups();
        if (!frozen) {
            FXScrollArea::layout();
            root_.setGeometry(0, 0, width_, height_);
        }
        if ((vertical_ && vertical_->shown()) == barShown) break;
    }
    const FXFont* font = current.itemFont;
    if (viewStyle == ICONSTYLE_DETAILS) {
        // The captions stand over the cells, which the groups' check boxes
        // push to the right.
        if (options_ & ICONLIST_GROUP_CHECKS) header->setPadLeft(kListCheckedHeaderPad);
        const int32_t width = std::max(header->getDefaultWidth(), getViewportWidth());
        header->position(pos_x_, 0, width, header->getDefaultHeight());
        header->show();
        if (!frozen && horizontal_ && vertical_) {
            horizontal_->setLine(font ? font->getTextWidth(u"W", 1) : 1);
            vertical_->setLine(std::max(itemHeight, 1));
            // The header covers the top of the viewport: a page is what
            // shows below it. The extent stays content less viewport.
            const int32_t top = header->getDefaultHeight();
            if (viewport_h_ > top) {
                // With content 500, viewport 300 and header 20, range and page become 480 and 280;
                // their difference is still 200, as with 500 and 300.
                vertical_->setRange(content_h_ - top);
                vertical_->setPage(viewport_h_ - top);
            }
        }
    } else {
        header->hide();
        if (!frozen && horizontal_ && vertical_) {
            horizontal_->setLine(std::max(itemWidth, 1));
            vertical_->setLine(std::max(itemHeight, 1));
        }
    }
    if (backgroundImage) {
        const int32_t w = backgroundImage->getWidth();
        const int32_t h = backgroundImage->getHeight();
        // The picture sits in the bottom right corner: one of 100 by 80 in a list of 400 by 300
        // goes to 300, 220.
        backgroundRect = FXRect(width_ - w, height_ - h, w, h);
    }
    placeEditor();
    flags_ &= ~FLAG_DIRTY;
}

int32_t FXQIconList::getDefaultWidth() { return getContentWidth(); }

int32_t FXQIconList::getDefaultHeight(int32_t width) {
    int32_t height = 0;
    for (FXQTerminal* group : root_.getChildren()) height += group->getDefaultHeight(width);
    if (viewStyle == ICONSTYLE_DETAILS) height += header->getDefaultHeight();
    return height;
}

// Can be asked before a layout has run, so pending positions are worked out first; layoutGroups()
// clears the flag.
int32_t FXQIconList::getContentWidth() {
    if (flags_ & kPositionsPending) layoutGroups();
    if (viewStyle == ICONSTYLE_DETAILS) return header->getDefaultWidth();
    int32_t widest = 0;
    for (FXQTerminal* group : root_.getChildren()) widest = std::max(widest, group->getWidth());
    return widest;
}

int32_t FXQIconList::getContentHeight() {
    if (flags_ & kPositionsPending) layoutGroups();
    if (!listHasItems(root_)) return 0;
    const FXQTerminal* last = root_.getChildren().back();
    return last->getY() + last->getHeight();
}

// The deltas are taken before the position is overwritten, since the editor and the screen
// contents move by the difference. The header strip is left out of the scrolled area, because the
// header itself moves only sideways.
void FXQIconList::moveContents(int32_t x, int32_t y) {
    const int32_t dx = x - pos_x_;
    const int32_t dy = y - pos_y_;
    pos_x_ = x;
    pos_y_ = y;
    int32_t top = 0;
    if (viewStyle == ICONSTYLE_DETAILS) {
        header->move(x, 0);
        top = header->getDefaultHeight();
    }
    if (editing && editField) editField->move(editField->getX() + dx, editField->getY() + dy);
    // The picture stays put while the items move: everything repaints.
    if (hasBackgroundImage())
        repaintWhole();
    else
        scroll(0, top, getViewportWidth(), getViewportHeight() - top, dx, dy);
}

// A hit on a group counts only where the group names a part; its blank space gives null, as if
// nothing were there. fromViewPoint() converts the point in place, so it has to run before the
// test.
FXQTerminal* FXQIconList::elementAt(int32_t x, int32_t y) {
    FXQTerminal* element = FXQBrowserView::elementAt(x, y);
    if (auto* group = dynamic_cast<FXQIconGroup*>(element)) {
        FXPoint point{static_cast<int16_t>(x), static_cast<int16_t>(y)};
        group->fromViewPoint(point);
        if (group->hitPart(point) == FXQIconGroup::kPartNone) return nullptr;
    }
    return element;
}

void FXQIconList::paintBackground(FXDC& dc, const FXRect& rect) {
    auto* windowDc = dynamic_cast<FXDCWindow*>(&dc);
    if (!backgroundImage || !windowDc) return;
    FXClipRegion clip;
    windowDc->getClipRegion(clip);
    FXRect part = rect;
    part *= backgroundRect;
    FXClipRegion rest(rect);
    if (!part.empty()) {
        // The source offset keeps the picture fixed: with its left edge at 300, a part starting at
        // 350 is drawn from image column 50.
        windowDc->drawImage(part, backgroundImage, part.x - backgroundRect.x, part.y - backgroundRect.y);
        rest -= FXClipRegion(part);
    }
    rest *= clip;
    if (!rest.isEmpty()) windowDc->fillRegion(rest);
}

// Scrolls just far enough to bring the element into view. The position falls as the contents move
// up, so an element 10 pixels past the bottom takes 10 off y. For a group only its header has to
// show.
void FXQIconList::makeElementVisible(FXQTerminal* element) {
    if (!element) return;
    FXRect r = viewRectOf(element);
    if (auto* group = dynamic_cast<FXQIconGroup*>(element)) {
        const FXRect& head = group->getHeaderRect();
        r = FXRect(r.x + head.x, r.y + head.y, head.w, head.h);
    }
    int32_t x = pos_x_;
    int32_t y = pos_y_;
    const int32_t vw = getViewportWidth();
    const int32_t vh = getViewportHeight();
    if (viewStyle != ICONSTYLE_DETAILS) {
        if (r.x < 1)
            x += -r.x;
        else if (r.x + r.w >= vw)
            x -= r.x + r.w - vw;
    }
    const int32_t top = headerSpace();
    // A row hidden under the header counts as out of view: at y 5 under a header of 20 it moves
    // down 15.
    if (r.y < top)
        y = pos_y_ + (top - r.y);
    else if (r.y + r.h >= vh)
        y -= r.y + r.h - vh;
    setPosition(x, y);
}

FXWString FXQIconList::emptyListText() { return FXWString(Processor::message_text(845)); }

void FXQIconList::draw(FXDC& dc, const FXRect& rect) {
    FXQBrowserView::draw(dc, rect);
    drawEditorFrame(dc);
    if (listHasItems(root_)) return;
    FXFont* font = defaultSettings.itemFont;
    if (!font) return;
    const FXWString text = emptyListText();
    dc.setTextFont(font);
    dc.setForeground(current.textColor);
    dc.drawText(kListEmptyTextInset, font->getFontAscent() + kListEmptyTextInset + headerSpace(), text.getBuffer(),
                static_cast<uint32_t>(text.length()));
}
