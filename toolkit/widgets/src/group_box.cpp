/*
 * Draws a titled frame around a packer's children and relays the uncheck message among them. A
 * caption counts only when there is both text and a font; otherwise sizes and layout are the plain
 * packer's and the frame takes the full height. With a caption, getDefaultHeight and layout make
 * room above the children, and draw lowers the frame's top edge so that it runs through the middle
 * of the text. Changes of text, font or title position recalc and repaint, while text colour and
 * enabled state only repaint.
 */
#include "widgets/group_box.h"

#include <algorithm>

#include "toolkit/app.h"
#include "toolkit/dc.h"
#include "toolkit/diagnostics.h"
#include "toolkit/font.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"

namespace {

const FXMapEntry kGroupBoxMap[] = {
    fxMapRange(SEL_UNCHECK_OTHER, 0, 0xFFFF, &FXGroupBox::onUncheckOther),
};

// The caption box starts this far from the left edge, and is this much
// wider than the text.
constexpr int32_t kCaptionInset = 8;
constexpr int32_t kCaptionMargin = 16;
// The caption's line is this much taller than the font.
constexpr int32_t kCaptionSpace = 4;

}  // namespace

FX_CLASS_RECORD(FXGroupBox, FXPacker, kGroupBoxMap, std::size(kGroupBoxMap))

FXGroupBox::FXGroupBox(FXWindow* parent, const FXWString& text, uint32_t options, int32_t x, int32_t y, int32_t w,
                       int32_t h, int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom,
                       int32_t hspacing, int32_t vspacing)
    : FXPacker(parent, options, x, y, w, h, padleft, padright, padtop, padbottom, hspacing, vspacing),
      label_(text) {
    flags_ |= FLAG_ENABLED;
    font_ = getApp()->getNormalFont();
    text_color_ = getApp()->getForeColor();
    // The base constructor has already set both members; a sunken or raised box replaces them
    // here, while a style with the groove bit keeps them.
    if ((options & (FRAME_SUNKEN | FRAME_RAISED)) && !(options & FRAME_GROOVE)) {
        border_ = 2;
        border_color_ = getApp()->getShadowColor();
    }
}

void FXGroupBox::save(FXStream& store) const {
    FXPacker::save(store);
    store.saveWString(label_);
    store.saveObject(font_);
    store.save(text_color_);
}

void FXGroupBox::load(FXStream& store) {
    FXPacker::load(store);
    store.loadWString(label_);
    store.loadObject(font_);
    store.load(text_color_);
}

void FXGroupBox::create() {
    FXPacker::create();
    if (font_) font_->create();
}

void FXGroupBox::detach() {
    FXPacker::detach();
    if (font_) font_->detach();
}

void FXGroupBox::enable() {
    if (flags_ & FLAG_ENABLED) return;
    FXPacker::enable();
    invalidateWhole();
}

void FXGroupBox::disable() {
    if (!(flags_ & FLAG_ENABLED)) return;
    FXPacker::disable();
    invalidateWhole();
}

int32_t FXGroupBox::getDefaultWidth() {
    const int32_t w = FXPacker::getDefaultWidth();
    if (label_.isEmpty() || !font_) return w;
    // The caption sits above the children, so the wider of the two decides: children needing 50
    // and a text of 60 give 76.
    return std::max(w, font_->getTextWidth(label_) + kCaptionMargin);
}

int32_t FXGroupBox::getDefaultHeight(int32_t width) {
    const int32_t h = FXPacker::getDefaultHeight(width);
    if (label_.isEmpty() || !font_) return h;
    return h + font_->getFontHeight() + kCaptionSpace;
}

// The children go below the caption: the top padding grows for the
// packer's layout only.
void FXGroupBox::layout() {
    if (label_.isEmpty() || !font_) {
        FXPacker::layout();
        return;
    }
    // FXPacker::layout works from the member, so it is raised and then put back; without that each
    // layout would add the caption again. With padding 2, border 2 and a font 15 high the children
    // get a top padding of 19.
    const int32_t padtop = padtop_;
    padtop_ += font_->getFontHeight() - border_ + kCaptionSpace;
    FXPacker::layout();
    flags_ &= ~FLAG_DIRTY;
    padtop_ = padtop;
}

void FXGroupBox::draw(FXDC& dc, const FXRect& rect) {
    dc.setForeground(back_color_);
    dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
    const bool captioned = !label_.isEmpty() && font_;
    int32_t yy = 0, frame_height = height_, tw = 0;
    if (captioned) {
        tw = font_->getTextWidth(label_);
        // With an ascent of 12 the frame starts at 8, while the text drawn below reaches from
        // about 2 down to its baseline at 14, so the edge meets its middle.
        yy = font_->getFontAscent() / 2 + 2;
        frame_height = height_ - yy;
    }
    switch (options_ & FRAME_MASK) {
        case FRAME_SUNKEN: drawSunkenRectangle(dc, 0, yy, width_, frame_height); break;
        case FRAME_RAISED: drawRaisedRectangle(dc, 0, yy, width_, frame_height); break;
        case FRAME_LINE: drawCutCornerRectangle(dc, 0, yy, width_, frame_height, border_); break;
        case FRAME_GROOVE: drawGrooveRectangle(dc, 0, yy, width_, frame_height); break;
        case FRAME_THICK_SUNKEN: drawDoubleSunkenRectangle(dc, 0, yy, width_, frame_height); break;
        case FRAME_THICK_RAISED: drawDoubleRaisedRectangle(dc, 0, yy, width_, frame_height); break;
        case FRAME_RIDGE: drawRidgeRectangle(dc, 0, yy, width_, frame_height); break;
        default: break;
    }
    if (!captioned) return;
    int32_t xx;
    // At width 200 and text width 60, a right title starts at 124, a centred one at 66 and a left
    // one at 8. The blanked strip is 68 wide, so the centred one leaves 66 on both sides. Right
    // wins if both bits are set.
    if (options_ & GROUPBOX_TITLE_RIGHT)
        xx = width_ - tw - kCaptionMargin;
    else if (options_ & GROUPBOX_TITLE_CENTER)
        xx = (width_ - tw) / 2 - 4;
    else
        xx = kCaptionInset;
    // The gap in the top border behind the caption.
    dc.setForeground(back_color_);
    dc.setTextFont(font_);
    dc.fillRectangle(xx, yy, tw + 8, 2);
    const int32_t ascent = font_->getFontAscent();
    const char16_t* text = label_.getBuffer();
    const uint32_t count = static_cast<uint32_t>(label_.length());
    if (isEnabled()) {
        dc.setForeground(text_color_);
        dc.drawText(xx + 4, ascent + 2, text, count);
    } else {
        // Embossed: hilite one pixel right of and below the shadow text.
        dc.setForeground(hilite_color_);
        dc.drawText(xx + 5, ascent + 3, text, count);
        dc.setForeground(shadow_color_);
        // Painted last so that the shadow text lies over the hilite where they overlap.
        dc.drawText(xx + 4, ascent + 2, text, count);
    }
}

long FXGroupBox::onUncheckOther(FXObject* sender, FXSelector, void*) {
    // The sender is skipped so that it keeps its own state; each other direct child is told, and a
    // sender that is no child leaves none out.
    for (FXWindow* child = first_; child; child = child->getNext())
        if (child != sender) child->dispatchMessage(this, fxsel(SEL_UNCHECK_RADIO, 0), nullptr);
    return 1;
}

void FXGroupBox::setText(const FXWString& text) {
    if (text == label_) return;
    label_ = text;
    recalc();
    invalidateWhole();
}

void FXGroupBox::setTextColor(FXColor colour) {
    if (colour == text_color_) return;
    text_color_ = colour;
    invalidateWhole();
}

void FXGroupBox::setFont(FXFont* font) {
    if (!font) fxfatal("%s::setFont: NULL font specified.\n", getClassName());
    if (font == font_) return;
    font_ = font;
    recalc();
    invalidateWhole();
}

void FXGroupBox::setGroupBoxStyle(uint32_t style) {
    const uint32_t options = (style & GROUPBOX_TITLE_MASK) | (options_ & ~GROUPBOX_TITLE_MASK);
    if (options == options_) return;
    options_ = options;
    recalc();
    invalidateWhole();
}
