/*
 * Lines up its shown children as tabs in a row, or in a column when sideways() holds, and lets the
 * current one stand out from its neighbours. Clicks, focus moves and commands all end in
 * setCurrent, which records the index, may tell the target and calls recalc. The geometry is left
 * to layout, which also corrects current_ when it names a hidden or absent tab. Indices count all
 * children, hidden ones too, so hiding a tab does not renumber the others.
 */
#include "widgets/tab_bar.h"

#include <algorithm>
#include <cstdint>

#include "toolkit/dc.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"

namespace {

const FXMapEntry kTabBarMap[] = {
    fxMapRow(SEL_FOCUS_NEXT, 0, &FXTabBar::onFocusNext),
    fxMapRow(SEL_FOCUS_PREV, 0, &FXTabBar::onFocusPrev),
    fxMapRow(SEL_FOCUS_UP, 0, &FXTabBar::onFocusUp),
    fxMapRow(SEL_FOCUS_DOWN, 0, &FXTabBar::onFocusDown),
    fxMapRow(SEL_FOCUS_LEFT, 0, &FXTabBar::onFocusLeft),
    fxMapRow(SEL_FOCUS_RIGHT, 0, &FXTabBar::onFocusRight),
    fxMapRow(SEL_COMMAND, FXTabBar::ID_OPEN_ITEM, &FXTabBar::onCmdOpenItem),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETVALUE, &FXTabBar::onCmdSetValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETINTVALUE, &FXTabBar::onCmdSetIntValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_GETINTVALUE, &FXTabBar::onCmdGetIntValue),
    fxMapRange(SEL_COMMAND, FXTabBar::ID_OPEN_FIRST, FXTabBar::ID_OPEN_LAST, &FXTabBar::onCmdOpen),
    fxMapRange(SEL_UPDATE, FXTabBar::ID_OPEN_FIRST, FXTabBar::ID_OPEN_LAST, &FXTabBar::onUpdOpen),
};

// Room a row or column of tabs keeps beyond its tabs: the current one
// sticks out by 3.
constexpr int32_t kTabBarSlack = 5;

}  // namespace

FX_CLASS_RECORD(FXTabBar, FXPacker, kTabBarMap, std::size(kTabBarMap))

FXTabBar::FXTabBar(FXWindow* parent, FXObject* target, uint32_t selector, uint32_t options, int32_t x, int32_t y,
                   int32_t w, int32_t h, int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom)
    : FXPacker(parent, options, x, y, w, h, padleft, padright, padtop, padbottom, 0, 0) {
    // The target and its message must be in place before setCurrent is asked to notify; without a
    // target it only switches.
    flags_ |= FLAG_ENABLED;
    target_ = target;
    message_ = selector;
    current_ = 0;
}

void FXTabBar::save(FXStream& store) const {
    // The base part goes first and the index last; load reads in the same order and must change
    // along with it.
    FXPacker::save(store);
    store.save(current_);
}

void FXTabBar::load(FXStream& store) {
    FXPacker::load(store);
    store.load(current_);
}

// A tab with a fixed width keeps the width it has now; any other is asked for its default. Both
// the size requests and layout measure through here, so they agree.
int32_t FXTabBar::tabWidth(FXWindow* tab) {
    return (tab->getLayoutHints() & LAYOUT_FIX_WIDTH) ? tab->getWidth() : tab->getDefaultWidth();
}

int32_t FXTabBar::tabHeight(FXWindow* tab, int32_t width) {
    return (tab->getLayoutHints() & LAYOUT_FIX_HEIGHT) ? tab->getHeight() : tab->getDefaultHeight(width);
}

int32_t FXTabBar::getDefaultWidth() {
    int32_t total = 0;
    int32_t widest = 0;
    int32_t count = 0;
    for (FXWindow* child = first_; child; child = child->getNext()) {
        if (!child->shown()) continue;
        const int32_t w = tabWidth(child);
        total += w;
        widest = std::max(widest, w);
        ++count;
    }
    int32_t inner = widest;
    // Along the row the tabs add up, plus the slack. Shown tabs of 40, 60 and 50 need 150 + 5 =
    // 155, or 3 * 60 + 5 = 185 with uniform widths; in a sideways bar the widest alone counts, so
    // 60.
    if (!sideways()) inner = ((options_ & PACK_UNIFORM_WIDTH) ? count * widest : total) + kTabBarSlack;
    return inner + padleft_ + padright_ + 2 * border_;
}

int32_t FXTabBar::getDefaultHeight(int32_t) {
    int32_t total = 0;
    int32_t tallest = 0;
    int32_t count = 0;
    for (FXWindow* child = first_; child; child = child->getNext()) {
        if (!child->shown()) continue;
        const int32_t h = tabHeight(child, 0);
        total += h;
        tallest = std::max(tallest, h);
        ++count;
    }
    int32_t inner = tallest;
    // The mirror image of the width: heights add up only in a sideways bar, and otherwise the
    // tallest tab decides.
    if (sideways()) inner = ((options_ & PACK_UNIFORM_HEIGHT) ? count * tallest : total) + kTabBarSlack;
    return inner + padtop_ + padbottom_ + 2 * border_;
}

void FXTabBar::layout() {
    // The last shown tab not past the asked index, else the first shown one.
    int32_t chosen = -1;
    int32_t index = 0;
    int32_t maxw = 0;
    int32_t maxh = 0;
    for (FXWindow* child = first_; child; child = child->getNext(), ++index) {
        if (!child->shown()) continue;
        // With current_ 3 and only children 0, 1 and 4 shown, this settles on 1. If only 4 is
        // shown it takes 4, by way of the chosen < 0 test.
        if (index <= current_ || chosen < 0) chosen = index;
        maxw = std::max(maxw, tabWidth(child));
        maxh = std::max(maxh, tabHeight(child, 0));
    }
    // When no tab is shown this stores -1, which matches no child in the loops below; a later
    // setCurrent(0) is then still seen as a change.
    current_ = chosen;
    FXWindow* raised = nullptr;
    index = 0;
    if (!sideways()) {
        int32_t x = border_ + padleft_;
        // Tabs at the far side stick out upward: all of them sit 2 higher.
        const int32_t y = farSide() ? height_ - padbottom_ - border_ - maxh - 2 : border_ + padtop_;
        for (FXWindow* child = first_; child; child = child->getNext(), ++index) {
            if (!child->shown()) continue;
            const int32_t w = (options_ & PACK_UNIFORM_WIDTH) ? maxw : tabWidth(child);
            if (index == current_) {
                // The current tab begins 2 pixels before the others in both directions and is 3
                // wider and 2 taller. For w 40 and maxh 20 at (0, 0) it covers 43 by 22, where
                // another tab would cover 40 by 20 from (2, 2); both end at y 22.
                child->position(x, y, w + 3, maxh + 2);
                raised = child;
            } else {
                child->position(x + 2, y + 2, w, maxh);
            }
            child->updateWhole();
            // The step is the plain width without the extra 3, so the current tab overlaps its
            // neighbours by a pixel or two.
            x += w;
        }
    } else {
        int32_t y = border_ + padtop_;
        const int32_t x = farSide() ? width_ - padright_ - border_ - maxw - 2 : border_ + padleft_;
        for (FXWindow* child = first_; child; child = child->getNext(), ++index) {
            if (!child->shown()) continue;
            const int32_t h = (options_ & PACK_UNIFORM_HEIGHT) ? maxh : tabHeight(child, 0);
            if (index == current_) {
                child->position(x, y, maxw + 2, h + 3);
                raised = child;
            } else {
                child->position(x + 2, y + 2, maxw, h);
            }
            child->updateWhole();
            y += h;
        }
    }
    // Raised only after all tabs are placed: the overlapping edges of the current tab have to lie
    // above both neighbours.
    if (raised) raised->raise();
    flags_ &= ~FLAG_DIRTY;
}

void FXTabBar::draw(FXDC& dc, const FXRect& rect) {
    dc.setForeground(back_color_);
    dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
    drawFrame(dc, 0, 0, width_, height_);
}

// There is no upper limit here; an index that is too large stays in current_ until layout picks a
// shown tab.
void FXTabBar::setCurrent(int32_t index, bool notify) {
    if (index < 0 || index == current_) return;
    current_ = index;
    if (notify && target_)
        target_->dispatchMessage(this, fxsel(SEL_COMMAND, message_), reinterpret_cast<void*>(static_cast<intptr_t>(index)));
    recalc();
}

void FXTabBar::setTabStyle(uint32_t style) {
    // Bits outside TABBOOK_MASK are ignored in style and kept in options_, so a caller cannot
    // disturb other options this way.
    const uint32_t options = (options_ & ~TABBOOK_MASK) | (style & TABBOOK_MASK);
    if (options == options_) return;
    options_ = options;
    recalc();
    updateWhole();
}

// Starts after the focused child, or at the first child when none has the focus, and skips hidden
// tabs. The tab found is opened as well as focused, with the target notified. At the end it
// returns 0 and does not wrap around.
long FXTabBar::onFocusNext(FXObject*, FXSelector, void* data) {
    for (FXWindow* child = focus_ ? focus_->getNext() : first_; child; child = child->getNext()) {
        if (!child->shown()) continue;
        setCurrent(indexOfChild(child), true);
        child->dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
        return 1;
    }
    return 0;
}

long FXTabBar::onFocusPrev(FXObject*, FXSelector, void* data) {
    for (FXWindow* child = focus_ ? focus_->getPrev() : last_; child; child = child->getPrev()) {
        if (!child->shown()) continue;
        setCurrent(indexOfChild(child), true);
        child->dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
        return 1;
    }
    return 0;
}

long FXTabBar::onFocusUp(FXObject*, FXSelector, void* data) {
    // Up and down travel along the tabs only in a sideways bar; otherwise 0 reports the key as not
    // used. Left and right work the other way round.
    return sideways() ? dispatchMessage(this, fxsel(SEL_FOCUS_PREV, 0), data) : 0;
}

long FXTabBar::onFocusDown(FXObject*, FXSelector, void* data) {
    return sideways() ? dispatchMessage(this, fxsel(SEL_FOCUS_NEXT, 0), data) : 0;
}

long FXTabBar::onFocusLeft(FXObject*, FXSelector, void* data) {
    return sideways() ? 0 : dispatchMessage(this, fxsel(SEL_FOCUS_PREV, 0), data);
}

long FXTabBar::onFocusRight(FXObject*, FXSelector, void* data) {
    return sideways() ? 0 : dispatchMessage(this, fxsel(SEL_FOCUS_NEXT, 0), data);
}

long FXTabBar::onCmdOpenItem(FXObject* sender, FXSelector, void*) {
    // The tab is identified by being the sender itself, so a tab has to pass itself when it sends
    // ID_OPEN_ITEM.
    if (auto* tab = dynamic_cast<FXWindow*>(sender)) setCurrent(indexOfChild(tab), true);
    return 1;
}

long FXTabBar::onCmdSetValue(FXObject*, FXSelector, void* data) {
    setCurrent(static_cast<int32_t>(reinterpret_cast<intptr_t>(data)));
    return 1;
}

long FXTabBar::onCmdSetIntValue(FXObject*, FXSelector, void* data) {
    if (data) setCurrent(*static_cast<const int32_t*>(data));
    return 1;
}

long FXTabBar::onCmdGetIntValue(FXObject*, FXSelector, void* data) {
    if (data) *static_cast<int32_t*>(data) = current_;
    return 1;
}

long FXTabBar::onCmdOpen(FXObject*, FXSelector selector, void*) {
    setCurrent(static_cast<int32_t>(fxselid(selector) - ID_OPEN_FIRST), true);
    return 1;
}

long FXTabBar::onUpdOpen(FXObject* sender, FXSelector selector, void* data) {
    // The sender is told to check itself exactly when its offset in the id range equals current_,
    // using the same numbering as onCmdOpen.
    const bool open = static_cast<int32_t>(fxselid(selector) - ID_OPEN_FIRST) == current_;
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, open ? FXWindow::ID_CHECK : FXWindow::ID_UNCHECK), data);
    return 1;
}
