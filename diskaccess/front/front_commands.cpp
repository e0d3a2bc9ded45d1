/*
 * Carries out the front's commands. da_run_command switches on the code and calls the function its
 * table row names; that function takes its argument from the outcome record, works on the
 * selection and switches in the shared context, and leaves its result in the record. Errors go to
 * the context instead, and da_command afterwards uses the record to decide on logging. Some
 * commands depend on earlier ones: an edit is replayed from values recorded before, and the
 * pending iterator has to be set to the first record before it can step.
 */
#include "front/front_commands.h"

#include "disk/cancel_flag.h"
#include "disk/computer.h"
#include "disk/volume.h"
#include "diskaccess/front.h"
#include "diskaccess/hooks.h"
#include "front/front_context.h"
#include "front/command_log.h"
#include "front/disk_operations.h"
#include "front/front_ops.h"
#include "front/partition_edit.h"
#include "front/partition_edit_fields.h"
#include "front/path_commands.h"
#include "front/front_reads.h"
#include "front/front_selection.h"
#include "front/fs_info.h"
#include "front/image_job.h"
#include "front/pending.h"
#include "tables/holder_search.h"
#include "tables/holder_enumeration.h"
#include "tables/table_refresh.h"
#include "tables/table_check.h"
#include "tables/volume_lock.h"

#include <algorithm>
#include <iterator>
#include <vector>

// The commands the table names that are neither selection nor walk
// (front_selection.cpp) nor partition edit, disk operation, settings,
// image or path command (each in the header of its own file).
namespace da_commands {

using ::da_disk_operation;
using ::da_edit_begin;
using ::da_edit_end;
using ::da_edit_value;
using ::da_image_command;
using ::da_path_command;
using ::da_settings_command;

namespace {

// Clearing known keeps da_command from logging the code.
void no_command(da_command_outcome& r) {
    r.known = false;
    da_set_error(DA_ERR_UNKNOWN_CODE);
}

void clear_all_marks(da_command_outcome&) { clear_marks(); }

void reset_image_job(da_command_outcome&) { da_image_job_reset(); }

// Marks the current holder and its disk together; a holder without a disk is refused before either
// mark is set.
void mark_holder(da_command_outcome&) {
    holder* h = nullptr;
    if (!da_need_holder(h))
        return;
    if (!h->get_disk()) {
        da_set_error(DA_ERR_HOLDER);
        return;
    }
    h->marked = 1;
    h->get_disk()->marked = 1;
}

// Replays the recorded values in ascending code order, whatever order they were given in, with the
// last value given for a code. With DA_ENTRY_INDEX at 67, slot 5 is replayed as code 72. Each
// replay is a full da_command, so it clears the error first, and the error left at the end is that
// of the last one replayed.
void apply_recorded_edit(da_command_outcome&) {
    da_context& context = da_ctx();
    // Recording has to stop first, or the da_command calls below would record the values again.
    context.recording = 0;
    da_context::recorded_value saved[26];
    std::copy(std::begin(context.recorded), std::end(context.recorded), saved);
    for (auto& v : context.recorded)
        v = {};
    for (std::uint32_t i = 0; i < 26; ++i)
        if (saved[i].set)
            da_command(DA_ENTRY_INDEX + i, saved[i].value);
}

void set_disk_user_word(da_command_outcome& r) {
    stddisk* d = nullptr;
    if (da_need_disk(d))
        d->user_word = static_cast<std::uint32_t>(r.argument);
}

// Has no effect of its own, but known stays true, so da_command can still log it if its row is
// flagged as logged.
void checkpoint(da_command_outcome&) {}

// The tag is kept in the partition's virt_fs; a holder that is no partition, or has no such
// record, gives DA_ERR_HOLDER.
void set_partition_tag(da_command_outcome& r) {
    holder* h = nullptr;
    if (!da_need_holder(h))
        return;
    virt_fs* v = h->is_partition() ? da_get_virt_fs(h) : nullptr;
    if (v)
        v->tag = static_cast<std::uint32_t>(r.argument);
    else
        da_set_error(DA_ERR_HOLDER);
}

void set_image_job(da_command_outcome& r) { da_ctx().image_job.value = r.argument; }

void run_image_job(da_command_outcome& r) {
    da_image_job_run(reinterpret_cast<da_image_job_object*>(r.argument));
}

void set_image_job_view(da_command_outcome& r) { da_image_job_view(r.argument != 0); }
void set_image_job_text(da_command_outcome& r) { da_image_job_text(r.argument); }

void add_image_job(da_command_outcome& r) {
    if (!da_image_job_set(reinterpret_cast<da_image_job_object*>(r.argument)))
        da_set_error(DA_ERR_NO_JOB);
}

void set_image_job_word(da_command_outcome& r) { da_ctx().image_job.word = static_cast<std::uint32_t>(r.argument); }

// The argument is a pointer to UTF-16 text that identifies a holder of the local computer. A null
// pointer clears the stored holder.
void set_image_job_holder(da_command_outcome& r) {
    local_computer* c = local_computer_get();
    if (!c) {
        da_set_error(DA_ERR_NO_COMPUTER);
        return;
    }
    const auto* text = reinterpret_cast<const char16_t*>(r.argument);
    da_ctx().image_job.holder = reinterpret_cast<da_value>(text ? da_computer_holder_by_id(c, text) : nullptr);
}

void set_holder_client_word(da_command_outcome& r) {
    holder* h = nullptr;
    if (da_need_holder(h))
        h->set_client_word(static_cast<std::uint32_t>(r.argument));
}

// da_command sets the flag itself before it touches anything else.
void set_cancel(da_command_outcome& r) { da_set_cancel(r.argument != 0); }

void set_verify_mode(da_command_outcome& r) { da_ctx().verify = r.argument != 0; }

// A nonzero argument locks for writing and returns 1 or 0 for success. Zero releases the dismount
// and check locks as well as the write lock, and leaves the result at 0.
void lock_disk(da_command_outcome& r) {
    stddisk* d = nullptr;
    if (!da_need_disk(d))
        return;
    if (r.argument)
        r.result = da_lock_disk_volumes(d, LOCK_WRITING, nullptr, false) ? 1 : 0;
    else
        da_unlock_disk_volumes(d, LOCK_WRITING | LOCK_DISMOUNT | LOCK_CHECK, nullptr);
}

// The tables are rechecked under the new setting before the holders are refreshed from them.
void set_disk_letters_alone(da_command_outcome& r) {
    stddisk* d = nullptr;
    if (!da_need_disk(d))
        return;
    d->set_letters_alone(static_cast<std::uint8_t>(r.argument));
    recheck_tables(d->computer, nullptr);
    da_refresh_holders(true);
}

void set_error(da_command_outcome& r) { da_ctx().error = static_cast<std::uint32_t>(r.argument); }

// For a partition this does nothing and sets no error.
void set_holder_switch(da_command_outcome& r) {
    holder* h = nullptr;
    if (da_need_holder(h) && !h->is_partition())
        h->hint(static_cast<int>(r.argument));
}

void set_no_lock_refresh(da_command_outcome& r) { da_ctx().no_lock_refresh = r.argument != 0; }
void set_no_commit_notice(da_command_outcome& r) { da_ctx().no_commit_notice = r.argument != 0; }
void set_view_third_copy(da_command_outcome& r) { da_ctx().view_third = r.argument != 0; }

void set_view_pending_operation(da_command_outcome& r) {
    // The rebuild runs just on the change from off to on, while pending_view is still 0; setting
    // the view again while it is on skips it.
    if (r.argument && !da_ctx().pending_view)
        da_rebuild_if_needed(1);
    da_ctx().pending_view = r.argument != 0;
}

// Zero goes to the first pending record, other values step to the next. Past the last record the
// iterator is null and stays so until zero is given again.
void step_pending_iterator(da_command_outcome& r) {
    da_pending_op*& iterator = da_ctx().pending_iterator;
    if (r.argument == 0)
        iterator = da_pending_first();
    else if (iterator)
        iterator = iterator->next;
}

void set_view_second_copy(da_command_outcome& r) { da_ctx().view_second = r.argument != 0; }
void set_view_on_disk(da_command_outcome& r) { da_ctx().view_on_disk = r.argument != 0; }
void set_progress_total(da_command_outcome& r) { da_set_progress_total(r.argument); }

void watch_disk_changes(da_command_outcome& r) {
    if (r.argument)
        da_disk_changes_enter();
    else
        da_disk_changes_leave();
}

// Starting and stopping both discard the recorded values, so a recorded edit has to be applied
// before recording is switched off here; apply_recorded_edit ends the recording itself.
void record_edit(da_command_outcome& r) {
    for (auto& v : da_ctx().recorded)
        v = {};
    da_ctx().recording = r.argument != 0;
}

void set_unlogged(da_command_outcome& r) { da_ctx().unlogged = r.argument != 0; }
void set_client_word1(da_command_outcome& r) { da_ctx().client_words[0] = static_cast<std::uint32_t>(r.argument); }
void set_client_word2(da_command_outcome& r) { da_ctx().client_words[1] = static_cast<std::uint32_t>(r.argument); }

void prepare_tables() {
    install_table_refresh();
}

// Rewrites the outcome to DA_COMPUTER with the computer's id, so a log entry selects that computer
// by id instead of repeating the initialisation. On failure the argument becomes 0.
void init_computer(da_command_outcome& r) {
    prepare_tables();
    local_computer* c = local_computer_get_or_create(da_ctx().init_flags);
    r.code = DA_COMPUTER;
    if (!c) {
        da_select_computer(nullptr);
        da_set_error(DA_ERR_NO_COMPUTER);
        r.argument = 0;
        return;
    }
    da_refresh_holders(true);
    da_select_computer(c);
    r.argument = c->id;
}

// Deletes the current computer. The analysis entries, open edit, selection and pending records
// that may refer to its disks and holders are dropped first, because they would otherwise point to
// deleted objects.
void close_computer(da_command_outcome&) {
    da_computer* c = da_current_computer();
    if (!c) {
        da_set_error(DA_ERR_NO_COMPUTER);
        return;
    }
    for (stddisk* d = c->disks.first; d; d = d->next)
        da_fs_info_drop_range(d, 0, 0);
    if (da_ctx().edit.open) {
        // A new partition has no edit holder, so its disk is looked up by handle. An edit whose
        // disk cannot be found is dropped too.
        const stddisk* edited = da_ctx().edit.edit_holder ? da_ctx().edit.edit_holder->get_disk() : da_find_disk(da_ctx().edit.disk);
        if (!edited || edited->computer == c)
            da_edit_drop();
    }
    if (da_ctx().current && da_ctx().current->computer() == c)
        da_ctx().current = nullptr;
    if (const stddisk* d = da_current_disk(); d && d->computer == c)
        da_ctx().disk = 0;
    // This clears the pending records as a whole, not just those of the closed computer.
    da_pending_clear();
    da_set_holder_filter(nullptr);
    delete_computers_matching([c](da_computer* x) { return x == c; });
    da_select_computer(local_computer_get());
    da_rebuild_view_list();
}

// Checks the current partition, first creating its analysis entry if it has none. A message
// returned by the check becomes the last message and sets DA_ERR_ANALYSIS.
void analyse_current(da_command_outcome&) {
    holder* h = nullptr;
    if (!da_need_holder(h))
        return;
    virt_fs* v = da_get_virt_fs(h);
    if (!v) {
        da_set_error(DA_ERR_HOLDER);
        return;
    }
    if (!v->entry) {
        v->entry = da_fs_info_get(h, da_cancel_requested, false, h->get_disk(), h->first, h->count);
        v->entry->claimed = 1;
    }
    if (const resizer::MessageRecord* m = v->check(h, false, false)) {
        da_set_last_message(m);
        da_set_error(DA_ERR_ANALYSIS);
    }
}

// Analyses the partitions of the current disk that still need it. They are gathered first so that
// the progress total is known before the first analysis. The result is 0 without a disk or after a
// cancel; 1 means the run was not cancelled and says nothing about what the analyses found.
da_value check_disk_partitions() {
    stddisk* d = nullptr;
    if (!da_need_disk(d))
        return 0;
    std::vector<holder*> todo;
    for (holder* h = d->holders.first; h; h = h->next)
        if (h->is_partition() && da_partition_needs_analysis(h))
            todo.push_back(h);
    const std::uint64_t n = todo.size();
    *da_progress_totals() = {0, n};
    da_value result = 1;
    for (holder* h : todo) {
        bool ok = false;
        da_fs_info_analyse(da_get_virt_fs(h)->entry, h, true, &ok, false);
        if (da_cancel_requested()) {
            result = 0;
            break;
        }
    }
    // Reached after a cancel as well, so the progress totals are reset on both ways out of the
    // loop.
    da_call_progress_hook(0, 0, n, n);
    *da_progress_totals() = {};
    return result;
}

void check_disk(da_command_outcome& r) { r.result = check_disk_partitions(); }

// Stores one view option and rebuilds the view list where the option can change it.
void set_view_option(da_command_outcome& r) {
    const std::uint32_t code = r.code;
    const da_value argument = r.argument;
    da_view_options& v = da_ctx().view;
    const auto u32 = static_cast<std::uint32_t>(argument);
    bool rebuild = true;
    switch (code) {
    case DA_VIEW_FREE_SPACE: v.free_space = argument != 0; break;
    case DA_VIEW_COMPUTER: v.computer = u32; break;
    case DA_VIEW_DESCENDING: v.descending = argument != 0; break;
    case DA_ENUM_DISK: v.disk = argument; break;
    case DA_LETTER_SCHEME:
        v.letter_scheme = u32;
        // The letter scheme matters to the list just when sort is 1 and numbering is off. With the
        // default sort of 3 the scheme is stored without a rebuild; a later change of sort
        // rebuilds and picks it up. DA_NUMBER_SCHEME is the counterpart with numbering on.
        rebuild = !v.by_number && v.sort == 1;
        break;
    case DA_VIEW_SORT: v.sort = u32; break;
    case DA_VIEW_BY_NUMBER: v.by_number = argument != 0; break;
    case DA_NUMBER_SCHEME:
        v.number_scheme = u32;
        rebuild = v.by_number && v.sort == 1;
        break;
    case DA_VIEW_HIDE_SPECIAL: v.hide_special = argument != 0; break;
    default: break;
    }
    if (rebuild)
        da_rebuild_view_list();
}

// Argument 0 unlocks, 1 locks for writing, and 2 or more takes the check lock. The result is 1
// when the lock was obtained, otherwise 0.
void lock_volume(da_command_outcome& r) {
    holder* h = nullptr;
    if (!da_need_holder(h))
        return;
    vol_handler* v = h->volume();
    if (!h->is_partition() || !v) {
        da_set_error(DA_ERR_HOLDER);
        return;
    }
    if (!r.argument) {
        h->unlock_volume(LOCK_WRITING | LOCK_CHECK);
        return;
    }
    // A check made before the volume changed must not survive the lock.
    if (virt_fs* record = da_get_virt_fs(h); record && record->entry)
        da_fs_info_needs_analysis(record->entry, h);
    r.result = h->lock_volume(r.argument >= 2 ? LOCK_CHECK : LOCK_WRITING, false) ? 1 : 0;
}

}  // namespace
}  // namespace da_commands

// The cases are generated from the code table, so a row's command must be the name of a function
// visible in da_commands, either defined above or brought in by a using declaration. A missing
// name or a repeated number does not compile.
void da_run_command(da_command_outcome& r) {
    switch (r.code) {
#define DA_RUN_CODE(number, name, read, flags, command) \
    case number: da_commands::command(r); return;
        DA_FRONT_CODES(DA_RUN_CODE)
#undef DA_RUN_CODE
    default: da_commands::no_command(r); return;
    }
}
