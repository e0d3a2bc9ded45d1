#include "tables/volume_lock.h"

#include "disk/computer.h"
#include "tables/table_walker.h"
#include "diskaccess/device_use.h"
#include "diskaccess/hooks.h"

#include "diskaccess/disk_lookup.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

std::uint32_t ignored_locks = 0;
std::uint32_t ignored_dismounts = 0;
// Volumes whose ignored lock raised the counter, and how often: only their
// release lowers it again.
std::map<const vol_handler*, std::uint32_t> counted;

std::atomic<exclusive_reopen_fn> reopen_cell{nullptr};

// Stand-in volumes of disks locked without a mount manager, by disk handle.
std::map<da_value, std::unique_ptr<exclusive_disk_volume>>& stand_ins() {
    static std::map<da_value, std::unique_ptr<exclusive_disk_volume>> map;
    return map;
}

// Both counts rise together, so da_unlock_volume can take back from ignored_locks what this volume
// added and nothing that another one did.
void count_ignored(const vol_handler* v) {
    ++ignored_locks;
    ++counted[v];
}

// Calls fn for the partitions of the real table until fn returns false. Entries of type 0 and
// holders that are no partition are passed over; without a disk or a real table fn is not called
// at all.
void real_partitions(stddisk* disk, const std::function<bool(holder*)>& fn) {
    owned_holder* real = disk ? disk->real_table_ref() : nullptr;
    if (!real || !*real)
        return;
    ptable_walker w;
    ptable_walker_init(&w, disk, WALK_EXISTING, real);
    do {
        if (ptable_walker_visit(&w))
            break;
        holder* h = ptable_walker_holder(&w);
        if (h && w.type != 0 && h->is_partition() && !fn(h))
            break;
    } while (ptable_walker_next(&w));
}

}  // namespace

std::uint32_t da_ignored_locks() { return ignored_locks; }
std::uint32_t da_ignored_dismounts() { return ignored_dismounts; }
// The volumes themselves keep their VOL_LOCK_IGNORED bit. With the map emptied, their later
// release finds no entry and leaves the new count alone.
void da_reset_ignored_locks() {
    ignored_locks = 0;
    ignored_dismounts = 0;
    counted.clear();
}

// True means that the caller may go on, not that the lock is held: a failure can be accepted, and
// then no bits are recorded. No volume counts as success.
bool da_lock_volume(vol_handler* v, std::uint32_t flags, da_value context, bool quiet) {
    if (!v)
        return true;
    const std::uint32_t state = v->lock_state;
    // A check lock cannot be combined with other flags. It is granted at once when already held
    // and refused while the volume is locked for real; a lock that was merely ignored does not
    // stand in its way.
    if (flags & LOCK_CHECK) {
        if (flags != LOCK_CHECK)
            return false;
        if (state & LOCK_CHECK)
            return true;
        if ((state & (VOL_LOCKED | VOL_DISMOUNT)) && !(state & VOL_LOCK_IGNORED))
            return false;
    }
    // Only the mark is left when an ignored lock was released earlier, and that release lowered
    // the counter. Ignore, unlock, lock again thus counts 1, 0, 1.
    if (state == VOL_LOCK_IGNORED && (flags & (LOCK_WRITING | LOCK_DISMOUNT)))
        count_ignored(v);
    if ((state & VOL_LOCK_IGNORED) && (flags & LOCK_DISMOUNT))
        ++ignored_dismounts;

    bool result = true;
    bool locked = true;
    std::uint32_t record = flags;
    // A volume that already has state is not asked again; the new bits are just added at the end.
    // A check lock still has to be tried.
    const bool done = !v->is_real_volume() || (!(flags & LOCK_CHECK) && state != 0);
    if (!done) {
        v->lock_state &= ~VOL_DISMOUNT;
        bool accept_failure = v->continue_unlocked;
        if (flags & LOCK_DISMOUNT) {
            // A dismount request takes failure as success, so the loop ends before any question.
            // When writing is requested too, only the writing bit is recorded, and the undo in
            // da_lock_disk_volumes leaves the dismount bit out to match.
            accept_failure = true;
            v->dismount_requested = true;
            if (flags & LOCK_WRITING)
                record &= ~LOCK_DISMOUNT;
        }
        da_progress* progress = da_lock_progress_totals();
        if (!quiet) {
            // A lone lock runs as 0 of 1 and closes the progress itself. Within a disk-wide lock
            // the total is already set and only advances here.
            if (progress->total == 0)
                *progress = da_progress{0, 1};
            da_call_lock_progress_hook(context, progress->done, progress->total);
        }
        // One look at who uses what for this lock, taken out here and not
        // under the volume's own lock, and again after the user was asked
        // to free the volume. It guards the volume's sectors for the action
        // that takes the lock.
        std::optional<da_device_use_scope> uses;
        const stddisk* volume_disk = da_find_disk(v->disk_handle);
        auto look = [&] {
            if (flags & LOCK_CHECK)
                return;
            if (uses)
                uses->renew();
            else
                uses.emplace();
            uses->guard(volume_disk, v->base, v->sector_count());
        };
        look();
        bool dismount_tried = false;
        locked = false;
        for (;;) {
            if ((flags & LOCK_CHECK) ? v->try_check_lock() : v->try_lock()) {
                locked = true;
                break;
            }
            if (accept_failure)
                break;  // success without the lock
            int answer;
            bool asked = false;
            if (flags & LOCK_CHECK) {
                // A check never asks the user. Once an ignore is counted, further failing volumes
                // are ignored without a question.
                answer = LOCK_ANSWER_FAIL;
            } else if (ignored_locks != 0) {
                answer = LOCK_ANSWER_IGNORE;
            } else {
                const std::string name = v->volume_name();
                answer = da_call_lock_hook(context, v->volume_flags() | (dismount_tried ? 0x4000u : 0u),
                                           name.empty() ? nullptr : name.c_str());
                asked = true;
            }
            if (answer == LOCK_ANSWER_FAIL) {
                result = false;
                break;
            }
            if (answer == LOCK_ANSWER_CONTINUE) {
                // The volume remembers this answer, so its next failing lock passes through
                // accept_failure without asking. The loop ends with locked still false.
                v->continue_unlocked = true;
                break;
            }
            if (answer == LOCK_ANSWER_IGNORE) {
                // Only an ignore the user chose raises the counter; the ones
                // that follow from it pass silently.
                if (asked)
                    count_ignored(v);
                // The mark is kept beside the requested bits: the caller sees a lock taken, while
                // da_unlock_volume learns that there is nothing to release.
                v->lock_state |= VOL_LOCK_IGNORED;
                locked = true;
                break;
            }
            if (answer == LOCK_ANSWER_RETRY) {
                look();
                continue;
            }
            if (answer == LOCK_ANSWER_DISMOUNT) {
                v->force_dismount();
                dismount_tried = true;
                look();
                continue;
            }
            // An answer this code does not know is never a lock taken.
            result = false;
            break;
        }
        if (!quiet) {
            ++progress->done;
            if (progress->done >= progress->total) {
                da_call_lock_progress_hook(0, progress->total, progress->total);
                *progress = da_progress{};
            }
        }
    }
    if (locked && result)
        v->lock_state |= record;
    return result;
}

void da_unlock_volume(vol_handler* v, std::uint32_t flags) {
    if (!v)
        return;
    const std::uint32_t old = v->lock_state;
    // A check that is not held must not stay in the flags, or the last test would release a lock
    // that is still held for writing.
    if (!(old & LOCK_CHECK))
        flags &= ~LOCK_CHECK;
    v->lock_state = old & ~flags;
    if (!(flags & LOCK_CHECK) && (old & VOL_LOCK_IGNORED)) {
        // The counter falls only when the last bit besides the mark goes. Volumes that were
        // ignored silently have no entry in the map and leave ignored_locks as it is.
        if ((old & ~VOL_LOCK_IGNORED) != 0 && (v->lock_state & ~VOL_LOCK_IGNORED) == 0) {
            auto it = counted.find(v);
            if (it != counted.end()) {
                if (ignored_locks)
                    --ignored_locks;
                if (--it->second == 0)
                    counted.erase(it);
            }
            if (ignored_dismounts)
                --ignored_dismounts;
        }
        if (!(v->lock_state & VOL_LOCK_IGNORED))
            counted.erase(v);
        return;
    }
    // This also runs when no bits were recorded, as after a failure that was accepted.
    if (v->is_real_volume() && ((flags & LOCK_CHECK) || v->lock_state == 0))
        v->release_lock();
}

bool da_lock_disk_volumes(stddisk* disk, std::uint32_t flags, const std::atomic<bool>* cancel,
                          bool quiet) {
    if (!disk)
        return false;
    da_progress* progress = da_lock_progress_totals();
    std::uint64_t total = 0;
    if (!quiet) {
        real_partitions(disk, [&](holder* h) {
            // Volumes that already have state are not tried again by da_lock_volume and do not
            // advance the progress, so they stay out of the total.
            if (h->lock_state() == 0)
                ++total;
            return true;
        });
        *progress = da_progress{0, total};
    }
    // One look at who uses what for every volume of the disk.
    std::optional<da_device_use_scope> uses;
    if (flags & LOCK_WRITING) {
        uses.emplace();
        uses->prepare(disk, 0, 0);
    }
    // Without a mount manager the disk's own exclusive open is the lock.
    if (!da_get_volume_mounter() && (flags & LOCK_WRITING)) {
        auto& slot = stand_ins()[disk->handle()];
        if (!slot || slot->disk() != disk)  // a gone disk's handle may come back
            slot = std::make_unique<exclusive_disk_volume>(disk);
        if (!da_lock_volume(slot.get(), flags & ~LOCK_DISMOUNT, 0, true)) {
            stand_ins().erase(disk->handle());
            if (!quiet)
                *progress = da_progress{};
            return false;
        }
    }
    holder* stopped = nullptr;
    real_partitions(disk, [&](holder* h) {
        if (cancel && cancel->load()) {
            stopped = h;
            return false;
        }
        // A failure stops the walk only when writing was requested; other requests pass over it,
        // and the call can still return true.
        if (!h->lock_volume(flags, false) && (flags & LOCK_WRITING)) {
            stopped = h;
            return false;
        }
        return true;
    });
    if (!quiet) {
        if (total != 0)
            da_call_lock_progress_hook(0, total, total);
        *progress = da_progress{};
    }
    if (!stopped)
        return true;
    std::uint32_t undo = flags;
    if (undo & LOCK_WRITING)
        undo &= ~LOCK_DISMOUNT;
    da_unlock_disk_volumes(disk, undo, stopped);
    return false;
}

void da_unlock_disk_volumes(stddisk* disk, std::uint32_t flags, holder* stop) {
    if (!disk)
        return;
    bool reached = false;
    real_partitions(disk, [&](holder* h) {
        if (h == stop) {
            reached = true;
            return false;
        }
        h->unlock_volume(flags);
        return true;
    });
    auto it = stand_ins().find(disk->handle());
    if (it != stand_ins().end()) {
        da_unlock_volume(it->second.get(), flags);
        if (it->second->lock_state == 0)
            stand_ins().erase(it);
    }
    (void)reached;
}

// The stop holder ends the walk only on the disk where it is met; the other disks are unlocked
// completely.
void da_unlock_all_volumes(std::uint32_t flags, holder* stop) {
    for (da_computer* c = da_computers().first; c; c = c->next)
        for (stddisk* d = c->disks.first; d; d = d->next)
            da_unlock_disk_volumes(d, flags, stop);
}

// --- the stand-in volume of a disk ---------------------------------------------------------

exclusive_disk_volume::exclusive_disk_volume(stddisk* disk) : disk_(disk) {
    attach_to_disk(disk, 0);
    last_sector = disk->last_sector;
}

bool exclusive_disk_volume::raw_op(int code, da_sector first, void* buffer, da_sector count,
                                   da_sector* done) {
    // A write goes only where the action's guard found no other user, and
    // never below an overlay's remapping.
    if (code == DISK_OP_WRITE && !disk_->raw_write_let_through(first, count)) {
        if (done)
            *done = 0;
        return false;
    }
    return disk_->raw_op(code, first, buffer, count, done);
}

bool exclusive_disk_volume::raw_zero(da_sector first, da_sector count) {
    return disk_->raw_write_let_through(first, count) && disk_->raw_zero(first, count);
}

std::string exclusive_disk_volume::volume_name() const { return disk_->device_path; }

bool exclusive_disk_volume::try_lock() {
    // The exclusive open does not see every user: a FUSE daemon opens the
    // device without claiming it.
    if (da_disk_use(disk_, 0, 0))
        return false;
    if (disk_->is_writable())
        return true;
    // Loaded once, so the null test and the call use the same function even if another one is
    // installed in between.
    exclusive_reopen_fn reopen = reopen_cell.load();
    return reopen && reopen(disk_);
}

void da_set_exclusive_reopen(exclusive_reopen_fn fn) { reopen_cell.store(fn); }
