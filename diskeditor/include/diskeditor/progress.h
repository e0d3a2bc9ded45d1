#pragma once
// The editor's progress window: the framework's progress dialog with a
// Cancel button that sets a flag the running operation owns.
#include <cstdint>

#include "appframe/progress_dialog.h"

class FXButton;

class de_progress : public FXQProgressDialog {
    FX_OBJECT_CLASS(de_progress)

public:
    de_progress(FXWindow* owner, const FXWString& caption, std::uint8_t* cancel_flag);

    void create() override;
    // Cancel, and the close box: the flag is set; the window stays open.
    long onCmdCancel(FXObject*, FXSelector, void*);

    FXButton* cancelButton() const { return cancel_; }

    static constexpr std::uint32_t kWidth = 250;

private:
    std::uint8_t* cancel_flag_;
    FXButton* cancel_ = nullptr;
};
