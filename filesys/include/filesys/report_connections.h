#pragma once
// The open connections of reporting DHCP clients, read side by side: a slow
// or silent client never holds up the others' reports.
#include <poll.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace filesys {

// The complete lines of one report, in the order they came.
using ReportLines = std::vector<std::string>;

class ReportConnections {
public:
    using Clock = std::chrono::steady_clock;
    // A connection that has sent nothing at all for this long is closed, so
    // that silent peers cannot pile up. One that has sent anything is kept
    // while its peer keeps it open: a report in flight is never cut.
    static constexpr std::chrono::milliseconds kSilentLimit{5000};
    // Further peers wait in the listening socket's backlog meanwhile.
    static constexpr std::size_t kMaxOpen = 64;

    ReportConnections() = default;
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
    // -1 when none is silent.
    int next_timeout_ms(Clock::time_point now) const;
    // Reads every connection whose entry (as appended by poll_entries, from
    // `entries` on) shows an event. The lines of each peer that closed its
    // end are appended to `finished`, and its connection closed.
    void read_ready(const pollfd* entries, std::vector<ReportLines>& finished);
    // Closes the connections that have sent nothing since kSilentLimit.
    void drop_silent(Clock::time_point now);
    // Reads what every peer has sent so far, as the reading ends: reports
    // already complete are appended to `finished`; every connection is
    // closed, those still being sent unfinished.
    void drain(std::vector<ReportLines>& finished);

private:
    struct Connection {
        int fd = -1;
        Clock::time_point accepted;
        bool heard = false;   // any byte received
        std::string partial;  // the line not yet ended
        ReportLines lines;
    };
    enum class Read { kNothingYet, kMore, kEnded };
    // Reads once without waiting; kEnded once the peer closed its end (or
    // it broke).
    static Read read_some(Connection& connection);

    std::vector<Connection> open_;
};

}  // namespace filesys
