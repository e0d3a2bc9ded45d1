/*
 * Packs shown children one after another against the sides of the free space inside padding and
 * border, and works out the size needed to hold them. The default sizes are found by walking the
 * children from last to first, while layout() walks from first to last, so the order of the child
 * list decides the result. Both passes take child sizes from the childsizes helpers with the same
 * hints and uniform maxima. Setters that alter measures ask for a new layout, and colour setters
 * just repaint. Arrow focus messages search the children by position and go down into nested
 * composites.
 */
#include "widgets/packer.h"

#include <algorithm>

#include "border_painters.h"
#include "child_sizes.h"
#include "toolkit/app.h"
#include "toolkit/dc.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"
#include "toolkit/theme.h"

namespace {

const FXMapEntry kPackerMap[] = {
    fxMapRow(SEL_FOCUS_UP, 0, &FXPacker::onFocusUp),
    fxMapRow(SEL_FOCUS_DOWN, 0, &FXPacker::onFocusDown),
    fxMapRow(SEL_FOCUS_LEFT, 0, &FXPacker::onFocusLeft),
    fxMapRow(SEL_FOCUS_RIGHT, 0, &FXPacker::onFocusRight),
};

// Theme colour index of the packer's border.
constexpr int32_t kPackerBorderColor = 8;
// Where the focus search starts: beyond any window's position.
constexpr int32_t kFarAway = 10000000;

// The whole of LAYOUT_FIX_X has to be present. A plain nonzero test would also accept a hint that
// shares some of its bits.
bool fixed_x(uint32_t hints) { return (hints & LAYOUT_FIX_X) == LAYOUT_FIX_X; }
bool fixed_y(uint32_t hints) { return (hints & LAYOUT_FIX_Y) == LAYOUT_FIX_Y; }

}  // namespace

FX_CLASS_RECORD(FXPacker, FXComposite, kPackerMap, std::size(kPackerMap))

FXPacker::FXPacker() { flags_ |= FLAG_SHOWN; }

FXPacker::FXPacker(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h,
                   int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom, int32_t hspacing,
                   int32_t vspacing)
    : FXComposite(parent, options, x, y, w, h) {
    flags_ |= FLAG_SHOWN;
    FXApp* app = getApp();
    base_color_ = app->getBaseColor();
    hilite_color_ = app->getHiliteColor();
    shadow_color_ = app->getShadowColor();
    FXTheme* theme = app->getTheme();
    // Without a theme, or when the theme has no such colour, the border falls back to the
    // application's shadow colour.
    if (!theme || !theme->getDefaultColor(border_color_, kPackerBorderColor)) border_color_ = app->getShadowColor();
    padtop_ = padtop;
    padbottom_ = padbottom;
    padleft_ = padleft;
    padright_ = padright;
    hspacing_ = hspacing;
    vspacing_ = vspacing;
    // border_ is the frame's thickness derived from the options; setFrameStyle derives it again,
    // so the two stay in step.
    border_ = fxframeborder(options);
}

// The order of the fields is the stream format: load() reads them back in the same order, so a
// change here needs the same change there.
void FXPacker::save(FXStream& store) const {
    FXComposite::save(store);
    store.save(base_color_).save(hilite_color_).save(shadow_color_).save(border_color_);
    store.save(padtop_).save(padbottom_).save(padleft_).save(padright_);
    store.save(hspacing_).save(vspacing_).save(border_);
}

void FXPacker::load(FXStream& store) {
    FXComposite::load(store);
    store.load(base_color_).load(hilite_color_).load(shadow_color_).load(border_color_);
    store.load(padtop_).load(padbottom_).load(padleft_).load(padright_);
    store.load(hspacing_).load(vspacing_).load(border_);
}

// Walking from the last child makes a side child span everything packed
// after it.
int32_t FXPacker::getDefaultWidth() {
    const int32_t mw = (options_ & PACK_UNIFORM_WIDTH) ? maxChildWidth() : 0;
    // wcum is the width of what is packed so far, and wmax the farthest right edge of children
    // with a fixed x. The larger of the two decides. With a left child 30 wide, then a top child
    // 50 wide and a spacing of 4, the walk gives 50 and then 50 + 4 + 30 = 84.
    int32_t wcum = 0, wmax = 0;
    for (FXWindow* child = last_; child; child = child->getPrev()) {
        if (!child->shown()) continue;
        const uint32_t hints = child->getLayoutHints();
        const int32_t w = childsizes::AskedWidth(child, hints, options_ & PACK_UNIFORM_WIDTH, mw, LAYOUT_ZERO_DEFAULT);
        if (fixed_x(hints)) {
            // A fixed child takes no room from the others; it just has to fit with its right edge.
            wmax = std::max(wmax, child->getX() + w);
        } else if ((hints & LAYOUT_SIDE_MASK) >= LAYOUT_SIDE_LEFT) {
            if (child->getNext()) wcum += hspacing_;
            wcum += w;
        } else {
            // A top or bottom child lies across the space, so it widens the result only if it is
            // wider than everything after it.
            wcum = std::max(wcum, w);
        }
    }
    return padleft_ + padright_ + 2 * border_ + std::max(wcum, wmax);
}

int32_t FXPacker::getDefaultHeight(int32_t width) {
    // Heights are asked for the width left inside: a width of 200 with 2 of padding on both sides
    // and a border of 2 leaves 192.
    const int32_t w = width - padleft_ - padright_ - 2 * border_;
    const int32_t mh = (options_ & PACK_UNIFORM_HEIGHT) ? maxChildHeight(w) : 0;
    // The mirror of getDefaultWidth: top and bottom children add up, left and right ones raise the
    // maximum. A top child 20 high before a left child 60 high, with a spacing of 4, needs 60 + 4
    // + 20 = 84.
    int32_t hcum = 0, hmax = 0;
    for (FXWindow* child = last_; child; child = child->getPrev()) {
        if (!child->shown()) continue;
        const uint32_t hints = child->getLayoutHints();
        const int32_t h = childsizes::AskedHeight(child, hints, options_ & PACK_UNIFORM_HEIGHT, mh, w, 0);
        if (fixed_y(hints)) {
            hmax = std::max(hmax, child->getY() + h);
        } else if ((hints & LAYOUT_SIDE_MASK) <= LAYOUT_SIDE_BOTTOM) {
            if (child->getNext()) hcum += vspacing_;
            hcum += h;
        } else {
            hcum = std::max(hcum, h);
        }
    }
    return padtop_ + padbottom_ + 2 * border_ + std::max(hcum, hmax);
}

void FXPacker::layout() {
    // These four bounds enclose the space inside border and padding, in the packer's own
    // coordinates, and are passed to the placing helpers for child after child.
    int32_t left = padleft_ + border_;
    int32_t right = width_ - border_ - padright_;
    int32_t top = padtop_ + border_;
    int32_t bottom = height_ - border_ - padbottom_;
    const int32_t mw = (options_ & PACK_UNIFORM_WIDTH) ? maxChildWidth() : 0;
    const int32_t mh = (options_ & PACK_UNIFORM_HEIGHT) ? maxChildHeight(right - left) : 0;
    for (FXWindow* child = first_; child; child = child->getNext()) {
        if (!child->shown()) continue;
        const uint32_t hints = child->getLayoutHints();
        int32_t x = child->getX();
        int32_t y = child->getY();
        const int32_t w = childsizes::GivenWidth(child, hints, options_ & PACK_UNIFORM_WIDTH, mw, right - left,
                                                 [child] { return child->getDefaultWidth(); });
        // The width comes first, because the default height of a child may depend on the width it
        // is given.
        const int32_t h = childsizes::GivenHeight(child, hints, options_ & PACK_UNIFORM_HEIGHT, mh, bottom - top,
                                                  [child, w] { return child->getDefaultHeight(w); });
        const uint32_t side = hints & LAYOUT_SIDE_MASK;
        if (side == LAYOUT_SIDE_TOP || side == LAYOUT_SIDE_BOTTOM) {
            // Across the side a child is aligned between the bounds; along the side it is placed
            // with the spacing. A coordinate that the hints fix skips its helper and keeps the
            // child's present value.
            if (!fixed_x(hints)) x = childsizes::Across(hints & LAYOUT_CENTER_X, hints & LAYOUT_RIGHT, left, right, w);
            if (!fixed_y(hints))
                y = childsizes::Along(hints & LAYOUT_CENTER_Y, side == LAYOUT_SIDE_BOTTOM, top, bottom, h, vspacing_);
        } else {
            if (!fixed_y(hints)) y = childsizes::Across(hints & LAYOUT_CENTER_Y, hints & LAYOUT_BOTTOM, top, bottom, h);
            if (!fixed_x(hints))
                x = childsizes::Along(hints & LAYOUT_CENTER_X, side == LAYOUT_SIDE_RIGHT, left, right, w, hspacing_);
        }
        child->position(x, y, w, h);
    }
    // Cleared last, once the children are in place.
    flags_ &= ~FLAG_DIRTY;
}

void FXPacker::draw(FXDC& dc, const FXRect& rect) {
    // A windowless packer paints no background, so whatever lies behind it shows through. The
    // frame comes after the fill, which would otherwise cover it.
    if (!(flags_ & FLAG_WINDOWLESS)) {
        dc.setForeground(back_color_);
        dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
    }
    drawFrame(dc, 0, 0, width_, height_);
}

void FXPacker::setFrameStyle(uint32_t style) {
    // Bits outside FRAME_MASK, such as the packing hints, are kept. border_ must be renewed before
    // recalc(), since the default sizes include it.
    options_ = (style & FRAME_MASK) | (options_ & ~FRAME_MASK);
    border_ = fxframeborder(options_);
    recalc();
    invalidateWhole();
}

void FXPacker::setPackingHints(uint32_t bits) {
    const uint32_t options = (bits & PACK_MASK) | (options_ & ~PACK_MASK);
    // Unchanged hints cost neither a layout nor a repaint.
    if (options == options_) return;
    options_ = options;
    recalc();
    invalidateWhole();
}

void FXPacker::setBaseColor(FXColor colour) {
    base_color_ = colour;
    invalidateWhole();
}

void FXPacker::setHiliteColor(FXColor colour) {
    hilite_color_ = colour;
    invalidateWhole();
}

void FXPacker::setShadowColor(FXColor colour) {
    shadow_color_ = colour;
    invalidateWhole();
}

void FXPacker::setBorderColor(FXColor colour) {
    border_color_ = colour;
    invalidateWhole();
}

namespace {

// The field is a reference into the window itself, so one helper serves all paddings and spacings.
// An equal value returns early and spares the layout.
void set_measure(FXWindow* window, int32_t& field, int32_t value) {
    if (value == field) return;
    field = value;
    window->recalc();
    window->invalidateWhole();
}

}  // namespace

void FXPacker::setPadTop(int32_t pad) { set_measure(this, padtop_, pad); }
void FXPacker::setPadBottom(int32_t pad) { set_measure(this, padbottom_, pad); }
void FXPacker::setPadLeft(int32_t pad) { set_measure(this, padleft_, pad); }
void FXPacker::setPadRight(int32_t pad) { set_measure(this, padright_, pad); }
void FXPacker::setHSpacing(int32_t spacing) { set_measure(this, hspacing_, spacing); }
void FXPacker::setVSpacing(int32_t spacing) { set_measure(this, vspacing_, spacing); }

// Gathered anew at each call, so a colour set later is used at the next drawing. The order must
// follow the members of border::Colors.
border::Colors FXPacker::colors() const { return {base_color_, hilite_color_, shadow_color_, border_color_}; }

void FXPacker::drawBorderRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    border::DrawLine(dc, colors(), x, y, w, h);
}
void FXPacker::drawRaisedRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    border::DrawRaised(dc, colors(), x, y, w, h);
}
void FXPacker::drawSunkenRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    border::DrawSunken(dc, colors(), x, y, w, h);
}
void FXPacker::drawRidgeRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    border::DrawRidge(dc, colors(), x, y, w, h);
}
void FXPacker::drawGrooveRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    border::DrawGroove(dc, colors(), x, y, w, h);
}
void FXPacker::drawDoubleRaisedRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    border::DrawDoubleRaised(dc, colors(), x, y, w, h);
}
void FXPacker::drawDoubleSunkenRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    border::DrawDoubleSunken(dc, colors(), x, y, w, h);
}

// Draws an octagon: four sides shortened by c at both ends and four diagonals joining them. r and
// b are the last column and row inside the rectangle, so x = 10 and w = 20 give r = 29. The shape
// holds while 2 * c is less than both w and h; beyond that the straight sides would run backwards.
void FXPacker::drawCutCornerRectangle(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h, int32_t c) {
    const int32_t r = x + w - 1;
    const int32_t b = y + h - 1;
    dc.setForeground(border_color_);
    dc.drawLine(x + c, y, r - c, y);
    dc.drawLine(r - c, y, r, y + c);
    dc.drawLine(r, y + c, r, b - c + 1);
    dc.drawLine(r, b - c, r - c, b);
    dc.drawLine(x + c, b, r - c, b);
    dc.drawLine(x, b - c, x + c, b);
    dc.drawLine(x, y + c, x, b - c);
    dc.drawLine(x, y + c, x + c, y);
}

void FXPacker::drawFrame(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    border::DrawStyle(*this, options_, dc, x, y, w, h);
}

// A child that can take the focus gets it, and the answer is true whatever its handler returns.
// Otherwise a composite receives the same selector, so the search carries on among its own
// children.
bool FXPacker::offerFocus(FXWindow* child, FXSelector selector, void* data) {
    if (child->isEnabled() && child->canFocus()) {
        child->dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
        return true;
    }
    return child->isComposite() && child->dispatchMessage(this, selector, data) != 0;
}

// With a focused child, looks for the nearest shown child strictly beyond it in the wanted
// direction; without one, tries the children in list order, from the end when going backwards. 0
// tells the caller that nothing here took the focus.
long FXPacker::focusToward(FXSelector selector, void* data, bool vertical, bool backwards) {
    auto coordinate = [vertical](const FXWindow* w) { return vertical ? w->getY() : w->getX(); };
    if (focus_) {
        int32_t reference = coordinate(focus_);
        for (;;) {
            FXWindow* pick = nullptr;
            int32_t best = backwards ? -kFarAway : kFarAway;
            for (FXWindow* child = first_; child; child = child->getNext()) {
                if (!child->shown()) continue;
                const int32_t at = coordinate(child);
                // Both comparisons are strict: children level with the reference are left out, and
                // among equally near ones the first in the list wins.
                if (backwards ? (at < reference && at > best) : (at > reference && at < best)) {
                    pick = child;
                    best = at;
                }
            }
            if (!pick) return 0;
            if (offerFocus(pick, selector, data)) return 1;
            // After a refusal the search goes on from the refused place. With children at 0, 20
            // and 40 and the focus at 0, a refusal at 20 leads to 40. The reference moves one way
            // only, so the loop ends.
            reference = best;
        }
    }
    for (FXWindow* child = backwards ? last_ : first_; child; child = backwards ? child->getPrev() : child->getNext())
        if (child->shown() && offerFocus(child, selector, data)) return 1;
    return 0;
}

long FXPacker::onFocusUp(FXObject*, FXSelector selector, void* data) {
    // The two flags are vertical and backwards: up is true, true and right is false, false.
    return focusToward(selector, data, true, true);
}
long FXPacker::onFocusDown(FXObject*, FXSelector selector, void* data) {
    return focusToward(selector, data, true, false);
}
long FXPacker::onFocusLeft(FXObject*, FXSelector selector, void* data) {
    return focusToward(selector, data, false, true);
}
long FXPacker::onFocusRight(FXObject*, FXSelector selector, void* data) {
    return focusToward(selector, data, false, false);
}
