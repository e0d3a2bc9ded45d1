#pragma once
// The wiper's final dialog: the finish dialog with one more button, which
// shows the disks as the run left them and then closes it as accepted.
#include <cstdint>

#include "appframe/finish_dialog.h"
#include "toolkit/colors.h"

class FXButton;

inline constexpr FXColor kWiperBannerColor = 0xffcc6633;

class Congratulation : public FXQFinishDialog {
    FX_OBJECT_CLASS(Congratulation)

public:
    enum : uint32_t { ID_VIEW_DISKS = 67 };

    explicit Congratulation(FXWindow* owner);
    ~Congratulation() override;

    long onViewDisks(FXObject*, FXSelector, void*);

    FXButton* getViewButton() const { return view_button_; }

protected:
    Congratulation() = default;

private:
    FXButton* view_button_ = nullptr;
};
