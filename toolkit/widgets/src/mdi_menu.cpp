/*
 * Builds a menu whose entries send the MDI commands for next, previous, restore, minimise,
 * maximise and close to one client. The icons are made before the entries because each entry is
 * given its icon's pointer on creation. The menu keeps those pointers itself and disposes of the
 * icons when it is destroyed.
 */
#include "widgets/mdi_menu.h"

#include "runtime/message_catalogue.h"
#include "toolkit/app.h"
#include "toolkit/builtin_pictures.h"
#include "toolkit/icon.h"
#include "widgets/mdi_client.h"
#include "widgets/menu_command.h"
#include "widgets/menu_separator.h"

namespace {

// Gives null without an application or when the picture is not found by name, and the entry is
// then created without an icon.
FXIcon* mdi_menu_icon(FXApp* app, const char* name) {
    const FXBuiltinPicture* picture = fxbuiltinpicture(name);
    if (!app || !picture) return nullptr;
    return app->createPNGIcon(picture->data, picture->size, 0, 0xFFC0C0C0);
}

FXWString mdi_menu_text(int message) { return FXWString(icu::UnicodeString(Processor::message_text(message))); }

}  // namespace

FX_CLASS_RECORD(FXMDIMenu, FXMenuPane, nullptr, 0)

FXMDIMenu::FXMDIMenu(FXWindow* owner, FXMDIClient* client) : FXMenuPane(owner, 0) {
    FXApp* app = getApp();
    closeicon_ = mdi_menu_icon(app, "mdi_close.png");
    maximizeicon_ = mdi_menu_icon(app, "mdi_maximize.png");
    minimizeicon_ = mdi_menu_icon(app, "mdi_minimize.png");
    restoreicon_ = mdi_menu_icon(app, "mdi_restore.png");
    FXObject* target = client;
    // The entries are created with the menu as their parent and no pointer to them is kept; the
    // destructor finds them through getFirst().
    new FXMenuCommand(this, mdi_menu_text(1742), nullptr, target, ID_MDI_NEXT, 0);
    new FXMenuCommand(this, mdi_menu_text(1743), nullptr, target, ID_MDI_PREV, 0);
    new FXMenuCommand(this, mdi_menu_text(1744), restoreicon_, target, ID_MDI_RESTORE, 0);
    new FXMenuCommand(this, mdi_menu_text(1741), minimizeicon_, target, ID_MDI_MINIMIZE, 0);
    new FXMenuCommand(this, mdi_menu_text(1740), maximizeicon_, target, ID_MDI_MAXIMIZE, 0);
    new FXMenuSeparator(this, 0);
    new FXMenuCommand(this, mdi_menu_text(1739), closeicon_, target, ID_MDI_CLOSE, 0);
}

// The entries go first, so none draws an icon that is gone.
FXMDIMenu::~FXMDIMenu() {
    while (FXWindow* child = getFirst()) delete child;
    FXApp* app = getApp();
    for (FXIcon* icon : {closeicon_, maximizeicon_, minimizeicon_, restoreicon_})
        if (app) app->deleteImage(icon);
        else delete icon;
}
