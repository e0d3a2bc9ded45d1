#pragma once
// Disks the wizard's choice lies on that the wiper could not open for
// writing: the system holds them (a partition of one mounted, or another
// program using it) or they are read-only.
#include "toolkit/wstring.h"

class FXQDaBrowser;

// The refusal to show for the first such disk among the checked items of
// the browser, or an empty text when every one of them can be written.
FXWString wiper_disks_in_use_text(FXQDaBrowser* browser);
