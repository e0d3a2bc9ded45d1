#pragma once
// The question put to the user when an object is found in use just before
// its first write, and the objects a run left out on the answer.
#include "diskaccess/in_use_question.h"

#include <cstdint>
#include <string>
#include <utility>

// How the tables room reads a disk's tables again (0: as the model was read
// from; 1: changed; 2: a table sector could not be read). Installed by it
// whenever it makes a holder: an object chosen by the tables of a disk
// with none made is as good as unreadable.
using da_tables_check_fn = std::uint32_t (*)(stddisk* disk);
void da_set_tables_check(da_tables_check_fn check);

// Whether a range left out in this run meets [first, first + count) of the
// disk (count 0: all of it).
bool da_left_out(const stddisk* disk, da_sector first, da_sector count);
// Cuts the sectors left out in this run from either end of the range
// (count 0: all of the disk, which is then left as it is). Nothing is cut
// from its middle: the caller finds that with da_left_out afterwards.
// False when nothing is left of the range.
bool da_trim_left_out(const stddisk* disk, da_sector& first, da_sector& count);
// A new run: nothing is left out, no table was emptied, nothing wiped.
void da_forget_left_out();
// The range of the disk was wiped whole in this run; whether a range lies
// inside one so wiped. By the device's path, as the emptied tables.
void da_note_wiped(const stddisk* disk, da_sector first, da_sector count);
bool da_wiped(const stddisk* disk, da_sector first, da_sector count);
// The disk's empty table was written in this run (a whole disk's wipe
// writes it before its overwrite, which may yet write nothing). Asked by
// the device's path: a rescan may have made a new disk object for it.
void da_note_table_emptied(const stddisk* disk);
bool da_table_emptied(const std::string& device_path);
