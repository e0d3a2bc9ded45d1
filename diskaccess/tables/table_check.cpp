/*
 * Each valid disk is walked first, which rebuilds its holder list, numbers its partitions and
 * lists its free space; letters are given only after all disks are done, because their counters
 * run across disks. A write goes ahead only if the chain reads cleanly and the disk still holds
 * the tables the model came from; otherwise the walk continues without writing and the result is
 * reported as unsound. Letters are kept per scheme in the holders, and a partition that already
 * has one is passed over, so later passes only fill in what earlier ones left.
 */
#include "tables/table_check.h"

#include "disk/chs.h"
#include "disk/computer.h"
#include "tables/holder_list.h"
#include "tables/holder_search.h"
#include "tables/holder_enumeration.h"
#include "tables/table_entry.h"
#include "tables/table_walker.h"
#include "tables/partition_types.h"
#include "tables/table_reread.h"
#include "diskaccess/hooks.h"
#include "runtime/message_catalogue.h"
#include "runtime/trace.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <string>

namespace {

bool scheme_takes(std::uint32_t scheme, std::uint8_t type) {
    switch (scheme) {
    case 1:
    case 2:
    case 5: return is_chs_fat16_type(type);
    case 3: return is_fat_type(type);
    case 4:
    case 6: return is_chs_fat16_or_ntfs_type(type);
    case 7: return is_fat_or_ntfs_type(type);
    default: return is_fat_type(type);
    }
}

// For these schemes the shared pass takes BIOS disks only and applies the CHS limits; the others
// take every listed disk.
bool strict_scheme(std::uint32_t scheme) { return scheme >= 1 && scheme <= 4; }

table_holder* root_of(stddisk* d) {
    holder* root = d ? d->model_table() : nullptr;
    return root && root->is_table() ? static_cast<table_holder*>(root) : nullptr;
}

void finish_disk(da_computer* computer, stddisk* d);

// The sectors each table that could not be read describes, its own sector
// left out: the whole disk behind a master boot record, and behind a
// logical table the rest of the extended partition (the chain beyond it is
// unknown too), at least as far as the link to it reaches.
std::vector<sector_extent> unread_areas(stddisk* d, table_holder* root) {
    std::vector<sector_extent> areas;
    const da_sector last = d->last_sector;
    for_each_in_chain(root, [&](holder* h) {
        // A table at or past the last sector has nothing behind it to describe.
        if (!table_unread(h) || h->first >= last)
            return;
        da_sector end = last;
        if (h->parent) {
            const decoded_entry* link = h->parent_entry();
            // The end is inclusive. For an unread table at 1000 whose link counts 500 sectors, it
            // is 1499; a root extended entry from 900 with 2000 sectors raises it to 2899, so the
            // area is 1001 with 1899 sectors. A link without a count leaves only the table's own
            // sector, and no area unless a root entry reaches further.
            end = h->first + (link && link->count() ? link->count() - 1 : 0);
            for (const decoded_entry& e : root->entry)
                if (is_extended_partition_type(e.type()) && e.count() != 0 && e.start() <= h->first)
                    end = std::max<da_sector>(end, da_sector(e.start()) + e.count() - 1);
            end = std::min(end, last);
        }
        if (end > h->first)
            areas.push_back({h->first + 1, end - h->first});
    });
    return areas;
}

// The model's tables are written over the disk's only while the disk holds
// what they were read from (or what was written here since): another
// program's table is never undone by them.
bool tables_still_as_read(stddisk* d) {
    const da_tables_state state = da_reread_tables(d);
    if (state == DA_TABLES_SAME)
        return true;
    std::string text;
    Processor::format_message_text(state == DA_TABLES_UNREADABLE ? 1334 : 1333,
                                   static_cast<std::int64_t>(d->disk_number()))
        .toUTF8String(text);
    da_call_error_hook(d->handle(), 0, 0, 0, text.c_str(), 0);
    return false;
}

// Rebuilds the holder list of one disk from its model table, numbering the
// partitions, and finds its free space.
// False when the walk met a table it could not read or follow, or, asked
// to write, did not write every changed table.
bool check_disk(da_computer* computer, stddisk* d, std::uint32_t mode) {
    d->clear_holders();
    // One counter for each numbering scheme, all starting at 1.
    std::uint32_t counters[3] = {1, 1, 1};
    std::uint32_t walk_index = 0;
    bool sound = true;
    // The chain's check before a write compares; it asks nothing.
    const auto chain_reads = [d] {
        quiet_table_reads quiet;
        return ptable_read_chain(d, nullptr);
    };
    if (mode & WALK_WRITE)
        if (table_holder* unread = ptable_changed_unread(d->model_table())) {
            // Refused before anything of the chain is written, and said why.
            std::string text;
            Processor::format_message_text(1373, static_cast<std::int64_t>(d->disk_number()),
                                           static_cast<std::int64_t>(unread->first))
                .toUTF8String(text);
            da_call_error_hook(d->handle(), 0, 0, 0, text.c_str(), 0);
        }
    if ((mode & WALK_WRITE) && !chain_reads()) {
        // A chain that failed its check is never written.
        Processor::trace(3, 0x0002, 2, ("Partition tables of " + d->device_path +
                                        " failed their check: nothing is written").c_str());
        // Only the write bit is dropped: the walk below must still run, because the holder list
        // was cleared above and has to be rebuilt.
        mode &= ~WALK_WRITE;
        sound = false;
    } else if ((mode & WALK_WRITE) && !tables_still_as_read(d)) {
        mode &= ~WALK_WRITE;
        sound = false;
    }

    ptable_walker w;
    ptable_walker_init(&w, d, mode, nullptr);
    // A continue in this loop jumps to the condition at its end, so the walker still advances past
    // holders that are skipped.
    do {
        if (ptable_walker_visit(&w))
            break;
        holder* h = ptable_walker_holder(&w);
        if (!h || w.type == 0 || w.list_walk)
            continue;
        h->walk_index = walk_index++;
        decoded_entry* e = ptable_walker_current_entry(&w);
        if (!e || is_extended_partition_type(e->type()) || !h->is_partition())
            continue;
        h->clear_letters();
        if (!w.table->parent) {
            // In scheme 0 a primary is numbered by its slot, so empty slots leave gaps: an entry
            // in the third slot is 3 even if the second is empty.
            h->set_number(0, w.index + 1u);
            if (e->hidden != HIDDEN_TYPE_MAP) {
                h->take_next_number(1, counters);
                h->take_next_number(2, counters);
            }
        } else {
            // Logical partitions start at 5 however few primaries there are; a counter already
            // past 5 is left as it is.
            counters[0] = std::max<std::uint32_t>(counters[0], 5);
            h->take_next_number(0, counters);
            if (e->hidden != HIDDEN_TYPE_MAP && w.first_entry) {
                if (w.nesting[0] == 0)
                    h->take_next_number(1, counters);
                if (w.nesting[1] == 0)
                    h->take_next_number(2, counters);
            }
            // Cleared by a logical partition whether or not it got a number in schemes 1 and 2.
            // While it stays false, further partitions are numbered in scheme 0 only.
            w.first_entry = false;
        }
    } while (ptable_walker_next(&w));
    if (w.error)
        sound = false;
    // Runs after a failed walk too, since it resets the room flags and checks for itself whether
    // the chain is sound.
    finish_disk(computer, d);
    return sound;
}

// Free space and the room left for new partitions, from the holders the
// walk listed.
void finish_disk(da_computer* computer, stddisk* d) {
    d->set_primary_room(0);
    d->set_logical_room(0);
    d->set_empty_root_slot(0);
    table_holder* root = root_of(d);
    if (!root || !ptable_chain_sound(root))
        return;  // no free space on the strength of a chain that could not be followed
    for (const decoded_entry& e : root->entry)
        if (e.type() == 0xEE)
            return;  // the disk's layout lives in a table this walk does not read
    // What a table that could not be read describes is listed as such, so
    // that no free space is found over it.
    for (const sector_extent& area : unread_areas(d, root)) {
        // The list keeps ownership of the new holder and the insert then links it in. The last
        // argument is the sector of the unread table itself, one before the area.
        holder* h = holder_list_keep(
            d->holders, owned_holder(new unread_area_holder(d, area.first, area.count, area.first - 1)));
        holder_list_insert(d, h);
    }

    // Merged ranges of every holder, then the gaps between them.
    const chs_geometry g = geometry_of(d);
    std::vector<sector_extent> gaps;
    da_sector covered_end = 0;
    bool any = false;
    // Keeping the furthest end seen lets holders nest, as partitions do inside an extended one. If
    // sectors up to 162 are covered and the next holder starts at 200, the gap is 163 with 37
    // sectors. Nothing is recorded before the first holder, and a holder with no count still
    // covers its first sector.
    for (holder* h = d->holders.first; h; h = h->next) {
        const da_sector last = std::max(h->first, h->count ? h->first + h->count - 1 : h->first);
        if (any && h->first > covered_end + 1)
            gaps.push_back({covered_end + 1, h->first - covered_end - 1});
        covered_end = any ? std::max(covered_end, last) : last;
        any = true;
    }
    if (any && covered_end < d->last_sector)
        gaps.push_back({covered_end + 1, d->last_sector - covered_end});
    bool has_free = false;
    bool usable = false;
    for (const sector_extent& gap : gaps) {
        da_sector start = gap.first;
        da_sector end = gap.first + gap.count - 1;
        // A gap counts as free space only if a track start lies at or before the last cylinder end
        // within it.
        if (!chs_step(CHS_UP_TO_TRACK_START, &start, g) ||
            !chs_step(CHS_DOWN_TO_CYLINDER_END, &end, g) || start > end)
            continue;
        // The free space keeps the gap's unaligned start, but its end is cut back to a cylinder
        // end.
        holder* space = holder_list_keep(d->holders, owned_holder(new holder(d, gap.first, end - gap.first + 1, 0, nullptr)));
        holder_list_insert(d, space);
        has_free = true;
        // Room for a partition also needs a cylinder start inside the trimmed space; one such gap
        // on the disk is enough.
        da_sector cylinder = gap.first;
        if (chs_step(CHS_UP_TO_CYLINDER_START, &cylinder, g) && cylinder <= end)
            usable = true;
    }

    if (root->is_read() && has_free) {
        for (decoded_entry& e : root->entry) {
            // A slot whose target is selected counts as empty here.
            if (e.empty() || (e.target && e.target->selection != 0)) {
                d->set_primary_room(1);
                d->set_empty_root_slot(1);
            } else if (is_extended_partition_type(e.type())) {
                d->set_primary_room(1);
            } else if (is_fat_or_ntfs_type(e.type())) {
                d->set_logical_room(1);
            }
        }
        if (!d->empty_root_slot())
            d->set_logical_room(1);
        // The empty slot flag survives this, so it can still mark the computer as changed below.
        if (!usable) {
            d->set_primary_room(0);
            d->set_logical_room(0);
        }
    }
    if (d->empty_root_slot() || d->primary_room())
        computer->changed = 1;
}

// Schemes 0 and 5: every FAT partition of the BIOS disks, and the visible
// CHS FAT16 ones outside LBA or hidden extended levels.
void letters_0_and_5(da_computer* computer) {
    // Both counters are declared outside the disk loop, so letters run on from one BIOS disk to
    // the next.
    std::uint8_t c0 = 'C';
    std::uint8_t c5 = 'C';
    for (stddisk* d : bios_disks(computer)) {
        ptable_walker w;
        ptable_walker_init(&w, d, WALK_EXISTING, nullptr);
        do {
            if (ptable_walker_visit(&w))
                break;
            decoded_entry* e = ptable_walker_current_entry(&w);
            holder* h = ptable_walker_holder(&w);
            if (!e || !h || w.type == 0 || is_extended_partition_type(e->type()) || !h->is_partition())
                continue;
            if (is_fat_type(e->type()))
                h->take_next_letter(0, &c0, LETTER_STRICT_CHS);
            if (e->hidden == HIDDEN_NONE && is_chs_fat16_type(e->type()) && w.nesting[2] == 0)
                h->take_next_letter(5, &c5, LETTER_STRICT_CHS);
        } while (ptable_walker_next(&w));
    }
}

void clear_scheme(stddisk* d, std::uint32_t scheme) {
    // Needed before a disk is lettered again, because assign_letter passes over any holder that
    // already has a letter from C to Z.
    for_each_in_chain(d->model_table(), [scheme](holder* h) {
        if (h->is_partition())
            h->set_letter_in_scheme(scheme, NO_LETTER, 0);
    });
}

}  // namespace

// The result tells the caller to stop looking in this table, not whether a letter was given:
// scheme 1 returns false even after giving one, so its callers go on through all four entries.
bool assign_letter(table_holder* table, int index, std::uint32_t scheme, std::uint8_t* counter,
                   bool require_active, std::uint32_t* flags, bool lba_allowed) {
    if (!table || index < 0 || index > 3)
        return false;
    decoded_entry& e = table->entry[index];
    holder* h = e.target.get();
    if (e.hidden != HIDDEN_NONE || !scheme_takes(scheme, e.type()) ||
        (require_active && !(e.boot() & 0x80)) || !h || !h->is_partition())
        return false;
    const std::uint8_t current = h->letter_in_scheme(scheme);
    if (current >= 'C' && current <= 'Z')
        return false;
    // The word belongs to this one letter, while the caller's flags carry over to later ones. An
    // LBA type inside a logical table changes both; a CHS partition ending beyond the CHS limit
    // changes only its own word.
    std::uint32_t word = *flags;
    if (*flags & LETTER_STRICT_CHS) {
        if (is_lba_partition_type(e.type()) && table->parent) {
            *flags |= LETTER_LBA_ONLY;
            word |= LETTER_LBA_ONLY;
        } else if (!is_lba_partition_type(e.type()) && !lba_allowed && h->disk &&
                   h->last() > chs_limit_last_sector(h->disk)) {
            word |= LETTER_LBA_ONLY;
        }
    }
    h->take_next_letter(scheme, counter, word);
    return scheme != 1;
}

void letters_for_scheme(std::uint32_t scheme, std::uint8_t* counter,
                        const std::vector<stddisk*>& disks, bool strict) {
    // These flags are shared by all disks and passes of this call, so once the LBA bit is set it
    // stays for every later letter.
    std::uint32_t flags = strict ? std::uint32_t{LETTER_STRICT_CHS} : 0u;
    // First pass: one primary per disk (scheme 1: every one).
    for (stddisk* d : disks) {
        table_holder* root = root_of(d);
        if (!root)
            continue;
        if (scheme == 1 || scheme == 4) {
            for (int i = 0; i < 4; ++i)
                if (assign_letter(root, i, scheme, counter, false, &flags, false))
                    break;
            continue;
        }
        bool given = false;
        // An active primary is preferred; only if none takes a letter is the first suitable one
        // used.
        for (int i = 0; i < 4 && !given; ++i)
            given = assign_letter(root, i, scheme, counter, true, &flags, false);
        for (int i = 0; i < 4 && !given; ++i)
            given = assign_letter(root, i, scheme, counter, false, &flags, false);
    }
    // Logical pass: down each disk's chain of extended entries.
    bool remembered = false;
    for (stddisk* d : disks) {
        table_holder* t = root_of(d);
        bool lba_allowed = false;
        // Bounds the walk, so a chain that loops back on itself still ends.
        int guard = 0;
        while (t && ++guard < 100000) {
            int link = -1;
            for (int i = 0; i < 4 && link < 0; ++i) {
                const decoded_entry& e = t->entry[i];
                // Type 0x0F links are followed in schemes 3 and 7 only; in the others a chain
                // behind one gets no letters.
                if (e.hidden == HIDDEN_NONE &&
                    (e.type() == 0x05 || (e.type() == 0x0F && (scheme == 3 || scheme == 7))))
                    link = i;
            }
            if (link < 0)
                break;
            const decoded_entry& e = t->entry[link];
            if (e.type() == 0x0F) {
                if (!t->parent)
                    lba_allowed = true;
                else if (flags & LETTER_STRICT_CHS)
                    flags |= LETTER_LBA_ONLY;
            }
            holder* next = e.target.get();
            if (!next || !next->is_table())
                break;
            t = static_cast<table_holder*>(next);
            // Without an LBA link in the root table, a strict walk does not go to tables beyond
            // the CHS limit.
            if (strict && !lba_allowed && t->first > chs_limit_last_sector(d)) {
                remembered = true;  // the chain is left
                break;
            }
            if (strict && !lba_allowed && lba_to_chs(t->first, geometry_of(d)).sector != 1)
                flags |= LETTER_LBA_ONLY;
            bool gave = false;
            for (int i = 0; i < 4; ++i) {
                if (is_extended_partition_type(t->entry[i].type()))
                    continue;
                // Letters are compared before and after because the return value cannot show
                // whether scheme 1 gave one.
                std::uint8_t before = t->entry[i].target ? t->entry[i].target->letter_in_scheme(scheme) : 0;
                bool stop = assign_letter(t, i, scheme, counter, false, &flags, lba_allowed);
                std::uint8_t after = t->entry[i].target ? t->entry[i].target->letter_in_scheme(scheme) : 0;
                if (after != before)
                    gave = true;
                if (stop)
                    break;
            }
            // Overwritten at each table, so what counts after the loops is the last table reached.
            remembered = !gave;
        }
    }
    if (scheme == 1 || scheme == 4)
        return;
    if (remembered && (flags & LETTER_STRICT_CHS))
        flags |= LETTER_LBA_ONLY;
    // Last pass, for the primaries the first one left without a letter. They come after the
    // logical partitions, and holders lettered earlier are skipped.
    for (stddisk* d : disks) {
        table_holder* root = root_of(d);
        if (!root)
            continue;
        for (int i = 0; i < 4; ++i)
            assign_letter(root, i, scheme, counter, false, &flags, false);
    }
}

bool check_partition_tables(da_computer* computer, std::uint32_t mode, stddisk* disk) {
    if (!computer || !computer->is_usable())
        return false;
    computer->changed = 0;
    bool sound = true;
    for (stddisk* d = computer->disks.first; d; d = d->next) {
        if (!d->valid)
            continue;
        // Both bits are stripped and given back per disk, so a write never reaches a disk other
        // than the one named.
        std::uint32_t m = mode & ~(WALK_WRITE | WALK_REMOVE_EMPTY);
        if ((mode & WALK_WRITE) && d == disk)
            m |= WALK_WRITE;
        if ((mode & WALK_REMOVE_EMPTY) && (!disk || d == disk))
            m |= WALK_REMOVE_EMPTY;
        const bool ok = check_disk(computer, d, m);
        // Asked to write, only the written disk's tables decide; otherwise
        // every disk's.
        if (!ok && (!(mode & WALK_WRITE) || d == disk)) {
            sound = false;
            if (m & WALK_WRITE)
                d->tables_unsure = true;
        }
    }

    letters_0_and_5(computer);
    const std::vector<stddisk*> bios = bios_disks(computer);
    for (std::uint32_t scheme : {1u, 2u, 3u, 4u, 6u, 7u}) {
        const bool strict = strict_scheme(scheme);
        std::uint8_t counter = 'C';
        const std::vector<stddisk*> list = strict ? bios : all_disks_list_order(computer, bios);
        letters_for_scheme(scheme, &counter, list, strict);
        // The strict pass left out disks without a BIOS number and partitions beyond the CHS
        // limits. This one goes over all disks without those limits and continues the same
        // counter.
        if (scheme == 2 || scheme == 3)
            for (stddisk* d : all_disks_bus_sorted(computer, bios))
                letters_for_scheme(scheme, &counter, {d}, false);
        for (stddisk* d = computer->disks.first; d; d = d->next) {
            if (!d->valid || !d->letters_alone())
                continue;
            clear_scheme(d, scheme);
            // Such a disk is lettered as if it were the only one, starting again from C.
            std::uint8_t own = 'C';
            letters_for_scheme(scheme, &own, {d}, strict);
            if (scheme == 2 || scheme == 3)
                letters_for_scheme(scheme, &own, {d}, false);
        }
    }

    // The computer's own scheme is overwritten last, with the letters the holders really have: a
    // fixed letter first, then the current one if it lies from C to Z, otherwise none.
    if (computer->own_letter_scheme < LETTER_SCHEMES) {
        const std::uint32_t scheme = computer->own_letter_scheme;
        for (stddisk* d = computer->disks.first; d; d = d->next)
            for_each_in_chain(d->model_table(), [scheme](holder* h) {
                if (!h->is_partition())
                    return;
                std::uint8_t l = h->fixed_letter();
                if (!l)
                    l = h->letter() >= 'C' && h->letter() <= 'Z' ? h->letter() : NO_LETTER;
                h->set_letter_in_scheme(scheme, l, 0);
            });
    }
    if (da_holder_filter())
        enumerate_holders();
    return sound;
}

void recheck_tables(da_computer* computer, stddisk* disk, std::uint32_t mode) {
    // The write bit is also masked out below, because the assertion disappears in builds with
    // NDEBUG.
    assert(!(mode & WALK_WRITE));
    // Writing nothing, the pass has no failure of its own: what it finds
    // stays in the holders' flags.
    (void)check_partition_tables(computer, mode & ~WALK_WRITE, disk);
}
