#pragma once
// What the wizard's choice lies on that the system uses: a disk the wiper
// could not open for writing (mounted by the kernel, held, read-only), or a
// disk or partition that is mounted by other means (FUSE), used as swap,
// held by another device or open in another program.
#include "toolkit/wstring.h"

class FXQDaBrowser;

// The refusal to show for the first such item among the checked items of
// the browser, naming what holds it where that is known, or an empty text
// when every one of them can be written.
FXWString wiper_disks_in_use_text(FXQDaBrowser* browser);
