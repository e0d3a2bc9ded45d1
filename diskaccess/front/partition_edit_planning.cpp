/*
 * Works out where the edited partition goes, how large it may be and which file system parameters
 * it gets. apply() runs the whole plan: it picks an area of free space, has the resizer find the
 * size limits, fits start and size to cylinder bounds and stores the results in the shared edit.
 * Every resizer call goes through calculate(), which replaces the working parameters only on
 * success; the trial runs in size_limits() and keep_in_place() save and restore them where needed.
 * The last calculation therefore has to be the one for the final place, and only then may the plan
 * go into the model.
 */
#include "front/partition_edit_planning.h"

#include "disk/cancel_flag.h"
#include "disk/chs.h"
#include "disk/computer.h"
#include "front/partition_edit_execution.h"
#include "front/partition_edit_state.h"
#include "resizer/entry_points.h"
#include "tables/holder_search.h"
#include "tables/partition_entries.h"

#include <algorithm>
#include <vector>

namespace partition_edit {

namespace {

// A partition may not exceed its file system by this much unless allowed.
constexpr da_sector GROW_LIMIT = 16065;

// --- the resizer calculation --------------------------------------------------------------------

// NTFS volumes merge only with equal clusters: the one with the smaller
// clusters is planned as converted to the larger size first. In sizing mode
// a copy of it, converted, stands for it in the pending records.
const resizer::MessageRecord* convert_smaller_clusters(resizer::PartitionParameters& first,
                                                       resizer::PartitionParameters& second) {
    // calculate() runs several times in one plan, so a conversion left by an earlier run is
    // dropped first.
    state.converted.reset();
    if (first.fsIndex != resizer::kFsNtfs || first.blockSize == second.blockSize)
        return nullptr;
    // With block sizes 4 and 8 the partition with 4 is the one converted, to 8. Both parameters
    // are references, so the caller's merge sees the converted values.
    const bool first_smaller = first.blockSize < second.blockSize;
    resizer::PartitionParameters& smaller = first_smaller ? first : second;
    const resizer::PartitionParameters& larger = first_smaller ? second : first;
    // The option holds the block size in 8 bits; anything above 255 would be cut off to a wrong
    // size.
    if (larger.blockSize > 0xFF)
        return resizer::msg::ResizeImpossible;
    resizer::PartitionOptions o;
    o.fsIndex = smaller.fsIndex;
    o.blockSize = static_cast<std::uint8_t>(larger.blockSize);
    o.allowLargeClusters = 1;
    resizer::PartitionParameters converted = smaller;
    if (const resizer::MessageRecord* m = resizer::CalculateResizeParameters(&converted, &smaller, &o))
        return m;
    if (sizing_mode()) {
        // The first part belongs to the inherited partition if there is one, otherwise to the
        // edited one; the second part belongs to the source.
        holder* h = first_smaller ? (state.inherit ? state.inherit : edit().edit_holder) : state.source;
        state.converted = std::make_unique<da_holder_copy>(h, &converted);
        state.converted_source = !first_smaller;
    }
    smaller = converted;
    return nullptr;
}

// Runs the calculation for a partition of `size` sectors from `first` (the
// part behind the gap); the result goes to the working parameters.
const resizer::MessageRecord* calculate(da_sector first, da_sector size, bool minimal) {
    da_partition_edit& e = edit();
    stddisk* d = edit_disk();
    // The calculation runs on a copy, so a failure leaves the edit's working parameters as they
    // were.
    resizer::PartitionParameters p = e.working;
    p.disk = d;
    p.sectorSize = d ? d->sector_size : 512;
    p.start = first;
    p.partitionSize = size;
    // For the minimum, the file system size starts at 1 and minimalSize is set, so that the fsSize
    // that comes back is the smallest possible one.
    p.fsSize = minimal ? 1 : size;
    resizer::PartitionOptions& o = ctx().edit_options;
    const std::uint8_t saved_large = o.allowLargeClusters;
    const std::uint8_t saved_block = o.blockSize;
    const std::uint8_t saved_minimal = o.minimalSize;
    // Large clusters are allowed for the calculation except for FAT16 without a chosen block size,
    // where the caller's own setting decides.
    if (!(o.fsIndex == resizer::kFsFat16 && o.blockSize == 0))
        o.allowLargeClusters = 1;
    o.minimalSize = minimal ? 1 : 0;
    const resizer::MessageRecord* m = nullptr;
    if (state.formats) {
        m = resizer::CalculateNewParameters(&p, &o);
    } else {
        // Where the file system is raw, or is to be treated as raw, the block size option is
        // reduced to 0 or 2. With an initial block size of 8 and fsIndex 0 in the options, 0 and 8
        // become 0 and 4 becomes 2. A known file system that is kept passes its option through.
        const int record_index = state.initial.fsIndex;
        if (record_index == 0)
            o.blockSize = o.blockSize ? 2 : 0;
        else if (o.fsIndex == 0)
            o.blockSize = (o.blockSize == 0 || o.blockSize == state.initial.blockSize) ? 0 : 2;
        const resizer::PartitionParameters initial = o.fsIndex == 0 ? raw_view(state.initial) : state.initial;
        if (state.source_record) {
            // Both parts are copies because the cluster conversion overwrites one of them; the
            // initial and source parameters must stay as they are for the next run.
            resizer::PartitionParameters first_part = initial, second = state.source_record->params;
            m = convert_smaller_clusters(first_part, second);
            if (!m)
                m = resizer::CalculateMergeParameters(&p, &first_part, &second, &o);
        } else
            m = resizer::CalculateResizeParameters(&p, &initial, &o);
    }
    // The options are shared with the caller and are read again by the next run, so they are
    // restored after success and failure alike.
    o.allowLargeClusters = saved_large;
    o.blockSize = saved_block;
    o.minimalSize = saved_minimal;
    if (m)
        da_set_last_message(m);
    else
        e.working = p;
    return m;
}

// minimum and maximum are sizes rounded to a cylinder end, while unaligned_maximum is what the
// file system itself can fill. The plan limits the size by the unaligned one and reports the
// rounded one.
struct limits {
    da_sector minimum = 0, maximum = 0, unaligned_maximum = 0;
};

// A size of 0 counts as 1, so the last sector never falls before the first. With cylinders of
// 16065 sectors, first 63 and size 1000 give last 1062, which moves to 16064, so the size becomes
// 16002.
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
    // Tested before the subtraction below, which would wrap around for unsigned sectors.
    if (first >= area_end)
        return resizer::msg::ResizeImpossible;
    const da_sector requested = area_end - first;
    // Both runs below are trials; each way out from here puts these parameters back.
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
        // A FAT16 partition may overhang its file system by less than one block. With a block of 4
        // and an unaligned maximum of 1000, a maximum of 1003 stays and 1004 is stepped down to a
        // cylinder end.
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

// An existing partition whose place and size nobody asked to change keeps
// them exactly: a new file system on it must not move or grow it into its
// neighbours' space. Falls back to planning when its file system cannot
// fill the partition as it stands.
bool keep_in_place(da_sector& first, da_sector& size) {
    da_partition_edit& e = edit();
    holder* own = e.edit_holder;
    // Any placement mode, or a requested start or size that differs from the present one, means
    // that a real plan is wanted.
    if (!own || state.placement || e.requested_start != own->first || e.requested_size != own->count)
        return false;
    // A primary becoming logical (or back) needs a table track in front.
    if (state.primary != own->is_primary())
        return false;
    da_sector gap = 0;
    if (!own->is_primary()) {
        // A logical partition's table sector stays where it is too.
        if (!own->parent || own->parent->first >= own->first)
            return false;
        // The gap runs from the parent's first sector to the partition's own: 16065 and 16128 give
        // 63. The result then starts at the parent and is larger by the gap.
        gap = own->first - own->parent->first;
    }
    const resizer::PartitionParameters saved = e.working;
    const resizer::MessageRecord* m = calculate(own->first, own->count, false);
    // The message is cleared because failing here is no error of the edit; apply() goes on with
    // the normal plan.
    if (m || (!state.allow_grow && own->count >= e.working.fsSize + GROW_LIMIT)) {
        e.working = saved;
        da_set_last_message(nullptr);
        return false;
    }
    // On success the working parameters are not restored: they are already the final ones, and
    // apply() skips its last calculation.
    state.gap = gap;
    first = own->first - gap;
    size = own->count + gap;
    return true;
}

bool suits_primary(const stddisk* d) { return d->empty_root_slot() != 0; }
bool suits_logical(const stddisk* d) { return d->primary_room() && d->logical_room(); }

}  // namespace

// Plans the edit from the start after each change. It stops at the first failure with the error
// set; earlier results are cleared before anything else, so they are not taken for the new plan's.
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
        // The edited partition is selected only while rooms and areas are looked up, and only if
        // it was not selected already, so an existing selection survives.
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
            // Areas that overlap or just touch the partition are joined with it. A partition of
            // 1000 sectors at 1000 and free space of 500 at 2000 give one area at 1000 with 1500
            // sectors.
            if (own && a.first <= own->last() + 1 && own->first <= a.first + a.count) {
                const da_sector end = std::max(a.first + a.count, own->first + own->count);
                a.first = std::min(a.first, own->first);
                a.count = end - a.first;
                own_joined = true;
            }
            areas.push_back(a);
        }
        // With no free space next to it, the partition's own sectors form an area, so it can still
        // be planned on a full disk.
        if (own && !own_joined)
            areas.push_back({own->first, own->count});
        std::sort(areas.begin(), areas.end(),
                  [](const sector_extent& a, const sector_extent& b) { return a.first < b.first; });
        const sector_extent* found = nullptr;
        if (suitable) {
            for (const sector_extent& a : areas) {
                // A logical partition needs the extended partition to reach it.
                if (!state.placement && !state.primary && !logical_place_ok(d, a.first, a.first + a.count - 1))
                    continue;
                // A requested start needs an area that holds the whole requested size: in 500
                // sectors from 1000, start 1200 with size 300 fits and 301 does not. Without a
                // start the largest area wins, and of equal ones the one furthest back.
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
        // Undone before the error return below, so a failed search leaves no selection behind.
        if (select_own)
            own->select(false);
        if (!found) {
            da_set_error(DA_ERR_NO_PLACE);
            return;
        }
        if (!state.placement) {
            // The area is cut to a track start unless that would use it up. With 63 sectors to a
            // track, 1000 sectors from 100 become 974 from 126.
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
        // An inherited partition is the one whose file system is kept, so it is analysed in place
        // of the edited one.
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
            // calculate() starts from these initial parameters, so they must be renewed before the
            // size limits are worked out.
            state.initial = state.record->entry->params;
        }
    }

    da_sector first = 0, size = 0;
    state.gap = 0;
    const bool kept = !place && keep_in_place(first, size);
    if (kept) {
        put(e.min_size, size);
        put(e.max_size, size);
    } else if (place) {
        first = place->first;
        size = place->count;
        put(e.min_size, size);
        put(e.max_size, size);
    } else {
        limits lim;
        // The first cylinder start at or after the area's start; it can lie beyond the area if
        // that is short.
        da_sector aligned = area_start;
        chs_step(CHS_UP_TO_CYLINDER_START, &aligned, g);
        bool fallback = false;
        if (state.primary) {
            // A primary partition takes its maximum from the area's very start but its minimum
            // from the aligned start. If the aligned start does not work, the plan falls back to
            // the area's start and the trial's message is dropped.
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
            // A logical partition begins with its table track, and the file system starts on the
            // next one: 16065 and 16128 give a gap of 63. The resizer knows only the part behind
            // the gap, so the gap is added to all three limits.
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
        // Start and size depend on each other: moving the start back to fit the end can take it
        // off its cylinder, so it is aligned again in the next round. The number of rounds is
        // bounded.
        for (int round = 0; round < 4; ++round) {
            da_sector cylinder = first;
            chs_step(CHS_CYLINDER_START, &cylinder, g);
            // A first sector the caller asked for is never moved before it.
            if (!exact || cylinder >= e.requested_start)
                first = cylinder;
            // Aligning down can leave the area: with an area from 63 the cylinder start is 0, so a
            // primary partition goes back to 63 and a logical one to the first whole cylinder. A
            // requested start inside the area is kept.
            if (fallback || first < aligned) {
                if (!(exact && first >= area_start))
                    first = state.primary ? area_start : aligned;
                fallback = fallback || !exact;
            }
            size = std::min(size, lim.unaligned_maximum);
            // The minimum is applied last and so wins if the two limits cross.
            size = std::max(size, lim.minimum);
            // A size larger than the area must leave the loop before the subtraction below; the
            // check after the loop refuses it.
            if (fallback || first + size <= area_end || size > area_end - area_start)
                break;
            // With an area ending at 10000 and a size of 4000, a start of 7000 moves to 6000.
            first = area_end - size;
        }
        size = to_cylinder_end(first, size, g);
        // The cylinder end may lie past the free area: the partition stops with the area.
        if (first + size > area_end && first < area_end)
            size = area_end - first;
        // A size no larger than the gap would leave no sector for the file system behind the table
        // track.
        if (first < area_start || first + size > area_end || size <= state.gap) {
            da_set_error(DA_ERR_NO_PLACE);
            return;
        }
        put(e.min_size, lim.minimum);
        put(e.max_size, lim.maximum);
    }

    // The result includes the gap, while the working parameters start behind it.
    put(e.result_start, first);
    put(e.result_size, size);
    e.result_valid = true;
    if (kept) {
        // Already calculated where it stands.
    } else if (const resizer::MessageRecord* m = calculate(first + state.gap, size - state.gap, false)) {
        (void)m;
        // A given place cannot be shifted, so a failure there means that the file system does not
        // fit; elsewhere the computed layout failed.
        da_set_error(place ? DA_ERR_FS_LIMITS : DA_ERR_LAYOUT);
        return;
    }
    // For a file system of 100000 sectors, a place of 116064 still passes and 116065 is refused.
    if (place && !state.allow_grow && size >= e.working.fsSize + GROW_LIMIT) {
        da_set_error(DA_ERR_FS_LIMITS);
        return;
    }
    if (!state.formats && ctx().edit_options.fsIndex == 0 && state.record && state.record->entry &&
        state.record->entry->params.fsIndex != 0 && !state.record->entry->params.lastError) {
        // A raw copy still shows the copied file system.
        resizer::PartitionParameters shown = state.record->entry->params;
        // Only the disk, the sector size, the place and the first boot record come from the plan;
        // the rest describes the copied file system.
        shown.disk = e.working.disk;
        shown.sectorSize = e.working.sectorSize;
        shown.start = e.working.start;
        shown.partitionSize = e.working.partitionSize;
        shown.bootRecords[0] = e.working.bootRecords[0];
        e.working = shown;
    }
    e.working_valid = true;
    // Comes last because the model is built from the finished plan; in unlogged and real mode the
    // model is left alone here.
    if (!unlogged() && !real_mode())
        to_model();
}

}  // namespace partition_edit
