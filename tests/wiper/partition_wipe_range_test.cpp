// What a wipe of one partition writes, judged byte by byte on an image file
// filled with noise before sfdisk put its table there: primary and logical
// partitions, each chosen in the wizard by keys and wiped alone. The
// partition's sectors and the sectors beside it that no holder covers (in
// these layouts the start of its track, and for a logical partition up to
// the next boot record) are written; the master boot record, the first
// track, every extended boot record, every other partition and gap keep
// every byte, and sfdisk still reads the same table.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "partitioned_loop.h"
#include "temp_dir.h"
#include "widgets/gallery_run.h"
#include "wiper_run.h"

namespace partition_wipe_range_test {

using wipertest::Events;
using wipertest::ReadText;
using wipertest::Shell;

constexpr uint64_t kDiskBytes = 64 << 20;
constexpr uint64_t kSector = 512;

struct WipeCase {
    const char* what;
    const char* table;        // for sfdisk
    uint64_t first, sectors;  // the partition's own
    // What the wipe writes: the partition widened over the sectors next to
    // it that no holder covers (16 heads of 63 sectors on a disk this size).
    uint64_t written_from, written_to;
    std::vector<uint64_t> boot_records;  // the extended boot records
};

// Partition 1 starts in the track at 2016; the logical partition in the
// track at 18144, free space lying between it and its boot record.
const char kSpread[] = "label: dos\n2048,8192,83\n16384,40000,5\n18432,8192,83\n";
// Each logical partition right after a boot record, the first one's
// sectors up to the second one's boot record covered by no holder.
const char kPacked[] = "label: dos\n63,1000,83\n2048,40000,5\n2111,1000,83\n4000,1000,83\n";

const WipeCase kCases[] = {
    {"primary partition 1", kSpread, 2048, 8192, 2016, 10240, {16384}},
    {"logical partition 5", kSpread, 18432, 8192, 18144, 26624, {16384}},
    {"logical partition 5 between two boot records", kPacked, 2111, 1000, 2049, 3999, {2048, 3999}},
};

class PartitionWipeRange : public wipertest::PartitionedLoop {
protected:
    void SetUp() override {
        if (!wipertest::have_program("sfdisk")) GTEST_SKIP() << "sfdisk is not installed";
    }

    // A fresh image: noise everywhere, then the table; empty when it could
    // not be made.
    std::string MakeImage(const char* table) {
        const std::string image = dir.file("disk.img");
        std::ofstream(image, std::ios::binary | std::ios::trunc).close();
        std::ofstream(dir.file("table")) << table;
        if (!wipertest::FillWithNoise(image, kDiskBytes, 0x5eed) ||
            Shell("sfdisk -q " + image + " < " + dir.file("table")) != 0)
            return "";
        return image;
    }
    std::string TableDump(const std::string& image) {
        return wipertest::run_output("sfdisk -d " + image + " 2>&1 | grep -v '^label-id'").out;
    }

    // How many steps right the road takes to the box of the graph view that
    // stands for the partition at `first` (the disk's box is 0); -1 when none.
    int BoxOf(const std::string& image, uint64_t first) {
        const auto layout = wipertest::ProbeLayout(dir, image);
        for (size_t i = 0; i < layout.boxes.size(); ++i)
            if (layout.boxes[i].first == first && layout.boxes[i].partition != 0) return static_cast<int>(i);
        return -1;
    }
};

// Where two texts of one size first differ at or after `from`, before `to`;
// `to` when nowhere.
size_t FirstDifference(const std::string& a, const std::string& b, size_t from, size_t to) {
    while (from < to && a[from] == b[from]) ++from;
    return from;
}

TEST_F(PartitionWipeRange, WritesThePartitionAndTheUncoveredSectorsBesideItOnly) {
    for (const WipeCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string image = MakeImage(c.table);
        ASSERT_FALSE(image.empty());
        std::ofstream(dir.file("algoritm.ini"), std::ios::binary) << wipertest::kOnesAlgorithm;
        const std::string table = TableDump(image);
        ASSERT_NE(table.find("type=5"), std::string::npos) << table;
        const int box = BoxOf(image, c.first);
        ASSERT_GT(box, 0) << ReadText(dir.file("probe2"));
        const std::string before = ReadText(image);

        Events wipe = RoadToPartition(box - 1);
        wipe.line("dump " + dir.file("p14"));
        wipe.key("Return").line(std::string("wait shown ") + wipertest::kFinalDialog + " 60").line("wait idle 30");
        wipe.line("dump " + dir.file("final")).key("Return");
        const auto run = wipertest::RunWiper(dir, image, wipe);
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(widgettest::CountWindows(ReadText(dir.file("final")), wipertest::kFinalDialog, true), 1)
            << ReadText(dir.file("p14"));

        const std::string after = ReadText(image);
        ASSERT_EQ(after.size(), before.size());
        const size_t from = c.written_from * kSector, to = c.written_to * kSector;
        EXPECT_LE(from, c.first * kSector);
        EXPECT_GE(to, (c.first + c.sectors) * kSector);
        EXPECT_GE(after.find_first_not_of('\xff', from), to) << "not all written";
        EXPECT_EQ(FirstDifference(after, before, 0, from), from) << "changed before the written range";
        EXPECT_EQ(FirstDifference(after, before, to, after.size()), after.size()) << "changed after it";
        for (const uint64_t record : c.boot_records)
            EXPECT_EQ(after.compare(record * kSector, kSector, before, record * kSector, kSector), 0)
                << "the extended boot record at " << record << " changed";
        EXPECT_EQ(TableDump(image), table);
    }
}

}  // namespace partition_wipe_range_test
