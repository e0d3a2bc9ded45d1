// Menu separators: an etched line that shows only below a shown entry
// that is not itself a separator.
#include "widgets/menu_separator.h"

#include "toolkit/app.h"
#include "toolkit/dc.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"
#include "widgets/menu_pane.h"

namespace {

constexpr int32_t kSeparatorWidth = 38;
constexpr int32_t kSeparatorHeight = 2;

const FXMapEntry FXMenuSeparatorMap[] = {
    fxMapRow(SEL_UPDATE, 0, &FXMenuSeparator::onUpdate),
};

}  // namespace

FX_CLASS_RECORD(FXMenuSeparator, FXWindow, FXMenuSeparatorMap, std::size(FXMenuSeparatorMap))

FXMenuSeparator::FXMenuSeparator() { flags_ |= FLAG_SHOWN; }

FXMenuSeparator::FXMenuSeparator(FXWindow* parent, uint32_t options) : FXWindow(parent, options, 0, 0, 0, 0) {
    // Starts as shown; onUpdate() later hides the line where it would separate nothing.
    flags_ |= FLAG_SHOWN;
    hilite_color_ = getApp()->getHiliteColor();
    shadow_color_ = getApp()->getShadowColor();
}

// The two colours must be written in the order in which load() reads them.
void FXMenuSeparator::save(FXStream& store) const {
    FXWindow::save(store);
    store.save(hilite_color_).save(shadow_color_);
}

void FXMenuSeparator::load(FXStream& store) {
    FXWindow::load(store);
    store.load(hilite_color_).load(shadow_color_);
}

int32_t FXMenuSeparator::getDefaultWidth() { return kSeparatorWidth; }

// Matches the two one-pixel rows that draw() paints.
int32_t FXMenuSeparator::getDefaultHeight(int32_t) { return kSeparatorHeight; }

// Clears the dirty area, then lays the shadow row at y 0 and the highlight row at y 1, which gives
// the etched look. Both start at x 1, so column 0 keeps the background.
void FXMenuSeparator::draw(FXDC& dc, const FXRect& rect) {
    dc.setForeground(back_color_);
    dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
    dc.setForeground(shadow_color_);
    dc.fillRectangle(1, 0, width_, 1);
    dc.setForeground(hilite_color_);
    dc.fillRectangle(1, 1, width_, 1);
}

void FXMenuSeparator::setHiliteColor(FXColor colour) {
    if (colour == hilite_color_) return;
    hilite_color_ = colour;
    invalidateWhole();
}

void FXMenuSeparator::setShadowColor(FXColor colour) {
    if (colour == shadow_color_) return;
    shadow_color_ = colour;
    invalidateWhole();
}

// The pane lays out again when the line comes or goes.
long FXMenuSeparator::onUpdate(FXObject*, FXSelector, void*) {
    // While the pane is hidden nothing is decided, except during the refresh that
    // FXMenuPane::popup runs just before showing it.
    if (!FXMenuPane::showsEntries(owner_)) return 0;
    FXWindow* above = getPrev();
    while (above && !above->shown()) above = above->getPrev();
    const bool wanted = above && !above->isMemberOf(&FXMenuSeparator::metaClass);
    // A layout is requested only on a change; otherwise each update would cause another one.
    if (wanted != shown()) {
        wanted ? show() : hide();
        recalc();
    }
    return 1;
}
