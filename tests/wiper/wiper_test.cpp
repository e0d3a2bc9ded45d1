// The wiper program end to end: build/wiper on a framebuffer in memory,
// driven by an events file over a loop device of the test's own (three
// contiguous partitions of random bytes). sfdisk and the bytes of the
// device judge what a run left; WIPER_DISKS names only the test's device.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "loop_device.h"
#include "partitioned_loop.h"
#include "wiper_run.h"
#include "temp_dir.h"
#include "widgets/gallery_run.h"
#include "widgets/window_dump.h"

namespace wiper_test {

using wipertest::Box;
using wipertest::Boxes;
using wipertest::DumpedPage;
using wipertest::Events;
using wipertest::ReadText;
using wipertest::Shell;
using wipertest::kScreen;

constexpr uint64_t kDiskBytes = 16 << 20;
constexpr uint64_t kSector = 512;
// Partition 2 of the table below: its neighbours touch it on both sides,
// so its wipe covers exactly its own sectors.
constexpr uint64_t kSecondFirst = 10240;
constexpr uint64_t kPartitionSectors = 8192;
constexpr uint8_t kPatternByte = 0x5A;
const char kTable[] = "label: dos\n2048,8192,83\n10240,8192,83\n18432,8192,83\n";
const char kAlgorithms[] =
    "[COMMON]\r\nCP = UTF-8\r\n\r\n"
    // Passes enough for the pending dialog to be seen at work.
    "[Test pattern]\r\n;Writes 0x5A many times.\r\nwrite = 0x5A, 40\r\n\r\n"
    "[Zeros]\r\nwrite = 0x00\r\n";
std::vector<uint8_t> ReadDevice(const std::string& path) {
    std::vector<uint8_t> data(kDiskBytes);
    const int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::pread(fd, data.data(), data.size(), 0), static_cast<ssize_t>(data.size()));
    ::close(fd);
    return data;
}

class WiperRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto reason = wipertest::LoopDevice::unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
        if (Shell("command -v sfdisk") != 0) GTEST_SKIP() << "sfdisk is not installed";
        std::ofstream(dir.file("algoritm.ini"), std::ios::binary) << kAlgorithms;
        loop = std::make_unique<wipertest::LoopDevice>(dir.file("disk.img"), kDiskBytes);
        ASSERT_TRUE(loop->ok());
        // Random bytes everywhere, then the table.
        ASSERT_TRUE(wipertest::FillWithNoise(loop->device(), kDiskBytes, 55));
        std::ofstream(dir.file("table")) << kTable;
        ASSERT_EQ(Shell("sfdisk -q " + loop->device() + " < " + dir.file("table")), 0);
        before = ReadDevice(loop->device());
        table_before = Table();
        Probe();
    }

    std::string Table() {
        return wipertest::run_output("sfdisk -d " + loop->device() + " 2>/dev/null").out;
    }

    wipertest::CommandOutput Run(const Events& events, const std::string& screen = kScreen) {
        return wipertest::RunWiper(dir, loop->device(), events, screen);
    }
    std::string Dump(const std::string& name) { return ReadText(dir.file(name)); }

    // Where the wizard's widgets stand: the layout is the same in every run.
    void Probe() {
        Events events;
        events.page(0).line("dump " + dir.file("p0")).key("Return").page(2).line("dump " + dir.file("p2"));
        const auto run = Run(events);
        ASSERT_EQ(run.status, 0) << run.out;
        next = widgettest::FirstShown(Dump("p0"), "FXQWizardButton", "FXWiperWizard", 68);
        back = widgettest::FirstShown(Dump("p0"), "FXQWizardButton", "FXWiperWizard", 67);
        cancel = widgettest::FirstShown(Dump("p0"), "FXQWizardButton", "FXWiperWizard", 65);
        ASSERT_GT(next.w, 0);
        for (const Box& box : Boxes(Dump("p2"))) {
            if (box.kind >= 2 && box.kind <= 5) disk = box;
            if (box.partition == 2) second = box;
            if (box.partition == 1) first = box;
            if (box.partition == 3) third = box;
        }
        ASSERT_EQ(second.first, kSecondFirst);
        ASSERT_GT(disk.w, 0);
        Events modes;
        modes.page(0).key("Return").page(2).click(second).click(next).page(13).line("dump " + dir.file("p13"));
        ASSERT_EQ(Run(modes).status, 0);
        leave = widgettest::FirstShown(Dump("p13"), "FXRadioButton", "FXQWizardChoosePage", 10000);
        remove = widgettest::FirstShown(Dump("p13"), "FXRadioButton", "FXQWizardChoosePage", 10256);
        ASSERT_GT(leave.w, 0);
        ASSERT_GT(remove.w, 0);
    }

    // Page 0 to page 2.
    Events ToDisks() {
        Events events;
        events.page(0).click(next).page(2);
        return events;
    }

    // Every byte as before except the second partition, which holds the pattern.
    ::testing::AssertionResult OnlySecondWiped() {
        const std::vector<uint8_t> now = ReadDevice(loop->device());
        std::vector<uint8_t> want = before;
        const uint64_t begin = kSecondFirst * kSector;
        std::memset(want.data() + begin, kPatternByte, kPartitionSectors * kSector);
        if (now == want) return ::testing::AssertionSuccess();
        // Compared whole first: a loop over every byte is slow at -O0.
        const auto at = std::mismatch(now.begin(), now.end(), want.begin());
        return ::testing::AssertionFailure() << "byte " << at.first - now.begin() << " is " << int(*at.first)
                                             << ", not " << int(*at.second);
    }
    ::testing::AssertionResult Untouched() {
        if (ReadDevice(loop->device()) != before) return ::testing::AssertionFailure() << "the device changed";
        return ::testing::AssertionSuccess();
    }

    // The algorithm box of page 3, found by a run of its own.
    widgettest::Placed AlgorithmBox() {
        if (algorithm_box.w > 0) return algorithm_box;
        Events probe = ToDisks();
        probe.click(second).click(next).page(13).click(leave).click(next).page(3).line("dump " + dir.file("p3"));
        EXPECT_EQ(Run(probe).status, 0);
        algorithm_box = widgettest::FirstShown(Dump("p3"), "FXTextField", "FXComboBox");
        return algorithm_box;
    }
    // Page 3 with the box's last entry, loading from a file, to page 4.
    Events ToLoadPage() {
        const widgettest::Placed box = AlgorithmBox();
        Events road = ToDisks();
        road.click(second).click(next).page(13).click(leave).click(next).page(3).click(box);
        road.key("End").key("Return").line("wait idle 30").click(next).page(4);
        return road;
    }
    // Page 3 with the custom algorithm, one step of zeros, to page 10.
    Events ToSaveChoice() {
        const widgettest::Placed box = AlgorithmBox();
        Events road = ToDisks();
        road.click(second).click(next).page(13).click(leave).click(next).page(3).click(box);
        road.key("End").key("Up").key("Return").line("wait idle 30").click(next).page(7).click(next).page(8);
        road.click(next).page(10);
        return road;
    }
    // Page 10's second radio: save the algorithm.
    widgettest::Placed SaveRadio() {
        if (save_radio.w > 0) return save_radio;
        Events probe = ToSaveChoice();
        probe.line("dump " + dir.file("p10"));
        EXPECT_EQ(Run(probe).status, 0);
        save_radio = widgettest::FirstShown(Dump("p10"), "FXRadioButton", "FXQWizardChoosePage", 10256);
        EXPECT_GT(save_radio.w, 0) << Dump("p10");
        return save_radio;
    }
    // The name in the file name field of a dump (the field may show it
    // with its folder).
    static std::string ShownName(const std::string& dump) {
        const std::string text = widgettest::FirstShown(dump, "FXTextField", "FXQFileNameField").text;
        return text.substr(text.rfind('/') + 1);
    }
    // Types a name over what the file name field holds. A completion list
    // it leaves open goes with a click on the page's header, which does
    // nothing else (Escape would ask to quit when no list is open).
    Events& ReplaceFileName(Events& road, const std::string& name) {
        // Selected whole and typed over: erased a key at a time, a path's
        // folders would be looked up and opened on the way.
        road.line("key-press a ctrl").line("key-release a ctrl");
        road.type(name).line("advance 1500").line("wait idle 30");
        road.click(next.x - 100, next.y - 390).line("wait idle 30");
        // The name is looked up and previewed on timers and workers: Next
        // follows their answer, which a loaded machine can give late.
        return road.line("wait enabled " + std::to_string(next.x + next.w / 2) + " " +
                         std::to_string(next.y + next.h / 2) + " 30");
    }
    ::testing::AssertionResult SecondAll(uint8_t value) {
        const std::vector<uint8_t> now = ReadDevice(loop->device());
        const uint64_t begin = kSecondFirst * kSector, end = begin + kPartitionSectors * kSector;
        uint64_t wrong = 0;
        for (uint64_t o = 0; o < now.size(); ++o) wrong += now[o] != (o >= begin && o < end ? value : before[o]);
        if (wrong) return ::testing::AssertionFailure() << wrong << " bytes differ";
        return ::testing::AssertionSuccess();
    }
    // Partition 2 holds its first random bytes again.
    void RandomSecond() {
        const uint64_t begin = kSecondFirst * kSector;
        const int fd = ::open(loop->device().c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const size_t length = kPartitionSectors * kSector;
        ASSERT_EQ(::pwrite(fd, before.data() + begin, length, begin), static_cast<ssize_t>(length));
        ::fsync(fd);
        ::close(fd);
    }

    wipertest::TempDir dir;
    std::unique_ptr<wipertest::LoopDevice> loop;
    std::vector<uint8_t> before;
    std::string table_before;
    widgettest::Placed next, back, cancel, leave, remove, algorithm_box, save_radio;
    Box disk, first, second, third;
};

TEST_F(WiperRun, TheSecondPartitionWipedInPlaceAndNothingElse) {
    wipertest::CommandOutput run;
    for (int bpp : {32, 16}) {
        SCOPED_TRACE(bpp);
        const std::string screen = "mem:1024x768x" + std::to_string(bpp);
        const std::string tag = std::to_string(bpp);
        Events road = ToDisks();
        road.line("shot " + dir.file("page0-" + tag + ".png"));
        road.click(second).click(next).page(13).click(leave).line("shot " + dir.file("page13-" + tag + ".png"));
        road.click(next).page(3).line("shot " + dir.file("page3-" + tag + ".png"));
        road.click(next).page(14).line("dump " + dir.file("p14")).line("shot " + dir.file("page14-" + tag + ".png"));
        road.click(next).line("wait shown FXQDaPendingDialog 30").line("shot " + dir.file("pending-" + tag + ".png"));
        road.line(std::string("wait shown ") + wipertest::kFinalDialog + " 60").line("wait idle 30");
        road.line("dump " + dir.file("final")).line("shot " + dir.file("final-" + tag + ".png")).key("Return");
        run = Run(road, screen);
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(DumpedPage(Dump("p14")), 14);
        // The schedule lists the one wipe with the algorithm's name.
        const widgettest::Placed finish = widgettest::FirstShown(Dump("p14"), "FXQWizardButton", "FXWiperWizard", 68);
        EXPECT_EQ(finish.text, "Finish");
        EXPECT_NE(Dump("p14").find("1 of 1: Wipe partition 2"), std::string::npos);
        EXPECT_NE(Dump("p14").find("with Test pattern"), std::string::npos);
        EXPECT_EQ(widgettest::CountWindows(Dump("final"), "FXWiperWizard", true), 0);
        EXPECT_EQ(Table(), table_before);
        EXPECT_TRUE(OnlySecondWiped());
        for (const char* picture : {"page0-", "page13-", "page3-", "page14-", "pending-", "final-"}) {
            const auto pixels = widgettest::ReadPngPixels(dir.file(picture + tag + ".png"));
            EXPECT_EQ(pixels.width, 1024) << picture;
        }
        // The pending dialog took the wizard's place: much of the screen changed.
        const auto last_page = widgettest::ReadPngPixels(dir.file("page14-" + tag + ".png"));
        const auto pending = widgettest::ReadPngPixels(dir.file("pending-" + tag + ".png"));
        ASSERT_EQ(last_page.pixels.size(), pending.pixels.size());
        size_t changed = 0;
        for (size_t i = 0; i < pending.pixels.size(); ++i) changed += pending.pixels[i] != last_page.pixels[i];
        EXPECT_GT(changed, 20000u);
    }
}

// The whole road by keys alone: Tab to the graph view, arrows to partition
// 2, Space checks it; on page 13 the arrows and Space choose to leave the
// partitions in place and Return goes on without changing that; Return
// finishes every page and the final dialog.
TEST_F(WiperRun, TheWholeRoadByKeyboardAlone) {
    Events road;
    road.page(0).key("Return").page(2);
    road.key("Tab").key("Tab").key("Tab").key("Right").key("Right").key("Right").key("space");
    road.line("wait idle 30").line("dump " + dir.file("checked")).key("Return").page(13);
    road.key("Up").key("Up").key("space").line("dump " + dir.file("leave")).key("Return").page(3);
    road.key("Return").page(14).line("dump " + dir.file("p14")).key("Return");
    road.line(std::string("wait shown ") + wipertest::kFinalDialog + " 60").line("wait idle 30").key("Return");
    const auto run = Run(road);
    ASSERT_EQ(run.status, 0) << run.out;
    for (const Box& box : Boxes(Dump("checked"))) EXPECT_EQ(box.checked(), box.partition == 2) << box.first;
    const widgettest::Placed leaving = widgettest::FirstShown(Dump("leave"), "FXRadioButton", "FXQWizardChoosePage", 10000);
    EXPECT_TRUE(leaving.focused()) << Dump("leave");
    EXPECT_NE(Dump("p14").find("1 of 1: Wipe partition 2"), std::string::npos) << Dump("p14");
    EXPECT_EQ(Dump("p14").find("of 2"), std::string::npos) << Dump("p14");
    EXPECT_EQ(Table(), table_before);
    EXPECT_TRUE(OnlySecondWiped());
}

// Mode 1 deletes the wiped partition; the final dialog's View disks shows
// the disk as the commit left it, and closing the viewer closes the final
// dialog too.
TEST_F(WiperRun, ModeOneDeletesTheWipedPartition) {
    Events road = ToDisks();
    road.click(second).click(next).page(13).click(remove).click(next).page(3).click(next).page(14).click(next);
    road.line(std::string("wait shown ") + wipertest::kFinalDialog + " 60").line("wait idle 30");
    // Finish has the focus; Tab goes on to View disks.
    road.key("Tab").key("Return").line("wait shown DAViewer 30").line("wait idle 30").line("dump " + dir.file("viewer"));
    road.key("Escape").line("wait hidden DAViewer 30").line("wait idle 30").line("dump " + dir.file("after"));
    const auto run = Run(road);
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string table = Table();
    EXPECT_NE(table.find("start=        2048"), std::string::npos) << table;
    EXPECT_EQ(table.find("start=       10240"), std::string::npos) << table;
    EXPECT_NE(table.find("start=       18432"), std::string::npos) << table;
    std::vector<uint64_t> partitions;
    bool free_in_its_place = false;
    for (const Box& box : Boxes(Dump("viewer"))) {
        if (box.partition) partitions.push_back(box.partition);
        free_in_its_place |= box.first == kSecondFirst && (box.kind == 8 || box.kind == 9);
    }
    EXPECT_EQ(partitions, (std::vector<uint64_t>{1, 3})) << Dump("viewer");
    EXPECT_TRUE(free_in_its_place) << Dump("viewer");
    EXPECT_EQ(widgettest::CountWindows(Dump("after"), wipertest::kFinalDialog, true), 0);
    EXPECT_EQ(widgettest::CountWindows(Dump("after"), "DAViewer", true), 0);
}

// Which pages a road shows, by what is checked.
TEST_F(WiperRun, PageOrderFollowsTheCheckedItems) {
    // A whole disk checks its partitions: page 13 comes.
    Events whole = ToDisks();
    whole.click(disk).line("dump " + dir.file("disk")).click(next).line("wait idle 30").line("dump " + dir.file("after"));
    ASSERT_EQ(Run(whole).status, 0);
    EXPECT_EQ(DumpedPage(Dump("after")), 13);
    for (const Box& box : Boxes(Dump("disk"))) EXPECT_TRUE(box.checked()) << box.first;

    // Nothing checked: Next stays disabled on page 2.
    Events none = ToDisks();
    none.line("dump " + dir.file("none"));
    ASSERT_EQ(Run(none).status, 0);
    EXPECT_FALSE(widgettest::FirstShown(Dump("none"), "FXQWizardButton", "FXWiperWizard", 68).enabled());
}

// Checking a disk checks its children; unchecking one unchecks the disk
// only; checking the last unchecked one checks the disk and no other. The
// disk's children are the free areas before and after the partitions too.
TEST_F(WiperRun, DisksAndPartitionsStayConsistent) {
    // Box 0 is the disk, boxes 1 to 5 its children in disk order.
    struct Case {
        const char* name;
        std::vector<int> clicks;
        std::vector<bool> checked;
    } cases[] = {
        {"disk", {0}, {true, true, true, true, true, true}},
        {"disk, then one unchecked", {0, 3}, {false, true, true, false, true, true}},
        {"disk, one unchecked and checked again", {0, 3, 3}, {true, true, true, true, true, true}},
        {"every child one by one", {1, 2, 3, 4, 5}, {true, true, true, true, true, true}},
        {"four of five", {1, 2, 4, 5}, {false, true, true, false, true, true}},
        {"disk twice", {0, 0}, {false, false, false, false, false, false}},
    };
    const std::vector<Box> layout = Boxes(Dump("p2"));
    ASSERT_EQ(layout.size(), 6u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Events events = ToDisks();
        for (int n : c.clicks) events.click(layout[n]);
        events.line("wait idle 30").line("dump " + dir.file("boxes"));
        ASSERT_EQ(Run(events).status, 0);
        std::vector<bool> checked;
        for (const Box& box : Boxes(Dump("boxes"))) checked.push_back(box.checked());
        EXPECT_EQ(checked, c.checked);
    }
    EXPECT_TRUE(Untouched());
}

// The 300th algorithm of a file is the one that wipes: the choice is the
// entry itself, not a number that wraps at 256.
TEST_F(WiperRun, TheThreeHundredthAlgorithmWipes) {
    std::string file = "[COMMON]\r\nCP = UTF-8\r\n\r\n";
    for (int n = 1; n <= 300; ++n)
        file += "[Algorithm " + std::to_string(n) + "]\r\nwrite = " + (n == 300 ? "0x5A" : "0x11") + "\r\n\r\n";
    std::ofstream(dir.file("algoritm.ini"), std::ios::binary) << file;
    Events probe = ToDisks();
    probe.click(second).click(next).page(13).click(leave).click(next).page(3).line("dump " + dir.file("p3"));
    ASSERT_EQ(Run(probe).status, 0);
    const widgettest::Placed field = widgettest::FirstShown(Dump("p3"), "FXTextField", "FXComboBox");
    ASSERT_EQ(field.text, "Algorithm 1");
    // The list drops down; End goes to its last entry (load from a file),
    // two steps up is the 300th algorithm.
    Events road = ToDisks();
    road.click(second).click(next).page(13).click(leave).click(next).page(3).click(field);
    road.key("End").key("Up").key("Up").key("Return").line("wait idle 30").line("dump " + dir.file("chosen"));
    road.click(next).page(14).line("dump " + dir.file("p14")).click(next);
    road.line(std::string("wait shown ") + wipertest::kFinalDialog + " 60").line("wait idle 30").key("Return");
    const auto run = Run(road);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(widgettest::FirstShown(Dump("chosen"), "FXTextField", "FXComboBox").text, "Algorithm 300");
    EXPECT_NE(Dump("p14").find("with Algorithm 300"), std::string::npos) << Dump("p14");
    EXPECT_TRUE(OnlySecondWiped());
}

// A composed algorithm of three steps (write 0x00, verify, complement)
// leaves the partition all 0xFF and every other byte as it was.
TEST_F(WiperRun, AComposedAlgorithmWipesWithItsSteps) {
    Events probe = ToDisks();
    probe.click(second).click(next).page(13).click(leave).click(next).page(3).line("dump " + dir.file("p3"));
    ASSERT_EQ(Run(probe).status, 0);
    const widgettest::Placed box = widgettest::FirstShown(Dump("p3"), "FXTextField", "FXComboBox");
    ASSERT_GT(box.w, 0);
    // End is the file entry, one up the custom one.
    auto to_passes = [&] {
        Events road = ToDisks();
        road.click(second).click(next).page(13).click(leave).click(next).page(3).click(box);
        road.key("End").key("Up").key("Return").line("wait idle 30").click(next).page(7);
        return road;
    };
    Events layout = to_passes();
    layout.line("dump " + dir.file("p7")).click(next).page(8).line("dump " + dir.file("p8"));
    ASSERT_EQ(Run(layout).status, 0);
    const widgettest::Placed count = widgettest::FirstShown(Dump("p7"), "FXTextField", "FXSpinner");
    ASSERT_GT(count.w, 0) << Dump("p7");
    const std::vector<wipertest::Row> one = wipertest::Rows(Dump("p8"));
    ASSERT_EQ(one.size(), 1u) << Dump("p8");
    const int32_t pitch = one[0].h;
    auto row = [&](int32_t index) {
        wipertest::Row r = one[0];
        r.y += index * pitch;
        return r;
    };

    // Step 2 first: the editor's radios for verify and complement.
    // Step 1 cannot be a complement or a verify step.
    Events edit = to_passes();
    edit.line("shot " + dir.file("page7.png"));
    edit.click(count).key("Up").key("Up").line("wait idle 30").click(next).page(8);
    edit.line("shot " + dir.file("page8.png"));
    edit.click(row(1)).click(next).page(9).line("dump " + dir.file("p9")).line("shot " + dir.file("page9.png"));
    edit.click(back).page(8).click(row(0)).click(next).page(9).line("dump " + dir.file("p9first"));
    ASSERT_EQ(Run(edit).status, 0);
    auto radios_of = [&](const std::string& dump) {
        std::vector<widgettest::Placed> found;
        for (const widgettest::Placed& w : widgettest::PlacedWindows(dump))
            if (w.name == "FXRadioButton") found.push_back(w);
        return found;
    };
    const std::vector<widgettest::Placed> radios = radios_of(Dump("p9"));
    ASSERT_EQ(radios.size(), 4u) << Dump("p9");
    const std::vector<widgettest::Placed> first_radios = radios_of(Dump("p9first"));
    ASSERT_EQ(first_radios.size(), 4u) << Dump("p9first");
    const struct {
        size_t radio;
        bool second, first;
    } enabled[] = {{0, true, true}, {1, true, true}, {2, true, false}, {3, true, false}};
    for (const auto& e : enabled) {
        EXPECT_EQ(radios[e.radio].enabled(), e.second) << e.radio;
        EXPECT_EQ(first_radios[e.radio].enabled(), e.first) << e.radio;
    }
    for (const char* picture : {"page7.png", "page8.png", "page9.png"})
        EXPECT_EQ(widgettest::ReadPngPixels(dir.file(picture)).width, 1024) << picture;

    Events road = to_passes();
    road.click(count).key("Up").key("Up").line("wait idle 30").click(next).page(8);
    road.click(row(1)).click(next).page(9).click(radios[3]).click(next).page(8);
    road.click(row(2)).click(next).page(9).click(radios[2]).click(next).page(8).line("dump " + dir.file("steps"));
    // Saved under a name typed without its extension.
    road.click(next).page(10).click(SaveRadio()).click(next).page(11).line("dump " + dir.file("p11"));
    ReplaceFileName(road, "mine").click(next).page(14).line("dump " + dir.file("p14")).click(next);
    road.line(std::string("wait shown ") + wipertest::kFinalDialog + " 60").line("wait idle 30").key("Return");
    const auto run = Run(road);
    ASSERT_EQ(run.status, 0) << run.out;
    const std::vector<wipertest::Row> steps = wipertest::Rows(Dump("steps"));
    ASSERT_EQ(steps.size(), 3u) << Dump("steps");
    EXPECT_NE(steps[0].cells.find("|00"), std::string::npos) << steps[0].cells;
    EXPECT_EQ(ShownName(Dump("p11")), "algorithm.ini");
    EXPECT_NE(Dump("p14").find("1 of 1: Wipe partition 2"), std::string::npos) << Dump("p14");
    EXPECT_TRUE(SecondAll(0xFF));
    EXPECT_EQ(Table(), table_before);
    EXPECT_EQ(ReadText(dir.file("mine.ini")),
              "[COMMON]\r\nCP = UTF-8\r\n\r\n[Custom algorithm]\r\n;An algorithm composed in the wizard.\r\n"
              "write  =0x00\r\nverify = previous\r\nwrite  =!previous\r\n");

    // Loaded again on page 4, the file shows the same steps and wipes the same.
    RandomSecond();
    Events load = ToLoadPage();
    ReplaceFileName(load, "mine.ini").click(next).page(6).line("dump " + dir.file("p6"));
    load.line("shot " + dir.file("page6.png")).click(next).page(14).click(next);
    load.line(std::string("wait shown ") + wipertest::kFinalDialog + " 60").line("wait idle 30").key("Return");
    const auto loaded = Run(load);
    ASSERT_EQ(loaded.status, 0) << loaded.out;
    std::vector<std::string> shown;
    for (const wipertest::Row& r : wipertest::Rows(Dump("p6"))) shown.push_back(r.cells);
    std::vector<std::string> composed;
    for (const wipertest::Row& r : steps) composed.push_back(r.cells);
    EXPECT_EQ(shown, composed);
    EXPECT_EQ(widgettest::FirstShown(Dump("p6"), "FXTextField", "FXQWizardChoosePage").text, "Custom algorithm") << Dump("p6");
    EXPECT_TRUE(SecondAll(0xFF));
    EXPECT_EQ(widgettest::ReadPngPixels(dir.file("page6.png")).width, 1024);
}

// Files without a usable first algorithm lead to page 5, where Next stays
// disabled and Back returns to page 4; a file that cannot be opened is
// named in an error box and page 4 stays.
TEST_F(WiperRun, AlgorithmFilesThatCannotBeLoaded) {
    if (!wipertest::have_program("setpriv")) GTEST_SKIP() << "setpriv is not installed";
    const struct {
        const char* name;
        const char* text;
    } invalid[] = {
        {"check-first.ini", "[COMMON]\r\nCP = UTF-8\r\n\r\n[Check first]\r\nverify = previous\r\nwrite = 0x00\r\n"},
        {"empty.ini", "[COMMON]\r\nCP = UTF-8\r\n"},
    };
    Events road = ToLoadPage();
    for (const auto& file : invalid) {
        std::ofstream(dir.file(file.name), std::ios::binary) << file.text;
        ReplaceFileName(road, file.name).click(next).page(5).line("dump " + dir.file(std::string(file.name) + ".5"));
        road.click(back).page(4).line("dump " + dir.file(std::string(file.name) + ".4"));
    }
    // Unreadable to a program without the right to override permissions; its
    // "<" opens no tag in the box's mark-up.
    std::ofstream(dir.file("locked<b.ini"), std::ios::binary) << invalid[0].text;
    ASSERT_EQ(::chmod(dir.file("locked<b.ini").c_str(), 0), 0);
    ReplaceFileName(road, "locked<b.ini").click(next).line("wait shown FXQMessageBox 30").line("wait idle 30");
    road.line("dump " + dir.file("box")).key("Return").line("wait hidden FXQMessageBox 30").line("wait idle 30");
    road.line("dump " + dir.file("stayed"));
    std::ofstream(dir.file("events")) << road.text();
    const auto run = wipertest::run_output("cd " + dir.path() + " && " +
                                           wipertest::WiperEnvironment(dir, loop->device()) + " setpriv --inh-caps=-dac_override,-dac_read_search"
                                           " --bounding-set=-dac_override,-dac_read_search " +
                                           WIPER_PATH + " 2>&1");
    ASSERT_EQ(run.status, 0) << run.out;
    for (const auto& file : invalid) {
        SCOPED_TRACE(file.name);
        const std::string refused = Dump(std::string(file.name) + ".5");
        EXPECT_EQ(DumpedPage(refused), 5);
        EXPECT_FALSE(widgettest::FirstShown(refused, "FXQWizardButton", "FXWiperWizard", 68).enabled());
        EXPECT_NE(refused.find("could not be read as a wipe algorithm"), std::string::npos) << refused;
        EXPECT_EQ(DumpedPage(Dump(std::string(file.name) + ".4")), 4);
    }
    EXPECT_NE(Dump("box").find("The file locked< b.ini could not be opened."), std::string::npos) << Dump("box");
    EXPECT_EQ(DumpedPage(Dump("stayed")), 4);
    EXPECT_EQ(widgettest::CountWindows(Dump("stayed"), "FXQMessageBox", true), 0);
    EXPECT_TRUE(Untouched());
}

// A tmpfs of the test's own under its folder, mounted for the test's life.
class OwnTmpfs {
public:
    OwnTmpfs(const std::string& point, unsigned long flags) : point_(point) {
        ::mkdir(point.c_str(), 0755);
        mounted_ = ::mount("wipertest", point.c_str(), "tmpfs", flags, "size=16k") == 0;
    }
    ~OwnTmpfs() {
        if (mounted_) ::umount(point_.c_str());
    }
    bool mounted() const { return mounted_; }

private:
    std::string point_;
    bool mounted_ = false;
};

// The proposed name skips names that are taken. A save whose writes fail
// (a full folder) leads to page 12, whose Back returns to page 11; a
// read-only folder is refused before anything is written, and page 11
// stays.
TEST_F(WiperRun, SavesThatFailStayOnTheSaveRoad) {
    // Outside the working folder, which the chooser shows first.
    wipertest::TempDir mounts;
    OwnTmpfs full(mounts.file("full"), 0);
    OwnTmpfs read_only(mounts.file("ro"), MS_RDONLY);
    if (!full.mounted() || !read_only.mounted()) GTEST_SKIP() << "tmpfs cannot be mounted here";
    // Filled to the last block.
    std::ofstream(mounts.file("full/filler"), std::ios::binary) << std::string(1 << 20, 'x');
    for (const char* taken : {"algorithm.ini", "algorithm1.ini"}) std::ofstream(dir.file(taken)) << "taken";

    const widgettest::Placed save = SaveRadio();
    Events road = ToSaveChoice();
    road.line("shot " + dir.file("page10.png")).click(save).click(next).page(11);
    road.line("dump " + dir.file("proposed")).line("shot " + dir.file("page11.png"));
    ReplaceFileName(road, mounts.file("full/mine")).click(next).page(12).line("dump " + dir.file("p12"));
    road.click(back).page(11).line("dump " + dir.file("back"));
    ReplaceFileName(road, mounts.file("ro/mine")).click(next).line("wait shown FXQMessageBox 30").line("wait idle 30");
    road.line("dump " + dir.file("box")).key("Return").line("wait hidden FXQMessageBox 30").line("wait idle 30");
    road.line("dump " + dir.file("stayed"));
    const auto run = Run(road);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(ShownName(Dump("proposed")), "algorithm2.ini");
    EXPECT_EQ(DumpedPage(Dump("p12")), 12);
    EXPECT_FALSE(widgettest::FirstShown(Dump("p12"), "FXQWizardButton", "FXWiperWizard", 68).enabled());
    EXPECT_EQ(DumpedPage(Dump("back")), 11);
    EXPECT_NE(Dump("box").find("write-protected"), std::string::npos) << Dump("box");
    EXPECT_EQ(DumpedPage(Dump("stayed")), 11);
    EXPECT_EQ(widgettest::CountWindows(Dump("stayed"), "FXQMessageBox", true), 0);
    EXPECT_EQ(ReadText(dir.file("algorithm.ini")), "taken");
    EXPECT_TRUE(Untouched());
    for (const char* picture : {"page10.png", "page11.png"})
        EXPECT_EQ(widgettest::ReadPngPixels(dir.file(picture)).width, 1024) << picture;
}

// The file pages: names typed into page 4's field, which has the focus.
class WiperFiles : public WiperRun {
protected:
    // The name is looked up, then the preview waits its moment.
    static void Type(Events& road, const std::string& text) {
        road.type(text).line("wait idle 30").line("advance 600").line("wait idle 30").line("advance 600");
        road.line("wait idle 30");
    }
    static void Erase(Events& road, int count) {
        for (int i = 0; i < count; ++i) road.key("BackSpace");
    }
    bool NextEnabled(const std::string& dump) {
        return widgettest::FirstShown(Dump(dump), "FXQWizardButton", "FXWiperWizard", 68).enabled();
    }
    // Scripted runs keep their settings in their working folder.
    std::string Settings() { return ReadText(dir.file("wiper.ini")); }
};

// Next on page 4 only while an existing file is chosen; the preview shows an
// algorithm file's description and passes, and no passes for a file that is
// not one.
TEST_F(WiperFiles, TheChooserWaitsForAFileAndShowsIt) {
    std::ofstream(dir.file("bad.ini"), std::ios::binary) << "[COMMON]\r\nCP = UTF-8\r\n\r\n[Bad]\r\nverify = previous\r\n";
    Events road = ToLoadPage();
    road.line("dump " + dir.file("empty"));
    Type(road, "algoritm.ini");
    road.line("dump " + dir.file("chosen")).line("shot " + dir.file("page4.png"));
    Erase(road, 12);
    Type(road, "bad.ini");
    road.line("dump " + dir.file("bad"));
    Erase(road, 3);
    Type(road, "xyz");
    road.line("dump " + dir.file("missing"));
    const auto run = Run(road);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(DumpedPage(Dump("empty")), 4);
    EXPECT_FALSE(NextEnabled("empty"));
    EXPECT_TRUE(NextEnabled("chosen"));
    // A file that is no algorithm file may be chosen: loading it tells why.
    EXPECT_TRUE(NextEnabled("bad"));
    EXPECT_FALSE(NextEnabled("missing"));
    const std::vector<wipertest::Row> rows = wipertest::Rows(Dump("chosen"));
    ASSERT_EQ(rows.size(), 1u) << Dump("chosen");
    EXPECT_NE(rows[0].cells.find("1|Write|5A, repeated 40 times"), std::string::npos) << rows[0].cells;
    EXPECT_NE(Dump("chosen").find("Writes 0x5A many times."), std::string::npos);
    EXPECT_TRUE(wipertest::Rows(Dump("bad")).empty()) << Dump("bad");
    EXPECT_EQ(widgettest::ReadPngPixels(dir.file("page4.png")).width, 1024);
}

// A name typed on page 4 and one click on Next. Under the algorithm filter
// the filter's extension is added: a stem whose file with the extension
// exists loads it, and a stem whose file exists only without the
// extension is named with the extension in the error box, page 4 staying.
// Under "All files" nothing is added: an existing file without extension
// loads as it is.
TEST_F(WiperFiles, OneClickLoadsAndTheFilterDecidesTheExtension) {
    std::ofstream(dir.file("mine.ini"), std::ios::binary) << kAlgorithms;
    std::ofstream(dir.file("noext"), std::ios::binary)
        << "[COMMON]\r\nCP = UTF-8\r\n\r\n[Without extension]\r\nwrite = 0x11\r\n";
    Events probe = ToLoadPage();
    probe.line("dump " + dir.file("p4"));
    ASSERT_EQ(Run(probe).status, 0);
    const widgettest::Placed filters = widgettest::FirstShown(Dump("p4"), "FXMenuButton", "FXQFileNameFilter");
    const widgettest::Placed field = widgettest::FirstShown(Dump("p4"), "FXTextField", "FXQFileNameField");
    ASSERT_GT(filters.w, 0) << Dump("p4");
    ASSERT_GT(field.w, 0) << Dump("p4");
    const struct {
        const char* filter;
        const char* typed;
        int page;            // after one click on Next
        const char* loaded;  // the algorithm page 6 shows, or the box's text
    } cases[] = {
        {"Algorithm files (*.ini)", "mine", 6, "Test pattern"},
        {"All files (*)", "noext", 6, "Without extension"},
        {"Algorithm files (*.ini)", "noext", 4, "The file noext.ini could not be opened."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " " + c.typed);
        Events road = ToLoadPage();
        if (std::string(c.filter) == "All files (*)") {
            // The second entry; then back into the name field.
            road.click(filters).line("wait idle 30").key("Down").key("Return").line("wait idle 30");
            road.click(field).line("wait idle 30");
        }
        Type(road, c.typed);
        road.line("wait enabled " + std::to_string(next.x + next.w / 2) + " " + std::to_string(next.y + next.h / 2) +
                  " 30");
        road.line("dump " + dir.file("typed")).click(next).line("wait idle 30").line("dump " + dir.file("clicked"));
        if (c.page == 4) road.line("wait shown FXQMessageBox 30").key("Return").line("wait hidden FXQMessageBox 30");
        road.line("wait idle 30").line("dump " + dir.file("after"));
        const auto run = Run(road);
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(widgettest::FirstShown(Dump("typed"), "FXTextField", "FXQFileNameFilter").text, c.filter);
        EXPECT_EQ(DumpedPage(Dump("after")), c.page) << Dump("clicked");
        if (c.page == 6) {
            EXPECT_EQ(widgettest::FirstShown(Dump("after"), "FXTextField", "FXQWizardChoosePage").text, c.loaded)
                << Dump("after");
        } else {
            EXPECT_NE(Dump("clicked").find(c.loaded), std::string::npos) << Dump("clicked");
        }
    }
    EXPECT_TRUE(Untouched());
}

// The folder and the names used last come back at the next start; a folder
// that has gone since leaves the user in the working directory.
TEST_F(WiperFiles, TheFolderAndHistoryComeBack) {
    ASSERT_EQ(::mkdir(dir.file("kept").c_str(), 0755), 0);
    std::ofstream(dir.file("kept/only.ini"), std::ios::binary) << kAlgorithms;
    const std::string history = "[FileHistory]\n0=" + dir.file("a.ini") + "\n1=/elsewhere/b.ini\n";
    std::ofstream(dir.file("wiper.ini")) << "[SETTINGS]\nWorkDirectory=" << dir.file("kept") << "\n\n" << history;
    Events road = ToLoadPage();
    Type(road, "only.ini");
    road.line("dump " + dir.file("kept-dump"));
    auto run = Run(road);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(NextEnabled("kept-dump")) << "only.ini is found in the folder of the settings";
    EXPECT_EQ(wipertest::Rows(Dump("kept-dump")).size(), 1u);
    EXPECT_NE(Settings().find("WORKDIRECTORY=" + dir.file("kept") + "/\n"), std::string::npos) << Settings();
    EXPECT_NE(Settings().find("0=" + dir.file("a.ini") + "\n1=/elsewhere/b.ini\n"), std::string::npos) << Settings();

    std::ofstream(dir.file("wiper.ini")) << "[SETTINGS]\nWorkDirectory=" << dir.file("gone") << "\n";
    road = ToLoadPage();
    Type(road, "algoritm.ini");
    road.line("dump " + dir.file("gone-dump"));
    run = Run(road);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(NextEnabled("gone-dump"));
    EXPECT_NE(Settings().find("WORKDIRECTORY=" + dir.path() + "/\n"), std::string::npos) << Settings();
}

// Partition 1 made a FAT volume, which the mount manager gives a drive
// letter.
class WiperFatVolume : public WiperRun {
protected:
    void SetUp() override {
        WiperRun::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* program : {"mkfs.fat", "mtype", "mdir", "fsck.vfat"})
            if (!wipertest::have_program(program)) GTEST_SKIP() << program << " is not installed";
        const std::string device = loop->device();
        ASSERT_EQ(Shell("sfdisk -q --part-type " + device + " 1 c"), 0);
        ASSERT_EQ(Shell("mkfs.fat -n ALGOS --offset=2048 " + device + " 4096"), 0);
        before = ReadDevice(device);
        table_before = Table();
    }
    // mtools on the copy of partition 1 a test made.
    std::string Mtools(const std::string& command) {
        return wipertest::run_output(command + " -i " + dir.file("volume.img") + " 2>&1").out;
    }
    static constexpr uint64_t kFirstFirst = 2048;
};

// The chooser's tree shows the computer root: the volume's letter, the Linux
// file system and the network. The folder of the last run, the letter's
// root, is opened again; an algorithm saved there on page 11 goes through
// our FAT driver and is on the volume once the wizard has asked for the
// flush. The wipe of partition 2 then runs as ever.
TEST_F(WiperFatVolume, SavedToTheDriveLetterThroughTheFatDriver) {
    const widgettest::Placed save = SaveRadio();
    std::ofstream(dir.file("wiper.ini")) << "[SETTINGS]\nWorkDirectory=\"C:\\\\\"\n";
    Events road = ToSaveChoice();
    road.click(save).click(next).page(11).line("advance 600").line("wait idle 30");
    road.line("dump " + dir.file("p11"));
    ReplaceFileName(road, "mine").click(next).page(14).line("dump " + dir.file("p14")).click(next);
    road.line(std::string("wait shown ") + wipertest::kFinalDialog + " 60").line("wait idle 30").key("Return");
    const auto run = Run(road);
    ASSERT_EQ(run.status, 0) << run.out;

    std::vector<std::string> top;
    for (const wipertest::Row& node : wipertest::Nodes(Dump("p11")))
        if (node.index <= 1) top.push_back(std::to_string(node.index) + " " + node.cells);
    const std::vector<std::string> expected = {"0 \"My Computer\"", "1 \"ALGOS (C:)\"", "1 \"/\"",
                                               "1 \"Entire Network\""};
    EXPECT_EQ(top, expected) << Dump("p11");
    EXPECT_EQ(ShownName(Dump("p11")), "C:\\algorithm.ini");
    EXPECT_EQ(DumpedPage(Dump("p14")), 14) << Dump("p14");
    EXPECT_NE(ReadText(dir.file("wiper.ini")).find("WORKDIRECTORY=\"C:\\\\\"\n"), std::string::npos)
        << ReadText(dir.file("wiper.ini"));

    // mtools and fsck.vfat on a copy of the partition.
    const std::vector<uint8_t> now = ReadDevice(loop->device());
    const uint64_t begin = kFirstFirst * kSector, length = kPartitionSectors * kSector;
    std::ofstream(dir.file("volume.img"), std::ios::binary)
        .write(reinterpret_cast<const char*>(now.data() + begin), static_cast<std::streamsize>(length));
    const std::string saved = "[COMMON]\r\nCP = UTF-8\r\n\r\n[Custom algorithm]\r\n;An algorithm composed in the wizard.\r\n"
                              "write  =0x00\r\n";
    EXPECT_EQ(Mtools("mtype ::MINE.INI"), saved);
    EXPECT_NE(Mtools("mdir -b ::").find("::/mine.ini"), std::string::npos) << Mtools("mdir -b ::");
    const auto check = wipertest::run_output("fsck.vfat -n " + dir.file("volume.img") + " 2>&1");
    EXPECT_EQ(check.status, 0) << check.out;
    // Partition 2 wiped with zeros, partition 3 and the table as they were.
    EXPECT_EQ(Table(), table_before);
    const uint64_t second_begin = kSecondFirst * kSector, third_begin = second_begin + length;
    uint64_t wrong = 0;
    for (uint64_t o = second_begin; o < third_begin; ++o) wrong += now[o] != 0;
    for (uint64_t o = third_begin; o < now.size(); ++o) wrong += now[o] != before[o];
    EXPECT_EQ(wrong, 0u);

    // A stored letter that no drive holds leaves the chooser in the working
    // directory.
    std::ofstream(dir.file("wiper.ini")) << "[SETTINGS]\nWorkDirectory=\"Q:\\\\\"\n";
    Events gone = ToSaveChoice();
    gone.click(save).click(next).page(11).line("advance 600").line("wait idle 30").line("dump " + dir.file("gone"));
    const auto second_run = Run(gone);
    ASSERT_EQ(second_run.status, 0) << second_run.out;
    EXPECT_EQ(widgettest::FirstShown(Dump("gone"), "FXTextField", "FXQFileNameField").text, dir.file("algorithm.ini"));
}

// Partition 1 mounted read-write through FUSE by another program: the
// daemon holds it without claiming it, so the disk opens for writing all the
// same. A save onto its letter goes through the mount manager's check: it is
// refused before anything reaches the partition, as on a write-protected
// medium, without the question of a failing sector, and the wizard stays
// on the save page.
TEST_F(WiperFatVolume, ASaveOntoAVolumeMountedThroughFuseIsRefused) {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse";
    for (const char* tool : {"partx", "mknod", "fusefat", "pgrep"})
        if (!wipertest::have_program(tool)) GTEST_SKIP() << tool << " is not installed";
    const widgettest::Placed save = SaveRadio();
    const std::string device = loop->device();
    if (Shell("partx -a " + device) != 0) GTEST_SKIP() << "the kernel gives the loop device no partitions";
    struct Partitions {
        std::string device;
        ~Partitions() { Shell("partx -d " + device); }
    } partitions{device};
    const std::string name = device.substr(device.rfind('/') + 1);
    const std::string numbers = ReadText("/sys/block/" + name + "/" + name + "p1/dev");
    const auto colon = numbers.find(':');
    ASSERT_NE(colon, std::string::npos) << numbers;
    const std::string node = dir.file("partition1"), mount_point = dir.file("mnt");
    ASSERT_EQ(Shell("mknod " + node + " b " + numbers.substr(0, colon) + " " + numbers.substr(colon + 1)), 0);
    ASSERT_EQ(Shell("mkdir -p " + mount_point + " && fusefat -o rw+ " + node + " " + mount_point + " >/dev/null"), 0);
    struct Mount {
        std::string point;
        // Unmounted, and the daemon gone, before the partitions go.
        ~Mount() {
            Shell("umount " + point);
            // The bracket keeps the pattern from matching the shell that runs pgrep.
            for (int i = 0; i < 100 && Shell("pgrep -f '[f]usefat .*" + point + "' >/dev/null") == 0; ++i)
                ::usleep(100000);
        }
    } mount{mount_point};
    const std::vector<uint8_t> mounted = ReadDevice(device);
    const std::string written = wipertest::WrittenSectors(device);

    std::ofstream(dir.file("wiper.ini")) << "[SETTINGS]\nWorkDirectory=\"C:\\\\\"\n";
    Events road = ToSaveChoice();
    road.click(save).click(next).page(11).line("advance 600").line("wait idle 30");
    ReplaceFileName(road, "mine").click(next).line("wait shown FXQMessageBox 30").line("wait idle 30");
    road.line("dump " + dir.file("box")).key("Return").line("wait hidden FXQMessageBox 30").line("wait idle 30");
    road.line("dump " + dir.file("stayed"));
    const auto run = Run(road);
    EXPECT_EQ(run.status, 0) << run.out;
    // The box names what uses the volume, not a write protection it does not have.
    EXPECT_NE(Dump("box").find("\"The volume was not written: the program fusefat (process "), std::string::npos)
        << Dump("box");
    EXPECT_NE(Dump("box").find("(process "), std::string::npos) << Dump("box");
    EXPECT_EQ(Dump("box").find("write-protected"), std::string::npos) << Dump("box");
    EXPECT_EQ(DumpedPage(Dump("stayed")), 11) << Dump("stayed");
    EXPECT_EQ(widgettest::CountWindows(Dump("stayed"), "FXQMessageBox", true), 0);
    EXPECT_EQ(wipertest::WrittenSectors(device), written);
    EXPECT_TRUE(ReadDevice(device) == mounted);
}

// The window menu's About command shows the about box once, however often
// it is asked for while the box is open.
TEST_F(WiperRun, AboutFromTheWindowMenuOnce) {
    Events events;
    events.page(0).line("command 75").line("wait shown FXQMessageBox 10").line("wait idle 10");
    events.line("command 75").line("wait idle 10").line("dump " + dir.file("about")).key("Return");
    events.line("wait hidden FXQMessageBox 10").line("wait idle 10").line("dump " + dir.file("after"));
    const auto run = Run(events);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(widgettest::CountWindows(Dump("about"), "FXQMessageBox", true), 1);
    EXPECT_EQ(DumpedPage(Dump("after")), 0);
    EXPECT_TRUE(Untouched());
}

TEST_F(WiperRun, BackFromTheLastPageQueuesTheWipeOnce) {
    Events road = ToDisks();
    road.click(second).click(next).page(13).click(leave).click(next).page(3).click(next).page(14);
    road.click(back).page(3).click(next).page(14).line("dump " + dir.file("p14")).click(next);
    road.line(std::string("wait shown ") + wipertest::kFinalDialog + " 60").line("wait idle 30").key("Return");
    const auto run = Run(road);
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string dump = Dump("p14");
    EXPECT_NE(dump.find("1 of 1: Wipe partition 2"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("of 2"), std::string::npos) << dump;
    EXPECT_TRUE(OnlySecondWiped());
}

TEST_F(WiperRun, ClosingAsksFirst) {
    // Cancel on page 14, No: the wizard stays; the close box, Yes: it ends
    // with nothing written.
    Events road = ToDisks();
    road.click(second).click(next).page(13).click(next).page(3).click(next).page(14);
    road.click(cancel).line("wait shown FXQMessageBox").line("wait idle").line("dump " + dir.file("question"));
    road.key("Escape").line("wait hidden FXQMessageBox").line("wait idle").line("dump " + dir.file("kept"));
    road.click(cancel).line("wait shown FXQMessageBox").line("wait idle").line("dump " + dir.file("again"));
    const auto run_no = Run(road);
    ASSERT_EQ(run_no.status, 0) << run_no.out;
    EXPECT_NE(Dump("question").find("Do you want to quit the wiper?"), std::string::npos);
    EXPECT_EQ(DumpedPage(Dump("kept")), 14);
    EXPECT_EQ(widgettest::CountWindows(Dump("kept"), "FXQMessageBox", true), 0);
    const widgettest::Placed yes = widgettest::FirstShown(Dump("again"), "FXButton", "FXQMessageBox");
    ASSERT_GT(yes.w, 0);
    EXPECT_TRUE(Untouched());

    Events yes_road = road;
    yes_road.click(yes).line("wait idle");
    const auto run_yes = Run(yes_road);
    EXPECT_EQ(run_yes.status, 0) << run_yes.out;
    EXPECT_TRUE(Untouched());
    EXPECT_EQ(Table(), table_before);
}

TEST(WiperCommandLine, RefusalsBeforeAnyDisk) {
    wipertest::TempDir dir;
    std::ofstream(dir.file("events")) << "wait page 0\n";
    const auto scripted = wipertest::run_output("cd " + dir.path() + " && env -u WIPER_DISKS WIPER_SCREEN=" +
                                                kScreen + " WIPER_EVENTS=events " + WIPER_PATH + " 2>&1");
    EXPECT_EQ(scripted.status, 2) << scripted.out;
    EXPECT_NE(scripted.out.find("WIPER_DISKS"), std::string::npos) << scripted.out;

    std::ofstream(dir.file("bad")) << "jump 1 2\n";
    const auto bad = wipertest::run_output("cd " + dir.path() + " && WIPER_DISKS=" + dir.file("none.img") +
                                           " WIPER_SCREEN=" + kScreen + " WIPER_EVENTS=bad " + WIPER_PATH + " 2>&1");
    EXPECT_EQ(bad.status, 2) << bad.out;

    const auto colors = wipertest::run_output("cd " + dir.path() + " && WIPER_DISKS=" + dir.file("none.img") +
                                              " WIPER_SCREEN=" + kScreen + " " + WIPER_PATH + " -maxcolors 1 2>&1");
    EXPECT_EQ(colors.status, 1) << colors.out;
    EXPECT_NE(colors.out.find("-maxcolors needs a number of colours"), std::string::npos) << colors.out;
}

}  // namespace wiper_test

