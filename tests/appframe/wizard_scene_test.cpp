// The wizard scene of appgallery: navigation through the real loop, both
// layouts on the screen at every depth.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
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
    struct Place {
        int x = 0, y = 0, w = 0, h = 0;
    };
    // A "NAME X Y W H" line of the output.
    static Place PlaceOf(const std::string& output, const std::string& name) {
        Place place;
        const size_t at = output.find(name + " ");
        if (at != std::string::npos)
            std::sscanf(output.c_str() + at + name.size(), "%d %d %d %d", &place.x, &place.y, &place.w, &place.h);
        return place;
    }
    static bool Near(uint32_t a, uint32_t b, int tolerance) {
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
                return false;
        return true;
    }
    static bool Whitish(uint32_t colour) { return Near(colour, 0xFFFFFF, 0x20); }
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
}

// The header layout and the side-image layout at 8, 16 and 32 bits per
// pixel: the gradient (one colour at 8), the header's white texts and its
// image, or in its place the side column with its image on white.
TEST_F(WizardSceneTest, BothLayoutsAtEveryDepth) {
    for (int bpp : {8, 16, 32}) {
        for (int layout : {0, 1}) {
            SCOPED_TRACE(std::to_string(bpp) + " bits, layout flag " + std::to_string(layout));
            const std::string out = "layout" + std::to_string(layout) + "_" + std::to_string(bpp) + ".png";
            const std::string output = Wizard("--set pages=0:" + std::to_string(layout) + ",1:0", bpp, out);
            const Place header = PlaceOf(output, "header");
            const Place side = PlaceOf(output, "side");
            ASSERT_GT(header.w, 100) << output;
            const Picture picture = ReadPng(Path(out));
            ASSERT_EQ(picture.width, 800);
            // Right in the header band, and far below it in the page area.
            const uint32_t band = picture.at(header.x + header.w - 10, header.y + 2);
            const uint32_t page = picture.at(header.x + header.w - 10, header.y + header.h + 100);
            const uint32_t first = picture.at(header.x, header.y);
            const uint32_t last = picture.at(header.x + header.w - 1, header.y);
            if (layout == 0) {
                EXPECT_NE(band, page);
                if (bpp == 8)
                    EXPECT_EQ(first, last);
                else
                    EXPECT_TRUE(Near(first, 0x4654A0, 8) && Near(last, 0x7786D6, 8)) << std::hex << first << " " << last;
                // The title and the description, drawn in white on the left.
                int white = 0;
                for (int py = header.y; py < header.y + header.h; ++py)
                    for (int px = header.x; px < header.x + header.w / 2; ++px) white += Whitish(picture.at(px, py));
                EXPECT_GT(white, 50);
                // The header image at the right end.
                std::set<uint32_t> image;
                for (int px = header.x + header.w - 70; px < header.x + header.w; ++px)
                    image.insert(picture.at(px, header.y + header.h / 2));
                EXPECT_GE(image.size(), 3u);
            } else {
                EXPECT_EQ(band, page);
                std::set<uint32_t> image;
                for (int px = side.x; px < side.x + side.w; ++px) image.insert(picture.at(px, side.y + side.h / 2));
                EXPECT_GE(image.size(), 3u);
                EXPECT_TRUE(Whitish(picture.at(side.x + side.w / 2, side.y + side.h + 100)));
            }
        }
    }
}

// The header shows the page it stands for: after Next it looks as it does
// when that page is the first one shown.
TEST_F(WizardSceneTest, TheHeaderIsRepaintedForTheNextPage) {
    const std::string stepped = Wizard("--set pages=0:0,1:0 --set steps=next --set stay=1", 32, "stepped.png");
    const std::string first = Wizard("--set pages=1:0", 32, "first.png");
    ASSERT_NE(stepped.find("show 1\n"), std::string::npos) << stepped;
    const Place header = PlaceOf(first, "header");
    ASSERT_GT(header.w, 100) << first;
    const Picture a = ReadPng(Path("stepped.png"));
    const Picture b = ReadPng(Path("first.png"));
    int differ = 0;
    for (int py = header.y; py < header.y + header.h; ++py)
        for (int px = header.x; px < header.x + header.w; ++px) differ += a.at(px, py) != b.at(px, py);
    EXPECT_EQ(differ, 0);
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
