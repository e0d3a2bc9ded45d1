// The partition-table view through dedrv open on an sfdisk-made disk: its
// fields against an independent decode of the sector, the focus it starts
// on, its keys, the field selection by dragging with the auto-scroll, edits
// and their expected checksum, a view-only run that writes nothing, and
// pictures of the view over the master and the extended boot record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gallery_run.h"
#include "temp_dir.h"
#include "dedrv_run.h"

namespace dedrv_table_view_test {

constexpr std::uint64_t kSector = 512;
constexpr std::uint64_t kExtendedStart = 176128;

using TableRun = dedrvtest::DedrvReport;

// A field's place on the screen, from the report's "form-place" lines.
struct Place {
    int x = 0, y = 0, w = 0, h = 0;
};

// Decodes a partition table sector the way the view lays it out, one line
// per field; the 16-head geometry puts the head byte's top bits into the
// cylinder. Type names are the editor's own, so a type shows only its byte.
const char kDecoder[] = R"PY(
import sys
data = open(sys.argv[1], 'rb').read()[int(sys.argv[2]) * 512:][:512]
le = lambda at, n: int.from_bytes(data[at:at + n], 'little')
hx = lambda v: '0%Xh' % v
out = []
def f(cls, off, span, text):
    out.append(('field %s %d %d %s' % (cls, off, span, text)).rstrip())
check = (data[0x1B5] - sum(data[0x1AA:0x1B8])) % 256
f('fx_dword_field', 426, 4, le(426, 4))
f('fx_button', 0, 0, '')
for i in range(4):
    f('full_partition_type', 430 + i, 1, hx(data[430 + i]) + ' |')
f('fx_hex_byte_field', 434, 1, hx(data[434]))
for mask in (0x01, 0x04, 0x40, 0x80):
    f('fx_logic', 435, 1, 1 if data[435] & mask else 0)
f('fx_hex_byte_field', 436, 1, hx(data[436]))
f('fx_hex_byte_field', 437, 1, hx(data[437]))
f('fx_static_byte', 0, 0, hx(check))
f('fx_word_field', 438, 2, le(438, 2))
f('fx_static_word', 0, 0, 14)
f('fx_hex_dword_field', 440, 4, hx(le(440, 4)))
f('fx_hex_word_field', 444, 2, hx(le(444, 2)))
def chs(at):
    head, sec, cyl = data[at], data[at + 1], data[at + 2]
    return cyl | (sec & 0xC0) << 2 | (head & 0xC0) << 4, head & 0x3F, sec & 0x3F
for i in range(4):
    e = 446 + 16 * i
    f('fx_button', 0, 0, '')
    f('full_partition_type', e + 4, 1, hx(data[e + 4]) + ' |')
    f('fx_logic', e, 1, 1 if data[e] & 0x80 else 0)
    for at in (e, e + 4):
        c, h, s = chs(at + 1)
        f('fx_pack_cylinder', at, 4, c)
        f('fx_pack_head', at, 4, h)
        f('fx_pack_sector', at, 4, s)
    f('fx_dword_field', e + 8, 4, le(e + 8, 4))
    f('fx_dword_field', e + 12, 4, le(e + 12, 4))
f('fx_hex_word_field', 510, 2, hx(le(510, 2)))
print('\n'.join(out))
)PY";

class DedrvTableView : public ::testing::Test {
protected:
    void SetUp() override {
        disk = dir.file("table.img");
        const std::string q = wipertest::shell_quote(disk);
        // Entry 1 ends at LBA 133181: sfdisk's 255-head address 8/73/63.
        const std::string script =
            "truncate -s 128M " + q +
            " && printf 'label: dos\\nlabel-id: 0x12345678\\nstart=2048,size=102400,type=6,bootable\\n"
            "start=104448,size=28734,type=c\\nstart=135168,size=40960,type=7\\nstart=176128,type=5\\n"
            "start=178176,size=8192,type=83\\n' | sfdisk -q " +
            q;
        ASSERT_EQ(wipertest::run_command("(" + script + ") >/dev/null 2>&1"), 0) << script;
        std::ofstream(dir.file("decode.py")) << kDecoder;
    }
    std::vector<std::uint8_t> image() const { return wipertest::read_bytes(disk); }
    void write_image(const std::vector<std::uint8_t>& bytes) {
        std::ofstream(disk, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
    }
    std::string sha() const {
        std::string out;
        wipertest::run_captured("sha256sum " + wipertest::shell_quote(disk), &out);
        return out;
    }
    // What the decoder makes of a sector of the image.
    std::vector<std::string> decoded(std::uint64_t sector) {
        std::string out;
        EXPECT_EQ(wipertest::run_captured("python3 " + wipertest::shell_quote(dir.file("decode.py")) + " " +
                                              wipertest::shell_quote(disk) + " " + std::to_string(sector),
                                          &out),
                  0);
        std::vector<std::string> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // The view's field lines with each type's name cut off after its byte.
    static std::vector<std::string> shown_fields(const TableRun& r) {
        std::vector<std::string> lines;
        for (std::string line : r.lines("field")) {
            const std::size_t bar = line.find(" | ");
            if (bar != std::string::npos)
                line = line.substr(0, bar + 2);
            lines.push_back("field " + line);
        }
        return lines;
    }
    TableRun open(const std::string& options, const std::string& script, const std::string& extra = "") {
        const std::string events = dir.file("e" + std::to_string(runs) + ".ev");
        std::ofstream(events) << script;
        return dedrvtest::run_dedrv(dir.path(), disk,
                                    "--settings " + dir.file("s" + std::to_string(runs++) + ".ini") + " " + extra +
                                        " --report --events " + events + " open 1 --auto " + options);
    }
    static std::map<std::string, Place> places(const TableRun& r) {
        std::map<std::string, Place> found;
        for (const std::string& line : r.lines("form-place")) {
            char cls[64] = {};
            int offset = 0;
            Place p;
            if (std::sscanf(line.c_str(), "%63s %d %d %d %d %d", cls, &offset, &p.x, &p.y, &p.w, &p.h) == 6)
                found.emplace(std::string(cls) + ":" + std::to_string(offset), p);
        }
        return found;
    }
    // The place lies inside the view's visible area.
    static bool visible(const TableRun& r, const Place& p) {
        int vx = 0, vy = 0, vw = 0, vh = 0;
        return std::sscanf(r.field("form-view").c_str(), "%d %d %d %d", &vx, &vy, &vw, &vh) == 4 && p.x >= vx &&
               p.y >= vy && p.x + p.w <= vx + vw && p.y + p.h <= vy + vh;
    }
    static std::string keys(const std::vector<std::string>& names) { return dedrvtest::keys(names); }
    static std::string click(const Place& p) { return dedrvtest::click(p.x + p.w / 2, p.y + p.h / 2); }

    wipertest::TempDir dir;
    std::string disk;
    int runs = 0;
};

TEST_F(DedrvTableView, FieldsEqualAnIndependentDecodeOfTheSector) {
    TableRun r = open("", "");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.field("view-kind"), "1 auto-kind 1 chosen-kind 1");
    EXPECT_EQ(shown_fields(r), decoded(0)) << r.out;
    // Read on 16 heads, the end of entry 1 (file -s: 8/73/63) is 1032/9/63.
    const std::vector<std::string> fields = r.lines("field");
    EXPECT_NE(std::find(fields.begin(), fields.end(), "fx_pack_cylinder 466 4 1032"), fields.end());
    EXPECT_NE(std::find(fields.begin(), fields.end(), "fx_pack_head 466 4 9"), fields.end());
    EXPECT_NE(std::find(fields.begin(), fields.end(), "fx_hex_dword_field 440 4 012345678h"), fields.end());
    // A named type shows its name beside the byte.
    EXPECT_NE(std::find(fields.begin(), fields.end(), "full_partition_type 498 1 05h | Extended"), fields.end());

    // The record in front of the signature, filled with bytes of our own
    // (no boot signature either): the expected checksum follows them.
    std::vector<std::uint8_t> bytes = image();
    for (std::uint32_t at = 426; at < 446; ++at)
        bytes[at] = static_cast<std::uint8_t>(at * 37 + 11);
    bytes[510] = bytes[511] = 0;
    write_image(bytes);
    // Without the signature the automatic choice is hex: ask for the table.
    TableRun forced = open("", "command 74\n");
    EXPECT_EQ(shown_fields(forced), decoded(0)) << forced.out;

    // A record of zeros expects 00h and 14.
    for (std::uint32_t at = 426; at < 446; ++at)
        bytes[at] = 0;
    write_image(bytes);
    TableRun zeros = open("", "command 74\n");
    const std::vector<std::string> zero_fields = zeros.lines("field");
    EXPECT_NE(std::find(zero_fields.begin(), zero_fields.end(), "fx_static_byte 0 0 00h"), zero_fields.end());
    EXPECT_NE(std::find(zero_fields.begin(), zero_fields.end(), "fx_static_word 0 0 14"), zero_fields.end());
}

TEST_F(DedrvTableView, TheFocusStartsOnTheFieldUnderTheCursorElseOnTheFirstEntrysType) {
    struct FocusCase {
        const char* options;
        const char* focus;
        const char* cursor;
    };
    const FocusCase cases[] = {
        {"", "full_partition_type 450", "0 0"},  // offset 0 is in no field: the cursor stays
        {"--offset 466", "full_partition_type 466", "0 466"},
        {"--offset 472", "fx_dword_field 470", "0 472"},
        {"--offset 427", "fx_dword_field 426", "0 427"},
    };
    for (const FocusCase& c : cases) {
        TableRun r = open(c.options, "");
        EXPECT_EQ(r.field("form-focus"), c.focus) << c.options << "\n" << r.out;
        EXPECT_EQ(r.field("cursor").substr(0, r.field("cursor").find(" column")), c.cursor) << c.options;
    }
    // Clicking a field moves the cursor to it.
    TableRun first = open("", "");
    const std::map<std::string, Place> at = places(first);
    ASSERT_TRUE(at.count("fx_pack_cylinder:494")) << first.out;
    ASSERT_TRUE(visible(first, at.at("fx_pack_cylinder:494")));
    TableRun clicked = open("", click(at.at("fx_pack_cylinder:494")));
    EXPECT_EQ(clicked.field("form-focus"), "fx_pack_cylinder 494") << clicked.out;
    EXPECT_EQ(clicked.field("cursor"), "0 494 column 0 nibble 0");
    EXPECT_EQ(clicked.field("status-offset"), "Offset: 494");
}

TEST_F(DedrvTableView, KeysStepSectorsAndReturnFollowsTheEntry) {
    struct KeyCase {
        const char* options;
        std::string script;
        const char* cursor;
        const char* kind;
    };
    const KeyCase cases[] = {
        {"", keys({"Page_Up"}), "0 0", "1"},  // the first sector: nothing
        {"--offset 450", keys({"Page_Down", "Page_Down"}), "2 450", "1"},
        {"--offset 450", keys({"Page_Down", "Page_Up"}), "0 450", "1"},
        {"--sector 262143 --offset 450", "command 74\n" + keys({"Page_Down"}), "262143 450", "1"},
        // Return on entry 4 (the extended one) opens its table in this view.
        {"--offset 498", keys({"Return"}), "176128 0", "1"},
        {"--offset 499", keys({"KP_Enter"}), "176128 0", "1"},
        // Return goes to the switcher even when a Go button has the focus:
        // the cursor (458, entry 1) picks the entry, not the button (entry 2).
        {"--offset 458", keys({"Tab", "Return"}), "2048 0", "0"},
        // Outside the entries Return does nothing.
        {"--offset 440", keys({"Return"}), "0 440", "1"},
    };
    for (const KeyCase& c : cases) {
        TableRun r = open(c.options, c.script);
        const std::string cursor = r.field("cursor");
        EXPECT_EQ(cursor.substr(0, cursor.find(" column")), c.cursor) << c.options << " " << c.script << r.out;
        EXPECT_EQ(r.field("view-kind").substr(0, 1), c.kind) << c.options;
    }
    // The EBR's own entries show in the view.
    TableRun ebr = open("--offset 498", keys({"Return"}));
    const std::vector<std::string> fields = ebr.lines("field");
    EXPECT_NE(std::find(fields.begin(), fields.end(), "fx_dword_field 454 4 2048"), fields.end()) << ebr.out;
    EXPECT_EQ(ebr.field("history"), "1");
}

TEST_F(DedrvTableView, DraggingSelectsWholeRowsAndScrollsOutsideTheWindow) {
    TableRun first = open("", "");
    const std::map<std::string, Place> at = places(first);
    ASSERT_TRUE(at.count("fx_hex_word_field:510") && at.count("fx_dword_field:502")) << first.out;
    int vx = 0, vy = 0, vw = 0, vh = 0;
    ASSERT_EQ(std::sscanf(first.field("form-view").c_str(), "%d %d %d %d", &vx, &vy, &vw, &vh), 4);
    int sx = 0, sy = 0;
    ASSERT_EQ(std::sscanf(first.field("form-scroll").c_str(), "%d %d", &sx, &sy), 2);
    ASSERT_LT(sy, -60) << "the form must scroll for the auto-scroll to show";

    // From below the boot signature (on the content frame, at the left
    // margin) up into the row of entry 4: that row and the signature's.
    const Place sig = at.at("fx_hex_word_field:510");
    const Place entry4 = at.at("fx_dword_field:502");
    const int x = vx + 2;
    const std::string press = "button-press left " + std::to_string(x) + " " + std::to_string(sig.y + sig.h + 3) + "\n";
    const std::string up = "move " + std::to_string(x) + " " + std::to_string(entry4.y + entry4.h / 2) + "\n";
    TableRun dragged = open("", press + up + "button-release left " + std::to_string(x) + " " +
                                     std::to_string(entry4.y + entry4.h / 2) + "\n");
    EXPECT_EQ(dragged.field("form-selected"),
              "fx_button:0 full_partition_type:498 fx_logic:494 fx_pack_cylinder:494 fx_pack_head:494 "
              "fx_pack_sector:494 fx_pack_cylinder:498 fx_pack_head:498 fx_pack_sector:498 fx_dword_field:502 "
              "fx_dword_field:506 fx_hex_word_field:510")
        << dragged.out;
    EXPECT_EQ(dragged.field("block"), "0:494 0:511");

    // Held above the window, the form scrolls 20 pixels every 40 ms until
    // the button comes up.
    const std::string above = "move " + std::to_string(x) + " " + std::to_string(vy - 5) + "\n";
    TableRun held = open("", press + up + above + "advance 40\nadvance 40\nadvance 40\n");
    int hx = 0, hy = 0;
    ASSERT_EQ(std::sscanf(held.field("form-scroll").c_str(), "%d %d", &hx, &hy), 2) << held.out;
    EXPECT_EQ(hy, sy + 60) << held.out;
    TableRun released = open("", press + up + above + "advance 40\nbutton-release left " + std::to_string(x) + " " +
                                      std::to_string(vy - 5) + "\nadvance 40\nadvance 40\n");
    ASSERT_EQ(std::sscanf(released.field("form-scroll").c_str(), "%d %d", &hx, &hy), 2) << released.out;
    EXPECT_EQ(hy, sy + 20);
}

TEST_F(DedrvTableView, EditsStoreThroughTheFieldsAndTheChecksumFollowsTheRecord) {
    TableRun first = open("", "");
    const std::map<std::string, Place> at = places(first);
    ASSERT_TRUE(at.count("fx_dword_field:426") && at.count("fx_hex_dword_field:440")) << first.out;
    // The record's sector number: its checksum is expected anew; the disk
    // signature is no part of the record.
    const std::string retype = keys({"End", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace",
                                     "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace",
                                     "BackSpace", "BackSpace"});
    TableRun record = open("--offset 426", retype + keys({"3", "0", "0", "Tab"}), "--edit");
    const std::vector<std::string> fields = record.lines("field");
    EXPECT_NE(std::find(fields.begin(), fields.end(), "fx_dword_field 426 4 300"), fields.end()) << record.out;
    // 300 = 0x12C: the record sums to 0x2D, so 0D3h is expected.
    EXPECT_NE(std::find(fields.begin(), fields.end(), "fx_static_byte 0 0 0D3h"), fields.end()) << record.out;

    TableRun signature = open("--offset 440", retype + keys({"1", "Tab"}), "--edit");
    const std::vector<std::string> after = signature.lines("field");
    EXPECT_NE(std::find(after.begin(), after.end(), "fx_hex_dword_field 440 4 01h"), after.end()) << signature.out;
    EXPECT_NE(std::find(after.begin(), after.end(), "fx_static_byte 0 0 00h"), after.end());
}

TEST_F(DedrvTableView, AViewOnlyWindowTicksTypesAndChoosesButWritesNothing) {
    const std::string before = sha();
    // Type a type byte and choose a type's name in entry 1's chooser, tick entry
    // 2's active box, retype entry 1's start cylinder. Clicks come first: a
    // field taking the focus may scroll the form sideways. An editing window
    // has one more bar row, so each kind of window is measured first.
    const auto script_for = [this](const std::string& extra) {
        TableRun first = open("", "", extra);
        const std::map<std::string, Place> at = places(first);
        for (const char* name : {"fx_logic:462", "fx_pack_cylinder:446", "full_partition_type:450"}) {
            EXPECT_TRUE(at.count(name) && visible(first, at.at(name))) << name << " off the view\n" << first.out;
            if (!at.count(name))
                return std::string();
        }
        Place type_byte = at.at("full_partition_type:450");
        Place type_name = type_byte;
        type_byte.w = 20;
        type_name.x += 60;
        type_name.w = 20;
        const std::string erase = keys({"End", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace",
                                        "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace"});
        // The chooser opens its list; typing finds the name and Return takes it.
        return click(type_byte) + erase + keys({"0", "C", "h"}) + click(type_name) +
               keys({"F", "A", "T", "1", "2", "Return"}) + click(at.at("fx_logic:462")) +
               click(at.at("fx_pack_cylinder:446")) + erase + keys({"9", "9"});
    };
    // With editing granted the script changes every one of them.
    TableRun editing = open("", script_for("--edit") + keys({"Tab"}), "--edit");
    const std::vector<std::string> edited = editing.lines("field");
    for (const char* line : {"fx_logic 462 1 1", "fx_pack_cylinder 446 4 99", "full_partition_type 450 1 001h | FAT12"})
        EXPECT_NE(std::find(edited.begin(), edited.end(), line), edited.end()) << line << "\n" << editing.out;

    const std::string script = script_for("");
    TableRun viewing = open("", script + keys({"Page_Down"}));
    EXPECT_EQ(viewing.field("cursor").substr(0, 2), "1 ") << viewing.out;
    TableRun stayed = open("", script + keys({"Page_Down", "Page_Up"}));
    const std::vector<std::string> fields = stayed.lines("field");
    EXPECT_NE(std::find(fields.begin(), fields.end(), "fx_logic 462 1 0"), fields.end()) << stayed.out;
    EXPECT_NE(std::find(fields.begin(), fields.end(), "fx_pack_cylinder 446 4 0"), fields.end()) << stayed.out;
    EXPECT_NE(std::find(fields.begin(), fields.end(), "full_partition_type 450 1 06h | FAT16"), fields.end());
    EXPECT_EQ(shown_fields(stayed), decoded(0));
    EXPECT_EQ(sha(), before);
}

using dedrvtest::pixels_near;

TEST_F(DedrvTableView, PicturesOverTheMasterAndTheExtendedBootRecord) {
    struct PictureCase {
        const char* name;
        std::string options;
    };
    const PictureCase cases[] = {
        {"mbr", ""},
        {"ebr", "--sector " + std::to_string(kExtendedStart)},
    };
    for (const PictureCase& c : cases) {
        const std::string png = dir.file(std::string("table_") + c.name + ".png");
        TableRun r = open(c.options + " --window-width 1000", "", "--bpp 32 --size 1024x768 --out " + png);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.field("view-kind"), "1 auto-kind 1 chosen-kind 1") << c.name;
        const widgettest::PngPixels pixels = widgettest::ReadPngPixels(png);
        ASSERT_EQ(pixels.width, 1024) << c.name;
        ASSERT_EQ(pixels.height, 768) << c.name;
        // The fields' white faces.
        EXPECT_GE(pixels_near(pixels, 0xFFFFFF), 20000) << c.name;
        if (const char* keep = std::getenv("DEDRV_PICTURES"))
            wipertest::run_command("cp " + png + " " + wipertest::shell_quote(keep));
    }
}

}  // namespace dedrv_table_view_test
