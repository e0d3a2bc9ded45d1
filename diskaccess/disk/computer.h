#pragma once
// Computers and their ordered disk lists. The position of a disk in its
// computer's list is the disk number users and the front see.
#include "diskaccess/disk_lookup.h"
#include "disk/da_list.h"
#include "diskaccess/da_types.h"
#include "diskaccess/disk.h"

#include <cstdint>
#include <functional>
#include <vector>

class vol_handler;
class holder;

// Where a known file system was last seen, to follow partitions from one
// rescan to the next.
struct fs_location {
    fs_location* next = nullptr;
    fs_location* prev = nullptr;
    std::uint32_t fs_id = 0;
    da_value disk_handle = 0;
    da_sector first = 0;
    da_sector count = 0;
};

// Bits of a disk's flags word used by the rescan.
enum : std::uint32_t {
    DISK_FLAG_FOUND = 1,    // seen by the last discovery
    DISK_FLAG_GONE = 2,     // to be dropped
    DISK_FLAG_COPIES = 4,   // copy list still current
    DISK_FLAG_REREAD = 8,   // tables to be read again
};

class da_computer {
public:
    da_computer();
    virtual ~da_computer();
    da_computer(const da_computer&) = delete;
    da_computer& operator=(const da_computer&) = delete;

    virtual vol_handler* new_volume() { return nullptr; }
    virtual holder* holder_by_letter(const char16_t* text);
    virtual bool is_usable() const { return true; }
    virtual std::uint32_t info_word() const { return 0; }
    virtual bool discover(std::uint32_t init_flags);
    virtual bool reserved() const { return true; }
    virtual bool assign_mount_letters() { return false; }

    da_computer* next = nullptr;
    da_computer* prev = nullptr;
    da_list<stddisk> disks;
    da_list<fs_location> locations;
    std::uint8_t changed = 0;
    stddisk* designated = nullptr;
    std::uint32_t busy = 0;
    std::uint32_t free_letters = 0;        // bit n: letter 'C' + n is free
    std::uint32_t saved_free_letters = 0;
    std::uint32_t id = 0;
    std::uint8_t letters_applied = 0;
    std::uint8_t spare = 0;
    std::uint32_t scheme = 7;
    std::uint32_t own_letter_scheme = 8;   // 8 = none
    std::uint32_t refresh_flags = 0;       // bit 0 discover, bit 1 report a change
    std::uint8_t order_flag = 0;           // 0 sort disks without BIOS number by bus
};

class local_computer : public da_computer {
public:
    explicit local_computer(std::uint32_t init_flags);
    ~local_computer() override;

    vol_handler* new_volume() override;
    holder* holder_by_letter(const char16_t* text) override;
    std::uint32_t info_word() const override { return word_a; }
    bool discover(std::uint32_t init_flags) override;
    bool assign_mount_letters() override;

    std::uint32_t word_a = 0;
    std::uint32_t word_b = 0;
};

// The computer list.
da_list<da_computer>& da_computers();
local_computer* local_computer_get();
local_computer* local_computer_get_or_create(std::uint32_t init_flags);
da_computer* da_find_computer(std::uint32_t id);
da_computer* da_next_computer(da_computer* after,
                              const std::function<bool(da_computer*)>& predicate = {});
void delete_computers_matching(const std::function<bool(da_computer*)>& predicate);
bool any_computer_changed();
void save_letter_masks();
void restore_letter_masks();

// Disk lookups.
stddisk* da_next_disk(stddisk* disk);
stddisk* disk_by_bios_number(da_computer* computer, std::uint8_t number);
stddisk* first_bios_disk(stddisk* disk);
stddisk* disk_by_signature(da_computer* computer, std::uint32_t signature, bool* duplicate);
stddisk* disk_by_reserved_value(da_computer* computer, std::uint32_t value);
std::uint32_t computer_id_of(const stddisk* disk);
da_value handle_of(const stddisk* disk);

// Disk order. bus_flag 1 puts IDE before SCSI (the front's order), 0 puts
// SCSI first (discovery's order).
bool disk_less(const stddisk* a, const stddisk* b, bool bus_flag);
// Stable sort by disk_less.
void sort_disks(std::vector<stddisk*>& disks, bool bus_flag);
std::vector<stddisk*> bios_disks(da_computer* computer);
std::vector<stddisk*> all_disks_bus_sorted(da_computer* computer, const std::vector<stddisk*>& given);
std::vector<stddisk*> all_disks_list_order(da_computer* computer, const std::vector<stddisk*>& given);

// Sector-0 helpers. The signature is the word at byte 440 (0 when sector 0
// cannot be read).
void read_signature(stddisk* disk);
// Copies the boot code of `sector` (bytes 0-445, or with `keep` bytes 0-425
// and 440-445, so the boot-area record stays) over the disk's sector 0; the
// partition entries are left alone.
[[nodiscard]] bool write_boot_code(const std::uint8_t* sector, stddisk* disk, bool keep);
// Asks the kernel to re-read the partition table of every written disk.
void reread_all_tables();

// The disk scan of start-up and of a rescan; returns the result bits
// (bit 0 something changed, bit 1 letters changed).
std::uint32_t refresh(da_computer* computer, std::uint32_t init_flags);

// The table part of a refresh (reading tables afresh, checking them, the
// copy lists) belongs to the partition-table code, which installs it here.
// It gets the result bits so far and the refresh flags, returns the new bits.
using table_refresh_fn = std::uint32_t (*)(da_computer* computer, std::uint32_t result,
                                           std::uint32_t refresh_flags);
void da_set_table_refresh(table_refresh_fn fn);

// Disk-change notices: while the counter is above 0 a change is reported at
// once; at 0 one notice waits for the next enter.
void da_disk_changes_enter();
void da_disk_changes_leave();
void da_disk_changes_reset();
int da_disk_changes_counter();
void da_report_disk_change();
