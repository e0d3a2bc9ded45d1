#pragma once
// Attribute and disk operations of the front and the built-in overwrite.
#include "diskaccess/da_types.h"

#include <cstdint>
#include <memory>

class stddisk;
class holder;
struct da_command_outcome;
struct da_holder_copy;

// Attribute and disk operations (2, 14, 34, 36, 37, 38, 46, 49, 50, 51, 62,
// 64, 65, 67), as commands of the front.
void da_disk_operation(da_command_outcome& r);

// Overwrites `count` sectors from `first` with `passes` passes of 0x00 and
// 0xFF in turn, the last pass always zeros. True when done or cancelled (the
// commit stops on the flag itself); false when a write or flush failed.
[[nodiscard]] bool da_overwrite(stddisk* disk, da_sector first, da_sector count, std::uint32_t passes);

// Removes a partition as the delete command does (file-system entry dropped
// in real mode, letter given back), without pending record or notice.
void da_remove_partition(holder* h, bool keep_table);

// The drive letter a partition gets after its letter, hidden state or type
// changed: the one it held is given back first; an explicit letter is taken
// only when free; otherwise a visible partition of a type that takes letters
// gets the wanted one when free, else the lowest free one. Letters are given
// only where the computer assigns its own (mount manager present).
std::uint8_t da_assign_letter(holder* h, std::uint8_t held, std::uint8_t wanted, bool explicit_letter,
                              std::uint8_t type);

// A copy of the disk's first holder, or of a whole-disk partition when it
// has none: what the records of whole-disk copies show as their source.
std::unique_ptr<da_holder_copy> da_first_holder_copy(stddisk* d);

// Removes every partition of the disk and leaves an empty root table; in
// real mode the empty table is written and `passes` overwrite passes run.
// As a command it tells the operation hook and records its pending work.
void da_empty_disk(stddisk* d, std::uint32_t passes, bool as_command);

// A disk whose sector 0 is kept in sector 1 by an overlay takes no copy of
// another disk's first track: sectors 0 and 1 of it are one real sector and
// the copy would write over its table. True when refused: in real mode the
// error hook says why and the command fails (error 8, the commit stops),
// otherwise the target is unsuitable (error 11). Nothing is written.
bool da_refuse_overlay_target(stddisk* d, std::uint32_t code);
