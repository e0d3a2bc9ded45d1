// The window-menu button of an MDI child's title bar: the child's icon, or
// a little window picture, in the button's frame; a press pops the window
// menu up under it.
#include "runtime/message_catalogue.h"
#include "toolkit/app.h"
#include "toolkit/dc.h"
#include "toolkit/icon.h"
#include "toolkit/message_types.h"
#include "toolkit/popup.h"
#include "toolkit/theme.h"
#include "widgets/mdi_buttons.h"

// No message map of its own: pressing, posting and unposting are the menu
// button's.
FX_CLASS_RECORD(FXMDIWindowButton, FXMenuButton, nullptr, 0)

FXMDIWindowButton::FXMDIWindowButton(FXWindow* parent, FXObject* target, uint32_t selector, uint32_t options,
                                     int32_t x, int32_t y, int32_t w, int32_t h)
    : FXMenuButton(parent, FXWString(), nullptr, nullptr, options, x, y, w, h, 0, 0, 0, 0) {
    setTipText(FXWString(icu::UnicodeString(Processor::message_text(1736))));
    target_ = target;
    message_ = selector;
}

// The window menu outlives its buttons: a button going away while its menu
// is up takes the menu down rather than leave it shown for nobody.
FXMDIWindowButton::~FXMDIWindowButton() {
    if (posted_ && pane_ && FXObject::isLive(pane_)) pane_->popdown();
}

int32_t FXMDIWindowButton::getDefaultWidth() {
    return padleft_ + padright_ + 2 * border_ + (icon_ ? icon_->getWidth() : 16);
}

int32_t FXMDIWindowButton::getDefaultHeight(int32_t) {
    return padtop_ + padbottom_ + 2 * border_ + (icon_ ? icon_->getStateHeight() : 14);
}

void FXMDIWindowButton::drawFace(FXDC& dc, const FXRect& rect) {
    FXApp* app = getApp();
    FXTheme* theme = app ? app->getTheme() : nullptr;
    if (theme && theme->drawWindowMenuButton(dc, this)) return;
    draw(dc, rect);
}

void FXMDIWindowButton::draw(FXDC& dc, const FXRect&) {
    dc.setForeground(back_color_);
    dc.fillRectangle(0, 0, width_, height_);
    drawFrame(dc, 0, 0, width_, height_);
    const int32_t pressed = isPosted() ? 1 : 0;
    if (icon_) {
        dc.drawIcon(icon_, (width_ - icon_->getWidth()) / 2 + pressed,
                    (height_ - icon_->getStateHeight()) / 2 + pressed);
        return;
    }
    const int32_t x = (width_ - 16) / 2 + pressed, y = (height_ - 14) / 2 + pressed;
    dc.setForeground(shadow_color_);
    dc.drawLine(x, y, x + 15, y);
    dc.drawLine(x, y, x, y + 13);
    dc.drawLine(x, y + 12, x + 14, y + 12);
    dc.drawLine(x + 1, y + 4, x + 14, y + 4);
    dc.drawLine(x + 14, y, x + 14, y + 12);
    dc.setForeground(base_color_);
    dc.drawLine(x + 1, y + 1, x + 13, y + 1);
    dc.drawLine(x + 1, y + 1, x + 1, y + 11);
    dc.setForeground(text_color_);
    dc.drawLine(x, y + 13, x + 16, y + 13);
    dc.drawLine(x + 15, y, x + 15, y + 13);
    dc.drawLine(x + 2, y + 2, x + 14, y + 2);
    dc.drawLine(x + 2, y + 3, x + 14, y + 3);
    dc.setForeground(hilite_color_);
    dc.fillRectangle(x + 2, y + 5, 12, 7);
    dc.drawPoint(x + 12, y + 3);
    dc.drawPoint(x + 10, y + 3);
    dc.drawPoint(x + 8, y + 3);
}
