#include "graphics/mouse.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "temp_dir.h"
#include "graphics/event.h"
#include "graphics/gpm_stand_in.h"
#include "memory_screen.h"

namespace mouse_test {

namespace {

constexpr uint8_t kNone = 7, kLeft = 3, kRight = 6, kMiddle = 5;  // a clear bit is a pressed button

struct CursorLog {
    static std::mutex mutex;
    static std::vector<std::pair<int32_t, int32_t>> moves;
    static int shows;
    static void Move(int32_t x, int32_t y) {
        std::lock_guard<std::mutex> lock(mutex);
        moves.emplace_back(x, y);
    }
    static void Show() {
        std::lock_guard<std::mutex> lock(mutex);
        ++shows;
    }
};
std::mutex CursorLog::mutex;
std::vector<std::pair<int32_t, int32_t>> CursorLog::moves;
int CursorLog::shows = 0;

struct MouseEvent {
    int32_t type, x, y;
    bool operator==(const MouseEvent&) const = default;
};
std::ostream& operator<<(std::ostream& out, const MouseEvent& e) {
    return out << "{" << e.type << " at " << e.x << "," << e.y << "}";
}

// A 100x80 screen in memory whose mouse is the gpm stand-in in a temporary
// folder. The pointer starts at (50, 40).
class Mouse : public testing::Test {
protected:
    void SetUp() override {
        GrSetLayerHooks(GrLayerHooks{});
        CursorLog::moves.clear();
        CursorLog::shows = 0;
        GrSetMouseCursorHooks({CursorLog::Move, CursorLog::Show});
    }
    void TearDown() override {
        screen_.reset();
        GrSetMouseCursorHooks({});
    }
    void Open(bool with_gpm = true) {
        auto console = std::make_unique<GrTestConsole>();
        if (with_gpm) console->gpm_directory = dir_.path();
        screen_ = std::make_unique<MemoryScreen>(GrMemoryFramebuffer::Preset(100, 80, 32), std::move(console));
        ASSERT_TRUE(screen_->Open());
    }
    void OpenAtCentre() {
        ASSERT_TRUE(gpm_.ok());
        Open();
        // The first report brings the pointer from where the last one left
        // it to the centre (none when that was the centre already).
        int32_t x, y, buttons;
        GrPointerPosition(&x, &y, &buttons);
        EXPECT_EQ(x, 50);
        EXPECT_EQ(y, 40);
        if (GrMousePending()) {
            EXPECT_EQ(Next(), (MouseEvent{kGrMotion, 50, 40}));
        }
        EXPECT_FALSE(GrMousePending());
    }
    // The next mouse event, or type 0 when none comes in time.
    MouseEvent Next(double seconds = 5) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            GrEvent event{};
            GrTimeout timeout{0, 100};
            if (GrWaitEvent(&event, &timeout) && event.type >= kGrMotion && event.type <= kGrMiddleUp)
                return {event.type, event.x, event.y};
        }
        return {0, 0, 0};
    }
    // Waits until the reader has put the pointer there.
    static bool PointerAt(int32_t x, int32_t y) {
        for (int i = 0; i < 500; ++i) {
            int32_t px, py, buttons;
            GrPointerPosition(&px, &py, &buttons);
            if (px == x && py == y) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    wipertest::TempDir dir_;
    GrGpmStandIn gpm_{dir_.path()};
    std::unique_ptr<MemoryScreen> screen_;
};

TEST_F(Mouse, WithoutGpmThereIsNoPointer) {
    Open(false);
    EXPECT_FALSE(GrMousePending());
    int32_t type, x, y, word;
    EXPECT_FALSE(GrPopMouseEvent(&type, &x, &y, &word));
    EXPECT_EQ(Next(0.2).type, 0);
    EXPECT_EQ(CursorLog::shows, 0);
    screen_.reset();

    // A folder without the daemon's socket is no gpm either.
    wipertest::TempDir empty;
    auto console = std::make_unique<GrTestConsole>();
    console->gpm_directory = empty.path();
    screen_ = std::make_unique<MemoryScreen>(GrMemoryFramebuffer::Preset(100, 80, 32), std::move(console));
    ASSERT_TRUE(screen_->Open());
    EXPECT_FALSE(GrMousePending());
    EXPECT_EQ(CursorLog::shows, 0);
}

TEST_F(Mouse, Acceleration) {
    OpenAtCentre();
    EXPECT_EQ(CursorLog::shows, 1);
    struct Case {
        int8_t dx1, dy1, dx2, dy2;
        int32_t move_x, move_y;  // on the screen, y downwards
    };
    const Case cases[] = {
        {3, 0, 3, 0, 12, 0},   // 6 is doubled
        {2, 0, 3, 0, 5, 0},    // 5 is not
        {-3, 0, -3, 0, -12, 0},
        {0, 3, 0, 3, 0, -12},  // upwards
        {0, -2, 0, -3, 0, 5},
        {1, 0, 0, 0, 1, 0},
        {4, 4, 2, 0, 12, -4},  // each axis alone
    };
    int32_t x = 50, y = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.dx1) << "," << int(c.dy1) << "," << int(c.dx2) << "," << int(c.dy2));
        ASSERT_TRUE(gpm_.Packet(kNone, c.dx1, c.dy1, c.dx2, c.dy2));
        x += c.move_x;
        y += c.move_y;
        EXPECT_EQ(Next(), (MouseEvent{kGrMotion, x, y}));
    }
    std::lock_guard<std::mutex> lock(CursorLog::mutex);
    EXPECT_EQ(CursorLog::moves.back(), std::make_pair(x, y));
}

TEST_F(Mouse, PointerStopsAtTheEdges) {
    OpenAtCentre();
    ASSERT_TRUE(gpm_.Packet(kNone, 127, -127, 127, -127));
    EXPECT_EQ(Next(), (MouseEvent{kGrMotion, 100, 80}));  // one past the last column and row
    ASSERT_TRUE(gpm_.Packet(kNone, -128, 127, -128, 127));
    EXPECT_EQ(Next(), (MouseEvent{kGrMotion, 0, 0}));
}

TEST_F(Mouse, ButtonsInOrderAtTheirPositions) {
    OpenAtCentre();
    // Press and release without moving: two events, no motion between.
    ASSERT_TRUE(gpm_.Packet(kLeft, 0, 0));
    ASSERT_TRUE(gpm_.Packet(kNone, 0, 0));
    EXPECT_EQ(Next(), (MouseEvent{kGrLeftDown, 50, 40}));
    EXPECT_EQ(Next(), (MouseEvent{kGrLeftUp, 50, 40}));

    // Moving while holding: only the press is queued, the movement shows
    // as one motion to where the pointer is.
    ASSERT_TRUE(gpm_.Packet(kRight, 0, 0));
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(gpm_.Packet(kRight, 1, 0));
    ASSERT_TRUE(PointerAt(54, 40));
    EXPECT_EQ(Next(), (MouseEvent{kGrRightDown, 50, 40}));
    EXPECT_EQ(Next(), (MouseEvent{kGrMotion, 54, 40}));
    EXPECT_EQ(Next(0.2).type, 0);

    // A release after a move comes after a motion to where it happened;
    // changes of several buttons in one packet in their fixed order.
    ASSERT_TRUE(gpm_.Packet(kNone, 3, 0, 3, 0));
    ASSERT_TRUE(gpm_.Packet(kLeft & kMiddle, 0, 0));
    ASSERT_TRUE(gpm_.Packet(kNone, -1, 0));
    ASSERT_TRUE(PointerAt(65, 40));
    const MouseEvent expected[] = {{kGrMotion, 66, 40}, {kGrRightUp, 66, 40}, {kGrLeftDown, 66, 40},
                                   {kGrMiddleDown, 66, 40}, {kGrLeftUp, 65, 40}, {kGrMiddleUp, 65, 40}};
    // (The motion to 65 is folded into the last entry's position.)
    std::vector<MouseEvent> got;
    for (size_t i = 0; i < std::size(expected) + 1; ++i) got.push_back(Next(0.5));
    std::vector<MouseEvent> want(std::begin(expected), std::end(expected));
    want.insert(want.begin() + 4, MouseEvent{kGrMotion, 65, 40});
    EXPECT_EQ(got, want);
    int32_t x, y, buttons;
    GrPointerPosition(&x, &y, &buttons);
    EXPECT_EQ(buttons, 0x80 | kNone);
}

TEST_F(Mouse, MotionsCoalesce) {
    OpenAtCentre();
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(gpm_.Packet(kNone, 1, -1));
    ASSERT_TRUE(PointerAt(70, 60));
    EXPECT_EQ(Next(), (MouseEvent{kGrMotion, 70, 60}));
    EXPECT_EQ(Next(0.2).type, 0);
}

TEST_F(Mouse, FullRingLosesButtonChanges) {
    OpenAtCentre();
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 130; ++i) {
        uint8_t packet[5] = {static_cast<uint8_t>(0x80 | (i % 2 ? kNone : kLeft)), 0, 0, 0, 0};
        bytes.insert(bytes.end(), packet, packet + 5);
    }
    ASSERT_TRUE(gpm_.Write(bytes));
    ASSERT_TRUE(gpm_.Packet(kNone, 1, 0));  // a mark: the reader is through once the pointer moved
    ASSERT_TRUE(PointerAt(51, 40));
    for (int i = 0; i < 127; ++i) ASSERT_EQ(Next(), (MouseEvent{i % 2 ? kGrLeftUp : kGrLeftDown, 50, 40})) << i;
    EXPECT_EQ(Next(), (MouseEvent{kGrMotion, 51, 40}));
    EXPECT_EQ(Next(0.2).type, 0);
}

TEST_F(Mouse, ReaderFindsPacketsAgain) {
    OpenAtCentre();
    ASSERT_TRUE(gpm_.Write({0x01, 0x7F}));           // stray bytes
    ASSERT_TRUE(gpm_.Packet(kNone, 2, 0));
    EXPECT_EQ(Next(), (MouseEvent{kGrMotion, 52, 40}));
    ASSERT_TRUE(gpm_.Write({0x87, 0x05}));           // a packet cut short
    ASSERT_TRUE(gpm_.Packet(kNone, 3, 0));
    ASSERT_TRUE(gpm_.Packet(kNone, 0, -1));
    ASSERT_TRUE(PointerAt(55, 41));
    EXPECT_EQ(Next(), (MouseEvent{kGrMotion, 55, 41}));
    EXPECT_EQ(Next(0.2).type, 0);
}

TEST(MousePackets, SplitAtPacketBoundaries) {
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> reads;
        std::vector<std::vector<uint8_t>> packets;
    };
    const Case cases[] = {
        {"whole packets", {{0x87, 1, 2, 3, 4, 0x83, 0, 0, 0, 0}}, {{0x87, 1, 2, 3, 4}, {0x83, 0, 0, 0, 0}}},
        {"split over reads", {{0x87, 1}, {2, 3, 4}}, {{0x87, 1, 2, 3, 4}}},
        {"stray bytes first", {{9, 0x7F, 0x87, 1, 2, 3, 4}}, {{0x87, 1, 2, 3, 4}}},
        {"cut packet", {{0x87, 5}, {0x86, 1, 0, 0, 0}}, {{0x86, 1, 0, 0, 0}}},
        {"incomplete", {{0x87, 1, 2}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GrMousePacketReader reader;
        std::vector<std::vector<uint8_t>> got;
        for (const auto& r : c.reads) {
            reader.Add(r.data(), static_cast<int>(r.size()));
            uint8_t p[5];
            while (reader.Next(p)) got.emplace_back(p, p + 5);
        }
        EXPECT_EQ(got, c.packets);
    }
}

TEST(MousePackets, Decoding) {
    const uint8_t still_left[5] = {0x83, 0, 0, 0, 0};
    GrMouseMotion m = GrDecodeMousePacket(still_left, 7);
    EXPECT_EQ(m.bits, kGrLeftDown);
    EXPECT_EQ(GrDecodeMousePacket(still_left, 3).bits, 0);
    const uint8_t all[5] = {0x80, 0xFF, 0x01, 0, 0};
    m = GrDecodeMousePacket(all, 7);
    EXPECT_EQ(m.bits, kGrMotion | kGrLeftDown | kGrMiddleDown | kGrRightDown);
    EXPECT_EQ(m.dx, -1);
    EXPECT_EQ(m.dy, -1);
    const uint8_t none[5] = {0x87, 0, 0, 0, 0};
    EXPECT_EQ(GrDecodeMousePacket(none, 0).bits, kGrLeftUp | kGrMiddleUp | kGrRightUp);
}

TEST_F(Mouse, ReaderStopsCleanly) {
    OpenAtCentre();
    ASSERT_TRUE(gpm_.Packet(kLeft, 0, 0));
    EXPECT_EQ(Next().type, kGrLeftDown);
    GrCloseScreen();
    EXPECT_FALSE(GrMousePending());
    screen_.reset();

    // The daemon going away ends the reader by itself; closing still works.
    OpenAtCentre();
    gpm_.CloseData();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Next(0.2).type, 0);
    GrCloseScreen();
    EXPECT_FALSE(GrMousePending());
}

}  // namespace

}  // namespace mouse_test
