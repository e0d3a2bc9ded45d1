// Tool bars: the wrapping flow of rows or columns, their default sizes,
// docking at a side with the hints turned to match, and the commands and
// updates of the dock menu.
#include "widgets/toolbar.h"

#include <algorithm>

#include "toolkit/composite.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"
#include "widgets/toolbar_grip.h"
#include "widgets/top_window.h"

namespace {

// A tool bar lays its shown children out in wrapping rows when horizontal and in wrapping columns
// when vertical, and moves between a dry dock, where it sits at a side, and a wet dock, where it
// floats. The size queries and the layout share the same per-child width and height rules, so that
// the room asked for and the room used agree. Menu commands arrive through the message map and end
// in dock or undock, which change the layout hints and the parent. The update handlers read that
// same state back, the parent and the side bits, to set the check marks.
constexpr int32_t kNoWrap = 0x7fffffff;
constexpr uint32_t kFillBoth = LAYOUT_FILL_X | LAYOUT_FILL_Y;
// These masks select the placement bits that survive a move between opposite sides, such as top to
// bottom, where the bar keeps its direction.
constexpr uint32_t kHorizontalPlacement = LAYOUT_FIX_X | LAYOUT_FILL_X;
constexpr uint32_t kVerticalPlacement = LAYOUT_FIX_Y | LAYOUT_FILL_Y;

const FXMapEntry FXToolbarMap[] = {
    fxMapRow(SEL_UPDATE, FXToolbar::ID_UNDOCK, &FXToolbar::onUpdUndock),
    fxMapRow(SEL_UPDATE, FXToolbar::ID_DOCK_TOP, &FXToolbar::onUpdDockTop),
    fxMapRow(SEL_UPDATE, FXToolbar::ID_DOCK_BOTTOM, &FXToolbar::onUpdDockBottom),
    fxMapRow(SEL_UPDATE, FXToolbar::ID_DOCK_LEFT, &FXToolbar::onUpdDockLeft),
    fxMapRow(SEL_UPDATE, FXToolbar::ID_DOCK_RIGHT, &FXToolbar::onUpdDockRight),
    fxMapRow(SEL_COMMAND, FXToolbar::ID_UNDOCK, &FXToolbar::onCmdUndock),
    fxMapRow(SEL_COMMAND, FXToolbar::ID_DOCK_TOP, &FXToolbar::onCmdDockTop),
    fxMapRow(SEL_COMMAND, FXToolbar::ID_DOCK_BOTTOM, &FXToolbar::onCmdDockBottom),
    fxMapRow(SEL_COMMAND, FXToolbar::ID_DOCK_LEFT, &FXToolbar::onCmdDockLeft),
    fxMapRow(SEL_COMMAND, FXToolbar::ID_DOCK_RIGHT, &FXToolbar::onCmdDockRight),
    fxMapRow(SEL_BEGINDRAG, FXToolbar::ID_TOOLBARGRIP, &FXToolbar::onBeginDragGrip),
    fxMapRow(SEL_DRAGGED, FXToolbar::ID_TOOLBARGRIP, &FXToolbar::onDraggedGrip),
    fxMapRow(SEL_ENDDRAG, FXToolbar::ID_TOOLBARGRIP, &FXToolbar::onEndDragGrip),
    fxMapRow(SEL_FOCUS_NEXT, 0, &FXToolbar::onFocusNext),
    fxMapRow(SEL_FOCUS_PREV, 0, &FXToolbar::onFocusPrev),
};
// The count is pinned, so adding or removing a row breaks the build until this number is changed
// with it.
static_assert(std::size(FXToolbarMap) == 15);

bool is_grip(const FXWindow* child) { return dynamic_cast<const FXToolbarGrip*>(child) != nullptr; }

// The last child before the first one that fills both directions, none
// when that is the first; the last child when none fills both. The tool
// bar itself does not count.
FXWindow* before_filler(const FXWindow* dock, const FXWindow* self) {
    FXWindow* last = nullptr;
    for (FXWindow* child = dock->getFirst(); child; child = child->getNext()) {
        if (child == self) continue;
        // Both fill bits must be set to stop the walk; a child that fills in one direction is
        // passed over like the others. With children A, B, C where C fills both, the result is B,
        // so a bar linked after it stays ahead of the filler.
        if ((child->getLayoutHints() & kFillBoth) == kFillBoth) break;
        last = child;
    }
    return last;
}

}  // namespace

FX_CLASS_RECORD(FXToolbar, FXPacker, FXToolbarMap, std::size(FXToolbarMap))

FXToolbar::FXToolbar() = default;

FXToolbar::FXToolbar(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h,
                     int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom, int32_t hspacing,
                     int32_t vspacing)
    : FXPacker(parent, options, x, y, w, h, padleft, padright, padtop, padbottom, hspacing, vspacing) {}

// The parent at construction becomes the dry dock. If it is not a composite the cast gives null,
// and dock() then turns the hints without moving the bar to another parent.
FXToolbar::FXToolbar(FXWindow* parent, FXComposite* wetdock, uint32_t options, int32_t x, int32_t y, int32_t w,
                     int32_t h, int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom,
                     int32_t hspacing, int32_t vspacing)
    : FXPacker(parent, options, x, y, w, h, padleft, padright, padtop, padbottom, hspacing, vspacing),
      dry_dock_(dynamic_cast<FXComposite*>(parent)),
      wet_dock_(wetdock) {}

// The two docks follow the base class data, dry dock first; load() must read in the same order or
// the two would be swapped.
void FXToolbar::save(FXStream& store) const {
    FXPacker::save(store);
    store.saveObject(dry_dock_);
    store.saveObject(wet_dock_);
}

void FXToolbar::load(FXStream& store) {
    FXPacker::load(store);
    store.loadObject(dry_dock_);
    store.loadObject(wet_dock_);
}

// Being docked is judged by the parent alone. Without a wet dock, a bar that has a parent counts
// as docked, so undock() does nothing and dock() skips the reparenting.
bool FXToolbar::isDocked() const { return getParent() != wet_dock_; }

// The order of the tests sets the priority: a grip keeps its default width even under uniform
// packing, then a fixed width wins over the uniform one, and the child's own default comes last.
int32_t FXToolbar::childWidth(FXWindow* child) {
    if (is_grip(child)) return child->getDefaultWidth();
    const uint32_t hints = child->getLayoutHints();
    if (hints & LAYOUT_FIX_WIDTH) return child->getWidth();
    if (options_ & PACK_UNIFORM_WIDTH) return maxChildWidth();
    return child->getDefaultWidth();
}

// The width is that of the whole bar, so padding and border come off before it is used for the
// uniform height. A child with no fixed or uniform height is asked for its height at the width
// childWidth() gives it.
int32_t FXToolbar::childHeight(FXWindow* child, int32_t width) {
    if (is_grip(child)) return child->getDefaultHeight();
    const uint32_t hints = child->getLayoutHints();
    if (hints & LAYOUT_FIX_HEIGHT) return child->getHeight();
    if (options_ & PACK_UNIFORM_HEIGHT) return maxChildHeight(width - padleft_ - padright_ - 2 * border_);
    return child->getDefaultHeight(childWidth(child));
}

int32_t FXToolbar::getDefaultWidth() {
    int32_t total = 0, widest = 0, count = 0;
    for (FXWindow* child = first_; child; child = child->getNext()) {
        if (!child->shown()) continue;
        const int32_t w = childWidth(child);
        total += w;
        widest = std::max(widest, w);
        ++count;
    }
    // Spacing goes between children, not after the last. Three children 20 wide with spacing 4
    // give 60 + 8 = 68; the test keeps an empty bar from subtracting one spacing.
    if (count >= 2) total += (count - 1) * hspacing_;
    return (isVertical() ? widest : total) + padleft_ + padright_ + 2 * border_;
}

// A vertical bar stands in one column, as its default width says; rows
// that wrap by width are for horizontal bars.
int32_t FXToolbar::getDefaultHeight(int32_t width) {
    if (isVertical()) {
        int32_t total = 0, count = 0;
        for (FXWindow* child = first_; child; child = child->getNext()) {
            if (!child->shown()) continue;
            total += childHeight(child, width);
            ++count;
        }
        if (count >= 2) total += (count - 1) * vspacing_;
        return total + padtop_ + padbottom_ + 2 * border_;
    }
    int32_t available = width - padleft_ - padright_ - 2 * border_;
    // A width with no room inside, such as 0, means that no width has been settled, so everything
    // is measured as a single row.
    if (available < 1) available = kNoWrap;
    int32_t rows = 0, row = 0, tallest = 0;
    for (FXWindow* child = first_; child; child = child->getNext()) {
        if (!child->shown()) continue;
        const int32_t w = childWidth(child);
        tallest = std::max(tallest, childHeight(child, width));
        // The first shown child opens a row even when it is too wide. The sum is taken in 64 bits
        // because the limit may be the largest 32-bit value. With 100 available, spacing 4 and
        // three children 40 wide, the row stands at 44, then 88, and the third child needs 128, so
        // there are two rows.
        if (rows == 0 || static_cast<int64_t>(row) + w > available) {
            ++rows;
            row = 0;
        }
        row += w + hspacing_;
    }
    // Each row counts as tall as the tallest child, which matches the even row step in layout().
    // With no shown children this leaves just padding and border.
    return rows * tallest + padtop_ + padbottom_ + 2 * border_;
}

// The counterpart of the wrapping height, by columns. With 50 available, spacing 2 and three
// children 20 high, the column stands at 22, then 44, and the third would reach 64, so the result
// is two columns of the widest child.
int32_t FXToolbar::getWidthForHeight(int32_t height) {
    int32_t available = height - padtop_ - padbottom_ - 2 * border_;
    // Unlike the row case, no room here means one child to a column, since with a limit of 1 each
    // further child of ordinary height starts a new one.
    if (available < 1) available = 1;
    int32_t columns = 0, column = 0, widest = 0;
    for (FXWindow* child = first_; child; child = child->getNext()) {
        if (!child->shown()) continue;
        const int32_t w = childWidth(child);
        const int32_t h = childHeight(child, w);
        widest = std::max(widest, w);
        if (columns == 0 || static_cast<int64_t>(column) + h > available) {
            ++columns;
            column = 0;
        }
        column += h + vspacing_;
    }
    return columns * widest + padleft_ + padright_ + 2 * border_;
}

// Children are placed from two ends: those with the far-end hint (bottom or right) run backwards
// from that end, the rest run forwards, and each group wraps with its own cursor. The first pass
// finds the common line thickness, which must be known before any child can be centred across its
// line.
void FXToolbar::layout() {
    const int32_t left = border_ + padleft_;
    const int32_t right = width_ - border_ - padright_;
    const int32_t top = border_ + padtop_;
    const int32_t bottom = height_ - border_ - padbottom_;
    if (isVertical()) {
        int32_t column = 0;
        for (FXWindow* child = first_; child; child = child->getNext())
            if (child->shown()) column = std::max(column, childWidth(child));
        int32_t fx = left, fy = top, bx = right - column, by = bottom;
        // These flags hold back wrapping until a group has placed something, so an oversized first
        // child stays on the first line instead of leaving an empty one before it.
        bool front_empty = true, back_empty = true;
        for (FXWindow* child = first_; child; child = child->getNext()) {
            if (!child->shown()) continue;
            const bool grip = is_grip(child);
            // A grip is stretched across the full column, while other children keep their own
            // width and are centred in it.
            const int32_t w = grip ? column : childWidth(child);
            const int32_t t = grip ? child->getDefaultHeight(column) : childHeight(child, w);
            if (child->getLayoutHints() & LAYOUT_BOTTOM) {
                if (!back_empty && by - t < top) {
                    // Bottom children start at the right-hand column, so their further columns go
                    // leftwards.
                    bx -= column;
                    by = bottom;
                }
                child->position(bx + (column - w) / 2, by - t, w, t);
                by -= t + vspacing_;
                back_empty = false;
            } else {
                if (!front_empty && fy + t > bottom) {
                    fx += column;
                    fy = top;
                }
                child->position(fx + (column - w) / 2, fy, w, t);
                fy += t + vspacing_;
                front_empty = false;
            }
        }
    } else {
        int32_t row = 0;
        for (FXWindow* child = first_; child; child = child->getNext())
            if (child->shown()) row = std::max(row, childHeight(child, width_));
        int32_t fx = left, fy = top, bx = right, by = bottom - row;
        bool front_empty = true, back_empty = true;
        for (FXWindow* child = first_; child; child = child->getNext()) {
            if (!child->shown()) continue;
            const bool grip = is_grip(child);
            const int32_t w = childWidth(child);
            const int32_t h = grip ? row : childHeight(child, width_);
            if (child->getLayoutHints() & LAYOUT_RIGHT) {
                // Right-hand children begin in the lowest row and wrap upwards. With left 0, right
                // 100 and spacing 4, a child 30 wide lands at x 70 and the next must end at 66;
                // one 70 wide would start at -4, so it goes to the row above and ends at 100.
                if (!back_empty && bx - w < left) {
                    bx = right;
                    by -= row;
                }
                child->position(bx - w, by + (row - h) / 2, w, h);
                bx -= w + hspacing_;
                back_empty = false;
            } else {
                if (!front_empty && fx + w > right) {
                    fx = left;
                    fy += row;
                }
                child->position(fx, fy + (row - h) / 2, w, h);
                fx += w + hspacing_;
                front_empty = false;
            }
        }
    }
    flags_ &= ~FLAG_DIRTY;
}

// Rebuilds the hints for a new side. Fixed-size bits are carried over unturned, placement bits are
// kept or turned, and hints outside these groups are dropped. Asking for the present side leaves
// everything as it was.
void FXToolbar::changeSide(uint32_t side) {
    const uint32_t hints = getLayoutHints();
    const uint32_t current = hints & LAYOUT_SIDE_MASK;
    if (side == current) return;
    uint32_t kept = hints & (LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT);
    // Testing the left bit for both upright sides relies on the right side's value containing that
    // bit too.
    const bool was_vertical = (current & LAYOUT_SIDE_LEFT) != 0;
    const bool vertical = (side & LAYOUT_SIDE_LEFT) != 0;
    if (was_vertical == vertical) {
        kept |= hints & (kHorizontalPlacement | kVerticalPlacement);
    } else if (vertical) {
        // Placement along the bar turns with it: a top bar with right and fill-x hints gets bottom
        // and fill-y when moved to the left side. Placement across the old direction is not
        // carried over.
        if (hints & LAYOUT_RIGHT) kept |= LAYOUT_BOTTOM;
        if (hints & LAYOUT_CENTER_X) kept |= LAYOUT_CENTER_Y;
        if (hints & LAYOUT_FILL_X) kept |= LAYOUT_FILL_Y;
    } else {
        if (hints & LAYOUT_BOTTOM) kept |= LAYOUT_RIGHT;
        if (hints & LAYOUT_CENTER_Y) kept |= LAYOUT_CENTER_X;
        if (hints & LAYOUT_FILL_Y) kept |= LAYOUT_FILL_X;
    }
    setLayoutHints(kept | side);
}

void FXToolbar::placeAmongSiblings(FXWindow* after) {
    FXWindow* parent = getParent();
    if (!parent) return;
    // The autoPlace() value is a marker, not a sibling, so it must be replaced before the parent
    // check below. The replacement may be null when the first other child is the filler.
    if (after == autoPlace()) after = before_filler(parent, this);
    // A sibling from another parent would tie together two child lists, so such a request leaves
    // the order unchanged.
    if (after && after->getParent() != parent) return;
    linkAfter(after);
}

// The hints change first, so the bar already has its new direction when it arrives in the dock.
// Linking comes last because the sibling check compares against the new parent. The wet dock is
// hidden only when the bar actually leaves it.
void FXToolbar::dock(uint32_t side, FXWindow* after) {
    changeSide(side & LAYOUT_SIDE_MASK);
    if (dry_dock_ && !isDocked()) {
        reparent(dry_dock_);
        if (wet_dock_) wet_dock_->hide();
    }
    placeAmongSiblings(after);
}

void FXToolbar::undock() {
    if (!wet_dock_ || !isDocked()) return;
    FXPoint point{8, 8};
    // The point must be converted while the bar is still in its old parent, since reparenting
    // changes what local coordinates refer to. The floating window thus appears 8 pixels right of
    // and below the bar's old corner.
    localToRoot(point);
    reparent(wet_dock_);
    wet_dock_->position(point.x, point.y, wet_dock_->getDefaultWidth(), wet_dock_->getDefaultHeight(0));
    // A top window's show would place it again, away from the bar.
    if (auto* top = dynamic_cast<FXTopWindow*>(wet_dock_))
        top->showPlaced(PLACEMENT_DEFAULT);
    else
        wet_dock_->show();
}

void FXToolbar::setDryDock(FXComposite* dock) {
    // The bar follows to the new dock only if it sits in the old one and the new one has a
    // surface; otherwise just the pointer changes. The test needs the old pointer, so the
    // assignment must stay last.
    if (dock && dock->surface() && getParent() == dry_dock_) {
        reparent(dock);
        linkAfter(before_filler(dock, this));
    }
    dry_dock_ = dock;
}

void FXToolbar::setWetDock(FXComposite* dock) {
    // A floating bar moves along with its wet dock, while a docked bar stays put and uses the new
    // one at its next undock().
    if (dock && dock->surface() && getParent() == wet_dock_) reparent(dock);
    wet_dock_ = dock;
}

void FXToolbar::updateDockCheck(FXObject* sender, bool checked) {
    if (sender) sender->dispatchMessage(this, fxsel(SEL_COMMAND, checked ? ID_CHECK : ID_UNCHECK), nullptr);
}

long FXToolbar::onUpdUndock(FXObject* sender, FXSelector, void*) {
    // The check update tolerates a null sender by itself, but the enable message below does not,
    // hence the early return.
    if (!sender) return 1;
    updateDockCheck(sender, !isDocked());
    // The menu entry is greyed out without a wet dock, in line with undock() returning early in
    // that case.
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, wet_dock_ ? ID_ENABLE : ID_DISABLE), nullptr);
    return 1;
}

long FXToolbar::onUpdDockTop(FXObject* sender, FXSelector, void*) {
    // While the bar floats, its side bits still hold the last side, so the docked test is needed
    // to keep the side entries unchecked.
    updateDockCheck(sender, isDocked() && (options_ & LAYOUT_SIDE_MASK) == LAYOUT_SIDE_TOP);
    return 1;
}

long FXToolbar::onUpdDockBottom(FXObject* sender, FXSelector, void*) {
    updateDockCheck(sender, isDocked() && (options_ & LAYOUT_SIDE_MASK) == LAYOUT_SIDE_BOTTOM);
    return 1;
}

long FXToolbar::onUpdDockLeft(FXObject* sender, FXSelector, void*) {
    updateDockCheck(sender, isDocked() && (options_ & LAYOUT_SIDE_MASK) == LAYOUT_SIDE_LEFT);
    return 1;
}

long FXToolbar::onUpdDockRight(FXObject* sender, FXSelector, void*) {
    updateDockCheck(sender, isDocked() && (options_ & LAYOUT_SIDE_MASK) == LAYOUT_SIDE_RIGHT);
    return 1;
}

long FXToolbar::onCmdUndock(FXObject*, FXSelector, void*) {
    undock();
    return 1;
}

long FXToolbar::onCmdDockTop(FXObject*, FXSelector, void*) {
    dock(LAYOUT_SIDE_TOP);
    return 1;
}

long FXToolbar::onCmdDockBottom(FXObject*, FXSelector, void*) {
    dock(LAYOUT_SIDE_BOTTOM);
    return 1;
}

long FXToolbar::onCmdDockLeft(FXObject*, FXSelector, void*) {
    dock(LAYOUT_SIDE_LEFT);
    return 1;
}

long FXToolbar::onCmdDockRight(FXObject*, FXSelector, void*) {
    dock(LAYOUT_SIDE_RIGHT);
    return 1;
}

// Next and previous map to the packer's right and left moves whichever way the bar is turned.
long FXToolbar::onFocusNext(FXObject* sender, FXSelector selector, void* data) {
    return FXPacker::onFocusRight(sender, selector, data);
}

long FXToolbar::onFocusPrev(FXObject* sender, FXSelector selector, void* data) {
    return FXPacker::onFocusLeft(sender, selector, data);
}
