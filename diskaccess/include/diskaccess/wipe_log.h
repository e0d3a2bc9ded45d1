#pragma once
// The wipe log: one process-wide list of what every wipe run did (its start,
// each pass with its pattern, each I/O error or verify mismatch, each pass
// end with its status). Only one wipe runs at a time, so it takes no lock.
#include <cstdint>
#include <memory>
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
    void append(wipe_log_record record);
    // The last record, or null when the log is empty.
    wipe_log_record* last();
    const std::vector<std::shared_ptr<wipe_log_record>>& records() const { return records_; }
    std::size_t size() const { return records_.size(); }

private:
    std::vector<std::shared_ptr<wipe_log_record>> records_;
};

// The process's wipe log, created on first use and freed at exit.
wipe_log& the_wipe_log();
