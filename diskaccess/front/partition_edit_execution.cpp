#include "front/partition_edit_execution.h"

#include "front/write_guard.h"

#include "disk/cancel_flag.h"
#include "disk/computer.h"
#include "diskaccess/hooks.h"
#include "front/disk_operations.h"
#include "front/front_context.h"
#include "front/image_computer.h"
#include "front/partition_edit_state.h"
#include "front/pending.h"
#include "resizer/entry_points.h"
#include "tables/holder_list.h"
#include "tables/partition_entries.h"
#include "tables/partition_types.h"
#include "tables/pattern_search.h"
#include "tables/table_check.h"
#include "tables/table_walker.h"
#include "tables/volume_lock.h"

#include <algorithm>
#include <iterator>

namespace partition_edit {

namespace {

// Takes the edit record off its holder so that the holder can go.
void detach_record(holder* h) {
    if (!h || state.own_record)
        return;
    if (virt_fs* r = da_get_virt_fs(h)) {
        state.own_record.reset(static_cast<virt_fs*>(r->clone().release()));
        state.own_record->merge_name = std::move(r->merge_name);  // still this edit's
        state.record = state.own_record.get();
        h->set_user_data(nullptr);
    }
}

// The disk and sector of the last boot-area target an edit moved: a later
// edit of the range that holds it carries it along.
struct boot_area_memory {
    da_value disk = 0;
    da_sector sector = 0;
} boot_memory;

// The references that disks' boot-area records make to the range an edit
// copies from: mode 0 on the first BIOS disk, mode 1 on the partition's own.
struct found_references {
    boot_area_reference bios, own;
};

found_references locate_references(const holder* old, bool edited, bool inherit_elsewhere) {
    found_references f;
    if (!old)
        return f;
    if (edited)
        f.bios = locate_boot_area_reference(0, old, false);
    if (edited || inherit_elsewhere)
        f.own = locate_boot_area_reference(1, old, edited);
    // Two records that disagree: the BIOS disk's counts.
    if (f.bios.examined && f.own.examined && f.own.start != f.bios.start)
        f.own = {};
    return f;
}

// Points a disk's boot-area record at `start` (and drive `drive` when given);
// the table writer puts it on the disk with the table.
void rewrite_reference(stddisk* on, da_sector start, const std::uint8_t* drive) {
    boot_area_record* area = on ? on->boot_area() : nullptr;
    if (!area)
        return;
    area->start = start;
    if (drive)
        area->bytes[0] = *drive;
    on->set_boot_area_marked(1);
    if (holder* root = on->model_table())
        root->set_changed(true);
    if (on->computer)
        on->computer->changed = 1;
}

// A partition restored from an image that was started through a boot area:
// the first BIOS disk's record names it, unless that record already names
// something else.
void reference_restored(stddisk* on, da_sector start) {
    stddisk* bios = first_bios_disk(on);
    boot_area_record* area = bios ? bios->boot_area() : nullptr;
    if (!area || (bios->boot_area_marked() && area->start != 0))
        return;
    const std::uint8_t drive = on->has_bios_number ? on->bios_number : 0x80;
    rewrite_reference(bios, start, &drive);
}

}  // namespace

void forget_boot_area_memory() { boot_memory = {}; }

void to_model() {
    da_partition_edit& e = edit();
    da_context& c = ctx();
    virt_fs* r = state.record;
    stddisk* d = edit_disk();
    if (!r || !d)
        return;
    r->params = e.working;
    r->options = c.edit_options;
    r->options.setLabel = 0;
    r->allow_grow = state.allow_grow;
    r->saved_type = e.type;
    r->letter = state.wanted_letter;
    r->explicit_letter = state.explicit_letter;
    r->inherit = e.inherit_letter;
    r->extent_first = e.result_start.value;
    r->extent_size = e.result_size.value;
    if (state.place)
        return;
    const bool follow = c.current && c.current == e.edit_holder;
    remove_options kept;
    kept.keep_volume = !real_mode();
    std::uint8_t old_letter = 0;
    if (holder* old = e.edit_holder) {
        detach_record(old);
        old_letter = old->letter();
        if (real_mode() && old->volume() && (old->volume()->lock_state & VOL_LOCK_IGNORED))
            state.lock_ignored = true;
        remove_holder(old, real_mode(), real_mode(), &kept, false);
        if (c.current == old)
            c.current = nullptr;
        e.edit_holder = nullptr;
        if (da_computer* comp = d->computer; comp && valid_letter(old_letter))
            comp->free_letters |= 1u << (old_letter - 'C');
        // A logical table left without its partition goes with it.
        recheck_tables(d->computer, d, WALK_REMOVE_EMPTY);
    }
    if (state.primary ? !d->empty_root_slot() : !d->primary_room()) {
        da_set_error(DA_ERR_NO_ROOM);
        return;
    }
    if (!kept.identity)
        kept.identity = state.identity;
    const da_sector first = e.result_start.value + state.gap;
    const da_sector count = e.result_size.value - state.gap;
    partition_holder* p = create_partition(d, first, state.gap, count, state.primary, edit_type(), &kept,
                                           real_mode(), state.entry_index < 4 ? state.entry_index : -1);
    if (!p) {
        da_set_error(DA_ERR_NO_ROOM);
        return;
    }
    state.identity = p->identity();
    if (state.fixed_letter)
        p->set_fixed_letter(state.fixed_letter);
    if (state.active && state.primary)
        p->set_active(true);
    if (state.hidden != HIDDEN_NONE)
        set_hidden_state(p, state.hidden, real_mode());
    p->set_user_data(std::move(state.own_record));
    state.record = da_get_virt_fs(p);
    e.edit_holder = p;
    e.letter = da_assign_letter(p, 0, state.wanted_letter, state.explicit_letter, p->type());
    p->set_letter(e.letter, real_mode());
    fix_lba_partition_types(d->computer, true, d, real_mode(), p);
    // The type the edit carries (the partition's own, or one given) stays
    // while it names the same family: formatted again, a 0x0C stays 0x0C.
    if (decoded_entry* entry = p->parent_entry();
        entry && e.type && entry->type() != e.type && same_type_family(e.type, entry->type())) {
        entry->set_type(e.type);
        if (real_mode())
            p->parent->changed = true;
    }
    if (follow)
        c.current = p;
}

// The resizer's work in real mode; false after a failure (error set).
bool execute_on_disk() {
    da_partition_edit& e = edit();
    stddisk* d = edit_disk();
    virt_fs* r = state.record;
    if (!d || !r)
        return false;
    da_call_operation_hook(e.kind);
    const da_sector first = e.result_start.value + state.gap;
    const da_sector count = e.result_size.value - state.gap;
    resizer::PartitionParameters target = e.working;
    target.disk = d;
    target.sectorSize = d->sector_size;
    target.start = first;
    target.partitionSize = count;
    target.cancelFlag = da_cancel_requested;
    target.lastError = nullptr;
    // What the resizer hands back: where the boot records went.
    std::fill(std::begin(target.bootRecords), std::end(target.bootRecords), 0);
    resizer::PartitionOptions o = ctx().edit_options;
    o.hiddenBase = state.primary ? 0 : e.result_start.value;
    o.progress = da_get_step_progress_hook();
    if (!(o.fsIndex == resizer::kFsFat16 && o.blockSize == 0))
        o.allowLargeClusters = 1;
    if (state.place)
        if (vol_handler* v = state.place->volume())
            v->force_dismount();
    if (e.edit_holder)
        if (vol_handler* v = e.edit_holder->volume())
            v->force_dismount();

    // What the resizer writes is looked at just before: the partition's new
    // place, and its old one where it is edited in place or moved on this
    // disk (a format queued after the wipes may run hours after their looks).
    // Left out, nothing is written and the commit goes on.
    da_device_use_scope guard;
    {
        const holder* named = state.inherit ? state.inherit : e.edit_holder;
        // Its place comes from the disk's tables, as they were read.
        da_in_use_object object = da_in_use_object::by_tables(
            named ? da_holder_object_name(named) : da_disk_object_name(d), d, da_chosen_action::change, e.kind);
        if (named)
            object.kind = named->is_free_space() ? da_in_use_kind::free_space : da_in_use_kind::partition;
        // A format after the partition's wipe in this run: the question and
        // the stop say it was wiped, and that its format was not written.
        if (da_wiped(d, first, count))
            object.step = da_in_use_step::format_after_wipe;
        if (!da_front_may_write(da_ask_before_write(guard, d, first, count, object)))
            return false;
        const da_fs_info* old_info = state.formats ? nullptr : r->entry;
        const stddisk* old_place = old_info ? old_info->disk() : nullptr;
        if (old_place == d && old_info->params.partitionSize != 0 &&
            !da_write_guarded(d, old_info->params.start, old_info->params.partitionSize) &&
            !da_front_may_write(
                da_ask_before_write(guard, d, old_info->params.start, old_info->params.partitionSize, object)))
            return false;
    }

    // An image's partition is restored by its image; the others are copied
    // from their file-system information, or formatted without one.
    archive_holder* image_partition = state.formats ? nullptr : da_as_image_holder(state.inherit);
    da_fs_info* old = state.formats || image_partition ? nullptr : r->entry;
    const bool edited = e.kind == 9 || e.kind == 10 || e.kind == KIND_FORMAT_EXISTING || e.kind == KIND_PLACEMENT;
    const resizer::MessageRecord* m = nullptr;
    resizer::PartitionParameters old_params;
    found_references refs;
    if (image_partition) {
        std::uint8_t modified = 0;
        m = da_image_restore(image_partition, target, o, &modified);
    } else if (old) {
        const bool inherit = e.inherit_letter != 0;
        stddisk* old_disk = old->disk();
        const bool elsewhere = inherit && old_disk && old_disk != d;
        refs = locate_references(edited ? e.edit_holder : state.inherit, edited, elsewhere);
        old->params.bootRecords[0] = refs.bios.examined ? refs.bios.start : refs.own.examined ? refs.own.start : 0;
        const da_sector old_first = old->params.start, old_count = old->params.partitionSize;
        if ((boot_memory.disk && old_disk && boot_memory.disk == old_disk->handle()) || inherit) {
            if (boot_memory.sector >= old_first && boot_memory.sector - old_first < old_count) {
                old->params.bootRecords[1] = boot_memory.sector;
                if (inherit)
                    da_call_letters_changed_hook(1);
            }
        }
        old_params = old->params;
        old_params.cancelFlag = da_cancel_requested;
        // A copy gets a serial of its own; an edited partition, a placement
        // and a copy standing in for a partition of another disk keep theirs.
        o.newVolumeId = (state.placement || edited || elsewhere) ? 0 : 1;
        if (state.placement)
            o.fsIndex = 0;
        std::uint8_t modified = 0;
        da_fs_info* second_entry = nullptr;
        if (state.source_record && state.source_record->entry) {
            // The name is the edit's own (code 83), in UTF-16 as given.
            o.mergeDirectory = r->merge_name.empty() ? nullptr : r->merge_name.c_str();
            second_entry = state.source_record->entry;
            resizer::PartitionParameters second = second_entry->params;
            second.cancelFlag = da_cancel_requested;
            m = resizer::MergePartitions(&target, &old_params, &second, &o, &modified);
            o.mergeDirectory = nullptr;
        } else {
            const resizer::PartitionParameters source = o.fsIndex == 0 ? raw_view(old_params) : old_params;
            m = resizer::CopyPartition(&target, &source, &o, &modified);
        }
        // Only a partition the resizer changed before it failed is marked:
        // a refused edit leaves it sound.
        if (m && modified) {
            old->params.lastError = m;
            if (second_entry)
                second_entry->params.lastError = m;
        }
    } else {
        m = resizer::FormatPartition(&target, &o);
    }
    if (m) {
        if (m->code != resizer::kCodeCancelled) {
            da_set_last_message(m);
            const holder* named = state.inherit ? state.inherit : e.edit_holder;
            da_call_error_hook(0, named ? named->identity() : 0, e.kind, m->code, m->text, 0);
        }
        da_set_error(DA_ERR_OPERATION);
        return false;
    }
    // The resizer may start the file system later than asked.
    if (target.start > first) {
        const da_sector shift = target.start - first;
        state.gap += shift;
    }
    if (old && ctx().edit_options.fsIndex == 0 && old_params.fsIndex != 0 && !old_params.lastError) {
        resizer::PartitionParameters shown = old_params;
        shown.disk = target.disk;
        shown.sectorSize = target.sectorSize;
        shown.start = target.start;
        shown.partitionSize = target.partitionSize;
        shown.bootRecords[0] = target.bootRecords[0];
        target = shown;
    }
    const auto letters = old ? old->letters : decltype(old->letters){};
    const auto letter_words = old ? old->letter_words : decltype(old->letter_words){};
    const auto numbers = old ? old->numbers : decltype(old->numbers){};
    if (old && edited) {
        target.changeStamp = old->params.changeStamp;
        da_fs_info_drop_range(d, old_params.start, old_params.partitionSize);
    }
    da_fs_info_drop_range(d, target.start, target.partitionSize);
    da_fs_info* made = da_fs_info_get(nullptr, da_cancel_requested, false, d, target.start, target.partitionSize);
    made->params = target;
    made->params.checked = 1;
    made->disk_name = d->handle();
    if (old) {
        made->letters = letters;
        made->letter_words = letter_words;
        made->numbers = numbers;
    }
    made->claimed = 1;
    r->entry = made;
    e.working = target;
    if (state.move && state.source) {
        if (virt_fs* sr = da_get_virt_fs(state.source); sr && sr->entry) {
            const resizer::PartitionParameters& sp = sr->entry->params;
            da_fs_info_drop_range(sp.disk ? static_cast<stddisk*>(sp.disk) : state.source->get_disk(), sp.start,
                                  sp.partitionSize);
        }
        state.source->select(false);
        holder* gone = state.source;
        state.source = nullptr;
        edit().source_holder = nullptr;
        da_remove_partition(gone, false);
    }
    if (state.placement)
        ctx().edit_options.fsIndex = target.fsIndex;
    if (target.bootRecords[1])
        boot_memory = {d->handle(), target.bootRecords[1]};
    // The records that named the old place name the new one.
    if (target.bootRecords[0]) {
        if (refs.bios.examined) {
            const std::uint8_t drive = d->has_bios_number ? d->bios_number : refs.bios.drive;
            rewrite_reference(refs.bios.examined, target.bootRecords[0], &drive);
        }
        if (refs.own.examined)
            rewrite_reference(refs.own.examined, target.bootRecords[0], nullptr);
        if (image_partition)
            reference_restored(d, target.bootRecords[0]);
    }
    return true;
}

// The disk's copy list keeps the free areas as they were when last
// computed; the one the result went into is replaced by what is left of it.
void refresh_copy_list(stddisk* d, da_sector first, da_sector count) {
    if (!d || !count)
        return;
    for (holder* c = d->copies.first; c; c = c->next) {
        if (first < c->first || first + count - 1 > c->last())
            continue;
        holder* next = c->next;
        holder* at = c->prev;
        for (holder* h = d->holders.first; h; h = h->next) {
            if (!h->is_free_space() || h->first < c->first || h->last() > c->last())
                continue;
            holder* made = holder_list_keep(d->copies, holder::plain_copy(*h));
            made->prev = at;
            if (at)
                at->next = made;
            else
                d->copies.first = made;
            at = made;
        }
        if (at)
            at->next = next;
        else
            d->copies.first = next;
        if (next)
            next->prev = at;
        else
            d->copies.last = at;
        holder_list_drop(d->copies, c);
        return;
    }
}

}  // namespace partition_edit
