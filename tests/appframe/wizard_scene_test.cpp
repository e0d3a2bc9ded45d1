// The wizard scene of appgallery: navigation through the real loop, the
// header on the screen at every depth.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "appgallery_fixture.h"

namespace wizard_scene_test {

class WizardSceneTest : public appgallerytest::AppGalleryTest {
protected:
    std::string Wizard(const std::string& sets, int bpp = 32, const std::string& out = "wizard.png") {
        return Run("--bpp " + std::to_string(bpp) + " --size 800x600 --scene wizard --out " + out + " " + sets);
    }
    // The lines that tell the path: show, finish and result.
    static std::string Walk(const std::string& output) {
        std::istringstream in(output);
        std::string line, path;
        while (std::getline(in, line))
            if (line.rfind("show", 0) == 0 || line == "finish" || line.rfind("result", 0) == 0)
                path += (path.empty() ? "" : "|") + line;
        return path;
    }
};

TEST_F(WizardSceneTest, NavigationTable) {
    struct Case {
        const char* sets;
        const char* path;
    };
    const Case cases[] = {
        {"--set pages=5:0,0:0,2:0 --set steps=next,next,next", "show 0|show 2|show 5|finish|result 1"},
        {"--set pages=0:0,1:0,2:0 --set validate=1:-2 --set steps=next,back",
         "show 0|show 2|show 0|result 9"},
        {"--set pages=0:0,1:0 --set validate=1:0 --set steps=next", "show 0|result 9"},
        {"--set pages=0:0,1:0 --set validate=1:-1 --set steps=next", "show 0|result 9"},
        {"--set pages=0:0,1:0xC,2:0x8,3:0x8,4:0 --set validate=4:-1 --set steps=next,next,next,next,back",
         "show 0|show 1|show 2|show 3|show 1|show 0|result 9"},
        {"--set pages=0:0,1:0,2:0 --set goback=1 --set steps=next,next,back,back",
         "show 0|show 1|show 2|show 1|result 9"},
        {"--set pages=0:0,1:0:2,2:0 --set steps=next,next,next,back,back,back",
         "show 0|show sub 0|show sub 1|show 2|show sub 1|show sub 0|show 0|result 9"},
        {"--set pages=0:0,1:0 --set steps=cancel", "show 0|result 0"},
        {"--set pages=0:0 --set steps=", "show 0|result 9"},
        {"--set pages=0:0,1:0 --set owner=0 --set close=1 --set steps=next,next",
         "show 0|show 1|finish|result 9"},
        {"--set pages=0:0,1:0 --set owner=0 --set steps=next,next", "show 0|show 1|finish|result 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Walk(Wizard(c.sets)), c.path) << c.sets;
}

TEST_F(WizardSceneTest, HeaderAndButtons) {
    const std::string output = Wizard("--set pages=0:0");
    int x = 0, y = 0, w = 0, h = 0;
    const size_t at = output.find("header ");
    ASSERT_NE(at, std::string::npos) << output;
    ASSERT_EQ(std::sscanf(output.c_str() + at, "header %d %d %d %d", &x, &y, &w, &h), 4);
    const size_t buttons = output.find("buttons ");
    ASSERT_NE(buttons, std::string::npos);
    int a = 0, b = 0, c = 0;
    ASSERT_EQ(std::sscanf(output.c_str() + buttons, "buttons %d,%d,%d", &a, &b, &c), 3);
    EXPECT_GE(a, 70);
    EXPECT_EQ(a, b);
    EXPECT_EQ(b, c);

    // The gradient's first band at the top pad row, its last at the right.
    const Picture at32 = ReadPng(Path("wizard.png"));
    EXPECT_EQ(at32.at(x, y), 0x4654A0u);  // (70, 84, 160)
    EXPECT_EQ(at32.at(x + w - 1, y), 0x7786D6u);  // (119, 134, 214)
    // At 8 bits per pixel the frame is one colour.
    Wizard("--set pages=0:0", 8, "wizard8.png");
    const Picture at8 = ReadPng(Path("wizard8.png"));
    EXPECT_EQ(at8.at(x, y), at8.at(x + w - 1, y));
}

// Square frames, three wide ones, and a single frame that arms no timer;
// the gradient at 32 bits per pixel.
TEST_F(WizardSceneTest, SmallWidgetsScene) {
    const std::string output = Run("--bpp 32 --size 640x300 --scene small --out small.png");
    EXPECT_EQ(output, "animation 6 16 1 1\nanimation 3 32 1 1\nanimation 1 16 1 0\n");
    const Picture picture = ReadPng(Path("small.png"));
    EXPECT_EQ(picture.at(20 + 8, 20 + 8), 0x4654A0u);
}

}  // namespace wizard_scene_test
