#pragma once
// Attribute and disk operations of the front and the built-in overwrite.
#include "diskaccess/da_types.h"

#include <cstdint>

class stddisk;
class holder;
struct da_command_outcome;

// Overwrites `count` sectors from `first` with `passes` passes of 0x00 and
// 0xFF in turn, the last pass always zeros. True when done or cancelled (the
// commit stops on the flag itself); false when a write or flush failed.
bool da_overwrite(stddisk* disk, da_sector first, da_sector count, std::uint32_t passes);

// Removes a partition as the delete command does (file-system entry dropped
// in real mode, letter given back), without pending record or notice.
void da_remove_partition(holder* h, bool keep_table);

// Removes every partition of the disk and leaves an empty root table; in
// real mode the empty table is written and `passes` overwrite passes run.
// As a command it tells the operation hook and records its pending work.
void da_empty_disk(stddisk* d, std::uint32_t passes, bool as_command);

// Copies the partition layout and every partition of the disk whose handle
// is the argument onto the current disk.
void da_copy_disk(da_command_outcome& r);
