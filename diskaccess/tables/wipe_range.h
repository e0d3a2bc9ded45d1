#pragma once
// The range a wipe of one holder covers.
#include "diskaccess/da_types.h"

class holder;

// The holder's own sectors widened over the sectors no other holder of its
// disk covers on either side (towards the start never below the first
// track's end unless the holder starts there, towards the end up to the
// disk's end); its own range when another holder overlaps it; never past
// the disk's end. False for no holder or a holder without a disk.
bool da_wipe_range(const holder* h, da_sector* first, da_sector* count);
