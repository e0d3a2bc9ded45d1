/*
 * Walks a disk's partition tables, from the MBR down the chain of extended tables, and turns them
 * into holders or writes them back. A caller alternates ptable_walker_visit, which fills or checks
 * the holder at the current slot, with ptable_walker_next, which moves on, descends into tables
 * and, when leaving one, writes it and corrects its parent's link. The walker carries the shared
 * state: current table, entry, pass, extents met and error marks. Further down, a model chain and
 * a real chain are kept per disk, and the refresh functions read, compare, copy and release them.
 * Holder lists are cleared before the chains they point into are released.
 */
#include "tables/partition_table.h"

#include "disk/chs.h"
#include "disk/computer.h"
#include "tables/table_check.h"
#include "disk/volume.h"
#include "runtime/trace.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "runtime/le_bytes.h"

namespace {

constexpr std::uint32_t trace_facility = 0x0002;

void warn(const std::string& text) {
    Processor::trace(3, trace_facility, 1, text.c_str());
}

// The counters of the nesting levels rise (or fall) for the extended entry
// `index` of `table`.
void nest(ptable_walker* w, table_holder* table, int index, int step) {
    // Example: a table holds 0x05 in entry 0 and 0x0F in entry 1, both visible. Going down through
    // entry 0 raises no counter; going down through entry 1 raises all three, by its own type and
    // by what stands before it. A hidden entry raises all three as well. The result depends on the
    // earlier entries too, so the counters balance only if the table's types and hidden states are
    // the same when the walker enters and leaves.
    const decoded_entry& e = table->entry[index];
    bool type05_before = false;
    bool extended_before = false;
    for (int j = 0; j < index; ++j) {
        // A hidden entry before this one doesn't count as a predecessor.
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

// Puts the entry at the walker's index into slot, type, first and count. Pass 0 takes the data
// partitions and pass 1 the extended entries; an entry that is empty or belongs to the other pass
// gets type 0, which ptable_walker_visit steps over without making a holder.
void load_entry(ptable_walker* w) {
    decoded_entry& e = w->table->entry[w->index];
    w->slot = &e.target;
    const std::uint8_t type = e.type();
    const bool extended = is_extended_partition_type(type);
    if (type == 0 || (w->pass == 0 && extended) || (w->pass == 1 && !extended)) {
        w->type = 0;
        return;
    }
    w->type = type;
    if (!extended) {
        // Data entries count from the sector of their own table. In a logical table at sector
        // 1000, a start of 63 means sector 1063; in the MBR the start is already absolute.
        w->first = e.start() + (w->table->parent ? w->table->first : 0);
        w->count = e.count();
        // Once a holder exists its place wins over the raw entry.
        if (e.target) {
            w->first = e.target->first;
            w->count = e.target->count;
        }
        // An empty partition is left out because first + 0 - 1 would give a sector before its
        // start, or wrap at sector 0. The running maximum later becomes the end of the extended
        // partition.
        if (w->count)
            w->extent_end = std::max(w->extent_end, w->first + w->count - 1);
        return;
    }
    // An extended entry in the MBR opens a new chain, so the extent starts again and drops the
    // primaries seen in pass 0. logical_base keeps the raw start, against which the links below
    // are decoded; primary_extended_start takes the holder's place, against which refit_link
    // writes them.
    if (!w->table->parent) {
        w->extent_end = 0;
        w->logical_base = e.start();
        w->primary_extended_start = e.target ? e.target->first : e.start();
        w->first = e.start();
    } else {
        // Links in logical tables count from the extended entry in the MBR, not from the table
        // that holds them: with that entry at 1000, a link start of 500 means sector 1500 at
        // whatever depth it stands.
        w->first = e.start() + w->logical_base;
    }
    // For an extended entry the walker covers just the table sector, not the whole extended
    // partition, so that its contents don't count as overlapping it.
    w->count = 1;
    if (e.target)
        w->first = e.target->first;
}

// Decodes one sector's entries and boot-area record into a table.
void decode_table(ptable_walker* w, table_holder* t, const std::uint8_t* sector) {
    stddisk* disk = w->disk;
    const boot_area_parse record = parse_boot_area(sector, disk);
    // The boot-area record and the disk signature belong to the whole disk, so a logical table
    // must not change them.
    if (!t->parent) {
        if (boot_area_record* area = disk->boot_area()) {
            area->start = record.has_start ? record.start : 0;
            area->bytes = {record.bytes[0], record.bytes[1], record.bytes[2], 0};
        }
        // write_table reads this mark later to decide whether the MBR gets its record, and a type
        // map, written again.
        disk->set_boot_area_marked(record.layout != 0 ? 1 : 0);
        disk->set_signature(Processor::Get32(sector + 440));
    }
    // After this loop an entry in memory holds the true type, and `hidden` says how it was
    // disguised on disk. A type 0xBB or an entry with type 0 but a start and count takes its type
    // from the map; a set 0x10 bit over a FAT or NTFS type is removed, so 0x1B becomes a hidden
    // 0x0B. write_table does the reverse.
    for (int i = 0; i < 4; ++i) {
        decoded_entry& e = t->entry[i];
        std::memcpy(e.raw.data(), sector + 446 + 16 * i, 16);
        e.hidden = HIDDEN_NONE;
        e.target = nullptr;
        const std::uint8_t mapped = record.type_map[i];
        const std::uint8_t type = e.type();
        if (mapped != 0 && type == 0xBB) {
            e.set_type(mapped);
            // Shares its state with the 0x10 disguise; on writing, the type decides between the
            // two forms.
            e.hidden = HIDDEN_TYPE_BIT;
        } else if (mapped != 0 && type == 0 && e.start() != 0 && e.count() != 0) {
            e.set_type(mapped);
            e.hidden = HIDDEN_TYPE_MAP;
        } else if ((type & 0x10) && is_fat_or_ntfs_type(type & 0xEF)) {
            e.set_type(type & 0xEF);
            e.hidden = HIDDEN_TYPE_BIT;
        }
    }
}

// Reads the sector of `t` and decodes it. A failed read sets w->error and a flag that makes
// ptable_chain_sound refuse the chain; a missing 55 AA signature sets a flag but is no error, as a
// blank disk has none.
void read_table(ptable_walker* w, table_holder* t) {
    stddisk* disk = w->disk;
    if (!t->parent && disk_state_check(disk))
        return;  // an overlay or special disk: its MBR is not ours to read
    sector_buffer buffer(disk->sector_size);
    std::uint8_t* sector = buffer.data();
    // The size is tested first because the entries and the signature reach up to byte 511 of the
    // buffer.
    if (disk->sector_size < 512 || !sector || !disk->op(DISK_OP_READ, t->first, sector, 1, nullptr)) {
        t->flags |= HOLDER_READ_FAILED;
        w->error = true;
        return;
    }
    // Set before the signature test: a table without a signature counts as read and empty, so a
    // walk with WALK_REMOVE_EMPTY may drop it, while one that couldn't be read returns before this
    // mark.
    t->mark_read();
    if (sector[510] != 0x55 || sector[511] != 0xAA) {
        t->flags |= HOLDER_NO_SIGNATURE;
        return;
    }
    decode_table(w, t, sector);
}

// Builds the sector of `t` and writes it. The MBR is read first, since its boot code and disk
// signature are not kept in the entries; a logical table is built from zeros.
void write_table(ptable_walker* w, table_holder* t) {
    stddisk* disk = w->disk;
    sector_buffer buffer(disk->sector_size);
    std::uint8_t* sector = buffer.data();
    const bool mbr = !t->parent;
    const bool marked = mbr && disk->boot_area_marked();
    if (disk->sector_size < 512 || !sector) {
        t->flags |= HOLDER_WRITE_FAILED;
        w->error = true;
        return;
    }
    if (mbr) {
        if (!disk->op(DISK_OP_READ, 0, sector, 1, nullptr)) {
            t->flags |= HOLDER_READ_FAILED;
            w->error = true;
            return;
        }
        const bool signed_sector = sector[510] == 0x55 && sector[511] == 0xAA;
        // Without the signature the old contents mean nothing, so the sector starts from zeros and
        // gets the template boot code below.
        if (!signed_sector)
            std::memset(sector, 0, disk->sector_size);
        const boot_area_record* area = disk->boot_area();
        // The copy stops at byte 426, where the record written by write_boot_area begins.
        // decode_table sets bytes[3] to 0, so existing boot code stays until something else sets
        // that byte.
        if (!signed_sector || (marked && area && area->bytes[3] != 0))
            std::memcpy(sector, mbr_boot_code_template().data(), 426);
    } else {
        std::memset(sector, 0, disk->sector_size);
    }
    sector[510] = 0x55;
    sector[511] = 0xAA;

    bool active_data = false;
    // An active flag on an extended entry doesn't count here; if no data partition has one, the
    // flags are set anew below.
    for (const decoded_entry& e : t->entry)
        if (!e.empty() && !is_extended_partition_type(e.type()) && (e.boot() & 0x80))
            active_data = true;
    // In the MBR the flag goes to the first FAT entry, else the first one that isn't extended,
    // else the first used one, else entry 0. With 0x07 in entry 0 and 0x0B in entry 1, entry 1 is
    // chosen. In a logical table `chosen` stays -1 and the four flags are cleared. If a data
    // partition is already active, the flags stay as they are.
    if (!active_data) {
        int chosen = -1;
        if (mbr) {
            for (int i = 0; i < 4 && chosen < 0; ++i)
                if (!t->entry[i].empty() && is_fat_type(t->entry[i].type()))
                    chosen = i;
            for (int i = 0; i < 4 && chosen < 0; ++i)
                if (!t->entry[i].empty() && !is_extended_partition_type(t->entry[i].type()))
                    chosen = i;
            for (int i = 0; i < 4 && chosen < 0; ++i)
                if (!t->entry[i].empty())
                    chosen = i;
            if (chosen < 0)
                chosen = 0;
        }
        for (int i = 0; i < 4; ++i)
            t->entry[i].raw[0] = i == chosen ? 0x80 : 0x00;
    }

    // Logical tables and a marked MBR carry a type map, written afresh.
    std::array<std::uint8_t, 4> type_map{};
    for (int i = 0; i < 4; ++i) {
        const decoded_entry& e = t->entry[i];
        std::uint8_t* out = sector + 446 + 16 * i;
        std::memcpy(out, e.raw.data(), 16);
        if (e.hidden == HIDDEN_NONE)
            continue;
        // FAT and NTFS types have a hidden form of their own: 0x0B goes out as 0x1B and needs no
        // place in the map.
        if (e.hidden == HIDDEN_TYPE_BIT && is_fat_or_ntfs_type(e.type())) {
            out[4] = e.type() | 0x10;
        } else if (!mbr || marked) {
            // Other hidden entries keep the true type in the map while the entry itself shows 0x00
            // or 0xBB. A hidden 0x83 goes out as 0xBB with 0x83 in the map, and decode_table puts
            // the two together again.
            type_map[i] = e.type();
            if (e.type() != 0)
                out[4] = e.hidden == HIDDEN_TYPE_MAP ? 0x00 : 0xBB;
        }
    }
    if (!mbr || marked) {
        da_sector start = 0;
        std::array<std::uint8_t, 3> bytes{};
        // `marked` is true for the MBR alone, so a logical table gets a record with a zero start
        // and zero bytes around its type map.
        if (marked)
            if (const boot_area_record* area = disk->boot_area()) {
                start = area->start;
                bytes = {area->bytes[0], area->bytes[1], area->bytes[2]};
            }
        write_boot_area(sector, type_map, start, bytes);
    }
    if (!disk->op(DISK_OP_WRITE, t->first, sector, 1, nullptr)) {
        t->flags |= HOLDER_WRITE_FAILED;
        w->error = true;
    }
    t->flags &= ~HOLDER_NO_SIGNATURE;
    t->changed = false;
}

// The parent's extended entry is made to describe the table just left.
void refit_link(ptable_walker* w, table_holder* t, da_sector extent) {
    // Called after `t` itself was written and before the parent is left. A change made here
    // therefore reaches the disk when the walk leaves the parent, which puts the tables on disk
    // from the deepest up, the MBR last.
    table_holder* p = t->parent;
    if (!p)
        return;
    decoded_entry& e = p->entry[t->entry_index];
    const std::array<std::uint8_t, 16> before = e.raw;
    // An entry in the MBR is absolute, a deeper link counts from the first extended table. With
    // that table at 1000, a table at 1500 and an extent of 1599 give a start of 500 and a count of
    // 100.
    const da_sector base = p->parent ? w->primary_extended_start : 0;
    const da_sector relative = t->first >= base ? t->first - base : 0;
    // A table with no data partitions still covers its own sector, giving a count of 1.
    if (extent < t->first)
        extent = t->first;
    const da_sector count = extent - t->first + 1;
    // The entry fields have 32 bits; a value that doesn't fit leaves the old one in place.
    if (relative <= 0xFFFFFFFFull)
        e.set_start(static_cast<std::uint32_t>(relative));
    if (count <= 0xFFFFFFFFull)
        e.set_count(static_cast<std::uint32_t>(count));
    entry_chs_from_lba(e.raw.data(), t->first, w->disk);
    entry_chs_from_lba(e.raw.data() + 4, extent, w->disk);
    // Comparing the bytes keeps a walk with WALK_WRITE from writing tables in which nothing moved.
    if (e.raw != before)
        p->changed = true;
}

// Drops a logical table that holds no data and at most one link, moving
// the link into the parent. True when the table went.
bool drop_empty_table(ptable_walker* w, table_holder* t) {
    // The caller must make sure that `t` has a parent and was read. After true is returned, `t` is
    // deleted and the walker's slot and type describe what now stands in the parent's entry.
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
    // Two links can't be folded into the one entry of the parent, so such a table stays even
    // without data.
    if (data != 0 || links > 1)
        return false;
    table_holder* p = t->parent;
    const int index = t->entry_index;
    decoded_entry moved;
    if (link >= 0) {
        moved = t->entry[link];
        // The link now belongs to `moved`; clearing it here keeps `t` from still pointing to the
        // rest of the chain when it is deleted.
        t->entry[link].target = nullptr;
        if (!p->parent) {
            // Into the MBR, where the link is absolute.
            const da_sector absolute =
                moved.target ? moved.target->first : moved.start() + w->logical_base;
            moved.set_start(static_cast<std::uint32_t>(absolute));
            // The MBR keeps its own extended type, 0x05 or 0x0F, whatever type the link had.
            moved.set_type(p->entry[index].type());
            // Later links must be written relative to the new first table. If the MBR pointed to
            // 1000 and the link to 1500, this becomes 1500, while logical_base stays 1000 because
            // the raw links below were made against it.
            w->primary_extended_start = absolute;
        }
    }
    // Without a link, `moved` is a default entry and clears the parent's.
    p->entry[index] = moved;
    if (holder* h = moved.target) {
        h->parent = p;
        h->entry_index = static_cast<std::uint8_t>(index);
    }
    p->changed = true;
    delete t;
    // The walker stays on the same entry of the parent, which now holds the link.
    w->slot = &p->entry[index].target;
    // With type 0 the repeated visit returns at once and the walk goes on to the next entry.
    if (link < 0) {
        w->type = 0;
        return true;
    }
    w->type = moved.type();
    w->first = moved.target ? moved.target->first
                            : (p->parent ? moved.start() + w->logical_base : moved.start());
    w->count = 1;
    return true;
}

// Checks the absolute sector of a link before it is read. `why` is set only when the result is
// true. Links must lead strictly forward, so a damaged chain can't send the walk round in a
// circle.
bool link_target_bad(ptable_walker* w, da_sector target, const char** why) {
    const da_sector here = w->table ? w->table->first : 0;
    if (target > w->disk->last_sector) {
        *why = "lies outside the disk";
        return true;
    }
    // At the MBR `here` is 0, so an extended entry that points to sector 0 is refused too.
    if (target <= here) {
        *why = "points back";
        return true;
    }
    // The list holds the tables and partitions visited so far. As a table's data partitions are
    // visited in pass 0, before its links, a link into one of its own partitions is caught here.
    for (const sector_extent& m : w->met)
        if (overlaps(m.first, m.count, target, 1)) {
            *why = "overlaps a table or partition met before";
            return true;
        }
    return false;
}

}  // namespace

// --- the walk -------------------------------------------------------------------------

void ptable_walker_init(ptable_walker* w, stddisk* disk, std::uint32_t mode, holder** slot) {
    *w = ptable_walker{};
    // Leaves the walker on the root; no sector is read until the first visit.
    w->disk = disk;
    w->mode = mode;
    // A null disk gives a finished walk: the first visit returns true.
    if (!disk) {
        w->finished = true;
        return;
    }
    // A null slot stands for the model chain of the disk.
    if (!slot)
        slot = disk->model_table_ref();
    // A disk without a model table has no tables to walk, so the walk runs over its flat holder
    // list. The private slot is a copy of the list head, which lets ptable_walker_next step on
    // without changing the list.
    if (!slot) {
        w->list_walk = true;
        w->private_slot = disk->holders.first;
        w->slot = &w->private_slot;
        return;
    }
    w->slot = slot;
    w->type = 0x05;  // the root is a table
    w->first = 0;
    w->count = 1;
    // An unsound chain loses the write mode but is still walked, so the holders are visited while
    // the error is reported. An empty slot passes, as nothing has been read into it yet.
    if ((mode & WALK_WRITE) && *slot && !ptable_chain_sound(*slot)) {
        warn("Partition tables of " + disk->device_path + " failed their check: nothing is written");
        w->mode &= ~WALK_WRITE;
        w->error = true;
        w->chain_broken = true;
    }
}

holder** ptable_walker_entry(ptable_walker* w) { return w->slot; }

// Null at an empty entry, and also after a finished table walk, when the slot itself is null.
holder* ptable_walker_holder(ptable_walker* w) { return w->slot ? *w->slot : nullptr; }

// Null while the walker stands on the root, which no entry describes, and in a list walk.
decoded_entry* ptable_walker_current_entry(ptable_walker* w) {
    return w->table && !w->list_walk ? &w->table->entry[w->index] : nullptr;
}

// Returns true when the walk is over, false when the caller may look at the current slot and then
// call ptable_walker_next. At a used entry without a holder it makes one, and a new table is read
// from disk here.
bool ptable_walker_visit(ptable_walker* w) {
    if (w->finished)
        return true;
    if (w->list_walk)
        return *w->slot == nullptr;
    for (;;) {
        if (w->type == 0)
            return false;
        // A reference into the parent's entry, so a holder made below becomes part of the chain at
        // once.
        holder*& h = *w->slot;
        const bool table = !w->table || is_extended_partition_type(w->type);
        bool fresh = false;
        if (!h) {
            const auto index = static_cast<std::uint8_t>(w->table ? w->index : 0);
            if (table) {
                h = new table_holder(w->disk, w->first, index, w->table);
            } else {
                const std::uint32_t id = (w->mode & WALK_NO_IDENTITY) ? 0 : next_odd_identity();
                h = new partition_holder(w->disk, w->first, w->count, index, w->table, id);
            }
            fresh = true;
        }
        // The overlap mark is worked out afresh against the listed holders, and both sides get it.
        // With WALK_EXISTING it is just cleared.
        h->flags &= ~HOLDER_OVERLAPS;
        if (!(w->mode & WALK_EXISTING))
            for (holder* o = w->disk->holders.first; o; o = o->next)
                if (o != h && overlaps(o->first, o->count, h->first, h->count)) {
                    o->flags |= HOLDER_OVERLAPS;
                    h->flags |= HOLDER_OVERLAPS;
                }
        // A table that already has a holder isn't read again, so changes made in memory survive
        // later walks; to reread a disk, its chain has to be released first.
        if (fresh && table) {
            const char* why = nullptr;
            if (w->table && link_target_bad(w, h->first, &why)) {
                // The holder stays in the chain, unread, and ptable_walker_next won't go down into
                // it.
                h->flags |= HOLDER_CHAIN_BROKEN;
                w->error = true;
                w->chain_broken = true;
                warn("Extended partition table at sector " + std::to_string(h->first) + " of " +
                     w->disk->device_path + " " + why + ": the chain is not followed");
            } else {
                read_table(w, static_cast<table_holder*>(h));
            }
        }
        // Covers a table marked broken by an earlier walk, so the result doesn't depend on which
        // walk found it.
        if (table && h->is_table() && (h->flags & HOLDER_CHAIN_BROKEN))
            w->chain_broken = true;
        // The test of w->table keeps the MBR from being dropped. `h` must not be used after a
        // drop, since the table is gone; the loop takes the slot afresh.
        if ((w->mode & WALK_REMOVE_EMPTY) && table && w->table && h->is_read() &&
            drop_empty_table(w, static_cast<table_holder*>(h)))
            continue;  // visit the entry that took its place
        // A holder with count 0 is entered as one sector, so that a link to its start is still
        // noticed.
        w->met.push_back({h->first, h->count ? h->count : 1});
        if ((w->mode & WALK_LIST_ALL) || (!(w->mode & WALK_EXISTING) && h->selection == 0))
            holder_list_insert(w->disk, h);
        return false;
    }
}

// Moves to the next slot and returns false at the end. Visit the current slot first, because the
// step down relies on the holder that the visit put there. The callback runs each time a table is
// left, the root included.
bool ptable_walker_next(ptable_walker* w, ptable_leave_callback callback, void* argument) {
    if (w->finished)
        return false;
    if (w->list_walk) {
        if (*w->slot)
            *w->slot = (*w->slot)->next;
        if (!*w->slot) {
            w->finished = true;
            return false;
        }
        return true;
    }
    holder* h = *w->slot;
    // Goes down into the table just visited. The root is entered without nest, as no entry leads
    // to it.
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
        // A table is gone through twice, four entries for data and four for links; after the
        // second pass the walker leaves it.
        if (++w->index > 3) {
            if (w->pass == 0) {
                w->pass = 1;
                w->index = 0;
            } else {
                table_holder* t = w->table;
                // The extended entry in the MBR must span its whole chain, a deeper link just its
                // own table and data. With tables at 1000 and 1500 and data ending at 1162 and
                // 1999, the deeper link covers 1500 to 1999, count 500, and the MBR entry 1000 to
                // 1999, count 1000.
                da_sector extent = w->extent_end;
                if (t->level() >= 2) {
                    extent = t->first;
                    for (const decoded_entry& e : t->entry)
                        if (e.target && !e.target->is_table() && e.target->count)
                            extent = std::max(extent, e.target->first + e.target->count - 1);
                }
                // Must come before refit_link, which works on the parent, and covers just the
                // tables marked as changed.
                if ((w->mode & WALK_WRITE) && t->changed)
                    write_table(w, t);
                table_holder* p = t->parent;
                if (!p) {
                    w->finished = true;
                    w->slot = nullptr;
                    if (callback)
                        callback(w, argument);
                    return false;
                }
                // Takes up the parent where it was left. The pass must be 1, since links are
                // followed in that pass alone; otherwise the remaining entries would be handled as
                // data.
                w->index = t->entry_index;
                w->table = p;
                w->pass = 1;
                nest(w, p, w->index, -1);
                // The callback sees the parent's entry before it is refitted. The table just left
                // must survive the callback, because refit_link still uses it.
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

// Reads the tables that have no holder yet by walking the chain once without write mode. The
// result is false if a link was broken or a table couldn't be read; a missing signature doesn't
// count against it.
bool ptable_read_chain(stddisk* disk, holder** slot) {
    ptable_walker probe;
    ptable_walker_init(&probe, disk, WALK_EXISTING, slot);
    while (!ptable_walker_visit(&probe) && ptable_walker_next(&probe)) {
    }
    if (!slot)
        slot = disk ? disk->model_table_ref() : nullptr;
    return !probe.chain_broken && (!slot || ptable_chain_sound(*slot));
}

// Runs a whole walk without a callback. When writing is refused the walk still takes place, but
// the result is false, as it is after an error in the walk itself.
bool ptable_walk(stddisk* disk, std::uint32_t mode, holder** slot) {
    // Every table is read first: a chain that fails its check is not written.
    bool refused = false;
    if ((mode & WALK_WRITE) && !ptable_read_chain(disk, slot)) {
        warn("Partition tables of " + disk->device_path + " failed their check: nothing is written");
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
        if (h->is_table() && (h->flags & (HOLDER_CHAIN_BROKEN | HOLDER_READ_FAILED)))
            sound = false;
    });
    return sound;
}

// --- entries ----------------------------------------------------------------------------

da_sector ptable_entry_start(const decoded_entry& entry, stddisk* disk, da_sector table_sector) {
    // Gives the absolute sector of an entry. Data counts from its table; a link counts from the
    // MBR's extended entry with the highest start not past the table. With such entries at 1000
    // and 5000, a link start of 700 in the table at 5500 means 5700. For the MBR itself, at sector
    // 0, the base stays 0.
    da_sector base = table_sector;
    if (is_extended_partition_type(entry.type())) {
        base = 0;
        holder* root = disk ? disk->model_table() : nullptr;
        if (root && root->entries())
            for (int i = 0; i < 4; ++i) {
                const decoded_entry& m = root->entries()[i];
                if (is_extended_partition_type(m.type()) && m.start() <= table_sector)
                    base = std::max<da_sector>(base, m.start());
            }
    }
    return base + entry.start();
}

// Fills in whichever of the CHS and LBA values is missing from the other; where both are present,
// both stay. The start is settled before the count, because the count is worked out from it.
void ptable_entry_fix_chs(decoded_entry* e, stddisk* disk, da_sector table_sector) {
    if (!e || !disk)
        return;
    // The base alone, the same for either field, so a relative start can be turned into a sector
    // and back.
    const da_sector base = ptable_entry_start(*e, disk, table_sector) - e->start();
    const chs_geometry g = geometry_of(disk);
    const bool large = da_disk_large_geometry(disk);
    const auto zero = [](const std::uint8_t* b) { return b[0] == 0 && b[1] == 0 && b[2] == 0; };
    if (zero(e->chs_first())) {
        if (e->start() != 0)
            entry_chs_from_lba(e->raw.data(), base + e->start(), disk);
    } else if (e->start() == 0) {
        const chs_address a = unpack_chs(e->chs_first(), large);
        if (chs_less_equal(a, g)) {
            const da_sector lba = chs_to_lba(a, g);
            // Without this test a CHS address in front of the base would wrap to a huge start.
            if (lba >= base)
                e->set_start(static_cast<std::uint32_t>(lba - base));
        }
    }
    if (!zero(e->chs_last()) && e->count() == 0) {
        const chs_address a = unpack_chs(e->chs_last(), large);
        if (chs_less_equal(a, g)) {
            const da_sector lba = chs_to_lba(a, g);
            // The CHS end is the last sector itself, hence the + 1: with base 0, start 63 and an
            // end at 162 the count is 100.
            if (lba + 1 >= e->start() + base)
                e->set_count(static_cast<std::uint32_t>(lba + 1 - (e->start() + base)));
        }
    } else if (zero(e->chs_last()) && e->count() != 0) {
        entry_chs_from_lba(e->raw.data() + 4, e->start() + e->count() + base - 1, disk);
    }
}

// The FAT16 type without LBA. The FAT12 mark goes before the size; then 65535 sectors still give
// 0x04 and 65536 give 0x06. A null holder gives 0x06.
std::uint8_t chs_fat16_type(const holder* h) {
    if (h && h->user_data() && h->user_data()->marks_fat12())
        return 0x01;
    return h && h->count <= 65535 ? 0x04 : 0x06;
}

namespace {
// Changes the entry in memory. With `mark` the table is noted as changed, and a later walk with
// WALK_WRITE puts it on disk. A holder without a parent entry, such as the root, is left alone.
void retype(holder* h, std::uint8_t type, bool mark) {
    decoded_entry* e = h->parent_entry();
    if (!e || e->type() == type)
        return;
    e->set_type(type);
    if (mark)
        h->parent->changed = true;
}

// A null computer or disk means no restriction.
bool disk_matches(stddisk* d, da_computer* computer, stddisk* disk) {
    return d->valid && (!computer || d->computer == computer) && (!disk || d == disk);
}
}  // namespace

// Works in two steps: visible FAT and extended entries first go back to their CHS types, then,
// with `recheck`, the ones that reach past the CHS limit get their LBA types. Starting from CHS
// types lets a partition lose an LBA type it no longer needs. Without `recheck` the first step is
// the whole work and the result is true.
bool fix_lba_partition_types(da_computer* computer, bool recheck, stddisk* disk, bool mark) {
    for (da_computer* c = da_computers().first; c; c = c->next)
        for (stddisk* d = c->disks.first; d; d = d->next) {
            if (!disk_matches(d, computer, disk))
                continue;
            for_each_in_chain(d->model_table(), [&](holder* h) {
                decoded_entry* e = h->parent_entry();
                // A hidden entry keeps its type.
                if (!e || e->hidden != 0)
                    return;
                const std::uint8_t t = e->type();
                if (is_fat_type(t))
                    retype(h, is_fat16_type(t) ? chs_fat16_type(h) : 0x0B, mark);
                else if (is_extended_partition_type(t))
                    retype(h, 0x05, mark);
            });
        }
    if (!recheck)
        return true;
    da_computer* target = computer ? computer : disk ? disk->computer : nullptr;
    for (da_computer* c = da_computers().first; c; c = c->next) {
        if (target && c != target)
            continue;
        // Comes after the types were reset and before the letters are read below, as both the
        // primaries and the logical chain are judged by letter.
        recheck_tables(c, disk);
        for (stddisk* d = c->disks.first; d; d = d->next) {
            // The LBA types are set just on disks that report EDD in use.
            if (!disk_matches(d, computer, disk) || !d->edd_used())
                continue;
            const da_sector limit = chs_limit_last_sector(d);
            auto* root = static_cast<table_holder*>(d->model_table());
            if (!root || !root->is_table())
                continue;
            for (decoded_entry& e : root->entry) {
                holder* h = e.target;
                if (!h || !h->is_partition() || !is_fat_type(e.type()))
                    continue;
                const std::uint8_t l = h->letter_in_scheme(3);
                // A lettered primary that ends past the limit changes to its LBA twin: 0x04 or
                // 0x06 becomes 0x0E, and 0x0B becomes 0x0C.
                if (l >= 'C' && l <= 'Z' && h->last() > limit)
                    retype(h, is_fat16_type(e.type()) ? 0x0E : 0x0C, mark);
            }
            // The logical partition with the highest letter decides its chain.
            holder* top = nullptr;
            for_each_in_chain(root, [&](holder* h) {
                if (!h->is_partition() || h->is_primary())
                    return;
                const std::uint8_t l = h->letter_in_scheme(3);
                if (l >= 'C' && l <= 'Z' && (!top || l > top->letter_in_scheme(3)))
                    top = h;
            });
            if (!top)
                continue;
            // Climbs from the table of that partition to the one just below the MBR, where
            // first_level ends up. One table past the limit, or one lettered partition ending past
            // it, is enough.
            bool beyond = false;
            table_holder* t = top->parent;
            table_holder* first_level = nullptr;
            for (; t && t->parent; t = t->parent) {
                if (t->first > limit)
                    beyond = true;
                for (decoded_entry& e : t->entry)
                    if (e.target && e.target->is_partition()) {
                        const std::uint8_t l = e.target->letter_in_scheme(3);
                        if (l >= 'C' && l <= 'Z' && e.target->last() > limit)
                            beyond = true;
                    }
                first_level = t;
            }
            // This changes the MBR's entry for the chain to 0x0F; the links between logical tables
            // keep 0x05.
            if (beyond && first_level)
                retype(first_level, 0x0F, mark);
        }
    }
    return check_partition_tables(target ? target : local_computer_get(), 0, disk);
}

// Switches between the CHS and LBA twin of a type, such as 0x0B and 0x0C. A type without a twin,
// such as 0x07, is passed on unchanged.
void set_lba_type(holder* h, bool lba, bool mark) {
    decoded_entry* e = h ? h->parent_entry() : nullptr;
    if (!e)
        return;
    std::uint8_t t = e->type();
    if (h->is_table())
        t = lba ? 0x0F : 0x05;
    else if (is_fat16_type(t))
        t = lba ? 0x0E : chs_fat16_type(h);
    else if (is_fat32_type(t))
        t = lba ? 0x0C : 0x0B;
    set_partition_type(h, t, mark);
}

// Tells whether the MBR carries an overlay type, in which case read_table leaves it alone. State
// 0xBB means not yet determined; the answer is stored, so the sector is read again only after the
// state is set back to 0xBB.
bool disk_state_check(stddisk* disk) {
    if (!disk)
        return false;
    if (disk->state() != 0xBB)
        return disk->state() != 0;
    std::uint8_t found = 0;
    sector_buffer buffer(disk->sector_size);
    for (;;) {
        std::uint8_t* sector = buffer.data();
        // A sector that can't be used counts as no overlay, and that answer is stored too.
        if (disk->sector_size != 512 || !sector || !disk->op(DISK_OP_READ, 0, sector, 1, nullptr) ||
            sector[510] != 0x55 || sector[511] != 0xAA)
            break;
        std::uint8_t type = 0;
        for (int i = 0; i < 4 && type == 0; ++i)
            if (is_overlay_type(sector[446 + 16 * i + 4]))
                type = sector[446 + 16 * i + 4];
        // For type 0x55 the remap of sector 0 is switched on and the sector read once more, so
        // that the decision rests on the remapped table. The test of sector0_remapped limits this
        // to one repeat.
        if (type == 0x55 && !disk->sector0_remapped()) {
            disk->set_sector0_remap(true);
            continue;
        }
        found = type;
        break;
    }
    disk->set_state(found);
    return found != 0;
}

// --- predicates ----------------------------------------------------------------------

bool is_extended_partition_type(std::uint8_t t) { return t == 0x05 || t == 0x0F; }
bool is_lba_partition_type(std::uint8_t t) { return t == 0x0C || t == 0x0E || t == 0x0F; }
bool is_chs_fat16_type(std::uint8_t t) { return t == 0x01 || t == 0x04 || t == 0x06; }
bool is_fat16_type(std::uint8_t t) { return is_chs_fat16_type(t) || t == 0x0E; }
bool is_fat32_type(std::uint8_t t) { return t == 0x0B || t == 0x0C; }
bool is_fat_type(std::uint8_t t) { return is_fat16_type(t) || is_fat32_type(t); }
bool is_fat_or_ntfs_type(std::uint8_t t) { return is_fat_type(t) || t == 0x07; }
bool is_chs_fat16_or_ntfs_type(std::uint8_t t) { return is_chs_fat16_type(t) || t == 0x07; }
bool is_overlay_type(std::uint8_t t) { return t == 0x42 || t == 0x44 || t == 0x54 || t == 0x55; }
// Treats CHS and LBA variants as one: 0x06 matches 0x0E, but not 0x0B.
bool same_type_family(std::uint8_t a, std::uint8_t b) {
    return a == b || (is_fat16_type(a) && is_fat16_type(b)) || (is_fat32_type(a) && is_fat32_type(b));
}
// Wider than same_type_family: 0x06 and 0x0B match here.
bool same_fat_family(std::uint8_t a, std::uint8_t b) { return a == b || (is_fat_type(a) && is_fat_type(b)); }
// With `strict`, overlay types are refused as well.
bool is_usable_partition_type(std::uint8_t t, bool strict) {
    return t != 0 && !is_extended_partition_type(t) && !(strict && is_overlay_type(t));
}

// --- boot-area record ---------------------------------------------------------------------

boot_area_parse parse_boot_area(const std::uint8_t* s, const smart_op_disk* disk) {
    // Tries three record layouts in turn. The first two carry their length in the word at 438 and
    // must sum to 0 modulo 256 over that length, 426 to 439 or 424 to 439, which keeps ordinary
    // boot code from being taken for a record. If none fits, `layout` isn't set and decode_table
    // treats the disk as unmarked.
    boot_area_parse r;
    const auto sum = [s](int from, int to) {
        unsigned total = 0;
        for (int i = from; i <= to; ++i)
            total += s[i];
        return total & 0xFF;
    };
    if (Processor::Get16(s + 438) == 14 && sum(426, 439) == 0) {
        r.layout = 14;
        std::memcpy(r.type_map.data(), s + 430, 4);
        // The top bit of this byte says whether the record holds a start sector; the type map
        // counts either way.
        if (s[434] & 0x80) {
            r.has_start = true;
            r.start = Processor::Get32(s + 426);
            r.bytes = {s[434], s[435], s[436]};
        }
    } else if (Processor::Get16(s + 438) == 16 && sum(424, 439) == 0) {
        r.layout = 16;
        std::memcpy(r.type_map.data(), s + 424, 4);
        if (s[428] & 0x80) {
            r.has_start = true;
            r.start = Processor::Get32(s + 429);
            r.bytes = {s[428], 0, 0};
        }
    } else if (Processor::Get16(s + 428) == 0x5678 && s[430] >= 0x80) {
        // This form has no checksum and no type map, and gives its start as a CHS address, so the
        // disk's geometry is needed to turn it into a sector.
        r.layout = 1;
        r.has_start = true;
        r.bytes = {s[430], 0, 0};
        const bool large = disk && da_disk_large_geometry(disk);
        const chs_geometry g = disk ? geometry_of(disk) : chs_geometry{};
        r.start = chs_to_lba(unpack_chs(s + 431, large), g);
    }
    return r;
}

void write_boot_area(std::uint8_t* s, const std::array<std::uint8_t, 4>& type_map, da_sector start,
                     const std::array<std::uint8_t, 3>& bytes) {
    // Writes the 14-byte layout, whatever layout was read before; a start beyond 32 bits is cut.
    std::memset(s + 426, 0, 14);
    Processor::Put32(s + 426, static_cast<std::uint32_t>(start));
    std::memcpy(s + 430, type_map.data(), 4);
    s[434] = bytes[0];
    s[435] = bytes[1];
    s[436] = bytes[2];
    // The checksum byte must be 0 while the others are summed.
    s[437] = 0;
    s[438] = 14;
    s[439] = 0;
    // Makes the 14 bytes sum to 0 modulo 256, as parse_boot_area demands: a sum of 0x2E gives
    // 0xD2, and a sum of 0 gives 0x100, which the cast turns into 0.
    s[437] = static_cast<std::uint8_t>(0x100 - boot_area_checksum(s));
}

std::uint8_t boot_area_checksum(const std::uint8_t* s) {
    unsigned total = 0;
    for (int i = 426; i <= 439; ++i)
        total += s[i];
    return static_cast<std::uint8_t>(total & 0xFF);
}

// --- the two chains -------------------------------------------------------------------------

namespace {

// Entries of two chains, in walk order: (first, count) of every holder.
std::vector<sector_extent> chain_shape(stddisk* disk, holder** slot) {
    // table_refresh compares two such lists to see whether a reread disk still has the same
    // layout. Types are not part of the shape, so a change of type alone goes unnoticed.
    std::vector<sector_extent> shape;
    ptable_walker w;
    ptable_walker_init(&w, disk, WALK_EXISTING, slot);
    do {
        if (ptable_walker_visit(&w))
            break;
        if (holder* h = ptable_walker_holder(&w))
            if (w.type != 0)
                shape.push_back({h->first, h->count});
    } while (ptable_walker_next(&w));
    return shape;
}

void append_copy(holder_list& list, holder* h) {
    // The list links run through the holder itself, so it must not be in another list at the same
    // time.
    h->prev = list.last;
    h->next = nullptr;
    (list.last ? list.last->next : list.first) = h;
    list.last = h;
}

void drop_chain(holder** slot) {
    if (slot && *slot) {
        release_table_chain(*slot);
        *slot = nullptr;
    }
}

bool same_partition(holder* a, holder* b) {
    return a->first == b->first && a->count == b->count && a->type() == b->type();
}

// Every partition of the real tables gets a volume from the mount manager;
// the model's partition of the same identity shares it and gives the letter.
void give_volumes(da_computer* computer) {
    // Without a mount manager there are no volumes to give. Partitions that already have one are
    // passed over, so the function can be called again after new holders appear.
    if (!da_get_volume_mounter())
        return;
    for (stddisk* d = computer->disks.first; d; d = d->next) {
        if (!d->valid)
            continue;
        holder** real = d->real_table_ref();
        if (!real)
            continue;
        for_each_in_chain(*real, [&](holder* h) {
            if (!h->is_partition() || h->volume())
                return;
            vol_handler* made = computer->new_volume();
            if (!made)
                return;
            // Shared from here on by the real holder and, below, its model partner.
            std::shared_ptr<vol_handler> volume(made);
            volume->attach_to_disk(d, h->first);
            // Counted from the start of the volume: 100 sectors give 99. The test keeps a count of
            // 0 from wrapping.
            volume->last_sector = h->count ? h->count - 1 : 0;
            holder* model = nullptr;
            for_each_in_chain(d->model_table(), [&](holder* m) {
                if (!model && m->is_partition() && m->identity() == h->identity() && m->first == h->first)
                    model = m;
            });
            std::uint8_t letter = h->letter_in_scheme(7);
            // The real partition's own letter goes first; the model's is used when that one is
            // outside C to Z.
            if (model && (letter < 'C' || letter > 'Z'))
                letter = model->letter_in_scheme(7);
            volume->bind_partition(h);
            h->set_volume(volume);
            if (letter >= 'C' && letter <= 'Z')
                h->set_letter_byte(letter);
            // A model partition that already has a volume keeps both its volume and its letter.
            if (model && !model->volume()) {
                model->set_volume(volume);
                model->set_letter_byte(h->letter());
            }
        });
    }
}

// Rereads the disks that need it, then rebuilds what hangs on their tables. In `result`, bit 1
// starts the rebuilding and bit 2 asks for letters to be assigned; a disk whose layout changed
// sets both.
std::uint32_t table_refresh(da_computer* computer, std::uint32_t result, std::uint32_t refresh_flags) {
    for (stddisk* d = computer->disks.first; d; d = d->next) {
        if (!d->valid)
            continue;
        holder** model = d->model_table_ref();
        holder** real = d->real_table_ref();
        if (!model)
            continue;
        bool reread = (d->flags() & DISK_FLAG_REREAD) != 0;
        // A disk is also reread when one of its volumes appears among the stored locations. That
        // location is brought up to date with the holder's disk and extent on the way.
        if (!reread && real && *real)
            for (fs_location* loc = computer->locations.first; loc && !reread; loc = loc->next)
                for_each_in_chain(*real, [&](holder* h) {
                    vol_handler* v = h->volume();
                    if (!reread && v && v->fs_id() && v->fs_id() == loc->fs_id) {
                        loc->disk_handle = d->handle();
                        loc->first = h->first;
                        loc->count = h->count;
                        reread = true;
                    }
                });
        if (!reread)
            continue;
        // The list points to holders of the chain that is about to be replaced.
        d->clear_holders();
        // Put aside rather than released, because it comes back if the disk turns out unchanged.
        holder* old_model = *model;
        *model = nullptr;
        // Makes disk_state_check look at the MBR again instead of using its stored answer.
        d->set_state(0xBB);
        if (!ptable_walk(d, WALK_EXISTING))
            warn("Partition tables of " + d->device_path + " read again with errors");
        // Same layout: the new chain is dropped and the old model returns, with the identities,
        // volumes and letters it carried.
        if (real && *real && chain_shape(d, model) == chain_shape(d, real)) {
            drop_chain(model);
            *model = old_model;
            continue;
        }
        // Partitions that had a file system and are missing from the new tables are remembered as
        // locations, one per fs_id. This must happen before the real chain is dropped below.
        if (real && *real)
            for_each_in_chain(*real, [&](holder* h) {
                vol_handler* v = h->volume();
                if (!h->is_partition() || !v || !v->fs_id())
                    return;
                bool kept = false;
                for_each_in_chain(*model, [&](holder* f) {
                    if (f->is_partition() && same_partition(f, h))
                        kept = true;
                });
                if (kept)
                    return;
                for (fs_location* loc = computer->locations.first; loc; loc = loc->next)
                    if (loc->fs_id == v->fs_id())
                        return;
                auto* loc = new fs_location;
                loc->fs_id = v->fs_id();
                loc->disk_handle = d->handle();
                loc->first = h->first;
                loc->count = h->count;
                computer->locations.push_back(loc);
            });
        release_table_chain(old_model);
        // The emptied slot is the sign for the loop further down to copy the new model into it.
        drop_chain(real);
        // Clearing the flag makes rebuild_copy_list run for this disk at the end.
        d->set_flags(d->flags() & ~DISK_FLAG_COPIES);
        result |= 3;
    }
    if (result & 1) {
        recheck_tables(computer, nullptr, WALK_EXISTING);
        // Letters are settled in the model before it is copied to the real chain.
        if ((refresh_flags & 2) || (result & 2)) {
            give_volumes(computer);
            if (computer->assign_mount_letters())
                result |= 2;
        }
        for (stddisk* d = computer->disks.first; d; d = d->next) {
            holder** model = d->model_table_ref();
            holder** real = d->real_table_ref();
            // Only disks whose real chain is empty get a copy; the others keep theirs.
            if (!d->valid || !model || !real || *real || !*model)
                continue;
            d->save_state();
            *real = copy_table_chain(d, static_cast<table_holder*>(*model));
        }
        // A second call, since the real chains just made were not there for the first.
        give_volumes(computer);
        recheck_tables(computer, nullptr, WALK_REMOVE_EMPTY);
        for (stddisk* d = computer->disks.first; d; d = d->next)
            if (d->valid && !(d->flags() & DISK_FLAG_COPIES))
                rebuild_copy_list(d);
    }
    return result;
}

}  // namespace

// Throws the model chain away and reads it from disk, so unsaved changes in it are lost. The order
// matters: the holder list goes before the chain it points into, and the state is reset before the
// walk asks for it. False for a disk without a model table or after a walk with errors.
bool read_model_table(stddisk* disk) {
    holder** model = disk ? disk->model_table_ref() : nullptr;
    if (!model)
        return false;
    disk->clear_holders();
    drop_chain(model);
    disk->set_state(0xBB);
    return ptable_walk(disk, WALK_EXISTING);
}

bool refresh_disk_model(stddisk* disk) {
    if (!disk || !disk->computer)
        return false;
    const bool result = check_partition_tables(disk->computer, 0, nullptr);
    holder** model = disk->model_table_ref();
    holder** real = disk->real_table_ref();
    // Fills in a real chain that is missing; an existing one isn't replaced. The returned value is
    // that of the check alone.
    if (model && real && !*real && *model) {
        disk->save_state();
        *real = copy_table_chain(disk, static_cast<table_holder*>(*model));
    }
    recheck_tables(disk->computer, nullptr, WALK_REMOVE_EMPTY);
    return result;
}

// Makes the model the new real state, the counterpart of model_from_real. Disks that lack one of
// the chains are passed over.
void real_from_model() {
    for (da_computer* c = da_computers().first; c; c = c->next) {
        bool reread = false;
        for (stddisk* d = c->disks.first; d; d = d->next) {
            holder** model = d->model_table_ref();
            holder** real = d->real_table_ref();
            if (!d->valid || !model || !real || !*model || !*real)
                continue;
            d->clear_holders();
            drop_chain(real);
            if (d->tables_unsure) {
                // A table write failed: what the disk holds is read back,
                // not what the model wanted it to hold.
                d->tables_unsure = false;
                drop_chain(model);
                d->set_state(0xBB);
                if (!ptable_walk(d, WALK_EXISTING))
                    warn("Partition tables of " + d->device_path + " read back with errors");
                reread = true;
                // If nothing could be read back, the real chain stays empty along with the model.
                if (!*model)
                    continue;
            }
            d->save_state();
            *real = copy_table_chain(d, static_cast<table_holder*>(*model));
        }
        // Holders read back from disk are new and have no volumes yet.
        if (reread)
            give_volumes(c);
        recheck_tables(c, nullptr, WALK_REMOVE_EMPTY);
        for (stddisk* d = c->disks.first; d; d = d->next)
            if (d->valid)
                rebuild_copy_list(d);
    }
}

// Takes the model back to the real state, dropping the changes made in it.
void model_from_real() {
    for (da_computer* c = da_computers().first; c; c = c->next) {
        for (stddisk* d = c->disks.first; d; d = d->next) {
            if (!d->valid)
                continue;
            // Brings back what save_state stored when the real chain was last copied. It runs even
            // for disks that are skipped just below for want of a chain.
            d->restore_state();
            holder** model = d->model_table_ref();
            holder** real = d->real_table_ref();
            if (!model || !real || !*model || !*real)
                continue;
            d->clear_holders();
            drop_chain(model);
            *model = copy_table_chain(d, static_cast<table_holder*>(*real));
        }
        recheck_tables(c, nullptr, WALK_REMOVE_EMPTY);
        for (stddisk* d = c->disks.first; d; d = d->next)
            if (d->valid)
                rebuild_copy_list(d);
    }
}

void rebuild_copy_list(stddisk* disk) {
    if (!disk)
        return;
    // The list holds copies of the free-space holders, not the holders themselves, so it has to be
    // built again after the holder list changes. The flag set at the end tells table_refresh that
    // it is up to date.
    holder_list_clear(disk->copies);
    for (holder* h = disk->holders.first; h; h = h->next)
        if (h->is_free_space())
            append_copy(disk->copies, holder::plain_copy(*h));
    disk->set_flags(disk->flags() | DISK_FLAG_COPIES);
}

// Registers table_refresh as the callback; nothing in this code calls it directly, so refreshes
// depend on this having run.
void install_table_refresh() {
    install_holder_release();
    da_set_table_refresh(table_refresh);
}

// --- type names -----------------------------------------------------------------------------

namespace {
struct type_name {
    std::uint8_t type;
    const char* text;
};
// The 0xFF entry has to stay last, because da_partition_type_name stops there and wouldn't find a
// type placed after it.
constexpr type_name type_names[] = {
    {0x00, "Unused"}, {0x01, "FAT12"}, {0x02, "Xenix root"}, {0x03, "Xenix /usr"},
    {0x04, "FAT16 (<32M)"}, {0x05, "Extended"}, {0x06, "FAT16"}, {0x07, "NTFS, HPFS"},
    {0x08, "AIX Boot"}, {0x09, "AIX Data"}, {0x0A, "OS/2 BootManager"}, {0x0B, "FAT32"},
    {0x0C, "FAT32 LBA"}, {0x0E, "FAT16 LBA"}, {0x0F, "Extended LBA"}, {0x10, "Opus"},
    {0x11, "Hidden FAT12"}, {0x12, "Compaq Setup"}, {0x13, "B-TRON"},
    {0x14, "Hidden FAT16 (<32M)"}, {0x16, "Hidden FAT16"}, {0x17, "Hidden NTFS, HPFS"},
    {0x18, "AST WinSwap"}, {0x19, "Photon"}, {0x1B, "Hidden FAT32"}, {0x1C, "Hidden FAT32 LBA"},
    {0x1E, "Hidden FAT16 LBA"}, {0x20, "OFS1"}, {0x22, "Oxygen"}, {0x24, "NEC DOS"},
    {0x35, "OS/2 JFS"}, {0x38, "Theos 3.x"}, {0x39, "Theos 4.x spanned, Plan 9"},
    {0x3A, "Theos 4.x 4G"}, {0x3B, "Theos 4.x extended"}, {0x3C, "PartitionMagic"},
    {0x40, "Venix"}, {0x41, "Minix, PersonalRisc Boot"}, {0x42, "LDM, SFS, LinuxSwp/DR-DOS"},
    {0x43, "LinuxNat/DR-DOS"}, {0x44, "Roxio GoBack"}, {0x45, "Eumel/Ergos 45h, Boot-US"},
    {0x46, "Eumel/Ergos 46h"}, {0x47, "Eumel/Ergos 47h"}, {0x48, "Eumel/Ergos 48h"},
    {0x4D, "QNX 4.x first"}, {0x4E, "QNX 4.x second"}, {0x4F, "QNX 4.x third, Oberon"},
    {0x50, "DM R/O, Lynx RTOS"}, {0x51, "DM6 Aux1, DM R/W"}, {0x52, "CP/M, Microport System V"},
    {0x53, "DM6 Aux3"}, {0x54, "Ontrack DDO"}, {0x55, "EZ-BIOS"}, {0x56, "GoldenBow VFeature"},
    {0x57, "DrivePro"}, {0x5C, "Priam EDisk"}, {0x61, "SpeedStor"}, {0x63, "Unix"},
    {0x64, "NetWare 2.x, PC-ARMOUR"}, {0x65, "NetWare 3.x+"}, {0x67, "Novell 67h"},
    {0x68, "Novell 68h"}, {0x69, "Novell 69h"}, {0x70, "DiskSecure Multi-Boot"},
    {0x74, "Scramdisk"}, {0x75, "PC/IX"}, {0x78, "XOSL"}, {0x7E, "F.I.X."},
    {0x80, "MINIX 1.1-1.4a"}, {0x81, "MINIX 1.4b+, ADM"}, {0x82, "Linux swap, Solaris"},
    {0x83, "Linux native"}, {0x84, "Hibernation, OS/2 C: Hidden"}, {0x85, "Linux extended"},
    {0x86, "FAT16 volume set"}, {0x87, "NTFS volume set"}, {0x8A, "AiR-BOOT"},
    {0x8B, "FAT32 volume set"}, {0x8C, "FAT32 LBA volume set"}, {0x8D, "Free FDISK FAT12"},
    {0x8E, "Linux LVM"}, {0x90, "Free FDISK FAT16 (<32M)"}, {0x91, "Free FDISK extended"},
    {0x92, "Free FDISK FAT16"}, {0x93, "Amoeba native"}, {0x94, "Amoeba BBT"},
    {0x95, "MIT EXOPC"}, {0x97, "Free FDISK FAT32"}, {0x98, "Free FDISK FAT32 LBA"},
    {0x99, "DCE376"}, {0x9A, "Free FDISK FAT16 LBA"}, {0x9B, "Free FDISK extended LBA"},
    {0x9F, "BSDI"}, {0xA0, "Laptop hibernation"}, {0xA1, "NEC hibernation"},
    {0xA5, "FreeBSD, BSD/386"}, {0xA6, "OpenBSD"}, {0xA7, "NEXTSTEP"}, {0xA8, "Apple UFS"},
    {0xA9, "NetBSD"}, {0xAA, "Olivetti service"}, {0xAB, "Apple Booter"},
    {0xAE, "ShagOS native"}, {0xAF, "ShagOS swap"}, {0xB0, "BootStar Dummy"},
    {0xB7, "BSDI old native"}, {0xB8, "BSDI old swap"}, {0xBB, "Quorvel hidden"},
    {0xBC, "Quorvel Vault Area"}, {0xBE, "Solaris 8 boot"}, {0xC0, "CTOS, REAL/32 small"},
    {0xC1, "DR-DOS FAT12"}, {0xC2, "Hidden Linux swap"}, {0xC3, "Hidden Linux native"},
    {0xC4, "DR-DOS FAT16 (<32M)"}, {0xC6, "DR-DOS FAT16, FAT16 set corrupted"},
    {0xC7, "Syrinx boot, NTFS set corrupted"}, {0xCB, "DR-DOS FAT32"},
    {0xCC, "DR-DOS FAT32 LBA"}, {0xCD, "CTOS memdump"}, {0xCE, "DR-DOS FAT16 LBA"},
    {0xD0, "REAL/32 big"}, {0xD1, "Multiuser DOS FAT12"}, {0xD4, "Multiuser DOS FAT16 (<32M)"},
    {0xD5, "Multiuser DOS extended"}, {0xD6, "Multiuser DOS FAT16"}, {0xD8, "CP/M-86"},
    {0xDB, "Concurrent DOS, CTOS"}, {0xDD, "Hidden CTOS memdump"}, {0xDE, "EISA configuration"},
    {0xDF, "DG/UX"}, {0xE0, "ST AVFS"}, {0xE1, "SpeedStor FAT12"}, {0xE3, "SpeedStor R/O"},
    {0xE4, "SpeedStor FAT16"}, {0xEB, "BeOS"}, {0xED, "BootIt EMBR"}, {0xEE, "EFI header"},
    {0xEF, "EFI file system"}, {0xF0, "Linux/PA-RISC boot"}, {0xF1, "StorageDimensions"},
    {0xF2, "DOS Secondary"}, {0xF4, "SpeedStor large, Prologue single"},
    {0xF5, "Prologue multi"}, {0xFB, "VMware native"}, {0xFC, "VMware swap"},
    {0xFD, "Linux raid"}, {0xFE, "SpeedStor (>1024), LanStep, PS/2 IML"}, {0xFF, "Xenix BBT"},
};
}  // namespace

// Returns null for a type that isn't in the table, such as 0x0D, so a caller must be ready for
// that. The text is static and must not be freed.
const char* da_partition_type_name(std::uint8_t type) {
    for (const type_name& n : type_names) {
        if (n.type == type)
            return n.text;
        if (n.type == 0xFF)
            break;
    }
    return nullptr;
}
