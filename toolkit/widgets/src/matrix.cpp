/*
 * Arranges the children of a window in a grid in which one direction has a fixed count, num_, and
 * the other grows with the number of children. A child's cell follows from its place in the child
 * list alone, so a hidden child keeps its cell and the rest do not move up. The default sizes and
 * layout() gather the largest child of each line in an Axis; the former add the lines up, while
 * layout() spreads the space over them and places each shown child from the resulting origins.
 * Arrow key focus walks the same cells, from the focused child until another one accepts.
 */
#include "widgets/matrix.h"

#include <algorithm>
#include <vector>

#include "child_sizes.h"
#include "toolkit/diagnostics.h"
#include "toolkit/message_types.h"

namespace {

// Only the four focus directions are handled here.
const FXMapEntry kMatrixMap[] = {
    fxMapRow(SEL_FOCUS_UP, 0, &FXMatrix::onFocusUp),
    fxMapRow(SEL_FOCUS_DOWN, 0, &FXMatrix::onFocusDown),
    fxMapRow(SEL_FOCUS_LEFT, 0, &FXMatrix::onFocusLeft),
    fxMapRow(SEL_FOCUS_RIGHT, 0, &FXMatrix::onFocusRight),
};

// The sizes of one axis: the widest child of every column, or the tallest
// of every row, and whether it may stretch.
struct Axis {
    // A matrix without children has a count of 0 in its growing direction; origin still gets its
    // one end entry, which spread() writes.
    explicit Axis(int32_t count) : size(count, 0), stretch(count, true), origin(count + 1, 0) {}
    std::vector<int32_t> size;
    // Lines start out stretchable, and layout() clears the flag at the first shown child that
    // lacks the fill hint.
    std::vector<bool> stretch;
    std::vector<int32_t> origin;  // and one end entry
    // Counts the lines with a size above 0, as these alone take part in the spacing.
    int32_t nonempty = 0;

    // A line is counted once, when it first goes from 0 to a positive size; later children can
    // only raise the size.
    void grow(int32_t at, int32_t value) {
        if (size[at] == 0 && value > 0) ++nonempty;
        size[at] = std::max(size[at], value);
    }
    // Gaps lie between nonempty lines only: sizes 10, 0 and 20 with a spacing of 4 give 30 + 4 =
    // 34.
    int32_t total(int32_t spacing) const {
        int32_t sum = 0;
        for (int32_t value : size) sum += value;
        return nonempty > 1 ? sum + (nonempty - 1) * spacing : sum;
    }
    // Gives the stretchable lines their share of the space and sets the
    // origins from `start`; the carry hands out the remainders so that the
    // shares add up exactly.
    void spread(int32_t space, int32_t start, int32_t spacing) {
        // Take stretchable sizes 10 and 20, a space of 104 and a spacing of 4. The gap leaves 100,
        // and the shares are 1000 / 30 = 33, carry 10, and 2000 / 30 = 66, carry 30, which turns
        // into one more pixel: 33 + 67 = 100. Started at 0, the origins are 0 and 37, with an end
        // entry of 108.
        int64_t stretch_sum = 0;
        int32_t stretch_count = 0;
        for (size_t i = 0; i < size.size(); ++i) {
            if (size[i] == 0) continue;
            if (stretch[i]) {
                stretch_sum += size[i];
                ++stretch_count;
            } else {
                // A line that does not stretch keeps its size, which comes off the space before
                // the others share it.
                space -= size[i];
            }
        }
        if (nonempty > 1) space -= (nonempty - 1) * spacing;
        int64_t carry = 0;
        int32_t at = start;
        for (size_t i = 0; i < size.size(); ++i) {
            origin[i] = at;
            // An empty line is given an origin but takes no room, so the line after it starts at
            // the same place.
            if (size[i] == 0) continue;
            if (stretch[i]) {
                const int64_t divisor = stretch_sum < 1 ? stretch_count : stretch_sum;
                // The product is formed in 64 bits because a large space times a large size may
                // not fit in 32.
                const int64_t part = stretch_sum < 1 ? space : static_cast<int64_t>(space) * size[i];
                int64_t share = part / divisor;
                carry += part % divisor;
                if (carry >= divisor) {
                    ++share;
                    carry -= divisor;
                }
                size[i] = static_cast<int32_t>(share);
            }
            // The spacing is added after the last nonempty line too, so the end entry lies one
            // spacing past its edge; layout() takes that off again for each cell.
            at += size[i] + spacing;
        }
        origin[size.size()] = at;
    }
};

}  // namespace

FX_CLASS_RECORD(FXMatrix, FXPacker, kMatrixMap, std::size(kMatrixMap))

FXMatrix::FXMatrix(FXWindow* parent, int32_t n, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h,
                   int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom, int32_t hspacing,
                   int32_t vspacing)
    : FXPacker(parent, options, x, y, w, h, padleft, padright, padtop, padbottom, hspacing, vspacing),
      num_(std::clamp(n, 1, kMaxCount)) {}

// The growing count is rounded up so that a partly filled last line has its place: 7 children with
// num_ 3 make (7 + 2) / 3 = 3 lines. Hidden children count, which keeps each index from cellOf()
// within the Axis tables.
void FXMatrix::gridSize(int32_t& columns, int32_t& rows) const {
    const int32_t children = numChildren();
    const int32_t other = (children + num_ - 1) / num_;
    columns = byColumns() ? num_ : other;
    rows = byColumns() ? other : num_;
}

// With num_ 3, index 5 is row 1, column 2 when filling by columns, and row 2, column 1 otherwise.
void FXMatrix::cellOf(int32_t index, int32_t& row, int32_t& column) const {
    if (byColumns()) {
        row = index / num_;
        column = index % num_;
    } else {
        row = index % num_;
        column = index / num_;
    }
}

int32_t FXMatrix::getDefaultWidth() {
    int32_t columns, rows;
    gridSize(columns, rows);
    Axis widths(columns);
    // The widest child is looked up only when uniform widths are asked for, as the value has no
    // use without them.
    const int32_t mw = (options_ & PACK_UNIFORM_WIDTH) ? maxChildWidth() : 0;
    int32_t index = 0;
    for (FXWindow* child = first_; child; child = child->getNext(), ++index) {
        // The loop header still advances index for a hidden child, as cellOf() relies on the place
        // among all children.
        if (!child->shown()) continue;
        const uint32_t hints = child->getLayoutHints();
        const int32_t w = childsizes::AskedWidth(child, hints, options_ & PACK_UNIFORM_WIDTH, mw, LAYOUT_ZERO_DEFAULT);
        int32_t row, column;
        cellOf(index, row, column);
        widths.grow(column, w);
    }
    return widths.total(hspacing_) + padleft_ + padright_ + 2 * border_;
}

int32_t FXMatrix::getDefaultHeight(int32_t width) {
    int32_t columns, rows;
    gridSize(columns, rows);
    Axis heights(rows);
    // The width inside border and padding, handed on because a child's height may depend on the
    // width it is given.
    const int32_t a = width - padleft_ - padright_ - 2 * border_;
    const int32_t mh = (options_ & PACK_UNIFORM_HEIGHT) ? maxChildHeight(a) : 0;
    int32_t index = 0;
    for (FXWindow* child = first_; child; child = child->getNext(), ++index) {
        if (!child->shown()) continue;
        const uint32_t hints = child->getLayoutHints();
        const int32_t h = childsizes::AskedHeight(child, hints, options_ & PACK_UNIFORM_HEIGHT, mh, a, 0);
        int32_t row, column;
        cellOf(index, row, column);
        heights.grow(row, h);
    }
    return heights.total(vspacing_) + padtop_ + padbottom_ + 2 * border_;
}

// The tables are sized to the grid, so no count of children can run past
// them.
void FXMatrix::layout() {
    // Two passes are needed: no cell has an origin until every shown child has been measured and
    // both axes spread.
    const int32_t space_w = width_ - padleft_ - padright_ - 2 * border_;
    const int32_t space_h = height_ - padtop_ - padbottom_ - 2 * border_;
    int32_t columns, rows;
    gridSize(columns, rows);
    Axis cols(columns), lines(rows);
    const int32_t mw = (options_ & PACK_UNIFORM_WIDTH) ? maxChildWidth() : 0;
    const int32_t mh = (options_ & PACK_UNIFORM_HEIGHT) ? maxChildHeight(space_w) : 0;

    int32_t index = 0;
    for (FXWindow* child = first_; child; child = child->getNext(), ++index) {
        if (!child->shown()) continue;
        const uint32_t hints = child->getLayoutHints();
        int32_t w, h;
        if (hints & LAYOUT_FIX_WIDTH)
            w = child->getWidth();
        else if (options_ & PACK_UNIFORM_WIDTH)
            w = mw;
        else
            w = std::min(child->getDefaultWidth(), space_w);
        // The height is asked for at the width just chosen, so w has to be settled first.
        h = childsizes::AskedHeight(child, hints, options_ & PACK_UNIFORM_HEIGHT, mh, w, 0);
        int32_t row, column;
        cellOf(index, row, column);
        cols.grow(column, w);
        lines.grow(row, h);
        // One shown child without the hint is enough to hold the whole column or row at its
        // measured size.
        if (!(hints & LAYOUT_FILL_COLUMN)) cols.stretch[column] = false;
        if (!(hints & LAYOUT_FILL_ROW)) lines.stretch[row] = false;
    }
    // From here on the size tables hold the final shares, and the origins are in window
    // coordinates because they start after border and padding.
    cols.spread(space_w, border_ + padleft_, hspacing_);
    lines.spread(space_h, border_ + padtop_, vspacing_);

    index = 0;
    for (FXWindow* child = first_; child; child = child->getNext(), ++index) {
        if (!child->shown()) continue;
        const uint32_t hints = child->getLayoutHints();
        int32_t row, column;
        cellOf(index, row, column);
        const int32_t cell_x = cols.origin[column];
        // The next origin includes the spacing, so it is subtracted: origins 0 and 37 with a
        // spacing of 4 give a cell 33 wide.
        const int32_t cell_w = cols.origin[column + 1] - cell_x - hspacing_;
        const int32_t cell_y = lines.origin[row];
        const int32_t cell_h = lines.origin[row + 1] - cell_y - vspacing_;
        int32_t w, h, x, y;
        // A fixed size wins over filling, and filling over the uniform size; the height below
        // follows the same order.
        if (hints & LAYOUT_FIX_WIDTH)
            w = child->getWidth();
        else if (hints & LAYOUT_FILL_X)
            w = cell_w;
        else if (options_ & PACK_UNIFORM_WIDTH)
            w = mw;
        else
            w = child->getDefaultWidth();
        // Fixed positions are not honoured: both bits count as centred.
        x = childsizes::Across(hints & LAYOUT_CENTER_X, hints & LAYOUT_RIGHT, cell_x, cell_x + cell_w, w);
        if (hints & LAYOUT_FIX_HEIGHT)
            h = child->getHeight();
        else if (hints & LAYOUT_FILL_Y)
            h = cell_h;
        else if (options_ & PACK_UNIFORM_HEIGHT)
            h = mh;
        else
            h = child->getDefaultHeight(w);
        // The default height depends on w, so the vertical placement comes after the horizontal
        // one.
        y = childsizes::Across(hints & LAYOUT_CENTER_Y, hints & LAYOUT_BOTTOM, cell_y, cell_y + cell_h, h);
        child->position(x, y, w, h);
    }
    // Cleared last, once every shown child has its position.
    flags_ &= ~FLAG_DIRTY;
}

// The range is checked in either style, but the count is stored only when rows are the fixed
// direction; by columns, the number of rows follows from the children. setNumColumns() mirrors
// this.
void FXMatrix::setNumRows(int32_t n) {
    if (n < 1 || n > kMaxCount) fxfatal("%s::setNumRows: bad number of rows specified.\n", getClassName());
    if (!byColumns()) num_ = n;
}

void FXMatrix::setNumColumns(int32_t n) {
    if (n < 1 || n > kMaxCount) fxfatal("%s::setNumColumns: bad number of columns specified.\n", getClassName());
    if (byColumns()) num_ = n;
}

namespace {

// shown() adds 1 or 0 to the count for each child.
int32_t shown_children(const FXWindow* window) {
    int32_t count = 0;
    for (const FXWindow* child = window->getFirst(); child; child = child->getNext()) count += child->shown();
    return count;
}

}  // namespace

// Rounds up over the shown children only, unlike gridSize(), which counts them all: five shown
// children in three columns give (3 + 5 - 1) / 3 = 2 rows.
int32_t FXMatrix::getNumRows() const { return byColumns() ? (num_ + shown_children(this) - 1) / num_ : num_; }

int32_t FXMatrix::getNumColumns() const { return byColumns() ? num_ : (num_ + shown_children(this) - 1) / num_; }

// Only the MATRIX_BY_COLUMNS bit is taken from the style. num_ keeps its value and changes its
// meaning, so 3 rows become 3 columns and the layout must be redone.
void FXMatrix::setMatrixStyle(uint32_t style) {
    const uint32_t options = (style & MATRIX_BY_COLUMNS) | (options_ & ~MATRIX_BY_COLUMNS);
    if (options == options_) return;
    options_ = options;
    recalc();
    invalidateWhole();
}

// The fixed direction is checked here because an overrun would land in the next line: with 3
// columns, row 0 and column 3 would yield index 3, the first child of row 1. The growing direction
// is left to childAtIndex().
FXWindow* FXMatrix::childAtRowCol(int32_t row, int32_t column) const {
    if (byColumns()) {
        if (column < 0 || column >= num_) return nullptr;
        return childAtIndex(column + row * num_);
    }
    if (row < 0 || row >= num_) return nullptr;
    return childAtIndex(row + column * num_);
}

// The inverse of childAtRowCol(), found from the child's place in the list; colOfChild() does the
// same for the column.
int32_t FXMatrix::rowOfChild(const FXWindow* child) const {
    int32_t row, column;
    cellOf(indexOfChild(child), row, column);
    return row;
}

int32_t FXMatrix::colOfChild(const FXWindow* child) const {
    int32_t row, column;
    cellOf(indexOfChild(child), row, column);
    return column;
}

// Needs a focused child to start from, which the four handlers check. Hidden children and those
// that decline the focus are stepped over in the same direction. The walk ends with 0 at the first
// cell without a child, so it does not wrap to another line.
long FXMatrix::stepFocus(FXSelector selector, void* data, int32_t row_step, int32_t column_step) {
    int32_t row = rowOfChild(focus_);
    int32_t column = colOfChild(focus_);
    for (;;) {
        row += row_step;
        column += column_step;
        FXWindow* child = childAtRowCol(row, column);
        if (!child) return 0;
        if (child->shown() && offerFocus(child, selector, data)) return 1;
    }
}

// Without a focused child there is no cell to step from, so the packer's own handling takes over,
// as in the three handlers below.
long FXMatrix::onFocusUp(FXObject* sender, FXSelector selector, void* data) {
    return focus_ ? stepFocus(selector, data, -1, 0) : FXPacker::onFocusUp(sender, selector, data);
}

long FXMatrix::onFocusDown(FXObject* sender, FXSelector selector, void* data) {
    return focus_ ? stepFocus(selector, data, 1, 0) : FXPacker::onFocusDown(sender, selector, data);
}

long FXMatrix::onFocusLeft(FXObject* sender, FXSelector selector, void* data) {
    return focus_ ? stepFocus(selector, data, 0, -1) : FXPacker::onFocusLeft(sender, selector, data);
}

long FXMatrix::onFocusRight(FXObject* sender, FXSelector selector, void* data) {
    return focus_ ? stepFocus(selector, data, 0, 1) : FXPacker::onFocusRight(sender, selector, data);
}
