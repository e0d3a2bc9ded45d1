// The editor's clipboard and its paste engine.
#include "diskeditor/clipboard.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "diskaccess/disk.h"
#include "diskeditor/control.h"
#include "diskeditor/dialog_kit.h"
#include "diskeditor/globals.h"
#include "diskeditor/host.h"
#include "diskeditor/sector.h"
#include "runtime/message_catalogue.h"

namespace {

// Keeps one copied block for the whole editor and pastes it in one of two ways. Capture records
// where the block lies and, for a block inside one readable cached sector, its bytes as well. A
// paste that fits in the target sector goes through that sector's cache entry, while one that runs
// past its end is copied straight to disk by ClipCopier, sector by sector. Without kept bytes the
// source is read at paste time, so its disk must still be there and the result follows what it
// holds by then.
constexpr std::size_t kStagingBytes = 65536;

// These are the starts of the four 16-byte entries in an MBR partition table, 446 + 16n, which
// ends at 510.
bool IsEntryStart(std::uint32_t offset) { return offset == 446 || offset == 462 || offset == 478 || offset == 494; }

// One straight-to-disk copy: the source block streams through a staging
// buffer into whole target sectors, forwards or backwards.
class ClipCopier {
public:
    // The last target sector and its end come from the block's last byte, so length must not be 0.
    // With 512-byte sectors, offset 500 and length 20, the last byte is at 519: one sector further
    // on, with an exclusive end of 8. The staging buffer holds at least one target plus one source
    // sector, so whenever less than a target sector is waiting there is room to read another
    // source sector.
    ClipCopier(const ClipboardData& clip, const de_position& target)
        : clip_(clip),
          source_size_(clip.source->sector_size),
          target_(target.disk),
          target_size_(target.disk->sector_size),
          first_target_(target.sector),
          target_offset_(target.offset),
          last_target_(target.sector + (std::uint64_t(target.offset) + clip.length - 1) / target_size_),
          last_target_end_(static_cast<std::uint32_t>((target.offset + clip.length - 1) % target_size_) + 1),
          staging_(std::max<std::size_t>(kStagingBytes, std::size_t(target_size_) + source_size_)),
          sector_(target_size_) {}

    bool Run(bool backward) {
        const std::uint64_t targets = last_target_ - first_target_ + 1;
        // Below 100 target sectors this is 0 and no progress is shown; 250 sectors give a step
        // every 2.
        step_ = targets / 100;
        if (step_ != 0) {
            de_progress_begin(Processor::message_text(1611), &cancelled_);
            de_progress_count(clip_.last_sector - clip_.first_sector + 1);
        }
        const bool ok = backward ? BackwardCopy() : ForwardCopy();
        if (step_ != 0)
            de_progress_end();
        // A cancelled copy counts as failed, but the sectors written before the cancel stay
        // written.
        return ok && !cancelled_;
    }

private:
    // The target range within sector t is half open; a sector that is neither first nor last gets
    // 0 to target_size_.
    std::uint32_t startIn(std::uint64_t t) const { return t == first_target_ ? target_offset_ : 0; }
    std::uint32_t endIn(std::uint64_t t) const { return t == last_target_ ? last_target_end_ : target_size_; }

    // Reads whole source sectors; the block's own bytes are those from the
    // first offset of its first sector to the last offset of its last.
    bool ReadSource(std::uint64_t from, std::uint64_t count, std::uint8_t* into, std::size_t* skip, std::size_t* trim) {
        // Skip and trim tell the caller how many bytes at the front and back of this read lie
        // outside the block. Both can be nonzero when one read covers the whole block.
        if (!de_read_sectors(clip_.source, from, into, count))
            return false;
        *skip = from == clip_.first_sector ? clip_.first_offset : 0;
        *trim = from + count - 1 == clip_.last_sector ? source_size_ - clip_.last_offset - 1 : 0;
        return true;
    }

    // Fills target sector t from `bytes` and writes it; the sector's other
    // bytes are read first when the paste covers only part of it.
    bool WriteTarget(std::uint64_t t, const std::uint8_t* bytes) {
        const std::uint32_t begin = startIn(t), end = endIn(t);
        // A fully covered sector is not read first, which saves a read and lets the paste replace
        // a sector that cannot be read.
        if ((begin != 0 || end != target_size_) && !de_read_sectors(target_, t, sector_.data(), 1))
            return false;
        std::memcpy(sector_.data() + begin, bytes, end - begin);
        if (!de_write_sectors(target_, t, sector_.data(), 1)) {
            de_range_write_error_box(t);
            return false;
        }
        // The disk now differs from what a cache entry for this sector may hold, so its buffers
        // are let go.
        if (de_sector* entry = de_cache_find(target_, t))
            entry->release_buffers();
        if (step_ != 0 && ++since_step_ == step_) {
            since_step_ = 0;
            de_progress_step();
            de_progress_count(sources_left_);
        }
        return true;
    }

    // The waiting bytes are the `have` bytes starting at `head`. Each target sector takes its
    // share from the front, and the buffer is refilled only when too little is left.
    bool ForwardCopy() {
        std::size_t head = 0, have = 0;
        std::uint64_t next = clip_.first_sector;
        sources_left_ = clip_.last_sector - clip_.first_sector + 1;
        for (std::uint64_t t = first_target_; t <= last_target_ && !cancelled_; ++t) {
            const std::size_t need = endIn(t) - startIn(t);
            while (have < need) {
                // The leftover moves to the front so that new sectors can be read directly behind
                // it in one piece.
                std::memmove(staging_.data(), staging_.data() + head, have);
                head = 0;
                const std::uint64_t count =
                    std::min<std::uint64_t>((staging_.size() - have) / source_size_, clip_.last_sector - next + 1);
                // The buffer has room for a sector here, so a count of 0 means the source ran out
                // before the target was filled.
                if (count == 0)
                    return false;
                std::uint8_t* at = staging_.data() + have;
                std::size_t skip = 0, trim = 0;
                if (!ReadSource(next, count, at, &skip, &trim))
                    return false;
                const std::size_t usable = count * source_size_ - skip - trim;
                // Closes the gap left by skipped bytes, so the block's bytes stay contiguous
                // across reads.
                std::memmove(at, at + skip, usable);
                have += usable;
                next += count;
                sources_left_ -= count;
            }
            if (!WriteTarget(t, staging_.data() + head))
                return false;
            head += need;
            have -= need;
        }
        return true;
    }

    // The mirror image: the staging buffer fills from its end.
    bool BackwardCopy() {
        // The waiting bytes are the `have` bytes that end at `hi`. Reads go in below them and each
        // target sector takes its share from the top.
        const std::size_t cap = staging_.size();
        std::size_t have = 0, hi = cap;
        std::uint64_t below = clip_.last_sector + 1;  // next source sector to read is below this
        sources_left_ = clip_.last_sector - clip_.first_sector + 1;
        // The test compares before the decrement takes effect, so the loop handles first_target_
        // last and ends properly even when that is sector 0.
        for (std::uint64_t t = last_target_ + 1; t-- > first_target_ && !cancelled_;) {
            const std::size_t need = endIn(t) - startIn(t);
            while (have < need) {
                std::memmove(staging_.data() + cap - have, staging_.data() + hi - have, have);
                hi = cap;
                const std::uint64_t count =
                    std::min<std::uint64_t>((cap - have) / source_size_, below - clip_.first_sector);
                if (count == 0)
                    return false;
                const std::uint64_t from = below - count;
                std::uint8_t* at = staging_.data() + cap - have - count * source_size_;
                std::size_t skip = 0, trim = 0;
                if (!ReadSource(from, count, at, &skip, &trim))
                    return false;
                // Bytes after the block's end would separate this read from the data above it, so
                // the read moves up over them. Skipped bytes need no move: they lie below the
                // block's first byte and are just not counted.
                if (trim)
                    std::memmove(at + trim, at, count * source_size_ - trim);
                have += count * source_size_ - skip - trim;
                below = from;
                sources_left_ -= count;
            }
            if (!WriteTarget(t, staging_.data() + hi - need))
                return false;
            hi -= need;
            have -= need;
        }
        return true;
    }

    // This refers to the shared clipboard itself, so the block must not be captured anew or
    // cleared while Run is working.
    const ClipboardData& clip_;
    const std::uint32_t source_size_;
    stddisk* target_;
    const std::uint32_t target_size_;
    const std::uint64_t first_target_;
    const std::uint32_t target_offset_;
    const std::uint64_t last_target_;
    const std::uint32_t last_target_end_;
    std::vector<std::uint8_t> staging_;
    std::vector<std::uint8_t> sector_;
    std::uint64_t step_ = 0;
    std::uint64_t since_step_ = 0;
    std::uint64_t sources_left_ = 0;
    // Nothing in this class sets it: de_progress_begin receives its address, and both copy loops
    // test it before each target sector.
    std::uint8_t cancelled_ = 0;
};

}  // namespace

ClipboardData& de_clipboard() {
    static ClipboardData clip;
    return clip;
}

// The range must run from its prev_ fields to its current ones, both ends included. Old bytes are
// dropped first, so a block over several sectors, or in a sector that is not cached or not
// readable, leaves `bytes` empty and paste reads the disk instead.
void de_clipboard_capture(const de_position& range, std::int32_t kind) {
    ClipboardData& clip = de_clipboard();
    clip.source = range.disk;
    clip.first_sector = range.prev_sector;
    clip.first_offset = range.prev_offset;
    clip.last_sector = range.sector;
    clip.last_offset = range.offset;
    clip.length = range.length();
    clip.kind = kind;
    clip.bytes.reset();
    if (clip.first_sector != clip.last_sector)
        return;
    de_sector* entry = de_cache_find(range.disk, clip.first_sector);
    if (!entry || !entry->readable)
        return;
    clip.bytes.reset(new std::uint8_t[clip.length]);
    std::memcpy(clip.bytes.get(), entry->data() + clip.first_offset, clip.length);
}

// Ending exactly at the sector's end does not cross: with 512-byte sectors, 12 bytes at offset 500
// fit and 13 do not.
bool de_clipboard_crosses(const de_position& target) {
    return std::uint64_t(target.offset) + de_clipboard().length > target.sectorSize();
}

std::uint64_t de_clipboard_end_sector(const de_position& target) { return target.endSector(de_clipboard().length); }

// Kind 0 on either side fits anywhere. Two views of kind 1 may exchange whole entry positions, so
// a block from 446 can go to 478; other kinds except 6 need the same kind and the same offset.
bool de_clipboard_fits_view(const de_position& target, std::int32_t kind) {
    const ClipboardData& clip = de_clipboard();
    if (clip.kind == 0 || kind == 0)
        return true;
    if (clip.kind == 1 && kind == 1)
        return IsEntryStart(target.offset) && IsEntryStart(clip.first_offset);
    if (clip.kind == 6 && kind == 6)
        return true;
    return clip.kind == kind && target.offset == clip.first_offset;
}

bool de_clipboard_paste(const de_position& target) {
    ClipboardData& clip = de_clipboard();
    if (clip.length == 0 || !clip.source || !target.disk)
        return false;
    de_sector* entry = de_cache_find(target.disk, target.sector);
    if (!entry)
        return false;
    if (!de_clipboard_crosses(target)) {
        const std::uint8_t* bytes = clip.bytes.get();
        // Declared outside the branch because `bytes` points into it until entry->paste has
        // returned.
        std::vector<std::uint8_t> read;
        if (!bytes) {
            // The block's sectors as they are now, however many it spans.
            const std::uint32_t size = clip.source->sector_size;
            // Even a block that fits in one target sector may span two source sectors: 20 bytes
            // from offset 500 do. Whole sectors are read, and the block then lies in one piece
            // from first_offset.
            const std::uint64_t span = clip.last_sector - clip.first_sector + 1;
            read.resize(span * size);
            if (!de_read_sectors(clip.source, clip.first_sector, read.data(), span))
                return false;
            bytes = read.data() + clip.first_offset;
        }
        de_position at = target;
        entry->paste(bytes, static_cast<std::uint32_t>(clip.length), at, target.offset, true);
        return true;
    }
    if (!de_may_write(target.disk))
        return false;
    // Backwards when the target starts inside the block on the same disk, so
    // that no source sector is overwritten before it is read.
    const bool backward = clip.source == target.disk && target.sector >= clip.first_sector &&
                          target.sector <= clip.last_sector;
    ClipCopier copier(clip, target);
    // The action covers each sector the copy will write and lives until Run has returned; if it is
    // not ok, nothing is written.
    const de_write_action action(target.disk, target.sector,
                                 (std::uint64_t(target.offset) + clip.length - 1) / target.disk->sector_size + 1);
    return action.ok() && copier.Run(backward);
}

// A length of 0 is what makes later pastes refuse; the recorded source and range stay as they
// were.
void de_clipboard_clear() {
    ClipboardData& clip = de_clipboard();
    clip.length = 0;
    clip.bytes.reset();
}
