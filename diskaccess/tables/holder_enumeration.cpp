/*
 * Resets marks and selections on holders, and keeps one filtered, sorted chain of holders for the
 * whole process. The chain runs through the holders' own enum_next fields, so only one can exist
 * at a time and each rebuild first takes the old one apart. A stored copy of the filter drives it:
 * setting a filter builds the chain, removing the filter drops it. The chain borrows its holders
 * and owns none.
 */
#include "tables/holder_enumeration.h"

#include "disk/computer.h"
#include "tables/table_check.h"

#include <algorithm>
#include <limits>

namespace {

holder_enumeration enumeration;
holder_filter filter_record;
bool filter_set = false;

// Follows enum_next through the holders themselves, so those still chained must be alive when this
// runs. Only the flag is reset; an old enum_next stays until the holder is chained again.
void forget_enumeration() {
    for (holder* h = enumeration.first; h; h = h->enum_next)
        h->in_enumeration = false;
    enumeration = holder_enumeration{};
}

}  // namespace

// --- marks and selection ----------------------------------------------------------------------

void clear_marks() {
    for (da_computer* c = da_computers().first; c; c = c->next)
        for (stddisk* d = c->disks.first; d; d = d->next) {
            d->marked = 0;
            // From the list only partitions are reset; the two chain walks below reset whatever
            // holder they reach.
            for (holder* h = d->holders.first; h; h = h->next)
                if (h->is_partition())
                    h->marked = 0;
            if (owned_holder* real = d->real_table_ref())
                for_each_in_chain(real->get(), [](holder* h) { h->marked = 0; });
            for_each_in_chain(d->model_table(), [](holder* h) { h->marked = 0; });
        }
}

void clear_selection(da_computer* computer) {
    if (!computer)
        return;
    bool any = false;
    for (stddisk* d = computer->disks.first; d; d = d->next) {
        if (!d->valid)
            continue;
        for_each_in_chain(d->model_table(), [&](holder* h) {
            if (h->selection == 0)
                return;
            if (h->selection == 2 && h->is_partition()) {
                // Flips the letter's bit in free_letters: 'C' is bit 0, 'E' is bit 2, mask 4. A
                // second flip would undo the first, so the selection is zeroed right after and a
                // repeated call skips this holder.
                const std::uint8_t l = h->letter();
                if (l >= 'C' && l <= 'Z')
                    computer->free_letters ^= 1u << (l - 'C');
            }
            h->selection = 0;
            any = true;
        });
    }
    if (any)
        recheck_tables(computer, nullptr);
}

// --- enumeration ------------------------------------------------------------------------------

void da_set_holder_filter(const holder_filter* f) {
    if (f) {
        // The filter is copied, so the caller's object may go away afterwards.
        filter_record = *f;
        filter_set = true;
        enumerate_holders();
    } else {
        filter_set = false;
        forget_enumeration();
    }
}

const holder_filter* da_holder_filter() { return filter_set ? &filter_record : nullptr; }

const holder_enumeration& holder_enumeration_result() { return enumeration; }

void free_holder_enumeration() { forget_enumeration(); }

const holder_enumeration& enumerate_holders() {
    forget_enumeration();
    if (!filter_set)
        return enumeration;
    const holder_filter& f = filter_record;
    std::vector<holder*> chosen;
    for (da_computer* c = da_computers().first; c; c = c->next) {
        if (f.computer_id && c->id != f.computer_id)
            continue;
        for (stddisk* d = c->disks.first; d; d = d->next) {
            if (f.disk_handle && d->handle() != f.disk_handle)
                continue;
            std::vector<holder*> own;
            for (holder* h = d->holders.first; h; h = h->next) {
                // Of the tables with zero flags, only those directly below the root pass by
                // default. The root itself has no parent and deeper tables have a grandparent, so
                // both are skipped.
                if (h->is_table() && !f.include_logical_tables && h->flags == 0 &&
                    !(h->parent && !h->parent->parent))
                    continue;
                if (h->is_free_space() && f.exclude_free_space)
                    continue;
                own.push_back(h);
            }
            auto kind = [](const holder* h) { return h->is_partition() ? 0 : h->is_table() ? 1 : 2; };
            // A missing number or letter becomes the largest value, which the sort below reads as
            // "no key".
            auto key1 = [&](const holder* h) -> std::uint32_t {
                if (f.by_number) {
                    std::uint32_t n = h->number_in_scheme(f.number_scheme);
                    return n == NO_NUMBER || n == 0 ? std::numeric_limits<std::uint32_t>::max() : n;
                }
                std::uint8_t l = h->letter_in_scheme(f.letter_scheme);
                return l == NO_LETTER || l < 'A' || l > 'Z' ? std::numeric_limits<std::uint32_t>::max() : l;
            };
            switch (f.order) {
            case 1:
                std::stable_sort(own.begin(), own.end(), [&](const holder* a, const holder* b) {
                    if (kind(a) != kind(b))
                        return kind(a) < kind(b);
                    if (kind(a) != 0)
                        return false;
                    std::uint32_t ka = key1(a), kb = key1(b);
                    const std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
                    // A partition without a key goes last in descending order too, where comparing
                    // the values alone would put it first.
                    if ((ka == none) != (kb == none))
                        return kb == none;
                    return f.descending ? ka > kb : ka < kb;
                });
                break;
            case 2:
                std::stable_sort(own.begin(), own.end(), [&](const holder* a, const holder* b) {
                    bool fa = a->is_free_space(), fb = b->is_free_space();
                    // Free space goes behind everything else in either direction, and keeps its
                    // list order.
                    if (fa != fb)
                        return fb;
                    if (fa)
                        return false;
                    return f.descending ? a->walk_index > b->walk_index : a->walk_index < b->walk_index;
                });
                break;
            case 3:
                std::stable_sort(own.begin(), own.end(), [&](const holder* a, const holder* b) {
                    return f.descending ? a->first > b->first : a->first < b->first;
                });
                break;
            case 4:
                std::stable_sort(own.begin(), own.end(), [&](const holder* a, const holder* b) {
                    if (a->count != b->count)
                        return f.descending ? a->count > b->count : a->count < b->count;
                    return f.descending ? a->first > b->first : a->first < b->first;
                });
                break;
            default:
                break;
            }
            // Sorting is done per disk, so holders of different disks are never mixed, whatever
            // the order.
            chosen.insert(chosen.end(), own.begin(), own.end());
        }
    }
    enumeration.count = static_cast<std::uint32_t>(chosen.size());
    // With an order outside 1 to 4 the caller gets the count alone: first stays null and no holder
    // is flagged.
    if (f.order < 1 || f.order > 4)
        return enumeration;
    holder* tail = nullptr;
    for (holder* h : chosen) {
        h->enum_next = nullptr;
        h->in_enumeration = true;
        (tail ? tail->enum_next : enumeration.first) = h;
        tail = h;
    }
    return enumeration;
}
