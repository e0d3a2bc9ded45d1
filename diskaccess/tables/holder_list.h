#pragma once
// A disk's holder list (every holder in order of first sector), the release
// and copying of whole table chains, and the identities partitions are given.
#include "tables/holder.h"

#include <cstdint>

// Identities: odd for partitions read from a disk, even for those made here.
std::uint32_t next_odd_identity();
std::uint32_t next_even_identity();
std::uint32_t saved_even_identity();
void restore_even_identity(std::uint32_t value);

// Inserts at its place by first sector (after holders with the same start).
void holder_list_insert(stddisk* disk, holder* h);
void holder_list_unlink(stddisk* disk, holder* h);
// Unlinks every holder and releases those the list owns (its free space or
// plain copies); the rest belong to their tables.
void holder_list_clear(holder_list& list);
// Gives the list a holder to own (linking it is the caller's); returns it.
holder* holder_list_keep(holder_list& list, owned_holder h);
// Releases a holder the list owns (unlinking it is the caller's).
void holder_list_drop(holder_list& list, holder* h);
// Deletes a table chain with every holder its entries describe.
void release_table_chain(holder* root);
// A copy of a whole chain for `disk` (partitions on the same disk keep their
// identities and volumes).
owned_holder copy_table_chain(stddisk* disk, const table_holder* root);

