#pragma once
// The wiper's name as its windows show it, and its about box.
#include "toolkit/wstring.h"

class FXWindow;

// The product name, version and edition, joined as the window title.
FXWString wiper_title_text();

// Shows the about box over the wizard, modally; a request while one is
// already shown is ignored. False when it was ignored.
bool wiper_show_about(FXWindow* wizard);

// Whether the about box is showing now.
bool wiper_about_showing();
