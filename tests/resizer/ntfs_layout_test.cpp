// The layout of new NTFS volumes and of copies of existing ones.
#include <gtest/gtest.h>

#include "resizer/entry_points.h"
#include "resizer/factory.h"
#include "resizer/fs_none.h"
#include "resizer/ntfs/fs_ntfs.h"

namespace ntfs_layout_test {

using namespace resizer;

namespace {

// A target laid out for a partition of sectors, without a disk.
struct Target {
    NTFSProcessor p;
    explicit Target(std::uint64_t sectors) { p.SetPlacement(nullptr, 512, 0, sectors, nullptr, nullptr, nullptr); }
    const MessageRecord* Calculate(const PartitionOptions& opts, FSProcessor* source = nullptr) {
        try {
            p.CalculateParameters(&opts, source);
        } catch (const Error& e) {
            return e.record();
        }
        return nullptr;
    }
};

}  // namespace

TEST(NtfsLayout, ClusterSizeFollowsTheVolumeSize) {
    struct Case {
        std::uint64_t sectors;
        unsigned cluster;
    };
    for (const Case c : {Case{1000000, 1}, Case{2000000, 2}, Case{3000000, 4}, Case{5000000, 8}}) {
        Target t(c.sectors);
        ASSERT_EQ(t.Calculate({}), nullptr) << c.sectors;
        EXPECT_EQ(t.p.blockSize, c.cluster) << c.sectors;
        EXPECT_EQ(t.p.blockCount, (c.sectors - 1) / c.cluster);
    }
}

TEST(NtfsLayout, SystemAreasOfANewVolume) {
    Target t(1000000);
    ASSERT_EQ(t.Calculate({}), nullptr);
    EXPECT_EQ(t.p.bootClusters, 7u);
    EXPECT_EQ(t.p.mftCluster, 8u);  // MFT bitmap at 7, $UpCase at 40, $AttrDef at 296, root index at 367
    EXPECT_EQ(t.p.mirrorCluster, 375u);
    EXPECT_EQ(t.p.carriedClusters, 382u);
    EXPECT_EQ(t.p.recordCount, 16u);
    EXPECT_EQ(t.p.RecordBytes(), 1024u);
    // The log: 2 MiB plus 0.5 % of the volume, in steps of 16 KiB.
    const std::uint64_t bc = 999999;
    const std::uint64_t wanted = std::min<std::uint64_t>((bc + 199) / 200, (bc + 99) / 100 - 4096);
    const std::uint64_t extra = 32 * ((wanted + 31) / 32);
    EXPECT_EQ(t.p.logClusters, 4096 + extra);
    const std::uint64_t bitmap = (bc + 4095) / 4096;
    EXPECT_EQ(t.p.freeBlocks, bc - 4096 - 382 - 1 - bitmap - extra);

    // A big volume: the log stops at 64 MiB.
    Target big(0xF0000000);
    ASSERT_EQ(big.Calculate({}), nullptr);
    EXPECT_EQ(big.p.blockSize, 8u);
    EXPECT_EQ(big.p.logClusters * 8, 0x20000u);

    // Options: cluster size and boot sectors.
    PartitionOptions opts;
    opts.blockSize = 4;
    opts.reservedSectors = 16;
    Target four(1000000);
    ASSERT_EQ(four.Calculate(opts), nullptr);
    EXPECT_EQ(four.p.bootClusters, 4u);
    EXPECT_EQ(four.p.mftCluster, 5u);
    EXPECT_EQ(four.p.mirrorCluster, 3u + 1 + 7 + 64 + 17 + 5);
    opts.blockSize = 3;
    EXPECT_EQ(Target(1000000).Calculate(opts), msg::FormatImpossible);
}

TEST(NtfsLayout, MinimalAndImpossibleLayouts) {
    PartitionOptions minimal;
    minimal.minimalSize = 1;
    Target t(1000000);
    ASSERT_EQ(t.Calculate(minimal), nullptr);
    EXPECT_EQ(t.p.freeBlocks, 0u);
    EXPECT_EQ(t.p.size, t.p.blockCount * t.p.blockSize + 1);
    // Past 4096 clusters the cluster bitmap takes two.
    EXPECT_EQ(t.p.blockCount, 4096u + 382 + 1 + 2);
    PartitionParameters out;
    t.p.GetParameters(&out);
    EXPECT_EQ(out.fsSize, t.p.blockCount + 1);

    // Just too small, and one cluster.
    EXPECT_EQ(Target(4096 + 382 + 1 + 2).Calculate({}), msg::FormatImpossible);
    EXPECT_EQ(Target(1).Calculate({}), msg::FormatImpossible);
    EXPECT_EQ(Target(4096 + 382 + 1 + 2 + 1).Calculate({}), nullptr);
    // A volume whose sector count needs more than 32 bits.
    PartitionOptions one;
    one.blockSize = 1;
    EXPECT_EQ(Target(0x100000002ULL).Calculate(one), msg::FormatImpossible);
}

TEST(NtfsLayout, CopiesKeepOrSplitTheSourceClusters) {
    NTFSProcessor source;
    source.SetPlacement(nullptr, 512, 0, 2000000, nullptr, nullptr, nullptr);
    source.blockSize = 4;
    source.blockCount = 499999;
    source.carriedClusters = 5000;
    source.recordCount = 64;
    source.recordSize = 2;
    source.fileCount = 30;
    source.volumeId[0] = 0x5A;
    source.label[0] = 'Q';

    PartitionOptions opts;
    Target same(3000000);
    ASSERT_EQ(same.Calculate(opts, &source), nullptr);
    EXPECT_EQ(same.p.blockSize, 4u);
    EXPECT_EQ(same.p.carriedClusters, 5000u);
    EXPECT_EQ(same.p.fileCount, 30u);
    EXPECT_EQ(same.p.volumeId[0], 0x5A);
    EXPECT_EQ(same.p.label[0], 'Q');

    opts.blockSize = 2;
    Target half(3000000);
    ASSERT_EQ(half.Calculate(opts, &source), nullptr);
    EXPECT_EQ(half.p.carriedClusters, 10000u);

    opts.blockSize = 8;
    EXPECT_EQ(Target(3000000).Calculate(opts, &source), msg::ResizeImpossible);
    opts.blockSize = 0;
    EXPECT_EQ(Target(4096 * 4).Calculate(opts, &source), msg::ResizeImpossible);

    // Not NTFS.
    NoFSProcessor raw;
    EXPECT_EQ(Target(3000000).Calculate(opts, &raw), msg::ResizeImpossible);
    // A fresh serial on request.
    opts.newVolumeId = 1;
    Target fresh(3000000);
    fresh.p.volumeId[0] = 0x11;
    ASSERT_EQ(fresh.Calculate(opts, &source), nullptr);
    EXPECT_EQ(fresh.p.volumeId[0], 0x11);
}

}  // namespace ntfs_layout_test
