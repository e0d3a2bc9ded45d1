// viewgallery's file list scene over a folder of the test's own, at 32
// bits per pixel: the rows by name with their types, and both lists drawn.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "temp_dir.h"
#include "widgets/gallery_run.h"

namespace file_gallery_test {

TEST(FileGalleryTest, FileListInDetailsAndIcons) {
    wipertest::TempDir dir;
    const std::string root = dir.file("root");
    ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((root + "/sub").c_str(), 0755), 0);
    for (const char* name : {"notes.txt", "README", "b.TXT"}) std::ofstream(root + "/" + name) << "x";
    std::string output;
    ASSERT_EQ(widgettest::RunInFolder(dir.path(), VIEWGALLERY_PATH,
                                      "--size 640x480 --bpp 32 --out shot.png --model --scene filelist --root " +
                                          wipertest::shell_quote(root),
                                      &output),
              0)
        << output;
    EXPECT_NE(output.find("row b.TXT\tTXT file\nrow notes.txt\tTXT file\nrow README\tFile\nrow sub\tFolder\n"),
              std::string::npos)
        << output;
    const widgettest::PngPixels shot = widgettest::ReadPngPixels(dir.file("shot.png"));
    ASSERT_EQ(shot.width, 640);
    // Dark text in the DETAILS list's rows and under the ICONS list's icons.
    auto dark = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += (shot.at(x, y) & 0xF0F0F0) == 0;
        return n;
    };
    EXPECT_GT(dark(30, 30, 180, 110), 100);
    EXPECT_GT(dark(330, 30, 610, 50), 50);
}

}  // namespace file_gallery_test
