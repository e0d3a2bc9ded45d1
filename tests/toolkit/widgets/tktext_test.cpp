/*
 * Runs the tktext program on small files and checks its exit code and output, error messages
 * included. Each test writes its input into the fixture's temporary folder first, and the tool
 * then runs in that folder, so the arguments name files without a path.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "gallery_run.h"

namespace tktext_test {

class TkTextTest : public ::testing::Test {
protected:
    int Run(const std::string& arguments, std::string* output) {
        return widgettest::RunInFolder(dir_.path(), TKTEXT_PATH, arguments, output);
    }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_.path() + "/" + name, std::ios::binary) << bytes;
    }

    wipertest::TempDir dir_;
};

TEST_F(TkTextTest, FindsByCollation) {
    Write("text", "xyhello r\xc3\xa9sum\xc3\xa9\n");
    std::string out;
    // Positions count characters from 0: the h of hello is at 2, the r of the accented word at 8.
    // Without --ignore-case an accent matters as much as case.
    const struct {
        const char* arguments;
        const char* answer;
    } rows[] = {
        {"find --ignore-case HELLO 0 text", "2\n"},
        {"find HELLO 0 text", "-1\n"},
        {"find --ignore-case resume 0 text", "8\n"},
        {"find resume 0 text", "-1\n"},
        {"find r\xc3\xa9sum\xc3\xa9 3 text", "8\n"},
        {"find hello 3 text", "-1\n"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Run(row.arguments, &out), 0) << row.arguments;
        EXPECT_EQ(out, row.answer) << row.arguments;
    }
}

TEST_F(TkTextTest, PrintsRowStarts) {
    Write("text", "aaaa bbbb cccc\nsupercalifragilisticexpialidocious\n");
    std::string out;
    // One pixel is narrower than any word, yet the long word stays whole on the row at 15. The 50
    // is the empty row after the final line feed.
    ASSERT_EQ(Run("rows 1 text", &out), 0);
    EXPECT_EQ(out, "0\n5\n10\n15\n50\n");
    ASSERT_EQ(Run("rows 4000 text", &out), 0);
    EXPECT_EQ(out, "0\n15\n50\n");
    Write("empty", "");
    ASSERT_EQ(Run("rows 100 empty", &out), 0);
    EXPECT_EQ(out, "0\n");
}

TEST_F(TkTextTest, UsageAndErrors) {
    std::string out;
    EXPECT_EQ(Run("--help", &out), 0);
    EXPECT_NE(out.find("tktext rows WIDTH FILE"), std::string::npos) << out;
    // The arguments are refused before the file is opened, so it need not exist here.
    EXPECT_EQ(Run("rows x text", &out), 64);
    EXPECT_EQ(Run("find a", &out), 64);
    EXPECT_EQ(Run("rows 10 no-such-file", &out), 1);
    EXPECT_NE(out.find("no-such-file cannot be read"), std::string::npos) << out;
}

}  // namespace tktext_test
