// Filling a range with one byte.
#include <algorithm>
#include <cstring>
#include <vector>

#include "diskaccess/disk.h"
#include "diskeditor/dialog_kit.h"
#include "diskeditor/globals.h"
#include "diskeditor/host.h"
#include "diskeditor/range_ops.h"
#include "diskeditor/sector.h"
#include "diskeditor/undo.h"
#include "runtime/message_catalogue.h"

namespace {

// A fill inside one sector: an edit of the cached entry, undone in one step
// with the cursor on the first filled byte.
bool FillInCache(const de_position& range, std::uint8_t byte, std::uint64_t length) {
    de_sector* entry = de_cache_find(range.disk, range.sector);
    // Refuses a sector that is not cached or not editable, and a range that would run past the end
    // of the entry.
    if (!entry || !entry->may_edit() || range.prev_offset + length > entry->size())
        return false;
    // Comes before modified_bytes(), whose buffer is then changed in place.
    entry->begin_modify();
    std::uint8_t* at = entry->modified_bytes() + range.prev_offset;
    de_position first;
    // The prev_ members hold the start of the range, the plain ones its end.
    first.init(range.disk, range.prev_sector, range.prev_offset, range.prev_column, range.prev_nibble);
    // The undo step is made while the old bytes are still at that address; after the memset they
    // would be lost.
    entry->undo_list.append(new de_undo_paste(first, at, static_cast<std::uint32_t>(length),
                                              static_cast<std::int32_t>(range.prev_offset)));
    std::memset(at, byte, length);
    return true;
}

}  // namespace

bool de_fill_range(const de_position& range, std::uint8_t byte) {
    stddisk* disk = range.disk;
    if (!de_may_write(disk))
        return false;
    const std::uint64_t length = range.length();
    // Start and end in the same sector: the fill stays an undoable edit in the cache. Anything
    // longer is written to the disk at once, with no undo step.
    if (range.sector == range.prev_sector)
        return FillInCache(range, byte, length);

    const std::uint32_t size = disk->sector_size;
    // Filled beforehand, so whole sectors can be written without reading them.
    std::vector<std::uint8_t> buffer(size, byte);
    std::uint64_t sector = range.prev_sector;
    std::uint32_t first_offset = range.prev_offset;
    std::uint64_t remaining = length;
    const std::uint64_t sectors = length / size;
    const std::uint64_t step = sectors / 100;
    std::uint8_t cancelled = 0;
    // Below 100 whole sectors the step is 0 and no progress is shown.
    if (step != 0)
        de_progress_begin(Processor::message_text(1610), &cancelled);
    std::uint64_t left = sectors;
    std::uint64_t since_step = 0;
    // Sectors touched, rounded up: offset 10 and length 1024 with 512-byte sectors give 1545 / 512
    // = 3, filled with 502, 512 and 10 bytes.
    const de_write_action action(disk, sector, (std::uint64_t(first_offset) + length + size - 1) / size);
    bool ok = action.ok();
    while (ok && remaining != 0 && !cancelled) {
        std::uint64_t part = size - first_offset;
        if (first_offset != 0 || remaining < part) {
            // Only the first and the last sector can come here, when the range covers just a part
            // of them.
            part = std::min(part, remaining);
            // The bytes around the range stay, unsaved edits of the cache included.
            if (!de_read_sectors(disk, sector, buffer.data(), 1)) {
                ok = false;
                break;
            }
            std::memset(buffer.data() + first_offset, byte, part);
        }
        if (!de_write_sectors(disk, sector, buffer.data(), 1)) {
            de_range_write_error_box(sector);
            ok = false;
            break;
        }
        // Drops the cached bytes of the sector, which the write has just made out of date.
        if (de_sector* entry = de_cache_find(disk, sector))
            entry->release_buffers();
        // After a partial sector the buffer still holds bytes from around the range; without the
        // refill they would be written into the next sector.
        if (part != size)
            std::fill(buffer.begin(), buffer.end(), byte);
        remaining -= part;
        ++sector;
        first_offset = 0;
        if (left)
            --left;
        if (step != 0 && ++since_step == step) {
            since_step = 0;
            de_progress_count(left);
            de_progress_step();
        }
    }
    // Errors leave the loop by break and not by return, so the progress display is closed here in
    // every case.
    if (step != 0)
        de_progress_end();
    // A cancel leaves a remainder and so gives false, while the sectors done so far stay filled.
    return ok && remaining == 0;
}
