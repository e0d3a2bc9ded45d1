// appgallery's filepage scene: the view leaves on a wizard page over a
// folder made here, driven by clicks and keys. The folder tree opens a
// folder in the list, a typed name becomes current, a filter narrows the
// list, the sizer and the follow box write their variables both ways and
// the browser leaves never write theirs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "appgallery_fixture.h"

namespace filepage_gallery_test {

using appgallerytest::AppGalleryTest;

// Where the scene's widgets lie on an 800x600 screen.
constexpr int kTreeRootX = 48, kTreeRootY = 41;
constexpr int kNameFieldX = 600, kNameFieldY = 486;
constexpr int kFilterX = 300, kFilterY = 509;
constexpr int kSizerHeadX = 350, kSizerY = 535;
constexpr int kFollowSpanX = 235, kFollowY = 571;

std::string Press(int x, int y) {
    const std::string at = " " + std::to_string(x) + " " + std::to_string(y);
    return "button-press left" + at + "\nbutton-release left" + at + "\n";
}

std::string Keys(const std::string& keys) {
    std::string lines;
    for (char key : keys) lines += std::string("key-press ") + key + "\nkey-release " + key + "\n";
    return lines;
}

std::vector<std::string> Lines(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line.substr(prefix.size()));
    return found;
}

class FilePageTest : public AppGalleryTest {
protected:
    FilePageTest() {
        root_ = Path("root");
        for (const std::string folder : {"", "/docs", "/music", "/.secret"})
            EXPECT_EQ(::mkdir((root_ + folder).c_str(), 0755), 0);
        for (const char* file : {"readme.txt", "data.bin", ".hidden", "docs/letter.txt", "docs/more.txt",
                                 "docs/plan.odt"})
            std::ofstream(root_ + "/" + file) << "text\n";
    }
    // The tree's root chosen and expanded: its first folder becomes current.
    static std::string OpenDocs() {
        return "advance 100\nwait idle\n" + Press(kTreeRootX, kTreeRootY) +
               "advance 100\nwait idle\nkey-press Right\nkey-release Right\nadvance 100\nwait idle\n"
               "advance 600\nwait idle\n";
    }
    std::string RunPage(const std::string& events, const std::string& extra, int bpp = 32,
                        const std::string& out = "page.png") {
        std::ofstream(Path("page.events")) << events;
        return Run("--bpp " + std::to_string(bpp) + " --size 800x600 --scene filepage --set dir=" + root_ +
                   " --events page.events --out " + out + extra);
    }
    std::string root_;
};

TEST_F(FilePageTest, LeavesWorkOverOneBrowser) {
    const std::string events =
        OpenDocs() + Press(kNameFieldX, kNameFieldY) + Keys("letter.txt") +
        "key-press Return\nkey-release Return\nadvance 600\nwait idle\n" + Press(kFilterX, kFilterY) +
        "key-press Down\nkey-release Down\nadvance 100\nwait idle\n" + Press(kSizerHeadX, kSizerY) +
        "key-press Right\nkey-release Right\n" + "move " + std::to_string(kFollowSpanX) + " " +
        std::to_string(kFollowY) + "\n" + "button-press left " + std::to_string(kFollowSpanX) + " " +
        std::to_string(kFollowY) + "\nmove 275 571 0x100\nmove 315 571 0x100\nbutton-release left 315 571\n" +
        "advance 100\nwait idle\n";
    const std::string output = RunPage(events, "");
    // The tree's folder is opened; the typed name becomes current.
    EXPECT_EQ(Lines(output, "current "), (std::vector<std::string>{root_ + "/", root_ + "/docs/",
                                                                   root_ + "/docs/letter.txt"}))
        << output;
    // The text filter leaves the folder's text files.
    EXPECT_EQ(Lines(output, "row "), (std::vector<std::string>{"letter.txt", "more.txt"})) << output;
    EXPECT_NE(output.find("filter 1\n"), std::string::npos) << output;
    // Widget to variable: one key step on the sizer, a drag of the span.
    const std::vector<std::string> sizer = Lines(output, "var sizer ");
    ASSERT_FALSE(sizer.empty()) << output;
    EXPECT_EQ(sizer.back(), "41");
    const std::vector<std::string> follow = Lines(output, "var follow ");
    ASSERT_FALSE(follow.empty());
    EXPECT_GT(std::stoi(follow.back()), 2000);
    EXPECT_NE(output.find("widget sizer 41\nwidget follow " + follow.back() + "\n"), std::string::npos) << output;
    // The browser leaves never write the variable they were given.
    for (const std::string& value : Lines(output, "var browser ")) EXPECT_EQ(value, "7");
}

// Variable to widget, on the first page and on one left and built again
// over the same browser.
TEST_F(FilePageTest, VariablesReachTheWidgetsAlsoAfterARebuild) {
    for (const char* rebuild : {"0", "1"}) {
        SCOPED_TRACE(rebuild);
        const std::string output =
            RunPage("advance 100\nwait idle\n", std::string(" --set sizer=65 --set follow=5000 --set rebuild=") + rebuild);
        EXPECT_NE(output.find("widget sizer 65\nwidget follow 5000\nfilter 0\n"), std::string::npos) << output;
        const std::vector<std::string> rows = Lines(output, "row ");
        for (const char* name : {"docs", "music", "readme.txt", "data.bin"})
            EXPECT_NE(std::find(rows.begin(), rows.end(), name), rows.end()) << name << "\n" << output;
        EXPECT_TRUE(Lines(output, "var ").empty()) << output;
    }
}

// The page at both depths: the tree's, the list's and the preview's texts
// on their light backgrounds, the sizer's filled part in one colour.
TEST_F(FilePageTest, PagePictures) {
    Picture deep;
    for (int bpp : {32, 16}) {
        SCOPED_TRACE(bpp);
        const std::string out = "filepage" + std::to_string(bpp) + ".png";
        RunPage(OpenDocs(), "", bpp, out);
        const Picture screen = ReadPng(Path(out));
        ASSERT_EQ(screen.width, 800);
        ASSERT_EQ(screen.height, 600);
        auto dark = [&screen](int left, int top, int right, int bottom) {
            int count = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x) count += (screen.at(x, y) & 0xF0F0F0) < 0x606060;
            return count;
        };
        EXPECT_GT(dark(12, 34, 278, 100), 40);    // tree, docs, music
        EXPECT_GT(dark(287, 52, 483, 100), 40);   // letter.txt, more.txt, plan.odt
        EXPECT_GT(dark(492, 34, 788, 110), 40);   // the folder's preview
        EXPECT_EQ(dark(12, 200, 278, 420), 0);    // the tree's empty part
        const uint32_t filled = screen.at(100, kSizerY);
        const uint32_t left = screen.at(600, kSizerY);
        EXPECT_NE(filled, left);
        if (bpp == 32) {
            deep = screen;
            continue;
        }
        EXPECT_EQ(filled & 0xE0E0E0, deep.at(100, kSizerY) & 0xE0E0E0);
        EXPECT_EQ(left & 0xE0E0E0, deep.at(600, kSizerY) & 0xE0E0E0);
    }
}

}  // namespace filepage_gallery_test
