// Drawing menu entries: text in the menu colours, icons, the accelerator
// text, the check, radio and cascade marks, and the background around them.
#include "toolkit/clip_region.h"
#include "toolkit/dc.h"
#include "toolkit/dc_window.h"
#include "toolkit/font.h"
#include "toolkit/icon.h"
#include "toolkit/image.h"
#include "widgets/menu_cascade.h"
#include "widgets/menu_command.h"

// Font and colours are set even for an empty label, because FXMenuCommand::draw goes on to draw
// the accelerator text with them. A disabled entry uses the shadow colour for its text, whether
// highlighted or not.
void FXMenuCaption::drawCaptionText(FXDC& dc, const FXRect& dirty) {
    dc.setTextFont(font_);
    const bool highlight = showsHighlight();
    if (isEnabled()) {
        dc.setForeground(highlight ? sel_text_color_ : text_color_);
        dc.setBackground(highlight ? sel_back_color_ : back_color_);
    } else {
        dc.setBackground(highlight ? sel_back_color_ : back_color_);
        dc.setForeground(shadow_color_);
    }
    if (!label_.isEmpty()) drawLabel(dc, dirty, (flags_ & FLAG_WINDOWLESS) != 0);
}

// A windowed entry blends its icon over its background colour.
FXRect FXMenuCaption::drawCaptionIcon(FXDC& dc) {
    // The caller must have checked icon_. The opaque option is set afresh on each draw because it
    // stays on the icon object, which a windowless and a windowed entry could share.
    const uint32_t options = icon_->getOptions();
    icon_->setOptions((flags_ & FLAG_WINDOWLESS) ? options & ~IMAGE_OPAQUE : options | IMAGE_OPAQUE);
    if (!isEnabled())
        dc.drawIconSunken(icon_, icon_rect_.x, icon_rect_.y);
    else if (isActive())
        dc.drawIconShaded(icon_, icon_rect_.x, icon_rect_.y);
    else
        dc.drawIcon(icon_, icon_rect_.x, icon_rect_.y);
    // The area just painted, which callers subtract from the region still to be filled.
    return FXRect(icon_rect_.x, icon_rect_.y, icon_->getWidth(), icon_->getStateHeight());
}

// The image holds three cells stacked as normal, active and disabled. An image 48 high has cells
// of 16, so an active entry reads from row 16 and a disabled one from row 32; disabled wins over
// active. On a DC that is not an FXDCWindow, nothing is drawn.
void FXMenuCaption::drawMarkImage(FXDC& dc, int32_t x, int32_t y, FXImage* image) {
    auto* window_dc = dynamic_cast<FXDCWindow*>(&dc);
    if (!window_dc || !image) return;
    const int32_t cell = image->getHeight() / 3;
    const int32_t row = !isEnabled() ? 2 * cell : isActive() ? cell : 0;
    window_dc->drawImageAlpha(FXRect(x, y, image->getWidth(), cell), image, 0, row, FXBlendOptions{});
}

// Paints only what the earlier steps left over, so the text and icons are not overwritten. Other
// DCs get the same result through a clip region, and clearing it afterwards also drops a clip the
// caller had set.
void FXMenuCaption::fillLeft(FXDC& dc, const FXClipRegion& left, const FXRect& dirty) {
    if (auto* window_dc = dynamic_cast<FXDCWindow*>(&dc)) {
        window_dc->fillRegion(left);
        return;
    }
    dc.setClipRegion(left);
    dc.fillRectangle(dirty.x, dirty.y, dirty.w, dirty.h);
    dc.clearClipRectangle();
}

void FXMenuCaption::draw(FXDC& dc, const FXRect& rect) {
    const FXColor back = entryBackground();
    FXClipRegion left(rect);
    dc.setBackground(back);
    if (icon_) {
        left -= FXClipRegion(drawCaptionIcon(dc));
    }
    if (!label_.isEmpty()) {
        drawCaptionText(dc, rect);
        left -= FXClipRegion(text_rect_);
    }
    // A windowless entry leaves the rest unfilled, so what lies behind it stays visible.
    if (flags_ & FLAG_WINDOWLESS) return;
    dc.setForeground(back);
    fillLeft(dc, left, rect);
}

void FXMenuCommand::draw(FXDC& dc, const FXRect& rect) {
    const FXColor back = entryBackground();
    FXClipRegion left(rect);
    dc.setBackground(back);
    // Called even without a label, since the accelerator text below needs the font and colours it
    // sets.
    drawCaptionText(dc, rect);
    if (!label_.isEmpty()) left -= FXClipRegion(text_rect_);
    if (!accel_text_.isEmpty() && font_) {
        // Text is drawn from its baseline, not its top: a rectangle at y 4 with an ascent of 11
        // gives 15.
        const int32_t baseline = accel_rect_.y + font_->getFontAscent();
        const auto count = static_cast<uint32_t>(accel_text_.length());
        // drawImageText also paints the background behind the characters; plain drawText leaves it
        // alone, as a windowless entry requires.
        if (flags_ & FLAG_WINDOWLESS)
            dc.drawText(accel_rect_.x, baseline, accel_text_.getBuffer(), count);
        else
            dc.drawImageText(accel_rect_.x, baseline, accel_text_.getBuffer(), count);
        left -= FXClipRegion(accel_rect_);
        dc.setBackground(back);
    }
    FXImage* check = (state_ & MENU_STATE_CHECK) ? checkMark(getApp()) : nullptr;
    FXImage* radio = (state_ & MENU_STATE_RADIO) ? radioMark(getApp()) : nullptr;
    // A mark takes the place of the icon, and the check wins if both bits are set. If the picture
    // is not available, the icon is drawn instead.
    if (FXImage* mark = check ? check : radio) {
        drawMarkImage(dc, icon_rect_.x, icon_rect_.y, mark);
        // Only one cell, a third of the image height, was painted.
        left -= FXClipRegion(FXRect(icon_rect_.x, icon_rect_.y, mark->getWidth(), mark->getHeight() / 3));
    } else if (icon_) {
        left -= FXClipRegion(drawCaptionIcon(dc));
    }
    if (flags_ & FLAG_WINDOWLESS) return;
    dc.setForeground(back);
    fillLeft(dc, left, rect);
}

void FXMenuCascade::draw(FXDC& dc, const FXRect& rect) {
    const FXColor back = entryBackground();
    FXClipRegion left(rect);
    dc.setBackground(back);
    if (icon_) {
        left -= FXClipRegion(drawCaptionIcon(dc));
    }
    if (!label_.isEmpty()) {
        drawCaptionText(dc, rect);
        left -= FXClipRegion(text_rect_);
    }
    // Without an arrow picture its rectangle stays in the leftover region and is filled with the
    // background.
    if (FXImage* arrow = arrowMark(getApp())) {
        dc.setBackground(back);
        drawMarkImage(dc, arrow_rect_.x, arrow_rect_.y, arrow);
        left -= FXClipRegion(arrow_rect_);
    }
    if (flags_ & FLAG_WINDOWLESS) return;
    dc.setForeground(back);
    fillLeft(dc, left, rect);
}
