/*
 * Shows a caption and a colour well for one kind of disk area and lets the user change that kind's
 * colour. A pick goes from the well through onCmdColor into the colour table of FXQDaBrowser; a
 * change of that table comes back as an observer flag to sendUpdate, which reads the table again.
 * The control is an observer of its browser from create to destroy, so the browser has to outlive
 * it.
 */
#include "disktools/da_color_control.h"

#include <cstdint>
#include <iterator>

#include "diskviews/da_browser.h"
#include "runtime/message_catalogue.h"
#include "toolkit/message_types.h"
#include "views/document.h"
#include "widgets/color_well.h"
#include "widgets/label.h"

namespace {

const FXMapEntry FXQDaColorControlMap[] = {
    fxMapRow(SEL_COMMAND, FXQDaColorControl::ID_COLOR, &FXQDaColorControl::onCmdColor),
};

FXWString color_control_caption(uint32_t index) {
    switch (index) {
    case FXQDaBrowser::COLOR_PRIMARY: return FXWString(Processor::message_text(875));
    case FXQDaBrowser::COLOR_LOGICAL: return FXWString(Processor::message_text(874));
    case FXQDaBrowser::COLOR_UNALLOCATED: return FXWString(Processor::message_text(876));
    default: return FXWString();
    }
}

// An index past the table gives 0 instead of reading beyond its end.
FXColor color_control_color(uint32_t index) {
    return index < FXQDaBrowser::COLOR_COUNT ? FXQDaBrowser::kindColors[index] : 0;
}

}  // namespace

FX_CLASS_RECORD(FXQDaColorControl, FXHorizontalFrame, FXQDaColorControlMap, std::size(FXQDaColorControlMap))

FXQDaColorControl::FXQDaColorControl() = default;

FXQDaColorControl::FXQDaColorControl(FXWindow* parent, FXQDaBrowser* browser, uint32_t index, uint32_t options)
    : FXHorizontalFrame(parent, options, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4), browser_(browser), index_(index) {
    new FXLabel(this, color_control_caption(index), nullptr, 0x8424, 0, 0, 0, 0, 2, 2, 2, 2);
    // The well's target is this control, so its command with ID_COLOR meets the one row of the
    // message map.
    well_ = new FXColorWell(this, color_control_color(index), this, ID_COLOR, 0x20, 0, 0, 0, 0, 2, 2, 2, 2);
    // Kind colour changes arrive as observer flags, handled on update.
    flags_ |= FLAG_DEFERRED;
}

// A control deleted without destroy leaves no observer behind.
FXQDaColorControl::~FXQDaColorControl() {
    if (browser_ && observing_) browser_->dispatchMessage(this, fxsel(SEL_REMOVE_OBSERVER, 0), nullptr);
}

void FXQDaColorControl::create() {
    FXHorizontalFrame::create();
    // observing_ keeps a repeated create from registering twice, and tells destroy and the
    // destructor whether there is anything to take back.
    if (browser_ && !observing_) {
        browser_->dispatchMessage(this, fxsel(SEL_ADD_OBSERVER, 0), nullptr);
        observing_ = true;
    }
}

void FXQDaColorControl::destroy() {
    if (browser_ && observing_) {
        browser_->dispatchMessage(this, fxsel(SEL_REMOVE_OBSERVER, 0), nullptr);
        observing_ = false;
    }
    FXHorizontalFrame::destroy();
}

void FXQDaColorControl::sendUpdate(uint32_t flags) {
    // The new colour is not in the message: it is fetched from the table by index_. Other flags
    // leave the well alone.
    if ((flags & BROWSER_DISPLAY_CHANGED) && well_) well_->setRGBA(color_control_color(index_));
}

long FXQDaColorControl::onCmdColor(FXObject*, FXSelector, void* data) {
    // The colour is packed into the pointer value itself; data must not be dereferenced.
    FXQDaBrowser::setKindColor(index_, static_cast<FXColor>(reinterpret_cast<uintptr_t>(data)));
    return 1;
}
