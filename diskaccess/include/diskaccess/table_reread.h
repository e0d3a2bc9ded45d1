#pragma once
// A second read of a disk's partition tables before anything is written by
// them: the master boot record and its extended chain, read from the device
// again and compared with those the disk's model was read from.
#include <cstdint>

class stddisk;

enum da_tables_state : std::uint32_t {
    DA_TABLES_SAME = 0,        // as the model was read from, or as written here since
    DA_TABLES_CHANGED = 1,     // another layout: nothing may be written by the old one
    DA_TABLES_UNREADABLE = 2,  // a table sector could not be read: as good as changed
};

// Reads the disk's tables from the device again and compares them; the
// model and the disk object stay as they are. A disk without tables is the
// same.
da_tables_state da_reread_tables(stddisk* disk);
