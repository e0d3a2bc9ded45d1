// The partition edit on a loop device: new, copied, moved and resized
// partitions are planned in the model at once and reach the disk only on
// commit, where sfdisk and fsck.fat judge the result.
#include "disk/cancel_flag.h"
#include "front/command_log.h"
#include "disk/computer.h"
#include "diskaccess/da_init.h"
#include "diskaccess/disk.h"
#include "diskaccess/front.h"
#include "front/fs_info.h"
#include "tables/holder.h"
#include "diskaccess/hooks.h"
#include "front/pending.h"

#include "loop_device.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "commit_probes.h"
#include "only_disks.h"
#include "front/front_context.h"

namespace partition_edit_test {

namespace {

using namespace commit_probes;
using wipertest::run_command;

// Reads count sectors of 512 bytes from first on, so sector 2048 is byte offset 1048576. The
// string starts filled with zeros at its full length, so a failed open or a short read shows up as
// zero bytes in the comparison, not as a shorter string.
std::string sectors(const std::string& device, std::uint64_t first, std::uint64_t count) {
    std::ifstream in(device, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(first * 512));
    std::string bytes(count * 512, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// "start size type" of each partition, from sfdisk's dump.
std::vector<std::string> layout(const std::string& device) {
    // grep drops the header lines of the dump, and sed keeps three captured fields, so a line for
    // "start= 2048, size= 8192, type=83" comes out as "2048 8192 83". Anything after the type,
    // such as the bootable mark, is cut off. An extended partition has a line of its own here.
    const std::string dump =
        output_of("sfdisk -d " + device + " | grep 'start=' | sed 's/.*start= *\\([0-9]*\\), size= *\\([0-9]*\\), "
                  "type=\\([0-9a-f]*\\).*/\\1 \\2 \\3/'");
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < dump.size()) {
        // Without a final newline, find gives npos and substr runs to the end of the text. With
        // one, at lands on dump.size() and the loop stops, so no empty last entry is added.
        const std::size_t end = dump.find('\n', at);
        lines.push_back(dump.substr(at, end - at));
        at = end == std::string::npos ? dump.size() : end + 1;
    }
    return lines;
}


// Gives the result code of the latest library call, 0 for success. Reading a value can set it too,
// as the refusal tests show, so it has to be read straight after the call it is meant to judge.
da_value error() { return da_get_value(DA_ERROR); }

// Gives each test a fresh 32 MiB loop disk of 65536 sectors, with one partition on sectors 2048 to
// 10239 and 55296 free sectors behind it. The library keeps its state in a global context, so
// SetUp and TearDown both reset it to keep tests from seeing each other's log, hooks or disks.
struct PartitionEdit : ::testing::Test {
    void SetUp() override {
        // GoogleTest runs TearDown even after a skip here, so TearDown has to cope with a library
        // that was never started by this test and with a null loop.
        const std::string why = wipertest::LoopDevice::unavailable_reason();
        if (!why.empty())
            GTEST_SKIP() << why;
        for (const char* tool : {"sfdisk", "mkfs.fat", "fsck.fat"})
            if (!wipertest::have_program(tool))
                GTEST_SKIP() << tool << " missing";
        loop = std::make_unique<wipertest::LoopDevice>(dir.file("disk.img"), 32ull << 20);
        ASSERT_TRUE(loop->ok());
        dev = loop->device();
        // One primary partition of unknown content; the rest of the disk is free.
        ASSERT_EQ(quiet("printf 'label: dos\\nstart=2048, size=8192, type=83\\n' | sfdisk -q " + dev), 0);
        // Random bytes do two jobs: the partition holds no file system the model could recognise,
        // and a copy that is misplaced or incomplete does not compare equal to the original.
        ASSERT_EQ(quiet("dd if=/dev/urandom of=" + dev + " bs=512 seek=2048 count=8192 conv=notrunc"), 0);
        // Writes back and drops the device's cached blocks, so the snapshot below and the library
        // read what is really on the disk.
        quiet("blockdev --flushbufs " + dev);
        contents = sectors(dev, 2048, 8192);

        // Clears what an earlier test may have left in the global context. The disk list and the
        // hooks have to be set after this reset and before da_init, which runs the discovery.
        da_shutdown();
        da_context_reset();
        da_set_discovery_config(only({dev}));
        da_register_processors();
        // These three probes are not members of the fixture and outlive a test, so they start
        // afresh here.
        notices.clear();
        errors.clear();
        cancel_on_progress = false;
        da_set_operation_hook(operation_hook);
        da_set_error_hook(error_hook);
        da_set_step_progress_hook(step_hook);
        da_init(DA_INIT_LOGGED);
        disk = disk_at(dev);
        ASSERT_NE(disk, nullptr);
        // The tests pick the original partition by index 0, so they depend on the model having
        // found exactly this one.
        ASSERT_EQ(partitions(disk).size(), 1u);
    }
    void TearDown() override {
        // The library stops first, while its hooks and the loop device still exist; the device
        // goes last.
        da_shutdown();
        da_set_operation_hook(nullptr);
        da_set_error_hook(nullptr);
        da_set_step_progress_hook(nullptr);
        da_set_discovery_config(only({}));
        da_context_reset();
        loop.reset();
    }
    void select_disk() { da_command(DA_DISK, disk->handle()); }
    // Selects the nth partition in the order of the model's list, counting from 0. The disk is
    // selected first, then the partition by its identity; at() throws if n is out of range. The
    // assertion leaves only this helper, so a caller carries on after a failure.
    void select_partition(std::size_t n) {
        select_disk();
        da_command(DA_HOLDER, partitions(disk).at(n)->identity());
        ASSERT_EQ(error(), 0u);
    }
    // Makes the partition a FAT16 volume labelled BEFORE with one file, and reads the disk again.
    void make_fat() {
        // The model is taken down before outside tools change the disk, and built again by da_init
        // below. That is why the disk pointer is looked up again at the end.
        da_shutdown();
        ASSERT_EQ(quiet("sfdisk -q --part-type " + dev + " 1 6"), 0);
        // The offset counts sectors but the size counts blocks of 1 KiB: 4096 blocks are the
        // partition's 8192 sectors. One sector per cluster gives about 8000 clusters, above the
        // 4085 that FAT16 needs; two per cluster would fall below it.
        ASSERT_EQ(quiet("mkfs.fat -F 16 -s 1 -n BEFORE --offset 2048 " + dev + " 4096"), 0);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // mcopy reads it.
        std::ofstream(dir.file("a.txt")) << "kept\n";
        ASSERT_EQ(quiet("MTOOLS_SKIP_CHECK=1 mcopy -i " + fat_image() + " " + dir.file("a.txt") + " ::"), 0);
        quiet("blockdev --flushbufs " + dev);
        da_init(DA_INIT_LOGGED);
        disk = disk_at(dev);
        ASSERT_NE(disk, nullptr);
    }
    // The mtools form for a volume inside a larger image: the number after @@ is a byte offset,
    // here 1048576.
    std::string fat_image() const { return dev + "@@" + std::to_string(2048 * 512); }
    // Plans the FAT's move to 20480, the edit ended or left open, zeroes its
    // boot sector behind the model's back and commits: the commit fails with
    // one error and the table on the disk stays as it was.
    void expect_move_over_broken_boot_sector_fails(bool end_edit) {
        // Taken before any planning, so the comparison at the end covers both the edit and the
        // failed commit.
        const std::vector<std::string> before = layout(dev);
        select_partition(0);
        da_command(DA_EDIT_PARTITION, 0);
        da_command(DA_FIRST_SECTOR, 20480);
        if (end_edit)
            da_command(DA_END_EDIT, 0);
        ASSERT_EQ(error(), 0u);
        // Done after the plan has been accepted without error, so the damage can be noticed only
        // while the commit runs. The flush below makes sure the commit does not work from older
        // cached blocks.
        ASSERT_EQ(quiet("head -c 512 /dev/zero | dd of=" + dev + " bs=512 seek=2048 conv=notrunc"), 0);
        quiet("blockdev --flushbufs " + dev);
        EXPECT_EQ(da_commit(), static_cast<std::uint32_t>(DA_ERR_OPERATION));
        EXPECT_EQ(errors.size(), 1u);
        EXPECT_EQ(layout(dev), before);
    }
    // Copies a range of the disk into a file of its own, because the checking tools expect the
    // volume to start at byte 0. The stream is closed before the path is returned, and a second
    // call with the same name replaces the file.
    std::string file_of(std::uint64_t first, std::uint64_t count, const char* name) {
        const std::string path = dir.file(name);
        std::ofstream(path, std::ios::binary) << sectors(dev, first, count);
        return path;
    }

    // Declared before loop, so it is destroyed after it: the image file behind the loop device
    // lies in this directory.
    wipertest::TempDir dir;
    std::unique_ptr<wipertest::LoopDevice> loop;
    std::string dev;
    // The random bytes of the first partition as SetUp wrote them. They no longer describe the
    // disk once make_fat has run.
    std::string contents;
    // Points into the library's model and is not owned here. After a shutdown and a new da_init it
    // has to be fetched again with disk_at.
    stddisk* disk = nullptr;
};

// Follows one new partition through its stages: planned in the model, recorded by a sizing replay,
// then written and formatted by the commit.
TEST_F(PartitionEdit, NewFatPartitionIsPlannedThenFormattedOnCommit) {
    const std::vector<std::string> before = layout(dev);
    select_disk();
    da_command(13, 0);
    ASSERT_EQ(error(), 0u);
    EXPECT_EQ(da_get_value(DA_EDIT_KIND), 13u);
    da_command(DA_SECTOR_COUNT, 16384);
    ASSERT_EQ(error(), 0u);
    const da_value start = da_get_value(DA_EDIT_RESULT_START);
    const da_value size = da_get_value(DA_EDIT_RESULT_SIZE);
    EXPECT_EQ(da_get_value(DA_EDIT_RESULT_VALID), 1u);
    // The 16384 sectors do not fit in front of the existing partition, so the plan has to start at
    // 10240 or later. The size may come out larger than asked, hence the lower bounds instead of
    // exact values.
    EXPECT_GE(start, 2048u + 8192u);
    EXPECT_GE(size, 16384u);
    EXPECT_LE(start + size, disk->sector_count());
    EXPECT_LE(da_get_value(DA_EDIT_MIN_SIZE), size);
    // The model holds the new partition at once; the disk does not.
    std::vector<holder*> now = partitions(disk);
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[1]->first, start);
    EXPECT_EQ(now[1]->count, size);
    EXPECT_EQ(layout(dev), before);
    da_command(DA_END_EDIT, 0);
    EXPECT_EQ(error(), 0u);

    // A sizing replay records the new partition.
    da_rebuild_model(1, false);
    std::vector<std::uint32_t> codes;
    for (const da_pending_op* op = da_pending_first(); op; op = op->next)
        codes.push_back(op->code);
    EXPECT_EQ(codes, std::vector<std::uint32_t>{13});
    ASSERT_EQ(partitions(disk_at(dev)).size(), 2u);

    EXPECT_EQ(da_commit(), 0u);
    EXPECT_EQ(errors, std::vector<std::string>{});
    EXPECT_EQ(notices, (std::vector<std::uint32_t>{13, DA_COMMIT_DONE_NOTICE}));
    const std::vector<std::string> after = layout(dev);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], before[0]);
    // Cuts the line at its second space to leave out the type: "10240 16384 6" becomes "10240
    // 16384".
    EXPECT_EQ(after[1].substr(0, after[1].find(' ', after[1].find(' ') + 1)),
              std::to_string(start) + " " + std::to_string(size));
    const std::string fat = file_of(start, size, "new.img");
    // With -n fsck.fat changes nothing, and exit code 0 means it found no errors. Its output is
    // fetched by a second run if the check fails.
    EXPECT_EQ(quiet("fsck.fat -n " + fat), 0) << output_of("fsck.fat -n " + fat + " 2>&1");
    // The untouched partition kept its bytes.
    EXPECT_TRUE(sectors(dev, 2048, 8192) == contents);
    disk = disk_at(dev);
    ASSERT_EQ(partitions(disk).size(), 2u);
    EXPECT_EQ(da_get_virt_fs(partitions(disk)[1])->params.fsIndex, 6);
}

TEST_F(PartitionEdit, RawPartitionMovesWithItsBytesAndNeverShrinksBelowThem) {
    select_partition(0);
    // Its bytes are no file system: kept as raw sectors.
    da_command(DA_EDIT_PARTITION_RAW, 0);
    ASSERT_EQ(error(), 0u);
    // The target range starts at 20480, well past the old end at 10239, so source and destination
    // do not overlap.
    da_command(DA_FIRST_SECTOR, 20480);
    ASSERT_EQ(error(), 0u);
    // Smaller than its data: the plan keeps every sector.
    da_command(DA_SECTOR_COUNT, 4096);
    ASSERT_EQ(error(), 0u);
    EXPECT_EQ(da_get_value(DA_EDIT_KIND), 10u);
    const da_value start = da_get_value(DA_EDIT_RESULT_START);
    const da_value size = da_get_value(DA_EDIT_RESULT_SIZE);
    EXPECT_EQ(start, 20480u);
    EXPECT_GE(size, 8192u);
    EXPECT_GE(da_get_value(DA_EDIT_MIN_SIZE), 8192u);
    std::vector<holder*> now = partitions(disk);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0]->first, start);
    da_command(DA_END_EDIT, 0);
    EXPECT_EQ(error(), 0u);
    // Ending the edit copies nothing: the target sectors must still differ from the partition's
    // bytes until da_commit runs.
    EXPECT_TRUE(sectors(dev, 20480, 8192) != contents);

    EXPECT_EQ(da_commit(), 0u);
    EXPECT_EQ(errors, std::vector<std::string>{});
    EXPECT_EQ(notices, (std::vector<std::uint32_t>{10, DA_COMMIT_DONE_NOTICE}));
    const std::vector<std::string> after = layout(dev);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0], std::to_string(start) + " " + std::to_string(size) + " 83");
    // Compares the first 8192 sectors only, since the planned size may be larger than the data.
    EXPECT_TRUE(sectors(dev, start, 8192) == contents);
}

// A copy is planned without naming a place, so the test reads the start the plan chose and looks
// for the bytes there, while the source must keep both its entry and its content.
TEST_F(PartitionEdit, CopyOfARawPartitionKeepsTheSource) {
    select_partition(0);
    da_command(12, 0);
    ASSERT_EQ(error(), 0u);
    EXPECT_EQ(da_get_value(DA_EDIT_KIND), 12u);
    const da_value start = da_get_value(DA_EDIT_RESULT_START);
    const da_value size = da_get_value(DA_EDIT_RESULT_SIZE);
    EXPECT_GE(size, 8192u);
    da_command(DA_END_EDIT, 0);
    ASSERT_EQ(error(), 0u);
    ASSERT_EQ(partitions(disk).size(), 2u);

    EXPECT_EQ(da_commit(), 0u);
    EXPECT_EQ(errors, std::vector<std::string>{});
    const std::vector<std::string> after = layout(dev);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], "2048 8192 83");
    EXPECT_EQ(after[1], std::to_string(start) + " " + std::to_string(size) + " 83");
    EXPECT_TRUE(sectors(dev, 2048, 8192) == contents);
    EXPECT_TRUE(sectors(dev, start, 8192) == contents);
}

}  // namespace

namespace {

// Walks through commands that cannot be carried out, each with its own error code, and checks at
// the end that the model still has its single partition.
TEST_F(PartitionEdit, RefusalsLeaveTheModelAlone) {
    // No edit and nothing selected.
    da_command(DA_SECTOR_COUNT, 100);
    EXPECT_EQ(error(), 1u);
    // The value itself is of no interest; the read is made because a query without an edit also
    // sets the error.
    da_get_value(DA_EDIT_RESULT_START);
    EXPECT_EQ(error(), 1u);
    select_disk();
    da_command(DA_EDIT_PARTITION, 0);  // a disk is no partition
    EXPECT_EQ(error(), 7u);

    select_partition(0);
    da_command(DA_EDIT_PARTITION, 0);
    ASSERT_EQ(error(), 0u);
    // Unknown bytes: the edit makes a new file system, planned on the first change.
    EXPECT_EQ(da_get_value(DA_EDIT_KIND), 70u);
    da_get_value(DA_EDIT_RESULT_START);
    EXPECT_EQ(error(), 18u);
    // A range that runs past the disk's free space.
    da_command(DA_FIRST_SECTOR, 20480);
    // 20480 + 60000 is 80480, past the disk's 65536 sectors. The first sector alone was
    // acceptable, so the refusal comes from the size.
    da_command(DA_SECTOR_COUNT, 60000);
    EXPECT_EQ(error(), 2u);
    da_command(DA_END_EDIT, 0);
    ASSERT_EQ(partitions(disk).size(), 1u);
    EXPECT_LT(partitions(disk)[0]->first + partitions(disk)[0]->count, 20480u + 60000u);
}

TEST_F(PartitionEdit, ACopyIsNeverPlacedOnADiskThatCannotBeWritten) {
    // A second disk with a partition, write-protected before it is opened.
    da_shutdown();
    wipertest::LoopDevice second(dir.file("second.img"), 32ull << 20);
    ASSERT_TRUE(second.ok());
    ASSERT_EQ(quiet("printf 'label: dos\\nstart=2048, size=8192, type=83\\n' | sfdisk -q " + second.device()), 0);
    ASSERT_EQ(quiet("blockdev --setro " + second.device()), 0);
    // Makes the device writable again even when an assertion leaves the test early. The guard is
    // declared after second, so it is destroyed first, while the loop device is still attached.
    struct writable_again {
        std::string dev;
        ~writable_again() { quiet("blockdev --setrw " + dev); }
    } guard{second.device()};
    const std::string second_before = layout(second.device()).at(0);
    da_set_discovery_config(only({dev, second.device()}));
    da_init(DA_INIT_LOGGED);
    disk = disk_at(dev);
    stddisk* protected_disk = disk_at(second.device());
    ASSERT_NE(disk, nullptr);
    ASSERT_NE(protected_disk, nullptr);
    ASSERT_TRUE(disk->is_writable());
    ASSERT_FALSE(protected_disk->is_writable());
    const std::uint32_t place = partitions(protected_disk).at(0)->identity();

    select_partition(0);
    da_command(DA_NEW_PARTITION_UNANALYSED, 0);
    ASSERT_EQ(error(), 0u);
    // Two ways to name the protected disk are tried, by a partition to take the place of and by
    // the disk itself. Both must give error 22 without ending the edit that is open.
    da_command(DA_EDIT_PLACE, place);
    EXPECT_EQ(error(), 22u);
    da_command(DA_EDIT_DISK, protected_disk->handle());
    EXPECT_EQ(error(), 22u);
    da_command(DA_END_EDIT, 0);
    // The copy stays where it was first planned, beside its source.
    EXPECT_EQ(partitions(disk).size(), 2u);
    ASSERT_EQ(partitions(protected_disk).size(), 1u);
    EXPECT_EQ(partitions(protected_disk)[0]->identity(), place);
    da_shutdown();
    EXPECT_EQ(layout(second.device()), (std::vector<std::string>{second_before}));
}

// The active flag is set while the new partition's edit is open, and must land on that partition
// without ending the edit or touching the original one.
TEST_F(PartitionEdit, AttributesOfTheNewPartitionGoIntoTheEdit) {
    select_disk();
    da_command(13, 0);
    da_command(DA_SECTOR_COUNT, 8192);
    da_command(DA_ACTIVE, 1);
    ASSERT_EQ(error(), 0u);
    EXPECT_EQ(da_get_value(DA_EDIT_KIND), 13u);  // still the same edit
    ASSERT_EQ(partitions(disk).size(), 2u);
    EXPECT_TRUE(partitions(disk)[1]->is_active());
    EXPECT_FALSE(partitions(disk)[0]->is_active());
    da_command(DA_END_EDIT, 0);
    EXPECT_EQ(da_commit(), 0u);
    const std::string dump = output_of("sfdisk -d " + dev + " | grep 'start='");
    // The offset where the second dump line starts. The first line must lack the bootable mark and
    // the rest must have it.
    const std::size_t second = dump.find('\n') + 1;
    EXPECT_EQ(dump.substr(0, second).find("bootable"), std::string::npos);
    EXPECT_NE(dump.find("bootable", second), std::string::npos);
}

TEST_F(PartitionEdit, DeletingThePartitionUnderEditLeavesTheDiskAsItWas) {
    const std::vector<std::string> before = layout(dev);
    select_disk();
    da_command(13, 0);
    da_command(DA_SECTOR_COUNT, 8192);
    ASSERT_EQ(partitions(disk).size(), 2u);
    // The partition exists in the model only, so deleting it also drops its edit. The commit that
    // follows has no change to make to the table or to the original bytes.
    da_command(DA_DELETE_PARTITION, 0);
    EXPECT_EQ(error(), 0u);
    EXPECT_EQ(da_get_value(DA_EDIT_KIND), 0u);  // the edit is gone
    EXPECT_EQ(partitions(disk).size(), 1u);
    EXPECT_EQ(da_commit(), 0u);
    EXPECT_EQ(layout(dev), before);
    EXPECT_TRUE(sectors(dev, 2048, 8192) == contents);
}

// Writing the table for one partition must leave the others as they stand:
// an extended partition keeps the free space after its last logical one.
TEST_F(PartitionEdit, DeletingAPrimaryLeavesTheExtendedPartitionItsSize) {
    // The extended partition covers 10240 to 51199, but its logical one ends at 16383. A table
    // rebuilt from the logical partitions alone would cut off the free sectors from 16384 on,
    // which the final comparison would show.
    da_shutdown();
    ASSERT_EQ(quiet("printf 'label: dos\\nstart=2048, size=8192, type=83\\nstart=10240, size=40960, type=5\\n"
                    "start=12288, size=4096, type=83\\n' | sfdisk -q " + dev), 0);
    da_init(DA_INIT_LOGGED);
    disk = disk_at(dev);
    ASSERT_NE(disk, nullptr);
    std::vector<std::string> before = layout(dev);
    ASSERT_EQ(before.size(), 3u);
    ASSERT_EQ(before[0], "2048 8192 83");
    select_partition(0);
    da_command(DA_DELETE_PARTITION, 0);
    EXPECT_EQ(error(), 0u);
    EXPECT_EQ(da_commit(), 0u);
    // The expected table is the old one without its first line; the two remaining lines must match
    // in start, size and type.
    before.erase(before.begin());
    EXPECT_EQ(layout(dev), before);
}

TEST_F(PartitionEdit, AFieldCodeForAnotherPartitionEndsTheEditAndBeginsOneOfIt) {
    select_disk();
    da_command(13, 0);
    da_command(DA_SECTOR_COUNT, 8192);
    ASSERT_EQ(error(), 0u);
    ASSERT_EQ(partitions(disk).size(), 2u);
    select_partition(0);
    // The first edit was never closed with DA_END_EDIT. Starting an edit of another selected
    // partition closes it and keeps its plan, so the commit later reports 13 and then 10, in the
    // order they were planned.
    da_command(DA_EDIT_PARTITION_RAW, 0);
    da_command(DA_FIRST_SECTOR, 40000);
    ASSERT_EQ(error(), 0u);
    EXPECT_EQ(da_get_value(DA_EDIT_KIND), 10u);
    EXPECT_EQ(da_get_value(DA_IS_EDIT_HOLDER), 1u);
    // The new partition stayed where its edit put it.
    std::vector<holder*> now = partitions(disk);
    ASSERT_EQ(now.size(), 2u);
    EXPECT_NE(now[0]->first, 2048u);
    da_command(DA_END_EDIT, 0);
    EXPECT_EQ(da_commit(), 0u);
    EXPECT_EQ(notices, (std::vector<std::uint32_t>{13, 10, DA_COMMIT_DONE_NOTICE}));
    const std::vector<std::string> after = layout(dev);
    ASSERT_EQ(after.size(), 2u);
    // The moved partition keeps its first table entry whatever its position on the disk. Six
    // characters include the space, so a longer number starting with 40000 would not match.
    EXPECT_EQ(after[0].substr(0, 6), "40000 ");  // the dump goes by entry
    EXPECT_TRUE(sectors(dev, 40000, 8192) == contents);
}

TEST_F(PartitionEdit, ANewFileSystemInThePlaceOfAPartition) {
    // Read before the edit, because the old partition leaves the model once the new one takes its
    // place.
    const std::uint32_t old_identity = partitions(disk)[0]->identity();
    select_disk();
    da_command(13, 0);
    da_command(DA_EDIT_PLACE, old_identity);
    ASSERT_EQ(error(), 0u);
    EXPECT_EQ(da_get_value(DA_EDIT_RESULT_START), 2048u);
    da_command(DA_END_EDIT, 0);
    ASSERT_EQ(partitions(disk).size(), 1u);
    // Sizing shows the replaced partition's delete and the new one.
    da_rebuild_model(1, false);
    std::vector<std::uint32_t> codes;
    for (const da_pending_op* op = da_pending_first(); op; op = op->next)
        codes.push_back(op->code);
    // The replacement is recorded as two operations, and the delete has to come first: the new
    // partition uses the same sectors from 2048 on.
    EXPECT_EQ(codes, (std::vector<std::uint32_t>{DA_DELETE_PARTITION, 13}));
    EXPECT_EQ(da_commit(), 0u);
    const std::vector<std::string> after = layout(dev);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].substr(0, 5), "2048 ");
    // Skips the five characters "2048 "; stoull then stops at the space before the type, so "2048
    // 8192 6" gives 8192.
    const std::uint64_t size = std::stoull(after[0].substr(5));
    EXPECT_GE(size, 8192u);
    const std::string fat = file_of(2048, size, "placed.img");
    EXPECT_EQ(quiet("fsck.fat -n " + fat), 0) << output_of("fsck.fat -n " + fat + " 2>&1");
}

TEST_F(PartitionEdit, CancelledCopyIsAnErrorWithoutAMessage) {
    select_partition(0);
    da_command(12, 0);
    da_command(DA_END_EDIT, 0);
    ASSERT_EQ(error(), 0u);
    // Set after the planning, so the cancel takes effect in the commit. The commit must then
    // return an error while the error hook stays silent, and the copy must not appear in the
    // table.
    cancel_on_progress = true;
    EXPECT_EQ(da_commit(), static_cast<std::uint32_t>(DA_ERR_OPERATION));
    EXPECT_EQ(errors, std::vector<std::string>{});
    EXPECT_EQ(layout(dev).size(), 1u);
}

TEST_F(PartitionEdit, RecordedEditForgetsTheFirstSectorWhenTheDiskChanges) {
    select_disk();
    da_command(13, 0);
    da_command(DA_RECORD_EDIT, 1);
    da_command(DA_FIRST_SECTOR, 40000);
    // Names the disk the edit is already on. The recorded first sector is dropped all the same, so
    // it is the command that clears it, not a real change of disk.
    da_command(DA_EDIT_DISK, disk->handle());
    ASSERT_EQ(error(), 0u);
    da_command(DA_END_EDIT, 0);
    // The recorded slots start at command code 67, so a command's slot is its code minus 67.
    EXPECT_EQ(da_ctx().recorded[DA_FIRST_SECTOR - 67].set, 0u);
    EXPECT_EQ(da_ctx().recorded[DA_EDIT_DISK - 67].set, 1u);
}

}  // namespace

namespace {

TEST_F(PartitionEdit, FatPartitionMovesAndGrowsWithItsFilesAndTheLabelSetDuringTheEdit) {
    for (const char* tool : {"mcopy", "mtype", "mlabel"})
        if (!wipertest::have_program(tool))
            GTEST_SKIP() << tool << " missing";
    make_fat();
    // A failed assertion inside make_fat returns from that helper only, so the test has to stop
    // itself here.
    if (HasFatalFailure())
        return;
    const std::string image = fat_image();
    select_partition(0);
    da_command(DA_EDIT_PARTITION, 0);
    ASSERT_EQ(error(), 0u);
    // The same command gives kind 70 when the partition's bytes are unknown; with a FAT volume
    // that the model recognises it gives 9, an edit that keeps the files.
    EXPECT_EQ(da_get_value(DA_EDIT_KIND), 9u);
    // The command takes the label as a pointer passed in an integer value. The array lives until
    // the end of the test, so it is still valid during the commit.
    std::uint8_t label[64] = "EDITED";
    da_command(DA_LABEL, reinterpret_cast<da_value>(label));
    EXPECT_EQ(error(), 0u);
    da_command(DA_FIRST_SECTOR, 20480);
    da_command(DA_SECTOR_COUNT, 16384);
    ASSERT_EQ(error(), 0u);
    const da_value start = da_get_value(DA_EDIT_RESULT_START);
    const da_value size = da_get_value(DA_EDIT_RESULT_SIZE);
    EXPECT_EQ(start, 20480u);
    EXPECT_GE(size, 16384u);
    da_command(DA_END_EDIT, 0);
    EXPECT_EQ(error(), 0u);
    // Nothing reached the disk yet, the label neither.
    EXPECT_NE(output_of("MTOOLS_SKIP_CHECK=1 mlabel -s -i " + image + " 2>/dev/null").find("BEFORE"), std::string::npos);

    EXPECT_EQ(da_commit(), 0u);
    EXPECT_EQ(errors, std::vector<std::string>{});
    const std::vector<std::string> after = layout(dev);
    ASSERT_EQ(after.size(), 1u);
    // Cuts off the type after the last space and compares start and size alone.
    EXPECT_EQ(after[0].substr(0, after[0].rfind(' ')), std::to_string(start) + " " + std::to_string(size));
    const std::string fat = file_of(start, size, "moved.img");
    EXPECT_EQ(quiet("fsck.fat -n " + fat), 0) << output_of("fsck.fat -n " + fat + " 2>&1");
    EXPECT_EQ(output_of("MTOOLS_SKIP_CHECK=1 mtype -i " + fat + " ::A.TXT"), "kept\n");
    EXPECT_NE(output_of("MTOOLS_SKIP_CHECK=1 mlabel -s -i " + fat).find("EDITED"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(PartitionEdit, AFileSystemBrokenBeforeTheCommitStopsItWithTheTableUnchanged) {
    for (const char* tool : {"mcopy"})
        if (!wipertest::have_program(tool))
            GTEST_SKIP() << tool << " missing";
    make_fat();
    if (HasFatalFailure())
        return;
    expect_move_over_broken_boot_sector_fails(true);
    if (HasFatalFailure())
        return;
    // The closing notice is sent for a failed commit too, so its presence does not mean success.
    EXPECT_EQ(notices, (std::vector<std::uint32_t>{9, DA_COMMIT_DONE_NOTICE}));
    // The resizer refused before it wrote: the copy's message does not mark the partition.
    disk = disk_at(dev);
    ASSERT_NE(disk, nullptr);
    const virt_fs* r = da_get_virt_fs(partitions(disk).at(0));
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->entry, nullptr);
    // The message on the right is built only if the check fails, which is when lastError is not
    // null, so the pointer is not followed on success.
    EXPECT_EQ(r->entry->params.lastError, nullptr) << r->entry->params.lastError->text;
}

TEST_F(PartitionEdit, UnloggedPlanningLeavesTheModelAndTheLogAlone) {
    // With logging off the edit can still be planned and its results read, but ending it puts the
    // partition back at 2048, unselected, and leaves the log empty.
    da_command(DA_UNLOGGED, 1);
    select_partition(0);
    da_command(DA_EDIT_PARTITION_RAW, 0);
    da_command(DA_FIRST_SECTOR, 30240);
    ASSERT_EQ(error(), 0u);
    EXPECT_EQ(da_get_value(DA_EDIT_RESULT_START), 30240u);
    // The free area runs from sector 63 because the partition's own range, 2048 to 10239, counts
    // as free while it is being planned.
    EXPECT_EQ(da_get_value(DA_EDIT_AREA_START), 63u);  // its own sectors joined the free space
    // Selected while it is planned, the partition stays out of the holder list.
    EXPECT_EQ(partitions(disk).size(), 0u);
    da_command(DA_END_EDIT, 0);
    ASSERT_EQ(partitions(disk).size(), 1u);
    EXPECT_EQ(partitions(disk)[0]->first, 2048u);
    EXPECT_EQ(partitions(disk)[0]->selection, 0u);
    EXPECT_EQ(da_log_length(), 0u);
}

TEST_F(PartitionEdit, SizingRecordsTheEditWithItsBeforeAndAfterCopies) {
    select_partition(0);
    da_command(DA_EDIT_PARTITION_RAW, 0);
    da_command(DA_FIRST_SECTOR, 20480);
    da_command(DA_END_EDIT, 0);
    ASSERT_EQ(error(), 0u);
    da_rebuild_model(1, false);
    const da_pending_op* op = da_pending_first();
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->code, 10u);
    // The three commands of the edit are folded into a single pending operation.
    EXPECT_EQ(op->next, nullptr);
    // Both copies must exist before they are read below. The first holds the partition before the
    // edit and the second after it; the equal identity shows that it was moved, not replaced.
    ASSERT_TRUE(op->copies[0] && op->copies[1]);
    EXPECT_EQ(op->copies[0]->first, 2048u);
    EXPECT_EQ(op->copies[1]->first, 20480u);
    EXPECT_EQ(op->copies[0]->identity, op->copies[1]->identity);
}

}  // namespace

namespace {

TEST_F(PartitionEdit, AnEditLeftOpenAtTheEndOfTheLogIsCarriedOutAndItsFailureReported) {
    for (const char* tool : {"mcopy"})
        if (!wipertest::have_program(tool))
            GTEST_SKIP() << tool << " missing";
    make_fat();
    if (HasFatalFailure())
        return;
    // Leaves out DA_END_EDIT, so the commit meets an edit that is still open at the end of the
    // log. It has to fail just as it does for a closed one, not drop the move in silence.
    expect_move_over_broken_boot_sector_fails(false);
}

}  // namespace

namespace {

TEST_F(PartitionEdit, NewLogicalPartitionGetsItsTableTrackAndAFileSystem) {
    for (const char* tool : {"mcopy"})
        if (!wipertest::have_program(tool))
            GTEST_SKIP() << tool << " missing";
    make_fat();
    if (HasFatalFailure())
        return;
    select_disk();
    da_command(13, 0);
    // Value 0 asks for a logical partition. The disk has no extended partition yet, so the commit
    // has to create that as well.
    da_command(DA_EDIT_PRIMARY, 0);
    da_command(DA_SECTOR_COUNT, 16384);
    ASSERT_EQ(error(), 0u);
    const da_value start = da_get_value(DA_EDIT_RESULT_START);
    const da_value size = da_get_value(DA_EDIT_RESULT_SIZE);
    da_command(DA_END_EDIT, 0);
    std::vector<holder*> now = partitions(disk);
    ASSERT_EQ(now.size(), 2u);
    EXPECT_FALSE(now[1]->is_primary());
    // The partition starts a track after its table.
    EXPECT_EQ(now[1]->first, start + disk->sectors_per_track);
    EXPECT_EQ(da_commit(), 0u);
    EXPECT_EQ(errors, std::vector<std::string>{});
    const std::vector<std::string> after = layout(dev);
    ASSERT_EQ(after.size(), 3u);  // the FAT partition, the extended one and the logical one
    EXPECT_EQ(after[1].substr(after[1].rfind(' ') + 1), "5");
    const std::uint64_t first = start + disk->sectors_per_track;
    // The end is the same for the result and the partition, so the size is that end minus the
    // partition's first sector.
    EXPECT_EQ(after[2].substr(0, after[2].rfind(' ')), std::to_string(first) + " " + std::to_string(start + size - first));
    const std::string fat = file_of(first, start + size - first, "logical.img");
    EXPECT_EQ(quiet("fsck.fat -n " + fat), 0) << output_of("fsck.fat -n " + fat + " 2>&1");
    // The primary FAT volume is untouched.
    const std::string primary = file_of(2048, 8192, "primary.img");
    EXPECT_EQ(quiet("fsck.fat -n " + primary), 0);
}

}  // namespace


namespace {

// A new file system on a primary and on a logical partition that lie off the
// track grid: each keeps its place and size, and the other's entry stays.
TEST_F(PartitionEdit, ANewFileSystemLeavesEachPartitionWhereItIs) {
    // The logical partition, 14336 to 22527, lies inside an extended one from 12288 to 53247. The
    // volumes are made by mkfs.fat at sector offsets, 4096 blocks of 1 KiB filling 8192 sectors
    // each.
    da_shutdown();
    ASSERT_EQ(quiet("printf 'label: dos\\nstart=2048, size=8192, type=6\\nstart=12288, size=40960, type=5\\n"
                    "start=14336, size=8192, type=6\\n' | sfdisk -q " + dev),
              0);
    for (const char* at : {"2048", "14336"})
        ASSERT_EQ(quiet(std::string("mkfs.fat -F 16 -s 1 --offset ") + at + " " + dev + " 4096"), 0);
    quiet("blockdev --flushbufs " + dev);
    da_init(DA_INIT_LOGGED);
    disk = disk_at(dev);
    ASSERT_NE(disk, nullptr);
    ASSERT_EQ(partitions(disk).size(), 2u);
    for (std::size_t n : {1u, 0u}) {
        SCOPED_TRACE(n);
        // Read again in each round, so the second round is compared with the table the first
        // commit left.
        const std::vector<std::string> before = layout(dev);
        select_partition(n);
        da_command(DA_EDIT_PARTITION, 0);
        da_command(DA_EDIT_FS, 6);
        da_command(DA_END_EDIT, 0);
        ASSERT_EQ(error(), 0u);
        ASSERT_EQ(da_commit(), 0u);
        const std::vector<std::string> after = layout(dev);
        ASSERT_EQ(after.size(), 3u);
        // The formatted one keeps its FAT16 type byte; the other stays as it was.
        EXPECT_EQ(after[0], n == 0 ? "2048 8192 6" : before[0]);
        EXPECT_EQ(after[2], n == 1 ? "14336 8192 6" : before[2]);
        const std::uint64_t first = n == 0 ? 2048 : 14336;
        const std::string fat = file_of(first, 8192, "formatted.img");
        EXPECT_EQ(quiet("fsck.fat -n " + fat), 0) << output_of("fsck.fat -n " + fat + " 2>&1");
    }
}

}  // namespace

}  // namespace partition_edit_test
