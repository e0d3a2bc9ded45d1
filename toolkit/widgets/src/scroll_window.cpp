/*
 * Scrolls a single child window, the one that follows the corner. The child's default size serves
 * as the content size; the base layout() derives bars and offset from it, and layout() here then
 * gives the child its place and size. Scrolling moves the child itself through moveContents().
 * Page keys step by the vertical bar's page, and focus is offered to the child first.
 */
#include "widgets/scroll_window.h"

#include <iterator>

#include "toolkit/event.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "widgets/scrollbar.h"

namespace {

const FXMapEntry kScrollWindowMap[] = {
    fxMapRow(SEL_KEYPRESS, 0, &FXScrollWindow::onKeyPress),
    fxMapRow(SEL_KEYRELEASE, 0, &FXScrollWindow::onKeyRelease),
    fxMapRow(SEL_FOCUS_SELF, 0, &FXScrollWindow::onFocusSelf),
};

// Page Up and Page Down, and the same keys of the keypad.

bool page_up(uint32_t code) { return code == FX_KEYSYM_PAGE_UP || code == FX_KEYSYM_KP_PAGE_UP; }
bool page_down(uint32_t code) { return code == FX_KEYSYM_PAGE_DOWN || code == FX_KEYSYM_KP_PAGE_DOWN; }

}  // namespace

FX_CLASS_RECORD(FXScrollWindow, FXScrollArea, kScrollWindowMap, std::size(kScrollWindowMap))

FXScrollWindow::FXScrollWindow(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h)
    : FXScrollArea(parent, options, x, y, w, h) {}

// FXScrollArea's constructor makes the bars and the corner, so the first child added afterwards is
// the content. Null until there is one; the size methods then answer 1.
FXWindow* FXScrollWindow::contentWindow() const { return corner_ ? corner_->getNext() : nullptr; }

int32_t FXScrollWindow::getDefaultWidth() {
    FXWindow* content = contentWindow();
    return content ? content->getDefaultWidth() : 1;
}

int32_t FXScrollWindow::getDefaultHeight(int32_t width) {
    FXWindow* content = contentWindow();
    return content ? content->getDefaultHeight(width) : 1;
}

int32_t FXScrollWindow::getContentWidth() {
    FXWindow* content = contentWindow();
    return content ? content->getDefaultWidth() : 1;
}

int32_t FXScrollWindow::getContentHeight() {
    FXWindow* content = contentWindow();
    // The height may depend on the width, so it is asked for at the width getContentWidth()
    // reports.
    return content ? content->getDefaultHeight(getContentWidth()) : 1;
}

// The child moves and repaints itself; no pixels are scrolled.
void FXScrollWindow::moveContents(int32_t x, int32_t y) {
    if (FXWindow* content = contentWindow()) content->move(x, y);
    pos_x_ = x;
    pos_y_ = y;
}

void FXScrollWindow::layout() {
    FXScrollArea::layout();
    if (FXWindow* content = contentWindow()) {
        // The base layout has raised both sizes to at least the viewport, so a small child fills
        // it.
        content->position(pos_x_, pos_y_, content_w_, content_h_);
        content->lower();  // the bars stay on top
    }
    flags_ &= ~FLAG_DIRTY;
}

long FXScrollWindow::onKeyPress(FXObject* sender, FXSelector selector, void* data) {
    if (FXComposite::onKeyPress(sender, selector, data)) return 1;
    const auto* event = static_cast<const FXEvent*>(data);
    if (!hasBars()) return 0;
    if (page_up(event->code)) {
        // Offsets are 0 or negative, so going up adds: -500 with a page of 200 becomes -300.
        // setPosition() stops at the ends.
        setPosition(pos_x_, pos_y_ + vertical_->getPage());
        return 1;
    }
    if (page_down(event->code)) {
        setPosition(pos_x_, pos_y_ - vertical_->getPage());
        return 1;
    }
    return 0;
}

long FXScrollWindow::onKeyRelease(FXObject* sender, FXSelector selector, void* data) {
    if (FXComposite::onKeyRelease(sender, selector, data)) return 1;
    const auto* event = static_cast<const FXEvent*>(data);
    return page_up(event->code) || page_down(event->code) ? 1 : 0;
}

long FXScrollWindow::onFocusSelf(FXObject* sender, FXSelector selector, void* data) {
    FXWindow* content = contentWindow();
    if (content && content->isEnabled() && content->canFocus()) {
        // Counts as handled whatever the child answers; in the composite case below, its answer
        // decides.
        content->dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
        return 1;
    }
    if (content && content->isComposite() && content->dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data))
        return 1;
    return FXWindow::onFocusSelf(sender, selector, data);
}
