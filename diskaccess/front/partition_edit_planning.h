#pragma once
// Planning the partition edit: the free area it goes into, the sizes the
// file system allows there and the place and size chosen, worked out with
// the resizer's calculations and cylinder alignment after every change.
namespace partition_edit {

// Plans the edit again; a failure is left in the front's error.
void apply();

}  // namespace partition_edit
