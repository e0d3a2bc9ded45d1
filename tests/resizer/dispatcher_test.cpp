// The factory and the dispatcher: detection order, what an analysis leaves in
// the caller's record, every failure turned into a record, and the label
// change that needs a new layout.
#include "resizer/dispatcher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "mem_disk.h"
#include "resizer/stored_fields.h"
#include "resizer/entry_points.h"
#include "resizer/factory.h"
#include "resizer/fs_none.h"

namespace dispatcher_test {

using namespace resizer;
using rsztest::MemDisk;

namespace {

// What a fake does when its superblock is read. Accept has to stay the first enumerator: its value
// is 0, so a Script with a zeroed verdict table accepts at every index.
enum class Verdict { Accept, Foreign, Broken, Fails, ThrowsForeign, ThrowsInt, ThrowsBadAlloc, ThrowsOutOfMemory,
                     ThrowsResizeRequired };

// The factory creates the fakes itself, so a test holds no pointer to them. It gives them their
// orders and reads back what they were asked through this one record.
struct Script {
    Verdict superblock[kFsCount] = {};
    bool readSectorInStructures = false;
    bool labelNeedsResize = false;
    // The index of each fake whose superblock was read, in call order, rejected ones included. The
    // list grows from one analysis to the next until a test clears it.
    std::vector<int> attempts;
    // What the target of a copy was asked.
    int targetCreated = -1;
    PartitionOptions calculateOptions;
    // Stays -1 both when no target was laid out and when one was laid out without a source;
    // targetCreated tells the two apart.
    int calculateSourceType = -1;
    int resizeSourceType = -1;
    int labelCalls = 0;
};
Script script;

// The creators handed to the factory take no arguments, so the index a fake answers to has to be
// part of its type.
template <int Index>
class FakeFs : public FSProcessor {
public:
    int GetType() const override { return Index; }
    // The attempt is noted before the verdict acts, so a fake that throws still shows up in the
    // order of detection.
    void ReadSuperblock() override {
        script.attempts.push_back(Index);
        switch (script.superblock[Index]) {
            case Verdict::Accept: blockCount = size; return;
            case Verdict::Foreign: throw InvalidFileSystem();
            case Verdict::Broken: throw ErrorInSuperblock(msg::UnsupportedFsVersion);
            // This case has no return of its own: it relies on Raise throwing, as control would
            // otherwise run on into the next verdict.
            case Verdict::Fails: Raise(msg::ReadError);
            case Verdict::ThrowsForeign: throw std::runtime_error("outside the resizer");
            // An int shares no base with the exception classes, so only a catch-all can turn it
            // into a record.
            case Verdict::ThrowsInt: throw 42;
            case Verdict::ThrowsBadAlloc: throw std::bad_alloc();
            case Verdict::ThrowsOutOfMemory: throw OutOfMemoryError();
            case Verdict::ThrowsResizeRequired: throw ResizeRequired();
        }
    }
    // Reads one sector when asked, which gives a cancel flag a point to stop the analysis after
    // the superblock was accepted.
    void ReadControlStructures(bool, bool, const PartitionParameters*) override {
        if (script.readSectorInStructures) {
            AlignedBuffer sector(sectorSize, sectorSize);
            ReadSectors(0, 1, sector.data());
        }
    }
    // Keeps a copy of the options, not the pointer, so a test can look at them after the entry
    // point has returned. The label is taken over only with setLabel, so a retry that loses the
    // flag ends without the new label.
    void CalculateParameters(const PartitionOptions* opts, FSProcessor* source) override {
        script.targetCreated = Index;
        script.calculateOptions = *opts;
        script.calculateSourceType = source != nullptr ? source->GetType() : -1;
        blockCount = size;
        if (opts->setLabel) std::memcpy(label, opts->label, sizeof label);
    }
    void Resize(FSProcessor* source) override { script.resizeSourceType = source->GetType(); }
    void Format() override {}
    void StreamOut(FSProcessor*, Processor::Mutex*) override {}
    // The call is counted before it may throw, so a refused label counts as well.
    void SetVolumeLabel(const PartitionOptions* opts) override {
        ++script.labelCalls;
        if (script.labelNeedsResize) throw ResizeRequired();
        std::memcpy(label, opts->label, sizeof label);
    }
};

// Gives each index a creator without arguments, as RegisterProcessor takes it. The object comes
// from new and belongs to whoever asked the factory for it.
template <int Index>
FSProcessor* MakeFake() {
    return new FakeFs<Index>();
}

}  // namespace

class Dispatcher : public ::testing::Test {
protected:
    // The script and the registry both outlive a test, so they are reset here; otherwise verdicts
    // and fakes of one test would steer the next.
    void SetUp() override {
        script = Script{};
        ClearProcessorRegistry();
    }
    void TearDown() override { ClearProcessorRegistry(); }

    // Puts the real raw processor beside fakes at 1 to 8 and gives them one common verdict. This
    // overwrites the whole table, so a test sets the verdict of a single index after this call,
    // not before.
    void RegisterFakes(Verdict verdict) {
        RegisterNoFSProcessor();
        RegisterProcessor(1, MakeFake<1>);
        RegisterProcessor(2, MakeFake<2>);
        RegisterProcessor(3, MakeFake<3>);
        RegisterProcessor(4, MakeFake<4>);
        RegisterProcessor(5, MakeFake<5>);
        RegisterProcessor(6, MakeFake<6>);
        RegisterProcessor(7, MakeFake<7>);
        RegisterProcessor(8, MakeFake<8>);
        for (Verdict& v : script.superblock) v = verdict;
    }

    // Start and size count sectors. With detect on, the hint is the type tried first and 0 means
    // no hint; with detect off, it is the only type tried.
    PartitionParameters Partition(std::uint64_t start, std::uint64_t size, int hint, bool detect) {
        PartitionParameters p;
        p.disk = &disk;
        p.start = start;
        p.partitionSize = size;
        p.fsIndex = hint;
        p.detect = detect ? 1 : 0;
        return p;
    }

    // The range tests depend on this size: sector 999 is the last one, and 900 + 101 ends one
    // sector past the disk.
    MemDisk disk{1000};
};


TEST_F(Dispatcher, DetectionTriesTheHintFirstThenEveryIndexInOrder) {
    RegisterFakes(Verdict::Foreign);
    // The hint 4 goes first and is skipped in the round that follows: 4, then 1, 2, 3, then 5 to
    // 8. Since a type was hinted, rejection by all is an error; without a hint, the same rejection
    // below ends in raw sectors.
    PartitionParameters p = Partition(0, 100, 4, true);
    EXPECT_EQ(GetPartitionInfo(&p), msg::InvalidFormat) << "a hinted type that nobody accepts";
    EXPECT_EQ(script.attempts, (std::vector<int>{4, 1, 2, 3, 5, 6, 7, 8}));
    EXPECT_EQ(p.lastError, msg::InvalidFormat);
    EXPECT_EQ(p.detect, 0);

    script.attempts.clear();
    PartitionParameters q = Partition(0, 100, 0, true);
    EXPECT_EQ(GetPartitionInfo(&q), nullptr) << "no hint: raw sectors";
    EXPECT_EQ(script.attempts, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(q.fsIndex, kFsNone);
    EXPECT_EQ(q.lastError, nullptr);
    EXPECT_EQ(q.blockCount, 100u);

    script.attempts.clear();
    // Index 7 accepts, so 8 is no longer asked, and the record names the type that was found
    // instead of the hint 3.
    script.superblock[7] = Verdict::Accept;
    PartitionParameters r = Partition(0, 100, 3, true);
    EXPECT_EQ(GetPartitionInfo(&r), nullptr);
    EXPECT_EQ(script.attempts, (std::vector<int>{3, 1, 2, 4, 5, 6, 7}));
    EXPECT_EQ(r.fsIndex, 7);

    script.attempts.clear();
    PartitionParameters s = Partition(0, 100, 5, false);
    EXPECT_EQ(GetPartitionInfo(&s), msg::InvalidFormat) << "without detect only the given type is tried";
    EXPECT_EQ(script.attempts, (std::vector<int>{5}));
}

TEST_F(Dispatcher, AFailureOtherThanAForeignFileSystemEndsTheSearch) {
    RegisterFakes(Verdict::Foreign);
    // A foreign verdict lets the search go on, a read error does not: after 4, 1 and 2 the indices
    // 3 and 5 to 8 are left unasked, and no fallback to raw sectors hides the error.
    script.superblock[2] = Verdict::Fails;
    PartitionParameters p = Partition(0, 100, 4, true);
    EXPECT_EQ(GetPartitionInfo(&p), msg::ReadError);
    EXPECT_EQ(script.attempts, (std::vector<int>{4, 1, 2}));
    EXPECT_EQ(p.lastError, msg::ReadError);
}

TEST_F(Dispatcher, ABrokenSuperblockReportsWhichFileSystemWasFound) {
    RegisterFakes(Verdict::Foreign);
    script.superblock[6] = Verdict::Broken;
    PartitionParameters p = Partition(10, 100, 0, true);
    // The stamp belongs to the caller and has to survive a failed analysis. The geometry does not:
    // it is rebuilt from the placement alone, with blocks of one sector, the partition's 100
    // sectors as size and no block count.
    p.changeStamp = 77;
    EXPECT_EQ(CheckPartitionFull(&p), msg::UnsupportedFsVersion);
    EXPECT_EQ(p.fsIndex, 6);
    EXPECT_EQ(p.lastError, msg::UnsupportedFsVersion);
    EXPECT_EQ(p.detect, 0);
    EXPECT_EQ(p.checked, 0);
    // Only the placement is known.
    EXPECT_EQ(p.start, 10u);
    EXPECT_EQ(p.partitionSize, 100u);
    EXPECT_EQ(p.fsSize, 100u);
    EXPECT_EQ(p.blockSize, 1u);
    EXPECT_EQ(p.sectorSize, 512u);
    EXPECT_EQ(p.blockCount, 0u);
    EXPECT_EQ(p.changeStamp, 77u);
}

TEST_F(Dispatcher, AnalysisOfAnEmptyPartition) {
    RegisterFakes(Verdict::Accept);
    PartitionParameters p = Partition(0, 0, 6, true);
    // Set beforehand to show that a failure clears it. The size 0 is refused before a superblock
    // is read, although each fake would accept.
    p.checked = 1;
    EXPECT_EQ(GetPartitionInfo(&p), msg::InvalidPartitionSize);
    EXPECT_EQ(p.lastError, msg::InvalidPartitionSize);
    EXPECT_EQ(p.detect, 0);
    EXPECT_EQ(p.checked, 0);
    EXPECT_TRUE(script.attempts.empty());
}

TEST_F(Dispatcher, StrictCheckMarksTheRecordAndKeepsTheStamp) {
    RegisterFakes(Verdict::Accept);
    PartitionParameters p = Partition(0, 300, 2, false);
    p.changeStamp = 5;
    EXPECT_EQ(CheckPartitionFull(&p), nullptr);
    EXPECT_EQ(p.checked, 1);
    EXPECT_EQ(p.fsIndex, 2);
    EXPECT_EQ(p.changeStamp, 5u);
    PartitionParameters q = Partition(0, 300, 2, false);
    EXPECT_EQ(CheckPartition(&q), nullptr);
    EXPECT_EQ(q.checked, 0) << "a lenient check does not mark the record";
}

TEST_F(Dispatcher, WithOnlyTheRawProcessorEveryPartitionIsRaw) {
    RegisterNoFSProcessor();
    disk.FillPattern();
    // The whole disk, a range in its middle and its very last sector. With one-sector blocks, the
    // block count and the file-system size both equal the partition size.
    for (auto [start, size] : {std::pair<std::uint64_t, std::uint64_t>{0, 1000}, {63, 200}, {999, 1}}) {
        PartitionParameters p = Partition(start, size, 0, true);
        EXPECT_EQ(CheckPartitionFull(&p), nullptr);
        EXPECT_EQ(p.fsIndex, kFsNone);
        EXPECT_EQ(p.blockCount, size);
        EXPECT_EQ(p.fsSize, size);
        EXPECT_EQ(p.blockSize, 1u);
        EXPECT_EQ(p.directoryCount, 0u);
        EXPECT_EQ(p.checked, 1);
    }
    PartitionParameters beyond = Partition(900, 101, 0, true);
    EXPECT_EQ(GetPartitionInfo(&beyond), msg::InvalidPartitionSize) << "a range past the disk's end";
}

TEST_F(Dispatcher, EveryExceptionBecomesARecord) {
    RegisterFakes(Verdict::Accept);
    // Records are compared by address. That matters for the two memory failures: std::bad_alloc
    // gives the user table's record, OutOfMemoryError its own, and their code and text are the
    // same.
    const std::pair<Verdict, const MessageRecord*> cases[] = {
        {Verdict::ThrowsForeign, msg::Unhandled},
        {Verdict::ThrowsInt, msg::Unhandled},
        {Verdict::ThrowsBadAlloc, msg::NotEnoughMemory},
        {Verdict::ThrowsOutOfMemory, &msg::OutOfMemory},
        {Verdict::ThrowsResizeRequired, &msg::UnexpectedResizeRequired},
        {Verdict::Fails, msg::ReadError},
    };
    for (auto [verdict, expected] : cases) {
        // With detect off and type 3 given, only this fake runs, so the other verdicts need no
        // change.
        script.superblock[3] = verdict;
        PartitionParameters p = Partition(0, 100, 3, false);
        EXPECT_EQ(GetPartitionInfo(&p), expected) << expected->text;
        EXPECT_EQ(p.lastError, expected);
    }
}

TEST_F(Dispatcher, ACancelledAnalysisLeavesTheRecordAlone) {
    RegisterFakes(Verdict::Accept);
    script.readSectorInStructures = true;
    PartitionParameters p = Partition(20, 100, 3, true);
    // The flag is set from the start, and the sector read in the fake's ReadControlStructures
    // gives it a place to act. The values below are set so that any write to the record would
    // show; unlike a failure, a cancel even keeps detect and the old lastError.
    p.cancelFlag = [] { return true; };
    p.changeStamp = 1234;
    p.blockCount = 55;
    p.lastError = msg::FatCorrupted;
    std::memcpy(p.label, "OLD", 3);
    const MessageRecord* result = CheckPartition(&p);
    EXPECT_EQ(result, msg::Cancelled) << "the table's own record, recognised by address";
    EXPECT_EQ(p.fsIndex, 3);
    EXPECT_EQ(p.detect, 1);
    EXPECT_EQ(p.blockCount, 55u);
    EXPECT_EQ(p.lastError, msg::FatCorrupted);
    EXPECT_EQ(p.changeStamp, 1234u);
    // Four bytes take in the terminator, so nothing may have been added behind the old label.
    EXPECT_EQ(std::memcmp(p.label, "OLD", 4), 0);
}

TEST_F(Dispatcher, UnknownIndicesAreInvalidFormat) {
    RegisterNoFSProcessor();
    // 5 is an index a processor could have but none is registered for here; -1 and 100 lie outside
    // the table. All end in the same exception, not in a null pointer.
    for (int index : {-1, 5, 9, 100}) {
        try {
            delete CreateProcessor(index);
            ADD_FAILURE() << index;
        } catch (const InvalidFileSystem& e) {
            EXPECT_EQ(e.record(), msg::InvalidFormat);
        }
    }
    PartitionOptions opts;
    opts.fsIndex = 5;
    PartitionParameters out = Partition(0, 100, 0, false);
    EXPECT_EQ(CalculateNewParameters(&out, &opts), msg::InvalidFormat);
}

// A label that does not fit without a new layout is set by copying the file
// system onto itself: laid out as the same file system, with everything the
// caller asked for, never as a raw copy that drops the label.
TEST_F(Dispatcher, LabelThatNeedsANewLayoutIsRetriedWithTheCallersOptions) {
    RegisterFakes(Verdict::Accept);
    script.labelNeedsResize = true;
    PartitionParameters p = Partition(0, 500, 6, false);
    p.sectorSize = 512;
    p.checked = 1;
    PartitionOptions opts;  // the caller leaves the file-system index 0
    opts.setLabel = 1;
    std::memcpy(opts.label, "NEW LABEL", 9);
    opts.reservedSectors = 32;
    opts.hiddenBase = 63;
    // Starts at 1 so that the 0 expected below proves the call wrote it.
    std::uint8_t modified = 1;
    EXPECT_EQ(SetPartitionLabel(&p, &opts, &modified), nullptr);
    EXPECT_EQ(script.labelCalls, 1);
    EXPECT_EQ(script.targetCreated, 6);
    EXPECT_EQ(script.calculateOptions.fsIndex, 6);
    EXPECT_EQ(script.calculateOptions.setLabel, 1);
    // Ten bytes are the nine of the label and its terminator.
    EXPECT_EQ(std::memcmp(script.calculateOptions.label, "NEW LABEL", 10), 0);
    EXPECT_EQ(script.calculateOptions.reservedSectors, 32);
    EXPECT_EQ(script.calculateOptions.hiddenBase, 63u);
    // The partition is both source and target of the copy, so both steps, layout and move, have to
    // see type 6 as their source.
    EXPECT_EQ(script.calculateSourceType, 6);
    EXPECT_EQ(script.resizeSourceType, 6);
    EXPECT_EQ(p.fsIndex, 6);
    EXPECT_EQ(std::memcmp(p.label, "NEW LABEL", 10), 0);
    EXPECT_EQ(p.checked, 1);
    EXPECT_EQ(modified, 0);
}

TEST_F(Dispatcher, LabelThatFitsIsWrittenInPlace) {
    RegisterFakes(Verdict::Accept);
    PartitionParameters p = Partition(0, 500, 7, false);
    PartitionOptions opts;
    opts.setLabel = 1;
    std::memcpy(opts.label, "SHORT", 5);
    EXPECT_EQ(SetPartitionLabel(&p, &opts, nullptr), nullptr);
    EXPECT_EQ(script.targetCreated, -1) << "no copy";
    EXPECT_EQ(std::memcmp(p.label, "SHORT", 6), 0);
    // Type 0 without detection is the raw processor, which has no place for a label.
    PartitionParameters raw = Partition(0, 500, 0, false);
    EXPECT_EQ(SetPartitionLabel(&raw, &opts, nullptr), msg::CannotSetLabel);
}

TEST_F(Dispatcher, MergeAndTargetsNeedTheirDrives) {
    RegisterFakes(Verdict::Accept);
    PartitionParameters src = Partition(0, 100, 6, false);
    src.checked = 1;
    src.sectorSize = 512;
    src.blockSize = 1;
    src.blockCount = 100;
    src.fsSize = 100;
    PartitionParameters second = src;
    PartitionParameters out;
    out.sectorSize = 512;
    out.partitionSize = 100;
    PartitionOptions opts;
    opts.fsIndex = 6;
    EXPECT_EQ(CalculateMergeParameters(&out, &src, &second, &opts), msg::MergeImpossible);
    EXPECT_EQ(MergePartitions(&out, &src, &second, &opts, nullptr), &msg::NoMergeDirectory);
    EXPECT_EQ(FormatPartition(&out, &opts), &msg::NoDestinationDrive);
    PartitionParameters noDisk = src;
    // The destination has no disk here either, so the expected record also fixes the order of the
    // checks: the source comes first.
    noDisk.disk = nullptr;
    EXPECT_EQ(CopyPartition(&out, &noDisk, &opts, nullptr), &msg::NoSourceDrive);
    // The record is still marked as checked, so it is the stored error alone that has to stop the
    // calculation.
    src.lastError = msg::FatCorrupted;
    EXPECT_EQ(CalculateResizeParameters(&out, &src, &opts), msg::ResizeImpossible)
        << "a record of a failed analysis cannot be resized";
}

// A retry that would not know the file system must not become a raw copy of
// the partition onto itself reported as success with the label unchanged.
TEST_F(Dispatcher, LabelRetryWithoutAKnownFileSystemIsRefused) {
    RegisterFakes(Verdict::Accept);
    script.labelNeedsResize = true;
    PartitionParameters p = Partition(0, 500, 0, true);
    p.sectorSize = 512;
    PartitionOptions opts;
    opts.setLabel = 1;
    std::memcpy(opts.label, "NEW LABEL", 9);
    std::uint8_t modified = 1;
    const MessageRecord* result = SetPartitionLabel(&p, &opts, &modified);
    // Two outcomes are accepted: a retry with the detected type that really sets the label, or a
    // refusal. Success with the old label is neither.
    if (result == nullptr) {
        EXPECT_NE(script.targetCreated, 0) << "success only as a copy laid out as the detected file system";
        EXPECT_EQ(std::memcmp(p.label, "NEW LABEL", 10), 0);
    } else {
        EXPECT_EQ(result, msg::ResizeImpossible);
    }
}

}  // namespace dispatcher_test
