// Swap-area recognition: areas mkswap makes are read with their counts,
// identifier and label; damaged headers of both versions give the
// processor's codes.
#include <cstring>
#include <functional>

#include "mem_disk.h"
#include "swap_fixture.h"

namespace swap_read_test {

using namespace swaptest;
using namespace resizer;
using rsztest::MemDisk;

namespace {

// The sizes and offsets in these tests are built from this unit: 1 MiB is 256 pages of 4096 bytes,
// or 2048 sectors of 512 bytes.
constexpr std::uint64_t kMiB = 1024 * 1024;

// Analyses a memory disk as one partition of size sectors (0: all of it).
const MessageRecord* AnalyseMem(MemDisk& disk, PartitionParameters* p, int fsIndex = 0, bool detect = true,
                                std::uint64_t size = 0) {
    // The caller keeps p, so one object can go through several calls; the four inputs are set anew
    // each time and the results are read from the same object. With detect true the format is
    // searched for, with detect false only fsIndex is tried.
    p->disk = &disk;
    p->partitionSize = size != 0 ? size : disk.last_sector + 1;
    p->fsIndex = fsIndex;
    p->detect = detect;
    return GetPartitionInfo(p);
}

// A version-0 header whose bitmap marks pages [1, usableEnd) usable except
// those in holes.
void WriteVersion0(std::uint8_t* page, std::uint32_t usableEnd, std::initializer_list<std::uint32_t> holes) {
    // The page must have room for 4096 bytes; clearing it first removes the bitmap of an earlier
    // call on the same disk.
    std::memset(page, 0, 4096);
    // Page i is bit i % 8 of byte i / 8, lowest bit first: page 10 is bit 2 of byte 1, mask 0x04.
    // The loop starts at 1, so the bit of the header page stays clear.
    for (std::uint32_t i = 1; i < usableEnd; ++i) page[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
    for (std::uint32_t i : holes) page[i / 8] &= static_cast<std::uint8_t>(~(1u << (i % 8)));
    // The ten signature bytes end exactly at 4096. They lie where the bitmap would go on, so
    // usableEnd may be at most 4086 * 8.
    std::memcpy(page + 4086, "SWAP-SPACE", 10);
}

}  // namespace

TEST_F(SwapTest, AreasMadeByMkswapAreRead) {
    struct Case {
        std::uint64_t bytes;
        const char* options;
        const char* label;
    };
    const Case cases[] = {
        {1 * kMiB, "-U 01234567-89ab-cdef-0123-456789abcdef", ""},
        {8 * kMiB + 3 * 512, "-L swapvol -U 0fedcba9-8765-4321-0fed-cba987654321", "swapvol"},
        {2 * kMiB, "-L fifteen-chars-a", "fifteen-chars-a"},
    };
    for (const Case& c : cases) {
        // The options tell the cases apart in a failure message, since all of them use the same
        // file name.
        SCOPED_TRACE(c.options);
        const std::string image = dir.file("swap.img");
        MakeSwap(image, c.bytes, c.options);
        const Analysis a = Analyse(image, true);
        ASSERT_EQ(a.record, nullptr) << Text(a.record);
        // The division drops a partial page: 8 MiB and three sectors still give 2048 pages.
        const std::uint64_t pages = c.bytes / 4096;
        EXPECT_EQ(a.params.fsIndex, kFsSwap);
        EXPECT_EQ(a.params.checked, 1);
        // blockSize is counted in sectors, so a page of 4096 bytes is 8 sectors of 512.
        EXPECT_EQ(a.params.blockSize, 8u);
        EXPECT_EQ(a.params.blockCount, pages);
        // The header page counts in blockCount but is neither free nor bad.
        EXPECT_EQ(a.params.freeBlocks, pages - 1);
        EXPECT_EQ(a.params.badBlocks, 0u);
        EXPECT_EQ(a.params.fsSize, pages * 8);
        // The partition keeps the sectors that fill no page: in the second case it has 16387
        // sectors while fsSize is 16384.
        EXPECT_EQ(a.params.partitionSize, c.bytes / 512);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.params.label)), c.label);
        // The last case passes no -U, so the expected identifier has to come from the image
        // itself.
        EXPECT_EQ(UuidText(a.params.volumeId), Probe(image)["UUID"]);
    }
}

TEST_F(SwapTest, LabelThatFillsItsFieldIsReadWhole) {
    const std::string image = dir.file("swap.img");
    MakeSwap(image, kMiB);
    const std::string text = "ABCDEFGHIJKLMNOP";  // no terminator
    // The label field is the 16 bytes from 1052 to 1067, and the text fills it without a zero
    // byte. A reader that looked for a terminator would run on into the X at 1068.
    WriteBytes(image, 1052, std::vector<std::uint8_t>(text.begin(), text.end()));
    WriteBytes(image, 1068, {'X'});              // the byte after the field
    // Confirms through an independent reader that the bytes landed in the label field before the
    // processor is judged by them.
    ASSERT_EQ(Probe(image)["LABEL"], text);
    const Analysis a = Analyse(image);
    ASSERT_EQ(a.record, nullptr) << Text(a.record);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.params.label)), text);
}

TEST_F(SwapTest, OtherPageSizesAreNotRecognised) {
    for (const char* pageSize : {"8192", "65536"}) {
        SCOPED_TRACE(pageSize);
        const std::string image = dir.file("swap.img");
        // mkswap puts the signature in the last ten bytes of its own page size, so with 8192 it
        // stands at 8182 and not at 4086.
        MakeSwap(image, 2 * kMiB, std::string("-p ") + pageSize);
        // Asked for swap alone, the processor reports the mismatch; the search below treats the
        // same image as raw sectors and returns no error.
        Analysis a = Analyse(image, false, kFsSwap, false);
        EXPECT_EQ(a.record, msg::InvalidFormat) << Text(a.record);
        a = Analyse(image);
        EXPECT_EQ(a.record, nullptr) << Text(a.record);
        EXPECT_EQ(a.params.fsIndex, kFsNone);
    }
}

TEST_F(SwapTest, DamagedVersion1HeadersAreRefused) {
    // 1 MiB: 256 pages, the last one 255.
    struct Case {
        // A case changes a good image through poke; expected is the code when swap alone is asked
        // for. The offsets used are 1024 for the version, 1028 for the last page, 1032 for the
        // number of bad pages and 1536 for their list.
        const char* what;
        std::function<void(const std::string&)> poke;
        const MessageRecord* expected;
    };
    const auto badList = [](std::initializer_list<std::uint32_t> pages) {
        // The pages are copied into a vector owned by the returned function, because the array
        // behind an initializer_list is gone by the time poke runs.
        return [pages = std::vector<std::uint32_t>(pages)](const std::string& image) {
            PutLe32(image, 1032, static_cast<std::uint32_t>(pages.size()));
            std::uint64_t at = 1536;
            for (std::uint32_t page : pages) PutLe32(image, at, page), at += 4;
        };
    };
    // The list has room for (4086 - 1536) / 4 = 637 whole entries before the signature, so 638 is
    // the first count that cannot fit. Bad page 256 is likewise the first one past last page 255.
    // A last page of 256 means 257 pages, or 2056 sectors in a partition of 2048.
    const Case cases[] = {
        {"two equal bad pages", badList({7, 9, 7}), msg::InvalidFormat},
        {"bad page 0", badList({0}), msg::InvalidFormat},
        {"bad page past the area", badList({256}), msg::InvalidFormat},
        {"638 bad pages", [](const std::string& i) { PutLe32(i, 1032, 638); }, msg::InvalidFormat},
        {"last page 0", [](const std::string& i) { PutLe32(i, 1028, 0); }, msg::InvalidFormat},
        {"last page 0xFFFFFFFF", [](const std::string& i) { PutLe32(i, 1028, 0xFFFFFFFF); }, msg::InvalidFormat},
        {"version 0 with the new signature", [](const std::string& i) { PutLe32(i, 1024, 0); }, msg::InvalidFormat},
        {"version 2", [](const std::string& i) { PutLe32(i, 1024, 2); }, msg::UnsupportedFsVersion},
        {"last page beyond the partition", [](const std::string& i) { PutLe32(i, 1028, 256); },
         msg::InvalidPartitionSize},
        {"every page but the header bad",
         [&](const std::string& i) {
             // Last page 3 leaves pages 0 to 3; with 1, 2 and 3 bad only the header remains.
             PutLe32(i, 1028, 3);
             badList({3, 1, 2})(i);
         },
         msg::InvalidFormat},
        {"no signature", [](const std::string& i) { WriteBytes(i, 4086, {'S', 'W', 'A', 'P', 'S', 'P', 'A', 'C', 'E', '3'}); },
         msg::InvalidFormat},
    };
    const std::string pristine = dir.file("pristine.img");
    MakeSwap(pristine, kMiB);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string image = dir.file("swap.img");
        // Each case starts from a fresh copy, otherwise the damage of earlier cases would add up.
        ASSERT_EQ(run_command("cp " + shell_quote(pristine) + " " + shell_quote(image)), 0);
        c.poke(image);
        const Analysis a = Analyse(image, false, kFsSwap, false);
        EXPECT_EQ(a.record, c.expected) << Text(a.record);
        EXPECT_EQ(a.params.lastError, c.expected);
        // An area too large for its partition has still been recognised as swap, so fsIndex names
        // it despite the error.
        if (c.expected == msg::InvalidPartitionSize) {
            EXPECT_EQ(a.params.fsIndex, kFsSwap);
        }
        // A version this processor does not know ends a search as well;
        // anything merely foreign leaves raw sectors.
        const Analysis searched = Analyse(image);
        if (c.expected == msg::InvalidFormat) {
            EXPECT_EQ(searched.record, nullptr) << Text(searched.record);
            EXPECT_EQ(searched.params.fsIndex, kFsNone);
        } else {
            // The last page beyond the partition ends up here too: the search returns the size
            // error instead of falling back to raw sectors.
            EXPECT_EQ(searched.record, c.expected) << Text(searched.record);
        }
    }
}

TEST_F(SwapTest, ListedBadPagesAreCounted) {
    const std::string image = dir.file("swap.img");
    MakeSwap(image, kMiB);
    PutLe32(image, 1032, 3);
    // The entries are unsorted and include both ends of the valid range, 1 and 255.
    PutLe32(image, 1536, 255);
    PutLe32(image, 1540, 1);
    PutLe32(image, 1544, 100);
    const Analysis a = Analyse(image, true);
    ASSERT_EQ(a.record, nullptr) << Text(a.record);
    EXPECT_EQ(a.params.fsIndex, kFsSwap);
    EXPECT_EQ(a.params.blockCount, 256u);
    EXPECT_EQ(a.params.badBlocks, 3u);
    // 256 pages less the header and the 3 bad ones.
    EXPECT_EQ(a.params.freeBlocks, 252u);
}

TEST_F(SwapTest, Version0BitmapGivesPagesAndBadPages) {
    // The disk has 200 pages of 8 sectors, twice the area, so the page count has to come from the
    // bitmap and not from the disk size.
    MemDisk disk(8 * 200);
    PartitionParameters p;
    // Pages 1..99 usable but 10 and 20; the clear bits above page 99 are
    // beyond the area and not bad.
    WriteVersion0(disk.Sector(0), 100, {10, 20});
    ASSERT_EQ(AnalyseMem(disk, &p), nullptr);
    EXPECT_EQ(p.fsIndex, kFsSwap);
    // The highest set bit is 99, which makes 100 pages; less the header and the two holes, 97 are
    // free.
    EXPECT_EQ(p.blockCount, 100u);
    EXPECT_EQ(p.badBlocks, 2u);
    EXPECT_EQ(p.freeBlocks, 97u);
    EXPECT_EQ(p.fsSize, 800u);
    const std::uint8_t zeros[16] = {};
    // A version-0 header carries no identifier, so volumeId is expected to be zero.
    EXPECT_EQ(std::memcmp(p.volumeId, zeros, 16), 0);

    // Only the header page set: nothing usable.
    WriteVersion0(disk.Sector(0), 1, {});
    // With usableEnd 1 the helper sets no bit at all, so bit 0 is set by hand.
    disk.Sector(0)[0] = 1;
    EXPECT_EQ(AnalyseMem(disk, &p, kFsSwap, false), msg::InvalidFormat);

    // Every bit up to the signature set: 32688 pages, more than the disk.
    WriteVersion0(disk.Sector(0), 4086 * 8, {});
    EXPECT_EQ(AnalyseMem(disk, &p, kFsSwap, false), msg::InvalidPartitionSize);
}

TEST_F(SwapTest, PagesAreMadeOfWholeSectors) {
    const std::string image = dir.file("swap.img");
    MakeSwap(image, kMiB);
    // Only the header page is copied to the memory disks below.
    const std::vector<std::uint8_t> header = ReadBytes(image, 0, 4096);
    for (std::uint32_t sectorSize : {2048u, 4096u}) {
        SCOPED_TRACE(sectorSize);
        // The disk holds the same 1 MiB in larger sectors: 512 of 2048 bytes or 256 of 4096, so a
        // page takes two sectors or one.
        MemDisk disk(kMiB / sectorSize, sectorSize);
        std::memcpy(disk.Sector(0), header.data(), header.size());
        PartitionParameters p;
        ASSERT_EQ(AnalyseMem(disk, &p), nullptr);
        EXPECT_EQ(p.fsIndex, kFsSwap);
        EXPECT_EQ(p.blockSize, 4096 / sectorSize);
        EXPECT_EQ(p.blockCount, 256u);
        EXPECT_EQ(p.fsSize, 256u * (4096 / sectorSize));
        // One sector short of the area.
        EXPECT_EQ(AnalyseMem(disk, &p, kFsSwap, false, kMiB / sectorSize - 1), msg::InvalidPartitionSize);
    }
    // No disk takes 3000-byte sectors: the processor is placed by hand.
    {
        LinuxSwapProcessor odd;
        // 4096 is no multiple of 3000, so no whole number of sectors makes a page and reading has
        // to throw.
        odd.SetPlacement(nullptr, 3000, 0, 400, nullptr, nullptr, nullptr);
        EXPECT_THROW(odd.ReadSuperblock(), InvalidFileSystem);
    }
    PartitionParameters p;
    // Less than one page.
    MemDisk tiny(7);
    // Seven sectors hold 3584 bytes; copying the whole header would overrun the disk. The
    // signature at 4086 is therefore not on it.
    std::memcpy(tiny.Sector(0), header.data(), 7 * 512);
    EXPECT_EQ(AnalyseMem(tiny, &p, kFsSwap, false), msg::InvalidFormat);
}

}  // namespace swap_read_test
