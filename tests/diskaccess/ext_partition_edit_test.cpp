// An ext3 partition moved and grown through the front's partition edit on a
// loop device: planned in the model, carried out by the commit, judged by
// sfdisk, e2fsck and the tree the kernel reads back.
#include "diskaccess/da_init.h"
#include "diskaccess/disk.h"
#include "diskaccess/front.h"
#include "diskaccess/hooks.h"
#include "front/command_log.h"
#include "front/front_context.h"
#include "front/fs_info.h"
#include "tables/holder.h"

#include "loop_device.h"
#include "mounted_volume.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "commit_probes.h"
#include "only_disks.h"

namespace ext_partition_edit_test {

namespace {

using namespace commit_probes;

// The fill has to give a move something to break. The 200 names in many need over 2 KiB of
// directory entries, so with 1 KiB blocks that directory spans several blocks, and the 2,000,000
// byte file is long enough to need indirect blocks. The setfattr failure is swallowed, so a
// machine without the tool still runs the rest.
const char kFill[] =
    "mkdir -p dir/sub many\n"
    "i=0; while [ $i -lt 200 ]; do echo \"file $i\" > many/f$i; i=$((i+1)); done\n"
    "head -c 2000000 /dev/urandom > dir/sub/data && ln dir/sub/data data.link && ln -s dir/sub/data data.sym\n"
    "setfattr -n user.tag -v kept many/f10 2>/dev/null || true\n";

wipertest::MountRequest Ext(const std::string& image, const wipertest::TempDir& dir) {
    return wipertest::mount_request(wipertest::MountKind::Ext, image, dir.file("mnt"));
}

}  // namespace

TEST(ExtPartitionEdit, Ext3PartitionMovesAndGrowsOnCommit) {
    std::string why = wipertest::LoopDevice::unavailable_reason();
    if (why.empty()) why = wipertest::mount_test_unavailable(wipertest::MountKind::Ext, {"sfdisk", "mke2fs", "e2fsck"});
    if (!why.empty()) GTEST_SKIP() << why;

    wipertest::TempDir dir;
    const std::string volume = dir.file("volume.img");
    // 20 MiB is 40960 sectors, exactly the size of the partition made below, so the file system
    // fills it.
    ASSERT_EQ(wipertest::make_image(volume, 20ull << 20, "mke2fs -F -q -t ext3 -b 1024 -I 128 -O ^resize_inode,^dir_index"),
              "");
    ASSERT_EQ(wipertest::in_mount(Ext(volume, dir), kFill), "");
    wipertest::Manifest before;
    ASSERT_EQ(wipertest::mount_manifest(Ext(volume, dir), &before), "");

    // Held by pointer so the device can be detached before the test ends.
    auto loop = std::make_unique<wipertest::LoopDevice>(dir.file("disk.img"), 96ull << 20);
    ASSERT_TRUE(loop->ok());
    const std::string dev = loop->device();
    ASSERT_EQ(quiet("printf 'label: dos\\nstart=2048, size=40960, type=83\\n' | sfdisk -q " + dev), 0);
    // With 512 byte blocks, seek=2048 puts the image at the partition's first sector; conv=notrunc
    // and the flush get it onto the device before discovery reads it.
    ASSERT_EQ(quiet("(dd if=" + volume + " of=" + dev + " bs=512 seek=2048 conv=notrunc && blockdev --flushbufs " + dev + ")"),
              0);

    da_shutdown();
    da_context_reset();
    // Must come before da_init, which finds its disks through this list; only the loop device may
    // be touched.
    da_set_discovery_config(only({dev}));
    da_register_processors();
    errors.clear();
    da_set_operation_hook(operation_hook);
    da_set_error_hook(error_hook);
    da_set_step_progress_hook(step_hook);
    da_init(DA_INIT_LOGGED);
    stddisk* disk = disk_at(dev);
    ASSERT_NE(disk, nullptr);
    ASSERT_EQ(partitions(disk).size(), 1u);

    da_command(DA_DISK, disk->handle());
    da_command(DA_HOLDER, partitions(disk).at(0)->identity());
    da_command(DA_EDIT_PARTITION, 0);
    ASSERT_EQ(da_get_value(DA_ERROR), 0u);
    // Over its own old place, towards the end of the disk, twice the size.
    da_command(DA_FIRST_SECTOR, 30720);
    // The new place is sectors 30720 to 112639 and the old one 2048 to 43007. They share 12288
    // sectors, so a plain copy from the front would overwrite data not yet read.
    da_command(DA_SECTOR_COUNT, 81920);
    ASSERT_EQ(da_get_value(DA_ERROR), 0u);
    // Read while the edit is open; without one these codes fail with error 1.
    const da_value start = da_get_value(DA_EDIT_RESULT_START);
    const da_value size = da_get_value(DA_EDIT_RESULT_SIZE);
    EXPECT_EQ(start, 30720u);
    EXPECT_GE(size, 81920u);
    da_command(DA_END_EDIT, 0);
    EXPECT_EQ(da_get_value(DA_ERROR), 0u);
    EXPECT_EQ(da_commit(), 0u);
    EXPECT_EQ(errors, std::vector<std::string>{});
    da_shutdown();
    da_set_operation_hook(nullptr);
    da_set_error_hook(nullptr);
    da_set_step_progress_hook(nullptr);
    da_set_discovery_config(only({}));
    da_context_reset();

    const std::string dump = output_of("sfdisk -d " + dev + " | grep 'start='");
    // sfdisk pads numbers to twelve columns, so seven spaces fit a size of five digits.
    EXPECT_NE(dump.find("start=       30720, size=       " + std::to_string(size)), std::string::npos) << dump;
    const std::string moved = dir.file("moved.img");
    // The new extent is copied out while the loop device still exists; the checks below work on
    // the copy.
    ASSERT_EQ(quiet("dd if=" + dev + " of=" + moved + " bs=512 skip=30720 count=" + std::to_string(size)), 0);
    loop.reset();
    EXPECT_EQ(quiet("e2fsck -fn " + moved), 0) << output_of("e2fsck -fn " + moved + " 2>&1");
    wipertest::Manifest after;
    ASSERT_EQ(wipertest::mount_manifest(Ext(moved, dir), &after), "");
    EXPECT_EQ(after.comparable(), before.comparable());
    // The leading 0 turns empty output into the number 0, so the check fails instead of stoull
    // throwing. 81920 sectors are 40960 blocks of 1 KiB.
    EXPECT_GE(std::stoull("0" + output_of("dumpe2fs -h " + moved + " 2>/dev/null | sed -n 's/^Block count: *//p'")),
              81920u / 2);
}

}  // namespace ext_partition_edit_test
