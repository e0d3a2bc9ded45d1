/*
 * Answers lookups over the computers, their disks and the disks' holder lists, and derives sector
 * extents from them. Most lookups scan the lists and return the first match or null; a few walk
 * the table chains instead, because they need the real tables or a volume. Returned holders are
 * borrowed pointers. The extent functions rely on the list being sorted by first sector.
 */
#include "tables/holder_search.h"
#include "diskaccess/partition_lookup.h"

#include "disk/computer.h"
#include "tables/pattern_search.h"
#include "tables/table_walker.h"
#include "disk/volume.h"

#include <algorithm>
#include <limits>

// --- lookups -------------------------------------------------------------------------------

bool overlaps(da_sector a_first, da_sector a_count, da_sector b_first, da_sector b_count) {
    // Ends are inclusive, and a sum that wraps round is held at the largest sector. A count of 0
    // still covers its first sector. For example 10 with count 5 ends at 14, so it meets a range
    // starting at 14 but not one starting at 15.
    const da_sector top = std::numeric_limits<da_sector>::max();
    const da_sector a_end = a_count == 0 ? a_first : (a_first + a_count - 1 < a_first ? top : a_first + a_count - 1);
    const da_sector b_end = b_count == 0 ? b_first : (b_first + b_count - 1 < b_first ? top : b_first + b_count - 1);
    return !(a_end < b_first || b_end < a_first);
}

namespace {
template <typename Fn>
holder* find_in_lists(da_computer* only, Fn&& match) {
    // A null computer means the lists of all computers are searched.
    for (da_computer* c = da_computers().first; c; c = c->next) {
        if (only && c != only)
            continue;
        for (stddisk* d = c->disks.first; d; d = d->next)
            for (holder* h = d->holders.first; h; h = h->next)
                if (match(h))
                    return h;
    }
    return nullptr;
}
}  // namespace

// Steps through holders of every kind, not just partitions, so callers test the kind themselves.
// After the last holder of a disk it goes on to the next disk that has holders, and a given
// computer restricts which disks count.
holder* da_next_partition(holder* h, da_computer* computer) {
    if (h && h->next)
        return h->next;
    stddisk* d = h ? h->disk : nullptr;
    for (;;) {
        d = da_next_disk(d);
        if (!d)
            return nullptr;
        if (computer && d->computer != computer)
            continue;
        if (d->holders.first)
            return d->holders.first;
    }
}

bool da_any_partition_starts_at(da_sector first) {
    for (holder* h = da_next_partition(nullptr, nullptr); h; h = da_next_partition(h, nullptr))
        if (h->is_partition() && h->first == first)
            return true;
    return false;
}

// The handle is the holder's address. It is compared and never dereferenced, so an unknown handle
// simply finds nothing.
holder* da_find_partition(da_value handle) {
    return find_in_lists(nullptr, [handle](holder* h) { return reinterpret_cast<da_value>(h) == handle; });
}

holder* da_find_holder_identity(std::uint32_t identity) {
    return find_in_lists(nullptr, [identity](holder* h) { return h->identity() == identity; });
}

holder* da_find_holder_by_letter(da_computer* computer, std::uint8_t letter, std::uint32_t scheme) {
    return find_in_lists(computer, [&](holder* h) {
        return h->is_partition() && h->letter_in_scheme(scheme) == letter;
    });
}

holder* da_find_partition_number(stddisk* disk, std::uint32_t number, std::uint32_t scheme) {
    if (!disk || number == 0)
        return nullptr;
    for (holder* h = disk->holders.first; h; h = h->next)
        if (h->number_in_scheme(scheme) == number)
            return h;
    return nullptr;
}

holder* da_computer_holder_by_id(da_computer* computer, const char16_t* text) {
    if (!computer || !text)
        return nullptr;
    if (holder* h = computer->holder_by_letter(text))
        return h;
    // The computers do not know the partitions: look here.
    char16_t c = text[0];
    if (c >= u'a' && c <= u'z')
        c = static_cast<char16_t>(c - u'a' + u'A');
    // Expects a drive letter and a colon, as in "d:", which is matched as 'D'. What follows the
    // colon is ignored. An empty text fails on the first test, before text[1] is read.
    if (c < u'C' || c > u'Z' || text[1] != u':')
        return nullptr;
    holder* found = nullptr;
    for (stddisk* d = computer->disks.first; d && !found; d = d->next) {
        if (!d->valid)
            continue;
        ptable_walker w;
        ptable_walker_init(&w, d, WALK_EXISTING, nullptr);
        do {
            if (ptable_walker_visit(&w))
                break;
            holder* h = ptable_walker_holder(&w);
            // A partition with the right letter but no volume is passed over, and the walk goes
            // on.
            if (h && h->is_partition() && h->letter() == c && h->volume()) {
                found = h;
                break;
            }
        } while (ptable_walker_next(&w));
    }
    return found;
}

holder* da_find_holder_at(stddisk* disk, da_sector first, da_sector count) {
    if (!disk)
        return nullptr;
    // The list is in sector order, so of several overlapping holders the one that starts first is
    // returned. Tables and free space count as well as partitions.
    for (holder* h = disk->holders.first; h; h = h->next)
        if (overlaps(h->first, h->count, first, count))
            return h;
    return nullptr;
}

holder* da_find_holder_at(da_value disk_handle, da_sector first, da_sector count) {
    return da_find_holder_at(da_find_disk(disk_handle), first, count);
}

// Searches the holder's own disk, so the result can be the holder itself.
holder* da_find_holder_at(const holder* other) {
    return other ? da_find_holder_at(other->disk, other->first, other->count) : nullptr;
}

holder* da_find_real_holder_identity(std::uint32_t identity) {
    holder* found = nullptr;
    for (da_computer* c = da_computers().first; c && !found; c = c->next)
        for (stddisk* d = c->disks.first; d && !found; d = d->next)
            if (owned_holder* real = d->real_table_ref())
                for_each_in_chain(real->get(), [&](holder* h) {
                    // The chain walk is not cut short on a match, so this test keeps the first one
                    // found.
                    if (!found && h->identity() == identity)
                        found = h;
                });
    return found;
}

std::string holder_label_text(const holder* h) {
    vol_handler* v = h ? h->volume() : nullptr;
    return v ? v->label_text() : std::string{};
}

// --- extents ----------------------------------------------------------------------------------

std::vector<sector_extent> free_extents(stddisk* disk) {
    std::vector<sector_extent> gaps;
    if (!disk)
        return gaps;
    // Sweeps upward with next_free as the first sector not yet covered. One partition at 63 with
    // 100 sectors on a disk whose last sector is 999 gives the gaps {0, 63} and {163, 837}.
    da_sector next_free = 0;
    for (holder* h = disk->holders.first; h; h = h->next) {
        // What a table that could not be read describes is no gap either.
        if (!(h->is_partition() || h->is_unread_area()) || h->count == 0)
            continue;
        if (h->first > next_free)
            gaps.push_back({next_free, h->first - next_free});
        // The maximum matters when holders overlap: a short one inside a longer one must not pull
        // the mark back and report used sectors as free.
        next_free = std::max(next_free, h->first + h->count);
    }
    if (next_free <= disk->last_sector)
        gaps.push_back({next_free, disk->last_sector - next_free + 1});
    return gaps;
}

std::vector<sector_extent> table_extents(stddisk* disk) {
    std::vector<sector_extent> list;
    owned_holder* real = disk ? disk->real_table_ref() : nullptr;
    if (!real || !*real)
        return list;
    // Without a known geometry only sector 0 is counted for the first track.
    const da_sector track = disk->sectors_per_track ? disk->sectors_per_track : 1;
    list.push_back({0, track});
    for_each_in_chain(real->get(), [&](holder* h) {
        // Each table below the root adds one sector. A table inside the first track is already
        // covered by the extent above and would be counted twice.
        if (h->is_table() && h->parent && h->first >= track)
            list.push_back({h->first, 1});
    });
    return list;
}

// A plain sum: overlapping extents are counted more than once.
da_sector extent_total(const std::vector<sector_extent>& extents) {
    da_sector total = 0;
    for (const sector_extent& e : extents)
        total += e.count;
    return total;
}
