#pragma once
// The disk object of a disk handle.
#include "diskaccess/da_types.h"

class stddisk;

// Null when no disk has the handle.
stddisk* da_find_disk(da_value handle);
