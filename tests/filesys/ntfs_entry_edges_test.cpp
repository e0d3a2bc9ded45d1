// Edge cases of NTFS files, directories and the index, each a row of fsdrv
// commands on a fresh mkntfs volume judged by what ntfsinfo and ntfsls read
// back: the $STANDARD_INFORMATION and $FILE_NAME a change leaves, the
// entries a refused change keeps, and the root an emptied index falls back
// to.
#include <gtest/gtest.h>

#include <fstream>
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
    std::string out;
    wipertest::run_captured("ntfsinfo -F " + shell_quote(path) + " " + shell_quote(image), &out);
    std::map<std::string, std::string> fields;
    std::string section;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.find("Dumping attribute $STANDARD_INFORMATION") == 0) section = "SI ";
        else if (line.find("Dumping attribute $FILE_NAME") == 0) section = fields.count("FN Filename") ? "" : "FN ";
        else if (line.find("Dumping attribute $INDEX_ROOT") == 0) section = "IR ";
        else if (line.find("Dumping attribute") == 0) section.clear();
        const std::size_t colon = line.find(':');
        if (section.empty() || line.empty() || line[0] != '\t' || colon == std::string::npos) continue;
        std::string key = line.substr(1, colon - 1);
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        fields.emplace(section + key, value);
    }
    return fields;
}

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
    std::istringstream words(row.what);
    std::string word, name;
    for (int i = 0; i < 5 && words >> word; ++i) name += (name.empty() ? "" : "_") + word;
    *os << name;
}

class NtfsEntryEdges : public ::testing::TestWithParam<EdgeRow> {
protected:
    void SetUp() override {
        if (!filesystest::have_ntfs_tools()) GTEST_SKIP() << "mkntfs or the ntfs-3g tools are missing";
        image = dir.file("ntfs.img");
        src = dir.file("src");
        ASSERT_EQ(filesystest::make_ntfs_image(image, 16u << 20, "-c 4096"), "");
        std::string out;
        ASSERT_EQ(wipertest::run_captured("mkdir -p " + shell_quote(src) + " && printf 0123456789 > " +
                                              shell_quote(src + "/ten") + " && printf abc > " +
                                              shell_quote(src + "/three") + " && : > " + shell_quote(src + "/empty"),
                                          &out),
                  0)
            << out;
        std::ofstream fill(src + "/fill");
        std::ofstream empty_it(src + "/empty_it");
        for (int i = 0; i < 300; ++i) {
            fill << "put " << src << "/empty /big/name_" << i << "\n";
            empty_it << "rm /big/name_" << i << "\n";
        }
    }
    // Runs the commands one by one; answers the last one's exit code.
    int Run(const std::string& script) {
        std::istringstream in(script);
        int status = 0;
        for (std::string line; std::getline(in, line);) {
            for (std::size_t at = 0; (at = line.find("SRC", at)) != std::string::npos;) line.replace(at, 3, src);
            std::string out;
            std::string command = FSDRV_PATH;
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
    EXPECT_EQ(Run(row.script), row.last_status) << row.what;
    const std::map<std::string, std::string> info = InfoOf(image, row.path);
    for (const auto& [key, want] : row.fields) {
        auto found = info.find(key);
        ASSERT_NE(found, info.end()) << row.what << ": no " << key;
        const std::string expected = want;
        if (expected.rfind("!=", 0) == 0)
            EXPECT_NE(found->second, info.at(expected.substr(2))) << row.what << ": " << key;
        else if (expected.rfind("=", 0) == 0)
            EXPECT_EQ(found->second, info.at(expected.substr(1))) << row.what << ": " << key;
        else
            EXPECT_EQ(found->second, expected) << row.what << ": " << key;
    }
    EXPECT_EQ(filesystest::ntfs_tools_complaints(image), "") << row.what;
}

// 1,000,000,000,000 ms after 1970 is this time, which no change of the
// rows happens at.
#define OLD_TIME "Sun Sep  9 01:46:40 2001 UTC"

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

}  // namespace ntfs_entry_edges_test
