#pragma once
// Creating partitions in the model table and changing their entries: slot,
// type and hidden state.
#include "tables/holder.h"

#include <cstdint>

// A new partition in the model table of `disk`. `relative_start` is the gap
// between a new logical table and its partition; `slot` 0 to 3 asks for a
// place among the entries (else any). None when no entry can take it.
partition_holder* create_partition(stddisk* disk, da_sector first, da_sector relative_start,
                                   da_sector count, bool primary, std::uint8_t type,
                                   remove_options* options, bool mark, int slot = -1);
// Whether a logical partition whose table lies at `table_sector` and which
// ends at `last` can join the disk: the extended partition, grown to hold it,
// would cover no primary (without one, the MBR has a slot for a new one).
bool logical_place_ok(stddisk* disk, da_sector table_sector, da_sector last);
// Moves entries so that `slot` is free for a new one.
void make_room(table_holder* table, int slot);

void set_hidden_states(da_computer* computer, stddisk* disk, std::uint32_t state, bool mark);
void set_hidden_state(holder* h, std::uint32_t state, bool mark);
bool set_partition_type(holder* h, std::uint8_t type, bool mark);
bool move_entry_slot(holder* h, int slot, bool mark);
