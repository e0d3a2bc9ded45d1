#pragma once
// The window menu of MDI children: next and previous window, restore,
// minimise, maximise and close, all sent to an MDI client, which passes the
// last four on to its active child. It owns the four icons it shows.
#include "widgets/menu_pane.h"

class FXIcon;
class FXMDIClient;

class FXMDIMenu : public FXMenuPane {
    FX_OBJECT_CLASS(FXMDIMenu)

public:
    FXMDIMenu(FXWindow* owner, FXMDIClient* client);
    ~FXMDIMenu() override;

    FXIcon* getCloseIcon() const { return closeicon_; }
    FXIcon* getMaximizeIcon() const { return maximizeicon_; }
    FXIcon* getMinimizeIcon() const { return minimizeicon_; }
    FXIcon* getRestoreIcon() const { return restoreicon_; }

protected:
    FXMDIMenu() = default;

    FXIcon* closeicon_ = nullptr;
    FXIcon* maximizeicon_ = nullptr;
    FXIcon* minimizeicon_ = nullptr;
    FXIcon* restoreicon_ = nullptr;
};
