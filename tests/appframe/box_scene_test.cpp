// Message boxes on the screen, through appgallery's msgbox scene: the four
// type pictures at 16 and 32 bits per pixel, a tick that suppresses the
// box in later runs, and a box asked from a worker.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "appgallery_fixture.h"

namespace box_scene_test {

class BoxSceneTest : public appgallerytest::AppGalleryTest {
protected:
    std::string Box(const std::string& sets, const std::string& events = "", int bpp = 32,
                    const std::string& out = "box.png") {
        std::string arguments = "--bpp " + std::to_string(bpp) + " --size 640x480 --scene msgbox --out " + out;
        if (!events.empty()) {
            std::ofstream(Path("box.events")) << events;
            arguments += " --events box.events";
        }
        return Run(arguments + " " + sets);
    }
    static bool Has(const std::string& output, const std::string& line) {
        return output.find(line + "\n") != std::string::npos;
    }
};

constexpr char kTickAndReturn[] = "key-press d\nkey-release d\nkey-press Return\nkey-release Return\n";
constexpr char kEscape[] = "key-press Escape\nkey-release Escape\n";

TEST_F(BoxSceneTest, TypePicturesAtEveryDepth) {
    for (int bpp : {16, 32}) {
        std::set<uint32_t> centres;  // a signature of each picture
        for (int type = 1; type <= 4; ++type) {
            SCOPED_TRACE(std::to_string(bpp) + " bits, type " + std::to_string(type));
            const std::string picture = "type" + std::to_string(type) + ".png";
            // No events: the picture is taken with the box on the screen.
            const std::string output = Box("--set type=" + std::to_string(type), "", bpp, picture);
            EXPECT_TRUE(Has(output, "shown 1")) << output;
            EXPECT_TRUE(Has(output, type == 3 ? "buttons 0x4,0x8" : "buttons 0x1")) << output;
            const Picture screen = ReadPng(Path(picture));
            ASSERT_EQ(screen.width, 640);
            // The picture stands left of the text at the box's middle height.
            std::set<uint32_t> colours;
            for (int32_t x = 200; x < 290; ++x) colours.insert(screen.at(x, 226));
            EXPECT_GT(colours.size(), 4u);
            uint32_t signature = 0;
            for (int32_t y = 200; y < 250; ++y)
                for (int32_t x = 212; x < 262; ++x) signature = signature * 31 + screen.at(x, y);
            centres.insert(signature);
        }
        EXPECT_EQ(centres.size(), 4u) << "the four types look alike";
    }
}

TEST_F(BoxSceneTest, ATickedOkSuppressesTheBoxInLaterRuns) {
    const std::string sets = "--set type=2 --set offer=1 --set key=Seen";
    const std::string first = Box(sets, kTickAndReturn);
    EXPECT_TRUE(Has(first, "answer 0x2001")) << first;
    EXPECT_TRUE(Has(first, "shown 1"));
    const std::string second = Box(sets);
    EXPECT_TRUE(Has(second, "answer 0x1")) << second;
    EXPECT_TRUE(Has(second, "shown 0"));
    // Without the offer the same key does not keep it away.
    const std::string offered_not = Box("--set type=2 --set key=Seen", kEscape);
    EXPECT_TRUE(Has(offered_not, "shown 1")) << offered_not;
    EXPECT_TRUE(Has(offered_not, "answer 0x2"));
}

TEST_F(BoxSceneTest, AWorkerGetsTheAnswer) {
    const std::string output = Box("--set type=3 --set worker=1 --set buttons=0x3000001F", kEscape);
    EXPECT_TRUE(Has(output, "buttons 0x1,0x4,0x10,0x8,0x2")) << output;
    EXPECT_TRUE(Has(output, "default 3"));
    EXPECT_TRUE(Has(output, "answer 0x2"));
    const std::string pressed = Box("--set type=1 --set worker=1", "key-press Return\nkey-release Return\n");
    EXPECT_TRUE(Has(pressed, "answer 0x1")) << pressed;
}

}  // namespace box_scene_test
