// An NTFS partition that ntfs-3g filled, moved and grown through the
// partition edit on a loop device and committed; sfdisk shows the new
// place, the ntfs-3g tools judge the volume and its files are unchanged.
#include "disk/cancel_flag.h"
#include "disk/computer.h"
#include "diskaccess/da_init.h"
#include "diskaccess/disk.h"
#include "diskaccess/front.h"
#include "diskaccess/hooks.h"
#include "front/command_log.h"
#include "front/front_context.h"
#include "front/fs_info.h"
#include "tables/holder.h"

#include "commit_probes.h"
#include "loop_device.h"
#include "mounted_volume.h"
#include "only_disks.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ntfs_partition_edit_test {

namespace {

using namespace commit_probes;
using wipertest::run_captured;
using wipertest::shell_quote;

da_value error() { return da_get_value(DA_ERROR); }

// Each call names the same mount point in dir, whatever the image, so one mount has to be over
// before the next request is used.
wipertest::MountRequest Ntfs(const std::string& image, const wipertest::TempDir& dir) {
    return wipertest::mount_request(wipertest::MountKind::Ntfs, image, dir.file("mnt"));
}

}  // namespace

TEST(NtfsPartitionEdit, MovedAndGrownPartitionKeepsItsFiles) {
    std::string why = wipertest::LoopDevice::unavailable_reason();
    if (why.empty())
        why = wipertest::mount_test_unavailable(wipertest::MountKind::Ntfs, {"sfdisk", "mkntfs", "ntfsfix", "ntfsresize"});
    if (!why.empty()) GTEST_SKIP() << why;

    // The volume is made and filled in an image of its own, then placed at
    // sector 2048 of the disk.
    wipertest::TempDir dir;
    // In 512-byte sectors, so 16 MiB. The size=32768 in the sfdisk script below has to stay equal
    // to it: dd later copies the whole volume into that partition.
    const std::uint64_t count = 32768;
    const std::string volume = dir.file("volume.img");
    ASSERT_EQ(wipertest::make_image(volume, count * 512, "mkntfs -F -f -Q -q -s 512 -c 4096"), "");
    // The content covers several cases for the final comparison: a directory with six hundred
    // entries, a file of 3,000,000 random bytes, and a hard link that gives this file a second
    // name in another directory.
    ASSERT_EQ(wipertest::in_mount(Ntfs(volume, dir),
                                  "mkdir many && i=0; while [ $i -lt 600 ]; do echo $i > many/f$i; i=$((i+1)); done\n"
                                  "head -c 3000000 /dev/urandom > big && ln big many/link\n"),
              "");
    wipertest::Manifest before;
    ASSERT_EQ(wipertest::mount_manifest(Ntfs(volume, dir), &before), "");

    // 64 MiB are 131072 sectors. The edit below asks for sectors up to 10240 + 65536 = 75776, so
    // the disk has room for it.
    wipertest::LoopDevice loop(dir.file("disk.img"), 64ull << 20);
    ASSERT_TRUE(loop.ok());
    const std::string dev = loop.device();
    ASSERT_EQ(quiet("printf 'label: dos\\nstart=2048, size=32768, type=7\\n' | sfdisk -q " + dev), 0);
    ASSERT_EQ(quiet("dd if=" + shell_quote(volume) + " of=" + dev + " bs=512 seek=2048 conv=notrunc"), 0);
    // Writes out and drops the kernel's buffers for the device, so that later reads come from the
    // device itself.
    quiet("blockdev --flushbufs " + dev);

    da_shutdown();
    da_context_reset();
    da_set_discovery_config(only({dev}));
    da_register_processors();
    // The list and the hook are in place before da_init, so errors reported during discovery count
    // against the check after the commit too.
    errors.clear();
    da_set_error_hook(error_hook);
    da_init(DA_INIT_LOGGED);
    stddisk* disk = disk_at(dev);
    ASSERT_NE(disk, nullptr);
    ASSERT_EQ(partitions(disk).size(), 1u);

    // Overlapping its old place, larger.
    da_command(DA_DISK, disk->handle());
    da_command(DA_HOLDER, partitions(disk).at(0)->identity());
    ASSERT_EQ(error(), 0u);
    // The sector commands that follow apply to the edit opened here, until DA_END_EDIT. The old
    // place is 2048 to 34815 and the wanted one 10240 to 75775, so sectors 10240 to 34815 belong
    // to both and the copy must not overwrite data it has yet to read.
    da_command(DA_EDIT_PARTITION, 0);
    ASSERT_EQ(error(), 0u);
    da_command(DA_FIRST_SECTOR, 10240);
    da_command(DA_SECTOR_COUNT, 65536);
    ASSERT_EQ(error(), 0u);
    // The edit may settle on other values than those asked for, so its result is read while it is
    // still open. The checks on the disk below use these two numbers and not the requested ones.
    const da_value start = da_get_value(DA_EDIT_RESULT_START);
    const da_value size = da_get_value(DA_EDIT_RESULT_SIZE);
    EXPECT_GE(start, 10240u);
    EXPECT_GE(size, 60000u);
    da_command(DA_END_EDIT, 0);
    EXPECT_EQ(error(), 0u);
    EXPECT_EQ(da_commit(), 0u);
    EXPECT_EQ(errors, std::vector<std::string>{});
    da_shutdown();
    da_set_error_hook(nullptr);
    da_set_discovery_config(only({}));
    da_context_reset();

    const std::string dump = output_of("sfdisk -d " + dev);
    // sfdisk pads the numbers in its dump on the left to twelve characters: a start of 10240 has
    // five digits and gets seven blanks. The subtraction needs numbers of at most twelve digits,
    // which a disk of this size cannot exceed.
    EXPECT_NE(dump.find("start=" + std::string(12 - std::to_string(start).size(), ' ') + std::to_string(start) +
                        ", size=" + std::string(12 - std::to_string(size).size(), ' ') + std::to_string(size)),
              std::string::npos)
        << dump;
    // The volume is cut out at its new place with exactly the partition's new size, so the tools
    // see it as they would see the partition.
    const std::string moved = dir.file("moved.img");
    ASSERT_EQ(quiet("dd if=" + dev + " of=" + shell_quote(moved) + " bs=512 skip=" + std::to_string(start) +
                    " count=" + std::to_string(size)),
              0);
    std::string out;
    EXPECT_EQ(run_captured("ntfsfix -n " + shell_quote(moved), &out), 0) << out;
    EXPECT_EQ(run_captured("ntfsresize --check --force " + shell_quote(moved), &out), 0) << out;
    wipertest::Manifest after;
    ASSERT_EQ(wipertest::mount_manifest(Ntfs(moved, dir), &after), "");
    EXPECT_EQ(after.comparable(), before.comparable());
}

}  // namespace ntfs_partition_edit_test
