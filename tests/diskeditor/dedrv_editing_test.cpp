// Editing commands through dedrv open: a block marked and copied in the hex
// view, pasted over its own end straight to the disk after the question,
// then a one-sector fill through the fill dialog and a save; and the same
// script in a view-only window, which writes nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "gallery_run.h"
#include "loop_device.h"
#include "seeded_bytes.h"
#include "temp_dir.h"
#include "dedrv_run.h"

namespace dedrv_editing_test {

constexpr std::size_t kSector = 512;

class DedrvEditing : public ::testing::Test {
protected:
    static std::string keys(std::initializer_list<const char*> names, int times = 1) {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += dedrvtest::keys(std::vector<std::string>(names.begin(), names.end()));
        return text;
    }
    std::string run(const std::string& options, const std::string& script) { return run_on(image, "1", options, script); }
    std::string run_on(const std::string& disks, const std::string& target, const std::string& options,
                       const std::string& script) {
        const std::string events = dir.file("e" + std::to_string(runs) + ".ev");
        std::ofstream(events) << script;
        return dedrvtest::run_dedrv(dir.path(), disks,
                                    "--settings " + dir.file("s" + std::to_string(runs++) + ".ini") +
                                        " --report --events " + events + " open " + target + " " + options)
            .out;
    }
    static std::string field(const std::string& out, const std::string& key) {
        return dedrvtest::report_field(out, key);
    }
    std::vector<std::uint8_t> on_disk() const { return dedrvtest::file_bytes(image); }
    void make_image() {
        image = dir.file("disk.img");
        bytes = wipertest::seeded_bytes(64 * kSector, 5);
        bytes[510] = bytes[511] = 0;
        wipertest::write_bytes(image, bytes);
    }
    wipertest::TempDir dir;
    std::string image;
    std::vector<std::uint8_t> bytes;
    int runs = 0;
};

TEST_F(DedrvEditing, CopyPasteAcrossASectorEndThenFillAndSave) {
    make_image();
    // Mark 0:480 to 1:8 (a growing block moves a byte a key), copy it, and go back 41
    // digits: onto the second digit of byte 499, inside the block.
    const std::string mark = "command 63\n" + keys({"Right"}, 40) + "command 63\n";
    const std::string to_target = "command 64\n" + keys({"Left"}, 41);
    std::string out = run("--edit --offset 480", mark);
    ASSERT_EQ(field(out, "block"), "0:480 1:8") << out;
    out = run("--edit --offset 480", mark + to_target);
    ASSERT_EQ(field(out, "cursor"), "0 499 column 0 nibble 1") << out;
    EXPECT_EQ(on_disk(), bytes);

    // The paste crosses the sector end: the question, then straight to the
    // disk; the fill of three bytes waits for the save.
    const std::string script = mark + to_target + "command 65\nwait shown FXQMessageBox 5\n" + keys({"Return"}) +
                               "wait hidden FXQMessageBox 5\ncommand 63\n" + keys({"Right"}, 2) +
                               "command 63\ncommand 66\nwait shown de_fill_dlg 5\n" +
                               keys({"Delete", "0", "x", "f", "f", "Return"}) +
                               "wait hidden de_fill_dlg 5\ncommand 71\n";
    out = run("--edit --offset 480", script);
    ASSERT_EQ(field(out, "block"), "0:499 0:501") << out;
    std::vector<std::uint8_t> expected = bytes;
    std::copy(bytes.begin() + 480, bytes.begin() + 521, expected.begin() + 499);
    std::fill(expected.begin() + 499, expected.begin() + 502, 0xFF);
    EXPECT_EQ(on_disk(), expected) << out;

    // View-only: the same script stops at the question that never comes,
    // and nothing is written.
    make_image();
    out = run("--offset 480", script);
    EXPECT_NE(field(out, "events").find("the wait ran out"), std::string::npos) << out;
    EXPECT_EQ(on_disk(), bytes);
}

TEST_F(DedrvEditing, TheFillDialogTakesOneByte) {
    make_image();
    struct Case {
        std::initializer_list<const char*> typed;
        int filled;  // the byte written, or -1 when OK stays disabled
    };
    // The field starts at "0", selected: the first key typed replaces it.
    const Case cases[] = {
        {{"Delete", "2", "5", "5"}, 255},
        {{"Delete", "0", "x", "F", "F"}, 255},
        {{"0", "x", "f", "f"}, 255},
        {{"7"}, 7},
        {{"End", "1"}, 1},  // "01"
        {{"Delete", "2", "5", "6"}, -1},
        {{"Delete"}, -1},
    };
    for (const Case& c : cases) {
        const std::string script = "command 63\n" + keys({"Right"}, 2) + "command 63\ncommand 66\n" +
                                   "wait shown de_fill_dlg 5\n" + keys(c.typed) + "key-press Return\nkey-release Return\n";
        const std::string out = run("--edit --offset 16", script + "command 71\n");
        std::vector<std::uint8_t> expected = bytes;
        if (c.filled >= 0)
            std::fill(expected.begin() + 16, expected.begin() + 19, static_cast<std::uint8_t>(c.filled));
        EXPECT_EQ(on_disk(), expected) << *c.typed.begin() << " " << c.typed.size() << "\n" << out;
        make_image();
    }
}

TEST_F(DedrvEditing, FileTransfersThroughTheFileDialog) {
    make_image();
    // A block of 41 bytes from 0:16 into the file "out": the same bytes as dd's.
    const std::string to_file = "command 63\n" + keys({"Right"}, 40) + "command 63\ncommand 67\n" +
                                "wait shown fx_file_dlg 5\n" + keys({"o", "u", "t", "Return"}) +
                                "wait hidden fx_file_dlg 5\n";
    std::string out = run("--offset 16", to_file);
    const std::string dd_out = dir.file("dd.bin");
    ASSERT_EQ(wipertest::run_command("dd if=" + image + " of=" + dd_out + " bs=1 skip=16 count=41 status=none"), 0);
    {
        // Closed again: a file another program holds is asked about.
        std::ifstream written(dir.file("out"), std::ios::binary), judged(dd_out, std::ios::binary);
        const std::string a{std::istreambuf_iterator<char>(written), {}}, b{std::istreambuf_iterator<char>(judged), {}};
        EXPECT_EQ(a.size(), 41u) << out;
        EXPECT_EQ(a, b);
    }

    // An existing file: the question, and its bytes past the block stay.
    wipertest::write_bytes(dir.file("out"), std::vector<std::uint8_t>(64, 0xAB));
    out = run("--offset 16", to_file + "");
    std::vector<std::uint8_t> file_now;
    {
        std::ifstream in(dir.file("out"), std::ios::binary);
        file_now.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Without Yes to the question the file is as it was.
    EXPECT_EQ(file_now, std::vector<std::uint8_t>(64, 0xAB)) << out;
    out = run("--offset 16", to_file + "wait shown FXQMessageBox 5\n" + keys({"Return"}));
    {
        std::ifstream in(dir.file("out"), std::ios::binary);
        file_now.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::uint8_t> expected(64, 0xAB);
    std::copy(bytes.begin() + 16, bytes.begin() + 57, expected.begin());
    EXPECT_EQ(file_now, expected) << out;

    // Read from file inside the current sector: no question, an edit that the save writes.
    wipertest::write_bytes(dir.file("in"), {1, 2, 3, 4, 5, 6, 7, 8});
    out = run("--edit --offset 100", std::string("command 68\nwait shown fx_file_dlg 5\n") +
                                         keys({"i", "n", "Return"}) + "wait hidden fx_file_dlg 5\ncommand 71\n");
    std::vector<std::uint8_t> disk_expected = bytes;
    for (int i = 0; i < 8; ++i)
        disk_expected[100 + i] = static_cast<std::uint8_t>(i + 1);
    EXPECT_EQ(on_disk(), disk_expected) << out;
}

TEST_F(DedrvEditing, OverSeveralSectorsFillAndReadFromFileAskFirstThenWriteAtOnce) {
    make_image();
    wipertest::write_bytes(dir.file("in"), std::vector<std::uint8_t>(20, 0x3C));
    // A block from 0:500 to 1:10, filled with 41; the file's 20 bytes at 0:500.
    const std::string fill = "command 63\n" + keys({"Right"}, 22) + "command 63\ncommand 66\n" +
                             "wait shown de_fill_dlg 5\n" + keys({"4", "1", "Return"}) +
                             "wait hidden de_fill_dlg 5\nwait shown FXQMessageBox 5\n";
    const std::string read = "command 68\nwait shown fx_file_dlg 5\n" + keys({"i", "n", "Return"}) +
                             "wait hidden fx_file_dlg 5\nwait shown FXQMessageBox 5\n";
    struct Case {
        const char* name;
        std::string script;
        std::uint8_t byte;
        std::size_t length;
    };
    const Case cases[] = {
        {"fill", fill, 41, 23},
        {"read from file", read, 0x3C, 20},
    };
    for (const Case& c : cases) {
        // No keeps the disk as it was; Yes writes at once, with no save.
        std::string out = run("--edit --offset 500", c.script + keys({"n"}));
        EXPECT_EQ(on_disk(), bytes) << c.name << "\n" << out;
        out = run("--edit --offset 500", c.script + keys({"Return"}));
        std::vector<std::uint8_t> expected = bytes;
        std::fill(expected.begin() + 500, expected.begin() + 500 + c.length, c.byte);
        EXPECT_EQ(on_disk(), expected) << c.name << "\n" << out;
        make_image();
    }
}

TEST_F(DedrvEditing, APasteThatDoesNotFitIsRefusedAndWritesNothing) {
    make_image();
    const std::string refused = "error " + std::string(
        "The data does not fit here: it would end beyond the edited range, or cross the end of a sector in this view.");
    // The last sector: 0:480 to 0:510 copied and pasted at 510 would end in
    // the sector after the range. The question comes first (the hex view).
    std::string out = run("--edit --sector 63 --offset 480",
                          "command 63\n" + keys({"Right"}, 30) + "command 63\ncommand 64\ncommand 65\n" +
                              "wait shown FXQMessageBox 5\n" + keys({"Return"}) + "wait hidden FXQMessageBox 5\n" +
                              "wait shown FXQMessageBox 5\n" + keys({"Return"}));
    EXPECT_NE(out.find(refused), std::string::npos) << out;
    EXPECT_EQ(on_disk(), bytes);

    // The partition-table view: a block from the hex view fits there, but
    // one crossing the sector end is refused without the question.
    out = run("--edit --offset 400", "command 63\n" + keys({"Right"}, 100) +
                                         "command 63\ncommand 64\ncommand 74\ncommand 65\n" +
                                         "wait shown FXQMessageBox 5\n" + keys({"Return"}) + "command 71\n");
    EXPECT_EQ(field(out, "view-kind").substr(0, 1), "1") << out;
    EXPECT_NE(out.find(refused), std::string::npos) << out;
    EXPECT_EQ(on_disk(), bytes);
}

TEST_F(DedrvEditing, ABlockOf4GiBOrMoreIsNotWrittenToAFile) {
    image = dir.file("big.img");
    ASSERT_EQ(wipertest::run_command("truncate -s 5G " + wipertest::shell_quote(image)), 0);
    const std::string out = run("", "command 63\nkey-press End ctrl\nkey-release End ctrl\ncommand 63\ncommand 67\n");
    EXPECT_EQ(field(out, "block").substr(0, 4), "0:0 ") << out;
    EXPECT_NE(out.find("error The block is too large to be written to a file"), std::string::npos) << out;
}

TEST_F(DedrvEditing, CancelAfterTheFirstProgressStepKeepsWhatWasWritten) {
    image = dir.file("disk.img");
    bytes = wipertest::seeded_bytes(512 * kSector, 9);
    wipertest::write_bytes(image, bytes);
    // Sectors 300 to 511 (212) pasted at 0:0: a step every two target
    // sectors; Cancel at the first step stops before the third.
    const std::string script = std::string("command 63\nkey-press End ctrl\nkey-release End ctrl\n") +
                               "command 63\ncommand 64\nkey-press Home ctrl\nkey-release Home ctrl\ncommand 65\nwait shown FXQMessageBox 5\n" + keys({"Return"}) +
                               "wait hidden FXQMessageBox 5\n";
    const std::string out = run("--edit --sector 300 --cancel-after 1", script);
    EXPECT_NE(out.find("progress 1\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("progress 2\n"), std::string::npos) << out;
    std::vector<std::uint8_t> expected = bytes;
    std::copy(bytes.begin() + 300 * kSector, bytes.begin() + 302 * kSector, expected.begin());
    EXPECT_EQ(on_disk(), expected) << out;
}

// The block's length from the report's "block S0:O0 S1:O1" line.
std::size_t block_length(const std::string& block, std::size_t sector_size) {
    unsigned long long s0 = 0, o0 = 0, s1 = 0, o1 = 0;
    if (std::sscanf(block.c_str(), "%llu:%llu %llu:%llu", &s0, &o0, &s1, &o1) != 4)
        return 0;
    return static_cast<std::size_t>((s1 - s0) * sector_size + o1 - o0 + 1);
}

std::vector<std::uint8_t> file_bytes(const std::string& path) { return wipertest::read_bytes(path); }

TEST_F(DedrvEditing, ABlockCopiedInOneWindowIsPastedInAnother) {
    make_image();
    // 0:16 to 0:56 copied in one window; the other, at 5:500, takes it over
    // its sector end after the question.
    const std::string copy = "command 63\n" + keys({"Right"}, 40) + "command 63\ncommand 64\n";
    const std::string options = "--edit --offset 16 --windows 2 --other-sector 5 --other-offset 500";
    std::string out = run(options, copy);
    ASSERT_EQ(field(out, "block"), "0:16 0:56") << out;
    out = run(options, copy + "command 200\ncommand 65\nwait shown FXQMessageBox 5\n" + keys({"Return"}) +
                           "wait hidden FXQMessageBox 5\n");
    std::vector<std::uint8_t> expected = bytes;
    std::copy(bytes.begin() + 16, bytes.begin() + 57, expected.begin() + 5 * kSector + 500);
    EXPECT_EQ(on_disk(), expected) << out;
}

TEST_F(DedrvEditing, PastesBetweenDisksOfDifferentSectorSizes) {
    if (const std::string why = wipertest::LoopDevice::unavailable_reason(); !why.empty())
        GTEST_SKIP() << why;
    wipertest::LoopDevice small(dir.file("small.img"), 1 << 20), large(dir.file("large.img"), 2 << 20, 4096);
    if (!small.ok() || !large.ok())
        GTEST_SKIP() << "no loop device with 4096-byte sectors here";
    const std::vector<std::uint8_t> small_bytes = wipertest::seeded_bytes(1 << 20, 21);
    const std::vector<std::uint8_t> large_bytes = wipertest::seeded_bytes(2 << 20, 22);
    wipertest::write_bytes(small.image(), small_bytes);
    wipertest::write_bytes(large.image(), large_bytes);
    const std::string disks = small.device() + "," + large.device();
    // Which number each disk has: by their sizes in the title.
    const std::string first = field(run_on(disks, "1", "", ""), "title");
    const bool small_first = first.find("sectors 0 to 2047") != std::string::npos;
    ASSERT_TRUE(small_first || first.find("sectors 0 to 511") != std::string::npos) << first;
    const std::string small_n = small_first ? "1" : "2", large_n = small_first ? "2" : "1";

    struct Case {
        const char* name;
        bool from_small;
        const char* options;       // where the copying window opens
        const char* other;         // where the pasting window stands
        int downs;                 // the block grows a line (16 bytes) a key
        std::uint64_t at;          // the target's byte on its disk
        bool straight;             // over a sector end: the question, at once
    };
    const Case cases[] = {
        // Three sectors of 512 into one of 4096: one edit, written by the save.
        {"512 to 4096, inside one sector", true, "--offset 500", "--other-sector 1 --other-offset 100", 40,
         4096 + 100, false},
        {"4096 to 512, over a sector end", false, "--offset 4000", "--other-sector 3 --other-offset 400", 10,
         3 * 512 + 400, true},
        {"512 to 4096, over a sector end", true, "--sector 2 --offset 300", "--other-sector 4 --other-offset 4000",
         12, 4 * 4096 + 4000, true},
    };
    for (const Case& c : cases) {
        wipertest::write_bytes(small.image(), small_bytes);
        wipertest::write_bytes(large.image(), large_bytes);
        const std::string copy = "command 63\n" + keys({"Down"}, c.downs) + "command 63\ncommand 64\n";
        std::string script = copy + "command 200\ncommand 65\n";
        script += c.straight ? "wait shown FXQMessageBox 5\n" + keys({"Return"}) + "wait hidden FXQMessageBox 5\n"
                             : std::string("command 71\n");
        const std::string options = std::string("--edit ") + c.options + " --other " +
                                    (c.from_small ? large_n : small_n) + " " + c.other;
        const std::string source_n = c.from_small ? small_n : large_n;
        const std::string block = field(run_on(disks, source_n, options, copy), "block");
        const std::string out = run_on(disks, source_n, options, script);
        const std::size_t length = block_length(block, c.from_small ? 512 : 4096);
        ASSERT_GT(length, 0u) << c.name << "\n" << out;
        unsigned long long s0 = 0, o0 = 0;
        ASSERT_EQ(std::sscanf(block.c_str(), "%llu:%llu", &s0, &o0), 2);
        const std::vector<std::uint8_t>& source = c.from_small ? small_bytes : large_bytes;
        const std::size_t from = static_cast<std::size_t>(s0 * (c.from_small ? 512 : 4096) + o0);
        std::vector<std::uint8_t> expected = c.from_small ? large_bytes : small_bytes;
        std::copy(source.begin() + from, source.begin() + from + length, expected.begin() + c.at);
        EXPECT_EQ(file_bytes(c.from_small ? large.image() : small.image()), expected) << c.name << "\n" << out;
        EXPECT_EQ(file_bytes(c.from_small ? small.image() : large.image()), source) << c.name;
    }
}

TEST_F(DedrvEditing, CompletingAnEntryFillsItsZeroedChsFromItsAddresses) {
    image = dir.file("table.img");
    const std::string q = wipertest::shell_quote(image);
    ASSERT_EQ(wipertest::run_command("(truncate -s 56M " + q +
                                     " && printf 'label: dos\\nstart=2048,size=102400,type=6\\n' | sfdisk -q " + q +
                                     ") >/dev/null 2>&1"),
              0);
    std::vector<std::uint8_t> zeroed = on_disk();
    for (std::size_t at : {447, 448, 449, 451, 452, 453})
        zeroed[at] = 0;
    // The image's geometry: 16 heads, 63 sectors a track. First 2048 is
    // 2/0/33, last 104447 is 103/9/57.
    std::vector<std::uint8_t> fixed = zeroed;
    fixed[447] = 0;  // head, sector with the cylinder's top bits, cylinder
    fixed[448] = 33;
    fixed[449] = 2;
    fixed[451] = 9;
    fixed[452] = 57;
    fixed[453] = 103;
    struct Case {
        const char* script;
        const std::vector<std::uint8_t>* expected;
    };
    const Case cases[] = {
        {"command 74\ncommand 69\ncommand 71\n", &fixed},
        {"command 74\ncommand 69\ncommand 61\ncommand 71\n", &zeroed},  // one record: one undo takes it all back
        {"command 69\ncommand 71\n", &zeroed},                            // the hex view offers no completion
    };
    for (const Case& c : cases) {
        wipertest::write_bytes(image, zeroed);
        const std::string out = run("--edit --offset 450", c.script);
        EXPECT_TRUE(on_disk() == *c.expected) << c.script << out;
    }
}

TEST_F(DedrvEditing, AViewOnlyWindowTakesEveryEditingCommandAndWritesNothing) {
    make_image();
    wipertest::write_bytes(dir.file("in"), {1, 2, 3, 4});
    const std::string script = "command 63\n" + keys({"Right"}, 4) + "command 63\ncommand 64\n" +
                               keys({"Right"}, 600) + "command 65\ncommand 61\ncommand 62\ncommand 68\n" +
                               "command 69\ncommand 71\ncommand 66\ncommand 67\nwait shown fx_file_dlg 5\n" +
                               keys({"Escape"}) + "wait hidden fx_file_dlg 5\n";
    const std::string out = run("--offset 500", script);
    EXPECT_EQ(field(out, "events"), "<no events>") << out;
    EXPECT_EQ(on_disk(), bytes) << out;
}

}  // namespace dedrv_editing_test
