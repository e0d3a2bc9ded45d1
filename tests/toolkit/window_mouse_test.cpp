// Clicks from the scripted gpm mouse, through the graphics layer's reader
// thread, the event wait and the router.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "window_fixture.h"

namespace window_mouse_test {

namespace {

using namespace toolkittest;

constexpr uint8_t kNoButton = 7;  // a clear bit is a pressed button
constexpr uint8_t kLeftButton = 7 & ~4;

class GpmClicks : public WindowFixture {
protected:
    GpmClicks() { with_mouse = true; }
    void SetUp() override {
        WindowFixture::SetUp();
        ASSERT_TRUE(gpm && gpm->ok());
        window = TopLevel(0, 0, 320, 200);
        window->setTarget(&log);
        RunPending();
    }

    // Runs fetch steps until that many presses arrived, for at most 5 s.
    bool PumpPresses(size_t presses) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            RunPending();
            if (log.count(SEL_LEFTBUTTONPRESS) >= presses && log.count(SEL_LEFTBUTTONRELEASE) >= presses) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    Recorder log{app.get(), 1};
    FXWindow* window = nullptr;
};

TEST_F(GpmClicks, DoubleClicksFollowTheToolkitsClock) {
    struct Case {
        const char* what;
        int64_t apart;
        int8_t move;  // each of two movements; 3 + 3 is doubled to 12
        int32_t count;
    };
    const Case cases[] = {
        {"100 ms apart", 100, 0, 2},
        {"500 ms apart, beyond the click speed", 500, 0, 1},
        {"moved beyond the drag distance between", 100, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.received.clear();
        Advance(10000);
        ASSERT_TRUE(gpm->Packet(kLeftButton, 0, 0));
        ASSERT_TRUE(gpm->Packet(kNoButton, 0, 0));
        ASSERT_TRUE(PumpPresses(1));
        Advance(c.apart);
        if (c.move) {
            ASSERT_TRUE(gpm->Packet(kNoButton, c.move, 0, c.move, 0));
        }
        ASSERT_TRUE(gpm->Packet(kLeftButton, 0, 0));
        ASSERT_TRUE(gpm->Packet(kNoButton, 0, 0));
        ASSERT_TRUE(PumpPresses(2));
        std::vector<int32_t> counts;
        for (const Received& got : log.received) {
            if (got.type == SEL_LEFTBUTTONPRESS) counts.push_back(got.event.click_count);
        }
        EXPECT_EQ(counts, (std::vector<int32_t>{1, c.count}));
    }
}

}  // namespace

}  // namespace window_mouse_test
