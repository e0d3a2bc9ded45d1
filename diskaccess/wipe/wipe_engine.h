#pragma once
// The wipe engine: overwrites a range of sectors of one disk object pass by
// pass and reads the range back for an algorithm's verify passes. It works
// only through the disk object's I/O operation, reports progress through the
// step-progress hook, asks about I/O errors and verify mismatches through
// the read/write error question and polls the cancel flag after every chunk.
#include <cstddef>
#include <cstdint>

#include "diskaccess/da_types.h"
#include "diskaccess/disk.h"
#include "diskaccess/hooks.h"

class stddisk;
class WAlgorithm;
class wipe_log;

// Chunks are at most this many bytes.
constexpr std::uint32_t wipe_chunk_bytes = 0x20000;

// Byte offset of the first byte of `buffer` that differs from `pattern`
// repeated from offset 0, or -1 when all match.
std::int64_t compare_with_pattern(const std::uint8_t* buffer, std::size_t length,
                                  const std::uint8_t* pattern, std::size_t pattern_length);

class wipe {
public:
    virtual ~wipe() = default;
    virtual bool run(da_sector first, da_sector count) = 0;
    // Sectors done and total of the current pass.
    virtual void progress(da_sector done, da_sector total) = 0;
    virtual bool is_cancelled() = 0;
};

// Writes `pass_count` passes alternating 0x00 and 0xFF.
class simple_wipe : public wipe {
public:
    simple_wipe(stddisk* disk, std::uint32_t pass_count) : disk(disk), pass_count(pass_count) {}

    bool run(da_sector first, da_sector count) override;
    // One write pass of `pattern` over the range; false when a write failed,
    // the device could not be flushed, or the wipe was cancelled.
    [[nodiscard]] bool write_pass(da_sector first, da_sector count, const std::uint8_t* pattern,
                                  std::uint32_t pattern_length);

    stddisk* disk;                   // not owned
    wipe_log* log = nullptr;         // the host's, for what the run did; none: not logged
    std::uint64_t chunk_counter = 1;  // runs over the whole wipe
    std::uint32_t pass_count;
    std::uint32_t passes_done = 1;   // 0 when a run starts
    // Sectors the disk layer took from this wipe's write passes, over all
    // its runs: none means nothing of the range was written.
    da_sector sectors_written = 0;

protected:
    // Cuts the range at the disk's end; false when nothing is left of it.
    bool clamp(da_sector first, da_sector& count) const;
    // Who answers the read/write error question for the wipe's own
    // transfers; none: the process-wide hook.
    virtual io_error_answerer* answerer() { return nullptr; }
    // Whether the pass may write the range at all; a refused pass writes
    // nothing and fails.
    virtual bool write_allowed(da_sector, da_sector) { return true; }
};

class algorithm_wipe : public simple_wipe {
public:
    algorithm_wipe(stddisk* disk, WAlgorithm* algorithm);

    // Runs the algorithm's passes over the range.
    bool run(da_sector first, da_sector count) override;
    // Reads the range back and compares it with `pattern`.
    virtual bool verify_pass(da_sector first, da_sector count, const std::uint8_t* pattern,
                             std::uint32_t pattern_length);
    // The answer to a mismatch at `sector` (1 abort, 2 ignore, 3 ignore all,
    // 5 read and compare the chunk again).
    virtual int on_mismatch(da_sector sector);

    WAlgorithm* algorithm;  // not owned
    bool skip_verify = false;
};

// The wipe as the disk-access library runs it: the read/write error
// question of the wipe's own transfers goes through its error recorder for
// the run, progress to the step-progress hook, and the front's cancel flag
// stops it. The recorder travels with the wipe's transfers: the process-wide
// hook is never swapped, so a rescan or another disk's transfers meanwhile
// are answered by the client as ever.
class da_algorithm_wipe : public algorithm_wipe {
public:
    da_algorithm_wipe(stddisk* disk, WAlgorithm* algorithm);

    bool run(da_sector first, da_sector count) override;
    void progress(da_sector done, da_sector total) override;
    bool is_cancelled() override;
    int on_mismatch(da_sector sector) override;

protected:
    io_error_answerer* answerer() override { return &recorder_; }
    // Only into what the action's guard looked at and found free.
    bool write_allowed(da_sector first, da_sector count) override;

private:
    // Records every error and mismatch of the run in the wipe log and asks
    // the client (its hook when the run began) until it answers "ignore
    // all", which then holds for the rest of this run only. The disk layer
    // never sees "ignore all", so its own sticky state stays untouched.
    class error_recorder : public io_error_answerer {
    public:
        int answer(da_value disk, int code, da_sector sector, da_value owner) override;
        da_io_error_hook client = nullptr;
        int last_answer = 0;
        wipe_log* log = nullptr;
    };
    error_recorder recorder_;
};

class da_simple_wipe : public simple_wipe {
public:
    using simple_wipe::simple_wipe;

    // Reports (done + total x (done_factor + passes done), total x total_factor)
    // at every 20th report and at the end of every pass.
    void progress(da_sector done, da_sector total) override;
    bool is_cancelled() override;

    std::uint64_t report_counter = 1;
    std::uint32_t total_factor = 1;
    std::uint32_t done_factor = 0;

protected:
    // Only into what the action's guard looked at and found free.
    bool write_allowed(da_sector first, da_sector count) override;
};
