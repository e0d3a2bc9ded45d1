/*
 * Manages children in pairs, a tab at each even position followed by its page at the odd one, and
 * shows the page of the current pair. It takes over setCurrent and the notification from the tab
 * bar, but here current_ counts pairs, so child positions are halved before they are passed on.
 * Sizes combine the strip of tabs with the largest page, and layout places both, hides the other
 * pages and settles the stacking order. Focus moves either along the tabs or between a tab and its
 * page.
 */
#include "widgets/tab_book.h"

#include <algorithm>
#include <cstdint>

#include "toolkit/dc.h"
#include "toolkit/message_types.h"

namespace {

// ID_OPEN_ITEM needs a row of its own because the inherited handler would take the child position
// for the index, and here that is twice the pair number.
const FXMapEntry kTabBookMap[] = {
    fxMapRow(SEL_FOCUS_NEXT, 0, &FXTabBook::onFocusNext),
    fxMapRow(SEL_FOCUS_PREV, 0, &FXTabBook::onFocusPrev),
    fxMapRow(SEL_FOCUS_UP, 0, &FXTabBook::onFocusUp),
    fxMapRow(SEL_FOCUS_DOWN, 0, &FXTabBook::onFocusDown),
    fxMapRow(SEL_FOCUS_LEFT, 0, &FXTabBook::onFocusLeft),
    fxMapRow(SEL_FOCUS_RIGHT, 0, &FXTabBook::onFocusRight),
    fxMapRow(SEL_COMMAND, FXTabBar::ID_OPEN_ITEM, &FXTabBook::onCmdOpenItem),
};

// Room beyond the tabs for the current one sticking out.
constexpr int32_t kTabBookSlack = 5;

}  // namespace

FX_CLASS_RECORD(FXTabBook, FXTabBar, kTabBookMap, std::size(kTabBookMap))

FXTabBook::FXTabBook(FXWindow* parent, FXObject* target, uint32_t selector, uint32_t options, int32_t x, int32_t y,
                     int32_t w, int32_t h, int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom)
    : FXTabBar(parent, target, selector, options, x, y, w, h, padleft, padright, padtop, padbottom) {}

int32_t FXTabBook::getDefaultWidth() {
    int32_t tabs = 0;
    int32_t widest_tab = 0;
    int32_t widest_page = 0;
    int32_t count = 0;
    // Steps from tab to tab, two children at a time; the test for a next sibling keeps a last
    // child without a page out of the sums.
    for (FXWindow* tab = first_; tab && tab->getNext(); tab = tab->getNext()->getNext()) {
        // A hidden tab takes its page out of the calculation too.
        if (!tab->shown()) continue;
        const int32_t w = tabWidth(tab);
        tabs += w;
        widest_tab = std::max(widest_tab, w);
        widest_page = std::max(widest_page, tab->getNext()->getDefaultWidth());
        ++count;
    }
    int32_t inner;
    // With the tabs at the side, strip and page stand next to each other and their widths add up.
    // Otherwise the wider of the two decides: tabs of 50 and 70 need 125 with the slack, so a page
    // of 300 makes it 300.
    if (sideways())
        inner = widest_tab + widest_page;
    else
        inner = std::max(widest_page, ((options_ & PACK_UNIFORM_WIDTH) ? count * widest_tab : tabs) + kTabBookSlack);
    return inner + padleft_ + padright_ + 2 * border_;
}

int32_t FXTabBook::getDefaultHeight(int32_t width) {
    const int32_t across = width - padleft_ - padright_ - 2 * border_;
    int32_t tabs = 0;
    int32_t tallest_tab = 0;
    int32_t tallest_page = 0;
    int32_t count = 0;
    for (FXWindow* tab = first_; tab && tab->getNext(); tab = tab->getNext()->getNext()) {
        if (!tab->shown()) continue;
        FXWindow* page = tab->getNext();
        const int32_t h = tabHeight(tab, across);
        tabs += h;
        tallest_tab = std::max(tallest_tab, h);
        // Beside a sideways strip the page does not get the full width, so across would be
        // misleading and 0 is passed instead.
        tallest_page = std::max(tallest_page, page->getDefaultHeight(sideways() ? 0 : across));
        ++count;
    }
    int32_t inner;
    if (sideways())
        inner = std::max(tallest_page, ((options_ & PACK_UNIFORM_HEIGHT) ? count * tallest_tab : tabs) + kTabBookSlack);
    else
        inner = tallest_tab + tallest_page;
    return inner + padtop_ + padbottom_ + 2 * border_;
}

void FXTabBook::layout() {
    int32_t chosen = -1;
    int32_t pair = 0;
    int32_t maxw = 0;
    int32_t maxh = 0;
    for (FXWindow* tab = first_; tab && tab->getNext(); tab = tab->getNext()->getNext(), ++pair) {
        if (!tab->shown()) continue;
        // Picks the last shown pair up to current_, or else the first shown one, counting hidden
        // pairs as well: with current_ 2 and pair 2 hidden, pair 1 is opened if its tab is shown.
        if (pair <= current_ || chosen < 0) chosen = pair;
        const int32_t w = tabWidth(tab);
        maxw = std::max(maxw, w);
        maxh = std::max(maxh, tabHeight(tab, w));
    }
    current_ = chosen;
    FXWindow* raised_tab = nullptr;
    FXWindow* raised_page = nullptr;
    pair = 0;
    FXWindow* child = first_;
    if (!sideways()) {
        const int32_t px = border_ + padleft_;
        // The page starts maxh below the top when the tabs are above it, or right at the top when
        // they are below; ph gives up the same maxh in both cases.
        const int32_t py = farSide() ? padtop_ + border_ : padtop_ + border_ + maxh;
        const int32_t pw = width_ - padleft_ - padright_ - 2 * border_;
        const int32_t ph = height_ - padtop_ - padbottom_ - 2 * border_ - maxh;
        // Tabs at the bottom stick out upward: all of them sit 2 higher.
        const int32_t y = farSide() ? height_ - padbottom_ - border_ - maxh - 2 : padtop_ + border_;
        int32_t x = border_ + padleft_;
        for (; child && child->getNext(); child = child->getNext()->getNext(), ++pair) {
            FXWindow* page = child->getNext();
            if (!child->shown()) {
                // A hidden tab must not leave its page standing, as nothing else in this pass
                // would hide it.
                page->hide();
                continue;
            }
            // Pages that stay hidden are positioned too, so they already have the right size when
            // their tab is opened.
            page->position(px, py, pw, ph);
            const int32_t w = (options_ & PACK_UNIFORM_WIDTH) ? maxw : tabWidth(child);
            if (pair == current_) {
                // With the tabs above, y 0 and maxh 20, the page begins at 20 while the tab
                // reaches down to 22. These 2 pixels of overlap let the current tab cover the edge
                // of its page.
                child->position(x, y, w + 3, maxh + 2);
                page->show();
                raised_tab = child;
                raised_page = page;
            } else {
                child->position(x + 2, y + 2, w, maxh);
                page->hide();
            }
            child->updateWhole();
            x += w;
        }
    } else {
        // The same arrangement turned by a quarter: maxw is now what the strip takes from the
        // page, and y advances from tab to tab.
        const int32_t px = farSide() ? border_ + padleft_ : border_ + padleft_ + maxw;
        const int32_t py = padtop_ + border_;
        const int32_t pw = width_ - padleft_ - padright_ - 2 * border_ - maxw;
        const int32_t ph = height_ - padtop_ - padbottom_ - 2 * border_;
        // Tabs on the right stick out leftward: all of them sit 2 further left.
        const int32_t x = farSide() ? width_ - padright_ - border_ - maxw - 2 : border_ + padleft_;
        int32_t y = padtop_ + border_;
        for (; child && child->getNext(); child = child->getNext()->getNext(), ++pair) {
            FXWindow* page = child->getNext();
            if (!child->shown()) {
                page->hide();
                continue;
            }
            page->position(px, py, pw, ph);
            const int32_t h = (options_ & PACK_UNIFORM_HEIGHT) ? maxh : tabHeight(child, pw);
            if (pair == current_) {
                child->position(x, y, maxw + 2, h + 3);
                page->show();
                raised_tab = child;
                raised_page = page;
            } else {
                child->position(x + 2, y + 2, maxw, h);
                page->hide();
            }
            child->updateWhole();
            y += h;
        }
    }
    // A trailing child without a partner gets no room.
    if (child && !child->getNext()) child->position(0, 0, 0, 0);
    // The order matters: the page goes above the other tabs, then the current tab above the page.
    // The other way round the page would cover the overlap that joins the two.
    if (raised_page) raised_page->raise();
    if (raised_tab) raised_tab->raise();
    flags_ &= ~FLAG_DIRTY;
}

void FXTabBook::draw(FXDC& dc, const FXRect& rect) {
    dc.setForeground(back_color_);
    dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
    drawFrame(dc, 0, 0, width_, height_);
}

long FXTabBook::onFocusNext(FXObject*, FXSelector, void* data) {
    FXWindow* start = first_;
    if (focus_) {
        // From a tab or its page alike this leads to the following pair: a focus at child 2 or 3
        // gives pair 2, which starts at child 4.
        const int32_t next_pair = indexOfChild(focus_) / 2 + 1;
        start = childAtIndex(2 * next_pair);
    }
    // Walks over pages as well, but layout keeps the page of a hidden tab hidden, so both are
    // passed by.
    for (FXWindow* child = start; child; child = child->getNext()) {
        if (!child->shown()) continue;
        setCurrent(indexOfChild(child) / 2, true);
        child->dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
        return 1;
    }
    return 0;
}

long FXTabBook::onFocusPrev(FXObject*, FXSelector, void* data) {
    FXWindow* before = focus_ ? focus_->getPrev() : last_;
    if (!before) return 0;
    FXWindow* found = nullptr;
    const int32_t at = indexOfChild(before);
    // An odd position is a page. Coming from the tab at child 4, before is child 3 and the search
    // starts at 2, the tab of the previous pair.
    if (at % 2 == 1) {
        // The focus was on a tab item: back pair by pair to a shown tab item; the very
        // first one is taken even when hidden.
        for (int32_t index = at - 1; index >= 0; index -= 2) {
            FXWindow* tab = childAtIndex(index);
            if (tab->shown() || index == 0) {
                found = tab;
                break;
            }
        }
    } else {
        // Reached from a page, for instance: with the focus on child 5, before is child 4, its own
        // tab, which is taken if shown.
        for (FXWindow* child = before; child; child = child->getPrev())
            if (child->shown()) {
                found = child;
                break;
            }
    }
    if (!found) return 0;
    setCurrent(indexOfChild(found) / 2, true);
    found->dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    return 1;
}

// Moves the focus across the strip's edge within one pair, and returns 0 when the direction leads
// away from the partner. With tabs on top and the focus on tab 2, down gives from_page false and
// offers the focus to page 3; up gives true, does not fit a tab and is left unused.
long FXTabBook::focusPartner(FXSelector selector, void* data, bool towardNearSide) {
    if (!focus_) return 0;
    const int32_t at = indexOfChild(focus_);
    const bool on_page = at % 2 == 1;
    // Toward the tabs' side leads from a page to its tab when the tabs are
    // on the near side, from a tab to its page when they are on the far one.
    const bool from_page = towardNearSide != farSide();
    if (on_page != from_page) return 0;
    FXWindow* partner = childAtIndex(on_page ? at - 1 : at + 1);
    if (!partner) return 0;
    return offerFocus(partner, selector, data) ? 1 : 0;
}

long FXTabBook::onFocusUp(FXObject*, FXSelector selector, void* data) {
    // In a sideways book up and down run along the tabs; in the other layout they cross between
    // tab and page. Left and right swap these roles.
    if (sideways()) return dispatchMessage(this, fxsel(SEL_FOCUS_PREV, 0), data);
    return focusPartner(selector, data, true);
}

long FXTabBook::onFocusDown(FXObject*, FXSelector selector, void* data) {
    if (sideways()) return dispatchMessage(this, fxsel(SEL_FOCUS_NEXT, 0), data);
    return focusPartner(selector, data, false);
}

long FXTabBook::onFocusLeft(FXObject*, FXSelector selector, void* data) {
    if (!sideways()) return dispatchMessage(this, fxsel(SEL_FOCUS_PREV, 0), data);
    return focusPartner(selector, data, true);
}

long FXTabBook::onFocusRight(FXObject*, FXSelector selector, void* data) {
    if (!sideways()) return dispatchMessage(this, fxsel(SEL_FOCUS_NEXT, 0), data);
    return focusPartner(selector, data, false);
}

long FXTabBook::onCmdOpenItem(FXObject* sender, FXSelector, void*) {
    // Child 4 is the tab of pair 2. Halving makes the sender's position match the way layout
    // counts.
    if (auto* tab = dynamic_cast<FXWindow*>(sender)) setCurrent(indexOfChild(tab) / 2, true);
    return 1;
}
