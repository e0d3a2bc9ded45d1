// A FAT partition mounted read-write through FUSE (fusefat), chosen in the
// wizard and reached by keys alone. The daemon opens the partition without
// O_EXCL, so the wiper's exclusive open of the disk succeeds all the same:
// the run must still refuse before the first write, name what holds the
// partition, and change not one byte. Unmounted, the same partition is
// wiped as any other.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "loop_device.h"
#include "mounted_volume.h"
#include "sha256.h"
#include "temp_dir.h"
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
const char kAlgorithms[] = "[COMMON]\r\nCP = UTF-8\r\n\r\n[Ones]\r\nwrite = 0xFF\r\n";

std::string ImageHash(const std::string& bytes) {
    wipertest::Sha256 hash;
    hash.update(bytes.data(), bytes.size());
    return hash.hex();
}

// The sectors written to the whole device so far (partitions included).
std::string WrittenSectors(const std::string& device) {
    const std::string name = device.substr(device.rfind('/') + 1);
    std::ifstream stat("/sys/block/" + name + "/stat");
    std::string field;
    for (int i = 0; i < 7 && stat >> field; ++i) {
    }
    return field;
}

class FuseMountedPartition : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto reason = wipertest::LoopDevice::unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
        if (::access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse";
        for (const char* tool : {"sfdisk", "partx", "mkfs.fat", "mknod", "fusefat", "pgrep"})
            if (!wipertest::have_program(tool)) GTEST_SKIP() << tool << " is not installed";
        std::ofstream(dir.file("algoritm.ini"), std::ios::binary) << kAlgorithms;
        loop = std::make_unique<wipertest::LoopDevice>(dir.file("disk.img"), kDiskBytes);
        ASSERT_TRUE(loop->ok());
        std::ofstream(dir.file("table")) << kTable;
        ASSERT_EQ(Shell("sfdisk -q " + loop->device() + " < " + dir.file("table")), 0);
        if (Shell("partx -a " + loop->device()) != 0) GTEST_SKIP() << "the kernel gives the loop device no partitions";
        name = loop->device().substr(loop->device().rfind('/') + 1);
        const std::string numbers = ReadText("/sys/block/" + name + "/" + name + "p2/dev");
        const auto colon = numbers.find(':');
        ASSERT_NE(colon, std::string::npos) << numbers;
        partition = dir.file("partition2");
        ASSERT_EQ(Shell("mknod " + partition + " b " + numbers.substr(0, colon) + " " + numbers.substr(colon + 1)), 0);
        ASSERT_EQ(Shell("mkfs.fat " + partition), 0);
        ASSERT_EQ(Shell("mkdir -p " + dir.file("mnt") + " && fusefat -o rw+ " + partition + " " + dir.file("mnt")), 0);
        mounted = true;
    }
    void TearDown() override {
        Unmount();
        if (loop) Shell("partx -d " + loop->device());
    }
    // Unmounts and waits until the daemon has let the partition go.
    void Unmount() {
        if (!mounted) return;
        Shell("umount " + dir.file("mnt"));
        mounted = false;
        for (int i = 0; i < 100 && Shell("pgrep -f " + dir.file("mnt")) == 0; ++i) ::usleep(100000);
    }
    // Page 14 with partition 2 of the disk queued, then Next.
    static Events Road() {
        Events road;
        road.page(0).key("Return").page(2);
        road.key("Tab").key("Tab").key("Tab").key("Right").key("Right").key("Right").key("space").key("Return").page(13);
        road.key("Up").key("Up").key("space").key("Return").page(3).key("Return").page(14);
        return road;
    }

    wipertest::TempDir dir;
    std::unique_ptr<wipertest::LoopDevice> loop;
    std::string name;
    std::string partition;
    bool mounted = false;
};

TEST_F(FuseMountedPartition, IsRefusedBeforeTheFirstWriteAndWipedOnceUnmounted) {
    const std::string image_before = ImageHash(ReadText(loop->image()));
    const std::string written_before = WrittenSectors(loop->device());
    Events road = Road();
    road.line("dump " + dir.file("p14"));
    road.key("Return").line("wait shown FXQMessageBox 60").line("wait idle 30").line("dump " + dir.file("refusal"));
    road.key("Return").line("wait hidden FXQMessageBox 30").line("wait idle 30").line("dump " + dir.file("after"));
    const auto run = wipertest::RunWiper(dir, loop->device(), road);
    ASSERT_NE(ReadText(dir.file("p14")).find("1 of 1: Wipe partition 2 (FAT"), std::string::npos)
        << ReadText(dir.file("p14"));
    const std::string refusal = ReadText(dir.file("refusal"));
    EXPECT_NE(refusal.find("Disk 1 cannot be written, so nothing was wiped: the program fusefat (process "),
              std::string::npos)
        << refusal;
    EXPECT_NE(refusal.find(") holds /dev/" + name + "p2 open."), std::string::npos) << refusal;
    EXPECT_EQ(widgettest::CountWindows(refusal, "FXQDaPendingDialog", true), 0) << refusal;
    EXPECT_EQ(widgettest::CountWindows(ReadText(dir.file("after")), wipertest::kFinalDialog, true), 0);
    EXPECT_EQ(WrittenSectors(loop->device()), written_before);
    EXPECT_EQ(ImageHash(ReadText(loop->image())), image_before);
    EXPECT_EQ(run.status, 3) << run.out;

    // What the daemon writes at its unmount is its own; the wipe comes after.
    Unmount();
    const std::string before = ReadText(loop->image());
    Events wipe = Road();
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
