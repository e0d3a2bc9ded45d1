/*
 * Feeds single values into the open partition edit and has the edit planned again after each
 * accepted one. da_edit_value() first makes sure an edit is open, beginning one for the current
 * partition if needed, then writes the value to the shared edit state or the resizer options and
 * ends in apply(). da_edit_set_attribute() also ends in apply() but opens no edit. Choosing a
 * place or a source can also lock, select or remove partitions, which has to happen before the new
 * plan looks for space. A failure stays behind as the set error, and da_edit_value() then returns
 * without planning.
 */
#include "front/partition_edit_fields.h"

#include "disk/cancel_flag.h"
#include "disk/computer.h"
#include "diskaccess/da_param.h"
#include "diskaccess/hooks.h"
#include "front/disk_operations.h"
#include "front/front_context.h"
#include "front/front_selection.h"
#include "front/partition_edit.h"
#include "front/partition_edit_planning.h"
#include "front/partition_edit_state.h"
#include "front/pending.h"
#include "tables/holder_search.h"
#include "tables/partition_types.h"
#include "tables/volume_lock.h"

#include <memory>

using namespace partition_edit;

namespace {

// The file system of the edited partition is to be made anew.
void mark_fs_change() {
    da_partition_edit& e = edit();
    if (real_mode()) {
        if (state.record && state.record->entry) {
            stddisk* d = state.record->entry->disk();
            const resizer::PartitionParameters& p = state.record->entry->params;
            if (d && e.kind != 11 && e.kind != 12)
                da_fs_info_drop_range(d, p.start, p.partitionSize);
            // The record lets go of the entry once its start and size have been used to drop the
            // range, so later planning finds no old file system to analyse.
            state.record->entry = nullptr;
        }
    } else if (!unlogged() && state.record) {
        state.record->entry = nullptr;
        state.record->boot_area_target = 0;
    }
    // From here on calculate() asks the resizer for new parameters instead of a resize or merge.
    // The caller tests this flag first, so the change of kind below happens once per edit.
    state.formats = true;
    if (e.kind == 11 || e.kind == 12) {
        e.kind = 13;
        state.before.reset();
        state.source_copy.reset();
    } else if (e.kind == 9 || e.kind == 10) {
        e.kind = KIND_FORMAT_EXISTING;
    }
}

// --- place and source --------------------------------------------------------------------------

void set_place(holder* h) {
    da_partition_edit& e = edit();
    // The earlier place is deselected before the new one is tested; otherwise choosing the same
    // partition again would be refused below for being selected.
    if (state.place && state.place->selection)
        state.place->select(false);
    state.place = nullptr;
    if (!h)
        return;
    if (!h->is_partition() || h->selection || h == state.inherit || h == e.edit_holder) {
        da_set_error(DA_ERR_HOLDER);
        return;
    }
    // Every disk here is written directly: a place on a disk that cannot be
    // written is refused now, not found out by the commit's first write.
    stddisk* d = h->get_disk();
    if (!d || !d->is_writable()) {
        e.disk = 0;
        da_set_error(d ? DA_ERR_NOT_WRITABLE : DA_ERR_HOLDER);
        return;
    }
    e.disk = d->handle();
    // Start, size, flags, slot and letter are read here because the partition may be removed from
    // the model at the end of this function.
    e.requested_start = h->first;
    e.requested_size = h->count;
    state.primary = h->is_primary();
    state.active = h->is_active();
    state.entry_index = h->entry_index;
    state.wanted_letter = h->letter();
    // A place with a valid letter passes it on as a mere wish; one without makes "no letter" the
    // explicit choice.
    state.explicit_letter = !valid_letter(state.wanted_letter);
    if (unlogged()) {
        h->select(true);
        return;
    }
    // Its space becomes free for the edit, as if it had been deleted.
    h->lock_volume(LOCK_DISMOUNT, true);
    if (sizing_mode())
        da_estimate_operation(DA_DELETE_PARTITION, std::make_unique<da_holder_copy>(h), nullptr, nullptr, 0, 0);
    if (real_mode())
        da_call_operation_hook(DA_DELETE_PARTITION);
    da_remove_partition(h, false);
}

// A source with smaller NTFS clusters than a copy's, or than a source set
// before under logged commands: the edit starts over as a change of the
// current partition.
bool restart_for_smaller_clusters(holder* h) {
    // Only an NTFS edit that already has a second party can need the restart: a source under
    // logged commands, or an inherited partition. Otherwise the new source is simply taken as it
    // is.
    if (!h || state.initial.fsIndex != resizer::kFsNtfs || !((state.source_record && !unlogged()) || state.inherit))
        return false;
    const virt_fs* given = da_get_virt_fs(h);
    if (!given)
        return false;
    // Parameters in the shared entry take precedence over the holder's own. With an initial block
    // size of 8, a source with 4 restarts the edit, while one with 8 or 16 does not.
    const std::uint32_t block = given->entry ? given->entry->params.blockSize : given->params.blockSize;
    if (block >= state.initial.blockSize)
        return false;
    da_end_edit();
    if (!has_error())
        da_begin_edit(9);
    // True means that a restart was tried, not that it succeeded; the caller has to look at
    // has_error() as well.
    return true;
}

void set_source(holder* h, bool move) {
    if (restart_for_smaller_clusters(h) && has_error())
        return;
    state.move = move;
    if (!h) {
        if (state.source && state.source->selection)
            state.source->select(false);
        state.source = nullptr;
        state.source_record.reset();
        return;
    }
    if (!h->is_partition() || !da_get_virt_fs(h)) {
        da_set_error(DA_ERR_HOLDER);
        return;
    }
    if (move && (!h->get_disk() || !h->get_disk()->is_writable())) {
        da_set_error(DA_ERR_NOT_WRITABLE);
        return;
    }
    if (h == state.source)
        return;
    if (state.source && state.source->selection)
        state.source->select(false);
    virt_fs* r = da_get_virt_fs(h);
    state.source = h;
    // The edit works on its own clone, so the parameters filled in after the analysis do not touch
    // the holder's record. Ownership passes from the clone's pointer to source_record through the
    // release.
    state.source_record.reset(static_cast<virt_fs*>(r->clone().release()));
    if (!unlogged())
        h->lock_volume(LOCK_DISMOUNT, true);
    if (r->entry) {
        bool ok = false;
        const resizer::MessageRecord* m = da_fs_info_analyse(r->entry, h, false, &ok, true);
        // A cancelled analysis may come without a message, so cancelling is tested separately;
        // both cases end in the same error.
        if (m || da_cancel_requested()) {
            if (m)
                da_set_last_message(m);
            da_set_error(DA_ERR_ANALYSIS);
            return;
        }
        state.source_record->params = r->entry->params;
        state.source_record->entry = r->entry;
    }
    // The copy has to be taken before a move removes the partition from the model.
    if (sizing_mode())
        state.source_copy = std::make_unique<da_holder_copy>(h);
    if (move) {
        if (unlogged() || real_mode())
            h->select(true);
        else
            da_remove_partition(h, false);
        // After the removal the holder pointer must not be kept; the cloned record carries the
        // source's parameters on. The edit's source_holder below becomes null for the same reason.
        if (!unlogged() && !real_mode())
            state.source = nullptr;
    }
    edit().source_holder = state.source;
}

}  // namespace

void da_edit_set_attribute(std::uint32_t code, da_value value) {
    da_partition_edit& e = edit();
    const auto v = static_cast<std::uint8_t>(value);
    switch (code) {
    case DA_ACTIVE: state.active = value != 0; break;
    case DA_HIDE: state.hidden = static_cast<std::uint32_t>(value); break;
    case DA_LETTER:
        // An invalid letter is not an error: it becomes 0 and still counts as explicit, which is
        // how a caller asks for no letter.
        state.wanted_letter = valid_letter(v) ? v : 0;
        state.explicit_letter = true;
        break;
    case DA_PARTITION_TYPE:
        e.type = v;
        state.lba = is_lba_partition_type(v);
        break;
    // The partition table has four root slots, so 0 to 3 are kept and 4, for example, becomes
    // NO_ENTRY.
    case DA_ENTRY_INDEX: state.entry_index = v < 4 ? v : NO_ENTRY; break;
    default: break;
    }
    if ((code == DA_HIDE || code == DA_PARTITION_TYPE) && state.wanted_letter)
        state.explicit_letter = false;
    apply();
}

void da_edit_value(da_command_outcome& r) {
    da_context& c = ctx();
    da_partition_edit& e = edit();
    const std::uint32_t code = r.code;
    const da_value value = r.argument;
    // An open edit is used as it is when there is no current partition or it is the one being
    // edited. A different current partition makes a new edit of kind 9 begin.
    if (!e.open || (c.current && c.current != e.edit_holder)) {
        if (!c.current) {
            da_set_error(DA_ERR_NO_EDIT);
            return;
        }
        da_begin_edit(9);
        if (has_error())
            return;
    }
    resizer::PartitionOptions& o = c.edit_options;
    switch (code) {
    case DA_EDIT_INHERIT:
        e.inherit_letter = value != 0;
        if (value && state.inherit) {
            // The copy stands in for its source: same slot, flags and letter.
            state.active = state.inherit->is_active();
            state.entry_index = state.inherit->entry_index;
            state.primary = state.inherit->is_primary();
            state.wanted_letter = state.inherit->letter();
            state.explicit_letter = true;
        }
        break;
    case DA_EDIT_FS:
        if (!state.formats)
            mark_fs_change();
        o.fsIndex = static_cast<std::int32_t>(value);
        // A type that names the old file system would misname the new one;
        // a type given afterwards (62) still holds.
        if (o.fsIndex > 0 && e.type && !da_type_matches_fs(o.fsIndex, e.type))
            e.type = 0;
        break;
    case DA_EDIT_DISK: {
        // Recorded values that were meant for the former disk must not be applied to the new one.
        forget_recorded({67, 73, 88});
        stddisk* d = da_find_disk(value);
        if (!d) {
            da_set_error(DA_ERR_UNSUITABLE_DISK);
            return;
        }
        da_select_disk(d);
        e.disk = d->handle();
        // A start of 0 makes apply() look for the largest suitable area; the requested size stays.
        // The partition becomes primary if the disk has an empty root slot, otherwise logical.
        e.requested_start = 0;
        state.entry_index = NO_ENTRY;
        state.primary = d->empty_root_slot() != 0;
        break;
    }
    case DA_EDIT_PLACE:
        forget_recorded({67, 71, 73, 88, 90});
    {
        // Zero withdraws the place, while a number that matches no holder is an error.
        holder* chosen = value ? da_find_holder_identity(static_cast<std::uint32_t>(value)) : nullptr;
        if (value && !chosen) {
            da_set_error(DA_ERR_HOLDER);
            return;
        }
        set_place(chosen);
        break;
    }
    case DA_FIRST_SECTOR: e.requested_start = value; break;
    case DA_EDIT_ALLOW_GROW: state.allow_grow = value != 0; break;
    case DA_EDIT_BLOCK_SIZE: o.blockSize = static_cast<std::uint8_t>(value); break;
    case DA_EDIT_LARGE_CLUSTERS: o.allowLargeClusters = value != 0; break;
    case DA_EDIT_RESERVED_SECTORS: o.reservedSectors = static_cast<std::uint16_t>(value); break;
    case DA_EDIT_FAT_COUNT: o.fatCount = static_cast<std::uint8_t>(value); break;
    case DA_FS_INDEX: o.fsIndex = static_cast<std::int32_t>(value); break;
    case DA_EDIT_BYTES_PER_INODE: o.bytesPerInode = static_cast<std::uint32_t>(value); break;
    case DA_EDIT_MOVE_FROM:
    case DA_EDIT_COPY_FROM:
        set_source(value ? da_find_holder_identity(static_cast<std::uint32_t>(value)) : nullptr,
                   code == DA_EDIT_MOVE_FROM);
        break;
    case DA_EDIT_MERGE_NAME:
        if (state.record) {
            state.record->merge_name.clear();
            // The value carries the address of a zero-terminated UTF-16 text; a null address
            // leaves the name empty.
            if (const auto* text = reinterpret_cast<const char16_t*>(value))
                state.record->merge_name = text;
        }
        break;
    case DA_EDIT_EXACT_START: o.exactStart = value != 0; break;
    case DA_EDIT_EXT2_FILETYPE:
    case DA_EDIT_EXT2_LARGE_FILES:
    case DA_EDIT_EXT2_SPARSE: {
        // The bit is the code's distance from DA_EDIT_EXT2_FILETYPE. For a distance of 1 and value
        // 0 the bit is 2: the mask gains it, the value loses it, and the request is stored as 1
        // for off rather than 2 for on.
        const std::uint32_t bit = 1u << (code - DA_EDIT_EXT2_FILETYPE);
        e.ext2_requests[code - DA_EDIT_EXT2_FILETYPE] = value ? 2 : 1;
        o.featureMask |= bit;
        o.featureValue = value ? (o.featureValue | bit) : (o.featureValue & ~bit);
        break;
    }
    case DA_EDIT_PRIMARY:
        forget_recorded({67});
        state.primary = value != 0;
        // A slot chosen earlier may not fit the other kind of partition, so the choice is dropped.
        state.entry_index = NO_ENTRY;
        break;
    // Sixteen directory entries of 32 bytes fill a 512-byte sector, rounded up: 512 entries give
    // 32 sectors, 513 give 33.
    case DA_EDIT_ROOT_ENTRIES: o.rootSectors = static_cast<std::uint16_t>((value + 15) / 16); break;
    case DA_SECTOR_COUNT: e.requested_size = value; break;
    case DA_EDIT_PLACEMENT: state.placement = static_cast<std::uint8_t>(value); break;
    default: da_set_error(DA_ERR_UNKNOWN_CODE); return;
    }
    // Catches errors from set_place() and set_source(), which report only through the set error.
    // Fields they have already written keep their new values.
    if (has_error())
        return;
    e.working_valid = true;
    apply();
}
