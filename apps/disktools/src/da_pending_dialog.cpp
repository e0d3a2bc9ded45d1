/*
 * Turns a request to close the pending dialog into a cancel of the disk work that it stands for.
 */
#include "disktools/da_pending_dialog.h"

#include "diskaccess/front.h"

FX_ABSTRACT_CLASS_RECORD(FXQDaPendingDialog, FXQPendingDialog, nullptr, 0)

FXQDaPendingDialog::FXQDaPendingDialog(FXWindow* owner, const FXWString& caption, uint32_t options, int32_t x,
                                       int32_t y, int32_t w, int32_t h, int32_t pad_right, int32_t pad_left,
                                       int32_t pad_top, int32_t pad_bottom, int32_t hspacing, int32_t vspacing)
    : FXQPendingDialog(owner, caption, options, x, y, w, h, pad_right, pad_left, pad_top, pad_bottom, hspacing,
                       vspacing) {}

void FXQDaPendingDialog::requestClose() {
    // The base handles the request first; the cancel is only a flag, so the work may run on until
    // it next reads it.
    FXQPendingDialog::requestClose();
    // Touches the flag and nothing else: the commit's worker reads it.
    da_command(DA_CANCEL, 1);
}
