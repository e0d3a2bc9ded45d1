/*
 * Paints a packer's face as a gradient between its background colour and a second colour that
 * setColor stores.
 */
#include "appframe/gradient_frame.h"

#include "toolkit/dc_window.h"
#include "toolkit/skin.h"

FX_ABSTRACT_CLASS_RECORD(FXQGradientFrame, FXPacker, nullptr, 0)

FXQGradientFrame::FXQGradientFrame(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h,
                                   int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom,
                                   int32_t hspacing, int32_t vspacing)
    : FXPacker(parent, options, x, y, w, h, padleft, padright, padtop, padbottom, hspacing, vspacing) {
    // The option bit is turned into a window flag once, here.
    if (options & GRADIENT_CHILD_LOOKUP) flags_ |= FLAG_CHILDLOOKUP;
}

FXQGradientFrame::~FXQGradientFrame() = default;

void FXQGradientFrame::create() { FXComposite::create(); }

void FXQGradientFrame::drawFace(FXDC& dc, const FXRect&) {
    // The gradient fill needs a window context; with any other context nothing is painted.
    auto* window_dc = dynamic_cast<FXDCWindow*>(&dc);
    if (!window_dc) return;
    dc.setBackground(getBackColor());
    dc.setForeground(gradient_color_);
    // Mode 2: vertical bands from left to right.
    fxfillgradient(*window_dc, FXRect(0, 0, getWidth(), getHeight()), 2);
}

void FXQGradientFrame::setColor(FXColor colour) {
    // The new colour shows at the next paint, so the whole frame is marked for redrawing.
    gradient_color_ = colour;
    updateWhole();
}
