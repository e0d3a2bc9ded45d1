#pragma once
// A top-level window that runs modally: execute creates it, shows it, runs
// the modal loop for it and destroys it again; accept and cancel end the
// loop with 1 and 0. Escape asks it to close, which cancels, and a plain
// printable key acts as the Alt mnemonic of its labels and buttons.
#include <cstdint>

#include "widgets/mdi_child.h"
#include "widgets/top_window.h"

class FXDialogBox : public FXTopWindow {
    FX_OBJECT_CLASS(FXDialogBox)

public:
    enum : uint32_t {
        ID_CANCEL = FXTopWindow::ID_TOPWINDOW_LAST + 1,
        ID_ACCEPT,
        ID_DIALOG_LAST,
    };

    FXDialogBox(FXApp* app, const FXWString& title, uint32_t options = DECOR_TITLE | DECOR_BORDER, int32_t x = 0,
                int32_t y = 0, int32_t width = 0, int32_t height = 0, int32_t pad_left = 10, int32_t pad_right = 10,
                int32_t pad_top = 10, int32_t pad_bottom = 10, int32_t hspacing = 4, int32_t vspacing = 4);
    FXDialogBox(FXWindow* owner, const FXWString& title, uint32_t options = DECOR_TITLE | DECOR_BORDER,
                int32_t x = 0, int32_t y = 0, int32_t width = 0, int32_t height = 0, int32_t pad_left = 10,
                int32_t pad_right = 10, int32_t pad_top = 10, int32_t pad_bottom = 10, int32_t hspacing = 4,
                int32_t vspacing = 4);
    ~FXDialogBox() override;

    // Create, show at the placement, run modally, destroy; what accept (1)
    // or cancel (0) ended the loop with. It may run again.
    virtual int32_t execute(uint32_t placement = PLACEMENT_OWNER);

    long onKeyPress(FXObject*, FXSelector, void*);
    long onKeyRelease(FXObject*, FXSelector, void*);
    long onClose(FXObject*, FXSelector, void*);
    long onCmdAccept(FXObject*, FXSelector, void*);
    long onCmdCancel(FXObject*, FXSelector, void*);

protected:
    FXDialogBox();
};
