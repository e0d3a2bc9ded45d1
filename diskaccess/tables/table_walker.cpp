/*
 * Walks a disk's partition tables one entry at a time: visit makes and reads the holder of the
 * current entry, and next goes down into a table or on to the following entry. Each table's four
 * entries are passed twice, data partitions first and links to further tables second. When both
 * passes are done, next writes the table if it changed, returns to the parent and refits the
 * parent's link, so inner tables are written before outer ones. A disk without a model table is
 * walked through its holder list instead. ptable_walk runs the loop to its end and lets it write
 * only after the whole chain has been read and checked.
 */
#include "tables/table_walker.h"

#include "disk/chs.h"
#include "disk/computer.h"
#include "tables/holder_list.h"
#include "tables/partition_types.h"
#include "tables/table_entry.h"
#include "runtime/le_bytes.h"
#include "runtime/trace.h"

#include <algorithm>
#include <cassert>
#include <string>

namespace {

constexpr std::uint32_t trace_facility = 0x0002;

// The counters of the nesting levels rise (or fall) for the extended entry
// `index` of `table`.
void nest(ptable_walker* w, table_holder* table, int index, int step) {
    // The +1 on entering a table and the -1 on leaving it cancel only if the type and hidden mark
    // of this entry and those before it stay the same in between. A lone 0x05 raises no counter; a
    // 0x0F behind a visible 0x05 raises all three.
    const decoded_entry& e = table->entry[index];
    bool type05_before = false;
    bool extended_before = false;
    for (int j = 0; j < index; ++j) {
        const decoded_entry& b = table->entry[j];
        if (b.hidden != 0)
            continue;
        if (b.type() == 0x05)
            type05_before = true;
        if (is_extended_partition_type(b.type()))
            extended_before = true;
    }
    const bool hidden = e.hidden != 0;
    if (hidden || type05_before || e.type() == 0x0F)
        w->nesting[0] += step;
    if (hidden || extended_before)
        w->nesting[1] += step;
    if (hidden || e.type() == 0x0F)
        w->nesting[2] += step;
}

void load_entry(ptable_walker* w) {
    decoded_entry& e = w->table->entry[w->index];
    // The slot is set even for an entry this pass skips; type 0 is what tells visit and next to do
    // nothing with it.
    w->slot = &e.target;
    const std::uint8_t type = e.type();
    const bool extended = is_extended_partition_type(type);
    if (type == 0 || (w->pass == 0 && extended) || (w->pass == 1 && !extended)) {
        w->type = 0;
        return;
    }
    w->type = type;
    if (!extended) {
        // In the root the start is absolute, in a further table it counts from that table's
        // sector: start 2048 in the table at 206848 is sector 208896.
        w->first = e.start() + (w->table->parent ? w->table->first : 0);
        w->count = e.count();
        // A holder already in memory outranks the entry's bytes.
        if (e.target) {
            w->first = e.target->first;
            w->count = e.target->count;
        }
        // The last sector, inclusive: 2048 sectors from 2048 end at 4095. An empty partition is
        // left out, as its end would lie before its start.
        if (w->count)
            w->extent_end = std::max(w->extent_end, w->first + w->count - 1);
        return;
    }
    if (!w->table->parent) {
        // A link in the root begins a new extended partition, so the running end starts over.
        w->extent_end = 0;
        // logical_base is the stored start, from which the links further down are decoded;
        // primary_extended_start follows the loaded table and is the base refit_link writes them
        // against.
        w->logical_base = e.start();
        w->primary_extended_start = e.target ? e.target->first : e.start();
        w->first = e.start();
    } else {
        // Links count from the start of the extended partition, not from the table that holds
        // them: base 206848 and start 204800 lead to sector 411648.
        w->first = e.start() + w->logical_base;
    }
    w->count = 1;
    if (e.target)
        w->first = e.target->first;
}

// The parent's extended entry is made to describe the table just left.
void refit_link(ptable_walker* w, table_holder* t, da_sector extent) {
    table_holder* p = t->parent;
    if (!p || table_unread(t))
        return;  // a link to a table that could not be read keeps its bytes
    decoded_entry& e = p->entry[t->entry_index];
    const std::array<std::uint8_t, 16> before = e.raw;
    // A link in the root is stored as an absolute sector, so its base is 0.
    const da_sector base = p->parent ? w->primary_extended_start : 0;
    const da_sector relative = t->first >= base ? t->first - base : 0;
    // Keeps the count at 1 or more: a table without partitions still covers its own sector.
    if (extent < t->first)
        extent = t->first;
    // The primary extended partition keeps the free space after its last
    // logical one: writing the table for another partition must not shrink it.
    if (!p->parent && e.count() != 0 && e.start() <= t->first) {
        const da_sector stored_end = da_sector(e.start()) + e.count() - 1;
        if (stored_end > extent && stored_end <= w->disk->last_sector)
            extent = stored_end;
    }
    // Both ends are included: a table at 206848 with extent 411647 gets 204800 sectors. Results
    // that do not fit 32 bits leave the stored field as it was.
    const da_sector count = extent - t->first + 1;
    const da_sector old_end = da_sector(e.start()) + e.count();
    if (relative <= 0xFFFFFFFFull)
        e.set_start(static_cast<std::uint32_t>(relative));
    if (count <= 0xFFFFFFFFull)
        e.set_count(static_cast<std::uint32_t>(count));
    // The CHS fields the disk holds stay while the place they describe does:
    // they may follow another geometry that another system relies on.
    if (e.start() != Processor::Get32(before.data() + 8))
        entry_chs_from_lba(e.raw.data(), t->first, w->disk);
    // The end fields are redone when either end of the range changed, the start fields above only
    // when the start did.
    if (da_sector(e.start()) + e.count() != old_end || e.start() != Processor::Get32(before.data() + 8))
        entry_chs_from_lba(e.raw.data() + 4, extent, w->disk);
    // Unchanged bytes set no mark, so walking a chain that already fits causes no write. The
    // parent is left later than its child, so a mark set here is still seen by its own write.
    if (e.raw != before)
        p->changed = true;
}

// Drops a logical table that holds no data and at most one link, moving
// the link into the parent. True when the table went.
bool drop_empty_table(ptable_walker* w, table_holder* t) {
    int data = 0;
    int links = 0;
    int link = -1;
    for (int i = 0; i < 4; ++i) {
        const decoded_entry& e = t->entry[i];
        if (e.empty())
            continue;
        if (is_extended_partition_type(e.type())) {
            ++links;
            link = i;
        } else {
            ++data;
        }
    }
    // A link to a table that could not be read stays where the disk has it:
    // moved up, it would be rewritten from what reached it, not from what
    // the unread chain needs.
    if (data != 0 || links > 1 || (link >= 0 && table_unread(t->entry[link].target.get())))
        return false;
    table_holder* p = t->parent;
    const int index = t->entry_index;
    decoded_entry moved;
    if (link >= 0) {
        // The move takes the next table out of t, so it survives when t is freed.
        moved = std::move(t->entry[link]);
        if (!p->parent) {
            // Into the MBR, where the link is absolute.
            const da_sector absolute =
                moved.target ? moved.target->first : moved.start() + w->logical_base;
            moved.set_start(static_cast<std::uint32_t>(absolute));
            // The entry keeps the type it had in the root, for instance 0x0F, whatever type the
            // link carried.
            moved.set_type(p->entry[index].type());
            // The extended partition now begins at the next table, so links further down are
            // refitted against this new base.
            w->primary_extended_start = absolute;
        }
    }
    owned_holder dropped = std::move(p->entry[index].target);  // t itself
    assert(dropped.get() == t);
    p->entry[index] = std::move(moved);
    decoded_entry& now = p->entry[index];
    if (holder* h = now.target.get()) {
        // The table moved up still names t as its parent; both fields must point to its new place
        // before t is freed, since next uses them to climb back.
        h->parent = p;
        h->entry_index = static_cast<std::uint8_t>(index);
    }
    p->changed = true;
    dropped.reset();
    // The walker stays on the same entry of the parent, which now holds the link.
    w->slot = &p->entry[index].target;
    // With no link to move up, the parent's entry is now blank, and type 0 makes visit return
    // without creating a holder for it.
    if (link < 0) {
        w->type = 0;
        return true;
    }
    w->type = now.type();
    w->first = now.target ? now.target->first
                          : (p->parent ? now.start() + w->logical_base : now.start());
    w->count = 1;
    return true;
}

// Tests a link before its sector is read; why is set only when the result is true.
bool link_target_bad(ptable_walker* w, da_sector target, const char** why) {
    const da_sector here = w->table ? w->table->first : 0;
    if (target > w->disk->last_sector) {
        *why = "lies outside the disk";
        return true;
    }
    // Each link must lead to a higher sector than the table holding it, so a chain cannot run in a
    // circle.
    if (target <= here) {
        *why = "points back";
        return true;
    }
    // Covers what this walk has met so far, data partitions of the same table included: with one
    // at 2048 to 4095, a link to sector 3000 is refused.
    for (const sector_extent& m : w->met)
        if (overlaps(m.first, m.count, target, 1)) {
            *why = "overlaps a table or partition met before";
            return true;
        }
    return false;
}

}  // namespace

void ptable_warn(const std::string& text) {
    Processor::trace(3, trace_facility, 1, text.c_str());
}

// --- the walk -------------------------------------------------------------------------

void ptable_walker_init(ptable_walker* w, stddisk* disk, std::uint32_t mode, owned_holder* slot) {
    *w = ptable_walker{};
    w->disk = disk;
    w->mode = mode;
    // A finished walker makes visit return true at once, so the usual loop ends without touching
    // the disk.
    if (!disk) {
        w->finished = true;
        return;
    }
    if (!slot)
        slot = disk->model_table_ref();
    if (!slot) {
        w->list_walk = true;
        w->cursor = disk->holders.first;
        return;
    }
    w->slot = slot;
    // The root has no entry describing it, so a table type is supplied here; w->table stays null
    // until next enters it.
    w->type = 0x05;  // the root is a table
    w->first = 0;
    w->count = 1;
    // The walk goes on without writing and carries the error. An empty slot has nothing to check
    // yet.
    if ((mode & WALK_WRITE) && *slot && !ptable_chain_sound(slot->get())) {
        ptable_warn("Partition tables of " + disk->device_path + " failed their check: nothing is written");
        w->mode &= ~WALK_WRITE;
        w->error = true;
        w->chain_broken = true;
    }
}

owned_holder* ptable_walker_entry(ptable_walker* w) { return w->list_walk ? nullptr : w->slot; }

holder* ptable_walker_holder(ptable_walker* w) {
    if (w->list_walk)
        return w->cursor;
    return w->slot ? w->slot->get() : nullptr;
}

// Null for the root as well, since no entry leads to it.
decoded_entry* ptable_walker_current_entry(ptable_walker* w) {
    return w->table && !w->list_walk ? &w->table->entry[w->index] : nullptr;
}

// True means the walk is over. False is returned for blank and skipped entries too, so callers
// have to look at type.
bool ptable_walker_visit(ptable_walker* w) {
    if (w->finished)
        return true;
    if (w->list_walk)
        return w->cursor == nullptr;
    for (;;) {
        if (w->type == 0)
            return false;
        owned_holder& owner = *w->slot;
        const bool table = !w->table || is_extended_partition_type(w->type);
        bool fresh = false;
        // A missing holder is created in every mode, WALK_EXISTING included.
        if (!owner) {
            const auto index = static_cast<std::uint8_t>(w->table ? w->index : 0);
            if (table) {
                owner.reset(new table_holder(w->disk, w->first, index, w->table));
            } else {
                // A walk without identities uses 0 and so draws none from the shared sequence.
                const std::uint32_t id = (w->mode & WALK_NO_IDENTITY) ? 0 : next_odd_identity();
                owner.reset(new partition_holder(w->disk, w->first, w->count, index, w->table, id));
            }
            fresh = true;
        }
        holder* h = owner.get();
        // The mark is cleared in every mode but worked out again only without WALK_EXISTING, and
        // then set on both holders of a pair.
        h->flags &= ~HOLDER_OVERLAPS;
        if (!(w->mode & WALK_EXISTING))
            for (holder* o = w->disk->holders.first; o; o = o->next)
                if (o != h && overlaps(o->first, o->count, h->first, h->count)) {
                    o->flags |= HOLDER_OVERLAPS;
                    h->flags |= HOLDER_OVERLAPS;
                }
        // Only a table created just now is read; one already in memory keeps its entries, edits
        // included. The link is tested first, so the sector of a refused link is not read.
        if (fresh && table) {
            const char* why = nullptr;
            if (w->table && link_target_bad(w, h->first, &why)) {
                h->flags |= HOLDER_CHAIN_BROKEN;
                w->error = true;
                w->chain_broken = true;
                ptable_warn("Extended partition table at sector " + std::to_string(h->first) + " of " +
                     w->disk->device_path + " " + why + ": the chain is not followed");
            } else if (!table_sector_read(w->disk, static_cast<table_holder*>(h))) {
                w->error = true;
            }
        }
        if (table && h->is_table() && (h->flags & HOLDER_CHAIN_BROKEN))
            w->chain_broken = true;
        // An unread table is not judged empty. After a true result h has been freed, so the loop
        // starts again from the slot; a run of empty tables collapses this way.
        if ((w->mode & WALK_REMOVE_EMPTY) && table && w->table && h->is_read() &&
            drop_empty_table(w, static_cast<table_holder*>(h)))
            continue;  // visit the entry that took its place
        // A partition of no sectors counts as one, so a link to its start is still caught. Dropped
        // tables never get here.
        w->met.push_back({h->first, h->count ? h->count : 1});
        if ((w->mode & WALK_LIST_ALL) || (!(w->mode & WALK_EXISTING) && h->selection == 0))
            holder_list_insert(w->disk, h);
        return false;
    }
}

bool ptable_walker_next(ptable_walker* w, ptable_leave_callback callback, void* argument) {
    if (w->finished)
        return false;
    if (w->list_walk) {
        if (w->cursor)
            w->cursor = w->cursor->next;
        if (!w->cursor) {
            w->finished = true;
            return false;
        }
        return true;
    }
    holder* h = w->slot->get();
    // A table with a broken link is not entered. The type test keeps an extended entry from being
    // entered in the pass that skips it.
    if (w->type != 0 && h && h->is_table() && !(h->flags & HOLDER_CHAIN_BROKEN)) {
        if (w->table)
            nest(w, w->table, w->index, +1);
        w->table = static_cast<table_holder*>(h);
        w->index = 0;
        w->pass = 0;
        w->first_entry = true;
        load_entry(w);
        return true;
    }
    for (;;) {
        if (++w->index > 3) {
            if (w->pass == 0) {
                w->pass = 1;
                w->index = 0;
            } else {
                table_holder* t = w->table;
                da_sector extent = w->extent_end;
                // From level 2 on, a link covers just the table and its own partitions. The first
                // extended table takes the running end instead, which reaches over the logical
                // partitions of all tables below it.
                if (t->level() >= 2) {
                    extent = t->first;
                    for (const decoded_entry& e : t->entry)
                        if (e.target && !e.target->is_table() && e.target->count)
                            extent = std::max(extent, e.target->first + e.target->count - 1);
                }
                // The links in t were refitted as its children were left, so its bytes are final
                // by now.
                if ((w->mode & WALK_WRITE) && t->changed && !table_sector_write(w->disk, t))
                    w->error = true;
                table_holder* p = t->parent;
                if (!p) {
                    w->finished = true;
                    w->slot = nullptr;
                    if (callback)
                        callback(w, argument);
                    return false;
                }
                // Back to the link that led here. Links are followed only in the second pass, so
                // that pass resumes, and the loop steps on to the next entry.
                w->index = t->entry_index;
                w->table = p;
                w->pass = 1;
                nest(w, p, w->index, -1);
                // The callback sees the parent as the current table, with its link not yet
                // refitted.
                if (callback)
                    callback(w, argument);
                refit_link(w, t, extent);
                continue;
            }
        }
        load_entry(w);
        return true;
    }
}

bool ptable_read_chain(stddisk* disk, owned_holder* slot) {
    ptable_walker probe;
    ptable_walker_init(&probe, disk, WALK_EXISTING, slot);
    while (!ptable_walker_visit(&probe) && ptable_walker_next(&probe)) {
    }
    if (!slot)
        slot = disk ? disk->model_table_ref() : nullptr;
    // A read failure alone does not fail the chain: an unread table passes as long as nothing
    // changed it.
    return !probe.chain_broken && (!slot || ptable_chain_sound(slot->get()));
}

bool ptable_walk(stddisk* disk, std::uint32_t mode, owned_holder* slot) {
    // Every table is read first: a chain that fails its check is not written.
    bool refused = false;
    if ((mode & WALK_WRITE) && !ptable_read_chain(disk, slot)) {
        ptable_warn("Partition tables of " + disk->device_path + " failed their check: nothing is written");
        // The walk still runs, so holders are made and checked as usual, but the result is false.
        mode &= ~WALK_WRITE;
        refused = true;
    }
    ptable_walker w;
    ptable_walker_init(&w, disk, mode, slot);
    while (!ptable_walker_visit(&w) && ptable_walker_next(&w)) {
    }
    return !w.error && !refused;
}

bool ptable_chain_sound(const holder* root) {
    bool sound = true;
    for_each_in_chain(const_cast<holder*>(root), [&](holder* h) {
        // A table that could not be read is kept as it is on the disk; one
        // that something changed would be written from what was never read.
        if (h->is_table() && ((h->flags & HOLDER_CHAIN_BROKEN) || (table_unread(h) && h->is_changed())))
            sound = false;
    });
    return sound;
}

// Finds the first table that makes ptable_chain_sound fail for having been changed without being
// read; null if there is none. Broken links are not looked for.
table_holder* ptable_changed_unread(holder* root) {
    table_holder* found = nullptr;
    for_each_in_chain(root, [&](holder* h) {
        if (!found && table_unread(h) && h->is_changed())
            found = static_cast<table_holder*>(h);
    });
    return found;
}
