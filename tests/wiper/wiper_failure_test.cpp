// The wiper's runs that do not end in a plain success, and the runs over
// file systems: a medium that stops taking writes, a cancel the user
// confirmed, no usable disk, FAT partitions formatted again, the last of
// many algorithms. Every device is the test's own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "loop_device.h"
#include "temp_dir.h"
#include "widgets/gallery_run.h"
#include "widgets/window_dump.h"
#include "wiper_run.h"

namespace wiper_failure_test {

using wipertest::Box;
using wipertest::DumpedPage;
using wipertest::Events;
using wipertest::ReadText;
using wipertest::Shell;

const char kFailureAlgorithms[] =
    "[COMMON]\r\nCP = UTF-8\r\n\r\n"
    "[Long]\r\nwrite = 0x00\r\nwrite = 0xFF\r\nwrite = 0x00\r\nverify = previous\r\n";

using wipertest::FullMedium;

class WiperFailures : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto reason = wipertest::LoopDevice::unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
        std::ofstream(dir.file("algoritm.ini"), std::ios::binary) << kFailureAlgorithms;
    }
    std::string Dump(const std::string& name) { return ReadText(dir.file(name)); }
    // Page 0 to page 14 with the disk checked (a disk without partitions
    // skips page 13).
    Events ToSchedule(const wipertest::WizardLayout& layout) {
        Events events;
        events.page(0).click(layout.next).page(2).click(layout.boxes.at(0)).click(layout.next).page(3);
        events.click(layout.next).page(14);
        return events;
    }

    wipertest::TempDir dir;
};

// A script whose lines end while the committing worker's question shows:
// the question is closed as any box left open at the end is, so the run
// stops there and ends, never waiting for a key nobody will press.
TEST_F(WiperFailures, AWorkersQuestionLeftOpenAtTheEndOfTheLinesEndsTheRun) {
    FullMedium medium(dir.file("full"));
    ASSERT_TRUE(medium.ok());
    const wipertest::WizardLayout layout = wipertest::ProbeLayout(dir, medium.device());
    ASSERT_EQ(layout.boxes.size(), 2u);
    Events events = ToSchedule(layout);
    events.click(layout.next).line("wait shown FXQMessageBox 30").line("wait idle 30");
    events.line("dump " + dir.file("question"));
    const auto run = wipertest::RunWiper(dir, medium.device(), events, wipertest::kScreen, "", "timeout 300 env");
    EXPECT_EQ(run.status, 3) << run.out;
    EXPECT_NE(Dump("question").find("could not be written"), std::string::npos) << Dump("question");
}

// A write the medium refuses: Cancel at the question, or Ignore all and the
// run that then goes on; either way the error box, no final dialog, and an
// exit status a script can tell from success.
TEST_F(WiperFailures, AFailedWriteEndsInTheErrorBox) {
    FullMedium medium(dir.file("full"));
    ASSERT_TRUE(medium.ok());
    const wipertest::WizardLayout layout = wipertest::ProbeLayout(dir, medium.device());
    ASSERT_EQ(layout.boxes.size(), 2u);  // the disk and its free space
    const struct {
        const char* name;
        std::vector<std::string> keys;
        const char* text;
        int status;
    } rows[] = {
        {"cancel", {"Tab", "Tab", "Tab", "Return"}, "", 3},
        {"ignore all", {"Tab", "Tab", "Return"}, "Sector 8192 of disk 1 could not be written.", 5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Events events = ToSchedule(layout);
        // The committing worker asks from inside its call to the screen, and
        // waits for the answer: a script waits for the question as for any
        // other box, the run idle while it shows.
        events.click(layout.next).line("wait shown FXQMessageBox 30").line("wait idle 30");
        for (const std::string& key : row.keys) events.key(key);
        // After Ignore all the rest of the disk fails sector by sector, a
        // quarter of a millisecond each in the loop driver, more under load.
        events.line("wait hidden FXQDaPendingDialog 240").line("wait shown FXQMessageBox 30").line("wait idle 30");
        events.line("dump " + dir.file("error")).key("Return").line("wait idle 30").line("dump " + dir.file("after"));
        const auto run = wipertest::RunWiper(dir, medium.device(), events);
        EXPECT_EQ(run.status, row.status) << run.out;
        const std::string error = Dump("error");
        std::string text, buttons;
        const std::vector<windowdump::DumpedWindow> windows = windowdump::ReadWindowDump(error);
        for (const windowdump::DumpedWindow& window : windows) {
            // The text view inside the shown box.
            bool in_box = false;
            for (int up = window.parent; up >= 0 && !in_box; up = windows[up].parent)
                in_box = windows[up].name == "FXQMessageBox" && windows[up].shown();
            if (in_box && window.name == "FXQTextView") text = window.text;
            if (in_box && window.name == "FXButton") buttons += window.text + ";";
        }
        EXPECT_EQ(buttons, "OK;") << error;
        EXPECT_FALSE(text.empty()) << error;
        if (*row.text) {
            text.erase(std::remove(text.begin(), text.end(), ','), text.end());
            EXPECT_EQ(text, row.text) << error;
        }
        EXPECT_EQ(widgettest::CountWindows(error, wipertest::kFinalDialog, true), 0) << error;
        EXPECT_EQ(widgettest::CountWindows(Dump("after"), wipertest::kFinalDialog, true), 0);
        EXPECT_EQ(widgettest::CountWindows(Dump("after"), "FXQMessageBox", true), 0);
    }
}

// A cancel the user confirmed in the pending dialog: no box at all, and the
// status of a run cancelled after it began.
TEST_F(WiperFailures, AConfirmedCancelShowsNoFinalDialog) {
    wipertest::LoopDevice loop(dir.file("big.img"), 256 << 20);
    ASSERT_TRUE(loop.ok());
    const wipertest::WizardLayout layout = wipertest::ProbeLayout(dir, loop.device());
    ASSERT_FALSE(layout.boxes.empty());
    Events events = ToSchedule(layout);
    events.click(layout.next).line("wait shown FXQDaPendingDialog 30").key("Escape");
    events.line("wait shown FXQMessageBox 30").key("Return");
    events.line("wait hidden FXQDaPendingDialog 60").line("wait idle 30").line("dump " + dir.file("after"));
    const auto run = wipertest::RunWiper(dir, loop.device(), events);
    EXPECT_EQ(run.status, 4) << run.out;
    const std::string after = Dump("after");
    EXPECT_EQ(widgettest::CountWindows(after, wipertest::kFinalDialog, true), 0) << after;
    EXPECT_EQ(widgettest::CountWindows(after, "FXQMessageBox", true), 0) << after;
}

// An algorithm file with a line that cannot be read: the run starts with a
// box naming the file and the line, and the algorithm whose section holds
// it is not offered; the next one is.
TEST_F(WiperFailures, AnUnreadableAlgorithmLineIsReported) {
    wipertest::LoopDevice loop(dir.file("disk.img"), 16 << 20);
    ASSERT_TRUE(loop.ok());
    const wipertest::WizardLayout layout = wipertest::ProbeLayout(dir, loop.device());
    ASSERT_FALSE(layout.boxes.empty());
    std::ofstream(dir.file("algoritm.ini"), std::ios::binary | std::ios::trunc)
        << "[COMMON]\r\nCP = UTF-8\r\n\r\n"
           "[Ones, verified]\r\n;Ones, then read back.\r\nwrite = 0xFF\r\nverfy = previous\r\n\r\n"
           "[Zeros]\r\nwrite = 0x00\r\n";
    Events events;
    events.line("wait shown FXQMessageBox 30").line("wait idle 30").line("dump " + dir.file("box")).key("Return");
    events.page(0).click(layout.next).page(2).click(layout.boxes.at(0)).click(layout.next).page(3);
    events.line("dump " + dir.file("p3"));
    const auto run = wipertest::RunWiper(dir, loop.device(), events);
    EXPECT_EQ(run.status, 0) << run.out;
    std::string text;
    const std::vector<windowdump::DumpedWindow> windows = windowdump::ReadWindowDump(Dump("box"));
    for (const windowdump::DumpedWindow& window : windows)
        if (window.name == "FXQTextView" && window.shown()) text += window.text;
    EXPECT_NE(text.find("Line 7 of the algorithm file \"algoritm.ini\" could not be read"), std::string::npos)
        << Dump("box");
    EXPECT_EQ(DumpedPage(Dump("p3")), 3);
    EXPECT_EQ(widgettest::FirstShown(Dump("p3"), "FXTextField", "FXComboBox").text, "Zeros") << Dump("p3");
}

// A scan that finds no usable disk says so; the wizard still comes, and
// cannot get past page 2.
TEST_F(WiperFailures, NoUsableDisk) {
    std::ofstream(dir.file("empty.img"));
    Events events;
    events.line("wait shown FXQMessageBox 30").line("wait idle 30").line("dump " + dir.file("problem")).key("Return");
    events.page(0).key("Return").page(2).line("dump " + dir.file("disks"));
    const auto run = wipertest::RunWiper(dir, dir.file("empty.img"), events);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_GT(widgettest::CountWindows(Dump("problem"), "FXQMessageBox", true), 0);
    EXPECT_EQ(DumpedPage(Dump("disks")), 2);
    EXPECT_FALSE(widgettest::FirstShown(Dump("disks"), "FXQWizardButton", "FXWiperWizard", 68).enabled());
}

// Two FAT partitions wiped and formatted again: each is a clean, empty
// file system afterwards.
TEST_F(WiperFailures, FormattedPartitionsAreCleanAndEmpty) {
    if (Shell("command -v sfdisk && command -v mkfs.fat && command -v fsck.vfat && command -v mcopy") != 0)
        GTEST_SKIP() << "sfdisk, mkfs.fat, fsck.vfat or mtools is not installed";
    constexpr uint64_t kFirst[] = {2048, 34816};
    constexpr uint64_t kSectors = 32768;
    wipertest::LoopDevice loop(dir.file("fat.img"), 64 << 20);
    ASSERT_TRUE(loop.ok());
    std::ofstream(dir.file("table")) << "label: dos\n2048,32768,6\n34816,32768,6\n";
    ASSERT_EQ(Shell("sfdisk -q " + loop.device() + " < " + dir.file("table")), 0);
    std::ofstream(dir.file("note.txt")) << "data to be destroyed\n";
    for (uint64_t first : kFirst) {
        ASSERT_EQ(Shell("mkfs.fat -F 16 --offset=" + std::to_string(first) + " " + loop.device() + " " +
                        std::to_string(kSectors / 2)),
                  0);
        ASSERT_EQ(Shell("mcopy -i " + loop.device() + "@@" + std::to_string(first * 512) + " " + dir.file("note.txt") +
                        " ::NOTE.TXT"),
                  0);
    }
    const wipertest::WizardLayout layout = wipertest::ProbeLayout(dir, loop.device());
    std::vector<Box> partitions;
    for (const Box& box : layout.boxes)
        if (box.partition) partitions.push_back(box);
    ASSERT_EQ(partitions.size(), 2u);
    // Mode 2 is the page's first choice.
    Events events;
    events.page(0).click(layout.next).page(2).click(partitions[0]).click(partitions[1]).click(layout.next).page(13);
    events.click(layout.next).page(3).click(layout.next).page(14).click(layout.next);
    events.line(std::string("wait shown ") + wipertest::kFinalDialog + " 60").line("wait idle 30").key("Return");
    const auto run = wipertest::RunWiper(dir, loop.device(), events);
    ASSERT_EQ(run.status, 0) << run.out;
    for (uint64_t first : kFirst) {
        SCOPED_TRACE(first);
        const std::string part = dir.file("part" + std::to_string(first));
        ASSERT_EQ(Shell("dd if=" + loop.device() + " of=" + part + " bs=512 skip=" + std::to_string(first) +
                        " count=" + std::to_string(kSectors)),
                  0);
        const auto fsck = wipertest::run_output("fsck.vfat -n " + part + " 2>&1");
        EXPECT_EQ(fsck.status, 0) << fsck.out;
        const auto listing = wipertest::run_output("mdir -b -i " + part + " :: 2>&1");
        EXPECT_EQ(listing.out.find("NOTE"), std::string::npos) << listing.out;
    }
}

}  // namespace wiper_failure_test
