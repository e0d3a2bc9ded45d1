// The desktop scenes: the empty desktop over the whole screen, and a
// titled dialog of 300 by 200 centred on it, the only window there: a
// label, a check box and a default button.
#include "gallery_scenes.h"
#include "toolkit/app.h"
#include "widgets/button.h"
#include "widgets/check_button.h"
#include "widgets/dialog_box.h"
#include "widgets/label.h"
#include "widgets/root_desktop.h"

namespace gallery {
namespace {

FXDialogBox* g_scene_dialog = nullptr;

}  // namespace

void BuildDesktop(FXApp* app) { FXRootMDIClient::of(app); }

void BuildDialog(FXApp* app) {
    auto* dialog = new FXDialogBox(app, FXWString(u"Dialog"), DECOR_TITLE | DECOR_CLOSE | DECOR_BORDER, 0, 0, 300,
                                   200, 10, 10, 10, 10, 4, 4);
    new FXLabel(dialog, FXWString(u"Wipe the chosen disks?"));
    new FXCheckButton(dialog, FXWString(u"&Verify every pass"));
    new FXButton(dialog, FXWString(u"&OK"), nullptr, dialog, FXDialogBox::ID_ACCEPT,
                 FRAME_THICK_RAISED | BUTTON_DEFAULT | BUTTON_INITIAL);
    dialog->create();
    dialog->showPlaced(PLACEMENT_SCREEN);
    g_scene_dialog = dialog;
}

void TearDownDialog() {
    delete g_scene_dialog;
    g_scene_dialog = nullptr;
}

}  // namespace gallery
