#pragma once
// Partition tables on the disk: the master boot record and its chain of
// extended tables, walked into holders and written back, the boot-area
// record with its hidden-partition scheme, CHS and LBA repairs, type
// predicates and type names.
#include "tables/holder.h"

#include <array>
#include <cstdint>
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
    holder** slot = nullptr;
    holder* private_slot = nullptr;
    bool finished = false;
    bool list_walk = false;  // a disk without table chains: its holder list
    // Table sectors and data ranges met so far, to catch chains that loop.
    std::vector<sector_extent> met;
};

using ptable_leave_callback = void (*)(ptable_walker* walker, void* argument);

void ptable_walker_init(ptable_walker* walker, stddisk* disk, std::uint32_t mode, holder** slot);
holder** ptable_walker_entry(ptable_walker* walker);
holder* ptable_walker_holder(ptable_walker* walker);
// Makes the current entry's holder exist and applies the mode; true at the end.
bool ptable_walker_visit(ptable_walker* walker);
// Moves on; false at the end.
bool ptable_walker_next(ptable_walker* walker, ptable_leave_callback callback = nullptr,
                        void* argument = nullptr);
// A whole walk; returns false when the walker met an error.
[[nodiscard]] bool ptable_walk(stddisk* disk, std::uint32_t mode, holder** slot = nullptr);
// The decoded entry of the walker's current position, or none at the root.
decoded_entry* ptable_walker_current_entry(ptable_walker* walker);

// Reads every table of the chain without touching the holder list; true
// when the chain is sound.
[[nodiscard]] bool ptable_read_chain(stddisk* disk, holder** slot = nullptr);
// True when no table of the chain failed to read or broke the chain.
bool ptable_chain_sound(const holder* root);

da_sector ptable_entry_start(const decoded_entry& entry, stddisk* disk, da_sector table_sector);
void ptable_entry_fix_chs(decoded_entry* entry, stddisk* disk, da_sector table_sector);
bool fix_lba_partition_types(da_computer* computer, bool recheck, stddisk* disk, bool mark);
void set_lba_type(holder* h, bool lba, bool mark);
// The CHS FAT12/16 type for a partition of `count` sectors.
std::uint8_t chs_fat16_type(const holder* h);
const char* da_partition_type_name(std::uint8_t type);
bool disk_state_check(stddisk* disk);

// Type predicates.
bool is_extended_partition_type(std::uint8_t type);
bool is_lba_partition_type(std::uint8_t type);
bool is_chs_fat16_type(std::uint8_t type);
bool is_fat16_type(std::uint8_t type);
bool is_fat32_type(std::uint8_t type);
bool is_fat_type(std::uint8_t type);
bool is_fat_or_ntfs_type(std::uint8_t type);
bool is_chs_fat16_or_ntfs_type(std::uint8_t type);
bool is_overlay_type(std::uint8_t type);
bool same_type_family(std::uint8_t a, std::uint8_t b);
bool same_fat_family(std::uint8_t a, std::uint8_t b);
bool is_usable_partition_type(std::uint8_t type, bool strict);

// The boot-area record of a partition sector.
struct boot_area_parse {
    int layout = 0;  // 0 none, 14, 16, or 1 for the older layout
    std::array<std::uint8_t, 4> type_map{};
    bool has_start = false;
    da_sector start = 0;
    std::array<std::uint8_t, 3> bytes{};
};
// The older layout's packed CHS start is unpacked on the disk's geometry.
boot_area_parse parse_boot_area(const std::uint8_t* sector, const smart_op_disk* disk);
// Writes the 14-byte layout with its checksum into bytes 426-439.
void write_boot_area(std::uint8_t* sector, const std::array<std::uint8_t, 4>& type_map,
                     da_sector start, const std::array<std::uint8_t, 3>& bytes);
// Sum of bytes 426-439 modulo 256 (0 for a sound record).
std::uint8_t boot_area_checksum(const std::uint8_t* sector);

// The 512-byte sector whose first 426 bytes become the boot code of a new MBR.
const std::array<std::uint8_t, 512>& mbr_boot_code_template();

// --- the two chains of a disk ---------------------------------------------------------

// Reads the disk's tables afresh into its model table (the old one dropped).
[[nodiscard]] bool read_model_table(stddisk* disk);
// Checks the tables read-only, makes the real table from the model when
// there is none, and checks again with mode 1.
bool refresh_disk_model(stddisk* disk);
void real_from_model();
void model_from_real();
void rebuild_copy_list(stddisk* disk);
// Installs the table part of the computers' refresh.
void install_table_refresh();
