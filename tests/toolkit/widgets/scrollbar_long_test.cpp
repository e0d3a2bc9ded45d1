#include "widgets/scrollbar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/stream.h"
#include "scrollbar_fixture.h"

namespace scrollbar_long_test {

using toolkittest::Received;
using toolkittest::Recorder;
using widgettest::Fg;
using widgettest::RecordingDC;

constexpr int64_t kTiB = int64_t{1} << 40;

// A target that notes the 64-bit position each message carries.
struct Heard {
    explicit Heard(FXApp* app, long answer = 0) : target(app, answer) {
        target.on_message = [this](const Received& got) {
            const auto position = static_cast<int64_t>(reinterpret_cast<intptr_t>(got.data));
            if (got.type == SEL_CHANGED) changed.push_back(position);
            if (got.type == SEL_COMMAND) command.push_back(position);
        };
    }
    Recorder target;
    std::vector<int64_t> changed;
    std::vector<int64_t> command;
};

class ThemeHook : public FXTheme {
public:
    bool drawScrollbar(FXDC&, FXWindow*, uint32_t, int32_t size, int32_t pos) override {
        seen.push_back({size, pos});
        return true;
    }
    std::vector<std::pair<int32_t, int32_t>> seen;
};

class ScrollbarLongTest : public widgettest::ScrollbarFixture {};

TEST_F(ScrollbarLongTest, ThumbGeometry) {
    // A vertical bar 15 by 200: arrows of 15, a trough of 170.
    FXScrollbar* bar = Make<FXScrollbar>(Root(), nullptr, 0, 0, 0, 0, 15, 200);
    EXPECT_EQ(bar->getRange(), 100);
    EXPECT_EQ(bar->getPage(), 1);
    EXPECT_EQ(bar->getLine(), 1);
    const struct {
        int64_t range;
        int32_t page;
        int64_t position;
        int32_t height;  // the bar's length
        int32_t thumb_size;
        int32_t thumb_pos;
        int64_t stored;  // the position after limiting
    } cases[] = {
        {kTiB, 500, kTiB / 2, 200, 8, 96, kTiB / 2},  // 15 + 162 * 2^39 / (2^40 - 500)
        {kTiB, 500, 0, 200, 8, 15, 0},
        {kTiB, 500, kTiB, 200, 8, 177, kTiB - 500},  // the end: the thumb touches the far arrow
        {1000, 100, 450, 200, 17, 91, 450},
        // Range, page and length change under an unchanged position.
        {2000, 100, 450, 200, 8, 53, 450},
        {2000, 500, 450, 200, 42, 53, 450},
        {2000, 500, 450, 300, 67, 75, 450},
        // A page times the trough beyond 2^31.
        {3000000000, 2000000000, 0, 200, 113, 15, 0},
        {0, 1, 5, 200, 170, 15, 0},        // the range becomes 1, the thumb fills the trough
        {100, 500, 50, 200, 170, 15, 0},   // the page becomes the range
        {-5, 1, 0, 200, 170, 15, 0},
    };
    for (const auto& c : cases) {
        bar->resize(15, c.height);
        bar->layout();
        bar->setRange(c.range);
        bar->setPage(c.page);
        bar->setPosition(c.position);
        EXPECT_EQ(bar->getThumbSize(), c.thumb_size) << c.range << " " << c.page << " " << c.height;
        EXPECT_EQ(bar->getThumbPos(), c.thumb_pos) << c.range << " " << c.page << " " << c.height;
        EXPECT_EQ(bar->getPosition(), c.stored) << c.range << " " << c.page;
        EXPECT_LE(bar->getPage(), bar->getRange());
        EXPECT_GE(bar->getRange(), 1);
    }
}

TEST_F(ScrollbarLongTest, ThumbDraggedToTheEndGivesTheLastPosition) {
    Heard heard(app.get());
    FXScrollbar* bar = Bar(0, 15, 200, &heard.target);
    bar->setRange(kTiB);
    bar->setPage(500);
    At(kGrLeftDown, 7, 18);  // on the thumb at 15
    EXPECT_EQ(bar->getMode(), FXScrollbar::MODE_DRAG);
    At(kGrMotion, 7, 100);
    // Rounded to the nearest: (range - page) * 82 / 162.
    EXPECT_EQ(bar->getPosition(), ((kTiB - 500) * 82 + 81) / 162);
    At(kGrMotion, 7, 185);  // past the trough's end
    EXPECT_EQ(bar->getThumbPos(), 177);
    EXPECT_EQ(bar->getPosition(), kTiB - 500);
    At(kGrLeftUp, 7, 185);
    EXPECT_EQ(heard.command, (std::vector<int64_t>{kTiB - 500}));

    // The middle button puts the thumb's centre under the pointer, truncating.
    At(kGrMiddleDown, 7, 100);
    EXPECT_EQ(bar->getThumbPos(), 96);
    EXPECT_EQ(bar->getPosition(), (kTiB - 500) * 81 / 162);
    At(kGrMiddleUp, 7, 100);
    EXPECT_EQ(heard.command.back(), (kTiB - 500) * 81 / 162);
}

TEST_F(ScrollbarLongTest, ArrowsLinesPagesAndUnits) {
    Heard heard(app.get());
    FXScrollbar* bar = Bar(SCROLLBAR_HORIZONTAL, 200, 15, &heard.target);
    const int64_t middle = kTiB / 2;
    bar->setRange(kTiB);
    bar->setPage(1000);
    bar->setLine(30);
    bar->setPosition(middle);
    const int32_t thumb = bar->getThumbPos();
    const struct {
        bool right;
        int32_t x;
        int64_t position;
        uint8_t mode;
    } cases[] = {
        {false, 3, middle - 30, FXScrollbar::MODE_DEC_LINE},
        {false, 196, middle + 30, FXScrollbar::MODE_INC_LINE},
        {false, thumb - 5, middle - 1000, FXScrollbar::MODE_DEC_PAGE},
        {false, thumb + 13, middle + 1000, FXScrollbar::MODE_INC_PAGE},
        {true, 3, middle - 1, FXScrollbar::MODE_DEC_LINE},  // one unit
        {true, 196, middle + 1, FXScrollbar::MODE_INC_LINE},
        {true, thumb - 5, middle - 30, FXScrollbar::MODE_DEC_PAGE},  // a line in the trough
        {true, thumb + 13, middle + 30, FXScrollbar::MODE_INC_PAGE},
        {true, thumb + 2, middle, FXScrollbar::MODE_FINE_DRAG},
    };
    for (const auto& c : cases) {
        bar->setPosition(middle);
        heard.command.clear();
        At(c.right ? kGrRightDown : kGrLeftDown, c.x, 7);
        EXPECT_EQ(bar->getPosition(), c.position) << c.right << " " << c.x;
        EXPECT_EQ(bar->getMode(), c.mode) << c.right << " " << c.x;
        At(c.right ? kGrRightUp : kGrLeftUp, c.x, 7);
        EXPECT_FALSE(app->hasTimers());
        // A press that changed nothing says nothing.
        EXPECT_EQ(heard.command.size(), c.position == middle ? 0u : 1u) << c.right << " " << c.x;
    }
}

TEST_F(ScrollbarLongTest, RepeatsAfterTheDelayAtTheSpeedAndStopAtTheEnds) {
    Heard heard(app.get());
    FXScrollbar* bar = Bar(0, 15, 200, &heard.target);
    bar->setRange(kTiB);
    bar->setPage(500);
    bar->setLine(16);
    bar->setPosition(40);
    At(kGrLeftDown, 7, 3);  // the up arrow
    EXPECT_EQ(bar->getPosition(), 24);
    Tick(app->getScrollDelay() - 1);
    EXPECT_EQ(bar->getPosition(), 24);
    Tick(1);
    EXPECT_EQ(bar->getPosition(), 8);
    Tick(app->getScrollSpeed() - 1);
    EXPECT_EQ(bar->getPosition(), 8);
    Tick(1);
    EXPECT_EQ(bar->getPosition(), 0);
    EXPECT_FALSE(app->hasTimers());  // stopped at 0
    At(kGrLeftUp, 7, 3);
    EXPECT_EQ(heard.changed, (std::vector<int64_t>{24, 8, 0}));
    EXPECT_EQ(heard.command, (std::vector<int64_t>{0}));

    // The trough below the thumb pages until range - page.
    heard.changed.clear();
    bar->setRange(10000);
    bar->setPosition(8300);
    ASSERT_EQ(bar->getThumbPos(), 156);
    At(kGrLeftDown, 7, 170);
    EXPECT_EQ(bar->getMode(), FXScrollbar::MODE_INC_PAGE);
    EXPECT_EQ(bar->getPosition(), 8800);
    for (int i = 0; i < 20 && app->hasTimers(); ++i) Tick(app->getScrollDelay());
    EXPECT_EQ(bar->getPosition(), 9500);
    EXPECT_FALSE(app->hasTimers());
    At(kGrLeftUp, 7, 170);
    EXPECT_EQ(heard.changed, (std::vector<int64_t>{8800, 9300, 9500}));
    EXPECT_EQ(heard.command.size(), 2u);
}

TEST_F(ScrollbarLongTest, FineDragMovesOneUnitAPixel) {
    Heard heard(app.get());
    FXScrollbar* bar = Bar(0, 15, 200, &heard.target);
    bar->setRange(kTiB);
    bar->setPage(500);
    bar->setPosition(kTiB / 2);
    // The last motion was elsewhere: the drag counts from the press.
    At(kGrMotion, 150, 300);
    At(kGrRightDown, 7, 98);
    EXPECT_EQ(bar->getMode(), FXScrollbar::MODE_FINE_DRAG);
    At(kGrMotion, 7, 103);
    EXPECT_EQ(bar->getPosition(), kTiB / 2 + 5);
    At(kGrMotion, 7, 100);
    EXPECT_EQ(bar->getPosition(), kTiB / 2 + 2);
    At(kGrRightUp, 7, 100);
    EXPECT_EQ(heard.command, (std::vector<int64_t>{kTiB / 2 + 2}));
}

TEST_F(ScrollbarLongTest, LosingTheGrabStopsTheRepeat) {
    Heard heard(app.get());
    FXScrollbar* bar = Bar(0, 15, 200, &heard.target);
    bar->setRange(kTiB);
    bar->setPage(500);
    bar->setPosition(kTiB / 2);
    At(kGrLeftDown, 7, 30);  // the trough above the thumb: a timer
    EXPECT_TRUE(app->hasTimers());
    EXPECT_TRUE(bar->grabbed());
    FXEvent event;
    bar->dispatchMessage(nullptr, fxsel(SEL_UNGRABBED, 0), &event);
    EXPECT_FALSE(app->hasTimers());
    EXPECT_EQ(bar->getMode(), FXScrollbar::MODE_NONE);
    const int64_t stopped = bar->getPosition();
    Tick(app->getScrollDelay() * 2);
    EXPECT_EQ(bar->getPosition(), stopped);
}

TEST_F(ScrollbarLongTest, WheelSteps) {
    Heard heard(app.get());
    FXScrollbar* bar = Bar(0, 15, 200, &heard.target);
    app->setWheelLines(3);
    bar->setRange(kTiB);
    bar->setPage(500);
    bar->setLine(16);
    const int64_t start = kTiB / 2;
    const struct {
        int32_t code;
        uint32_t state;
        int64_t from;
        long result;
        int64_t position;
    } cases[] = {
        {120, 0, start, 1, start - 48},    // line times wheel lines
        {-240, 0, start, 1, start + 96},
        {120, FX_STATE_ALT, start, 1, start - 16},      // one line
        {120, FX_STATE_CONTROL, start, 1, start - 500},  // a page
        {120, FX_STATE_LEFTBUTTON, start, 0, start},     // a button held: not taken
        {120 * 100, 0, 100, 1, 0},                       // clamped at 0
        {-120 * 100, 0, kTiB - 600, 1, kTiB - 500},      // and at range - page
        {120, 0, 0, 1, 0},                               // already there: nothing
    };
    for (const auto& c : cases) {
        bar->setPosition(c.from);
        heard.command.clear();
        EXPECT_EQ(Wheel(bar, c.code, c.state), c.result) << c.code << " " << c.state;
        RunWheel();
        EXPECT_EQ(bar->getPosition(), c.position) << c.code << " " << c.state;
        EXPECT_EQ(heard.command.size(), c.position == c.from ? 0u : 1u) << c.code << " " << c.state;
    }
    // Line times wheel lines is at most a page.
    bar->setLine(400);
    bar->setPosition(start);
    Wheel(bar, 120);
    RunWheel();
    EXPECT_EQ(bar->getPosition(), start - 500);
    // Above 16 the step is a sixteenth, every 5 ms.
    bar->setLine(100);
    bar->setPosition(start);
    heard.changed.clear();
    Wheel(bar, -120);
    Tick(5);
    EXPECT_EQ(bar->getPosition(), start + 300 / 16);
    RunWheel();
    EXPECT_EQ(bar->getPosition(), start + 300);
    EXPECT_EQ(heard.changed.size(), 16u);  // 18 at a time, the last move to the target
    EXPECT_EQ(heard.command.back(), start + 300);
    // Up to 16 it jumps at once; 20 goes one at a time.
    bar->setLine(1);
    app->setWheelLines(1);
    heard.changed.clear();
    Wheel(bar, -120 * 16);
    RunWheel();
    EXPECT_TRUE(heard.changed.empty());
    EXPECT_EQ(heard.command.back(), start + 316);
    Wheel(bar, -120 * 20);
    RunWheel();
    EXPECT_EQ(heard.changed.size(), 19u);
    EXPECT_EQ(heard.command.back(), start + 336);
}

TEST_F(ScrollbarLongTest, CommandsAndStream) {
    FXScrollbar* bar = Make<FXScrollbar>(Root(), nullptr, 0, 0, 0, 0, 15, 200);
    auto command = [&](uint32_t id, void* data) { return bar->dispatchMessage(nullptr, fxsel(SEL_COMMAND, id), data); };
    bar->setRange(3 * kTiB);
    // ID_SETVALUE carries the whole position; the integer commands stay
    // 32-bit and answer a position beyond with the largest they hold.
    command(FXWindow::ID_SETVALUE, reinterpret_cast<void*>(static_cast<intptr_t>(kTiB)));
    EXPECT_EQ(bar->getPosition(), kTiB);
    int32_t got = 0;
    command(FXWindow::ID_GETINTVALUE, &got);
    EXPECT_EQ(got, INT32_MAX);
    int32_t got_range[2] = {-1, -1};
    command(FXWindow::ID_GETINTRANGE, got_range);
    EXPECT_EQ(got_range[0], 0);
    EXPECT_EQ(got_range[1], INT32_MAX);

    // The stream keeps its 4-byte fields, so that stored streams still
    // load; a range past them is stored as the largest they hold.
    bar->setPage(70);
    bar->setLine(7);
    bar->setPosition(kTiB + 77);
    FXMemoryStream window_part, whole;
    ASSERT_TRUE(window_part.open(STREAM_SAVE));
    ASSERT_TRUE(whole.open(STREAM_SAVE));
    bar->FXWindow::save(window_part);
    bar->save(whole);
    const uint64_t start = window_part.getPosition();
    ASSERT_EQ(whole.getPosition(), start + 12 + 4 * 4);
    const uint8_t* fields = whole.data() + start + 12;
    int32_t stored[4] = {};
    std::memcpy(stored, fields, sizeof(stored));
    EXPECT_EQ(stored[0], INT32_MAX);
    EXPECT_EQ(stored[1], 70);
    EXPECT_EQ(stored[2], 7);
    EXPECT_EQ(stored[3], INT32_MAX);
}

TEST_F(ScrollbarLongTest, DrawingAndTheThemeHook) {
    // A thumb that would fill the trough: the whole trough is stipple.
    FXScrollbar* across = Make<FXScrollbar>(Root(), nullptr, 0, SCROLLBAR_HORIZONTAL, 0, 0, 200, 15);
    across->setRange(1000);
    across->setPage(1000);
    RecordingDC dc(app.get());
    across->draw(dc, FXRect(0, 0, 200, 15));
    const auto trough = std::find(dc.calls.begin(), dc.calls.end(), "fill 15 0 170 15");
    ASSERT_NE(trough, dc.calls.end()) << ::testing::PrintToString(dc.calls);
    EXPECT_EQ(*(trough - 1), Fg(across->getHiliteColor()));
    EXPECT_NE(std::find(dc.calls.begin(), dc.calls.end(), "poly 9 3 9 11 5 7"), dc.calls.end());

    FXScrollbar* down = Make<FXScrollbar>(Root(), nullptr, 0, 0, 0, 0, 15, 200);
    down->setRange(kTiB);
    down->setPage(500);
    down->setPosition(kTiB / 2);
    dc.calls.clear();
    down->draw(dc, FXRect(0, 0, 15, 200));
    EXPECT_NE(std::find(dc.calls.begin(), dc.calls.end(), "fill 0 15 15 81"), dc.calls.end());
    EXPECT_NE(std::find(dc.calls.begin(), dc.calls.end(), "fill 0 104 15 81"), dc.calls.end());

    auto theme = std::make_unique<ThemeHook>();
    ThemeHook* hook = theme.get();
    App()->useTheme(std::move(theme));
    dc.calls.clear();
    down->drawFace(dc, FXRect(0, 0, 15, 200));
    EXPECT_TRUE(dc.calls.empty());
    EXPECT_EQ(hook->seen, (std::vector<std::pair<int32_t, int32_t>>{{8, 96}}));
}

}  // namespace scrollbar_long_test
