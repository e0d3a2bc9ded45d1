#pragma once
// One partition-table entry held decoded.
#include "diskaccess/da_types.h"
#include "diskaccess/holder_chain.h"

#include <array>
#include <cstdint>

class stddisk;

// Hidden states of a table entry.
enum : std::uint32_t {
    HIDDEN_NONE = 0,
    HIDDEN_TYPE_BIT = 1,  // the type's 0x10 bit (or 0xBB with a type map)
    HIDDEN_TYPE_MAP = 2,  // type 0 on disk, the real type in the boot-area record
};

// A bit of a holder's flag word (DA_HOLDER_FLAGS): a table whose sector
// could not be read, or the area such a table describes (no partition, no
// free space: what lies there is unknown).
enum : std::uint32_t {
    DA_HOLDER_UNREAD = 2,
};

// One partition-table entry held decoded: the 16 on-disk bytes, the hidden
// state and the holder that the entry describes, which the entry owns (a
// table owns its chain). Entries move; they are never copied with their holder.
struct decoded_entry {
    std::array<std::uint8_t, 16> raw{};
    std::uint32_t hidden = HIDDEN_NONE;
    owned_holder target;

    std::uint8_t boot() const { return raw[0]; }
    std::uint8_t type() const { return raw[4]; }
    void set_type(std::uint8_t t) { raw[4] = t; }
    std::uint8_t* chs_first() { return raw.data() + 1; }
    std::uint8_t* chs_last() { return raw.data() + 5; }
    const std::uint8_t* chs_first() const { return raw.data() + 1; }
    const std::uint8_t* chs_last() const { return raw.data() + 5; }
    std::uint32_t start() const;
    std::uint32_t count() const;
    void set_start(std::uint32_t value);
    void set_count(std::uint32_t value);
    bool empty() const { return type() == 0; }
    // Clears the bytes and the hidden state and releases the holder.
    void clear() { *this = decoded_entry{}; }
};

// Where an entry's partition starts: extended entries count from the
// primary extended partition, the others from their table's sector.
da_sector ptable_entry_start(const decoded_entry& entry, stddisk* disk, da_sector table_sector);
// Fills in an entry's LBA fields from its CHS ones, or the other way round,
// where one of the two is missing.
void ptable_entry_fix_chs(decoded_entry* entry, stddisk* disk, da_sector table_sector);
