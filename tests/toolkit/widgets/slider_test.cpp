/*
 * Tests the slider by driving it with pointer, key and command messages and checking its value,
 * its head position and what its target is told. Value and head position are two views of one
 * state: the head moves along a travel of 100 pixels starting at 2, so with the default range of 0
 * to 100 one pixel is one unit. SEL_CHANGED follows each change made by the user, SEL_COMMAND
 * closes a pointer interaction that changed something, and setting messages are silent. Waiting
 * goes by the application's scroll delay and speed, and the drawing tests read recorded calls.
 */
#include "widgets/slider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "control_fixture.h"
#include "note_target.h"
#include "toolkit/event.h"
#include "toolkit/keys.h"

namespace slider_test {

constexpr uint32_t kId = 7;
// The slider's window sits here in the shell; screen = window + offset.
constexpr int32_t kAt = 10;

using Target = widgettest::ValueTarget;

using Values = std::vector<int32_t>;

class SliderTest : public widgettest::ControlFixture {
protected:
    // Without border and paddings a slider 115 long has a travel of 100
    // from p0 = 2 (the head is 11 long).
    FXSlider* Slider(uint32_t options = SLIDER_HORIZONTAL) {
        // The long side follows the orientation, so both kinds of slider have the same travel and
        // the tests can share their numbers.
        const bool vertical = options & SLIDER_VERTICAL;
        return new FXSlider(shell, &target, kId, options, kAt, kAt, vertical ? 30 : 115, vertical ? 115 : 30);
    }
    long KeyTo(FXSlider* slider, uint32_t keysym) {
        FXEvent event{};
        // The type is given both in the event and in the selector; the key itself travels in the
        // event's code.
        event.type = SEL_KEYPRESS;
        event.code = keysym;
        return slider->dispatchMessage(nullptr, fxsel(SEL_KEYPRESS, 0), &event);
    }
    void Middle(bool press, int32_t x, int32_t y) {
        // The pointer is moved to the spot before the button event, so the press or release
        // happens where the pointer already is.
        Move(x, y);
        Pointer(press ? kGrMiddleDown : kGrMiddleUp, x, y);
    }

    Target target;
};

TEST_F(SliderTest, HorizontalPlacementAndDragToBothEnds) {
    FXSlider* slider = Slider();
    ShowShell();
    EXPECT_EQ(slider->firstPosition(), 2);
    EXPECT_EQ(slider->travel(), 100);
    EXPECT_EQ(slider->getValue(), 50);
    EXPECT_EQ(slider->getHeadPosition(), 2 + 50);
    // Grab the head 5 pixels in and drag beyond either end.
    Press(kAt + 57, kAt + 15);
    Move(kAt + 250, kAt + 15);
    EXPECT_EQ(slider->getHeadPosition(), 102);
    EXPECT_EQ(slider->getValue(), 100);
    Move(0, kAt + 15);
    EXPECT_EQ(slider->getHeadPosition(), 2);
    EXPECT_EQ(slider->getValue(), 0);
    Move(kAt + 2 + 25 + 5, kAt + 15);
    EXPECT_EQ(slider->getValue(), 25);
    Release(kAt + 32, kAt + 15);
    // Each move that changed the value is told, while the command comes once with the value at
    // release.
    EXPECT_EQ(target.Values(SEL_CHANGED), (Values{100, 0, 25}));
    EXPECT_EQ(target.Values(SEL_COMMAND), (Values{25}));
}

TEST_F(SliderTest, VerticalHasTheHighEndAtTheTop) {
    FXSlider* slider = Slider(SLIDER_VERTICAL);
    ShowShell();
    EXPECT_EQ(slider->getHeadPosition(), 2 + 50);
    slider->setValue(100);
    EXPECT_EQ(slider->getHeadPosition(), 2);
    slider->setValue(40);
    // The head is at 2 + (100 - value), so a value of 40 puts it 60 pixels below the start.
    EXPECT_EQ(slider->getHeadPosition(), 2 + 60);
    EXPECT_EQ(KeyTo(slider, FX_KEYSYM_UP), 1);
    EXPECT_EQ(slider->getValue(), 41);
    EXPECT_EQ(KeyTo(slider, FX_KEYSYM_KP_DOWN), 1);
    EXPECT_EQ(slider->getValue(), 40);
    EXPECT_EQ(KeyTo(slider, FX_KEYSYM_RIGHT), 0);  // the other orientation's arrows
    // A press above the head steps up and keeps repeating upwards.
    Press(kAt + 15, kAt + 5);
    EXPECT_EQ(slider->getValue(), 41);
    // The press itself stepped to 41; the delay and one speed interval add two repeats, giving 43.
    Wait(app->getScrollDelay() + app->getScrollSpeed());
    Release(kAt + 15, kAt + 5);
    EXPECT_EQ(slider->getValue(), 43);
    // The arrow keys above changed the value too but sent no command, so the button release
    // accounts for the only one.
    EXPECT_EQ(target.Values(SEL_COMMAND), (Values{43}));
    // A middle press jumps the head's middle to the pointer.
    Middle(true, kAt + 15, kAt + 2 + 5 + 10);
    // The head is 11 long, so its start lies 5 pixels before the pointer: 17 - 5 = 12. That is 10
    // pixels below the high end, so the value is 90.
    EXPECT_EQ(slider->getHeadPosition(), 12);
    EXPECT_EQ(slider->getValue(), 90);
    Middle(false, kAt + 15, kAt + 17);
}

TEST_F(SliderTest, AnEmptyRangeKeepsTheHeadAtTheStartAndIgnoresInput) {
    FXSlider* slider = Slider();
    slider->setRange(7, 7);
    ShowShell();
    EXPECT_EQ(slider->getValue(), 7);
    // With equal ends there is no span to divide by, and the head stays at the start of the
    // travel.
    EXPECT_EQ(slider->getHeadPosition(), 2);
    EXPECT_EQ(KeyTo(slider, FX_KEYSYM_RIGHT), 0);
    Press(kAt + 80, kAt + 15);
    Wait(app->getScrollDelay() + 2 * app->getScrollSpeed());
    Release(kAt + 80, kAt + 15);
    // The head covers 2 to 12, so this press at 5 grabs it, while the one at 80 was beside it.
    // Neither a step nor a drag may tell the target anything.
    Press(kAt + 5, kAt + 15);
    Move(kAt + 90, kAt + 15);
    Release(kAt + 90, kAt + 15);
    EXPECT_EQ(slider->getValue(), 7);
    EXPECT_TRUE(target.notes.empty());
}

TEST_F(SliderTest, AKeyAtTheEndOfTheRangeIsNotConsumed) {
    FXSlider* slider = Slider();
    slider->setValue(100);
    // A result of 0 means the key was not used, which leaves it open for others to handle; a key
    // that moves the head returns 1.
    EXPECT_EQ(KeyTo(slider, FX_KEYSYM_RIGHT), 0);
    EXPECT_EQ(KeyTo(slider, FX_KEYSYM_LEFT), 1);
    EXPECT_EQ(slider->getValue(), 99);
    slider->setValue(0);
    EXPECT_EQ(KeyTo(slider, FX_KEYSYM_KP_LEFT), 0);
    EXPECT_EQ(KeyTo(slider, 'a'), 0);
    // Keys tell SEL_CHANGED only.
    EXPECT_EQ(target.Values(SEL_CHANGED), (Values{99}));
    EXPECT_TRUE(target.Values(SEL_COMMAND).empty());
}

TEST_F(SliderTest, APressBesideTheHeadRepeatsOnTheClockAndStopsAtTheEnd) {
    FXSlider* slider = Slider();
    slider->setValue(95);
    ShowShell();
    Press(kAt + 110, kAt + 15);  // right of the head
    EXPECT_EQ(slider->getValue(), 96);
    // The first repeat comes after the scroll delay and later ones after the scroll speed. Each
    // wait stops 1 ms short first, so an early repeat would be noticed.
    Wait(app->getScrollDelay() - 1);
    EXPECT_EQ(slider->getValue(), 96);
    Wait(1);
    EXPECT_EQ(slider->getValue(), 97);
    Wait(app->getScrollSpeed() - 1);
    EXPECT_EQ(slider->getValue(), 97);
    Wait(1);
    EXPECT_EQ(slider->getValue(), 98);
    // Five intervals would reach 103, but the steps end at 100. At 98 the head covers 100 to 110
    // and so lies under the pointer, yet the repeats go on.
    Wait(5 * app->getScrollSpeed());
    EXPECT_EQ(slider->getValue(), 100);
    Release(kAt + 110, kAt + 15);
    EXPECT_EQ(target.Values(SEL_CHANGED), (Values{96, 97, 98, 99, 100}));
    EXPECT_EQ(target.Values(SEL_COMMAND), (Values{100}));
}

TEST_F(SliderTest, ReleaseCommandsOnlyWhenTheInteractionChangedTheValue) {
    FXSlider* slider = Slider();
    ShowShell();
    // A drag out and back to 50.
    Press(kAt + 57, kAt + 15);
    Move(kAt + 67, kAt + 15);
    Move(kAt + 57, kAt + 15);
    Release(kAt + 57, kAt + 15);
    EXPECT_EQ(slider->getValue(), 50);
    EXPECT_EQ(target.Values(SEL_CHANGED), (Values{60, 50}));
    // The value ends where it began, but it changed on the way, so the command is still sent.
    // Comparing only the first and last values would miss this.
    EXPECT_EQ(target.Values(SEL_COMMAND), (Values{50}));
    // A press on the head that moves nothing.
    target.notes.clear();
    Press(kAt + 57, kAt + 15);
    Release(kAt + 57, kAt + 15);
    EXPECT_TRUE(target.notes.empty());
}

TEST_F(SliderTest, SetMessagesClampAndTruncateReals) {
    FXSlider* slider = Slider();
    slider->setRange(-10, 10);
    auto set_real = [&](double real) {
        slider->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETREALVALUE), &real);
        return slider->getValue();
    };
    // Reals lose their fraction towards zero, so -2.9 becomes -2 and not -3.
    EXPECT_EQ(set_real(2.9), 2);
    EXPECT_EQ(set_real(-2.9), -2);
    // This expects the -2 from the call before it, so the order of these checks matters.
    EXPECT_EQ(set_real(std::nan("")), -2);  // a NaN leaves the value
    EXPECT_EQ(set_real(1e300), 10);
    EXPECT_EQ(set_real(-std::numeric_limits<double>::infinity()), -10);
    // Both ends are limited and truncated like the values: -1e20 becomes the lowest int32_t and
    // 3.7 becomes 3.
    double range[2] = {-1e20, 3.7};
    slider->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETREALRANGE), range);
    int32_t got[2] = {};
    slider->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_GETINTRANGE), got);
    EXPECT_EQ(got[0], std::numeric_limits<int32_t>::min());
    EXPECT_EQ(got[1], 3);
    slider->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETVALUE), reinterpret_cast<void*>(intptr_t{99}));
    EXPECT_EQ(slider->getValue(), 3);
    double real = 0;
    slider->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_GETREALVALUE), &real);
    EXPECT_EQ(real, 3.0);
    EXPECT_TRUE(target.notes.empty());  // set messages tell nobody
}

TEST_F(SliderTest, TheWidestRangePlacesWithoutOverflow) {
    FXSlider* slider = Slider();
    // The span of 4294967295 does not fit in int32_t, so placing the head takes wider or unsigned
    // arithmetic. A value of 0 is halfway and lands at 2 + 50.
    slider->setRange(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    ShowShell();
    slider->setValue(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(slider->getHeadPosition(), 102);
    slider->setValue(0);
    EXPECT_EQ(slider->getHeadPosition(), 52);
    slider->setValue(std::numeric_limits<int32_t>::min());
    EXPECT_EQ(slider->getHeadPosition(), 2);
    // One step below the lowest int32_t would overflow, so the key must be refused at the end of
    // the range.
    EXPECT_EQ(KeyTo(slider, FX_KEYSYM_LEFT), 0);
    Press(kAt + 57 + 40, kAt + 15);  // beside the head: one step up
    Release(kAt + 97, kAt + 15);
    EXPECT_EQ(slider->getValue(), std::numeric_limits<int32_t>::min() + 1);
}

// Draws the slider on a recording context; the tick marks are the fills
// 4 pixels high.
class SliderDrawTest : public SliderTest {
protected:
    std::vector<std::string> Draw(FXSlider* slider) {
        widgettest::RecordingDC dc(app.get());
        slider->draw(dc, FXRect(0, 0, slider->getWidth(), slider->getHeight()));
        return dc.calls;
    }
    // The fills 4 high in the bands at rows 0 and 26.
    static std::vector<std::string> Ticks(const std::vector<std::string>& calls) {
        std::vector<std::string> ticks;
        for (const std::string& call : calls) {
            int x = 0, y = 0, w = 0, h = 0;
            // sscanf returns 4 only if the call is a fill with all four numbers. The slider is 30
            // high, so a bottom band of 4 starts at row 26; height and row together pick out the
            // marks.
            if (std::sscanf(call.c_str(), "fill %d %d %d %d", &x, &y, &w, &h) == 4 && h == 4 && (y == 0 || y == 26))
                ticks.push_back(call);
        }
        return ticks;
    }
};

TEST_F(SliderDrawTest, TicksFallAtTheHeadPositionsOfTheirValues) {
    FXSlider* slider = Slider(SLIDER_TICKS_TOP | SLIDER_TICKS_BOTTOM);
    slider->setTickDelta(25);
    ShowShell();
    // A mark for value v stands at 2 + v, the head position for that value: 0, 25, 50, 75 and 100
    // give 2, 27, 52, 77 and 102, first for the top band and then for the bottom.
    EXPECT_EQ(Ticks(Draw(slider)), (std::vector<std::string>{
                                       "fill 2 0 1 4", "fill 27 0 1 4", "fill 52 0 1 4", "fill 77 0 1 4", "fill 102 0 1 4",
                                       "fill 2 26 1 4", "fill 27 26 1 4", "fill 52 26 1 4", "fill 77 26 1 4",
                                       "fill 102 26 1 4"}));
    // No finite walk and more marks than pixels still end.
    slider->setTickDelta(0);
    // With the tick delta at 0 the spacing comes from the increment, and with that 0 as well there
    // is no step to walk by. Two marks are left in each band.
    slider->setIncrement(0);
    EXPECT_EQ(Ticks(Draw(slider)).size(), 4u);
    slider->setIncrement(1);
    slider->setRange(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    const std::vector<std::string> dense = Ticks(Draw(slider));
    // One mark for each of over four billion values would never finish in useful time. The band
    // becomes a single fill from 2 to 102, 101 pixels wide.
    EXPECT_TRUE(std::find(dense.begin(), dense.end(), "fill 2 0 101 4") != dense.end());
}

TEST_F(SliderDrawTest, ADisabledSliderDrawsNoHead) {
    FXSlider* slider = Slider();
    ShowShell();
    // The value of 50 puts the head at 52; it is 11 wide and as high as the slider.
    const std::string head = "fill 52 0 11 30";  // the head's back fill
    std::vector<std::string> calls = Draw(slider);
    EXPECT_TRUE(std::find(calls.begin(), calls.end(), head) != calls.end());
    slider->disable();
    calls = Draw(slider);
    // The same fill must be gone once the slider is disabled, though its value has not changed.
    EXPECT_TRUE(std::find(calls.begin(), calls.end(), head) == calls.end());
}

TEST_F(SliderDrawTest, DefaultSizesFollowTheStyle) {
    const struct {
        uint32_t options;
        int32_t width, height;
    } cases[] = {
        {SLIDER_HORIZONTAL, 15, 11},
        {SLIDER_ARROW_UP | SLIDER_TICKS_TOP, 15, 11 + 5 + 6 + 4},
        {SLIDER_INSIDE_BAR | SLIDER_TICKS_TOP | SLIDER_TICKS_BOTTOM, 24, 10 + 4 + 8},
        {SLIDER_VERTICAL, 11, 15},
        {SLIDER_VERTICAL | SLIDER_ARROW_RIGHT, 5 + 5 + 6, 15},
    };
    for (const auto& c : cases) {
        // Turning the slider swaps the plain sizes, 15 by 11 against 11 by 15. Each band of ticks
        // adds 4 to the thickness, so ticks on both sides add 8.
        auto* slider = new FXSlider(shell, nullptr, 0, c.options);
        EXPECT_EQ(slider->getDefaultWidth(), c.width) << std::hex << c.options;
        EXPECT_EQ(slider->getDefaultHeight(), c.height) << std::hex << c.options;
    }
}

}  // namespace slider_test
