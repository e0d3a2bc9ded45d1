/*
 * Carries out the commands that change a disk or partition: attributes, delete, wipes, geometry,
 * label, boot track and user operations. da_disk_operation picks a handler by r.code; the handler
 * takes its target from da_ctx() or the current disk and its value from r.argument. Two mode flags
 * in the context steer the work: with `real` set, handlers call the operation hook and write to
 * the disk; with `sizing` set, they pass copies of the state to the estimate. Handlers return
 * nothing, so a failure is reported through da_set_error. An open partition edit is either given
 * the change or ended before the model is altered.
 */
#include "front/disk_operations.h"

#include "disk/cancel_flag.h"
#include "disk/in_use_question.h"
#include "front/command_log.h"
#include "front/disk_copy.h"
#include "disk/computer.h"
#include "diskaccess/da_param.h"
#include "diskaccess/disk.h"
#include "diskaccess/front.h"
#include "front/fs_info.h"
#include "tables/table_entry.h"
#include "tables/table_walker.h"
#include "tables/partition_types.h"
#include "diskaccess/hooks.h"
#include "front/partition_edit.h"
#include "front/partition_edit_fields.h"
#include "wipe/pass_writer.h"
#include "front/pending.h"
#include "tables/table_check.h"
#include "tables/volume_lock.h"
#include "resizer/entry_points.h"
#include "runtime/message_catalogue.h"
#include "runtime/trace.h"
#include "front/write_guard.h"
#include "front/front_context.h"
#include "front/front_selection.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

// Buffer size handed to the pattern writer, 262144 bytes. It is also the largest sector size
// da_overwrite accepts, since the buffer must hold at least one whole sector.
constexpr std::size_t overwrite_buffer_bytes = 0x40000;

// The two flags are tested independently. With neither set, a handler still changes the model in
// memory but skips both the disk writes and the estimate.
bool operation_real_mode() { return da_ctx().real != 0; }
bool operation_sizing_mode() { return da_ctx().sizing != 0; }

// A null holder gives a null copy, so callers can pass a table or partition that may be absent
// without testing it first.
std::unique_ptr<da_holder_copy> copy_of(const holder* h) {
    return h ? std::make_unique<da_holder_copy>(h) : nullptr;
}

// Sets the error itself, so a caller that gets false just returns.
bool need_writable(stddisk* d) {
    if (!d->is_writable()) {
        da_set_error(DA_ERR_NOT_WRITABLE);
        return false;
    }
    return true;
}

// As with need_writable, the error is already set when this returns null.
stddisk* need_disk() {
    stddisk* d = da_current_disk();
    if (!d)
        da_set_error(DA_ERR_NO_DISK);
    return d;
}

// Ends an open partition edit by issuing DA_END_EDIT with an outcome of its own, which leaves the
// running command's `r` untouched. Does nothing when no edit is open.
void end_edit() {
    if (!da_ctx().edit.open)
        return;
    da_command_outcome end{DA_END_EDIT, 0};
    da_edit_end(end);
}

// Writes the disk's changed tables; a table that did not reach the disk is
// the command's failure.
bool write_tables(stddisk* d, std::uint32_t mode = 0) {
    // `mode` adds walk flags to WALK_WRITE; da_empty_disk passes WALK_REMOVE_EMPTY this way. A
    // null holder argument is not needed here because the disk limits the walk.
    if (check_partition_tables(d->computer, WALK_WRITE | mode, d))
        return true;
    da_set_error(DA_ERR_OPERATION);
    return false;
}

// Requests the volume lock ahead of a change, in whichever mode the command runs; the context's
// `unlogged` flag suppresses it.
void mark_for_commit(holder* h) {
    if (!da_ctx().unlogged)
        h->lock_volume(LOCK_DISMOUNT, true);
}

// Walks the whole list and returns null when the disk has no partition. da_empty_disk calls it
// afresh after every removal, so no pointer into the list has to survive one.
holder* last_partition(stddisk* d) {
    holder* last = nullptr;
    for (holder* h = d->holders.first; h; h = h->next)
        if (h->is_partition())
            last = h;
    return last;
}

// --- attributes -----------------------------------------------------------------------------

void set_attribute(da_command_outcome& r) {
    da_context& ctx = da_ctx();
    const std::uint32_t code = r.code;
    // This code acts on the current disk and not on a partition, so it is finished here, before
    // the checks below that demand a current partition.
    if (code == DA_DISK_STATE2) {
        stddisk* d = need_disk();
        if (!d || !need_writable(d))
            return;
        std::unique_ptr<da_holder_copy> before = operation_sizing_mode() ? copy_of(d->model_table()) : nullptr;
        if (operation_real_mode())
            da_call_operation_hook(code);
        d->set_state2(static_cast<std::uint8_t>(r.argument));
        fix_lba_partition_types(d->computer, true, d, operation_real_mode());
        if (operation_sizing_mode())
            da_estimate_operation(code, std::move(before), copy_of(d->model_table()), nullptr, 0, 0);
        return;
    }
    holder* h = ctx.current;
    if (!h && ctx.edit.open && da_edit_owns(nullptr)) {
        // The new partition under edit: the value only changes the plan.
        stddisk* edited = da_find_disk(ctx.edit.disk);
        if (edited && !need_writable(edited))
            return;
        da_edit_set_attribute(code, r.argument);
        return;
    }
    if (!h || !h->is_partition()) {
        da_set_error(DA_ERR_HOLDER);
        return;
    }
    stddisk* d = h->get_disk();
    if (!d || !need_writable(d))
        return;
    // The open edit belongs to this partition, so the value goes into the edit and the table entry
    // stays as it is for now.
    if (ctx.edit.open && da_edit_owns(h)) {
        mark_for_commit(h);
        da_edit_set_attribute(code, r.argument);
        return;
    }
    // From here the tables themselves change, so an edit of something else is closed first.
    end_edit();
    const std::uint8_t value = static_cast<std::uint8_t>(r.argument);
    decoded_entry* entry = nullptr;
    // `entry` stays null for a holder without a parent or with an index above 3. The cases that
    // write through it test for that and then leave the table entry alone.
    if (h->parent && h->entry_index < 4)
        entry = &h->parent->entry[h->entry_index];
    // Type 0 marks an unused table entry and an extended type marks a container of further tables,
    // so neither can be given to a partition that is to stay a partition.
    if (code == DA_PARTITION_TYPE && (value == 0 || is_extended_partition_type(value))) {
        da_set_error(DA_ERR_TYPE);
        return;
    }
    mark_for_commit(h);
    // Taken before the first change, so that the estimate at the end can compare the partition
    // before and after.
    std::unique_ptr<da_holder_copy> before = operation_sizing_mode() ? copy_of(h) : nullptr;
    if (operation_real_mode())
        da_call_operation_hook(code);
    virt_fs* record = da_get_virt_fs(h);
    switch (code) {
    case DA_ACTIVE:
        // Activating goes through the holder; deactivating clears byte 0 of the raw entry, the
        // boot indicator, where 0x00 means not active.
        if (r.argument)
            h->set_active(true);
        else if (entry)
            entry->raw[0] = 0x00;
        break;
    case DA_HIDE:
        if (entry)
            entry->hidden = static_cast<std::uint32_t>(r.argument);
        break;
    case DA_LETTER:
        if (record) {
            // A value outside 'C' to 'Z' is stored as 0 and still counts as explicit, which means
            // "no letter". For example, 'A' gives letter 0 with explicit_letter 1, and
            // da_assign_letter then returns 0 instead of searching for a free one.
            record->letter = (value >= 'C' && value <= 'Z') ? value : 0;
            record->explicit_letter = 1;
        }
        break;
    case DA_PARTITION_TYPE:
        if (entry)
            entry->set_type(value);
        break;
    case DA_ENTRY_INDEX:
        // Swaps two slots of the same table. Moving a partition from slot 0 to slot 2 puts
        // whatever was in slot 2 into slot 0, and the loop then gives both targets their new
        // index. An equal or out-of-range index changes nothing.
        if (h->parent && value < 4 && value != h->entry_index) {
            auto& entries = h->parent->entry;
            std::swap(entries[value], entries[h->entry_index]);
            // The holders follow their entries.
            for (std::uint8_t i = 0; i < 4; ++i)
                if (entries[i].target)
                    entries[i].target->entry_index = i;
            h->parent->changed = true;
        }
        break;
    default: break;
    }
    if (h->parent)
        h->parent->changed = true;
    // Hiding or retyping may cost the partition its letter, so a stored letter is demoted to a
    // preference that da_assign_letter may drop or replace. An explicit "no letter" has letter 0,
    // fails this test and stays in force.
    if ((code == DA_HIDE || code == DA_PARTITION_TYPE) && record && record->letter)
        record->explicit_letter = 0;
    // Passing the present letter as `held` returns it to the free set first, so the partition can
    // be given the same one again.
    if (code == DA_HIDE || code == DA_LETTER || code == DA_PARTITION_TYPE)
        h->set_letter(da_assign_letter(h, h->letter(), record ? record->letter : 0,
                                       record && record->explicit_letter, h->type()),
                      operation_real_mode());
    fix_lba_partition_types(d->computer, true, d, operation_real_mode(), h);
    if (operation_real_mode())
        write_tables(d);
    // Runs last, because the second copy has to show the finished state, with letter and type
    // fixes included.
    if (operation_sizing_mode())
        da_estimate_operation(code, std::move(before), copy_of(h), nullptr, 0, 0);
}

// --- delete -----------------------------------------------------------------------------------

void delete_partition(da_command_outcome&) {
    holder* h = da_ctx().current;
    bool recorded = false;
    // An open edit may own the partition. da_edit_delete then yields the holder still to be
    // removed, and `recorded` tells the estimate below that it must not be made a second time.
    if (da_ctx().edit.open && da_edit_owns(h)) {
        // A new partition that never reached the model leaves nothing to remove.
        h = da_edit_delete(&recorded);
        if (!h)
            return;
    }
    if (!h || !h->is_partition()) {
        da_set_error(DA_ERR_HOLDER);
        return;
    }
    stddisk* d = h->get_disk();
    if (!d || !need_writable(d))
        return;
    mark_for_commit(h);
    // The edit may refer to this holder as its subject or its source. It is ended before the
    // removal so that it does not keep a pointer to a holder that is gone.
    const da_partition_edit& edit = da_ctx().edit;
    if (edit.open && (edit.edit_holder == h || edit.source_holder == h))
        end_edit();
    // Made before the removal, while there is still a holder to copy; the missing second copy
    // stands for "nothing left afterwards".
    if (operation_sizing_mode() && !recorded)
        da_estimate_operation(DA_DELETE_PARTITION, copy_of(h), nullptr, nullptr, 0, 0);
    // A partition another program uses keeps its entry: the delete looks at
    // it just before the table is written, and asks.
    std::optional<da_device_use_scope> guard;
    if (operation_real_mode()) {
        da_call_operation_hook(DA_DELETE_PARTITION);
        // The guard sits in an optional declared outside this block so that it outlives the
        // question and still holds while write_tables runs below.
        guard.emplace();
        da_in_use_object object = da_holder_object(h, da_chosen_action::change, DA_DELETE_PARTITION);
        // If the range was already wiped, the question describes the delete as the step following
        // that wipe.
        if (da_wiped(d, h->first, h->count))
            object.step = da_in_use_step::delete_after_wipe;
        if (!da_front_may_write(da_ask_before_write(*guard, d, h->first, h->count, object)))
            return;
    }
    da_remove_partition(h, false);
    if (operation_real_mode())
        write_tables(d);
}

// --- wipes --------------------------------------------------------------------------------------

void wipe_disk(da_command_outcome& r) {
    // Clears an earlier error first, so the state left behind belongs to this command. A pass
    // count of 0 is allowed: the tables are emptied and no sectors are overwritten.
    da_set_error(DA_OK);
    stddisk* d = need_disk();
    if (!d || !need_writable(d))
        return;
    da_empty_disk(d, static_cast<std::uint32_t>(r.argument), true);
}

// Accepts free space as well as partitions. Zero passes return at once, with no error and with any
// open edit left open.
void wipe_partition(da_command_outcome& r) {
    const auto passes = static_cast<std::uint32_t>(r.argument);
    if (passes == 0)
        return;
    end_edit();
    holder* h = da_ctx().current;
    if (!h || !(h->is_partition() || h->is_free_space())) {
        da_set_error(DA_ERR_HOLDER);
        return;
    }
    stddisk* d = h->get_disk();
    if (!d) {
        da_set_error(DA_ERR_UNSUITABLE_DISK);
        return;
    }
    if (!need_writable(d))
        return;
    mark_for_commit(h);
    if (operation_sizing_mode())
        da_estimate_operation(DA_WIPE_PARTITION, copy_of(h), nullptr, nullptr, 0, passes);
    if (operation_real_mode()) {
        da_call_operation_hook(DA_WIPE_PARTITION);
        // Written only where a look just before found no other user.
        da_device_use_scope guard;
        if (!da_front_may_write(da_ask_before_write(
                guard, d, h->first, h->count, da_holder_object(h, da_chosen_action::wipe, DA_WIPE_PARTITION))))
            return;
        // A failed overwrite does not return early: some sectors may already be gone, so the file
        // system record is reset either way.
        if (!da_overwrite(d, h->first, h->count, passes))
            da_set_error(DA_ERR_OVERWRITE);
        // What is left is raw sectors.
        if (virt_fs* record = da_get_virt_fs(h)) {
            da_fs_info_drop_range(d, h->first, h->count);
            record->entry = nullptr;
            record->options = resizer::PartitionOptions{};
            // Builds fresh parameters from the bare sector range and adopts them only if the
            // calculation returns no message. fsIndex becomes 0 in both cases, so the old file
            // system is not reported for overwritten sectors.
            resizer::PartitionParameters raw;
            raw.disk = d;
            raw.sectorSize = d->sector_size;
            raw.start = h->first;
            raw.partitionSize = h->count;
            if (!resizer::CalculateNewParameters(&raw, &record->options))
                record->params = raw;
            record->params.fsIndex = 0;
        }
    }
}

// --- geometry -----------------------------------------------------------------------------------

stddisk* suitable_source(stddisk* target, da_value handle) {
    // An unknown handle, a disk without tables and a differing sector size all give the same
    // error. Equal sector sizes matter because copy_boot_track reads from one disk and writes to
    // the other through a single one-sector buffer.
    stddisk* source = da_find_disk(handle);
    if (!source || !source->has_tables() || source->sector_size != target->sector_size) {
        da_set_error(DA_ERR_UNSUITABLE_DISK);
        return nullptr;
    }
    return source;
}

void copy_geometry(da_command_outcome& r) {
    stddisk* d = need_disk();
    if (!d)
        return;
    // A disk that has a BIOS number is refused, with the same error code as a missing disk.
    if (d->has_bios_number) {
        da_set_error(DA_ERR_NO_DISK);
        return;
    }
    if (!need_writable(d))
        return;
    stddisk* source = suitable_source(d, r.argument);
    if (!source)
        return;
    set_geometry(d, source->sectors_per_track, source->highest_head);
}

// --- label ----------------------------------------------------------------------------------------

void set_label(da_command_outcome& r) {
    da_context& ctx = da_ctx();
    holder* h = ctx.current;
    if (!h || !h->is_partition()) {
        da_set_error(DA_ERR_HOLDER);
        return;
    }
    stddisk* d = h->get_disk();
    if (!d || !need_writable(d))
        return;
    virt_fs* record = da_get_virt_fs(h);
    // A label limit of 0 means that this file system index takes no label.
    if (!record || da_label_limit(record->options.fsIndex) == 0) {
        da_set_error(DA_ERR_LABEL);
        return;
    }
    // The argument is a pointer to the label. Exactly 64 bytes are read from it, so the caller
    // must supply a buffer of at least that size, however short the text. A null pointer leaves
    // the label all zeros.
    std::uint8_t label[64] = {};
    if (const auto* text = reinterpret_cast<const std::uint8_t*>(r.argument))
        std::memcpy(label, text, sizeof label);
    // While this partition is under edit, the label is only noted in the edit's options; neither
    // the disk nor the record is touched.
    if (ctx.edit.open && ctx.edit.edit_holder == h) {
        std::memcpy(ctx.edit_options.label, label, sizeof label);
        ctx.edit_options.setLabel = 1;
        return;
    }
    mark_for_commit(h);
    std::unique_ptr<da_holder_copy> before = operation_sizing_mode() ? copy_of(h) : nullptr;
    // The options are filled before the disk step because SetPartitionLabel takes the new label
    // from them.
    std::memcpy(record->options.label, label, sizeof label);
    record->options.setLabel = 1;
    if (operation_real_mode()) {
        da_call_operation_hook(DA_LABEL);
        h->lock_volume(LOCK_WRITING | LOCK_DISMOUNT, true);
        if (vol_handler* v = h->volume())
            v->force_dismount();
        if (!record->entry) {
            da_set_error(DA_ERR_LABEL);
            return;
        }
        // The label is written into the partition's own sectors.
        da_device_use_scope guard;
        const da_in_use_object object = da_holder_object(h, da_chosen_action::change, DA_LABEL);
        if (!da_front_may_write(da_ask_before_write(guard, d, h->first, h->count, object)))
            return;
        // Works on a copy, so a call that returns a message leaves the entry's parameters as they
        // were. The copy is stored back only after success.
        resizer::PartitionParameters params = record->entry->params;
        std::uint8_t modified = 0;
        if (const resizer::MessageRecord* m = resizer::SetPartitionLabel(&params, &record->options, &modified)) {
            // A returned message ends the command before the record's label is updated. Code 34
            // does so without reporting an error; other codes go to the error hook and fail the
            // command.
            if (m->code != 34) {
                da_set_last_message(m);
                da_call_error_hook(0, h->identity(), DA_LABEL, m->code, m->text, 0);
                da_set_error(DA_ERR_LABEL);
            }
            return;
        }
        record->entry->params = params;
    }
    std::memcpy(record->params.label, label, sizeof label);
    if (operation_sizing_mode())
        da_estimate_operation(DA_LABEL, std::move(before), copy_of(h), nullptr, 0, 0);
}

// --- boot track ----------------------------------------------------------------------------------

void copy_boot_track(da_command_outcome& r) {
    stddisk* d = need_disk();
    if (!d || !need_writable(d))
        return;
    stddisk* source = suitable_source(d, r.argument);
    if (!source || da_refuse_overlay_target(d, DA_COPY_BOOT_TRACK))
        return;
    const da_partition_edit& edit = da_ctx().edit;
    // An edit on either disk of the copy is ended, as is one whose disk can no longer be found. An
    // edit on a third disk stays open.
    if (edit.open) {
        const stddisk* edited = edit.edit_holder ? edit.edit_holder->get_disk() : da_find_disk(edit.disk);
        if (!edited || edited == d || edited == source)
            end_edit();
    }
    holder* root = d->model_table();
    if (operation_sizing_mode())
        da_estimate_operation(DA_COPY_BOOT_TRACK, da_first_holder_copy(source), copy_of(root), nullptr, 0, 0);
    if (!operation_real_mode())
        return;
    da_call_operation_hook(DA_COPY_BOOT_TRACK);
    // The first track, up to the first sector anything lives in.
    da_sector limit = std::min<da_sector>(source->sectors_per_track, d->sectors_per_track);
    for (holder* h = d->holders.first; h; h = h->next)
        if (!h->is_free_space() && h != root)
            limit = std::min(limit, h->first);
    // Where the track ends comes from the disk's tables.
    da_device_use_scope guard;
    const da_in_use_object object =
        da_in_use_object::by_tables(da_disk_object_name(d), d, da_chosen_action::change, DA_COPY_BOOT_TRACK);
    // The guarded range has at least one sector, since sector 0 is written even when the limit is
    // 0.
    if (!da_front_may_write(da_ask_before_write(guard, d, 0, std::max<da_sector>(limit, 1), object)))
        return;
    // Every sector that could not be read or written counts; any of them
    // fails the command. A sector that cannot be read is not written.
    std::uint64_t failed = 0;
    std::vector<std::uint8_t> sector(source->sector_size);
    // Sector 0 also holds the target's own partition table, so it goes through write_boot_code and
    // not through the plain sector write used for the rest of the track.
    if (!source->op(DISK_OP_READ, 0, sector.data(), 1, nullptr) ||
        !write_boot_code(sector.data(), d, !source->boot_area_marked()))
        ++failed;
    read_signature(d);
    for (da_sector s = 1; s < limit; ++s)
        if (!source->op(DISK_OP_READ, s, sector.data(), 1, nullptr) ||
            !d->op(DISK_OP_WRITE, s, sector.data(), 1, nullptr))
            ++failed;
    if (failed) {
        Processor::trace(4, 0x0002, 3,
                         ("Boot track copy onto " + d->device_path + ": " + std::to_string(failed) +
                          " sectors not copied").c_str());
        da_set_error(DA_ERR_OPERATION);
    }
}

// --- user operations ------------------------------------------------------------------------------

void queue_user_operation(da_command_outcome& r) {
    da_context& ctx = da_ctx();
    const std::uint32_t serial = da_log_replay_serial();
    const auto id = static_cast<std::uint32_t>(r.argument);
    if (operation_sizing_mode()) {
        // The copies record the disk's table and the current partition at the time of queueing;
        // either is null when there is no such object.
        da_pending_op* op = da_record_user_operation(serial, r.argument);
        stddisk* d = da_current_disk();
        op->copies[0] = copy_of(d ? d->model_table() : nullptr);
        op->copies[1] = copy_of(ctx.current);
    }
    if (operation_real_mode()) {
        da_call_operation_hook(DA_QUEUE_USER_OPERATION);
        // The hook gets a pointer to this separate copy, so a value it writes there does not alter
        // the id remembered at the end.
        std::uint32_t argument = id;
        if (!da_get_user_op_run_hook()) {
            // Said plainly: the log names an operation that nothing here runs.
            std::string text;
            Processor::format_message_text(1776, id).toUTF8String(text);
            da_call_error_hook(0, 0, DA_QUEUE_USER_OPERATION, 0, text.c_str(), 0);
        }
        if (!da_call_user_op_run_hook(serial, ctx.last_user_operation, &argument))
            da_set_error(DA_ERR_USER_OPERATION);
    }
    // Updated last and in every mode, even after a failed hook call. The hook above therefore
    // still receives the id of the preceding user operation.
    ctx.last_user_operation = id;
}

}  // namespace

// Overwrites a sector range with alternating patterns. True means there was nothing to do, the
// passes finished, or the user cancelled; a caller that must tell these apart has to look at the
// cancel flag.
bool da_overwrite(stddisk* disk, da_sector first, da_sector count, std::uint32_t passes) {
    if (count == 0 || passes == 0)
        return true;
    if (!disk || disk->sector_size == 0 || disk->sector_size > overwrite_buffer_bytes)
        return false;
    const std::uint64_t half = count / 2;
    da_call_step_progress_hook(0, half);
    // Reports sectors done over all passes against the sector count, both
    // halved as the hook has always had them.
    class observer : public pass_observer {
    public:
        observer(da_sector count, std::uint32_t passes) : count_(count), passes_(passes) {}
        void chunk_written(da_sector done, da_sector) override {
            // With 1000 sectors and 2 passes, 500 sectors into the second pass gives (1 * 1000 +
            // 500) / 2 / 2 = 375 out of 500, or three quarters. The 64-bit cast keeps the product
            // from overflowing a narrower type.
            da_call_step_progress_hook((static_cast<std::uint64_t>(pass) * count_ + done) / passes_ / 2, count_ / 2);
        }
        bool cancelled() override { return da_cancel_requested(); }
        // Doubles as the loop counter below, so the progress sum knows how many passes are already
        // complete.
        std::uint32_t pass = 0;

    private:
        da_sector count_;
        std::uint32_t passes_;
    } progress(count, passes);
    // Odd counts start with zeros, even ones with 0xFF: the last pass writes zeros.
    std::uint8_t pattern = (passes % 2) ? 0x00 : 0xFF;
    for (; progress.pass < passes; ++progress.pass) {
        switch (write_pattern_pass(*disk, first, count, &pattern, 1, overwrite_buffer_bytes, progress)) {
        case pass_status::done: break;
        // A cancelled run counts as done: the commit stops on the flag itself.
        case pass_status::cancelled: return true;
        // A write that fails once cancelling was requested is treated as part of the cancel. A
        // failed flush gets no such allowance.
        case pass_status::write_failed: return da_cancel_requested();
        case pass_status::flush_failed:
        case pass_status::unusable: return false;
        }
        // Inverting between passes gives 0xFF, 0x00 for two passes and 0x00, 0xFF, 0x00 for three.
        pattern = static_cast<std::uint8_t>(~pattern);
    }
    return true;
}

// Returns true when the disk is refused, with the error already set. Real mode also sends a
// message with the disk number to the error hook; otherwise only the error code is set.
bool da_refuse_overlay_target(stddisk* d, std::uint32_t code) {
    if (!d->sector0_remapped())
        return false;
    if (operation_real_mode()) {
        std::string text;
        Processor::format_message_text(1023, static_cast<std::int64_t>(d->disk_number())).toUTF8String(text);
        da_call_error_hook(d->handle(), 0, code, 0, text.c_str(), 0);
        da_set_error(DA_ERR_OPERATION);
    } else {
        da_set_error(DA_ERR_UNSUITABLE_DISK);
    }
    return true;
}

// A disk without holders is represented by a temporary one spanning all its sectors, so the
// estimate still has something to describe.
std::unique_ptr<da_holder_copy> da_first_holder_copy(stddisk* d) {
    if (d->holders.first)
        return copy_of(d->holders.first);
    partition_holder whole(d, 0, d->sector_count(), 4, nullptr, 0);
    return copy_of(&whole);
}

// Picks a drive letter and keeps the computer's free mask in step. Bit 0 is C and bit 23 is Z, so
// E is 1 << 2; a set bit means free. The result is 0 when no letter is given. The caller has to
// store the result in the holder, as the mask already counts it as taken.
std::uint8_t da_assign_letter(holder* h, std::uint8_t held, std::uint8_t wanted, bool explicit_letter,
                              std::uint8_t type) {
    const auto valid = [](std::uint8_t l) { return l >= 'C' && l <= 'Z'; };
    da_computer* c = h ? h->computer() : nullptr;
    if (!c)
        return 0;
    // Released before anything is chosen, and it stays released if the function then returns 0.
    if (valid(held))
        c->free_letters |= 1u << (held - 'C');
    if (!h->get_disk() || c->own_letter_scheme > 7)
        return 0;
    const auto is_free = [c](std::uint8_t l) { return (c->free_letters & (1u << (l - 'C'))) != 0; };
    std::uint8_t letter = 0;
    // An explicit wish is all or nothing: a letter that is taken or invalid gives none. Without
    // one, the wanted letter is only tried first and the lowest free letter follows, provided the
    // partition is not hidden and its type takes a letter.
    if (explicit_letter) {
        if (valid(wanted) && is_free(wanted))
            letter = wanted;
    } else if (h->hidden_state() == HIDDEN_NONE && da_type_takes_letter(type)) {
        if (valid(wanted) && is_free(wanted)) {
            letter = wanted;
        } else {
            for (std::uint8_t l = 'C'; l <= 'Z' && !letter; ++l)
                if (is_free(l))
                    letter = l;
        }
    }
    if (letter)
        c->free_letters &= ~(1u << (letter - 'C'));
    return letter;
}

void da_remove_partition(holder* h, bool keep_table) {
    stddisk* d = h->get_disk();
    da_computer* c = h->computer();
    if (operation_real_mode() && d)
        da_fs_info_drop_range(d, h->first, h->count);
    // Letter, disk and computer are read beforehand because the holder must not be used after
    // remove_holder. The context's current pointer is cleared for the same reason.
    const std::uint8_t letter = h->letter();
    if (da_ctx().current == h)
        da_ctx().current = nullptr;
    remove_holder(h, operation_real_mode(), operation_real_mode(), nullptr, keep_table);
    // A letter in use has its bit clear, so flipping the bit marks it free again.
    if (c && letter >= 'C' && letter <= 'Z')
        c->free_letters ^= 1u << (letter - 'C');
}

// Removes all partitions and leaves an empty table, then overwrites the disk if passes are given.
// With as_command false, the hook, the question and the estimate are skipped, so a caller in real
// mode must already hold the guard for the whole disk.
void da_empty_disk(stddisk* d, std::uint32_t passes, bool as_command) {
    std::unique_ptr<da_holder_copy> before = as_command && operation_sizing_mode() ? copy_of(d->model_table()) : nullptr;
    const da_partition_edit& edit = da_ctx().edit;
    // An edit can name its disk by handle or through the holder being edited, so both are
    // compared.
    if (edit.open && (edit.disk == d->handle() || (edit.edit_holder && edit.edit_holder->get_disk() == d)))
        end_edit();
    // The tables are kept during the loop and dropped together afterwards, by the recheck or by
    // the table write below.
    while (holder* h = last_partition(d))
        da_remove_partition(h, true);
    da_ctx().current = nullptr;
    d->set_state(0);
    holder* root = d->model_table();
    if (root)
        root->accept();
    // Logical tables left without partitions go too: the disk ends with an
    // empty table, not an extended box over nothing.
    if (!operation_real_mode())
        recheck_tables(d->computer, d, WALK_REMOVE_EMPTY);
    if (operation_real_mode()) {
        if (as_command)
            da_call_operation_hook(DA_WIPE_DISK);
        // The empty table is the first write of a disk's wipe: the disk gets
        // its look now, and a disk left out or held keeps its table. The
        // overwrite after it is written under the same guard. A copy that
        // empties its target has guarded it already.
        std::optional<da_device_use_scope> guard;
        if (as_command) {
            guard.emplace();
            if (!da_front_may_write(da_ask_before_write(*guard, d, 0, d->last_sector + 1, da_disk_object(d))))
                return;
        }
        if (root) {
            // The empty table is the root alone: the logical chain it drops
            // (one that cannot be read included) is neither read nor kept.
            if (decoded_entry* entries = root->entries())
                for (int i = 0; i < 4; ++i)
                    entries[i].clear();
            // It replaces the sector whole, one that could not be read too.
            root->flags &= ~(HOLDER_READ_FAILED | HOLDER_CHAIN_BROKEN | HOLDER_NO_SIGNATURE);
            root->set_changed(true);
        }
        if (!write_tables(d, WALK_REMOVE_EMPTY))
            passes = 0;  // the command has failed: nothing more is written
        else if (as_command)
            da_note_table_emptied(d);
        // The range starts at sector 0, so the empty table just written is overwritten as well.
        // The signature is read again afterwards to match what is now on the disk.
        if (passes > 0) {
            d->set_sector0_remap(false);
            if (!da_overwrite(d, 0, d->last_sector + 1, passes))
                da_set_error(DA_ERR_OVERWRITE);
            read_signature(d);
        }
    }
    if (as_command && operation_sizing_mode())
        da_estimate_operation(DA_WIPE_DISK, std::move(before), copy_of(d->model_table()), nullptr, d->last_sector,
                              passes);
}

// Entry point for these commands. DA_DISK_STATE2 shares set_attribute with the partition
// attributes although it acts on the disk; an unlisted code changes nothing and sets an error.
void da_disk_operation(da_command_outcome& r) {
    switch (r.code) {
    case DA_ACTIVE: case DA_HIDE: case DA_LETTER: case DA_PARTITION_TYPE: case DA_ENTRY_INDEX:
    case DA_DISK_STATE2:
        set_attribute(r);
        return;
    case DA_DELETE_PARTITION: delete_partition(r); return;
    case DA_WIPE_DISK: wipe_disk(r); return;
    case DA_WIPE_PARTITION: wipe_partition(r); return;
    case DA_COPY_GEOMETRY: copy_geometry(r); return;
    case DA_QUEUE_USER_OPERATION: queue_user_operation(r); return;
    case DA_LABEL: set_label(r); return;
    case DA_COPY_BOOT_TRACK: copy_boot_track(r); return;
    case DA_COPY_DISK: da_copy_disk(r); return;
    default: da_set_error(DA_ERR_UNKNOWN_CODE); return;
    }
}
