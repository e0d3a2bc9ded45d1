// viewgallery's follow box and sizer scenes, run in a folder of the test's
// own: spans and labels after events files, and the pictures' pixels.
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <string>

#include "temp_dir.h"
#include "widgets/gallery_run.h"

namespace range_gallery_test {

// Where the scenes stand: the boxes 50 apart, the sizers 40 apart.
constexpr int kAt = 10;
constexpr int kBox[] = {kAt, kAt + 50, kAt + 100};
constexpr int kSizer[] = {kAt, kAt + 40};

class RangeGalleryTest : public ::testing::Test {
protected:
    // The --model lines, or "exit N" first when the gallery failed.
    std::string Run(const std::string& scene, const std::string& events = "") {
        std::ofstream(dir_.file("events")) << events;
        const std::string command = "cd " + wipertest::shell_quote(dir_.path()) + " && " VIEWGALLERY_PATH
                                    " --bpp 32 --size 640x480 --out shot.png --events events "
                                    "--settings settings.ini --model --scene " +
                                    scene + " 2>/dev/null";
        std::string output;
        const int status = wipertest::run_captured(command, &output);
        return status == 0 ? output : "exit " + std::to_string(status) + "\n" + output;
    }
    widgettest::PngPixels Shot() { return widgettest::ReadPngPixels(dir_.file("shot.png")); }

    wipertest::TempDir dir_;
};

// Press at (x, y), move through the xs, release at the last.
std::string Drag(int x, int y, std::initializer_list<int> xs) {
    std::string events = "move " + std::to_string(x) + " " + std::to_string(y) + "\n";
    events += "button-press left " + std::to_string(x) + " " + std::to_string(y) + "\n";
    int last = x;
    for (int to : xs) events += "move " + std::to_string(last = to) + " " + std::to_string(y) + "\n";
    return events + "button-release left " + std::to_string(last) + " " + std::to_string(y) + "\n";
}

TEST_F(RangeGalleryTest, FollowBoxesDraggedByEvents) {
    // Box 0: the left grip at 142..147 over the empty span at 148 on a track
    // of 264 from 16. Box 1: the right grip at 86..91 right of the span
    // 0..5000. Box 2: the movable body from 212 over 15000..20000 on a
    // track of 270 from 10.
    const int grip0 = kAt + 145, grip1 = kAt + 88, body2 = kAt + 220;
    const struct {
        const char* what;
        std::string events;
        const char* spans;
    } cases[] = {
        {"no events", "", "span 10000 10000\nspan 0 5000\nspan 15000 20000\n"},
        {"the body dragged left", Drag(body2, kBox[2] + 20, {body2 - 30}),
         "span 10000 10000\nspan 0 5000\nspan 12740 17740\n"},
        {"and right past total: it stops there, its length kept",
         Drag(body2, kBox[2] + 20, {body2 - 30, body2 + 370}), "span 10000 10000\nspan 0 5000\nspan 15000 20000\n"},
        {"the left grip: not past the end, then left",
         Drag(grip0, kBox[0] + 20, {grip0 + 100, grip0 - 100}), "span 2424 10000\nspan 0 5000\nspan 15000 20000\n"},
        {"the right grip", Drag(grip1, kBox[1] + 20, {grip1 + 110}),
         "span 10000 10000\nspan 0 14090\nspan 15000 20000\n"},
        {"a body that cannot move stays", Drag(kAt + 150, kBox[1] + 20, {kAt + 250}),
         "span 10000 10000\nspan 0 5000\nspan 15000 20000\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Run("followbox", c.events), c.spans) << c.what;
}

TEST_F(RangeGalleryTest, FollowBoxPicture) {
    ASSERT_EQ(Run("followbox"), "span 10000 10000\nspan 0 5000\nspan 15000 20000\n");
    const widgettest::PngPixels shot = Shot();
    ASSERT_EQ(shot.width, 640);
    // The left end of the first box gives the raised pieces' colours.
    const uint32_t hilite = shot.at(kAt + 5, kBox[0]);
    const uint32_t shadow = shot.at(kAt + 9, kBox[0] + 20);
    const uint32_t face = shot.at(kAt + 5, kBox[0] + 20);
    ASSERT_NE(hilite, shadow);
    ASSERT_NE(face, shadow);
    // The track: a checkerboard of two colours counted from its start.
    const int track = kAt + 16;
    const uint32_t lit = shot.at(track, kBox[0]);
    EXPECT_NE(lit, shadow);
    for (int dx = 0; dx < 4; ++dx)
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(shot.at(track + dx, kBox[0] + y), (dx + y) % 2 ? shadow : lit) << dx << "," << y;
    // The grip's shadow and hilite lines at its middle, from row 3.
    EXPECT_EQ(shot.at(kAt + 144, kBox[0] + 20), shadow);
    EXPECT_EQ(shot.at(kAt + 145, kBox[0] + 20), hilite);
    EXPECT_EQ(shot.at(kAt + 144, kBox[0] + 2), face);
    // A span of length 0 is still a body 10 pixels wide, track after it.
    EXPECT_EQ(shot.at(kAt + 148, kBox[0] + 20), hilite);
    for (int x = 149; x < 157; ++x) EXPECT_EQ(shot.at(kAt + x, kBox[0] + 20), face) << x;
    EXPECT_EQ(shot.at(kAt + 157, kBox[0] + 20), shadow);
    EXPECT_NE(shot.at(kAt + 158, kBox[0] + 20), face);
    // A span at 0 follows the left end; one ending at total meets the right
    // end: no track between.
    EXPECT_EQ(shot.at(kAt + 9, kBox[1] + 20), shadow);
    EXPECT_EQ(shot.at(kAt + 10, kBox[1] + 20), hilite);
    EXPECT_EQ(shot.at(kAt + 289, kBox[2] + 20), shadow);
    EXPECT_EQ(shot.at(kAt + 290, kBox[2] + 20), hilite);
}

TEST_F(RangeGalleryTest, SizerLabelsFollowTheHead) {
    const std::string long_label = "labels 10% of the disk stays with the first partition|90%\n";
    // The first sizer's head stands at 84 for 30, 20 wide.
    const int head = kAt + 84 + 10;
    const struct {
        const char* what;
        std::string events;
        std::string labels;
    } cases[] = {
        {"as set", "", "labels 30%|70%\n" + long_label},
        {"the head dragged to 60", Drag(head, kSizer[0] + 10, {head + 83}), "labels 60%|40%\n" + long_label},
        {"a click on the head, then a key",
         "button-press left " + std::to_string(head) + " 20\nbutton-release left " + std::to_string(head) +
             " 20\nkey-press Right\nkey-release Right\n",
         "labels 31%|69%\n" + long_label},
    };
    for (const auto& c : cases) EXPECT_EQ(Run("sizer", c.events), c.labels) << c.what;
}

TEST_F(RangeGalleryTest, ALongLeftLabelIsCutAtTheHead) {
    ASSERT_NE(Run("sizer").rfind("labels", 0), std::string::npos);
    const widgettest::PngPixels shot = Shot();
    ASSERT_EQ(shot.width, 640);
    constexpr uint32_t kBlue = 0x0000FF;
    constexpr uint32_t kWhite = 0xFFFFFF;
    // The second sizer's head stands at 29 for 10; the first one's at 84.
    const int head = kAt + 29, other = kAt + 84, rows = 16;
    EXPECT_EQ(shot.at(head - 1, kSizer[1] + 3), kBlue);
    EXPECT_EQ(shot.at(head + 25, kSizer[1] + 3), kWhite);
    // The label's first lit column is at x 2 (or one further for the
    // glyph's side bearing).
    int first = -1;
    for (int x = kAt; x < head && first < 0; ++x)
        for (int y = 2; y < rows; ++y)
            if (shot.at(x, kSizer[1] + y) == kWhite) {
                first = x;
                break;
            }
    EXPECT_GE(first, kAt + 2);
    EXPECT_LE(first, kAt + 3);
    // The head covers the rest: it looks like the first sizer's head.
    for (int dx = 0; dx < 20; ++dx)
        for (int y = 2; y < rows; ++y)
            ASSERT_EQ(shot.at(head + dx, kSizer[1] + y), shot.at(other + dx, kSizer[0] + y)) << dx << "," << y;
}

}  // namespace range_gallery_test
