#pragma once
// What the front knows of the file system of every partition. Asking the
// resizer is slow, so its answers live in a process-wide cache keyed by disk,
// first sector and size that outlives the rebuilds of the model: a rebuilt
// partition finds its old entry again. Each partition of the model carries a
// parameter record (`virt_fs`) built from its entry; operations change the
// record, the entry keeps what was analysed on the disk.
#include "diskaccess/fs_types.h"
#include "tables/holder.h"
#include "resizer/errors.h"
#include "resizer/partition_records.h"

#include <array>
#include <cstdint>
#include <string>

struct da_fs_info {
    resizer::PartitionParameters params;
    da_value disk_name = 0;  // the disk's handle when the letters were taken
    std::array<std::uint8_t, 8> letters{};
    std::array<std::uint32_t, 8> letter_words{};
    std::array<std::uint32_t, 3> numbers{};
    da_fs_info* next = nullptr;
    da_fs_info* prev = nullptr;
    holder* image_holder = nullptr;  // analysed by that holder's image instead of the resizer
    std::uint8_t claimed = 0;        // taken by a holder in the current refresh

    stddisk* disk() const;
};

// The parameter record of a partition of the model.
class virt_fs : public holder_user_data {
public:
    std::unique_ptr<holder_user_data> clone() const override;
    bool marks_fat12() const override;
    // Takes the parameters of the cache entry, when there is one.
    void adopt();
    // Whether the entry's analysis is out of date for `h`.
    bool needs_check(holder* h) const;
    // Analyses the entry again for `h`; on success the record takes its
    // parameters, keeping a label set meanwhile. The analysis's message, or
    // none (also without an entry).
    const resizer::MessageRecord* check(holder* h, bool check_flag, bool quiet);

    resizer::PartitionParameters params;
    da_fs_info* entry = nullptr;  // its cache entry, or none
    resizer::PartitionOptions options;  // options.fsIndex: the current file-system index
    std::uint8_t allow_grow = 0;
    std::uint8_t saved_type = 0;
    std::uint8_t boot_area_target = 0;
    std::uint32_t tag = 0;
    std::uint8_t letter = 0;  // 'C'..'Z' or 0
    std::uint8_t explicit_letter = 0;
    std::uint8_t inherit = 0;
    std::u16string merge_name;
    da_sector extent_first = 0;
    da_sector extent_size = 0;
};

// --- the cache -------------------------------------------------------------------

// The first unclaimed entry with the disk and first sector whose size is at
// most `size`; otherwise a new one, analysed through the resizer when a
// holder is given. Without a holder the disk, first and size given are used.
da_fs_info* da_fs_info_get(holder* h, resizer::CancelFlag cancel, bool check, stddisk* disk,
                           da_sector first, da_sector size);
// The first entry of the disk whose range touches [first, first + count)
// with one sector of slack.
da_fs_info* da_fs_info_find_overlap(stddisk* disk, da_sector first, da_sector count);
// Deletes every entry that the overlap test accepts; (disk, 0, 0) deletes
// every entry of the disk. Records pointing at a deleted entry lose it.
void da_fs_info_drop_range(stddisk* disk, da_sector first, da_sector count);
// Deletes the whole cache.
void da_fs_info_clear();
std::uint32_t da_fs_info_count();
da_fs_info* da_fs_info_first();

bool da_fs_info_stamp_changed(da_fs_info* entry, holder* h, bool remember);
bool da_fs_info_needs_analysis(da_fs_info* entry, holder* h);
// Full analysis with progress; none when nothing needed doing or all went
// well (ok tells which), else the resizer's message record.
const resizer::MessageRecord* da_fs_info_analyse(da_fs_info* entry, holder* h, bool check, bool* ok,
                                                 bool quiet);

// Builds every partition's record from the cache (after every model read).
void da_refresh_holders(bool take_letters);

// The holder's record, or none; setting replaces (none removes) it.
virt_fs* da_get_virt_fs(const holder* h);
void da_set_virt_fs(holder* h, std::unique_ptr<virt_fs> record);

// The analysis entry points the cache uses. They are the resizer's own by
// default; tests may put counting stand-ins in their place.
struct da_fs_analysers {
    const resizer::MessageRecord* (*info)(resizer::PartitionParameters*);
    const resizer::MessageRecord* (*check)(resizer::PartitionParameters*);
    const resizer::MessageRecord* (*full)(resizer::PartitionParameters*);
};
da_fs_analysers da_get_fs_analysers();
void da_set_fs_analysers(const da_fs_analysers& analysers);

// --- processors and type predicates ------------------------------------------------

bool da_processors_registered();
// For tests: forget the registration.
void da_forget_processors();

std::uint8_t da_default_type_for_fs(int index, bool lba, da_sector size, bool fat12);
bool da_type_takes_letter(std::uint8_t type);
std::uint32_t da_label_limit(int index);
std::uint32_t da_volume_id_size(int index);
int da_holder_is_fat12(const holder* h);
// The type byte of a holder, or for one without a table entry the default
// type of its file system.
std::uint8_t da_holder_type_or_default(const holder* h);

bool da_fs_is_ntfs(int index);
bool da_fs_has_blocks(int index);
bool da_fs_is_linux(int index);
bool da_fs_is_ext(int index);
bool da_fs_is_fat(int index);
bool da_fs_is_windows(int index);  // NTFS, HPFS or FAT
bool da_fs_is_named(int index);    // the set the operation texts name: 2-4, 6, 7

// The NTFS-letter switch (off after init) and the FAT32-letter switch (on).
void da_set_letter_switches(bool ntfs, bool fat32);
bool da_ntfs_letter_switch();
bool da_fat32_letter_switch();
