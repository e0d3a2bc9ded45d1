#include "filesys/report_connections.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace filesys {

namespace {

constexpr std::size_t kReportReadBlock = 4096;

}  // namespace

ReportConnections::~ReportConnections() {
    for (Connection& connection : open_) ::close(connection.fd);
}

void ReportConnections::add(int fd, Clock::time_point now) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    Connection connection;
    connection.fd = fd;
    connection.accepted = now;
    open_.push_back(std::move(connection));
}

void ReportConnections::poll_entries(std::vector<pollfd>& fds) const {
    for (const Connection& connection : open_) fds.push_back({connection.fd, POLLIN, 0});
}

int ReportConnections::next_timeout_ms(Clock::time_point now) const {
    int timeout = -1;
    for (const Connection& connection : open_) {
        if (connection.heard) continue;
        auto left = std::chrono::ceil<std::chrono::milliseconds>(connection.accepted + kSilentLimit - now);
        int ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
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
    if (n <= 0) return Read::kEnded;
    connection.heard = true;
    const char* start = block;
    const char* end = block + n;
    while (const void* found = std::memchr(start, '\n', static_cast<std::size_t>(end - start))) {
        const char* newline = static_cast<const char*>(found);
        connection.partial.append(start, newline);
        connection.lines.push_back(std::move(connection.partial));
        connection.partial.clear();
        start = newline + 1;
    }
    connection.partial.append(start, end);
    return Read::kMore;
}

void ReportConnections::read_ready(const pollfd* entries, std::vector<ReportLines>& finished) {
    std::vector<Connection> kept;
    kept.reserve(open_.size());
    for (std::size_t i = 0; i < open_.size(); ++i) {
        Connection& connection = open_[i];
        if (entries[i].revents != 0 && read_some(connection) == Read::kEnded) {
            // A last line without its newline is not part of the report.
            finished.push_back(std::move(connection.lines));
            ::close(connection.fd);
            continue;
        }
        kept.push_back(std::move(connection));
    }
    open_ = std::move(kept);
}

void ReportConnections::drop_silent(Clock::time_point now) {
    std::erase_if(open_, [now](const Connection& connection) {
        if (connection.heard || now - connection.accepted < kSilentLimit) return false;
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
        if (read == Read::kEnded) finished.push_back(std::move(connection.lines));
        ::close(connection.fd);
    }
    open_.clear();
}

}  // namespace filesys
