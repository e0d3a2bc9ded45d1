#pragma once
// A wipe's log: what one wipe run (or every run of one operation) did: its
// start, each pass with its pattern, each I/O error or verify mismatch, each
// pass end with its status. The wipe's host owns it and hands it to the
// wipe; the wipe writes it on the thread that commits while the host may
// read it from another, so every access takes the log's lock. It is
// bounded: errors past `max_errors` are counted, not kept (neighbouring
// errors merge into one record first).
#include <cstdint>
#include <mutex>
#include <vector>

#include "diskaccess/da_types.h"

struct wipe_log_record {
    enum kind_t : std::uint32_t { start = 1, pass = 2, error = 3, pass_end = 4 };
    // Operations of pass and error records.
    enum operation_t : std::uint32_t { read = 2, write = 3, verify = 4 };
    // Statuses of pass-end records.
    enum status_t : std::uint32_t {
        ok = 0,
        cancelled_or_failed = 1,  // write: cancelled; verify: read failed, answer 1 or cancelled
        stopped = 2,              // write: a write or flush failed; verify: ended by "ignore all"
    };

    std::uint32_t kind = 0;
    da_value handle = 0;             // start, error
    std::uint32_t operation = 0;     // pass, error
    da_sector first = 0;             // start, pass, error
    da_sector count = 0;             // start (as asked), pass; error: sectors merged
    std::uint32_t sector_size = 0;   // start, pass
    std::uint32_t status = 0;        // pass end
    std::vector<std::uint8_t> pattern;  // pass
};

class wipe_log {
public:
    static constexpr std::size_t max_errors = 4096;

    wipe_log() = default;
    wipe_log(const wipe_log&) = delete;
    wipe_log& operator=(const wipe_log&) = delete;

    // A start, pass or pass-end record.
    void append(wipe_log_record record);
    // An I/O error or mismatch at `sector`: it extends the last record when
    // that is an error of the same disk and operation that it continues.
    void note_error(da_value handle, std::uint32_t operation, da_sector sector);
    // A copy of the records, oldest first.
    std::vector<wipe_log_record> records() const;
    std::size_t size() const;
    // Errors not kept because the log was full.
    std::uint64_t dropped_errors() const;

private:
    mutable std::mutex mutex_;
    std::vector<wipe_log_record> records_;
    std::size_t errors_ = 0;
    std::uint64_t dropped_ = 0;
};
