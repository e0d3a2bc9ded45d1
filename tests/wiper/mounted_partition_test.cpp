// A partition the system has mounted, chosen in the wizard and reached by
// keys alone: the run refuses its disk before the first write, in words,
// and not one byte of the device changes. The partition is an ext2 volume
// of the test's own loop device, mounted read-write by the kernel.
#include <gtest/gtest.h>

#include <sys/mount.h>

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

namespace mounted_partition_test {

using wipertest::Events;
using wipertest::ReadText;
using wipertest::Shell;

constexpr uint64_t kDiskBytes = 16 << 20;
const char kTable[] = "label: dos\n2048,8192,83\n10240,8192,83\n18432,8192,83\n";
const char kAlgorithms[] = "[COMMON]\r\nCP = UTF-8\r\n\r\n[Ones]\r\nwrite = 0xFF\r\n";

std::string ImageHash(const std::string& path) {
    const std::string bytes = ReadText(path);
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

class MountedPartition : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto reason = wipertest::ext_mount_unavailable(); !reason.empty()) GTEST_SKIP() << reason;
        for (const char* tool : {"sfdisk", "partx", "mkfs.ext2", "mknod", "fsfreeze"})
            if (!wipertest::have_program(tool)) GTEST_SKIP() << tool << " is not installed";
        std::ofstream(dir.file("algoritm.ini"), std::ios::binary) << kAlgorithms;
        loop = std::make_unique<wipertest::LoopDevice>(dir.file("disk.img"), kDiskBytes);
        ASSERT_TRUE(loop->ok());
        std::ofstream(dir.file("table")) << kTable;
        ASSERT_EQ(Shell("sfdisk -q " + loop->device() + " < " + dir.file("table")), 0);
        // The kernel's partition devices: a node of the test's own for the second.
        if (Shell("partx -a " + loop->device()) != 0) GTEST_SKIP() << "the kernel gives the loop device no partitions";
        const std::string name = loop->device().substr(loop->device().rfind('/') + 1);
        const std::string numbers = ReadText("/sys/block/" + name + "/" + name + "p2/dev");
        const auto colon = numbers.find(':');
        ASSERT_NE(colon, std::string::npos) << numbers;
        partition = dir.file("partition2");
        ASSERT_EQ(Shell("mknod " + partition + " b " + numbers.substr(0, colon) + " " + numbers.substr(colon + 1)), 0);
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
        if (loop) Shell("partx -d " + loop->device());
    }

    wipertest::TempDir dir;
    std::unique_ptr<wipertest::LoopDevice> loop;
    std::string partition;
    bool mounted = false;
    bool frozen = false;
};

TEST_F(MountedPartition, TheRunRefusesItsDiskBeforeTheFirstWrite) {
    const std::string image_before = ImageHash(loop->image());
    const std::string written_before = WrittenSectors(loop->device());
    Events road;
    road.page(0).key("Return").page(2);
    road.key("Tab").key("Tab").key("Tab").key("Right").key("Right").key("Right").key("space").key("Return").page(13);
    road.key("Up").key("Up").key("space").key("Return").page(3).key("Return").page(14).line("dump " + dir.file("p14"));
    road.key("Return").line("wait shown FXQMessageBox 60").line("wait idle 30").line("dump " + dir.file("refusal"));
    road.key("Return").line("wait hidden FXQMessageBox 30").line("wait idle 30").line("dump " + dir.file("after"));
    const auto run = wipertest::RunWiper(dir, loop->device(), road);
    ASSERT_NE(ReadText(dir.file("p14")).find("1 of 1: Wipe partition 2 (ext2"), std::string::npos)
        << ReadText(dir.file("p14"));
    const std::string refusal = ReadText(dir.file("refusal"));
    EXPECT_NE(refusal.find("Disk 1 cannot be written, so nothing was wiped"), std::string::npos) << refusal;
    // What holds it is named: the kernel's mount of the partition.
    const std::string name = loop->device().substr(loop->device().rfind('/') + 1);
    EXPECT_NE(refusal.find("/dev/" + name + "p2 is mounted at " + dir.file("mnt") + " (ext2)."), std::string::npos)
        << refusal;
    // No run began: no pending dialog, no question about a sector.
    EXPECT_EQ(widgettest::CountWindows(refusal, "FXQDaPendingDialog", true), 0) << refusal;
    EXPECT_EQ(refusal.find("could not be written."), std::string::npos) << refusal;
    EXPECT_EQ(widgettest::CountWindows(ReadText(dir.file("after")), wipertest::kFinalDialog, true), 0);
    EXPECT_EQ(WrittenSectors(loop->device()), written_before);
    // Judged while the volume is still mounted (its unmount writes to it).
    EXPECT_EQ(ImageHash(loop->image()), image_before);
    EXPECT_EQ(ReadText(dir.file("mnt/file")), "kept\n");
    // Nothing was wiped of what was chosen: a failure to a script.
    EXPECT_EQ(run.status, 3) << run.out;
}

}  // namespace mounted_partition_test
