// The button's two looks: frame borders (draw) and the built-in skin
// (drawFace), each followed by the icon and the text.
#include "toolkit/app.h"
#include "toolkit/dc_window.h"
#include "toolkit/icon.h"
#include "toolkit/image.h"
#include "toolkit/skin.h"
#include "widgets/button.h"

namespace {

// Frames stacked in each skin picture; a frame number from getFaceFrame has to stay below the
// count for its picture.
constexpr int32_t kButtonFrames = 5;
constexpr int32_t kToolbarFrames = 6;

}  // namespace

void FXButton::draw(FXDC& dc, const FXRect&) {
    const bool enabled = isEnabled();
    // The FRAME_GROOVE bit swaps the single borders for double ones in both helpers below.
    const bool thick = (options_ & FRAME_GROOVE) != 0;
    const int32_t b = border_;
    auto raised = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
        thick ? drawDoubleRaisedRectangle(dc, x, y, w, h) : drawRaisedRectangle(dc, x, y, w, h);
    };
    auto sunken = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
        thick ? drawDoubleSunkenRectangle(dc, x, y, w, h) : drawSunkenRectangle(dc, x, y, w, h);
    };
    // The hilite fill marks an engaged button; one that is merely held down keeps the back colour
    // and shows the press by its sunken border.
    const FXColor pressed_fill = state_ == STATE_ENGAGED ? hilite_color_ : back_color_;
    if (!(options_ & (FRAME_SUNKEN | FRAME_RAISED))) {
        // With no bevel to draw, a plain press leaves the background as it is at rest, and just
        // the engaged state changes it.
        dc.setForeground(enabled && state_ == STATE_ENGAGED ? hilite_color_ : back_color_);
        dc.fillRectangle(0, 0, width_, height_);
    } else if (options_ & BUTTON_TOOLBAR) {
        // A toolbar button is flat until the pointer is over it. Held down, it looks sunken just
        // while under the cursor, but an engaged one stays sunken without the pointer.
        if (enabled && underCursor() && state_ == STATE_UP) {
            dc.setForeground(back_color_);
            dc.fillRectangle(b, b, width_ - 2 * b, height_ - 2 * b);
            raised(0, 0, width_, height_);
        } else if (enabled && underCursor() && state_ == STATE_DOWN) {
            dc.setForeground(back_color_);
            dc.fillRectangle(b, b, width_ - 2 * b, height_ - 2 * b);
            sunken(0, 0, width_, height_);
        } else if (enabled && state_ == STATE_ENGAGED) {
            dc.setForeground(hilite_color_);
            dc.fillRectangle(b, b, width_ - 2 * b, height_ - 2 * b);
            sunken(0, 0, width_, height_);
        } else {
            // Filling the whole area, border included, also clears the bevel left by a hover.
            dc.setForeground(back_color_);
            dc.fillRectangle(0, 0, width_, height_);
        }
    } else if (isDefaultWindow()) {
        // The default outline needs a pixel, so the bevel is one smaller and moves with the state.
        // For width 80 and b 2, the pressed bevel spans 0 to 78 with its fill from 2 to 76; the
        // raised one spans 1 to 79 with its fill from 3 to 77.
        if (enabled && state_ != STATE_UP) {
            dc.setForeground(pressed_fill);
            dc.fillRectangle(b, b, width_ - 2 * b - 1, height_ - 2 * b - 1);
            sunken(0, 0, width_ - 1, height_ - 1);
        } else {
            dc.setForeground(back_color_);
            dc.fillRectangle(b + 1, b + 1, width_ - 2 * b - 1, height_ - 2 * b - 1);
            raised(1, 1, width_ - 1, height_ - 1);
        }
        // Comes after the bevel because it shares some edge pixels with it and has to stay on top.
        drawBorderRectangle(dc, 0, 0, width_, height_);
    } else if (enabled && state_ != STATE_UP) {
        dc.setForeground(pressed_fill);
        dc.fillRectangle(b, b, width_ - 2 * b, height_ - 2 * b);
        sunken(0, 0, width_, height_);
    } else {
        dc.setForeground(back_color_);
        dc.fillRectangle(b, b, width_ - 2 * b, height_ - 2 * b);
        raised(0, 0, width_, height_);
    }
    drawButtonIcon(dc);
    drawButtonText(dc);
}

int32_t FXButton::getFaceFrame() const {
    // The result -1 stands for no skin: a toolbar button at rest, or below a button without a
    // frame style. The state is looked at before isEnabled(), so a disabled button that is engaged
    // still gets the pressed frame 2.
    if (options_ & BUTTON_TOOLBAR) {
        if (state_ != STATE_UP) return 2;
        return isEnabled() && underCursor() ? 1 : -1;
    }
    if (!(options_ & FRAME_MASK)) return -1;
    if (state_ != STATE_UP) return 2;
    if (!isEnabled()) return 3;
    if (underCursor()) return 1;
    FXWindow* shell = getShell();
    // A shell that is not the app's focus window gives the resting frame 0, so the focus and
    // default looks appear in the window in use.
    if (!shell || getApp()->getFocusWindow() != shell) return 0;
    if (hasFocus()) return 4;
    if (isDefaultWindow()) {
        // Another button with the focus keeps the default look to itself.
        const FXWindow* focused = shell->getFocusWindow();
        // A focused window without FLAG_BUTTON, or no focused window, leaves the default look at
        // frame 4.
        return focused && focused != this && (focused->getFlags() & FLAG_BUTTON) ? 0 : 4;
    }
    return 0;
}

void FXButton::drawFace(FXDC& dc, const FXRect&) {
    dc.setBackground(back_color_);
    const int32_t frame = getFaceFrame();
    auto* window_dc = dynamic_cast<FXDCWindow*>(&dc);
    const bool toolbar = (options_ & BUTTON_TOOLBAR) != 0;
    // A negative frame must not get as far as the source rectangle, where it would select rows
    // above the picture.
    FXImage* skin = frame < 0 ? nullptr : toolbar ? toolbarSkin(getApp()) : buttonSkin(getApp());
    if (skin && window_dc) {
        // A plain skin 105 pixels high has 21 rows to a frame, so the focused frame 4 starts at
        // row 84.
        const int32_t frame_height = skin->getHeight() / (toolbar ? kToolbarFrames : kButtonFrames);
        const FXRect source(0, frame * frame_height, skin->getWidth(), frame_height);
        const FXRect dest(0, 0, width_, height_);
        if (skin->getOptions() & IMAGE_OPAQUE)
            fxdrawskin(*window_dc, dest, skin, source, SKIN_ALL);
        else
            fxdrawskinblended(*window_dc, dest, skin, source, false);
    } else if (frame < 0 && ((options_ & BUTTON_OWN_BACKGROUND) || !(flags_ & FLAG_WINDOWLESS))) {
        // Reached without a skin frame, by a button with its own background or a window of its
        // own; a windowless one without either leaves what lies beneath it visible.
        dc.setForeground(back_color_);
        dc.fillRectangle(0, 0, width_, height_);
    }
    drawButtonIcon(dc);
    drawButtonText(dc);
}

void FXButton::drawButtonIcon(FXDC& dc) {
    if (!icon_) return;
    const uint32_t options = icon_->getOptions();
    // The opaque option is off during the drawing so that the button's background shows through
    // the icon. This changes the icon object itself, so a return added before the option is put
    // back would leave it altered for other users of the icon.
    icon_->setOptions(options & ~IMAGE_OPAQUE);
    // Tested first, so the icon of a disabled button does not react to the pointer.
    if (!isEnabled())
        dc.drawIconSunken(icon_, icon_rect_.x, icon_rect_.y);
    else if (isActive() || underCursor())
        dc.drawIconShaded(icon_, icon_rect_.x, icon_rect_.y);
    else
        dc.drawIcon(icon_, icon_rect_.x, icon_rect_.y);
    icon_->setOptions(options);
}

// The text stays where it is while the button is down.
void FXButton::drawButtonText(FXDC& dc) {
    // Without text there is no focus rectangle either, as it is drawn around the text.
    if (label_.isEmpty()) return;
    dc.setTextFont(font_);
    const FXRect all(0, 0, width_, height_);
    if (isEnabled()) {
        dc.setBackground(back_color_);
        dc.setForeground(text_color_);
        drawLabel(dc, all, true);
        // The rectangle lies one pixel outside the text on each side: text at 10, 5 sized 40 by 13
        // gets one at 9, 4 sized 42 by 15.
        if (hasFocus())
            drawFocusRectangle(dc, text_rect_.x - 1, text_rect_.y - 1, text_rect_.w + 2, text_rect_.h + 2);
    } else {
        dc.setForeground(hilite_color_);
        drawLabel(dc, all, true);
        dc.setForeground(shadow_color_);
        drawLabel(dc, all, true);
    }
}
