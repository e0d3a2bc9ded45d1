// The partition edit's entry points: an edit begins, is carried out when it
// ends, or is dropped; deleting the partition under edit ends it too.
#include "front/partition_edit.h"

#include "disk/computer.h"
#include "diskaccess/da_param.h"
#include "front/disk_operations.h"
#include "front/front_context.h"
#include "front/front_selection.h"
#include "front/image_computer.h"
#include "front/partition_edit_execution.h"
#include "front/partition_edit_planning.h"
#include "front/partition_edit_state.h"
#include "front/pending.h"
#include "tables/holder_enumeration.h"
#include "tables/partition_types.h"
#include "tables/table_check.h"
#include "tables/table_walker.h"
#include "tables/volume_lock.h"

#include <memory>

using namespace partition_edit;

// --- front entry points ------------------------------------------------------------------------

std::uint32_t da_begin_edit(std::uint32_t kind) {
    da_context& c = ctx();
    da_partition_edit& e = edit();
    holder* h = c.current;
    // Kind 9 begun again on the partition under edit keeps the open edit and its values. Any other
    // begin first carries out the open edit.
    if (kind == 9 && e.open && h && h == e.edit_holder)
        return e.kind;
    if (e.open)
        da_end_edit();
    // An error, such as one from the edit just ended, stops the new edit before its state is set
    // up.
    if (has_error())
        return 0;
    reset_state();
    c.edit_options.setLabel = 0;
    resizer::PartitionOptions& o = c.edit_options;
    std::unique_ptr<da_holder_copy> before;
    // A new partition has no holder to start from: it needs only a current disk that can be
    // written.
    if (kind == 13) {
        e.type = 0;
        state.lba = true;
        state.hidden = HIDDEN_NONE;
        stddisk* d = da_current_disk();
        if (!d) {
            da_set_error(DA_ERR_NO_DISK);
            return 0;
        }
        if (!d->is_writable()) {
            da_set_error(DA_ERR_NOT_WRITABLE);
            return 0;
        }
        e.disk = d->handle();
    } else {
        // A partition of an image has no disk of its own to write, but can be
        // copied: its image restores it into the target.
        const bool image_copy = (kind == 11 || kind == 12) && da_as_image_holder(h) && h->disk;
        // The virt_fs record is required because the code below uses it directly or clones it.
        if (!h || !h->is_partition() || (!h->get_disk() && !image_copy) || !da_get_virt_fs(h)) {
            da_set_error(DA_ERR_HOLDER);
            return 0;
        }
        // The test above made sure that one of the two is set; the second serves a partition of an
        // image.
        stddisk* on = h->get_disk() ? h->get_disk() : h->disk;
        // Kinds 9 and 10 change the partition where it is. For a copy, the source's disk is not
        // tested here.
        if ((kind == 9 || kind == 10) && !on->is_writable()) {
            da_set_error(DA_ERR_NOT_WRITABLE);
            return 0;
        }
        if (!unlogged()) {
            vol_handler* v = h->volume();
            state.lock_ignored = v && (v->lock_state & VOL_LOCK_IGNORED);
            h->lock_volume(LOCK_DISMOUNT, true);
        }
        e.type = h->type();
        state.lba = is_lba_partition_type(e.type);
        state.hidden = h->hidden_state();
        // Taken before the edit changes anything, as da_end_edit and da_edit_delete use it for the
        // partition's former state in the pending records.
        if (sizing_mode())
            state.before = std::make_unique<da_holder_copy>(h);
        e.disk = on->handle();
    }
    virt_fs* own = h ? da_get_virt_fs(h) : nullptr;
    // An edit in place works on the holder's own record; a copy or a new partition gets one that
    // the edit owns.
    if (kind == 9 || kind == 10) {
        e.edit_holder = h;
        state.record = own;
        state.entry_index = h->entry_index;
        state.wanted_letter = h->letter();
        state.fixed_letter = h->fixed_letter();
        state.identity = h->identity();
        e.requested_start = h->first;
        // While this is false, da_end_edit carries nothing out.
        e.working_valid = false;
        // Kind 9 on a partition that was not analysed turns into a format of it; kind 10 stays as
        // it is.
        state.formats = !analysed(own) && kind == 9;
        if (state.formats)
            kind = KIND_FORMAT_EXISTING;
    } else {
        // Without an analysed source, a kind 11 copy becomes kind 12, whose fsIndex is set to 0
        // below.
        if (kind == 11 && !analysed(own))
            kind = 12;
        if (kind == 13) {
            state.own_record = std::make_unique<virt_fs>();
            state.formats = true;
        } else {
            // The clone passes its ownership to own_record, so values the edit stores go there and
            // not into the source's record.
            state.own_record.reset(static_cast<virt_fs*>(own->clone().release()));
            state.inherit = h;
            const std::uint8_t l = h->letter_in_scheme(7);
            state.wanted_letter = valid_letter(l) ? l : 0;
            state.explicit_letter = !valid_letter(l);
            // The copy has no holder yet. With none current and no edit holder,
            // da_edit_owns(nullptr) answers true, so commands without a holder apply to this edit.
            c.current = nullptr;
        }
        state.record = state.own_record.get();
        state.entry_index = NO_ENTRY;
        e.edit_holder = nullptr;
        e.working_valid = true;
    }
    e.open = true;
    e.kind = kind;
    e.source_holder = state.inherit;
    virt_fs* r = state.record;
    // to_model stores the chosen letter in the record, so a later edit prefers it to the holder's
    // letter.
    if (r->letter) {
        state.wanted_letter = r->letter;
        state.explicit_letter = r->explicit_letter;
    }
    e.inherit_letter = r->inherit;
    if (kind == 13) {
        o = resizer::PartitionOptions{};
        o.fsIndex = resizer::kFsFat16;
        e.requested_size = 0;
        e.requested_start = 0;
    } else {
        o = r->options;
        o.setLabel = 0;
        if (o.fsIndex == 0 && r->params.fsIndex > 0 && analysed(r))
            o.fsIndex = r->params.fsIndex;
        e.requested_size = h->count;
    }
    // An edit in place keeps the partition's standing. A copy or new partition is planned as
    // primary when the root table has an empty slot, and starts inactive.
    if (kind == 9 || kind == 10 || kind == KIND_FORMAT_EXISTING) {
        state.primary = h->is_primary();
        state.active = h->is_active();
    } else {
        stddisk* d = edit_disk();
        state.primary = d && d->empty_root_slot();
        state.active = false;
    }
    state.allow_grow = r->allow_grow;
    // A type kept by to_model from an earlier edit wins over the one in the table.
    if (r->saved_type && kind != 13)
        e.type = r->saved_type;
    state.initial = r->params;
    if (r->entry && analysed(r))
        state.initial = r->entry->params;
    // Must come after the options are filled in above, which would set fsIndex again. With 0,
    // execute_on_disk copies from a raw view of the source.
    if (kind == 10 || kind == 12)
        o.fsIndex = 0;
    if (e.edit_holder && unlogged())
        e.edit_holder->select(true);  // its space and letter count as free
    if (kind != 9 && kind != KIND_FORMAT_EXISTING) {
        // An edit of an existing partition is planned on its first change.
        apply();
    }
    return e.kind;
}

void da_apply_edit() { apply(); }

void da_end_edit() {
    da_context& c = ctx();
    da_partition_edit& e = edit();
    if (!e.open)
        return;
    // Only a plan with valid working values and a valid result is carried out; otherwise the edit
    // is just closed.
    if (state.record && e.working_valid && e.result_valid) {
        // Set first, because both the pending record and execute_on_disk read e.kind.
        if (state.placement)
            e.kind = KIND_PLACEMENT;
        if (state.place && !state.place->get_disk()->is_writable())
            state.place->lock_volume(LOCK_DISMOUNT, true);
        if (sizing_mode()) {
            holder* now = e.edit_holder;
            std::unique_ptr<da_holder_copy> after;
            // Without an edit holder the pending record gets no "after" state.
            if (now) {
                after = std::make_unique<da_holder_copy>(now, &e.working);
                after->params.fsIndex = c.edit_options.fsIndex;
            }
            if (state.converted) {
                // The conversion to larger clusters comes first; the converted
                // partition stands in for the one it was made from.
                std::unique_ptr<da_holder_copy>& smaller = state.converted_source ? state.source_copy : state.before;
                if (smaller) {
                    da_estimate_operation(9, std::make_unique<da_holder_copy>(*smaller),
                                          std::make_unique<da_holder_copy>(*state.converted), nullptr, 0, 0);
                    // Moved only after the conversion's record has taken its copy; the main record
                    // below then starts from the converted partition.
                    smaller = std::move(state.converted);
                }
            }
            // An image's partition is restored, never read as raw sectors.
            da_estimate_operation(e.kind, std::move(state.before), std::move(after), std::move(state.source_copy), 0,
                                  da_as_image_holder(state.inherit) ? 1 : 0);
        }
        if (real_mode()) {
            // The disk work comes before the model, since to_model uses e.working and the gap,
            // which the resizer may have changed. After a failure the model is left alone.
            if (execute_on_disk()) {
                to_model();
                // The tables are written last, once the model holds the new partition.
                if (stddisk* d = edit_disk(); d && !check_partition_tables(d->computer, WALK_WRITE, d))
                    da_set_error(DA_ERR_OPERATION);
            }
        }
    } else if (state.record && e.open && !e.working_valid) {
        state.before.reset();
        state.source_copy.reset();
    }
    if (state.record && e.working_valid && e.result_valid)
        refresh_copy_list(edit_disk(), e.result_start.value, e.result_size.value);
    // Kept across release(), so that an error from carrying out the edit still reaches the caller.
    const std::uint32_t error = c.error;
    release();
    c.error = error;
}

bool da_edit_owns(const holder* h) {
    const da_partition_edit& e = edit();
    if (!e.open)
        return false;
    // A given holder must be the one under edit. With none given, the edit is meant when it has no
    // holder yet or nothing is current.
    return h ? h == e.edit_holder : e.edit_holder == nullptr || ctx().current == nullptr;
}

holder* da_edit_delete(bool* recorded) {
    *recorded = false;
    da_partition_edit& e = edit();
    if (!e.open)
        return nullptr;
    // Dropping a move removes its source as well: as a pending record in sizing mode, from the
    // disk in real mode.
    if (state.source && state.move) {
        if (sizing_mode() && state.source_copy)
            da_estimate_operation(DA_DELETE_PARTITION, std::move(state.source_copy), nullptr, nullptr, 0, 0);
        if (real_mode()) {
            state.source->select(false);
            da_remove_partition(state.source, false);
        }
    }
    // Copies are left out because their record is cloned from the source, so its entry may still
    // describe the source partition.
    if (real_mode() && state.record && state.record->entry && e.kind != 11 && e.kind != 12) {
        const resizer::PartitionParameters& p = state.record->entry->params;
        if (stddisk* d = state.record->entry->disk())
            da_fs_info_drop_range(d, p.start, p.partitionSize);
    }
    // Taken out before release() closes the edit, as the record below and the caller still need
    // them.
    holder* left = e.edit_holder;
    const std::uint32_t kind = e.kind;
    std::unique_ptr<da_holder_copy> before = std::move(state.before);
    release();
    // Only a partition that existed before the edit gets its delete recorded here; otherwise
    // `recorded` stays false and the caller has to see to it.
    if (sizing_mode() && left && (kind == 9 || kind == 10 || kind == KIND_FORMAT_EXISTING) && before) {
        // The record shows the partition as it was before the edit.
        da_estimate_operation(DA_DELETE_PARTITION, std::move(before), nullptr, nullptr, 0, 0);
        *recorded = true;
    }
    return left;
}

void da_edit_begin(da_command_outcome& r) {
    // The code holds the kind asked for on entry and the kind it became on return. A failed begin
    // leaves the outcome unchanged.
    const std::uint32_t kind = da_begin_edit(r.code);
    if (!kind)
        return;
    // A format of an existing partition is reported as a file-system change, with the planned
    // fsIndex as its argument.
    if (kind == KIND_FORMAT_EXISTING) {
        r.code = DA_EDIT_FS;
        r.argument = static_cast<da_value>(static_cast<std::int64_t>(ctx().edit_options.fsIndex));
    } else {
        r.code = kind == 10 ? 10 : (kind == 9 ? 9 : kind);
    }
}

void da_edit_end(da_command_outcome&) { da_end_edit(); }

void da_edit_drop() {
    // Beginning an edit may have selected its holder so that its space counts as free, so dropping
    // it clears the selection on each computer.
    for (da_computer* c = da_computers().first; c; c = c->next)
        clear_selection(c);
    reset_state();
}
