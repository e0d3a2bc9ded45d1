// Swap-area layout, format, resize, copy and stream-out, judged by blkid
// and swaplabel and read back by the processor.
#include <cstring>
#include <algorithm>

#include "mem_disk.h"
#include "resizer/dispatcher.h"
#include "swap_fixture.h"

namespace swap_format_test {

using namespace swaptest;
using namespace resizer;
using rsztest::MemDisk;

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

// Describes a run of count sectors on disk beginning at sector first. Only a pointer to the disk
// is kept, so the disk must outlive the result.
PartitionParameters Place(disk_u& disk, std::uint64_t first, std::uint64_t count) {
    PartitionParameters p;
    p.disk = &disk;
    p.sectorSize = disk.sector_size;
    p.start = first;
    p.partitionSize = count;
    return p;
}

// Options that ask for swap. Without a label setLabel stays untouched, which lets a copy keep the
// source's label. The label's bytes go in without their terminator and without a length check, so
// a caller must pass one that fits opts.label.
PartitionOptions SwapOptions(const char* label = nullptr) {
    PartitionOptions opts;
    opts.fsIndex = kFsSwap;
    if (label != nullptr) {
        opts.setLabel = 1;
        std::memcpy(opts.label, label, std::strlen(label));
    }
    return opts;
}

// Reads the label as single bytes up to the first zero, unlike the UTF-16 labels of NTFS.
std::string Label(const PartitionParameters& p) { return reinterpret_cast<const char*>(p.label); }

// Accepts only the lower-case text form of 36 characters. In 01234567-89ab-4def-8123-456789abcdef
// the character at 14 is the version digit, 4, and the one at 19 carries the variant, which must
// be 8, 9, a or b.
bool IsVersion4Uuid(const std::string& text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // One comparison catches both a dash missing from its place and a dash where a digit
        // belongs.
        if (dash != (text[i] == '-')) return false;
        if (!dash && std::strchr("0123456789abcdef", text[i]) == nullptr) return false;
    }
    return text[14] == '4' && std::strchr("89ab", text[19]) != nullptr;
}

}  // namespace

// Works on sizes and options alone: no disk is attached to the parameters, so each expected value
// follows from the arithmetic on 4096-byte pages.
TEST_F(SwapTest, LayoutFollowsSectorSizePartitionAndOptions) {
    struct Case {
        std::uint32_t sectorSize;
        std::uint64_t sectors;
        std::uint8_t blockSize;
        bool minimal;
        const MessageRecord* result;
        std::uint64_t pages;
    };
    // With 512-byte sectors a page takes 8, so 2051 sectors give 256 pages and leave 3 over, and
    // 15 sectors fall short of the two-page minimum. The page count stops at 0xFFFFFF: room for
    // one page more still gives 0xFFFFFF, while one sector less than that many pages need gives
    // 0xFFFFFE. A block size is accepted as 0 or as exactly one page, so 4 is refused at 512
    // bytes. Sectors of 3000 bytes do not divide a page, and 8192 exceeds it.
    const Case cases[] = {
        {512, 2048, 0, false, nullptr, 256},
        {512, 2051, 8, false, nullptr, 256},  // the odd sectors stay outside
        {512, 16, 0, false, nullptr, 2},      // header and one usable page
        {512, 15, 0, false, msg::FormatImpossible, 0},
        {512, 2048, 0, true, nullptr, 2},
        {512, 0xFFFFFFull * 8 + 8, 0, false, nullptr, 0xFFFFFF},
        {512, 0xFFFFFFull * 8 - 1, 0, false, nullptr, 0xFFFFFE},
        {512, 2048, 4, false, msg::FormatImpossible, 0},
        {2048, 2048, 0, false, nullptr, 1024},
        {2048, 2048, 2, false, nullptr, 1024},
        {4096, 3, 0, false, nullptr, 3},
        {3000, 2048, 0, false, msg::FormatImpossible, 0},
        {8192, 2048, 0, false, msg::FormatImpossible, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sectorSize) + " x " + std::to_string(c.sectors));
        PartitionParameters out;
        out.sectorSize = c.sectorSize;
        out.partitionSize = c.sectors;
        PartitionOptions opts = SwapOptions();
        opts.blockSize = c.blockSize;
        opts.minimalSize = c.minimal;
        const MessageRecord* result = CalculateNewParameters(&out, &opts);
        EXPECT_EQ(result, c.result) << Text(result);
        if (c.result != nullptr) continue;
        // Reached only for accepted layouts, whose sector size divides 4096 evenly: 8, 2 or 1
        // sectors per page.
        const std::uint32_t perPage = 4096 / c.sectorSize;
        EXPECT_EQ(out.fsIndex, kFsSwap);
        EXPECT_EQ(out.blockSize, perPage);
        EXPECT_EQ(out.blockCount, c.pages);
        // The header occupies page 0, so one page is never free.
        EXPECT_EQ(out.freeBlocks, c.pages - 1);
        EXPECT_EQ(out.badBlocks, 0u);
        // The area's size is in sectors and whole pages: for 2051 sectors it is 256 * 8 = 2048,
        // while the partition size keeps all 2051.
        EXPECT_EQ(out.fsSize, c.pages * perPage);
        EXPECT_EQ(out.partitionSize, c.sectors);
    }
}

TEST_F(SwapTest, FormatWritesAHeaderThatBlkidAndTheProcessorRead) {
    const std::string image = dir.file("swap.img");
    // Five sectors more than 1024 whole pages, so the format has a tail to leave out.
    MakeEmpty(image, 4 * kMiB + 5 * 512);
    // Random data over the first 128 KiB makes cleared and untouched bytes distinguishable later;
    // notrunc keeps the image at its full length.
    ASSERT_EQ(run_command("dd if=/dev/urandom of=" + shell_quote(image) + " bs=4096 count=32 conv=notrunc status=none"),
              0);
    {
        bool ok = false;
        wipertest::Guarded<disk_u> disk(image, false, &ok);
        ASSERT_TRUE(ok);
        PartitionParameters out = Place(disk, 0, disk.sector_count());
        PartitionOptions opts = SwapOptions("scratch");
        const MessageRecord* result = FormatPartition(&out, &opts);
        ASSERT_EQ(result, nullptr) << Text(result);
        EXPECT_EQ(out.checked, 1);
        EXPECT_EQ(out.blockCount, 1024u);
        // The tools below open the image file themselves, so the header must have reached it by
        // then.
        EXPECT_TRUE(disk.flush());
    }
    std::map<std::string, std::string> probe = Probe(image);
    EXPECT_EQ(probe["TYPE"], "swap");
    EXPECT_EQ(probe["VERSION"], "1");
    EXPECT_EQ(probe["LABEL"], "scratch");
    EXPECT_TRUE(IsVersion4Uuid(probe["UUID"])) << probe["UUID"];
    std::string out;
    ASSERT_EQ(run_captured("swaplabel " + shell_quote(image), &out), 0) << out;
    EXPECT_NE(out.find("LABEL: scratch"), std::string::npos) << out;

    const std::vector<std::uint8_t> header = ReadBytes(image, 0, 4096);
    EXPECT_EQ(header[1024], 1);                                       // version
    // The low two bytes of a little-endian number, FF 03, give 1023: pages count from 0, so the
    // last of 1024 is 1023.
    EXPECT_EQ(header[1028] | header[1029] << 8, 1023);               // last page
    EXPECT_EQ(header[1032], 0);                                       // no bad pages
    // The ten signature bytes end exactly at the page's end, 4086 + 10 = 4096.
    EXPECT_EQ(std::memcmp(header.data() + 4086, "SWAPSPACE2", 10), 0);
    // The rest of the first 68 KiB is cleared; the random bytes beyond stay.
    const std::vector<std::uint8_t> head = ReadBytes(image, 4096, 65536);
    EXPECT_EQ(std::count(head.begin(), head.end(), 0), 65536);
    const std::vector<std::uint8_t> beyond = ReadBytes(image, 69632, 4096);
    // Random data holds about 4096 / 256 = 16 zero bytes here, far below the limit of 256, whereas
    // a cleared page would hold 4096.
    EXPECT_LT(std::count(beyond.begin(), beyond.end(), 0), 4096 / 16);

    const Analysis a = Analyse(image, true);
    ASSERT_EQ(a.record, nullptr) << Text(a.record);
    EXPECT_EQ(a.params.fsIndex, kFsSwap);
    EXPECT_EQ(a.params.blockCount, 1024u);
    EXPECT_EQ(a.params.freeBlocks, 1023u);
    EXPECT_EQ(Label(a.params), "scratch");
    // Comparing with blkid's text also checks that the processor reports the identifier's bytes in
    // on-disk order.
    EXPECT_EQ(UuidText(a.params.volumeId), probe["UUID"]);
}

// ReiserFS keeps its superblock 64 KiB into the volume, well past the swap header, so rewriting
// the first page alone would leave it to be found. It lies within the 68 KiB that a format clears.
TEST_F(SwapTest, FormatLeavesNoEarlierFileSystemBehind) {
    if (!wipertest::have_program("mkreiserfs")) GTEST_SKIP() << "mkreiserfs missing";
    const std::string image = dir.file("old.img");
    MakeEmpty(image, 64 * kMiB);
    std::string out;
    ASSERT_EQ(run_captured("mkreiserfs -q -f " + shell_quote(image), &out), 0) << out;
    // Proves that blkid saw the old file system, without which the later probe would show nothing.
    ASSERT_EQ(Probe(image)["TYPE"], "reiserfs");
    {
        bool ok = false;
        wipertest::Guarded<disk_u> disk(image, false, &ok);
        ASSERT_TRUE(ok);
        PartitionParameters target = Place(disk, 0, disk.sector_count());
        PartitionOptions opts = SwapOptions();
        ASSERT_EQ(FormatPartition(&target, &opts), nullptr);
        EXPECT_TRUE(disk.flush());
    }
    std::map<std::string, std::string> probe = Probe(image);
    EXPECT_EQ(probe["TYPE"], "swap");
    // Uses count because indexing the map would create the missing key.
    EXPECT_EQ(probe.count("LABEL"), 0u);
}

TEST_F(SwapTest, RefusedLayoutsWriteNothing) {
    MemDisk disk(64);
    disk.FillPattern();
    const std::vector<std::uint8_t> before = disk.data;
    struct Case {
        const char* what;
        std::uint64_t sectors;
        const char* label;
    };
    // Each case has one reason for refusal: 15 sectors are one short of two pages, while 64
    // sectors are ample and only the 17-character label is too long for the 16-byte field.
    const Case cases[] = {
        {"less than two pages", 15, nullptr},
        {"label longer than its field", 64, "seventeen-chars-x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PartitionParameters out;
        out.disk = &disk;
        out.sectorSize = 512;
        out.partitionSize = c.sectors;
        PartitionOptions opts = SwapOptions(c.label);
        EXPECT_EQ(FormatPartition(&out, &opts), msg::FormatImpossible);
        EXPECT_EQ(disk.data, before);
    }
}

TEST_F(SwapTest, CopyAndResizeKeepIdentifierAndLabelButNotBadPages) {
    const std::string source = dir.file("source.img");
    MakeSwap(source, kMiB, "-L keepme -U 01234567-89ab-4def-8123-456789abcdef");
    PutLe32(source, 1032, 2);  // two bad pages
    // Bad page numbers are listed from byte 1536, four bytes each; 3 and 4 lie inside the source's
    // 256 pages.
    PutLe32(source, 1536, 3);
    PutLe32(source, 1540, 4);
    const std::string target = dir.file("target.img");
    MakeEmpty(target, 4 * kMiB);
    const Analysis src = Analyse(source, true);
    ASSERT_EQ(src.record, nullptr) << Text(src.record);
    // Without bad pages in the source, finding none in the copies would prove nothing.
    ASSERT_EQ(src.params.badBlocks, 2u);

    struct Case {
        const char* what;
        std::uint64_t first, count;  // target range
        bool newId;
        std::uint64_t pages;
    };
    // Pages are count / 8, so 800 sectors give 100. The second range starts off a page boundary of
    // the disk, and the third overwrites it, so each case must be checked before the next runs.
    const Case cases[] = {
        {"grow", 2048, 4096, false, 512},
        {"shrink", 100, 800, false, 100},
        {"fresh identifier", 0, 2048, true, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool ok = false;
        wipertest::Guarded<disk_u> sourceDisk(source, false, &ok);
        ASSERT_TRUE(ok);
        wipertest::Guarded<disk_u> targetDisk(target, false, &ok);
        ASSERT_TRUE(ok);
        PartitionParameters in = src.params;
        // Analyse clears the disk pointer before returning, so its parameters need an open disk
        // again.
        in.disk = &sourceDisk;
        PartitionParameters out = Place(targetDisk, c.first, c.count);
        PartitionOptions opts = SwapOptions();
        opts.newVolumeId = c.newId;
        // Starts at 1 so that the 0 expected below must come from the call.
        std::uint8_t modified = 1;
        const MessageRecord* result = CopyPartition(&out, &in, &opts, &modified);
        ASSERT_EQ(result, nullptr) << Text(result);
        EXPECT_EQ(modified, 0);
        EXPECT_EQ(out.blockCount, c.pages);
        EXPECT_EQ(out.badBlocks, 0u);
        EXPECT_TRUE(targetDisk.flush());

        // blkid takes its range in bytes, hence the factor of 512.
        const std::map<std::string, std::string> probe = Probe(target, c.first * 512, c.count * 512);
        EXPECT_EQ(probe.at("TYPE"), "swap");
        EXPECT_EQ(probe.at("LABEL"), "keepme");
        if (c.newId) {
            EXPECT_NE(probe.at("UUID"), "01234567-89ab-4def-8123-456789abcdef");
            EXPECT_TRUE(IsVersion4Uuid(probe.at("UUID"))) << probe.at("UUID");
        } else {
            EXPECT_EQ(probe.at("UUID"), "01234567-89ab-4def-8123-456789abcdef");
        }
        const Analysis copy = Analyse(target, true, 0, true, c.first, c.count);
        ASSERT_EQ(copy.record, nullptr) << Text(copy.record);
        EXPECT_EQ(copy.params.fsIndex, kFsSwap);
        EXPECT_EQ(copy.params.blockCount, c.pages);
        EXPECT_EQ(copy.params.badBlocks, 0u);
        EXPECT_EQ(copy.params.freeBlocks, c.pages - 1);
    }
}

TEST_F(SwapTest, InPlaceGrowRewritesTheHeader) {
    const std::string image = dir.file("disk.img");
    MakeEmpty(image, 4 * kMiB);
    // The area is made apart and copied into the middle of the disk.
    const std::string area = dir.file("area.img");
    MakeSwap(area, kMiB, "-L grown -U 89abcdef-0123-4567-89ab-cdef01234567");
    // Page 256 is byte 1 MiB, which is sector 2048, the start used for the analysis and the
    // resize.
    ASSERT_EQ(run_command("dd if=" + shell_quote(area) + " of=" + shell_quote(image) +
                          " bs=4096 seek=256 conv=notrunc status=none"),
              0);
    const Analysis src = Analyse(image, true, 0, true, 2048, 2048);
    ASSERT_EQ(src.record, nullptr) << Text(src.record);
    ASSERT_EQ(src.params.fsIndex, kFsSwap);

    bool ok = false;
    wipertest::Guarded<disk_u> disk(image, false, &ok);
    ASSERT_TRUE(ok);
    PartitionParameters in = src.params;
    in.disk = &disk;
    // Same disk and same start as the source, so the new header replaces the one being read. The
    // area grows from 2048 to 6144 sectors, 768 pages, and ends at the image's last sector.
    PartitionParameters out = Place(disk, 2048, 6144);
    PartitionOptions opts = SwapOptions();
    std::uint8_t modified = 1;
    ASSERT_EQ(CopyPartition(&out, &in, &opts, &modified), nullptr);
    EXPECT_EQ(modified, 0);
    EXPECT_TRUE(disk.flush());
    const std::map<std::string, std::string> probe = Probe(image, 2048 * 512, 6144 * 512);
    EXPECT_EQ(probe.at("TYPE"), "swap");
    EXPECT_EQ(probe.at("LABEL"), "grown");
    EXPECT_EQ(probe.at("UUID"), "89abcdef-0123-4567-89ab-cdef01234567");
    const Analysis grown = Analyse(image, false, 0, true, 2048, 6144);
    EXPECT_EQ(grown.params.blockCount, 768u);
}

// The two halves of the disk are equal in size and do not overlap, so the source's kind is the
// only ground for refusal.
TEST_F(SwapTest, OnlyASwapAreaCanBeResizedIntoOne) {
    MemDisk disk(2048);
    PartitionParameters src;
    src.disk = &disk;
    src.partitionSize = 1024;
    ASSERT_EQ(CheckPartitionFull(&src), nullptr);
    ASSERT_EQ(src.fsIndex, kFsNone);
    PartitionParameters out;
    out.disk = &disk;
    out.sectorSize = 512;
    out.start = 1024;
    out.partitionSize = 1024;
    PartitionOptions opts = SwapOptions();
    EXPECT_EQ(CalculateResizeParameters(&out, &src, &opts), msg::ResizeImpossible);
}

TEST_F(SwapTest, StreamOutCopiesOnlyTheHeaderPage) {
    const std::string image = dir.file("swap.img");
    MakeSwap(image, kMiB, "-L streamed");
    // Fills pages 1 to 255 and spares the header, so page contents copied by mistake would show up
    // in the backup.
    ASSERT_EQ(run_command("dd if=/dev/urandom of=" + shell_quote(image) +
                          " bs=4096 seek=1 count=255 conv=notrunc status=none"),
              0);
    const Analysis src = Analyse(image, true);
    ASSERT_EQ(src.record, nullptr) << Text(src.record);

    bool ok = false;
    wipertest::Guarded<disk_u> disk(image, false, &ok);
    ASSERT_TRUE(ok);
    PartitionParameters in = src.params;
    in.disk = &disk;
    MemDisk backup(2048);
    // The pattern shows which backup sectors were left alone.
    backup.FillPattern();
    const std::vector<std::uint8_t> before = backup.data;
    PartitionOptions opts;
    opts.fsIndex = kFsSwap;
    PartitionParameters out;
    Execute(kFromRecord | kStreamOut, &opts, &in, nullptr, &out, nullptr, nullptr, nullptr, &backup, nullptr);
    EXPECT_EQ(std::memcmp(backup.data.data(), ReadBytes(image, 0, 4096).data(), 4096), 0);
    EXPECT_TRUE(std::equal(backup.data.begin() + 4096, backup.data.end(), before.begin() + 4096));
    ASSERT_EQ(backup.writes.size(), 1u);
    // A single write of 8 sectors, 4096 bytes, is the header page and nothing else.
    EXPECT_EQ(backup.writes[0].count, 8u);
}

// Runs the built program rather than calling the library; 2 MiB makes the 512 pages that info must
// print.
TEST_F(SwapTest, RszFormatsAndReadsSwap) {
    const std::string image = dir.file("swap.img");
    MakeEmpty(image, 2 * kMiB);
    std::string out;
    ASSERT_EQ(run_captured(std::string(RSZ_PATH) + " format --fs swap " + shell_quote(image), &out), 0) << out;
    EXPECT_EQ(Probe(image)["TYPE"], "swap");
    ASSERT_EQ(run_captured(std::string(RSZ_PATH) + " info " + shell_quote(image), &out), 0) << out;
    EXPECT_NE(out.find("fsIndex: 8"), std::string::npos) << out;
    EXPECT_NE(out.find("blockCount: 512"), std::string::npos) << out;
}

}  // namespace swap_format_test
