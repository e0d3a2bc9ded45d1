#pragma once
// What the wizard shows of the wiper beside its pages: its title, the
// about box and the final dialog after a run that succeeded.
#include "toolkit/wstring.h"

class FXWindow;
class FXQuorvelApp;

FXWString wiper_wizard_title();
void wiper_open_about(FXWindow* wizard);
// Modal, centred on the screen, owned by the application's root window.
void wiper_show_final_dialog(FXQuorvelApp* app);
