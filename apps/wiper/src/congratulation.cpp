// The wiper's final dialog.
#include "congratulation.h"

#include <iterator>

#include "da_viewer.h"
#include "runtime/message_catalogue.h"
#include "toolkit/message_types.h"
#include "widgets/button.h"
#include "widgets/horizontal_frame.h"

namespace {

// Adds a button to the finish dialog that runs the disk viewer modally and then ends the dialog by
// the same path as an ordinary accept.
constexpr uint32_t kViewDisksButtonOptions = 0x106000;

const FXMapEntry kCongratulationMap[] = {
    fxMapRow(SEL_COMMAND, Congratulation::ID_VIEW_DISKS, &Congratulation::onViewDisks),
};

}  // namespace

FX_CLASS_RECORD(Congratulation, FXQFinishDialog, kCongratulationMap, std::size(kCongratulationMap))

Congratulation::Congratulation(FXWindow* owner)
    : FXQFinishDialog(owner, FXWString(Processor::message_text(217)), FXWString(Processor::message_text(215)),
                      nullptr, false) {
    view_button_ = new FXButton(getButtonRow(), FXWString(Processor::message_text(105)), nullptr, this,
                                ID_VIEW_DISKS, kViewDisksButtonOptions, 0, 0, 0, 0, 25, 25, 2, 2);
    setBannerColor(kWiperBannerColor);
}

Congratulation::~Congratulation() = default;

long Congratulation::onViewDisks(FXObject* sender, FXSelector selector, void* data) {
    // Hidden first, so that the viewer takes the dialog's place on screen; the viewer is given the
    // owner as its parent window, not this hidden dialog.
    hide();
    {
        DAViewer viewer(getOwner());
        viewer.setBannerColor(kWiperBannerColor);
        viewer.execute(PLACEMENT_SCREEN);
    }
    // Reached after the inner block has ended, so the viewer and its browser reference are already
    // gone when the dialog closes.
    return onCmdAccept(sender, selector, data);
}
