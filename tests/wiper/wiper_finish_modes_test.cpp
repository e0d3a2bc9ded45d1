// What the finishing modes leave on the medium, judged from outside: a disk
// wiped together with its partitions holds the pattern and nothing else,
// and FAT partitions formatted again keep their table entries. Every device
// is the test's own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "loop_device.h"
#include "temp_dir.h"
#include "widgets/gallery_run.h"
#include "wiper_run.h"

namespace wiper_finish_modes_test {

using wipertest::Box;
using wipertest::Events;
using wipertest::ReadText;
using wipertest::Shell;

constexpr uint8_t kPatternByte = 0x5A;
const char kAlgorithms[] =
    "[COMMON]\r\nCP = UTF-8\r\n\r\n"
    "[Pattern]\r\nwrite = 0x5A\r\n";
constexpr uint64_t kSector = 512;
constexpr size_t kEntries = 446;
constexpr size_t kEntrySize = 16;

std::vector<uint8_t> ReadRange(const std::string& path, uint64_t offset, uint64_t bytes) {
    std::vector<uint8_t> data(bytes);
    const int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::pread(fd, data.data(), data.size(), static_cast<off_t>(offset)), static_cast<ssize_t>(data.size()));
    ::close(fd);
    return data;
}

class WiperFinishModes : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto reason = wipertest::LoopDevice::unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
        if (Shell("command -v sfdisk") != 0) GTEST_SKIP() << "sfdisk is not installed";
        std::ofstream(dir.file("algoritm.ini"), std::ios::binary) << kAlgorithms;
    }
    std::string Dump(const std::string& name) { return ReadText(dir.file(name)); }
    std::string Table(const std::string& device) {
        return wipertest::run_output("sfdisk -d " + device + " 2>/dev/null").out;
    }
    // Page 0 to page 13 with the boxes clicked on page 2.
    Events ToModes(const wipertest::WizardLayout& layout, const std::vector<Box>& clicked) {
        Events events;
        events.page(0).click(layout.next).page(2);
        for (const Box& box : clicked) events.click(box);
        events.click(layout.next).page(13);
        return events;
    }
    // From page 13 (the mode chosen) to the final dialog, closed.
    static void Finish(Events& events, const wipertest::WizardLayout& layout) {
        events.click(layout.next).page(3).click(layout.next).page(14).click(layout.next);
        events.line(std::string("wait shown ") + wipertest::kFinalDialog + " 60").line("wait idle 30").key("Return");
    }

    wipertest::TempDir dir;
};

// Mode 1 with the disk checked (and so all its partitions, the logical one
// in its extended partition too): no table is written back over the wipe.
TEST_F(WiperFinishModes, ADiskWipedWithItsPartitionsHoldsThePatternFromFirstSectorToLast) {
    constexpr uint64_t kBytes = 16 << 20;
    wipertest::LoopDevice loop(dir.file("disk.img"), kBytes);
    ASSERT_TRUE(loop.ok());
    ASSERT_TRUE(wipertest::FillWithNoise(loop.device(), kBytes, 7));
    std::ofstream(dir.file("table")) << "label: dos\n2048,8192,83\n10240,16384,5\n12288,8192,83\n26624,4096,83\n";
    ASSERT_EQ(Shell("sfdisk -q " + loop.device() + " < " + dir.file("table")), 0);
    const wipertest::WizardLayout layout = wipertest::ProbeLayout(dir, loop.device());
    Box disk;
    for (const Box& box : layout.boxes)
        if (box.kind >= 2 && box.kind <= 5) disk = box;
    ASSERT_GT(disk.w, 0);
    Events probe = ToModes(layout, {disk});
    probe.line("dump " + dir.file("p13"));
    ASSERT_EQ(wipertest::RunWiper(dir, loop.device(), probe).status, 0);
    const widgettest::Placed remove = widgettest::FirstShown(Dump("p13"), "FXRadioButton", "FXQWizardChoosePage", 10256);
    ASSERT_GT(remove.w, 0) << Dump("p13");

    Events events = ToModes(layout, {disk});
    events.click(remove);
    Finish(events, layout);
    const auto run = wipertest::RunWiper(dir, loop.device(), events);
    ASSERT_EQ(run.status, 0) << run.out;
    const std::vector<uint8_t> now = ReadRange(loop.device(), 0, kBytes);
    for (uint64_t o = 0; o < now.size(); ++o)
        ASSERT_EQ(now[o], kPatternByte) << "byte " << o << " of sector " << o / kSector;
    EXPECT_EQ(Table(loop.device()).find("start="), std::string::npos) << Table(loop.device());
}

// Mode 2 over a FAT32 partition of the LBA type and a FAT16 one, and no
// partition active: both file systems clean and empty, the table as sfdisk
// saw it before (no type changed, no boot flag set), sector 0 the same but
// for the CHS fields of the entries written anew.
TEST_F(WiperFinishModes, FormattedPartitionsKeepTheirTypeAndTheBootFlagStays) {
    if (Shell("command -v mkfs.fat && command -v fsck.vfat && command -v mcopy") != 0)
        GTEST_SKIP() << "mkfs.fat, fsck.vfat or mtools is not installed";
    struct Part {
        uint64_t first, sectors;
        const char* fat;
    } const parts[] = {{2048, 552960, "32"}, {555008, 32768, "16"}};
    wipertest::LoopDevice loop(dir.file("fat.img"), 320ull << 20);
    ASSERT_TRUE(loop.ok());
    std::ofstream(dir.file("table")) << "label: dos\n2048,552960,c\n555008,32768,6\n587776,8192,83\n";
    ASSERT_EQ(Shell("sfdisk -q " + loop.device() + " < " + dir.file("table")), 0);
    std::ofstream(dir.file("note.txt")) << "data to be destroyed\n";
    for (const Part& part : parts) {
        ASSERT_EQ(Shell(std::string("mkfs.fat -F ") + part.fat + " --offset=" + std::to_string(part.first) + " " +
                        loop.device() + " " + std::to_string(part.sectors / 2)),
                  0);
        ASSERT_EQ(Shell("mcopy -i " + loop.device() + "@@" + std::to_string(part.first * kSector) + " " +
                        dir.file("note.txt") + " ::NOTE.TXT"),
                  0);
    }
    const std::string table_before = Table(loop.device());
    const std::vector<uint8_t> mbr_before = ReadRange(loop.device(), 0, kSector);

    const wipertest::WizardLayout layout = wipertest::ProbeLayout(dir, loop.device());
    std::vector<Box> chosen;
    for (const Box& box : layout.boxes)
        if (box.partition == 1 || box.partition == 2) chosen.push_back(box);
    ASSERT_EQ(chosen.size(), 2u);
    // Mode 2 is the page's first choice.
    Events events = ToModes(layout, chosen);
    Finish(events, layout);
    const auto run = wipertest::RunWiper(dir, loop.device(), events);
    ASSERT_EQ(run.status, 0) << run.out;

    EXPECT_EQ(Table(loop.device()), table_before);
    const std::vector<uint8_t> mbr = ReadRange(loop.device(), 0, kSector);
    // The boot code, every entry's boot flag, type, start and size, and the
    // entries nobody chose whole.
    EXPECT_EQ(std::memcmp(mbr.data(), mbr_before.data(), kEntries), 0);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const uint8_t* now = mbr.data() + kEntries + i * kEntrySize;
        const uint8_t* was = mbr_before.data() + kEntries + i * kEntrySize;
        if (i >= 2) {
            EXPECT_EQ(std::memcmp(now, was, kEntrySize), 0);
            continue;
        }
        EXPECT_EQ(now[0], was[0]);
        EXPECT_EQ(now[4], was[4]);
        EXPECT_EQ(std::memcmp(now + 8, was + 8, 8), 0);
    }
    EXPECT_EQ(mbr[kEntries + 4], 0x0C);
    for (const Part& part : parts) {
        SCOPED_TRACE(part.fat);
        const std::string copy = dir.file("part" + std::string(part.fat));
        ASSERT_EQ(Shell("dd if=" + loop.device() + " of=" + copy + " bs=512 skip=" + std::to_string(part.first) +
                        " count=" + std::to_string(part.sectors)),
                  0);
        const auto fsck = wipertest::run_output("fsck.vfat -n " + copy + " 2>&1");
        EXPECT_EQ(fsck.status, 0) << fsck.out;
        const auto listing = wipertest::run_output("mdir -b -i " + copy + " :: 2>&1");
        EXPECT_EQ(listing.out.find("NOTE"), std::string::npos) << listing.out;
    }
}

// Mode 2 over a partition without a file system: it gets none (it had
// none), and the schedule says so instead of a type remark; on the medium
// the pattern, but for the first 68 KiB and the last sector cleared, and
// the next partition not touched.
TEST_F(WiperFinishModes, AnUnformattedPartitionGetsNoFileSystemAndTheScheduleSaysSo) {
    constexpr uint64_t kBytes = 16 << 20;
    constexpr uint64_t kFirst = 2048, kCount = 8192, kCleared = 69632 / kSector;
    wipertest::LoopDevice loop(dir.file("disk.img"), kBytes);
    ASSERT_TRUE(loop.ok());
    ASSERT_TRUE(wipertest::FillWithNoise(loop.device(), kBytes, 11));
    std::ofstream(dir.file("table")) << "label: dos\n2048,8192,83\n10240,8192,83\n";
    ASSERT_EQ(Shell("sfdisk -q " + loop.device() + " < " + dir.file("table")), 0);
    const std::string table_before = Table(loop.device());
    const std::vector<uint8_t> before = ReadRange(loop.device(), 0, kBytes);

    const wipertest::WizardLayout layout = wipertest::ProbeLayout(dir, loop.device());
    std::vector<Box> chosen;
    for (const Box& box : layout.boxes)
        if (box.partition == 1) chosen.push_back(box);
    ASSERT_EQ(chosen.size(), 1u);
    Events events = ToModes(layout, chosen);
    events.click(layout.next).page(3).click(layout.next).page(14).line("dump " + dir.file("p14")).click(layout.next);
    events.line(std::string("wait shown ") + wipertest::kFinalDialog + " 60").line("wait idle 30").key("Return");
    const auto run = wipertest::RunWiper(dir, loop.device(), events);
    ASSERT_EQ(run.status, 0) << run.out;

    const std::string p14 = Dump("p14");
    EXPECT_NE(p14.find("2 of 2: Format partition - Linux native, Unformatted, 4 MB; no file system is made, only the "
                       "first and last sectors are cleared"),
              std::string::npos)
        << p14;
    EXPECT_EQ(p14.find("does not match"), std::string::npos) << p14;

    EXPECT_EQ(Table(loop.device()), table_before);
    const std::vector<uint8_t> now = ReadRange(loop.device(), 0, kBytes);
    // The wipe also takes in the unallocated sectors before the partition
    // (not the first track): those hold the pattern or what they held.
    for (uint64_t s = 1; s < kFirst; ++s) {
        const uint64_t o = s * kSector;
        const bool same = std::memcmp(now.data() + o, before.data() + o, kSector) == 0;
        const bool wiped = s >= 32 && std::all_of(now.begin() + static_cast<ptrdiff_t>(o),
                                                  now.begin() + static_cast<ptrdiff_t>(o + kSector),
                                                  [](uint8_t b) { return b == kPatternByte; });
        ASSERT_TRUE(same || wiped) << "sector " << s;
    }
    for (uint64_t s = kFirst; s < kBytes / kSector; ++s) {
        uint8_t want = 0;
        const bool same = s >= kFirst + kCount;
        if (s >= kFirst + kCleared && s < kFirst + kCount - 1) want = kPatternByte;
        for (uint64_t o = s * kSector; o < (s + 1) * kSector; ++o)
            ASSERT_EQ(now[o], same ? before[o] : want) << "sector " << s;
    }
}

}  // namespace wiper_finish_modes_test
