// ReiserFS recognition, parameters, strict check, label and format, judged
// by reiserfsck and debugreiserfs.
#include <cstring>

#include "reiserfs_fixture.h"

using namespace reistest;

namespace {

std::string Debug(const std::string& image) {
    std::string out;
    RunCaptured("debugreiserfs " + Quote(image), &out);
    return out;
}

}  // namespace

class ReiserReadTest : public ReiserTest {};

TEST_F(ReiserReadTest, RecognisesAndChecksAFreshVolume) {
    const std::string image = dir.file("r.img");
    MakeReiser(image, 100, "-l MYLABEL");
    Part part(image);
    ASSERT_EQ(resizer::CheckPartitionFull(&part.params), nullptr) << Text(part.params.lastError);
    const resizer::PartitionParameters& p = part.params;
    EXPECT_EQ(p.fsIndex, resizer::kFsReiser);
    EXPECT_EQ(p.checked, 1);
    EXPECT_EQ(p.blockSize, 8u);
    EXPECT_EQ(p.blockCount, 25600u);
    EXPECT_EQ(p.fsSize, 25600u * 8);
    EXPECT_EQ(p.freeBlocks, 17388u);  // what mkreiserfs wrote in the super block
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.label)), "MYLABEL");
    EXPECT_EQ(p.fsWordsC[6], 8192u);             // journal blocks
    EXPECT_EQ(p.fsWordsC[7], (8211u + 1) * 8);   // everything up to the root leaf
    EXPECT_EQ(p.fsWordsA[1], 0u);
    EXPECT_EQ(p.directoryCount, 1u);
    EXPECT_EQ(p.fileCount, 0u);
    const std::vector<std::uint8_t> uuid = ReadBytes(image, 65536 + 84, 16);
    EXPECT_EQ(std::memcmp(p.volumeId, uuid.data(), 16), 0);
}

TEST_F(ReiserReadTest, FormatMakesAVolumeTheCheckerAccepts) {
    const std::string image = dir.file("f.img");
    ASSERT_EQ(wipertest::run_command("truncate -s 100M " + Quote(image)), 0);
    {
        Part part(image);
        part.params.detect = 0;
        resizer::PartitionOptions opts;
        opts.fsIndex = resizer::kFsReiser;
        opts.setLabel = 1;
        std::memcpy(opts.label, "NEWVOL", 6);
        ASSERT_EQ(resizer::FormatPartition(&part.params, &opts), nullptr);
        EXPECT_EQ(part.params.blockCount, 25600u);
        EXPECT_EQ(part.params.freeBlocks, 25600u - 8212u);
    }
    const std::vector<std::uint8_t> sb = ReadBytes(image, 65536, 204);
    EXPECT_EQ(Le(sb, 8, 4), 8211u);   // root
    EXPECT_EQ(Le(sb, 12, 4), 18u);    // journal start
    EXPECT_EQ(Le(sb, 20, 4), 8192u);  // journal size
    std::string out;
    EXPECT_TRUE(Consistent(image, &out)) << out;
    const std::string debug = Debug(image);
    EXPECT_NE(debug.find("LABEL: NEWVOL"), std::string::npos) << debug;

    Part again(image);
    ASSERT_EQ(resizer::CheckPartitionFull(&again.params), nullptr) << Text(again.params.lastError);
    EXPECT_EQ(again.params.fsIndex, resizer::kFsReiser);
    EXPECT_EQ(again.params.freeBlocks, 25600u - 8212u);
    EXPECT_EQ(again.params.directoryCount, 1u);
}
