/*
 * Starts the front, rescans its disks and shuts it down again. The first start records the letter
 * masks and identity stamp that later re-reads of the model begin from; a repeated start resets
 * the model instead. A rescan marks valid disks for re-reading, refreshes each computer, then
 * removes disks flagged as gone and drops stale file system records. Before a disk or holder is
 * deleted, the shared context must let go of it, since the open edit and the current selection are
 * plain pointers.
 */
#include "diskaccess/da_init.h"

#include "front/command_log.h"
#include "disk/computer.h"
#include "diskaccess/front.h"
#include "front/partition_edit.h"
#include "front/fs_info.h"
#include "tables/holder.h"
#include "tables/table_refresh.h"
#include "diskaccess/holder_chain.h"
#include "tables/volume_lock.h"

#include "resizer/fs_none.h"
#include "front/front_context.h"

#include <vector>

namespace {

bool initialised = false;
bool first_call_done = false;

// The masks and the stamp are saved first because da_reread_model restores both: they are the
// baseline of every later replay.
void init_model() {
    save_letter_masks();
    da_save_model_stamp();
    da_refresh_holders(true);
    da_set_mode(false, 0, false);
}

// Drops every reference the front holds into a disk that goes away.
void forget_disk(stddisk* d) {
    da_fs_info_drop_range(d, 0, 0);
    da_context& ctx = da_ctx();
    if (ctx.edit.open) {
        // The edit's disk comes from its holder, or from the stored handle when it has none. An
        // edit whose disk can no longer be found is dropped as well.
        const stddisk* edited = ctx.edit.edit_holder ? ctx.edit.edit_holder->get_disk() : da_find_disk(ctx.edit.disk);
        if (!edited || edited == d)
            da_edit_drop();
    }
    if (ctx.current && ctx.current->get_disk() == d)
        ctx.current = nullptr;
    if (ctx.disk == d->handle())
        ctx.disk = 0;
}

// A partition of the designated disk that no volume stands behind is not
// kept over a rescan.
void drop_unbacked_partitions(stddisk* d) {
    da_context& ctx = da_ctx();
    // Collected first and removed afterwards, so the walk never follows the next pointer of a
    // removed holder.
    std::vector<holder*> gone;
    for (holder* h = d->holders.first; h; h = h->next)
        if (h->is_partition() && !h->volume())
            gone.push_back(h);
    for (holder* h : gone) {
        da_fs_info_drop_range(d, h->first, h->count);
        h->set_user_data(nullptr);
        const da_partition_edit& edit = ctx.edit;
        if (edit.open && (edit.edit_holder == h || edit.source_holder == h))
            da_edit_drop();
        if (ctx.current == h)
            ctx.current = nullptr;
        remove_holder(h, false, false, nullptr, true);
    }
}

}  // namespace

void da_init(std::uint32_t flags) {
    da_context& ctx = da_ctx();
    install_table_refresh();
    da_command_log_install();
    // This flag outlives da_shutdown, so a later start keeps the view options and does not
    // register the processor twice.
    if (!first_call_done) {
        first_call_done = true;
        ctx.view = da_view_options{};
        da_set_letter_switches(false, true);
        resizer::RegisterNoFSProcessor();
    }
    ctx.unlogged = (flags & DA_INIT_LOGGED) ? 0 : 1;
    if (!(flags & DA_INIT_NO_LOCAL_COMPUTER))
        local_computer_get_or_create(flags);
    if (initialised) {
        // Every computer of this system accepts new flags.
        ctx.init_flags = flags;
        // Empties the log and the settings stack too, so undo does not reach back past a repeated
        // start.
        da_reset_model();
        return;
    }
    ctx.init_flags = flags;
    init_model();
    ctx.unlogged = (flags & DA_INIT_LOGGED) ? 0 : 1;
    initialised = true;
}

bool da_is_initialised() { return initialised; }

std::uint32_t da_get_init_flags() { return da_ctx().init_flags; }

std::uint32_t da_rescan() {
    if (da_disk_changes_counter() <= 0)
        return 0;
    std::uint32_t result = 0;
    for (da_computer* c = da_computers().first; c; c = c->next) {
        // Discovery does not run again here, so nothing else marks the disks:
        // every disk's tables are read again and compared with what the model
        // was read from, or a table written behind our back goes unseen.
        for (stddisk* d = c->disks.first; d; d = d->next)
            if (d->valid)
                d->set_flags(d->flags() | DISK_FLAG_REREAD);
        result |= refresh(c, da_ctx().init_flags);
        for (stddisk* d = c->disks.first; d;) {
            stddisk* next = d->next;
            const std::uint32_t f = d->flags();
            if (f & DISK_FLAG_GONE) {
                // Must come before the tables are dropped: it asks the edited and the current
                // holder for their disk.
                forget_disk(d);
                if (c->designated == d)
                    c->designated = nullptr;
                d->drop_tables();
                if (owned_holder* real = d->real_table_ref())
                    real->reset();
                delete d;
            } else if (f & DISK_FLAG_REREAD) {
                d->set_flags(f & ~DISK_FLAG_REREAD);
            }
            d = next;
        }
        // Drains the queue of reported places. One that overlaps a known file system record drops
        // that record and sets bit 2, which forces the model reset below.
        while (fs_location* loc = c->locations.first) {
            if (da_find_disk(loc->disk_handle) && da_fs_info_find_overlap(da_find_disk(loc->disk_handle), loc->first, loc->count)) {
                da_fs_info_drop_range(da_find_disk(loc->disk_handle), loc->first, loc->count);
                result |= 2;
            }
            c->locations.unlink(loc);
            delete loc;
        }
        if (c->designated)
            drop_unbacked_partitions(c->designated);
    }
    if (result & 2) {
        // Read before the reset empties the log. With no logged commands nothing was lost, so bit
        // 2 is reported as bit 1: a result of 2 or 3 becomes 1.
        const bool logged = da_log_length() != 0;
        da_reset_model();
        if (!logged)
            result = (result & ~2u) | 1u;
    } else {
        da_refresh_holders(true);
    }
    return result;
}

// The log goes first, while the computers still exist, because removing a queued user operation
// calls its release hook.
int da_shutdown() {
    da_disk_changes_reset();
    da_log_clear();
    da_unlock_all_volumes(3, nullptr);
    da_restore_model_stamp();
    da_fs_info_clear();
    da_context& ctx = da_ctx();
    ctx.current = nullptr;
    ctx.disk = 0;
    da_edit_drop();
    // Ends only because deleting a computer takes it off the list.
    while (da_computers().first)
        delete da_computers().first;
    ctx.computer = 0;
    initialised = false;
    return 1;
}
