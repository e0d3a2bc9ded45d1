#pragma once
// The wait dialog of a run of pending operations: asking it to close stops
// the disk-access library's work at its next check; the dialog stays until
// the run is over.
#include "appframe/pending_dialog.h"

class FXQDaPendingDialog : public FXQPendingDialog {
    FX_OBJECT_CLASS(FXQDaPendingDialog)

public:
    FXQDaPendingDialog(FXWindow* owner, const FXWString& caption, uint32_t options, int32_t x, int32_t y, int32_t w,
                       int32_t h, int32_t pad_right, int32_t pad_left, int32_t pad_top, int32_t pad_bottom,
                       int32_t hspacing, int32_t vspacing);

    // The close-requested flag, then the library's cancel flag.
    void requestClose() override;

protected:
    FXQDaPendingDialog() = default;
};
