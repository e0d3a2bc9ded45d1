// The tabs scene: four tab books of 280 by 120 without pads or frame, with
// their tabs on top, at the bottom, on the left and on the right, each of
// three pairs "One", "Two", "Three" whose pages hold a label, the second
// pair current; a fifth book with tabs on top whose third tab is hidden
// and whose current index was set to 2.
#include "gallery_scenes.h"
#include "toolkit/composite.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"
#include "widgets/tab_book.h"
#include "widgets/tab_item.h"

namespace gallery {
namespace {

constexpr uint32_t kBookPlaced = LAYOUT_FIX_X | LAYOUT_FIX_Y | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT;

FXTabBook* TabBook(FXComposite* shell, uint32_t style, uint32_t orientation, int32_t x, int32_t y, int32_t current) {
    auto* book = new FXTabBook(shell, nullptr, 0, style | kBookPlaced, x, y, 280, 120, 0, 0, 0, 0);
    const char16_t* names[] = {u"One", u"Two", u"Three"};
    const char16_t* texts[] = {u"First page", u"Second page", u"Third page"};
    for (int i = 0; i < 3; ++i) {
        new FXTabItem(book, FXWString(names[i]), nullptr, orientation);
        auto* page = new FXHorizontalFrame(book, FRAME_THICK_RAISED | FRAME_RAISED);
        new FXLabel(page, FXWString(texts[i]));
    }
    book->setCurrent(current);
    return book;
}

}  // namespace

void BuildTabs(FXComposite* shell) {
    TabBook(shell, TABBOOK_TOPTABS, TAB_TOP, 8, 8, 1);
    TabBook(shell, TABBOOK_BOTTOMTABS, TAB_BOTTOM, 320, 8, 1);
    TabBook(shell, TABBOOK_LEFTTABS, TAB_LEFT, 8, 140, 1);
    TabBook(shell, TABBOOK_RIGHTTABS, TAB_RIGHT, 320, 140, 1);
    FXTabBook* hidden = TabBook(shell, TABBOOK_TOPTABS, TAB_TOP, 8, 272, 2);
    hidden->childAtIndex(4)->hide();
}

}  // namespace gallery
