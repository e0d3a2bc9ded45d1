#pragma once
// One partition-table entry held decoded, and the codec between a table's
// sector on the disk and its four decoded entries.
#include "diskaccess/table_entry.h"
#include "diskaccess/da_types.h"
#include "diskaccess/holder_chain.h"

#include <array>
#include <cstdint>

class holder;
class stddisk;
class table_holder;

// Reads a table's sector into its entries (a sector without a signature
// leaves them alone; an overlay disk's MBR is not read). False when the
// sector could not be read.
bool table_sector_read(stddisk* disk, table_holder* table);
// Writes a table's entries, its boot-area record and (on a new MBR) the boot
// code; false when the write failed.
bool table_sector_write(stddisk* disk, table_holder* table);
// Whether the disk carries an overlay (or another special state) in sector 0.
bool disk_state_check(stddisk* disk);

// For its life, the table reads of this thread ask no read-error question:
// a sector that fails, or that an earlier "ignore all" would skip, is a
// failed read. A check of the tables compares; it is not a read the user
// must answer.
class quiet_table_reads {
public:
    quiet_table_reads();
    ~quiet_table_reads();
    quiet_table_reads(const quiet_table_reads&) = delete;
    quiet_table_reads& operator=(const quiet_table_reads&) = delete;

private:
    bool outer_;
};
