/*
 * Runs overwrite passes over a sector range and reads the range back where an algorithm asks for
 * it. A run cuts the range at the disk's end and takes its passes in order, stopping at the first
 * that fails. Write passes go through write_pattern_pass with a small observer; verify passes read
 * and compare here. passes_done grows after each finished pass, and progress reports add it to
 * place a chunk within the whole run. The da_ classes connect this to the library's hooks, cancel
 * flag and write guard by overriding virtual methods.
 */
#include "wipe/wipe_engine.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "disk/cancel_flag.h"
#include "diskaccess/device_use.h"
#include "diskaccess/disk.h"
#include "diskaccess/hooks.h"
#include "wipe/pass_writer.h"
#include "diskaccess/wipe_algorithm.h"
#include "diskaccess/wipe_log.h"
#include "runtime/trace.h"

namespace {

// Sectors per chunk: 128 KiB worth, fewer when the range is shorter; 0 when
// a sector is larger than a chunk.
da_sector chunk_sectors(std::uint32_t sector_size, da_sector count) {
    // With 512-byte sectors this is 256. A sector size of 0 also gives 0, which verify_pass
    // refuses.
    const da_sector per = sector_size ? wipe_chunk_bytes / sector_size : 0;
    return std::min(count, per);
}

// Opens a pass in the log, before its first transfer. The pattern bytes are copied into the record
// because a random pattern may be redrawn later. In write_pass and verify_pass each such record is
// closed by log_pass_end on every way out.
void log_pass(wipe_log* log, std::uint32_t operation, const stddisk& disk, da_sector first, da_sector count,
              const std::uint8_t* pattern, std::uint32_t pattern_length) {
    if (!log)
        return;
    wipe_log_record record;
    record.kind = wipe_log_record::pass;
    record.operation = operation;
    record.first = first;
    record.count = count;
    record.sector_size = disk.sector_size;
    if (pattern)
        record.pattern.assign(pattern, pattern + pattern_length);
    log->append(std::move(record));
}

void log_pass_end(wipe_log* log, std::uint32_t status) {
    if (!log)
        return;
    wipe_log_record record;
    record.kind = wipe_log_record::pass_end;
    record.status = status;
    log->append(std::move(record));
}

// What a write pass of the engine tells its wipe.
class engine_observer : public pass_observer {
public:
    // Passes the writer's callbacks on to the wipe's virtual methods, so a derived wipe's own
    // progress and cancel rules apply. It holds a reference and must not outlive the wipe.
    explicit engine_observer(wipe& w) : wipe_(w) {}
    void chunk_written(da_sector done, da_sector total) override { wipe_.progress(done, total); }
    bool cancelled() override { return wipe_.is_cancelled(); }

private:
    wipe& wipe_;
};

}  // namespace

std::int64_t compare_with_pattern(const std::uint8_t* buffer, std::size_t length,
                                  const std::uint8_t* pattern, std::size_t pattern_length) {
    // With no pattern, the first byte of a non-empty buffer counts as the mismatch; an empty
    // buffer matches.
    if (pattern_length == 0)
        return length ? 0 : -1;
    const std::size_t head = std::min(pattern_length, length);
    for (std::size_t i = 0; i < head; ++i)
        if (buffer[i] != pattern[i])
            return static_cast<std::int64_t>(i);
    // Once the first copy matches, the rest matches exactly when every byte
    // equals the one a pattern length before it; the first byte that does
    // not is the first byte that differs from the pattern.
    constexpr std::size_t block = 4096;
    for (std::size_t pos = pattern_length; pos < length; pos += block) {
        const std::size_t n = std::min(block, length - pos);
        // memcmp settles whole blocks quickly, and the byte loop runs only to locate the
        // difference. With a 3-byte pattern, byte 7 is compared with byte 4, which was itself
        // compared with byte 1.
        if (std::memcmp(buffer + pos, buffer + pos - pattern_length, n) != 0)
            for (std::size_t i = 0; i < n; ++i)
                if (buffer[pos + i] != buffer[pos + i - pattern_length])
                    return static_cast<std::int64_t>(pos + i);
    }
    return -1;
}

// ---- simple_wipe ----

bool simple_wipe::clamp(da_sector first, da_sector& count) const {
    const da_sector last = disk->last_sector;
    // Tested before the subtraction below, which would otherwise go below zero. last_sector is
    // itself part of the disk, hence the + 1: with last 999, first 990 and count 50, the count
    // becomes 10.
    if (first > last)
        return false;
    if (count > last - first + 1)
        count = last - first + 1;
    return count != 0;
}

bool simple_wipe::run(da_sector first, da_sector count) {
    if (!clamp(first, count))
        return false;
    passes_done = 0;
    std::uint8_t byte = 0x00;
    for (std::uint32_t i = 0; i < pass_count; ++i) {
        if (!write_pass(first, count, &byte, 1))
            return false;
        // Inverting the byte gives 00, FF, 00 for three passes.
        byte = static_cast<std::uint8_t>(~byte);
        // Counted after the pass, since progress reports add passes_done to the position inside
        // the running pass.
        ++passes_done;
    }
    return true;
}

bool simple_wipe::write_pass(da_sector first, da_sector count, const std::uint8_t* pattern,
                             std::uint32_t pattern_length) {
    log_pass(log, wipe_log_record::write, *disk, first, count, pattern, pattern_length);
    // Asked after the pass was opened in the log, so a refusal shows up there as a stopped pass.
    if (!write_allowed(first, count)) {
        Processor::trace(4, 0x0002, 3,
                         ("Wipe of " + disk->device_path + ": sectors " + std::to_string(first) + " to " +
                          std::to_string(first + count - 1) + " were not looked at for other users; not written")
                             .c_str());
        log_pass_end(log, wipe_log_record::stopped);
        return false;
    }
    engine_observer observer(*this);
    const pass_status result =
        write_pattern_pass(*disk, first, count, pattern, pattern_length, wipe_chunk_bytes, observer, answerer(),
                           &sectors_written);
    // A cancel is logged apart from the other failures: a failed write, a failed flush and an
    // unusable buffer or pattern all become stopped. Only ok lets the run go on.
    std::uint32_t status = wipe_log_record::ok;
    if (result == pass_status::cancelled)
        status = wipe_log_record::cancelled_or_failed;
    else if (result != pass_status::done)
        status = wipe_log_record::stopped;
    log_pass_end(log, status);
    return status == wipe_log_record::ok;
}

// ---- algorithm_wipe ----

algorithm_wipe::algorithm_wipe(stddisk* disk, WAlgorithm* algorithm)
    : simple_wipe(disk, algorithm ? algorithm->PassCount() : 0), algorithm(algorithm) {}

// Without an override, the first mismatch ends the verify pass and with it the run.
int algorithm_wipe::on_mismatch(da_sector) {
    return DA_IO_ABORT;
}

bool algorithm_wipe::run(da_sector first, da_sector count) {
    // An algorithm that writes nothing, or verifies before it writes, never
    // touches the disk: it would report a wipe it did not make.
    if (!algorithm || !algorithm->IsValid() || !clamp(first, count))
        return false;
    passes_done = 0;
    const auto& passes = algorithm->Passes();
    for (std::size_t i = 0; i < passes.size(); ++i) {
        const WPass& pass = *passes[i];
        if (pass.kind == WPass::write) {
            WPattern* pattern = pass.GetPattern();
            for (std::int32_t r = 0; r < pass.repeat_count; ++r) {
                if (!pattern)
                    return false;
                // Repetitions after the first get new random bytes. The first uses what the
                // pattern already holds, and patterns of other kinds are not affected.
                if (r > 0)
                    pattern->ReleaseRandomData();
                const std::uint8_t* bytes = pattern->GetData();
                // The size is read after GetData, which may have changed it for a complement.
                if (!write_pass(first, count, bytes, pattern->size))
                    return false;
                ++passes_done;
            }
        } else if (pass.kind == WPass::verify) {
            for (std::int32_t r = 0; r < pass.repeat_count; ++r) {
                // What the latest write pass before this one wrote.
                WPattern* pattern = nullptr;
                // The index is lowered inside the condition, so the search starts at pass i and
                // ends after pass 0 without running below zero: for i = 2 it looks at 2, 1, 0.
                for (std::size_t j = i + 1; j-- > 0 && !pattern;)
                    pattern = passes[j]->GetPattern();
                if (!pattern)
                    return false;
                // No release beforehand: the kept bytes are the ones last written, and newly drawn
                // ones would match nothing on the disk.
                const std::uint8_t* bytes = pattern->GetData();
                if (!verify_pass(first, count, bytes, pattern->size))
                    return false;
                ++passes_done;
            }
        }
    }
    return true;
}

bool algorithm_wipe::verify_pass(da_sector first, da_sector count, const std::uint8_t* pattern,
                                 std::uint32_t pattern_length) {
    log_pass(log, wipe_log_record::verify, *disk, first, count, pattern, pattern_length);
    // Once verifying is switched off, later verify passes are logged as ok without reading, and
    // run still counts them as done.
    if (skip_verify) {
        log_pass_end(log, wipe_log_record::ok);
        return true;
    }

    const std::uint32_t sector_size = disk->sector_size;
    // Has to be the same chunk size as in write_pass, because the pattern starts over in every
    // chunk. With a 3-byte pattern, 131072 bytes leave a remainder of 2, so comparing across
    // another chunk border would report false mismatches.
    const da_sector chunk = chunk_sectors(sector_size, count);
    sector_buffer buffer(sector_size, chunk);
    if (chunk == 0 || !pattern || pattern_length == 0 || !buffer) {
        log_pass_end(log, wipe_log_record::cancelled_or_failed);
        return false;
    }

    // One chunk: read and compare, again for as long as the answer is retry.
    auto check_chunk = [&](da_sector at, da_sector n) -> std::uint32_t {
        while (true) {
            if (!disk->op_answered(DISK_OP_READ, at, buffer.data(), n, nullptr, answerer()))
                return wipe_log_record::cancelled_or_failed;
            const std::int64_t off =
                compare_with_pattern(buffer.data(), static_cast<std::size_t>(n) * sector_size, pattern,
                                     pattern_length);
            if (off < 0)
                return wipe_log_record::ok;
            // The byte offset becomes a sector: a difference at byte 1300 with 512-byte sectors
            // lies in sector at + 2.
            const int answer = on_mismatch(at + static_cast<da_sector>(off) / sector_size);
            if (answer == DA_IO_ABORT)
                return wipe_log_record::cancelled_or_failed;
            if (answer == DA_IO_IGNORE_ALL) {
                skip_verify = true;
                return wipe_log_record::stopped;
            }
            if (answer != DA_IO_RETRY)
                return wipe_log_record::ok;  // ignored: recorded, the user chose to go on
            // Lets a cancel end a chunk whose mismatch keeps being answered with retry.
            if (is_cancelled())
                return wipe_log_record::cancelled_or_failed;
        }
    };

    std::uint32_t status = wipe_log_record::ok;
    da_sector done = 0;
    while (done < count) {
        const da_sector n = std::min(count - done, chunk);
        status = check_chunk(first + done, n);
        if (status != wipe_log_record::ok)
            break;
        done += n;
        progress(done, count);
        // Asked after the last chunk too, so a cancel at that point still fails the pass.
        if (is_cancelled()) {
            status = wipe_log_record::cancelled_or_failed;
            break;
        }
    }
    log_pass_end(log, status);
    return status == wipe_log_record::ok;
}

// ---- da_algorithm_wipe ----

da_algorithm_wipe::da_algorithm_wipe(stddisk* disk, WAlgorithm* algorithm)
    : algorithm_wipe(disk, algorithm) {}

// Logs first, so errors answered by an earlier "ignore all" are recorded as well. Without a client
// the answer is abort.
int da_algorithm_wipe::error_recorder::answer(da_value disk, int code, da_sector sector, da_value owner) {
    if (log)
        log->note_error(disk, static_cast<std::uint32_t>(code), sector);
    if (last_answer != DA_IO_IGNORE_ALL)
        last_answer = client ? client(disk, code, sector, owner) : DA_IO_ABORT;
    // The caller sees skip instead of "ignore all". For a mismatch that means check_chunk accepts
    // this chunk and goes on reading, so later mismatches still reach the log.
    return last_answer == DA_IO_IGNORE_ALL ? DA_IO_SKIP : last_answer;
}

bool da_algorithm_wipe::run(da_sector first, da_sector count) {
    if (!algorithm || !algorithm->IsValid())
        return false;
    // A fresh context for this run: "ignore all" of an earlier run ends there.
    recorder_.client = da_get_io_error_hook();
    recorder_.last_answer = 0;
    recorder_.log = log;

    // Written before the range is cut at the disk's end, so the record holds the count as it was
    // asked for.
    if (log) {
        wipe_log_record start;
        start.kind = wipe_log_record::start;
        start.handle = disk->handle();
        start.first = first;
        start.count = count;
        start.sector_size = disk->sector_size;
        log->append(std::move(start));
    }

    // The wipe writes the medium's own sectors: an overlay's remapping of
    // sector 0 is off for the run and comes back afterwards, unless the run
    // overwrote the real sector 0, which took the overlay with it.
    struct remap_restore {
        stddisk* disk;
        bool was;
        bool keep_off;
        ~remap_restore() {
            if (was && !keep_off)
                disk->set_sector0_remap(true);
        }
    } restore{disk, disk->sector0_remapped(), first == 0};
    // Must follow the construction of restore, which notes the earlier state. Its destructor runs
    // on return, after the last pass has ended.
    disk->set_sector0_remap(false);
    return algorithm_wipe::run(first, count);
}

void da_algorithm_wipe::progress(da_sector done, da_sector total) {
    ++chunk_counter;
    // The counter starts at 1, so the first report by count comes with the 19th chunk; the end of
    // a pass is reported regardless. With 3 passes of 1000 sectors, one of them done, sector 500
    // is reported as 1500 of 3000.
    if (done == total || chunk_counter % 20 == 0)
        da_call_step_progress_hook(done + total * passes_done, total * pass_count);
}

bool da_algorithm_wipe::is_cancelled() {
    return da_cancel_requested();
}

bool da_algorithm_wipe::write_allowed(da_sector first, da_sector count) {
    return da_write_guarded(disk, first, count);
}

// Mismatches take the same road as I/O errors, marked by the verify code. The sector is counted
// from the disk object's start, so its base is added before it is logged and shown.
int da_algorithm_wipe::on_mismatch(da_sector sector) {
    return recorder_.answer(disk->handle(), wipe_log_record::verify, sector + disk->base_sector(), 0);
}

// ---- da_simple_wipe ----

void da_simple_wipe::progress(da_sector done, da_sector total) {
    ++report_counter;
    // done_factor shifts the position by passes that lie before this wipe, for a bar spanning
    // several. With total 100, done 50, done_factor 2, one pass done and total_factor 4, the
    // report is 350 of 400.
    if (done == total || report_counter % 20 == 0)
        da_call_step_progress_hook(done + total * (done_factor + passes_done), total * total_factor);
}

bool da_simple_wipe::is_cancelled() {
    return da_cancel_requested();
}

bool da_simple_wipe::write_allowed(da_sector first, da_sector count) {
    return da_write_guarded(disk, first, count);
}
