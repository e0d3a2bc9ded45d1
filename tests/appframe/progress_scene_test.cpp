// Long work on the screen, through appgallery's progress, pending and
// finish scenes: which progress window comes first, the remaining time a
// worker's steps produce, the Cancel question answered by keys, and the
// pictures at 16 and 32 bits per pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "appgallery_fixture.h"

namespace progress_scene_test {

class ProgressSceneTest : public appgallerytest::AppGalleryTest {
protected:
    std::string Scene(const std::string& scene, const std::string& sets, const std::string& events = "",
                      int bpp = 32, const std::string& out = "scene.png") {
        std::string arguments =
            "--bpp " + std::to_string(bpp) + " --size 800x600 --scene " + scene + " --out " + out + " " + sets;
        if (!events.empty()) {
            std::ofstream(Path("scene.events")) << events;
            arguments += " --events scene.events";
        }
        return Run(arguments);
    }
    static bool Has(const std::string& output, const std::string& line) {
        return output.find(line + "\n") != std::string::npos;
    }
    static int Count(const std::string& output, const std::string& prefix) {
        int count = 0;
        for (size_t at = output.find(prefix); at != std::string::npos; at = output.find(prefix, at + 1))
            if (at == 0 || output[at - 1] == '\n') ++count;
        return count;
    }
    static bool Near(uint32_t a, uint32_t b, int tolerance) {
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
                return false;
        return true;
    }
    // Pixels of the colour (0xRRGGBB) inside the rectangle.
    static int Pixels(const Picture& picture, uint32_t colour, int x0, int y0, int x1, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (Near(picture.at(x, y), colour, 10)) ++count;
        return count;
    }
    // The share of pixels the two pictures agree on, within what 16 bits
    // per pixel round away.
    static double Agreement(const Picture& a, const Picture& b) {
        if (a.width != b.width || a.height != b.height || a.width == 0) return 0;
        int same = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                if (Near(a.at(x, y), b.at(x, y), 12)) ++same;
        return static_cast<double>(same) / (a.width * a.height);
    }
    void SameAtBothDepths(const std::string& scene, const std::string& sets, const std::string& events = "") {
        Scene(scene, sets, events, 16, "deep16.png");
        Scene(scene, sets, events, 32, "deep32.png");
        EXPECT_GT(Agreement(ReadPng(Path("deep16.png")), ReadPng(Path("deep32.png"))), 0.99) << scene << " " << sets;
    }
};

constexpr uint32_t kDesktop = 0x3A6EA5;
constexpr uint32_t kSceneBanner = 0x208080;

TEST_F(ProgressSceneTest, TheSplashBeforeTheApplicationRunsThePlainDialogAfter) {
    const std::string splash = Scene("progress", "--set running=0", "", 32, "splash.png");
    EXPECT_TRUE(Has(splash, "window splash 400x240")) << splash;
    const std::string plain = Scene("progress", "--set running=1", "", 32, "plain.png");
    EXPECT_EQ(plain.rfind("window plain 250x", 0), 0u) << plain;
    // Each window stands in the middle of the screen, over the desktop.
    const Picture splash_screen = ReadPng(Path("splash.png"));
    const Picture plain_screen = ReadPng(Path("plain.png"));
    ASSERT_EQ(splash_screen.width, 800);
    EXPECT_EQ(Pixels(splash_screen, kDesktop, 210, 190, 590, 410), 0);
    EXPECT_EQ(Pixels(plain_screen, kDesktop, 285, 280, 515, 320), 0);
    EXPECT_GT(Pixels(plain_screen, kDesktop, 210, 190, 590, 230), 10000);
    SameAtBothDepths("progress", "--set running=0");
    SameAtBothDepths("progress", "--set running=1");
}

std::string Advances(int count, int milliseconds) {
    std::string events;
    for (int i = 0; i < count; ++i) events += "advance " + std::to_string(milliseconds) + "\n";
    return events;
}

TEST_F(ProgressSceneTest, AWorkersStepsGiveTheRemainingTime) {
    // 25 of 1000 every 5 s: nothing before 11 s, then every step lowers it.
    const std::string output = Scene("pending", "", Advances(4, 5000));
    EXPECT_TRUE(Has(output, "estimate 185")) << output;  // 15 s for 75
    EXPECT_TRUE(Has(output, "time 3 minutes 5 seconds"));
    EXPECT_TRUE(Has(output, "estimate 180"));  // 20 s for 100
    EXPECT_EQ(Count(output, "estimate "), 2);
    EXPECT_EQ(Count(output, "time "), 2);
    EXPECT_TRUE(Has(output, "closeRequested 0"));

    // Slower steps: the first estimate waits for 11 s.
    const std::string slow = Scene("pending", "--set step=1 --set total=100", Advances(5, 4000));
    // 12 s for 3 of 100: 388; 16 s for 4: 384; 20 s for 5: 380 (drops each time).
    EXPECT_TRUE(Has(slow, "estimate 388")) << slow;
    EXPECT_TRUE(Has(slow, "time 6 minutes 28 seconds"));
    EXPECT_TRUE(Has(slow, "estimate 380"));

    const std::string off = Scene("pending", "--set options=0x2320000", Advances(4, 5000));
    EXPECT_EQ(Count(off, "estimate "), 0) << off;
    EXPECT_EQ(Count(off, "time "), 0);
}

TEST_F(ProgressSceneTest, CancelIsAskedAndOnlyYesRequestsTheClose) {
    const std::string escape = "key-press Escape\nkey-release Escape\n";
    const std::string tab = "key-press Tab\nkey-release Tab\n";
    const std::string enter = "key-press Return\nkey-release Return\n";
    // Escape opens the question; Escape again closes it unanswered.
    EXPECT_TRUE(Has(Scene("pending", "", escape + escape), "closeRequested 0"));
    // Return presses the default button, Yes; Tab moves to No.
    EXPECT_TRUE(Has(Scene("pending", "", escape + enter), "closeRequested 1"));
    EXPECT_TRUE(Has(Scene("pending", "", escape + tab + enter), "closeRequested 0"));
    // The worker goes on while the question is open.
    const std::string asked = Scene("pending", "", Advances(2, 6000) + escape + Advances(1, 6000) + enter);
    EXPECT_TRUE(Has(asked, "closeRequested 1")) << asked;
    EXPECT_EQ(Count(asked, "estimate "), 2);
}

TEST_F(ProgressSceneTest, ThePendingDialogWithAndWithoutItsBanner) {
    const std::string with = Scene("pending", "", Advances(3, 5000), 32, "banner.png");
    EXPECT_NE(with.find("\ndialog 490x"), std::string::npos) << with;
    const std::string without = Scene("pending", "--set banner=0", Advances(3, 5000), 32, "nobanner.png");
    EXPECT_TRUE(Has(without, "dialog 370x400")) << without;
    // The banner colour shows around the pictures of the column only.
    EXPECT_GT(Pixels(ReadPng(Path("banner.png")), kSceneBanner, 0, 0, 800, 600), 2000);
    EXPECT_EQ(Pixels(ReadPng(Path("nobanner.png")), kSceneBanner, 0, 0, 800, 600), 0);
    SameAtBothDepths("pending", "", Advances(3, 5000));
    SameAtBothDepths("pending", "--set banner=0", Advances(3, 5000));
}

TEST_F(ProgressSceneTest, TheFinishDialog) {
    const std::string enter = "key-press Return\nkey-release Return\n";
    const std::string finish = Scene("finish", "", enter);
    EXPECT_TRUE(Has(finish, "button Finish")) << finish;
    EXPECT_TRUE(Has(finish, "result 1"));
    const std::string ok = Scene("finish", "--set button=1 --set banner=1", "", 32, "finish.png");
    EXPECT_TRUE(Has(ok, "button OK")) << ok;
    // The scene's own banner: its top band sits in the column.
    EXPECT_GT(Pixels(ReadPng(Path("finish.png")), 0x142878, 0, 0, 800, 600), 1000);
    SameAtBothDepths("finish", "");
    SameAtBothDepths("finish", "--set button=1 --set banner=1");
}

}  // namespace progress_scene_test
