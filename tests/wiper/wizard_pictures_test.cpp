// The wizard's pages as a user sees them, at 8, 16 and 32 bits per pixel:
// the header of the pages with the gradient frame (page 2 here) and the
// summary page, pictures kept with WIPER_PICTURES=DIR.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "loop_device.h"
#include "temp_dir.h"
#include "widgets/gallery_run.h"
#include "widgets/window_dump.h"
#include "wiper_run.h"

namespace wizard_pictures_test {

using wipertest::Events;

constexpr uint64_t kDiskBytes = 64ull << 20;
constexpr char kAlgorithms[] = "[COMMON]\r\nCP = UTF-8\r\n\r\n[Zeros]\r\nwrite = 0x00\r\n";

bool Near(uint32_t got, uint32_t want, int tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((got >> shift) & 0xff) - int((want >> shift) & 0xff)) > tolerance) return false;
    return true;
}

class WizardPictures : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto reason = wipertest::LoopDevice::unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
        if (wipertest::Shell("command -v sfdisk") != 0) GTEST_SKIP() << "sfdisk is not installed";
        std::ofstream(dir.file("algoritm.ini"), std::ios::binary) << kAlgorithms;
        loop = std::make_unique<wipertest::LoopDevice>(dir.file("disk.img"), kDiskBytes);
        ASSERT_TRUE(loop->ok());
        ASSERT_EQ(wipertest::Shell("printf 'label: dos\\nstart=2048, size=16384, type=83\\nstart=18432, "
                                   "size=30000, type=83\\n' | sfdisk -q " + loop->device()),
                  0);
    }
    void Keep(const std::string& png) {
        if (const char* keep = std::getenv("WIPER_PICTURES")) wipertest::Shell("cp " + png + " " + keep);
    }

    wipertest::TempDir dir;
    std::unique_ptr<wipertest::LoopDevice> loop;
};

// The header of pages 2 to 13 is the gradient frame with the page's texts
// on it, whatever back colour the page record gives the header's widgets:
// they stand without windows of their own inside the frame, and such
// widgets paint no background. So the themed screens show the gradient
// from the wizard's blue at the left to its darker blue at the right, and
// 8 bits the frame's own plain colour; the light yellow of the records
// (0xFFA8FFFF) shows nowhere, and the near-white title stays readable.
// Page 14's side column holds its banner and logo whole.
TEST_F(WizardPictures, PageTwoHeaderAndPageFourteen) {
    const wipertest::WizardLayout layout = wipertest::ProbeLayout(dir, loop->device());
    ASSERT_GT(layout.next.w, 0);
    const auto second =
        std::find_if(layout.boxes.begin(), layout.boxes.end(), [](const wipertest::Box& b) { return b.partition == 2; });
    ASSERT_NE(second, layout.boxes.end());
    for (const char* bpp : {"8", "16", "32"}) {
        SCOPED_TRACE(bpp);
        const std::string p2 = dir.file(std::string("page2_") + bpp + ".png");
        const std::string p14 = dir.file(std::string("page14_") + bpp + ".png");
        Events events;
        events.page(0).key("Return").page(2).click(*second).line("dump " + dir.file("d2")).line("shot " + p2);
        events.click(layout.next).page(13).click(layout.next).page(3).click(layout.next).page(14);
        events.line("shot " + p14).line("dump " + dir.file("d14"));
        const auto run = wipertest::RunWiper(dir, loop->device(), events, std::string("mem:1024x768x") + bpp);
        ASSERT_EQ(run.status, 0) << run.out;
        Keep(p2);
        Keep(p14);
        const std::vector<windowdump::DumpedWindow> windows = windowdump::ReadWindowDump(wipertest::ReadText(dir.file("d2")));
        const auto header = std::find_if(windows.begin(), windows.end(), [](const windowdump::DumpedWindow& w) {
            return w.name == "FXQGradientFrame" && w.shown();
        });
        ASSERT_NE(header, windows.end());
        const widgettest::PngPixels picture = widgettest::ReadPngPixels(p2);
        int yellow = 0, light = 0;
        for (int32_t y = header->y; y < header->y + header->h; ++y)
            for (int32_t x = header->x; x < header->x + header->w; ++x) {
                const uint32_t rgb = picture.at(x, y);
                yellow += Near(rgb, 0xFFFFA8, 24);
                light += Near(rgb, 0xFAFAFF, 24);
            }
        EXPECT_EQ(yellow, 0);
        EXPECT_GT(light, 100);  // the title and the description
        // Below the texts, at the frame's left and right ends.
        const int32_t y = header->y + header->h - 3;
        const uint32_t left = picture.at(header->x + 2, y), right = picture.at(header->x + header->w - 3, y);
        if (std::string(bpp) == "8") {
            EXPECT_EQ(left, right) << std::hex << left << " " << right;
            EXPECT_TRUE(Near(left, 0x2850A0, 48)) << std::hex << left;
        } else {
            EXPECT_TRUE(Near(left, 0x3366CC, 12)) << std::hex << left;
            EXPECT_TRUE(Near(right, 0x2850A0, 12)) << std::hex << right;
        }
        EXPECT_EQ(widgettest::ReadPngPixels(p14).width, 1024);
        // Page 14's side column: the banner above the logo, neither over
        // the other (the logo once hid the banner's last rows in a notch).
        std::vector<windowdump::DumpedWindow> pictures;
        for (const windowdump::DumpedWindow& w : windowdump::ReadWindowDump(wipertest::ReadText(dir.file("d14"))))
            if (w.name == "FXLabel" && w.text.empty() && w.shown() && w.w >= 90 && w.h >= 90) pictures.push_back(w);
        ASSERT_EQ(pictures.size(), 2u) << wipertest::ReadText(dir.file("d14"));
        EXPECT_LE(pictures[0].y + pictures[0].h, pictures[1].y) << pictures[0].h << " high at " << pictures[0].y;
    }
}

}  // namespace wizard_pictures_test
