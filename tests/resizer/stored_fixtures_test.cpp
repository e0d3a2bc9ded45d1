// Regression cases kept as stored volumes (tests/fixtures/<fault>/), with
// what the judging tool said of them when they were made. The stored image
// is never written: a test that lets our code write works on a copy.
#include <cstring>

#include "fat_fixture.h"
#include "resizer/ext2/fs_ext2.h"
#include "resizer/ntfs/fs_ntfs.h"
#include "stored_fixture.h"

namespace stored_fixtures_test {

using namespace fattest;
using resizer::MessageRecord;
using wipertest::fixture_text;
using wipertest::unpack_fixture;

// The whole of a file, for before-and-after comparisons.
std::vector<std::uint8_t> WholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// The root-directory entry named name11 of a FAT12/16 image (32 bytes);
// empty when there is none.
std::vector<std::uint8_t> FatRootEntry(const std::string& image, const char* name11) {
    const std::vector<std::uint8_t> b = ReadBytes(image, 0, 512);
    const std::uint64_t bytesPerSector = Le(b, 11, 2);
    const std::uint64_t root = (Le(b, 14, 2) + std::uint64_t{b[16]} * Le(b, 22, 2)) * bytesPerSector;
    const std::vector<std::uint8_t> dir = ReadBytes(image, root, Le(b, 17, 2) * 32);
    for (std::size_t at = 0; at + 32 <= dir.size() && dir[at] != 0; at += 32)
        if (std::memcmp(&dir[at], name11, 11) == 0) return {dir.begin() + at, dir.begin() + at + 32};
    return {};
}

// Byte offsets of MFT record `n` in $MFT and in $MFTMirr, and the record size.
struct MirrorPlaces {
    std::uint64_t mft = 0, mirror = 0, recordBytes = 0;
};

MirrorPlaces RecordPlaces(const std::string& image, std::uint64_t n) {
    const std::vector<std::uint8_t> b = ReadBytes(image, 0, 512);
    const std::uint64_t cluster = std::uint64_t{Le(b, 11, 2)} * b[13];
    const auto perRecord = static_cast<std::int8_t>(b[0x40]);
    MirrorPlaces p;
    p.recordBytes = perRecord > 0 ? perRecord * cluster : std::uint64_t{1} << -perRecord;
    p.mft = std::uint64_t{Le(b, 0x30, 4)} * cluster + n * p.recordBytes;
    p.mirror = std::uint64_t{Le(b, 0x38, 4)} * cluster + n * p.recordBytes;
    return p;
}

std::vector<std::uint8_t> Utf16Bytes(const std::u16string& s) {
    std::vector<std::uint8_t> bytes;
    for (char16_t c : s) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return bytes;
}

// No tool is needed to read the stored cases: tools only judge our results
// where they are installed.
class StoredVolumes : public ::testing::Test {
protected:
    void SetUp() override {
        resizer::ClearProcessorRegistry();
        resizer::RegisterNoFSProcessor();
        resizer::RegisterFATProcessors();
        resizer::RegisterNTFSProcessor();
        resizer::RegisterExt2fsProcessor();
    }
    void TearDown() override { resizer::ClearProcessorRegistry(); }

    wipertest::TempDir dir;
};

TEST_F(StoredVolumes, AnEmptyFileCrossLinkedIntoAnotherFileLeavesTheCopyWithoutTheLink) {
    // EMPTY.TXT is 0 bytes long but starts at cluster 2, the first cluster
    // of A.BIN. A copy that carried the stale start over cross-linked the
    // empty file with whatever took that cluster number in the target.
    const std::string judged = fixture_text("cross-linked-fat-cluster/fsck-fat-n.txt");
    ASSERT_NE(judged.find("/EMPTY.TXT\n  File size is 0 bytes, cluster chain length is > 0 bytes."), std::string::npos)
        << judged;
    const std::string source = dir.file("source.img");
    ASSERT_TRUE(unpack_fixture("cross-linked-fat-cluster/volume.img.gz", source));
    ASSERT_EQ(Le(FatRootEntry(source, "EMPTY   TXT"), 26, 2), Le(FatRootEntry(source, "A       BIN"), 26, 2));
    const std::vector<std::uint8_t> before = WholeFile(source);

    const Analysis checked = Analyse(source, Depth::Strict);
    ASSERT_EQ(checked.record, nullptr) << Text(checked.record);
    EXPECT_EQ(checked.params.fsIndex, resizer::kFsFat16);
    EXPECT_EQ(checked.params.fsFlags, resizer::kFatTolerated);

    const std::string target = dir.file("target.img");
    MakeEmpty(target, 8 * 2048);
    {
        bool ok = false;
        wipertest::Guarded<disk_u> from(source, false, &ok);
        ASSERT_TRUE(ok);
        wipertest::Guarded<disk_u> to(target, false, &ok);
        ASSERT_TRUE(ok);
        resizer::PartitionParameters src = checked.params;
        src.disk = &from;
        resizer::PartitionParameters out;
        out.disk = &to;
        out.sectorSize = 512;
        out.partitionSize = to.sector_count();
        resizer::PartitionOptions opts;
        opts.fsIndex = resizer::kFsFat16;
        std::uint8_t modified = 0;
        const MessageRecord* r = resizer::CopyPartition(&out, &src, &opts, &modified);
        ASSERT_EQ(r, nullptr) << Text(r);
        EXPECT_EQ(modified, 0);
        ASSERT_TRUE(to.flush());
    }
    EXPECT_TRUE(WholeFile(source) == before) << "the source was written";

    const std::vector<std::uint8_t> empty = FatRootEntry(target, "EMPTY   TXT");
    const std::vector<std::uint8_t> a = FatRootEntry(target, "A       BIN");
    ASSERT_FALSE(empty.empty());
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(Le(empty, 26, 2), 0u) << "the empty file keeps no cluster";
    EXPECT_EQ(Le(empty, 28, 4), 0u);
    EXPECT_EQ(Le(a, 28, 4), 1000u);
    const Analysis copied = Analyse(target, Depth::Strict);
    ASSERT_EQ(copied.record, nullptr) << Text(copied.record);
    EXPECT_EQ(copied.params.fsFlags, 0u) << "the copy has nothing left to tolerate";
    if (wipertest::have_program("fsck.fat")) {
        std::string out;
        EXPECT_EQ(wipertest::run_captured("fsck.fat -n " + wipertest::shell_quote(target), &out), 0) << out;
    }
}

TEST_F(StoredVolumes, ALabelChangeBringsAStaleMftMirrorBackInStep) {
    // Record 3 ($Volume) holds the label NEWLABEL in $MFT and OLDLABEL in
    // $MFTMirr: what a label change that wrote only $MFT left behind.
    // ntfs-3g refuses to mount such a volume.
    EXPECT_NE(fixture_text("mirror-label-mismatch/ntfsfix-n.txt").find("Comparing $MFTMirr to $MFT... FAILED"),
              std::string::npos);
    EXPECT_NE(fixture_text("mirror-label-mismatch/ntfslabel.txt").find("$MFTMirr does not match $MFT (record 3)."),
              std::string::npos);
    const std::string image = dir.file("volume.img");
    ASSERT_TRUE(unpack_fixture("mirror-label-mismatch/volume.img.gz", image));
    const MirrorPlaces record3 = RecordPlaces(image, 3);
    ASSERT_FALSE(ReadBytes(image, record3.mft, record3.recordBytes) ==
                 ReadBytes(image, record3.mirror, record3.recordBytes));

    // The label is read from $MFT.
    const Analysis checked = Analyse(image, Depth::Strict);
    ASSERT_EQ(checked.record, nullptr) << Text(checked.record);
    EXPECT_EQ(checked.params.fsIndex, resizer::kFsNtfs);
    const std::vector<std::uint8_t> stored = Utf16Bytes(u"NEWLABEL");
    EXPECT_EQ(std::vector<std::uint8_t>(checked.params.label, checked.params.label + stored.size()), stored);

    {
        bool ok = false;
        wipertest::Guarded<disk_u> disk(image, false, &ok);
        ASSERT_TRUE(ok);
        resizer::PartitionParameters params = checked.params;
        params.disk = &disk;
        resizer::PartitionOptions opts;
        opts.setLabel = 1;
        const std::vector<std::uint8_t> label = Utf16Bytes(u"Wiped");
        std::copy(label.begin(), label.end(), opts.label);
        std::uint8_t modified = 0;
        const MessageRecord* r = resizer::SetPartitionLabel(&params, &opts, &modified);
        ASSERT_EQ(r, nullptr) << Text(r);
        ASSERT_TRUE(disk.flush());
    }
    EXPECT_TRUE(ReadBytes(image, record3.mft, record3.recordBytes) ==
                ReadBytes(image, record3.mirror, record3.recordBytes))
        << "$MFTMirr's record 3 still differs from $MFT's";
    const Analysis relabelled = Analyse(image, Depth::Strict);
    ASSERT_EQ(relabelled.record, nullptr) << Text(relabelled.record);
    const std::vector<std::uint8_t> wiped = Utf16Bytes(std::u16string(u"Wiped") + u'\0');
    EXPECT_EQ(std::vector<std::uint8_t>(relabelled.params.label, relabelled.params.label + wiped.size()), wiped);
    if (wipertest::have_program("ntfsfix")) {
        std::string out;
        EXPECT_EQ(wipertest::run_captured("ntfsfix -n " + wipertest::shell_quote(image), &out), 0) << out;
    }
}

TEST_F(StoredVolumes, ClearBlockBitmapPaddingIsAClearErrorAndNothingIsWritten) {
    // One group of 999 blocks in a bitmap of 8192 bits: the bits past the
    // last block are clear, as if blocks lay free beyond the volume.
    EXPECT_NE(fixture_text("ext2-bitmap-padding/e2fsck-fn.txt").find("Padding at end of block bitmap is not set."),
              std::string::npos);
    const std::string image = dir.file("volume.img");
    ASSERT_TRUE(unpack_fixture("ext2-bitmap-padding/volume.img.gz", image));
    const std::vector<std::uint8_t> before = WholeFile(image);
    const Analysis checked = Analyse(image, Depth::Strict);
    EXPECT_EQ(checked.record, resizer::msg::BlockBitmapCorrupted) << Text(checked.record);
    EXPECT_EQ(checked.params.fsIndex, resizer::kFsExt2);
    EXPECT_TRUE(WholeFile(image) == before) << "the check wrote to the volume";
}

}  // namespace stored_fixtures_test
