// appgallery's details scene: the choose-details dialog opened by a real
// list's details command, driven by keys and clicks, its choice kept in
// the list's section of the settings file and shown again on the next run.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "appgallery_fixture.h"

namespace details_gallery_test {

using appgallerytest::AppGalleryTest;
using appgallerytest::ReadText;

// The dialog's rows, 20 pixels apart, and the check boxes' column.
constexpr int kRowY[] = {156, 176, 196, 216};
constexpr int kCheckX = 95;
constexpr int kRowTextX = 300;

std::string Click(int x, int y) {
    const std::string at = " " + std::to_string(x) + " " + std::to_string(y) + "\n";
    return "button-press left" + at + "button-release left" + at;
}

TEST_F(AppGalleryTest, DetailsDialogChoiceIsKeptInTheSettingsFile) {
    // EXTRA moved up twice (Alt+U), ticked; the fixed NAME's box clicked
    // (it stays ticked); DETAILS unticked; OK (Alt+O).
    std::ofstream(Path("choose.events")) << "wait shown FXQChooseDetailsDialog\n"
                                         << "key-press u alt\nkey-release u alt\nkey-press u alt\nkey-release u alt\n"
                                         << Click(kCheckX, kRowY[1]) << Click(kCheckX, kRowY[0])
                                         << Click(kCheckX, kRowY[2])
                                         << "key-press o alt\nkey-release o alt\nwait hidden FXQChooseDetailsDialog\n";
    const std::string chosen = "columns CHECK:shown,NAME:shown,EXTRA:shown,DETAILS:hidden,TYPE:shown,FIXED:hidden\n";
    EXPECT_EQ(Run("--bpp 32 --size 640x480 --scene details --set select=3 --events choose.events --out c.png"),
              chosen);
    const std::string ini = ReadText(Path("app.ini"));
    EXPECT_NE(ini.find("[L]\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("COLORD=CHECK,NAME,EXTRA,DETAILS,TYPE,FIXED,\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("COLVIS=CHECK,NAME,EXTRA,TYPE,\n"), std::string::npos) << ini;
    // The next run reads the list back as it was left.
    EXPECT_EQ(Run("--bpp 32 --size 640x480 --scene details --out again.png"), chosen);

    // Cancel (Escape) after moving rows keeps the header as it was.
    std::ofstream(Path("cancel.events")) << "wait shown FXQChooseDetailsDialog\n"
                                         << "key-press d alt\nkey-release d alt\nkey-press Escape\n"
                                         << "key-release Escape\nwait hidden FXQChooseDetailsDialog\n";
    EXPECT_EQ(Run("--bpp 32 --size 640x480 --scene details --set select=1 --events cancel.events --out n.png"),
              chosen);
}

// The dialog over the list, at both depths: the selected row in the
// selection colour, the others on the list's background, the fixed row's
// box ticked.
TEST_F(AppGalleryTest, DetailsDialogPictures) {
    Picture deep;
    for (int bpp : {32, 16}) {
        SCOPED_TRACE(bpp);
        const std::string out = "details" + std::to_string(bpp) + ".png";
        ASSERT_EQ(Run("--bpp " + std::to_string(bpp) + " --size 640x480 --scene details --set select=2 --out " + out),
                  "columns CHECK:shown,NAME:shown,DETAILS:shown,FIXED:hidden,TYPE:shown,EXTRA:hidden\n");
        const Picture screen = ReadPng(Path(out));
        ASSERT_EQ(screen.width, 640);
        ASSERT_EQ(screen.height, 480);
        const uint32_t selected = screen.at(kRowTextX, kRowY[2]);
        const uint32_t plain = screen.at(kRowTextX, kRowY[3]);
        EXPECT_NE(selected, plain);
        EXPECT_EQ(plain, screen.at(kRowTextX, kRowY[3] + 40));
        // Dark ink in every ticked box, none in the empty one.
        auto inked = [&screen](int y) {
            int dark = 0;
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx) dark += (screen.at(kCheckX + dx, y + dy) & 0xF0F0F0) < 0x606060;
            return dark;
        };
        EXPECT_GT(inked(kRowY[1]), 4);
        EXPECT_GT(inked(kRowY[2]), 4);
        EXPECT_EQ(inked(kRowY[3]), 0);
        if (bpp == 32) {
            deep = screen;
            continue;
        }
        // 16 bits keep the high bits of each channel of the same colours.
        EXPECT_EQ(selected & 0xE0E0E0, deep.at(kRowTextX, kRowY[2]) & 0xE0E0E0);
        EXPECT_EQ(plain & 0xE0E0E0, deep.at(kRowTextX, kRowY[3]) & 0xE0E0E0);
    }
}

}  // namespace details_gallery_test
