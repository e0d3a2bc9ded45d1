// Composite windows: the children's life with their parent, default sizes,
// layout, the update tree and the window under a point.
#include "toolkit/composite.h"

#include <algorithm>

#include "toolkit/message_types.h"

namespace {

// Packs a number into the message's data pointer. show() sends 1 and hide() sends 0 this way, and
// onCmdParentShown only tests it for null.
void* as_data(intptr_t value) { return reinterpret_cast<void*>(value); }

// Right and Down share the handler of Next, Left and Up that of Prev, so arrow keys follow the
// order of the child list, not the children's places on screen.
const FXMapEntry FXCompositeMap[] = {
    fxMapRow(SEL_KEYPRESS, 0, &FXComposite::onKeyPress),
    fxMapRow(SEL_KEYRELEASE, 0, &FXComposite::onKeyRelease),
    fxMapRow(SEL_FOCUS_NEXT, 0, &FXComposite::onFocusNext),
    fxMapRow(SEL_FOCUS_RIGHT, 0, &FXComposite::onFocusNext),
    fxMapRow(SEL_FOCUS_DOWN, 0, &FXComposite::onFocusNext),
    fxMapRow(SEL_FOCUS_PREV, 0, &FXComposite::onFocusPrev),
    fxMapRow(SEL_FOCUS_LEFT, 0, &FXComposite::onFocusPrev),
    fxMapRow(SEL_FOCUS_UP, 0, &FXComposite::onFocusPrev),
    fxMapRow(SEL_COMMAND, FXWindow::ID_UPDATE, &FXComposite::onCmdUpdateTree),
    fxMapRow(SEL_COMMAND, FXWindow::ID_HOLDUPDATE, &FXComposite::onCmdParentShown),
    fxMapRow(SEL_COMMAND, FXWindow::ID_CONTEXTMENU, &FXComposite::onCmdToFocus),
};
// The count is pinned here, so a row added to or taken from the table has to change this number
// too.
static_assert(std::size(FXCompositeMap) == 11);

}  // namespace

FX_CLASS_RECORD(FXComposite, FXWindow, FXCompositeMap, std::size(FXCompositeMap))

FXComposite::FXComposite() = default;

FXComposite::FXComposite(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t width, int32_t height)
    : FXWindow(parent, options, x, y, width, height) {}

FXComposite::FXComposite(FXApp* app, FXWindow* owner, uint32_t options, int32_t x, int32_t y, int32_t width,
                         int32_t height)
    : FXWindow(app, owner, options, x, y, width, height) {}

FXComposite::FXComposite(FXApp* app, FXVisual* visual) : FXWindow(app, visual) {}

FXComposite::~FXComposite() {
    // Each child's destructor unlinks it.
    while (first_) delete first_;
}

// Goes from parent to child: the composite's own window has to exist before the children are
// created inside it.
void FXComposite::create() {
    FXWindow::create();
    const bool windowless_children = (flags_ & (FLAG_WINDOWLESS | FLAG_CHILDLOOKUP)) != 0;
    for (FXWindow* child = first_; child; child = child->next_) {
        // Comes before child->create(), so that the child is already windowless when it is
        // created.
        if (windowless_children) child->makeWindowless();
        child->create();
    }
}

// The reverse order of create(): the children let go first, while their parent is still attached.
void FXComposite::detach() {
    for (FXWindow* child = first_; child; child = child->next_) child->detach();
    FXWindow::detach();
}

void FXComposite::destroy() {
    for (FXWindow* child = first_; child; child = child->next_) child->destroy();
    FXWindow::destroy();
}

void FXComposite::show() {
    if (shown()) return;
    FXWindow::show();
    // This composite is visible now, so a 1 lifts the hold from its subtree; hide() sends the 0
    // that sets it.
    for (FXWindow* child = first_; child; child = child->next_)
        child->dispatchMessage(this, fxsel(SEL_COMMAND, ID_HOLDUPDATE), as_data(1));
}

void FXComposite::hide() {
    if (!shown()) return;
    FXWindow::hide();
    for (FXWindow* child = first_; child; child = child->next_)
        child->dispatchMessage(this, fxsel(SEL_COMMAND, ID_HOLDUPDATE), as_data(0));
}

// Depends on the present state, not just on the type: a hidden or held composite answers false,
// and focusInto then does not search its children.
bool FXComposite::isComposite() const { return shown() && !(flags_ & FLAG_UPDATEHELD); }

// Finds the farthest right edge of the shown children: one at x 10, 30 wide, and one at x 50, 20
// wide, give 70. With none shown the result is 0.
int32_t FXComposite::getDefaultWidth() {
    int32_t width = 0;
    for (FXWindow* child = first_; child; child = child->next_)
        if (child->shown()) width = std::max(width, child->x_ + child->width_);
    return width;
}

int32_t FXComposite::getDefaultHeight(int32_t) {
    int32_t height = 0;
    for (FXWindow* child = first_; child; child = child->next_)
        if (child->shown()) height = std::max(height, child->y_ + child->height_);
    return height;
}

int32_t FXComposite::maxChildWidth() {
    int32_t widest = 0;
    for (FXWindow* child = first_; child; child = child->next_) {
        if (!child->shown()) continue;
        // A fixed width is taken as it stands; other children are asked what they want.
        const int32_t width =
            (child->getLayoutHints() & LAYOUT_FIX_WIDTH) ? child->width_ : child->getDefaultWidth();
        widest = std::max(widest, width);
    }
    return widest;
}

// The width is handed on to each child, so that one whose height depends on its width can answer
// for it.
int32_t FXComposite::maxChildHeight(int32_t width) {
    int32_t highest = 0;
    for (FXWindow* child = first_; child; child = child->next_) {
        if (!child->shown()) continue;
        const int32_t height =
            (child->getLayoutHints() & LAYOUT_FIX_HEIGHT) ? child->height_ : child->getDefaultHeight(width);
        highest = std::max(highest, height);
    }
    return highest;
}

void FXComposite::layout() {
    for (FXWindow* child = first_; child; child = child->next_)
        if (child->shown()) child->position(child->x_, child->y_, child->width_, child->height_);
    flags_ &= ~FLAG_DIRTY;
}

void FXComposite::sendUpdate(uint32_t mask) {
    for (FXWindow* child = first_; child; child = child->next_) {
        child->sendUpdate(mask);
        // Clears just the bits of this round: pending bits 6 with mask 2 leave 4. The composite's
        // own bits are not touched here.
        child->pending_updates_ &= ~mask;
    }
}

// The first shown child in list order that holds the point wins, the same order in which
// paintChildren gives out space. Each step down shifts the point into the child's coordinates:
// (50, 40) over a child at (30, 10) becomes (20, 30).
FXWindow* FXComposite::childAtPoint(const FXPoint& point) {
    for (FXWindow* child = first_; child; child = child->next_) {
        if (!child->shown() || !child->contains(point.x, point.y)) continue;
        const FXPoint inside{static_cast<int16_t>(point.x - child->x_), static_cast<int16_t>(point.y - child->y_)};
        return child->childAtPoint(inside);
    }
    return this;
}

// Works in two passes and moves no window: the first finds the free space, the second writes
// layout_x and layout_width, placing children from both edges inward.
void FXComposite::arrangeHorizontally(int32_t width, int32_t left, int32_t right, int32_t spacing) {
    const int32_t available = width - left - right;
    const bool uniform = (options_ & PACK_UNIFORM_WIDTH) != 0;
    const int32_t uniform_width = uniform ? maxChildWidth() : 0;
    // The order decides: a fixed width beats the uniform one, which beats the child's default.
    // Both passes use this, so they agree on each width.
    auto width_of = [&](FXWindow* child) {
        if (child->getLayoutHints() & LAYOUT_FIX_WIDTH) return child->width_;
        if (uniform) return uniform_width;
        return std::min(child->getDefaultWidth(), available);
    };
    // Compared with the whole mask, so that hints holding only part of its bits do not count as a
    // fixed position.
    auto fixed_x = [](uint32_t hints) { return (hints & LAYOUT_FIX_X) == LAYOUT_FIX_X; };
    auto fills = [](uint32_t hints) { return (hints & LAYOUT_FILL_X) && !(hints & LAYOUT_FIX_WIDTH); };
    auto stretches = [&](uint32_t hints) { return (hints & LAYOUT_CENTER_X) || fills(hints); };

    // The free space, and what the stretchable children share of it.
    int32_t free_space = available, stretch_total = 0, stretchers = 0, counted = 0;
    for (FXWindow* child = first_; child; child = child->next_) {
        const uint32_t hints = child->getLayoutHints();
        if (!child->shown() || fixed_x(hints)) continue;
        const int32_t child_width = width_of(child);
        if (stretches(hints)) {
            ++stretchers;
            stretch_total += child_width;
        } else {
            free_space = std::max(free_space - child_width, 0);
        }
        ++counted;
    }
    // Gaps lie between children, so four counted children take three spacings out of the free
    // space.
    if (counted > 1) free_space -= spacing * (counted - 1);

    int32_t left_edge = left, right_edge = width - right, error = 0;
    for (FXWindow* child = first_; child; child = child->next_) {
        if (!child->shown()) {
            child->layout_x = child->layout_width = 0;
            continue;
        }
        const uint32_t hints = child->getLayoutHints();
        int32_t child_width = width_of(child);
        if (fixed_x(hints)) {
            child->layout_x = static_cast<int16_t>(child->x_);
            child->layout_width = static_cast<int16_t>(child_width);
            continue;
        }
        int32_t extra = 0, offset = 0;
        if (stretches(hints)) {
            int32_t share;
            // Shares go by width, and error carries the remainders so no pixel is lost. With 100
            // free and widths 10 and 20, the first gets 33 and leaves 10; the second gets 66 and
            // leaves 20, which brings error to 30 and its share to 67.
            if (stretch_total >= 1) {
                share = free_space * child_width / stretch_total;
                error += free_space * child_width % stretch_total;
                if (error >= stretch_total) {
                    error -= stretch_total;
                    ++share;
                }
            } else {
                // All stretchable children have zero width, so they share equally: 10 over three
                // gives 3, 3 and 4. This child was counted itself, so the divisor is at least 1.
                share = free_space / stretchers;
                error += free_space % stretchers;
                if (error >= stretchers) {
                    error -= stretchers;
                    ++share;
                }
            }
            if (fills(hints)) {
                child_width = share;
            } else {
                // A centred child keeps its width and gets the rest as margin: a share of 50 for a
                // width of 20 gives extra 30 and offset 15.
                extra = share - child_width;
                offset = extra / 2;
            }
        }
        int32_t x;
        // Right-hand children are taken off the right edge in list order, so the first of them
        // ends up outermost.
        if (hints & LAYOUT_RIGHT) {
            x = right_edge - child_width - offset;
            right_edge -= child_width + spacing + extra;
        } else {
            x = left_edge + offset;
            left_edge += child_width + spacing + extra;
        }
        child->layout_x = static_cast<int16_t>(x);
        child->layout_width = static_cast<int16_t>(child_width);
    }
}

long FXComposite::onCmdUpdateTree(FXObject* sender, FXSelector selector, void* data) {
    invalidateWhole();
    for (FXWindow* child = first_; child; child = child->next_)
        if (child->shown()) child->dispatchMessage(sender, selector, data);
    return 1;
}

// Marks the subtree as hidden with its parent, which holds back deferred
// updates below it.
long FXComposite::onCmdParentShown(FXObject* sender, FXSelector selector, void* data) {
    if (!shown()) return 0;
    if (data)
        flags_ &= ~FLAG_UPDATEHELD;
    else
        flags_ |= FLAG_UPDATEHELD;
    // Passes the same data on, so the mark also reaches composites further down.
    for (FXWindow* child = first_; child; child = child->next_) child->dispatchMessage(sender, selector, data);
    return 1;
}

// Each composite hands the command to its focused child, so it runs down the focus chain; without
// one the answer is 0, not handled.
long FXComposite::onCmdToFocus(FXObject* sender, FXSelector selector, void* data) {
    return focus_ ? focus_->dispatchMessage(sender, selector, data) : 0;
}
