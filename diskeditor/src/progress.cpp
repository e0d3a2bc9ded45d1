/*
 * Shows a progress window with a bar that runs to 100 and a cancel button. The button and the
 * close box lead to one handler, which sets the caller's flag byte to 1 and leaves the window up.
 * The running job has to look at the flag and stop by itself, so the flag must outlive the window.
 */
#include "diskeditor/progress.h"

#include "diskeditor/dialog_kit.h"
#include "runtime/message_catalogue.h"
#include "toolkit/layout_hints.h"
#include "toolkit/message_types.h"
#include "widgets/button.h"
#include "widgets/progress_bar.h"
#include "widgets/mdi_child.h"

namespace {

const FXMapEntry kEditorProgressMap[] = {
    fxMapRow(SEL_COMMAND, FXDialogBox::ID_CANCEL, &de_progress::onCmdCancel),
    fxMapRow(SEL_CLOSE, 0, &de_progress::onCmdCancel),
};

}  // namespace

FX_ABSTRACT_CLASS_RECORD(de_progress, FXQProgressDialog, kEditorProgressMap,
                         sizeof(kEditorProgressMap) / sizeof(kEditorProgressMap[0]))

de_progress::de_progress(FXWindow* owner, const FXWString& caption, std::uint8_t* cancel_flag)
    : FXQProgressDialog(owner, caption, DECOR_TITLE | DECOR_CLOSE | DECOR_BORDER, 0, 0, kWidth, 0),
      cancel_flag_(cancel_flag) {
    FXWindow* bottom = getLast();
    // The button goes into the last child if that can hold others, otherwise straight into the
    // dialog.
    FXWindow* parent = bottom && bottom->isComposite() ? bottom : this;
    if (getBar())
        getBar()->setTotal(100);
    cancel_ = de_button(parent, FXWString(Processor::message_text(1758)), this, FXDialogBox::ID_CANCEL,
                        FRAME_THICK_RAISED | LAYOUT_CENTER_X);
}

void de_progress::create() {
    FXQProgressDialog::create();
    // Only direct children are tried; a button inside a frame gets the focus below.
    for (FXWindow* child = getFirst(); child; child = child->getNext()) {
        if (child->canFocus()) {
            child->setFocus();
            return;
        }
    }
    if (cancel_)
        cancel_->setFocus();
}

long de_progress::onCmdCancel(FXObject*, FXSelector, void*) {
    if (cancel_flag_)
        *cancel_flag_ = 1;
    return 1;
}
