// The wipe engine over a disk in memory with injected faults, and over loop
// devices: what reaches the medium, progress, questions, cancel and the log.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "disk/cancel_flag.h"
#include "diskaccess/device_use.h"
#include "diskaccess/disk.h"
#include "disk/disk_u.h"
#include "diskaccess/hooks.h"
#include "diskaccess/wipe_algorithm.h"
#include "wipe/wipe_engine.h"
#include "diskaccess/wipe_log.h"
#include "diskaccess/wipe_random.h"
#include "loop_device.h"
#include "temp_dir.h"

namespace wipe_engine_test {

namespace {

// Filler for a new memory_disk. It differs from the fixed pattern bytes the tests below write, so
// a byte still holding it shows that no write reached it.
constexpr std::uint8_t old_byte = 0xE5;

// The guard of the test's write action: the engine writes only what a guard
// looked at, and every disk in memory is guarded whole when it is made.
da_device_use_scope* the_writes = nullptr;

// A disk in memory. Raw transfers fail on chosen sectors, and reads may
// return chosen sectors damaged (byte 7 inverted), each for a number of
// transfers (-1: always).
class memory_disk : public plain_disk {
public:
    // One call as it was requested: `count` is the size asked for, even when the transfer failed
    // part way.
    struct transfer { int code; da_sector first, count; };

    // `sectors` must be at least 1, because last_sector is inclusive. The disk is guarded only if
    // the_writes is set at this moment, so disks have to be made inside a test body, between SetUp
    // and TearDown.
    explicit memory_disk(da_sector sectors, std::uint32_t size = 512) {
        set_sector_size(this, size);
        last_sector = sectors - 1;
        data.assign(sectors * size, old_byte);
        if (the_writes)
            the_writes->guard(this, 0, 0);
    }

    // Works sector by sector, so a fault leaves the sectors before it transferred and counted.
    // With write_failures[10] set, a write of 256 sectors from 0 changes sectors 0 to 9, sets
    // *done to 10 and returns false.
    bool raw_op(int code, da_sector first, void* buffer, da_sector count, da_sector* done) override {
        if (done)
            *done = 0;
        // Other codes touch neither the medium nor `transfers`. Of these only the table re-read
        // reports success.
        if (code != DISK_OP_READ && code != DISK_OP_WRITE)
            return code == DISK_OP_REREAD_TABLE;
        // Recorded before any fault is looked up, so failed attempts and retries count as
        // transfers too.
        transfers.push_back({code, first, count});
        auto* bytes = static_cast<std::uint8_t*>(buffer);
        auto& failures = code == DISK_OP_READ ? read_failures : write_failures;
        for (da_sector s = first; s < first + count; ++s) {
            if (take(failures, s))
                return false;
            std::uint8_t* medium = data.data() + s * sector_size;
            std::uint8_t* mine = bytes + (s - first) * sector_size;
            if (code == DISK_OP_READ) {
                std::memcpy(mine, medium, sector_size);
                // The damage goes into the caller's buffer and not into the medium, so the read
                // itself succeeds and a later read of the same sector can come back intact.
                if (take(damaged_reads, s))
                    mine[7] = static_cast<std::uint8_t>(~mine[7]);
            } else {
                std::memcpy(medium, mine, sector_size);
            }
            if (done)
                ++*done;
        }
        return true;
    }

    // Counts the call even when flush_works makes it fail.
    bool flush() override {
        ++flushes;
        return flush_works;
    }

    std::uint8_t* sector(da_sector s) { return data.data() + s * sector_size; }
    // Counts calls, not sectors: a pass over 1000 sectors of 512 bytes adds 4, one for each chunk.
    std::size_t count(int code) const {
        std::size_t n = 0;
        for (auto& t : transfers)
            n += t.code == code;
        return n;
    }

    std::vector<std::uint8_t> data;
    // Each maps a sector to the number of transfers its fault still affects. A sector without an
    // entry, or with 0 left, works normally.
    std::map<da_sector, int> write_failures, read_failures, damaged_reads;
    std::vector<transfer> transfers;
    int flushes = 0;
    bool flush_works = true;

private:
    // Tells whether the fault applies to this transfer and uses up one occurrence. A count of 2
    // gives true, true, then false; a negative count is never lowered, so it lasts.
    static bool take(std::map<da_sector, int>& faults, da_sector s) {
        auto it = faults.find(s);
        if (it == faults.end() || it->second == 0)
            return false;
        if (it->second > 0)
            --it->second;
        return true;
    }
};

// The client's side: the read/write question answers from a script, and
// progress reports are kept.
struct client {
    // Must not be empty, since answer_question indexes up to size() - 1. The default makes a
    // question that a test did not expect end the wipe as failed.
    std::vector<int> answers{DA_IO_ABORT};  // the last one repeats
    struct question { int code; da_sector sector; };
    std::vector<question> asked;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
    // Runs after the report has been stored, inside the wipe's own call, so it can change state
    // such as the cancel flag in the middle of a run.
    std::function<void()> on_report;
};
// The hooks are plain functions without a context argument of their own, so they find the current
// test's client through this pointer. It is valid only between SetUp and TearDown.
client* the_client = nullptr;

// The number of questions kept so far selects the answer, held at the last one: with {RETRY,
// RETRY, SKIP} the third and every later question gets SKIP. Clearing `asked` therefore also
// restarts the script.
int answer_question(da_value, int code, da_sector sector, da_value) {
    const std::size_t i = the_client->asked.size();
    the_client->asked.push_back({code, sector});
    return the_client->answers[std::min(i, the_client->answers.size() - 1)];
}

int keep_report(std::uint64_t done, std::uint64_t total) {
    the_client->reports.emplace_back(done, total);
    if (the_client->on_report)
        the_client->on_report();
    return 0;
}

// Puts the test's client behind the global hooks and holds the guard scope that new memory disks
// register with. Hooks and cancel flag outlive a single test, so both are put back afterwards.
class WipeEngine : public ::testing::Test {
protected:
    void SetUp() override {
        the_client = &user;
        saved_question = da_get_io_error_hook();
        saved_progress = da_get_step_progress_hook();
        da_set_io_error_hook(answer_question);
        da_set_step_progress_hook(keep_report);
        // The flag is global: one left set by earlier code would stop this test's wipes.
        da_set_cancel(false);
        // The scope has to exist before the_writes points at it, and before the test body makes
        // its first disk.
        writes.emplace();
        the_writes = &*writes;
    }
    // Disks local to the test body are already gone here. The global pointers are cleared before
    // the scope is destroyed, so the_writes never points at a dead scope.
    void TearDown() override {
        da_set_io_error_hook(saved_question);
        da_set_step_progress_hook(saved_progress);
        da_set_cancel(false);
        the_client = nullptr;
        the_writes = nullptr;
        writes.reset();
    }

    // An algorithm from its pass lines.
    WAlgorithm* algorithm(const std::string& lines) {
        // Turns "write = 0x00|verify = previous" into a [Test] section with two lines, each ended
        // by CR LF. The '|' only separates passes here and never reaches the parser.
        std::string text = "[Test]\r\n";
        for (std::size_t start = 0; start < lines.size();) {
            std::size_t end = lines.find('|', start);
            // The last pass line has no '|' after it and runs to the end of the string; `start`
            // then becomes size() + 1, which ends the loop.
            if (end == std::string::npos)
                end = lines.size();
            text += lines.substr(start, end - start) + "\r\n";
            start = end + 1;
        }
        // An EXPECT, because gtest's ASSERT macros return without a value and so cannot be used in
        // a function that returns one.
        EXPECT_TRUE(algorithms.Parse(text, &random));
        // The pointer is borrowed: the container keeps ownership, so it must not be deleted.
        return algorithms.Algorithms().back().get();
    }

    // Makes a new wipe object for each call while the log is shared by the whole test. State of
    // one run, such as an "ignore all" answer, does not carry over, but log records pile up; hence
    // the marks taken before a run.
    bool wipe_all(memory_disk& disk, WAlgorithm* a) {
        da_algorithm_wipe w(&disk, a);
        w.log = &log;
        return w.run(0, disk.sector_count());
    }

    bool wipe_all_of(memory_disk& disk, WAlgorithm* a, da_sector first, da_sector count) {
        da_algorithm_wipe w(&disk, a);
        w.log = &log;
        return w.run(first, count);
    }

    // The records of the fixture's log from `mark` on (valid until the next call).
    std::vector<const wipe_log_record*> log_since(std::size_t mark) {
        // Copied into a member because the returned pointers point into it and have to outlive
        // this function.
        kept = log.records();
        std::vector<const wipe_log_record*> out;
        for (std::size_t i = mark; i < kept.size(); ++i)
            out.push_back(&kept[i]);
        return out;
    }

    client user;
    // Declared before `algorithms`, so it is destroyed after the container whose Parse receives
    // its address.
    WProgramRandom random;
    WContainer algorithms;
    wipe_log log;
    std::vector<wipe_log_record> kept;
    da_io_error_hook saved_question = nullptr;
    da_step_progress_hook saved_progress = nullptr;
    std::optional<da_device_use_scope> writes;
};

TEST_F(WipeEngine, ChunksStartWithThePatternAndCoverOnlyTheRange) {
    memory_disk disk(1000);
    da_algorithm_wipe w(&disk, algorithm("write = 0x55:0xAA:0x92"));
    ASSERT_TRUE(w.run(100, 600));
    // 600 sectors at 256 a chunk make 256 + 256 + 88, starting at sectors 100, 356 and 612.
    ASSERT_EQ(disk.transfers.size(), 3u);
    EXPECT_EQ(disk.transfers[0].first, 100u);
    EXPECT_EQ(disk.transfers[0].count, 256u);
    EXPECT_EQ(disk.transfers[1].count, 256u);
    EXPECT_EQ(disk.transfers[2].first, 612u);
    EXPECT_EQ(disk.transfers[2].count, 88u);
    const std::uint8_t pattern[] = {0x55, 0xAA, 0x92};
    for (std::size_t o = 0; o < disk.data.size(); ++o) {
        const std::size_t begin = 100 * 512, end = 700 * 512;
        // The offset is taken from the start of the range, not of the disk, and reduced by the
        // chunk size before the pattern length. Without that first step the expected pattern would
        // run on across chunk borders.
        const std::uint8_t want =
            o < begin || o >= end ? old_byte : pattern[((o - begin) % wipe_chunk_bytes) % 3];
        ASSERT_EQ(disk.data[o], want) << "offset " << o;
    }
    // 131072 mod 3 = 2: the last copy of a chunk is cut after 2 bytes and
    // the next chunk starts with the pattern's first byte.
    EXPECT_EQ(disk.data[100 * 512 + wipe_chunk_bytes - 1], 0xAA);
    EXPECT_EQ(disk.data[100 * 512 + wipe_chunk_bytes], 0x55);
    // One flush for the pass, not one for each of its three chunks.
    EXPECT_EQ(disk.flushes, 1);
}

TEST_F(WipeEngine, RangeIsClampedToTheDisk) {
    memory_disk disk(1000);
    WAlgorithm* a = algorithm("write = 0x00");
    {
        da_algorithm_wipe w(&disk, a);
        w.log = &log;
        const std::size_t mark = log.size();
        // Sectors run from 0 to 999, so 1000 is the first one past the end. The run fails before
        // any transfer.
        EXPECT_FALSE(w.run(1000, 10));
        EXPECT_TRUE(disk.transfers.empty());
        // Only the start record.
        ASSERT_EQ(log_since(mark).size(), 1u);
        EXPECT_EQ(log_since(mark)[0]->kind, wipe_log_record::start);
    }
    {
        da_algorithm_wipe w(&disk, a);
        // An empty range is a failure too, not a wipe that succeeds with nothing to do.
        EXPECT_FALSE(w.run(5, 0));
    }
    da_algorithm_wipe w(&disk, a);
    // Only 100 sectors remain from 900 on, so the count of 500 is cut to 100. The progress total
    // below follows the cut count.
    ASSERT_TRUE(w.run(900, 500));
    EXPECT_EQ(disk.sector(899)[511], old_byte);
    EXPECT_EQ(disk.sector(900)[0], 0x00);
    EXPECT_EQ(disk.sector(999)[511], 0x00);
    EXPECT_EQ(user.reports.back(), (std::pair<std::uint64_t, std::uint64_t>(100, 100)));
}

TEST_F(WipeEngine, ProgressAtEvery20thChunkOfTheWipeAndAtPassEnds) {
    using R = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    {
        memory_disk disk(1000);
        ASSERT_TRUE(wipe_all(disk, algorithm("write = 0x00|verify = previous")));
        // 1000 sectors are 4 chunks, so two passes make 8 and only the pass ends report. The total
        // counts the verify pass as well: 2 x 1000.
        EXPECT_EQ(user.reports, (R{{1000, 2000}, {2000, 2000}}));
    }
    user.reports.clear();
    {
        // Ten chunks a pass: the counter runs on, so the 19th chunk of the
        // wipe is the 9th of the second pass.
        memory_disk disk(2560);
        ASSERT_TRUE(wipe_all(disk, algorithm("write = 0x00, 3")));
        // 2304 is 9 chunks of 256 sectors. The third pass covers chunks 21 to 30 and reports only
        // at its end.
        EXPECT_EQ(user.reports, (R{{2560, 7680}, {2560 + 2304, 7680}, {5120, 7680}, {7680, 7680}}));
    }
}

TEST_F(WipeEngine, ProgressFiguresAreSixtyFourBit) {
    memory_disk disk(8);
    da_algorithm_wipe w(&disk, algorithm("write = 0x00, 4"));
    // The cast comes before the shift, since shifting a 32-bit int by 40 is undefined.
    const std::uint64_t total = std::uint64_t(1) << 40;  // sectors of one pass
    // progress is called directly, without a run: three passes done plus a full fourth give 4 x
    // 2^40 = 2^42 sectors, far beyond 32 bits.
    w.passes_done = 3;
    w.progress(total, total);
    ASSERT_EQ(user.reports.size(), 1u);
    EXPECT_EQ(user.reports[0].first, 4 * total);
    EXPECT_EQ(user.reports[0].second, 4 * total);
}

TEST_F(WipeEngine, RepeatedRandomPassDrawsNewBytesAndVerifyUsesTheLast) {
    WAlgorithm* a = algorithm("write = random, 1000, 3|verify = previous");
    // Watch the medium after each write pass through its flush.
    struct watching_disk : memory_disk {
        using memory_disk::memory_disk;
        bool flush() override {
            // The range starts at sector 0 and the pattern is 1000 bytes long, so these bytes are
            // exactly one copy of the block the pass wrote.
            seen.emplace_back(data.begin(), data.begin() + 1000);
            return memory_disk::flush();
        }
        std::vector<std::vector<std::uint8_t>> seen;
    } watched(300);
    ASSERT_TRUE(wipe_all(watched, a));
    // Three repetitions give three flushes; the verify pass adds none.
    ASSERT_EQ(watched.seen.size(), 3u);
    EXPECT_NE(watched.seen[0], watched.seen[1]);
    EXPECT_NE(watched.seen[1], watched.seen[2]);
    EXPECT_NE(watched.seen[0], watched.seen[2]);
    // The verify compared against the third block without a mismatch.
    EXPECT_TRUE(user.asked.empty());
}

TEST_F(WipeEngine, ComplementFollowsTheRandomPassOnEveryDisk) {
    // The second disk's first repetition reuses the last random block, the
    // second draws a new one: the complement must invert that new block.
    WAlgorithm* a = algorithm("write = random, 16, 2|write = !previous|verify = previous");
    memory_disk first(64), second(64);
    ASSERT_TRUE(wipe_all(first, a));
    ASSERT_TRUE(wipe_all(second, a));
    // Read after both wipes, so this is the last block drawn. The second disk must hold its
    // inverse, while the first still holds the inverse of an earlier block, which is why the two
    // disks differ at the end.
    const std::uint8_t* random_bytes = a->Passes()[0]->pattern->GetData();
    for (std::size_t i = 0; i < second.data.size(); ++i)
        ASSERT_EQ(second.data[i], static_cast<std::uint8_t>(~random_bytes[i % 16])) << i;
    EXPECT_NE(first.data, second.data);
    EXPECT_TRUE(user.asked.empty());
}

TEST_F(WipeEngine, WriteErrorAbortFailsTheWipe) {
    memory_disk disk(1000);
    // Sector 10 lies in the first chunk, so the abort comes before any other chunk is tried.
    disk.write_failures[10] = -1;
    user.answers = {DA_IO_ABORT};
    const std::size_t mark = log.size();
    EXPECT_FALSE(wipe_all(disk, algorithm("write = 0x00|verify = previous")));
    ASSERT_EQ(user.asked.size(), 1u);
    EXPECT_EQ(user.asked[0].code, DISK_OP_WRITE);
    EXPECT_EQ(user.asked[0].sector, 10u);
    // No verify pass ran.
    EXPECT_EQ(disk.count(DISK_OP_READ), 0u);
    // This local hides the fixture's `log` for the rest of the test.
    auto log = log_since(mark);
    // An ASSERT, because the lines below index up to 3 and must not run on a shorter list.
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0]->kind, wipe_log_record::start);
    EXPECT_EQ(log[1]->kind, wipe_log_record::pass);
    EXPECT_EQ(log[1]->operation, wipe_log_record::write);
    EXPECT_EQ(log[2]->kind, wipe_log_record::error);
    EXPECT_EQ(log[2]->first, 10u);
    EXPECT_EQ(log[3]->kind, wipe_log_record::pass_end);
    EXPECT_EQ(log[3]->status, wipe_log_record::stopped);
    // The client's question is back in place.
    EXPECT_EQ(da_get_io_error_hook(), answer_question);
}

TEST_F(WipeEngine, WithoutAQuestionAnErrorAborts) {
    // With no hook set the scripted client is never reached, so its answers play no part in the
    // result.
    da_set_io_error_hook(nullptr);
    memory_disk disk(100);
    disk.write_failures[3] = -1;
    EXPECT_FALSE(wipe_all(disk, algorithm("write = 0x00")));
    EXPECT_EQ(da_get_io_error_hook(), nullptr);
}

TEST_F(WipeEngine, IgnoredWriteErrorGoesOnAndTheVerifyReportsTheSector) {
    memory_disk disk(1000);
    disk.write_failures[10] = -1;
    user.answers = {DA_IO_SKIP};
    EXPECT_TRUE(wipe_all(disk, algorithm("write = 0x00|verify = previous")));
    ASSERT_EQ(user.asked.size(), 2u);
    EXPECT_EQ(user.asked[0].code, DISK_OP_WRITE);
    // The verify's read of sector 10 succeeds but returns 0xE5 where 0x00 was written. This second
    // question is about the content, not about a failed transfer.
    EXPECT_EQ(user.asked[1].code, 4);
    EXPECT_EQ(user.asked[1].sector, 10u);
    EXPECT_EQ(disk.sector(10)[0], old_byte);
    EXPECT_EQ(disk.sector(11)[0], 0x00);
}

TEST_F(WipeEngine, IgnoreAllHoldsForOneWipeRunOnly) {
    memory_disk disk(1000);
    // One bad sector in each of the first three chunks (0 to 255, 256 to 511, 512 to 767), so the
    // answer has to hold across chunks and into the verify pass.
    for (da_sector s : {10, 300, 600})
        disk.write_failures[s] = -1;
    user.answers = {DA_IO_IGNORE_ALL};
    WAlgorithm* a = algorithm("write = 0x00|verify = previous");
    const std::size_t mark = log.size();
    EXPECT_TRUE(wipe_all(disk, a));
    // Asked for the first bad sector only; the three write errors and the
    // three mismatches that follow from them are still logged.
    ASSERT_EQ(user.asked.size(), 1u);
    EXPECT_EQ(user.asked[0].sector, 10u);
    std::vector<std::pair<std::uint32_t, da_sector>> errors;
    for (auto* r : log_since(mark))
        if (r->kind == wipe_log_record::error)
            errors.emplace_back(r->operation, r->first);
    EXPECT_EQ(errors, (std::vector<std::pair<std::uint32_t, da_sector>>{
                          {3, 10}, {3, 300}, {3, 600}, {4, 10}, {4, 300}, {4, 600}}));
    // The disk layer's own ignore-all was never set.
    EXPECT_FALSE(disk.ignore_all.load());

    // The same algorithm and disk again, but through a new wipe object: the client is asked once
    // more, which brings the total to two.
    EXPECT_TRUE(wipe_all(disk, a));
    EXPECT_EQ(user.asked.size(), 2u);
}

TEST_F(WipeEngine, RepeatedErrorsOnOneSectorMakeOneRecord) {
    memory_disk disk(100);
    disk.write_failures[20] = 2;  // fails twice, then works
    disk.write_failures[21] = -1;
    // Two retries use up the two failures of sector 20, and the skip then answers for sector 21,
    // which never works.
    user.answers = {DA_IO_RETRY, DA_IO_RETRY, DA_IO_SKIP};
    const std::size_t mark = log.size();
    EXPECT_TRUE(wipe_all(disk, algorithm("write = 0x00")));
    std::vector<const wipe_log_record*> errors;
    for (auto* r : log_since(mark))
        if (r->kind == wipe_log_record::error)
            errors.push_back(r);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->first, 20u);
    // The count is in sectors, not failures: three errors, two on sector 20 and one on 21, share
    // one record that covers both sectors.
    EXPECT_EQ(errors[0]->count, 2u);
    EXPECT_EQ(disk.sector(20)[0], 0x00);
}

TEST_F(WipeEngine, MismatchAsksOncePerChunkForItsFirstDifferingSector) {
    memory_disk disk(1000);
    // 20 and 10 fall in the first chunk and 300 in the second. Two questions are expected, and the
    // first names 10, the lower sector, whatever the order of this list.
    for (da_sector s : {20, 10, 300})
        disk.damaged_reads[s] = -1;
    user.answers = {DA_IO_SKIP};
    EXPECT_TRUE(wipe_all(disk, algorithm("write = 0x5A|verify = previous")));
    ASSERT_EQ(user.asked.size(), 2u);
    EXPECT_EQ(user.asked[0].code, 4);
    EXPECT_EQ(user.asked[0].sector, 10u);
    EXPECT_EQ(user.asked[1].sector, 300u);
}

TEST_F(WipeEngine, RetryOnAMismatchReadsTheChunkAgain) {
    {
        memory_disk disk(1000);
        disk.damaged_reads[5] = 1;  // the first read of it is damaged
        user.answers = {DA_IO_RETRY};
        EXPECT_TRUE(wipe_all(disk, algorithm("write = 0x00|verify = previous")));
        EXPECT_EQ(user.asked.size(), 1u);
        // The damage is spent on the first read, so the retry finds the chunk intact and no second
        // question follows.
        EXPECT_EQ(disk.count(DISK_OP_READ), 5u);  // 4 chunks, the first twice
    }
    // Also restarts the answer script, so the next block begins with its own first answer.
    user.asked.clear();
    {
        memory_disk disk(1000);
        disk.damaged_reads[5] = -1;
        user.answers = {DA_IO_RETRY, DA_IO_RETRY, DA_IO_SKIP};
        EXPECT_TRUE(wipe_all(disk, algorithm("write = 0x00|verify = previous")));
        ASSERT_EQ(user.asked.size(), 3u);
        for (auto& q : user.asked)
            EXPECT_EQ(q.sector, 5u);
        // The first chunk is read three times, once and for two retries, and the other three
        // chunks once each.
        EXPECT_EQ(disk.count(DISK_OP_READ), 6u);
    }
    user.asked.clear();
    {
        memory_disk disk(1000);
        disk.damaged_reads[5] = -1;
        user.answers = {DA_IO_ABORT};
        const std::size_t mark = log.size();
        EXPECT_FALSE(wipe_all(disk, algorithm("write = 0x00|verify = previous")));
        EXPECT_EQ(log_since(mark).back()->status, wipe_log_record::cancelled_or_failed);
    }
}

// An overlay's sector-0 remapping is off while a wipe writes the medium's
// own sectors, and comes back when the run is done; a run that overwrote
// the real sector 0 took the overlay with it and leaves it off.
TEST_F(WipeEngine, TheOverlayRemappingIsRestoredAfterTheRun) {
    const struct {
        const char* name;
        da_sector first, count;
        bool remapped_after;
    } rows[] = {{"partition range", 100, 600, true}, {"from sector 0", 0, 1000, false}};
    for (const auto& row : rows) {
        // Names the row in a failure message, since both rows run the same checks.
        SCOPED_TRACE(row.name);
        memory_disk disk(1000);
        disk.set_sector0_remap(true);
        ASSERT_TRUE(wipe_all_of(disk, algorithm("write = 0x00"), row.first, row.count));
        EXPECT_EQ(disk.sector0_remapped(), row.remapped_after);
        // The run wrote the real sectors it was given, sector 0 included.
        EXPECT_EQ(disk.sector(row.first)[0], 0x00);
        EXPECT_EQ(disk.sector(row.first + row.count - 1)[511], 0x00);
    }
}

TEST_F(WipeEngine, CancelStopsAfterTheChunkInProgress) {
    memory_disk disk(1000);
    // Four chunks are too few for a report within the pass, so the first report comes at its end.
    // The flag is set there, and the second pass finds it.
    user.on_report = [] { da_set_cancel(true); };
    EXPECT_FALSE(wipe_all(disk, algorithm("write = 0x00|write = 0xFF")));
    // The first pass ended (its last chunk reported), the second never began.
    EXPECT_EQ(disk.count(DISK_OP_WRITE), 4u);
    EXPECT_EQ(disk.sector(999)[0], 0x00);
}

TEST_F(WipeEngine, EveryWritePassIsFlushedAndAFailedFlushFailsTheWipe) {
    memory_disk disk(100);
    ASSERT_TRUE(wipe_all(disk, algorithm("write = 0x00|write = 0xFF, 2|verify = previous")));
    // One flush for the first line and two for the repeated one; verifying writes nothing and
    // needs none.
    EXPECT_EQ(disk.flushes, 3);
    memory_disk failing(100);
    failing.flush_works = false;
    EXPECT_FALSE(wipe_all(failing, algorithm("write = 0x00|verify = previous")));
    // The data was written, but the failed flush ends the wipe before the verify pass reads
    // anything.
    EXPECT_EQ(failing.count(DISK_OP_READ), 0u);
}

TEST_F(WipeEngine, CompareWithPattern) {
    const std::uint8_t pattern[] = {1, 2, 3};
    std::vector<std::uint8_t> buffer(10000);
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = pattern[i % 3];
    // -1 means no difference; otherwise the result is the offset of the first differing byte. The
    // length of 10000 is no multiple of 3, so the last pattern copy is cut short.
    EXPECT_EQ(compare_with_pattern(buffer.data(), buffer.size(), pattern, 3), -1);
    // Covers the first byte, the end of the first pattern copy, the start of the second, an offset
    // far inside and the last byte.
    for (std::size_t at : {std::size_t(0), std::size_t(2), std::size_t(3), std::size_t(4097), std::size_t(9999)}) {
        auto copy = buffer;
        copy[at] ^= 0x40;
        // A second, later difference must not change the result. At 9999 both changes hit the same
        // byte: 0x40 and 0x01 combine to 0x41, so it still differs.
        copy[std::min(at + 5, copy.size() - 1)] ^= 0x01;
        EXPECT_EQ(compare_with_pattern(copy.data(), copy.size(), pattern, 3), static_cast<std::int64_t>(at));
    }
    // A buffer shorter than one pattern copy is compared only over its own length.
    EXPECT_EQ(compare_with_pattern(buffer.data(), 2, pattern, 3), -1);
}

TEST_F(WipeEngine, SimpleWipeAlternatesZerosAndOnes) {
    memory_disk disk(512);
    da_simple_wipe w(&disk, 3);
    // Sets the total that progress reports against: 3 x 512 = 1536 sectors.
    w.total_factor = 3;
    ASSERT_TRUE(w.run(0, 512));
    // Passes alternate from 0x00, so an odd number ends on zeros, while the two passes further
    // down end on 0xFF.
    EXPECT_EQ(disk.sector(0)[0], 0x00);
    EXPECT_EQ(disk.flushes, 3);
    using R = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    EXPECT_EQ(user.reports, (R{{512, 1536}, {1024, 1536}, {1536, 1536}}));
    da_simple_wipe two(&disk, 2);
    ASSERT_TRUE(two.run(0, 512));
    EXPECT_EQ(disk.sector(511)[511], 0xFF);
}

// ---- on loop devices ----

class WipeOnLoopDevice : public WipeEngine {
protected:
    void SetUp() override {
        // The base part runs first because TearDown is also called for a skipped test and expects
        // the saved hooks to be filled in.
        WipeEngine::SetUp();
        if (auto reason = wipertest::LoopDevice::unavailable_reason(); !reason.empty())
            GTEST_SKIP() << reason;
    }

    // Fills the image with `fill` before a disk object opens the device.
    static void fill_image(const std::string& image, std::uint64_t bytes, std::uint8_t fill) {
        int fd = ::open(image.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        // Written in whole blocks of 1 MiB, so `bytes` must be a multiple of that; otherwise the
        // last write would make the image longer.
        std::vector<std::uint8_t> block(1 << 20, fill);
        for (std::uint64_t at = 0; at < bytes; at += block.size())
            ASSERT_EQ(::pwrite(fd, block.data(), block.size(), static_cast<off_t>(at)),
                      static_cast<ssize_t>(block.size()));
        ::fsync(fd);
        ::close(fd);
    }

    static std::vector<std::uint8_t> read_image(const std::string& image, std::uint64_t bytes) {
        // Reads the backing file directly instead of going through the device, so the check does
        // not depend on the disk class under test. It expects one pread to deliver everything.
        std::vector<std::uint8_t> data(bytes);
        int fd = ::open(image.c_str(), O_RDONLY);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::pread(fd, data.data(), data.size(), 0), static_cast<ssize_t>(bytes));
        ::close(fd);
        return data;
    }

    // Wipes [first, first + count) and checks every byte of the image.
    void check_wipe(unsigned sector_size, std::uint64_t first, std::uint64_t count,
                    const std::string& pass, bool random_pattern) {
        const std::uint64_t bytes = 8 << 20;
        wipertest::LoopDevice loop(dir.file("wipe.img"), bytes, sector_size);
        ASSERT_TRUE(loop.ok());
        fill_image(loop.image(), bytes, 0xC3);
        WAlgorithm* a = algorithm(pass + "|verify = previous");
        std::vector<da_sector> chunk_ends;
        {
            bool ok = false;
            disk_u disk(loop.device(), true, &ok);
            ASSERT_TRUE(ok);
            // A sector_size of 0 leaves the loop device at its default, which must be 512.
            ASSERT_EQ(disk.sector_size, sector_size ? sector_size : 512u);
            // The fixture's scope looked before this loop device was set
            // up (another program's, maybe, at that moment): look again.
            writes->renew();
            // The result is true when something else uses the range; its fields then go into the
            // failure message.
            const da_device_use use = writes->guard(&disk, first, count);
            ASSERT_FALSE(use) << use.kind << " " << use.device << " " << use.where << " " << use.pid;
            struct watched_wipe : da_algorithm_wipe {
                using da_algorithm_wipe::da_algorithm_wipe;
                void progress(da_sector done, da_sector total) override {
                    // Keeps the first pass only, so that the last entry is the end of the write
                    // pass and not of the verify. The call is still passed on to the base class,
                    // which reports to the client.
                    if (passes_done == 0)
                        ends.push_back(done);
                    da_algorithm_wipe::progress(done, total);
                }
                std::vector<da_sector> ends;
            } w(&disk, a);
            ASSERT_TRUE(w.run(first, count));
            // Copied out because the wipe and the disk both end with this block, before the image
            // is read back.
            chunk_ends = w.ends;
        }
        EXPECT_TRUE(user.asked.empty());
        const unsigned ss = sector_size ? sector_size : 512;
        // 131072 / 512 = 256 sectors a chunk, or 32 with 4096-byte sectors.
        const da_sector per = wipe_chunk_bytes / ss;
        ASSERT_FALSE(chunk_ends.empty());
        EXPECT_EQ(chunk_ends.front(), std::min<da_sector>(per, count));
        EXPECT_EQ(chunk_ends.back(), count);

        WPattern* p = a->Passes()[0]->pattern;
        ASSERT_EQ(p->kind, random_pattern ? WPattern::kind_random : WPattern::kind_bytes);
        // For a random pass this is the block drawn during the wipe, so it can be fetched only
        // after the run.
        const std::uint8_t* pattern = p->GetData();
        const std::size_t length = p->size;
        const auto data = read_image(loop.image(), bytes);
        // In bytes of the image: with 4096-byte sectors, first 3 and count 1000 give 12288 to
        // 4108288. Everything outside must still be 0xC3.
        const std::uint64_t begin = first * ss, end = (first + count) * ss;
        for (std::uint64_t o = 0; o < bytes; ++o) {
            const std::uint8_t want =
                o < begin || o >= end ? 0xC3 : pattern[((o - begin) % wipe_chunk_bytes) % length];
            ASSERT_EQ(data[o], want) << "offset " << o;
        }
    }

    wipertest::TempDir dir;
};

TEST_F(WipeOnLoopDevice, ThreeBytePatternRestartsAtEveryChunk) {
    // 5000 sectors are 19 full chunks and one of 136, which gives many chunk borders where the
    // pattern has to restart.
    check_wipe(0, 37, 5000, "write = 0x55:0xAA:0x92", false);
}

TEST_F(WipeOnLoopDevice, RandomPatternOfAThousandBytes) {
    // 131072 mod 1000 = 72, so the last copy in each full chunk is cut after 72 bytes and the next
    // chunk starts the block again.
    check_wipe(0, 1, 3000, "write = random, 1000", true);
}

TEST_F(WipeOnLoopDevice, FourKilobyteSectorsMakeChunksOf32Sectors) {
    // 1000 sectors make 31 chunks of 32 and a last one of 8.
    check_wipe(4096, 3, 1000, "write = 0x55:0xAA:0x92", false);
}

}  // namespace

}  // namespace wipe_engine_test
