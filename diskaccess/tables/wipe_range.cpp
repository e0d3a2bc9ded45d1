/*
 * Works out how far a wipe of one holder may reach, by starting from the whole free span around it
 * and narrowing that span with each other holder on the disk's list.
 */
#include "tables/wipe_range.h"

#include "diskaccess/disk.h"
#include "tables/holder.h"

#include <algorithm>
#include <limits>

namespace {

// Stops at the largest sector number instead of wrapping, so a huge count cannot look like an
// early end.
da_sector saturating_end(da_sector first, da_sector count) {
    const da_sector max = std::numeric_limits<da_sector>::max();
    return count > max - first ? max : first + count;
}

}  // namespace

bool da_wipe_range(const holder* h, da_sector* out_first, da_sector* out_count) {
    const stddisk* d = h ? h->get_disk() : nullptr;
    if (!d)
        return false;
    const da_sector first = h->first;
    const da_sector end = saturating_end(first, h->count);
    const da_sector disk_end = d->last_sector + 1;
    const da_sector track_end = d->sectors_per_track;

    da_sector low = std::min(track_end, first);
    da_sector high = std::max(disk_end, end);
    da_sector range_first = low, range_count = high - low;
    // The list needs no order, as each holder only tightens one side. With a disk end of 1000, a
    // track of 63 and the holder at 100 to 199, neighbours at 70 to 79 and 300 to 399 give 80 as
    // first and 220 as count.
    for (const holder* other = d->holders.first; other; other = other->next) {
        const da_sector s = other->first;
        const da_sector e = saturating_end(s, other->count);
        if (s == first && e == end)
            continue;  // the wiped holder itself
        if (e > first && s < end) {
            // Overlapped: only the holder's own sectors.
            range_first = first;
            range_count = end - first;
            break;
        }
        if (e > first)
            high = std::min(high, s);
        else
            low = std::max(low, e);
        range_first = low;
        range_count = high - low;
    }

    // Never past the disk's end, whatever the table says.
    if (range_first < disk_end && saturating_end(range_first, range_count) > disk_end)
        range_count = disk_end - range_first;
    *out_first = range_first;
    *out_count = range_count;
    return true;
}
