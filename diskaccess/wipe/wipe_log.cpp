/*
 * Keeps wipe records in order behind one mutex, joins errors on neighbouring sectors into runs,
 * and caps the error records that note_error creates. Readers get a copy, so a list taken earlier
 * stays as it was.
 */
#include "diskaccess/wipe_log.h"

#include <algorithm>

void wipe_log::append(wipe_log_record record) {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back(std::move(record));
}

void wipe_log::note_error(da_value handle, std::uint32_t operation, da_sector sector) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!records_.empty()) {
        wipe_log_record& last = records_.back();
        if (last.kind == wipe_log_record::error && last.operation == operation && last.handle == handle &&
            sector >= last.first && sector <= last.first + last.count) {
            // Only the sector just past the run lengthens it: with first 100 and count 3, sector
            // 103 gives 4, while 101 leaves 3.
            last.count = std::max(last.count, sector - last.first + 1);
            return;
        }
    }
    // Joined errors have already returned, so the last run can still grow once the cap is reached.
    if (errors_ >= max_errors) {
        ++dropped_;
        return;
    }
    ++errors_;
    wipe_log_record record;
    record.kind = wipe_log_record::error;
    record.handle = handle;
    record.first = sector;
    record.count = 1;
    record.operation = operation;
    records_.push_back(std::move(record));
}

std::vector<wipe_log_record> wipe_log::records() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
}

std::size_t wipe_log::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_.size();
}

std::uint64_t wipe_log::dropped_errors() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
}
