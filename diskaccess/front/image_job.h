#pragma once
// The image job: an image of the selected disks and partitions written
// through a job object that the client supplies (the object and the image
// format it writes lie outside the library). Holder visitors walk the disks
// and partitions in a defined order for it; the descriptions are the records
// the job receives (and an image-described computer is built from).
#include "diskaccess/da_types.h"
#include "diskaccess/hooks.h"
#include "resizer/errors.h"
#include "resizer/partition_records.h"
#include "tables/holder_search.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class holder;
class stddisk;
struct da_fs_info;

using da_disk_description = std::array<std::uint8_t, 108>;
using da_partition_description = std::array<std::uint8_t, 32>;

// What the library asks of a job object. Each step answers a message record
// of the resizer's form, or none.
class da_image_job_object {
public:
    virtual ~da_image_job_object() = default;
    virtual void set_text_buffer(da_value text) = 0;
    virtual void add_partition(da_fs_info* entry) = 0;
    virtual const resizer::MessageRecord* start() = 0;
    virtual const resizer::MessageRecord* write_disk(const da_disk_description& description, stddisk* disk,
                                                     const std::vector<sector_extent>& extents,
                                                     resizer::CancelFlag cancel, da_step_progress_hook progress,
                                                     bool job_disk) = 0;
    virtual const resizer::MessageRecord* write_partition(da_fs_info* entry,
                                                          const da_partition_description& description,
                                                          da_step_progress_hook progress, bool job_disk) = 0;
    virtual const resizer::MessageRecord* finish() = 0;
    // True: the disks with chosen partitions go first (the ordered walk).
    virtual bool ordered() const = 0;
};

// The 108-byte description of a disk; none when a value does not fit its
// 32-bit field (a disk past 2 TiB of 512-byte sectors).
std::optional<da_disk_description> da_describe_disk(const stddisk* d);
// The 32-byte description of a partition as the job writes it.
da_partition_description da_describe_partition(const holder* h, const da_fs_info* entry);

// A holder visitor: each visit returns true to stop the walk.
class da_backup_base_loop {
public:
    explicit da_backup_base_loop(da_image_job_object* job = nullptr) : job(job) {}
    virtual ~da_backup_base_loop() = default;
    virtual bool visit_disk(stddisk*) { return false; }
    virtual bool visit_holder(holder*) { return false; }

    da_image_job_object* job;
    stddisk* last_disk = nullptr;
};

// Every partition of every computer in order; true when a visit stopped it.
bool da_walk_plain(da_backup_base_loop& visitor);
// With a job object that asks for it (and one set by code 102): first the
// disks with chosen partitions (chosen ones first), then the others;
// otherwise the image-job holder's disk first, that holder leading.
bool da_walk_ordered(da_backup_base_loop& visitor);

// The front's image-job codes.
void da_image_job_reset();                       // 22
bool da_image_job_set(da_image_job_object* job);  // 102 (false: error 4)
void da_image_job_view(bool flag);               // 99
void da_image_job_text(da_value text);           // 100
void da_image_job_run(da_image_job_object* job); // 97; deletes the job
bool da_image_job_any_selected();                // get 97
// Forgets the job object set by code 102 without deleting it (shut-down).
da_image_job_object* da_image_job_current();
