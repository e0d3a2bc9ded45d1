#include "wiper_final.h"

#include "appframe/finish_dialog.h"
#include "appframe/quorvel_app.h"
#include "runtime/message_catalogue.h"
#include "widgets/top_window.h"

FXWString wiper_wizard_title() { return FXWString(Processor::message_text(1296)); }

void wiper_open_about(FXWindow*) {}

void wiper_show_final_dialog(FXQuorvelApp* app) {
    FXQFinishDialog dialog(app->getRootWindow(), FXWString(Processor::message_text(1296)), FXWString(), nullptr, false);
    dialog.execute(PLACEMENT_SCREEN);
}
