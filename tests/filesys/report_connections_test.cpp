// The DHCP handler's connections, read side by side: each keeps its own
// lines; one silent for a while is closed, and so is a report too long.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "filesys/report_connections.h"
#include "runtime/trace.h"

namespace report_connections_test {

namespace {

using filesys::ReportConnections;
using filesys::ReportLines;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Clock = ReportConnections::Clock;
using std::chrono::milliseconds;

// A small report bound, so that the tests reach it with a few lines.
constexpr std::size_t kBound = 64;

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
        // End of file, or a reset where the handler left bytes unread.
        char byte;
        return read(peers_[peer], &byte, 1) <= 0;
    }
    // The handler's rounds of reading until nothing more is ready now,
    // as at the time given.
    std::vector<ReportLines> read_round(Clock::time_point at) {
        std::vector<ReportLines> finished;
        for (;;) {
            std::vector<pollfd> fds;
            connections_.poll_entries(fds);
            if (poll(fds.data(), fds.size(), 0) <= 0) return finished;
            connections_.read_ready(fds.data(), at, finished);
        }
    }
    std::vector<ReportLines> read_round() { return read_round(start_); }

    const Clock::time_point start_ = Clock::now();
    ReportConnections connections_{filesys::ReportLimits{ReportConnections::kSilentLimit, kBound}};
    std::vector<int> peers_;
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

// Silence is counted from a connection's last byte, or from its accepting
// when it sent none: one that stopped in the middle of its report gives its
// slot back as one that never began does; one that goes on sending stays.
TEST_F(Connections, AConnectionSilentForTheLimitIsClosedWhetherItBeganOrNot) {
    const milliseconds limit = ReportConnections::kSilentLimit;
    std::size_t silent = connect(start_);
    std::size_t stopped = connect(start_);
    std::size_t slow = connect(start_);
    EXPECT_EQ(connections_.next_timeout_ms(start_ + milliseconds(1500)), limit.count() - 1500);
    send(stopped, "r");
    send(slow, "request=bo");
    EXPECT_THAT(read_round(start_ + milliseconds(1000)), IsEmpty());
    // The one that never began is due first, then the other two.
    EXPECT_EQ(connections_.next_timeout_ms(start_ + milliseconds(1500)), limit.count() - 1500);

    connections_.drop_silent(start_ + limit - milliseconds(1));
    EXPECT_EQ(connections_.size(), 3u);
    connections_.drop_silent(start_ + limit);
    EXPECT_EQ(connections_.size(), 2u);
    EXPECT_TRUE(closed_by_handler(silent));
    EXPECT_FALSE(closed_by_handler(stopped));
    EXPECT_EQ(connections_.next_timeout_ms(start_ + limit), 1000);

    // The slow one sends again before its limit; the stopped one is closed.
    send(slow, "und\n");
    EXPECT_THAT(read_round(start_ + limit + milliseconds(500)), IsEmpty());
    connections_.drop_silent(start_ + milliseconds(1000) + limit);
    EXPECT_EQ(connections_.size(), 1u);
    EXPECT_TRUE(closed_by_handler(stopped));
    EXPECT_EQ(connections_.next_timeout_ms(start_ + limit + milliseconds(1000)), limit.count() - 500);
    EXPECT_FALSE(closed_by_handler(slow));
    hang_up(slow);
    EXPECT_THAT(read_round(start_ + limit + milliseconds(1000)), ElementsAre(ElementsAre("request=bound")));
    EXPECT_EQ(connections_.next_timeout_ms(start_ + std::chrono::hours(1)), -1);
}

std::vector<std::string> refusals;
void record_refusal(int32_t, uint32_t, uint32_t, const char* text, uint32_t, uint32_t) {
    refusals.emplace_back(text);
}

// A report over the bound, whether it came in one piece or in many, is
// refused whole and its connection closed with one trace line; one at the
// bound is taken.
TEST_F(Connections, AReportOverItsBoundIsRefusedAndItsConnectionClosed) {
    const std::string at_bound = "request=bound\n" + std::string(kBound - 15, 'x') + "\n";
    ASSERT_EQ(at_bound.size(), kBound);
    std::size_t whole = connect(start_);
    std::size_t over = connect(start_);
    std::size_t over_in_pieces = connect(start_);
    refusals.clear();
    Processor::add_trace_handler(record_refusal);
    send(whole, at_bound);
    send(over, at_bound + "i");
    send(over_in_pieces, at_bound.substr(0, 20));
    EXPECT_THAT(read_round(), IsEmpty());
    send(over_in_pieces, at_bound.substr(20) + "interface=eth0\n");
    hang_up(whole);
    EXPECT_THAT(read_round(), ElementsAre(ElementsAre("request=bound", std::string(kBound - 15, 'x'))));
    Processor::remove_trace_handler(record_refusal);
    EXPECT_EQ(connections_.size(), 0u);
    EXPECT_TRUE(closed_by_handler(over));
    EXPECT_TRUE(closed_by_handler(over_in_pieces));
    ASSERT_EQ(refusals.size(), 2u);
    EXPECT_THAT(refusals[0], ::testing::HasSubstr("longer than 64 bytes"));
}

// The reader itself, with the connection's bytes cut into pieces anywhere.
TEST(ReportReader, LinesAreTheSameWhereverTheBytesAreCut) {
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t bound;
        std::vector<std::string> lines;  // empty with refused
        bool refused;
    };
    const std::string nul_line("a=b\0c", 5);
    const Case cases[] = {
        {"a report", "request=bound\ninterface=eth0\nip=10.0.0.5\n", 64,
         {"request=bound", "interface=eth0", "ip=10.0.0.5"}, false},
        {"no last newline", "request=bound\nip=1", 64, {"request=bound"}, false},
        {"empty lines and a NUL kept", "\n\n" + nul_line + "\r\n", 64, {"", "", nul_line + "\r"}, false},
        {"nothing", "", 64, {}, false},
        {"exactly the bound", std::string(63, 'k') + "\n", 64, {std::string(63, 'k')}, false},
        {"one byte over", std::string(64, 'k') + "\n", 64, {}, true},
        {"over in its unfinished line", "a=1\n" + std::string(70, 'k'), 64, {}, true},
    };
    for (const Case& k : cases) {
        for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
            SCOPED_TRACE(std::string(k.what) + ", pieces of " + std::to_string(piece));
            filesys::ReportReader reader(k.bound);
            bool taken = true;
            for (std::size_t at = 0; at < k.bytes.size(); at += piece)
                taken = reader.take(std::string_view(k.bytes).substr(at, piece)) && taken;
            EXPECT_EQ(taken, !k.refused);
            EXPECT_EQ(reader.refused(), k.refused);
            EXPECT_EQ(reader.finish(), k.lines);
        }
    }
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
