// The disk copy on two loop devices: the model takes the source's layout at
// once, the disks only on commit; then the target holds the same tables, a
// FAT partition that its own checker accepts with the same files, and a
// partition of unknown content byte for byte.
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
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "commit_probes.h"
#include "only_disks.h"
#include "front/front_context.h"

namespace disk_copy_test {

namespace {

using namespace commit_probes;
using wipertest::run_command;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Sectors [first, first + count) of a device, as bytes.
std::string sectors(const std::string& device, std::uint64_t first, std::uint64_t count) {
    std::ifstream in(device, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(first * 512));
    std::string bytes(count * 512, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// The partition lines of sfdisk's dump with the device's name taken out.
std::string layout(const std::string& device) {
    return output_of("sfdisk -d " + device + " | grep 'start=' | sed 's|^" + device + "p\\?||'");
}


struct DiskCopy : ::testing::Test {
    void SetUp() override {
        const std::string why = wipertest::LoopDevice::unavailable_reason();
        if (!why.empty())
            GTEST_SKIP() << why;
        for (const char* tool : {"sfdisk", "mkfs.fat", "fsck.fat", "mcopy", "mtype"})
            if (!wipertest::have_program(tool))
                GTEST_SKIP() << tool << " missing";
        source = std::make_unique<wipertest::LoopDevice>(dir.file("source.img"), 16ull << 20);
        target = std::make_unique<wipertest::LoopDevice>(dir.file("target.img"), 20ull << 20);
        ASSERT_TRUE(source->ok() && target->ok());
        const std::string& s = source->device();
        const std::string& t = target->device();
        // Source: a FAT partition with two files, and a logical partition of random bytes.
        ASSERT_EQ(quiet("printf 'label: dos\\nstart=2048, size=8192, type=6\\nstart=10240, size=22528, type=5\\n"
                        "start=12288, size=8192, type=83\\n' | sfdisk -q " + s), 0);
        ASSERT_EQ(quiet("mkfs.fat -F 16 -s 1 -n SOURCE --offset 2048 " + s + " 4096"), 0);
        ASSERT_EQ(quiet("printf 'first file\\n' > " + dir.file("a.txt") + " && head -c 100000 /dev/urandom > " +
                        dir.file("b.bin")), 0);
        const std::string image = s + "@@" + std::to_string(2048 * 512);
        ASSERT_EQ(quiet("MTOOLS_SKIP_CHECK=1 mcopy -i " + image + " " + dir.file("a.txt") + " " +
                        dir.file("b.bin") + " ::"), 0);
        ASSERT_EQ(quiet("dd if=/dev/urandom of=" + s + " bs=512 seek=12288 count=8192 conv=notrunc"), 0);
        // Target: something of its own that the copy must leave alone until the commit.
        ASSERT_EQ(quiet("head -c " + std::to_string(20 << 20) + " /dev/urandom > " + t), 0);
        ASSERT_EQ(quiet("printf 'label: dos\\nstart=4096, size=34816, type=83\\n' | sfdisk -q " + t), 0);
        quiet("blockdev --flushbufs " + s);
        quiet("blockdev --flushbufs " + t);
        target_before = layout(t);
        target_fat_before = sectors(t, 2048, 8192);

        da_shutdown();  // whatever an earlier test left in the log goes
        da_context_reset();
        da_set_discovery_config(only({s, t}));
        da_register_processors();
        notices.clear();
        cancel_on_progress = false;
        da_set_operation_hook(operation_hook);
        da_set_step_progress_hook(step_hook);
        errors.clear();
        da_set_error_hook(error_hook);
        da_init(DA_INIT_LOGGED);
        ASSERT_NE(disk_at(s), nullptr);
        ASSERT_NE(disk_at(t), nullptr);
    }
    void TearDown() override {
        da_shutdown();
        da_set_operation_hook(nullptr);
        da_set_step_progress_hook(nullptr);
        da_set_error_hook(nullptr);
        da_set_discovery_config(only({}));
        da_context_reset();
        source.reset();
        target.reset();
    }
    // Copies the source onto the target in the model.
    void copy() {
        da_command(DA_DISK, disk_at(target->device())->handle());
        da_command(DA_COPY_DISK, disk_at(source->device())->handle());
        EXPECT_EQ(da_get_value(DA_ERROR), 0u);
    }
    std::string target_partition_file(std::uint64_t first, std::uint64_t count, const char* name) {
        const std::string path = dir.file(name);
        std::ofstream(path, std::ios::binary) << sectors(target->device(), first, count);
        return path;
    }

    wipertest::TempDir dir;
    std::unique_ptr<wipertest::LoopDevice> source;
    std::unique_ptr<wipertest::LoopDevice> target;
    std::string target_before;
    std::string target_fat_before;
};

TEST_F(DiskCopy, CommittedCopyHasTheSameTablesFilesAndBytes) {
    copy();
    // The model shows the source's layout on the target at once.
    std::vector<holder*> made = partitions(disk_at(target->device()));
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->first, 2048u);
    EXPECT_EQ(made[1]->first, 12288u);
    EXPECT_EQ(da_get_virt_fs(made[0])->options.fsIndex, 6);
    // Nothing has reached the target before the commit.
    EXPECT_EQ(layout(target->device()), target_before);
    EXPECT_TRUE(sectors(target->device(), 2048, 8192) == target_fat_before);

    // The sizing replay records the copy with the source's table sectors as
    // its amount: the first track and the one logical table.
    da_rebuild_model(1, false);
    const stddisk* s = disk_at(source->device());
    std::vector<std::uint32_t> codes;
    const da_pending_op* copy_record = nullptr;
    for (const da_pending_op* op = da_pending_first(); op; op = op->next) {
        codes.push_back(op->code);
        if (op->code == DA_COPY_DISK)
            copy_record = op;
    }
    EXPECT_EQ(codes, (std::vector<std::uint32_t>{69, 69, DA_COPY_DISK}));
    ASSERT_NE(copy_record, nullptr);
    EXPECT_EQ(copy_record->amount,
              da_operation_amount(DA_COPY_DISK, copy_record->copies[0].get(), copy_record->copies[1].get(), nullptr,
                                  s->sectors_per_track + 1u, 0));
    EXPECT_EQ(layout(target->device()), target_before);

    EXPECT_EQ(da_commit(), 0u);
    EXPECT_EQ(errors, std::vector<std::string>{});
    EXPECT_EQ(notices, (std::vector<std::uint32_t>{69, 69, DA_COPY_DISK, DA_COMMIT_DONE_NOTICE}));
    EXPECT_EQ(layout(target->device()), layout(source->device()));
    EXPECT_TRUE(sectors(target->device(), 12288, 8192) == sectors(source->device(), 12288, 8192));

    const std::string fat = target_partition_file(2048, 8192, "copied.img");
    EXPECT_EQ(quiet("fsck.fat -n " + fat), 0) << output_of("fsck.fat -n " + fat + " 2>&1");
    EXPECT_EQ(output_of("MTOOLS_SKIP_CHECK=1 mtype -i " + fat + " ::A.TXT"), "first file\n");
    EXPECT_EQ(quiet("MTOOLS_SKIP_CHECK=1 mcopy -i " + fat + " ::B.BIN " + dir.file("b.out")), 0);
    EXPECT_TRUE(read_file(dir.file("b.out")) == read_file(dir.file("b.bin")));

    // The re-read model agrees.
    made = partitions(disk_at(target->device()));
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(da_get_virt_fs(made[0])->params.fsIndex, 6);
}

TEST_F(DiskCopy, CopiedPartitionsKeepTheirIdentitiesOverRebuilds) {
    copy();
    auto identities = [&] {
        std::vector<std::uint32_t> list;
        for (holder* h : partitions(disk_at(target->device())))
            list.push_back(h->identity());
        return list;
    };
    const std::vector<std::uint32_t> first = identities();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0] % 2, 0u);  // made by an operation
    for (std::uint32_t sizing : {0u, 1u, 0u}) {
        da_rebuild_model(sizing, false);
        EXPECT_EQ(identities(), first) << "sizing " << sizing;
    }
}

TEST_F(DiskCopy, BootTrackCopyKeepsTheTargetsTable) {
    // Boot code and the rest of the first track of the source, recognisable.
    ASSERT_EQ(quiet("printf 'BOOTCODE' | dd of=" + source->device() + " bs=1 conv=notrunc"), 0);
    ASSERT_EQ(quiet("head -c " + std::to_string(62 * 512) + " /dev/urandom | dd of=" + source->device() +
                    " bs=512 seek=1 conv=notrunc"), 0);
    quiet("blockdev --flushbufs " + source->device());
    da_command(DA_DISK, disk_at(target->device())->handle());
    da_command(DA_COPY_BOOT_TRACK, disk_at(source->device())->handle());
    EXPECT_EQ(da_get_value(DA_ERROR), 0u);
    EXPECT_EQ(sectors(target->device(), 0, 1).substr(0, 8).find("BOOTCODE"), std::string::npos);
    EXPECT_EQ(da_commit(), 0u);
    const std::string zero = sectors(target->device(), 0, 1);
    EXPECT_TRUE(zero.compare(0, 426, sectors(source->device(), 0, 1), 0, 426) == 0);
    EXPECT_EQ(layout(target->device()), target_before);
    EXPECT_TRUE(sectors(target->device(), 1, 62) == sectors(source->device(), 1, 62));
}

// An overlay disk as the target: its sector 0 holds the overlay's entry
// (type 0x55) and its table lives in sector 1, which the model reads as its
// sector 0. Sectors 0 and 1 are then one real sector, and either copy would
// write the source's first track over the table: both are refused in the
// model, and again at the commit, which fails with the reason before any
// write; the target keeps every byte and its table.
TEST_F(DiskCopy, CopiesOntoAnOverlayDiskAreRefusedBeforeAnyWrite) {
    const std::string& t = target->device();
    da_shutdown();
    std::string zero = sectors(t, 0, 1);
    std::ofstream(dir.file("table.bin"), std::ios::binary) << zero;
    std::string overlay(512, '\0');
    overlay[446 + 4] = 0x55;
    overlay[446 + 8] = 1;    // from sector 1
    overlay[446 + 12] = 62;  // 62 sectors
    overlay[510] = 0x55;
    overlay[511] = static_cast<char>(0xAA);
    std::ofstream(dir.file("overlay.bin"), std::ios::binary) << overlay;
    ASSERT_EQ(quiet("dd if=" + dir.file("table.bin") + " of=" + t + " bs=512 seek=1 conv=notrunc"), 0);
    ASSERT_EQ(quiet("dd if=" + dir.file("overlay.bin") + " of=" + t + " bs=512 conv=notrunc"), 0);
    quiet("blockdev --flushbufs " + t);
    da_init(DA_INIT_LOGGED);
    ASSERT_TRUE(disk_at(t)->sector0_remapped());
    ASSERT_EQ(partitions(disk_at(t)).size(), 1u);
    const std::string before = sectors(t, 0, 64);
    const std::string partition_before = sectors(t, 4096, 64);

    for (std::uint32_t code : {DA_COPY_DISK, DA_COPY_BOOT_TRACK}) {
        da_command(DA_DISK, disk_at(t)->handle());
        da_command(code, disk_at(source->device())->handle());
        EXPECT_EQ(da_get_value(DA_ERROR), static_cast<da_value>(DA_ERR_UNSUITABLE_DISK)) << code;
        EXPECT_EQ(partitions(disk_at(t)).size(), 1u) << code;
        errors.clear();
        notices.clear();
        EXPECT_EQ(da_commit(), static_cast<std::uint32_t>(DA_ERR_OPERATION)) << code;
        ASSERT_EQ(errors.size(), 1u) << code;
        EXPECT_NE(errors[0].find("overlay"), std::string::npos) << errors[0];
        EXPECT_EQ(notices, std::vector<std::uint32_t>{DA_COMMIT_DONE_NOTICE}) << code;
        EXPECT_TRUE(sectors(t, 0, 64) == before) << code;
        EXPECT_TRUE(sectors(t, 4096, 64) == partition_before) << code;
        // The table is read back through the overlay as it was.
        EXPECT_TRUE(disk_at(t)->sector0_remapped()) << code;
        ASSERT_EQ(partitions(disk_at(t)).size(), 1u) << code;
        EXPECT_EQ(partitions(disk_at(t))[0]->first, 4096u) << code;
    }
}

TEST_F(DiskCopy, AFailedPartitionCopyStopsTheCommitAndLeavesTheTargetEmpty) {
    copy();
    // The source's file system breaks between the plan and the commit.
    ASSERT_EQ(quiet("head -c 512 /dev/zero | dd of=" + source->device() + " bs=512 seek=2048 conv=notrunc"), 0);
    quiet("blockdev --flushbufs " + source->device());
    EXPECT_EQ(da_commit(), 8u);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(notices, (std::vector<std::uint32_t>{69, DA_COMMIT_DONE_NOTICE}));
    EXPECT_EQ(output_of("sfdisk -d " + target->device() + " | grep -c 'size= *[1-9]'"), "0\n");
}

TEST_F(DiskCopy, UnsuitableSourcesAreRefused) {
    stddisk* s = disk_at(source->device());
    stddisk* t = disk_at(target->device());
    const struct {
        stddisk* onto;
        da_value from;
        std::uint32_t error;
    } cases[] = {
        {t, t->handle(), 11},           // onto itself
        {t, 9999, 11},                  // no such disk
        {s, t->handle(), 11},           // the target's layout does not fit on the smaller source
    };
    for (const auto& c : cases) {
        da_command(DA_DISK, c.onto->handle());
        da_command(DA_COPY_DISK, c.from);
        EXPECT_EQ(da_get_value(DA_ERROR), c.error) << c.from;
    }
    // Nothing changed in the model.
    EXPECT_EQ(partitions(t).size(), 1u);
    EXPECT_EQ(partitions(s).size(), 2u);
}

TEST_F(DiskCopy, CancelDuringTheCopyLeavesTheTargetEmpty) {
    copy();
    cancel_on_progress = true;
    EXPECT_EQ(da_commit(), static_cast<std::uint32_t>(DA_ERR_OPERATION));
    EXPECT_TRUE(da_commit_cancelled());
    // No tables over partitions that were never written.
    EXPECT_EQ(layout(target->device()).find("type=6"), std::string::npos);
    EXPECT_EQ(output_of("sfdisk -d " + target->device() + " | grep -c 'size= *[1-9]'"), "0\n");
    EXPECT_TRUE(partitions(disk_at(target->device())).empty());
}

}  // namespace

}  // namespace disk_copy_test
