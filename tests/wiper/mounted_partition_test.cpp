// A partition the system has mounted, chosen in the wizard and reached by
// keys alone: the run refuses its disk before the first write, in words,
// and not one byte of the device changes. The partition is an ext2 volume
// of the test's own loop device, mounted read-write by the kernel.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cstdint>
#include <string>

#include "loop_device.h"
#include "mounted_volume.h"
#include "partitioned_loop.h"
#include "widgets/gallery_run.h"
#include "wiper_run.h"

namespace mounted_partition_test {

using wipertest::ReadText;
using wipertest::Shell;

constexpr uint64_t kDiskBytes = 16 << 20;
const char kTable[] = "label: dos\n2048,8192,83\n10240,8192,83\n18432,8192,83\n";

class MountedPartition : public wipertest::PartitionedLoop {
protected:
    void SetUp() override {
        if (auto reason = wipertest::ext_mount_unavailable(); !reason.empty()) GTEST_SKIP() << reason;
        for (const char* tool : {"sfdisk", "partx", "mkfs.ext2", "mknod", "fsfreeze"})
            if (!wipertest::have_program(tool)) GTEST_SKIP() << tool << " is not installed";
        MakeDisk(kDiskBytes, kTable);
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(Shell("mkfs.ext2 -q " + partition), 0);
        ASSERT_EQ(Shell("mkdir -p " + dir.file("mnt") + " && mount -t ext2 " + partition + " " + dir.file("mnt")), 0);
        mounted = true;
        ASSERT_EQ(Shell("echo kept > " + dir.file("mnt/file") + " && sync"), 0);
        // Still mounted read-write, but frozen: the kernel writes nothing of
        // its own to it while the wiper runs, so every written sector counts.
        ASSERT_EQ(Shell("fsfreeze -f " + dir.file("mnt")), 0);
        frozen = true;
    }
    void TearDown() override {
        if (frozen) Shell("fsfreeze -u " + dir.file("mnt"));
        if (mounted) ::umount(dir.file("mnt").c_str());
        PartitionedLoop::TearDown();
    }

    bool mounted = false;
    bool frozen = false;
};

TEST_F(MountedPartition, TheRunRefusesItsDiskBeforeTheFirstWrite) {
    const std::string image_before = wipertest::ImageHash(loop->image());
    const std::string written_before = wipertest::WrittenSectors(loop->device());
    const auto run = wipertest::RunWiper(dir, loop->device(), RefusedRoad());
    ASSERT_NE(ReadText(dir.file("p14")).find("1 of 1: Wipe partition 2 (ext2"), std::string::npos)
        << ReadText(dir.file("p14"));
    const std::string refusal = ReadText(dir.file("refusal"));
    EXPECT_NE(refusal.find("Disk 1 cannot be written, so nothing was wiped"), std::string::npos) << refusal;
    // What holds it is named: the kernel's mount of the partition.
    EXPECT_NE(refusal.find("/dev/" + name + "p2 is mounted at " + dir.file("mnt") + " (ext2)."), std::string::npos)
        << refusal;
    // No run began: no pending dialog, no question about a sector.
    EXPECT_EQ(widgettest::CountWindows(refusal, "FXQDaPendingDialog", true), 0) << refusal;
    EXPECT_EQ(refusal.find("could not be written."), std::string::npos) << refusal;
    EXPECT_EQ(widgettest::CountWindows(ReadText(dir.file("after")), wipertest::kFinalDialog, true), 0);
    EXPECT_EQ(wipertest::WrittenSectors(loop->device()), written_before);
    // Judged while the volume is still mounted (its unmount writes to it).
    EXPECT_EQ(wipertest::ImageHash(loop->image()), image_before);
    EXPECT_EQ(ReadText(dir.file("mnt/file")), "kept\n");
    // Nothing was wiped of what was chosen: a failure to a script.
    EXPECT_EQ(run.status, 3) << run.out;
}

}  // namespace mounted_partition_test
