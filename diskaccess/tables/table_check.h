#pragma once
// The pass that follows every change of the model: holder lists rebuilt from
// the model tables, partitions numbered, free space found and drive letters
// given the way DOS-family systems give them.
#include "tables/holder.h"

#include <cstdint>
#include <vector>

// Number of letter schemes and numbering schemes.
constexpr std::uint32_t LETTER_SCHEMES = 8;
constexpr std::uint32_t NUMBER_SCHEMES = 3;

// Letter word bits.
enum : std::uint32_t {
    LETTER_STRICT_CHS = 1,
    LETTER_LBA_ONLY = 2,
};

// mode: walk mode bits; the write bit applies to `disk` only, the remove
// bit to `disk` or (none given) every disk. False without a usable computer,
// when a table could not be read or followed, or, with the write bit, when
// a changed table of `disk` was not written (the disk is then marked
// `tables_unsure`): a command that writes fails with it.
[[nodiscard]] bool check_partition_tables(da_computer* computer, std::uint32_t mode, stddisk* disk);
// The same pass for a change of the model alone: it writes nothing (no
// write bit), and what it finds stays in the holders' flags.
void recheck_tables(da_computer* computer, stddisk* disk, std::uint32_t mode = 0);

bool assign_letter(table_holder* table, int index, std::uint32_t scheme, std::uint8_t* counter,
                   bool require_active, std::uint32_t* flags, bool lba_allowed);
void letters_for_scheme(std::uint32_t scheme, std::uint8_t* counter,
                        const std::vector<stddisk*>& disks, bool strict);
