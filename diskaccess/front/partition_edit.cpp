// The partition edit. The front keeps what its reads need in the context's
// edit record; the rest of the plan (records, holder copies, the place and
// source chosen, the gap before a logical partition) lives here and is reset
// whenever an edit begins or is dropped.
#include "front/partition_edit.h"

#include "disk/cancel_flag.h"
#include "disk/chs.h"
#include "disk/computer.h"
#include "diskaccess/da_param.h"
#include "diskaccess/disk.h"
#include "front/disk_operations.h"
#include "diskaccess/front.h"
#include "front/front_ops.h"
#include "front/fs_info.h"
#include "tables/holder.h"
#include "diskaccess/hooks.h"
#include "tables/partition_table.h"
#include "front/pending.h"
#include "tables/table_check.h"
#include "tables/volume_lock.h"
#include "resizer/entry_points.h"
#include "front/front_context.h"
#include "front/front_selection.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr std::uint8_t NO_ENTRY = 4;
constexpr std::uint32_t KIND_FORMAT_EXISTING = 70;
constexpr std::uint32_t KIND_PLACEMENT = 91;
// A partition may not exceed its file system by this much unless allowed.
constexpr da_sector GROW_LIMIT = 16065;

struct edit_state {
    std::unique_ptr<virt_fs> own_record;  // the record while no holder carries it
    virt_fs* record = nullptr;            // the edit record
    holder* inherit = nullptr;            // the partition a new one is copied from
    holder* source = nullptr;             // 81/82
    std::unique_ptr<virt_fs> source_record;
    bool move = false;
    holder* place = nullptr;              // 72 on a disk that is not writable
    bool formats = false;                 // the edit makes a new file system
    resizer::PartitionParameters initial;
    std::unique_ptr<da_holder_copy> before, source_copy;
    da_sector gap = 0;
    std::uint8_t placement = 0;
    bool primary = true;
    bool active = false;
    bool allow_grow = false;
    std::uint8_t entry_index = NO_ENTRY;
    bool lba = true;
    std::uint32_t hidden = HIDDEN_NONE;
    std::uint8_t wanted_letter = 0;
    bool explicit_letter = false;
    std::uint8_t fixed_letter = 0;
    std::uint32_t identity = 0;           // kept over the holders the plan makes
    bool lock_ignored = false;
};

edit_state state;

da_context& ctx() { return da_ctx(); }
da_partition_edit& edit() { return da_ctx().edit; }
bool real_mode() { return ctx().real != 0; }
bool sizing_mode() { return ctx().sizing != 0; }
bool unlogged() { return ctx().unlogged != 0; }
bool has_error() { return ctx().error != DA_OK; }

bool valid_letter(std::uint8_t l) { return l >= 'C' && l <= 'Z'; }

stddisk* edit_disk() { return da_find_disk(edit().disk); }

// Whether the record's file system was analysed and read without a message.
bool analysed(const virt_fs* record) {
    return record && record->entry && !record->entry->params.lastError &&
           (record->entry->params.checked || record->entry->params.fsIndex != 0 || record->entry->params.fsSize);
}

// What the raw-sector processor reads of a partition whose file system is
// not known: every sector is data.
resizer::PartitionParameters raw_view(const resizer::PartitionParameters& p) {
    if (!p.lastError && p.blockCount && p.fsIndex == 0)
        return p;
    resizer::PartitionParameters raw;
    raw.disk = p.disk;
    raw.sectorSize = p.sectorSize;
    raw.start = p.start;
    raw.partitionSize = p.partitionSize;
    raw.cancelFlag = p.cancelFlag;
    raw.fsSize = p.partitionSize;
    raw.blockSize = 1;
    raw.blockCount = p.partitionSize;
    raw.changeStamp = p.changeStamp;
    return raw;
}

void reset_state() {
    state = edit_state{};
    edit() = da_partition_edit{};
}

void clear_results() {
    da_partition_edit& e = edit();
    e.area_start = e.area_size = e.max_size = e.min_size = e.result_start = e.result_size = {};
    e.area_flag = {1, true};
    e.result_valid = false;
}

// The 'computed' helper of the front's record.
void put(da_partition_edit::computed& c, std::uint64_t value) { c = {value, true}; }

std::uint8_t edit_type() {
    const da_partition_edit& e = edit();
    if (e.type)
        return e.type;
    const virt_fs* r = state.record;
    return da_default_type_for_fs(ctx().edit_options.fsIndex, state.lba,
                                  e.result_valid ? e.result_size.value : e.requested_size,
                                  r && r->marks_fat12());
}

// --- the resizer calculation --------------------------------------------------------------------

// Runs the calculation for a partition of `size` sectors from `first` (the
// part behind the gap); the result goes to the working parameters.
const resizer::MessageRecord* calculate(da_sector first, da_sector size, bool minimal) {
    da_partition_edit& e = edit();
    stddisk* d = edit_disk();
    resizer::PartitionParameters p = e.working;
    p.disk = d;
    p.sectorSize = d ? d->sector_size : 512;
    p.start = first;
    p.partitionSize = size;
    p.fsSize = minimal ? 1 : size;
    resizer::PartitionOptions& o = ctx().edit_options;
    const std::uint8_t saved_large = o.allowLargeClusters;
    const std::uint8_t saved_block = o.blockSize;
    const std::uint8_t saved_minimal = o.minimalSize;
    if (!(o.fsIndex == resizer::kFsFat16 && o.blockSize == 0))
        o.allowLargeClusters = 1;
    o.minimalSize = minimal ? 1 : 0;
    const resizer::MessageRecord* m = nullptr;
    if (state.formats) {
        m = resizer::CalculateNewParameters(&p, &o);
    } else {
        const int record_index = state.initial.fsIndex;
        if (record_index == 0)
            o.blockSize = o.blockSize ? 2 : 0;
        else if (o.fsIndex == 0)
            o.blockSize = (o.blockSize == 0 || o.blockSize == state.initial.blockSize) ? 0 : 2;
        const resizer::PartitionParameters initial = o.fsIndex == 0 ? raw_view(state.initial) : state.initial;
        if (state.source_record)
            m = resizer::CalculateMergeParameters(&p, &initial, &state.source_record->params, &o);
        else
            m = resizer::CalculateResizeParameters(&p, &initial, &o);
    }
    o.allowLargeClusters = saved_large;
    o.blockSize = saved_block;
    o.minimalSize = saved_minimal;
    if (m)
        da_set_last_message(m);
    else
        e.working = p;
    return m;
}

struct limits {
    da_sector minimum = 0, maximum = 0, unaligned_maximum = 0;
};

da_sector to_cylinder_end(da_sector first, da_sector size, const chs_geometry& g) {
    da_sector last = first + std::max<da_sector>(size, 1) - 1;
    chs_step(CHS_CYLINDER_END, &last, g);
    return last - first + 1;
}

// The smallest and largest partition from `first` that the file system
// allows within the area.
const resizer::MessageRecord* size_limits(da_sector first, bool want_maximum, limits& out) {
    da_partition_edit& e = edit();
    const chs_geometry g = geometry_of(edit_disk());
    const da_sector area_end = e.area_start.value + e.area_size.value;
    if (first >= area_end)
        return resizer::msg::ResizeImpossible;
    const da_sector requested = area_end - first;
    const resizer::PartitionParameters saved = e.working;
    if (const resizer::MessageRecord* m = calculate(first, requested, true)) {
        e.working = saved;
        return m;
    }
    out.minimum = to_cylinder_end(first, e.working.fsSize, g);
    if (want_maximum) {
        if (const resizer::MessageRecord* m = calculate(first, requested, false)) {
            e.working = saved;
            return m;
        }
        out.unaligned_maximum = e.working.fsSize;
        out.maximum = to_cylinder_end(first, out.unaligned_maximum, g);
        const std::uint32_t block = std::max<std::uint32_t>(e.working.blockSize, 1);
        if (ctx().edit_options.fsIndex == resizer::kFsFat16 && !state.allow_grow &&
            out.maximum > out.unaligned_maximum + block - 1) {
            da_sector last = first + out.maximum - 1;
            if (chs_step(CHS_DOWN_TO_CYLINDER_END, &last, g) && last >= first) {
                out.maximum = last - first + 1;
                out.unaligned_maximum = std::min(out.unaligned_maximum, out.maximum);
            }
        }
    }
    e.working = saved;
    return nullptr;
}

// --- the model ---------------------------------------------------------------------------------

// Takes the edit record off its holder so that the holder can go.
void detach_record(holder* h) {
    if (!h || state.own_record)
        return;
    if (virt_fs* r = da_get_virt_fs(h)) {
        state.own_record.reset(static_cast<virt_fs*>(r->clone().release()));
        state.record = state.own_record.get();
        h->set_user_data(nullptr);
    }
}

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
        old->remove(real_mode(), real_mode(), &kept, false);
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
    fix_lba_partition_types(d->computer, true, d, real_mode());
    if (follow)
        c.current = p;
}

// --- planning ----------------------------------------------------------------------------------

bool suits_primary(const stddisk* d) { return d->empty_root_slot() != 0; }
bool suits_logical(const stddisk* d) { return d->primary_room() && d->logical_room(); }

void apply() {
    da_partition_edit& e = edit();
    clear_results();
    if (has_error())
        return;
    if (!e.open) {
        da_set_error(DA_ERR_NO_EDIT);
        return;
    }
    stddisk* d = edit_disk();
    if (!d) {
        da_set_error(DA_ERR_UNSUITABLE_DISK);
        return;
    }
    if (!d->is_writable() && !state.place) {
        da_set_error(DA_ERR_NOT_WRITABLE);
        return;
    }
    const chs_geometry g = geometry_of(d);
    holder* place = state.place;
    da_sector area_start = 0, area_size = 0;
    if (!place) {
        holder* own = e.edit_holder;
        const bool select_own = own && own->selection == 0;
        if (select_own)
            own->select(true);
        const bool primary_ok = suits_primary(d);
        const bool logical_ok = suits_logical(d);
        const bool suitable = state.placement || (state.primary ? primary_ok : logical_ok);
        // Free space ends on a cylinder end; the edited partition's own
        // sectors count as free even where they lie past it.
        std::vector<sector_extent> areas;
        bool own_joined = false;
        for (holder* h = d->holders.first; h; h = h->next) {
            if (!h->is_free_space() || !h->count)
                continue;
            sector_extent a{h->first, h->count};
            if (own && a.first <= own->last() + 1 && own->first <= a.first + a.count) {
                const da_sector end = std::max(a.first + a.count, own->first + own->count);
                a.first = std::min(a.first, own->first);
                a.count = end - a.first;
                own_joined = true;
            }
            areas.push_back(a);
        }
        if (own && !own_joined)
            areas.push_back({own->first, own->count});
        std::sort(areas.begin(), areas.end(),
                  [](const sector_extent& a, const sector_extent& b) { return a.first < b.first; });
        const sector_extent* found = nullptr;
        if (suitable) {
            for (const sector_extent& a : areas) {
                if (e.requested_start) {
                    const da_sector want = std::max<da_sector>(e.requested_size, 1);
                    if (e.requested_start >= a.first && e.requested_start + want <= a.first + a.count) {
                        found = &a;
                        break;
                    }
                } else if (!found || a.count >= found->count) {
                    found = &a;
                }
            }
        }
        if (found) {
            area_start = found->first;
            area_size = found->count;
        }
        if (select_own)
            own->select(false);
        if (!found) {
            da_set_error(DA_ERR_NO_PLACE);
            return;
        }
        if (!state.placement) {
            da_sector aligned = area_start;
            if (chs_step(CHS_UP_TO_TRACK_START, &aligned, g) && aligned < area_start + area_size) {
                area_size -= aligned - area_start;
                area_start = aligned;
            }
        }
        put(e.area_start, area_start);
        put(e.area_size, area_size);
        put(e.area_flag, primary_ok || logical_ok);
        if (!primary_ok && !logical_ok && !e.edit_holder && !state.placement) {
            da_set_error(DA_ERR_NO_ROOM);
            return;
        }
    }

    // The file system the edit keeps must be known before it is planned.
    if (!state.formats && state.record && state.record->entry && ctx().edit_options.fsIndex != 0) {
        holder* analysed_holder = state.inherit ? state.inherit : e.edit_holder;
        bool ok = false;
        if (da_fs_info_needs_analysis(state.record->entry, analysed_holder)) {
            const resizer::MessageRecord* m =
                da_fs_info_analyse(state.record->entry, analysed_holder, false, &ok, true);
            if (m || da_cancel_requested()) {
                if (m)
                    da_set_last_message(m);
                da_set_error(DA_ERR_ANALYSIS);
                return;
            }
            state.initial = state.record->entry->params;
        }
    }

    da_sector first = 0, size = 0;
    state.gap = 0;
    if (place) {
        first = place->first;
        size = place->count;
        put(e.min_size, size);
        put(e.max_size, size);
    } else {
        limits lim;
        da_sector aligned = area_start;
        chs_step(CHS_UP_TO_CYLINDER_START, &aligned, g);
        bool fallback = false;
        if (state.primary) {
            if (size_limits(area_start, true, lim)) {
                da_set_error(DA_ERR_FS_LIMITS);
                return;
            }
            limits at_aligned;
            if (aligned >= area_start + area_size || size_limits(aligned, false, at_aligned)) {
                da_set_last_message(nullptr);
                fallback = true;
            } else {
                lim.minimum = at_aligned.minimum;
            }
        } else {
            if (aligned >= area_start + area_size) {
                da_set_error(DA_ERR_NO_PLACE);
                return;
            }
            da_sector data = aligned;
            chs_step(CHS_NEXT_TRACK_START, &data, g);
            state.gap = data - aligned;
            if (size_limits(data, true, lim)) {
                da_set_error(DA_ERR_FS_LIMITS);
                return;
            }
            lim.minimum += state.gap;
            lim.maximum += state.gap;
            lim.unaligned_maximum += state.gap;
        }
        const da_sector area_end = area_start + area_size;  // one past the last sector
        first = e.requested_start ? e.requested_start : area_start;
        size = e.requested_size ? e.requested_size : area_size;
        const bool exact = e.requested_start != 0;
        for (int round = 0; round < 4; ++round) {
            da_sector cylinder = first;
            chs_step(CHS_CYLINDER_START, &cylinder, g);
            // A first sector the caller asked for is never moved before it.
            if (!exact || cylinder >= e.requested_start)
                first = cylinder;
            if (fallback || first < aligned) {
                if (!(exact && first >= area_start))
                    first = state.primary ? area_start : aligned;
                fallback = fallback || !exact;
            }
            size = std::min(size, lim.unaligned_maximum);
            size = std::max(size, lim.minimum);
            if (fallback || first + size <= area_end || size > area_end - area_start)
                break;
            first = area_end - size;
        }
        size = to_cylinder_end(first, size, g);
        // The cylinder end may lie past the free area: the partition stops with the area.
        if (first + size > area_end && first < area_end)
            size = area_end - first;
        if (first < area_start || first + size > area_end || size <= state.gap) {
            da_set_error(DA_ERR_NO_PLACE);
            return;
        }
        put(e.min_size, lim.minimum);
        put(e.max_size, lim.maximum);
    }

    put(e.result_start, first);
    put(e.result_size, size);
    e.result_valid = true;
    if (const resizer::MessageRecord* m = calculate(first + state.gap, size - state.gap, false)) {
        (void)m;
        da_set_error(place ? DA_ERR_FS_LIMITS : DA_ERR_LAYOUT);
        return;
    }
    if (place && !state.allow_grow && size >= e.working.fsSize + GROW_LIMIT) {
        da_set_error(DA_ERR_FS_LIMITS);
        return;
    }
    if (!state.formats && ctx().edit_options.fsIndex == 0 && state.record && state.record->entry &&
        state.record->entry->params.fsIndex != 0 && !state.record->entry->params.lastError) {
        // A raw copy still shows the copied file system.
        resizer::PartitionParameters shown = state.record->entry->params;
        shown.disk = e.working.disk;
        shown.sectorSize = e.working.sectorSize;
        shown.start = e.working.start;
        shown.partitionSize = e.working.partitionSize;
        shown.bootRecords[0] = e.working.bootRecords[0];
        e.working = shown;
    }
    e.working_valid = true;
    if (!unlogged() && !real_mode())
        to_model();
}

// The file system of the edited partition is to be made anew.
void mark_fs_change() {
    da_partition_edit& e = edit();
    if (real_mode()) {
        if (state.record && state.record->entry) {
            stddisk* d = state.record->entry->disk();
            const resizer::PartitionParameters& p = state.record->entry->params;
            if (d && e.kind != 11 && e.kind != 12)
                da_fs_info_drop_range(d, p.start, p.partitionSize);
            state.record->entry = nullptr;
        }
    } else if (!unlogged() && state.record) {
        state.record->entry = nullptr;
        state.record->boot_area_target = 0;
    }
    state.formats = true;
    if (e.kind == 11 || e.kind == 12) {
        e.kind = 13;
        state.before.reset();
        state.source_copy.reset();
    } else if (e.kind == 9 || e.kind == 10) {
        e.kind = KIND_FORMAT_EXISTING;
    }
}

void forget_recorded(std::initializer_list<std::uint32_t> codes) {
    if (!ctx().recording)
        return;
    for (std::uint32_t code : codes)
        ctx().recorded[code - 67].set = 0;
}

// --- place and source --------------------------------------------------------------------------

void set_place(holder* h) {
    da_partition_edit& e = edit();
    if (state.place && state.place->selection)
        state.place->select(false);
    state.place = nullptr;
    if (!h)
        return;
    if (!h->is_partition() || h->selection || h == state.inherit || h == e.edit_holder) {
        da_set_error(DA_ERR_HOLDER);
        return;
    }
    stddisk* d = h->get_disk();
    if (!d || (!d->is_writable() && !state.inherit)) {
        e.disk = 0;
        da_set_error(d ? DA_ERR_NOT_WRITABLE : DA_ERR_HOLDER);
        return;
    }
    e.disk = d->handle();
    e.requested_start = h->first;
    e.requested_size = h->count;
    state.primary = h->is_primary();
    state.active = h->is_active();
    state.entry_index = h->entry_index;
    state.wanted_letter = h->letter();
    state.explicit_letter = !valid_letter(state.wanted_letter);
    if (!d->is_writable()) {
        state.place = h;
        return;
    }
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

void set_source(holder* h, bool move) {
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
    state.source_record.reset(static_cast<virt_fs*>(r->clone().release()));
    if (!unlogged())
        h->lock_volume(LOCK_DISMOUNT, true);
    if (r->entry) {
        bool ok = false;
        const resizer::MessageRecord* m = da_fs_info_analyse(r->entry, h, false, &ok, true);
        if (m || da_cancel_requested()) {
            if (m)
                da_set_last_message(m);
            da_set_error(DA_ERR_ANALYSIS);
            return;
        }
        state.source_record->params = r->entry->params;
        state.source_record->entry = r->entry;
    }
    if (sizing_mode())
        state.source_copy = std::make_unique<da_holder_copy>(h);
    if (move) {
        if (unlogged() || real_mode())
            h->select(true);
        else
            da_remove_partition(h, false);
        if (!unlogged() && !real_mode())
            state.source = nullptr;
    }
    edit().source_holder = state.source;
}

// --- carrying out --------------------------------------------------------------------------------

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

    da_fs_info* old = state.formats ? nullptr : r->entry;
    const bool edited = e.kind == 9 || e.kind == 10 || e.kind == KIND_FORMAT_EXISTING || e.kind == KIND_PLACEMENT;
    const resizer::MessageRecord* m = nullptr;
    resizer::PartitionParameters old_params;
    if (old) {
        old_params = old->params;
        old_params.cancelFlag = da_cancel_requested;
        o.newVolumeId = (state.placement || edited) ? 0 : 1;
        if (state.placement)
            o.fsIndex = 0;
        std::uint8_t modified = 0;
        if (state.source_record && state.source_record->entry) {
            // The name is the edit's own (code 83), in UTF-16 as given.
            o.mergeDirectory = r->merge_name.empty() ? nullptr : r->merge_name.c_str();
            resizer::PartitionParameters second = state.source_record->entry->params;
            second.cancelFlag = da_cancel_requested;
            m = resizer::MergePartitions(&target, &old_params, &second, &o, &modified);
            o.mergeDirectory = nullptr;
        } else {
            const resizer::PartitionParameters source = o.fsIndex == 0 ? raw_view(old_params) : old_params;
            m = resizer::CopyPartition(&target, &source, &o, &modified);
        }
        if (m && m != resizer::msg::Cancelled)
            old->params.lastError = m;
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
            holder* made = holder::plain_copy(*h);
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
        delete c;
        return;
    }
}

void release() {
    for (da_computer* c = da_computers().first; c; c = c->next)
        clear_selection(c);
    reset_state();
}

}  // namespace

// --- front entry points ------------------------------------------------------------------------

std::uint32_t da_begin_edit(std::uint32_t kind) {
    da_context& c = ctx();
    da_partition_edit& e = edit();
    holder* h = c.current;
    if (kind == 9 && e.open && h && h == e.edit_holder)
        return e.kind;
    if (e.open)
        da_end_edit();
    if (has_error())
        return 0;
    reset_state();
    c.edit_options.setLabel = 0;
    resizer::PartitionOptions& o = c.edit_options;
    std::unique_ptr<da_holder_copy> before;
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
        if (!h || !h->is_partition() || !h->get_disk() || !da_get_virt_fs(h)) {
            da_set_error(DA_ERR_HOLDER);
            return 0;
        }
        if ((kind == 9 || kind == 10) && !h->get_disk()->is_writable()) {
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
        if (sizing_mode())
            state.before = std::make_unique<da_holder_copy>(h);
        e.disk = h->get_disk()->handle();
    }
    virt_fs* own = h ? da_get_virt_fs(h) : nullptr;
    if (kind == 9 || kind == 10) {
        e.edit_holder = h;
        state.record = own;
        state.entry_index = h->entry_index;
        state.wanted_letter = h->letter();
        state.fixed_letter = h->fixed_letter();
        state.identity = h->identity();
        e.requested_start = h->first;
        e.working_valid = false;
        state.formats = !analysed(own) && kind == 9;
        if (state.formats)
            kind = KIND_FORMAT_EXISTING;
    } else {
        if (kind == 11 && !analysed(own))
            kind = 12;
        if (kind == 13) {
            state.own_record = std::make_unique<virt_fs>();
            state.formats = true;
        } else {
            state.own_record.reset(static_cast<virt_fs*>(own->clone().release()));
            state.inherit = h;
            const std::uint8_t l = h->letter_in_scheme(7);
            state.wanted_letter = valid_letter(l) ? l : 0;
            state.explicit_letter = !valid_letter(l);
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
    if (kind == 9 || kind == 10 || kind == KIND_FORMAT_EXISTING) {
        state.primary = h->is_primary();
        state.active = h->is_active();
    } else {
        stddisk* d = edit_disk();
        state.primary = d && d->empty_root_slot();
        state.active = false;
    }
    state.allow_grow = r->allow_grow;
    if (r->saved_type && kind != 13)
        e.type = r->saved_type;
    state.initial = r->params;
    if (r->entry && analysed(r))
        state.initial = r->entry->params;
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
    if (state.record && e.working_valid && e.result_valid) {
        if (state.placement)
            e.kind = KIND_PLACEMENT;
        if (state.place && !state.place->get_disk()->is_writable())
            state.place->lock_volume(LOCK_DISMOUNT, true);
        if (sizing_mode()) {
            holder* now = e.edit_holder;
            std::unique_ptr<da_holder_copy> after;
            if (now) {
                after = std::make_unique<da_holder_copy>(now, &e.working);
                after->params.fsIndex = c.edit_options.fsIndex;
            }
            da_estimate_operation(e.kind, std::move(state.before), std::move(after), std::move(state.source_copy), 0,
                                  0);
        }
        if (real_mode()) {
            if (execute_on_disk()) {
                to_model();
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
    const std::uint32_t error = c.error;
    release();
    c.error = error;
}

bool da_edit_owns(const holder* h) {
    const da_partition_edit& e = edit();
    if (!e.open)
        return false;
    return h ? h == e.edit_holder : e.edit_holder == nullptr || ctx().current == nullptr;
}

void da_edit_set_attribute(std::uint32_t code, da_value value) {
    da_partition_edit& e = edit();
    const auto v = static_cast<std::uint8_t>(value);
    switch (code) {
    case DA_ACTIVE: state.active = value != 0; break;
    case DA_HIDE: state.hidden = static_cast<std::uint32_t>(value); break;
    case DA_LETTER:
        state.wanted_letter = valid_letter(v) ? v : 0;
        state.explicit_letter = true;
        break;
    case DA_PARTITION_TYPE:
        e.type = v;
        state.lba = is_lba_partition_type(v);
        break;
    case DA_ENTRY_INDEX: state.entry_index = v < 4 ? v : NO_ENTRY; break;
    default: break;
    }
    if ((code == DA_HIDE || code == DA_PARTITION_TYPE) && state.wanted_letter)
        state.explicit_letter = false;
    apply();
}

holder* da_edit_delete(bool* recorded) {
    *recorded = false;
    da_partition_edit& e = edit();
    if (!e.open)
        return nullptr;
    if (state.source && state.move) {
        if (sizing_mode() && state.source_copy)
            da_estimate_operation(DA_DELETE_PARTITION, std::move(state.source_copy), nullptr, nullptr, 0, 0);
        if (real_mode()) {
            state.source->select(false);
            da_remove_partition(state.source, false);
        }
    }
    if (real_mode() && state.record && state.record->entry && e.kind != 11 && e.kind != 12) {
        const resizer::PartitionParameters& p = state.record->entry->params;
        if (stddisk* d = state.record->entry->disk())
            da_fs_info_drop_range(d, p.start, p.partitionSize);
    }
    holder* left = e.edit_holder;
    const std::uint32_t kind = e.kind;
    std::unique_ptr<da_holder_copy> before = std::move(state.before);
    release();
    if (sizing_mode() && left && (kind == 9 || kind == 10 || kind == KIND_FORMAT_EXISTING) && before) {
        // The record shows the partition as it was before the edit.
        da_estimate_operation(DA_DELETE_PARTITION, std::move(before), nullptr, nullptr, 0, 0);
        *recorded = true;
    }
    return left;
}

void da_edit_begin(da_command_outcome& r) {
    const std::uint32_t kind = da_begin_edit(r.code);
    if (!kind)
        return;
    if (kind == KIND_FORMAT_EXISTING) {
        r.code = DA_EDIT_FS;
        r.argument = static_cast<da_value>(static_cast<std::int64_t>(ctx().edit_options.fsIndex));
    } else {
        r.code = kind == 10 ? 10 : (kind == 9 ? 9 : kind);
    }
}

void da_edit_end(da_command_outcome&) { da_end_edit(); }

void da_edit_drop() {
    for (da_computer* c = da_computers().first; c; c = c->next)
        clear_selection(c);
    reset_state();
}

void da_edit_value(da_command_outcome& r) {
    da_context& c = ctx();
    da_partition_edit& e = edit();
    const std::uint32_t code = r.code;
    const da_value value = r.argument;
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
        break;
    case DA_EDIT_DISK: {
        forget_recorded({67, 73, 88});
        stddisk* d = da_find_disk(value);
        if (!d) {
            da_set_error(DA_ERR_UNSUITABLE_DISK);
            return;
        }
        da_select_disk(d);
        e.disk = d->handle();
        e.requested_start = 0;
        state.entry_index = NO_ENTRY;
        state.primary = d->empty_root_slot() != 0;
        break;
    }
    case DA_EDIT_PLACE:
        forget_recorded({67, 71, 73, 88, 90});
    {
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
            if (const auto* text = reinterpret_cast<const char16_t*>(value))
                state.record->merge_name = text;
        }
        break;
    case DA_EDIT_EXACT_START: o.exactStart = value != 0; break;
    case DA_EDIT_EXT2_FILETYPE:
    case DA_EDIT_EXT2_LARGE_FILES:
    case DA_EDIT_EXT2_SPARSE: {
        const std::uint32_t bit = 1u << (code - DA_EDIT_EXT2_FILETYPE);
        e.ext2_requests[code - DA_EDIT_EXT2_FILETYPE] = value ? 2 : 1;
        o.featureMask |= bit;
        o.featureValue = value ? (o.featureValue | bit) : (o.featureValue & ~bit);
        break;
    }
    case DA_EDIT_PRIMARY:
        forget_recorded({67});
        state.primary = value != 0;
        state.entry_index = NO_ENTRY;
        break;
    case DA_EDIT_ROOT_ENTRIES: o.rootSectors = static_cast<std::uint16_t>((value + 15) / 16); break;
    case DA_SECTOR_COUNT: e.requested_size = value; break;
    case DA_EDIT_PLACEMENT: state.placement = static_cast<std::uint8_t>(value); break;
    default: da_set_error(DA_ERR_UNKNOWN_CODE); return;
    }
    if (has_error())
        return;
    e.working_valid = true;
    apply();
}
