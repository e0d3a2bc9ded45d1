// A disk smaller than one cylinder (64 KiB) holds no partition and not even
// free space the library lists: page 2 shows it as its disk box alone,
// which checks it whole, and the wipe covers every byte. The disk is an
// image file of the test's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "wiper_run.h"

namespace small_disk_test {

using wipertest::Box;
using wipertest::Events;
using wipertest::ReadText;

constexpr uint64_t kDiskBytes = 64 << 10;

TEST(SmallDisk, ADiskSmallerThanACylinderIsShownAndWipedWhole) {
    wipertest::TempDir dir;
    std::ofstream(dir.file("algoritm.ini"), std::ios::binary) << "[COMMON]\r\nCP = UTF-8\r\n\r\n[Ones]\r\nwrite = 0xFF\r\n";
    std::mt19937 random(7);
    std::string bytes(kDiskBytes, '\0');
    for (char& b : bytes) b = static_cast<char>(random() & 0x7f);
    std::ofstream(dir.file("small.img"), std::ios::binary) << bytes;

    Events probe;
    probe.page(0).key("Return").page(2).line("dump " + dir.file("p2"));
    ASSERT_EQ(wipertest::RunWiper(dir, dir.file("small.img"), probe).status, 0);
    const std::vector<Box> boxes = wipertest::Boxes(ReadText(dir.file("p2")));
    ASSERT_EQ(boxes.size(), 1u) << ReadText(dir.file("p2"));
    EXPECT_EQ(boxes[0].kind, 2u);

    Events road;
    road.page(0).key("Return").page(2).click(boxes[0]).line("wait idle 30").key("Return").page(3);
    road.key("Return").page(14).line("dump " + dir.file("p14")).key("Return");
    road.line(std::string("wait shown ") + wipertest::kFinalDialog + " 60").line("wait idle 30").key("Return");
    const auto run = wipertest::RunWiper(dir, dir.file("small.img"), road);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(ReadText(dir.file("p14")).find(": Wipe disk 1 (64 KB) with Ones"), std::string::npos)
        << ReadText(dir.file("p14"));
    EXPECT_EQ(ReadText(dir.file("small.img")), std::string(kDiskBytes, '\xff'));
}

}  // namespace small_disk_test
