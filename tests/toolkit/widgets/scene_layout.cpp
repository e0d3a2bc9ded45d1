// The layout scene: a packer with children against each side, box frames
// with filling, centred and right-aligned children, a matrix by rows, one
// by columns, and a switcher showing its second panel.
#include "gallery_scenes.h"
#include "toolkit/composite.h"
#include "widgets/frame.h"
#include "widgets/horizontal_frame.h"
#include "widgets/matrix.h"
#include "widgets/packer.h"
#include "widgets/switcher.h"
#include "widgets/vertical_frame.h"

namespace gallery {
namespace {

constexpr uint32_t kLayoutFix = LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT;
constexpr uint32_t kFillAll = LAYOUT_FILL_X | LAYOUT_FILL_Y;

// A raised block of a colour of its own, so its place shows.
FXFrame* Block(FXComposite* parent, uint32_t hints, int32_t w, int32_t h, FXColor colour) {
    auto* block = new FXFrame(parent, FRAME_RAISED | hints, 0, 0, w, h);
    block->setBackColor(colour);
    return block;
}

}  // namespace

void BuildLayout(FXComposite* shell) {
    auto* scene = new FXMatrix(shell, 2, MATRIX_BY_COLUMNS | kLayoutFix, 0, 0, shell->getWidth(), shell->getHeight(),
                               6, 6, 6, 6, 6, 6);
    const uint32_t kCell = kFillAll | LAYOUT_FILL_COLUMN | LAYOUT_FILL_ROW;

    // Sides: left spans all that follows, then top, bottom and right.
    auto* packer = new FXPacker(scene, FRAME_SUNKEN | kCell, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    Block(packer, LAYOUT_SIDE_LEFT | LAYOUT_FILL_Y | LAYOUT_FIX_WIDTH, 30, 0, 0xFF4060C0);
    Block(packer, LAYOUT_SIDE_TOP | LAYOUT_FILL_X | LAYOUT_FIX_HEIGHT, 0, 20, 0xFF40A040);
    Block(packer, LAYOUT_SIDE_BOTTOM | LAYOUT_CENTER_X | kLayoutFix, 60, 16, 0xFF2090D0);
    Block(packer, LAYOUT_SIDE_RIGHT | LAYOUT_FILL_Y | LAYOUT_FIX_WIDTH, 20, 0, 0xFFC06040);
    Block(packer, LAYOUT_SIDE_TOP | kFillAll, 0, 0, 0xFFE0E0A0);

    // A row: fixed, filling in proportion, centred and right-aligned.
    auto* row = new FXHorizontalFrame(scene, FRAME_GROOVE | kCell, 0, 0, 0, 0, 4, 4, 4, 4, 4, 0);
    Block(row, kLayoutFix, 24, 24, 0xFF4060C0);
    Block(row, LAYOUT_FILL_X | LAYOUT_FIX_HEIGHT | LAYOUT_CENTER_Y, 0, 30, 0xFF40A040);
    Block(row, LAYOUT_FILL_X | LAYOUT_FILL_Y, 0, 0, 0xFFE0E0A0);
    Block(row, LAYOUT_RIGHT | LAYOUT_BOTTOM | kLayoutFix, 20, 20, 0xFFC06040);

    // A column: filling, centred and right-aligned children.
    auto* column = new FXVerticalFrame(scene, FRAME_RIDGE | kCell, 0, 0, 0, 0, 4, 4, 4, 4, 0, 4);
    Block(column, LAYOUT_FILL_X | LAYOUT_FIX_HEIGHT, 0, 14, 0xFF4060C0);
    Block(column, LAYOUT_CENTER_X | LAYOUT_FILL_Y | LAYOUT_FIX_WIDTH, 40, 10, 0xFF40A040);
    Block(column, LAYOUT_RIGHT | kLayoutFix, 30, 14, 0xFFC06040);
    Block(column, LAYOUT_FILL_X | LAYOUT_FILL_Y | LAYOUT_FIX_HEIGHT, 0, 10, 0xFFE0E0A0);

    // Grids: three rows filled column by column, three columns row by row;
    // the middle column and row stretch.
    auto* by_rows = new FXMatrix(scene, 3, MATRIX_BY_ROWS | FRAME_LINE | kCell, 0, 0, 0, 0, 3, 3, 3, 3, 3, 3);
    auto* by_columns = new FXMatrix(scene, 3, MATRIX_BY_COLUMNS | FRAME_LINE | kCell, 0, 0, 0, 0, 3, 3, 3, 3, 3, 3);
    for (int i = 0; i < 8; ++i) {
        const uint32_t stretch = i / 3 == 1 ? LAYOUT_FILL_COLUMN | LAYOUT_FILL_X : 0;
        const FXColor colour = 0xFF000000 | (0x30 * (i + 1)) << (8 * (i % 3));
        Block(by_rows, kLayoutFix | stretch, 16 + 4 * i, 12, colour);
        Block(by_columns, kLayoutFix | (i % 3 == 1 ? LAYOUT_FILL_COLUMN | LAYOUT_FILL_X : 0), 16 + 4 * i, 12, colour);
    }

    // Three panels; the second is current.
    auto* switcher = new FXSwitcher(scene, FRAME_THICK_SUNKEN | kCell, 0, 0, 0, 0, 2, 2, 2, 2);
    Block(switcher, 0, 0, 0, 0xFF4060C0);
    Block(switcher, 0, 0, 0, 0xFF40A040);
    Block(switcher, 0, 0, 0, 0xFFC06040);
    switcher->setCurrent(1);
}

}  // namespace gallery
