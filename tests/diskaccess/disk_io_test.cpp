// Sector I/O through disk objects: the recovering transfer with every answer
// of the read/write question, sector-0 remapping, image files and loop
// devices read and written in runs, and the refusal to write a mounted disk.
#include "disk/disk_u.h"
#include "diskaccess/hooks.h"
#include "runtime/thread.h"

#include "guarded_writes.h"
#include "loop_device.h"
#include "temp_dir.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/mman.h>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

namespace disk_io_test {

namespace {

// A disk in memory whose raw transfer fails on chosen sectors.
class faulty_disk : public plain_disk {
public:
    // Fills sector s with the byte s + 1, so sector 3 holds 4 and a buffer shows where its data
    // came from. Starting at 1 keeps sector 0 apart from a zero-filled one. There must be at least
    // one sector, since last_sector is the count less one.
    explicit faulty_disk(da_sector sectors) : data(sectors * 512) {
        last_sector = sectors - 1;
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(i / 512 + 1);
    }

    // Moves the run sector by sector and stops at the first failing one, so the sectors before it
    // are already transferred and counted in done. The run is not checked against the size of
    // data; callers must stay inside it.
    bool raw_op(int code, da_sector first, void* buffer, da_sector count, da_sector* done) override {
        if (done)
            *done = 0;
        // Of the codes that move no data, only the table re-read succeeds, and neither kind is
        // logged.
        if (code != DISK_OP_READ && code != DISK_OP_WRITE)
            return code == DISK_OP_REREAD_TABLE;
        log.push_back(first);
        auto* bytes = static_cast<std::uint8_t*>(buffer);
        for (da_sector s = first; s < first + count; ++s) {
            auto failing = failures.find(s);
            // A positive count goes down with each failed try and lets the sector through at 0,
            // while -1 is left as it is and fails for good. A count of 2 thus gives two failures,
            // then success.
            if (failing != failures.end() && failing->second != 0) {
                if (failing->second > 0)
                    --failing->second;  // fails that many more times
                return false;
            }
            std::uint8_t* at = data.data() + s * 512;
            if (code == DISK_OP_READ)
                std::memcpy(bytes + (s - first) * 512, at, 512);
            else
                std::memcpy(at, bytes + (s - first) * 512, 512);
            if (done)
                ++*done;
        }
        return true;
    }

    std::vector<std::uint8_t> data;
    std::map<da_sector, int> failures;  // sector -> failures left (-1 always)
    std::vector<da_sector> log;         // first sector of every raw transfer
};

// What the read/write question was asked, and the answers it gives.
struct question_script {
    // Needs at least one answer before a sector fails, because the last index is taken as size
    // less one. The tests that leave it empty expect no question at all.
    std::vector<int> answers;  // last one repeats
    std::vector<da_sector> asked;
    da_value handle = 0;
    int code = 0;
    // Starts at a value no test expects, so the check for owner 0 shows that the hook was really
    // called with 0.
    da_value owner = 99;
};
// The hook is a free function with no argument for its test's state, so it reaches the running
// test's script through this pointer. It is set only while a RecoveryTest runs.
question_script* script = nullptr;

// The index is the number of questions asked before this one. With answers RETRY, RETRY, ABORT the
// third question has index 2 and gets ABORT, and so would a fourth.
int scripted_answer(da_value disk, int code, da_sector sector, da_value owner) {
    script->handle = disk;
    script->code = code;
    script->owner = owner;
    std::size_t i = script->asked.size();
    script->asked.push_back(sector);
    return script->answers[std::min(i, script->answers.size() - 1)];
}

class RecoveryTest : public ::testing::Test {
protected:
    void SetUp() override { script = &answers; }
    void TearDown() override { script = nullptr; }

    question_script answers;
    // Installed when the fixture is built, before SetUp points script at the answers. That is fine
    // as no transfer runs in between. Tests using plain TEST do not have this hook.
    da_io_error_hook_scope hook{scripted_answer};
};

// A plain TEST, so no question hook is installed and a failure has to be settled without one.
// Sectors 0 to 2 went through, so done is 3.
TEST(DiskHooks, WithoutAQuestionHookAFailingSectorAbortsTheRun) {
    faulty_disk disk(8);
    disk.failures[3] = -1;
    std::vector<std::uint8_t> buffer(8 * 512);
    da_sector done = 99;
    EXPECT_FALSE(disk.op(DISK_OP_READ, 0, buffer.data(), 8, &done));
    EXPECT_EQ(done, 3u);
}

TEST_F(RecoveryTest, AbortFailsTheRun) {
    faulty_disk disk(8);
    disk.failures[5] = -1;
    answers.answers = {DA_IO_ABORT};
    std::vector<std::uint8_t> buffer(4 * 512, 0xEE);
    da_sector done = 0;
    EXPECT_FALSE(disk.op(DISK_OP_WRITE, 2, buffer.data(), 4, &done));
    // The run covers sectors 2 to 5 and fails on its last one. done counts sectors from the start
    // of the run, not of the disk: 2, 3 and 4 make three.
    EXPECT_EQ(done, 3u);
    ASSERT_EQ(answers.asked, std::vector<da_sector>{5});
    EXPECT_EQ(answers.handle, disk.handle());
    EXPECT_EQ(answers.code, DISK_OP_WRITE);
    EXPECT_EQ(answers.owner, 0u);
}

TEST_F(RecoveryTest, SkipZeroFillsTheFailedSectorAndCountsItDone) {
    faulty_disk disk(8);
    disk.failures[4] = -1;
    answers.answers = {DA_IO_SKIP};
    std::vector<std::uint8_t> buffer(8 * 512, 0xEE);
    da_sector done = 0;
    EXPECT_TRUE(disk.op(DISK_OP_READ, 0, buffer.data(), 8, &done));
    EXPECT_EQ(done, 8u);
    // The buffer began as 0xEE, so the zero in sector 4 was put there by the recovery and is not
    // left over. The other sectors show their own number plus one, so the run went on past the
    // failure.
    for (int s = 0; s < 8; ++s)
        EXPECT_EQ(buffer[s * 512 + 17], s == 4 ? 0 : s + 1) << "sector " << s;
}

TEST_F(RecoveryTest, UnknownAnswersCountAsSkip) {
    faulty_disk disk(4);
    disk.failures[1] = -1;
    // An answer outside the known set must not fail the run or ask again: one question is asked
    // and the read succeeds.
    answers.answers = {42};
    std::vector<std::uint8_t> buffer(4 * 512);
    EXPECT_TRUE(disk.op(DISK_OP_READ, 0, buffer.data(), 4, nullptr));
    EXPECT_EQ(answers.asked.size(), 1u);
}

TEST_F(RecoveryTest, IgnoreAllHoldsForLaterRunsOfTheSameObjectOnly) {
    faulty_disk disk(16);
    disk.failures = {{2, -1}, {3, -1}, {12, -1}};
    // The question comes once, for sector 2. Sector 3 in the same run is passed over silently, and
    // so is sector 12 in the later write, so the answer holds across both directions.
    answers.answers = {DA_IO_IGNORE_ALL};
    std::vector<std::uint8_t> buffer(16 * 512);
    EXPECT_TRUE(disk.op(DISK_OP_READ, 0, buffer.data(), 8, nullptr));
    EXPECT_TRUE(disk.op(DISK_OP_WRITE, 8, buffer.data(), 8, nullptr));
    EXPECT_EQ(answers.asked, std::vector<da_sector>{2});

    // The answer is kept in the disk object: another disk failing at the same sector asks again,
    // which brings the total to two.
    faulty_disk other(16);
    other.failures[2] = -1;
    answers.answers = {DA_IO_SKIP};
    EXPECT_TRUE(other.op(DISK_OP_READ, 0, buffer.data(), 4, nullptr));
    EXPECT_EQ(answers.asked.size(), 2u);
}

TEST_F(RecoveryTest, RetryRepeatsTheSectorUntilItSucceeds) {
    faulty_disk disk(8);
    // The whole run uses up the first failure without asking. The sector alone then fails and is
    // asked about, fails once more and is asked about again, and the next try succeeds. That gives
    // two questions for three failures.
    disk.failures[6] = 3;  // fails on the whole run and twice more
    answers.answers = {DA_IO_RETRY};
    std::vector<std::uint8_t> buffer(8 * 512);
    da_sector done = 0;
    EXPECT_TRUE(disk.op(DISK_OP_READ, 0, buffer.data(), 8, &done));
    EXPECT_EQ(done, 8u);
    EXPECT_EQ(answers.asked, (std::vector<da_sector>{6, 6}));
    EXPECT_EQ(buffer[6 * 512], 7);
}

TEST_F(RecoveryTest, RetryThenAbort) {
    faulty_disk disk(4);
    disk.failures[0] = -1;
    // Each answer is used for one try, so the sector is asked about three times before the abort
    // ends the run.
    answers.answers = {DA_IO_RETRY, DA_IO_RETRY, DA_IO_ABORT};
    std::vector<std::uint8_t> buffer(4 * 512);
    EXPECT_FALSE(disk.op(DISK_OP_READ, 0, buffer.data(), 4, nullptr));
    EXPECT_EQ(answers.asked.size(), 3u);
}

TEST_F(RecoveryTest, AnEmptyRunWhoseTransferFailsSucceeds) {
    struct refusing : faulty_disk {
        refusing() : faulty_disk(1) {}
        // Refuses without touching done, so the 0 checked below has to come from op itself. With
        // no sector in the run there is nothing to recover or ask about, and the run counts as
        // done.
        bool raw_op(int, da_sector, void*, da_sector, da_sector*) override { return false; }
    } disk;
    da_sector done = 7;
    EXPECT_TRUE(disk.op(DISK_OP_READ, 0, nullptr, 0, &done));
    EXPECT_EQ(done, 0u);
    EXPECT_TRUE(answers.asked.empty());
}

TEST_F(RecoveryTest, CancelledDiskStopsAtTheFirstFailure) {
    faulty_disk disk(4);
    disk.failures[1] = -1;
    // Cancelling is looked at only once a transfer fails: the run then ends without asking, so
    // nobody has to answer for an operation that is already given up.
    disk.cancelled = true;
    std::vector<std::uint8_t> buffer(4 * 512);
    EXPECT_FALSE(disk.op(DISK_OP_READ, 0, buffer.data(), 4, nullptr));
    EXPECT_TRUE(answers.asked.empty());
    // A run that goes through whole is not affected.
    EXPECT_TRUE(disk.op(DISK_OP_READ, 2, buffer.data(), 2, nullptr));
}

TEST(DiskObject, RemappedSectorZeroReadsSectorOneFirst) {
    faulty_disk disk(8);
    disk.set_sector0_remap(true);
    std::vector<std::uint8_t> buffer(3 * 512);
    da_sector done = 0;
    EXPECT_TRUE(disk.op(DISK_OP_READ, 0, buffer.data(), 3, &done));
    EXPECT_EQ(done, 3u);
    // Sector s holds s + 1, so the first 2 means that logical sector 0 came from physical sector
    // 1. Logical sector 1 is not shifted and reads the same sector again.
    EXPECT_EQ(buffer[0], 2);  // physical sectors 1, 1, 2
    EXPECT_EQ(buffer[512], 2);
    EXPECT_EQ(buffer[1024], 3);
    EXPECT_TRUE(disk.sector0_remapped());
    // Runs not starting at 0 are not remapped.
    EXPECT_TRUE(disk.op(DISK_OP_READ, 1, buffer.data(), 1, nullptr));
    EXPECT_EQ(disk.log.back(), 1u);
}

// Under an overlay sectors 0 and 1 are the one real sector 1: a write that
// holds sector 1 would put its bytes over sector 0's, so it is refused whole
// and nothing of it reaches the medium; sector 0 alone lands in sector 1.
TEST(DiskObject, AnOverlaysSharedSectorIsNeverWrittenTwice) {
    // The refused runs are the ones that contain sector 1, whether they start at 0 or at 1. Sector
    // 0 alone and runs from 2 on are written.
    const struct {
        da_sector first, count;
        bool written;
    } cases[] = {
        {0, 1, true}, {0, 2, false}, {0, 4, false}, {1, 1, false}, {1, 3, false}, {2, 2, true},
    };
    // A medium that zeroes runs by its own call.
    struct zeroing_disk : faulty_disk {
        zeroing_disk() : faulty_disk(8) {}
        bool raw_zero(da_sector first, da_sector count) override {
            std::fill(data.begin() + first * 512, data.begin() + (first + count) * 512, 0);
            return true;
        }
    };
    for (const auto& c : cases) {
        zeroing_disk disk;
        disk.set_sector0_remap(true);
        const std::vector<std::uint8_t> before = disk.data;
        std::vector<std::uint8_t> buffer(c.count * 512);
        // Each sector of the buffer gets its own value, 0xA0, 0xA1 and so on, so a second write
        // over the shared sector would show.
        for (std::size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = static_cast<std::uint8_t>(0xA0 + i / 512);
        // Starts at a value that no case expects, so a refused run must set it to 0 and not just
        // leave it alone.
        da_sector done = 9;
        EXPECT_EQ(disk.op(DISK_OP_WRITE, c.first, buffer.data(), c.count, &done), c.written) << c.first << "+" << c.count;
        EXPECT_EQ(done, c.written ? c.count : 0u) << c.first << "+" << c.count;
        if (!c.written) {
            EXPECT_TRUE(disk.data == before) << c.first << "+" << c.count;
            EXPECT_TRUE(disk.log.empty());
            // Zeroing has to refuse the same runs as writing does. The medium's own raw_zero would
            // succeed, so the refusal is made before it is called.
            EXPECT_FALSE(disk.Zero(c.first, c.count));
            EXPECT_TRUE(disk.data == before) << c.first << "+" << c.count;
        } else {
            // Where the run's first sector lands on the medium: logical 0 goes to physical 1,
            // other sectors stay put.
            const da_sector real = c.first == 0 ? 1 : c.first;
            EXPECT_EQ(disk.data[real * 512], 0xA0);
            EXPECT_EQ(disk.data[0], before[0]);  // the overlay's own sector
        }
        EXPECT_TRUE(disk.sector0_remapped());
    }
    // Without the overlay the same runs are plain writes.
    faulty_disk plain(8);
    std::vector<std::uint8_t> two(2 * 512, 0xA5);
    EXPECT_TRUE(plain.op(DISK_OP_WRITE, 0, two.data(), 2, nullptr));
}

// Reads add to sectors_read and leave the written mark alone; a write sets the mark.
TEST(DiskObject, WritesMarkTheDiskAndReadsAreCounted) {
    faulty_disk disk(8);
    std::vector<std::uint8_t> buffer(4 * 512);
    EXPECT_TRUE(disk.op(DISK_OP_READ, 0, buffer.data(), 4, nullptr));
    EXPECT_EQ(disk.sectors_read.load(), 4u);
    EXPECT_FALSE(disk.written.load());
    EXPECT_TRUE(disk.op(DISK_OP_WRITE, 0, buffer.data(), 4, nullptr));
    EXPECT_TRUE(disk.written.load());
}

// A handle is unique only among living disks. Once the newest disk is gone its number goes to the
// next one made, so a handle kept past its disk's life may come to name another. The check needs
// no other disk to be made in between.
TEST(DiskObject, HandlesAreUniqueAndTheNewestIsGivenBack) {
    auto a = std::make_unique<faulty_disk>(1);
    auto b = std::make_unique<faulty_disk>(1);
    EXPECT_EQ(b->handle(), a->handle() + 1);
    const da_value newest = b->handle();
    b.reset();
    faulty_disk c(1);
    EXPECT_EQ(c.handle(), newest);
}

TEST(DiskObject, SectorSizeMustBeAPowerOfTwo) {
    faulty_disk disk(1);
    // A refused size leaves the old one in force: the disk still has 512 after all three. 513 is
    // there because it is just above a valid size.
    for (std::uint32_t bad : {0u, 1000u, 513u})
        EXPECT_FALSE(set_sector_size(&disk, bad)) << bad;
    EXPECT_EQ(disk.sector_size, 512u);
    ASSERT_TRUE(set_sector_size(&disk, 4096));
    EXPECT_EQ(disk.sector_size, 4096u);
}

TEST(DiskObject, SectorBuffersAreAlignedAndOwnedByTheirCaller) {
    sector_buffer small(512, 3);
    // The count defaults to one sector. A size that is not a power of two, like 1000 below, gives
    // an object that tests false and does not throw.
    sector_buffer large(4096);
    ASSERT_TRUE(small && large);
    EXPECT_EQ(small.size(), 3u * 512);
    EXPECT_EQ(large.size(), 4096u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(large.data()) % 4096, 0u);
    EXPECT_NE(small.data(), large.data());
    EXPECT_FALSE(sector_buffer(1000));
}

TEST(DiskObject, SpeedSamplesNeedTimeAndSectors) {
    faulty_disk disk(256);
    // With no measurement running there is nothing to wait for, and the call returns true. Once
    // one has started, an early sample returns false and keeps measuring; passing true ends the
    // measurement even though it is too early.
    EXPECT_TRUE(sample_speed(&disk, false));  // not measuring
    start_speed_measure(&disk);
    std::vector<std::uint8_t> buffer(200 * 512);
    ASSERT_TRUE(disk.op(DISK_OP_READ, 0, buffer.data(), 200, nullptr));
    EXPECT_FALSE(sample_speed(&disk, false));  // far less than 550 ms
    EXPECT_TRUE(disk.measuring);
    EXPECT_FALSE(sample_speed(&disk, true));
    EXPECT_FALSE(disk.measuring);
    EXPECT_EQ(disk.speed, 1000u);
}

TEST(DiskObject, ModelTextCollapsesSeparators) {
    faulty_disk disk(1);
    const char raw[] = "  ACME\0\0\0 Drive\t\t9000  ";
    // The length is passed explicitly, so the zero bytes inside the text do not end it; they count
    // as separators like blanks and tabs. The minus one leaves out the literal's own terminator.
    set_model_text(&disk, raw, sizeof raw - 1);
    EXPECT_EQ(disk.model_text, "ACME Drive 9000");
    set_model_text(&disk, "   ", 3);
    EXPECT_EQ(disk.model_text, "");
}

TEST(DiskObject, GeometryAndChsLimits) {
    faulty_disk disk(1);
    disk.last_sector = 20'000'000'000ull;  // well beyond 2^32 sectors
    // The second number is the highest head, so 254 means 255 heads. The highest cylinder is
    // 20,000,000,000 / 255 / 63 = 1,244,942, far beyond what CHS addresses can reach.
    set_geometry(&disk, 63, 254);
    EXPECT_EQ(disk.highest_cylinder, 20'000'000'000ull / 255 / 63);
    EXPECT_EQ(cylinder_limit(&disk), 1023u);
    // The last sector CHS can reach with cylinders 0 to 1023 is 1024 * 255 * 63 - 1 = 16,450,559.
    // With 16 heads, set below, the cylinder limit is 4095 instead.
    EXPECT_EQ(chs_limit_last_sector(&disk), 1024ull * 255 * 63 - 1);
    set_geometry(&disk, 63, 15);
    EXPECT_EQ(cylinder_limit(&disk), 4095u);
}

// --- real files and loop devices -------------------------------------------

std::vector<std::uint8_t> pattern(std::size_t bytes, unsigned seed) {
    // The product repeats every 256 bytes, and the i / 4096 term adds one for each 4 KiB, so data
    // that landed 4 KiB off compares unequal. The seed shifts all bytes by 7 a step, which tells
    // one run's data from the last one's.
    std::vector<std::uint8_t> data(bytes);
    for (std::size_t i = 0; i < bytes; ++i)
        data[i] = static_cast<std::uint8_t>((i * 131 + seed * 7 + i / 4096) & 0xFF);
    return data;
}

// Reads the backing file directly and not through the disk object, so callers flush the disk
// first. Failures are reported with EXPECT, and the vector then still comes back, filled with
// zeros where nothing was read.
std::vector<std::uint8_t> read_file(const std::string& path, std::uint64_t offset, std::size_t bytes) {
    std::vector<std::uint8_t> data(bytes);
    int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::pread(fd, data.data(), bytes, static_cast<off_t>(offset)), static_cast<ssize_t>(bytes));
    ::close(fd);
    return data;
}

// Gives a pointer at a chosen distance from a 4096-byte boundary: with a block at 0x1001 and
// offset 3, data is 0x2003. Rounding up takes at most 4095 of the 8192 spare bytes, which leaves
// ample room for the small offsets used here. data points into block and lives only as long as it.
struct aligned_buffer {
    explicit aligned_buffer(std::size_t bytes, std::size_t offset = 0)
        : block(new std::uint8_t[bytes + 8192]) {
        auto address = reinterpret_cast<std::uintptr_t>(block.get());
        data = reinterpret_cast<std::uint8_t*>(((address + 4095) & ~std::uintptr_t(4095)) + offset);
    }
    std::unique_ptr<std::uint8_t[]> block;
    std::uint8_t* data;
};

// Writes runs through the disk, reads them back, and checks the backing
// file byte for byte (through the disk's own cache-free path and cmp).
void exercise_runs(disk_u& disk, const std::string& backing) {
    const std::size_t ss = disk.sector_size;
    // The first sector alone, a short run from an odd sector, a long run, and the last four
    // sectors. The disk must have at least 356 sectors for the third run to fit.
    const da_sector runs[][2] = {{0, 1}, {1, 7}, {100, 256}, {disk.last_sector - 3, 4}};
    unsigned seed = 1;
    for (const auto& run : runs) {
        // Direct I/O wants aligned memory, so a buffer 3 bytes off a boundary makes the disk cope
        // with a caller that does not supply it.
        for (std::size_t misalign : {std::size_t(0), std::size_t(3)}) {
            const std::size_t bytes = run[1] * ss;
            auto data = pattern(bytes, seed++);
            aligned_buffer out(bytes, misalign);
            std::memcpy(out.data, data.data(), bytes);
            da_sector done = 0;
            ASSERT_TRUE(disk.op(DISK_OP_WRITE, run[0], out.data, run[1], &done));
            EXPECT_EQ(done, run[1]);
            aligned_buffer in(bytes, misalign);
            std::memset(in.data, 0, bytes);
            ASSERT_TRUE(disk.op(DISK_OP_READ, run[0], in.data, run[1], &done));
            EXPECT_EQ(std::memcmp(in.data, data.data(), bytes), 0) << "run at " << run[0];
            // The backing file is compared next, outside the disk object, so what the disk wrote
            // has to be pushed down to it first.
            ASSERT_TRUE(disk.flush());
            EXPECT_EQ(read_file(backing, run[0] * ss, bytes), data) << "run at " << run[0];
        }
    }
    // The whole device agrees with a copy taken through the disk object.
    wipertest::TempDir dir;
    const std::string copy = dir.file("copy");
    {
        // The stream lives in a block of its own, so the copy is flushed and closed before cmp
        // opens it.
        std::ofstream out(copy, std::ios::binary);
        const da_sector chunk = 256;
        aligned_buffer buffer(chunk * ss);
        for (da_sector s = 0; s <= disk.last_sector; s += chunk) {
            // The last chunk is cut to what is left, because a read past the last sector would
            // fail.
            da_sector n = std::min<da_sector>(chunk, disk.last_sector + 1 - s);
            ASSERT_TRUE(disk.op(DISK_OP_READ, s, buffer.data, n, nullptr));
            out.write(reinterpret_cast<const char*>(buffer.data), static_cast<std::streamsize>(n * ss));
        }
    }
    EXPECT_EQ(wipertest::run_command("cmp -s '" + copy + "' '" + backing + "'"), 0);
}

// Runs made zeros by the medium's own call read back as zeros, from the
// medium too, with the sectors around them untouched; the disk counts as
// written, and nothing past its end is zeroed.
void exercise_zero(disk_u& disk, const std::string& backing) {
    const std::size_t ss = disk.sector_size;
    const da_sector sectors = disk.last_sector + 1;
    // Holds what the whole medium should contain. Each zeroed run is cleared here as well, so the
    // comparisons at the end also cover the neighbouring sectors.
    std::vector<std::uint8_t> want = pattern(sectors * ss, 9);
    aligned_buffer buffer(sectors * ss);
    std::memcpy(buffer.data, want.data(), want.size());
    ASSERT_TRUE(disk.op(DISK_OP_WRITE, 0, buffer.data, sectors, nullptr));
    ASSERT_TRUE(disk.flush());
    // The fill above has marked the disk as written. Clearing the mark means the later check can
    // only pass if Zero sets it.
    disk.written.store(false);
    // One sector between untouched ones, a long run, and the very last sector. The second run ends
    // at sector 308, so the disk must be larger than that.
    const da_sector runs[][2] = {{1, 1}, {9, 300}, {sectors - 1, 1}};
    for (const auto& run : runs) {
        ASSERT_TRUE(disk.Zero(run[0], run[1])) << "run at " << run[0];
        std::fill(want.begin() + static_cast<std::ptrdiff_t>(run[0] * ss),
                  want.begin() + static_cast<std::ptrdiff_t>((run[0] + run[1]) * ss), 0);
    }
    EXPECT_TRUE(disk.written.load());
    // The run begins on the last sector and goes one past it. It is refused, and the checks below
    // confirm that nothing else changed.
    EXPECT_FALSE(disk.Zero(sectors - 1, 2));
    ASSERT_TRUE(disk.op(DISK_OP_READ, 0, buffer.data, sectors, nullptr));
    EXPECT_EQ(std::memcmp(buffer.data, want.data(), want.size()), 0);
    ASSERT_TRUE(disk.flush());
    EXPECT_EQ(read_file(backing, 0, want.size()), want);
}

TEST(ImageFileDisk, ReadsAndWritesRunsOfSectors) {
    wipertest::TempDir dir;
    const std::string image = dir.file("disk.img");
    ASSERT_EQ(wipertest::run_command("truncate -s 4M '" + image + "'"), 0);
    bool ok = false;
    disk_u disk(image, true, &ok);
    ASSERT_TRUE(ok);
    wipertest::GuardedWrites writes(&disk);
    EXPECT_TRUE(disk.valid);
    EXPECT_TRUE(disk.is_writable());
    EXPECT_EQ(disk.sector_size, 512u);
    EXPECT_EQ(disk.sector_count(), 8192u);
    EXPECT_EQ(disk.device_path, image);
    // Unlike the loop devices below, an image file is read and written through the cache, so tests
    // that depend on cache behaviour can use it as it is.
    EXPECT_FALSE(disk.direct_io()) << "image files go through the page cache";
    EXPECT_TRUE(disk.op(DISK_OP_REREAD_TABLE, 0, nullptr, 0, nullptr));  // never written
    exercise_runs(disk, image);
    EXPECT_TRUE(disk.written.load());
    // A re-read that succeeds clears the written mark, since the table then in use is the one on
    // the medium.
    EXPECT_TRUE(disk.op(DISK_OP_REREAD_TABLE, 0, nullptr, 0, nullptr));
    EXPECT_FALSE(disk.written.load());
    EXPECT_FALSE(disk.op(4, 0, nullptr, 0, nullptr));
}

// Whether the page of the file at byte offset is in the page cache.
bool page_cached(const std::string& file, std::uint64_t offset) {
    // Mapping the page does not load it, so mincore can report on it without changing the answer.
    // Reading the byte instead would bring the page in. The offset is rounded down to a page
    // start, as mmap demands, and the mapping stays good after the descriptor is closed. A failed
    // open, mmap or mincore also gives false.
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const long page = ::sysconf(_SC_PAGESIZE);
    const off_t at = static_cast<off_t>(offset / page * page);
    void* map = ::mmap(nullptr, static_cast<std::size_t>(page), PROT_READ, MAP_SHARED, fd, at);
    ::close(fd);
    if (map == MAP_FAILED) return false;
    unsigned char resident = 0;
    const bool ok = ::mincore(map, static_cast<std::size_t>(page), &resident) == 0;
    ::munmap(map, static_cast<std::size_t>(page));
    return ok && (resident & 1) != 0;
}

// What a disk wrote is flushed and dropped from the cache before it is read
// back, so the read reaches the medium; reads of other places leave the
// cache alone (a resize reads far more than it reads back).
TEST(ImageFileDisk, OnlyAReadOfWrittenPagesDropsTheCache) {
    wipertest::TempDir dir;
    const std::string image = dir.file("disk.img");
    // Writes real zeros instead of using truncate: reads of holes do not fill the cache, and the
    // checks below need pages that do get cached.
    ASSERT_EQ(wipertest::run_command("head -c 8M /dev/zero > '" + image + "'"), 0);
    bool ok = false;
    disk_u disk(image, true, &ok);
    ASSERT_TRUE(ok);
    wipertest::GuardedWrites writes(&disk);
    aligned_buffer buffer(8 * 512);
    std::memset(buffer.data, 0x5A, 8 * 512);
    // The written run is sectors 16 to 23, bytes 8192 to 12287, which is exactly one 4 KiB page.
    // Sector 24 therefore begins the next page, and sector 23 is the last one written.
    const da_sector written = 16, elsewhere = 8192;  // 8 KiB and 4 MiB in
    ASSERT_TRUE(disk.op(DISK_OP_READ, elsewhere, buffer.data, 8, nullptr));
    // Shows that the far page is cached to begin with; without this the later check that it was
    // dropped would prove nothing.
    ASSERT_TRUE(page_cached(image, elsewhere * 512));
    // The read just done put zeros in the buffer, so the pattern has to be set again before it is
    // written.
    std::memset(buffer.data, 0x5A, 8 * 512);
    ASSERT_TRUE(disk.op(DISK_OP_WRITE, written, buffer.data, 8, nullptr));
    // Another page, even the next one: nothing dropped.
    ASSERT_TRUE(disk.op(DISK_OP_READ, written + 8, buffer.data, 8, nullptr));
    EXPECT_TRUE(page_cached(image, elsewhere * 512));
    EXPECT_TRUE(page_cached(image, written * 512));
    // A read that touches one written sector drops the whole cache first.
    ASSERT_TRUE(disk.op(DISK_OP_READ, written + 7, buffer.data, 1, nullptr));
    EXPECT_EQ(buffer.data[0], 0x5A);
    // The far page serves as the witness: it was neither written nor read back, so its absence
    // shows that the whole cache of the file was dropped.
    EXPECT_FALSE(page_cached(image, elsewhere * 512));
    // Dropped once: the next read of it leaves the cache alone.
    ASSERT_TRUE(disk.op(DISK_OP_READ, elsewhere, buffer.data, 8, nullptr));
    ASSERT_TRUE(disk.op(DISK_OP_READ, written, buffer.data, 8, nullptr));
    // The far page was read in again first, and the read of the once-written sectors then left it
    // there: after one drop those pages no longer count as unread writes.
    EXPECT_TRUE(page_cached(image, elsewhere * 512));
}

TEST(ImageFileDisk, ZeroedRunsReadAsZeros) {
    wipertest::TempDir dir;
    const std::string image = dir.file("disk.img");
    ASSERT_EQ(wipertest::run_command("truncate -s 4M '" + image + "'"), 0);
    bool ok = false;
    disk_u disk(image, true, &ok);
    ASSERT_TRUE(ok);
    wipertest::GuardedWrites writes(&disk);
    exercise_zero(disk, image);
}

// The holes of a sparse image read as zeros, up to its end, without the
// kernel making cached pages of zeros for them.
TEST(ImageFileDisk, HolesReadAsZerosWithoutFillingTheCache) {
    wipertest::TempDir dir;
    const std::string image = dir.file("sparse.img");
    const std::size_t size = 8 << 20;
    ASSERT_EQ(wipertest::run_command("truncate -s 8M '" + image + "'"), 0);
    std::vector<std::uint8_t> want(size, 0);
    const int fd = ::open(image.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // Two 4 KiB blocks of data, at 1 MiB and 7 MiB, so there are holes before, between and after
    // them. The last one reaches the end of the file.
    for (std::size_t at : {std::size_t(1) << 20, std::size_t(7) << 20}) {
        std::fill(want.begin() + static_cast<std::ptrdiff_t>(at), want.begin() + static_cast<std::ptrdiff_t>(at + 4096),
                  0x5A);
        ASSERT_EQ(::pwrite(fd, want.data() + at, 4096, static_cast<off_t>(at)), 4096);
    }
    ASSERT_EQ(::fsync(fd), 0);
    // A file system that does not report holes gives the end of the file as the first one. The
    // check for cached pages is then left out, while the contents are still compared.
    const bool holes = ::lseek(fd, 0, SEEK_HOLE) < static_cast<off_t>(size);
    ::close(fd);
    bool ok = false;
    disk_u disk(image, true, &ok);
    ASSERT_TRUE(ok);
    wipertest::GuardedWrites writes(&disk);
    aligned_buffer buffer(size);
    // The buffer starts full of 0xEE, so zeros for a hole must really be filled in; a skipped
    // range would show.
    std::memset(buffer.data, 0xEE, size);
    ASSERT_TRUE(disk.op(DISK_OP_READ, 0, buffer.data, size / 512, nullptr));
    EXPECT_EQ(std::memcmp(buffer.data, want.data(), size), 0);
    // A run that starts in a hole and ends in data, then one inside data.
    ASSERT_TRUE(disk.op(DISK_OP_READ, 2040, buffer.data, 16, nullptr));
    // Data begins at 1 MiB, which is sector 2048. The run from 2040 thus takes eight sectors of
    // hole and eight of data, and the next one, from 2049, lies wholly in data.
    EXPECT_EQ(std::memcmp(buffer.data, want.data() + 2040 * 512, 16 * 512), 0);
    ASSERT_TRUE(disk.op(DISK_OP_READ, 2049, buffer.data, 2, nullptr));
    EXPECT_EQ(std::memcmp(buffer.data, want.data() + 2049 * 512, 2 * 512), 0);
    if (holes) {
        EXPECT_FALSE(page_cached(image, 4 << 20)) << "a hole's page was made";
    }
}

TEST(ImageFileDisk, DiskOfMoreThan2To32SectorsIsModelledWhole) {
    wipertest::TempDir dir;
    const std::string image = dir.file("big.img");
    // Sixteen sectors more than a 32-bit number can count, a little over 2 TiB. The file is
    // sparse, so only the few written sectors take space.
    const da_sector sectors = (1ull << 32) + 16;
    if (wipertest::run_command("truncate -s " + std::to_string(sectors * 512) + " '" + image + "' 2>/dev/null") != 0)
        GTEST_SKIP() << "the temporary file system takes no sparse file of 2 TiB";
    bool ok = false;
    disk_u disk(image, true, &ok);
    ASSERT_TRUE(ok);
    wipertest::GuardedWrites writes(&disk);
    EXPECT_EQ(disk.sector_count(), sectors);
    // Cut to 32 bits this becomes sector 9, so the bytes at sector 9 are checked afterwards to be
    // still zero.
    const da_sector far = (1ull << 32) + 9;
    aligned_buffer out(2 * 512);
    std::memset(out.data, 0x6D, 2 * 512);
    ASSERT_TRUE(disk.op(DISK_OP_WRITE, far, out.data, 2, nullptr));
    ASSERT_TRUE(disk.flush());
    EXPECT_EQ(read_file(image, far * 512, 1024), std::vector<std::uint8_t>(1024, 0x6D));
    // Nothing landed where a 32-bit sector number would have put it.
    EXPECT_EQ(read_file(image, 9 * 512, 512), std::vector<std::uint8_t>(512, 0));
    aligned_buffer in(512);
    ASSERT_TRUE(disk.op(DISK_OP_READ, disk.last_sector, in.data, 1, nullptr));
    // The last sector can be read alone, but a run that goes one sector beyond it fails.
    EXPECT_FALSE(disk.op(DISK_OP_READ, disk.last_sector, in.data, 2, nullptr));
}

TEST(ImageFileDisk, NothingIsWrittenBeyondTheLastSector) {
    wipertest::TempDir dir;
    const std::string image = dir.file("disk.img");
    ASSERT_EQ(wipertest::run_command("truncate -s 8K '" + image + "'"), 0);
    bool ok = false;
    disk_u disk(image, true, &ok);
    ASSERT_TRUE(ok);
    wipertest::GuardedWrites writes(&disk);
    std::vector<std::uint8_t> buffer(4 * 512, 0x55);
    da_sector done = 0;
    // The image has 16 sectors, 0 to 15, and the run asks for 14 to 17. With no question hook
    // installed the first sector past the end aborts it. The file size is checked because a plain
    // write there would have made the file longer.
    EXPECT_FALSE(disk.op(DISK_OP_WRITE, 14, buffer.data(), 4, &done));
    EXPECT_EQ(done, 2u);  // the two sectors that exist, then abort
    struct stat st {};
    ASSERT_EQ(::stat(image.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 8192);
}

TEST(ImageFileDisk, MissingOrEmptyFilesAreNoDisks) {
    wipertest::TempDir dir;
    bool ok = true;
    // The constructor reports failure through ok and does not throw, so the object exists either
    // way and callers must look at the flag. A folder opens for reading but is no disk either.
    disk_u missing(dir.file("none"), true, &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(wipertest::run_command("touch '" + dir.file("empty") + "'"), 0);
    disk_u empty(dir.file("empty"), true, &ok);
    EXPECT_FALSE(ok);
    disk_u folder(dir.path(), true, &ok);
    EXPECT_FALSE(ok);
}

class LoopDiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the tests of this class need not
        // ask again whether loop devices can be made.
        if (auto reason = wipertest::LoopDevice::unavailable_reason(); !reason.empty())
            GTEST_SKIP() << reason;
    }
    wipertest::TempDir dir;
};

TEST_F(LoopDiskTest, LoopDeviceReadsAndWritesRunsOfSectors) {
    wipertest::LoopDevice loop(dir.file("loop.img"), 8 << 20);
    ASSERT_TRUE(loop.ok());
    bool ok = false;
    disk_u disk(loop.device(), true, &ok);
    ASSERT_TRUE(ok);
    wipertest::GuardedWrites writes(&disk);
    EXPECT_TRUE(disk.is_block_device());
    EXPECT_TRUE(disk.is_writable());
    EXPECT_EQ(disk.write_refusal(), 0);
    EXPECT_EQ(disk.sector_size, 512u);
    EXPECT_EQ(disk.sector_count(), (8u << 20) / 512);
    EXPECT_TRUE(disk.direct_io());
    exercise_runs(disk, loop.image());
    // The re-read reports what the kernel said: a loop device without
    // partition scanning refuses it, and the disk stays marked written.
    ASSERT_TRUE(disk.written.load());
    // Either outcome is allowed, as it depends on the kernel, but the two must agree: success
    // clears the mark, refusal leaves it set.
    const bool reread = disk.op(DISK_OP_REREAD_TABLE, 0, nullptr, 0, nullptr);
    EXPECT_EQ(reread, !disk.written.load());
}

TEST_F(LoopDiskTest, LoopDeviceWith4096ByteSectors) {
    wipertest::LoopDevice loop(dir.file("loop4k.img"), 16 << 20, 4096);
    ASSERT_TRUE(loop.ok());
    bool ok = false;
    disk_u disk(loop.device(), true, &ok);
    ASSERT_TRUE(ok);
    wipertest::GuardedWrites writes(&disk);
    EXPECT_EQ(disk.sector_size, 4096u);
    EXPECT_EQ(disk.sector_count(), (16u << 20) / 4096);
    // The runs are counted in the disk's own sectors, so the same numbers now cover eight times
    // the bytes, and the buffer 3 bytes off is off for 4096-byte blocks too.
    exercise_runs(disk, loop.image());
}

TEST_F(LoopDiskTest, ZeroedRunsReadAsZeros) {
    for (unsigned sector : {0u, 4096u}) {
        SCOPED_TRACE(sector);
        // Each round has its own file, loop device and disk. They go in reverse order at the end
        // of the round, so the disk is closed before the loop device under it.
        wipertest::LoopDevice loop(dir.file("zero" + std::to_string(sector) + ".img"), 8 << 20, sector);
        ASSERT_TRUE(loop.ok());
        bool ok = false;
        disk_u disk(loop.device(), true, &ok);
        ASSERT_TRUE(ok);
        wipertest::GuardedWrites writes(&disk);
        exercise_zero(disk, loop.image());
    }
}

TEST_F(LoopDiskTest, CachedDiskReadsTheMediumAfterItsOwnWrites) {
    wipertest::LoopDevice loop(dir.file("cached.img"), 1 << 20);
    ASSERT_TRUE(loop.ok());
    bool ok = false;
    disk_u disk(loop.device(), true, &ok);
    ASSERT_TRUE(ok);
    wipertest::GuardedWrites writes(&disk);
    // Switches the device from direct I/O to the page cache. With direct I/O there would be no
    // cached copy to go stale, and the test would show nothing.
    ASSERT_TRUE(disk.use_cached_io());
    EXPECT_FALSE(disk.direct_io());
    std::vector<std::uint8_t> written(512, 0xA1);
    ASSERT_TRUE(disk.op(DISK_OP_WRITE, 10, written.data(), 1, nullptr));
    ASSERT_TRUE(disk.flush());
    // The medium changes behind the disk's cache.
    std::vector<std::uint8_t> medium(512, 0xB2);
    int fd = ::open(loop.image().c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, medium.data(), 512, 10 * 512), 512);
    ::fsync(fd);
    ::close(fd);
    std::vector<std::uint8_t> read(512);
    // The disk's cache still holds 0xA1 for this sector while the file below has 0xB2. Only a read
    // that drops the cached page first returns what is on the medium, which is what makes reading
    // back a write a real check.
    ASSERT_TRUE(disk.op(DISK_OP_READ, 10, read.data(), 1, nullptr));
    EXPECT_EQ(read, medium);
}

// The kernel writes a device's cache back on its last close only: a disk
// that wrote through the cache and goes while someone else holds the device
// (udev's probe after a write does) must have synced first, or its blocks
// wait in the cache while the device is judged or detached.
TEST_F(LoopDiskTest, ACachedDiskSyncsWhenItGoesWhileTheDeviceIsHeld) {
    wipertest::LoopDevice loop(dir.file("held.img"), 1 << 20);
    ASSERT_TRUE(loop.ok());
    const int holder = ::open(loop.device().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    std::vector<std::uint8_t> written(512, 0xC3);
    {
        bool ok = false;
        disk_u disk(loop.device(), true, &ok);
        ASSERT_TRUE(ok);
        wipertest::GuardedWrites writes(&disk);
        ASSERT_TRUE(disk.use_cached_io());
        ASSERT_TRUE(disk.op(DISK_OP_WRITE, 7, written.data(), 1, nullptr));
    }
    EXPECT_EQ(read_file(loop.image(), 7 * 512, 512), written);
    ::close(holder);
}

TEST_F(LoopDiskTest, MountedFileSystemIsNotOpenedForWriting) {
    if (!wipertest::have_program("mkfs.ext2") || !wipertest::have_program("mount"))
        GTEST_SKIP() << "mkfs.ext2 or mount is missing";
    wipertest::LoopDevice loop(dir.file("fs.img"), 8 << 20);
    ASSERT_TRUE(loop.ok());
    ASSERT_EQ(wipertest::run_command("mkfs.ext2 -q '" + loop.device() + "'"), 0);
    const std::string mountpoint = dir.file("mnt");
    ASSERT_EQ(wipertest::run_command("mkdir '" + mountpoint + "'"), 0);
    if (wipertest::run_command("mount '" + loop.device() + "' '" + mountpoint + "' 2>/dev/null") != 0)
        GTEST_SKIP() << "ext2 cannot be mounted here";
    // Unmounts on every way out of the test, a failed ASSERT included. It is declared after the
    // loop device and before the disk, so the disk closes first, then the file system is
    // unmounted, and the device is detached last.
    struct unmount {
        std::string at;
        ~unmount() { wipertest::run_command("umount '" + at + "'"); }
    } guard{mountpoint};

    const auto before = read_file(loop.image(), 0, 4096);
    bool ok = false;
    disk_u disk(loop.device(), true, &ok);
    // Opening succeeds although writing was asked for and refused: a disk in use can still be
    // read, and the refusal is told separately by is_writable and write_refusal.
    ASSERT_TRUE(ok);
    wipertest::GuardedWrites writes(&disk);
    EXPECT_FALSE(disk.is_writable());
    EXPECT_EQ(disk.write_refusal(), EBUSY);
    std::vector<std::uint8_t> buffer(4096);
    EXPECT_TRUE(disk.op(DISK_OP_READ, 0, buffer.data(), 8, nullptr));
    std::vector<std::uint8_t> marks(4096, 0xA5);
    EXPECT_FALSE(disk.op(DISK_OP_WRITE, 0, marks.data(), 8, nullptr));
    // The mounted driver may rewrite its super block (at 1024) at any time;
    // the boot block before it is never touched, and no mark may show.
    const auto after = read_file(loop.image(), 0, 4096);
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 1024, before.begin()));
    // Sixteen mark bytes in a row anywhere in the first 4 KiB would mean that part of the refused
    // write had landed.
    EXPECT_EQ(std::search(after.begin(), after.end(), marks.begin(), marks.begin() + 16), after.end());
}

TEST_F(LoopDiskTest, AnOpenDiskKeepsOthersFromWritingIt) {
    wipertest::LoopDevice loop(dir.file("busy.img"), 1 << 20);
    ASSERT_TRUE(loop.ok());
    bool ok = false;
    disk_u first(loop.device(), true, &ok);
    ASSERT_TRUE(ok && first.is_writable());
    // The refusal holds between two objects of one process too, so a second disk object on the
    // same device is good for reading only while the first one is open.
    disk_u second(loop.device(), true, &ok);
    ASSERT_TRUE(ok);
    EXPECT_FALSE(second.is_writable());
    EXPECT_EQ(second.write_refusal(), EBUSY);
}

TEST(ImageFileDisk, ThreadsShareOneDisk) {
    wipertest::TempDir dir;
    const std::string image = dir.file("disk.img");
    ASSERT_EQ(wipertest::run_command("truncate -s 2M '" + image + "'"), 0);
    bool ok = false;
    disk_u disk(image, true, &ok);
    ASSERT_TRUE(ok);
    wipertest::GuardedWrites writes(&disk);
    // The action's workers write under its guard, handed over as its own
    // threads are.
    const std::shared_ptr<Processor::ThreadHandOver> action = Processor::CurrentHandOver();
    // Takes the hand-over by value, so each thread has its own share of it, and the disk by
    // reference, which is why both threads are joined before the disk goes. Each thread must set
    // the hand-over itself before its first write.
    auto worker = [&disk, action](unsigned id) {
        Processor::SetHandOver(action);
        // Thread 1 uses a buffer 5 bytes off alignment while thread 0 uses an aligned one, so both
        // ways of transfer run at the same time on one disk.
        aligned_buffer buffer(64 * 512, id == 1 ? 5 : 0);
        for (int round = 0; round < 20; ++round) {
            // Thread 0 covers sectors 0 to 1279 and thread 1 covers 2048 to 3327, both inside the
            // 4096 sectors of the image. The ranges do not meet, so each thread must read back its
            // own bytes.
            const da_sector first = id * 2048 + round * 64;
            // Thread 0 writes the values 0 to 19 and thread 1 writes 40 to 59, so bytes that
            // crossed over from the other thread would be noticed.
            std::memset(buffer.data, static_cast<int>(id * 40 + round), 64 * 512);
            EXPECT_TRUE(disk.op(DISK_OP_WRITE, first, buffer.data, 64, nullptr));
            std::memset(buffer.data, 0, 64 * 512);
            EXPECT_TRUE(disk.op(DISK_OP_READ, first, buffer.data, 64, nullptr));
            EXPECT_EQ(buffer.data[64 * 512 - 1], static_cast<std::uint8_t>(id * 40 + round));
        }
    };
    std::thread a(worker, 0), b(worker, 1);
    a.join();
    b.join();
    EXPECT_TRUE(disk.flush());
}

}  // namespace

}  // namespace disk_io_test
