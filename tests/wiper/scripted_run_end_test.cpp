// A scripted run ends where a user's does, when the wizard closes: what
// the events file holds after that is never replayed into the hidden
// wizard, where a Return would run Finish again. The disk is an image file
// of the test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "wiper_run.h"

namespace scripted_run_end_test {

using wipertest::Box;
using wipertest::Events;
using wipertest::ReadText;

constexpr uint64_t kDiskBytes = 64 << 10;

size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

TEST(ScriptedRunEnd, InputAfterTheWizardClosedIsLeftOverAndReported) {
    wipertest::TempDir dir;
    std::ofstream(dir.file("algoritm.ini"), std::ios::binary)
        << "[COMMON]\r\nCP = UTF-8\r\n\r\n[Ones]\r\nwrite = 0xFF\r\n";
    std::mt19937 random(11);
    std::string bytes(kDiskBytes, '\0');
    for (char& b : bytes) b = static_cast<char>(random() & 0x7f);
    std::ofstream(dir.file("small.img"), std::ios::binary) << bytes;

    Events probe;
    probe.page(0).key("Return").page(2).line("dump " + dir.file("p2"));
    ASSERT_EQ(wipertest::RunWiper(dir, dir.file("small.img"), probe).status, 0);
    const std::vector<Box> boxes = wipertest::Boxes(ReadText(dir.file("p2")));
    ASSERT_EQ(boxes.size(), 1u) << ReadText(dir.file("p2"));

    Events road;
    road.page(0).key("Return").page(2).click(boxes[0]).line("wait idle 30").key("Return").page(3);
    road.key("Return").page(14).key("Return");
    road.line(std::string("wait shown ") + wipertest::kFinalDialog + " 60").line("wait idle 30");
    // The final dialog closes on the Return's release, and the wizard with
    // it; a key let go of then is passed over, and what only looks still
    // runs.
    road.key("Return").line("key-release Escape").line("wait idle 30").line("dump " + dir.file("closed"));
    const size_t closed_lines = std::count(road.text().begin(), road.text().end(), '\n');
    // A Return nobody is left to take, and what it would have shown.
    road.key("Return").line(std::string("wait shown ") + wipertest::kFinalDialog + " 30").line("wait idle 30");
    road.line("dump " + dir.file("again"));
    const auto run = wipertest::RunWiper(dir, dir.file("small.img"), road);

    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(Count(run.out, "Starting operation: 2 of 2: Wipe disk 1 (64 KB) with Ones"), 1u) << run.out;
    EXPECT_EQ(ReadText(dir.file("small.img")), std::string(kDiskBytes, '\xff'));
    const std::string closed = ReadText(dir.file("closed"));
    EXPECT_EQ(widgettest::CountWindows(closed, "FXWiperWizard", true), 0) << closed;
    EXPECT_EQ(widgettest::CountWindows(closed, wipertest::kFinalDialog, true), 0) << closed;
    EXPECT_NE(::access(dir.file("again").c_str(), F_OK), 0) << "Finish ran again:\n" << ReadText(dir.file("again"));
    const std::vector<std::string> reported = run.starting("events line ");
    ASSERT_EQ(reported.size(), 1u) << run.out;
    EXPECT_EQ(reported[0], "events line " + std::to_string(closed_lines + 1) +
                               " (key-press Return): left over: the wizard had closed, so this line and the 4 after "
                               "it were not replayed");
}

}  // namespace scripted_run_end_test
