// Edge cases of NTFS files, directories and the index, each a row of fsdrv
// commands on a fresh mkntfs volume judged by what ntfsinfo and ntfsls read
// back: the $STANDARD_INFORMATION and $FILE_NAME a change leaves, the
// entries a refused change keeps, and the root an emptied index falls back
// to.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "ntfs_images.h"
#include "temp_dir.h"

namespace ntfs_entry_edges_test {

using wipertest::shell_quote;

// ntfsinfo -F's fields: "SI <field>" from $STANDARD_INFORMATION, "FN
// <field>" from the first $FILE_NAME, "IR <field>" from $INDEX_ROOT.
std::map<std::string, std::string> InfoOf(const std::string& image, const std::string& path) {
    // The exit code is not looked at: a file that cannot be read simply yields no fields, and the
    // caller then fails on the first key it misses.
    std::string out;
    wipertest::run_captured("ntfsinfo -F " + shell_quote(path) + " " + shell_quote(image), &out);
    std::map<std::string, std::string> fields;
    std::string section;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        // Once a Filename has been stored, later $FILE_NAME attributes get an empty section and
        // are skipped, so a second name cannot mix its fields with the first.
        if (line.find("Dumping attribute $STANDARD_INFORMATION") == 0) section = "SI ";
        else if (line.find("Dumping attribute $FILE_NAME") == 0) section = fields.count("FN Filename") ? "" : "FN ";
        else if (line.find("Dumping attribute $INDEX_ROOT") == 0) section = "IR ";
        else if (line.find("Dumping attribute") == 0) section.clear();
        const std::size_t colon = line.find(':');
        // Fields are the lines that start with a tab. A line nested deeper keeps its second tab in
        // the key, so it cannot be taken for a field of the attribute itself.
        if (section.empty() || line.empty() || line[0] != '\t' || colon == std::string::npos) continue;
        // Only the first colon divides the line, so the colons within a time stay in the value. A
        // "Data size" line under $STANDARD_INFORMATION becomes "SI Data size" with the value "72
        // (0x48)".
        std::string key = line.substr(1, colon - 1);
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        // emplace keeps the first value when a key comes twice in a section.
        fields.emplace(section + key, value);
    }
    return fields;
}

// A row is plain data: Run executes the script on a fresh volume, and the test then compares the
// fields with the map InfoOf returns. The keys therefore need the "SI ", "FN " or "IR " prefix.
struct EdgeRow {
    const char* what;
    // fsdrv commands, one a line; SRC names a folder of small files.
    const char* script;
    // The exit code of the row's last command.
    int last_status;
    // The file ntfsinfo reads, and the fields it must show; a value of
    // "=KEY" must equal that field, "!=KEY" must differ from it.
    const char* path;
    std::vector<std::pair<const char*, const char*>> fields;
};

// Rows are named by their first words.
void PrintTo(const EdgeRow& row, std::ostream* os) {
    // googletest finds this overload by the argument's type and uses it to print the parameter. At
    // most five words are joined, so the first row prints as a_new_file_has_a.
    std::istringstream words(row.what);
    std::string word, name;
    for (int i = 0; i < 5 && words >> word; ++i) name += (name.empty() ? "" : "_") + word;
    *os << name;
}

class NtfsEntryEdges : public ::testing::TestWithParam<EdgeRow> {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so Run never meets a missing
        // image.
        if (!filesystest::have_ntfs_tools()) GTEST_SKIP() << "mkntfs or the ntfs-3g tools are missing";
        image = dir.file("ntfs.img");
        src = dir.file("src");
        // The volume is 16 MiB with 4096-byte clusters, made anew for each row, so no row sees
        // another's files.
        ASSERT_EQ(filesystest::make_ntfs_image(image, 16u << 20, "-c 4096"), "");
        std::string out;
        // printf adds no newline, which makes the files exactly 10 and 3 bytes long; the expected
        // data sizes count on that.
        ASSERT_EQ(wipertest::run_captured("mkdir -p " + shell_quote(src) + " && printf 0123456789 > " +
                                              shell_quote(src + "/ten") + " && printf abc > " +
                                              shell_quote(src + "/three") + " && : > " + shell_quote(src + "/empty"),
                                          &out),
                  0)
            << out;
        // These two scripts are read by fsdrv's own script command, so Run cannot replace SRC
        // inside them and the real path is written out here. Both streams close when SetUp
        // returns, before a row uses the files.
        std::ofstream fill(src + "/fill");
        std::ofstream empty_it(src + "/empty_it");
        // Three hundred names are meant to outgrow the index root, so that removing them all has
        // to bring the directory back from a large index to an empty one.
        for (int i = 0; i < 300; ++i) {
            fill << "put " << src << "/empty /big/name_" << i << "\n";
            empty_it << "rm /big/name_" << i << "\n";
        }
    }
    // Runs the commands one by one; answers the last one's exit code.
    int Run(const std::string& script) {
        std::istringstream in(script);
        // Only the last status survives, so a row can expect a refusal from its final command; the
        // earlier ones are judged through the fields they leave. An empty script answers 0.
        int status = 0;
        for (std::string line; std::getline(in, line);) {
            // SRC may occur anywhere in a line, even more than once, and becomes the path of the
            // source folder.
            for (std::size_t at = 0; (at = line.find("SRC", at)) != std::string::npos;) line.replace(at, 3, src);
            std::string out;
            std::string command = FSDRV_PATH;
            // The image path is quoted but the line is not, since the shell has to split it into
            // the command and its arguments. Names in a script must therefore do without spaces
            // and shell characters.
            command += " " + shell_quote(image) + " " + line + " 2>&1";
            status = wipertest::run_captured(command, &out);
        }
        return status;
    }

    wipertest::TempDir dir;
    std::string image, src;
};

TEST_P(NtfsEntryEdges, LeavesWhatTheToolsRead) {
    const EdgeRow& row = GetParam();
    // This only expects, so after a wrong exit code the fields are still compared and show what
    // the command did to the volume.
    EXPECT_EQ(Run(row.script), row.last_status) << row.what;
    const std::map<std::string, std::string> info = InfoOf(image, row.path);
    for (const auto& [key, want] : row.fields) {
        // A missing key ends the test here, because the comparisons below read through the
        // iterator.
        auto found = info.find(key);
        ASSERT_NE(found, info.end()) << row.what << ": no " << key;
        const std::string expected = want;
        // The prefix picks the comparison, and the rest is looked up as a key in the same dump:
        // "!=SI File Creation Time" drops two characters, "=SI File Creation Time" one. A value
        // without a prefix is compared as it stands.
        if (expected.rfind("!=", 0) == 0)
            EXPECT_NE(found->second, info.at(expected.substr(2))) << row.what << ": " << key;
        else if (expected.rfind("=", 0) == 0)
            EXPECT_EQ(found->second, info.at(expected.substr(1))) << row.what << ": " << key;
        else
            EXPECT_EQ(found->second, expected) << row.what << ": " << key;
    }
    // Refused changes go through this check too, as they must leave a consistent volume behind.
    EXPECT_EQ(filesystest::ntfs_tools_complaints(image), "") << row.what;
}

// 1,000,000,000,000 ms after 1970 is this time, which no change of the
// rows happens at.
#define OLD_TIME "Sun Sep  9 01:46:40 2001 UTC"

// touch takes modification, creation and access in milliseconds. In the row for the stored times,
// 1600000000000 becomes the altered time in 2020, 1000000000000 the creation time in 2001 and
// 1500000000000 the access time in 2017, while the MFT time follows the modification. Parent 5 is
// the record of the root directory. In the flags row, 0x3127 is the sum of the seven flags named,
// all that is left of 0xFFFFFFFF.
INSTANTIATE_TEST_SUITE_P(
    Rows, NtfsEntryEdges,
    ::testing::Values(
        EdgeRow{"a new file has a 72-byte $STANDARD_INFORMATION with four equal times and a POSIX name of sizes 0",
                "put SRC/empty /new",
                0,
                "/new",
                {{"SI Data size", "72 (0x48)"},
                 {"SI File Altered Time", "=SI File Creation Time"},
                 {"SI MFT Changed Time", "=SI File Creation Time"},
                 {"SI Last Accessed Time", "=SI File Creation Time"},
                 {"FN Namespace", "POSIX"},
                 {"FN Data Size", "0 (0x0)"},
                 {"FN Allocated Size", "0 (0x0)"},
                 {"FN Parent directory", "5 (0x5)"}}},
        EdgeRow{"writing 10 bytes sets the name's data size and the times but keeps the creation time",
                "put SRC/empty /w\ntouch /w 1000000000000 1000000000000 1000000000000\nwrite /w 0 SRC/ten",
                0,
                "/w",
                {{"FN Data Size", "10 (0xa)"},
                 {"SI File Creation Time", OLD_TIME},
                 {"SI File Altered Time", "!=SI File Creation Time"},
                 {"SI MFT Changed Time", "=SI File Altered Time"},
                 {"SI Last Accessed Time", "=SI File Altered Time"},
                 {"FN File Altered Time", "=SI File Altered Time"},
                 {"FN File Creation Time", OLD_TIME}}},
        EdgeRow{"setting the size it has changes nothing, not even the times",
                "put SRC/three /same\ntouch /same 1000000000000 1000000000000 1000000000000\ntruncate /same 3",
                0,
                "/same",
                {{"SI File Altered Time", OLD_TIME}, {"SI Last Accessed Time", OLD_TIME}, {"FN Data Size", "3 (0x3)"}}},
        EdgeRow{"times are stored as modification, creation and access",
                "put SRC/three /t\ntouch /t 1600000000000 1000000000000 1500000000000",
                0,
                "/t",
                {{"SI File Creation Time", OLD_TIME},
                 {"SI File Altered Time", "Sun Sep 13 12:26:40 2020 UTC"},
                 {"SI MFT Changed Time", "Sun Sep 13 12:26:40 2020 UTC"},
                 {"SI Last Accessed Time", "Fri Jul 14 02:40:00 2017 UTC"}}},
        EdgeRow{"attribute flags change only in the settable bits",
                "put SRC/three /a\nattrib /a 0xFFFFFFFF",
                0,
                "/a",
                {{"SI File attributes", "READONLY HIDDEN SYSTEM ARCHIVE TEMPORARY OFFLINE NOT_CONTENT_INDEXED (0x00003127)"}}},
        EdgeRow{"creating over a subdirectory's name is refused with 19 and leaves the directory",
                "mkdir /d\nput SRC/ten /d",
                19,
                "/d",
                {{"FN File attributes", "I30_INDEX (0x10000000)"}}},
        EdgeRow{"creating over an existing file truncates it first",
                "put SRC/ten /over\nput SRC/three /over",
                0,
                "/over",
                {{"FN Data Size", "3 (0x3)"}}},
        EdgeRow{"a move onto a name that differs only in case is refused with 19",
                "mkdir /d\nput SRC/three /d/b\nput SRC/ten /a\nmv /a /d/B",
                19,
                "/a",
                {{"FN Data Size", "10 (0xa)"}, {"FN Parent directory", "5 (0x5)"}}},
        EdgeRow{"a directory moved into another has one name whose parent is the target",
                "mkdir /first\nmkdir /second\nput SRC/three /first/inner\nmv /first /second/moved",
                0,
                "/second/moved",
                {{"FN Filename", "'moved'"}, {"FN Namespace", "POSIX"}}},
        EdgeRow{"removing every entry of a large index leaves a 48-byte empty root",
                "mkdir /big\nscript SRC/fill\nscript SRC/empty_it",
                0,
                "/big",
                {{"IR Data size", "48 (0x30)"}}}));

// What ntfsinfo shows of a $FILE_NAME: in a record, or as an index key.
struct NameSeen {
    // The size is kept as the decimal digits ntfsinfo prints, so tests compare it as text such as
    // "5000".
    std::string name, space, size;
    // A record's own dump leaves this at -1, which is why expected values for NamesOfRecord give
    // only three members.
    long long record = -1;  // index keys only
    bool operator==(const NameSeen& o) const {
        return name == o.name && space == o.space && size == o.size && record == o.record;
    }
};

// googletest uses this to show names in failure messages, and the tests stream it themselves as
// well.
std::ostream& operator<<(std::ostream& os, const NameSeen& n) {
    return os << n.name << " " << n.space << " " << n.size << " #" << n.record;
}

// The $FILE_NAME fields of ntfsinfo's dump: the record's own (one tab) or
// its index keys (two tabs), system names and '.' left out.
std::vector<NameSeen> NamesIn(const std::string& arguments, const std::string& image, const std::string& indent) {
    // The indent tells the two dumps apart. Fields are gathered in one NameSeen until its Filename
    // line arrives, which completes the entry, so the result keeps the order of the dump.
    std::string out;
    wipertest::run_captured("ntfsinfo " + arguments + " " + shell_quote(image), &out);
    std::vector<NameSeen> names;
    NameSeen at;
    // Index keys are recognised by their depth alone, so with two tabs lines count from the start.
    // With one tab they count only below a $FILE_NAME heading, since other attributes have fields
    // at that depth too.
    bool in_file_name = indent.size() > 1;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Dumping attribute", 0) == 0) in_file_name = indent.size() > 1 || line.find("$FILE_NAME") != std::string::npos;
        // The line must have exactly the wanted depth: one more tab belongs to something nested
        // deeper and is skipped.
        if (!in_file_name || line.rfind(indent, 0) != 0 || line.size() <= indent.size() || line[indent.size()] == '\t')
            continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string key = line.substr(indent.size(), colon - indent.size());
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        // Of "5000 (0x1388)" only the part before the space is kept for the size.
        if (key == "FILE record number") at.record = std::stoll(value);
        else if (key == "Data Size") at.size = value.substr(0, value.find(' '));
        else if (key == "Namespace") at.space = value;
        else if (key == "Filename") {
            // ntfsinfo puts the name in single quotes, so 'moved' becomes moved.
            at.name = value.substr(1, value.size() - 2);
            if (at.name != "." && at.name[0] != '$') names.push_back(at);
            // The entry is cleared even when its name was left out, so that a system file's fields
            // do not pass to the next name.
            at = NameSeen{};
        }
    }
    return names;
}

// A directory's index keys, in index order.
std::vector<NameSeen> IndexOf(const std::string& image, const std::string& dir) {
    // The keys appear only in the verbose dump, hence -v.
    return NamesIn("-v -F " + shell_quote(dir), image, "\t\t");
}

// A record's own names.
std::vector<NameSeen> NamesOfRecord(const std::string& image, long long record) {
    // Going by number finds the record whichever of its names have been changed or removed.
    return NamesIn("-i " + std::to_string(record), image, "\t");
}

// Two-name files made through ntfs-3g (a Win32 name with its DOS partner),
// and DOS-only names, which no tool makes: their files are made with POSIX
// names and the namespace byte of the name and of its index key is then
// set to DOS in the image.
class NtfsTwoNames : public ::testing::Test {
protected:
    void SetUp() override {
        if (!filesystest::have_ntfs_tools() || !filesystest::can_mount_ntfs() || !wipertest::have_program("setfattr"))
            GTEST_SKIP() << "ntfs-3g, its tools or setfattr are missing";
        image = dir.file("ntfs.img");
        ASSERT_EQ(filesystest::make_ntfs_image(image, 16u << 20, "-c 4096"), "");
        // The volume gets one file with a Win32 and a DOS name, an empty directory as a move
        // target, a directory whose two entries will both be DOS-only, and one where a DOS-only
        // name sits beside a visible one.
        ASSERT_EQ(filesystest::in_ntfs_mount(
                      image, dir.file("mnt"),
                      "printf 0123456789 > LongFileName.txt && "
                      "setfattr -n system.ntfs_dos_name -v LONGFI~1.TXT LongFileName.txt && mkdir d && "
                      "mkdir dosonly && printf abc > dosonly/SHORT.TXT && mkdir dosonly/SUBDIR && "
                      "mkdir mixed && printf abc > mixed/SHORT2.TXT && printf abc > mixed/visible"),
                  "");
        // This runs once the names exist, as it edits their bytes in the image file itself. The
        // complaints check that follows shows that the tools still accept the volume.
        for (const char* name : {"SHORT.TXT", "SUBDIR", "SHORT2.TXT"}) MakeDosOnly(name);
        ASSERT_EQ(filesystest::ntfs_tools_complaints(image), "");
        // The record number identifies the file in later tests, where its names change or vanish.
        for (const NameSeen& n : IndexOf(image, "/"))
            if (n.name == "LongFileName.txt") record = n.record;
        // Records 0 to 15 belong to NTFS itself, so this catches a wrong match as well as the -1
        // left when the name was not found.
        ASSERT_GT(record, 15);
        // At 5000 bytes the content needs more than one 4096-byte cluster and differs clearly from
        // the 10 bytes it overwrites.
        big = dir.file("big");
        std::ofstream(big) << std::string(5000, 'x');
    }

    // The POSIX name appears twice in the image, as the record's $FILE_NAME
    // and as its index key; both become DOS names.
    void MakeDosOnly(const std::string& name) {
        std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
        // Read whole, not a character a call: the image is megabytes.
        std::string bytes(static_cast<std::size_t>(std::filesystem::file_size(image)), '\0');
        ASSERT_TRUE(file.read(bytes.data(), static_cast<std::streamsize>(bytes.size())));
        // A $FILE_NAME stores the length in characters, then the namespace byte, then the name in
        // UTF-16LE. For SHORT.TXT the pattern starts with 9 and 0, the 0 being POSIX, followed by
        // 'S', 0, 'H', 0 and so on. The braces matter: parentheses would build a string of
        // repeated zero bytes.
        std::string pattern{static_cast<char>(name.size()), '\0'};
        for (char c : name) pattern += {c, '\0'};
        std::vector<std::size_t> found;
        for (std::size_t at = bytes.find(pattern); at != std::string::npos; at = bytes.find(pattern, at + 1))
            found.push_back(at);
        // Any other count means that the pattern hit something else or missed a copy, so nothing
        // is written then.
        ASSERT_EQ(found.size(), 2u) << name;
        for (std::size_t at : found) {
            // The namespace byte comes right after the length, hence at + 1, and 2 is the DOS
            // namespace. The seek also lets the stream change from reading to writing.
            file.seekp(static_cast<std::streamoff>(at + 1));
            file.put('\2');
        }
    }

    // fsdrv's exit code and what it printed.
    int Fsdrv(const std::string& arguments, std::string* out = nullptr) {
        // Arguments go to the shell as they are, so callers quote paths that need it. Output goes
        // to a local string when the caller does not want it.
        std::string ignored;
        return wipertest::run_captured(std::string(FSDRV_PATH) + " " + shell_quote(image) + " " + arguments,
                                       out ? out : &ignored);
    }

    wipertest::TempDir dir;
    std::string image, big;
    long long record = -1;
};

TEST_F(NtfsTwoNames, ListingsShowTheLongNameOnceAndNoDosName) {
    std::string out;
    // The order is that of the index, which ignores case, so LongFileName.txt stands between
    // dosonly and mixed. Nothing is listed below dosonly, because both of its entries are
    // DOS-only.
    ASSERT_EQ(Fsdrv("ls -R /", &out), 0);
    EXPECT_EQ(out, "d\ndosonly\nLongFileName.txt\nmixed\nmixed/visible\n");
    // Looked up by name, a DOS name is not there; opened by name, it is.
    EXPECT_EQ(Fsdrv("stat /LONGFI~1.TXT"), 17);
    EXPECT_EQ(Fsdrv("stat /dosonly/SHORT.TXT"), 17);
    EXPECT_EQ(Fsdrv("stat /LongFileName.txt"), 0);
    // The content is that of LongFileName.txt, so the short name leads to the same record.
    EXPECT_EQ(Fsdrv("cat /LONGFI~1.TXT", &out), 0);
    EXPECT_EQ(out, "0123456789");
    EXPECT_EQ(Fsdrv("cat /dosonly/SHORT.TXT", &out), 0);
    EXPECT_EQ(out, "abc");
    // A path leads through a DOS-only directory name too.
    EXPECT_EQ(Fsdrv("ls /dosonly/SUBDIR", &out), 0);
    EXPECT_EQ(out, "");
}

TEST_F(NtfsTwoNames, AWriteUpdatesBothNamesAndBothIndexKeys) {
    ASSERT_EQ(Fsdrv("write /LongFileName.txt 0 " + shell_quote(big)), 0);
    std::vector<NameSeen> names = NamesOfRecord(image, record);
    // The order of the two attributes in the record does not matter here, so they are sorted.
    // Plain byte order puts LONGFI~1.TXT first, since 'O' is less than 'o'.
    std::sort(names.begin(), names.end(), [](const NameSeen& a, const NameSeen& b) { return a.name < b.name; });
    EXPECT_EQ(names,
              (std::vector<NameSeen>{{"LONGFI~1.TXT", "DOS", "5000"}, {"LongFileName.txt", "Win32", "5000"}}));
    std::vector<NameSeen> keys = IndexOf(image, "/");
    // The root holds other entries too; only the keys that point at this file are kept.
    keys.erase(std::remove_if(keys.begin(), keys.end(), [&](const NameSeen& n) { return n.record != record; }),
               keys.end());
    // Here the order is the index's own and is checked. Without case the names part at the seventh
    // character, where 'L' sorts before '~', so the long name comes first, the reverse of the
    // sorted list above.
    EXPECT_EQ(keys, (std::vector<NameSeen>{{"LongFileName.txt", "Win32", "5000", record},
                                           {"LONGFI~1.TXT", "DOS", "5000", record}}));
    EXPECT_EQ(filesystest::ntfs_tools_complaints(image), "");
}

TEST_F(NtfsTwoNames, DeletingByEitherNameRemovesBothKeys) {
    // Deleting by one name should remove both, so the second round needs an untouched copy of the
    // volume.
    const std::string pristine = dir.file("pristine.img");
    ASSERT_EQ(wipertest::run_command("cp " + shell_quote(image) + " " + shell_quote(pristine)), 0);
    for (const char* name : {"/LongFileName.txt", "/LONGFI~1.TXT"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(wipertest::run_command("cp " + shell_quote(pristine) + " " + shell_quote(image)), 0);
        EXPECT_EQ(Fsdrv(std::string("rm ") + name), 0);
        // The check goes by record number, so a key left under either name is caught.
        for (const NameSeen& n : IndexOf(image, "/")) EXPECT_NE(n.record, record) << n;
        EXPECT_EQ(filesystest::ntfs_tools_complaints(image), "");
    }
}

TEST_F(NtfsTwoNames, AMoveLeavesOnePosixName) {
    ASSERT_EQ(Fsdrv("mv /LongFileName.txt /d/moved.txt"), 0);
    // The DOS partner must go with the old name: a single POSIX name is left, and the size of 10
    // moves along with it.
    EXPECT_EQ(NamesOfRecord(image, record), (std::vector<NameSeen>{{"moved.txt", "POSIX", "10"}}));
    for (const NameSeen& n : IndexOf(image, "/")) EXPECT_NE(n.record, record) << n;
    // The new key must carry the same record number, which shows that the file was moved and not
    // copied.
    EXPECT_EQ(IndexOf(image, "/d"), (std::vector<NameSeen>{{"moved.txt", "POSIX", "10", record}}));
    EXPECT_EQ(filesystest::ntfs_tools_complaints(image), "");
}

TEST_F(NtfsTwoNames, RemovingADirectoryTakesItsDosOnlyNamesFirst) {
    // Only DOS-only names: they go, then the directory, and their records
    // are free.
    std::vector<long long> records;
    // The numbers are collected first, because after the removal no index leads to these records
    // any more. Two children and the directory itself make three.
    for (const NameSeen& n : IndexOf(image, "/dosonly")) records.push_back(n.record);
    for (const NameSeen& n : IndexOf(image, "/"))
        if (n.name == "dosonly") records.push_back(n.record);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(Fsdrv("rmdir /dosonly"), 0);
    for (const NameSeen& n : IndexOf(image, "/")) EXPECT_NE(n.name, "dosonly");
    for (long long number : records) {
        std::string out;
        wipertest::run_captured("ntfsinfo -i " + std::to_string(number) + " " + shell_quote(image), &out);
        // ntfsinfo reports this error for a record that is no longer in use.
        EXPECT_NE(out.find("Error loading node"), std::string::npos) << number << ": " << out;
    }
    EXPECT_EQ(filesystest::ntfs_tools_complaints(image), "");

    // One visible name: refused, and every entry stays.
    const std::vector<NameSeen> before = IndexOf(image, "/mixed");
    // The raw index shows both SHORT2.TXT and visible, though a listing shows only the latter.
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(Fsdrv("rmdir /mixed"), 8);
    // The DOS-only entry would be the first to go, so the unchanged index shows that the visible
    // name is noticed before anything is removed.
    EXPECT_EQ(IndexOf(image, "/mixed"), before);
    EXPECT_EQ(filesystest::ntfs_tools_complaints(image), "");
}

}  // namespace ntfs_entry_edges_test
