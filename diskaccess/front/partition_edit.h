#pragma once
// The partition edit: how a partition is created, copied, moved, resized or
// given a new file system. A begin code opens it, the edit values change it
// and every change is planned at once with the resizer's calculations (free
// area, size limits, cylinder alignment); the end code, or a command that
// touches another partition, carries it out: on the model in virtual mode,
// with pending records in sizing mode, and on the disks through the resizer
// during a commit.
//
// Below the front's entry points, the steps the attribute and delete
// commands share.
#include "diskaccess/da_types.h"

#include <cstdint>

class holder;
struct da_command_outcome;

// Begin (9, 10, 11-13) and end (16) of an edit, as commands of the front.
void da_edit_begin(da_command_outcome& r);
void da_edit_end(da_command_outcome& r);
// Drops an open edit without carrying it out.
void da_edit_drop();

// Begins an edit of the given kind (9 to 13) on the current holder; returns
// the kind it became (0 when it failed).
std::uint32_t da_begin_edit(std::uint32_t kind);
// Plans the edit again after a change of its values.
void da_apply_edit();
// Carries out and closes the open edit.
void da_end_edit();

// Whether `h` (or, with none, the new partition under edit) is what the open
// edit changes: attribute commands then only change the edit.
bool da_edit_owns(const holder* h);
// Deletes the partition under edit: its source and record are dropped and,
// when it is in the model already, it is removed like any other partition.
// Returns the holder still to be removed (none when nothing is left);
// `recorded` tells whether the pending record of the delete was made.
holder* da_edit_delete(bool* recorded);
