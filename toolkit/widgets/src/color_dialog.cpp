/*
 * Puts a colour selector in a dialog box and stands between it and the dialog's own target. Both
 * constructors end in build(), which makes the selector, has it report to the dialog, and wires
 * its two buttons to the dialog's accept and cancel messages. The colour and opaque-only calls go
 * straight to the selector, so the dialog keeps no colour itself. The selector must therefore
 * exist before those calls are made.
 */
#include "widgets/color_dialog.h"

#include "toolkit/message_types.h"
#include "toolkit/stream.h"
#include "widgets/button.h"
#include "widgets/color_selector.h"
#include "widgets/mdi_child.h"

namespace {

const FXMapEntry kColorDialogMap[] = {
    fxMapRow(SEL_CHANGED, FXColorDialog::ID_COLORSELECTOR, &FXColorDialog::onChgColor),
    fxMapRow(SEL_COMMAND, FXColorDialog::ID_COLORSELECTOR, &FXColorDialog::onCmdColor),
};

constexpr uint32_t kColorDialogDecor = DECOR_TITLE | DECOR_BORDER | DECOR_RESIZE;
constexpr int32_t kColorDialogSpacing = 4;

}  // namespace

FX_CLASS_RECORD(FXColorDialog, FXDialogBox, kColorDialogMap, std::size(kColorDialogMap))

FXColorDialog::FXColorDialog(FXWindow* owner, const FXWString& title, uint32_t options, int32_t x, int32_t y,
                             int32_t w, int32_t h)
    : FXDialogBox(owner, title, options | kColorDialogDecor, x, y, w, h, 0, 0, 0, 0, kColorDialogSpacing,
                  kColorDialogSpacing) {
    build();
}

FXColorDialog::FXColorDialog(FXApp* app, const FXWString& title, uint32_t options, int32_t x, int32_t y, int32_t w,
                             int32_t h)
    : FXDialogBox(app, title, options | kColorDialogDecor, x, y, w, h, 0, 0, 0, 0, kColorDialogSpacing,
                  kColorDialogSpacing) {
    build();
}

void FXColorDialog::build() {
    colorbox_ = new FXColorSelector(this, this, ID_COLORSELECTOR, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    // The selector leaves its buttons without a target, so they do nothing until they are wired
    // here.
    colorbox_->acceptButton()->setTarget(this);
    colorbox_->acceptButton()->setSelector(ID_ACCEPT);
    colorbox_->cancelButton()->setTarget(this);
    colorbox_->cancelButton()->setSelector(ID_CANCEL);
}

void FXColorDialog::save(FXStream& store) const {
    FXDialogBox::save(store);
    // Only the pointer is added to the base class's data; load() must read it at the same point.
    store.saveObject(colorbox_);
}

void FXColorDialog::load(FXStream& store) {
    FXDialogBox::load(store);
    store.loadObject(colorbox_);
}

void FXColorDialog::setRGBA(FXColor colour) { colorbox_->setRGBA(colour); }
FXColor FXColorDialog::getRGBA() const { return colorbox_->getRGBA(); }
void FXColorDialog::setOpaqueOnly(bool opaque) { colorbox_->setOpaqueOnly(opaque); }
bool FXColorDialog::isOpaqueOnly() const { return colorbox_->isOpaqueOnly(); }

long FXColorDialog::onChgColor(FXObject*, FXSelector, void* data) {
    // The data goes on to the dialog's target unchanged, and the selector gets 1 whatever that
    // target answers.
    forward(SEL_CHANGED, data);
    return 1;
}

long FXColorDialog::onCmdColor(FXObject*, FXSelector, void* data) {
    forward(SEL_COMMAND, data);
    return 1;
}
