// ReiserFS copy, move and resize (in place and relocating), layout
// calculation and stream-out, judged by reiserfsck and by reading the files
// back through the copied tree.
#include <cstring>

#include "mem_disk.h"
#include "reiserfs_fixture.h"
#include "resizer/dispatcher.h"

namespace reiserfs_copy_test {

using namespace reistest;

namespace {

// Block 0 stands for a hole, so alpha has four blocks but three on the disk. 25599 is the last
// block of a 100 MiB volume, which makes any shrinking relocate it.
const std::vector<FileSpec> kFiles = {{"alpha", {9000, 9001, 0, 9003}}, {"beta.txt", {20000, 25000, 25599}}};
// The highest block is 8400, below the 10240 blocks of the 40 MiB that a test shrinks to.
const std::vector<FileSpec> kLowFiles = {{"low", {8300, 8301, 8302}}, {"lower", {8400}}};

// A checked source volume of 100 MiB with the files, the tree under an
// internal root when twoLeaves.
void MakeSource(const std::string& image, const std::vector<FileSpec>& files, std::uint64_t fileMebibytes = 100,
                bool twoLeaves = true) {
    // The label is there to be found again in the copy.
    MakeReiser(image, 100, "-l SOURCE");
    AddFiles(image, files, twoLeaves, 12000);
    // A longer file leaves free room behind the volume to grow into. A value below 100 would cut
    // the volume off. A failed ASSERT here leaves this helper, not the test that called it.
    if (fileMebibytes != 100) {
        ASSERT_EQ(wipertest::run_command("truncate -s " + std::to_string(fileMebibytes << 20) + " " + shell_quote(image)), 0);
    }
}

// Copies the sectors [first, first + count) of an image into a file of its own.
void Extract(const std::string& image, std::uint64_t first, std::uint64_t count, const std::string& out) {
    // Skip and count are given in bytes, so the start may be any sector, such as 3, while dd still
    // copies in 1 MiB pieces.
    ASSERT_EQ(wipertest::run_command("dd status=none if=" + shell_quote(image) + " of=" + shell_quote(out) +
                                     " bs=1M iflag=skip_bytes,count_bytes skip=" + std::to_string(first * 512) +
                                     " count=" + std::to_string(count * 512)),
              0);
}

void ExpectSound(const std::string& image, const std::vector<FileSpec>& files) {
    std::string out;
    EXPECT_TRUE(Consistent(image, &out)) << out;
    // Files are found by their position in the list, so callers must pass the same list, in the
    // same order, that filled the volume.
    for (std::size_t f = 0; f < files.size(); ++f) EXPECT_TRUE(FileIntact(image, f, files[f].blocks.size())) << f;
}

struct Copy {
    // Null means success, which Text turns into "none".
    const resizer::MessageRecord* record = nullptr;
    resizer::PartitionParameters out;
    std::uint8_t modified = 0;
};

// Checks the source strictly and copies it into [first, first + count) of the
// target disk.
Copy CopyTo(Part& source, disk_u* targetDisk, std::uint64_t first, std::uint64_t count,
            resizer::PartitionOptions opts = {}) {
    Copy c;
    // The copy works from what this check puts into source.params, so the check has to come first.
    EXPECT_EQ(resizer::CheckPartitionFull(&source.params), nullptr) << Text(source.params.lastError);
    source.params.detect = 0;
    // The caller of CopyPartition provides the target's disk, sector size, start and size; the
    // remaining fields are results.
    c.out.disk = targetDisk;
    c.out.sectorSize = 512;
    c.out.start = first;
    c.out.partitionSize = count;
    // opts is a copy, so setting the type here does not change the caller's options.
    opts.fsIndex = resizer::kFsReiser;
    c.record = resizer::CopyPartition(&c.out, &source.params, &opts, &c.modified);
    return c;
}

}  // namespace

class ReiserCopyTest : public ReiserTest {};

TEST_F(ReiserCopyTest, CopyToAnotherDiskPacksTheBlocks) {
    struct Case {
        std::uint64_t mebibytes;
        const char* error;
    };
    // The volume needs 8220 blocks. 33 MiB has 8448 and is enough; 32 MiB has 8192, which does not
    // even reach past the journal.
    const Case cases[] = {{150, "none"}, {40, "none"}, {33, "none"}, {32, "Resize impossible"}};
    const std::string source = dir.file("s.img");
    MakeSource(source, kFiles);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mebibytes);
        const std::string target = dir.file("t.img");
        // The old target is removed first, so that blocks left by the case before cannot hide one
        // that was not copied.
        ASSERT_EQ(wipertest::run_command("rm -f " + shell_quote(target) + " && truncate -s " +
                                         std::to_string(k.mebibytes << 20) + " " + shell_quote(target)),
                  0);
        Copy c;
        {
            // Both parts go out of scope before the tools below look at the image.
            Part src(source);
            Part dst(target);
            c = CopyTo(src, &dst.disk, 0, dst.params.partitionSize);
        }
        ASSERT_EQ(Text(c.record), k.error);
        // Stands before the continue, so it also holds for the refused copy.
        EXPECT_EQ(c.modified, 0);
        if (c.record != nullptr) continue;
        // 256 blocks of 4096 bytes to the MiB, rounded down to a multiple of 8. These sizes are
        // multiples already; LayoutCalculation has one that is not.
        const std::uint64_t blocks = (k.mebibytes << 8) & ~std::uint64_t{7};
        EXPECT_EQ(c.out.blockCount, blocks);
        EXPECT_EQ(c.out.checked, 1);
        // Everything sits right behind the journal: 6 data blocks, 3 nodes.
        EXPECT_EQ(c.out.fsWordsC[7], (8211u + 9) * 8);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.out.label)), "SOURCE");
        ExpectSound(target, kFiles);
        Part again(target);
        ASSERT_EQ(resizer::CheckPartitionFull(&again.params), nullptr) << Text(again.params.lastError);
        // The new check counts the free blocks from the volume itself, which proves the number
        // that the copy reported.
        EXPECT_EQ(again.params.freeBlocks, c.out.freeBlocks);
        EXPECT_EQ(again.params.fileCount, 2u);
        // Seven blocks although six are stored: the hole in alpha counts towards the size.
        EXPECT_EQ(again.params.dataBytes, 7u * 4096);
    }
}

TEST_F(ReiserCopyTest, GrowingInPlaceWritesOnlySuperBlockAndBitmaps) {
    const std::string image = dir.file("g.img");
    MakeSource(image, kFiles, 200);
    const std::vector<std::uint8_t> before = ReadBytes(image, 0, 100 << 20);
    Copy c;
    {
        // The source is just the first 100 MiB of the 200 MiB file; the rest is the room to grow
        // into.
        Part src(image, 0, 100 * 2048);
        c = CopyTo(src, &src.disk, 0, 200 * 2048);
    }
    ASSERT_EQ(c.record, nullptr) << Text(c.record);
    EXPECT_EQ(c.out.blockCount, 51200u);
    // An empty volume has 17388 free blocks and the files take 8 more: 6 of data and 2 tree nodes.
    // That leaves 8220 used, 8219 without the bitmap. The larger volume needs two bitmaps: 51200 -
    // 2 - 8219 = 42979.
    EXPECT_EQ(c.out.freeBlocks, 51200u - 2 - (25600u - 1 - (17388u - 8)));
    const std::vector<std::uint8_t> after = ReadBytes(image, 0, 100 << 20);
    // Only the super block and bitmap 0 changed inside the old volume.
    for (std::uint64_t block = 0; block < 25600; ++block) {
        // The super block lies at 64 KiB, which is block 16, and the first bitmap follows it.
        if (block == 16 || block == 17) continue;
        if (std::memcmp(before.data() + block * 4096, after.data() + block * 4096, 4096) != 0) {
            ADD_FAILURE() << "block " << block << " changed";
            // One changed block is enough to fail; going on could print thousands of lines.
            break;
        }
    }
    ExpectSound(image, kFiles);
    Part again(image);
    ASSERT_EQ(resizer::CheckPartitionFull(&again.params), nullptr) << Text(again.params.lastError);
    EXPECT_EQ(again.params.blockCount, 51200u);
    EXPECT_EQ(again.params.freeBlocks, c.out.freeBlocks);
}

TEST_F(ReiserCopyTest, ShrinkingAboveTheHighestUsedBlockStaysInPlace) {
    const std::string image = dir.file("a.img");
    MakeSource(image, kLowFiles, 100, false);
    const std::vector<std::uint8_t> before = ReadBytes(image, 0, 40 << 20);
    Copy c;
    {
        Part src(image);
        c = CopyTo(src, &src.disk, 0, 40 * 2048);
    }
    ASSERT_EQ(c.record, nullptr) << Text(c.record);
    EXPECT_EQ(c.out.blockCount, 10240u);
    // The end of the used area in sectors: block 8400 is the highest, so 8401 blocks of 8 sectors.
    EXPECT_EQ(c.out.fsWordsC[7], 8401u * 8);
    const std::vector<std::uint8_t> after = ReadBytes(image, 0, 40 << 20);
    for (std::uint64_t block = 0; block < 10240; ++block) {
        if (block == 16 || block == 17) continue;
        if (std::memcmp(before.data() + block * 4096, after.data() + block * 4096, 4096) != 0) {
            ADD_FAILURE() << "block " << block << " changed";
            break;
        }
    }
    const std::string fs = dir.file("a-fs.img");
    // The image is still 100 MiB long, so the tools get a file that ends where the shrunk volume
    // ends.
    Extract(image, 0, 40 * 2048, fs);
    ExpectSound(fs, kLowFiles);
}

TEST_F(ReiserCopyTest, ShrinkingBelowTheHighestUsedBlockRelocatesWhatLiesBeyond) {
    const std::string image = dir.file("b.img");
    MakeSource(image, kFiles);
    Copy c;
    {
        Part src(image);
        // 40 MiB is 10240 blocks, so beta.txt at 20000, 25000 and 25599 has to move.
        c = CopyTo(src, &src.disk, 0, 40 * 2048);
    }
    ASSERT_EQ(c.record, nullptr) << Text(c.record);
    EXPECT_EQ(c.out.blockCount, 10240u);
    // The blocks at 9000 ... 9003 stay; the others fill the places around them.
    EXPECT_EQ(c.out.fsWordsC[7], 9004u * 8);
    const std::string fs = dir.file("b-fs.img");
    Extract(image, 0, 40 * 2048, fs);
    ExpectSound(fs, kFiles);
}

TEST_F(ReiserCopyTest, MovesOnOneDiskInBothDirections) {
    struct Case {
        const char* what;
        std::uint64_t from, to, count, targetCount;
        bool exactStart;
        std::uint64_t expectStart;
    };
    // Without exactStart the start moves up until the shift is a whole number of blocks: from 8 to
    // 5 is 3 sectors, so it stays at 8. The room then ends at 5 + 204803 = 204808, just enough for
    // 204800 sectors. With 204800 of room it ends 3 sectors earlier, so the volume must shrink and
    // its last block, 25599, must be relocated.
    const Case cases[] = {
        {"up by whole blocks", 0, 4096, 100 * 2048, 100 * 2048, false, 4096},
        {"down by whole blocks", 4096, 8, 100 * 2048, 100 * 2048, false, 8},
        {"up by three sectors", 0, 3, 100 * 2048, 100 * 2048, true, 3},
        {"down by three sectors", 8, 5, 100 * 2048, 100 * 2048, true, 5},
        {"down by three sectors, start kept on the grid", 8, 5, 100 * 2048, 100 * 2048 + 3, false, 8},
        {"down by three sectors into less room", 8, 5, 100 * 2048, 100 * 2048, false, 8},
        {"down by three sectors into less room, exact start", 8, 5, 100 * 2048, 100 * 2048, true, 5},
    };
    // Built once; each case lays a fresh copy of it at its own start sector.
    const std::string pristine = dir.file("p.img");
    MakeSource(pristine, kFiles);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string image = dir.file("m.img");
        ASSERT_EQ(wipertest::run_command("rm -f " + shell_quote(image) + " && truncate -s 110M " + shell_quote(image)), 0);
        // seek_bytes allows a start that is no multiple of 1 MiB, and notrunc keeps the free room
        // behind the volume.
        ASSERT_EQ(wipertest::run_command("dd status=none conv=notrunc if=" + shell_quote(pristine) + " of=" + shell_quote(image) +
                                         " bs=1M oflag=seek_bytes seek=" + std::to_string(k.from * 512)),
                  0);
        Copy c;
        resizer::PartitionOptions opts;
        opts.exactStart = k.exactStart;
        {
            Part src(image, k.from, k.count);
            c = CopyTo(src, &src.disk, k.to, k.targetCount, opts);
        }
        ASSERT_EQ(c.record, nullptr) << Text(c.record);
        EXPECT_EQ(c.out.start, k.expectStart);
        const std::string fs = dir.file("m-fs.img");
        // The start is taken from the result, since it can differ from the one asked for.
        Extract(image, c.out.start, c.out.fsSize, fs);
        ExpectSound(fs, kFiles);
    }
}

TEST_F(ReiserCopyTest, LayoutCalculation) {
    const std::string source = dir.file("c.img");
    MakeSource(source, kFiles);
    Part src(source);
    ASSERT_EQ(resizer::CheckPartitionFull(&src.params), nullptr);
    src.params.detect = 0;
    struct Case {
        std::uint64_t sectors;
        std::uint8_t minimal;
        std::uint8_t blockSize;
        const char* error;
        std::uint64_t blocks;
    };
    // 300000 sectors are 37500 blocks, rounded down to 37496. The minimal layout is the 8220 used
    // blocks. A partition of 8224 * 8 sectors is the smallest that works: with one sector less,
    // 8223 whole blocks round down to 8216, which is too few. The copy keeps 4096-byte blocks, so
    // 8 sectors per block is accepted and 4 is not.
    const Case cases[] = {
        {300000, 0, 0, "none", 37496},
        {300000, 1, 0, "none", 8220},
        {8224 * 8, 0, 0, "none", 8224},
        {8224 * 8 - 1, 0, 0, "Resize impossible", 0},
        {300000, 0, 8, "none", 37496},
        {300000, 0, 4, "Resize impossible", 0},
        {40, 0, 0, "Format impossible", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sectors);
        // No disk is set, since a layout is only calculated.
        resizer::PartitionParameters out;
        out.sectorSize = 512;
        out.partitionSize = k.sectors;
        resizer::PartitionOptions opts;
        opts.fsIndex = resizer::kFsReiser;
        opts.minimalSize = k.minimal;
        opts.blockSize = k.blockSize;
        EXPECT_EQ(Text(resizer::CalculateResizeParameters(&out, &src.params, &opts)), k.error);
        // 0 marks the refused cases, which have no block count to compare.
        if (k.blocks != 0) {
            EXPECT_EQ(out.blockCount, k.blocks);
        }
    }
    // A format: 100 MiB gives 25600 blocks, the root right behind the journal.
    resizer::PartitionParameters out;
    out.sectorSize = 512;
    out.partitionSize = 204800;
    resizer::PartitionOptions opts;
    opts.fsIndex = resizer::kFsReiser;
    ASSERT_EQ(resizer::CalculateNewParameters(&out, &opts), nullptr);
    EXPECT_EQ(out.blockCount, 25600u);
    // The 8211 blocks up to the end of the journal and the root block are in use.
    EXPECT_EQ(out.freeBlocks, 25600u - 8212);
    EXPECT_EQ(out.fsWordsC[6], 8192u);
}

TEST_F(ReiserCopyTest, StreamOutWritesTheUsedBlocksInPlace) {
    const std::string source = dir.file("so.img");
    MakeSource(source, kFiles);
    const std::string target = dir.file("st.img");
    // Blocks keep their numbers and 25599 is in use, so the target needs the full 100 MiB.
    ASSERT_EQ(wipertest::run_command("truncate -s 100M " + shell_quote(target)), 0);
    {
        Part src(source);
        ASSERT_EQ(resizer::CheckPartitionFull(&src.params), nullptr);
        Part dst(target);
        resizer::PartitionOptions opts;
        opts.fsIndex = resizer::kFsReiser;
        // Execute reports a failure by throwing, unlike CopyPartition, which returns a record.
        ASSERT_NO_THROW(resizer::Execute(resizer::kFromRecord | resizer::kStreamOut, &opts, &src.params, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, &dst.disk, nullptr));
    }
    ExpectSound(target, kFiles);
}

TEST_F(ReiserCopyTest, MoveRelocatesBlocksThatWouldCoverTheNewBitmaps) {
    // Moved up by 512 blocks, source block 33280 lands on the target's
    // second bitmap block and must leave; block 40000 stays where it is.
    const std::vector<FileSpec> files = {{"on-bitmap", {33280, 40000}}, {"early", {8500}}};
    const std::string pristine = dir.file("big.img");
    MakeReiser(pristine, 200);
    AddFiles(pristine, files);
    const std::string image = dir.file("mv.img");
    ASSERT_EQ(wipertest::run_command("truncate -s 210M " + shell_quote(image)), 0);
    ASSERT_EQ(wipertest::run_command("dd status=none bs=1M conv=notrunc if=" + shell_quote(pristine) + " of=" + shell_quote(image)), 0);
    // Read at its place on the disk before the move, to compare the same place afterwards.
    const std::vector<std::uint8_t> kept = ReadBytes(image, 40000ull * 4096, 4096);
    Copy c;
    {
        Part src(image, 0, 200 * 2048);
        // 4096 sectors are 512 blocks. 33280 - 512 = 32768 is the first block that the second
        // bitmap covers, and that bitmap is stored there.
        c = CopyTo(src, &src.disk, 4096, 200 * 2048);
    }
    ASSERT_EQ(c.record, nullptr) << Text(c.record);
    EXPECT_EQ(c.out.start, 4096u);
    EXPECT_EQ(ReadBytes(image, 40000ull * 4096, 4096), kept);
    const std::string fs = dir.file("mv-fs.img");
    Extract(image, c.out.start, c.out.fsSize, fs);
    ExpectSound(fs, files);
    // The block now sits at 40000 - 512 of the moved volume.
    Part again(fs);
    ASSERT_EQ(resizer::CheckPartitionFull(&again.params), nullptr) << Text(again.params.lastError);
    EXPECT_EQ(again.params.fsWordsC[7], (40000u - 512 + 1) * 8);
}

TEST_F(ReiserCopyTest, WriteFailuresAreReportedAndOnlyInPlaceOnesMarkTheVolumeModified) {
    const std::string image = dir.file("small.img");
    MakeReiser(image, 40);
    AddFiles(image, {{"f", {8300, 9000}}});
    // The volume is loaded into memory because a MemDisk can be told which sectors fail.
    const std::vector<std::uint8_t> bytes = ReadBytes(image, 0, 40 << 20);
    const std::uint64_t sectors = (40 << 20) / 512;
    // The returned parameters point to the disk, which therefore has to outlive them.
    const auto source = [&](rsztest::MemDisk& disk) {
        resizer::PartitionParameters p;
        p.disk = &disk;
        p.sectorSize = 512;
        p.partitionSize = sectors;
        p.fsIndex = resizer::kFsReiser;
        EXPECT_EQ(resizer::CheckPartitionFull(&p), nullptr);
        return p;
    };
    resizer::PartitionOptions opts;
    opts.fsIndex = resizer::kFsReiser;
    {
        SCOPED_TRACE("in place: the super block cannot be written");
        // 8192 sectors more than the volume, so the copy to the same start is a growth in place.
        rsztest::MemDisk disk(sectors + 8192);
        std::copy(bytes.begin(), bytes.end(), disk.data.begin());
        resizer::PartitionParameters src = source(disk);
        // Block 16, the super block, begins at sector 16 * 8 = 128.
        disk.failWrites.insert(128);
        resizer::PartitionParameters out;
        out.disk = &disk;
        out.sectorSize = 512;
        out.partitionSize = sectors + 8192;
        std::uint8_t modified = 0;
        EXPECT_EQ(Text(resizer::CopyPartition(&out, &src, &opts, &modified)), "Write error");
        // The target is the source volume itself, so the caller has to learn that it may no longer
        // be as it was.
        EXPECT_EQ(modified, 1);
    }
    {
        SCOPED_TRACE("to another disk: the writer thread fails");
        rsztest::MemDisk from(sectors), to(sectors);
        std::copy(bytes.begin(), bytes.end(), from.data.begin());
        resizer::PartitionParameters src = source(from);
        // The first sector behind the journal, where a packed copy puts its first block.
        to.failWrites.insert(8211 * 8);
        resizer::PartitionParameters out;
        out.disk = &to;
        out.sectorSize = 512;
        out.partitionSize = sectors;
        std::uint8_t modified = 0;
        EXPECT_EQ(Text(resizer::CopyPartition(&out, &src, &opts, &modified)), "Write error");
        // The failure hit just the other disk, so the source does not count as modified; the
        // comparison below confirms it byte by byte.
        EXPECT_EQ(modified, 0);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), from.data.begin()));
    }
}

}  // namespace reiserfs_copy_test
