/*
 * Draws one tab with label, icon and an outline open toward its page, and turns clicks, the space
 * bar and the hot key into a request to its parent. The tab does not keep track of whether it is
 * the open one: askParent sends ID_OPEN_ITEM with the tab as sender, and the parent works out the
 * index and rearranges its children. Pressing also suspends the update flag, which the release or
 * the loss of the grab brings back.
 */
#include "widgets/tab_item.h"

#include <cstdint>

#include "toolkit/dc.h"
#include "toolkit/event.h"
#include "toolkit/icon.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "widgets/tab_bar.h"

namespace {

const FXMapEntry kTabItemMap[] = {
    fxMapRow(SEL_FOCUSIN, 0, &FXTabItem::onFocusIn),
    fxMapRow(SEL_FOCUSOUT, 0, &FXTabItem::onFocusOut),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &FXTabItem::onLeftBtnPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &FXTabItem::onLeftBtnRelease),
    fxMapRow(SEL_UNGRABBED, 0, &FXTabItem::onUngrabbed),
    fxMapRow(SEL_KEYPRESS, 0, &FXTabItem::onKeyPress),
    fxMapRow(SEL_KEYRELEASE, 0, &FXTabItem::onKeyRelease),
    fxMapRow(SEL_KEYPRESS, FXWindow::ID_HOTKEY, &FXTabItem::onHotKeyPress),
    fxMapRow(SEL_KEYRELEASE, FXWindow::ID_HOTKEY, &FXTabItem::onHotKeyRelease),
};

// Tabs always have the two-pixel border their outline needs.
constexpr int32_t kTabItemBorder = 2;

// Accepts the space bar of the main keys and of the keypad. Missing event data counts as no space,
// so the key handlers need no check of their own.
bool tab_item_space(const void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    return event && (event->code == FX_KEYSYM_SPACE || event->code == FX_KEYSYM_KP_SPACE);
}

}  // namespace

FX_CLASS_RECORD(FXTabItem, FXLabel, kTabItemMap, std::size(kTabItemMap))

FXTabItem::FXTabItem(FXWindow* parent, const FXWString& text, FXIcon* icon, uint32_t options, int32_t x, int32_t y,
                     int32_t w, int32_t h, int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom)
    : FXLabel(parent, text, icon, options, x, y, w, h, padleft, padright, padtop, padbottom) {
    // Assigned after the base constructor has run, so it replaces whatever border that one left.
    // The repainted area and the focus rectangle are both measured from it.
    border_ = kTabItemBorder;
}

bool FXTabItem::canFocus() const { return true; }

void FXTabItem::setTabOrientation(uint32_t bits) {
    // Only the orientation bits are taken from the argument; the remaining options stay as they
    // are.
    const uint32_t options = (options_ & ~TAB_ORIENT_MASK) | (bits & TAB_ORIENT_MASK);
    if (options == options_) return;
    options_ = options;
    recalc();
    updateWhole();
}

void FXTabItem::askParent(void* data) {
    // Passing this as the sender is essential, since the parent finds the tab's index from it. A
    // tab without a parent does nothing.
    if (parent_) parent_->dispatchMessage(this, fxsel(SEL_COMMAND, FXTabBar::ID_OPEN_ITEM), data);
}

long FXTabItem::onFocusIn(FXObject* sender, FXSelector selector, void* data) {
    FXWindow::onFocusIn(sender, selector, data);
    // Only the inside is repainted, as focus does not alter the outline. For an 80 by 24 tab this
    // is 76 by 20 from (2, 2), which contains the focus rectangle of 72 by 16 at (4, 4).
    update(border_, border_, width_ - 2 * border_, height_ - 2 * border_);
    return 1;
}

long FXTabItem::onFocusOut(FXObject* sender, FXSelector selector, void* data) {
    FXWindow::onFocusOut(sender, selector, data);
    update(border_, border_, width_ - 2 * border_, height_ - 2 * border_);
    return 1;
}

long FXTabItem::onLeftBtnPress(FXObject* sender, FXSelector selector, void* data) {
    // The base handler comes first; if it reports the press as dealt with, or the tab is disabled,
    // the parent is not asked and the flags stay unchanged.
    if (FXWindow::onBtnPress(sender, selector, data) || !isEnabled()) return 0;
    // The tab opens on the press already, not on the release, which only restores the flags.
    askParent(data);
    flags_ |= FLAG_PRESSED;
    // Without FLAG_UPDATE the tab is kept from being updated while the button is down;
    // onLeftBtnRelease and onUngrabbed set it again.
    flags_ &= ~FLAG_UPDATE;
    return 1;
}

long FXTabItem::onLeftBtnRelease(FXObject* sender, FXSelector selector, void* data) {
    if (FXWindow::onBtnRelease(sender, selector, data) || !isEnabled()) return 0;
    flags_ |= FLAG_UPDATE;
    flags_ &= ~FLAG_PRESSED;
    return 1;
}

// Covers a press whose grab ends without a normal release. It restores the same two flags, so the
// tab does not stay marked as pressed.
long FXTabItem::onUngrabbed(FXObject* sender, FXSelector selector, void* data) {
    FXWindow::onForwardTrue(sender, selector, data);
    flags_ &= ~FLAG_PRESSED;
    flags_ |= FLAG_UPDATE;
    return 1;
}

long FXTabItem::onKeyPress(FXObject*, FXSelector, void* data) {
    flags_ &= ~FLAG_TIP;
    if (!isEnabled()) return 0;
    // The target gets the key before the tab does, and if it takes it, even a space opens nothing.
    if (forward(SEL_KEYPRESS, data)) return 1;
    if (!tab_item_space(data)) return 0;
    askParent(data);
    return 1;
}

long FXTabItem::onKeyRelease(FXObject*, FXSelector, void* data) {
    if (!isEnabled()) return 0;
    if (forward(SEL_KEYRELEASE, data)) return 1;
    // Claims the release that belongs to a space press, though the opening was already done on the
    // press.
    return tab_item_space(data) ? 1 : 0;
}

long FXTabItem::onHotKeyPress(FXObject*, FXSelector, void* data) {
    // The focus is requested before the enabled test, so this step runs for a disabled tab too;
    // only opening it is held back.
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    flags_ &= ~FLAG_TIP;
    if (isEnabled()) askParent(data);
    return 1;
}

long FXTabItem::onHotKeyRelease(FXObject*, FXSelector, void*) { return 1; }

void FXTabItem::draw(FXDC& dc, const FXRect& rect) {
    dc.setForeground(back_color_);
    dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
    // Follows the background fill, which would otherwise wipe it out, and precedes icon and text.
    drawOutline(dc);
    if (icon_) {
        if (isEnabled())
            dc.drawIcon(icon_, icon_rect_.x, icon_rect_.y);
        else
            dc.drawIconSunken(icon_, icon_rect_.x, icon_rect_.y);
    }
    // A tab without text ends here, so it gets no focus rectangle either.
    if (label_.isEmpty()) return;
    dc.setTextFont(font_);
    if (isEnabled()) {
        dc.setForeground(text_color_);
        drawLabel(dc, rect, true);
        if (hasFocus())
            drawFocusRectangle(dc, border_ + 2, border_ + 2, width_ - 2 * border_ - 4, height_ - 2 * border_ - 4);
    } else {
        dc.setForeground(hilite_color_);
        drawLabel(dc, rect, true);
        dc.setForeground(shadow_color_);
        drawLabel(dc, rect, true);
    }
}

// The outline leaves open the side that meets the page.
void FXTabItem::drawOutline(FXDC& dc) {
    const int32_t w = width_;
    const int32_t h = height_;
    switch (options_ & TAB_ORIENT_MASK) {
        case TAB_LEFT:
            // The page lies to the right, so no line runs down that edge; top and left are light,
            // the bottom is a shadow line with a border line under it.
            dc.setForeground(hilite_color_);
            dc.drawLine(2, 0, w - 1, 0);
            dc.drawLine(0, 2, 1, 1);
            dc.drawLine(0, h - 2, 0, 2);
            dc.setForeground(shadow_color_);
            dc.drawLine(2, h - 2, w - 1, h - 2);
            dc.setForeground(border_color_);
            dc.drawLine(3, h - 1, w - 1, h - 1);
            break;
        case TAB_RIGHT:
            dc.setForeground(hilite_color_);
            dc.drawLine(0, 0, w - 3, 0);
            // The slanted lines cut the two outer corners. With w 60 and h 24 the right border
            // then runs at x 59 from y 3 to 20.
            dc.drawLine(w - 3, 0, w - 1, 3);
            dc.setForeground(shadow_color_);
            dc.drawLine(w - 2, 2, w - 2, h - 2);
            dc.drawLine(0, h - 2, w - 2, h - 2);
            dc.setForeground(border_color_);
            dc.drawLine(0, h - 1, w - 3, h - 1);
            dc.drawLine(w - 1, 3, w - 1, h - 4);
            dc.drawLine(w - 3, h - 1, w - 1, h - 4);
            break;
        case TAB_BOTTOM:
            dc.setForeground(hilite_color_);
            // Here the sides start at y 0, where the tab meets the page above it, and the closing
            // edge lies at the bottom.
            dc.drawLine(0, 0, 0, h - 4);
            dc.drawLine(0, h - 4, 1, h - 2);
            dc.setForeground(shadow_color_);
            dc.fillRectangle(2, h - 2, w - 4, 1);
            dc.drawLine(w - 2, 0, w - 2, h - 3);
            dc.fillRectangle(w - 2, 0, 2, 1);
            dc.setForeground(border_color_);
            dc.drawLine(3, h - 1, w - 4, h - 1);
            dc.drawLine(w - 4, h - 1, w - 1, h - 4);
            dc.fillRectangle(w - 1, 1, 1, h - 4);
            break;
        default:
            // Used for each orientation not named above; the open side is the bottom. With w 80
            // the top line covers x 2 to 77, leaving 78 to the shadow and 79 to the border.
            dc.setForeground(hilite_color_);
            dc.fillRectangle(0, 2, 1, h - 2);
            dc.drawLine(0, 2, 2, 0);
            dc.fillRectangle(2, 0, w - 4, 1);
            dc.setForeground(shadow_color_);
            dc.drawLine(w - 2, 1, w - 2, h - 1);
            dc.setForeground(border_color_);
            // Drawn after the shadow because it starts on the shadow's topmost pixel and has to
            // replace it.
            dc.drawLine(w - 2, 1, w - 1, 2);
            dc.drawLine(w - 1, 2, w - 1, h - 2);
            dc.setForeground(hilite_color_);
            dc.drawPoint(w - 1, h - 1);
            break;
    }
}
