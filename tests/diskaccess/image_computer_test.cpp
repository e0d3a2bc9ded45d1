// Computers built from an image object of the test's own: where its disks
// and partitions land, what an image disk does with a transfer, and the
// plain twin that reads a disk's sectors through the image.
#include "disk/cancel_flag.h"
#include "disk/computer.h"
#include "diskaccess/da_init.h"
#include "diskaccess/front.h"
#include "front/front_context.h"
#include "front/front_selection.h"
#include "front/fs_info.h"
#include "front/image_computer.h"
#include "front/pending.h"
#include "runtime/le_bytes.h"
#include "tables/holder.h"

#include <gtest/gtest.h>

#include "commit_probes.h"
#include "loop_device.h"
#include "only_disks.h"
#include "temp_dir.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace image_computer_test {

// One item of the image: its kind, a disk's number or a partition's start.
struct item {
    std::uint32_t kind;
    // For a partition, 0 doubles as the mark of an item that describe_partition refuses; for a
    // section the value is not read.
    std::uint32_t value;
};

// Counts destructor runs of test_image. It outlives each test, so a test that checks it sets it to
// 0 first.
int images_deleted = 0;

// Sectors of an in-memory disk: the sector source of a disk item.
class memory_disk : public smart_op_disk {
public:
    // Needs at least one full sector, since with fewer than 512 bytes the subtraction would wrap.
    // The 8192 sectors used below give last_sector 8191.
    explicit memory_disk(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
        sector_size = 512;
        last_sector = bytes_.size() / 512 - 1;
    }
    bool raw_op(int code, da_sector first, void* buffer, da_sector count, da_sector* done) override {
        // Cleared before the checks, so a refused transfer reports 0 sectors and not whatever the
        // caller had there.
        if (done)
            *done = 0;
        // Only reads are served, and the end may touch the end of the buffer: sector 8191 with
        // count 1 ends at 8192 * 512, which equals the size and passes, while sector 8192 is
        // refused.
        if (code != DISK_OP_READ || (first + count) * 512 > bytes_.size())
            return false;
        std::memcpy(buffer, bytes_.data() + first * 512, count * 512);
        if (done)
            *done = count;
        return true;
    }

private:
    std::vector<std::uint8_t> bytes_;
};

// A scripted image: it describes itself from the item list, answers with what a test put in its
// public fields, and records the calls made on it. The computer built from it owns it, so a
// pointer a test keeps is good only while that computer lives.
class test_image : public da_image_object {
public:
    explicit test_image(std::vector<item> items) : items_(std::move(items)) {}
    ~test_image() override { ++images_deleted; }

    // Returns 0 for success. The refusal comes before anything is written, so the entry and the
    // description of such an item stay as the caller passed them.
    std::uint32_t describe_partition(std::uint32_t i, da_fs_info* entry, da_partition_description& d) override {
        if (items_[i].value == 0)
            return 7;  // an item the image cannot describe
        // A partition of raw sectors.
        entry->params.sectorSize = 512;
        entry->params.start = items_[i].value;
        entry->params.partitionSize = 1000;
        entry->params.fsSize = 1000;
        // Blocks of one sector make block counts equal sector counts: 1000 blocks with 400 free
        // leave 600 sectors in use, the figure the sizing test relies on.
        entry->params.blockSize = 1;
        entry->params.blockCount = 1000;
        entry->params.freeBlocks = free_blocks;
        d[1] = 1;
        // Byte 8 comes back as the holder's type and byte 9 as its drive letter.
        d[8] = 0x06;
        d[9] = 'D';
        return 0;
    }
    std::uint32_t item_count() override { return static_cast<std::uint32_t>(items_.size()); }
    std::uint32_t item_kind(std::uint32_t i) override { return items_[i].kind; }
    // The two info answers differ, so reading 2 through DA_IMAGE_INFO_B also shows that the front
    // did not ask for the other one.
    std::uint32_t info_a(std::uint32_t) override { return 1; }
    std::uint32_t info_b(std::uint32_t) override { return 2; }
    // Lays the description out by byte offset, little-endian. The number at offset 0 is the item's
    // own; everything else is the same for each disk, so disks differ only in number.
    std::uint32_t describe_disk(std::uint32_t i, da_disk_description& d) override {
        Processor::Put32(d.data(), items_[i].value);
        Processor::Put32(d.data() + 4, 8191);
        // The shift binds tighter than the or: 63 stays in the low byte and 15 goes to the next,
        // giving 0x0F3F. The 15 is read back as the disk's highest_head.
        Processor::Put32(d.data() + 8, 63 | 15 << 8);
        Processor::Put32(d.data() + 16, 512);
        d[20] = 1;
        d[21] = 0x80;
        // Fills bytes 40 to 103, right up to the field at 104.
        std::memset(d.data() + 40, 'M', 64);  // no terminator: 63 bytes are kept
        Processor::Put32(d.data() + 104, 1);
        return 0;
    }
    const resizer::MessageRecord* check_partition(std::uint32_t, da_fs_info*) override { return nullptr; }
    // Answers null until a test fills sector0. Otherwise it builds a disk of 8192 sectors,
    // matching the last sector 8191 in describe_disk, with sector0 in front and zeros after it.
    // sector0 must hold at least 512 bytes, because that many are copied.
    std::unique_ptr<smart_op_disk> sector_source(std::uint32_t) override {
        if (sector0.empty())
            return nullptr;
        std::vector<std::uint8_t> bytes(8192 * 512);
        std::memcpy(bytes.data(), sector0.data(), 512);
        return std::make_unique<memory_disk>(std::move(bytes));
    }

    std::uint64_t size() override { return image_size; }
    // Keeps both arguments so that a test can check which cancel flag and hook were handed over,
    // then gives the prepared answer; null stands for success.
    const resizer::MessageRecord* run(resizer::CancelFlag cancel, da_step_progress_hook progress) override {
        ++runs;
        run_cancel = cancel;
        run_progress = progress;
        return run_answer;
    }
    void commit_over() override { ++commits_over; }
    // Writes the item's bytes at the target's place, as a restore would.
    const resizer::MessageRecord* restore(std::uint32_t i, resizer::PartitionParameters& target,
                                          const resizer::PartitionOptions&, std::uint8_t* modified) override {
        // Recorded before any outcome is decided, so a restore that fails is listed too.
        restored.push_back({i, target.start, target.partitionSize});
        if (restore_answer)
            return restore_answer;
        // The fill byte tells the items apart on the disk: item 1 writes 0xA1 throughout the
        // sector, item 2 writes 0xA2.
        std::vector<std::uint8_t> sector(512, static_cast<std::uint8_t>(0xA0 + i));
        // The cast is unchecked, so target.disk must point to a smart_op_disk or be null. The
        // write goes to target.start as a sector of the whole disk, not relative to the partition.
        auto* on = static_cast<smart_op_disk*>(target.disk);
        if (!on || !on->op(DISK_OP_WRITE, target.start, sector.data(), 1, nullptr))
            return resizer::msg::ResizeImpossible;
        *modified = 1;
        target.fsIndex = 0;
        // A boot record start is handed back only when the test asks for one; otherwise the first
        // entry is 0.
        target.bootRecords[0] = restored_boot_start ? target.start : 0;
        return nullptr;
    }
    // The count depends on the index, so disk image 0 has 100 sectors and disk image 1 has 101.
    std::uint64_t disk_image_sectors(std::int32_t index) override { return 100 + static_cast<std::uint64_t>(index); }
    const resizer::MessageRecord* write_disk_image(std::int32_t index, stddisk* target,
                                                   da_step_progress_hook) override {
        // Recorded ahead of the checks, with 0 as the last sector when there is no target. The
        // third field has no meaning for a disk image and stays 0.
        disk_images_written.push_back({static_cast<std::uint32_t>(index), target ? target->last_sector : 0, 0});
        // An empty sector0 makes the write fail, which is how a test gets an image that cannot
        // write its disk. Otherwise only sector 0, with the partition table in it, is written.
        if (!target || sector0.empty() || !target->op(DISK_OP_WRITE, 0, sector0.data(), 1, nullptr))
            return resizer::msg::ResizeImpossible;
        return nullptr;
    }

    // Item, first sector and count of each restore; image index and target
    // disk's last sector of each disk image written.
    struct call {
        std::uint32_t item;
        std::uint64_t first, count;
        // Lets whole lists of calls be compared in one EXPECT_EQ.
        bool operator==(const call&) const = default;
    };
    std::vector<call> restored, disk_images_written;
    // Not owned: the record a test points to must outlive the calls that return it. When set,
    // restore fails before it writes.
    const resizer::MessageRecord* restore_answer = nullptr;
    bool restored_boot_start = false;
    // Read while the partition is being described, so it has to be set before the image is opened,
    // as open_image does.
    std::uint64_t free_blocks = 0;
    std::vector<std::uint8_t> sector0;
    std::uint64_t image_size = 0;
    const resizer::MessageRecord* run_answer = nullptr;
    int runs = 0, commits_over = 0;
    resizer::CancelFlag run_cancel = nullptr;
    da_step_progress_hook run_progress = nullptr;

private:
    std::vector<item> items_;
};

constexpr std::uint32_t S = IMAGE_ITEM_SECTION, D = IMAGE_ITEM_DISK, P = IMAGE_ITEM_PARTITION;

// One row of the layout table: the items given to the image and what the computer should make of
// them.
struct layout_case {
    const char* name;
    std::vector<item> items;
    // Per disk in list order: its number, then the starts of its partitions.
    std::vector<std::vector<std::uint64_t>> disks;
    // The expected section_index: the position of the section in the item list, or 0 when the list
    // has none.
    std::int32_t section;
};

// Flattens the computer's linked lists into rows that can be compared, keeping list order, since
// the order is what the test is about.
std::vector<std::vector<std::uint64_t>> layout_of(const archive_computer& c) {
    std::vector<std::vector<std::uint64_t>> out;
    for (stddisk* d = c.disks.first; d; d = d->next) {
        std::vector<std::uint64_t> row{d->disk_number()};
        for (holder* h = d->holders.first; h; h = h->next)
            row.push_back(h->first);
        out.push_back(row);
    }
    return out;
}

TEST(ImageComputer, DisksAndPartitionsLandInTheirOrder) {
    // In the first case the partition at 63 has no disk item before it, so a disk numbered 0 is
    // expected to hold it. In the second the section is item 2, hence the index 2. In the last the
    // refused partition keeps start 0 and so sorts ahead of 63, although its item comes later.
    const layout_case cases[] = {
        {"partition before any disk", {{S, 0}, {P, 63}, {D, 1}, {P, 2048}}, {{0, 63}, {1, 2048}}, 0},
        {"disks by number, equal ones in item order", {{D, 2}, {D, 1}, {S, 0}, {D, 1}}, {{1}, {1}, {2}}, 2},
        {"partitions by start", {{D, 1}, {P, 63}, {P, 4096}, {P, 2048}}, {{1, 63, 2048, 4096}}, 0},
        {"an undescribable partition stays with zero size", {{D, 1}, {P, 63}, {P, 0}}, {{1, 0, 63}}, 0},
    };
    for (const layout_case& c : cases) {
        SCOPED_TRACE(c.name);
        archive_computer computer(std::make_unique<test_image>(c.items), nullptr);
        EXPECT_EQ(layout_of(computer), c.disks);
        EXPECT_EQ(computer.section_index, c.section);
    }
}

TEST(ImageComputer, AnImageDiskTransfersNothingAndItsComputerIsNotUsable) {
    images_deleted = 0;
    {
        // The inner scope ends the computer's life before the deletion count is checked.
        archive_computer computer(std::make_unique<test_image>(std::vector<item>{{D, 3}, {P, 2048}}), nullptr);
        EXPECT_FALSE(computer.is_usable());
        EXPECT_EQ(da_as_image_computer(&computer), &computer);
        stddisk* d = computer.disks.first;
        archive_disk* image_disk = da_as_image_disk(d);
        ASSERT_NE(image_disk, nullptr);
        EXPECT_TRUE(image_disk->described);
        EXPECT_EQ(d->disk_number(), 3u);
        EXPECT_EQ(d->last_sector, 8191u);
        EXPECT_EQ(d->highest_head, 15u);
        EXPECT_TRUE(d->has_bios_number);
        EXPECT_EQ(d->bios_number, 0x80u);
        EXPECT_EQ(d->model_text, std::string(63, 'M'));
        EXPECT_TRUE(d->has_tables());

        std::vector<std::uint8_t> buffer(512);
        // Starts at a value no transfer here could give, so the 0 expected below must have been
        // written by the disk.
        da_sector done = 99;
        EXPECT_FALSE(d->raw_op(DISK_OP_READ, 0, buffer.data(), 1, &done));
        EXPECT_EQ(done, 0u);
        EXPECT_FALSE(d->raw_op(DISK_OP_WRITE, 0, buffer.data(), 1, &done));
        // Unlike reads and writes, a request to reread the table succeeds, though it moves no
        // sectors.
        EXPECT_TRUE(d->raw_op(DISK_OP_REREAD_TABLE, 0, nullptr, 0, &done));

        // The partition: its place, type and letter from the description,
        // its parameters in its record, analysed by the image.
        holder* h = d->holders.first;
        archive_holder* p = da_as_image_holder(h);
        ASSERT_NE(p, nullptr);
        // The holder is in the disk's list, yet names no disk to transfer through. The sizing
        // tests below depend on this for their speed of 1.
        EXPECT_EQ(h->get_disk(), nullptr);
        EXPECT_EQ(h->count, 1000u);
        EXPECT_EQ(h->type(), 0x06u);
        EXPECT_TRUE(p->description_primary());
        EXPECT_EQ(h->letter_in_scheme(0), 'D');
        // A letter set later takes the place of the one from the description.
        h->set_letter_byte('K');
        EXPECT_EQ(h->letter_in_scheme(0), 'K');
        const virt_fs* record = da_get_virt_fs(h);
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->entry, nullptr);
        EXPECT_EQ(record->entry->image_holder, h);
        EXPECT_EQ(record->params.start, 2048u);
        EXPECT_EQ(record->extent_size, 1000u);
    }
    // Exactly one deletion: the computer destroyed the image it was given, and did so once.
    EXPECT_EQ(images_deleted, 1);
}

TEST(ImageComputer, ThePlainTwinReadsTheTablesThroughTheImage) {
    auto image = std::make_unique<test_image>(std::vector<item>{{D, 1}});
    // One FAT16 partition at 2048 of 4096 sectors.
    image->sector0.assign(512, 0);
    // The first entry of an MBR partition table is at byte 446. Within it, byte 4 is the type,
    // bytes 8 to 11 the first sector and bytes 12 to 15 the sector count; 0x55 0xAA at 510 closes
    // the sector.
    std::uint8_t* e = image->sector0.data() + 446;
    e[4] = 0x06;
    Processor::Put32(e + 8, 2048);
    Processor::Put32(e + 12, 4096);
    image->sector0[510] = 0x55;
    image->sector0[511] = 0xAA;
    // sector0 has to be filled before this line, since the move leaves the test no pointer to the
    // image.
    archive_computer computer(std::move(image), nullptr);
    auto* d = da_as_image_disk(computer.disks.first);
    ASSERT_NE(d, nullptr);
    arc_pln_disk* twin = d->plain_twin();
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(d->plain_twin(), twin);  // made once
    EXPECT_EQ(twin->last_sector, 8191u);
    std::vector<std::uint8_t> buffer(512);
    da_sector done = 0;
    EXPECT_TRUE(twin->op(DISK_OP_READ, 0, buffer.data(), 1, &done));
    EXPECT_EQ(buffer[510], 0x55);
    // The image lists no partition item here, so the entry found in this table can only come from
    // the sector 0 that the image's sector source supplies.
    auto* root = static_cast<table_holder*>(twin->model_table());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->entry[0].type(), 0x06);
    ASSERT_NE(root->entry[0].target, nullptr);
    EXPECT_EQ(root->entry[0].target->first, 2048u);
    EXPECT_EQ(root->entry[0].target->count, 4096u);

    // Without a sector source there is no twin.
    archive_computer other(std::make_unique<test_image>(std::vector<item>{{D, 1}}), nullptr);
    EXPECT_EQ(da_as_image_disk(other.disks.first)->plain_twin(), nullptr);
}

TEST(ImageComputer, TheFrontOpensOneFromAnImageObjectAndSelectsIt) {
    da_context_reset();
    images_deleted = 0;
    // A plain new, because the command takes an integer value. The computer it opens becomes the
    // owner, and the pointer is kept only to compare with and to set fields.
    auto* image = new test_image(std::vector<item>{{D, 1}, {P, 2048}, {P, 63}});
    da_command(DA_OPEN_IMAGE_COMPUTER, reinterpret_cast<da_value>(image));
    ASSERT_EQ(da_get_value(DA_ERROR), 0u);
    EXPECT_EQ(da_get_value(DA_IMAGE_COMPUTER), 1u);
    EXPECT_EQ(da_get_value(DA_IMAGE_INFO_B), 2u);
    EXPECT_EQ(da_get_value(DA_DISK_COUNT), 1u);
    archive_computer* computer = da_as_image_computer(da_current_computer());
    ASSERT_NE(computer, nullptr);
    EXPECT_EQ(computer->image(), image);
    // A partition of the image is analysed by the image, not read.
    holder* h = computer->disks.first->holders.first;
    EXPECT_EQ(da_image_analyse(da_get_virt_fs(h)->entry, h), nullptr);
    // Deselected before the delete, so that the front is not left with a current computer that no
    // longer exists.
    da_select_computer(nullptr);
    delete computer;
    EXPECT_EQ(images_deleted, 1);

    // A null image object is refused with an error and opens nothing.
    da_command(DA_OPEN_IMAGE_COMPUTER, 0);
    EXPECT_EQ(da_get_value(DA_ERROR), static_cast<da_value>(DA_ERR_NO_COMPUTER));
    da_context_reset();
}

std::vector<std::string> reported;

// Joins disk, holder, operation, code and text into one line, so an error with code 5 raised in
// operation 3 without a disk or holder reads "0 0 3 5 " and then its text. The last argument is
// dropped.
int record_error(da_value disk, da_value holder, std::uint32_t operation, std::uint8_t code, const char* text,
                 std::uint8_t) {
    reported.push_back(std::to_string(disk) + " " + std::to_string(holder) + " " + std::to_string(operation) + " " +
                       std::to_string(code) + " " + text);
    return 0;
}

// Matters mostly for its address, which the test compares with the hook the image received.
int no_progress(std::uint64_t, std::uint64_t) { return 0; }

// Collects the disks the front shows under the current image index. Clearing the selection first
// makes the walk start at the first disk, and the walk ends with no disk selected.
std::vector<std::uint32_t> disks_walked() {
    std::vector<std::uint32_t> numbers;
    da_select_disk(nullptr);
    for (da_command(DA_NEXT_DISK, 0); da_current_disk(); da_command(DA_NEXT_DISK, 0))
        numbers.push_back(da_current_disk()->disk_number());
    return numbers;
}

TEST(ImageComputer, TheImageIndexFiltersItsDisksAndItsImageRunsItsOwnJob) {
    // The reset leaves no computer selected, which is why the job below must fail.
    da_context_reset();
    da_command(DA_RUN_IMAGE_JOB, 0);
    EXPECT_EQ(da_get_value(DA_ERROR), static_cast<da_value>(DA_ERR_NO_COMPUTER));

    // Two sections, a disk in each.
    auto* image = new test_image(std::vector<item>{{S, 0}, {D, 1}, {P, 2048}, {S, 0}, {D, 2}, {P, 63}});
    // Chosen to divide evenly: at the speed 2000 set below, 10,000,000 * 1000 / 2000 gives the
    // expected amount of 5,000,000.
    image->image_size = 10'000'000;
    da_command(DA_OPEN_IMAGE_COMPUTER, reinterpret_cast<da_value>(image));
    ASSERT_EQ(da_get_value(DA_ERROR), 0u);
    archive_computer* computer = da_as_image_computer(da_current_computer());
    ASSERT_NE(computer, nullptr);

    // Selected, the computer shows its own (last) section.
    EXPECT_EQ(da_get_value(DA_IMAGE_INDEX), 3u);
    EXPECT_EQ(disks_walked(), (std::vector<std::uint32_t>{2}));
    // An index of -1 lifts the filter, and the disks of both sections are shown.
    da_command(DA_IMAGE_INDEX, static_cast<da_value>(-1));
    EXPECT_EQ(disks_walked(), (std::vector<std::uint32_t>{1, 2}));
    // Code 4 steps through the sections of the disks, then off the end.
    std::vector<std::int64_t> steps;
    for (int i = 0; i < 3; ++i) {
        da_command(DA_NEXT_IMAGE_INDEX, 0);
        steps.push_back(static_cast<std::int64_t>(da_get_value(DA_IMAGE_INDEX)));
    }
    // Stepping begins from the -1 set above, reaches items 0 and 3, and returns to -1, which is
    // also the unfiltered state.
    EXPECT_EQ(steps, (std::vector<std::int64_t>{0, 3, -1}));

    da_command(DA_IMAGE_SPEED, 2000);
    da_command(DA_IMAGE_SPEED, 0);  // changes nothing
    for (stddisk* d = computer->disks.first; d; d = d->next)
        EXPECT_EQ(d->speed, 2000u);

    // Sizing: the image's size at its first disk's speed.
    da_ctx().sizing = 1;
    da_command(DA_RUN_IMAGE_JOB, 0);
    ASSERT_EQ(da_get_value(DA_ERROR), 0u);
    const da_pending_op* op = da_pending_first();
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->code, DA_RUN_IMAGE_JOB);
    EXPECT_EQ(op->amount, 5'000'000u);
    // Sizing only records the operation; the image itself must not have been run.
    EXPECT_EQ(image->runs, 0);
    da_pending_clear();
    da_ctx().sizing = 0;

    // Real: the image runs with the front's cancel flag and progress hook;
    // its message is reported, a cancel is not.
    reported.clear();
    da_set_error_hook(record_error);
    da_set_step_progress_hook(no_progress);
    da_ctx().real = 1;
    const resizer::MessageRecord failed{5, "The image cannot be read"};
    const resizer::MessageRecord cancelled{resizer::kCodeCancelled, "Cancelled"};
    struct run_case {
        const resizer::MessageRecord* answer;
        da_value error;
        std::vector<std::string> reported;
    };
    // The three outcomes of a run: success, a cancel that counts as no error, and a failure. In
    // the expected line the 3 is the operation and the 5 is the record's own code.
    const run_case runs[] = {
        {nullptr, 0, {}},
        {&cancelled, 0, {}},
        {&failed, DA_ERR_OPERATION, {"0 0 3 5 The image cannot be read"}},
    };
    for (const run_case& c : runs) {
        reported.clear();
        image->run_answer = c.answer;
        da_command(DA_RUN_IMAGE_JOB, 0);
        EXPECT_EQ(da_get_value(DA_ERROR), c.error);
        EXPECT_EQ(reported, c.reported);
        EXPECT_EQ(image->run_cancel, da_cancel_requested);
        EXPECT_EQ(image->run_progress, no_progress);
    }
    // One run for each case; the sizing pass added none.
    EXPECT_EQ(image->runs, 3);
    da_ctx().real = 0;
    da_set_error_hook(nullptr);
    da_set_step_progress_hook(nullptr);

    // Has to come before the delete below, since the count is read from the image that the
    // computer owns.
    da_image_computers_commit_over();
    EXPECT_EQ(image->commits_over, 1);
    da_select_computer(nullptr);
    delete computer;
    da_context_reset();
}

// A partition or disk of an image copied onto a loop device: the image
// restores what the copy would read, and the records and references the
// copy leaves say so.
struct ImageRestore : ::testing::Test {
    // The order matters: the empty DOS label is written before da_init, so that discovery finds a
    // disk with a table, and the discovery settings name the loop device alone. A skip here leaves
    // loop null, and TearDown still runs.
    void SetUp() override {
        const std::string why = wipertest::LoopDevice::unavailable_reason();
        if (!why.empty())
            GTEST_SKIP() << why;
        if (!wipertest::have_program("sfdisk"))
            GTEST_SKIP() << "sfdisk missing";
        // 16 MiB, or 32768 sectors of 512 bytes, which leaves room for the partitions the tests
        // copy.
        loop = std::make_unique<wipertest::LoopDevice>(dir.file("disk.img"), 16ull << 20);
        ASSERT_TRUE(loop->ok());
        dev = loop->device();
        ASSERT_EQ(commit_probes::quiet("printf 'label: dos\\n' | sfdisk -q " + dev), 0);
        da_shutdown();
        da_context_reset();
        da_set_discovery_config(only({dev}));
        da_register_processors();
        reported.clear();
        da_set_error_hook(record_error);
        da_init(DA_INIT_LOGGED);
        target = commit_probes::disk_at(dev);
        ASSERT_NE(target, nullptr);
    }
    // Also runs after a skipped SetUp, so nothing here may depend on the loop device being there.
    // The front is shut down before the loop device is released, while its disks still exist.
    void TearDown() override {
        da_ctx().sizing = da_ctx().real = 0;
        da_pending_clear();
        da_shutdown();
        da_set_error_hook(nullptr);
        da_set_discovery_config(only({}));
        da_context_reset();
        loop.reset();
    }
    // Opens an image computer and selects its first disk's first partition.
    test_image* open_image(std::vector<item> items, std::uint64_t free_blocks = 0) {
        auto* image = new test_image(std::move(items));
        image->free_blocks = free_blocks;
        da_command(DA_OPEN_IMAGE_COMPUTER, reinterpret_cast<da_value>(image));
        EXPECT_EQ(da_get_value(DA_ERROR), 0u);
        computer = da_as_image_computer(da_current_computer());
        return image;
    }
    // Counts from 0 in list order, which is by start and not by item. The walk does not check for
    // the end, so n must be below the number of partitions on the first disk.
    void select_image_partition(int n) {
        stddisk* d = computer->disks.first;
        holder* h = d->holders.first;
        for (int i = 0; i < n; ++i)
            h = h->next;
        da_command(DA_DISK, d->handle());
        da_command(DA_HOLDER, h->identity());
        ASSERT_EQ(da_get_value(DA_ERROR), 0u);
    }
    // The copy of the image's partition into the loop device, planned in
    // the current mode.
    void copy_partition(int n = 0, std::uint32_t kind = DA_NEW_PARTITION_UNANALYSED) {
        select_image_partition(n);
        da_command(kind, 0);
        da_command(DA_EDIT_DISK, target->handle());
        ASSERT_EQ(da_get_value(DA_ERROR), 0u) << (da_ctx().last_message ? da_ctx().last_message->text : "");
        da_command(DA_END_EDIT, 0);
    }
    // Reads through the device node and not through the front's disk objects, so it shows what
    // really arrived. Bytes that could not be read stay 0.
    std::string first_sector_of(da_sector at) {
        std::vector<std::uint8_t> bytes(512);
        std::ifstream in(dev, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(at * 512));
        in.read(reinterpret_cast<char*>(bytes.data()), 512);
        return std::string(bytes.begin(), bytes.end());
    }

    wipertest::TempDir dir;
    std::unique_ptr<wipertest::LoopDevice> loop;
    std::string dev;
    stddisk* target = nullptr;
    archive_computer* computer = nullptr;
};

TEST_F(ImageRestore, APartitionCopiedFromAnImageIsRestoredByIt) {
    test_image* image = open_image({{D, 1}, {P, 2048}}, 400);
    // Sizing: one record of the copy, weighed by the 600 sectors the image
    // holds rather than all 1000 of a raw copy (at the speed 1 of a
    // partition with no disk behind it).
    da_ctx().sizing = 1;
    copy_partition(0, DA_NEW_PARTITION_KIND);
    ASSERT_EQ(da_get_value(DA_ERROR), 0u) << (da_ctx().last_message ? da_ctx().last_message->text : "");
    const da_pending_op* op = da_pending_first();
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->code, DA_NEW_PARTITION_KIND);
    EXPECT_EQ(op->next, nullptr);
    // The bounds separate the two ways of weighing: 600 sectors give 307,200,000 and a raw copy of
    // 1000 would give 512,000,000. The range leaves room for a small addition to the first.
    EXPECT_GE(op->amount, 600u * 512 * 1000);
    EXPECT_LT(op->amount, 1000u * 512 * 1000);
    EXPECT_TRUE(image->restored.empty());
    da_pending_clear();
    da_ctx().sizing = 0;
    // Opening the image made its computer the current one, so the local one is chosen again before
    // its disk is selected.
    da_command(DA_LOCAL_COMPUTER, 0);
    da_command(DA_DISK, target->handle());
    std::vector<holder*> planned = commit_probes::partitions(target);
    ASSERT_EQ(planned.size(), 1u);
    EXPECT_GE(planned[0]->count, 1000u);
}

TEST_F(ImageRestore, ARealCopyRestoresThePartitionAndPointsTheBootAreaAtIt) {
    test_image* image = open_image({{D, 1}, {P, 2048}, {P, 4096}});
    image->restored_boot_start = true;
    // Set by hand, since the boot area is expected to change for the first BIOS disk, number 0x80.
    target->has_bios_number = true;
    target->bios_number = 0x80;
    da_ctx().real = 1;
    copy_partition();
    EXPECT_EQ(da_get_value(DA_ERROR), 0u);
    EXPECT_EQ(reported, std::vector<std::string>{});
    ASSERT_EQ(image->restored.size(), 1u);
    // Items count from the disk at 0, so the first partition is item 1 and its fill byte is 0xA1.
    EXPECT_EQ(image->restored[0].item, 1u);
    std::vector<holder*> made = commit_probes::partitions(target);
    ASSERT_EQ(made.size(), 1u);
    // Where the copy lands is chosen by the edit, so the start is read from the result and not
    // assumed to be the image's 2048.
    const da_sector first = made[0]->first;
    EXPECT_EQ(image->restored[0].first, first);
    EXPECT_EQ(first_sector_of(first), std::string(512, static_cast<char>(0xA1)));
    // The loop device is the first BIOS disk; its empty record now names the copy.
    EXPECT_TRUE(target->boot_area_marked());
    EXPECT_EQ(target->boot_area()->start, first);
    EXPECT_EQ(target->boot_area()->bytes[0], 0x80);
    // The table reached the disk.
    EXPECT_EQ(commit_probes::output_of("sfdisk -d " + dev + " | grep -c start="), "1\n");

    // A record that names a partition already is left alone.
    copy_partition(1);
    EXPECT_EQ(da_get_value(DA_ERROR), 0u);
    ASSERT_EQ(image->restored.size(), 2u);
    EXPECT_EQ(image->restored[1].item, 2u);
    EXPECT_NE(image->restored[1].first, first);
    EXPECT_EQ(target->boot_area()->start, first);
    EXPECT_EQ(commit_probes::output_of("sfdisk -d " + dev + " | grep -c start="), "2\n");
}

TEST_F(ImageRestore, AFailedRestoreIsReportedAndLeavesNoPartition) {
    test_image* image = open_image({{D, 1}, {P, 2048}});
    const resizer::MessageRecord failed{5, "The image cannot be read"};
    // Makes restore give up before its write, with the table edit already under way.
    image->restore_answer = &failed;
    da_ctx().real = 1;
    copy_partition();
    EXPECT_EQ(da_get_value(DA_ERROR), static_cast<da_value>(DA_ERR_OPERATION));
    ASSERT_EQ(reported.size(), 1u);
    // Only the tail is compared, because the numbers in front depend on the disk and holder
    // involved.
    EXPECT_NE(reported[0].find("5 The image cannot be read"), std::string::npos);
    EXPECT_TRUE(commit_probes::partitions(target).empty());
}

TEST_F(ImageRestore, ADiskCopiedFromAnImageIsWrittenByIt) {
    // The image's disk holds one FAT16 partition at 2048 of 4096 sectors.
    auto* image = new test_image(std::vector<item>{{D, 1}, {P, 2048}});
    image->sector0.assign(512, 0);
    std::uint8_t* e = image->sector0.data() + 446;
    e[4] = 0x06;
    Processor::Put32(e + 8, 2048);
    Processor::Put32(e + 12, 4096);
    image->sector0[510] = 0x55;
    image->sector0[511] = 0xAA;
    da_command(DA_OPEN_IMAGE_COMPUTER, reinterpret_cast<da_value>(image));
    ASSERT_EQ(da_get_value(DA_ERROR), 0u);
    computer = da_as_image_computer(da_current_computer());
    stddisk* source = computer->disks.first;
    // The target is the selected disk and the source is passed as the value. The local computer is
    // selected first each time, as opening the image left the image computer current.
    const auto copy_disk = [&] {
        da_command(DA_LOCAL_COMPUTER, 0);
        da_command(DA_DISK, target->handle());
        da_command(DA_COPY_DISK, source->handle());
    };

    // Sizing: the partition's record is marked as restored, and the disk's
    // record weighs what the image writes.
    da_ctx().sizing = 1;
    copy_disk();
    ASSERT_EQ(da_get_value(DA_ERROR), 0u);
    std::vector<std::uint32_t> codes;
    std::uint32_t disk_amount = 0;
    for (const da_pending_op* op = da_pending_first(); op; op = op->next) {
        codes.push_back(op->code);
        if (op->code == DA_COPY_DISK)
            disk_amount = op->amount;
    }
    EXPECT_EQ(codes, (std::vector<std::uint32_t>{69, DA_COPY_DISK}));
    // 100 sectors at the speed of a partition with no disk behind it (1).
    EXPECT_EQ(disk_amount, 100u * 512 * 1000);
    EXPECT_TRUE(image->restored.empty());
    EXPECT_TRUE(image->disk_images_written.empty());
    da_pending_clear();
    da_ctx().sizing = 0;

    da_ctx().real = 1;
    copy_disk();
    EXPECT_EQ(da_get_value(DA_ERROR), 0u);
    EXPECT_EQ(reported, std::vector<std::string>{});
    // The count is 4096 from the table in sector0, not the 1000 that describe_partition gives, so
    // the restore follows the partition as the disk's own table lays it out.
    EXPECT_EQ(image->restored, (std::vector<test_image::call>{{1, 2048, 4096}}));
    EXPECT_EQ(image->disk_images_written, (std::vector<test_image::call>{{0, target->last_sector, 0}}));
    EXPECT_EQ(first_sector_of(2048), std::string(512, static_cast<char>(0xA1)));
    EXPECT_EQ(commit_probes::output_of("sfdisk -d " + dev + " | grep -o 'start=.*type=[0-9a-f]*'"),
              "start=        2048, size=        4096, type=6\n");

    // An image that cannot write its disk fails the copy.
    image->sector0.clear();
    reported.clear();
    copy_disk();
    EXPECT_EQ(da_get_value(DA_ERROR), static_cast<da_value>(DA_ERR_OPERATION));
}

}  // namespace image_computer_test
