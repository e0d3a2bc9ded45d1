// A FAT partition mounted read-write through FUSE (fusefat), chosen in the
// wizard and reached by keys alone. The daemon opens the partition without
// O_EXCL, so the wiper's exclusive open of the disk succeeds all the same:
// the run must still refuse before the first write, name what holds the
// partition, and change not one byte. Unmounted, the same partition is
// wiped as any other.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <string>

#include "loop_device.h"
#include "mounted_volume.h"
#include "partitioned_loop.h"
#include "widgets/gallery_run.h"
#include "wiper_run.h"

namespace fuse_mounted_partition_test {

using wipertest::Events;
using wipertest::ReadText;
using wipertest::Shell;

constexpr uint64_t kDiskBytes = 16 << 20;
constexpr uint64_t kSector = 512;
constexpr uint64_t kPartitionFirst = 10240;
constexpr uint64_t kPartitionSectors = 8192;
const char kTable[] = "label: dos\n2048,8192,83\n10240,8192,c\n18432,8192,83\n";

class FuseMountedPartition : public wipertest::PartitionedLoop {
protected:
    void SetUp() override {
        if (auto reason = wipertest::LoopDevice::unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
        if (::access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse";
        for (const char* tool : {"sfdisk", "partx", "mkfs.fat", "mknod", "fusefat", "pgrep"})
            if (!wipertest::have_program(tool)) GTEST_SKIP() << tool << " is not installed";
        MakeDisk(kDiskBytes, kTable);
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(Shell("mkfs.fat " + partition), 0);
        ASSERT_EQ(Shell("mkdir -p " + dir.file("mnt") + " && fusefat -o rw+ " + partition + " " + dir.file("mnt")), 0);
        mounted = true;
    }
    void TearDown() override {
        Unmount();
        PartitionedLoop::TearDown();
    }
    // Unmounts and waits until the daemon has let the partition go.
    void Unmount() {
        if (!mounted) return;
        Shell("umount " + dir.file("mnt"));
        mounted = false;
        for (int i = 0; i < 100 && Shell("pgrep -f " + dir.file("mnt")) == 0; ++i) ::usleep(100000);
    }

    bool mounted = false;
};

TEST_F(FuseMountedPartition, IsRefusedBeforeTheFirstWriteAndWipedOnceUnmounted) {
    const std::string image_before = wipertest::ImageHash(loop->image());
    const std::string written_before = wipertest::WrittenSectors(loop->device());
    const auto run = wipertest::RunWiper(dir, loop->device(), RefusedRoad());
    ASSERT_NE(ReadText(dir.file("p14")).find("1 of 1: Wipe partition 2 (FAT"), std::string::npos)
        << ReadText(dir.file("p14"));
    const std::string refusal = ReadText(dir.file("refusal"));
    EXPECT_NE(refusal.find("Disk 1 cannot be written, so nothing was wiped: the program fusefat (process "),
              std::string::npos)
        << refusal;
    EXPECT_NE(refusal.find(") holds /dev/" + name + "p2 open."), std::string::npos) << refusal;
    EXPECT_EQ(widgettest::CountWindows(refusal, "FXQDaPendingDialog", true), 0) << refusal;
    EXPECT_EQ(widgettest::CountWindows(ReadText(dir.file("after")), wipertest::kFinalDialog, true), 0);
    EXPECT_EQ(wipertest::WrittenSectors(loop->device()), written_before);
    EXPECT_EQ(wipertest::ImageHash(loop->image()), image_before);
    EXPECT_EQ(run.status, 3) << run.out;

    // What the daemon writes at its unmount is its own; the wipe comes after.
    Unmount();
    const std::string before = ReadText(loop->image());
    Events wipe = RoadToPartitionTwo();
    wipe.key("Return").line(std::string("wait shown ") + wipertest::kFinalDialog + " 60").line("wait idle 30");
    wipe.line("dump " + dir.file("final")).key("Return");
    const auto second = wipertest::RunWiper(dir, loop->device(), wipe);
    EXPECT_EQ(widgettest::CountWindows(ReadText(dir.file("final")), wipertest::kFinalDialog, true), 1)
        << ReadText(dir.file("final"));
    EXPECT_EQ(second.status, 0) << second.out;
    const std::string after = ReadText(loop->image());
    ASSERT_EQ(after.size(), before.size());
    const uint64_t first = kPartitionFirst * kSector, end = (kPartitionFirst + kPartitionSectors) * kSector;
    EXPECT_EQ(after.substr(first, end - first), std::string(end - first, '\xff'));
    EXPECT_EQ(after.substr(0, first), before.substr(0, first));
    EXPECT_EQ(after.substr(end), before.substr(end));
}

}  // namespace fuse_mounted_partition_test
