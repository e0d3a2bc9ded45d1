// The FAT16, FAT32 and NTFS boot sectors and the FAT32 information sector
// through dedrv open, on a disk whose partitions are formatted by the Debian
// tools: the fields against a decode of the sector of our own and against
// what file, fsck.fat and ntfsinfo read; crafted sectors for the byte order
// of the odd rows; pictures of the four forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "gallery_run.h"
#include "widgets/window_dump.h"
#include "temp_dir.h"
#include "dedrv_run.h"

namespace dedrv_boot_views_test {

// Builds one partitioned image per suite, runs the program on chosen sectors of it and checks the
// field lines of its report. The suite set-up formats and copies the file systems and writes the
// Python decoder into the shared folder, so the tests depend on it having run. A test calls open
// for a BootRun, then compares its rows with decoded, or single rows with numbers that grab cuts
// from a tool's output. Further tests use a hand-made image, the window dump, the reported focus
// and a screenshot.
constexpr std::uint64_t kFat16Start = 2048;
constexpr std::uint64_t kFat32Start = 206848;
// The starts must agree with the sfdisk script and the dd offsets, which repeat them as plain
// numbers. Each start is the previous one plus its size: 2048 + 204800 = 206848, and 206848 +
// 102400 = 309248.
constexpr std::uint64_t kNtfsStart = 309248;

// One line per field, as the report prints them, for each form.
const char kBootDecoder[] = R"PY(
import sys
data = open(sys.argv[1], 'rb').read()[int(sys.argv[2]) * 512:][:512]
form = sys.argv[3]
le = lambda at, n: int.from_bytes(data[at:at + n], 'little')
hx = lambda v: '0%Xh' % v
out = []
def f(cls, off, span, text):
    out.append(('field %s %d %d %s' % (cls, off, span, text)).rstrip())
def text(off, n):
    f('fx_text', off, n, data[off:off + n].split(b'\0')[0].decode('latin-1'))
def byte(off): f('fx_byte_field', off, 1, data[off])
def hbyte(off): f('fx_hex_byte_field', off, 1, hx(data[off]))
def word(off): f('fx_word_field', off, 2, le(off, 2))
def hword(off): f('fx_hex_word_field', off, 2, hx(le(off, 2)))
def dword(off): f('fx_dword_field', off, 4, le(off, 4))
def hdword(off): f('fx_hex_dword_field', off, 4, hx(le(off, 4)))
def qword(off): f('fx_qword_field', off, 8, le(off, 8))
def common(text_at):
    text(3, 8) if text_at else None
    word(11); byte(13); word(14); byte(16); word(17); word(19); hbyte(21); word(22); word(24); word(26)
    dword(28); dword(32)
if form == 'fat16':
    common(True)
    hbyte(36); hbyte(37); hbyte(38); hword(41); hword(39); text(43, 11); text(54, 8)
elif form == 'fat32':
    common(True)
    dword(36); byte(40); byte(42); byte(41); hbyte(43); dword(44); word(48); word(50)
    hbyte(64); hbyte(65); hbyte(66); hword(69); hword(67); text(71, 11); text(82, 8)
elif form == 'fs32':
    hdword(0); hdword(484); dword(488); dword(492)
elif form == 'ntfs':
    text(3, 8); common(False)
    hbyte(36); hbyte(37); hword(38); qword(40); qword(48); qword(56); hdword(64); hdword(68)
    for at in (78, 76, 74, 72):
        hword(at)
hword(510)
print('\n'.join(out))
)PY";

// Adds access to the field rows on top of the plain report. It has no constructor, so open can
// fill it by brace initialisation from the base report.
struct BootRun : dedrvtest::DedrvReport {
    // The field lines, trailing blanks of the texts cut as the decoder does.
    std::vector<std::string> fields() const {
        std::vector<std::string> found;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("field ", 0) == 0) {
                // An empty text field leaves "field fx_text 3 8 " with a blank at the end; the
                // decoder's rstrip gives "field fx_text 3 8", and the two are compared as whole
                // strings.
                line.erase(line.find_last_not_of(' ') + 1);
                found.push_back(line);
            }
        return found;
    }
    // Compares the whole line, so "fx_word_field 14 2 1" is not satisfied by a row whose value is
    // 12. The caller leaves out the "field " prefix. The place of the row is not checked; tests
    // that care about order compare fields() itself.
    bool has(const std::string& line) const {
        const std::vector<std::string> all = fields();
        return std::find(all.begin(), all.end(), "field " + line) != all.end();
    }
};

// The disk is built once: formatting takes longer than the runs.
class DedrvBootViews : public ::testing::Test {
protected:
    // Leaves early when a tool is absent, before the folder exists. SetUp then skips every test,
    // so nothing reaches the null dir.
    static void SetUpTestSuite() {
        for (const char* tool : {"sfdisk", "mkfs.vfat", "mkntfs", "fsck.fat", "ntfsinfo", "file"})
            if (!wipertest::have_program(tool)) {
                missing = tool;
                return;
            }
        dir = new wipertest::TempDir();
        disk = dir->file("boot.img");
        // Quotes a path inside the shared folder for the shell. The script below sizes the files
        // to their partitions, 100M being 204800 sectors of 512 bytes. In the dd calls
        // oflag=seek_bytes makes seek a byte offset although bs is 1M, and conv=notrunc keeps the
        // partition table and the file systems already copied.
        const auto q = [](const std::string& name) { return wipertest::shell_quote(dir->file(name)); };
        // Each file system is made in a file of its own and copied into place
        // a mebibyte a call: a sector a call costs seconds under load.
        const std::string script =
            "truncate -s 200M " + q("boot.img") +
            " && printf 'label: dos\\nstart=2048,size=204800,type=6\\nstart=206848,size=102400,type=c\\n"
            "start=309248,size=40960,type=7\\n' | sfdisk -q " + q("boot.img") +
            " && truncate -s 100M " + q("fat16") + " && mkfs.vfat -F 16 -n FAT16VOL -i 1234ABCD " + q("fat16") +
            " && truncate -s 50M " + q("fat32") + " && mkfs.vfat -F 32 -n FAT32VOL -i 5678EF01 " + q("fat32") +
            " && truncate -s 20M " + q("ntfs") + " && mkntfs -Q -F -L NTFSVOL " + q("ntfs") +
            " && dd if=" + q("fat16") + " of=" + q("boot.img") + " bs=1M oflag=seek_bytes conv=notrunc seek=" +
            std::to_string(2048 * 512) +
            " && dd if=" + q("fat32") + " of=" + q("boot.img") + " bs=1M oflag=seek_bytes conv=notrunc seek=" +
            std::to_string(206848 * 512) +
            " && dd if=" + q("ntfs") + " of=" + q("boot.img") + " bs=1M oflag=seek_bytes conv=notrunc seek=" +
            std::to_string(309248 * 512);
        // The steps are chained with &&, so the first failure ends the script and leaves built
        // false. The parentheses make the redirection cover the whole chain.
        built = wipertest::run_command("(" + script + ") >/dev/null 2>&1") == 0;
        std::ofstream(dir->file("decode.py")) << kBootDecoder;
    }
    // Deleting is harmless when set-up stopped early, because dir is still null then.
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    // An absent tool skips the test, while a script that failed with the tools present fails it.
    // The order matters: built is false in both cases, so missing has to be looked at first.
    void SetUp() override {
        if (missing)
            GTEST_SKIP() << missing << " is not installed";
        ASSERT_TRUE(built);
    }

    // Runs the decoder on one sector and returns its lines in the order of the form's rows. A
    // nonzero exit is recorded as a failure, but the lines printed so far are still returned and
    // compared.
    static std::vector<std::string> decoded(const std::string& image, std::uint64_t sector, const char* form) {
        std::string out;
        EXPECT_EQ(wipertest::run_captured("python3 " + wipertest::shell_quote(dir->file("decode.py")) + " " +
                                              wipertest::shell_quote(image) + " " + std::to_string(sector) + " " +
                                              form,
                                          &out),
                  0)
            << out;
        std::vector<std::string> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // The exit status is ignored and the error output is mixed in. A tool that fails shows up
    // later, when grab does not find its pattern in the text.
    static std::string tool(const std::string& command) {
        std::string out;
        wipertest::run_captured(command + " 2>&1", &out);
        return out;
    }
    // The first group of the pattern in the tool's output.
    static std::string grab(const std::string& text, const std::string& pattern) {
        std::smatch m;
        // The fallback starts with "<no", which equals no number and no report value, so a
        // comparison fails with the missing pattern in its message. Callers that convert the
        // result to a number need a real match.
        return std::regex_search(text, m, std::regex(pattern)) ? m[1].str() : "<no " + pattern + ">";
    }
    // The script is fed to the program as an events file, extra goes before the open command and
    // options after --auto. An empty script still writes an empty events file.
    BootRun open(const std::string& image, const std::string& options, const std::string& script = "",
                 const std::string& extra = "") {
        // The events file takes the current number and the settings file below takes the same one
        // before raising it, so this line has to come first for the pair to match.
        const std::string events = dir->file("e" + std::to_string(runs) + ".ev");
        // The stream is a temporary, closed at the end of this statement, so the script is on disk
        // before the program starts.
        std::ofstream(events) << script;
        return {dedrvtest::run_dedrv(dir->path(), image,
                                     "--settings " + dir->file("s" + std::to_string(runs++) + ".ini") + " " + extra +
                                         " --report --events " + events + " open 1 --auto " + options)};
    }
    static std::string at(std::uint64_t sector) { return "--sector " + std::to_string(sector); }

    static wipertest::TempDir* dir;
    static std::string disk;
    static bool built;
    // Null while no tool is known to be absent. Otherwise it points at a string literal from the
    // list in the set-up, which lives as long as the program.
    static const char* missing;
    // Every run its own settings file: the suite shares one folder.
    static int runs;
};

wipertest::TempDir* DedrvBootViews::dir = nullptr;
std::string DedrvBootViews::disk;
bool DedrvBootViews::built = false;
const char* DedrvBootViews::missing = nullptr;
int DedrvBootViews::runs = 0;

TEST_F(DedrvBootViews, EveryFormEqualsADecodeOfItsSector) {
    struct FormCase {
        std::uint64_t sector;
        const char* script;
        const char* form;
        // The rest of the report's view-kind line: the kind shown, the one picked automatically
        // and the one chosen. They differ only for the information sector, where the automatic
        // pick stays 1 and the command selects 4.
        const char* kind;
    };
    const FormCase cases[] = {
        {kFat16Start, "", "fat16", "2 auto-kind 2 chosen-kind 2"},
        {kFat32Start, "", "fat32", "3 auto-kind 3 chosen-kind 3"},
        // The information sector is never chosen by itself: View reaches it.
        {kFat32Start + 1, "command 77\n", "fs32", "4 auto-kind 1 chosen-kind 4"},
        {kNtfsStart, "", "ntfs", "5 auto-kind 5 chosen-kind 5"},
    };
    for (const FormCase& c : cases) {
        BootRun r = open(disk, at(c.sector), c.script);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.field("view-kind"), c.kind) << c.form;
        // Comparing the full lists catches a missing, extra or misplaced row as well as a wrong
        // value.
        EXPECT_EQ(r.fields(), decoded(disk, c.sector, c.form)) << c.form << "\n" << r.out;
    }
}

TEST_F(DedrvBootViews, FatValuesAgreeWithFileAndFsck) {
    BootRun fat16 = open(disk, at(kFat16Start));
    // The serial 1234ABCD is stored little-endian from 39 as CD AB 34 12, so the word at 41 is its
    // high half and the word at 39 its low half. Hex values print with a leading 0 and a closing
    // h.
    EXPECT_TRUE(fat16.has("fx_hex_word_field 41 2 01234h")) << fat16.out;
    EXPECT_TRUE(fat16.has("fx_hex_word_field 39 2 0ABCDh"));
    EXPECT_TRUE(fat16.has("fx_text 43 11 FAT16VOL"));
    // The tools read the separate file the volume was made in, not the image. Its bytes were
    // copied into the partition, so the values have to agree.
    const std::string file16 = tool("file -s " + wipertest::shell_quote(dir->file("fat16")));
    EXPECT_EQ(grab(file16, "serial number 0x([0-9a-f]+)"), "1234abcd") << file16;
    EXPECT_TRUE(fat16.has("fx_byte_field 13 1 " + grab(file16, "sectors/cluster ([0-9]+)")));
    EXPECT_TRUE(fat16.has("fx_word_field 14 2 " + grab(file16, "reserved sectors ([0-9]+)")));
    EXPECT_TRUE(fat16.has("fx_word_field 17 2 " + grab(file16, "root entries ([0-9]+)")));
    EXPECT_TRUE(fat16.has("fx_word_field 22 2 " + grab(file16, "sectors/FAT ([0-9]+)")));
    // A volume of this size has more than 65535 sectors, too many for the 16-bit count at 19, so
    // the count is taken from the 32-bit field at 32.
    EXPECT_TRUE(fat16.has("fx_dword_field 32 4 " + grab(file16, "sectors ([0-9]+) \\(volumes")));

    BootRun fat32 = open(disk, at(kFat32Start));
    EXPECT_TRUE(fat32.has("fx_hex_word_field 69 2 05678h")) << fat32.out;
    EXPECT_TRUE(fat32.has("fx_hex_word_field 67 2 0EF01h"));
    EXPECT_TRUE(fat32.has("fx_text 71 11 FAT32VOL"));
    const std::string file32 = tool("file -s " + wipertest::shell_quote(dir->file("fat32")));
    EXPECT_EQ(grab(file32, "serial number 0x([0-9a-f]+)"), "5678ef01") << file32;
    // FAT32 keeps its sectors per FAT in the 32-bit field at 36, unlike FAT16, whose count was
    // checked at 22.
    EXPECT_TRUE(fat32.has("fx_dword_field 36 4 " + grab(file32, "sectors/FAT ([0-9]+)")));
    EXPECT_TRUE(fat32.has("fx_dword_field 32 4 " + grab(file32, "sectors ([0-9]+) \\(volumes")));

    // The free cluster count of the information sector against fsck's count.
    const std::string fsck = tool("fsck.fat -v -n " + wipertest::shell_quote(dir->file("fat32")));
    // fsck prints used and total clusters as a pair, such as 5/100, which would make 95 free. Both
    // patterns match the same text and differ only in the captured half.
    const std::string used = grab(fsck, "files, ([0-9]+)/[0-9]+ clusters");
    const std::string total = grab(fsck, "files, [0-9]+/([0-9]+) clusters");
    // A number holds no other character, so the search gives npos; the fallback of grab begins
    // with "<" and gives 0. Stopping here keeps std::stoul from being handed text it cannot
    // convert.
    ASSERT_NE(used.find_first_not_of("0123456789"), 0u) << fsck;
    BootRun info = open(disk, at(kFat32Start + 1), "command 77\n");
    EXPECT_TRUE(info.has("fx_dword_field 488 4 " + std::to_string(std::stoul(total) - std::stoul(used))))
        << fsck << info.out;
    // Stored little-endian, the two signatures read RRaA at 0 and rrAa at 484 as text.
    EXPECT_TRUE(info.has("fx_hex_dword_field 0 4 041615252h")) << info.out;
    EXPECT_TRUE(info.has("fx_hex_dword_field 484 4 061417272h"));
}

TEST_F(DedrvBootViews, NtfsValuesAgreeWithNtfsinfo) {
    BootRun r = open(disk, at(kNtfsStart));
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string info = tool("ntfsinfo -m -f " + wipertest::shell_quote(dir->file("ntfs")));
    const unsigned long cluster = std::stoul(grab(info, "Cluster Size: ([0-9]+)"));
    const std::vector<std::string> fields = r.fields();
    EXPECT_TRUE(r.has("fx_word_field 11 2 512")) << r.out;
    // The boot sector counts sectors per cluster while ntfsinfo gives bytes, hence the division:
    // 4096 bytes would be 8 sectors of 512.
    EXPECT_TRUE(r.has("fx_byte_field 13 1 " + std::to_string(cluster / 512))) << info;
    EXPECT_TRUE(r.has("fx_qword_field 48 8 " + grab(info, "LCN of Data Attribute for FILE_MFT: ([0-9]+)")));
    EXPECT_TRUE(r.has("fx_qword_field 56 8 " + grab(info, "LCN of Data Attribute for File_MFTMirr: ([0-9]+)")));
    // 0F6h: records of 2^10 bytes.
    EXPECT_EQ(grab(info, "MFT Record Size: ([0-9]+)"), "1024");
    // As a signed byte F6h is -10, and a negative value stands for a power of two, 2^10 = 1024
    // bytes. The field is read as four bytes, whose upper three are zero here.
    EXPECT_TRUE(r.has("fx_hex_dword_field 64 4 0F6h"));
    // The serial as file reads it, in the view's four words. file drops the
    // serial's leading zeros (one serial in 16 starts with one).
    std::string serial = grab(tool("file -s " + wipertest::shell_quote(dir->file("ntfs"))),
                              "serial number 0([0-9a-f]{1,16})\\b");
    // The size test also protects the subtraction, which is unsigned and would wrap for a longer
    // string such as grab's fallback.
    if (serial.size() < 16)
        serial.insert(0, 16 - serial.size(), '0');
    // Joins the words in report order, 78, 76, 74, 72, which is from the highest to the lowest, so
    // the result reads like the serial written as one number.
    std::string words;
    for (const std::string& f : fields)
        if (f.rfind("field fx_hex_word_field 7", 0) == 0) {
            std::string w = f.substr(f.rfind(' ') + 1);
            w = w.substr(1, w.size() - 2);  // 0...h
            // Words print without leading zeros: "012h" is cut to "12" and padded to "0012".
            // Without the padding the later digits would shift. The min keeps the unsigned count
            // from wrapping.
            words += std::string(4 - std::min<std::size_t>(4, w.size()), '0') + w;
        }
    // The report prints capital hex digits and file prints small ones. Taking unsigned char keeps
    // the argument in the range tolower accepts.
    std::transform(words.begin(), words.end(), words.begin(), [](unsigned char ch) { return std::tolower(ch); });
    EXPECT_EQ(words, serial);
}

TEST_F(DedrvBootViews, CraftedSectorsShowTheOddRowsInTheirOrder) {
    std::ifstream in(disk, std::ios::binary);
    // The first 2048 sectors, which hold the partition table and the gap before the first
    // partition. Sectors 100 and 200 lie in that gap.
    std::vector<std::uint8_t> bytes(512 * 2048);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Sector 100: a FAT32 boot sector with 11 22 33 44 at 40; sector 200: an
    // NTFS one with 64-bit numbers past 2^32 and a serial of four words.
    auto put = [&](std::size_t at, std::uint64_t value, int n) {
        // Writes the lowest byte first, so 0x44332211 becomes 11 22 33 44. At most eight bytes may
        // be asked for, as a larger shift of a 64-bit value is undefined.
        for (int i = 0; i < n; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    const std::size_t fat = 100 * 512, ntfs = 200 * 512;
    std::copy_n("FAT32   ", 8, bytes.begin() + static_cast<std::ptrdiff_t>(fat + 82));
    put(fat + 40, 0x44332211, 4);
    put(fat + 510, 0xAA55, 2);
    std::copy_n("NTFS    ", 8, bytes.begin() + static_cast<std::ptrdiff_t>(ntfs + 3));
    // The three values show whether a number keeps its full width and sign. Cut to 32 bits, the
    // first would print as 878082202 instead of 78187493530 and the second as 1; the third would
    // print as -1 if taken as signed.
    put(ntfs + 40, 0x123456789AULL, 8);
    put(ntfs + 48, 0x100000001ULL, 8);
    put(ntfs + 56, 0xFFFFFFFFFFFFFFFFULL, 8);
    put(ntfs + 64, 0xF6, 4);
    // Four different words make a swap visible: 4444h lands at 72, 3333h at 74, 2222h at 76 and
    // 1111h at 78.
    put(ntfs + 72, 0x1111222233334444ULL, 8);
    put(ntfs + 510, 0xAA55, 2);
    const std::string crafted = dir->file("crafted.img");
    std::ofstream(crafted, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    BootRun fat32 = open(crafted, at(100));
    EXPECT_EQ(fat32.field("view-kind"), "3 auto-kind 3 chosen-kind 3") << fat32.out;
    EXPECT_EQ(fat32.fields(), decoded(crafted, 100, "fat32"));
    const std::vector<std::string> f = fat32.fields();
    // Takes the rows from offset 40 onward. If that row is absent the list is empty, and the size
    // check stops the test before the indexing below.
    const std::vector<std::string> middle(std::find(f.begin(), f.end(), "field fx_byte_field 40 1 17"), f.end());
    ASSERT_GE(middle.size(), 4u) << fat32.out;
    // The form puts offset 42 before 41. With 11 22 33 44 stored from 40, the rows read 17, then
    // 51 (33h), then 34 (22h), then 044h, so reading the bytes in plain order would fail.
    EXPECT_EQ(middle[1], "field fx_byte_field 42 1 51");
    EXPECT_EQ(middle[2], "field fx_byte_field 41 1 34");
    EXPECT_EQ(middle[3], "field fx_hex_byte_field 43 1 044h");

    BootRun nt = open(crafted, at(200));
    EXPECT_EQ(nt.field("view-kind"), "5 auto-kind 5 chosen-kind 5") << nt.out;
    EXPECT_EQ(nt.fields(), decoded(crafted, 200, "ntfs"));
    EXPECT_TRUE(nt.has("fx_qword_field 40 8 78187493530"));
    EXPECT_TRUE(nt.has("fx_qword_field 48 8 4294967297"));
    EXPECT_TRUE(nt.has("fx_qword_field 56 8 18446744073709551615"));
    EXPECT_TRUE(nt.has("fx_hex_dword_field 64 4 0F6h"));
    const std::vector<std::string> n = nt.fields();
    const auto serial = std::find(n.begin(), n.end(), "field fx_hex_word_field 78 2 01111h");
    ASSERT_LE(serial + 4, n.end()) << nt.out;
    // The rows must follow each other directly, the highest word first and the offsets falling
    // from 78 to 72.
    EXPECT_EQ(serial[1], "field fx_hex_word_field 76 2 02222h");
    EXPECT_EQ(serial[2], "field fx_hex_word_field 74 2 03333h");
    EXPECT_EQ(serial[3], "field fx_hex_word_field 72 2 04444h");
}

// Every row of each form has its caption: the matrix's first column holds
// no empty label (the NTFS form's reserved sectors at 14 once had none).
TEST_F(DedrvBootViews, EveryRowHasItsCaption) {
    for (const std::uint64_t sector : {kFat16Start, kFat32Start, kNtfsStart}) {
        BootRun r = open(disk, at(sector) + " --window-width 1000", "", "--dump");
        ASSERT_EQ(r.status, 0) << r.out;
        const std::vector<windowdump::DumpedWindow> windows = windowdump::ReadWindowDump(r.out);
        int captions = 0;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            const windowdump::DumpedWindow& w = windows[i];
            // The parent is an index into the same list. The test for a negative one comes before
            // the lookup, so a window without a parent is passed over rather than used as an
            // index.
            if (w.name != "FXLabel" || w.parent < 0 || windows[w.parent].name != "FXMatrix") continue;
            // The first column: the captions stand at the matrix's left.
            if (w.x > windows[w.parent].x + 8) continue;
            ++captions;
            EXPECT_FALSE(w.text.empty()) << "sector " << sector << " row at y " << w.y << "\n" << r.out;
        }
        // Guards against a loop that passes because it matched no labels at all. The decoder lists
        // 21 fields for FAT16, the fewest of these three forms.
        EXPECT_GE(captions, 20) << r.out;
    }
}

TEST_F(DedrvBootViews, AnOffsetOutsideTheInformationFieldsFocusesTheFirst) {
    struct FocusCase {
        const char* offset;
        const char* focus;
    };
    // The fields cover 0 to 3 and then 484 to 495 without a gap. Offsets 4 and 483 are the two
    // edges of the space between and 300 is inside it, so all three fall back to the first field.
    // Offset 490 lies within the field at 488 to 491 and focuses that one.
    const FocusCase cases[] = {
        {"4", "fx_hex_dword_field 0"},
        {"483", "fx_hex_dword_field 0"},
        {"300", "fx_hex_dword_field 0"},
        {"490", "fx_dword_field 488"},
    };
    for (const FocusCase& c : cases) {
        BootRun r = open(disk, at(kFat32Start + 1) + " --offset " + c.offset, "command 77\n");
        EXPECT_EQ(r.field("form-focus"), c.focus) << c.offset << "\n" << r.out;
        // The cursor has to stay on the requested byte even when the focus falls back to another
        // field, for example "206849 300". The column part of the line is cut off before
        // comparing.
        EXPECT_EQ(r.field("cursor").substr(0, r.field("cursor").find(" column")),
                  std::to_string(kFat32Start + 1) + " " + c.offset);
    }
}

TEST_F(DedrvBootViews, PicturesOfTheFourForms) {
    struct PictureCase {
        const char* name;
        std::uint64_t sector;
        const char* script;
    };
    const PictureCase cases[] = {
        {"fat16", kFat16Start, ""},
        {"fat32", kFat32Start, ""},
        {"fs32", kFat32Start + 1, "command 77\n"},
        {"ntfs", kNtfsStart, ""},
    };
    for (const PictureCase& c : cases) {
        const std::string png = dir->file(std::string("boot_") + c.name + ".png");
        BootRun r =
            open(disk, at(c.sector) + " --window-width 1000", c.script, "--bpp 32 --size 1024x768 --out " + png);
        ASSERT_EQ(r.status, 0) << r.out;
        const widgettest::PngPixels pixels = widgettest::ReadPngPixels(png);
        ASSERT_EQ(pixels.width, 1024) << c.name;
        ASSERT_EQ(pixels.height, 768) << c.name;
        // The fields' white faces.
        const auto white = std::count(pixels.pixels.begin(), pixels.pixels.end(), 0xFFFFFFu);
        EXPECT_GE(white, 5000) << c.name;
        // Setting DEDRV_PICTURES to a folder keeps copies for viewing, since the originals lie in
        // the temporary folder. The result of the copy does not affect the test.
        if (const char* keep = std::getenv("DEDRV_PICTURES"))
            wipertest::run_command("cp " + png + " " + wipertest::shell_quote(keep));
    }
}

}  // namespace dedrv_boot_views_test
