// Editing commands through dedrv open: a block marked and copied in the hex
// view, pasted over its own end straight to the disk after the question,
// then a one-sector fill through the fill dialog and a save; and the same
// script in a view-only window, which writes nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "gallery_run.h"
#include "seeded_bytes.h"
#include "temp_dir.h"

namespace dedrv_editing_test {

constexpr std::size_t kSector = 512;

class DedrvEditing : public ::testing::Test {
protected:
    static std::string keys(std::initializer_list<const char*> names, int times = 1) {
        std::string text;
        for (int i = 0; i < times; ++i)
            for (const char* k : names)
                text += std::string("key-press ") + k + "\nkey-release " + k + "\n";
        return text;
    }
    std::string run(const std::string& options, const std::string& script) {
        const std::string events = dir.file("e" + std::to_string(runs) + ".ev");
        std::ofstream(events) << script;
        const std::string command = "cd " + wipertest::shell_quote(dir.path()) + " && WIPER_DISKS=" +
                                    wipertest::shell_quote(image) + " " DEDRV_PATH " --settings " +
                                    dir.file("s" + std::to_string(runs++) + ".ini") + " --report --events " + events +
                                    " open 1 " + options + " 2>&1";
        std::string out;
        wipertest::run_captured(command, &out);
        return out;
    }
    static std::string field(const std::string& out, const std::string& key) {
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(key + " ", 0) == 0)
                return line.substr(key.size() + 1);
        return "<no " + key + ">";
    }
    std::vector<std::uint8_t> on_disk() const {
        std::ifstream in(image, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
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
    // Mark 0:480 to 1:8 (each Right is one digit), copy it, and go back 41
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
        const char* ok;  // OK's state when the dialog closes by Escape
    };
    // The field starts at "0" with the cursor before it.
    const Case cases[] = {
        {{"Delete", "2", "5", "5"}, "enabled"},
        {{"Delete", "0", "x", "F", "F"}, "enabled"},
        {{"Delete", "2", "5", "6"}, "disabled"},
        {{"Delete"}, "disabled"},
    };
    for (const Case& c : cases) {
        const std::string script = "command 63\n" + keys({"Right"}, 2) + "command 63\ncommand 66\n" +
                                   "wait shown de_fill_dlg 5\n" + keys(c.typed) + "key-press Return\nkey-release Return\n";
        const std::string out = run("--edit --offset 16", script + "command 71\n");
        const bool filled = on_disk() != bytes;
        EXPECT_EQ(filled, std::string(c.ok) == "enabled") << out;
        make_image();
    }
}

}  // namespace dedrv_editing_test
