/*
 * Runs a horizontal bar that holds a status line and a drag corner and paints a skin behind them.
 * All bars share one skin set, whose users are counted as bars are created and destroyed, so
 * create(), destroy() and the destructor must each report to it. Layout decides whether the corner
 * shows, from the style bit and the state of the shell. The paint hook, checked at construction
 * and again on relayout, decides whether the bar takes the buffered, child-lookup flags.
 */
#include "widgets/status_bar.h"

#include <iterator>

#include "shared_skins.h"
#include "toolkit/app.h"
#include "toolkit/dc_window.h"
#include "toolkit/image.h"
#include "toolkit/message_types.h"
#include "toolkit/skin.h"
#include "toolkit/stream.h"
#include "toolkit/visual.h"
#include "widgets/drag_corner.h"
#include "widgets/status_line.h"
#include "widgets/top_window.h"

namespace {

// The whole selector range is taken, so a relayout reaches the handler whatever id it carries.
const FXMapEntry kStatusbarMap[] = {
    fxMapRange(SEL_RELAYOUT, 0, 0xFFFF, &FXStatusbar::onRelayout),
};

// Alpha, blended over the background.
const skins::Picture kStatusbarSkin[] = {{"statusbar_skin.png", 0x18}};

// Built on the first call and then the same object for every bar, which is what makes the user
// count common to them.
skins::SharedSkins& statusbar_skin() {
    static skins::SharedSkins skin(kStatusbarSkin, std::size(kStatusbarSkin), false);
    return skin;
}

constexpr uint32_t kFaceFlags = FLAG_BUFFERED | FLAG_CHILDLOOKUP;

}  // namespace

FX_CLASS_RECORD(FXStatusbar, FXHorizontalFrame, kStatusbarMap, std::size(kStatusbarMap))

FXStatusbar::FXStatusbar() = default;

FXStatusbar::FXStatusbar(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h,
                         int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom, int32_t hspacing,
                         int32_t vspacing)
    : FXHorizontalFrame(parent, options, x, y, w, h, padleft, padright, padtop, padbottom, hspacing, vspacing) {
    corner_ = new FXDragCorner(this);
    status_ = new FXStatusline(this, nullptr, 0);
    if (FXWindow::getPaintHook() == FXWindow::PAINT_DRAWFACE) flags_ |= kFaceFlags;
}

// Deleted while created: the shared skin loses a user all the same.
FXStatusbar::~FXStatusbar() { statusbar_skin().destroyed(getApp(), created(), false); }

int32_t FXStatusbar::skinUsers() { return statusbar_skin().users(); }

bool FXStatusbar::skinLoaded() { return statusbar_skin().loaded(); }

void FXStatusbar::save(FXStream& store) const {
    FXWindow::save(store);
    store.saveObject(corner_);
    store.saveObject(status_);
}

// Like save(), goes straight to FXWindow and then takes the corner before the status line; the two
// must keep the same base and order.
void FXStatusbar::load(FXStream& store) {
    FXWindow::load(store);
    store.loadObject(corner_);
    store.loadObject(status_);
}

void FXStatusbar::create() {
    // Read before the base call changes it: the skin is given the state before and after, so a
    // repeated create() can be told from a first one. destroy() does likewise.
    const bool was = created();
    FXHorizontalFrame::create();
    statusbar_skin().created(was, created());
}

void FXStatusbar::destroy() {
    const bool was = created();
    FXHorizontalFrame::destroy();
    statusbar_skin().destroyed(getApp(), was, created());
}

// Changes only the option; the corner itself is shown or hidden by the layout() that follows from
// recalc().
void FXStatusbar::setCornerStyle(bool with_corner) {
    const uint32_t options =
        with_corner ? options_ | STATUSBAR_WITH_DRAGCORNER : options_ & ~STATUSBAR_WITH_DRAGCORNER;
    if (options == options_) return;
    options_ = options;
    recalc();
    invalidateWhole();
}

// Top-level windows on the desktop are not part of the window base yet:
// until they are, no shell counts as one and the corner stays hidden.
bool FXStatusbar::cornerWanted() const {
    // The cast gives null for a missing shell as well as for one of another type, and both mean no
    // corner.
    const auto* top = dynamic_cast<const FXTopWindow*>(getShell());
    return top && !top->isMaximized();
}

// Settles the corner's visibility before the base arranges the children. The maximized state is
// looked up anew on each pass, so the corner follows it only when a layout runs.
void FXStatusbar::layout() {
    if (corner_) {
        if ((options_ & STATUSBAR_WITH_DRAGCORNER) && cornerWanted()) {
            corner_->show();
            corner_->raise();
        } else {
            corner_->hide();
        }
    }
    FXHorizontalFrame::layout();
}

void FXStatusbar::drawFace(FXDC& dc, const FXRect&) {
    // The skin calls need a window context, so any other kind of context gets the plain
    // background, as does a skin that yields no image.
    auto* window_dc = dynamic_cast<FXDCWindow*>(&dc);
    FXImage* skin = statusbar_skin().image(getApp(), 0);
    dc.setBackground(back_color_);
    if (!skin || !window_dc) {
        dc.setForeground(back_color_);
        dc.fillRectangle(0, 0, width_, height_);
        return;
    }
    const FXRect dest(0, 0, width_, height_);
    const FXRect source(0, 0, skin->getWidth(), skin->getHeight());
    const FXVisual* visual = getVisual();
    // A depth of 24 or 32 takes the direct drawing; 16 or less, or no visual at all, takes the
    // blended one.
    if (visual && visual->getDepth() > 16)
        fxdrawskin(*window_dc, dest, skin, source, SKIN_ALL);
    else
        fxdrawskinblended(*window_dc, dest, skin, source, true);
}

long FXStatusbar::onRelayout(FXObject* sender, FXSelector selector, void* data) {
    if (FXWindow::getPaintHook() == FXWindow::PAINT_DRAWFACE) {
        flags_ |= kFaceFlags;
        // The children are made windowless before the relayout is broadcast on to them.
        for (FXWindow* child = getFirst(); child; child = child->getNext()) child->makeWindowless();
    }
    return FXWindow::onBroadcastRelayout(sender, selector, data);
}
