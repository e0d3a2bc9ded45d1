// The desktop the top-level windows are framed on.
#include "widgets/root_desktop.h"

#include "toolkit/app.h"
#include "toolkit/root_window.h"
#include "toolkit/theme.h"
#include "widgets/scroll_area.h"

FX_CLASS_RECORD(FXRootMDIClient, FXMDIClient, nullptr, 0)

FXRootMDIClient::FXRootMDIClient(FXWindow* root)
    : FXMDIClient(root, HSCROLLING_OFF | VSCROLLING_OFF, 0, 0, 0, 0) {
    flags_ |= FLAG_SHOWN;
    back_color_ = kDesktopColor;
}

FXRootMDIClient::~FXRootMDIClient() {
    if (auto* root = dynamic_cast<FXRootWindow*>(parent_); root && root->getDesktop() == this)
        root->setDesktop(nullptr);
}

void FXRootMDIClient::drawFace(FXDC& dc, const FXRect& rect) {
    FXApp* app = getApp();
    if (FXTheme* theme = app ? app->getTheme() : nullptr; theme && theme->drawDesktop(dc, this)) return;
    draw(dc, rect);
}

FXRootMDIClient* FXRootMDIClient::of(FXApp* app) {
    auto* root = app ? dynamic_cast<FXRootWindow*>(app->getRootWindow()) : nullptr;
    if (!root) return nullptr;
    if (auto* desktop = dynamic_cast<FXRootMDIClient*>(root->getDesktop())) return desktop;
    auto* desktop = new FXRootMDIClient(root);
    // First among the root's children, so that it is created before the
    // frames it holds and destroyed after them.
    desktop->linkBefore(root->getFirst());
    root->setDesktop(desktop);
    if (root->created()) {
        desktop->resize(root->getWidth(), root->getHeight());
        desktop->create();
        desktop->lower();
    }
    return desktop;
}
