#pragma once
// The open connections of reporting DHCP clients, read side by side: a slow
// or silent client never holds up the others' reports.
#include <poll.h>

#include <chrono>
#include <cstddef>
#include <vector>

#include "filesys/report_reader.h"

namespace filesys {

// How long a connection may stay silent, and how much one report may hold.
struct ReportLimits {
    // Counted from the connection's last byte, or from its accepting when
    // it sent none: a client still sending is never cut by the clock, one
    // that stopped (before or in the middle of its report) gives its slot
    // back. The size bound limits how long a sending client can keep it.
    std::chrono::milliseconds silence{5000};
    std::size_t max_bytes = ReportReader::kMaxReportBytes;
};

class ReportConnections {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kSilentLimit = ReportLimits().silence;
    // Further peers wait in the listening socket's backlog meanwhile.
    static constexpr std::size_t kMaxOpen = 64;

    explicit ReportConnections(ReportLimits limits = {}) : limits_(limits) {}
    ReportConnections(const ReportConnections&) = delete;
    ReportConnections& operator=(const ReportConnections&) = delete;
    // Closes every connection still open, unread.
    ~ReportConnections();

    std::size_t size() const { return open_.size(); }
    bool full() const { return open_.size() >= kMaxOpen; }
    // Takes the descriptor over and makes it non-blocking.
    void add(int fd, Clock::time_point now);
    // Appends one entry per connection, in the order read_ready expects.
    void poll_entries(std::vector<pollfd>& fds) const;
    // Milliseconds until the next silent connection is due to be closed;
    // -1 when none is open.
    int next_timeout_ms(Clock::time_point now) const;
    // Reads every connection whose entry (as appended by poll_entries, from
    // `entries` on) shows an event, at the time `now`. The lines of each
    // peer that closed its end are appended to `finished`, and its
    // connection closed. A report over the size bound is refused with a
    // trace line and its connection closed.
    void read_ready(const pollfd* entries, Clock::time_point now, std::vector<ReportLines>& finished);
    // Closes the connections silent for the limit or longer.
    void drop_silent(Clock::time_point now);
    // Reads what every peer has sent so far, as the reading ends: reports
    // already complete are appended to `finished`; every connection is
    // closed, those still being sent unfinished.
    void drain(std::vector<ReportLines>& finished);

private:
    struct Connection {
        int fd = -1;
        Clock::time_point last_heard;  // accepted, or its last byte came
        ReportReader reader;
    };
    enum class Read { kNothingYet, kMore, kEnded, kRefused };
    // Reads once without waiting; kEnded once the peer closed its end (or
    // it broke), kRefused once the report is over its bound.
    static Read read_some(Connection& connection);

    ReportLimits limits_;
    std::vector<Connection> open_;
};

}  // namespace filesys
