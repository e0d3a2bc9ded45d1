/*
 * Collects DHCP reports from several connections at once without blocking on any of them. A
 * caller's loop gets descriptors from poll_entries and a wait from next_timeout_ms, then passes
 * the poll results to read_ready and calls drop_silent. A report is handed over when its
 * connection ends; refused or silent ones are closed without a result. The object owns the
 * descriptors given to add and closes them.
 */
#include "filesys/report_connections.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "runtime/trace.h"

namespace filesys {

namespace {

constexpr std::size_t kReportReadBlock = 4096;

constexpr std::uint32_t kReportTraceFacility = 4;
constexpr std::uint32_t kTraceReportTooLong = 2;

void trace_refused(const ReportReader& reader) {
    const std::string text = "A DHCP report longer than " + std::to_string(reader.max_bytes()) +
                             " bytes was refused and its connection closed.";
    Processor::trace(3, kReportTraceFacility, kTraceReportTooLong, text.c_str());
}

}  // namespace

ReportConnections::~ReportConnections() {
    for (Connection& connection : open_) ::close(connection.fd);
}

void ReportConnections::add(int fd, Clock::time_point now) {
    // Reads must not block: drain reads until nothing is left, and one quiet sender would
    // otherwise stop it.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    Connection connection{fd, now, ReportReader(limits_.max_bytes)};
    open_.push_back(std::move(connection));
}

void ReportConnections::poll_entries(std::vector<pollfd>& fds) const {
    // read_ready matches entries to connections by position, so no connection may be added or
    // dropped between this call and that one.
    for (const Connection& connection : open_) fds.push_back({connection.fd, POLLIN, 0});
}

int ReportConnections::next_timeout_ms(Clock::time_point now) const {
    int timeout = -1;
    for (const Connection& connection : open_) {
        // Rounding up keeps the poll from waking too early: 0.4 ms left gives 1, not a 0 that
        // would make the loop spin. A deadline already past gives 0, and no connections give -1,
        // an endless wait for poll.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(connection.last_heard + limits_.silence - now);
        int ms = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, std::numeric_limits<int>::max()));
        if (timeout < 0 || ms < timeout) timeout = ms;
    }
    return timeout;
}

ReportConnections::Read ReportConnections::read_some(Connection& connection) {
    char block[kReportReadBlock];
    ssize_t n;
    do {
        n = ::read(connection.fd, block, sizeof block);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Read::kNothingYet;
    // A read error counts as an end too, so what arrived before it is still handed over.
    if (n <= 0) return Read::kEnded;
    if (!connection.reader.take(std::string_view(block, static_cast<std::size_t>(n)))) return Read::kRefused;
    return Read::kMore;
}

void ReportConnections::read_ready(const pollfd* entries, Clock::time_point now,
                                   std::vector<ReportLines>& finished) {
    std::vector<Connection> kept;
    kept.reserve(open_.size());
    for (std::size_t i = 0; i < open_.size(); ++i) {
        Connection& connection = open_[i];
        // Hang-ups and errors also set revents, and the read then finds out which it is. Each
        // ready connection gets one block per call, so a busy sender cannot hold up the others.
        if (entries[i].revents != 0) {
            const Read read = read_some(connection);
            if (read == Read::kMore) connection.last_heard = now;
            if (read == Read::kRefused) trace_refused(connection.reader);
            if (read == Read::kEnded) finished.push_back(connection.reader.finish());
            if (read == Read::kEnded || read == Read::kRefused) {
                ::close(connection.fd);
                continue;
            }
        }
        kept.push_back(std::move(connection));
    }
    open_ = std::move(kept);
}

void ReportConnections::drop_silent(Clock::time_point now) {
    std::erase_if(open_, [this, now](const Connection& connection) {
        // Silence of exactly the limit already drops the connection, matching the timeout of 0
        // computed for it.
        if (now - connection.last_heard < limits_.silence) return false;
        ::close(connection.fd);
        return true;
    });
}

void ReportConnections::drain(std::vector<ReportLines>& finished) {
    for (Connection& connection : open_) {
        Read read;
        do {
            read = read_some(connection);
        } while (read == Read::kMore);
        // A connection that has not ended by now is closed and its partial report is lost.
        if (read == Read::kRefused) trace_refused(connection.reader);
        if (read == Read::kEnded) finished.push_back(connection.reader.finish());
        ::close(connection.fd);
    }
    open_.clear();
}

}  // namespace filesys
