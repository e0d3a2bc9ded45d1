// The FAT directory view through dedrv open: a FAT16 root filled by mcopy
// against stat, mdir and the long-name checksum, the kind of crafted
// entries, the kind choosers, the rows rebuilt on a move, and view-only runs
// that write nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gallery_run.h"
#include "loop_device.h"
#include "temp_dir.h"
#include "dedrv_run.h"

namespace dedrv_dir_view_test {

// Drives dedrv with scripted commands, keys and clicks on FAT16 disks and checks the text report
// it prints. The fixture formats a fresh image for each test, run() starts the program once on it,
// and the line helpers pick values out of the report. A test that clicks needs two runs: one to
// learn where the controls lie, one to replay the script with clicks at those places. The view
// reports 16 entries of 12 cells, so entry e, column c is field e * 12 + c. Kinds are numbered 0
// for a short entry, 1 for a long-name part and 2 for the label.
constexpr std::uint64_t kRootSector = 404;  // 4 reserved + 2 FATs of 200

// Holds the image, its host files and the run counter. googletest builds a new fixture for each
// test, so bytes crafted into the image by one test never reach the next.
class DedrvDirView : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so no test sees a missing image.
        for (const char* tool : {"mkfs.vfat", "mcopy"})
            if (!wipertest::have_program(tool))
                GTEST_SKIP() << tool << " is not installed";
        disk = dir.file("fat16.img");
        const std::string q = wipertest::shell_quote(disk);
        std::ofstream(dir.file("HOST.TXT")) << "hello\n";
        // The name has 20 characters and a long-name entry holds 13, so it takes two parts plus
        // the short entry. The root then reads: label, HOST.TXT, second part, first part, short
        // entry.
        std::ofstream(dir.file("A long file name.txt")) << std::string(3000, 'x');
        // Odd seconds: the entries keep them to 2 seconds.
        const std::string script = "export TZ=UTC && cd " + wipertest::shell_quote(dir.path()) +
                                   " && touch -d '2024-03-05 14:27:39' HOST.TXT"
                                   " && touch -d '2019-11-30 23:59:59' 'A long file name.txt'"
                                   " && truncate -s 100M " + q + " && mkfs.vfat -F 16 -n FAT16VOL -i 1234ABCD " + q +
                                   " && mcopy -m -i " + q + " HOST.TXT 'A long file name.txt' ::/";
        // The parentheses make one subshell of the whole chain, so the redirection silences each
        // step and the first failing step gives the status.
        ASSERT_EQ(wipertest::run_command("(" + script + ") >/dev/null 2>&1"), 0) << script;
    }
    // Options in driver go before the word open and those in options after it. The program's
    // output is returned whole; its exit status is not looked at here.
    std::string run(const std::string& options, const std::string& script, const std::string& driver = "") {
        const std::string events = dir.file("e" + std::to_string(runs) + ".ev");
        std::ofstream(events) << script;
        // The counter goes up only here, after the events name was formed, so a run's two files
        // share a number and no run reads settings left by an earlier one.
        return dedrvtest::run_dedrv(dir.path(), disk,
                                    "--size 1024x768 --settings " + dir.file("s" + std::to_string(runs++) + ".ini") +
                                        " --report --events " + events + " " + driver + " open 1 " + options)
            .out;
    }
    // The report's lines that start with the word, without it.
    static std::vector<std::string> lines(const std::string& out, const std::string& word) { return Lines(out, word); }

public:
    // Public because choose() and the loop device test are outside the fixture; lines() forwards
    // to it.
    static std::vector<std::string> Lines(const std::string& out, const std::string& word) {
        std::vector<std::string> found;
        std::istringstream in(out);
        // The blank after the word is part of the match, so a longer word with the same beginning
        // is not taken.
        for (std::string line; std::getline(in, line);)
            if (line.rfind(word + " ", 0) == 0) {
                // Trailing blanks go, so a name cell with no text compares equal to "fx_sfn 0 11".
                line.erase(line.find_last_not_of(' ') + 1);
                found.push_back(line.substr(word.size() + 1));
            }
        return found;
    }
    // Gives the first match only; "(none)" lets a missing line fail as a readable mismatch instead
    // of reading an empty vector.
    static std::string line(const std::string& out, const std::string& word) {
        const std::vector<std::string> found = lines(out, word);
        return found.empty() ? "(none)" : found.front();
    }
    std::vector<std::string> fields(const std::string& options, const std::string& script) {
        return lines(run(options, script), "field");
    }
    // The text holds the path beside the hash, so two results compare only for the same disk. Take
    // one before a run and one after it to show that nothing was written.
    std::string sha() {
        std::string out;
        wipertest::run_captured("sha256sum " + wipertest::shell_quote(disk), &out);
        return out;
    }
    wipertest::TempDir dir;
    std::string disk;
    int runs = 0;
};

TEST_F(DedrvDirView, TheRootShowsItsEntriesByKindAgainstStat) {
    const std::vector<std::string> f = fields("--sector " + std::to_string(kRootSector), "command 79\n");
    // 16 entries of 32 bytes fill a 512-byte sector, and 16 * 12 cells make 192. It must be an
    // ASSERT, since row() slices without a bounds check.
    ASSERT_EQ(f.size(), 192u) << f.size();
    auto row = [&](int entry) { return std::vector<std::string>(f.begin() + entry * 12, f.begin() + entry * 12 + 12); };
    // The label: one name of 11 characters, no extension.
    EXPECT_EQ(row(0)[0], "fx_sfn 0 11 FAT16VOL");
    EXPECT_EQ(row(0)[1], "fx_empty 0 0");
    struct stat host {}, longer {};
    ASSERT_EQ(stat(dir.file("HOST.TXT").c_str(), &host), 0);
    ASSERT_EQ(stat(dir.file("A long file name.txt").c_str(), &longer), 0);
    EXPECT_EQ(row(1)[0], "fx_sfn 32 11 HOST");
    EXPECT_EQ(row(1)[1], "fx_sfn 32 11 TXT");
    // The size lies at byte 28 of an entry: 32 + 28 = 60 for entry 1.
    EXPECT_EQ(row(1)[3], "fx_dword_field 60 4 " + std::to_string(host.st_size));
    // 52 is 32 + 20, the upper half of the first cluster number; the 8 bytes reach over the lower
    // half at 26. Data clusters start at 2, so the file copied first gets 2 and the next one 3.
    EXPECT_EQ(row(1)[4], "fx_clu_number 52 8 2");
    // The long name's two parts, last part first, each with the stored
    // checksum equal to the computed one.
    EXPECT_EQ(row(2)[1], "fx_hex_byte_field 64 1 042h");
    EXPECT_EQ(row(2)[2], "fx_hex_byte_field 75 1 0Fh");
    EXPECT_EQ(row(3)[1], "fx_hex_byte_field 96 1 01h");
    EXPECT_EQ(row(3)[0], "fx_lfn 96 32 A long file n");
    for (int entry : {2, 3}) {
        const std::string check = row(entry)[3];
        // Cuts off the cell's name, offset and length, which leaves "stored | computed" to be
        // split at the bar.
        const std::string values = check.substr(check.rfind(" 1 ") + 3);
        const std::size_t bar = values.find(" | ");
        ASSERT_NE(bar, std::string::npos) << check;
        EXPECT_EQ(values.substr(0, bar), values.substr(bar + 3)) << check;
        // A long-name part has no dates or times, so these columns hold empty cells.
        for (int column = 5; column <= 10; ++column)
            EXPECT_EQ(row(entry)[static_cast<std::size_t>(column)], "fx_empty 0 0");
    }
    EXPECT_EQ(row(4)[3], "fx_dword_field 156 4 " + std::to_string(longer.st_size));
    EXPECT_EQ(row(4)[4], "fx_clu_number 148 8 3");
}

TEST_F(DedrvDirView, CraftedAttributesChooseTheKindAndAViewOnlyRunWritesNothing) {
    // Entries 5, 6 and 7 of the root get the attributes 0x0F, 0x28 and 0x10.
    {
        // Opening for both in and out keeps the existing bytes; out alone would truncate the
        // image.
        std::fstream io(disk, std::ios::in | std::ios::out | std::ios::binary);
        // 0x0F is the long-name mark, 0x28 the label bit with the archive bit, and 0x10 a
        // directory, which the view treats as a short entry.
        for (auto [entry, attributes] : {std::pair{5, 0x0F}, {6, 0x28}, {7, 0x10}}) {
            // The attribute byte is at 11 of an entry: for entry 5, 404 * 512 + 160 + 11 = 207019.
            io.seekp(static_cast<std::streamoff>(kRootSector * 512 + 32 * entry + 11));
            io.put(static_cast<char>(attributes));
        }
    }
    const std::string before = sha();
    // Paging away and back makes the view leave the crafted sector once, so a write on leaving
    // would show in the hash too.
    const std::vector<std::string> f =
        fields("--sector " + std::to_string(kRootSector), "command 79\nkey-press Page_Down\nkey-release Page_Down\n"
                                                             "key-press Page_Up\nkey-release Page_Up\n");
    ASSERT_EQ(f.size(), 192u);
    struct KindCase {
        int entry;
        const char* first;
        const char* second;
    };
    const KindCase cases[] = {
        {5, "fx_lfn 160 32", "fx_hex_byte_field 160 1"},
        {6, "fx_sfn 192 11", "fx_empty 0 0"},
        {7, "fx_sfn 224 11", "fx_sfn 224 11"},
    };
    // The second cell tells the kinds apart: a part number for a long name, nothing for a label,
    // the extension for a short entry. Only the beginnings are compared, as these entries have no
    // set contents.
    for (const KindCase& c : cases) {
        EXPECT_EQ(f[static_cast<std::size_t>(c.entry * 12)].rfind(c.first, 0), 0u) << c.entry;
        EXPECT_EQ(f[static_cast<std::size_t>(c.entry * 12 + 1)].rfind(c.second, 0), 0u) << c.entry;
    }
    EXPECT_EQ(sha(), before);
}

// mdir shows the date and the minute; the seconds are the file's own,
// kept to 2 seconds.
TEST_F(DedrvDirView, DatesAndTimesEqualMdirToTwoSeconds) {
    // Checked here and not in SetUp, because no other test needs mdir.
    if (!wipertest::have_program("mdir"))
        GTEST_SKIP() << "mdir is not installed";
    std::string listing;
    ASSERT_EQ(wipertest::run_captured("TZ=UTC mdir -i " + wipertest::shell_quote(disk) + " ::/ 2>&1", &listing), 0);
    const std::vector<std::string> f = fields("--sector " + std::to_string(kRootSector), "command 79\n");
    ASSERT_EQ(f.size(), 192u);
    struct DateCase {
        int entry;
        const char* short_name;
        const char* host_file;
    };
    const DateCase cases[] = {{1, "HOST     TXT", "HOST.TXT"}, {4, "ALONGF~1 TXT", "A long file name.txt"}};
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.short_name);
        int year = 0, month = 0, day = 0, hour = 0, minute = 0;
        const std::size_t at = listing.find(c.short_name);
        ASSERT_NE(at, std::string::npos) << listing;
        unsigned long size = 0;
        // The short name is printed in 12 characters, 8 + a blank + 3, so the size starts right
        // after it and the date and time follow.
        ASSERT_EQ(std::sscanf(listing.c_str() + at + 12, "%lu %d-%d-%d %d:%d", &size, &year, &month, &day, &hour, &minute),
                  6)
            << listing;
        struct stat st {};
        ASSERT_EQ(stat(dir.file(c.host_file).c_str(), &st), 0);
        // The files were stamped and listed with TZ=UTC, so the host's time must be broken down in
        // UTC as well.
        std::tm utc{};
        gmtime_r(&st.st_mtime, &utc);
        // Modification date and time, then creation and access dates: mcopy
        // -m sets all three from the file.
        for (int column : {5, 7, 10}) {
            int m = 0, d = 0, y = 0;
            const std::string& cell = f[static_cast<std::size_t>(c.entry * 12 + column)];
            // The cell's year has two digits, hence year % 100: 2024 compares as 24. %*d skips the
            // offset, which differs by column.
            ASSERT_EQ(std::sscanf(cell.c_str(), "fx_date %*d 2 %d/%d/%d", &m, &d, &y), 3) << cell;
            EXPECT_EQ(std::vector<int>({y, m, d}), std::vector<int>({year % 100, month, day})) << cell;
        }
        for (int column : {6, 8}) {
            int h = 0, mi = 0, se = 0;
            const std::string& cell = f[static_cast<std::size_t>(c.entry * 12 + column)];
            ASSERT_EQ(std::sscanf(cell.c_str(), "fx_time %*d 2 %d:%d:%d", &h, &mi, &se), 3) << cell;
            // From the 12-hour clock: 2:27 PM gives 2 % 12 + 12 = 14, and the remainder makes 12
            // PM 12 and 12 AM 0.
            const int hour24 = h % 12 + (cell.find("PM") != std::string::npos ? 12 : 0);
            // Integer division drops the odd second: 39 / 2 * 2 = 38 and 59 / 2 * 2 = 58.
            EXPECT_EQ(std::vector<int>({hour24, mi, se}), std::vector<int>({hour, minute, utc.tm_sec / 2 * 2})) << cell;
        }
    }
}

// Clicks a chooser open; the key moves in its list and Return picks.
std::string choose(const std::string& places, int entry, const char* key) {
    int x = 0, y = 0, w = 0, h = 0;
    // places is the output of an earlier run. It must have had the same window options, or the
    // click lands elsewhere.
    for (const std::string& place : DedrvDirView::Lines(places, "dir-chooser")) {
        int e = -1;
        if (std::sscanf(place.c_str(), "%d %d %d %d %d", &e, &x, &y, &w, &h) == 5 && e == entry)
            break;
    }
    const std::string at = std::to_string(x + w / 3) + " " + std::to_string(y + h / 2);
    return "button-press left " + at + "\nbutton-release left " + at + "\nkey-press " + key + "\nkey-release " + key +
           "\nkey-press Return\nkey-release Return\n";
}

// The leading blank lets it be appended straight to a sector number.
const char kTall[] = " --window-height 640";
const char kPageDownUp[] = "key-press Page_Down\nkey-release Page_Down\nkey-press Page_Up\nkey-release Page_Up\n";

TEST_F(DedrvDirView, ChoosingALongNameRebuildsTheRowUntilTheSectorIsClassifiedAgain) {
    const std::string options = "--sector " + std::to_string(kRootSector) + kTall;
    // This run gives the chooser positions and the baseline: 16 * 12 = 192 cells built, with
    // nothing rebuilt yet.
    const std::string places = run(options, "command 79\n");
    ASSERT_EQ(line(places, "dir-cells-built"), "192");
    // HOST.TXT, a short entry, read as a long-name part.
    const std::string chosen = run(options, "command 79\n" + choose(places, 1, "Down"));
    const std::vector<std::string> f = lines(chosen, "field");
    ASSERT_EQ(f.size(), 192u) << chosen;
    EXPECT_EQ(f[12].rfind("fx_lfn 32 32 ", 0), 0u) << f[12];
    // Byte 32 is the H of HOST, 48h, now shown as a part number.
    EXPECT_EQ(f[13], "fx_hex_byte_field 32 1 048h");
    for (std::size_t column = 5; column <= 10; ++column)
        EXPECT_EQ(f[12 + column], "fx_empty 0 0") << column;
    // One whole row was built again: 192 + 12 = 204.
    EXPECT_EQ(line(chosen, "dir-cells-built"), "204");
    // The kinds on screen, the choosers' items and the cache must agree after a choice; entry 1
    // went from 0 to 1 in all three.
    EXPECT_EQ(line(chosen, "dir-shown-kinds"), "2 1 1 1 0 0 0 0 0 0 0 0 0 0 0 0");
    EXPECT_EQ(line(chosen, "dir-chosen-items"), "2 1 1 1 0 0 0 0 0 0 0 0 0 0 0 0");
    EXPECT_EQ(line(chosen, "dir-cached-kinds"), "2 1 1 1 0 0 0 0 0 0 0 0 0 0 0 0");
    // Away and back: the sector is classified again and the row is short.
    const std::string back = run(options, "command 79\n" + choose(places, 1, "Down") + kPageDownUp);
    EXPECT_EQ(line(back, "cursor"), line(places, "cursor"));
    EXPECT_EQ(line(back, "dir-cached-kinds"), "2 0 1 1 0 0 0 0 0 0 0 0 0 0 0 0");
    EXPECT_EQ(line(back, "dir-chosen-items"), "2 0 1 1 0 0 0 0 0 0 0 0 0 0 0 0");
    EXPECT_EQ(lines(back, "field")[13], "fx_sfn 32 11 TXT");
}

// The root's first sector holds kinds 2 0 1 1 0 ...; the next one is
// crafted so that each kind of change shows once.
TEST_F(DedrvDirView, MovingRebuildsOnlyTheRowsWhoseKindChanged) {
    {
        std::fstream io(disk, std::ios::in | std::ios::out | std::ios::binary);
        // 2 to 0 and 0 to 2: the name columns; 1 to 1: nothing; 1 to 0 and 0 to 1: the whole row.
        for (auto [entry, attributes] : {std::pair{0, 0x10}, {1, 0x28}, {2, 0x0F}, {3, 0x20}, {4, 0x0F}}) {
            // The files' entries end in the first root sector, so apart from these attribute bytes
            // the next one is all zeros.
            io.seekp(static_cast<std::streamoff>((kRootSector + 1) * 512 + 32 * entry + 11));
            io.put(static_cast<char>(attributes));
        }
    }
    struct MoveCase {
        const char* keys;
        std::uint64_t sector;
        const char* kinds;
        const char* built;
    };
    // The count adds up over a run. A swap between 0 and 2 builds two name cells and a change to
    // or from 1 all twelve: 192 + 2 * 2 + 2 * 12 = 220, and the way back adds the same 28 to reach
    // 248.
    const MoveCase cases[] = {
        {"", kRootSector, "2 0 1 1 0 0 0 0 0 0 0 0 0 0 0 0", "192"},
        {"key-press Page_Down\nkey-release Page_Down\n", kRootSector + 1, "0 2 1 0 1 0 0 0 0 0 0 0 0 0 0 0", "220"},
        {kPageDownUp, kRootSector, "2 0 1 1 0 0 0 0 0 0 0 0 0 0 0 0", "248"},
    };
    for (const MoveCase& c : cases) {
        const std::string out = run("--sector " + std::to_string(kRootSector), std::string("command 79\n") + c.keys);
        SCOPED_TRACE(c.keys);
        EXPECT_EQ(line(out, "cursor").rfind(std::to_string(c.sector) + " ", 0), 0u) << line(out, "cursor");
        EXPECT_EQ(line(out, "dir-shown-kinds"), c.kinds);
        EXPECT_EQ(line(out, "dir-cells-built"), c.built);
        const std::vector<std::string> f = lines(out, "field");
        ASSERT_EQ(f.size(), 192u);
        // The kept columns still read the right entry.
        if (c.sector == kRootSector + 1) {
            // Entry 0 went from label to short, so its extension cell replaces the empty one;
            // entry 1 went the other way.
            EXPECT_EQ(f[1], "fx_sfn 0 11");
            EXPECT_EQ(f[13], "fx_empty 0 0");
            // The size cell was not rebuilt, yet it must show this sector's 0 and not the 6 bytes
            // of HOST.TXT.
            EXPECT_EQ(f[15], "fx_dword_field 60 4 0");
        }
    }
}

// Every chooser moved off its kind, with the host granting edits: the kinds
// live in the cache only, so neither staying nor leaving the sector writes.
TEST_F(DedrvDirView, ChangingEveryChooserWritesNothing) {
    const std::string options = "--edit --sector " + std::to_string(kRootSector) + kTall;
    const std::string places = run(options, "command 79\n");
    const std::string original = line(places, "dir-chosen-items");
    std::string script = "command 79\n";
    // The report puts a blank between the digits, so entry e is at index e * 2. A 2 moves up to 1,
    // while 0 and 1 move down by one, so each chooser really changes.
    for (int entry = 0; entry < 16; ++entry)
        script += choose(places, entry, original[static_cast<std::size_t>(entry) * 2] == '2' ? "Up" : "Down");
    const std::string before = sha();
    const std::string stayed = run(options, script);
    EXPECT_EQ(line(stayed, "dir-chosen-items"), "1 1 2 2 1 1 1 1 1 1 1 1 1 1 1 1");
    EXPECT_EQ(line(stayed, "dir-cached-kinds"), "1 1 2 2 1 1 1 1 1 1 1 1 1 1 1 1");
    // Without this check an unchanged hash could simply mean that edits had not been granted.
    EXPECT_EQ(line(stayed, "writable"), "1");
    EXPECT_EQ(sha(), before);
    // Coming back classifies the sector afresh, which drops all sixteen choices.
    const std::string left = run(options, script + kPageDownUp);
    EXPECT_EQ(line(left, "dir-chosen-items"), original);
    EXPECT_EQ(sha(), before);
}

// The whole grid at both depths: the fields' white faces, and each chooser
// drawn with its item's text.
TEST_F(DedrvDirView, PicturesAt32And8BitsPerPixel) {
    for (const char* bpp : {"32", "8"}) {
        SCOPED_TRACE(bpp);
        const std::string png = dir.file(std::string("dir_") + bpp + ".png");
        // The depth and the picture's path are driver options, so they are passed apart from the
        // options of open.
        const std::string out = run("--sector " + std::to_string(kRootSector) + " --window-width 1000" + kTall,
                                    "command 79\n", std::string("--bpp ") + bpp + " --out " + png);
        const widgettest::PngPixels pixels = widgettest::ReadPngPixels(png);
        ASSERT_EQ(pixels.width, 1024) << out;
        ASSERT_EQ(pixels.height, 768);
        EXPECT_GE(std::count(pixels.pixels.begin(), pixels.pixels.end(), 0xFFFFFFu), 5000);
        const std::vector<std::string> places = lines(out, "dir-chooser");
        ASSERT_EQ(places.size(), 16u);
        for (const std::string& place : places) {
            int e = 0, x = 0, y = 0, w = 0, h = 0;
            ASSERT_EQ(std::sscanf(place.c_str(), "%d %d %d %d %d", &e, &x, &y, &w, &h), 5);
            int dark = 0;
            // Counts only the chooser's left half, clipped to the picture. A pixel is dark when
            // red, green and blue are each below 0x60.
            for (int j = y; j < y + h && j < pixels.height; ++j)
                for (int i = x; i < x + w / 2 && i < pixels.width; ++i) {
                    const std::uint32_t rgb = pixels.at(i, j);
                    dark += (rgb >> 16 & 0xFF) < 0x60 && (rgb >> 8 & 0xFF) < 0x60 && (rgb & 0xFF) < 0x60;
                }
            EXPECT_GE(dark, 20) << place;
        }
        // When the variable is set, each picture is also copied there. The copy's result is
        // ignored, so it cannot fail the test.
        if (const char* keep = std::getenv("DEDRV_PICTURES"))
            wipertest::run_command("cp " + png + " " + wipertest::shell_quote(keep));
    }
}

// Leaving a changed sector asks whether to save it; a view switch that
// comes while the question is up must leave the asking view alive.
TEST_F(DedrvDirView, AViewSwitchWaitsForTheSaveQuestion) {
    const std::string options = "--edit --sector " + std::to_string(kRootSector) + kTall;
    const std::string places = run(options, "command 79\n");
    int x = 0, y = 0, w = 0, h = 0;
    // 43 is 32 + 11, the attribute byte of entry 1. w stays 0 when no line matches, and the
    // assertion below then stops the test before it clicks at a meaningless place.
    for (const std::string& place : lines(places, "form-place"))
        if (std::sscanf(place.c_str(), "form_frame 43 %d %d %d %d", &x, &y, &w, &h) == 4)
            break;
    ASSERT_GT(w, 0) << places;
    // HOST.TXT's archive flag cleared, then Page Down, View Hex, and Escape
    // to stay on the sector.
    const std::string at = std::to_string(x + 10) + " " + std::to_string(y + h / 2);
    const std::string before = sha();
    // The order matters: the click makes the sector changed, Page Down raises the question,
    // command 73 arrives while it is up, and only then does Escape answer it.
    const std::string out = run(options, "command 79\nbutton-press left " + at + "\nbutton-release left " + at +
                                             "\nkey-press Page_Down\nkey-release Page_Down\ncommand 73\n"
                                             "key-press Escape\nkey-release Escape\n");
    EXPECT_EQ(line(out, "view-kind"), "6 auto-kind 0 chosen-kind 6") << out;
    EXPECT_EQ(line(out, "cursor").rfind(std::to_string(kRootSector) + " ", 0), 0u);
    // Field 14 is entry 1, column 2. Its flags all read 0, so the edit is still held in the view,
    // while the hash shows that the disk lacks it.
    EXPECT_EQ(lines(out, "field").at(14), "form_frame 43 1 0 | 0 | 0 | 0 | 0 | 0");
    EXPECT_EQ(sha(), before);
}

// A device of 4096-byte sectors holds 128 entries a sector; the view shows
// the first 16.
TEST(DedrvDirViewLoop, AFourKilobyteSectorDeviceShowsItsFirstSixteenEntries) {
    const std::string why = wipertest::LoopDevice::unavailable_reason();
    if (!why.empty())
        GTEST_SKIP() << why;
    for (const char* tool : {"mkfs.vfat", "mcopy"})
        if (!wipertest::have_program(tool))
            GTEST_SKIP() << tool << " is not installed";
    wipertest::TempDir dir;
    wipertest::LoopDevice loop(dir.file("4k.img"), 64 << 20, 4096);
    ASSERT_TRUE(loop.ok());
    const std::string dev = wipertest::shell_quote(loop.device());
    std::string names;
    // With the label, 20 files make 21 entries, more than the 16 shown. The names are upper case
    // and fit 8.3, so each takes one entry and no long-name parts.
    for (int i = 0; i < 20; ++i) {
        const std::string name = "F" + std::to_string(100 + i) + ".TXT";
        std::ofstream(dir.file(name)) << i << "\n";
        names += " " + name;
    }
    ASSERT_EQ(wipertest::run_command("(mkfs.vfat -F 16 -S 4096 -n LOOP4K " + dev + " && cd " +
                                     wipertest::shell_quote(dir.path()) + " && mcopy -i " + dev + names +
                                     " ::/) >/dev/null 2>&1"),
              0);
    // The root follows the reserved sectors and the FATs.
    std::uint8_t boot[32] = {};
    std::ifstream(loop.device(), std::ios::binary).read(reinterpret_cast<char*>(boot), sizeof boot);
    ASSERT_EQ(boot[11] | boot[12] << 8, 4096);
    // Little-endian boot fields: reserved sectors at 14, number of FATs at 16, sectors per FAT at
    // 22. It is the same sum as 4 + 2 * 200 = 404 for the fixture's image, read from the disk here
    // because the layout differs.
    const int root = (boot[14] | boot[15] << 8) + boot[16] * (boot[22] | boot[23] << 8);
    const std::string events = dir.file("e.ev");
    std::ofstream(events) << "command 79\n";
    const std::string out = dedrvtest::run_dedrv(dir.path(), loop.device(),
                                                 "--settings " + dir.file("s.ini") + " --report --events " + events +
                                                     " open 1 --sector " + std::to_string(root))
                                .out;
    const std::vector<std::string> f = DedrvDirView::Lines(out, "field");
    ASSERT_EQ(f.size(), 192u) << out;
    EXPECT_EQ(DedrvDirView::Lines(out, "cursor").front(), std::to_string(root) + " 0 column 0 nibble 0");
    EXPECT_EQ(f[0], "fx_sfn 0 11 LOOP4K");
    // Entry 0 is the label, so entry 1 is F100.TXT, hence 99 + entry.
    for (int entry = 1; entry < 16; ++entry) {
        const std::string at = std::to_string(32 * entry);
        EXPECT_EQ(f[static_cast<std::size_t>(entry * 12)], "fx_sfn " + at + " 11 F" + std::to_string(99 + entry));
        // Entry n holds the number n - 1 and a newline: entry 10 has "9", 2 bytes, and entry 11
        // has "10", 3 bytes.
        EXPECT_EQ(f[static_cast<std::size_t>(entry * 12 + 3)], "fx_dword_field " + std::to_string(32 * entry + 28) +
                                                                   " 4 " + std::to_string(entry < 11 ? 2 : 3));
    }
}

}  // namespace dedrv_dir_view_test
