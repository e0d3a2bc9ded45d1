// The FAT directory view through dedrv open: a FAT16 root filled by mcopy
// against stat and the long-name checksum, the kind of crafted entries, and
// a view-only run that writes nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace dedrv_dir_view_test {

constexpr std::uint64_t kRootSector = 404;  // 4 reserved + 2 FATs of 200

class DedrvDirView : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"mkfs.vfat", "mcopy"})
            if (!wipertest::have_program(tool))
                GTEST_SKIP() << tool << " is not installed";
        disk = dir.file("fat16.img");
        const std::string q = wipertest::shell_quote(disk);
        std::ofstream(dir.file("HOST.TXT")) << "hello\n";
        std::ofstream(dir.file("A long file name.txt")) << std::string(3000, 'x');
        const std::string script = "truncate -s 100M " + q + " && mkfs.vfat -F 16 -n FAT16VOL -i 1234ABCD " + q +
                                   " && cd " + wipertest::shell_quote(dir.path()) + " && mcopy -i " + q +
                                   " HOST.TXT 'A long file name.txt' ::/";
        ASSERT_EQ(wipertest::run_command("(" + script + ") >/dev/null 2>&1"), 0) << script;
    }
    std::vector<std::string> fields(const std::string& options, const std::string& script) {
        const std::string events = dir.file("e" + std::to_string(runs) + ".ev");
        std::ofstream(events) << script;
        std::string out;
        wipertest::run_captured("cd " + wipertest::shell_quote(dir.path()) + " && WIPER_DISKS=" +
                                    wipertest::shell_quote(disk) + " " DEDRV_PATH " --settings " +
                                    dir.file("s" + std::to_string(runs++) + ".ini") + " --report --events " +
                                    events + " open 1 " + options + " 2>&1",
                                &out);
        std::vector<std::string> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("field ", 0) == 0) {
                line.erase(line.find_last_not_of(' ') + 1);
                lines.push_back(line.substr(6));
            }
        return lines;
    }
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
    EXPECT_EQ(row(1)[3], "fx_dword_field 60 4 " + std::to_string(host.st_size));
    EXPECT_EQ(row(1)[4], "fx_clu_number 52 8 2");
    // The long name's two parts, last part first, each with the stored
    // checksum equal to the computed one.
    EXPECT_EQ(row(2)[1], "fx_hex_byte_field 64 1 042h");
    EXPECT_EQ(row(2)[2], "fx_hex_byte_field 75 1 0Fh");
    EXPECT_EQ(row(3)[1], "fx_hex_byte_field 96 1 01h");
    EXPECT_EQ(row(3)[0], "fx_lfn 96 32 A long file n");
    for (int entry : {2, 3}) {
        const std::string check = row(entry)[3];
        const std::string values = check.substr(check.rfind(" 1 ") + 3);
        const std::size_t bar = values.find(" | ");
        ASSERT_NE(bar, std::string::npos) << check;
        EXPECT_EQ(values.substr(0, bar), values.substr(bar + 3)) << check;
        for (int column = 5; column <= 10; ++column)
            EXPECT_EQ(row(entry)[static_cast<std::size_t>(column)], "fx_empty 0 0");
    }
    EXPECT_EQ(row(4)[3], "fx_dword_field 156 4 " + std::to_string(longer.st_size));
    EXPECT_EQ(row(4)[4], "fx_clu_number 148 8 3");
}

TEST_F(DedrvDirView, CraftedAttributesChooseTheKindAndAViewOnlyRunWritesNothing) {
    // Entries 5, 6 and 7 of the root get the attributes 0x0F, 0x28 and 0x10.
    {
        std::fstream io(disk, std::ios::in | std::ios::out | std::ios::binary);
        for (auto [entry, attributes] : {std::pair{5, 0x0F}, {6, 0x28}, {7, 0x10}}) {
            io.seekp(static_cast<std::streamoff>(kRootSector * 512 + 32 * entry + 11));
            io.put(static_cast<char>(attributes));
        }
    }
    const std::string before = sha();
    const std::vector<std::string> f =
        fields("--sector " + std::to_string(kRootSector), "command 79\nkey-press Page_Down\nkey-release Page_Down\n"
                                                             "key-press Page_Up\nkey-release Page_Up\n");
    ASSERT_EQ(f.size(), 192u);
    struct kind_case {
        int entry;
        const char* first;
        const char* second;
    };
    const kind_case cases[] = {
        {5, "fx_lfn 160 32", "fx_hex_byte_field 160 1"},
        {6, "fx_sfn 192 11", "fx_empty 0 0"},
        {7, "fx_sfn 224 11", "fx_sfn 224 11"},
    };
    for (const kind_case& c : cases) {
        EXPECT_EQ(f[static_cast<std::size_t>(c.entry * 12)].rfind(c.first, 0), 0u) << c.entry;
        EXPECT_EQ(f[static_cast<std::size_t>(c.entry * 12 + 1)].rfind(c.second, 0), 0u) << c.entry;
    }
    EXPECT_EQ(sha(), before);
}

}  // namespace dedrv_dir_view_test
