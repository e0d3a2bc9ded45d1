#include "widgets/color_wheel.h"

#include <gtest/gtest.h>

#include <vector>

#include "control_fixture.h"
#include "toolkit/colors.h"
#include "toolkit/image.h"
#include "widgets/color_bar.h"

namespace color_wheel_test {

// What a wheel or bar told its target: the type and the three floats.
struct Told {
    uint32_t type;
    float hue, sat, val;
};

// Keeps the wheel's and bar's messages; takes the types it is told to.
class Target : public FXObject {
public:
    long onDefault(FXObject*, FXSelector selector, void* data) override {
        const uint32_t type = fxseltype(selector);
        if (type == SEL_CHANGED || type == SEL_COMMAND) {
            const auto* hsv = static_cast<const float*>(data);
            told.push_back({type, hsv[0], hsv[1], hsv[2]});
        }
        return type == takes ? 1 : 0;
    }
    std::vector<uint32_t> Types() const {
        std::vector<uint32_t> types;
        for (const Told& t : told) types.push_back(t.type);
        return types;
    }
    std::vector<Told> told;
    uint32_t takes = 0;
};

FXColor HsvPixel(float hue, float sat, float val) {
    float r = 0, g = 0, b = 0;
    fxhsv_to_rgb(&r, &g, &b, hue, sat, val);
    auto byte = [](float c) { return static_cast<uint32_t>(c * 255.0f); };
    return byte(r) | byte(g) << 8 | byte(b) << 16 | 0xFF000000u;
}

class ColorWheelTest : public widgettest::ControlFixture {
protected:
    // A 62 x 62 wheel at (10, 10) with pads 1: its disc is 60 across at
    // (11, 11) in the shell.
    FXColorWheel* Wheel() {
        return new FXColorWheel(shell, &target, 5, LAYOUT_FIX_X | LAYOUT_FIX_Y | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT,
                                10, 10, 62, 62);
    }
    FXColorBar* Bar(uint32_t style, int32_t w, int32_t h) {
        return new FXColorBar(shell, &target, 6,
                              style | LAYOUT_FIX_X | LAYOUT_FIX_Y | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 100, 10, w, h);
    }
    Target target;
};

TEST_F(ColorWheelTest, PointsGiveHueAndSaturation) {
    struct Case {
        int32_t x, y;
        bool inside;
        float hue, sat;
    } cases[] = {
        {30, 30, false, 0.0f, 0.0f},    // the very centre
        {45, 30, true, 180.0f, 0.5f},   // right of it
        {30, 45, true, 270.0f, 0.5f},   // below it
        {15, 30, true, 360.0f, 0.5f},   // left: the end of the circle
        {200, 30, false, 180.0f, 1.0f}, // outside: on the rim
    };
    for (const Case& c : cases) {
        float hue = -1, sat = -1;
        EXPECT_EQ(FXColorWheel::hueSatAt(60, c.x, c.y, hue, sat), c.inside) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(hue, c.hue) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(sat, c.sat) << c.x << "," << c.y;
    }
    FXColorWheel* wheel = Wheel();
    wheel->setHue(270.0f);
    wheel->setSat(1.0f);
    EXPECT_EQ(wheel->getSpotX(), 30);
    EXPECT_EQ(wheel->getSpotY(), 60);
    wheel->setHue(500.0f);  // clamped
    EXPECT_FLOAT_EQ(wheel->getHue(), 360.0f);
}

TEST_F(ColorWheelTest, TheDiscHoldsTheColoursOfItsValueAndTheBackBeyond) {
    FXColorWheel* wheel = Wheel();
    wheel->setVal(0.75f);
    ShowShell();
    const FXImage* dial = wheel->getDial();
    ASSERT_EQ(dial->getWidth(), 60);
    EXPECT_EQ(wheel->getDialX(), 1);
    for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{45, 30}, {10, 12}, {40, 55}, {0, 0}, {59, 1}}) {
        float hue = 0, sat = 0;
        const FXColor expected =
            FXColorWheel::hueSatAt(60, x, y, hue, sat) ? HsvPixel(hue, sat, 0.75f) : wheel->getBackColor();
        EXPECT_EQ(dial->getPixel(x, y), expected) << x << "," << y;
    }
    // On the screen too: the disc's pixel right of the centre (blending
    // the image may cost a unit per channel).
    const FXColor shown = Pixel(10 + 1 + 45, 10 + 1 + 30), drawn = HsvPixel(180.0f, 0.5f, 0.75f);
    for (int shift : {0, 8, 16})
        EXPECT_NEAR(static_cast<int>((shown >> shift) & 0xFF), static_cast<int>((drawn >> shift) & 0xFF), 1) << shift;

    // Hue and saturation only move the spot; the value paints the disc anew.
    const FXColor before = dial->getPixel(45, 30);
    wheel->setHue(90.0f);
    wheel->setSat(0.5f);
    EXPECT_EQ(dial->getPixel(45, 30), before);
    EXPECT_EQ(wheel->getSpotX(), 30);
    EXPECT_EQ(wheel->getSpotY(), 15);
    wheel->setVal(0.25f);
    EXPECT_EQ(dial->getPixel(45, 30), HsvPixel(180.0f, 0.5f, 0.25f));
}

TEST_F(ColorWheelTest, ATinyWheelStillHasADiscOfThree) {
    auto* wheel = new FXColorWheel(shell, &target, 5, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 4, 4);
    ShowShell();
    EXPECT_EQ(wheel->getDial()->getWidth(), 3);
    EXPECT_EQ(wheel->getDial()->getHeight(), 3);
    EXPECT_EQ(wheel->getDefaultWidth(), 62);
}

TEST_F(ColorWheelTest, APressPicksAndTheReleaseAlwaysCommands) {
    FXColorWheel* wheel = Wheel();
    ShowShell();
    // The centre: hue and saturation 0, and a command though nothing moved.
    wheel->setHue(90.0f);
    wheel->setSat(0.5f);
    Press(41, 41);
    Release(41, 41);
    EXPECT_FLOAT_EQ(wheel->getHue(), 0.0f);
    EXPECT_FLOAT_EQ(wheel->getSat(), 0.0f);
    EXPECT_EQ(target.Types(), (std::vector<uint32_t>{SEL_CHANGED, SEL_COMMAND}));
    target.told.clear();
    Press(41, 41);
    Release(41, 41);
    EXPECT_EQ(target.Types(), (std::vector<uint32_t>{SEL_CHANGED, SEL_COMMAND}));
    // A drag out past the rim, below: hue 270 at full saturation.
    target.told.clear();
    Press(41, 41);
    Move(41, 150);
    Release(41, 150);
    EXPECT_FLOAT_EQ(wheel->getHue(), 270.0f);
    EXPECT_FLOAT_EQ(wheel->getSat(), 1.0f);
    ASSERT_EQ(target.told.size(), 3u);
    EXPECT_FLOAT_EQ(target.told[1].hue, 270.0f);
    EXPECT_EQ(target.told[2].type, SEL_COMMAND);
    // Motion without a press is not the wheel's.
    target.told.clear();
    Move(50, 50);
    EXPECT_TRUE(target.told.empty());
}

TEST_F(ColorWheelTest, ATargetTakingThePressStopsTheWidget) {
    FXColorWheel* wheel = Wheel();
    FXColorBar* bar = Bar(COLORBAR_VERTICAL, 30, 104);
    ShowShell();
    target.takes = SEL_LEFTBUTTONPRESS;
    Press(56, 41);
    Release(56, 41);
    Press(115, 100);
    Release(115, 100);
    EXPECT_TRUE(target.told.empty());
    EXPECT_FLOAT_EQ(wheel->getSat(), 0.0f);
    EXPECT_FLOAT_EQ(bar->getVal(), 1.0f);
}

TEST_F(ColorWheelTest, TheBarRunsFromValueOneAtTheTop) {
    FXColorBar* bar = Bar(COLORBAR_VERTICAL, 30, 104);
    bar->setHue(120.0f);
    bar->setSat(1.0f);
    ShowShell();
    const FXImage* strip = bar->getStrip();
    ASSERT_EQ(strip->getWidth(), 30 - 2 - 4);
    ASSERT_EQ(strip->getHeight(), 104 - 2 - 4);
    EXPECT_EQ(strip->getPixel(0, 0), HsvPixel(120.0f, 1.0f, 1.0f));
    EXPECT_EQ(strip->getPixel(5, strip->getHeight() - 1), HsvPixel(120.0f, 1.0f, 0.0f));
    const float k = 1.0f / static_cast<float>(strip->getHeight() - 1);
    EXPECT_EQ(strip->getPixel(3, 40), HsvPixel(120.0f, 1.0f, 1.0f - 40 * k));

    FXColorBar* across = Bar(COLORBAR_HORIZONTAL, 60, 20);
    across->create();
    across->show();
    Update();
    EXPECT_EQ(across->getStrip()->getPixel(0, 0), HsvPixel(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(across->getBarStyle(), COLORBAR_HORIZONTAL);
    EXPECT_EQ(bar->getDefaultWidth(), 2 + 34);
    EXPECT_EQ(bar->getDefaultHeight(), 2 + 5);
    EXPECT_EQ(across->getDefaultWidth(), 2 + 5);
}

TEST_F(ColorWheelTest, AStripOnePixelLongKeepsItsPixels) {
    FXColorBar* bar = Bar(COLORBAR_VERTICAL, 30, 2 + 4 + 1);
    ShowShell();
    const FXImage* strip = bar->getStrip();
    ASSERT_EQ(strip->getHeight(), 1);
    const FXColor kept = strip->getPixel(0, 0);
    bar->setHue(200.0f);
    bar->setSat(1.0f);
    EXPECT_EQ(strip->getPixel(0, 0), kept);
    // A press has no range to pick from: the value stays.
    Press(110, 13);
    Release(110, 13);
    EXPECT_FLOAT_EQ(bar->getVal(), 1.0f);
}

TEST_F(ColorWheelTest, TheBarCommandsOnlyAfterAChangeOrAMove) {
    FXColorBar* bar = Bar(COLORBAR_VERTICAL, 30, 104);
    ShowShell();
    // The strip's top rows stand for value 1, the current one: nothing.
    const int32_t top = 10 + 1 + 2;
    Press(115, top);
    Release(115, top);
    EXPECT_TRUE(target.told.empty());
    // A press lower down changes the value and commands.
    const int32_t height = bar->getStrip()->getHeight();
    Press(115, top + height / 2);
    Release(115, top + height / 2);
    EXPECT_EQ(target.Types(), (std::vector<uint32_t>{SEL_CHANGED, SEL_COMMAND}));
    EXPECT_NEAR(bar->getVal(), 0.5f, 0.03f);
    // A move that changes nothing still commands.
    target.told.clear();
    Press(115, top + height / 2);
    Move(140, top + height / 2);
    Release(140, top + height / 2);
    EXPECT_EQ(target.Types(), (std::vector<uint32_t>{SEL_COMMAND}));
    // The bottom is value 0.
    target.told.clear();
    Press(115, 10 + 103);
    Release(115, 10 + 103);
    EXPECT_FLOAT_EQ(bar->getVal(), 0.0f);
}

}  // namespace color_wheel_test
