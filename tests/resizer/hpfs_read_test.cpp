// HPFS recognition on volumes laid out by hand: counts, serial and label
// are reported, damaged or foreign structures are refused with the
// processor's codes, and every operation but a raw copy is refused.
#include "resizer/hpfs/fs_hpfs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "mem_disk.h"
#include "resizer/entry_points.h"
#include "resizer/factory.h"
#include "resizer/fs_none.h"

namespace hpfs_read_test {

using namespace resizer;
using rsztest::MemDisk;

namespace {

// Writes the low 16 bits, low byte first, and drops the rest. A total above 65535 must therefore
// go to the 32-bit field.
void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The three structures recognition reads, for a volume of total sectors
// (written to the 16-bit field when it fits, else to the 32-bit one).
struct HpfsLayout {
    // The defaults describe a valid volume: both counts agree, and the band 500 to 539 has 539 -
    // 500 + 1 = 40 sectors. A test changes one value to break one rule, so a new default has to
    // keep all of these relations.
    std::uint32_t total = 1000;
    bool total32 = false;
    std::uint32_t sectors = 1000;     // super block's count
    std::uint32_t bad = 3;
    std::uint32_t bandFirst = 500;
    std::uint32_t bandLast = 539;
    std::uint32_t bandSectors = 40;
    std::uint32_t serial = 0x12345678;
};

// Fills only the boot sector, sector 16 and sector 17. The rest of the disk stays as it was, since
// recognition does not need it.
void WriteHpfs(MemDisk& disk, const HpfsLayout& l) {
    std::uint8_t* b = disk.Sector(0);
    // Clearing first matters for the total: the field that is not chosen below stays 0, which
    // tells the reader to look at the other one.
    std::memset(b, 0, 512);
    b[0] = 0xEB;
    b[1] = 0x3C;
    b[2] = 0x90;
    std::memcpy(b + 3, "IBM 10.2", 8);
    Put16(b + 11, 512);
    if (l.total32)
        Put32(b + 32, l.total);
    else
        Put16(b + 19, l.total);
    // The 0x29 mark states that the serial number, label and file-system name after it are
    // present.
    b[38] = 0x29;
    Put32(b + 39, l.serial);
    std::memcpy(b + 43, "OS2 VOLUME ", 11);
    std::memcpy(b + 54, "HPFS    ", 8);
    Put16(b + 510, 0xAA55);

    // The super block is in sector 16 and the spare block in 17, so a volume needs at least 18
    // sectors. That is why the tests use 17 as the largest size to be refused.
    std::uint8_t* s = disk.Sector(16);
    std::memset(s, 0, 512);
    // Each of the two blocks is identified by two 32-bit words, and the tests damage them
    // separately, as a match of one word alone is not enough.
    Put32(s, 0xF995E849);
    Put32(s + 4, 0xFA53E9C5);
    s[8] = 2;  // version
    Put32(s + 16, l.sectors);
    Put32(s + 20, l.bad);
    Put32(s + 48, l.bandSectors);
    Put32(s + 52, l.bandFirst);
    Put32(s + 56, l.bandLast);

    std::uint8_t* p = disk.Sector(17);
    std::memset(p, 0, 512);
    Put32(p, 0xF9911849);
    Put32(p + 4, 0xFA5229C5);
}

}  // namespace

// Outside the unnamed namespace: test classes derive from it.
class Hpfs : public ::testing::Test {
protected:
    // The raw processor is registered beside HPFS so that a volume HPFS does not recognise still
    // has a processor to fall back on.
    void SetUp() override {
        ClearProcessorRegistry();
        RegisterNoFSProcessor();
        RegisterHPFSProcessor();
    }
    void TearDown() override { ClearProcessorRegistry(); }

    // Analyses the whole disk (or its first size sectors).
    static PartitionParameters Analyse(MemDisk& disk, const MessageRecord** result, int fsIndex = 0,
                                       bool detect = true, std::uint64_t size = 0, bool strict = false) {
        // The outcome comes back through result and the filled record by value, so a test can look
        // at both even after a failure. A size of 0 stands for the whole disk, whose sector count
        // is last_sector + 1.
        PartitionParameters p;
        p.disk = &disk;
        p.partitionSize = size != 0 ? size : disk.last_sector + 1;
        p.fsIndex = fsIndex;
        p.detect = detect;
        *result = strict ? CheckPartitionFull(&p) : GetPartitionInfo(&p);
        return p;
    }
};

namespace {

}  // namespace

TEST_F(Hpfs, ReportsCountsSerialAndLabel) {
    // The same volume is described once through each total field; the reported values must not
    // depend on which one was used.
    for (bool total32 : {false, true}) {
        SCOPED_TRACE(total32 ? "32-bit total" : "16-bit total");
        MemDisk disk(1200);
        HpfsLayout l;
        l.total32 = total32;
        // Three different sizes show where each number comes from: fsSize is the boot sector's
        // 1000, blockCount the super block's 990, and partitionSize stays the 1200 of the disk.
        l.sectors = 990;
        WriteHpfs(disk, l);
        const MessageRecord* result = nullptr;
        PartitionParameters p = Analyse(disk, &result);
        // The message reads result->text only when the assertion fails, that is when result is not
        // null.
        ASSERT_EQ(result, nullptr) << result->text;
        EXPECT_EQ(p.fsIndex, kFsHpfs);
        EXPECT_EQ(p.fsSize, 1000u);
        EXPECT_EQ(p.partitionSize, 1200u);
        EXPECT_EQ(p.blockSize, 1u);
        EXPECT_EQ(p.blockCount, 990u);
        EXPECT_EQ(p.badBlocks, 3u);
        // The serial 0x12345678 is stored low byte first. The other 12 bytes of the array are zero
        // by initialisation and are compared as well, so the rest of the ID must be cleared.
        const std::uint8_t id[16] = {0x78, 0x56, 0x34, 0x12};
        EXPECT_EQ(std::memcmp(p.volumeId, id, 16), 0);
        // The trailing space belongs to the label: the 11 bytes are reported untrimmed, and a zero
        // must follow them for this conversion to stop there.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.label)), "OS2 VOLUME ");
    }
}

// A check finds the volume first and refuses it afterwards, so the record is filled although the
// call fails. A caller can still show the counts next to the error.
TEST_F(Hpfs, EveryCheckFailsAsUnsupportedAfterReportingTheCounts) {
    MemDisk disk(1000);
    WriteHpfs(disk, HpfsLayout{});
    for (bool strict : {false, true}) {
        PartitionParameters p;
        p.disk = &disk;
        p.partitionSize = 1000;
        // Asks for a search over the registered processors. It is expected to be 0 afterwards,
        // because HPFS was found and the search is over.
        p.detect = 1;
        const MessageRecord* result = strict ? CheckPartitionFull(&p) : CheckPartition(&p);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->code, 38);
        EXPECT_STREQ(result->text, "Unsupported filesystem");
        // The error is also kept in the record, as the same pointer that the call returned.
        EXPECT_EQ(p.lastError, result);
        EXPECT_EQ(p.fsIndex, kFsHpfs);
        EXPECT_EQ(p.blockCount, 1000u);
        EXPECT_EQ(p.badBlocks, 3u);
        EXPECT_EQ(p.detect, 0);
        // A recognised volume does not count as a checked one.
        EXPECT_EQ(p.checked, 0);
    }
}

TEST_F(Hpfs, DamagedOrForeignStructuresAreInvalidFormat) {
    // A case has two hooks: layout changes values before the structures are written, and poke
    // damages bytes on the disk afterwards. Signatures and names are not part of the layout, so
    // they can only be broken by poke.
    struct Case {
        const char* what;
        std::function<void(HpfsLayout&)> layout;
        std::function<void(MemDisk&)> poke;
    };
    const auto none = [](HpfsLayout&) {};
    const auto intact = [](MemDisk&) {};
    // The backwards band is chosen so that its count agrees: 8 - 10 + 1 is -1, which is 0xFFFFFFFF
    // in 32-bit unsigned arithmetic. Only a comparison of first and last can refuse it. In the
    // cases with a total of 17 the super block's count is lowered too, so that it does not exceed
    // the total.
    const Case cases[] = {
        {"no boot signature", none, [](MemDisk& d) { d.Sector(0)[511] = 0; }},
        {"other file-system name", none, [](MemDisk& d) { std::memcpy(d.Sector(0) + 54, "FAT16   ", 8); }},
        {"16-bit total of 17", [](HpfsLayout& l) { l.total = 17; l.sectors = 17; }, intact},
        {"32-bit total of 17", [](HpfsLayout& l) { l.total = 17; l.total32 = true; l.sectors = 17; }, intact},
        {"both totals 0", [](HpfsLayout& l) { l.total = 0; l.total32 = true; }, intact},
        {"super block signature", none, [](MemDisk& d) { d.Sector(16)[0] ^= 1; }},
        {"second super block signature", none, [](MemDisk& d) { d.Sector(16)[7] ^= 1; }},
        {"spare block signature", none, [](MemDisk& d) { d.Sector(17)[4] ^= 1; }},
        {"super block count 17", [](HpfsLayout& l) { l.sectors = 17; }, intact},
        {"super block count past the boot total", [](HpfsLayout& l) { l.sectors = 1001; }, intact},
        {"band count off by one", [](HpfsLayout& l) { l.bandSectors = 41; }, intact},
        {"band running backwards",
         [](HpfsLayout& l) { l.bandFirst = 10; l.bandLast = 8; l.bandSectors = 0xFFFFFFFF; }, intact},
        {"more bad sectors than sectors", [](HpfsLayout& l) { l.bad = 1001; }, intact},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new disk for each case, so no damage carries over to the next.
        MemDisk disk(1000);
        HpfsLayout l;
        c.layout(l);
        WriteHpfs(disk, l);
        c.poke(disk);
        const MessageRecord* result = nullptr;
        // With the file system named and the search off, the error of the HPFS processor itself is
        // returned instead of being passed over in favour of raw sectors.
        PartitionParameters p = Analyse(disk, &result, kFsHpfs, false);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result, msg::InvalidFormat) << result->text;
        EXPECT_EQ(p.lastError, msg::InvalidFormat);
        // Asked without a hint, the partition is raw sectors.
        p = Analyse(disk, &result);
        // InvalidFormat means "not mine" during a search: it goes on to the raw processor, and the
        // caller sees success.
        EXPECT_EQ(result, nullptr);
        EXPECT_EQ(p.fsIndex, kFsNone);
    }
}

TEST_F(Hpfs, SectorSizeAndTinyPartitionsAreNotHpfs) {
    const MessageRecord* result = nullptr;
    MemDisk wide(1000, 2048);
    // Only the name is written, because the 2048-byte sectors alone must be reason enough to
    // refuse.
    std::memcpy(wide.Sector(0) + 54, "HPFS    ", 8);
    Analyse(wide, &result, kFsHpfs, false);
    EXPECT_EQ(result, msg::InvalidFormat);

    MemDisk disk(1000);
    WriteHpfs(disk, HpfsLayout{});
    // The volume on the disk is intact, but a partition of 17 sectors ends with sector 16, so the
    // spare block in 17 lies outside it.
    Analyse(disk, &result, kFsHpfs, false, 17);
    EXPECT_EQ(result, msg::InvalidFormat);
}

TEST_F(Hpfs, PartitionSmallerThanTheVolumeIsInvalidSize) {
    MemDisk disk(1000);
    WriteHpfs(disk, HpfsLayout{});
    const MessageRecord* result = nullptr;
    // One sector less than the volume claims. Unlike InvalidFormat, this error ends the search:
    // the volume is HPFS, and treating it as raw sectors would hide that it is cut off.
    PartitionParameters p = Analyse(disk, &result, 0, true, 999);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result, msg::InvalidPartitionSize);
    // The search stopped at HPFS, which says what it found.
    EXPECT_EQ(p.fsIndex, kFsHpfs);
    EXPECT_EQ(p.detect, 0);
}

TEST_F(Hpfs, EveryOperationButARawCopyIsRefused) {
    MemDisk disk(2000);
    WriteHpfs(disk, HpfsLayout{});
    const MessageRecord* result = nullptr;
    // The source is the first half of the disk and the target the second, so the raw copy at the
    // end does not overlap.
    PartitionParameters src = Analyse(disk, &result, 0, true, 1000);
    ASSERT_EQ(result, nullptr);

    PartitionOptions opts;
    // Asks for HPFS as the result, which leads to the refusals. The default options used further
    // down ask for a raw copy instead.
    opts.fsIndex = kFsHpfs;
    PartitionParameters out;
    out.disk = &disk;
    out.sectorSize = 512;
    out.start = 1000;
    out.partitionSize = 1000;
    EXPECT_EQ(CalculateNewParameters(&out, &opts), msg::FormatImpossible);
    EXPECT_EQ(FormatPartition(&out, &opts), msg::FormatImpossible);
    EXPECT_EQ(CalculateResizeParameters(&out, &src, &opts), msg::FormatImpossible);
    // Starts at 1, so the 0 expected after the refused copy must have been stored by the call.
    std::uint8_t modified = 1;
    EXPECT_EQ(CopyPartition(&out, &src, &opts, &modified), msg::UnsupportedFilesystem);
    EXPECT_EQ(modified, 0);
    PartitionOptions labelOpts;
    labelOpts.setLabel = 1;
    std::memcpy(labelOpts.label, "NEW", 3);
    // The label call gets its own copy of the record, so that the failure cannot change src, which
    // the raw copy still needs.
    PartitionParameters same = src;
    EXPECT_EQ(SetPartitionLabel(&same, &labelOpts, &modified), msg::CannotSetLabel);
    EXPECT_EQ(modified, 0);
    // The target half is still zero at the start of each sector, so the operations were refused
    // before anything was written.
    for (std::uint64_t s = 1000; s < 2000; ++s) EXPECT_EQ(disk.Sector(s)[0], 0) << s;

    // The slots no calculation reaches are internal errors.
    HPFSProcessor hpfs;
    // Called directly on the processor, since the entry points stop earlier. The null arguments
    // are never used if the calls throw at once, as expected.
    const std::pair<const char*, std::function<void()>> dummies[] = {
        {"Internal error: HPFSProcessor::Resize is dummy", [&] { hpfs.Resize(nullptr); }},
        {"Internal error: HPFSProcessor::Format is dummy", [&] { hpfs.Format(); }},
        {"Internal error: HPFSProcessor::StreamOut is dummy", [&] { hpfs.StreamOut(nullptr, nullptr); }},
    };
    for (const auto& [text, call] : dummies) {
        try {
            call();
            // Reached only when the call did not throw. ADD_FAILURE records this and lets the loop
            // go on with the other slots.
            ADD_FAILURE() << text;
        } catch (const Error& e) {
            EXPECT_EQ(e.record()->code, kCodeInternal);
            EXPECT_STREQ(e.record()->text, text);
        }
    }

    // As opaque data it is copied whole (the boot sector's geometry and
    // hidden-sector fields set for the new place), and the copy is HPFS again.
    PartitionOptions raw;
    EXPECT_EQ(CopyPartition(&out, &src, &raw, &modified), nullptr);
    EXPECT_EQ(std::memcmp(disk.Sector(0), disk.Sector(1000), 24), 0);
    // The comparison skips bytes 24 to 31, the geometry and hidden-sector fields. From byte 32 it
    // covers the rest of the first sector, 480 bytes, and the 999 sectors after it.
    EXPECT_EQ(std::memcmp(disk.Sector(0) + 32, disk.Sector(1000) + 32, 999 * 512 + 480), 0);
    // No base is given, so the hidden-sector count is the plain start, 1000; its low two bytes are
    // enough to hold it.
    EXPECT_EQ(disk.Sector(1000)[28] | disk.Sector(1000)[29] << 8, 1000);
    PartitionParameters copy;
    copy.disk = &disk;
    copy.start = 1000;
    copy.partitionSize = 1000;
    copy.detect = 1;
    EXPECT_EQ(GetPartitionInfo(&copy), nullptr);
    EXPECT_EQ(copy.fsIndex, kFsHpfs);
}

}  // namespace hpfs_read_test
