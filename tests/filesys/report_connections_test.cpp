// The DHCP handler's connections, read side by side: each keeps its own
// lines; a silent one is closed after a while, a slow one never.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "filesys/report_connections.h"

namespace report_connections_test {

namespace {

using filesys::ReportConnections;
using filesys::ReportLines;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Clock = ReportConnections::Clock;

class Connections : public ::testing::Test {
protected:
    void TearDown() override {
        for (int fd : peers_)
            if (fd >= 0) close(fd);
    }
    // A new connection accepted at the given time; answers its peer's index.
    std::size_t connect(Clock::time_point at) {
        int pair[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        connections_.add(pair[0], at);
        peers_.push_back(pair[1]);
        return peers_.size() - 1;
    }
    void send(std::size_t peer, const std::string& bytes) {
        ASSERT_EQ(write(peers_[peer], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void hang_up(std::size_t peer) {
        close(peers_[peer]);
        peers_[peer] = -1;
    }
    // True when the handler's end of the peer's connection is closed.
    bool closed_by_handler(std::size_t peer) {
        pollfd entry{peers_[peer], POLLIN, 0};
        if (poll(&entry, 1, 0) != 1) return false;
        char byte;
        return read(peers_[peer], &byte, 1) == 0;
    }
    // The handler's rounds of reading until nothing more is ready now.
    std::vector<ReportLines> read_round() {
        std::vector<ReportLines> finished;
        for (;;) {
            std::vector<pollfd> fds;
            connections_.poll_entries(fds);
            if (poll(fds.data(), fds.size(), 0) <= 0) return finished;
            connections_.read_ready(fds.data(), finished);
        }
    }

    ReportConnections connections_;
    std::vector<int> peers_;
    const Clock::time_point start_ = Clock::now();
};

TEST_F(Connections, EachReportKeepsItsOwnLinesWhileTheyInterleave) {
    std::size_t first = connect(start_);
    std::size_t second = connect(start_);
    send(first, "request=bound\ninterf");
    send(second, "request=deconfig\n");
    EXPECT_THAT(read_round(), IsEmpty());
    send(second, "interface=eth1\n");
    send(first, "ace=eth0\nip=10.0.0.5\nno newline at the end");
    hang_up(second);
    EXPECT_THAT(read_round(), ElementsAre(ElementsAre("request=deconfig", "interface=eth1")));
    EXPECT_EQ(connections_.size(), 1u);
    hang_up(first);
    EXPECT_THAT(read_round(), ElementsAre(ElementsAre("request=bound", "interface=eth0", "ip=10.0.0.5")));
    EXPECT_EQ(connections_.size(), 0u);
}

TEST_F(Connections, OnlyAConnectionThatSentNothingIsClosedAfterTheSilentLimit) {
    std::size_t silent = connect(start_);
    std::size_t slow = connect(start_);
    EXPECT_EQ(connections_.next_timeout_ms(start_ + std::chrono::milliseconds(1500)),
              ReportConnections::kSilentLimit.count() - 1500);
    send(slow, "request=bo");
    EXPECT_THAT(read_round(), IsEmpty());

    connections_.drop_silent(start_ + ReportConnections::kSilentLimit - std::chrono::milliseconds(1));
    EXPECT_EQ(connections_.size(), 2u);
    EXPECT_FALSE(closed_by_handler(silent));
    connections_.drop_silent(start_ + ReportConnections::kSilentLimit);
    EXPECT_EQ(connections_.size(), 1u);
    EXPECT_TRUE(closed_by_handler(silent));

    // The slow one waits as long as its peer keeps it open.
    EXPECT_EQ(connections_.next_timeout_ms(start_ + std::chrono::hours(1)), -1);
    connections_.drop_silent(start_ + std::chrono::hours(1));
    send(slow, "und\n");
    hang_up(slow);
    EXPECT_THAT(read_round(), ElementsAre(ElementsAre("request=bound")));
}

TEST_F(Connections, DrainTakesTheReportsAlreadySentAndClosesTheRest) {
    std::size_t done = connect(start_);
    std::size_t half = connect(start_);
    std::size_t silent = connect(start_);
    send(done, "request=renew\ninterface=eth0\n");
    hang_up(done);
    send(half, "request=bound\n");
    std::vector<ReportLines> finished;
    connections_.drain(finished);
    EXPECT_THAT(finished, ElementsAre(ElementsAre("request=renew", "interface=eth0")));
    EXPECT_EQ(connections_.size(), 0u);
    EXPECT_TRUE(closed_by_handler(half));
    EXPECT_TRUE(closed_by_handler(silent));
}

}  // namespace

}  // namespace report_connections_test
