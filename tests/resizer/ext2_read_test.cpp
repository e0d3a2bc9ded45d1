// ext2/ext3 recognition, the check, label, superblock copies and the raw
// stream-out, judged by e2fsprogs: volumes mke2fs makes and debugfs fills
// are read with their counts; damaged ones give the check's codes.
#include <cstring>
#include <fstream>
#include <regex>

#include "fat_fixture.h"
#include "resizer/dispatcher.h"
#include "resizer/ext2/fs_ext2.h"

namespace ext2_read_test {

using fattest::Analyse;
using fattest::Analysis;
using fattest::Depth;
using fattest::Le;
using fattest::PutLe;
using fattest::shell_quote;
using fattest::ReadBytes;
using fattest::run_captured;
using fattest::Text;
using fattest::WriteBytes;

namespace {

// Every test needs all four programs, so one missing tool is enough for the fixture to skip the
// test.
bool HaveExtTools() {
    for (const char* tool : {"mke2fs", "e2fsck", "dumpe2fs", "debugfs"})
        if (!wipertest::have_program(tool)) return false;
    return true;
}

// mke2fs over a new image: only the features the processor handles.
void MakeExt(const std::string& path, unsigned kibibytes, const std::string& type, const std::string& extra = "") {
    // The old file is removed first because truncate on an existing image of the same size would
    // keep its contents. Several tests reuse one path in a loop and rely on a zero-filled start.
    ASSERT_EQ(wipertest::run_command("rm -f " + shell_quote(path) + " && truncate -s " +
                                     std::to_string(std::uint64_t{kibibytes} * 1024) + " " + shell_quote(path)),
              0);
    std::string out;
    // `extra` comes after the defaults, so a caller can override them or add a block size, label
    // or bad block list. The 128-byte inodes are relied on later: the recognition test expects
    // that size, and attributes find no room inside such an inode.
    ASSERT_EQ(run_captured("mke2fs -F -q -t " + type + " -O ^resize_inode,^dir_index -I 128 " + extra + " " +
                              shell_quote(path),
                          &out),
              0)
        << out;
}

// Runs a list of debugfs commands, one per line, on the image opened for writing. Each call
// overwrites the same script file. The unnamed stream is destroyed at the end of its statement, so
// the script is on disk before debugfs starts.
void Debugfs(const wipertest::TempDir& dir, const std::string& image, const std::string& script) {
    const std::string file = dir.file("debugfs.script");
    std::ofstream(file) << script;
    std::string out;
    ASSERT_EQ(run_captured("debugfs -w -f " + shell_quote(file) + " " + shell_quote(image), &out), 0) << out;
}

// The exit status is dropped: a failed request shows up as missing text, which the callers'
// searches or comparisons have to notice.
std::string DebugfsRead(const std::string& image, const std::string& request) {
    std::string out;
    // Only what it prints on standard output: its banner goes to the other stream.
    run_captured("(debugfs -R " + shell_quote(request) + " " + shell_quote(image) + " 2>/dev/null)", &out);
    return out;
}

// Takes the first number after the field name and its colon in the superblock summary. The name
// goes into the expression as it is, so it must hold no special characters, and its case matters:
// "Block count" does not match "Reserved block count".
std::uint64_t DumpField(const std::string& image, const std::string& field) {
    std::string out;
    run_captured("dumpe2fs -h " + shell_quote(image), &out);
    std::smatch m;
    // A missing field gives all ones instead of 0, since 0 could pass for a real count in a
    // comparison.
    if (!std::regex_search(out, m, std::regex(field + R"(:\s+(\d+))"))) return ~std::uint64_t{0};
    return std::stoull(m[1]);
}

// -f forces a full check even if the superblock says the volume is clean, and -n answers no to
// every repair, so the image is not altered. Any exit status but 0 counts as a failure.
bool FsckClean(const std::string& image, std::string* out) { return run_captured("e2fsck -fn " + shell_quote(image), out) == 0; }

// First data block of a file or directory.
std::uint64_t FirstBlock(const std::string& image, const std::string& path) {
    // debugfs lists the blocks in file order, so the first run of digits is the first data block.
    // With no number in the output the result is 0.
    const std::string out = DebugfsRead(image, "blocks " + path);
    std::smatch m;
    if (!std::regex_search(out, m, std::regex(R"((\d+))"))) return 0;
    return std::stoull(m[1]);
}

// Since 13 is odd, the pattern runs through all 256 byte values before it repeats. The seed shifts
// it, so files made with different seeds start differently.
void MakePayload(const std::string& path, std::size_t bytes, unsigned seed) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (std::size_t i = 0; i < bytes; ++i) out.put(static_cast<char>((i * 13 + seed) & 0xFF));
}

class Ext2Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveExtTools()) GTEST_SKIP() << "e2fsprogs missing";
        // The registry is shared by the whole program, so it is emptied before and after each
        // test. With these three processors an image can only end up as ext2, ext3 or no file
        // system.
        resizer::ClearProcessorRegistry();
        resizer::RegisterNoFSProcessor();
        resizer::RegisterExt3fsProcessor();
        resizer::RegisterExt2fsProcessor();
    }
    void TearDown() override { resizer::ClearProcessorRegistry(); }

    // An ext2 or ext3 image with every kind of inode: files (one sparse, one
    // large enough for double indirection), a hard link, directories, fast and
    // slow symbolic links, devices, a FIFO.
    void MakePopulated(const std::string& image, const std::string& type, const std::string& extra) {
        // 16384 KiB is 16 MiB, the size the stream-out test gives its target.
        MakeExt(image, 16384, type, extra);
        MakePayload(dir.file("small"), 3000, 1);
        // 1200 KiB needs double indirection with 1 KiB blocks: 12 direct blocks plus 256 from one
        // indirect block cover 268, leaving 932. With 4 KiB blocks the file has 300 blocks and
        // single indirection is enough.
        MakePayload(dir.file("big"), 1200 * 1024, 2);
        // With the leading slash the target has 101 characters. An inode holds fewer than 60 in
        // its block fields, so this link needs a data block, while the 9 characters of /etc/fast
        // stay in the inode.
        const std::string longTarget(100, 'x');
        // The ln command of debugfs adds a name without raising the link count, so the script sets
        // it to 2 itself. Without that the volume would already be inconsistent before a test
        // damages it.
        Debugfs(dir, image,
                "mkdir a\nmkdir a/b\nwrite " + dir.file("small") + " a/small\nwrite " + dir.file("big") +
                    " big\nwrite " + dir.file("small") + " a/b/other\n" +
                    "ln a/small hard\nsif a/small links_count 2\n"
                    "symlink fast /etc/fast\nsymlink slow /" + longTarget + "\n" +
                    "mknod fifo p\nmknod chr c 1 3\nmknod blk b 7 0\n");
    }

    // The driver streams the blocks the image's volume uses out to `copy`, a
    // file at least as large; a refusal fails the test.
    void StreamOut(const std::string& image, const std::string& copy, std::int32_t fs_index) {
        bool opened = false;
        wipertest::Guarded<disk_u> source(image, false, &opened);
        ASSERT_TRUE(opened);
        wipertest::Guarded<disk_u> target(copy, false, &opened);
        ASSERT_TRUE(opened);
        // The whole image is described as one partition, with its size in 512-byte sectors.
        resizer::PartitionParameters p;
        p.disk = &source;
        p.sectorSize = 512;
        p.partitionSize = source.sector_count();
        p.fsIndex = fs_index;
        resizer::PartitionParameters out;
        resizer::PartitionOptions opts;
        opts.fsIndex = fs_index;
        try {
            // The strict check runs in the same call as the copying. Execute reports a refusal by
            // throwing, unlike GetPartitionInfo and ExecuteGuarded, whose returned record the
            // other tests look at.
            resizer::Execute(resizer::kOpenSource | resizer::kReadStructures | resizer::kStrictCheck |
                                 resizer::kStreamOut,
                             &opts, &p, nullptr, &out, nullptr, nullptr, nullptr, &target, nullptr);
        } catch (const resizer::Error& e) {
            // FAIL leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
            // before they examine an incomplete copy.
            FAIL() << Text(e.record());
        }
        // The callers read the copy through its path with other programs, so the writes have to
        // reach the file first.
        EXPECT_TRUE(target.flush());
    }

    wipertest::TempDir dir;
};

// ---- recognition ----

TEST_F(Ext2Test, RecognisesVolumesOfEveryBlockSize) {
    struct Case {
        std::string type;
        unsigned blockBytes;
        int index;
    } cases[] = {{"ext2", 1024, resizer::kFsExt2}, {"ext2", 2048, resizer::kFsExt2},
                 {"ext2", 4096, resizer::kFsExt2}, {"ext3", 1024, resizer::kFsExt3},
                 {"ext3", 4096, resizer::kFsExt3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + " " + std::to_string(c.blockBytes));
        const std::string image = dir.file("rec.img");
        // 40000 KiB gives five block groups with 1 KiB blocks but only one with 4 KiB blocks, so
        // both layouts are recognised here.
        MakeExt(image, 40000, c.type, "-b " + std::to_string(c.blockBytes) + " -L volname");
        const Analysis a = Analyse(image, Depth::Superblock);
        ASSERT_EQ(a.record, nullptr) << Text(a.record);
        EXPECT_EQ(a.params.fsIndex, c.index);
        // The block size is kept in sectors: 1024 bytes are 2 and 4096 bytes are 8.
        EXPECT_EQ(a.params.blockSize, c.blockBytes / 512);
        EXPECT_EQ(a.params.blockCount, DumpField(image, "Block count"));
        EXPECT_EQ(a.params.freeBlocks, DumpField(image, "Free blocks"));
        // The file system size is in sectors too. 40000 blocks of 1024 bytes make 80000.
        EXPECT_EQ(a.params.fsSize, a.params.blockCount * c.blockBytes / 512);
        EXPECT_EQ(a.params.fsWordsA[7], DumpField(image, "Inode count"));
        EXPECT_EQ(a.params.fsWordB, DumpField(image, "Free inodes"));
        EXPECT_EQ(a.params.fsWordsA[6], 128u);
        // An exact comparison, so an additional feature flag would fail as well as a missing one.
        // ext2 and ext3 volumes are expected to give the same four flags.
        EXPECT_EQ(a.params.fsWordsA[1], resizer::kExt2SparseSuper | resizer::kExt2FileType | resizer::kExt2LargeFile |
                                            resizer::kExt2ExtAttr);
        EXPECT_STREQ(reinterpret_cast<const char*>(a.params.label), "volname");
        // The bytes of volume per inode, in whole numbers. A group of 8192 blocks of 1 KiB with
        // 2048 inodes would give 4096.
        EXPECT_EQ(a.params.fsWordsA[8],
                  DumpField(image, "Blocks per group") * c.blockBytes / DumpField(image, "Inodes per group"));
    }
}

// Opening with one processor explicitly: the other type is not its file
// system, so recognition goes on to the other.
TEST_F(Ext2Test, EachTypeRefusesTheOther) {
    const std::string ext2 = dir.file("two.img"), ext3 = dir.file("three.img");
    MakeExt(ext2, 8192, "ext2");
    MakeExt(ext3, 8192, "ext3");
    for (const auto& [image, index, ok] : {std::tuple{ext2, resizer::kFsExt2, true}, std::tuple{ext2, resizer::kFsExt3, false},
                                          std::tuple{ext3, resizer::kFsExt3, true}, std::tuple{ext3, resizer::kFsExt2, false}}) {
        bool opened = false;
        wipertest::Guarded<disk_u> disk(image, false, &opened);
        ASSERT_TRUE(opened);
        resizer::PartitionParameters p;
        p.disk = &disk;
        p.sectorSize = 512;
        p.partitionSize = disk.sector_count();
        // Set before the call, this picks the processor to try. The wrong one must answer
        // InvalidFormat, not an unsupported version, because that answer means the volume belongs
        // to something else.
        p.fsIndex = index;
        const resizer::MessageRecord* r = resizer::GetPartitionInfo(&p);
        if (ok)
            EXPECT_EQ(r, nullptr) << Text(r);
        else
            EXPECT_EQ(r, resizer::msg::InvalidFormat) << image << " as " << index;
    }
}

// Two kinds of refusal are told apart. An ext2 volume with something unsupported keeps its type
// and returns a record, while a superblock that makes no sense is not taken for ext2 at all. Each
// patch breaks one rule: 0xEF54 is one above the real magic, a size field of 3 means 1024 << 3 =
// 8192 bytes, and 9000 free blocks exceed the 8192 of an 8 MiB volume. In 0x2 | 0x40 the first bit
// is the ordinary file type feature, so only the second is in question.
TEST_F(Ext2Test, RefusesWhatItCannotHandle) {
    struct Case {
        std::string name;
        std::string mkfs;
        // Patch applied to the superblock: offset from byte 1024, value, width.
        int offset;
        std::uint32_t value;
        int width;
        const resizer::MessageRecord* expected;
    } cases[] = {
        {"resize inode", "-O resize_inode", -1, 0, 0, resizer::msg::UnsupportedFsVersion},
        {"directory index", "-O dir_index", -1, 0, 0, resizer::msg::UnsupportedFsVersion},
        {"first data block 0 with 1 KiB blocks", "-b 1024", 20, 0, 4, resizer::msg::UnsupportedFsVersion},
        {"first data block 1 with 4 KiB blocks", "-b 4096", 20, 1, 4, resizer::msg::UnsupportedFsVersion},
        {"another creator", "", 72, 3, 4, resizer::msg::UnsupportedFsVersion},
        {"unknown incompatible feature", "", 96, 0x2 | 0x40, 4, resizer::msg::UnsupportedFsVersion},
        {"blocks past the partition", "-b 1024", -2, 0, 0, resizer::msg::InvalidPartitionSize},
        {"bad magic", "", 56, 0xEF54, 2, resizer::msg::InvalidFormat},
        {"block size 8 KiB", "", 24, 3, 4, resizer::msg::InvalidFormat},
        {"inode count not groups times per group", "", 0, 12345, 4, resizer::msg::InvalidFormat},
        {"zero blocks per group", "", 32, 0, 4, resizer::msg::InvalidFormat},
        {"free blocks above the count", "-b 1024", 12, 9000, 4, resizer::msg::InvalidFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string image = dir.file("bad.img");
        // The -O given last wins over the fixture's defaults.
        ASSERT_EQ(wipertest::run_command("rm -f " + shell_quote(image) + " && truncate -s 8M " + shell_quote(image)), 0);
        std::string out;
        ASSERT_EQ(run_captured("mke2fs -F -q -t ext2 -O ^resize_inode,^dir_index -I 128 " + c.mkfs + " " + shell_quote(image),
                              &out),
                  0)
            << out;
        // Negative offsets mean there is nothing to patch. They have to be negative because 0 is a
        // real offset, that of the inode count.
        if (c.offset >= 0) PutLe(image, 1024 + c.offset, c.value, c.width);
        // -2: the partition ends 100 blocks before the file system does.
        const Analysis a = Analyse(image, Depth::Superblock, 0, c.offset == -2 ? 16384 - 200 : 0);
        if (c.expected == resizer::msg::InvalidFormat) {
            // Nothing recognises it: the partition reads as raw sectors.
            EXPECT_EQ(a.record, nullptr) << Text(a.record);
            EXPECT_EQ(a.params.fsIndex, resizer::kFsNone);
        } else {
            // The type must survive the refusal, so that a caller can say which file system it was
            // that could not be handled.
            EXPECT_EQ(a.record, c.expected) << Text(a.record);
            EXPECT_EQ(a.params.fsIndex, resizer::kFsExt2);
        }
    }
}

TEST_F(Ext2Test, RevisionZeroIgnoresLaterFields) {
    const std::string image = dir.file("rev0.img");
    MakeExt(image, 8192, "ext2", "-r 0");
    // Fields past the revision-0 superblock would be refused if they were read.
    PutLe(image, 1024 + 84, 5, 4);
    // These two fields are the first ordinary inode and the inode size. Revision 0 fixes them at
    // 11 and 128, whatever is stored here.
    PutLe(image, 1024 + 88, 256, 2);
    // The strict depth matters: an inode size of 256 taken from the patched field would make the
    // walk through the inode tables go wrong.
    const Analysis a = Analyse(image, Depth::Strict);
    EXPECT_EQ(a.record, nullptr) << Text(a.record);
    EXPECT_EQ(a.params.fsIndex, resizer::kFsExt2);
}

TEST_F(Ext2Test, TruncatedImageIsNotRecognised) {
    const std::string image = dir.file("short.img");
    MakeExt(image, 8192, "ext2");
    // 1536 bytes leave the 1024 before the superblock and only its first half. The magic, at byte
    // 1080, is still there, so it must not be enough for recognition.
    ASSERT_EQ(wipertest::run_command("truncate -s 1536 " + shell_quote(image)), 0);
    const Analysis a = Analyse(image, Depth::Strict);
    EXPECT_EQ(a.record, nullptr) << Text(a.record);
    EXPECT_EQ(a.params.fsIndex, resizer::kFsNone);
}

// ---- the check ----

TEST_F(Ext2Test, StrictCheckCountsEveryKindOfInode) {
    for (const std::string& type : {std::string("ext2"), std::string("ext3")}) {
        for (const char* blocks : {"-b 1024", "-b 4096"}) {
            SCOPED_TRACE(type + " " + blocks);
            const std::string image = dir.file("full.img");
            MakePopulated(image, type, blocks);
            std::string out;
            // e2fsck has to accept the fixture first, so a later failure points to the check and
            // not to the image.
            ASSERT_TRUE(FsckClean(image, &out)) << out;
            const Analysis a = Analyse(image, Depth::Strict);
            ASSERT_EQ(a.record, nullptr) << Text(a.record);
            const resizer::PartitionParameters& p = a.params;
            EXPECT_EQ(p.checked, 1);
            EXPECT_EQ(p.fsFlags, 0u);
            // small, big and other. The name hard leads to the same inode as a/small, so it adds a
            // link but no file.
            EXPECT_EQ(p.fileCount, 3u);
            EXPECT_EQ(p.directoryCount, 4u);  // root, lost+found, a, a/b
            // 6000 + 1228800 = 1234800 bytes. The sizes of regular files are summed once per
            // inode, without directories, symbolic links or the journal.
            EXPECT_EQ(p.dataBytes, 3000u * 2 + 1200 * 1024);
            EXPECT_EQ(p.fsWordsC[0], 1u);  // the hard link
            // The symbolic links fast and slow, counted together wherever their targets are
            // stored. The holes test makes a single link and expects 1 here.
            EXPECT_EQ(p.fsWordsC[1], 2u);
            EXPECT_EQ(p.fsWordsC[2], 1u);
            EXPECT_EQ(p.fsWordsC[3], 1u);
            EXPECT_EQ(p.fsWordsC[4], 0u);
            EXPECT_EQ(p.fsWordsC[5], 1u);
            EXPECT_EQ(p.freeBlocks, DumpField(image, "Free blocks"));
            EXPECT_EQ(p.fsWordB, DumpField(image, "Free inodes"));
            EXPECT_EQ(p.badBlocks, 0u);
            const std::uint64_t blockBytes = std::uint64_t{p.blockSize} * 512;
            if (type == "ext3") {
                // Inode 8 is the one ext3 reserves for its journal.
                const std::string journal = DebugfsRead(image, "stat <8>");
                std::smatch m;
                // The first "Size:" in the output is the inode's own. The fragment line further
                // down can print another, so the search depends on taking the first match.
                ASSERT_TRUE(std::regex_search(journal, m, std::regex(R"(Size: (\d+))"))) << journal;
                EXPECT_EQ(p.fsWordsC[6], std::stoull(m[1]) / blockBytes);
                ASSERT_TRUE(std::regex_search(journal, m, std::regex(R"(Blockcount: (\d+))"))) << journal;
                // debugfs gives this count in 512-byte sectors, hence the division by 2 for 1 KiB
                // blocks and by 8 for 4 KiB blocks. It includes the journal's indirect blocks,
                // which the size above leaves out.
                EXPECT_EQ(p.fsWordsC[9], std::stoull(m[1]) / (blockBytes / 512));
            } else {
                EXPECT_EQ(p.fsWordsC[6], 0u);
            }
            // The minimum size covers every used block and is inside the volume.
            EXPECT_GT(p.fsWordsC[7], 0u);
            // Both values are in sectors, so they compare directly.
            EXPECT_LE(p.fsWordsC[7], p.fsSize);
            // Used data blocks: everything in use outside the fixed metadata.
            EXPECT_GT(p.fsWordsC[8], 0u);
        }
    }
}

TEST_F(Ext2Test, QuickCheckReadsOnlyTheJournal) {
    const std::string image = dir.file("quick.img");
    MakePopulated(image, "ext3", "-b 1024");
    // The lenient depth must fill in the journal's two words yet leave `checked` at 0 and count no
    // files. The strict run on the same image supplies the values to compare.
    const Analysis quick = Analyse(image, Depth::Lenient);
    ASSERT_EQ(quick.record, nullptr) << Text(quick.record);
    EXPECT_EQ(quick.params.checked, 0);
    EXPECT_EQ(quick.params.fileCount, 0u);
    const Analysis full = Analyse(image, Depth::Strict);
    ASSERT_EQ(full.record, nullptr) << Text(full.record);
    EXPECT_EQ(quick.params.fsWordsC[6], full.params.fsWordsC[6]);
    EXPECT_EQ(quick.params.fsWordsC[9], full.params.fsWordsC[9]);
}

// Damage made with debugfs or by patching bytes, and the check's answer.
TEST_F(Ext2Test, DamageGivesTheCheckCodes) {
    struct Case {
        std::string name;
        // Names between @ signs stand for block numbers that are known only once the image has
        // been made. They are replaced just before the script runs.
        std::string script;  // debugfs commands
        std::function<void(const std::string& image)> patch;
        const resizer::MessageRecord* expected;
        std::uint32_t flags;  // warnings expected when the check passes
    };
    const unsigned kBlock = 1024;
    // Gives the byte offset of a directory's first block, which is what the patch helpers need,
    // since they address the image by bytes.
    const auto dirBlock = [](const std::string& image, const std::string& path) {
        return FirstBlock(image, path) * kBlock;
    };
    // With 1 KiB blocks, group 0 has its superblock in block 1, descriptors in 2, block bitmap in
    // 3, inode bitmap in 4 and inode table from 5, which explains the low block numbers used. A
    // directory entry has its record length at byte 4 and its name from byte 8. "." takes 12
    // bytes, so ".." starts at 12, its second dot is at 12 + 9, and the third entry starts at 24.
    // a/small fills 3 blocks, or 6 sectors, so a count of 2 is wrong.
    const Case cases[] = {
        {"unfinished journal", "feature needs_recovery\n", nullptr, resizer::msg::UnfinishedJournal, 0},
        {"link count too high", "sif a/small links_count 5\n", nullptr, resizer::msg::InconsistentLinkCount, 0},
        {"link count too low", "sif a links_count 1\n", nullptr, resizer::msg::InconsistentLinkCount, 0},
        {"reserved inode missing from its bitmap", "freei <7>\n", nullptr, resizer::msg::InodeBitmapCorrupted, 0},
        {"entry naming an unused inode", "freei a/small\n", nullptr, resizer::msg::DirectoryCorrupted, 0},
        {"free inode marked used", "seti <40>\n", nullptr, resizer::msg::InodeBitmapCorrupted, 0},
        {"used block marked free", "freeb " + std::string("@BIG@") + "\n", nullptr, resizer::msg::BlockBitmapCorrupted, 0},
        {"free block marked used", "setb 7000\n", nullptr, nullptr, resizer::kExt2StrayBitmapBits},
        {"block claimed twice", "sif a/b/other block[0] @SMALL@\n", nullptr, resizer::msg::InvalidBlockList, 0},
        {"block claimed by a bitmap", "sif a/b/other block[0] 3\n", nullptr, resizer::msg::InvalidBlockList, 0},
        {"block count off", "sif a/small blocks 2\n", nullptr, resizer::msg::InvalidBlockList, 0},
        {"directory size not whole blocks", "sif a size 1000\n", nullptr, resizer::msg::InodeCorrupted, 0},
        {"directory size beyond its blocks", "sif a size 2048\n", nullptr, resizer::msg::InvalidFileSize, 0},
        {"directory with a hole", "sif a block[1] @ABLOCK@\nsif a block[0] 0\nsif a size 2048\n", nullptr,
         resizer::msg::DirectoryCorrupted, 0},
        {"unknown inode type", "sif a/small mode 0xF1A4\n", nullptr, resizer::msg::InodeCorrupted, 0},
        {"deletion time on a live inode", "sif a/small dtime 5\n", nullptr, resizer::msg::InodeCorrupted, 0},
        {"bad blocks with an indirect block", "sif <1> block[IND] 7100\nsetb 7100\nsif <1> blocks 2\n", nullptr,
         resizer::msg::InvalidBlockList, 0},
        {"empty fast symbolic link", "sif fast size 0\n", nullptr, nullptr, resizer::kExt2BadSymlink},
        {"fast link text longer than its size", "sif fast size 3\n", nullptr, nullptr, resizer::kExt2BadSymlink},
        {"inode table outside its group", "set_bg 1 inode_table 5\n", nullptr, resizer::msg::GroupDescriptorCorrupted, 0},
        {"bitmaps on one block", "set_bg 0 inode_bitmap 3\n", nullptr, resizer::msg::GroupDescriptorCorrupted,
         0},
        {"first entry not dot",
         "",
         [&](const std::string& image) { WriteBytes(image, dirBlock(image, "a") + 8, {'x'}); },
         resizer::msg::DirectoryCorrupted, 0},
        {"second entry not dot-dot",
         "",
         [&](const std::string& image) { WriteBytes(image, dirBlock(image, "a") + 12 + 9, {'x'}); },
         resizer::msg::DirectoryCorrupted, 0},
        {"record length not a multiple of 4",
         "",
         [&](const std::string& image) { PutLe(image, dirBlock(image, "a") + 4, 13, 2); },
         resizer::msg::DirectoryCorrupted, 0},
        {"name holding a slash",
         "",
         [&](const std::string& image) {
             // The third entry ("b" or "small"): its first name byte.
             WriteBytes(image, dirBlock(image, "a") + 24 + 8, {'/'});
         },
         resizer::msg::DirectoryCorrupted, 0},
        {"entries not ending at the block end",
         "",
         [&](const std::string& image) {
             const std::uint64_t at = dirBlock(image, "a");
             // The records are followed by their lengths until one reaches the block end. If b is
             // at 24 with 12 bytes, small follows at 36 with 988, and 36 + 988 = 1024 stops the
             // loop there.
             const std::vector<std::uint8_t> b = ReadBytes(image, at, kBlock);
             // Shorten the last entry by 4 bytes.
             std::uint64_t off = 0;
             while (off + Le(b, off + 4, 2) < kBlock) off += Le(b, off + 4, 2);
             // Taking off 4 keeps the length a multiple of 4, so only the gap at the end is wrong:
             // 988 becomes 984 and the entries end at 1020.
             PutLe(image, at + off + 4, Le(b, off + 4, 2) - 4, 2);
         },
         resizer::msg::DirectoryCorrupted, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string image = dir.file("damaged.img");
        // Each case starts from a new image, so damage does not add up. The block size has to
        // match kBlock.
        MakePopulated(image, "ext2", "-b 1024");
        std::string script = c.script;
        // Replaces every occurrence. The loop ends because the digits put in can never contain the
        // key again.
        const auto substitute = [&](const std::string& key, std::uint64_t value) {
            for (std::size_t at; (at = script.find(key)) != std::string::npos;)
                script.replace(at, key.size(), std::to_string(value));
        };
        // The lookups must come before the script, which may change the very block pointers they
        // read.
        substitute("@BIG@", FirstBlock(image, "big"));
        substitute("@SMALL@", FirstBlock(image, "a/small"));
        substitute("@ABLOCK@", FirstBlock(image, "a"));
        if (!script.empty()) Debugfs(dir, image, script);
        // The patch comes after the script, so it would see the directory blocks as the script
        // left them.
        if (c.patch) c.patch(image);
        const Analysis a = Analyse(image, Depth::Strict);
        EXPECT_EQ(Text(a.record), Text(c.expected));
        if (c.expected == nullptr) {
            // Some damage only warns. The flags must match exactly, so an unexpected second
            // warning fails the case too.
            EXPECT_EQ(a.params.fsFlags, c.flags);
        } else {
            // A refused volume must not look checked, though it is still recognised as ext2.
            EXPECT_EQ(a.params.checked, 0);
            EXPECT_EQ(a.params.fsIndex, resizer::kFsExt2);
        }
    }
}

TEST_F(Ext2Test, FilesWithHolesAndSharedAttributeBlocksPass) {
    const std::string image = dir.file("holes.img");
    MakeExt(image, 16384, "ext2", "-b 1024");
    // 2048 bytes are exactly two blocks, so in the file sparse only blocks 0 and 1 are present
    // once its size has been raised.
    MakePayload(dir.file("piece"), 2048, 5);
    Debugfs(dir, image,
            "write " + dir.file("piece") + " sparse\n"
            // The file grows to 40 KiB, its blocks 2..39 holes.
            "sif sparse size 40960\n"
            "write " + dir.file("piece") + " one\nwrite " + dir.file("piece") + " two\n"
            "ea_set one user.colour blue\nea_set two user.colour blue\n"
            // A fast link whose attributes sit in a block of their own.
            "symlink link /etc/x\nea_set link user.colour blue\n");
    std::string out;
    ASSERT_TRUE(FsckClean(image, &out)) << out;
    const Analysis a = Analyse(image, Depth::Strict);
    ASSERT_EQ(a.record, nullptr) << Text(a.record);
    EXPECT_EQ(a.params.freeBlocks, DumpField(image, "Free blocks"));
    // Holes count by file size and not by blocks: 40960 + 4096 = 45056 bytes, although the three
    // files hold only six data blocks.
    EXPECT_EQ(a.params.dataBytes, 40960u + 2048 * 2);
    EXPECT_EQ(a.params.fsFlags, 0u);
    // The attribute block must not make the link look like a slow one or drop it from the count.
    EXPECT_EQ(a.params.fsWordsC[1], 1u);
}

// Bad blocks listed by mke2fs: counted, left out of the used blocks, and not
// streamed out.
TEST_F(Ext2Test, BadBlocksAreCountedAndSkipped) {
    const std::string image = dir.file("bad.img");
    // mke2fs takes one block number per line. They are in units of the block size, so the list
    // fits only the -b 1024 below.
    std::ofstream(dir.file("bad.list")) << "5000\n5001\n7000\n";
    MakeExt(image, 8192, "ext2", "-b 1024 -l " + dir.file("bad.list"));
    const Analysis a = Analyse(image, Depth::Strict);
    ASSERT_EQ(a.record, nullptr) << Text(a.record);
    EXPECT_EQ(a.params.badBlocks, 3u);
    EXPECT_EQ(a.params.freeBlocks, DumpField(image, "Free blocks"));

    // Mark the bad blocks' contents so a copy of them would show.
    for (std::uint64_t b : {5000, 5001, 7000}) WriteBytes(image, b * 1024, std::vector<std::uint8_t>(1024, 0xAB));
    const std::string copy = dir.file("bad-copy.img");
    // The target starts as zeros, so a block that was not copied reads as 0 and one copied by
    // mistake as 0xAB.
    ASSERT_EQ(wipertest::run_command("truncate -s 8M " + shell_quote(copy)), 0);
    ASSERT_NO_FATAL_FAILURE(StreamOut(image, copy, resizer::kFsExt2));
    for (std::uint64_t b : {5000, 5001, 7000})
        EXPECT_EQ(ReadBytes(copy, b * 1024, 1024), std::vector<std::uint8_t>(1024, 0)) << b;
    // The copy must still be a consistent volume: the bad blocks stay listed in it, and only their
    // contents are left behind.
    std::string text;
    EXPECT_TRUE(FsckClean(copy, &text)) << text;
}

// A record that a strict check filled lets the next check skip the link
// counts and the blocks without used inodes; the counts come out the same.
TEST_F(Ext2Test, KnownParametersGiveTheSameCounts) {
    const std::string image = dir.file("known.img");
    MakePopulated(image, "ext3", "-b 1024");
    const Analysis first = Analyse(image, Depth::Strict);
    ASSERT_EQ(first.record, nullptr) << Text(first.record);
    bool opened = false;
    wipertest::Guarded<disk_u> disk(image, false, &opened);
    ASSERT_TRUE(opened);
    // The copy carries over the counts and the `checked` mark of the first run. Only the disk is
    // replaced, by the one this test has opened.
    resizer::PartitionParameters again = first.params;
    again.disk = &disk;
    again.detect = 1;
    const resizer::MessageRecord* r = resizer::CheckPartitionFull(&again);
    ASSERT_EQ(r, nullptr) << Text(r);
    EXPECT_EQ(again.fileCount, first.params.fileCount);
    EXPECT_EQ(again.directoryCount, first.params.directoryCount);
    EXPECT_EQ(again.dataBytes, first.params.dataBytes);
    EXPECT_EQ(again.freeBlocks, first.params.freeBlocks);
    EXPECT_EQ(again.fsWordB, first.params.fsWordB);
    // The eleven words include the journal's, the minimum size and the used data blocks, so a
    // shortcut that skews one of them shows up with its index.
    for (int i = 0; i <= 10; ++i) EXPECT_EQ(again.fsWordsC[i], first.params.fsWordsC[i]) << i;
}

// Random bytes over the metadata: whatever the check answers, it answers
// without crashing or reading past its buffers.
TEST_F(Ext2Test, RandomDamageNeverCrashes) {
    const std::string base = dir.file("base.img");
    MakePopulated(base, "ext3", "-b 1024");
    const std::string image = dir.file("random.img");
    // A fixed start gives the same damage on each run, so a failing round can be repeated from its
    // number.
    std::uint32_t state = 12345;
    const auto next = [&]() {
        // A linear congruential generator that relies on unsigned arithmetic wrapping at 32 bits.
        // Its lowest bits repeat after very few steps, so they are shifted out, and the 24 bits
        // left still exceed the largest span.
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    for (int round = 0; round < 80; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(wipertest::run_command("cp " + shell_quote(base) + " " + shell_quote(image)), 0);
        // Superblock, descriptors and bitmaps lie in the first 5 KiB; inode
        // tables and the first directory blocks in the first 300 KiB.
        const std::uint64_t span = round % 2 == 0 ? 4 * 1024 : 300 * 1024;
        for (int i = 0; i < 8; ++i) {
            // Even rounds hit bytes 1024 to 5119 and odd rounds 1024 to 308223. The first 1024
            // bytes are left alone because the superblock starts after them.
            const std::uint64_t at = 1024 + next() % span;
            WriteBytes(image, at, {static_cast<std::uint8_t>(next())});
        }
        const Analysis quick = Analyse(image, Depth::Lenient);
        const Analysis full = Analyse(image, Depth::Strict);
        // Some damage lands where the check has nothing to object to. A volume that passes must
        // still report a possible free count.
        if (full.record == nullptr) {
            EXPECT_LE(full.params.freeBlocks, full.params.blockCount);
        }
        (void)quick;
    }
}

// ---- label, superblock copies, stream-out ----

TEST_F(Ext2Test, LabelIsCutToSixteenBytesAndOnlyThePrimaryChanges) {
    const std::string image = dir.file("label.img");
    MakeExt(image, 16384, "ext3", "-b 1024 -L before");
    // With 1 KiB blocks group 0 covers blocks 1 to 8192, so group 1 and its superblock copy start
    // at 8193.
    const std::vector<std::uint8_t> backup = ReadBytes(image, 8193 * 1024, 1024);
    bool opened = false;
    wipertest::Guarded<disk_u> disk(image, false, &opened);
    ASSERT_TRUE(opened);
    resizer::PartitionParameters p;
    p.disk = &disk;
    p.sectorSize = 512;
    p.partitionSize = disk.sector_count();
    p.detect = 1;
    resizer::PartitionOptions opts;
    opts.setLabel = 1;
    // 22 characters without the terminating zero, six more than the 16 bytes of the volume name
    // field.
    std::memcpy(opts.label, "a-very-long-label-text", 22);
    std::uint8_t modified = 0;
    const resizer::MessageRecord* r = resizer::SetPartitionLabel(&p, &opts, &modified);
    ASSERT_EQ(r, nullptr) << Text(r);
    // The parameters must show the shortened label too, so that they agree with what was written
    // to the disk.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.label)), "a-very-long-labe");
    EXPECT_TRUE(disk.flush());
    std::string out;
    ASSERT_TRUE(FsckClean(image, &out)) << out;
    run_captured("dumpe2fs -h " + shell_quote(image), &out);
    // The line break in the searched text makes sure that nothing follows the sixteenth character.
    EXPECT_NE(out.find("Filesystem volume name:   a-very-long-labe\n"), std::string::npos) << out;
    EXPECT_EQ(ReadBytes(image, 8193 * 1024, 1024), backup);
}

TEST_F(Ext2Test, UpdateBootSectorRewritesEveryCopy) {
    const std::string image = dir.file("copies.img");
    // 40000 blocks make groups 0 to 4. With sparse copies, group 1 and powers of 3, 5 and 7 hold
    // one, so only groups 1 and 3 have backups here.
    MakeExt(image, 40000, "ext2", "-b 1024");
    // Spoil group 1's copy and group 3's descriptor copy.
    PutLe(image, 8193 * 1024 + 120, 0x41414141, 4);
    // Block 24578, right after group 3's superblock copy. Its first four bytes are the block
    // bitmap address of group 0.
    PutLe(image, (3 * 8192 + 1 + 1) * 1024, 0, 4);
    bool opened = false;
    wipertest::Guarded<disk_u> disk(image, false, &opened);
    ASSERT_TRUE(opened);
    resizer::PartitionParameters p;
    p.disk = &disk;
    p.sectorSize = 512;
    p.partitionSize = disk.sector_count();
    p.fsIndex = resizer::kFsExt2;
    // No check is requested: opening the volume reads the primary superblock and descriptors, and
    // the copies are rewritten from those.
    const resizer::MessageRecord* r = resizer::ExecuteGuarded(resizer::kOpenSource | resizer::kUpdateBoot, nullptr, &p,
                                                              nullptr, nullptr, nullptr);
    ASSERT_EQ(r, nullptr) << Text(r);
    EXPECT_TRUE(disk.flush());
    const std::vector<std::uint8_t> primary = ReadBytes(image, 1024, 1024);
    for (unsigned g : {1u, 3u}) {
        std::vector<std::uint8_t> copy = ReadBytes(image, (g * 8192 + 1) * 1024, 1024);
        // Each copy stores the number of its own group at byte 90. That is the one field allowed
        // to differ, so it is tested first and then overwritten before the blocks are compared.
        EXPECT_EQ(Le(copy, 90, 2), g);
        copy[90] = primary[90];
        copy[91] = primary[91];
        EXPECT_EQ(copy, primary) << "group " << g;
        // Five descriptors of 32 bytes take 160 bytes, so comparing one block covers the whole
        // table.
        EXPECT_EQ(ReadBytes(image, (g * 8192 + 2) * 1024, 1024), ReadBytes(image, 2 * 1024, 1024));
    }
    std::string out;
    EXPECT_TRUE(FsckClean(image, &out)) << out;
}

TEST_F(Ext2Test, StreamOutCopiesTheBlocksInUse) {
    for (const char* blocks : {"-b 1024", "-b 4096"}) {
        SCOPED_TRACE(blocks);
        const std::string image = dir.file("stream-src.img");
        MakePopulated(image, "ext3", blocks);
        const std::string copy = dir.file("stream-dst.img");
        // The second pass uses the same path, so the old copy is removed. Otherwise blocks left
        // from the first pass could hide some that were not streamed.
        ASSERT_EQ(wipertest::run_command("rm -f " + shell_quote(copy) + " && truncate -s 16M " + shell_quote(copy)), 0);
        ASSERT_NO_FATAL_FAILURE(StreamOut(image, copy, resizer::kFsExt3));
        std::string text;
        EXPECT_TRUE(FsckClean(copy, &text)) << text;
        // A clean check proves only the metadata, so file contents are compared as well. big has
        // the most blocks and goes through indirect ones.
        EXPECT_EQ(DebugfsRead(copy, "cat big"), DebugfsRead(image, "cat big"));
        EXPECT_EQ(DebugfsRead(copy, "ls -l a"), DebugfsRead(image, "ls -l a"));
    }
}

}  // namespace

}  // namespace ext2_read_test
