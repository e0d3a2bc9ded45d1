// A wizard choose page on the screen, through appgallery's page scene.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "appgallery_fixture.h"

namespace page_scene_test {

// Runs the gallery's page scene with different options and checks the text it prints and the
// picture it writes. The output is made of lines that start with a key such as widget, place or
// var; Lines picks out one key, and Places and Var build on it. The first test compares both page
// bodies at two colour depths. The second needs a plain run first, since its click file is written
// from the places which that run reported.
struct Place {
    int32_t x, y, w, h;
};

class PageSceneTest : public appgallerytest::AppGalleryTest {
protected:
    std::string RunPage(const std::string& more, int bpp = 32, const std::string& out = "p.png") {
        return Run("--bpp " + std::to_string(bpp) + " --size 640x480 --scene page --out " + out + " " + more);
    }
    // The key has to be followed by a space to match, so var does not pick up a line that begins
    // with variable. Key and space are cut off, and the lines keep their printed order.
    static std::vector<std::string> Lines(const std::string& output, const std::string& key) {
        std::vector<std::string> out;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);)
            if (line.compare(0, key.size() + 1, key + " ") == 0) out.push_back(line.substr(key.size() + 1));
        return out;
    }
    static std::map<int32_t, Place> Places(const std::string& output) {
        std::map<int32_t, Place> out;
        for (const std::string& line : Lines(output, "place")) {
            std::istringstream words(line);
            int32_t id;
            Place place;
            words >> id >> place.x >> place.y >> place.w >> place.h;
            out[id] = place;
        }
        return out;
    }
    // An events file clicking the middle of a leaf's widget.
    std::string ClickEvents(const Place& place) {
        // Only the height is halved; x stays 6 pixels inside the left edge whatever the width. A
        // leaf at 20,40 that is 200 by 18 is clicked at 26,49.
        const int32_t x = place.x + 6, y = place.y + place.h / 2;
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the run that reads it starts.
        std::ofstream(Path("click.events")) << "move " << x << " " << y << "\nbutton-press left " << x << " " << y
                                            << "\nbutton-release left " << x << " " << y << "\n";
        return "--events click.events";
    }
    static std::string Var(const std::string& output, const std::string& name) {
        for (const std::string& line : Lines(output, "var"))
            if (line.compare(0, name.size() + 1, name + " ") == 0) return line.substr(name.size() + 1);
        return "?";
    }
};

constexpr int32_t kZero = 10000;

TEST_F(PageSceneTest, LeavesAreNumberedAndDrawnInBothBodies) {
    // The radio ids fit 10000 + 256 * choice: choice 1 gives 10256, and 48, the choice the hot key
    // makes in the next test, gives 22288. From the group box on, each id is 256 below the one
    // before.
    const std::vector<std::string> widgets = {"10000 FXRadioButton", "10256 FXRadioButton", "22288 FXRadioButton",
                                              "22545 FXGroupBox",    "22289 FXCheckButton", "22033 FXSlider",
                                              "21777 FXSpinner",     "21521 FXComboBox",    "21265 FXTextField",
                                              "21009 FXLabel",       "20753 FXQTextView"};
    std::map<std::string, std::string> outputs;
    for (const char* body : {"matrix", "vertical"}) {
        const std::string args = std::string(body) == "vertical" ? "--set vertical=1" : "";
        for (int bpp : {16, 32}) {
            SCOPED_TRACE(std::string(body) + " " + std::to_string(bpp));
            const std::string output = RunPage(args, bpp, "pic.png");
            EXPECT_EQ(Lines(output, "widget"), widgets) << output;
            EXPECT_TRUE(Lines(output, "notice").empty());
            EXPECT_EQ(Var(output, "choice"), "1");
            EXPECT_EQ(Lines(output, "description"), std::vector<std::string>{"Exactly one."});
            // The layout does not depend on the depth.
            if (outputs.count(body)) {
                // Reached in the 32-bit run, which is compared with the 16-bit one stored before
                // it. Both write pic.png, so their arguments differ in the depth alone.
                EXPECT_EQ(output, outputs[body]);
            }
            outputs[body] = output;
            // Every leaf leaves ink inside its place.
            const Picture screen = ReadPng(Path("pic.png"));
            ASSERT_EQ(screen.width, 640);
            // One pixel near the top right corner stands for the background, so no widget may
            // reach 630,5 or the ink counts below lose their meaning.
            const uint32_t background = screen.at(630, 5);
            for (const auto& [id, place] : Places(output)) {
                int ink = 0;
                for (int32_t y = place.y; y < place.y + place.h; ++y)
                    for (int32_t x = place.x; x < place.x + place.w; ++x) ink += screen.at(x, y) != background;
                EXPECT_GT(ink, 10) << id;
            }
        }
    }
    // The matrix pads its containers 10 pixels in from the left, the
    // vertical frame 5, and both stack them one under the other.
    const auto matrix = Places(outputs["matrix"]);
    const auto vertical = Places(outputs["vertical"]);
    EXPECT_EQ(matrix.at(kZero).x - vertical.at(kZero).x, 5);
    EXPECT_LT(matrix.at(kZero).y, matrix.at(22545).y);
    EXPECT_LT(vertical.at(kZero).y, vertical.at(22545).y);
}

TEST_F(PageSceneTest, ClicksAndHotKeysRouteThroughThePage) {
    const auto places = Places(RunPage(""));
    ASSERT_TRUE(places.count(kZero));
    struct Case {
        std::string name;
        std::string args;
        std::string choice;
        std::string description;
    };
    const std::string click = ClickEvents(places.at(kZero));
    std::ofstream(Path("hot.events")) << "key-press Alt_L\nkey-press a alt\nkey-release a alt\nkey-release Alt_L alt\n";
    for (const Case& c :
         {Case{"click", click, "0", "Nothing at all."}, Case{"refused", click + " --set refuse=1", "0", "Exactly one."},
          Case{"rebuilt", click + " --set rebuild=1", "0", "Nothing at all."},
          Case{"hot key", "--events hot.events", "48", "Whatever fits."}}) {
        SCOPED_TRACE(c.name);
        const std::string output = RunPage(c.args);
        // A refused change still sends the same two notices and moves the choice to 0, but the
        // description keeps the text of choice 1.
        EXPECT_EQ(Lines(output, "notice"), (std::vector<std::string>{"38", "33"})) << output;
        EXPECT_EQ(Var(output, "choice"), c.choice);
        EXPECT_EQ(Lines(output, "description"), std::vector<std::string>{c.description});
        // Nothing else moved.
        EXPECT_EQ(Var(output, "check"), "1");
        EXPECT_EQ(Var(output, "slider"), "3");
        EXPECT_EQ(Var(output, "text"), "Disk one");
    }
    // Built again, the page gives every leaf the same id.
    const std::vector<std::string> twice = Lines(RunPage("--set rebuild=1"), "widget");
    // The page built twice prints its 11 widgets twice. The count is asserted first because the
    // iterators below step 11 entries in.
    ASSERT_EQ(twice.size(), 22u);
    EXPECT_EQ(std::vector<std::string>(twice.begin(), twice.begin() + 11),
              std::vector<std::string>(twice.begin() + 11, twice.end()));
}

}  // namespace page_scene_test
