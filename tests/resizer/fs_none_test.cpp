// The raw-sector processor through the entry points: copies between disks of
// different sector sizes, moves over itself in both directions, boot-sector
// upkeep, format, and what a failure or a cancel leaves behind.
#include "resizer/fs_none.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "disk/cancel_flag.h"
#include "mem_disk.h"
#include "resizer/entry_points.h"
#include "resizer/factory.h"

namespace fs_none_test {

using namespace resizer;
using rsztest::MemDisk;

namespace {

// Guards the set and the two counters below: in a copy between two disks the callback runs on the
// test's thread and on the writer thread. The tests read the values without the lock, but only
// after the copy has returned.
std::mutex progressMutex;
std::set<std::thread::id> progressThreads;
std::uint64_t lastDone = 0, lastTotal = 0;
// Keeps the latest report, not the largest, so lastDone equals the total only if the final call
// carries the full count.
int RecordProgress(std::uint64_t done, std::uint64_t total) {
    std::lock_guard<std::mutex> lock(progressMutex);
    progressThreads.insert(std::this_thread::get_id());
    lastDone = done;
    lastTotal = total;
    return 0;
}

}  // namespace

// Outside the unnamed namespace: test classes derive from it.
class RawCopy : public ::testing::Test {
protected:
    // The registry and the counters are global to the process and outlive a test, so each test
    // begins by emptying them. With only the raw processor registered, no other one can claim a
    // partition during analysis.
    void SetUp() override {
        ClearProcessorRegistry();
        RegisterNoFSProcessor();
        progressThreads.clear();
        lastDone = lastTotal = 0;
    }
    // The cancel flag is process-wide too. Clearing it here covers a test that set it and then
    // left early through a failed ASSERT; otherwise later tests could start with a cancel pending.
    void TearDown() override {
        da_set_cancel(false);
        ClearProcessorRegistry();
    }

    // An analysed source record, as the disk-access library holds it.
    static PartitionParameters Source(MemDisk& disk, std::uint64_t start, std::uint64_t size, int fsIndex = 0) {
        // The record goes through the full check before a test uses it, so the copy gets an
        // analysed source. EXPECT is used because ASSERT needs a function that returns void.
        PartitionParameters p;
        p.disk = &disk;
        p.start = start;
        p.partitionSize = size;
        EXPECT_EQ(CheckPartitionFull(&p), nullptr);
        // Set after the check, which could not find a FAT or ext2 file system with only the raw
        // processor registered. The raw copy goes by this index when it decides whether to patch
        // the boot sector.
        p.fsIndex = fsIndex;  // what another processor would have found
        return p;
    }
    // A target is not analysed, so the sector size is taken from the disk by hand. Start and size
    // count sectors of that size, not of the source's.
    static PartitionParameters Target(MemDisk& disk, std::uint64_t start, std::uint64_t size) {
        PartitionParameters p;
        p.disk = &disk;
        p.sectorSize = disk.sector_size;
        p.start = start;
        p.partitionSize = size;
        return p;
    }
    static const MessageRecord* Copy(PartitionParameters& out, const PartitionParameters& src,
                                     std::uint8_t* modified = nullptr, std::uint64_t hiddenBase = 0) {
        // Fresh options for each call, with fsIndex left at its default, which asks for a raw copy
        // whatever file system the source record names.
        PartitionOptions opts;
        opts.progress = RecordProgress;
        opts.hiddenBase = hiddenBase;
        return CopyPartition(&out, &src, &opts, modified);
    }
};

namespace {

// A FAT32-like boot sector: jump, signature, geometry fields to be patched.
void WriteBootSector(std::uint8_t* sector) {
    // Clears the whole sector first, so the 16-bit and 32-bit fields below can be set through
    // their low byte alone. The values 32, 64 and 0x11 differ from those expected after a copy,
    // which makes a field that was not patched show up.
    std::memset(sector, 0, 512);
    sector[0] = 0xEB;
    sector[1] = 0x58;
    sector[2] = 0x90;
    std::memcpy(sector + 3, "MSWIN4.1", 8);
    sector[24] = 32;  // sectors per track
    sector[26] = 64;  // heads
    sector[28] = 0x11;
    sector[510] = 0x55;
    sector[511] = 0xAA;
}

// Assembles the bytes little-endian, so the pointer needs no alignment. The top byte is widened to
// unsigned before the shift, because a value from 0x80 up shifted by 24 would not fit a signed
// int.
std::uint32_t Get32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24; }
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

TEST_F(RawCopy, ToAnotherDiskRunsTheWriterThreadAndLeavesTheSourceAlone) {
    MemDisk a(40000), b(40000);
    a.FillPattern(3);
    // A full snapshot of the source disk, so that a stray write anywhere on it is noticed, not
    // just one inside the copied range.
    const std::vector<std::uint8_t> before = a.data;
    PartitionParameters src = Source(a, 100, 30000);
    PartitionParameters out = Target(b, 5000, 30000);
    // Starts at a value that is neither 0 nor 1, so the 0 expected later proves that the call
    // stored a result.
    std::uint8_t modified = 7;
    ASSERT_EQ(Copy(out, src, &modified), nullptr);
    EXPECT_EQ(std::memcmp(b.Sector(5000), a.Sector(100), 30000 * 512), 0);
    EXPECT_EQ(a.data, before);
    // The target covers sectors 5000 to 34999. These two checks look at its direct neighbours,
    // 4999 and 35000, which still hold the zeros of a new disk.
    EXPECT_EQ(b.Sector(4999)[0], 0) << "nothing before the target";
    EXPECT_EQ(b.Sector(35000)[0], 0) << "nothing after it";
    EXPECT_EQ(modified, 0);
    EXPECT_EQ(b.writerThreads.size(), 1u);
    EXPECT_EQ(b.writerThreads.count(std::this_thread::get_id()), 0u) << "written by the writer thread";
    EXPECT_EQ(progressThreads.size(), 2u) << "the start report here, the rest on the writer";
    // Progress is counted in sectors, and the last report has to reach the total exactly.
    EXPECT_EQ(lastDone, 30000u);
    EXPECT_EQ(lastTotal, 30000u);
    EXPECT_EQ(out.fsIndex, kFsNone);
    EXPECT_EQ(out.fsSize, 30000u);
    EXPECT_EQ(out.checked, 1);
}

// The direction depends on where the target lies. Moving up by 100 sectors from the front would
// overwrite source sectors 1100 onwards before they were read, so the copy starts at the end;
// moving down has to start at the front.
TEST_F(RawCopy, MovesOverItselfInBothDirections) {
    struct Case {
        std::uint64_t from, to;
        bool backwards;
    };
    // The third case overlaps by a single sector: the source is 1000 to 20999 and the target
    // starts at 20999. That is still an overlap and must run backwards. The target ends at 40998,
    // inside the 45000 sectors of the disk.
    for (const Case c : {Case{1000, 1100, true}, Case{1100, 1000, false}, Case{1000, 1000 + 20000 - 1, true}}) {
        MemDisk disk(45000);
        disk.FillPattern(9);
        // The move overwrites part of its own source, so the result can only be compared with a
        // copy taken beforehand.
        const std::vector<std::uint8_t> before = disk.data;
        PartitionParameters src = Source(disk, c.from, 20000);
        PartitionParameters out = Target(disk, c.to, 20000);
        disk.writes.clear();
        ASSERT_EQ(Copy(out, src), nullptr) << c.from << " -> " << c.to;
        EXPECT_EQ(std::memcmp(disk.Sector(c.to), before.data() + c.from * 512, 20000 * 512), 0)
            << c.from << " -> " << c.to;
        // With one write the first and last entries would be the same and the order could not be
        // seen, so the direction checks below rest on there being several.
        ASSERT_GE(disk.writes.size(), 3u) << "several chunks";
        if (c.backwards) {
            // Going backwards, the first write must end where the target ends and the last write
            // must begin where the target begins.
            EXPECT_EQ(disk.writes.front().first + disk.writes.front().count, c.to + 20000) << "last chunk first";
            EXPECT_EQ(disk.writes.back().first, c.to);
        } else {
            EXPECT_EQ(disk.writes.front().first, c.to);
        }
        // Comparing the whole set shows both that the calling thread wrote and that no other
        // thread did.
        EXPECT_EQ(disk.writerThreads, std::set<std::thread::id>{std::this_thread::get_id()}) << "one disk: no thread";
    }
}

TEST_F(RawCopy, OverlappingMoveIgnoresCancelAndReportsModifiedOnFailure) {
    MemDisk disk(3000);
    disk.FillPattern();
    const std::vector<std::uint8_t> before = disk.data;
    // The disk-access library's own flag, through its accessor.
    da_set_cancel(true);
    PartitionParameters src = Source(disk, 0, 1000);
    // Attached after Source has run its check, so the analysis does not see the pending cancel;
    // only the copy does.
    src.cancelFlag = da_cancel_requested;
    // Source 0 to 999 and target 500 to 1499 share 500 sectors. Stopping partway would leave
    // neither the old place nor the new one complete, so success is expected although the flag is
    // set.
    PartitionParameters out = Target(disk, 500, 1000);
    std::uint8_t modified = 0;
    ASSERT_EQ(Copy(out, src, &modified), nullptr) << "an overlapping move cannot be stopped halfway";
    EXPECT_EQ(std::memcmp(disk.Sector(500), before.data(), 1000 * 512), 0);

    // Not overlapping: the flag is in force and the source is intact.
    PartitionParameters far = Target(disk, 2000, 1000);
    // Sectors 2000 to 2999 share nothing with the source at 0 to 999. A cancel therefore costs
    // only an unfinished target, and modified stays 0.
    EXPECT_EQ(Copy(far, src, &modified), msg::Cancelled);
    EXPECT_EQ(modified, 0);

    // A write error in the middle of an in-place move: the caller is told.
    da_set_cancel(false);
    // The next move goes from 500 down to 450, so its target is 450 to 1449 and sector 1400 lies
    // 950 sectors into it. The target overlaps the source, which is why this failure reports
    // modified as 1, while a failed copy to another disk reports 0.
    disk.failWrites.insert(1400);
    PartitionParameters src2 = Source(disk, 500, 1000);
    PartitionParameters back = Target(disk, 450, 1000);
    EXPECT_EQ(Copy(back, src2, &modified), msg::WriteError);
    EXPECT_EQ(modified, 1);
}

TEST_F(RawCopy, WriterFailureReachesTheCopyingThread) {
    MemDisk a(20000), b(20000);
    // The error arises on the writer thread while the caller is reading and queueing. It has to
    // come back as the return value of the copy, on the caller's thread.
    b.failWrites.insert(15000);
    PartitionParameters src = Source(a, 0, 20000);
    PartitionParameters out = Target(b, 0, 20000);
    std::uint8_t modified = 0;
    EXPECT_EQ(Copy(out, src, &modified), msg::WriteError);
    EXPECT_EQ(modified, 0) << "the source is intact";
}

TEST_F(RawCopy, SectorSizeRatios) {
    // 2048-byte source of 1000 sectors onto 512-byte sectors: 4000 needed.
    MemDisk big(1200, 2048), small(5000, 512);
    // The ratio is four target sectors to one source sector: 1000 * 2048 / 512 = 4000. A target of
    // 3999 is one short and must be refused before the first write.
    big.FillPattern(5);
    PartitionParameters src = Source(big, 100, 1000);
    PartitionParameters tooSmall = Target(small, 0, 3999);
    EXPECT_EQ(Copy(tooSmall, src), msg::ResizeImpossible);
    EXPECT_TRUE(small.writes.empty()) << "refused before writing";
    PartitionParameters out = Target(small, 1000, 4000);
    ASSERT_EQ(Copy(out, src), nullptr);
    // fsSize is given in sectors of the target disk, so the 1000 source sectors become 4000.
    EXPECT_EQ(out.fsSize, 4000u);
    EXPECT_EQ(std::memcmp(small.Sector(1000), big.Sector(100), 1000 * 2048), 0);

    // 512-byte source of 1001 sectors onto 2048-byte sectors: 251, the last
    // holding one source sector and zeros.
    MemDisk src512(2000, 512), dst2048(400, 2048);
    src512.FillPattern(7);
    // A non-zero background shows who wrote what: zeros in the last sector must come from the
    // copy's padding, and 0xEE after it means the copy stopped in time.
    std::memset(dst2048.data.data(), 0xEE, dst2048.data.size());
    PartitionParameters s = Source(src512, 0, 1001);
    // Larger than needed: 1001 * 512 / 2048 = 250.25, rounded up to 251 sectors. fsSize must be
    // those 251, not the 300 of the partition.
    PartitionParameters t = Target(dst2048, 10, 300);
    ASSERT_EQ(Copy(t, s), nullptr);
    EXPECT_EQ(t.fsSize, 251u);
    EXPECT_EQ(std::memcmp(dst2048.Sector(10), src512.Sector(0), 1001 * 512), 0);
    // Counting from 0, target sector 250 of the copy starts with source sector 250 * 4 = 1000, the
    // last one. The other 1536 bytes have no source and must be zero.
    const std::uint8_t* last = dst2048.Sector(10 + 250);
    EXPECT_EQ(std::memcmp(last, src512.Sector(1000), 512), 0);
    for (int i = 512; i < 2048; ++i) ASSERT_EQ(last[i], 0) << i;
    EXPECT_EQ(dst2048.Sector(10 + 251)[0], 0xEE) << "nothing past the copy";
}

TEST_F(RawCopy, BootSectorOfADosFileSystemFollowsThePlace) {
    MemDisk a(10000), b(10000);
    a.FillPattern();
    // Written after FillPattern, which would otherwise overwrite both boot sectors.
    WriteBootSector(a.Sector(2048));
    WriteBootSector(a.Sector(2048 + 6));  // the backup boot sector
    PartitionParameters src = Source(a, 2048, 4000, kFsFat32);
    // Boot records are absolute sector numbers on the source disk. The copied range is 2048 to
    // 6047, so 2054 is inside it and moves along by 2048 to 4102, while 9000 is outside and
    // becomes 0.
    src.bootRecords[0] = 2048 + 6;
    src.bootRecords[1] = 9000;  // outside the copied range: dropped
    PartitionParameters out = Target(b, 4096, 4000);
    // The base of 63 is subtracted from the target's start for the main boot sector: 4096 - 63 =
    // 4033.
    ASSERT_EQ(Copy(out, src, nullptr, 63), nullptr);
    const std::uint8_t* boot = b.Sector(4096);
    EXPECT_EQ(Get16(boot + 24), 63) << "sectors per track of the target disk";
    EXPECT_EQ(Get16(boot + 26), 255) << "heads of the target disk";
    EXPECT_EQ(Get32(boot + 28), 4096u - 63) << "hidden sectors from the options' base";
    // The patched fields occupy bytes 24 to 31. From byte 32 to the end, 480 bytes, the sector
    // must equal the source.
    EXPECT_EQ(std::memcmp(boot + 32, a.Sector(2048) + 32, 480), 0) << "nothing else changes";
    EXPECT_EQ(out.bootRecords[0], 4096u + 6);
    EXPECT_EQ(out.bootRecords[1], 0u);
    const std::uint8_t* backup = b.Sector(4096 + 6);
    // The backup gets the start of the partition, 4096: neither its own sector 4102 nor the 4033
    // of the main boot sector.
    EXPECT_EQ(Get32(backup + 28), 4096u) << "the linked boot record counts from the disk start";
    EXPECT_EQ(Get16(backup + 26), 255);
    EXPECT_EQ(Get32(a.Sector(2048) + 28), 0x11u) << "the source is untouched";

    // ext2 is not a DOS-family file system: sector 0 is copied as it is.
    MemDisk c(10000);
    // The same source bytes as before, jump and signature included; only fsIndex differs. The
    // index thus decides whether the sector is patched, not its contents.
    PartitionParameters ext = Source(a, 2048, 4000, kFsExt2);
    PartitionParameters out2 = Target(c, 4096, 4000);
    ASSERT_EQ(Copy(out2, ext, nullptr, 63), nullptr);
    EXPECT_EQ(std::memcmp(c.Sector(4096), a.Sector(2048), 512), 0);
}

TEST_F(RawCopy, HiddenSectorsThatTheFieldCannotHoldAreRefusedBeforeWriting) {
    MemDisk a(10000), b(10000);
    WriteBootSector(a.Sector(0));
    PartitionParameters src = Source(a, 0, 1000, kFsFat16);
    // The hidden-sector count would be 100 - 200, below zero, and the unsigned field cannot hold
    // it. The source is marked FAT16 because the field is only patched for DOS-family file
    // systems.
    PartitionParameters out = Target(b, 100, 1000);
    EXPECT_EQ(Copy(out, src, nullptr, 200), msg::ResizeImpossible) << "a base after the start";
    EXPECT_TRUE(b.writes.empty());
}

TEST_F(RawCopy, FormatErasesTheSignaturesOnly) {
    MemDisk disk(3000);
    disk.FillPattern(1);
    // Shorter than the 136 sectors erased at the start of a larger partition, so the erase is cut
    // to 100 and already covers the last sector. A second write would be redundant, and a longer
    // one would reach sector 100, outside the partition.
    PartitionParameters out = Target(disk, 0, 100);
    PartitionOptions opts;
    disk.writes.clear();
    ASSERT_EQ(FormatPartition(&out, &opts), nullptr);
    ASSERT_EQ(disk.writes.size(), 1u) << "all of a short partition, once";
    EXPECT_EQ(disk.writes[0].count, 100u);
    EXPECT_NE(disk.Sector(100)[0], 0);

    // The partition is 1000 to 2999. 68 KiB are 69632 bytes, or 136 sectors, so the first erase
    // covers 1000 to 1135; 1136 is the first sector that must keep its pattern.
    PartitionParameters longer = Target(disk, 1000, 2000);
    disk.writes.clear();
    ASSERT_EQ(FormatPartition(&longer, &opts), nullptr);
    ASSERT_EQ(disk.writes.size(), 2u);
    EXPECT_EQ(disk.writes[0].first, 1000u);
    EXPECT_EQ(disk.writes[0].count, 136u) << "68 KiB at the start";
    EXPECT_EQ(disk.writes[1].first, 2999u);
    EXPECT_EQ(disk.writes[1].count, 1u) << "the last sector";
    for (std::uint64_t s : {1000u, 1135u, 2999u}) EXPECT_EQ(disk.Sector(s)[7], 0) << s;
    EXPECT_NE(disk.Sector(1136)[7], 0);

    // Raw sectors have no block size to choose, so a request for 8 is refused rather than ignored.
    opts.blockSize = 8;
    EXPECT_EQ(FormatPartition(&longer, &opts), msg::FormatImpossible);
}

TEST_F(RawCopy, CalculationsNeedNoDisk) {
    // No disk is set in any record of this test: the calculations must work from the sizes in the
    // records alone.
    PartitionParameters out;
    out.sectorSize = 512;
    out.partitionSize = 5000;
    PartitionOptions opts;
    // With minimalSize the answer is one sector, not the 5000 available.
    opts.minimalSize = 1;
    ASSERT_EQ(CalculateNewParameters(&out, &opts), nullptr);
    EXPECT_EQ(out.fsSize, 1u);
    EXPECT_EQ(out.blockCount, 1u);

    PartitionParameters src;
    src.sectorSize = 512;
    src.partitionSize = 800;
    PartitionParameters target;
    target.sectorSize = 512;
    target.partitionSize = 1000;
    // Without minimalSize the size of the source is kept: 800 sectors of data in a partition that
    // stays 1000 long. Raw data is not stretched to fill its new partition.
    PartitionOptions keep;
    ASSERT_EQ(CalculateResizeParameters(&target, &src, &keep), nullptr);
    EXPECT_EQ(target.fsSize, 800u);
    EXPECT_EQ(target.partitionSize, 1000u);
}

}  // namespace fs_none_test
