// The search, properties and open dialogs through the driver on disks the
// test makes: searches typed into the dialog on an sfdisk-made disk with
// FAT16, FAT32 and NTFS partitions, the properties of a loop device and of
// a sparse image, the open dialog clicked as a main window, the reopening
// of the last range from the settings, the pictures, and the dialogs on
// small screens.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "gallery_run.h"
#include "loop_device.h"
#include "runtime/size_format.h"
#include "seeded_bytes.h"
#include "temp_dir.h"
#include "dedrv_run.h"
#include "widgets/window_dump.h"

namespace dedrv_dialogs_test {

// Byte positions in the images are sector * kSector + position, so 1000:100 is byte 512100.
constexpr std::uint32_t kSector = 512;

// The capacity as the size format writes it.
std::string capacity_text(double bytes) {
    // The expected text comes from Processor itself, not from a literal, so the capacity checks
    // pin the byte count behind the text rather than the way it is formatted.
    const int unit = Processor::size_unit_index(bytes, 0);
    std::string out;
    Processor::format_size(bytes, unit, Processor::size_fraction_digits(bytes, unit, 3)).toUTF8String(out);
    return out;
}

using DialogsResult = dedrvtest::DedrvReport;

// A graph-view box of the dump: kind, disk, partition, first, count, place, flags.
struct GraphBox {
    unsigned kind = 0, disk = 0, partition = 0;
    std::uint64_t first = 0, count = 0;
    int x = 0, y = 0, w = 0, h = 0;
    std::string flags;
};

// Keeps the boxes in the order of the dump, which the open dialog test relies on when it picks
// them by index. Lines without the "box " prefix are skipped, and fields missing at the end of a
// line stay 0 or empty.
std::vector<GraphBox> graph_boxes(const std::string& dump) {
    std::vector<GraphBox> boxes;
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("box ", 0) != 0)
            continue;
        std::istringstream words(line.substr(4));
        GraphBox b;
        words >> b.kind >> b.disk >> b.partition >> b.first >> b.count >> b.x >> b.y >> b.w >> b.h >> b.flags;
        boxes.push_back(b);
    }
    return boxes;
}

using dedrvtest::click;
using dedrvtest::keys;
using dedrvtest::typed;

// Adds the disk with known search targets to the shared fixture, which supplies the temporary
// directory, the driver runs and the event files used below.
class DedrvDialogs : public dedrvtest::DedrvRuns {
protected:
    static std::vector<std::uint8_t> bytes_of(const std::string& path) { return dedrvtest::file_bytes(path); }
    // FAT16, FAT32 and NTFS primaries; "NEEDLE" at 1000:100 and "needle"
    // at 1500:7 in the gap before the first.
    std::string layout_disk() {
        // Reads the finished image back, patches the two words into it and writes it whole. Both
        // sectors lie below 2048, where the first partition starts, so no file system is touched.
        // The different case of the words lets one search tell whether case is ignored.
        const std::string path = fat_ntfs_disk("");
        std::vector<std::uint8_t> bytes = bytes_of(path);
        std::memcpy(bytes.data() + 1000 * kSector + 100, "NEEDLE", 6);
        std::memcpy(bytes.data() + 1500 * kSector + 7, "needle", 6);
        wipertest::write_bytes(path, bytes);
        return path;
    }
};

// What of the shown top window of the class lies outside the screen or
// outside the window around it; empty when everything fits.
std::vector<std::string> outside_parents(const std::string& dump, const std::string& class_name, int width,
                                         int height) {
    const std::vector<windowdump::DumpedWindow> windows = windowdump::ReadWindowDump(dump);
    // The size of the list serves as "not found". If several windows match, the last one is used.
    std::size_t top = windows.size();
    for (std::size_t i = 0; i < windows.size(); ++i)
        if (windows[i].depth == 1 && windows[i].name == class_name && windows[i].shown())
            top = i;
    // A missing dialog is returned as a problem; an empty list here would let the test pass
    // without having looked at anything.
    if (top == windows.size())
        return {"no shown " + class_name};
    auto where = [](const windowdump::DumpedWindow& w) {
        return w.name + " \"" + w.text + "\" at " + std::to_string(w.x) + "," + std::to_string(w.y) + " " +
               std::to_string(w.w) + "x" + std::to_string(w.h);
    };
    // Edges may touch: a window at x 0 that is 800 wide fits an 800 wide screen, and one at x 1
    // does not.
    auto inside = [](const windowdump::DumpedWindow& w, int x, int y, int cx, int cy) {
        return w.x >= x && w.y >= y && w.x + w.w <= x + cx && w.y + w.h <= y + cy;
    };
    std::vector<std::string> problems;
    if (!inside(windows[top], 0, 0, width, height))
        problems.push_back("off the screen: " + where(windows[top]));
    // The dump lists a window's descendants right after it with greater depth, so the first entry
    // that is no deeper than the dialog ends its subtree.
    for (std::size_t i = top + 1; i < windows.size() && windows[i].depth > windows[top].depth; ++i) {
        const windowdump::DumpedWindow& w = windows[i];
        // Children that are not on the screen or have no area cannot be seen to stick out, so they
        // are not measured.
        if (!windowdump::OnScreen(windows, i) || w.w < 1 || w.h < 1)
            continue;
        // Each child is held against its direct parent, not just the dialog, so an overflow inside
        // a nested frame is found as well. Both rectangles are compared as the dump gives them, in
        // one coordinate system.
        const windowdump::DumpedWindow& around = windows[static_cast<std::size_t>(w.parent)];
        if (!inside(w, around.x, around.y, around.w, around.h))
            problems.push_back(where(w) + " past " + where(around));
    }
    return problems;
}

// On the smallest screens the editor's dialogs are cut to the screen; each
// child must still lie inside the window around it, its frame whole.
TEST_F(DedrvDialogs, OnSmallScreensEveryChildOfADialogLiesInsideItsParent) {
    const std::string disk = dir.file("small.img");
    wipertest::write_bytes(disk, wipertest::seeded_bytes(64 * kSector, 5));
    const struct {
        int width, height, bpp;
    } screens[] = {{800, 600, 32}, {640, 480, 16}, {640, 400, 8}};
    // The second column is the class name to look for in the dump: properties and help appear
    // there as FXDialogBox, while the other four have names of their own.
    const struct {
        const char* args;
        const char* dialog;
    } dialogs[] = {
        {"dialog search 1 --text AB", "de_search_dlg"},
        {"dialog goto 1", "de_goto_dlg"},
        {"dialog save 1 --changed 1", "de_save_dlg"},
        {"dialog properties 1", "FXDialogBox"},
        {"dialog help 0", "FXDialogBox"},
        {"--main choose", "de_open_dlg"},
    };
    for (const auto& screen : screens) {
        const std::string size = std::to_string(screen.width) + "x" + std::to_string(screen.height);
        for (const auto& d : dialogs) {
            SCOPED_TRACE(size + " " + d.args);
            // --dump is what gives outside_parents the window list it reads; without it every case
            // would report a missing dialog.
            const DialogsResult r =
                run(disk, "--dump --bpp " + std::to_string(screen.bpp) + " --size " + size + " " + d.args);
            EXPECT_EQ(r.status, 0) << r.out;
            // Comparing with an empty list, rather than testing for emptiness, makes a failure
            // print each window that sticks out along with its parent.
            EXPECT_EQ(outside_parents(r.out, d.dialog, screen.width, screen.height), std::vector<std::string>{})
                << r.out;
        }
    }
}

// From the text field: Tab reaches the pattern field, the code-page box,
// match case and fixed offset (the search cases Tab on from the pattern).
const std::vector<std::string> kToPattern = {"Tab"};
// The third Tab lands on match case, where a space then toggles the button.
const std::vector<std::string> kToMatchCase = {"Tab", "Tab", "Tab"};

// Types into one field and checks the other. Each case ends with its events, and the driver then
// prints the fields and the record, whose length shows how much of the typing was accepted.
TEST_F(DedrvDialogs, TheSearchDialogKeepsTextAndBytesInStepAsTyped) {
    const std::string disk = dir.file("small.img");
    wipertest::write_bytes(disk, wipertest::seeded_bytes(64 * kSector, 5));
    struct TypedCase {
        const char* name;
        std::string options;
        std::string events;
        std::string text;  // empty: not checked
        const char* record;
    };
    // Typing AB gives the bytes 41 42, and the digits 4 and 3 at the end of the pattern add 43,
    // which must show up as C in the text. The other two cases meet the 48-byte limit from both
    // sides: 24 characters of two bytes each fill it, so the 25th x is dropped, and 96 hex digits
    // are already 48 bytes, so the typed 1 and 2 add nothing.
    const TypedCase cases[] = {
        {"A B, then 4 3 in the pattern", "", typed("AB") + keys(kToPattern) + keys({"End", "4", "3"}), "ABC",
         "pattern 41 42 43 length 3"},
        {"48 bytes of the 16-bit page fit, 50 do not", "--codepage UTF-16LE", typed(std::string(25, 'x')),
         std::string(24, 'x'), "length 48"},
        {"a 49th byte pair is not inserted", "--hex " + std::string(96, '7'),
         keys(kToPattern) + keys({"End", "1", "2"}), "", "length 48"},
    };
    for (const TypedCase& c : cases) {
        const DialogsResult r = run(disk, "--events " + events(c.events) + " dialog search 1 " + c.options);
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out;
        if (!c.text.empty()) {
            // The space after the text closes the match, so a text with one character too many,
            // such as 25 x where 24 are expected, does not pass.
            EXPECT_NE(r.field("answer").find("text " + c.text + " "), std::string::npos)
                << c.name << "\n" << r.out;
        }
        EXPECT_NE(r.field("search-record").find(c.record), std::string::npos) << c.name << "\n" << r.out;
    }
}

// Opens the search dialog from an editor window with command 80, types the search and presses
// Return, then reads the cursor and the marked block from the report of that window.
TEST_F(DedrvDialogs, SearchesTypedIntoTheDialogFindTheirTargets) {
    const std::string disk = layout_disk();
    struct SearchCase {
        const char* name;
        std::string options;
        std::string typed;
        std::string cursor;
        std::string block;
    };
    // The block runs from the first to the last byte of the hit, so six bytes found at 1000:100
    // end at 1000:105. NTFS stands at byte 3 of that partition's boot sector, 116736. The 55 AA
    // search starts at sector 1 and so passes the signature in sector 0; its three Tabs lead from
    // the pattern to fixed offset, space switches that on, and one more Tab reaches the offset
    // field, where 510 is typed. Match case skips the upper-case word at sector 1000 and lands on
    // sector 1500.
    const SearchCase cases[] = {
        {"NTFS from sector 0", "", typed("NTFS"), "116736 3", "116736:3 116736:6"},
        {"55 AA at 510 from sector 1", "--sector 1",
         keys(kToPattern) + keys({"5", "5", "a", "a", "Tab", "Tab", "Tab", "space", "Tab"}) +
             keys({"End", "BackSpace", "5", "1", "0"}),
         "2048 510", "2048:510 2048:511"},
        {"needle finds NEEDLE", "", typed("needle"), "1000 100", "1000:100 1000:105"},
        {"needle with match case", "", typed("needle") + keys(kToMatchCase) + keys({"space"}), "1500 7",
         "1500:7 1500:12"},
    };
    for (const SearchCase& c : cases) {
        const DialogsResult r = run(disk, "--report --events " + events("command 80\n" + c.typed + keys({"Return"})) +
                                               " open 1 " + c.options);
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out;
        // Only the start of the line is compared. The added space keeps a longer position such as
        // 1000 1005 from passing for 1000 100.
        EXPECT_EQ(r.field("cursor").rfind(c.cursor + " ", 0), 0u) << c.name << "\n" << r.field("cursor");
        EXPECT_EQ(r.field("block"), c.block) << c.name << "\n" << r.field("search-record");
    }
    // Search again goes on; the dialog opens again on the previous search.
    const DialogsResult again =
        run(disk, "--report --events " + events("command 80\n" + typed("needle") + keys({"Return"}) + "command 81\n" +
                                                "command 80\n") +
                      " open 1");
    // The last command 80 leaves the dialog open when the events run out, which is why it appears
    // in the report. The expected string ends in a space because the offset field is empty.
    EXPECT_EQ(again.field("search-dialog"), "text needle ok enabled match-case 0 fixed-offset 0 offset-field ")
        << again.out;
    // The first search stopped at 1000:100, so a cursor at 1500:7 shows that command 81 went on
    // past that hit to the second word.
    EXPECT_EQ(again.field("cursor"), "1500 7 column 0 nibble 0") << again.out;
    // The record holds the inverse of the button: match-case 0 in the dialog is ignore-case 1
    // here. The bytes stay as typed, in lower case, although the first hit was in upper case.
    EXPECT_EQ(again.field("search-record"),
              "pattern 6E 65 65 64 6C 65 length 6 ignore-case 1 fixed-offset 0 offset 0 codepage windows-1252 "
              "text-master 1");
}

// Covers a real block device, whose rows are all compared, and an image with the largest sector
// count that 32 bits can hold. Where loop devices cannot be used the whole test is skipped, the
// sparse image included.
TEST_F(DedrvDialogs, PropertiesOfALoopDeviceAndOfAHugeSparseImage) {
    if (const std::string why = wipertest::LoopDevice::unavailable_reason(); !why.empty())
        GTEST_SKIP() << why;
    wipertest::LoopDevice loop(dir.file("loop.img"), 64ull << 20);
    ASSERT_TRUE(loop.ok());
    std::string size_text;
    // The size is asked of the device instead of being taken from the request above, so the
    // expected rows follow what the kernel reports.
    ASSERT_EQ(wipertest::run_captured("blockdev --getsize64 " + loop.device(), &size_text), 0);
    const double bytes = std::stod(size_text);
    // Number of the last sector, not the count. With 64 MiB there are 131072 sectors and the last
    // is 131071; divided by the 1008 sectors of a cylinder (16 heads of 63) that is 130, and
    // adding 1 gives 131 cylinders. Starting from the last sector rounds a partly filled cylinder
    // up without adding one to an exact multiple.
    const std::uint64_t last = static_cast<std::uint64_t>(bytes) / kSector - 1;
    const DialogsResult r = run(loop.device(), "dialog properties 1");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string capacity = capacity_text(bytes);
    const std::vector<std::string> expected = {
        "Description: | " + loop.device(),
        "Sectors per track: | 63",
        "Heads: | 16",
        "Cylinders: | " + std::to_string(last / 1008 + 1),
        "Capacity: | " + capacity,
    };
    // Compares the complete list, so an extra, missing or reordered row fails too.
    EXPECT_EQ(r.lines("property"), expected) << r.out;

    const std::string huge = dir.file("huge.img");
    // 4294967295 sectors of 512 bytes are 2199023255040 bytes. truncate only sets the length, so
    // the image takes almost no space on disk.
    ASSERT_EQ(wipertest::run_command("truncate -s " + std::to_string(((1ull << 32) - 1) * kSector) + " " +
                                     wipertest::shell_quote(huge)),
              0);
    const DialogsResult h = run(huge, "dialog properties 1");
    const std::vector<std::string> rows = h.lines("property");
    // The product is formed in double, which holds a whole number of this size exactly.
    const std::string huge_capacity = "Capacity: | " + capacity_text(static_cast<double>((1ull << 32) - 1) * kSector);
    EXPECT_NE(std::find(rows.begin(), rows.end(), huge_capacity), rows.end()) << h.out;
    // A literal check beside the computed one: capacity_text alone would agree with whatever unit
    // Processor picked.
    EXPECT_NE(h.out.find("TB"), std::string::npos) << h.out;
}

// The first run has no events and only shows where things are drawn. Later runs click at the
// places read from its dump, so they depend on the dialog being laid out the same way each time.
TEST_F(DedrvDialogs, TheOpenDialogChoosesADiskOrAPartitionAndOpensIt) {
    const std::string disk = layout_disk();
    const DialogsResult shown = run(disk, "--main --dump choose");
    const std::vector<GraphBox> boxes = graph_boxes(shown.out);
    // Asserted before any indexing, because the lines below take box 0 as the whole disk and box 3
    // as the second partition.
    ASSERT_EQ(boxes.size(), 6u) << shown.out;  // the disk, free space, three partitions, free space
    const GraphBox& whole = boxes[0];
    const GraphBox& fat32 = boxes[3];
    ASSERT_EQ(whole.kind, 2u);
    ASSERT_EQ(fat32.first, 34816u);
    // Nothing chosen: Open disabled; 600 wide, at most 350 high.
    EXPECT_EQ(shown.field("open-dialog"), "shown 1 disk 0 first 0 count 0 open disabled size 600 126 default-height 126")
        << shown.out;
    const widgettest::Placed dialog = widgettest::FirstShown(shown.out, "de_open_dlg");
    EXPECT_EQ(dialog.w, 600);
    EXPECT_LE(dialog.h, 350);
    // Clicks aim at the middle of a box, away from its borders and neighbours.
    const int wx = whole.x + whole.w / 2, wy = whole.y + whole.h / 2;
    const int px = fat32.x + fat32.w / 2, py = fat32.y + fat32.h / 2;

    // The disk: all its partitions are marked, the range is the whole disk.
    const DialogsResult disk_chosen = run(disk, "--main --dump --events " + events(click(wx, wy)) + " choose");
    // Choosing the disk must mark every box, the free space included.
    for (const GraphBox& b : graph_boxes(disk_chosen.out))
        EXPECT_NE(b.flags.find('s'), std::string::npos) << b.first;
    // Compared as a prefix, so the size of the dialog is left out. The count is the whole image:
    // 262144 sectors of 512 bytes are 128 MiB.
    EXPECT_EQ(disk_chosen.field("open-dialog").rfind("shown 1 disk 1 first 0 count 262144 open enabled ", 0), 0u)
        << disk_chosen.out;

    // A partition: exactly its range; a double click opens it at its first sector.
    const DialogsResult opened =
        run(disk, "--main --report --events " + events(click(px, py, 2)) + " choose");
    EXPECT_EQ(opened.field("open-dialog").substr(0, 37), "shown 0 disk 1 first 34816 count 8192") << opened.out;
    EXPECT_EQ(opened.field("cursor"), "34816 0 column 0 nibble 0");
    // The title names the last sector, not the count: the next partition begins at 116736, so this
    // one ends at 116735.
    EXPECT_EQ(opened.field("title"), "Disk Editor (read-only) - Disk 1, sectors 34816 to 116735");
    EXPECT_TRUE(opened.has("open-windows 1 open-dialogs 0")) << opened.out;

    // When Cancel ends the run: only with no editor window; closing the last
    // window while a dialog is shown does not.
    const widgettest::Placed cancel = widgettest::FirstShown(shown.out, "FXButton", "de_open_dlg", 65);
    // The button's place comes from the first run's dump too, and the same click is reused for
    // each case that cancels.
    const std::string press_cancel = click(cancel.x + cancel.w / 2, cancel.y + cancel.h / 2);
    struct CancelCase {
        const char* name;
        std::string events;
        const char* ended;
        const char* counts;
    };
    // The double click opens an editor window and puts the dialog away, command 70 brings a dialog
    // up again, and command 165 closes the editor window. Cancel therefore ends the program only
    // when no editor window is left, and an open dialog keeps it running after the last window has
    // gone; by-events means the program was still running when the events ran out.
    const CancelCase cases[] = {
        {"Cancel, no window", press_cancel, "by-program", "open-windows 0 open-dialogs 0"},
        {"Cancel with a window open", click(px, py, 2) + "command 70\n" + press_cancel, "by-events",
         "open-windows 1 open-dialogs 0"},
        {"last window closed under a dialog", click(px, py, 2) + "command 70\ncommand 165\n", "by-events",
         "open-windows 0 open-dialogs 1"},
        {"then Cancel", click(px, py, 2) + "command 70\ncommand 165\n" + press_cancel, "by-program",
         "open-windows 0 open-dialogs 0"},
    };
    for (const CancelCase& c : cases) {
        const DialogsResult r = run(disk, "--main --events " + events(c.events) + " choose");
        EXPECT_EQ(r.field("run-ended"), c.ended) << c.name << "\n" << r.out;
        EXPECT_TRUE(r.has(c.counts)) << c.name << "\n" << r.out;
    }
}

// Each refused case with a section breaks one condition and keeps the other values usable, so a
// refusal points at the check that made it. The image has 4096 sectors, numbered 0 to 4095.
TEST_F(DedrvDialogs, ReopenTakesOnlyASavedRangeThatFitsTheDisk) {
    const std::string disk = dir.file("reopen.img");
    wipertest::write_bytes(disk, wipertest::seeded_bytes(4096 * kSector, 9));
    struct ReopenCase {
        const char* name;
        std::string settings;
        bool opened;
    };
    const std::string placed = "[MAIN]\nXnormal=40\nYnormal=30\nWidthnormal=700\nHeightnormal=500\nTopState=1\n";
    // Takes every value as text so that a case can also write something that is not a number.
    const auto section = [](const char* disk_number, const char* first, const char* count, const char* sector,
                            const char* pos) {
        return std::string("[SWITCHER]\nDiskNum=") + disk_number + "\nFirstSector=" + first + "\nSectorsCnt=" + count +
               "\nSector=" + sector + "\nPos=" + pos + "\n";
    };
    // The limits are tried on both sides. 100 + 3997 is one sector more than the disk has, while
    // 100 + 3996 = 4096 just fits. A range of 50 from 100 covers 100 to 149, so 99 and 150 both
    // fall outside. Position 512 is one past the last byte of a sector, and 511 is accepted.
    const ReopenCase cases[] = {
        {"no section", "", false},
        {"Pos = sector size", section("1", "0", "4096", "5", "512"), false},
        {"DiskNum 0", section("0", "0", "4096", "5", "7"), false},
        {"DiskNum past the disks", section("2", "0", "4096", "5", "7"), false},
        {"range past the disk", section("1", "100", "3997", "200", "7"), false},
        {"no sectors", section("1", "100", "0", "100", "7"), false},
        {"sector before the range", section("1", "100", "50", "99", "7"), false},
        {"sector after the range", section("1", "100", "50", "150", "7"), false},
        {"not a number", section("1", "x", "50", "120", "7"), false},
        {"valid", section("1", "100", "3996", "200", "511") + placed, true},
    };
    int n = 0;
    for (const ReopenCase& c : cases) {
        // Each case gets a settings file of its own, so no case can read what belongs to another.
        const std::string settings = dir.file("reopen" + std::to_string(n++) + ".ini");
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the driver starts.
        std::ofstream(settings) << c.settings;
        const DialogsResult r = run(disk, "--settings " + settings + " --report reopen");
        // Status 0 is expected for refusals as well, because RunReopen reports them only in its
        // printed line.
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out;
        EXPECT_TRUE(r.has(c.opened ? "reopen opened" : "reopen refused")) << c.name << "\n" << r.out;
        if (!c.opened)
            continue;
        EXPECT_EQ(r.field("cursor"), "200 511 column 0 nibble 0") << r.out;
        EXPECT_EQ(r.field("title"), "Disk Editor (read-only) - Disk 1, sectors 100 to 4095") << r.out;
        // Placed as saved: the frame at 40,30 and 700x500 around the window.
        int x = 0, y = 0, w = 0, h = 0;
        std::istringstream(r.field("window")) >> x >> y >> w >> h;
        // The reported window is the area inside the frame, so it starts a little right of 40 and
        // below 30 and is smaller than 700x500. The ranges leave room for borders and title bar
        // without fixing their exact size.
        EXPECT_TRUE(x > 40 && x < 50 && y > 30 && y < 70 && w > 680 && w < 700 && h > 430 && h < 500) << r.out;
    }
}

// Dark means that red, green and blue are all below 0x60, so 0x505050 counts while a strong single
// colour such as 0x000080 does not.
bool picture_dark(std::uint32_t rgb) {
    return (rgb >> 16 & 0xFF) < 0x60 && (rgb >> 8 & 0xFF) < 0x60 && (rgb & 0xFF) < 0x60;
}

// Counts within the rectangle the dump gives for a window, adding each bool as 0 or 1. An empty
// rectangle gives 0.
int picture_dark_pixels(const widgettest::PngPixels& png, const widgettest::Placed& w) {
    int n = 0;
    for (int32_t y = w.y; y < w.y + w.h; ++y)
        for (int32_t x = w.x; x < w.x + w.w; ++x)
            n += picture_dark(png.at(x, y));
    return n;
}

// Pictures at 1024x768x32: the search dialog with text, pattern and fixed
// offset; the properties of a loop device; the open dialog with its graph
// view. Only the dialog differs from the bare desktop, and its parts are drawn.
TEST_F(DedrvDialogs, Pictures) {
    const std::string disk = layout_disk();
    struct Picture {
        const char* name;
        std::string disks;
        std::string args;
        const char* dialog;
        std::vector<std::pair<std::string, int>> drawn;  // class (first shown) and the dark pixels it has at least
    };
    // A vector rather than an array, since the properties picture is added only where a loop
    // device can be had. The numbers are lower bounds on dark pixels, enough to tell a drawn part
    // from a blank one.
    std::vector<Picture> pictures = {
        {"search", disk,
         "--events " + events(keys(kToPattern) + keys({"End", "4", "3"})) + " dialog search 1 --text AB --at 510",
         "de_search_dlg", {{"FXTextField", 8}, {"de_hex_field", 30}, {"FXComboBox", 20}}},
        {"open", disk, "--main choose", "de_open_dlg", {{"FXQDaGraphView", 200}, {"FXLabel", 50}}},
    };
    // Declared outside the if so that the device stays attached until the pictures have been
    // taken. Without loop devices this picture is left out and the others are still checked.
    std::unique_ptr<wipertest::LoopDevice> loop;
    if (wipertest::LoopDevice::unavailable_reason().empty()) {
        loop = std::make_unique<wipertest::LoopDevice>(dir.file("pictured.img"), 64ull << 20);
        ASSERT_TRUE(loop->ok());
        pictures.push_back({"properties", loop->device(), "dialog properties 1", "FXDialogBox", {{"FXLabel", 40}}});
    }
    const std::string bare = dir.file("desktop.png");
    // This run supplies the picture of the desktop without a dialog, the reference for every
    // comparison below.
    run(disk, "--out " + bare + " dialog help 9");
    const widgettest::PngPixels desktop = widgettest::ReadPngPixels(bare);
    for (const Picture& p : pictures) {
        const std::string png_path = dir.file(std::string(p.name) + ".png");
        const DialogsResult r = run(p.disks, "--dump --out " + png_path + " " + p.args);
        const widgettest::PngPixels png = widgettest::ReadPngPixels(png_path);
        // The size is asserted first because the loops below read the picture and the desktop at
        // the same coordinates.
        ASSERT_EQ(png.width, 1024) << p.name << r.out;
        ASSERT_EQ(png.height, 768) << p.name;
        const widgettest::Placed frame = widgettest::FirstShown(r.out, "FXTopMDIChild");
        ASSERT_GT(frame.w, 0) << p.name << r.out;
        int outside = 0;
        for (int32_t y = 0; y < png.height; ++y)
            for (int32_t x = 0; x < png.width; ++x) {
                // Pixels of the frame and of a margin 8 wide around it are exempt: a frame at x
                // 200 that is 300 wide exempts columns 192 to 507.
                const bool near = x >= frame.x - 8 && x < frame.x + frame.w + 8 && y >= frame.y - 8 &&
                                  y < frame.y + frame.h + 8;
                // Counts differing pixels instead of stopping at the first, so a failure shows how
                // large the difference is.
                outside += !near && png.at(x, y) != desktop.at(x, y);
            }
        EXPECT_EQ(outside, 0) << p.name;
        for (const auto& [name, least] : p.drawn) {
            const widgettest::Placed part = widgettest::FirstShown(r.out, name);
            // A part that was not found would have no area and count no dark pixels, so it is
            // reported here as missing rather than as badly drawn.
            ASSERT_GT(part.w, 0) << p.name << " " << name << "\n" << r.out;
            EXPECT_GE(picture_dark_pixels(png, part), least) << p.name << " " << name;
        }
    }
}

}  // namespace dedrv_dialogs_test
