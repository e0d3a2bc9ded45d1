/*
 * Creates partitions in a disk's model tables and changes the slot, type or hidden state of
 * existing entries. An entry owns the holder it describes, while the holder carries its parent
 * table and slot number, so whatever moves an entry must update both sides. Tables are flagged as
 * changed along the way, and an edit ends with recheck_tables. A new logical partition also gets a
 * new table, spliced into the chain after the nearest earlier table.
 */
#include "tables/partition_entries.h"

#include "disk/chs.h"
#include "disk/computer.h"
#include "tables/holder_list.h"
#include "tables/partition_types.h"
#include "tables/table_check.h"

// --- creating and moving entries ------------------------------------------------------------------

void make_room(table_holder* table, int slot) {
    // Shifts entries towards the nearest gap, looking below the slot first and then above. With A,
    // B, gap, C and slot 1, B moves to slot 2. The slot is not cleared afterwards, so the caller
    // must fill it. A full table is left alone, so the caller has to make sure there is a gap.
    if (!table || slot < 0 || slot > 3 || table->entry[slot].empty())
        return;
    int empty = -1;
    for (int i = slot; i >= 0; --i)
        if (table->entry[i].empty()) {
            empty = i;
            break;
        }
    if (empty < 0)
        for (int i = slot + 1; i < 4; ++i)
            if (table->entry[i].empty()) {
                empty = i;
                break;
            }
    if (empty < 0)
        return;
    const int step = empty < slot ? 1 : -1;
    for (int i = empty; i != slot; i += step) {
        table->entry[i] = std::move(table->entry[i + step]);
        // The holder's slot number has to follow the entry, since later edits use it to find the
        // entry in the table.
        if (holder* h = table->entry[i].target.get())
            h->entry_index = static_cast<std::uint8_t>(i);
    }
}

namespace {

bool fits32(da_sector v) { return v <= 0xFFFFFFFFull; }

// The start of the primary extended partition that covers `sector`.
da_sector extended_base(stddisk* disk, da_sector sector) {
    decoded_entry probe;
    probe.set_type(0x05);
    return ptable_entry_start(probe, disk, sector);
}

// Takes two starts: first is the absolute sector and feeds the CHS fields, while relative is what
// goes into the start field, counted from whatever base the table uses.
void fill_entry(decoded_entry& e, stddisk* disk, da_sector first, da_sector count,
                da_sector relative, std::uint8_t type, owned_holder target) {
    e.clear();  // a reused slot must not keep an old boot flag or hidden state
    entry_chs_from_lba(e.raw.data(), first, disk);
    entry_chs_from_lba(e.raw.data() + 4, count ? first + count - 1 : first, disk);
    e.set_type(type);
    e.set_start(static_cast<std::uint32_t>(relative));
    e.set_count(static_cast<std::uint32_t>(count));
    e.target = std::move(target);
}

}  // namespace

// Tells whether a logical partition ending at last, with its table at table_sector, leaves the
// extended partition free of primaries. The root must already hold an extended entry or have an
// empty slot for one. Example: a new table at 2000 and an existing logical partition ending at
// 5999 span 2000 to 5999, so a primary at 3500 to 3999 refuses the place.
bool logical_place_ok(stddisk* disk, da_sector table_sector, da_sector last) {
    auto* root = disk ? static_cast<table_holder*>(disk->model_table()) : nullptr;
    if (!root || !root->is_table() || last < table_sector)
        return false;
    bool extended = false, empty_slot = false;
    for (const decoded_entry& e : root->entry) {
        empty_slot = empty_slot || e.empty();
        extended = extended || is_extended_partition_type(e.type());
    }
    if (!extended && !empty_slot)
        return false;
    // Written back, the extended partition spans from its first table to
    // its last logical partition. Tables left without a partition go when
    // the tables are written, and a selected partition is on its way out;
    // a table that could not be read keeps the span the MBR gives it.
    da_sector low = table_sector, high = last;
    for_each_in_chain(root, [&](holder* h) {
        if (h == root || !h->parent)
            return;
        if (h->is_table() && !h->is_read() && h->parent == root) {
            // This table hangs directly off the MBR, so its entry's start is an absolute sector. A
            // count of 0 is taken as 1 to keep the end from falling before the start.
            const decoded_entry* e = h->parent_entry();
            low = std::min<da_sector>(low, e->start());
            high = std::max<da_sector>(high, da_sector(e->start()) + std::max<std::uint32_t>(e->count(), 1) - 1);
        }
        if (h->is_partition() && h->parent != root && h->selection == 0) {
            // The span begins at the table that describes the partition, which lies before the
            // partition itself.
            low = std::min(low, h->parent->first);
            high = std::max(high, h->last());
        }
    });
    // A primary in that span would end up inside the extended partition.
    for (const decoded_entry& e : root->entry) {
        if (e.empty() || is_extended_partition_type(e.type()))
            continue;
        if (e.target && e.target->selection != 0)
            continue;  // moved away or replaced: its space counts as free
        const da_sector first = e.start(), end = first + std::max<std::uint32_t>(e.count(), 1) - 1;
        if (first <= high && low <= end)
            return false;
    }
    return true;
}

// Returns a partition owned by its table entry, or null if it cannot be placed; the refusals come
// before any table is altered. For a logical partition relative_start is the distance from its new
// table to its first sector. Both tables involved are then flagged as changed whatever mark says;
// for a primary, mark alone decides.
partition_holder* create_partition(stddisk* disk, da_sector first, da_sector relative_start,
                                   da_sector count, bool primary, std::uint8_t type,
                                   remove_options* options, bool mark, int slot) {
    // The start and count fields of an entry hold 32 bits, so the last sector must fit too. A
    // relative_start beyond first would make the table's sector wrap below zero.
    if (!disk || count == 0 || !fits32(first) || !fits32(count) || !fits32(first + count - 1) ||
        relative_start > first)
        return nullptr;
    auto* root = static_cast<table_holder*>(disk->model_table());
    if (!root || !root->is_table())
        return nullptr;
    table_holder* table = nullptr;
    int index = -1;
    if (primary) {
        table = root;
        for (int i = 0; i < 4 && index < 0; ++i)
            if (root->entry[i].empty())
                index = i;
        if (index < 0)
            return nullptr;
    } else {
        // The nearest table before the partition that can point at a new one.
        table_holder* host = nullptr;
        int host_index = -1;
        // Walks the sorted list backwards from the end, so the first usable table is the closest
        // one before the partition. A full table without an extended entry is passed over for an
        // earlier one.
        holder* h = disk->holders.last;
        for (; h && !host; h = h->prev) {
            if (!h->is_table() || h->first >= first)
                continue;
            // Behind a table that could not be read the chain is unknown: it
            // takes no new entry, and no new table goes past it.
            if (table_unread(h))
                return nullptr;
            auto* t = static_cast<table_holder*>(h);
            for (int i = 0; i < 4 && host_index < 0; ++i)
                if (is_extended_partition_type(t->entry[i].type()))
                    host_index = i;
            // Slot 0 comes last because a logical table keeps its own partition there, as the new
            // table below does.
            for (int i : {1, 2, 3, 0})
                if (host_index < 0 && t->entry[i].empty())
                    host_index = i;
            if (host_index >= 0)
                host = t;
        }
        if (!host)
            return nullptr;
        const da_sector sector = first - relative_start;
        // Sector 0 is the MBR. The new table must also lie behind its host, or the chain would run
        // backwards.
        if (sector == 0 || sector <= host->first || !logical_place_ok(disk, sector, first + count - 1))
            return nullptr;
        owned_holder made(new table_holder(disk, sector, static_cast<std::uint8_t>(host_index), host));
        auto* fresh = static_cast<table_holder*>(made.get());
        fresh->read = true;
        fresh->changed = true;
        decoded_entry& link = host->entry[host_index];
        const std::uint8_t link_type = link.empty() ? 0x05 : link.type();
        if (!link.empty()) {
            // The old link moves one level down, behind the new table.
            fresh->entry[1] = std::move(link);
            fresh->entry[1].set_type(0x05);
            if (holder* moved = fresh->entry[1].target.get()) {
                moved->parent = fresh;
                moved->entry_index = 1;
            }
            // An old link at 5000 with the new table at 2000 becomes 3000. Between logical tables
            // the start is carried over as it is, since the base stays the same.
            if (!host->parent)
                // It was absolute in the MBR; links of logical tables count
                // from the primary extended start, which becomes the new table.
                fresh->entry[1].set_start(static_cast<std::uint32_t>(
                    link.start() - std::min<da_sector>(link.start(), sector)));
        }
        link.clear();
        link.set_type(link_type);
        // In the MBR the link is absolute. Deeper down it counts from the extended start: a table
        // at 8000 with a base of 2000 is stored as 6000.
        const da_sector base = host->parent ? extended_base(disk, sector) : 0;
        link.set_start(static_cast<std::uint32_t>(sector - base));
        link.set_count(static_cast<std::uint32_t>(relative_start + count));
        entry_chs_from_lba(link.raw.data(), sector, disk);
        entry_chs_from_lba(link.raw.data() + 4, first + count - 1, disk);
        link.target = std::move(made);
        host->changed = true;
        table = fresh;
        index = 0;
    }
    if (slot >= 0 && slot < 4) {
        // There is a gap to use in both cases: a primary was refused if the root was full, and a
        // new table holds at most the moved link.
        make_room(table, slot);
        index = slot;
    }
    const std::uint32_t identity =
        options && options->identity ? options->identity : next_even_identity();
    auto* p = new partition_holder(disk, first, count, static_cast<std::uint8_t>(index), table,
                                   identity);
    // The entry takes ownership here; p is only borrowed from now on. A primary start is absolute,
    // a logical one counts from its own table.
    fill_entry(table->entry[index], disk, first, count, primary ? first : relative_start, type, owned_holder(p));
    if (mark)
        table->changed = true;
    recheck_tables(disk->computer, disk);
    if (options)
        p->attach_volume(mark && !options->keep_volume, options->volume, options->letter);
    return p;
}

// Holders other than partitions are forced to state 0. A holder without a parent entry, such as
// the root, is left untouched. The recheck runs even if the state was already right.
void set_hidden_state(holder* h, std::uint32_t state, bool mark) {
    decoded_entry* e = h ? h->parent_entry() : nullptr;
    if (!e)
        return;
    if (!h->is_partition())
        state = 0;
    if (e->hidden != state) {
        e->hidden = state;
        if (mark)
            h->parent->changed = true;
    }
    recheck_tables(h->computer(), h->disk);
}

// A null computer or disk means all of them. Each matching computer is rechecked once, after its
// disks are done, not once per holder.
void set_hidden_states(da_computer* computer, stddisk* disk, std::uint32_t state, bool mark) {
    for (da_computer* c = da_computers().first; c; c = c->next) {
        if (computer && c != computer)
            continue;
        for (stddisk* d = c->disks.first; d; d = d->next) {
            if (disk && d != disk)
                continue;
            for_each_in_chain(d->model_table(), [&](holder* h) {
                decoded_entry* e = h->parent_entry();
                if (!e)
                    return;
                const std::uint32_t s = h->is_partition() ? state : 0;
                if (e->hidden != s) {
                    e->hidden = s;
                    if (mark)
                        h->parent->changed = true;
                }
            });
        }
        recheck_tables(c, disk);
    }
}

// Fails only when the holder has no entry; a type that is already set counts as success and does
// not flag the table.
bool set_partition_type(holder* h, std::uint8_t type, bool mark) {
    decoded_entry* e = h ? h->parent_entry() : nullptr;
    if (!e)
        return false;
    if (e->type() != type) {
        e->set_type(type);
        if (mark)
            h->parent->changed = true;
    }
    recheck_tables(h->computer(), h->disk);
    return true;
}

bool move_entry_slot(holder* h, int slot, bool mark) {
    if (!h || !h->parent || slot < 0 || slot > 3)
        return false;
    table_holder* t = h->parent;
    if (h->entry_index == slot)
        return true;
    decoded_entry moving = std::move(t->entry[h->entry_index]);
    // Emptying the old slot first gives make_room its gap, even in a full table. Moving D to slot
    // 1 in A, B, C, D shifts C and B up by one and ends as A, D, B, C.
    t->entry[h->entry_index].clear();
    make_room(t, slot);
    t->entry[slot] = std::move(moving);
    h->entry_index = static_cast<std::uint8_t>(slot);
    if (mark)
        t->changed = true;
    recheck_tables(h->computer(), h->disk);
    return true;
}
