// The scroll scene: a vertical bar 200 high over a range of 500 with page
// 100 at position 200, a bar at its default size, a horizontal bar holding
// its left arrow down and one scrolled part way, a scroll window with both
// bars and the corner, and a drag corner in a sunken strip.
#include "gallery_scenes.h"
#include "toolkit/composite.h"
#include "toolkit/event.h"
#include "toolkit/message_types.h"
#include "widgets/drag_corner.h"
#include "widgets/frame.h"
#include "widgets/horizontal_frame.h"
#include "widgets/matrix.h"
#include "widgets/scroll_window.h"
#include "widgets/scrollbar.h"
#include "widgets/vertical_frame.h"

namespace gallery {
namespace {

constexpr uint32_t kScrollFix = LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT;

// A bar that presses its near arrow once it exists, so the picture shows
// the arrow held down. It lets the pointer go again: the events of the
// scene still reach every window.
class HeldScrollbar : public FXScrollbar {
public:
    using FXScrollbar::FXScrollbar;
    void create() override {
        FXScrollbar::create();
        FXEvent press;
        press.type = SEL_LEFTBUTTONPRESS;
        press.code = 1;
        press.win_x = 2;
        press.win_y = 2;
        dispatchMessage(this, fxsel(SEL_LEFTBUTTONPRESS, 0), &press);
        ungrab();
    }
};

}  // namespace

void BuildScroll(FXComposite* shell) {
    auto* scene = new FXHorizontalFrame(shell, kScrollFix, 0, 0, shell->getWidth(), shell->getHeight(), 8, 8, 8, 8,
                                        12, 0);
    auto* bars = new FXHorizontalFrame(scene, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0);
    auto* tall = new FXScrollbar(bars, nullptr, 0, SCROLLBAR_VERTICAL | kScrollFix, 0, 0, 15, 200);
    tall->setRange(500);
    tall->setPage(100);
    tall->setPosition(200);
    new FXScrollbar(bars);

    auto* column = new FXVerticalFrame(scene, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10);
    new HeldScrollbar(column, nullptr, 0, SCROLLBAR_HORIZONTAL | kScrollFix, 0, 0, 200, 15);
    auto* across = new FXScrollbar(column, nullptr, 0, SCROLLBAR_HORIZONTAL | kScrollFix, 0, 0, 200, 15);
    across->setRange(300);
    across->setPage(100);
    across->setPosition(100);

    auto* window = new FXScrollWindow(column, kScrollFix, 0, 0, 240, 160);
    auto* grid = new FXMatrix(window, 4, MATRIX_BY_COLUMNS, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    for (int i = 0; i < 16; ++i) {
        auto* block = new FXFrame(grid, FRAME_RAISED | kScrollFix, 0, 0, 70, 50);
        block->setBackColor(0xFF000000 | (0x40 + 0x30 * (i % 4)) << (8 * (i / 4 % 3)));
    }
    window->setPosition(-40, -30);

    auto* strip = new FXHorizontalFrame(column, FRAME_SUNKEN | LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    new FXDragCorner(strip);
}

}  // namespace gallery
