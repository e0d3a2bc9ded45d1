#pragma once
// The disk copy (disk_copy.cpp says how it goes).
struct da_command_outcome;

// Copies the partition layout and every partition of the disk whose handle
// is the argument onto the current disk.
void da_copy_disk(da_command_outcome& r);
