// ext2/ext3 layout and format, judged by e2fsck, dumpe2fs and debugfs.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <regex>
#include <utility>
#include <vector>

#include "fat_fixture.h"
#include "loop_device.h"
#include "resizer/ext2/fs_ext2.h"
#include "runtime/random.h"

namespace ext2_format_test {

using fattest::Analyse;
using fattest::Analysis;
using fattest::Depth;
using fattest::shell_quote;
using fattest::ReadBytes;
using fattest::run_captured;
using fattest::Text;

namespace {

// The tests need all three programs; one that is missing is enough to skip them.
bool HaveExtTools() {
    for (const char* tool : {"e2fsck", "dumpe2fs", "debugfs"})
        if (!wipertest::have_program(tool)) return false;
    return true;
}

// With -h only the superblock's summary is printed. The tool's banner goes to the error stream,
// which is dropped to keep it out of the text that is searched.
std::string Dump(const std::string& image) {
    std::string out;
    run_captured("(dumpe2fs -h " + shell_quote(image) + " 2>/dev/null)", &out);
    return out;
}

// Takes the first number behind the field's name and a colon. Case matters: "Block count" does not
// match the line "Reserved block count". A missing field gives all ones, which no expected count
// equals, so the comparison fails instead of passing by chance.
std::uint64_t Field(const std::string& dump, const std::string& field) {
    std::smatch m;
    if (!std::regex_search(dump, m, std::regex(field + R"(:\s+(\d+))"))) return ~std::uint64_t{0};
    return std::stoull(m[1]);
}

// Runs a single request. Without -w the image is opened read-only, so looking at a volume cannot
// change it.
std::string Debugfs(const std::string& image, const std::string& request) {
    std::string out;
    run_captured("(debugfs -R " + shell_quote(request) + " " + shell_quote(image) + " 2>/dev/null)", &out);
    return out;
}

class Ext2FormatTest : public ::testing::Test {
protected:
    // The registry is shared by the whole program, so it is emptied first and then holds the raw,
    // ext3 and ext2 processors only.
    void SetUp() override {
        if (!HaveExtTools()) GTEST_SKIP() << "e2fsprogs missing";
        resizer::ClearProcessorRegistry();
        resizer::RegisterNoFSProcessor();
        resizer::RegisterExt3fsProcessor();
        resizer::RegisterExt2fsProcessor();
    }
    void TearDown() override { resizer::ClearProcessorRegistry(); }

    // A new image of the given size, filled with a non-zero byte when asked,
    // formatted through the entry point.
    const resizer::MessageRecord* Format(const std::string& image, std::uint64_t bytes, resizer::PartitionOptions opts,
                                         resizer::PartitionParameters* result = nullptr, bool dirty = false) {
        // Removing the file first matters when a test reuses a name: truncate then makes a sparse
        // file that reads as zeros, with nothing left of the volume before.
        std::string command = "rm -f " + shell_quote(image) + " && truncate -s " + std::to_string(bytes) + " " + shell_quote(image);
        // The format %.0s prints nothing but uses up one argument, so the 4096 numbers of seq make
        // 4096 bytes of octal 125, which is 0x55. They cover the start of the image only, and
        // notrunc keeps its length.
        if (dirty) command += " && printf '\\125%.0s' $(seq 4096) | dd of=" + shell_quote(image) + " conv=notrunc 2>/dev/null";
        EXPECT_EQ(wipertest::run_command(command), 0);
        bool opened = false;
        wipertest::Guarded<disk_u> disk(image, false, &opened);
        EXPECT_TRUE(opened);
        resizer::PartitionParameters out;
        out.disk = &disk;
        out.sectorSize = 512;
        out.partitionSize = disk.sector_count();
        const resizer::MessageRecord* r = resizer::FormatPartition(&out, &opts);
        EXPECT_TRUE(disk.flush());
        // The disk object ends with this function, so the record handed to the caller must not
        // keep its address.
        out.disk = nullptr;
        if (result != nullptr) *result = out;
        return r;
    }

    // -f checks even a volume marked clean, and -n answers no to every question and changes
    // nothing. Exit status 0 means that no error was found.
    void ExpectClean(const std::string& image) {
        std::string out;
        EXPECT_EQ(run_captured("e2fsck -fn " + shell_quote(image), &out), 0) << out;
    }

    wipertest::TempDir dir;
};

resizer::PartitionOptions Options(int index) {
    resizer::PartitionOptions opts;
    opts.fsIndex = index;
    return opts;
}

TEST_F(Ext2FormatTest, NewVolumesPassTheCheckers) {
    struct Case {
        int index;
        std::uint64_t bytes;
        // Counted in sectors of 512 bytes, so 4 asks for 2048 and 8 for 4096. 0 leaves the choice
        // to the layout: the cases of 8 and 100 MiB get 1024 bytes, those of 600 MiB and 1 GiB get
        // 4096.
        std::uint8_t blockSectors;
        std::uint64_t blockBytes;  // expected
    } cases[] = {
        {resizer::kFsExt2, 8 << 20, 0, 1024},       {resizer::kFsExt2, 100 << 20, 0, 1024},
        {resizer::kFsExt2, 40 << 20, 4, 2048},      {resizer::kFsExt2, 1 << 30, 0, 4096},
        {resizer::kFsExt3, 8 << 20, 0, 1024},       {resizer::kFsExt3, 100 << 20, 0, 1024},
        {resizer::kFsExt3, 600 << 20, 0, 4096},     {resizer::kFsExt3, 50 << 20, 8, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " " + std::to_string(c.bytes));
        const std::string image = dir.file("new.img");
        resizer::PartitionOptions opts = Options(c.index);
        opts.blockSize = c.blockSectors;
        resizer::PartitionParameters out;
        // The image starts out dirty, so the zeros expected in its first 1024 bytes have to be
        // written by the format.
        const resizer::MessageRecord* r = Format(image, c.bytes, opts, &out, true);
        ASSERT_EQ(r, nullptr) << Text(r);
        ExpectClean(image);
        const std::string dump = Dump(image);
        EXPECT_EQ(Field(dump, "Block size"), c.blockBytes);
        EXPECT_EQ(Field(dump, "Block count"), out.blockCount);
        EXPECT_EQ(Field(dump, "Free blocks"), out.freeBlocks);
        // The reported record is held against what dumpe2fs reads from the image: fsWordB is the
        // number of free inodes and fsWordsA[7] that of all inodes.
        EXPECT_EQ(Field(dump, "Free inodes"), out.fsWordB);
        EXPECT_EQ(Field(dump, "Inode count"), out.fsWordsA[7]);
        EXPECT_EQ(out.blockCount, c.bytes / c.blockBytes);
        EXPECT_EQ(dump.find("has_journal") != std::string::npos, c.index == resizer::kFsExt3) << dump;
        // The first 1024 bytes are zero: block 0 of 1 KiB, or the start of a larger one.
        const std::vector<std::uint8_t> head = ReadBytes(image, 0, 1024);
        EXPECT_EQ(head, std::vector<std::uint8_t>(1024, 0));
        // The volume reads back with its own check, every count as written.
        const Analysis a = Analyse(image, Depth::Strict);
        ASSERT_EQ(a.record, nullptr) << Text(a.record);
        EXPECT_EQ(a.params.fsIndex, c.index);
        EXPECT_EQ(a.params.freeBlocks, out.freeBlocks);
        // The root and lost+found are the two directories of a new volume.
        EXPECT_EQ(a.params.directoryCount, 2u);
        EXPECT_EQ(a.params.fsWordsC[6], out.fsWordsC[6]);
        EXPECT_EQ(a.params.fsWordsC[9], out.fsWordsC[9]);
        EXPECT_EQ(a.params.fsWordsC[8], out.fsWordsC[8]);
        // The directory's own listing holds just its two dot entries, so its name must be missing
        // there and present in the listing of the root.
        EXPECT_EQ(Debugfs(image, "ls -l lost+found").find("lost+found") == std::string::npos, true);
        EXPECT_NE(Debugfs(image, "ls /").find("lost+found"), std::string::npos);
    }
}

TEST_F(Ext2FormatTest, DefaultGeometry) {
    const std::string image = dir.file("geo.img");
    resizer::PartitionParameters out;
    ASSERT_EQ(Format(image, 100 << 20, Options(resizer::kFsExt2), &out), nullptr);
    std::string dump = Dump(image);
    EXPECT_EQ(Field(dump, "Block size"), 1024u);
    EXPECT_EQ(Field(dump, "First block"), 1u);
    EXPECT_EQ(Field(dump, "Blocks per group"), 8192u);
    // With 1 KiB blocks the volume starts at block 1, so the last block lies Block count - 2
    // behind the first. For 102400 blocks, 102398 / 8192 is 12, the index of the last group, which
    // makes 13 groups.
    EXPECT_EQ((Field(dump, "Block count") - 2) / 8192 + 1, 13u);

    ASSERT_EQ(Format(image, 1 << 30, Options(resizer::kFsExt2), &out), nullptr);
    dump = Dump(image);
    EXPECT_EQ(Field(dump, "Block size"), 4096u);
    // One inode for each 8 KiB of the volume: 131072 for 1 GiB.
    EXPECT_EQ(Field(dump, "Inode count"), (1u << 30) / 8192);
    EXPECT_EQ(out.fsWordsA[8], 8192u);
}

// The journal length is counted in blocks. All cases use 1 KiB blocks: about 100000 blocks give
// 4096, 20480 give 1024 and 307200 give 8192.
TEST_F(Ext2FormatTest, JournalSizeFollowsTheFreeSpace) {
    struct Case {
        std::uint64_t bytes;
        std::uint8_t blockSectors;
        std::uint64_t journal;
    } cases[] = {
        {100000ull * 1024, 2, 4096},  // 100000 blocks
        {20 << 20, 2, 1024},          // too few blocks for a larger journal
        {300 << 20, 2, 8192},         // 1 KiB blocks past 262144: crosses into group 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string image = dir.file("journal.img");
        resizer::PartitionOptions opts = Options(resizer::kFsExt3);
        opts.blockSize = c.blockSectors;
        resizer::PartitionParameters out;
        ASSERT_EQ(Format(image, c.bytes, opts, &out), nullptr);
        ExpectClean(image);
        EXPECT_EQ(out.fsWordsC[6], c.journal);
        // Inode 8 is the journal's inode. Its size has to be the full length in bytes, for example
        // 4096 * 1024 = 4194304.
        const std::string stat = Debugfs(image, "stat <8>");
        EXPECT_NE(stat.find("Size: " + std::to_string(c.journal * 1024)), std::string::npos) << stat;
    }
}

TEST_F(Ext2FormatTest, JournalIndirectionBoundary) {
    // 1 KiB blocks: 256 pointers per block; 268 data blocks need one
    // single-indirect block, 269 a second one and a double-indirect block
    // that names it.
    resizer::Ext3fsProcessor p;
    // The calculation needs only this field, so the test sets it by hand and works without a disk.
    p.pointersPerBlock = 256;
    EXPECT_EQ(p.JournalBlocksWithIndirect(12), 12u);
    EXPECT_EQ(p.JournalBlocksWithIndirect(268), 269u);
    // 12 direct blocks and 256 behind the first indirect block make 268. Block 269 needs a second
    // pointer block and the double-indirect block that names it: 269 + 3 = 272.
    EXPECT_EQ(p.JournalBlocksWithIndirect(269), 272u);
    // 1024 - 268 leaves 756 blocks, which fill three more pointer blocks in part or whole. With
    // the first one these are 4, and the double-indirect block is the 1.
    EXPECT_EQ(p.JournalBlocksWithIndirect(1024), 1024u + 4 + 1);
}

TEST_F(Ext2FormatTest, WithoutFileTypesEveryEntryCarriesZero) {
    const std::string image = dir.file("notype.img");
    resizer::PartitionOptions opts = Options(resizer::kFsExt2);
    // The mask names the feature bits the caller decides, and the value says how they are to be
    // set. A bit in the mask but not in the value is switched off; bits outside the mask keep the
    // default.
    opts.featureMask = resizer::kExt2FileType;
    opts.featureValue = 0;
    resizer::PartitionParameters out;
    ASSERT_EQ(Format(image, 8 << 20, opts, &out), nullptr);
    ExpectClean(image);
    EXPECT_EQ(out.fsWordsA[1], resizer::kExt2SparseSuper);
    const std::string dump = Dump(image);
    EXPECT_EQ(dump.find("filetype"), std::string::npos) << dump;
    // The root block: first block after group 0's inode table.
    const std::string blocks = Debugfs(image, "blocks /");
    // The output lists the block numbers of the root directory, and stoull stops at the first
    // character that is no digit, so this is its first block.
    const std::uint64_t root = std::stoull(blocks);
    const std::vector<std::uint8_t> b = ReadBytes(image, root * 1024, 64);
    // The first two entries take 12 bytes each, so entries start at 0, 12 and 24. Byte 7 of an
    // entry is its file type and the name follows at byte 8, which puts lost+found at 32 to 41.
    EXPECT_EQ(b[7], 0);
    EXPECT_EQ(b[12 + 7], 0);
    EXPECT_EQ(b[24 + 7], 0);
    EXPECT_EQ(std::string(b.begin() + 32, b.begin() + 42), "lost+found");
}

TEST_F(Ext2FormatTest, MinimalSizeLeavesNoFreeBlocks) {
    const std::string image = dir.file("fit.img");
    resizer::PartitionOptions opts = Options(resizer::kFsExt2);
    // Asks for the smallest file system that holds its content, not for one that fills the
    // partition. Of the 40960 blocks available fewer than 8192 may be used, and none of them is
    // free.
    opts.minimalSize = 1;
    resizer::PartitionParameters out;
    ASSERT_EQ(Format(image, 40 << 20, opts, &out), nullptr);
    ExpectClean(image);
    EXPECT_EQ(out.freeBlocks, 0u);
    EXPECT_LT(out.blockCount, 8192u);
    EXPECT_EQ(Field(Dump(image), "Free blocks"), 0u);
}

TEST_F(Ext2FormatTest, LabelAndRefusedRequests) {
    const std::string image = dir.file("req.img");
    resizer::PartitionOptions opts = Options(resizer::kFsExt3);
    opts.setLabel = 1;
    // The volume name has room for 16 bytes, so the final x of these 17 is cut off and the dump
    // shows the name ending in a hyphen.
    std::memcpy(opts.label, "seventeen-bytes-x", 17);
    ASSERT_EQ(Format(image, 8 << 20, opts), nullptr);
    EXPECT_NE(Dump(image).find("Filesystem volume name:   seventeen-bytes-\n"), std::string::npos);

    // Three sectors are no power of two, 16 would be blocks of 8 KiB, and 1024 bytes are a single
    // block. These fail as impossible formats, while four blocks fail later, in the layout.
    struct Refused {
        std::uint64_t bytes;
        std::uint8_t blockSectors;
        const resizer::MessageRecord* expected;
    } refused[] = {
        {8 << 20, 3, resizer::msg::FormatImpossible},
        {8 << 20, 16, resizer::msg::FormatImpossible},
        {1024, 2, resizer::msg::FormatImpossible},
        {4 * 1024, 2, resizer::msg::ResizeImpossible},  // no room for the metadata
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.bytes);
        resizer::PartitionOptions o = Options(resizer::kFsExt2);
        o.blockSize = c.blockSectors;
        // Comparing the texts instead of the pointers makes a mismatch readable in the output.
        EXPECT_EQ(Text(Format(image, c.bytes, o)), Text(c.expected));
    }
}

// Layout from the record of a checked volume: the smallest file system that
// holds the data, a journal added for ext3, and the large-file guard.
TEST_F(Ext2FormatTest, CalculationFromACheckedRecord) {
    const std::string image = dir.file("calc.img");
    resizer::PartitionOptions largeFiles = Options(resizer::kFsExt2);
    // Switches the large-file feature on from the start, so that a later request to drop it can be
    // refused or granted depending on the files.
    largeFiles.featureMask = largeFiles.featureValue = resizer::kExt2LargeFile;
    ASSERT_EQ(Format(image, 32 << 20, largeFiles), nullptr);
    {
        // The inner block closes the stream, so all 3 MiB are in the file before debugfs copies it
        // into the image.
        std::ofstream payload(dir.file("payload"), std::ios::binary);
        for (int i = 0; i < 3 << 20; ++i) payload.put(static_cast<char>(i * 7));
    }
    std::string out;
    ASSERT_EQ(run_captured("debugfs -w -R " + shell_quote("write " + dir.file("payload") + " data") + " " + shell_quote(image), &out),
              0)
        << out;
    // The calculations below take the content's size from this record, so it has to come from a
    // strict check.
    const Analysis checked = Analyse(image, Depth::Strict);
    ASSERT_EQ(checked.record, nullptr) << Text(checked.record);

    // Lays out a new file system from the checked record alone: the result gets a sector size and
    // a partition size, but no disk. It is emptied first so that nothing of an earlier call stays
    // in it.
    const auto calculate = [&](int index, bool fit, std::uint32_t mask, std::uint32_t value,
                               resizer::PartitionParameters* result) {
        resizer::PartitionOptions opts = Options(index);
        opts.minimalSize = fit;
        opts.featureMask = mask;
        opts.featureValue = value;
        *result = resizer::PartitionParameters{};
        result->sectorSize = 512;
        result->partitionSize = checked.params.partitionSize;
        return resizer::CalculateResizeParameters(result, &checked.params, &opts);
    };
    resizer::PartitionParameters fit;
    ASSERT_EQ(calculate(resizer::kFsExt2, true, 0, 0, &fit), nullptr);
    EXPECT_EQ(fit.freeBlocks, 0u);
    // The volume has 32 MiB and the file 3 MiB, so the fitted size has to lie between 3 and 8 MiB.
    EXPECT_LT(fit.fsSize, checked.params.fsSize / 4);
    EXPECT_GT(fit.fsSize * 512, 3u << 20);
    EXPECT_GE(fit.fsWordsA[7] - fit.fsWordB, 12u);  // the file's inode and the reserved ones

    resizer::PartitionParameters withJournal;
    ASSERT_EQ(calculate(resizer::kFsExt3, false, 0, 0, &withJournal), nullptr);
    EXPECT_EQ(withJournal.fsWordsC[6], 1024u);
    // Adding a journal must raise fsWordsC[8] by exactly the amount in fsWordsC[9], with the
    // content otherwise unchanged.
    EXPECT_EQ(withJournal.fsWordsC[8], checked.params.fsWordsC[8] + withJournal.fsWordsC[9]);

    // A file of 4 GiB and more (its blocks mostly holes) holds the large-file feature.
    ASSERT_EQ(run_captured("debugfs -w -R " + shell_quote("sif data size 0x100300000") + " " + shell_quote(image), &out), 0) << out;
    const Analysis large = Analyse(image, Depth::Strict);
    ASSERT_EQ(large.record, nullptr) << Text(large.record);
    // The size set above is 4 GiB and 3 MiB, too much for 32 bits, so the check counts one large
    // file.
    EXPECT_EQ(large.params.fsWordsC[10], 1u);
    resizer::PartitionParameters result;
    resizer::PartitionOptions opts = Options(resizer::kFsExt2);
    // The bit is in the mask and not in the value, which asks for the feature to be removed. The
    // large file needs it, so the layout is refused.
    opts.featureMask = resizer::kExt2LargeFile;
    result.sectorSize = 512;
    result.partitionSize = large.params.partitionSize;
    EXPECT_EQ(resizer::CalculateResizeParameters(&result, &large.params, &opts), resizer::msg::ResizeImpossible);
    // This replaces the mask, so the large-file bit is no longer the caller's choice and the same
    // volume can be laid out.
    opts.featureMask = resizer::kExt2FileType;  // file types may switch
    EXPECT_EQ(resizer::CalculateResizeParameters(&result, &large.params, &opts), nullptr);
    EXPECT_EQ(result.fsWordsA[1] & resizer::kExt2FileType, 0u);
}

// A disk of this machine that counts the sectors its medium zeroed by its
// own call, or refuses that call so that every zero is written.
class ZeroCountingDisk : public wipertest::Guarded<disk_u> {
public:
    ZeroCountingDisk(const std::string& path, bool zeroes, bool* opened)
        : wipertest::Guarded<disk_u>(path, false, opened), zeroes_(zeroes) {}
    // Returning false tells the caller that nothing was zeroed and that it has to write the zeros
    // itself. A call is counted only after the medium has carried it out.
    bool raw_zero(da_sector first, da_sector count) override {
        if (!zeroes_ || !disk_u::raw_zero(first, count)) return false;
        zeroed += count;
        calls.push_back(count);
        return true;
    }
    std::uint64_t zeroed = 0;
    std::vector<da_sector> calls;  // the sectors of each zeroing call

private:
    bool zeroes_;
};

// A random source that repeats itself: the bytes count up from 0x5A and wrap at 256. Two formats
// thus get the same identifiers and can be compared byte for byte. Returning the full count
// reports a complete read.
long FixedBytes(void* buffer, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) static_cast<std::uint8_t*>(buffer)[i] = static_cast<std::uint8_t>(0x5A + i);
    return static_cast<long>(count);
}

std::uint32_t FixedTime() { return 1700000000; }

// The inode tables and the log of a new volume are zeroed by the medium's own
// call on an image file and on a loop device, over a disk full of other
// bytes; the result is byte for byte the volume that writing every zero
// makes, and e2fsck finds it clean.
TEST_F(Ext2FormatTest, TablesAndLogZeroedByTheMediumAsIfWritten) {
    const std::string noLoop = wipertest::LoopDevice::unavailable_reason();
    // The random source and the clock are settings of the whole program, so the old ones are kept
    // and put back at the end.
    const Processor::RandomSource previous = Processor::set_random_source(FixedBytes);
    // Both formats of a case stamp the same time, however long the first takes.
    const resizer::TimeSource previousTime = resizer::SetTimeSource(FixedTime);
    struct Case {
        int index;
        std::uint64_t bytes;
        std::uint8_t blockSectors;
    } cases[] = {{resizer::kFsExt3, 32 << 20, 2}, {resizer::kFsExt2, 24 << 20, 8}};
    // tr turns zeros into octal 252, which is 0xAA, so a sector the format forgets to zero shows
    // up in the comparison. notrunc keeps the size given to the file before.
    const auto fill = [&](const std::string& path, std::uint64_t bytes) {
        return wipertest::run_command("head -c " + std::to_string(bytes) + " /dev/zero | tr '\\0' '\\252' | dd of=" +
                                      shell_quote(path) + " bs=1M oflag=direct conv=notrunc status=none") == 0;
    };
    // Formats path (filled with 0xAA first); the sectors the medium zeroed.
    const auto format = [&](const std::string& path, const Case& c, bool zeroes, resizer::PartitionParameters* out) {
        bool opened = false;
        ZeroCountingDisk disk(path, zeroes, &opened);
        EXPECT_TRUE(opened);
        resizer::PartitionOptions opts = Options(c.index);
        opts.blockSize = c.blockSectors;
        *out = resizer::PartitionParameters{};
        out->disk = &disk;
        out->sectorSize = 512;
        out->partitionSize = disk.sector_count();
        const resizer::MessageRecord* r = resizer::FormatPartition(out, &opts);
        EXPECT_EQ(r, nullptr) << Text(r);
        EXPECT_TRUE(disk.flush());
        out->disk = nullptr;
        return disk.zeroed;
    };
    for (const Case& c : cases) {
        for (const bool loopDevice : {false, true}) {
            SCOPED_TRACE(std::string(c.index == resizer::kFsExt3 ? "ext3" : "ext2") + (loopDevice ? " on a loop device" : " on an image file"));
            if (loopDevice && !noLoop.empty()) {
                std::printf("loop device skipped: %s\n", noLoop.c_str());
                continue;
            }
            // The reference volume is an image file in both rounds; only the volume zeroed by the
            // medium moves to the loop device.
            const std::string written = dir.file("written.img"), image = dir.file("zeroed.img");
            std::unique_ptr<wipertest::LoopDevice> loop;
            resizer::PartitionParameters out;
            ASSERT_EQ(wipertest::run_command("rm -f " + shell_quote(written) + " " + shell_quote(image) +
                                             " && truncate -s " + std::to_string(c.bytes) + " " +
                                             shell_quote(written)),
                      0);
            ASSERT_TRUE(fill(written, c.bytes));
            // The path that is formatted: the image itself, or the loop device that has the image
            // behind it.
            std::string medium = image;
            if (loopDevice) {
                loop = std::make_unique<wipertest::LoopDevice>(image, c.bytes);
                ASSERT_TRUE(loop->ok());
                medium = loop->device();
            } else {
                ASSERT_EQ(wipertest::run_command("truncate -s " + std::to_string(c.bytes) + " " + shell_quote(image)), 0);
            }
            ASSERT_TRUE(fill(medium, c.bytes));
            const std::uint64_t zeroed = format(medium, c, true, &out);
            resizer::PartitionParameters byWrites;
            // Here the disk refuses each zeroing call, so the count of 0 proves that this volume
            // was made by writes alone.
            EXPECT_EQ(format(written, c, false, &byWrites), 0u);
            // The loop device has to be gone before the tools read the file behind it.
            loop.reset();
            std::string diff;
            // The status is that of head, the last command of the pipe, so the empty output is
            // what shows that the files are equal.
            EXPECT_EQ(run_captured("cmp -l " + shell_quote(image) + " " + shell_quote(written) + " | head -5", &diff), 0);
            EXPECT_EQ(diff, "");
            ExpectClean(image);

            // Every inode-table sector but the first 60 KiB that hold the
            // first inodes, and every block of the log but its superblock.
            const std::string dump = Dump(image);
            const std::uint64_t blockSectors = Field(dump, "Block size") / 512;
            // Rounds up, as the last group may be short. For 32 MiB in 1 KiB blocks: (32768 - 1 +
            // 8191) / 8192 = 4 groups.
            const std::uint64_t groups =
                (Field(dump, "Block count") - Field(dump, "First block") + Field(dump, "Blocks per group") - 1) /
                Field(dump, "Blocks per group");
            const std::uint64_t tableSectors = Field(dump, "Inode blocks per group") * blockSectors;
            // 60 KiB are 120 sectors. They are taken off once, since only the first group holds
            // the first inodes, and min covers a table shorter than that, which is written as a
            // whole.
            std::uint64_t expected = groups * tableSectors - std::min<std::uint64_t>(tableSectors, 120);
            // The log's superblock has content and is written, so one block is taken off: a log of
            // 1024 blocks of 1 KiB would add 1023 * 2 = 2046 sectors.
            if (c.index == resizer::kFsExt3) expected += (out.fsWordsC[6] - 1) * blockSectors;
            EXPECT_EQ(zeroed, expected);
        }
    }
    resizer::SetTimeSource(previousTime);
    Processor::set_random_source(previous);
}

// What a format reported and when it is to be cancelled: the callbacks are
// plain functions.
struct FormatWatch {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
    const ZeroCountingDisk* disk = nullptr;
    std::size_t cancelAtCall = 0;  // 0: never
};
// Global because the callbacks get no context of their own. Each format starts it anew.
FormatWatch watch;

int WatchProgress(std::uint64_t done, std::uint64_t total) {
    watch.progress.emplace_back(done, total);
    return 0;
}

// Looks at the number of finished zeroing calls, so the cancel shows at the first query after that
// call. The test for 0 comes first, so the disk pointer is used only when a cancel is wanted.
bool WatchCancel() { return watch.cancelAtCall != 0 && watch.disk->calls.size() >= watch.cancelAtCall; }

// A log of 8192 blocks of 4 KiB lies in one run of 32 MiB: it is zeroed a
// few MiB a call, progress moves between the calls, and a cancel stops it
// after the piece it came in; the volume is the one that writing every
// zero makes.
TEST_F(Ext2FormatTest, LargeJournalZeroedInPiecesWithProgressAndCancel) {
    const Processor::RandomSource previous = Processor::set_random_source(FixedBytes);
    const resizer::TimeSource previousTime = resizer::SetTimeSource(FixedTime);
    const std::uint64_t bytes = std::uint64_t{1} << 30;
    // The largest zeroing call allowed, in sectors, to match the unit of the counted calls.
    const std::uint64_t piece = resizer::FSProcessor::kZeroPieceBytes / 512;
    // The image's first 64 MiB (tables and log) filled with other bytes.
    const auto format = [&](const std::string& image, bool zeroes, std::size_t cancelAtCall) {
        EXPECT_EQ(wipertest::run_command("rm -f " + shell_quote(image) + " && truncate -s " + std::to_string(bytes) +
                                         " " + shell_quote(image) + " && head -c 64M /dev/zero | tr '\\0' '\\252' | dd of=" +
                                         shell_quote(image) + " bs=1M conv=notrunc status=none"),
                  0);
        bool opened = false;
        // Held by pointer so that the disk can be returned: the object stays at its address when
        // the pointer moves, and the watch keeps pointing at it.
        auto disk = std::make_unique<ZeroCountingDisk>(image, zeroes, &opened);
        EXPECT_TRUE(opened);
        watch = FormatWatch{};
        watch.disk = disk.get();
        watch.cancelAtCall = cancelAtCall;
        resizer::PartitionOptions opts = Options(resizer::kFsExt3);
        opts.blockSize = 8;
        opts.progress = WatchProgress;
        resizer::PartitionParameters out;
        out.disk = disk.get();
        out.sectorSize = 512;
        out.partitionSize = disk->sector_count();
        out.cancelFlag = WatchCancel;
        const resizer::MessageRecord* r = resizer::FormatPartition(&out, &opts);
        EXPECT_TRUE(disk->flush());
        return std::make_pair(r, std::move(disk));
    };

    const std::string zeroed = dir.file("zeroed.img"), written = dir.file("written.img");
    auto [r, disk] = format(zeroed, true, 0);
    ASSERT_EQ(r, nullptr) << Text(r);
    for (const da_sector n : disk->calls) EXPECT_LE(n, piece);
    // Sectors written between two reports: at most a piece and the log's
    // superblock block before the first piece.
    ASSERT_FALSE(watch.progress.empty());
    std::uint64_t widest = 0;
    for (std::size_t i = 1; i < watch.progress.size(); ++i) {
        // Progress must not run backwards. The widest step shows whether a long run was zeroed
        // without a report in between.
        ASSERT_GE(watch.progress[i].first, watch.progress[i - 1].first);
        widest = std::max(widest, watch.progress[i].first - watch.progress[i - 1].first);
    }
    // The 8 sectors are the one 4 KiB block of the log's superblock, written before the first
    // piece.
    EXPECT_LE(widest, piece + 8);
    EXPECT_EQ(watch.progress.back().first, watch.progress.back().second);
    // Taken before the disk is released, as the cancelled run below is measured against this
    // number.
    const std::size_t calls = disk->calls.size();
    disk.reset();
    ExpectClean(zeroed);
    EXPECT_NE(Debugfs(zeroed, "stat <8>").find("Size: " + std::to_string(8192 * 4096)), std::string::npos);

    auto [byWrites, writingDisk] = format(written, false, 0);
    ASSERT_EQ(byWrites, nullptr) << Text(byWrites);
    writingDisk.reset();
    std::string diff;
    EXPECT_EQ(run_captured("cmp -l " + shell_quote(zeroed) + " " + shell_quote(written) + " | head -5", &diff), 0);
    EXPECT_EQ(diff, "");

    // The log is zeroed last: cancelled two pieces before its end.
    ASSERT_GT(calls, 2u);
    auto [cancelled, cancelledDisk] = format(written, true, calls - 2);
    EXPECT_EQ(cancelled, resizer::msg::Cancelled) << Text(cancelled);
    // Exactly this many calls: the piece in progress is finished, and no further one is started.
    EXPECT_EQ(cancelledDisk->calls.size(), calls - 2);

    resizer::SetTimeSource(previousTime);
    Processor::set_random_source(previous);
}

// A new volume copied behind itself on its disk is a volume e2fsck accepts.
TEST_F(Ext2FormatTest, CopyOfANewVolumeIsAVolume) {
    if (!wipertest::have_program("e2fsck")) GTEST_SKIP() << "e2fsck missing";
    const std::string image = dir.file("copy.img");
    ASSERT_EQ(Format(image, 8 << 20, Options(resizer::kFsExt2)), nullptr);
    // Doubles the disk to 32768 sectors: the volume keeps the first 16384, and the copy gets the
    // 16384 behind them.
    ASSERT_EQ(wipertest::run_command("truncate -s 16M " + shell_quote(image)), 0);
    bool opened = false;
    wipertest::Guarded<disk_u> disk(image, false, &opened);
    ASSERT_TRUE(opened);
    resizer::PartitionParameters src;
    src.disk = &disk;
    src.sectorSize = 512;
    src.partitionSize = 16384;
    // The source record carries only its place and its type; it has not been through a separate
    // check before the copy.
    src.fsIndex = resizer::kFsExt2;
    resizer::PartitionParameters out;
    out.disk = &disk;
    out.sectorSize = 512;
    out.start = 16384;
    out.partitionSize = 16384;
    resizer::PartitionOptions opts = Options(resizer::kFsExt2);
    std::uint8_t modified = 1;
    EXPECT_EQ(resizer::CopyPartition(&out, &src, &opts, &modified), nullptr);
    EXPECT_EQ(modified, 0);
    EXPECT_TRUE(disk.flush());
    const std::string copy = dir.file("copied.img");
    // With skip_bytes the offset counts bytes, not blocks of 1 MiB: 16384 * 512 = 8388608, the
    // first byte of the copy. e2fsck needs it in a file of its own, starting at 0.
    ASSERT_EQ(wipertest::run_command("dd if=" + shell_quote(image) + " of=" + shell_quote(copy) +
                                     " bs=1M iflag=skip_bytes skip=" + std::to_string(16384 * 512) + " status=none"),
              0);
    std::string report;
    EXPECT_EQ(run_captured("e2fsck -fn " + shell_quote(copy), &report), 0) << report;
}

}  // namespace

}  // namespace ext2_format_test
