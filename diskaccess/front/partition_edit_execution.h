#pragma once
// Carrying out the partition edit: on the model (the edited partition made
// anew where the plan put it) and, in real mode, on the disk through the
// resizer.
#include "diskaccess/da_types.h"

class stddisk;

namespace partition_edit {

// Puts the planned partition into the model table.
void to_model();
// The resizer's work in real mode; false after a failure (error set).
bool execute_on_disk();
// Forgets the boot-area target the last edit moved (start-up, shut-down).
void forget_boot_area_memory();
// The disk's copy list keeps the free areas as they were when last
// computed; the one the result went into is replaced by what is left of it.
void refresh_copy_list(stddisk* d, da_sector first, da_sector count);

}  // namespace partition_edit
