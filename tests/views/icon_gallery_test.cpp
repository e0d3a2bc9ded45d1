// viewgallery's icon list scenes in a folder of the test's own: every style
// at the depths it must draw at, the empty list's text, and the view
// settings written to and read from the settings file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "temp_dir.h"
#include "widgets/gallery_run.h"

namespace icon_gallery_test {

// Added to both coordinates of a pixel check, so the other number counts from point (10, 10) of
// the shot: kAt + 380 reads column 390.
constexpr int kAt = 10;

// Run leaves shot.png and settings.ini in dir_, and Shot and Settings read what the latest Run
// left there, so Run has to come first. Each test gets a fixture, and so a folder, of its own.
class IconGalleryTest : public ::testing::Test {
protected:
    std::string Run(const std::string& arguments) {
        // The cd makes the relative file names land in dir_. The arguments go in unquoted because
        // the shell must split them into separate words.
        const std::string command = "cd " + wipertest::shell_quote(dir_.path()) + " && " VIEWGALLERY_PATH
                                    " --size 640x480 --out shot.png --settings settings.ini --model " +
                                    arguments + " 2>/dev/null";
        std::string output;
        const int status = wipertest::run_captured(command, &output);
        // A failed run puts its status before the output, so a check on how the model starts fails
        // and prints the reason.
        return status == 0 ? output : "exit " + std::to_string(status) + "\n" + output;
    }
    widgettest::PngPixels Shot() { return widgettest::ReadPngPixels(dir_.file("shot.png")); }
    std::string Settings() {
        // If the file does not exist nothing is read and the result is an empty string, not an
        // error.
        std::ifstream file(dir_.file("settings.ini"));
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // Opening truncates the old file, and the temporary stream closes at the end of the statement,
    // so the text is complete before the next Run.
    void WriteSettings(const std::string& text) { std::ofstream(dir_.file("settings.ini")) << text; }

    wipertest::TempDir dir_;
};

TEST_F(IconGalleryTest, EveryStyleDrawsAtItsDepths) {
    struct Case {
        const char* scene;
        const char* style;
    };
    const Case cases[] = {
        {"icons-list", "LIST"},   {"icons-details", "DETAILS"}, {"icons-icons", "ICONS"},
        {"icons-thumbnails", "THUMBNAILS"}, {"icons-tiles", "TILES"}, {"icons-category", "CATEGORY"},
    };
    for (const Case& c : cases) {
        for (const char* bpp : {"8", "16", "32"}) {
            const bool category = std::string(c.scene) == "icons-category";
            // Five scenes run at two depths and the category scene at three, 13 runs in all.
            if (std::string(bpp) == "8" && !category) continue;
            const std::string model = Run(std::string("--bpp ") + bpp + " --scene " + c.scene);
            SCOPED_TRACE(std::string(c.scene) + " at " + bpp);
            // rfind from position 0 matches at the very start or not at all, so this is a test for
            // a prefix.
            EXPECT_EQ(model.rfind(std::string("style ") + c.style + "\nsort NAME 1\n", 0), 0u) << model;
            EXPECT_NE(model.find("item /disk2\n"), std::string::npos) << model;
            const widgettest::PngPixels shot = Shot();
            ASSERT_EQ(shot.width, 640);
            // Compared at 32 bits alone, since lower depths may round the colour.
            if (category && std::string(bpp) == "32") {
                EXPECT_EQ(shot.at(kAt + 380, kAt + 150), 0x6375d6u) << "CATEGORY's own back colour";
            }
        }
    }
}

TEST_F(IconGalleryTest, TheEmptyListSaysSoBelowTheHeader) {
    const std::string model = Run("--bpp 32 --scene icons-empty");
    EXPECT_EQ(model.find("item "), std::string::npos) << model;
    const widgettest::PngPixels shot = Shot();
    ASSERT_EQ(shot.width, 640);
    // Dark text in the first rows under the header, from x 5 on; nothing
    // left of it.
    int dark = 0;
    for (int y = kAt + 20; y < kAt + 50; ++y) {
        for (int x = kAt; x < kAt + 200; ++x) {
            if (shot.at(x, y) != 0) continue;
            ++dark;
            EXPECT_GE(x, kAt + 5) << "at " << x << "," << y;
        }
    }
    // Without a lower bound a blank picture would pass, as the column check above runs on black
    // pixels alone.
    EXPECT_GT(dark, 20);
}

TEST_F(IconGalleryTest, ViewSettingsAreWrittenAndRead) {
    Run("--bpp 32 --scene icons-details");
    const std::string saved = Settings();
    EXPECT_NE(saved.find("[L]"), std::string::npos) << saved;
    // The line feed ends each value, so "=NAME" is not satisfied by the longer "=NAME,DETAILS,".
    for (const char* value : {"=DETAILS\n", "=NAME\n", "=1\n", "=NAME,DETAILS,\n"})
        EXPECT_NE(saved.find(value), std::string::npos) << value << " in\n" << saved;

    struct Case {
        const char* file;
        const char* columns;
    };
    // An order naming DETAILS alone puts it first; a visible list without NAME still lists NAME,
    // with 0; two empty lists still give a NAME column.
    const Case cases[] = {
        {"[L]\nColOrd=DETAILS,\n", "column DETAILS "},
        {"[L]\nColVis=DETAILS,\n", "column NAME 0\ncolumn DETAILS "},
        {"[L]\nColVis=\nColOrd=\n", "column NAME "},
    };
    for (const Case& c : cases) {
        WriteSettings(c.file);
        const std::string model = Run("--bpp 32 --scene icons-details");
        EXPECT_NE(model.find(std::string("sort NAME 1\n") + c.columns), std::string::npos) << c.file << model;
    }

    // The cases above leave an [L] section behind, which would otherwise still be found below.
    WriteSettings("");
    Run("--bpp 32 --scene icons-list");
    EXPECT_EQ(Settings().find("[L]"), std::string::npos) << "a list without a settings name writes nothing";
}

}  // namespace icon_gallery_test
