// viewgallery's scenes of the icon list's view menu, its label editor and
// the simple list, at 32 bits per pixel, in a folder of the test's own.
#include <gtest/gtest.h>

#include <string>

#include "temp_dir.h"
#include "widgets/gallery_run.h"

namespace icon_input_gallery_test {

class IconInputGalleryTest : public ::testing::Test {
protected:
    std::string Run(const std::string& scene) {
        const std::string command = "cd " + wipertest::shell_quote(dir_.path()) + " && " VIEWGALLERY_PATH
                                    " --size 640x480 --bpp 32 --out shot.png --settings settings.ini --model --scene " +
                                    scene + " 2>/dev/null";
        std::string output;
        const int status = wipertest::run_captured(command, &output);
        return status == 0 ? output : "exit " + std::to_string(status) + "\n" + output;
    }
    widgettest::PngPixels Shot() { return widgettest::ReadPngPixels(dir_.file("shot.png")); }
    // Pixels of the colour inside the rectangle.
    static int Count(const widgettest::PngPixels& shot, int x0, int y0, int x1, int y1, uint32_t colour) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += shot.at(x, y) == colour;
        return n;
    }

    wipertest::TempDir dir_;
};

TEST_F(IconInputGalleryTest, TheViewMenuWithItsSortCascadeOpen) {
    const std::string model = Run("icons-menu");
    EXPECT_EQ(model.rfind("style DETAILS\n", 0), 0u) << model;
    const widgettest::PngPixels shot = Shot();
    ASSERT_EQ(shot.width, 640);
    // The menu at (20, 20) with its four entries in dark text, the sort
    // entry lit, and the sort pane beside it with the name column.
    EXPECT_GT(Count(shot, 45, 22, 160, 98, 0x000000), 100);
    EXPECT_EQ(shot.at(60, 51), 0x000080u);
    EXPECT_GT(Count(shot, 175, 44, 250, 60, 0x000000), 20);
    EXPECT_EQ(shot.at(25, 25), 0xffffffu) << "the menu covers the list's header";
}

TEST_F(IconInputGalleryTest, TheLabelEditorInDetailsAndIcons) {
    const std::string model = Run("icons-edit");
    size_t first = model.find("editing disk0\n");
    ASSERT_NE(first, std::string::npos) << model;
    EXPECT_NE(model.find("editing disk0\n", first + 1), std::string::npos) << model;
    const widgettest::PngPixels shot = Shot();
    ASSERT_EQ(shot.width, 640);
    // Black frames one pixel outside each editor.
    struct Case {
        int x, y;
    };
    for (const Case& c : {Case{30, 94}, Case{26, 100}, Case{100, 94}, Case{440, 89}, Case{426, 95}})
        EXPECT_EQ(shot.at(c.x, c.y), 0u) << c.x << "," << c.y;
    // In ICONS the whole name is selected in the editor's colours.
    EXPECT_GT(Count(shot, 427, 90, 466, 108, 0x606060), 20);
}

TEST_F(IconInputGalleryTest, TheSimpleList) {
    EXPECT_EQ(Run("simplelist"),
              "row Name checked\nrow Size checked\nrow Type checked\nrow Modified\nrow Owner disabled\n"
              "focus Modified\n");
    const widgettest::PngPixels shot = Shot();
    ASSERT_EQ(shot.width, 640);
    EXPECT_EQ(shot.at(200, 38), 0x000080u) << "the first row current and selected";
    EXPECT_EQ(shot.at(200, 58), 0xffffffu);
    // The focus row's dotted frame.
    EXPECT_GT(Count(shot, 100, 88, 300, 90, 0x000000), 20);
}

}  // namespace icon_input_gallery_test
