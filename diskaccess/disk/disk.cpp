/*
 * Carries a sector operation from the caller down to the device and keeps the bookkeeping around
 * it. op_answered() sorts out where sector 0 really lies under a disk overlay, transfer() counts
 * reads and asks whether a write may go through, and recover() runs raw_op(), which a concrete
 * disk such as disk_u supplies, and falls back to single sectors when the whole run fails. The
 * plain functions derive cylinders and CHS limits from last_sector and the head and track numbers,
 * so those must be set first. Speed is measured from the sectors_read counter that transfer()
 * feeds.
 */
#include "diskaccess/disk.h"

#include "disk/computer.h"
#include "diskaccess/hooks.h"
#include "diskaccess/device_use.h"
#include "runtime/trace.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

namespace {

// Handles are never reused while a later disk exists.
std::mutex handle_mutex;
// The handle given out last; the increment comes first, so the first disk gets 1 and 0 is never a
// handle.
da_value handle_counter = 0;

std::uint64_t now_ms() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

}  // namespace

// --- smart_op_disk ---------------------------------------------------------

bool smart_op_disk::recover(int code, da_sector first, void* buffer, da_sector count, da_sector* done,
                            io_error_answerer* answerer) {
    da_sector whole = 0;
    if (raw_op(code, first, buffer, count, &whole)) {
        if (done)
            *done = whole;
        return true;
    }
    // The failed whole run counts for nothing: the loop below starts again at the first sector and
    // counts from zero.
    if (done)
        *done = 0;
    // Only transfers have sectors to recover; a refused table re-read
    // stays a failure.
    if (code != DISK_OP_READ && code != DISK_OP_WRITE)
        return false;
    if (count == 0)
        return true;

    auto* bytes = static_cast<std::uint8_t*>(buffer);
    const std::size_t size = sector_size;
    for (da_sector i = 0; i < count; ++i) {
        std::uint8_t* part = bytes + i * size;
        // Repeats one sector until it succeeds, is skipped or ends the run; cancellation is
        // checked before each attempt, so a string of retries can still be stopped.
        for (;;) {
            if (code == DISK_OP_READ)
                std::memset(part, 0, size);  // a skipped sector reads as zeros
            if (cancelled.load() || is_cancelled()) {
                cancelled.store(true);
                return false;
            }
            da_sector scratch = 0;
            if (raw_op(code, first + i, part, 1, &scratch))
                break;
            // The answerer is told the sector number with base_sector() added, while raw_op()
            // takes the number without it.
            const da_sector sector = first + i + base_sector();
            // Once ignore_all is set nobody is asked again; otherwise the caller's answerer goes
            // before the global hook.
            int answer = ignore_all.load()   ? DA_IO_SKIP
                         : answerer ? answerer->answer(handle(), code, sector, error_tag())
                                    : da_call_io_error_hook(handle(), code, sector, error_tag());
            if (answer == DA_IO_ABORT)
                return false;
            if (answer == DA_IO_RETRY)
                continue;
            if (answer == DA_IO_IGNORE_ALL)
                ignore_all.store(true);
            if (code == DISK_OP_READ)
                reads_skipped.fetch_add(1);
            break;  // skip the sector
        }
        // A skipped sector counts as done too, so a run of 8 with one bad sector skipped reports 8
        // and returns true; only reads_skipped tells the difference.
        if (done)
            ++*done;
    }
    return true;
}

// --- stddisk ---------------------------------------------------------------

stddisk::stddisk() {
    {
        std::lock_guard<std::mutex> lock(handle_mutex);
        handle_ = ++handle_counter;
    }
    // A starting value, so that the size is never zero; disk_u replaces it once the device has
    // been sized.
    set_sector_size(this, 512);
}

// Unlinks first, so that the computer's list never leads to a half-destroyed disk. The counter
// steps back only for the newest handle: with 1, 2 and 3 alive, destroying 3 lets the next disk be
// 3 again, while destroying 2 leaves the counter at 3.
stddisk::~stddisk() {
    if (computer)
        computer->disks.unlink(this);
    da_release_holder_list(copies);
    da_release_holder_list(holders);
    std::lock_guard<std::mutex> lock(handle_mutex);
    if (handle_ == handle_counter)
        --handle_counter;
}

bool stddisk::op_answered(int code, da_sector first, void* buffer, da_sector count, da_sector* done,
                          io_error_answerer* answerer) {
    if (code == DISK_OP_WRITE && overlay_shares(first, count)) {
        if (done)
            *done = 0;
        Processor::trace(4, 0x0002, 3,
                         ("A write of " + std::to_string(count) + " sectors from sector " + std::to_string(first) +
                          " of " + device_path + " was refused: under its disk overlay sector 1 is sector 0's place")
                             .c_str());
        return false;
    }
    if (first != 0 || !sector0_remapped())
        return transfer(code, first, buffer, count, done, answerer);
    // An overlay keeps the real sector 0 in sector 1: the run starts there
    // and the rest of it goes on from the real sector 1 (a read only: a
    // write of more than sector 0 was refused above).
    if (done)
        *done = 0;
    bool ok = true;
    da_sector first_done = 0;
    da_sector rest_done = 0;
    // A read of sectors 0 to 3 takes sector 1 into the first buffer slot, then sectors 1 to 3 into
    // the slots after it. The second part is tried only if the first succeeded, and done is the
    // sum of both.
    if (count >= 1)
        ok = transfer(code, 1, buffer, 1, &first_done, answerer);
    if (ok && count >= 2)
        ok = transfer(code, 1, static_cast<std::uint8_t*>(buffer) + sector_size, count - 1,
                      &rest_done, answerer);
    if (done)
        *done = first_done + rest_done;
    return ok;
}

bool stddisk::transfer(int code, da_sector first, void* buffer, da_sector count, da_sector* done,
                       io_error_answerer* answerer) {
    if (code == DISK_OP_READ) {
        // Counted before the transfer, so sectors of a failed read are included in the speed
        // figures.
        sectors_read.fetch_add(count);
    } else if (code == DISK_OP_WRITE && count != 0) {
        if (!write_let_through(first, count)) {
            if (done)
                *done = 0;
            return false;
        }
        // Set before the attempt, because a write that fails halfway may still have changed the
        // disk; disk_u skips re-reading the partition table while this is false.
        written.store(true);
    }
    return recover(code, first, buffer, count, done, answerer);
}

bool stddisk::write_let_through(da_sector first, da_sector count) const {
    // A disk with no device of this machine (a disk in memory) has nobody
    // else to write beside.
    return device_path.empty() || da_write_guarded(this, first, count);
}

// For writes that bypass op_answered(): nothing would move sector 0 to its real place there, so a
// run starting at a remapped sector 0 is refused, as is an empty run.
bool stddisk::raw_write_let_through(da_sector first, da_sector count) const {
    return count != 0 && !(first == 0 && sector0_remapped()) && write_let_through(first, count);
}

// The 1-based place in the computer's list, found by walking it, so it can change when disks are
// unlinked. 0 means no computer or not in its list.
std::uint32_t stddisk::disk_number() const {
    if (!computer)
        return 0;
    std::uint32_t n = 1;
    for (stddisk* d = computer->disks.first; d; d = d->next, ++n)
        if (d == this)
            return n;
    return 0;
}

std::u32string stddisk::device_path_wide() const {
    std::u32string wide;
    // Each byte becomes one character without decoding; unsigned char keeps a byte such as 0xE9
    // from being sign-extended to 0xFFFFFFE9.
    for (unsigned char c : device_path)
        wide.push_back(c);
    return wide;
}

// --- plain_disk ------------------------------------------------------------

plain_disk::plain_disk() = default;

plain_disk::~plain_disk() {
    model_table_.reset();
    real_table_.reset();
}

void plain_disk::clear_holders() { da_release_holder_list(holders); }

// Holders are released before the model table goes; the real table stays.
void plain_disk::drop_tables() {
    clear_holders();
    model_table_.reset();
}

local_disk::local_disk() { computer = local_computer_get(); }

// --- plain functions -------------------------------------------------------

bool set_sector_size(smart_op_disk* disk, std::uint32_t size) {
    // Only powers of two pass: 512 & 511 is 0, but 520 & 519 is 512. A refused size leaves the old
    // one in place.
    if (size == 0 || (size & (size - 1)) != 0)
        return false;
    disk->sector_size = size;
    return true;
}

// Must run again whenever last_sector or the geometry changes. A partial last cylinder counts:
// with 255 heads and 63 sectors per track, last sector 16064 gives 0 and 16065 gives 1.
void recompute_cylinders(smart_op_disk* disk) {
    const da_sector heads = static_cast<da_sector>(disk->highest_head) + 1;
    const da_sector spt = disk->sectors_per_track ? disk->sectors_per_track : 1;
    disk->highest_cylinder = disk->last_sector / heads / spt;
}

void set_geometry(smart_op_disk* disk, std::uint8_t sectors_per_track, std::uint8_t highest_head) {
    disk->sectors_per_track = sectors_per_track;
    disk->highest_head = highest_head;
    recompute_cylinders(disk);
}

// Bytes up to 32, zeros included, are gaps. A gap is written as one space only when another
// character follows, so leading and trailing ones vanish and the zero byte disk_u puts between
// vendor and product becomes a space.
void set_model_text(stddisk* disk, const void* bytes, std::size_t length) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    std::string text;
    bool gap = false;
    for (std::size_t i = 0; i < length; ++i) {
        if (p[i] <= 32) {
            gap = !text.empty();
            continue;
        }
        if (gap)
            text.push_back(' ');
        gap = false;
        text.push_back(static_cast<char>(p[i]));
    }
    disk->model_text = text;
}

void set_location(stddisk* disk, std::uint32_t kind, std::uint32_t host, std::uint32_t bus,
                  std::uint32_t target) {
    // The braces take bus first and kind last, unlike the parameters; all are plain integers, so a
    // swap would compile unnoticed.
    disk->location = bus_location{bus, host, target, kind};
}

// Gives a highest cylinder number, not a count: with highest_cylinder 5000 it is 1023 for
// highest_head 254 and 4095 for highest_head 15.
da_sector cylinder_limit(const smart_op_disk* disk) {
    const da_sector cap = disk->highest_head > 63 ? 1023 : 4095;
    return disk->highest_cylinder < cap ? disk->highest_cylinder : cap;
}

da_sector chs_limit_last_sector(const stddisk* disk) {
    if (da_sector chs = disk->chs_last_sector())
        return chs;
    const da_sector cylinder = disk->highest_cylinder < 1023 ? disk->highest_cylinder : 1023;
    const da_sector heads = static_cast<da_sector>(disk->highest_head) + 1;
    // For 63 sectors, highest head 254 and cylinder 1023 this is 63 + 261119 * 63 - 1 = 16450559.
    // The last cylinder may be partial, hence the cap at last_sector below.
    const da_sector lba = disk->sectors_per_track +
                          (disk->highest_head + heads * cylinder) * disk->sectors_per_track - 1;
    return lba < disk->last_sector ? lba : disk->last_sector;
}

// Resets only the current run; the totals stay, so speed averages over all samples of the disk.
void start_speed_measure(stddisk* disk) {
    disk->sectors_read.store(0);
    disk->measuring = true;
    disk->speed_start_ms = now_ms();
}

// False means the sample was too short (under 550 ms or under 100 sectors) and was not added; stop
// ends the measurement even then. A first sample of 2000 sectors of 512 bytes in 1000 ms gives
// 1024000 bytes per second.
bool sample_speed(stddisk* disk, bool stop) {
    if (!disk->measuring)
        return true;
    const std::uint64_t elapsed = now_ms() - disk->speed_start_ms;
    if (stop)
        disk->measuring = false;
    const std::uint64_t read = disk->sectors_read.load();
    if (elapsed <= 549 || read <= 99)
        return false;
    disk->speed_total_sectors += read;
    disk->speed_total_ms += static_cast<std::uint32_t>(elapsed);
    if (disk->speed_total_ms)
        disk->speed = static_cast<std::uint32_t>(disk->speed_total_sectors * disk->sector_size *
                                                 1000 / disk->speed_total_ms);
    return true;
}

// The sector size is also the alignment, which lets disk_u use the buffer for O_DIRECT without its
// bounce buffer. A size that is no power of two leaves it empty as well.
sector_buffer::sector_buffer(std::uint32_t sector_size, da_sector count) {
    if (sector_size == 0 || (sector_size & (sector_size - 1)) != 0)
        return;
    // Left empty when the memory is not there: the caller reports it.
    (void)buffer_.TryAllocate(static_cast<std::size_t>(sector_size) * count, sector_size);
}
