/*
 * Drives a client-supplied job object through the selected disks and partitions: it locks their
 * volumes, checks file systems that need it, and hands each disk and partition over with a
 * fixed-size description. Selection lives in two numbers, a disk's user value and a partition's
 * client word, and the walks offer visitors only partitions selected by either. Small visitors
 * carry the separate steps, so a full run is a series of walks: lock, check, prepare, write.
 * Locking has to come first, because the checks, the ordered walk and the descriptions all read
 * the lock results. The same ordered walk also serves the view, which records pending operations
 * instead of writing.
 */
#include "front/image_job.h"

#include "disk/cancel_flag.h"
#include "disk/computer.h"
#include "front/front_context.h"
#include "front/fs_info.h"
#include "front/pending.h"
#include "tables/holder.h"
#include "tables/pattern_search.h"
#include "tables/volume_lock.h"

#include "diskaccess/device_use.h"
#include "runtime/le_bytes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {

bool job_cancelled() { return da_cancel_requested(); }

// A file-system state whose volume is locked for the job: locked (bit 0 or
// 1) and not refused (bit 2).
bool locked_for_job(std::uint32_t state) { return (state & 3) != 0 && (state & 4) == 0; }

// --- the visit step and the walks ---------------------------------------------------------------

bool visit_step(da_backup_base_loop& v, holder* h) {
    // True means stop, so a null holder ends the walk, while the false returns below only pass
    // over one partition.
    if (!h)
        return true;
    stddisk* d = h->get_disk();
    if (!d)
        return false;
    // Client word 3 excludes a partition even when its disk is selected; otherwise a non-zero
    // value on either side is enough.
    if ((h->client_word() == 0 && d->user_value() == 0) || h->client_word() == 3)
        return false;
    // A disk is visited just before its first selected partition, so a disk with none gets no
    // visit. This relies on a walk keeping each disk's partitions together.
    if (d != v.last_disk) {
        v.last_disk = d;
        if (v.visit_disk(d))
            return true;
    }
    return v.visit_holder(h);
}

template <class F>
void job_for_each_disk(F f) {
    for (da_computer* c = da_computers().first; c; c = c->next)
        for (stddisk* d = c->disks.first; d; d = d->next)
            f(d);
}

// The pointers are gathered before any visit, so a walk follows this list and not the live chain.
std::vector<holder*> job_partitions(const stddisk* d) {
    std::vector<holder*> out;
    for (holder* h = d->holders.first; h; h = h->next)
        if (h->is_partition())
            out.push_back(h);
    return out;
}

// --- visitors -------------------------------------------------------------------------------------

struct is_loop : da_backup_base_loop {
    bool found = false;
    bool visit_holder(holder*) override { return found = true; }
};

struct count_locks_loop : da_backup_base_loop {
    std::uint64_t count = 0;
    bool visit_holder(holder* h) override {
        // Counts volumes with no state bits set, which is why this walk has to run before the
        // locking one.
        if (h->lock_state() == 0)
            ++count;
        return false;
    }
};

struct lock_loop : da_backup_base_loop {
    bool visit_holder(holder* h) override {
        h->lock_volume(LOCK_WRITING | LOCK_DISMOUNT, false);
        // Chosen for writing: locked for writes alone.
        h->set_client_byte((h->lock_state() & 7) == 1 ? 1 : 0);
        return job_cancelled();
    }
};

// Depends on the lock state, so it answers false for every volume until the locking walk has
// locked some.
bool wants_check(holder* h) {
    const virt_fs* r = da_get_virt_fs(h);
    return r && locked_for_job(h->lock_state()) && r->needs_check(h);
}

struct count_checks_loop : da_backup_base_loop {
    std::uint64_t count = 0;
    bool visit_holder(holder* h) override {
        if (wants_check(h))
            ++count;
        return false;
    }
};

struct check_loop : da_backup_base_loop {
    bool visit_holder(holder* h) override {
        if (wants_check(h))
            da_get_virt_fs(h)->check(h, true, false);
        return job_cancelled();
    }
};

struct prepare_loop : da_backup_base_loop {
    using da_backup_base_loop::da_backup_base_loop;
    bool visit_holder(holder* h) override {
        // The disk's value is copied down to its partitions because the writing walk clears it
        // after the disk step. With disk value 2 and client words 0, the words become 2 and the
        // partitions still pass the selection test once the disk is back at 0.
        const std::uint32_t wanted = h->get_disk()->user_value();
        if (h->client_word() < wanted)
            h->set_client_word(wanted);
        // Partitions without a file system entry are not announced to the job, and the writing
        // walk skips them too.
        if (const virt_fs* r = da_get_virt_fs(h); r && r->entry && job)
            job->add_partition(r->entry);
        return false;
    }
};

struct main_loop : da_backup_base_loop {
    using da_backup_base_loop::da_backup_base_loop;
    const resizer::MessageRecord* message = nullptr;
    // Both failure fields stay 0 when the job fails in its start or finish step, as no disk or
    // partition is then at fault.
    da_value failed_disk = 0;
    std::uint32_t failed_holder = 0;
    stddisk* job_disk = nullptr;

    bool visit_disk(stddisk* d) override {
        const auto description = da_describe_disk(d);
        // A disk whose numbers do not fit the description stops the whole walk before the job sees
        // it.
        if (!description) {
            message = resizer::msg::InvalidPartitionSize;
            failed_disk = d->handle();
            return true;
        }
        // Stays empty in two cases: value 0, where the disk is visited only for its partitions,
        // and values above 1. Only value 1 passes the free areas.
        std::vector<sector_extent> extents;
        if (d->user_value() != 0) {
            da_call_operation_hook(DA_WRITE_IMAGE);
            // The whole disk is imaged above 1: nothing counts as free.
            if (d->user_value() <= 1)
                extents = free_extents(d);
        }
        message = job->write_disk(*description, d, extents, da_cancel_requested, da_get_step_progress_hook(),
                                  d == job_disk);
        if (message) {
            failed_disk = d->handle();
            return true;
        }
        // Cleared only after success. From here the disk's partitions are selected by their own
        // client words alone.
        d->set_user_value(0);
        return false;
    }
    bool visit_holder(holder* h) override {
        virt_fs* r = da_get_virt_fs(h);
        if (!r || !r->entry)
            return false;
        da_call_operation_hook(DA_HOLDER_CLIENT_WORD);
        // Set just before the write, since the job receives this same entry and finds the boot
        // area's start in it.
        r->entry->params.bootRecords[0] = locate_boot_area_reference(0, h, false).start;
        message = job->write_partition(r->entry, da_describe_partition(h, r->entry), da_get_step_progress_hook(),
                                       h->get_disk() == job_disk);
        if (message) {
            failed_disk = h->get_disk()->handle();
            failed_holder = h->identity();
            return true;
        }
        // The word and the lock are given up only after the write, because the description built
        // above reads both.
        h->set_client_word(0);
        h->unlock_volume(LOCK_WRITING);
        return false;
    }
};

// Sectors the image of a disk takes: the whole disk above 1, else what is
// not free space.
std::uint64_t imaged_sectors(stddisk* d) {
    // For example, last sector 999 means 1000 sectors; with 300 free, value 1 gives 700 and value
    // 2 gives 1000. The cap on the free total keeps the unsigned subtraction from wrapping.
    const std::uint64_t all = d->last_sector + 1;
    if (d->user_value() > 1)
        return all;
    std::uint64_t free = 0;
    for (const sector_extent& e : free_extents(d))
        free += e.count;
    return all - std::min(all, free);
}

// Records what the job would do, for the view of pending operations.
struct op_loop : da_backup_base_loop {
    using da_backup_base_loop::da_backup_base_loop;
    bool visit_disk(stddisk* d) override {
        const std::uint32_t value = d->user_value();
        if (value == 0)
            return false;
        // A disk may have no table holder; the operation is then recorded without a copy.
        holder* table = d->model_table();
        auto copy = table ? std::make_unique<da_holder_copy>(table) : nullptr;
        if (da_pending_op* op = da_estimate_operation(DA_WRITE_IMAGE, std::move(copy), nullptr, nullptr,
                                                      imaged_sectors(d), value))
            op->argument = value;
        return false;
    }
    bool visit_holder(holder* h) override {
        if (!da_get_virt_fs(h))
            return false;
        // Takes the larger of the two values, as the preparing step of a real run does, but leaves
        // the client word unchanged. A size is given only above 1.
        const std::uint32_t value = std::max(h->client_word(), h->get_disk()->user_value());
        if (da_pending_op* op = da_estimate_operation(DA_HOLDER_CLIENT_WORD, std::make_unique<da_holder_copy>(h),
                                                      nullptr, nullptr, value > 1 ? h->count : 0, value))
            op->argument = value;
        return false;
    }
};

// Counts and locks the volumes of every chosen partition; the count.
std::uint64_t lock_all() {
    // Counted first, since locking changes the states being counted; the hook then gets the total
    // once, after all the locking.
    count_locks_loop counting;
    da_walk_plain(counting);
    lock_loop locking;
    da_walk_plain(locking);
    if (counting.count)
        da_call_lock_progress_hook(0, counting.count, counting.count);
    return counting.count;
}

// The job object set by code 102: the one whose locks are taken.
da_image_job_object* set_job = nullptr;

}  // namespace

// --- descriptions ----------------------------------------------------------------------------------

std::optional<da_disk_description> da_describe_disk(const stddisk* d) {
    // The largest last sector that passes is 0xFFFFFFFF. The casts below rely on this test to lose
    // no bits.
    if (!d || d->last_sector > 0xFFFFFFFFu || d->highest_cylinder > 0xFFFFFFFFu)
        return std::nullopt;
    da_disk_description out{};
    std::uint8_t* p = out.data();
    Processor::Put32(p + 0, d->disk_number());
    Processor::Put32(p + 4, static_cast<std::uint32_t>(d->last_sector));
    // Sectors per track fill the low byte and the highest head starts at bit 8: 63 and 254 give
    // 0xFE3F.
    Processor::Put32(p + 8, std::uint32_t{d->sectors_per_track} | std::uint32_t{d->highest_head} << 8);
    Processor::Put32(p + 12, static_cast<std::uint32_t>(d->highest_cylinder));
    Processor::Put32(p + 16, d->sector_size);
    p[20] = d->has_bios_number ? 1 : 0;
    p[21] = d->bios_number;
    Processor::Put32(p + 24, d->location.kind);
    Processor::Put32(p + 28, d->location.host);
    Processor::Put32(p + 32, d->location.bus);
    Processor::Put32(p + 36, d->location.target);
    // The text field spans offsets 40 to 103. Copying at most 63 bytes leaves its last byte zero,
    // so the text stays terminated.
    const std::size_t n = std::min<std::size_t>(d->model_text.size(), 63);
    std::memcpy(p + 40, d->model_text.data(), n);
    // Offset 104: the job writes no partition tables.
    return out;
}

da_partition_description da_describe_partition(const holder* h, const da_fs_info* entry) {
    da_partition_description out{};
    std::uint8_t* p = out.data();
    const bool checked = entry && entry->params.checked;
    // Client word 2 gives 1 whatever the lock. Client word 1 gives 1 only for a locked volume
    // whose entry is missing or not checked, else 0.
    p[0] = (h->client_word() > 1 || (locked_for_job(h->lock_state()) && !checked)) ? 1 : 0;
    p[1] = h->is_primary() ? 1 : 0;
    p[2] = h->is_active() ? 1 : 0;
    Processor::Put32(p + 4, h->hidden_state());
    p[8] = h->type();
    // Eight letters take bytes 9 to 16; the three numbers below start at 20, 24 and 28 and end the
    // 32-byte record.
    for (std::uint32_t scheme = 0; scheme < 8; ++scheme)
        p[9 + scheme] = h->letter_in_scheme(scheme);
    for (std::uint32_t scheme = 0; scheme < 3; ++scheme)
        Processor::Put32(p + 20 + 4 * scheme, h->number_in_scheme(scheme));
    return out;
}

// --- walks -------------------------------------------------------------------------------------------

bool da_walk_plain(da_backup_base_loop& v) {
    // Forgetting the last disk lets a visitor be used for another walk and still get its first
    // disk visit.
    v.last_disk = nullptr;
    bool stopped = false;
    job_for_each_disk([&](stddisk* d) {
        // The disk loop cannot be left early, so after a stop the remaining disks get an empty
        // list.
        for (holder* h : stopped ? std::vector<holder*>{} : job_partitions(d))
            if (visit_step(v, h)) {
                stopped = true;
                break;
            }
    });
    return stopped;
}

bool da_walk_ordered(da_backup_base_loop& v) {
    v.last_disk = nullptr;
    bool stopped = false;
    const auto visit_all = [&](const std::vector<holder*>& holders) {
        for (holder* h : holders)
            if (!stopped && visit_step(v, h))
                stopped = true;
    };
    if (v.job && v.job->ordered() && set_job) {
        // Pass 1: disks with chosen partitions, those first; pass 2: the rest.
        for (int pass = 1; pass <= 2 && !stopped; ++pass)
            job_for_each_disk([&](stddisk* d) {
                const std::vector<holder*> all = job_partitions(d);
                // One chosen partition puts the whole disk into pass 1; each disk matches exactly
                // one pass, so none is walked twice.
                const bool chosen = std::any_of(all.begin(), all.end(), [](holder* h) { return h->client_byte(); });
                if (stopped || chosen != (pass == 1))
                    return;
                std::vector<holder*> order;
                // With partitions A, B and C and only C chosen, pass 1 visits C, A, B. Pass 2
                // keeps the disk's own order.
                std::copy_if(all.begin(), all.end(), std::back_inserter(order),
                             [&](holder* h) { return pass == 2 || h->client_byte(); });
                if (pass == 1)
                    std::copy_if(all.begin(), all.end(), std::back_inserter(order),
                                 [](holder* h) { return !h->client_byte(); });
                visit_all(order);
            });
        return stopped;
    }
    // The front stores the holder as a number. With none set, or one without a disk, the walk
    // below covers all disks in plain order.
    auto* first = reinterpret_cast<holder*>(da_ctx().image_job.holder);
    stddisk* first_disk = first ? first->get_disk() : nullptr;
    if (first_disk) {
        std::vector<holder*> order{first};
        // The leading holder is already in the list and would be visited twice without this test.
        for (holder* h : job_partitions(first_disk))
            if (h != first)
                order.push_back(h);
        visit_all(order);
    }
    job_for_each_disk([&](stddisk* d) {
        if (d != first_disk)
            visit_all(job_partitions(d));
    });
    return stopped;
}

// --- the front's entry points ----------------------------------------------------------------------

void da_image_job_reset() {
    da_image_job_state& s = da_ctx().image_job;
    s.value = 0;
    s.holder = 0;
    da_ctx().image_job_view = 0;
    // Passing 0 frees the text kept so far.
    da_image_job_text(0);
    s.object = 0;
    set_job = nullptr;
    // With both numbers at 0 the walks find nothing selected.
    job_for_each_disk([](stddisk* d) {
        d->set_user_value(0);
        for (holder* h : job_partitions(d))
            h->set_client_word(0);
    });
}

bool da_image_job_set(da_image_job_object* job) {
    if (!job)
        return false;
    // Only the pointer is kept here. The volumes are locked now, and a later run sees the set job
    // and does not lock again.
    set_job = job;
    da_ctx().image_job.object = reinterpret_cast<da_value>(job);
    lock_all();
    return true;
}

void da_image_job_view(bool flag) {
    // The list is emptied before recording, so repeated calls do not pile up operations; a false
    // flag just leaves it empty.
    da_pending_clear();
    da_refresh_holders(false);
    if (flag) {
        op_loop recording(set_job);
        da_walk_ordered(recording);
        if (const da_value value = da_ctx().image_job.value)
            if (da_pending_op* op = da_estimate_operation(DA_IMAGE_JOB, nullptr, nullptr, nullptr, 0, 0))
                op->amount = value;
    }
    da_ctx().image_job_view = flag ? 1 : 0;
}

// The buffer is the job's from now on: a client's malloc'd text.
void da_image_job_text(da_value text) {
    da_value& kept = da_ctx().image_job.text;
    // Handing in the kept pointer again must not free it, as it stays in use.
    if (kept && kept != text)
        std::free(reinterpret_cast<void*>(kept));
    kept = text;
}

da_image_job_object* da_image_job_current() { return set_job; }

bool da_image_job_any_selected() {
    is_loop v;
    da_walk_plain(v);
    return v.found;
}

void da_image_job_run(da_image_job_object* raw) {
    std::unique_ptr<da_image_job_object> job(raw);  // deleted on every way out
    const resizer::MessageRecord* message = nullptr;
    if (!job) {
        da_set_error(DA_ERR_NO_JOB);
        return;
    }
    if (!set_job)
        lock_all();
    if (!job_cancelled()) {
        // The count is taken before the checks run, and progress is reported once they have ended.
        count_checks_loop counting;
        da_walk_plain(counting);
        check_loop checking;
        da_walk_plain(checking);
        if (counting.count)
            da_call_progress_hook(0, 0, counting.count, counting.count);
    }
    // The job reads the disks it images and guards nothing: none of the
    // client's writes through the disk layer may pass, not even where
    // another action's guard holds the sectors free.
    std::optional<da_device_use_scope> reading_only(std::in_place, da_device_use_scope::reading);
    if (!job_cancelled()) {
        // The job learns its partitions before it starts, and the client words must be raised
        // before the writing walk clears the disks' values.
        prepare_loop preparing(job.get());
        da_walk_plain(preparing);
        message = job->start();
    }
    main_loop writing(job.get());
    if (!message && !job_cancelled()) {
        if (const da_value text = da_ctx().image_job.text)
            job->set_text_buffer(text);
        // The job is told which steps concern this holder's disk; with no holder set, none do.
        auto* first = reinterpret_cast<holder*>(da_ctx().image_job.holder);
        writing.job_disk = first ? first->get_disk() : nullptr;
        da_walk_ordered(writing);
        message = writing.message;
    }
    // Cleared only after the writing walk, whose ordered form needs a set job. The job itself is
    // still owned by this function.
    set_job = nullptr;
    da_ctx().image_job.object = 0;
    // A cancel is not reported as an error, so its message is dropped here.
    if (message && message->code == resizer::kCodeCancelled)
        message = nullptr;
    // The job's finish step is skipped after a failure or a requested cancel.
    if (!message && !job_cancelled()) {
        if (da_ctx().image_job.value)
            da_call_operation_hook(DA_IMAGE_JOB);
        da_call_job_end_hook();
        message = job->finish();
    }
    // The job is destroyed while the reading-only scope still holds, so its destructor runs under
    // it too. The volumes are unlocked last, including those the writing walk did not reach.
    job.reset();
    reading_only.reset();
    da_unlock_all_volumes(LOCK_WRITING, nullptr);
    if (message) {
        da_call_error_hook(writing.failed_disk, writing.failed_holder, DA_IMAGE_JOB_RUN, message->code, message->text,
                           0);
        da_set_error(DA_ERR_IMAGE_STEP);
    }
}
