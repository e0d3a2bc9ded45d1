#pragma once
// Comparing table chains by what the disk held in their sectors.
#include "diskaccess/table_reread.h"

class holder;

// Whether two chains have the same table sectors, each with the bytes the
// disk held there when it was read or written; tables that never were on
// the disk (new ones of the model) do not count.
bool same_tables_on_disk(holder* a, holder* b);
