#pragma once
// End-to-end runs over a loop device of the test's own that carries a
// partition table: the kernel is told of its partitions, and a node in the
// test's folder stands for the second, for the test to format and mount.
// With what such a test judges by: the image's hash and the sectors the
// device has written.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "loop_device.h"
#include "sha256.h"
#include "temp_dir.h"
#include "wiper_run.h"

namespace wipertest {

// The algorithm file of these runs: Ones alone, 0xFF written once.
inline constexpr const char* kOnesAlgorithm = "[COMMON]\r\nCP = UTF-8\r\n\r\n[Ones]\r\nwrite = 0xFF\r\n";

inline std::string ImageHash(const std::string& path) {
    const std::string bytes = ReadText(path);
    Sha256 hash;
    hash.update(bytes.data(), bytes.size());
    return hash.hex();
}

class PartitionedLoop : public ::testing::Test {
protected:
    // The algorithm file, the loop device of `bytes` with the sfdisk
    // `table` (over `image`, else disk.img in the test's folder), and the
    // node for its second partition. Skips when the kernel gives the loop
    // device no partitions: the caller returns when IsSkipped() or
    // HasFatalFailure().
    void MakeDisk(uint64_t bytes, const std::string& table, const std::string& image = "") {
        std::ofstream(dir.file("algoritm.ini"), std::ios::binary) << kOnesAlgorithm;
        loop = std::make_unique<LoopDevice>(image.empty() ? dir.file("disk.img") : image, bytes);
        ASSERT_TRUE(loop->ok());
        std::ofstream(dir.file("table")) << table;
        ASSERT_EQ(Shell("sfdisk -q " + loop->device() + " < " + dir.file("table")), 0);
        if (Shell("partx -a " + loop->device()) != 0) GTEST_SKIP() << "the kernel gives the loop device no partitions";
        name = loop->device().substr(loop->device().rfind('/') + 1);
        const std::string numbers = ReadText("/sys/block/" + name + "/" + name + "p2/dev");
        const auto colon = numbers.find(':');
        ASSERT_NE(colon, std::string::npos) << numbers;
        partition = dir.file("partition2");
        ASSERT_EQ(Shell("mknod " + partition + " b " + numbers.substr(0, colon) + " " + numbers.substr(colon + 1)), 0);
    }
    void TearDown() override {
        if (loop) Shell("partx -d " + loop->device());
    }

    // Page 14 with partition `number` of the disk queued.
    static Events RoadToPartition(int number) {
        Events road;
        road.page(0).key("Return").page(2);
        road.key("Tab").key("Tab").key("Tab");
        // The first step selects the disk's box, each next one the box right of it.
        for (int i = 0; i <= number; ++i) road.key("Right");
        road.key("space").key("Return").page(13);
        road.key("Up").key("Up").key("space").key("Return").page(3).key("Return").page(14);
        return road;
    }
    static Events RoadToPartitionTwo() { return RoadToPartition(2); }
    // Page 14 dumped as "p14" and Next, which is refused: dumped with the
    // message box up ("refusal") and once it is answered ("after").
    Events RefusedRoad(int number = 2) const {
        Events road = RoadToPartition(number);
        road.line("dump " + dir.file("p14"));
        road.key("Return").line("wait shown FXQMessageBox 60").line("wait idle 30").line("dump " + dir.file("refusal"));
        road.key("Return").line("wait hidden FXQMessageBox 30").line("wait idle 30").line("dump " + dir.file("after"));
        return road;
    }

    TempDir dir;
    std::unique_ptr<LoopDevice> loop;
    std::string name;  // the loop device's, as /sys/block has it
    std::string partition;
};

}  // namespace wipertest
