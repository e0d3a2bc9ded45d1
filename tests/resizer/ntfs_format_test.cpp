// New NTFS volumes written by the processor, judged by our own strict check
// and by the ntfs-3g tools.
#include <regex>

#include "fat_fixture.h"
#include "resizer/ntfs/fs_ntfs.h"

namespace ntfs_format_test {

using namespace fattest;
using resizer::MessageRecord;
namespace msg = resizer::msg;

// Outside the unnamed namespace: test classes derive from it.
class NtfsFormatTest : public ::testing::Test {
protected:
    // Skipping returns from SetUp at once, so the registry and image are left untouched, and gtest
    // then runs TearDown but not the test body. The registry is shared by the whole process, so it
    // is cleared before the two processors are registered.
    void SetUp() override {
        for (const char* tool : {"ntfsinfo", "ntfslabel", "ntfsfix", "ntfscluster", "ntfscp", "ntfsls"})
            if (!wipertest::have_program(tool)) GTEST_SKIP() << "ntfs-3g tools missing";
        resizer::ClearProcessorRegistry();
        resizer::RegisterNoFSProcessor();
        resizer::RegisterNTFSProcessor();
        image = dir.file("new.img");
    }
    void TearDown() override { resizer::ClearProcessorRegistry(); }

    // Formats a new image of sectors; the record of the result.
    const MessageRecord* Format(std::uint64_t sectors, const resizer::PartitionOptions& opts,
                                resizer::PartitionParameters* out) {
        MakeEmpty(image, sectors);
        bool ok = false;
        wipertest::Guarded<disk_u> disk(image, false, &ok);
        EXPECT_TRUE(ok);
        *out = resizer::PartitionParameters{};
        // The parameters point at a disk local to this function. The pointer is cleared again
        // before returning, as the caller goes on using *out after the disk is gone.
        out->disk = &disk;
        out->sectorSize = 512;
        out->partitionSize = sectors;
        const MessageRecord* r = resizer::FormatPartition(out, &opts);
        // Flush before the disk is closed, so that the tools and Analyse, which open the image by
        // name, see all that was written.
        EXPECT_TRUE(disk.flush());
        out->disk = nullptr;
        return r;
    }
    std::string Run(const std::string& command, int* status = nullptr) {
        std::string out;
        const int rc = run_captured(command, &out);
        if (status != nullptr) *status = rc;
        return out;
    }

    wipertest::TempDir dir;
    std::string image;
};

namespace {

// The label is stored as UTF-16 little-endian bytes: 'L' (0x004C) becomes 4C 00. No length is
// checked here, so a caller's label must fit opts.label at two bytes per unit.
resizer::PartitionOptions Options(std::uint8_t cluster, const std::u16string& label) {
    resizer::PartitionOptions opts;
    opts.fsIndex = resizer::kFsNtfs;
    opts.blockSize = cluster;
    opts.setLabel = 1;
    for (std::size_t i = 0; i < label.size(); ++i) {
        opts.label[2 * i] = static_cast<std::uint8_t>(label[i]);
        opts.label[2 * i + 1] = static_cast<std::uint8_t>(label[i] >> 8);
    }
    return opts;
}

}  // namespace

TEST_F(NtfsFormatTest, NewVolumesPassEveryCheck) {
    struct Case {
        std::uint64_t sectors;
        std::uint8_t cluster;  // 0: the processor's choice
        unsigned expected;
    };
    // Sizes are in sectors of 512 bytes, and so are clusters. The two cases with cluster 0
    // straddle a step of the automatic choice, the others force a size up to 128 sectors (64 KiB).
    for (const Case c : {Case{40000, 0, 1}, Case{2000000, 0, 2}, Case{100000, 8, 8}, Case{300000, 32, 32}, Case{300000, 128, 128}}) {
        SCOPED_TRACE(c.sectors);
        resizer::PartitionParameters out;
        const MessageRecord* r = Format(c.sectors, Options(c.cluster, u"Leer"), &out);
        ASSERT_EQ(r, nullptr) << Text(r);
        EXPECT_EQ(out.blockSize, c.expected);
        EXPECT_EQ(out.checked, 1);

        // The volume is analysed afresh from the image, so the figures in a.params are found on
        // disk and can be held against those the formatter reported in out.
        const Analysis a = Analyse(image, Depth::Strict);
        ASSERT_EQ(a.record, nullptr) << Text(a.record);
        EXPECT_EQ(a.params.fsIndex, resizer::kFsNtfs);
        EXPECT_EQ(a.params.blockCount, out.blockCount);
        EXPECT_EQ(a.params.freeBlocks, out.freeBlocks);
        // At least a cluster of records, so readers can take it whole.
        const std::uint32_t records = std::max(16u, c.expected / 2);
        // A record takes two sectors, so a cluster of c.expected sectors holds c.expected / 2 of
        // them. With 128 sectors that gives 64 records, with 32 sectors it gives 16, and smaller
        // clusters stay at the minimum of 16.
        EXPECT_EQ(a.params.fsWordsA[7], records);
        // Counts the records not in use: the first 16 are taken, so 64 records leave 48 and the
        // minimum leaves 0.
        EXPECT_EQ(a.params.fsWordB, records - 16);
        EXPECT_EQ(out.fsWordB, records - 16);
        EXPECT_EQ(a.params.fileCount, 0u);
        EXPECT_EQ(a.params.directoryCount, 1u);
        EXPECT_EQ(a.params.fsFlags, 0u);
        EXPECT_EQ(a.params.fsWordsC[6], out.fsWordsC[6]) << "log clusters";

        int status = 0;
        const std::string info = Run("ntfsinfo -m " + shell_quote(image), &status);
        EXPECT_EQ(status, 0) << info;
        EXPECT_NE(info.find("Volume Name: Leer"), std::string::npos) << info;
        EXPECT_NE(info.find("Cluster Size: " + std::to_string(c.expected * 512)), std::string::npos) << info;
        EXPECT_NE(info.find("Volume Version: 1.2"), std::string::npos) << info;
        // With -n ntfsfix only reports and writes nothing, so the steps after it still judge the
        // formatter's own output.
        const std::string fix = Run("ntfsfix -n " + shell_quote(image), &status);
        EXPECT_EQ(status, 0) << fix;
        const std::string free = Run("ntfscluster -f " + shell_quote(image));
        std::smatch m;
        ASSERT_TRUE(std::regex_search(free, m, std::regex(R"(bytes of free space\s*:\s*(\d+))"))) << free;
        // The tool counts bytes and freeBlocks counts clusters, hence the factor of sectors per
        // cluster times 512.
        EXPECT_EQ(std::stoull(m[1]), out.freeBlocks * c.expected * 512);
        const std::string listing = Run("ntfsls -a -s " + shell_quote(image), &status);
        EXPECT_EQ(status, 0) << listing;
        EXPECT_NE(listing.find("$UpCase"), std::string::npos) << listing;
    }
}

TEST_F(NtfsFormatTest, NewVolumeTakesFilesAndKeepsBackupBootSector) {
    resizer::PartitionParameters out;
    ASSERT_EQ(Format(60000, Options(0, u""), &out), nullptr);
    // The copy sits in the last sector of the partition, number 59999, behind the last cluster.
    EXPECT_EQ(ReadBytes(image, 0, 512), ReadBytes(image, (60000 - 1) * 512, 512));
    const std::string local = dir.file("payload");
    {
        // The inner block closes the stream, so the payload is complete on disk before ntfscp
        // reads it.
        std::ofstream f(local, std::ios::binary);
        for (int i = 0; i < 50000; ++i) f.put(static_cast<char>(i * 7));
    }
    int status = 0;
    const std::string copied = Run("ntfscp " + shell_quote(image) + " " + shell_quote(local) + " kept.bin", &status);
    ASSERT_EQ(status, 0) << copied;
    const Analysis a = Analyse(image, Depth::Strict);
    ASSERT_EQ(a.record, nullptr) << Text(a.record);
    EXPECT_EQ(a.params.fileCount, 1u);
    EXPECT_EQ(a.params.dataBytes, 50000u);
    // The status is that of cmp, the last command of the pipe. It prints nothing and returns 0
    // when both inputs are equal, so both are checked.
    EXPECT_EQ(Run("ntfscat " + shell_quote(image) + " kept.bin | cmp - " + shell_quote(local), &status), "");
    EXPECT_EQ(status, 0);
}

TEST_F(NtfsFormatTest, ProgressCountsEverySectorWritten) {
    resizer::PartitionParameters out;
    // The callback captures nothing, so what it records has to live in static variables.
    static std::uint64_t lastDone = 0, lastTotal = 0;
    resizer::PartitionOptions opts = Options(4, u"P");
    opts.progress = [](std::uint64_t done, std::uint64_t total) {
        // Progress may stand still between two calls but must not go back. The last call has to
        // reach the total.
        EXPECT_GE(done, lastDone);
        lastDone = done;
        lastTotal = total;
        return 0;
    };
    ASSERT_EQ(Format(500000, opts, &out), nullptr);
    EXPECT_EQ(lastDone, lastTotal);
    EXPECT_GT(lastTotal, 4096u);  // the log alone is 2 MiB
    // Too small for the log and the system files.
    EXPECT_EQ(Format(4000, Options(0, u""), &out), msg::FormatImpossible);
}

TEST_F(NtfsFormatTest, MarkedMiddleClusterHoldsTheBackupBootSector) {
    resizer::PartitionParameters out;
    ASSERT_EQ(Format(40000, Options(0, u"M"), &out), nullptr);
    // The automatic cluster is one sector here, so 40000 sectors give 39999 clusters and the
    // middle is 19999: bit 7 of byte 2499 in $Bitmap. The plain factors of 512 below rely on that
    // cluster size.
    const std::uint64_t middle = out.blockCount / 2;
    // $Bitmap follows the log: its first cluster from record 6's only run.
    resizer::PartitionParameters analysed = Analyse(image, Depth::Strict).params;
    const std::vector<std::uint8_t> boot = ReadBytes(image, 0, 512);
    const std::uint64_t mft = Le(boot, 48, 4);
    const std::vector<std::uint8_t> record6 = ReadBytes(image, mft * 512 + 6 * 1024, 1024);
    std::uint64_t bitmapCluster = 0;
    // Walks the attributes from the offset at byte 20 of the record. Each one has its length at
    // +4, and the type 0xFFFFFFFF ends the list.
    for (std::size_t p = Le(record6, 20, 2); Le(record6, p, 4) != 0xFFFFFFFF; p += Le(record6, p + 4, 4))
        if (Le(record6, p, 4) == 0x80) {
            const std::size_t pairs = p + Le(record6, p + 32, 2);
            // The low half of the first byte is the width of the length, the high half that of the
            // cluster delta. The first delta counts from 0 and so is the cluster itself.
            const unsigned lw = record6[pairs] & 0xF, dw = record6[pairs] >> 4;
            for (unsigned k = 0; k < dw; ++k) bitmapCluster |= std::uint64_t{record6[pairs + 1 + lw + k]} << (8 * k);
        }
    // Cluster 0 holds the boot sector, so 0 here can only mean that no run was found.
    ASSERT_NE(bitmapCluster, 0u);
    std::vector<std::uint8_t> byte = ReadBytes(image, bitmapCluster * 512 + middle / 8, 1);
    // The bit must start out clear, or setting it would change nothing and the test would prove
    // nothing.
    ASSERT_EQ(byte[0] & (1u << (middle % 8)), 0u);
    byte[0] |= static_cast<std::uint8_t>(1u << (middle % 8));
    WriteBytes(image, bitmapCluster * 512 + middle / 8, byte);

    const Analysis a = Analyse(image, Depth::Strict);
    ASSERT_EQ(a.record, nullptr) << Text(a.record);
    // The used but unreferenced middle cluster is taken as the place of the backup. It therefore
    // does not raise flag 8, which other unreferenced clusters do, and fsSize has no extra sector
    // behind the last cluster.
    EXPECT_EQ(a.params.fsWordsC[17], 1u);
    EXPECT_EQ(a.params.fsFlags & 8, 0u);
    EXPECT_EQ(a.params.fsWordsC[8], analysed.fsWordsC[8]) << "the middle cluster is not carried";
    EXPECT_EQ(a.params.fsSize, a.params.blockCount * a.params.blockSize);

    bool ok = false;
    wipertest::Guarded<disk_u> disk(image, false, &ok);
    ASSERT_TRUE(ok);
    resizer::NTFSProcessor p;
    p.SetPlacement(&disk, 0, 0, disk.sector_count(), nullptr, nullptr, nullptr);
    p.SetParameters(&a.params);
    resizer::PartitionOptions keep;
    keep.keepBootSector = 1;
    // Until now only the bit was set. This call puts the boot sector itself into the middle
    // cluster, and keepBootSector leaves its contents as they were read above.
    p.UpdateBootSector(&keep);
    EXPECT_TRUE(disk.flush());
    EXPECT_EQ(ReadBytes(image, middle * 512, 512), boot);

    // A trusted record that says so is taken without the scan.
    resizer::PartitionParameters known = a.params;
    known.disk = &disk;
    known.detect = 0;
    ASSERT_EQ(resizer::CheckPartitionFull(&known), nullptr);
    EXPECT_EQ(known.fsWordsC[17], 1u);
}

}  // namespace ntfs_format_test
