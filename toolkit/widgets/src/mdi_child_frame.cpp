// The MDI child's frame: the title bar's layout, the plain drawing of the
// border and the shortened title, the hit areas of the edges and the title
// bar, and the outlines drawn on the client while dragging and animating.
#include <algorithm>

#include "toolkit/app.h"
#include "toolkit/dc_window.h"
#include "toolkit/font.h"
#include "toolkit/theme.h"
#include "widgets/mdi_buttons.h"
#include "widgets/mdi_child.h"
#include "widgets/mdi_client.h"

namespace {

// Null when the window has no application, so callers test the result before asking the theme for
// anything.
FXTheme* mdi_frame_theme(const FXWindow* window) {
    FXApp* app = window->getApp();
    return app ? app->getTheme() : nullptr;
}

// A drawing context on the client that draws by exclusive or: drawing the
// same outline twice erases it.
void mdi_outline_setup(FXDCWindow& dc, FXWindow* client) {
    // Clipping to children is off because the outlines have to cross the child windows instead of
    // stopping at their edges.
    dc.clipChildren(false);
    dc.setFunction(BLT_SRC_XOR_DST);
    dc.setForeground(client->getBackColor());
}

}  // namespace

// A theme that returns true has supplied the shape itself; otherwise the composite's own shape is
// used.
void FXMDIChild::getShapeRegion(FXClipRegion& region) {
    FXTheme* theme = mdi_frame_theme(this);
    if (theme && theme->getWindowShape(this, region)) return;
    FXComposite::getShapeRegion(region);
}

void FXMDIChild::drawFace(FXDC& dc, const FXRect& rect) {
    FXTheme* theme = mdi_frame_theme(this);
    if (theme && theme->drawTitleBar(dc, this)) return;
    draw(dc, rect);
}

// Places the buttons and the content for one of four states, tested in this order: maximised at
// the top, maximised within the client, minimised and normal. A theme that lays out the bar itself
// ends the work early, but the buttons are still updated and the dirty flag is still cleared.
void FXMDIChild::layout() {
    FXTheme* theme = mdi_frame_theme(this);
    if (theme && theme->layoutTitleBar(this)) {
        updateButtons();
        flags_ &= ~FLAG_DIRTY;
        return;
    }
    const int32_t bw = deletebtn_->getDefaultWidth(), bh = deletebtn_->getDefaultHeight();
    const int32_t ww = windowbtn_->getDefaultWidth(), wh = windowbtn_->getDefaultHeight();
    const int32_t bar = (options_ & DECOR_TITLE) ? barTitleHeight() : 0;
    const int32_t b = border_;
    int32_t right = width_ - b - bw - 2;
    int32_t top = b + (bar - bh) / 2;
    FXWindow* content = contentWindow();
    // Buttons fill the bar from right to left, and an unwanted one leaves no gap. With a width of
    // 300, a border of 5 and buttons 16 wide, the first goes to 300 - 5 - 16 - 2 = 277 and the
    // next to 277 - 19 = 258.
    auto place = [&](FXWindow* button, bool wanted) {
        if (!wanted) return;
        button->position(right, top, bw, bh);
        right -= bw + 3;
    };
    if (!isTopMaximized()) windowbtn_->position(b + 2, b + (bar - wh) / 2, ww, wh);
    if (isTopMaximized()) {
        // No border is allowed for in this state, so the starting point worked out above is
        // replaced before place() reads it by reference.
        right = width_ - bw - 2;
        top = (bar - bh) / 2;
        if (options_ & DECOR_MENU) windowbtn_->position(b / 2, (bar - wh) / 2, ww, wh);
        place(deletebtn_, options_ & DECOR_CLOSE);
        place(restorebtn_, options_ & (DECOR_MINIMIZE | DECOR_MAXIMIZE));
        place(minimizebtn_, options_ & DECOR_MINIMIZE);
        if (content) {
            content->position(0, bar, width_, height_ - bar);
            content->raise();
            content->show();
        }
    } else if (options_ & MDI_MAXIMIZED) {
        if (content) {
            content->position(0, 0, width_, height_);
            content->raise();
            content->show();
        }
    } else if (isMinimized()) {
        place(deletebtn_, options_ & DECOR_CLOSE);
        place(maximizebtn_, options_ & DECOR_MAXIMIZE);
        place(restorebtn_, options_ & (DECOR_MINIMIZE | DECOR_MAXIMIZE));
        if (content) {
            // The content is shrunk to nothing as well as hidden, so the other branches have to
            // size, raise and show it again.
            content->position(0, b + bar, 0, 0);
            content->hide();
        }
    } else {
        place(deletebtn_, options_ & DECOR_CLOSE);
        place(maximizebtn_, options_ & DECOR_MAXIMIZE);
        place(minimizebtn_, options_ & DECOR_MINIMIZE);
        if (content) {
            content->position(b, bar + b, width_ - 2 * b, height_ - bar - 2 * b);
            content->raise();
            content->show();
        }
    }
    updateButtons();
    flags_ &= ~FLAG_DIRTY;
}

void FXMDIChild::draw(FXDC& dc, const FXRect& rect) {
    dc.setForeground(base_color_);
    dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
    if (options_ & MDI_MAXIMIZED) return;
    const int32_t w = width_, h = height_;
    dc.setForeground(base_color_);
    dc.drawLine(0, 0, w - 2, 0);
    dc.drawLine(0, 0, 0, h - 2);
    dc.setForeground(hilite_color_);
    dc.drawLine(1, 1, w - 3, 1);
    dc.drawLine(1, 1, 1, h - 3);
    dc.setForeground(shadow_color_);
    dc.drawLine(1, h - 2, w - 2, h - 2);
    dc.drawLine(w - 2, h - 2, w - 2, 1);
    dc.setForeground(border_color_);
    dc.drawLine(0, h - 1, w - 1, h - 1);
    dc.drawLine(w - 1, 0, w - 1, h - 1);
    if (!(options_ & DECOR_TITLE)) return;
    const int32_t b = isTopMaximized() ? 0 : border_;
    const int32_t bar = plainTitleHeight();
    const FXColor back = isActive() && hasFocus() ? title_back_color_ : shadow_color_;
    dc.setForeground(back);
    dc.fillRectangle(b, b, w - 2 * b, bar);
    if (title_.isEmpty() || !font_) return;
    const int32_t menu = (options_ & DECOR_MENU) ? windowbtn_->getDefaultWidth() : 0;
    const int32_t x = b + 6 + menu;
    // The y coordinate is the text's baseline: with a border of 5, a bar of 20, a font height of
    // 14 and an ascent of 11 it is 5 + 3 + 11 = 19.
    const int32_t y = b + (bar - font_->getFontHeight()) / 2 + font_->getFontAscent();
    // The shown buttons cut this further below, which relies on layout() having placed them. Text
    // starting at 27 with the nearest button at 239 gets at most 239 - 2 - 27 = 210.
    int32_t available = w - 5 * b - 18 - menu;
    // Nor does the title run under the buttons on its right.
    for (FXWindow* button : {static_cast<FXWindow*>(minimizebtn_), static_cast<FXWindow*>(restorebtn_),
                             static_cast<FXWindow*>(maximizebtn_), static_cast<FXWindow*>(deletebtn_)})
        if (button && button->shown() && button->getX() > x) available = std::min(available, button->getX() - 2 - x);
    const char16_t* text = title_.getBuffer();
    int32_t count = title_.length();
    bool dots = false;
    static const char16_t kDots[] = u"...";
    // Characters are dropped from the end until the rest fits together with the dots. Seven
    // characters 10 wide need 70; with 60 available and dots 9 wide, five remain (50 is within 51)
    // and the dots start 50 to the right of x.
    if (font_->getTextWidth(text, count) > available) {
        const int32_t dots_width = font_->getTextWidth(kDots, 3);
        dots = true;
        while (count > 0 && font_->getTextWidth(text, count) > available - dots_width) --count;
        // Nothing fits beside the dots, so the first character is drawn alone.
        if (count == 0) {
            count = 1;
            dots = false;
        }
    }
    dc.setTextFont(font_);
    dc.setForeground(title_color_);
    dc.setBackground(back);
    dc.drawImageText(x, y, text, static_cast<uint32_t>(count));
    if (dots) dc.drawImageText(x + font_->getTextWidth(text, count), y, kDots, 3);
}

// The edge areas are bits that combine into corners: with resizing allowed, x = 10 and y = height_
// - 5 give left and bottom together. Each edge zone reaches 20 pixels inwards, whatever the
// border's width. A minimised child has no edges to grab, only its title.
uint8_t FXMDIChild::hitTest(int32_t x, int32_t y) {
    if (isTopMaximized()) return MDI_AREA_NONE;
    uint8_t area = MDI_AREA_NONE;
    if (!isMinimized() && (options_ & DECOR_RESIZE)) {
        if (x < 20) area |= MDI_AREA_LEFT;
        if (x >= width_ - 20) area |= MDI_AREA_RIGHT;
        if (y < 20) area |= MDI_AREA_TOP;
        if (y >= height_ - 20) area |= MDI_AREA_BOTTOM;
    }
    const int32_t b = border_;
    // The title replaces the edge bits instead of adding to them, so where the two overlap the
    // child moves and does not resize.
    if (b <= x && x <= width_ - b && b <= y && y < b + frameTitleHeight()) area = MDI_AREA_TITLE;
    return area;
}

// Takes x and y relative to the child and adds the child's own position to reach client
// coordinates. The line is as thick as the border and runs along its middle: with a border of 4
// and a width of 200, the rectangle starts 2 in and is 196 wide, so its outer edge matches the
// frame. To erase a band, call again with the same numbers while the child has not moved.
void FXMDIChild::drawRubberBand(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (2 * border_ >= width || 2 * border_ >= height) return;
    FXWindow* client = parent_;
    if (!client || !client->created()) return;
    FXDCWindow dc(client);
    mdi_outline_setup(dc, client);
    dc.setLineWidth(static_cast<uint32_t>(border_));
    dc.drawRectangle(x_ + x + border_ / 2, y_ + y + border_ / 2, width - border_, height - border_);
}

// Only draws the transition; the caller changes the child's real geometry afterwards. An animation
// speed of zero turns it off.
void FXMDIChild::animate(const FXRect& from, const FXRect& to) {
    FXApp* app = getApp();
    FXWindow* client = parent_;
    if (!surface() || !app || app->getAnimSpeed() == 0 || !client) return;
    FXDCWindow dc(client);
    mdi_outline_setup(dc, client);
    // There are 21 steps, and the first and last match the two rectangles exactly. Halfway from x
    // = 0 to x = 200 the box stands at 100.
    for (int32_t step = 0; step <= 100; step += 5) {
        const int32_t x = ((100 - step) * from.x + step * to.x) / 100;
        const int32_t y = ((100 - step) * from.y + step * to.y) / 100;
        const int32_t w = ((100 - step) * from.w + step * to.w) / 100;
        const int32_t h = ((100 - step) * from.h + step * to.h) / 100;
        if (w > 2 * border_ && h > 2 * border_) {
            // The second drawing erases the first, so no outline is left when the loop ends.
            dc.drawHashBox(x, y, w, h, border_);
            dc.drawHashBox(x, y, w, h, border_);
        }
    }
}
