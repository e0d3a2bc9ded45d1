// Tool-bar grips: lit under the pointer, a press and a move start the drag
// that their target (the tool bar) carries out.
#include "widgets/toolbar_grip.h"

#include "toolkit/app.h"
#include "toolkit/dc.h"
#include "toolkit/event.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"

namespace {

// Press state kept in flags_: a press sets kTryDrag, the first real move trades it for kDragging
// if the target agrees, and the release clears both.
constexpr uint32_t kTryDrag = 0x20000;
constexpr uint32_t kDragging = 0x40000;
constexpr int32_t kSingleThickness = 3;
// Two bars of three pixels with a one-pixel gap: the first covers 0 to 2, the second starts at
// kSecondBar and covers 4 to 6, which makes 7.
constexpr int32_t kDoubleThickness = 7;
constexpr int32_t kSecondBar = 4;
constexpr FXColor kGripActiveColor = 0xFFFF0000;

const FXMapEntry FXToolbarGripMap[] = {
    fxMapRow(SEL_ENTER, 0, &FXToolbarGrip::onEnter),
    fxMapRow(SEL_LEAVE, 0, &FXToolbarGrip::onLeave),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &FXToolbarGrip::onLeftBtnPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &FXToolbarGrip::onLeftBtnRelease),
    fxMapRow(SEL_MOTION, 0, &FXToolbarGrip::onMotion),
};
static_assert(std::size(FXToolbarGripMap) == 5);

}  // namespace

FX_CLASS_RECORD(FXToolbarGrip, FXWindow, FXToolbarGripMap, std::size(FXToolbarGripMap))

FXToolbarGrip::FXToolbarGrip() = default;

// A separator grip is built disabled, so the handlers below neither light it nor let a press start
// a drag.
FXToolbarGrip::FXToolbarGrip(FXWindow* parent, FXObject* target, uint32_t selector, uint32_t options, int32_t x,
                             int32_t y, int32_t w, int32_t h)
    : FXWindow(parent, options, x, y, w, h) {
    flags_ |= FLAG_SHOWN;
    if (options & TOOLBARGRIP_SEPARATOR) flags_ &= ~FLAG_ENABLED;
    else flags_ |= FLAG_ENABLED;
    target_ = target;
    message_ = selector;
    FXApp* app = getApp();
    back_color_ = app->getBaseColor();
    active_color_ = kGripActiveColor;
    // Swapping highlight and shadow turns the raised look into a sunken one without a separate
    // drawing path.
    const bool swapped = (options & TOOLBARGRIP_SEPARATOR) != 0;
    hilite_color_ = swapped ? app->getShadowColor() : app->getHiliteColor();
    shadow_color_ = swapped ? app->getHiliteColor() : app->getShadowColor();
}

// load() reads the three colours back in this same order, after the base class part; a change to
// one must be made in both.
void FXToolbarGrip::save(FXStream& store) const {
    FXWindow::save(store);
    store.save(active_color_).save(hilite_color_).save(shadow_color_);
}

void FXToolbarGrip::load(FXStream& store) {
    FXWindow::load(store);
    store.load(active_color_).load(hilite_color_).load(shadow_color_);
}

// Width and height both report the bar's thickness, because the grip does not know its direction
// in advance. The length has to come from the layout, and draw() then takes the longer side as the
// direction.
int32_t FXToolbarGrip::getDefaultWidth() { return isDoubleBar() ? kDoubleThickness : kSingleThickness; }

int32_t FXToolbarGrip::getDefaultHeight(int32_t) { return isDoubleBar() ? kDoubleThickness : kSingleThickness; }

// A change of the bit alters the default size, so the layout is asked to run again; setting the
// same value costs nothing.
void FXToolbarGrip::setDoubleBar(bool on) {
    const uint32_t options = on ? options_ | TOOLBARGRIP_DOUBLE : options_ & ~TOOLBARGRIP_DOUBLE;
    if (options == options_) return;
    options_ = options;
    recalc();
}

void FXToolbarGrip::setHiliteColor(FXColor colour) {
    if (colour == hilite_color_) return;
    hilite_color_ = colour;
    updateWhole();
}

void FXToolbarGrip::setShadowColor(FXColor colour) {
    if (colour == shadow_color_) return;
    shadow_color_ = colour;
    updateWhole();
}

void FXToolbarGrip::setActiveColor(FXColor colour) {
    if (colour == active_color_) return;
    active_color_ = colour;
    updateWhole();
}

// Draws one bar three pixels thick, starting at offset across its direction. The shadow is painted
// after the highlight and owns the far end: for a horizontal bar 20 wide, the highlight row covers
// x 0 to 18 and the shadow column stands at x 19. The middle line is painted only while
// FLAG_ACTIVE is set, here from x 1 to 18; otherwise the background filled by draw() shows
// through.
void FXToolbarGrip::drawBar(FXDC& dc, bool horizontal, int32_t offset) {
    const int32_t w = width_, h = height_;
    if (horizontal) {
        dc.setForeground(hilite_color_);
        dc.fillRectangle(0, offset, 1, 2);
        dc.fillRectangle(0, offset, w - 1, 1);
        dc.setForeground(shadow_color_);
        dc.fillRectangle(w - 1, offset, 1, 3);
        dc.fillRectangle(0, offset + 2, w - 1, 1);
        if (flags_ & FLAG_ACTIVE) {
            dc.setForeground(active_color_);
            dc.fillRectangle(1, offset + 1, w - 2, 1);
        }
    } else {
        dc.setForeground(hilite_color_);
        dc.fillRectangle(offset, 0, 2, 1);
        dc.fillRectangle(offset, 0, 1, h - 1);
        dc.setForeground(shadow_color_);
        dc.fillRectangle(offset, h - 1, 3, 1);
        dc.fillRectangle(offset + 2, 0, 1, h - 1);
        if (flags_ & FLAG_ACTIVE) {
            dc.setForeground(active_color_);
            dc.fillRectangle(offset + 1, 1, 1, h - 2);
        }
    }
}

// Only the exposed rectangle is cleared, while the bars are drawn over their full length. A square
// grip counts as vertical.
void FXToolbarGrip::draw(FXDC& dc, const FXRect& rect) {
    dc.setForeground(back_color_);
    dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
    const bool horizontal = width_ > height_;
    drawBar(dc, horizontal, 0);
    if (isDoubleBar()) drawBar(dc, horizontal, kSecondBar);
}

long FXToolbarGrip::onEnter(FXObject* sender, FXSelector selector, void* data) {
    FXWindow::onEnter(sender, selector, data);
    // While a press or drag is pending the lit state is frozen, here and in onLeave(), so a grip
    // stays lit when the pointer runs away from it during a drag.
    if (isEnabled() && !(flags_ & (kTryDrag | kDragging))) {
        flags_ |= FLAG_ACTIVE;
        updateWhole();
    }
    return 1;
}

long FXToolbarGrip::onLeave(FXObject* sender, FXSelector selector, void* data) {
    FXWindow::onLeave(sender, selector, data);
    if (isEnabled() && !(flags_ & (kTryDrag | kDragging))) {
        flags_ &= ~FLAG_ACTIVE;
        updateWhole();
    }
    return 1;
}

// The grab keeps motion and the release coming here after the pointer leaves these few pixels.
// FLAG_UPDATE is switched off for the duration and set again by the release.
long FXToolbarGrip::onLeftBtnPress(FXObject*, FXSelector, void*) {
    if (!isEnabled()) return 0;
    grab();
    flags_ = (flags_ & ~FLAG_UPDATE) | kTryDrag;
    return 1;
}

// The motion that starts a drag sends only SEL_BEGINDRAG; SEL_DRAGGED follows from the next motion
// on. The grip passes itself as sender, which the tool bar needs to find the grabbed point.
long FXToolbarGrip::onMotion(FXObject*, FXSelector, void* data) {
    if (flags_ & kDragging) {
        dispatchMessage(this, fxsel(SEL_DRAGGED, 0), data);
        return 1;
    }
    const auto* event = static_cast<const FXEvent*>(data);
    if ((flags_ & kTryDrag) && event && event->moved) {
        // If the target does not answer, kTryDrag is still dropped, so the drag is not offered
        // again until the next press.
        if (dispatchMessage(this, fxsel(SEL_BEGINDRAG, 0), data)) flags_ |= kDragging;
        flags_ &= ~kTryDrag;
        return 1;
    }
    return 0;
}

long FXToolbarGrip::onLeftBtnRelease(FXObject*, FXSelector, void* data) {
    if (!isEnabled()) return 0;
    // A plain click never reached kDragging and sends no end message, so the target sees an end
    // only after a begin it accepted.
    if (flags_ & kDragging) dispatchMessage(this, fxsel(SEL_ENDDRAG, 0), data);
    ungrab();
    flags_ = (flags_ & ~(kTryDrag | kDragging)) | FLAG_UPDATE;
    return 1;
}
