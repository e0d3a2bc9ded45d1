// diskappdrv queue on loop devices of the test's own, judged from outside:
// the bytes of the medium, sfdisk, blkid, fsck.vfat and mtools.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "loop_device.h"
#include "temp_dir.h"

namespace diskappdrv_queue_test {

// Runs the program's queue command against a freshly partitioned loop device and compares the
// medium with a snapshot taken just before. The fixture's SetUp fills the disk with an old byte,
// writes the partition table and two FAT file systems, then asks the program for its item list and
// files the item numbers by first sector. A test picks items by sector, hands them to Queue with a
// mode, and reads the ranges and operations the program reports. It then rereads the image and the
// partition table to see what really changed. The last test needs no loop device and lists a
// sparse image file.
constexpr uint64_t kDiskBytes = 96ull << 20;
// Differs from both zero and kPattern, so a sector left alone can't pass for a wiped one, nor a
// zeroed one for an untouched one.
constexpr uint8_t kOldFill = 0xC3;
// Must equal the write value of the [Fives] algorithm that SetUp puts into algoritm.ini.
constexpr uint8_t kPattern = 0x5A;

// Two FAT16 primaries side by side (the first active), a gap, a Linux
// primary and an extended partition with two logicals.
const char kQueueLayout[] =
    "label: dos\n"
    "start=2048, size=32768, type=6, bootable\n"
    "start=34816, size=32768, type=6\n"
    "start=100352, size=8192, type=83\n"
    "start=108544, size=32768, type=5\n"
    "start=110592, size=8192, type=83\n"
    "start=120832, size=8192, type=83\n";

using QueueRun = wipertest::CommandOutput;

// Drops stderr, so that exact comparisons of the output, such as "vfat\n" or an empty directory
// listing, see standard output alone.
QueueRun QueueCommand(const std::string& command) { return wipertest::run_output(command + " 2>/dev/null"); }

// Returns the raw status of std::system, not an exit code; callers may only compare it with 0.
int QueueShell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

std::vector<uint8_t> QueueRead(const std::string& path) {
    std::vector<uint8_t> data(kDiskBytes);
    const int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a value.
    // After a failed read the test goes on with zeros in the buffer.
    EXPECT_EQ(::pread(fd, data.data(), data.size(), 0), static_cast<ssize_t>(data.size()));
    ::close(fd);
    return data;
}

// Sectors [first, first + count) hold the pattern, every other byte is as
// before.
::testing::AssertionResult OnlyRangeWiped(const std::vector<uint8_t>& after, const std::vector<uint8_t>& before,
                                          uint64_t first, uint64_t count) {
    for (uint64_t o = 0; o < after.size(); ++o) {
        // For first 67584 and count 32768 the wiped bytes run from 34603008 up to, but not
        // including, 51380224.
        const bool inside = o >= first * 512 && o < (first + count) * 512;
        // Outside the range the byte comes from `before`, which therefore has to be as long as
        // `after`.
        const uint8_t want = inside ? kPattern : before[o];
        if (after[o] != want)
            return ::testing::AssertionFailure()
                   << "sector " << o / 512 << " byte " << o % 512 << " is " << int(after[o]) << ", not " << int(want);
    }
    return ::testing::AssertionSuccess();
}

// Sectors [first, first + count) are the same before and after.
::testing::AssertionResult Unchanged(const std::vector<uint8_t>& after, const std::vector<uint8_t>& before,
                                     uint64_t first, uint64_t count) {
    // The range must lie within both buffers, as nothing checks it here; a count of 0 succeeds.
    for (uint64_t o = first * 512; o < (first + count) * 512; ++o)
        if (after[o] != before[o]) return ::testing::AssertionFailure() << "sector " << o / 512 << " changed";
    return ::testing::AssertionSuccess();
}

// Each test gets its own disk and temporary directory, so wipes and deleted partitions don't carry
// over from one test to the next.
class DiskappdrvQueue : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip returns from SetUp at once and the test body doesn't run, so nothing below is
        // needed for a skipped test.
        if (auto reason = wipertest::LoopDevice::unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
        for (const char* tool : {"sfdisk", "mkfs.vfat", "fsck.vfat", "blkid", "mcopy", "mdir"})
            if (QueueShell(std::string("command -v ") + tool) != 0) GTEST_SKIP() << tool << " is missing";
        std::ofstream(dir.file("algoritm.ini"), std::ios::binary)
            << "[COMMON]\r\nCP = UTF-8\r\n\r\n[Fives]\r\nwrite = 0x5A\r\n";
        loop = std::make_unique<wipertest::LoopDevice>(dir.file("disk.img"), kDiskBytes);
        ASSERT_TRUE(loop->ok());
        {
            std::vector<uint8_t> fill(1 << 20, kOldFill);
            const int fd = ::open(loop->device().c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            // The disk size has to be a multiple of the 1 MiB buffer; here it takes 96 full
            // writes.
            for (uint64_t at = 0; at < kDiskBytes; at += fill.size())
                ASSERT_EQ(::pwrite(fd, fill.data(), fill.size(), static_cast<off_t>(at)), ssize_t(fill.size()));
            ::fsync(fd);
            ::close(fd);
        }
        std::ofstream(dir.file("layout")) << kQueueLayout;
        // The table goes on after the fill, which would otherwise overwrite it, and before the
        // file systems.
        ASSERT_EQ(QueueShell("sfdisk -q " + loop->device() + " < " + dir.file("layout")), 0);
        std::ofstream(dir.file("note.txt")) << "a file the wipe must take\n";
        for (uint64_t first : {2048, 34816}) {
            const std::string at = std::to_string(first);
            // --offset counts sectors of 512 bytes, while the last argument counts blocks of 1024:
            // 16384 blocks are the partition's 32768 sectors.
            ASSERT_EQ(QueueShell("mkfs.vfat -F 16 --offset " + at + " " + loop->device() + " 16384"), 0);
            // mtools takes the offset after @@ in bytes, so sector 2048 becomes 1048576.
            ASSERT_EQ(QueueShell("mcopy -i " + loop->device() + "@@" + std::to_string(first * 512) + " " +
                                 dir.file("note.txt") + " ::NOTE.TXT"),
                      0);
        }
        // The data went in through the loop device but is read back from the image file, so cached
        // writes must reach the image before the snapshot.
        QueueShell("sync");
        const QueueRun list = Driver("list");
        ASSERT_EQ(list.status, 0) << list.out;
        for (const std::string& line : list.starting("item ")) {
            std::istringstream fields(line.substr(5));
            uint64_t n = 0, first = 0;
            uint32_t kind = 0, disk = 0, partition = 0;
            fields >> n >> kind >> disk >> partition >> first;
            // Kind 1 is no part of the medium and kind 2 is the whole disk. Both would land on
            // sector 0 of the map, so neither is entered there.
            if (kind == 1) continue;
            if (kind == 2)
                disk_item = n;
            else
                item_at[first] = n;
        }
        // 0 stands for "no disk row seen"; the tests would otherwise pass a meaningless item
        // number.
        ASSERT_NE(disk_item, 0u);
        // Taken last, so that it includes the table, the file systems and the note files.
        before = QueueRead(loop->image());
    }
    // WIPER_DISKS names just this test's loop device, which keeps the machine's own disks out of
    // the run.
    QueueRun Driver(const std::string& arguments) {
        return QueueCommand("cd " + dir.path() + " && WIPER_DISKS='" + loop->device() + "' " + DISKAPPDRV_PATH + " " +
                            arguments);
    }
    // Items are passed in the order given. With an empty list the command simply ends after the
    // mode.
    QueueRun Queue(int mode, const std::vector<uint64_t>& items) {
        std::string arguments = "queue --file " + dir.file("algoritm.ini") + " --algorithm Fives --mode " +
                                std::to_string(mode);
        for (uint64_t n : items) arguments += " " + std::to_string(n);
        return Driver(arguments);
    }
    // "start size" of each partition as sfdisk gives it, by start.
    std::map<uint64_t, uint64_t> Partitions() {
        const QueueRun dump = QueueCommand("sfdisk -d " + loop->device());
        std::map<uint64_t, uint64_t> found;
        for (const std::string& line : dump.lines) {
            const size_t start = line.find("start=");
            const size_t size = line.find("size=");
            // Skips the header lines of the dump. Partition lines pad their numbers with blanks,
            // which stoull passes over before it stops at the comma. The extended partition has
            // such a line too, so the untouched layout gives six entries.
            if (start == std::string::npos || size == std::string::npos) continue;
            found[std::stoull(line.substr(start + 6))] = std::stoull(line.substr(size + 5));
        }
        return found;
    }
    // sfdisk's line of the primary partition that starts at `first`.
    std::string Entry(uint64_t first) {
        const QueueRun dump = QueueCommand("sfdisk -d " + loop->device());
        for (const std::string& line : dump.lines) {
            const size_t start = line.find("start=");
            // The text is returned from the colon on, without the device name, so entries from
            // before and after a run can be compared directly. No match gives an empty string.
            if (start != std::string::npos && std::stoull(line.substr(start + 6)) == first)
                return line.substr(line.find(':'));
        }
        return "";
    }
    // The disk and its Linux partition checked: one whole-disk wipe, and
    // the partition's own command still follows.
    void DiskWithOnePartition(int mode) {
        // The partition comes before the disk that contains it, yet a single range from sector 0
        // over the full size is expected.
        const QueueRun run = Queue(mode, {item_at.at(100352), disk_item});
        ASSERT_EQ(run.status, 0) << run.out;
        const auto ranges = Ranges(run);
        ASSERT_EQ(ranges.size(), 1u) << run.out;
        EXPECT_EQ(ranges[0].first, 0u);
        EXPECT_EQ(ranges[0].second, kDiskBytes / 512);
        EXPECT_EQ(run.starting("operation ").size(), 2u) << run.out;
        // The disk holds the pattern throughout: no table written back.
        EXPECT_TRUE(OnlyRangeWiped(QueueRead(loop->image()), before, 0, kDiskBytes / 512));
        EXPECT_TRUE(Partitions().empty());
    }
    // The queued wipe ranges, "first count".
    static std::vector<std::pair<uint64_t, uint64_t>> Ranges(const QueueRun& run) {
        std::vector<std::pair<uint64_t, uint64_t>> ranges;
        for (const std::string& line : run.starting("queued range ")) {
            // 13 is the length of "queued range ".
            std::istringstream fields(line.substr(13));
            uint64_t first = 0, count = 0;
            fields >> first >> count;
            ranges.emplace_back(first, count);
        }
        return ranges;
    }

    wipertest::TempDir dir;
    // Declared after `dir` and so destroyed before it: the device goes while the directory holding
    // its image still exists.
    std::unique_ptr<wipertest::LoopDevice> loop;
    std::map<uint64_t, uint64_t> item_at;  // first sector -> item number
    uint64_t disk_item = 0;
    std::vector<uint8_t> before;
};

TEST_F(DiskappdrvQueue, OnePartitionInModeZeroWipesItsRangeAndNothingElse) {
    const QueueRun run = Queue(0, {item_at.at(34816)});
    ASSERT_EQ(run.status, 0) << run.out;
    const auto ranges = Ranges(run);
    ASSERT_EQ(ranges.size(), 1u) << run.out;
    // Widened at most over sectors no holder covers: the partition is inside.
    EXPECT_LE(ranges[0].first, 34816u);
    // The partition ends at sector 67584, so a range that starts early must still reach that far.
    EXPECT_GE(ranges[0].first + ranges[0].second, 34816u + 32768u);
    EXPECT_EQ(run.starting("operation ").size(), 1u) << run.out;
    // Checks against the range the program reported, so a widened wipe passes, but a byte changed
    // outside the reported range fails.
    EXPECT_TRUE(OnlyRangeWiped(QueueRead(loop->image()), before, ranges[0].first, ranges[0].second));
}

TEST_F(DiskappdrvQueue, ALogicalPartitionInModeOneIsWipedThenDeleted) {
    const QueueRun run = Queue(1, {item_at.at(110592)});
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(Ranges(run).size(), 1u) << run.out;
    // One operation for the wipe and one for the deletion.
    EXPECT_EQ(run.starting("operation ").size(), 2u) << run.out;
    const std::vector<uint8_t> after = QueueRead(loop->image());
    // Only the partition's own sectors are compared with the pattern. Deleting a logical partition
    // also rewrites table sectors, so the rest of the disk can't be expected to stay identical.
    for (uint64_t o = 110592 * 512; o < (110592 + 8192) * 512; ++o)
        ASSERT_EQ(after[o], kPattern) << "sector " << o / 512;
    const auto partitions = Partitions();
    EXPECT_EQ(partitions.count(110592), 0u);
    // The extended partition at 108544 is left out, because it contains the wiped logical one.
    for (uint64_t first : {2048, 34816, 100352, 120832}) {
        ASSERT_EQ(partitions.count(first), 1u) << first;
        EXPECT_TRUE(Unchanged(after, before, first, partitions.at(first))) << first;
    }
}

TEST_F(DiskappdrvQueue, TwoFatPartitionsInModeTwoAreFormattedAgain) {
    const QueueRun run = Queue(2, {item_at.at(2048), item_at.at(34816)});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(Ranges(run).size(), 2u) << run.out;
    // A wipe and a format for each of the two partitions.
    EXPECT_EQ(run.starting("operation ").size(), 4u) << run.out;
    const std::vector<uint8_t> after = QueueRead(loop->image());
    const auto partitions = Partitions();
    ASSERT_EQ(partitions.size(), 6u);
    // A new file system neither moves nor grows its partition.
    EXPECT_EQ(partitions.at(2048), 32768u);
    EXPECT_EQ(partitions.at(34816), 32768u);
    // The map is ordered by start sector, so its first two entries are the FAT partitions at 2048
    // and 34816.
    auto fat = partitions.begin();
    for (int i = 0; i < 2; ++i, ++fat) {
        SCOPED_TRACE(fat->first);
        const std::string image = dir.file("fat" + std::to_string(i) + ".img");
        {
            // Cuts the partition out into a file of its own, so the tools find the file system at
            // offset 0. The inner scope closes the stream before they read it.
            std::ofstream out(image, std::ios::binary);
            out.write(reinterpret_cast<const char*>(after.data() + fat->first * 512),
                      static_cast<std::streamsize>(fat->second * 512));
        }
        const QueueRun type = QueueCommand("blkid -p -o value -s TYPE " + image);
        EXPECT_EQ(type.out, "vfat\n");
        EXPECT_EQ(QueueShell("fsck.vfat -n " + image), 0);
        const QueueRun root = QueueCommand("mdir -b -i " + image + " ::");
        EXPECT_EQ(root.out, "") << "the old file is still there";
    }
    for (uint64_t first : {100352, 110592, 120832}) EXPECT_TRUE(Unchanged(after, before, first, 8192)) << first;
}

// Formatting the second partition leaves the first one's entry and bytes
// alone; the formatted one keeps its place and its type byte.
TEST_F(DiskappdrvQueue, OnePartitionInModeTwoLeavesItsNeighbourAlone) {
    // Read before the run, to be compared afterwards as a whole line: start, size, type and boot
    // flag.
    const std::string first_entry = Entry(2048);
    ASSERT_NE(first_entry.find("type=6"), std::string::npos) << first_entry;
    const QueueRun run = Queue(2, {item_at.at(34816)});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(Entry(2048), first_entry);
    const std::string second_entry = Entry(34816);
    // Matches sfdisk's column padding literally, so size and type byte are checked together.
    EXPECT_NE(second_entry.find("size=       32768, type=6"), std::string::npos) << second_entry;
    const std::vector<uint8_t> after = QueueRead(loop->image());
    EXPECT_TRUE(Unchanged(after, before, 2048, 32768));
    for (uint64_t first : {100352, 110592, 120832}) EXPECT_TRUE(Unchanged(after, before, first, 8192)) << first;
    // The gap runs from 67584 for 32768 sectors, up to the Linux partition at 100352.
    EXPECT_TRUE(Unchanged(after, before, 34816 + 32768, 100352 - 34816 - 32768)) << "grown into the gap";
}

TEST_F(DiskappdrvQueue, ADiskAndOneOfItsPartitionsGetOneWipeInModeOne) { DiskWithOnePartition(1); }

TEST_F(DiskappdrvQueue, ADiskAndOneOfItsPartitionsGetOneWipeInModeTwo) { DiskWithOnePartition(2); }

TEST_F(DiskappdrvQueue, TheGapOfAnUncheckedDiskIsAllThatChanges) {
    const QueueRun run = Queue(0, {item_at.at(67584)});
    ASSERT_EQ(run.status, 0) << run.out;
    const auto ranges = Ranges(run);
    ASSERT_EQ(ranges.size(), 1u) << run.out;
    // Free space has holders on both sides, so unlike a partition's range this one must match
    // exactly.
    EXPECT_EQ(ranges[0], std::make_pair(uint64_t{67584}, uint64_t{100352 - 67584}));
    EXPECT_TRUE(OnlyRangeWiped(QueueRead(loop->image()), before, 67584, 100352 - 67584));
}

TEST_F(DiskappdrvQueue, AWholeDiskInModeZeroLosesItsPartitions) {
    const QueueRun run = Queue(0, {disk_item});
    ASSERT_EQ(run.status, 0) << run.out;
    // The range covers the whole disk, sector 0 with the partition table included, which is why
    // sfdisk finds no partitions afterwards.
    EXPECT_TRUE(OnlyRangeWiped(QueueRead(loop->image()), before, 0, kDiskBytes / 512));
    EXPECT_TRUE(Partitions().empty());
}

TEST_F(DiskappdrvQueue, NothingCheckedQueuesNothing) {
    for (int mode : {0, 1, 2}) {
        const QueueRun run = Queue(mode, {});
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_TRUE(run.starting("queued ").empty()) << run.out;
        EXPECT_TRUE(run.starting("operation ").empty()) << run.out;
    }
    // One comparison after the three modes is enough, since a write by any of them would still
    // show.
    EXPECT_TRUE(Unchanged(QueueRead(loop->image()), before, 0, kDiskBytes / 512));
}

TEST_F(DiskappdrvQueue, BadItemNumbersAreRefused) {
    // An unknown item number gives status 1, whereas a mode outside 0 to 2 or an item that isn't a
    // plain number gives status 2.
    const QueueRun missing = Queue(0, {999});
    EXPECT_EQ(missing.status, 1) << missing.out;
    EXPECT_EQ(Driver("queue --file " + dir.file("algoritm.ini") + " --algorithm Fives --mode 3 4").status, 2);
    EXPECT_EQ(Driver("queue --file " + dir.file("algoritm.ini") + " --algorithm Fives --mode 0 1:2").status, 2);
    EXPECT_TRUE(Unchanged(QueueRead(loop->image()), before, 0, kDiskBytes / 512));
}

// The sizes are 64-bit: a sparse image of 3 TiB lists its whole size.
TEST(DiskappdrvList, AThreeTebibyteImageShowsItsWholeSize) {
    wipertest::TempDir dir;
    const std::string image = dir.file("huge.img");
    // The file is sparse, so it takes up hardly any real space.
    ASSERT_EQ(QueueShell("truncate -s 3T " + image), 0);
    const QueueRun list = QueueCommand("cd " + dir.path() + " && WIPER_DISKS='" + image + "' " + DISKAPPDRV_PATH +
                                       " list");
    ASSERT_EQ(list.status, 0) << list.out;
    const auto disks = list.starting("item 2 ");
    ASSERT_EQ(disks.size(), 1u) << list.out;
    // 3 TiB are 6442450944 sectors of 512 bytes, more than 32 bits hold; cut to 32 bits the count
    // would read 2147483648.
    EXPECT_EQ(disks[0], "item 2 2 1 0 0 6442450944 00 0 -");
}

}  // namespace diskappdrv_queue_test
