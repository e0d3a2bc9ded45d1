// Message boxes on the screen, through appgallery's box scenes: the four
// type pictures at 16 and 32 bits per pixel, a tick that suppresses the
// box in later runs, a box asked from a worker, the messenger's questions
// from a worker, the one-button box and the about box.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "appgallery_fixture.h"

namespace box_scene_test {

class BoxSceneTest : public appgallerytest::AppGalleryTest {
protected:
    std::string Box(const std::string& sets, const std::string& events = "", int bpp = 32,
                    const std::string& out = "box.png", const std::string& scene = "msgbox") {
        std::string arguments =
            "--bpp " + std::to_string(bpp) + " --size 640x480 --scene " + scene + " --out " + out;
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
constexpr char kReturn[] = "key-press Return\nkey-release Return\n";
constexpr char kTab[] = "key-press Tab\nkey-release Tab\n";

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

TEST_F(BoxSceneTest, TheMessengerAsksFromAWorker) {
    struct Case {
        const char* sets;
        std::string events;
        const char* buttons;
        const char* default_index;
        const char* answer;
    };
    const Case cases[] = {
        // An error with OK and Cancel: the second button and Escape answer cancel.
        {"--set flags=0x61", kReturn, "0x1,0x2", "0", "0x20"},
        {"--set flags=0x61", std::string(kTab) + kReturn, "0x1,0x2", "0", "0x40"},
        {"--set flags=0x61", kEscape, "0x1,0x2", "0", "0x40"},
        // Choice 2 makes the third button of the row the default.
        {"--set flags=0x200963 --set code=0x50011", kEscape, "0x1,0x40,0x8,0x2", "2", "0x40"},
        // Withdrawn by another thread once it shows, before the key comes.
        {"--set flags=0x61 --set cancel=1", kReturn, "0x1,0x2", "0", "0x0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sets) + " " + c.events);
        const std::string output = Box(c.sets, c.events, 32, "box.png", "messenger");
        EXPECT_TRUE(Has(output, std::string("buttons ") + c.buttons)) << output;
        EXPECT_TRUE(Has(output, std::string("default ") + c.default_index));
        EXPECT_TRUE(Has(output, std::string("answer ") + c.answer));
        EXPECT_TRUE(Has(output, "shown 1"));
    }
}

TEST_F(BoxSceneTest, ATickedOneButtonBoxIsSuppressedWhateverTheAnswer) {
    const std::string sets = "--set offer=1 --set key=Newer";
    // Ticked, then Escape: the dialog's own cancel, not the button's 2.
    const std::string first = Box(sets, std::string("key-press d\nkey-release d\n") + kEscape, 32, "box.png", "update");
    EXPECT_TRUE(Has(first, "shown 1")) << first;
    EXPECT_TRUE(Has(first, "answer 0"));
    const std::string second = Box(sets, kEscape, 32, "box.png", "update");
    EXPECT_TRUE(Has(second, "shown 0")) << second;
    EXPECT_TRUE(Has(second, "answer 2"));
    // Unticked, its button (hot key c) answers 2 and suppresses nothing.
    for (int run = 0; run < 2; ++run) {
        const std::string untouched = Box("--set offer=1 --set key=Other", "key-press c\nkey-release c\n", 32,
                                          "box.png", "update");
        EXPECT_TRUE(Has(untouched, "shown 1")) << untouched;
        EXPECT_TRUE(Has(untouched, "answer 2"));
    }
}

TEST_F(BoxSceneTest, TheAboutBoxNamesTheEditionAndTheVersion) {
    struct Case {
        const char* sets;
        const char* title;
        const char* text;
    };
    const Case cases[] = {
        {"--set flags=0xB --set major=2 --set minor=1 --set number=1234", "About Quorvel Wiper Professional",
         "Quorvel Wiper\u00AE Professional\\nVersion 2.1 build 1234"},
        {"--set flags=0x6 --set major=3 --set minor=0 --set number=77 --set 'extra=Licensed to Ada'",
         "About Quorvel Wiper", "Quorvel Wiper\\nVersion 3.0 3 build 77\\n\\nLicensed to Ada"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sets);
        const std::string output = Box(c.sets, kReturn, 32, "box.png", "about");
        EXPECT_TRUE(Has(output, std::string("title ") + c.title)) << output;
        EXPECT_TRUE(Has(output, std::string("text ") + c.text)) << output;
    }
}

}  // namespace box_scene_test
