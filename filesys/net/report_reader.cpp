/*
 * Cuts a report that arrives in pieces of varying size into lines, and refuses it for good once
 * its total passes the limit.
 */
#include "filesys/report_reader.h"

#include <utility>

namespace filesys {

bool ReportReader::take(std::string_view bytes) {
    received_ += bytes.size();
    if (refused_) return false;
    if (received_ > max_bytes_) {
        refused_ = true;
        partial_ = std::string();
        lines_ = ReportLines();
        return false;
    }
    for (;;) {
        const std::size_t newline = bytes.find('\n');
        if (newline == std::string_view::npos) break;
        partial_.append(bytes.substr(0, newline));
        lines_.push_back(std::move(partial_));
        partial_.clear();
        bytes.remove_prefix(newline + 1);
    }
    partial_.append(bytes);
    return true;
}

// Text after the last newline is dropped rather than returned as a line, and the collected lines
// are moved out.
ReportLines ReportReader::finish() {
    partial_.clear();
    return std::exchange(lines_, ReportLines());
}

}  // namespace filesys
