/*
 * Gives a window a border, a padding on each side and the colours the border is painted with. The
 * style bits in options_ choose the border, and its width is worked out from them and kept in
 * border_, which the default sizes and draw both read. Setters return at once for an unchanged
 * value; otherwise they store it and repaint, with a recalc first where the default size depends
 * on it. Most of the rectangle methods hand the frame's colours to the shared border painters.
 */
#include "widgets/frame.h"

#include "border_painters.h"
#include "toolkit/app.h"
#include "toolkit/dc.h"
#include "toolkit/stream.h"
#include "toolkit/theme.h"

FX_CLASS_RECORD(FXFrame, FXWindow, nullptr, 0)

FXFrame::FXFrame() { flags_ |= FLAG_SHOWN; }

FXFrame::FXFrame(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h,
                 int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom)
    : FXWindow(parent, options, x, y, w, h) {
    flags_ |= FLAG_SHOWN;
    back_color_ = getApp()->getBaseColor();
    base_color_ = getApp()->getBaseColor();
    hilite_color_ = getApp()->getHiliteColor();
    shadow_color_ = getApp()->getShadowColor();
    border_color_ = getApp()->getBorderColor();
    padtop_ = padtop;
    padbottom_ = padbottom;
    padleft_ = padleft;
    padright_ = padright;
    border_ = fxframeborder(options);
}

void FXFrame::save(FXStream& store) const {
    FXWindow::save(store);
    // load reads these fields back in this same order; a field added or moved here must be added
    // or moved there too.
    store.save(base_color_).save(hilite_color_).save(shadow_color_).save(border_color_);
    store.save(padtop_).save(padbottom_).save(padleft_).save(padright_).save(border_);
}

void FXFrame::load(FXStream& store) {
    FXWindow::load(store);
    store.load(base_color_).load(hilite_color_).load(shadow_color_).load(border_color_);
    store.load(padtop_).load(padbottom_).load(padleft_).load(padright_).load(border_);
}

int32_t FXFrame::getDefaultWidth() { return padleft_ + padright_ + 2 * border_; }

int32_t FXFrame::getDefaultHeight(int32_t) { return padtop_ + padbottom_ + 2 * border_; }

void FXFrame::draw(FXDC& dc, const FXRect&) {
    dc.setForeground(back_color_);
    // Only the inside is filled: at width 100 and a border of 2 the fill starts at 2 and is 96
    // wide, which leaves 2 pixels on each side to drawFrame.
    dc.fillRectangle(border_, border_, width_ - 2 * border_, height_ - 2 * border_);
    drawFrame(dc, 0, 0, width_, height_);
}

void FXFrame::setFrameStyle(uint32_t style) {
    const uint32_t options = (style & FRAME_MASK) | (options_ & ~FRAME_MASK);
    if (options == options_) return;
    options_ = options;
    const int32_t border = fxframeborder(style);
    // A new style of the same width changes no size, so the repaint alone will do.
    if (border != border_) {
        border_ = border;
        recalc();
    }
    invalidateWhole();
}

void FXFrame::setBaseColor(FXColor colour) {
    if (colour == base_color_) return;
    base_color_ = colour;
    invalidateWhole();
}

void FXFrame::setHiliteColor(FXColor colour) {
    if (colour == hilite_color_) return;
    hilite_color_ = colour;
    invalidateWhole();
}

void FXFrame::setShadowColor(FXColor colour) {
    if (colour == shadow_color_) return;
    shadow_color_ = colour;
    invalidateWhole();
}

void FXFrame::setBorderColor(FXColor colour) {
    if (colour == border_color_) return;
    border_color_ = colour;
    invalidateWhole();
}

namespace {

// field is one of the frame's own paddings, passed by reference. It is stored before recalc
// because the default sizes are sums that include the paddings.
void set_pad(FXFrame* frame, int32_t& field, int32_t pad) {
    if (pad == field) return;
    field = pad;
    frame->recalc();
    frame->invalidateWhole();
}

}  // namespace

void FXFrame::setPadTop(int32_t pad) { set_pad(this, padtop_, pad); }
void FXFrame::setPadBottom(int32_t pad) { set_pad(this, padbottom_, pad); }
void FXFrame::setPadLeft(int32_t pad) { set_pad(this, padleft_, pad); }
void FXFrame::setPadRight(int32_t pad) { set_pad(this, padright_, pad); }

// The values go in by position: base, hilite, shadow, border. They are gathered at each call, so a
// changed colour shows at the next paint.
border::Colors FXFrame::colors() const { return {base_color_, hilite_color_, shadow_color_, border_color_}; }

void FXFrame::drawBorderRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    border::DrawLine(dc, colors(), x, y, w, h);
}

void FXFrame::drawRaisedRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    border::DrawRaised(dc, colors(), x, y, w, h);
}

void FXFrame::drawSunkenRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    border::DrawSunken(dc, colors(), x, y, w, h);
}

void FXFrame::drawRidgeRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    border::DrawRidge(dc, colors(), x, y, w, h);
}

void FXFrame::drawGrooveRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    // The theme goes first: if it returns true the groove counts as painted, and with no theme or
    // a false return the frame's own colours are used.
    if (FXTheme* theme = getApp()->getTheme(); theme && theme->drawGroove(dc, x, y, w, h)) return;
    border::DrawGroove(dc, colors(), x, y, w, h);
}

void FXFrame::drawDoubleRaisedRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    border::DrawDoubleRaised(dc, colors(), x, y, w, h);
}

void FXFrame::drawDoubleSunkenRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    border::DrawDoubleSunken(dc, colors(), x, y, w, h);
}

void FXFrame::drawFocusRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    dc.setForeground(border_color_);
    dc.drawStippleRectangle(x, y, w, h);
}

void FXFrame::drawFrame(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    border::DrawStyle(*this, options_, dc, x, y, w, h);
}
