/*
 * Thin entry points for the wizard's title, about box and final dialog.
 */
#include "wiper_final.h"

#include "appframe/quorvel_app.h"
#include "congratulation.h"
#include "widgets/top_window.h"
#include "wiper_about.h"

FXWString wiper_wizard_title() { return wiper_title_text(); }

void wiper_open_about(FXWindow* wizard) { wiper_show_about(wizard); }

// `app` is used without a check, so it must not be null.
void wiper_show_final_dialog(FXQuorvelApp* app) {
    Congratulation dialog(app->getRootWindow());
    dialog.execute(PLACEMENT_SCREEN);
}
