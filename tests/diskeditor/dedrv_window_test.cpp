// The editor window through dedrv open: what the host's capabilities build,
// the caption and placement, the hex view's geometry, keys and typing,
// navigation on an sfdisk-made disk, the settings written at close, a disk
// past 2^32 sectors, and the proof that a view-only window never writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gallery_run.h"
#include "loop_device.h"
#include "seeded_bytes.h"
#include "temp_dir.h"
#include "dedrv_run.h"

namespace dedrv_window_test {

constexpr std::uint64_t kSector = 512;

using RunResult = dedrvtest::DedrvReport;

using dedrvtest::keys;

class DedrvWindow : public dedrvtest::DedrvRuns {
protected:
    static std::vector<std::uint8_t> bytes_of(const std::string& path) { return dedrvtest::file_bytes(path); }
    // An image of seeded sectors without a partition table.
    std::string seeded_image(const std::string& name, std::uint64_t sectors) {
        const std::string path = dir.file(name);
        std::vector<std::uint8_t> bytes = wipertest::seeded_bytes(sectors * kSector, 11);
        bytes[510] = bytes[511] = 0;
        wipertest::write_bytes(path, bytes);
        return path;
    }
    RunResult open(const std::string& disks, const std::string& options, const std::string& script,
                   const std::string& target = "1") {
        return run(disks, "--report --events " + events(script) + " open " + target + " " + options);
    }
    // The layout disk: FAT16, FAT32 and NTFS primaries, an extended
    // partition with two logical ones, and a hand-made table at sector 100.
    std::string layout_disk() {
        const std::string path =
            fat_ntfs_disk("start=157696,type=5\\nstart=159744,size=8192,type=83\\nstart=169984,size=8192,type=83\\n");
        std::vector<std::uint8_t> bytes = bytes_of(path);
        // Sector 100: a table of our own. Entry 0 points 50 sectors on, entry 1
        // past the disk's end, entry 2 at the table itself, entry 3 (extended)
        // at the FAT16 boot sector.
        std::uint8_t* table = bytes.data() + 100 * kSector;
        const auto entry = [&](int i, std::uint8_t type, std::uint32_t start) {
            std::uint8_t* e = table + 446 + 16 * i;
            e[4] = type;
            std::memcpy(e + 8, &start, 4);
            const std::uint32_t count = 1;
            std::memcpy(e + 12, &count, 4);
        };
        entry(0, 0x83, 50);
        entry(1, 0x83, 0xFFFFFF00u);
        entry(2, 0x83, 0);
        entry(3, 0x05, 2048);
        table[510] = 0x55;
        table[511] = 0xAA;
        // The second logical partition starts with a signed sector of no known kind.
        bytes[169984 * kSector + 510] = 0x55;
        bytes[169984 * kSector + 511] = 0xAA;
        wipertest::write_bytes(path, bytes);
        return path;
    }
};

// ---- what the host's capabilities build

TEST_F(DedrvWindow, CapabilitiesBuildMenusToolBarAndCaption) {
    const std::string disk = seeded_image("cap.img", 64);
    struct CapabilityCase {
        const char* options;
        const char* file;
        const char* edit;
        const char* toolbar;
        bool read_only_mark;
    };
    const CapabilityCase cases[] = {
        {"", "94 - 65", "63 64", "64 80 81 82 83 84", true},
        {"--edit", "94 - 65", "61 62 - 63 64 65 66 - 71 - 67 68 - 69", "61 62 64 65 71 67 68 80 81 82 83 84", false},
        {"--main", "94 - 70 65 - 72", "63 64", "64 80 81 82 83 84", true},
        {"--edit --main", "94 - 70 65 - 72", "61 62 - 63 64 65 66 - 71 - 67 68 - 69",
         "61 62 64 65 71 67 68 80 81 82 83 84", false},
    };
    for (const CapabilityCase& c : cases) {
        RunResult r = open(disk, c.options, "");
        ASSERT_EQ(r.status, 0) << c.options << r.out;
        EXPECT_EQ(r.field("menu file"), c.file) << c.options;
        EXPECT_EQ(r.field("menu edit"), c.edit) << c.options;
        EXPECT_EQ(r.field("toolbar"), c.toolbar) << c.options;
        const std::string title = r.field("title");
        const std::string prefix = title.substr(0, title.find(" - "));
        EXPECT_EQ(prefix.size() >= 11 && prefix.compare(prefix.size() - 11, 11, "(read-only)") == 0,
                  c.read_only_mark)
            << title;
    }
    // The View menu offers the hex view and all six structure views.
    RunResult views = open(disk, "", "");
    const std::string enabled = " " + views.field("enabled") + " ";
    for (int id = 73; id <= 79; ++id)
        EXPECT_NE(enabled.find(" " + std::to_string(id) + " "), std::string::npos) << id << enabled;
    // Closing the only window ends the modal run with 1.
    RunResult closed = open(disk, "", "command 165\n");
    EXPECT_EQ(closed.field("execute"), "1") << closed.out;
    EXPECT_EQ(closed.field("open-windows"), "0");
    // Events that end with the window up end the loop as cancelled.
    RunResult left = open(disk, "", "");
    EXPECT_EQ(left.field("execute"), "0");
    // The bar toggles hide and show again; help and about come and go.
    RunResult bars = open(disk, "", "command 166\ncommand 168\ncommand 167\ncommand 167\n");
    EXPECT_EQ(bars.field("bars"), "0 1 0") << bars.out;
    RunResult boxes = open(disk, "", "command 85\nwait shown FXDialogBox 5\n" + keys({"Return"}) +
                                          "wait hidden FXDialogBox 5\ncommand 86\nwait shown FXQMessageBox 5\n" +
                                          keys({"Return"}) + "wait hidden FXQMessageBox 5\ncommand 166\n");
    EXPECT_EQ(boxes.field("bars"), "0 1 1") << boxes.out;
    EXPECT_EQ(boxes.field("execute"), "0");
    // A handle that names no disk does not open.
    RunResult none = run(disk, "--report open none");
    EXPECT_EQ(none.field("execute"), "0") << none.out;
    EXPECT_EQ(none.field("open-windows"), "0");
}

TEST_F(DedrvWindow, ADiskOpenedReadOnlyGetsTheViewOnlyWindow) {
    const std::string why = wipertest::LoopDevice::unavailable_reason();
    if (!why.empty())
        GTEST_SKIP() << why;
    wipertest::LoopDevice loop(dir.file("ro.img"), 1 << 20);
    ASSERT_TRUE(loop.ok());
    ASSERT_EQ(wipertest::run_command("blockdev --setro " + loop.device()), 0);
    RunResult r = open(loop.device(), "--edit", "");
    EXPECT_EQ(r.field("writable"), "0") << r.out;
    EXPECT_EQ(r.field("menu edit"), "63 64");
    EXPECT_EQ(r.field("toolbar"), "64 80 81 82 83 84");
    EXPECT_NE(r.field("title").find("(read-only)"), std::string::npos);
    wipertest::run_command("blockdev --setrw " + loop.device());
}

TEST_F(DedrvWindow, CaptionsSizeAndPlacement) {
    const std::string path = dir.file("one.img");
    ASSERT_EQ(wipertest::run_command("truncate -s 4M " + path + " && printf 'start=2048,size=1,type=83\\n' | sfdisk -q " +
                                     path + " >/dev/null 2>&1"),
              0);
    RunResult one = open(path, "", "", "1:1");
    EXPECT_EQ(one.field("title"), "Disk Editor (read-only) - Disk 1, sector 2048") << one.out;
    RunResult whole = open(path, "--edit", "");
    EXPECT_EQ(whole.field("title"), "Disk Editor - Disk 1, sectors 0 to 8191");
    int x = 0, y = 0, w = 0, h = 0, vx = 0, vy = 0, bar = 0, cw = 0, lh = 0, chw = 0;
    ASSERT_EQ(std::sscanf(whole.field("window").c_str(), "%d %d %d %d", &x, &y, &w, &h), 4) << whole.out;
    ASSERT_EQ(std::sscanf(whole.field("view").c_str(), "%d %d bar %d metrics %d %d %d", &vx, &vy, &bar, &cw, &lh, &chw),
              6);
    EXPECT_GT(bar, 0);
    EXPECT_EQ(w, 72 * cw + bar + 2);
    EXPECT_EQ(whole.field("bpl"), "16 lps 33");
    // Centred on the 1024 x 768 screen, its frame around it.
    EXPECT_NEAR(x + w / 2, 512, 8);
    EXPECT_NEAR(y + h / 2, 384, 20);
}

// ---- the hex view

TEST_F(DedrvWindow, PointsAndPositionsAgreeOnEveryCell) {
    const std::string disk = seeded_image("cells.img", 8);
    for (const char* width : {"", "--window-width 500", "--window-width 20"}) {
        RunResult r = open(disk, std::string(width) + " --sector 3", "");
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.field("cells"), "1536 mismatches 0") << width;
        EXPECT_EQ(r.field("probe caption"), "caption 1 offset 0 column 0 nibble 0") << width;
        const std::string bpl = r.field("bpl");
        const unsigned per_line = static_cast<unsigned>(std::stoul(bpl));
        if (per_line > 1) {
            EXPECT_EQ(r.field("probe after-last-byte"),
                      "caption 0 offset " + std::to_string(per_line - 1) + " column 0 nibble 1")
                << width;
            EXPECT_EQ(r.field("probe between-columns"), "caption 0 offset 0 column 1 nibble 0") << width;
        }
    }
    // Too narrow for the formula: one byte a line, never a division by zero.
    RunResult narrow = open(disk, "--window-width 20", "");
    EXPECT_EQ(narrow.field("bpl"), "1 lps 513");
    RunResult fifteen = open(disk, "--window-width 500", "");
    EXPECT_EQ(fifteen.field("bpl"), "15 lps 36");
}

TEST_F(DedrvWindow, KeysMoveTheCursor) {
    const std::string disk = seeded_image("keys.img", 8);
    struct KeyCase {
        const char* name;
        std::string options;
        std::string script;
        const char* cursor;
    };
    const KeyCase cases[] = {
        // bpl 15 on 512-byte sectors: the short last line holds bytes 510 and 511.
        {"down from column 5 above the short line", "--window-width 500 --sector 2 --offset 500", keys({"Down"}),
         "3 5 column 0 nibble 0"},
        {"down from column 1 above the short line", "--window-width 500 --sector 2 --offset 496", keys({"Down"}),
         "2 511 column 0 nibble 0"},
        {"down from the short line", "--window-width 500 --sector 2 --offset 511", keys({"Down"}),
         "3 1 column 0 nibble 0"},
        {"up into the short line", "--window-width 500 --sector 3 --offset 1", keys({"Up"}),
         "2 511 column 0 nibble 0"},
        {"ctrl home", "--sector 5 --offset 77", keys({"Home"}, "ctrl"), "0 0 column 0 nibble 0"},
        {"ctrl page up", "--sector 5 --offset 77", keys({"Page_Up"}, "ctrl"), "0 0 column 0 nibble 0"},
        {"ctrl end", "--sector 1", keys({"End"}, "ctrl"), "7 511 column 0 nibble 0"},
        {"end and home", "--sector 1 --offset 9", keys({"End"}), "1 511 column 0 nibble 0"},
        {"page up at the top stops on the highest line with the column", "--offset 40", keys({"Page_Up"}),
         "0 8 column 0 nibble 0"},
        {"tab switches columns", "--offset 40", keys({"Tab", "Right"}), "0 41 column 1 nibble 0"},
        {"right goes by nibbles", "--offset 40", keys({"Right", "Right", "Right"}), "0 41 column 0 nibble 1"},
        {"return is not the view's", "--offset 40", keys({"Return"}), "0 40 column 0 nibble 0"},
        {"last byte stays", "--sector 7 --offset 511", keys({"Right", "Right", "Down"}), "7 511 column 0 nibble 1"},
    };
    for (const KeyCase& c : cases) {
        RunResult r = open(disk, c.options, c.script);
        EXPECT_EQ(r.field("cursor"), c.cursor) << c.name << "\n" << r.out;
    }
    // Shift with the arrows marks whole bytes.
    RunResult marked = open(disk, "--offset 10", "key-press Shift_L\n" + keys({"Right", "Right", "Right"}, "shift"));
    EXPECT_EQ(marked.field("block"), "0:10 0:12") << marked.out;
    // A page down keeps the column.
    RunResult paged = open(disk, "--offset 40", keys({"Page_Down"}));
    unsigned sector = 0, offset = 0;
    ASSERT_EQ(std::sscanf(paged.field("cursor").c_str(), "%u %u", &sector, &offset), 2) << paged.out;
    EXPECT_GT(sector * 512 + offset, 40u);
    EXPECT_EQ(offset % 16, 8u);
}

TEST_F(DedrvWindow, TypingGoesThroughTheEditGate) {
    const std::string disk = seeded_image("type.img", 8);
    const std::vector<std::uint8_t> before = bytes_of(disk);
    // Digits replace nibbles; without --edit nothing changes.
    RunResult viewing = open(disk, "--offset 16", keys({"4", "1", "Tab", "z"}));
    EXPECT_EQ(viewing.field("cursor"), "0 16 column 1 nibble 0") << viewing.out;
    EXPECT_EQ(viewing.lines("line")[2].substr(7, 6), [&] {
        char cells[8];
        std::snprintf(cells, sizeof cells, "%02X %02X ", before[16], before[17]);
        return std::string(cells);
    }());

    RunResult typed = open(disk, "--edit --offset 16", keys({"4", "1", "Tab", "z", "Tab", "x", "7"}));
    const std::vector<std::string> lines = typed.lines("line");
    ASSERT_GE(lines.size(), 3u) << typed.out;
    EXPECT_EQ(lines[2].substr(0, 16), "0010:  41 7A " + [&] {
        char cell[8];
        std::snprintf(cell, sizeof cell, "7%X ", before[18] & 0xF);
        return std::string(cell);
    }()) << typed.out;  // "x" is no digit: skipped
    EXPECT_NE(typed.field("enabled").find("61"), std::string::npos);  // recorded: undo is offered
    EXPECT_EQ(bytes_of(disk), before);  // nothing is written before a save

    // BackSpace reverts the byte left of the cursor without a record.
    RunResult reverted = open(disk, "--edit --offset 16", keys({"4", "1", "BackSpace"}));
    char original[8];
    std::snprintf(original, sizeof original, "%02X ", before[16]);
    EXPECT_EQ(reverted.lines("line")[2].substr(7, 3), original) << reverted.out;

    // Under UTF-8 a typed character writes the first byte of its encoding.
    const std::string settings = dir.file("utf8.ini");
    std::ofstream(settings) << "[SWITCHER]\nEncoding=UTF-8\n";
    RunResult utf8 = open(disk, "--edit --settings " + settings + " --offset 16",
                          keys({"Tab"}) + "key-press 0xe9\nkey-release 0xe9\n");
    EXPECT_EQ(utf8.lines("line")[2].substr(7, 3), "C3 ") << utf8.out;
}

TEST_F(DedrvWindow, DragAboveTheViewScrollsALinePerTwentyMilliseconds) {
    const std::string disk = seeded_image("drag.img", 16);
    RunResult where = open(disk, "--sector 5", "");
    // The view shows the cursor's line at its bottom; the second line on
    // screen is some 20 lines above it.
    int vx = 0, vy = 0, bar = 0, cw = 0, lh = 0, chw = 0;
    ASSERT_EQ(std::sscanf(where.field("view").c_str(), "%d %d bar %d metrics %d %d %d", &vx, &vy, &bar, &cw, &lh, &chw),
              6)
        << where.out;
    // Press on the second line on screen, drag a little, then hold the
    // pointer above the view.
    const int px = vx + 7 * cw + 1;
    const int py = vy + lh + lh / 2;
    const std::string pressed_script = "button-press left " + std::to_string(px) + " " + std::to_string(py) + "\n";
    const std::string press = pressed_script + "move " + std::to_string(px + 3 * cw) + " " + std::to_string(py) +
                              "\nmove " + std::to_string(px) + " " + std::to_string(vy - 5) + "\n";
    RunResult pressed = open(disk, "--sector 5", pressed_script);
    unsigned s0 = 0, o0 = 0, s1 = 0, o1 = 0;
    ASSERT_EQ(std::sscanf(pressed.field("cursor").c_str(), "%u %u", &s0, &o0), 2) << pressed.out;
    RunResult held = open(disk, "--sector 5", press + "advance 20\nadvance 20\nadvance 20\n");
    ASSERT_EQ(std::sscanf(held.field("cursor").c_str(), "%u %u", &s1, &o1), 2) << held.out;
    // The drag reached the next byte; then three steps up, 16 bytes each.
    EXPECT_EQ(s1 * 512 + o1, s0 * 512 + o0 + 1 - 3 * 16) << held.out;
    EXPECT_NE(held.field("block"), "none");
    // Released, the scrolling stops.
    RunResult released = open(disk, "--sector 5",
                              press + "advance 20\nbutton-release left " + std::to_string(px) + " " +
                                  std::to_string(vy - 5) + "\nadvance 20\nadvance 20\n");
    ASSERT_EQ(std::sscanf(released.field("cursor").c_str(), "%u %u", &s1, &o1), 2) << released.out;
    EXPECT_EQ(s1 * 512 + o1, s0 * 512 + o0 + 1 - 16);
}

// ---- navigation

TEST_F(DedrvWindow, NavigationOnAPartitionedDisk) {
    const std::string disk = layout_disk();
    struct AutoCase {
        std::uint64_t sector;
        const char* kind;
    };
    // The automatic choice: no signature gives hex; the boot sectors their
    // kinds; a signed sector of no known kind a table, unless a partition
    // starts there.
    const AutoCase autos[] = {
        {0, "1"}, {1, "0"}, {100, "1"}, {2048, "2"}, {34816, "3"}, {116736, "5"}, {159744, "0"}, {169984, "0"},
    };
    for (const AutoCase& c : autos) {
        RunResult r = open(disk, "--auto --sector " + std::to_string(c.sector), "");
        EXPECT_EQ(r.field("view-kind"), std::string(c.kind) + " auto-kind " + c.kind + " chosen-kind " + c.kind)
            << c.sector << "\n" << r.out;
    }

    // Following the extended entry reaches its table; back returns to the byte.
    RunResult followed = open(disk, "--offset 123", "command 91\n");
    EXPECT_EQ(followed.field("cursor"), "157696 0 column 0 nibble 0") << followed.out;
    EXPECT_EQ(followed.field("history"), "1");
    EXPECT_EQ(followed.field("status-sector"), "Sector: 157696");
    RunResult back = open(disk, "--offset 123", "command 91\ncommand 83\n");
    EXPECT_EQ(back.field("cursor"), "0 123 column 0 nibble 0") << back.out;
    EXPECT_EQ(back.field("history"), "0");
    EXPECT_EQ(back.field("view-kind"), "0 auto-kind 1 chosen-kind 0");  // the kind shown before the jump

    // The table at 100: one entry inside, one past the disk, one on itself.
    RunResult table = open(disk, "--sector 100", "");
    const std::string enabled = " " + table.field("enabled") + " ";
    EXPECT_NE(enabled.find(" 88 "), std::string::npos) << enabled;
    EXPECT_EQ(enabled.find(" 89 "), std::string::npos) << enabled;
    EXPECT_EQ(enabled.find(" 90 "), std::string::npos) << enabled;
    EXPECT_EQ(enabled.find(" 83 "), std::string::npos) << enabled;  // back, with no history
    RunResult refused = open(disk, "--sector 100", "command 89\ncommand 90\ncommand 88\n");
    EXPECT_EQ(refused.field("cursor"), "150 0 column 0 nibble 0") << refused.out;
    EXPECT_EQ(refused.field("history"), "1");

    // Entry 3 of that table is an extended one pointing at the FAT16 boot
    // sector: followed, it opens as a partition table all the same.
    RunResult extended = open(disk, "--sector 100", "command 91\n");
    EXPECT_EQ(extended.field("cursor"), "2048 0 column 0 nibble 0") << extended.out;
    EXPECT_EQ(extended.field("view-kind"), "1 auto-kind 2 chosen-kind 1");
    RunResult plain = open(disk, "--sector 100", "command 88\n");
    EXPECT_EQ(plain.field("view-kind"), "0 auto-kind 0 chosen-kind 0") << plain.out;

    // Go to pushes the history.
    const std::string go = "command 82\n" + keys({"End", "BackSpace", "BackSpace", "BackSpace", "4", "2", "Return"});
    RunResult went = open(disk, "--sector 100", go);
    EXPECT_EQ(went.field("cursor"), "42 0 column 0 nibble 0") << went.out;
    EXPECT_EQ(went.field("history"), "1");

    // Search again from sector 0 selects the four bytes at the NTFS boot sector.
    RunResult found = run(disk, "--report --events " + events("command 81\n") + " open 1 --find NTFS");
    EXPECT_EQ(found.field("cursor"), "116736 3 column 0 nibble 0") << found.out;
    EXPECT_EQ(found.field("block"), "116736:3 116736:6");
    EXPECT_EQ(found.field("history"), "1");
    // At the range's last byte it does nothing.
    RunResult last = run(disk, "--report --events " + events("command 81\n") +
                                    " open 1 --find NTFS --sector 262143 --offset 511");
    EXPECT_EQ(last.field("cursor"), "262143 511 column 0 nibble 0") << last.out;
    EXPECT_EQ(last.field("history"), "0");
    EXPECT_EQ(last.field("block"), "none");
}

// Views look their sector up on every draw, field and key; a sector the
// cursor has left must leave the cache, and the one it is on keeps the
// single reference its first lookup took.
TEST_F(DedrvWindow, DrawingAndMovingLeaveOneReferenceOnTheCursorsSectorOnly) {
    // Seeded sectors under a table whose first entry points at sector 64
    // and whose last (extended) entry at sector 128.
    const std::string disk = dir.file("walk.img");
    std::vector<std::uint8_t> bytes = wipertest::seeded_bytes(4096 * kSector, 5);
    const auto entry = [&](int i, std::uint8_t type, std::uint32_t start) {
        std::uint8_t* e = bytes.data() + 446 + 16 * i;
        std::memset(e, 0, 16);
        e[4] = type;
        std::memcpy(e + 8, &start, 4);
        const std::uint32_t count = 16;
        std::memcpy(e + 12, &count, 4);
    };
    entry(0, 0x06, 64);
    entry(1, 0, 0);
    entry(2, 0, 0);
    entry(3, 0x05, 128);
    bytes[510] = 0x55;
    bytes[511] = 0xAA;
    wipertest::write_bytes(disk, bytes);
    struct WalkCase {
        const char* name;
        std::string options;
        std::string script;
    };
    const WalkCase walks[] = {
        {"hex pages across sectors and back", "--sector 1",
         keys({"Page_Down", "Page_Down", "Page_Down", "Down", "Up", "Page_Up"})},
        {"a table followed and back, then hex", "",
         "command 91\ncommand 83\ncommand 73\n" + keys({"Page_Down", "Page_Down"})},
        {"every form, the directory view, then hex", "--sector 64",
         "command 75\ncommand 76\ncommand 77\ncommand 78\ncommand 79\n" + keys({"Down", "Page_Down"}) +
             "command 73\n" + keys({"Page_Down"}) + keys({"Home"}, "ctrl")},
    };
    for (const WalkCase& w : walks) {
        RunResult r = open(disk, w.options, w.script);
        const std::string cursor = r.field("cursor");
        ASSERT_NE(cursor.find(' '), std::string::npos) << w.name << "\n" << r.out;
        EXPECT_EQ(r.field("cache"), cursor.substr(0, cursor.find(' ')) + ":1") << w.name << "\n" << r.out;
    }
}

// ---- settings

// The keys of a section, upper-cased as the settings file keeps them, in order.
std::map<std::string, std::string> section_of(const std::string& path, const std::string& name) {
    std::ifstream in(path);
    std::map<std::string, std::string> keys;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '[') {
            inside = line == "[" + name + "]";
            continue;
        }
        const std::size_t eq = line.find('=');
        if (inside && eq != std::string::npos) {
            std::string key = line.substr(0, eq);
            for (char& c : key)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            keys[key] = line.substr(eq + 1);
        }
    }
    return keys;
}

TEST_F(DedrvWindow, SettingsWrittenAtCloseAndReadBack) {
    const std::string disk = seeded_image("settings.img", 64);
    const std::string settings = dir.file("s.ini");
    RunResult closed = run(disk, "--settings " + settings + " --events " +
                                     events(keys({"Down", "Right"}) + "command 165\n") + " open 1 --sector 9");
    ASSERT_EQ(closed.status, 0) << closed.out;
    const std::map<std::string, std::string> expected = {
        {"DISKNUM", "1"}, {"FIRSTSECTOR", "0"}, {"SECTORSCNT", "64"},          {"SECTOR", "9"},
        {"POS", "16"},    {"VIEW", "Hex"},      {"ENCODING", "windows-1252"},
    };
    EXPECT_EQ(section_of(settings, "SWITCHER"), expected);

    // "View" and "Encoding" come back; names nobody knows are ignored.
    std::ofstream(settings) << "[SWITCHER]\nView=Hex\nEncoding=ibm-437\n";
    RunResult known = run(disk, "--report --settings " + settings + " open 1 --auto");
    EXPECT_EQ(known.field("encoding"), "ibm-437") << known.out;
    // A second panel leaves the choices alone.
    RunResult second = run(disk, "--report --settings " + settings + " open 1 --auto --windows 2");
    EXPECT_EQ(second.field("encoding"), "windows-1252") << second.out;
    std::ofstream(settings) << "[SWITCHER]\nView=Bogus\nEncoding=no-such-page\n";
    RunResult unknown = run(disk, "--report --settings " + settings + " open 1");
    EXPECT_EQ(unknown.field("encoding"), "windows-1252") << unknown.out;
    EXPECT_EQ(unknown.field("view-kind").substr(0, 13), "0 auto-kind 0");
}

TEST_F(DedrvWindow, ADiskPastTwoToTheThirtyTwoSectors) {
    const std::string path = dir.file("huge.img");
    const std::uint64_t sectors = (std::uint64_t{1} << 32) + 2048;
    if (wipertest::run_command("truncate -s " + std::to_string(sectors * kSector) + " " + path) != 0)
        GTEST_SKIP() << "no room for a sparse file of 2 TiB here";
    const std::string settings = dir.file("huge.ini");
    RunResult r = run(path, "--report --settings " + settings + " --events " +
                                 events(keys({"End"}, "ctrl") + "shot " + dir.file("huge.png") + "\n") + " open 1");
    EXPECT_EQ(r.field("cursor"), "4294969343 511 column 0 nibble 0") << r.out;
    EXPECT_EQ(r.field("title"), "Disk Editor (read-only) - Disk 1, sectors 0 to 4294969343");
    EXPECT_EQ(r.field("status-sector"), "Sector: 4294969343");
    const std::vector<std::string> lines = r.lines("line");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().substr(0, 5), "01F0:");
    RunResult closed =
        run(path, "--settings " + settings + " --events " + events(keys({"End"}, "ctrl") + "command 165\n") + " open 1");
    const std::map<std::string, std::string> keys = section_of(settings, "SWITCHER");
    EXPECT_EQ(keys.at("SECTORSCNT"), "4294969344") << closed.out;
    EXPECT_EQ(keys.at("SECTOR"), "4294969343");
    EXPECT_EQ(keys.at("POS"), "511");
}

// ---- closing with edits

TEST_F(DedrvWindow, UnsavedEditsAskBeforeTheWindowCloses) {
    const std::string disk = seeded_image("close.img", 16);
    const std::vector<std::uint8_t> before = bytes_of(disk);
    // Cancelling the question keeps the window and the count.
    RunResult kept = open(disk, "--edit", keys({"5"}) + "command 165\n" + keys({"Escape"}));
    EXPECT_NE(kept.field("title"), "<no title>") << kept.out;
    EXPECT_EQ(kept.field("execute"), "0");
    EXPECT_EQ(kept.field("open-windows"), "1");
    EXPECT_EQ(bytes_of(disk), before);
    // Exit of a main window asks once for every changed sector: cancel keeps
    // everything, discard closes without writing.
    RunResult exit_cancelled = open(disk, "--edit --main", keys({"5"}) + "command 72\n" + keys({"Escape"}));
    EXPECT_NE(exit_cancelled.field("title"), "<no title>") << exit_cancelled.out;
    RunResult discarded = open(disk, "--edit --main", keys({"5"}) + "command 72\n" + keys({"Return"}));
    EXPECT_EQ(discarded.field("open-windows"), "0") << discarded.out;
    EXPECT_EQ(bytes_of(disk), before);
    // Write all: Save is left of the default button.
    RunResult written =
        open(disk, "--edit --main", keys({"5"}) + "command 72\n" + keys({"0xfe20"}, "shift") + keys({"space"}));
    EXPECT_EQ(written.field("open-windows"), "0") << written.out;
    std::vector<std::uint8_t> expected = before;
    expected[0] = static_cast<std::uint8_t>(0x50 | (before[0] & 0x0F));
    EXPECT_EQ(bytes_of(disk), expected);
}

// ---- a view-only host never writes

struct BlockStat {
    std::uint64_t sectors_written = 0;
};

BlockStat stat_of(const std::string& device) {
    std::ifstream in("/sys/block/" + device.substr(device.rfind('/') + 1) + "/stat");
    std::vector<std::uint64_t> fields;
    for (std::uint64_t v = 0; in >> v;)
        fields.push_back(v);
    BlockStat s;
    if (fields.size() >= 7)
        s.sectors_written = fields[6];
    return s;
}

TEST_F(DedrvWindow, AViewOnlyWindowNeverWritesTheLoopDevice) {
    const std::string why = wipertest::LoopDevice::unavailable_reason();
    if (!why.empty())
        GTEST_SKIP() << why;
    wipertest::LoopDevice loop(dir.file("loop.img"), 4 << 20);
    ASSERT_TRUE(loop.ok());
    wipertest::write_bytes(dir.file("seed.bin"), wipertest::seeded_bytes(64 * kSector, 9));
    ASSERT_EQ(wipertest::run_command("dd if=" + dir.file("seed.bin") + " of=" + loop.device() +
                                     " bs=512 conv=notrunc,fsync status=none"),
              0);
    std::string before;
    wipertest::run_captured("sha256sum " + loop.device(), &before);
    const BlockStat stat_before = stat_of(loop.device());
    // Typing in both columns, BackSpace, a selection, a new sector, a save and the close.
    const std::string script = keys({"4", "2", "Tab", "q", "BackSpace", "Tab", "7"}) + "key-press Shift_L\n" +
                               keys({"Right", "Right"}, "shift") + "key-release Shift_L\n" + "command 71\n" +
                               keys({"Page_Down", "Page_Down", "Page_Down"}) + "command 165\n" + keys({"Return"});
    RunResult viewing = open(loop.device(), "", script);
    EXPECT_EQ(viewing.field("execute"), "1") << viewing.out;
    std::string after;
    wipertest::run_captured("sha256sum " + loop.device(), &after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(stat_of(loop.device()).sectors_written, stat_before.sectors_written);

    // With --edit the same script writes: the save, and the question's answer.
    RunResult editing = open(loop.device(), "--edit", script);
    std::string edited;
    wipertest::run_captured("sha256sum " + loop.device(), &edited);
    EXPECT_NE(edited, before) << editing.out;
}


// ---- pictures

using dedrvtest::pixels_near;

TEST_F(DedrvWindow, PicturesOfTheHexView) {
    const std::string path = dir.file("fat16.img");
    ASSERT_EQ(wipertest::run_command("(truncate -s 32M " + path + " && printf 'start=2048,size=61440,type=6\\n' | sfdisk -q " +
                                     path + " && mkfs.fat -F 16 --offset 2048 " + path + " 30720) >/dev/null 2>&1"),
              0);
    const std::string select = "key-press Shift_L\n" + keys({"Down", "Down"}, "shift") + "key-release Shift_L\n";
    struct PictureCase {
        const char* name;
        std::string options;
        std::string script;
        std::uint32_t colour;  // present in the picture
        int at_least;
    };
    const PictureCase cases[] = {
        {"fat16", "1:1", "", 0x969696, 200},  // grey captions and offsets
        {"selection", "1 --sector 0 --offset 490", select, 0x0000FF, 2000},
        {"edited", "1 --edit --offset 16", keys({"1", "2", "3", "4", "5", "6"}), 0x00C800, 40},
    };
    for (const char* bpp : {"32", "8"}) {
        for (const PictureCase& c : cases) {
            const std::string png = dir.file(std::string(c.name) + bpp + ".png");
            RunResult r = run(path, "--bpp " + std::string(bpp) + " --size 1024x768 --out " + png +
                                        " --report --events " + events(c.script) + " open " + c.options);
            ASSERT_EQ(r.status, 0) << r.out;
            const widgettest::PngPixels pixels = widgettest::ReadPngPixels(png);
            ASSERT_EQ(pixels.width, 1024) << c.name << bpp;
            EXPECT_GE(pixels_near(pixels, c.colour), c.at_least) << c.name << " at " << bpp << " bpp";
            if (std::string(c.name) == "selection") {
                EXPECT_EQ(r.field("block"), "0:490 1:10") << r.out;
            }
        }
    }
}

}  // namespace dedrv_window_test
