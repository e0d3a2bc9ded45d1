// Descriptions of computers, disks, partitions and other holders: how they
// compare, what the factories make of the front's selection, and how they
// select their object again.
#include "diskaccess/da_init.h"
#include "disk/discovery.h"
#include "diskaccess/disk_objects.h"
#include "diskaccess/front.h"
#include "front/fs_info.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "only_disks.h"
#include "front/front_context.h"

namespace disk_objects_test {

namespace {

using namespace DaProcessor;

// Each row is checked through Compare and again through Equals, so the two can't drift apart:
// Equals must be true exactly when Compare returns 1.
TEST(DiskObjectCompare, SameClassAndKeyIsTheSameObject) {
    struct compare_case {
        const char* what;
        std::shared_ptr<DaHolder> a, b;
        // The exact return value of Compare: 1 for the same object, 0 for a different one.
        int expected;
    };
    // Keys may coincide across classes: 301 is used both as a disk handle and as a partition
    // identity, and that pair is tried in both orders so neither side's class check can be
    // missing. The free space rows change one value at a time, first the disk (2 to 3), then the
    // sector (63 to 64), because both are part of what identifies such an object.
    const compare_case cases[] = {
        {"partitions, same identity", std::make_shared<DaPartition>(301), std::make_shared<DaPartition>(301), 1},
        {"partitions, other identity", std::make_shared<DaPartition>(301), std::make_shared<DaPartition>(303), 0},
        {"disk and partition with the same key", std::make_shared<DaDisk>(1, 301), std::make_shared<DaPartition>(301), 0},
        {"partition and disk with the same key", std::make_shared<DaPartition>(301), std::make_shared<DaDisk>(1, 301), 0},
        {"disks, same handle", std::make_shared<DaDisk>(1, 2), std::make_shared<DaDisk>(1, 2), 1},
        {"computers, same id", std::make_shared<DaComputer>(4), std::make_shared<DaComputer>(4), 1},
        {"computer and disk with the same key", std::make_shared<DaComputer>(4), std::make_shared<DaDisk>(1, 4), 0},
        {"free space, same disk and sector", std::make_shared<DaAnything>(1, 2, 63, 1),
         std::make_shared<DaAnything>(1, 2, 63, 1), 1},
        {"free space, same sector on another disk", std::make_shared<DaAnything>(1, 2, 63, 1),
         std::make_shared<DaAnything>(1, 3, 63, 1), 0},
        {"free space, other sector", std::make_shared<DaAnything>(1, 2, 63, 1),
         std::make_shared<DaAnything>(1, 2, 64, 1), 0},
    };
    for (const compare_case& c : cases) {
        EXPECT_EQ(c.a->Compare(*c.b), c.expected) << c.what;
        EXPECT_EQ(c.a->Equals(*c.b), c.expected == 1) << c.what;
    }
}

// Walks one object of each class, with a table standing for DaAnything, and compares the copy by
// Compare and by the values it reports. Kind and sector are compared separately, so a copy that
// lost either is caught even if Compare ignored it.
TEST(DiskObjectCompare, ClonesAreEqualCopiesOfTheirOwnClass) {
    // The sector 1ull << 40 does not fit in 32 bits, so a copy that narrowed it would come back
    // with 0 and fail the GetFirstSector check.
    const std::vector<std::shared_ptr<DaHolder>> objects = {
        std::make_shared<DaComputer>(4), std::make_shared<DaDisk>(1, 2), std::make_shared<DaPartition>(301),
        std::make_shared<DaAnything>(1, 2, 1ull << 40, 0)};
    for (const auto& o : objects) {
        std::unique_ptr<Processor::BrowserItem> copy = o->Clone();
        ASSERT_TRUE(copy);
        EXPECT_EQ(o->Compare(*copy), 1);
        // Clone returns the BrowserItem base, so the cast is needed to reach the holder's own
        // accessors, and it also proves that the copy is still a DaHolder.
        const auto* holder = dynamic_cast<const DaHolder*>(copy.get());
        ASSERT_TRUE(holder);
        EXPECT_EQ(holder->GetKey(), o->GetKey());
        EXPECT_EQ(holder->GetFirstSector(), o->GetFirstSector());
        EXPECT_EQ(holder->IsTable(), o->IsTable());
    }
}

// Pins down the constructor arguments: a disk takes computer then handle, and DaAnything takes
// computer, disk, first sector and a last value where 0 makes a table and 1 makes free space.
TEST(DiskObjectCompare, KindsAndKeys) {
    DaComputer computer(4);
    DaDisk disk(4, 9);
    DaPartition partition(301);
    DaAnything table(4, 9, 0, 0);
    DaAnything free_space(4, 9, 6144, 1);
    EXPECT_TRUE(computer.IsComputer());
    EXPECT_EQ(computer.GetComputer(), 4u);
    EXPECT_TRUE(disk.IsDisk());
    EXPECT_EQ(disk.GetComputer(), 4u);
    EXPECT_EQ(disk.GetKey(), 9u);
    EXPECT_TRUE(partition.IsPartition());
    EXPECT_EQ(partition.GetKey(), 301u);
    EXPECT_TRUE(table.IsTable());
    EXPECT_FALSE(table.IsFreeSpace());
    EXPECT_TRUE(free_space.IsFreeSpace());
    EXPECT_FALSE(free_space.IsTable());
    EXPECT_EQ(free_space.GetDisk(), 9u);
    EXPECT_EQ(free_space.GetFirstSector(), 6144u);
    // Free space has no key of its own, so it has to be told apart by disk and first sector.
    EXPECT_EQ(free_space.GetKey(), 0u);
    (new DaPartition(5))->Release();  // deletes itself (checked under the sanitizers)
}

// --- through the front, on an image file ------------------------------------------------------

std::string make_image(const wipertest::TempDir& dir) {
    const std::string path = dir.file("disk.img");
    // Seeking to 8388607 and writing one byte gives a file of exactly 8 MiB, or 16384 sectors of
    // 512 bytes, without writing the rest. The temporary stream closes at the end of the
    // statement, so the file is complete before sfdisk opens it.
    std::ofstream(path, std::ios::binary).seekp((8 << 20) - 1).put(0);
    return path;
}

// Partitions one image file and starts the front on it for each test. The front's state is global,
// so it is reset both before and after. The sectors in the tests follow from the layout:
// partitions at 2048 to 6143 and 8192 to 12287, free space from 6144 and from 12288.
struct DiskObjects : ::testing::Test {
    void SetUp() override {
        // A skip here keeps the test body from running, but GoogleTest still calls TearDown, which
        // then runs without a preceding da_init.
        if (!wipertest::have_program("sfdisk"))
            GTEST_SKIP() << "sfdisk missing";
        da_context_reset();
        da_register_processors();
        image = make_image(dir);
        // Two primary partitions with free space between and after them.
        ASSERT_EQ(wipertest::run_command("printf 'label: dos\\nstart=2048, size=4096, type=6\\n"
                                         "start=8192, size=4096, type=83\\n' | sfdisk -q " + image),
                  0);
        da_set_discovery_config(only({image}));
        da_init(0);
        da_command(DA_DISK_NUMBER, 1);
        ASSERT_EQ(da_get_value(DA_ERROR), 0u);
        // The handle and the computer id are read back rather than assumed; tests derive unused
        // ones from them by adding 100.
        disk = da_get_value(DA_DISK);
        computer = static_cast<std::uint32_t>(da_get_value(DA_COMPUTER));
    }
    void TearDown() override {
        da_shutdown();
        da_set_discovery_config(only({}));
        da_context_reset();
    }
    // Selects the holder of the disk that starts at `first`.
    bool select_at(da_sector first, bool partition) {
        // Selecting the disk again drops any selected holder, so the walk starts from the
        // beginning. A DA_PARTITION of 0 marks its end, and the limit of 64 steps turns a walk
        // that never ends into a failure instead of a hang. On success the match stays selected
        // for the caller.
        da_command(DA_DISK, disk);
        for (int guard = 0; guard < 64; ++guard) {
            da_command(DA_NEXT_HOLDER, 0);
            if (da_get_value(DA_PARTITION) == 0)
                return false;
            // The start sector alone is not enough; the kind must match too. Passing false accepts
            // whatever is not a partition, a table as well as free space.
            if (da_get_value(DA_FIRST_SECTOR) == first && (da_get_value(DA_IS_PARTITION) != 0) == partition)
                return true;
        }
        return false;
    }
    void deselect_all() {
        da_command(DA_DISK, 0);
        da_command(DA_COMPUTER, 0);
    }

    wipertest::TempDir dir;
    std::string image;
    da_value disk = 0;
    std::uint32_t computer = 0;
};

// Narrows the selection step by step, from nothing to computer, disk and holder, and expects
// CreateHolder to describe the innermost object selected each time.
TEST_F(DiskObjects, CreateHolderDescribesTheCurrentSelection) {
    deselect_all();
    EXPECT_EQ(CreateHolder(), nullptr);

    da_command(DA_COMPUTER, computer);
    std::unique_ptr<DaHolder> c = CreateHolder();
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->IsComputer());
    EXPECT_EQ(c->GetComputer(), computer);

    da_command(DA_DISK, disk);
    std::unique_ptr<DaHolder> d = CreateHolder();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->IsDisk());
    EXPECT_EQ(d->GetDisk(), disk);
    EXPECT_EQ(d->GetComputer(), computer);

    ASSERT_TRUE(select_at(2048, true));
    // DA_HOLDER gives the identity that a partition's GetKey returns; DA_PARTITION is what the
    // other tests read to see which holder is selected.
    const da_value identity = da_get_value(DA_HOLDER);
    std::unique_ptr<DaHolder> p = CreateHolder();
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->IsPartition());
    EXPECT_EQ(p->GetKey(), identity);

    // The first partition ends where this gap begins: 2048 + 4096 = 6144.
    ASSERT_TRUE(select_at(6144, false));
    std::unique_ptr<DaHolder> f = CreateHolder();
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->IsFreeSpace());
    EXPECT_EQ(f->GetFirstSector(), 6144u);
    EXPECT_EQ(f->GetDisk(), disk);

    // Goes back to the disk so that the table walk starts at its beginning and not at the free
    // space selected above.
    da_command(DA_DISK, disk);
    da_command(DA_NEXT_TABLE_HOLDER, 0);  // the root table comes first
    ASSERT_EQ(da_get_value(DA_IS_TABLE), 1u);
    std::unique_ptr<DaHolder> t = CreateHolder();
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->IsTable());
}

// The descriptions are made while their objects are selected, then everything is deselected before
// each Select, so a Select that did nothing could not pass.
TEST_F(DiskObjects, EachDescriptionSelectsItsObjectAgain) {
    ASSERT_TRUE(select_at(8192, true));
    const da_value partition = da_get_value(DA_PARTITION);
    std::unique_ptr<DaHolder> p = CreateHolder();
    ASSERT_TRUE(select_at(12288, false));
    const da_value free_space = da_get_value(DA_PARTITION);
    std::unique_ptr<DaHolder> f = CreateHolder();
    ASSERT_TRUE(p && f);

    deselect_all();
    EXPECT_TRUE(p->Select());
    EXPECT_EQ(da_get_value(DA_PARTITION), partition);
    deselect_all();
    EXPECT_TRUE(f->Select());
    EXPECT_EQ(da_get_value(DA_PARTITION), free_space);

    // The free space is still selected here, so this also shows that selecting a disk clears the
    // holder below it; the computer after it clears the disk in the same way.
    EXPECT_TRUE(DaDisk(computer, disk).Select());
    EXPECT_EQ(da_get_value(DA_DISK), disk);
    EXPECT_EQ(da_get_value(DA_PARTITION), 0u);
    EXPECT_TRUE(DaComputer(computer).Select());
    EXPECT_EQ(da_get_value(DA_COMPUTER), computer);
    EXPECT_EQ(da_get_value(DA_DISK), 0u);
}

TEST_F(DiskObjects, ObjectsThatAreGoneAreNotFound) {
    struct gone_case {
        const char* what;
        std::shared_ptr<DaHolder> object;
    };
    // The second row names a sector where a holder does start, but its last argument 0 asks for a
    // table while free space lies there, so position without kind must not match.
    const gone_case cases[] = {
        {"free space at a sector that starts no holder", std::make_shared<DaAnything>(computer, disk, 100, 1)},
        {"a table where free space starts", std::make_shared<DaAnything>(computer, disk, 6144, 0)},
        {"a disk handle that is not in use", std::make_shared<DaDisk>(computer, disk + 100)},
        {"a partition identity that is not in use", std::make_shared<DaPartition>(99999)},
        {"a computer id that is not in use", std::make_shared<DaComputer>(computer + 100)},
    };
    for (const gone_case& c : cases) {
        // Starts each case with a partition selected; otherwise the 0 expected after the failed
        // Select could be left over from the case before.
        ASSERT_TRUE(select_at(2048, true));
        EXPECT_FALSE(c.object->Select()) << c.what;
        EXPECT_EQ(da_get_value(DA_PARTITION), 0u) << c.what;
    }
}

TEST_F(DiskObjects, ReadingThroughTheFrontLeavesTheSelectionAsItWas) {
    ASSERT_TRUE(select_at(8192, true));
    // Built from the identity alone, so its disk and path have to be looked up through the front
    // while a different partition is selected.
    DaPartition other(static_cast<std::uint32_t>(da_get_value(DA_HOLDER)));
    ASSERT_TRUE(select_at(2048, true));
    const da_value selected = da_get_value(DA_PARTITION);

    EXPECT_EQ(other.GetDisk(), disk);
    EXPECT_EQ(da_get_value(DA_PARTITION), selected);
    // The failed lookup yields 0 and must restore the selection just as the successful one does.
    EXPECT_EQ(DaPartition(99999).GetDisk(), 0u);
    EXPECT_EQ(da_get_value(DA_PARTITION), selected);

    Processor::String path;
    EXPECT_TRUE(other.GetPath(path));
    EXPECT_TRUE(path.startsWith(u"\\local\\hd_")) << path.length();
    EXPECT_EQ(da_get_value(DA_PARTITION), selected);
    // A depth of 0 shows that nothing saved during the lookups was left on the front's stack.
    EXPECT_EQ(da_get_value(DA_STACK_DEPTH), 0u);
}

// The factories take their object as an argument, so hits and misses alike must leave the selected
// partition alone. That is checked before the letter walk, which moves the selection itself.
TEST_F(DiskObjects, FactoriesForGivenObjects) {
    ASSERT_TRUE(select_at(2048, true));
    const da_value selected = da_get_value(DA_PARTITION);

    std::unique_ptr<DaHolder> c = CreateComputerHolder(computer);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->IsComputer());
    std::unique_ptr<DaHolder> d = CreateDiskHolder(disk);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->IsDisk());
    EXPECT_EQ(d->GetDisk(), disk);
    EXPECT_EQ(CreateDiskHolder(disk + 100), nullptr);
    EXPECT_EQ(CreateDiskHolder(0), nullptr);
    EXPECT_EQ(CreateComputerHolder(computer + 100), nullptr);
    EXPECT_EQ(CreatePathHolder(U"\\local\\hd_num(1)"), nullptr);  // no object paths in the front
    EXPECT_EQ(CreateLetterHolder(u'1'), nullptr);
    EXPECT_EQ(da_get_value(DA_PARTITION), selected);

    // A letter finds the partition that has it, in either case.
    std::vector<std::pair<char16_t, da_value>> letters;
    // With no holder selected, the view walk below starts at its first entry.
    da_command(DA_PARTITION, 0);
    for (int guard = 0; guard < 64; ++guard) {
        da_command(DA_NEXT_VIEW_HOLDER, 0);
        if (da_get_value(DA_PARTITION) == 0)
            break;
        const da_value letter = da_get_value(DA_LETTER);
        // Keeps partitions with a letter from C to Z, which also drops a value of 0 and makes the
        // lower-case arithmetic below valid.
        if (da_get_value(DA_IS_PARTITION) && letter >= 'C' && letter <= 'Z')
            letters.emplace_back(static_cast<char16_t>(letter), da_get_value(DA_HOLDER));
    }
    // Without this, an empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(letters.empty());  // the FAT16 partition has one
    for (const auto& [letter, identity] : letters) {
        std::unique_ptr<DaHolder> upper = CreateLetterHolder(letter);
        // Shifts the letter to lower case: 'C' is 2 past 'A', which gives 'c'.
        std::unique_ptr<DaHolder> lower = CreateLetterHolder(static_cast<char16_t>(letter - u'A' + u'a'));
        ASSERT_TRUE(upper && lower);
        EXPECT_EQ(upper->GetKey(), identity);
        EXPECT_EQ(lower->GetKey(), identity);
    }
}

}  // namespace

}  // namespace disk_objects_test
