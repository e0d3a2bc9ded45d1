/*
 * Sizes, places and animates a group of icon items under a header that may hold a caption, a
 * second text line, a check box and an expander button. getDefaultHeight works out the height for
 * a width, layout places header parts and children, and hitPart reads the rectangles that layout
 * left. Fonts, pictures, item size and view style come from the owner window. Opening or closing
 * can run a blocking loop that changes the height step by step, while ELEMENT_ANIMATING keeps
 * layout and getDefaultHeight from interfering.
 */
#include "views/icon_group.h"

#include <algorithm>

#include "toolkit/font.h"
#include "toolkit/image.h"
#include "toolkit/message_types.h"
#include "toolkit/platform.h"
#include "toolkit/process.h"
#include "views/container_window.h"
#include "views/icon_item.h"

FX_CLASS_RECORD(FXQIconGroup, FXQBrowserViewGroup, nullptr, 0)

namespace {

// Frames stacked in the list's two pictures.
constexpr int32_t kGroupCheckFrames = 12;
constexpr int32_t kGroupExpanderFrames = 3;
// Gaps between the item cells of the grid styles.
constexpr int32_t kGroupCellGap = 16;
// A clock that stops must not hold the animation for ever: it gives up
// after this many idle sleeps of a millisecond.
constexpr uint32_t kGroupIdleSleeps = 4 * FXQIconGroup::kAnimationMs;

void groupSleepDefault(uint32_t microseconds) { fxsleep(microseconds); }

// One function serves the animations of all groups.
FXQIconGroup::sleeper groupSleep = groupSleepDefault;

int32_t groupFontHeight(const FXFont* font) { return font ? font->getFontHeight() : 0; }

bool groupGridStyle(uint32_t style) {
    return style == ICONSTYLE_ICONS || style == ICONSTYLE_TILES || style == ICONSTYLE_CATEGORY;
}

}  // namespace

// Returns the function in use so far, so a caller can put it back; null restores the default.
FXQIconGroup::sleeper FXQIconGroup::setSleeper(sleeper sleep) {
    sleeper previous = groupSleep;
    groupSleep = sleep ? sleep : groupSleepDefault;
    return previous;
}

FXQIconGroup::FXQIconGroup() = default;

FXQIconGroup::FXQIconGroup(FXQBrowserView* list, uint32_t number, FXQBrowserItem* item)
    : FXQBrowserViewGroup(list, number, item) {}

FXQIconGroup::~FXQIconGroup() = default;

// Null when there is no owner window or it does not offer this interface; callers must test for
// it.
FXQIconItemOwner* FXQIconGroup::getOwner() const { return dynamic_cast<FXQIconItemOwner*>(getOwnerWindow()); }

FXQTerminal* FXQIconGroup::findChildAt(int32_t x, int32_t y) {
    for (FXQTerminal* child : children_)
        if (child->containsPoint(x, y)) return child;
    return nullptr;
}

void FXQIconGroup::create() {
    FXQBrowserViewGroup::create();
    if (font) font->create();
}

int32_t FXQIconGroup::getDefaultWidth() { return 1; }

long FXQIconGroup::markLayout() {
    // Marked already: the children were marked with it, and a child added
    // since comes marked; walking them again on every add would make
    // filling a large group quadratic.
    if (!(flags_ & ELEMENT_NEEDS_LAYOUT))
        for (FXQTerminal* child : children_) child->setFlags(ELEMENT_NEEDS_LAYOUT);
    return FXQBrowserViewGroup::markLayout();
}

void FXQIconGroup::addColumn(int32_t column) {
    for (FXQTerminal* child : children_)
        if (auto* item = dynamic_cast<FXQIconItem*>(child)) item->addColumn(column);
}

void FXQIconGroup::updateColumn(int32_t column) {
    for (FXQTerminal* child : children_)
        if (auto* item = dynamic_cast<FXQIconItem*>(child)) item->updateColumn(column);
}

void FXQIconGroup::setCaption(const FXWString& text) {
    if (text == caption) return;
    caption = text;
    updateWhole();
}

void FXQIconGroup::setText(const FXWString& text) {
    if (text == subCaption) return;
    subCaption = text;
    updateWhole();
}

void FXQIconGroup::setFont(FXFont* newFont) {
    // Null is allowed: captionFont then falls back to the font of the owner's style.
    font = newFont;
    if (font && (flags_ & ELEMENT_CREATED)) font->create();
    markLayout();
    updateWhole();
}

uint32_t FXQIconGroup::getCheckState() const {
    if (groupFlags & kChecked) return 1;
    if (groupFlags & kUnchecked) return 0;
    // Also the answer for a group without a check box, since neither bit is set.
    return 2;
}

void FXQIconGroup::setCheckState(uint32_t state) {
    // States other than 0 and 2 count as checked. Setting a state also gives the group a check
    // box, because headerHeight, layout and hitPart look only for a set check bit.
    const uint32_t bit = state == 0 ? kUnchecked : state == 2 ? kPartlyChecked : kChecked;
    const uint32_t now = (groupFlags & ~kCheckBits) | bit;
    if (now == groupFlags) return;
    groupFlags = now;
    updateWhole();
}

uint32_t FXQIconGroup::getExpandState() const {
    if (groupFlags & kCollapsed) return 1;
    if (groupFlags & kExpanded) return 0;
    return 2;
}

void FXQIconGroup::setExpandState(uint32_t state, bool animated) {
    // State 2 clears both bits and with them the button. The flags must change before animate
    // runs, since getDefaultHeight reads kCollapsed there to find the open height.
    const uint32_t bits = state == 0 ? kExpanded : state == 2 ? 0 : kCollapsed;
    const uint32_t now = (groupFlags & ~kExpanderBits) | bits;
    if (now == groupFlags) return;
    groupFlags = now;
    if (animated && bits && (flags_ & ELEMENT_CREATED)) animate(bits == kCollapsed);
}

FXFont* FXQIconGroup::captionFont() const {
    if (font) return font;
    FXQIconItemOwner* owner = getOwner();
    return owner ? owner->getCurrentStyle().captionFont : nullptr;
}

FXFont* FXQIconGroup::subCaptionFont() const {
    FXQIconItemOwner* owner = getOwner();
    return owner ? owner->getCurrentStyle().itemFont : nullptr;
}

int32_t FXQIconGroup::headerHeight(int32_t) {
    int32_t a = 0;
    if (!caption.isEmpty()) a = groupFontHeight(captionFont());
    if (!subCaption.isEmpty()) a += groupFontHeight(subCaptionFont()) + 2;
    if (groupFlags & kCheckBits) {
        FXQIconItemOwner* owner = getOwner();
        FXImage* picture = owner ? owner->getCheckPicture() : nullptr;
        // The picture stacks its frames, so one is a twelfth of its height. A picture 192 high
        // gives 16 + 8 = 24, which beats a caption font of 16; with the 10 added below, the header
        // is 34 high. With no text and no box the result is 0.
        if (picture) a = std::max(a, picture->getHeight() / kGroupCheckFrames + 8);
    }
    return a ? a + 10 : 0;
}

uint32_t FXQIconGroup::hitPart(const FXPoint& point) const {
    auto inside = [&point](const FXRect& r) {
        return point.x >= r.x && point.y >= r.y && point.x < r.x + r.w && point.y < r.y + r.h;
    };
    if (!inside(headerRect)) return kPartNone;
    // The flag is tested as well as the rectangle, because layout does not reset the rectangle of
    // a part that has been switched off.
    if ((groupFlags & kCheckBits) && inside(checkRect)) return kPartCheck;
    if ((groupFlags & kExpanderBits) && inside(expanderRect)) return kPartExpander;
    return kPartHeader;
}

int32_t FXQIconGroup::widestItem() {
    int32_t widest = 0;
    for (FXQTerminal* child : children_) widest = std::max(widest, child->getDefaultWidth());
    return widest;
}

int32_t FXQIconGroup::tallestItem() {
    int32_t tallest = 0;
    for (FXQTerminal* child : children_) tallest = std::max(tallest, child->getDefaultHeight(0));
    return tallest;
}

int32_t FXQIconGroup::columnOffset(int32_t column) const {
    FXQIconItemOwner* owner = getOwner();
    int32_t offset = 0;
    int32_t width = 0;
    // Offset and width stay 0 without an owner.
    if (owner) owner->getColumnGeometry(column, offset, width);
    return offset;
}

int32_t FXQIconGroup::columnWidth(int32_t column) const {
    FXQIconItemOwner* owner = getOwner();
    int32_t offset = 0;
    int32_t width = 0;
    if (owner) owner->getColumnGeometry(column, offset, width);
    return width;
}

int32_t FXQIconGroup::getDefaultHeight(int32_t width) {
    // During an animation the current height is the answer, so a layout of the whole window keeps
    // the step just set.
    if (flags_ & ELEMENT_ANIMATING) return height_;
    int32_t h = headerHeight(width);
    FXQIconItemOwner* owner = getOwner();
    if (!(groupFlags & kCollapsed)) {
        if (owner) {
            const uint32_t style = owner->getViewStyle();
            const int32_t count = static_cast<int32_t>(children_.size());
            const int32_t itemWidth = owner->getItemWidth();
            const int32_t itemHeight = owner->getItemHeight();
            if (style == ICONSTYLE_LIST || style == ICONSTYLE_DETAILS) {
                h += itemHeight * count;
            } else if (groupGridStyle(style)) {
                const int32_t cell = itemWidth + kGroupCellGap;
                // With items 100 wide a cell is 116, and a width of 500 gives 496 / 116 = 4
                // columns; 9 items then need 3 rows. The 4 taken off is the left margin of 20 in
                // layout less the gap of 16, which makes this count agree with where layout wraps.
                // Change both together.
                const int32_t columns = (width - 4 > cell && cell > 0) ? (width - 4) / cell : 1;
                const int32_t rows = (count + columns - 1) / columns;
                h += (itemHeight + kGroupCellGap) * rows;
            }
        }
        h += 4;
    }
    if (!caption.isEmpty()) h += 4;
    return h;
}

void FXQIconGroup::layout() {
    if (flags_ & ELEMENT_ANIMATING) return;
    FXQIconItemOwner* owner = getOwner();
    if (!owner) {
        flags_ &= ~ELEMENT_NEEDS_LAYOUT;
        return;
    }
    const uint32_t style = owner->getViewStyle();
    FXFont* capFont = captionFont();
    // c is the header height so far; each part below raises it if it needs more room.
    int32_t c = (!caption.isEmpty() && capFont) ? capFont->getFontHeight() + 4 : 0;
    headerRect = FXRect(0, 4, 0, 0);
    captionPos = FXRect(20, 4, capFont ? capFont->getTextWidth(caption) : 0, groupFontHeight(capFont));
    int32_t indent = 0;
    int32_t left = headerRect.x + 4;
    if (groupFlags & kExpanderBits) {
        if (FXImage* picture = owner->getExpanderPicture()) {
            const int32_t f = picture->getHeight() / kGroupExpanderFrames;
            if (c < f + 4) {
                // A button taller than the text makes the header grow and moves the caption down
                // by half the growth: with c 20 and a frame of 24, c becomes 28 and the caption
                // drops by 4.
                captionPos.y += (f + 4 - c) / 2;
                c = f + 4;
            }
            expanderRect = FXRect(left, (c - f) / 2 + 4, picture->getWidth(), f);
            captionPos.x = headerRect.x + picture->getWidth() + 8;
            // A check box as well stands right of the button, not over it.
            left = expanderRect.x + expanderRect.w + 4;
        }
    }
    if (groupFlags & kCheckBits) {
        if (FXImage* picture = owner->getCheckPicture()) {
            const int32_t g = picture->getHeight() / kGroupCheckFrames;
            if (c < g + 4) {
                captionPos.y += (g + 4 - c) / 2;
                c = g + 4;
            }
            checkRect = FXRect(left, (c - g - 4) / 2 + 4, picture->getWidth(), g);
            // left is 4 without a button, so a box 16 wide puts the caption at 28. After a button
            // 16 wide, left is 24 and the caption moves to 48.
            captionPos.x = left - 4 + picture->getWidth() + 12;
        }
        if (style == ICONSTYLE_DETAILS) indent = 20;
    }
    if (!subCaption.isEmpty()) {
        FXFont* subFont = subCaptionFont();
        subCaptionRect = FXRect(indent, c + 2, subFont ? subFont->getTextWidth(subCaption) : 0,
                                groupFontHeight(subFont));
        c += 2 + subCaptionRect.h;
    }
    int32_t top = 0;
    if (c) {
        headerRect.w = headerRect.x + 300;
        headerRect.h = c + 2;
        // The header starts at 4 and is c + 2 high, so 4 pixels stay free below it. A group with
        // nothing in its header starts its items at 0.
        top = c + 2 + 4 + 4;
    }
    itemsRect = FXRect(indent, top, width_, height_ - top);

    const int32_t itemWidth = owner->getItemWidth();
    const int32_t itemHeight = owner->getItemHeight();
    auto* view = dynamic_cast<FXQBrowserView*>(getOwnerWindow());
    switch (style) {
        case ICONSTYLE_LIST: {
            int32_t x = indent;
            int32_t y = top;
            for (FXQTerminal* child : children_) {
                if (y > height_) {
                    y = top;
                    x += itemWidth + kGroupCellGap;
                }
                // The width is cut at the group's right edge and becomes 0 for columns wholly
                // beyond it.
                const int32_t w = std::min(child->getDefaultWidth(), width_ - x);
                child->setGeometry(x, y, std::max(w, 0), itemHeight);
                y += itemHeight;
            }
            break;
        }
        case ICONSTYLE_DETAILS: {
            int32_t y = top;
            for (FXQTerminal* child : children_) {
                // Taking the indent off the width keeps the right edge at itemWidth, with or
                // without a check box.
                child->setGeometry(indent, y, itemWidth - indent, itemHeight);
                y += itemHeight;
            }
            break;
        }
        case ICONSTYLE_ICONS:
        case ICONSTYLE_TILES:
        case ICONSTYLE_CATEGORY: {
            int32_t x = 20;
            int32_t y = top;
            for (FXQTerminal* child : children_) {
                int32_t h = itemHeight;
                if (view && view->isElementFocused(child) && view->isElementSelected(child))
                    h = std::max(h, child->getDefaultHeight(itemWidth));
                child->setGeometry(x, y, itemWidth, h);
                // Goes on in the row only if another whole cell fits. At width 500 and item width
                // 100, x runs 20, 136, 252, 368 and then wraps.
                if (width_ >= x + 2 * itemWidth + kGroupCellGap) {
                    x += itemWidth + kGroupCellGap;
                } else {
                    x = 20;
                    y += itemHeight + kGroupCellGap;
                }
            }
            break;
        }
        default:  // thumbnails place nothing
            break;
    }
    flags_ &= ~ELEMENT_NEEDS_LAYOUT;
}

void FXQIconGroup::paint(FXDCWindow& dc, const FXRect& rect, FXClipRegion& region) {
    FXRect part = rect;
    // While sliding, the children may lie under the header; clipping to the item area keeps them
    // from painting over it.
    if (flags_ & ELEMENT_ANIMATING) part *= itemsRect;
    if (flags_ & ELEMENT_NEEDS_LAYOUT) layout();
    FXQBrowserViewGroup::paint(dc, part, region);
}

// Runs until the slide is over without returning to the event loop, which is why each step paints
// the window itself. The header height a is the closed height, and d is the distance to travel.
void FXQIconGroup::animate(bool collapsing) {
    FXQContainerWindow* window = getOwnerWindow();
    if (!window) return;
    const int32_t a = headerHeight(width_);
    updateRect(headerRect);
    auto paintNow = [window] {
        if (window->created()) window->paint(FXRect(0, 0, window->getWidth(), window->getHeight()), nullptr);
    };
    paintNow();
    int32_t d = 0;
    if (collapsing) {
        d = height_ - a;
    } else {
        const int32_t full = getDefaultHeight(width_);
        d = full - a;
        if (d > 0) {
            // To open, the group briefly takes its full height and the children move up by d, so
            // that they start hidden and slide down into place.
            setGeometry(x_, y_, width_, full);
            moveChildren(0, -d);
        }
    }
    // Nothing to move: the group takes its final state at once.
    if (d <= 0) {
        markLayout();
        updateWhole();
        return;
    }
    setAnimating(true);
    const int32_t t0 = static_cast<int32_t>(fxclock());
    if (!collapsing) setGeometry(x_, y_, width_, a);
    window->dispatchMessage(this, fxsel(kAnimationStarts, 0), nullptr);
    uint64_t previous = 0;
    uint32_t idle = 0;
    for (;;) {
        const int32_t now = static_cast<int32_t>(fxclock());
        // Differences only: the clock may wrap.
        const uint32_t elapsed = static_cast<uint32_t>(now) - static_cast<uint32_t>(t0);
        // The distance covered grows evenly with time: half of kAnimationMs gives half of d.
        const uint64_t step = static_cast<uint64_t>(elapsed) * static_cast<uint64_t>(d) / kAnimationMs;
        if (step == previous) {
            // idle is not reset when a step moves on, so the limit holds for all the waits of one
            // animation together.
            if (++idle > kGroupIdleSleeps) break;
            groupSleep(std::max<uint32_t>(1000, 350 / static_cast<uint32_t>(d)));
            continue;
        }
        if (step > static_cast<uint64_t>(d)) break;
        const int32_t s = static_cast<int32_t>(step);
        const int32_t height = collapsing ? a + d - s : a + s;
        // Must be taken before setGeometry overwrites height_. With a 30, d 200 and s 50, closing
        // gives height 180 and opening 80; the children move by the same change and keep their
        // distance from the bottom edge.
        const int32_t change = height - height_;
        setGeometry(x_, y_, width_, height);
        moveChildren(0, change);
        // Lets the window place its contents around the new height.
        window->layout();
        window->forceRefresh();
        paintNow();
        previous = step;
    }
    // The last step drawn may fall short of d, so the closed height is set outright.
    if (collapsing) setGeometry(x_, y_, width_, a);
    window->dispatchMessage(this, fxsel(kAnimationEnds, 0), nullptr);
    setAnimating(false);
    // Follows the end of the animating state, since layout does nothing before that; the children
    // then get their regular places.
    markLayout();
}
