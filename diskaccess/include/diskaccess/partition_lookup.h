#pragma once
// Whether a partition of the model starts at a sector.
#include "diskaccess/da_types.h"

// True when a partition of any disk starts at `first`.
bool da_any_partition_starts_at(da_sector first);
