// The processor base: placement, bounded and aligned sector I/O, the cancel
// check after every transfer, block lists, and the parameter record.
#include "resizer/processor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <limits>

#include "mem_disk.h"
#include "resizer/stored_fields.h"
#include "resizer/fs_none.h"

namespace processor_test {

using namespace resizer;
using rsztest::MemDisk;

namespace {

// Null means that nothing was thrown. The tests compare the record's address, not its text. An
// exception of another type passes through and fails the test.
const MessageRecord* ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.record();
    }
    return nullptr;
}

// A processor that does nothing of its own; the base is what is tested.
class PlainProcessor : public FSProcessor {
public:
    // An arbitrary real type; the round trip test expects to find it as fsIndex in the record.
    int GetType() const override { return kFsExt2; }
    void ReadSuperblock() override {}
    void ReadControlStructures(bool, bool, const PartitionParameters*) override {}
    void CalculateParameters(const PartitionOptions*, FSProcessor*) override {}
    void Resize(FSProcessor*) override {}
    void Format() override {}
    void StreamOut(FSProcessor*, Processor::Mutex*) override {}
};

// The cancel callback is a plain function without a context argument, so its answer has to live in
// a global. A test that sets it must put it back to false.
std::atomic<bool> cancelRequested{false};
bool Cancelled() { return cancelRequested; }

// Global for the same reason as the cancel flag; a test clears it before the transfers it wants to
// watch.
std::vector<std::pair<std::uint64_t, std::uint64_t>> progressCalls;
int RecordProgress(std::uint64_t done, std::uint64_t total) {
    progressCalls.emplace_back(done, total);
    return 0;
}

}  // namespace

TEST(Placement, SectorSizeFromTheDiskOrChecked) {
    MemDisk disk(1000, 2048);
    PlainProcessor p;
    // A sector size of 0 asks for the disk's own, here 2048.
    p.SetPlacement(&disk, 0, 10, 100, nullptr, nullptr, nullptr);
    EXPECT_EQ(p.sectorSize, 2048u);
    EXPECT_EQ(p.placedSize, 100u);
    EXPECT_EQ(p.size, 100u);
    // A null callback is replaced by a function, so the flag can be called without a null test.
    EXPECT_EQ(p.cancelFlag, NeverCancelled);
    // A size given by the caller must agree with the disk: 512 against 2048 is refused, not
    // converted.
    EXPECT_EQ(ErrorOf([&] { p.SetPlacement(&disk, 512, 10, 100, nullptr, nullptr, nullptr); }),
              &msg::SectorSizeMismatch);
    // With neither a disk nor a size there is nothing to take the sector size from.
    EXPECT_EQ(ErrorOf([&] { p.SetPlacement(nullptr, 0, 0, 100, nullptr, nullptr, nullptr); }), &msg::NoSectorSize);
    EXPECT_EQ(ErrorOf([&] { p.SetPlacement(nullptr, 512, 0, 100, nullptr, nullptr, nullptr); }), nullptr)
        << "a calculation needs no disk";
}

TEST(Placement, BeyondTheDiskIsRefusedBeforeAnyWrite) {
    MemDisk disk(1000);
    PlainProcessor p;
    // 900 + 100 ends exactly at the disk's 1000 sectors, the last placement that fits.
    EXPECT_EQ(ErrorOf([&] { p.SetPlacement(&disk, 0, 900, 100, nullptr, nullptr, nullptr); }), nullptr);
    const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max();
    // An empty range starting past the end is refused too. In the last two pairs start + size
    // wraps round to 1, so a plain comparison of the sum with 1000 would let them through.
    const std::pair<std::uint64_t, std::uint64_t> outside[] = {{900, 101}, {1001, 0}, {0, 1001}, {huge, 2}, {2, huge}};
    for (auto [start, size] : outside) {
        // A new processor for each pair, so that the null disk below shows that this refusal
        // placed nothing.
        PlainProcessor q;
        EXPECT_EQ(ErrorOf([&] { q.SetPlacement(&disk, 0, start, size, nullptr, nullptr, nullptr); }),
                  msg::InvalidPartitionSize)
            << start << "+" << size;
        EXPECT_EQ(q.disk, nullptr) << "nothing placed";
    }
    EXPECT_TRUE(disk.writes.empty());
}

TEST(SectorIO, BoundsAreTheFileSystemSize) {
    MemDisk disk(200);
    PlainProcessor p;
    // The volume is sectors 50 to 149 of a 200-sector disk. Its sector 100 exists on the disk, so
    // a bound taken from the disk would miss the errors below.
    p.SetPlacement(&disk, 0, 50, 100, nullptr, nullptr, nullptr);
    AlignedBuffer buffer(4 * 512, 512);
    struct Case {
        std::uint64_t sector, count;
        bool inside;
    };
    const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max();
    // The end itself is a valid place for an empty transfer, one sector further is not. The last
    // case wraps: the largest value + 2 is 1. The transfers that go through need at most the
    // buffer's 4 sectors.
    const Case cases[] = {{96, 4, true},  {97, 4, false}, {99, 1, true},     {100, 1, false},
                          {0, 0, true},   {100, 0, true}, {101, 0, false},   {huge, 2, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf([&] { p.ReadSectors(c.sector, c.count, buffer.data()); }),
                  c.inside ? nullptr : &msg::ReadOutside)
            << c.sector << "+" << c.count;
        EXPECT_EQ(ErrorOf([&] { p.WriteSectors(c.sector, c.count, buffer.data()); }),
                  c.inside ? nullptr : &msg::WriteOutside)
            << c.sector << "+" << c.count;
    }
    // The buffer is large enough, so the refusal comes from the volume's 100 sectors. A vector
    // promises no 512-byte alignment, so the bounds have to be tested before the alignment.
    std::vector<std::uint8_t> big(200 * 512);
    EXPECT_EQ(ErrorOf([&] { p.ReadSectors(0, 101, big.data()); }), &msg::ReadOutside);
    // A write lands at start + sector.
    disk.writes.clear();
    p.WriteSectors(96, 4, buffer.data());
    ASSERT_EQ(disk.writes.size(), 1u);
    // 50 + 96 = 146.
    EXPECT_EQ(disk.writes[0].first, 146u);
}

TEST(SectorIO, UnalignedBuffersAreRefusedThoughTheDiskWouldTakeThem) {
    MemDisk disk(100);
    PlainProcessor p;
    p.SetPlacement(&disk, 0, 0, 100, nullptr, nullptr, nullptr);
    // Three sectors, so that a one-sector transfer from either shifted address still lies inside
    // the buffer.
    AlignedBuffer buffer(3 * 512, 512);
    EXPECT_EQ(ErrorOf([&] { p.ReadSectors(0, 1, buffer.data() + 8); }), &msg::UnalignedRead);
    // An address on a 256-byte boundary is not enough; it must be a multiple of the sector size.
    EXPECT_EQ(ErrorOf([&] { p.WriteSectors(0, 1, buffer.data() + 256); }), &msg::UnalignedWrite);
    EXPECT_TRUE(disk.writes.empty());
}

// A medium with a zeroing call of its own.
class ZeroingDisk : public MemDisk {
public:
    using MemDisk::MemDisk;
    // Returning false tells the caller that nothing was zeroed and that it has to write the zeros
    // itself.
    bool raw_zero(da_sector first, da_sector count) override {
        if (refuse) return false;
        std::memset(Sector(first), 0, count * sector_size);
        // Kept apart from writes, so a test can tell which of the two ways was taken. The sector
        // numbers are those of the disk, not of the volume.
        calls.push_back({first, count});
        return true;
    }
    bool refuse = false;
    std::vector<Write> calls;
};

// Zeros go by the medium's call where it has one, else as writes of the
// zero buffer a piece at a time; counted as written either way, bounded
// like writes.
TEST(SectorIO, ZeroSectorsByTheMediumsCallOrByWrites) {
    AlignedBuffer zeros(4 * 512, 512);
    for (const bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "written" : "zeroed by the medium");
        ZeroingDisk disk(100);
        // The check of each sector below needs a first byte other than zero wherever nothing was
        // zeroed.
        disk.FillPattern();
        disk.refuse = refuse;
        PlainProcessor p;
        p.SetPlacement(&disk, 0, 10, 50, nullptr, nullptr, nullptr);
        // Volume sectors 3 to 12 are disk sectors 13 to 22. The buffer holds 4 sectors, so the
        // written way takes pieces of 4, 4 and 2.
        p.ZeroSectors(3, 10, zeros.data(), 4);
        EXPECT_EQ(p.sectorsWritten, 10u);
        for (da_sector s = 0; s < 100; ++s)
            EXPECT_EQ(disk.Sector(s)[0] == 0, s >= 13 && s < 23) << "sector " << s;
        if (refuse) {
            ASSERT_EQ(disk.writes.size(), 3u);
            EXPECT_EQ(disk.writes[0].first, 13u);
            EXPECT_EQ(disk.writes[2].count, 2u);
        } else {
            EXPECT_TRUE(disk.writes.empty());
            ASSERT_EQ(disk.calls.size(), 1u);
            EXPECT_EQ(disk.calls[0].first, 13u);
        }
        // 45 + 6 = 51 passes the volume's 50 sectors. The whole request is refused, so the count
        // of written sectors stays at 10.
        EXPECT_EQ(ErrorOf([&] { p.ZeroSectors(45, 6, zeros.data(), 4); }), &msg::WriteOutside);
        EXPECT_EQ(p.sectorsWritten, 10u);
    }
}

// A large buffer comes from the kernel: zeroed, and it moves with its owner.
TEST(SectorIO, LargeBuffersAreZeroedAndMovable) {
    AlignedBuffer big(3 << 20, 512);
    ASSERT_FALSE(big.empty());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(big.data()) % 512, 0u);
    // A step just under 4096 puts a sample into every 4096-byte stretch, at a shifting offset,
    // without testing three million bytes.
    for (std::size_t i = 0; i < big.size(); i += 4093) ASSERT_EQ(big.data()[i], 0) << i;
    // A value other than zero shows that the move carries the contents over instead of making a
    // fresh buffer.
    std::memset(big.data(), 0x77, big.size());
    AlignedBuffer moved(std::move(big));
    EXPECT_TRUE(big.empty());
    EXPECT_EQ(moved.data()[(3 << 20) - 1], 0x77);
    // The new last byte lies within the old 3 MiB, so reusing that memory without clearing it
    // would show 0x77 here.
    moved.Allocate(2 << 20, 4096);
    EXPECT_EQ(moved.data()[(2 << 20) - 1], 0);
}

TEST(SectorIO, FailedTransfersAndCancel) {
    MemDisk disk(100);
    cancelRequested = false;
    PlainProcessor p;
    p.SetPlacement(&disk, 0, 10, 50, Cancelled, nullptr, nullptr);
    AlignedBuffer buffer(512, 512);
    // The failing sectors are disk addresses: volume sectors 5 and 6 behind a start of 10.
    disk.failReads.insert(15);
    disk.failWrites.insert(16);
    EXPECT_EQ(ErrorOf([&] { p.ReadSectors(5, 1, buffer.data()); }), msg::ReadError);
    EXPECT_EQ(ErrorOf([&] { p.WriteSectors(6, 1, buffer.data()); }), msg::WriteError);
    // A failed write is not counted as written.
    EXPECT_EQ(p.sectorsWritten, 0u);

    cancelRequested = true;
    std::memset(buffer.data(), 0xAB, 512);
    // The cancelled write has already reached the disk and is counted, so a caller that gets this
    // error must not assume that the sector is unchanged.
    EXPECT_EQ(ErrorOf([&] { p.WriteSectors(0, 1, buffer.data()); }), msg::Cancelled);
    EXPECT_EQ(disk.Sector(10)[0], 0xAB) << "the flag is tested after the transfer";
    EXPECT_EQ(p.sectorsWritten, 1u);
    // The callback still answers true, so the next write passes because the processor has stopped
    // obeying it.
    p.ClearCancel();
    EXPECT_EQ(ErrorOf([&] { p.WriteSectors(0, 1, buffer.data()); }), nullptr);
    cancelRequested = false;
}

TEST(SectorIO, BlockListsMoveRunsOfConsecutiveBlocks) {
    MemDisk disk(100);
    PlainProcessor p;
    p.SetPlacement(&disk, 0, 0, 100, nullptr, RecordProgress, nullptr);
    // Blocks of 2 sectors: the six blocks of the list make the 12 sectors of progressTotal.
    p.blockSize = 2;
    p.progressTotal = 12;
    // Three runs: 5 to 7, 2 to 3, and 9. The list is not sorted, and its order decides which
    // buffer block goes where.
    const std::uint64_t blocks[] = {5, 6, 7, 2, 3, 9};
    AlignedBuffer buffer(6 * 2 * 512, 512);
    // Each 1024-byte buffer block is filled with its position counted from 1, so a sector on the
    // disk shows which buffer block it came from.
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer.data()[i] = static_cast<std::uint8_t>(i / 1024 + 1);
    progressCalls.clear();
    p.WriteBlockList(blocks, 6, buffer.data());
    ASSERT_EQ(disk.writes.size(), 3u);
    EXPECT_EQ(disk.writes[0].first, 10u);
    EXPECT_EQ(disk.writes[0].count, 6u);
    EXPECT_EQ(disk.writes[1].first, 4u);
    EXPECT_EQ(disk.writes[1].count, 4u);
    EXPECT_EQ(disk.writes[2].first, 18u);
    EXPECT_EQ(disk.Sector(18)[0], 6) << "the sixth buffer block";
    EXPECT_EQ(disk.Sector(4)[0], 4);
    // One report for the whole list, not one for each of the three runs.
    EXPECT_EQ(progressCalls, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{12, 12}}));
    EXPECT_NO_THROW(p.CheckCopiedCount());
    // The 12 sectors copied no longer match the total, which the check has to notice.
    p.progressTotal = 13;
    EXPECT_EQ(ErrorOf([&] { p.CheckCopiedCount(); }), &msg::CopiedCountDiffers);

    AlignedBuffer back(6 * 2 * 512, 512);
    p.ReadBlockList(blocks, 6, back.data());
    EXPECT_EQ(std::memcmp(back.data(), buffer.data(), buffer.size()), 0);
}

TEST(ParameterRecord, RoundTripAndItsChecks) {
    MemDisk disk(100);
    PlainProcessor p;
    const std::uint64_t boot[4] = {7, 0, 0, 0};
    p.SetPlacement(&disk, 0, 10, 80, nullptr, nullptr, boot);
    p.blockSize = 4;
    p.blockCount = 20;
    p.freeBlocks = 5;
    p.badBlocks = 1;
    p.fileCount = 3;
    std::memcpy(p.label, "DATA", 4);
    PartitionParameters record;
    // A leftover value, to show that GetParameters clears fields it has nothing to put into.
    record.changeStamp = 99;
    p.GetParameters(&record);
    EXPECT_EQ(record.changeStamp, 0u) << "the whole record is refilled";
    EXPECT_EQ(record.fsIndex, kFsExt2);
    EXPECT_EQ(record.start, 10u);
    EXPECT_EQ(record.partitionSize, 80u);
    EXPECT_EQ(record.bootRecords[0], 7u);
    EXPECT_EQ(std::memcmp(record.volumeId, p.volumeId, 16), 0);

    PlainProcessor q;
    q.SetParameters(&record);
    EXPECT_EQ(q.blockCount, 20u);
    EXPECT_EQ(q.fileCount, 3u);
    EXPECT_EQ(std::memcmp(q.label, "DATA", 4), 0);
    // The record says 10, but a processor gets its place from SetPlacement alone.
    EXPECT_EQ(q.start, 0u) << "placement is not taken from the record";

    struct Broken {
        const char* what;
        std::function<void(PartitionParameters&)> change;
    };
    // The record has 20 blocks, one of them bad. So 21 bad blocks are too many, and 20 free ones
    // exceed the 19 good ones.
    const Broken broken[] = {
        {"no sector size", [](PartitionParameters& r) { r.sectorSize = 0; }},
        {"no size", [](PartitionParameters& r) { r.fsSize = 0; }},
        {"no blocks", [](PartitionParameters& r) { r.blockCount = 0; }},
        {"more bad than blocks", [](PartitionParameters& r) { r.badBlocks = 21; }},
        {"more free than good", [](PartitionParameters& r) { r.freeBlocks = 20; }},
    };
    for (const Broken& b : broken) {
        // Each case breaks a fresh copy, so a refusal is due to that one change.
        PartitionParameters r = record;
        b.change(r);
        PlainProcessor s;
        EXPECT_EQ(ErrorOf([&] { s.SetParameters(&r); }), &msg::InvalidGenericInfo) << b.what;
    }
    // Placed on a disk, a record may not reach past the partition.
    PartitionParameters tooBig = record;
    // One sector more than the 80 of the placement.
    tooBig.fsSize = 81;
    PlainProcessor placed;
    placed.SetPlacement(&disk, 0, 10, 80, nullptr, nullptr, nullptr);
    EXPECT_EQ(ErrorOf([&] { placed.SetParameters(&tooBig); }), &msg::InvalidGenericInfo);
}

TEST(ParameterRecord, FirstDataSectorOfFatRecords) {
    PartitionParameters p;
    p.fsWordsA[0] = 32;     // reserved sectors
    p.fsWordsA[2] = 1000;   // sectors per FAT
    // Taking the whole word would count 258 FATs instead of 2.
    p.fsWordsA[3] = 0x102;  // two FATs in the low byte
    p.fsWordsA[4] = 32;     // root directory sectors
    p.fsIndex = kFsFat16;
    EXPECT_EQ(FirstDataSector(p), 32u + 2000u + 32u);
    p.fsIndex = kFsFat32;
    // The root directory word still holds 32 but must not be added: FAT32 keeps its root directory
    // in the data area.
    EXPECT_EQ(FirstDataSector(p), 32u + 2000u);
    p.fsIndex = kFsNtfs;
    EXPECT_EQ(FirstDataSector(p), 0u);
}

TEST(ParameterRecord, BaseStubsAndRawOnlyOperations) {
    PlainProcessor p;
    EXPECT_EQ(ErrorOf([&] { p.SetVolumeLabel(nullptr); }), msg::CannotSetLabel);
    EXPECT_EQ(ErrorOf([&] { p.CreateSnapshot(); }), msg::CannotCreateSnapshot);
    EXPECT_EQ(ErrorOf([&] { p.Merge(nullptr, nullptr); }), msg::MergeImpossible);
    EXPECT_EQ(ErrorOf([&] { p.CheckSnapshot(nullptr, nullptr); }), &msg::NoFreezeApi);
    EXPECT_EQ(ErrorOf([&] { p.ForceBlockSize(&p); }), &msg::ForceBlockSizeRawOnly);

    NoFSProcessor raw;
    raw.SetPlacement(nullptr, 512, 0, 100, nullptr, nullptr, nullptr);
    // p serves just as the carrier of a block size; it is never placed on a disk.
    p.blockSize = 8;
    raw.ForceBlockSize(&p);
    EXPECT_EQ(raw.blockSize, 8u);
    // 100 / 8 is 12 whole blocks; the 4 sectors left over belong to no block.
    EXPECT_EQ(raw.blockCount, 12u);
    EXPECT_EQ(raw.directoryCount, 0u);
}

}  // namespace processor_test
