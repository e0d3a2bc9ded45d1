// ReiserFS recognition, parameters, strict check, label and format, judged
// by reiserfsck and debugreiserfs.
#include <cstring>

#include "reiserfs_fixture.h"

namespace reiserfs_read_test {

using namespace reistest;

namespace {

// The exit status is ignored; callers search the text and print it when the search fails.
std::string Debug(const std::string& image) {
    std::string out;
    run_captured("debugreiserfs " + shell_quote(image), &out);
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
    // 100 MiB in 4 KiB blocks is 25600 blocks. The block size above is given in 512-byte sectors,
    // hence 8, and fsSize is the product of the two.
    EXPECT_EQ(p.blockCount, 25600u);
    EXPECT_EQ(p.fsSize, 25600u * 8);
    // A fresh volume uses blocks 0 to 8211, and 25600 - 8212 = 17388.
    EXPECT_EQ(p.freeBlocks, 17388u);  // what mkreiserfs wrote in the super block
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.label)), "MYLABEL");
    EXPECT_EQ(p.fsWordsC[6], 8192u);             // journal blocks
    // The journal fills blocks 18 to 8209, its header is 8210 and the root leaf 8211. The end of
    // the last used block is therefore 8212 * 8 = 65696 sectors.
    EXPECT_EQ(p.fsWordsC[7], (8211u + 1) * 8);   // everything up to the root leaf
    EXPECT_EQ(p.fsWordsA[1], 0u);
    EXPECT_EQ(p.directoryCount, 1u);
    EXPECT_EQ(p.fileCount, 0u);
    const std::vector<std::uint8_t> uuid = ReadBytes(image, 65536 + 84, 16);
    EXPECT_EQ(std::memcmp(p.volumeId, uuid.data(), 16), 0);
}

TEST_F(ReiserReadTest, FormatMakesAVolumeTheCheckerAccepts) {
    const std::string image = dir.file("f.img");
    ASSERT_EQ(wipertest::run_command("truncate -s 100M " + shell_quote(image)), 0);
    {
        // The inner scope destroys the Part, and its disk with it, before the image is read by
        // other means.
        Part part(image);
        part.params.detect = 0;
        resizer::PartitionOptions opts;
        opts.fsIndex = resizer::kFsReiser;
        opts.setLabel = 1;
        std::memcpy(opts.label, "NEWVOL", 6);
        ASSERT_EQ(resizer::FormatPartition(&part.params, &opts), nullptr);
        EXPECT_EQ(part.params.blockCount, 25600u);
        // The same 8212 used blocks as on a volume from mkreiserfs, so both leave 17388 free.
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

    // A second Part starts from new parameters, so these values must come from the image and not
    // from what the format call left in memory.
    Part again(image);
    ASSERT_EQ(resizer::CheckPartitionFull(&again.params), nullptr) << Text(again.params.lastError);
    EXPECT_EQ(again.params.fsIndex, resizer::kFsReiser);
    EXPECT_EQ(again.params.freeBlocks, 25600u - 8212u);
    EXPECT_EQ(again.params.directoryCount, 1u);
}

TEST_F(ReiserReadTest, WalkCountsFilesAndTheirBlocks) {
    for (bool twoLeaves : {false, true}) {
        SCOPED_TRACE(twoLeaves ? "internal root over two leaves" : "root leaf");
        const std::string image = dir.file("w.img");
        // The image is made anew for each layout, because AddFiles expects a fresh volume with a
        // lone root leaf.
        MakeReiser(image, 100);
        // Block 25599 is the very last of the volume, which pushes the end of used space to its
        // maximum. The 12000 matters in the second round alone, where it and 12001 hold the
        // internal node and the files' leaf.
        AddFiles(image, {{"alpha", {9000, 9001, 0, 9003}}, {"beta.txt", {20000, 25000, 25599}}}, twoLeaves, 12000);
        std::string out;
        ASSERT_TRUE(Consistent(image, &out)) << out;
        Part part(image);
        ASSERT_EQ(resizer::CheckPartitionFull(&part.params), nullptr) << Text(part.params.lastError);
        EXPECT_EQ(part.params.fileCount, 2u);
        EXPECT_EQ(part.params.directoryCount, 1u);
        // Four pointers of alpha and three of beta.txt make seven blocks; the hole is included, as
        // the count follows file size.
        EXPECT_EQ(part.params.dataBytes, 7u * 4096);
        // Six real data blocks are taken, without the hole, and two more for tree nodes in the
        // second layout.
        EXPECT_EQ(part.params.freeBlocks, 17388u - 6 - (twoLeaves ? 2 : 0));
        EXPECT_EQ(part.params.fsWordsC[7], 25600u * 8);  // the last block is used
    }
}

// Damages one field at a time and compares both the message and fsIndex. An fsIndex of 1 with an
// error means the volume was recognised but refused; 0 with "none" means it was not taken for
// ReiserFS at all.
TEST_F(ReiserReadTest, DamageIsReportedWithItsCode) {
    struct Case {
        const char* what;
        std::uint64_t offset;       // byte in the image
        std::vector<std::uint8_t> bytes;
        bool strict;                // needs the tree walk
        const char* error;          // "none" when accepted
        int fsIndex;
    };
    const std::uint64_t sb = 65536, bs = 4096;
    // Offsets follow from the layout. The root value 0x7000 is 28672, beyond 25600 blocks.
    // Clearing byte 8211 / 8 = 1026 frees blocks 8208 to 8215, the root among them. An item count
    // of 255 would need 24 + 255 * 24 = 6144 bytes of heads in a 4096-byte block. Location 16
    // points into the block head, and 0xFF at byte 1125 marks blocks 9000 to 9007, which nothing
    // refers to.
    const Case cases[] = {
        {"3.6 version 1", sb + 72, {1, 0}, false, "Unsupported FS version", 1},
        {"relocated journal", sb + 52, {'R', 'e', 'I', 's', 'E', 'r', '3', 'F', 's', 0}, false,
         "Unsupported FS version", 1},
        {"3.5 magic with version 2", sb + 52, {'R', 'e', 'I', 's', 'E', 'r', 'F', 's', 0, 0}, false, "none", 0},
        {"bitmap count", sb + 70, {2, 0}, false, "none", 0},
        {"root past the end", sb + 8, {0, 0x70, 0, 0}, false, "none", 0},
        {"journal start", sb + 12, {19, 0, 0, 0}, false, "none", 0},
        {"reserved block free", 17 * bs, {0xFE}, true, "Block bitmap corrupted", 1},
        {"root block free", 17 * bs + 8211 / 8, {0x00}, true, "Block bitmap corrupted", 1},
        {"root level", 8211 * bs, {7, 0}, true, "Node corrupted", 1},
        {"item count", 8211 * bs + 2, {0xFF, 0}, true, "Node corrupted", 1},
        {"item location", 8211 * bs + 24 + 20, {0x10, 0}, true, "Node corrupted", 1},
        {"stray used block", 17 * bs + 9000 / 8, {0xFF}, true, "Block bitmap corrupted", 1},
    };
    const std::string pristine = dir.file("pristine.img");
    MakeReiser(pristine, 100);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string image = dir.file("d.img");
        // Each case starts from a new copy of the pristine image, so damage never adds up; sparse
        // copying keeps the empty blocks cheap.
        ASSERT_EQ(wipertest::run_command("cp --sparse=always " + shell_quote(pristine) + " " + shell_quote(image)), 0);
        WriteBytes(image, k.offset, k.bytes);
        Part part(image);
        const resizer::MessageRecord* record =
            k.strict ? resizer::CheckPartitionFull(&part.params) : resizer::GetPartitionInfo(&part.params);
        EXPECT_EQ(Text(record), k.error);
        EXPECT_EQ(part.params.fsIndex, k.fsIndex);
        if (k.strict) {
            // The lenient check reads no structures and passes.
            Part lenient(image);
            EXPECT_EQ(resizer::CheckPartition(&lenient.params), nullptr);
            EXPECT_EQ(lenient.params.fsIndex, 1);
        }
    }
}

TEST_F(ReiserReadTest, OldLayoutsAndShortPartitions) {
    const std::string image = dir.file("o.img");
    MakeReiser(image, 100, "-l OLD");
    {
        // The 3.5 format at 64 KiB: no label, no uuid.
        WriteBytes(image, 65536 + 52, {'R', 'e', 'I', 's', 'E', 'r', 'F', 's', 0, 0});
        // The version has to change together with the magic: the old magic with the version left
        // as it was is not recognised, as the damage table shows.
        WriteBytes(image, 65536 + 72, {0, 0});
        Part part(image);
        ASSERT_EQ(resizer::CheckPartitionFull(&part.params), nullptr) << Text(part.params.lastError);
        EXPECT_EQ(part.params.fsWordsA[1], resizer::kReiserOldFormat);
        EXPECT_EQ(part.params.label[0], 0);
        EXPECT_EQ(std::vector<std::uint8_t>(part.params.volumeId, part.params.volumeId + 16),
                  std::vector<std::uint8_t>(16, 0));
        resizer::PartitionOptions opts;
        opts.setLabel = 1;
        std::memcpy(opts.label, "X", 1);
        std::uint8_t modified = 0;
        // The old format has no room for a label, so the call must fail and leave modified at 0.
        EXPECT_EQ(Text(resizer::SetPartitionLabel(&part.params, &opts, &modified)), "Unable to set volume label");
        EXPECT_EQ(modified, 0);
    }
    {
        // 25600 * 8 - 8 = 204792 sectors is one block less than the file system claims, so it is
        // recognised but its size is refused.
        Part part(image, 0, 25600 * 8 - 8);
        EXPECT_EQ(Text(resizer::GetPartitionInfo(&part.params)), "Invalid partition size");
        EXPECT_EQ(part.params.fsIndex, 1);
    }
    {
        // The early layout kept its super block at 8 KiB.
        WriteBytes(image, 65536, std::vector<std::uint8_t>(4096, 0));
        // The super block at 64 KiB has just been wiped, which leaves this magic at 8 KiB as the
        // one to be found.
        WriteBytes(image, 8192 + 52, {'R', 'e', 'I', 's', 'E', 'r', 'F', 's'});
        Part part(image);
        EXPECT_EQ(Text(resizer::GetPartitionInfo(&part.params)), "Unsupported FS version");
        EXPECT_EQ(part.params.fsIndex, 1);
    }
}

TEST_F(ReiserReadTest, UnfinishedJournalIsRefused) {
    const std::string image = dir.file("j.img");
    MakeReiser(image, 100);
    // The journal header follows the journal's 8192 blocks: 18 + 8192 = 8210.
    const std::uint64_t bs = 4096, header = 8210 * bs;
    // The second word, 3, is an offset within the journal, so the block it names is 18 + 3 = 21.
    // That is where the description block is planted below.
    WriteBytes(image, header, {5, 0, 0, 0, 3, 0, 0, 0});
    std::vector<std::uint8_t> desc(4096, 0);
    desc[4] = 6;
    // The magic sits 12 bytes before the end of the block; this is what makes it count as a
    // description block.
    std::memcpy(desc.data() + 4096 - 12, "ReIsErLB", 8);
    WriteBytes(image, (18 + 3) * bs, desc);
    {
        Part part(image);
        EXPECT_EQ(Text(resizer::CheckPartitionFull(&part.params)), "Journal contains unfinished transactions");
    }
    // A flushed journal (no description block at the offset) is fine.
    WriteBytes(image, (18 + 3) * bs, std::vector<std::uint8_t>(4096, 0));
    Part part(image);
    EXPECT_EQ(resizer::CheckPartitionFull(&part.params), nullptr);
}

TEST_F(ReiserReadTest, LabelIsWrittenIntoTheSuperBlock) {
    const std::string image = dir.file("l.img");
    MakeReiser(image, 100, "-l BEFORE");
    {
        Part part(image);
        ASSERT_EQ(resizer::CheckPartitionFull(&part.params), nullptr);
        resizer::PartitionOptions opts;
        opts.setLabel = 1;
        std::memcpy(opts.label, "sixteen chars ok", 16);
        std::uint8_t modified = 0;
        ASSERT_EQ(resizer::SetPartitionLabel(&part.params, &opts, &modified), nullptr);
        // The label is exactly 16 characters and fills the field with no terminator, so the string
        // is built with an explicit length.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(part.params.label), 16), "sixteen chars ok");
    }
    std::string out;
    EXPECT_TRUE(Consistent(image, &out)) << out;
    run_captured("debugreiserfs " + shell_quote(image), &out);
    EXPECT_NE(out.find("LABEL: sixteen chars ok"), std::string::npos) << out;
}

TEST_F(ReiserReadTest, DriverFormatsAndChecks) {
    const std::string image = dir.file("z.img");
    ASSERT_EQ(wipertest::run_command("truncate -s 64M " + shell_quote(image)), 0);
    std::string out;
    // Runs the command-line program instead of calling the library, so argument handling and
    // printed output are covered too.
    ASSERT_EQ(run_captured(std::string(RSZ_PATH) + " format --fs reiserfs --label disk " + shell_quote(image), &out), 0)
        << out;
    EXPECT_TRUE(Consistent(image, &out)) << out;
    ASSERT_EQ(run_captured(std::string(RSZ_PATH) + " check " + shell_quote(image), &out), 0) << out;
    EXPECT_NE(out.find("fsIndex: 1\n"), std::string::npos) << out;
    // 64 MiB in 4 KiB blocks gives 16384.
    EXPECT_NE(out.find("blockCount: 16384\n"), std::string::npos) << out;
    // The label is printed as hex bytes: "disk" is 64 69 73 6b.
    EXPECT_NE(out.find("label: 6469736b\n"), std::string::npos) << out;
}

TEST_F(ReiserReadTest, LoopsAndSharedBlocksInTheTreeAreRefused) {
    // An internal root at 12000 over the root directory's leaf (8211) and the
    // files' leaf (12001); the files' blocks at 9000 ... 9003 and 20000 ....
    struct Case {
        const char* what;
        std::uint64_t offset;
        std::uint32_t value;
        const char* error;
    };
    const std::uint64_t bs = 4096, node = 12000 * bs;
    // Bytes 40 and 48 of the node hold the first and second child's block number. Block 100 lies
    // inside the journal (18 to 8209), and 25600 is the first number past the end. Block 15000 is
    // a legal position but not marked used, so that case alone gives the bitmap message.
    const Case cases[] = {
        {"child is its parent", node + 48, 12000, "Node corrupted"},
        {"both children the same", node + 48, 8211, "Node corrupted"},
        {"child in the journal", node + 40, 100, "Node corrupted"},
        {"child past the end", node + 48, 25600, "Node corrupted"},
        {"child on a free block", node + 48, 15000, "Block bitmap corrupted"},
    };
    const std::string pristine = dir.file("tree.img");
    MakeReiser(pristine, 100);
    AddFiles(pristine, {{"alpha", {9000, 9001, 0, 9003}}, {"beta.txt", {20000, 25000, 25599}}}, true, 12000);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string image = dir.file("t.img");
        ASSERT_EQ(wipertest::run_command("cp --sparse=always " + shell_quote(pristine) + " " + shell_quote(image)), 0);
        std::vector<std::uint8_t> bytes(4);
        PutLe(bytes, 0, k.value, 4);
        WriteBytes(image, k.offset, bytes);
        Part part(image);
        EXPECT_EQ(Text(resizer::CheckPartitionFull(&part.params)), k.error);
    }
    // A file pointer that names a tree node or another file's block.
    for (std::uint32_t shared : {12001u, 20000u}) {
        SCOPED_TRACE(shared);
        const std::string image = dir.file("t.img");
        ASSERT_EQ(wipertest::run_command("cp --sparse=always " + shell_quote(pristine) + " " + shell_quote(image)), 0);
        const std::vector<std::uint8_t> leaf = ReadBytes(image, 12001 * bs, bs);
        bool patched = false;
        // Item bodies here are multiples of four bytes long and packed from the block's end, so
        // pointers fall on 4-byte steps. The search stops at alpha's first pointer, 9000.
        for (std::size_t at = 0; at + 4 <= bs && !patched; at += 4) {
            if (Le(leaf, at, 4) != 9000) continue;
            std::vector<std::uint8_t> bytes(4);
            PutLe(bytes, 0, shared, 4);
            WriteBytes(image, 12001 * bs + at, bytes);
            patched = true;
        }
        // Without this, a search that found nothing would leave an intact image and the check
        // below would fail for a misleading reason.
        ASSERT_TRUE(patched);
        Part part(image);
        // The second claim on the block is refused before anything else.
        EXPECT_EQ(Text(resizer::CheckPartitionFull(&part.params)), "Node corrupted");
    }
}

}  // namespace reiserfs_read_test
