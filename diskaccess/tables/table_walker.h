#pragma once
// The walker over a disk's chain of partition tables: the master boot record
// and the extended tables behind it, turned into holders as it goes and
// written back on the way up when asked to.
#include "tables/holder_search.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Walk modes (bits).
enum : std::uint32_t {
    WALK_REMOVE_EMPTY = 1,    // drop logical tables without data and with at most one link
    WALK_WRITE = 2,           // write changed tables on the way back up
    WALK_LIST_ALL = 4,        // every holder met goes into the holder list
    WALK_EXISTING = 8,        // no holder-list changes, no overlap marks
    WALK_NO_IDENTITY = 0x10,  // new partitions get identity 0
};

struct ptable_walker {
    stddisk* disk = nullptr;
    da_sector first = 0;
    da_sector count = 0;
    da_sector primary_extended_start = 0;  // what extended entries are written against
    da_sector logical_base = 0;            // what extended entries were read against
    da_sector extent_end = 0;
    std::array<std::uint32_t, 3> nesting{};
    bool first_entry = false;  // the current table's first data entry is still to come
    int index = 0;
    int pass = 0;  // 0 data entries, 1 extended entries
    table_holder* table = nullptr;  // none while at the root
    std::uint8_t type = 0;
    std::uint32_t mode = 0;
    bool error = false;
    bool chain_broken = false;  // an extended entry was not followed
    owned_holder* slot = nullptr;  // the owner of the current holder (an entry or a disk root)
    holder* cursor = nullptr;      // the current holder of a list walk
    bool finished = false;
    bool list_walk = false;  // a disk without table chains: its holder list
    // Table sectors and data ranges met so far, to catch chains that loop.
    std::vector<sector_extent> met;
};

using ptable_leave_callback = void (*)(ptable_walker* walker, void* argument);

void ptable_walker_init(ptable_walker* walker, stddisk* disk, std::uint32_t mode, owned_holder* slot);
owned_holder* ptable_walker_entry(ptable_walker* walker);
holder* ptable_walker_holder(ptable_walker* walker);
// Makes the current entry's holder exist and applies the mode; true at the end.
bool ptable_walker_visit(ptable_walker* walker);
// Moves on; false at the end.
bool ptable_walker_next(ptable_walker* walker, ptable_leave_callback callback = nullptr,
                        void* argument = nullptr);
// A whole walk; returns false when the walker met an error.
[[nodiscard]] bool ptable_walk(stddisk* disk, std::uint32_t mode, owned_holder* slot = nullptr);
// The decoded entry of the walker's current position, or none at the root.
decoded_entry* ptable_walker_current_entry(ptable_walker* walker);

// Reads every table of the chain without touching the holder list; true
// when the chain is sound.
[[nodiscard]] bool ptable_read_chain(stddisk* disk, owned_holder* slot = nullptr);
// True when no table of the chain broke the chain and none that could not
// be read was changed: the chain can be written (an unread table never is).
bool ptable_chain_sound(const holder* root);
// The first table of the chain that could not be read and that an edit
// changed, or none.
table_holder* ptable_changed_unread(holder* root);

// A warning about a disk's tables in the trace.
void ptable_warn(const std::string& text);
